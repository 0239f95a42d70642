// The style record, the per-object table, the tables' lock and the walk, as
// the style sources, later style parts and the tests see them (what the box
// layer uses is in style_shared.h).
//
// Threads: styles, tables and own fills change on the main thread only, each
// change inside a WriteGuard (styles are freed inside one too). Reads may run
// on any thread: a walk holds a ReadGuard from its first step to its answer,
// so no style it reaches is changed or freed under it. A fill dictionary
// handed out as an object atom is borrowed: it stays valid until the next
// change on the main thread, so readers off the main thread read fills into a
// buffer of four (the colour, copied under the guard).
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>

#include "graphics/styles/style_shared.h"

#include <cstdint>
#include <vector>

struct kiv_style {
    kiv_object ob;
    kiv_int32 multi;         // 0: values under "default"; else per class name
    kiv_symbol *name;
    kiv_symbol *parentstyle; // empty: none; "global": the default style
    kiv_symbol *classname;   // the class last written in a single-class style
    void *patcher;           // owner; null for library and factory styles
    kiv_dictionary *values;  // attribute -> { class or "default" -> value }
    kiv_int32 dirty;         // a library style not yet written to its file
    void *obex;
};

namespace kiv::styles {

// Symbols of the style sources, made once.
struct Syms {
    kiv_symbol *style = gensym("style");
    kiv_symbol *parentstyle = gensym("parentstyle");
    kiv_symbol *inheritab = gensym("inheritab");
    kiv_symbol *nobox = gensym("nobox");
    kiv_symbol *empty = gensym("");
    kiv_symbol *deflt = gensym("default");
    kiv_symbol *global = gensym("global");
    kiv_symbol *attr_modified = gensym("attr_modified");
    kiv_symbol *defaultattr = gensym("defaultattr");
    kiv_symbol *setdefaultattr = gensym("setdefaultattr");
    kiv_symbol *get = gensym("get");
    kiv_symbol *set = gensym("set");
    kiv_symbol *get_default = gensym("get_default");
    kiv_symbol *set_default = gensym("set_default");
    kiv_symbol *fill = gensym("fill");
    kiv_symbol *stylemap = gensym("stylemap");
    kiv_symbol *stylemaptab = gensym("stylemaptab");
    kiv_symbol *stylenames = gensym("stylenames");
    kiv_symbol *stylealias = gensym("stylealias");
    kiv_symbol *aliaslegacy = gensym("aliaslegacy");
    kiv_symbol *setlegacyonly = gensym("setlegacyonly");
    kiv_symbol *styletab = gensym("__styletab__");
    kiv_symbol *styleoverride = gensym("styleoverride");
    kiv_symbol *sharp_P = gensym("#P");
    kiv_symbol *sharp_D = gensym("#D");
    kiv_symbol *color = gensym("color");
    kiv_symbol *type = gensym("type");
    kiv_symbol *gradient = gensym("gradient");
    kiv_symbol *color1 = gensym("color1");
    kiv_symbol *color2 = gensym("color2");
    kiv_symbol *angle = gensym("angle");
    kiv_symbol *proportion = gensym("proportion");
    kiv_symbol *multi = gensym("multi");
    kiv_symbol *name = gensym("name");
    kiv_symbol *classname = gensym("classname");
    kiv_symbol *jpatcher = gensym("jpatcher");
    kiv_symbol *dictionary = gensym("dictionary");
    kiv_symbol *style_attrlookup = gensym("style_attrlookup");
    kiv_symbol *style_getparent = gensym("style_getparent");
    kiv_symbol *paint = gensym("paint");
    kiv_symbol *save = gensym("save");
    kiv_symbol *label = gensym("label");
    kiv_symbol *category = gensym("category");
    kiv_symbol *symbol = gensym("symbol");
    kiv_symbol *long_ = gensym("long");
    kiv_symbol *float64 = gensym("float64");
    kiv_symbol *char_ = gensym("char");
    kiv_symbol *atom = gensym("atom");
    kiv_symbol *pointer = gensym("pointer");
    kiv_symbol *patcher = gensym("patcher");
    kiv_symbol *object = gensym("object");
    kiv_symbol *rgba = gensym("rgba");
    kiv_symbol *notify = gensym("notify");
    kiv_symbol *appendtodictionary = gensym("appendtodictionary");
    kiv_symbol *style_setvalueof = gensym("style_setvalueof");
    kiv_symbol *dumpcolors = gensym("dumpcolors");
    kiv_symbol *dumpstyle = gensym("dumpstyle");
    kiv_symbol *undocumented = gensym("undocumented");
    kiv_symbol *linechanged = gensym("linechanged");
    kiv_symbol *fontname = gensym("fontname");
    kiv_symbol *fontsize = gensym("fontsize");
    kiv_symbol *fontface = gensym("fontface");
    kiv_symbol *textjustification = gensym("textjustification");
    kiv_symbol *centerjust = gensym("centerjust");
};
const Syms &sy();

enum class Table { library, factory, hidden };
// The process-wide tables (name -> style), made by the class init.
KIV_EXPORT kiv_hashtab *table(Table which);

kiv_class *style_class();
// The style x is, or null for any other object.
KIV_EXPORT kiv_style *as_style(void *x);

// Holders of the tables' lock for the scope; nested guards of one thread
// take it once. A write inside a read of the same thread goes unguarded.
class ReadGuard {
public:
    ReadGuard();
    ~ReadGuard();
    ReadGuard(const ReadGuard &) = delete;
    ReadGuard &operator=(const ReadGuard &) = delete;

private:
    bool locked_;
};
class WriteGuard {
public:
    // counted: the change moves changes() (all but an object's own fills)
    explicit WriteGuard(bool counted = true);
    ~WriteGuard();
    WriteGuard(const WriteGuard &) = delete;
    WriteGuard &operator=(const WriteGuard &) = delete;

private:
    bool locked_;
};

// A count moved by each change a kept styled answer may depend on that its
// reader does not check itself: every change under a counted WriteGuard
// (styles' values and fills, the style tables, a style or an object's table
// freed), the own-value flags of styles and of the object whose answers are
// kept, and a class's styled accessors or style maps.
KIV_EXPORT std::uint64_t changes();
void changed();
// changed() for a change of x's own-value flags, when a kept answer may
// depend on them: x is a style or the object whose answers are kept (or the
// change is made off the main thread).
void flags_changed(void *x);

// Start-up: the three process-wide tables.
kiv_err style_tables_init();
// "dumpstyle" of a styled object: dumps the style it uses.
void *box_dumpstyle(void *x);

// ---- the per-object table ----

kiv_err inheritab_classinit();
// The object's own-value flag for the attribute.
KIV_EXPORT bool is_local(void *x, kiv_symbol *attrname);
// is_local for the reads of one call on one object: a table found on the
// first read is kept for the call (a table stays its object's until the
// object goes); an object without one is asked again on each read.
class LocalFlags {
public:
    bool of(void *x, kiv_symbol *attrname);
    // Whether the object asked keeps a table.
    bool tabled() const { return table_ != nullptr; }

private:
    const void *table_ = nullptr;
};
// The object's own fill dictionary for the attribute, or null.
KIV_EXPORT kiv_dictionary *own_fill(void *x, kiv_symbol *attrname);
// Keeps d (taken over) as the object's own fill, freeing the one it
// replaces; false (d freed) when the object has no table.
KIV_EXPORT bool keep_fill(void *x, kiv_symbol *attrname, kiv_dictionary *d);

// ---- the walk ----

// style_getvalue of a live style, under a ReadGuard, with key, argc and argv
// given; flags, when given, are the style's own-value flags of the call.
kiv_err style_value(kiv_style *s, kiv_symbol *key, kiv_symbol *attrname, kiv_symbol *classname,
                    kiv_atom_long *argc, kiv_atom **argv, void *object, LocalFlags *flags);

// Answers a read with the n atoms at v: into the caller's room when it gives
// some (as many as fit), else into new memory.
kiv_err answer_atoms(const kiv_atom *v, kiv_atom_long n, kiv_atom_long *argc, kiv_atom **argv);

// The attribute's value through the styles for object x (the styled
// getter's answer): 0, or -1 when no holder gives one.
kiv_err styled_read(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
// Reads of several attributes of x, each answering into ac[i], av[i] and
// err[i] as object_attr_getvalueof(x, names[i], ...) does; the styled ones
// share the holders their walks pass.
KIV_EXPORT void attr_getvalueof_several(void *x, int n, kiv_symbol *const *names, kiv_atom_long *ac, kiv_atom **av,
                                        kiv_err *err);
// The "style" attribute's own getter (class_addstyleattr's).
kiv_method style_name_getter();
// Patchers' "style_getparent": the style-override object, else the default
// style.
kiv_method patcher_parent_getter();
// The styled setter class_attr_setstyle installs (the getter: style_shared.h).
kiv_method styled_setter();
// Calls the attribute's own accessor (the kept one, else the default).
kiv_err own_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
kiv_err own_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
// True for a fill attribute ("fill" non-zero).
bool is_fill_attr(void *attr);
// The style the object names with its "style" attribute, or null.
kiv_style *style_of(void *x);
// The value stored for the attribute and class (the entry a read would
// take), or null; a style's own fill is the one object atom of its entry.
const kiv_atom *stored_value(kiv_style *s, kiv_symbol *key, kiv_symbol *classname, kiv_atom_long *count);

// Sets the attribute of x with the atoms later on the main thread
// (object_attr_setvalueof): each dictionary an atom holds is cloned now and
// the clones are freed after the call, made or dropped. The call is dropped
// when x is freed first. 0, or -4 when it cannot be queued.
kiv_err defer_set(void *x, kiv_symbol *attrname, kiv_atom_long ac, kiv_atom *av);

// True when the lists hold the same atoms (the test by which a set value
// differs from the inherited one).
bool same_atoms(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long bc, const kiv_atom *bv);
// The attribute's value as its getter gives it; a box without the attribute
// asks the object it wraps. Empty when there is none.
std::vector<kiv_atom> box_attr_value(void *box, kiv_symbol *attr);
// The names of the class's styled attributes, sorted.
std::vector<kiv_symbol *> stylenames_of(kiv_class *c);

// Accessors of alias attributes: the attribute named by "stylealias".
kiv_err style_alias_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
kiv_err style_alias_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
// A box redrawn after a style change (nothing for other objects).
void style_redrawbox(void *box);

// "dumpcolors" of a box: the colour attributes of every box of its patcher,
// posted, or written to the named file of the default folder.
void *box_dumpcolors(void *x, kiv_symbol *filename);

// ---- stand-ins (style_seams.cpp) ----

kiv_atom_long attr_frozen_seam(void *x, kiv_symbol *attrname);

} // namespace kiv::styles
