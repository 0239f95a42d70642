// Calls from the drawing interface into parts that are not built yet; each
// says which part replaces it.
#pragma once

#include <kiv/kiv_jgraphics.h>

namespace kiv::graphics {

// An interface colour: its first colour ("oncolor"), its second ("offcolor")
// and flags, whose bit 0 marks an entry that has only the first colour.
struct ColorEntry {
    kiv_jrgba oncolor;
    kiv_jrgba offcolor;
    unsigned char flags;
};

} // namespace kiv::graphics

// jcolor_lookupentry: the interface colour of that name, or null; entries
// stay where they are and may be changed in place (the "setcolor" message).
// Stand-in: a fixed table of a few colours, until the widget kit's
// interface-colour table (subsystem 11) replaces it.
KIV_EXPORT kiv::graphics::ColorEntry *kiv_jcolor_lookupentry_seam(kiv_symbol *name);

// The program's look-and-feel (a juce::LookAndFeel), which the popup-menu
// items measure and draw with. Stand-in: one LookAndFeel_V2, the base of the
// program's own, made on first use and deleted when the toolkit ends, until
// the widget kit's look-and-feel (subsystem 11) replaces it.
KIV_EXPORT void *kiv_lookandfeel_seam(void);

// ---- what fill attributes need of boxes and of styles ----

struct kiv_class;
struct kiv_dictionary;

namespace kiv::graphics {

// Each object's own-value flags: bit 0 of an attribute's flag word is set
// when the object holds its own value rather than inheriting one.
// Stand-in (fill_seams.cpp): flags kept per object with its serial, so that
// a new object at a freed one's address starts clean, until box core's
// per-object table ("inheritab": style_attr_lookup,
// style_attr_setinherited_internal, jbox_isdefaultattribute) takes its place
// behind this interface.
class BoxSeam {
public:
    virtual ~BoxSeam() = default;
    // The attribute's flag word (0 when none was set).
    virtual kiv_atom_long lookup(void *x, kiv_symbol *attrname) = 0;
    virtual void setOwn(void *x, kiv_symbol *attrname, bool own) = 0;
    // True when the value is inherited from the style (a styled attribute
    // that is not the object's own) or equals the attribute's "default".
    virtual bool isDefault(void *x, kiv_symbol *attrname) = 0;
};
KIV_EXPORT BoxSeam &box_seam();

// The style machinery's side of a fill attribute: the styled accessors that
// read an object's own fill or, where it holds none, the inherited one, and
// the per-object table of own fill dictionaries.
// Stand-in (fill_seams.cpp): the inherited fill is a default per class and
// attribute (the built-in gradient), until the style walk and the style
// record's fill table take its place behind this interface.
class StyleSeam {
public:
    virtual ~StyleSeam() = default;
    // Gives the class's attribute the styled accessors of a fill: reading
    // answers one object atom holding the dictionary (the "color" entry into
    // a caller's buffer of four), setting one dictionary atom stores a copy
    // as the object's own, setting numbers makes the own fill that solid
    // colour. -1 when the class has no such attribute.
    virtual kiv_err makeStyledFill(kiv_class *c, kiv_symbol *attrname) = 0;
    // True for an attribute object that has styled accessors.
    virtual bool isStyled(void *attr) = 0;
    // Keeps d (taken over) as the object's own fill for the attribute,
    // freeing the one it replaces; false (d freed) when the object keeps none.
    virtual bool keepFill(void *x, kiv_symbol *attrname, kiv_dictionary *d) = 0;
};
KIV_EXPORT StyleSeam &style_seam();

} // namespace kiv::graphics

