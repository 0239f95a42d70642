// The record of a class attribute's own accessor, kept as a pointer
// attribute-attribute ("get" or "set") before styled accessors replace it.
#include "graphics/fills/fill_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

extern "C" KIV_EXPORT kiv_err class_attr_keepaccessor(kiv_class *c, kiv_symbol *attrname, kiv_symbol *which)
{
    static kiv_symbol *const s_get = gensym("get");
    static kiv_symbol *const s_set = gensym("set");
    void *attr = c && attrname ? class_attr_get(c, attrname) : nullptr;
    if (!attr || (which != s_get && which != s_set))
        return KIV_ERR_GENERIC;
    if (object_attr_get(attr, which) || object_method(attr, gensym("get_filterset")))
        return 0;
    void *current = object_method(attr, gensym("getmethod"), which);
    void *standard = object_method(attr, gensym(which == s_get ? "get_default" : "set_default"));
    if (current == standard)
        return 0;
    kiv_atom a;
    atom_setobj(&a, current);
    return class_attr_addattr_atoms(c, attrname->name, which->name, gensym("pointer"), 0, 1, &a);
}
