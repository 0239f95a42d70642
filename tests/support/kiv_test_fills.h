// A small user-interface class with a fill attribute, as the fill tests and
// the fill painting benchmark use it: "bgfillcolor" declared as a colour,
// made a styled fill and a fill attribute. Its objects live in a patcher of
// their own, whose default style gives them the fill they inherit.
#pragma once

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jfill.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"

#include <cstddef>

namespace kivtest {

struct FillObject {
    kiv_object ob;
    void *obex;
    double bgfillcolor[4];
    double edgefill[4];
};

// Declares the colour attribute (four float64 values) and makes it a styled
// fill attribute with class_attr_setfill(c, name, flags).
inline void add_fill_attribute(kiv_class *c, const char *name, size_t offset, kiv_atom_long flags)
{
    class_addattr(c, attr_offset_array_new(name, gensym("float64"), 4, 0, nullptr,
                                           kmeth(jgraphics_attr_setrgba), 0, kiv_uint32(offset)));
    class_attr_addattr_parse(c, name, "save", gensym("long"), 0, "1");
    class_attr_setstyle(c, name);
    class_attr_setfill(c, name, flags);
}

// A registered class named name with "bgfillcolor" (saved as flat keys when
// flat_save is set); prepare runs first, to add what the class has before.
// Instances are size bytes, which start with a FillObject.
template <typename Prepare>
kiv_class *make_fill_class(const char *name, bool flat_save, Prepare prepare, size_t size = sizeof(FillObject))
{
    kiv_class *c = class_new(name, nullptr, nullptr, kiv_atom_long(size), nullptr, 0);
    class_obexoffset_set(c, kiv_int32(offsetof(FillObject, obex)));
    prepare(c);
    add_fill_attribute(c, "bgfillcolor", offsetof(FillObject, bgfillcolor), flat_save ? 1 : 0);
    class_register(gensym("nobox"), c);
    return c;
}

inline kiv_class *make_fill_class(const char *name, bool flat_save = false)
{
    return make_fill_class(name, flat_save, [](kiv_class *) {});
}

// The patcher the fill objects live in (made once, never freed).
inline void *fill_patcher()
{
    static void *p = object_new(gensym("nobox"), gensym("jpatcher"));
    return p;
}

// A new object of such a class, in fill_patcher(), with its own-value table.
inline void *new_fill_object(kiv_class *c)
{
    void *x = object_alloc(c);
    if (!x)
        return nullptr;
    object_obex_store(x, gensym("#P"), fill_patcher());
    object_initstylerecord(x);
    return x;
}

} // namespace kivtest
