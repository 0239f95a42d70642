// Small worlds for the style tests: test box classes with styled colours,
// patchers (real ones) that own them, styles defined in a patcher, the
// library or the factory table, and reads that say whether a value came.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "fill_test_util.h"
#include "graphics/styles/style_private.h"
#include "kernel/objects/class_private.h"
#include "kiv_test_fills.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace styletest {

using filltest::Dict;
using filltest::json;
using filltest::S;
using Colour = std::vector<double>;

struct TestBox {
    kiv_object ob;
    void *obex;
    double bgcolor[4];
    double textcolor[4];
    double knobcolor[4];
    double bgfillcolor[4];
    double plain;
};

inline void add_colour(kiv_class *c, const char *name, size_t offset)
{
    class_addattr(c, attr_offset_array_new(name, S("float64"), 4, 0, nullptr, nullptr, 0, kiv_uint32(offset)));
    class_attr_addattr_parse(c, name, "style", S("symbol"), 0, "rgba");
    class_attr_setstyle(c, name);
}

// A box class (registered among the boxes, so its styled attributes are
// listed) with "bgcolor", "textcolor", "knobcolor" (kept by styles under
// "elementcolor"), the fill "bgfillcolor" and the unstyled "plain".
inline kiv_class *box_class(const char *name = "styletest_box")
{
    static std::map<std::string, kiv_class *> made;
    if (kiv_class *c = made[name])
        return c;
    kiv_class *c = class_new(name, nullptr, nullptr, sizeof(TestBox), nullptr, 0);
    class_obexoffset_set(c, kiv_int32(offsetof(TestBox, obex)));
    add_colour(c, "bgcolor", offsetof(TestBox, bgcolor));
    add_colour(c, "textcolor", offsetof(TestBox, textcolor));
    add_colour(c, "knobcolor", offsetof(TestBox, knobcolor));
    class_attr_stylemap(c, "knobcolor", "elementcolor");
    kivtest::add_fill_attribute(c, "bgfillcolor", offsetof(TestBox, bgfillcolor), 0);
    class_addattr(c, attr_offset_new("plain", S("float64"), 0, nullptr, nullptr, kiv_uint32(offsetof(TestBox, plain))));
    class_register(S("box"), c);
    made[name] = c;
    return c;
}

// An object of the class in patcher p (none for null), with its own table.
inline void *new_box(void *p, kiv_class *c = box_class())
{
    void *x = object_alloc(c);
    if (x && p)
        object_obex_storeflags(x, S("#P"), p, KIV_HT_NOTOBJ);
    object_initstylerecord(x);
    return x;
}

inline void *new_patcher()
{
    return object_new(S("nobox"), S("jpatcher"));
}

inline void set_atoms(kiv_atom *av, const Colour &c)
{
    for (size_t i = 0; i < c.size(); i++)
        atom_setfloat(av + i, c[i]);
}

// A style of that name defining the colours, based on parent (none for
// null), stored in patcher p's table (the library's for null).
inline kiv_style *define(void *p, const char *name, const char *parent,
                         const std::vector<std::pair<const char *, Colour>> &values = {})
{
    kiv_style *s = style_new(S(name));
    for (const auto &[attr, colour] : values) {
        kiv_atom av[8];
        set_atoms(av, colour);
        style_setvalueof(s, S(attr), S("default"), kiv_atom_long(colour.size()), av);
        style_attr_setinherited_internal(s, S(attr), nullptr, 1, 0);
    }
    if (parent)
        s->parentstyle = S(parent);
    style_store(p, S(name), s);
    return s;
}

// The attribute's value, or nothing when the read answers an error.
inline std::optional<Colour> read(void *x, const char *attr)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    const kiv_err e = object_attr_getvalueof(x, S(attr), &ac, &av);
    std::optional<Colour> out;
    if (e == 0) {
        out.emplace();
        for (kiv_atom_long i = 0; i < ac; i++)
            out->push_back(atom_getfloat(av + i));
    }
    sysmem_freeptr(av);
    return out;
}

inline void set(void *x, const char *attr, const Colour &c)
{
    kiv_atom av[8];
    set_atoms(av, c);
    object_attr_setvalueof(x, S(attr), kiv_atom_long(c.size()), av);
}

inline void set_style(void *x, const char *name)
{
    object_attr_setsym(x, S("style"), S(name));
}

const Colour kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kGrey{0.5, 0.5, 0.5, 1},
    kYellow{1, 1, 0, 1};
// The default style's "bgcolor" and "elementcolor".
const Colour kGlobalBg{74 / 255.0, 79 / 255.0, 77 / 255.0, 1}, kGlobalElement{96 / 255.0, 98 / 255.0, 102 / 255.0, 1};

// A client that counts the "attr_modified" notices it hears, by attribute.
struct Listener {
    kiv_object ob;
    std::map<std::string, int> *heard;
};

inline void *listener_notify(Listener *l, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    if (msg == S("attr_modified") && data)
        (*l->heard)[static_cast<kiv_attr *>(data)->name->name]++;
    return nullptr;
}

inline kiv_class *listener_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("styletest_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, kmeth(listener_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Listens to x for its lifetime.
struct Heard {
    std::map<std::string, int> counts;
    void *x;
    Listener *l = static_cast<Listener *>(object_alloc(listener_class()));
    explicit Heard(void *watched) : x(watched)
    {
        l->heard = &counts;
        object_attach_byptr_register(l, x, S("nobox"));
    }
    ~Heard()
    {
        object_detach_byptr(l, x);
        object_free(l);
    }
    int total() const
    {
        int n = 0;
        for (const auto &[k, v] : counts)
            n += v;
        return n;
    }
};

// A patcher with boxes; everything goes with it.
struct World {
    void *p = new_patcher();
    std::vector<void *> boxes;
    void *box(kiv_class *c = box_class())
    {
        boxes.push_back(new_box(p, c));
        return boxes.back();
    }
    ~World()
    {
        for (void *b : boxes)
            object_free(b);
        object_free(p);
    }
};

// Library and factory entries made by a test, removed again at its end.
struct Shared {
    std::vector<std::pair<kiv::styles::Table, kiv_symbol *>> entries;
    kiv_style *add(kiv::styles::Table t, const char *name, const char *parent = nullptr,
                   const std::vector<std::pair<const char *, Colour>> &values = {})
    {
        kiv_style *s = define(nullptr, name, parent, values);
        if (t != kiv::styles::Table::library) {
            hashtab_chuckkey(kiv::styles::table(kiv::styles::Table::library), S(name));
            hashtab_store(kiv::styles::table(t), S(name), s);
        }
        entries.emplace_back(t, S(name));
        return s;
    }
    ~Shared()
    {
        for (auto &[t, name] : entries)
            hashtab_delete(kiv::styles::table(t), name);
    }
};

} // namespace styletest
