/* Fill attributes: an object attribute whose value is a dictionary saying how
   an area is filled, with one solid colour or a linear gradient between two
   colours. The dictionary's keys, all optional:

     "type"          "color" for a solid fill, any other symbol a gradient
     "color"         the solid colour (four numbers; 0 0 0 1 when missing)
     "color1"        the gradient's start colour
     "color2"        the gradient's end colour
     "angle"         the gradient's direction in degrees (270: top to bottom)
     "proportion"    where the middle colour sits (0.5: in the middle)
     "autogradient"  when not 0, the end colour is color1 scaled by it
     "pt1", "pt2"    start and end relative to the rectangle (0 ... 1 across
                     its width and height); they replace the angle when both
                     hold two numbers

   A fill attribute's value is kept by the style machinery: an object either
   inherits it or holds its own copy, and an inherited value is never changed
   in place. */
#ifndef KIV_JFILL_H
#define KIV_JFILL_H

#include "kiv_dictionary.h"
#include "kiv_jgraphics.h"

KIV_BEGIN_DECLS

/* Makes the class's attribute (declared beforehand, as a colour) a fill
   attribute and adds, for a name N: "N_dictionary" (the whole dictionary as
   one object atom), one attribute per key ("N_type", "N_color", "N_color1",
   "N_color2", "N_angle", "N_proportion", "N_autogradient", "N_pt1",
   "N_pt2"), and for "bgfillcolor" the solid "bgcolor" unless the class has
   one. With bit 0 of flags the class's "jsave" saves the fill as flat keys
   ("N_type", ...) after calling the class's earlier "jsave". -1 when the
   class has no attribute of that name. */
KIV_EXPORT kiv_err class_attr_setfill(kiv_class *c, const char *attrname, kiv_atom_long flags);

/* Replaces one entry of the object's fill: by all the atoms, or by a single
   symbol or number (a single atom of another kind, or none, leaves the entry
   as it was). An inherited fill is copied first and the copy becomes the
   object's own. Nothing happens when the attribute holds no dictionary. 0. */
KIV_EXPORT kiv_err object_style_setfillattribute(void *x, kiv_symbol *fillattr, kiv_symbol *entry, kiv_atom_long argc,
                                                 kiv_atom *argv);

/* Makes the object's fill the context's source, laid out over area (its
   origin at the user origin). Returns the gradient pattern, whose reference
   the caller releases with jgraphics_pattern_destroy, or NULL for a solid
   fill (its colour is then the source). A missing fill paints black. */
KIV_EXPORT kiv_jpattern *jgraphics_attr_setfill(void *x, kiv_jgraphics *g, kiv_symbol *attrname,
                                                const kiv_rect *area);
/* The same, the colours first changed by a dictionary of modifiers, applied
   in this order: "darker" k, "brighter" k, "contrasting" k, "contrastwith"
   colour, "interpolated" colour (with "proportion" p, 0.5 when missing),
   "overlay" colour, "withalpha" a. */
KIV_EXPORT kiv_jpattern *jgraphics_attr_setfill_transformed(void *x, kiv_jgraphics *g, kiv_symbol *attrname,
                                                            const kiv_rect *area, kiv_dictionary *modifiers);
/* Fills the rectangle with the object's fill, the gradient laid out from the
   rectangle's top-left corner. The context's matrix and current path are
   left as they were; the fill stays the source. */
KIV_EXPORT void jgraphics_attr_fillrect(void *x, kiv_jgraphics *g, kiv_symbol *attrname, const kiv_rect *area);
/* The fill's colour at position (0 ... 1 along a gradient, to 8-bit
   precision; the proportion plays no part), or the solid colour. 0, or -1
   when the attribute gives no value (the colour is then black). */
KIV_EXPORT kiv_err object_attr_getfillcolor_atposition(void *x, const char *attrname, double position,
                                                       kiv_jrgba *color);

KIV_END_DECLS

#endif
