// For the box layer, which reads and saves styled values on hot paths: an
// object's style record set-up, its style lookups for many attributes, the
// kept reads of a few attributes, the styled getter and the test of a
// "style" set that changes nothing.
#pragma once

#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_object.h>

namespace kiv::styles {

// object_initstylerecord of a live object x of class c, given the attribute
// object_attr_get(x, "style") answers (null: none, nothing to do).
void initstylerecord_found(void *x, kiv_class *c, void *style_attr);
// style_attr_lookup for many attributes of one object, its table found
// once; it holds while the object's table is neither made nor changed.
struct StyleLookup {
    void *x = nullptr;
    bool table = false;          // the object keeps a table
    kiv_hashtab *flags = nullptr; // the table's flags, when it has any
};
StyleLookup style_lookup_begin(void *x);
kiv_atom_long style_lookup_flags(const StyleLookup &l, kiv_symbol *attrname);
// Reads of several attributes of x (at most four names), each answering into
// ac[i], av[i] and err[i] as object_attr_getvalueof(x, names[i], ...) does,
// for the reads a caller repeats on one object: on the main thread, the
// answers that came from the style right after x (x naming no style and
// holding no own value) are kept and given again to the next call on x with
// the same names while no counted style change happens and x's parent,
// "style" attribute and style name and each name's attribute are the same.
// One object's answers are kept at a time.
KIV_EXPORT void attr_getvalueof_several_kept(void *x, int n, kiv_symbol *const *names, kiv_atom_long *ac,
                                             kiv_atom **av, kiv_err *err);
// The styled getter class_attr_setstyle installs.
kiv_method styled_getter();
// True when attr is the "style" attribute's own and its setter, given av,
// would answer that nothing changed (no style named, none held by x).
bool style_set_unchanged(void *x, const void *attr, kiv_atom_long ac, const kiv_atom *av);

} // namespace kiv::styles
