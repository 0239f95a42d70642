// The default style "global": the built-in values every patcher finally falls
// back on, their reset ("resetdefaultstyle") and the application's colour
// changes to it ("setdefaultstylecolor").
#include "graphics/styles/style_private.h"

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_string.h>

#include <atomic>
#include <cstring>

using namespace kiv::styles;

namespace {

// Holds the one default style and fills it from a table of built-in values. style_default_create
// makes the style, publishes the pointer and then calls style_default_reset, which finds the style
// through that same pointer. Later changes come in through style_default_setcolor, and a reset
// overwrites them for the attributes the table lists. Until creation the pointer is null, and the
// reset and colour calls then do nothing.
std::atomic<kiv_style *> g_default{nullptr};

constexpr double k255 = 255.0;

// A built-in value: a symbol, one number (whole when it has no fraction),
// four colour numbers or the built-in gradient.
struct BuiltIn {
    const char *name;
    // The kind, not the number, decides the atom's type: "fontsize" 12 is stored as a float,
    // "fontface" 0 as a whole number.
    enum Kind { Symbol, Whole, Float, Colour, Gradient } kind;
    // Used by Symbol rows only; the other rows leave it null.
    const char *text;
    // Symbol and Gradient rows ignore it, Whole and Float rows use the first number, and Colour
    // rows use all four.
    double v[4];
};
// Colours are fractions from 0 to 1, some written as a part of 255: 205 / 255 is about 0.804.
const BuiltIn kBuiltIn[] = {
    {"fontname", BuiltIn::Symbol, "Arial", {}},
    {"fontsize", BuiltIn::Float, nullptr, {12.0}},
    {"fontface", BuiltIn::Whole, nullptr, {0}},
    {"textjustification", BuiltIn::Whole, nullptr, {0}},
    {"centerjust", BuiltIn::Whole, nullptr, {1}},
    {"color", BuiltIn::Colour, nullptr, {205 / k255, 229 / k255, 232 / k255, 1}},
    {"bgcolor", BuiltIn::Colour, nullptr, {74 / k255, 79 / k255, 77 / k255, 1}},
    {"bgfillcolor", BuiltIn::Gradient, nullptr, {}},
    {"textcolor", BuiltIn::Colour, nullptr, {0, 0, 0, 1}},
    {"textcolor_inverse", BuiltIn::Colour, nullptr, {235 / k255, 234 / k255, 238 / k255, 1}},
    {"elementcolor", BuiltIn::Colour, nullptr, {96 / k255, 98 / k255, 102 / k255, 1}},
    {"selectioncolor", BuiltIn::Colour, nullptr, {208 / k255, 219 / k255, 89 / k255, 1}},
    {"accentcolor", BuiltIn::Colour, nullptr, {125 / k255, 127 / k255, 132 / k255, 1}},
    {"patchlinecolor", BuiltIn::Colour, nullptr, {0.65, 0.65, 0.65, 0.9}},
    {"clearcolor", BuiltIn::Colour, nullptr, {1, 1, 1, 0}},
    {"locked_bgcolor", BuiltIn::Colour, nullptr, {0.88, 0.88, 0.86, 1}},
    {"editing_bgcolor", BuiltIn::Colour, nullptr, {0.88, 0.88, 0.86, 1}},
    {"darkcolor", BuiltIn::Colour, nullptr, {0, 0, 0, 1}},
    {"lightcolor", BuiltIn::Colour, nullptr, {235 / k255, 234 / k255, 238 / k255, 1}},
    {"stripecolor", BuiltIn::Colour, nullptr, {79 / k255, 81 / k255, 79 / k255, 1}},
};

// Values go under the default entry, not under a class's name.
void store(kiv_style *s, kiv_symbol *attr, kiv_atom_long ac, kiv_atom *av)
{
    style_setvalueof(s, attr, sy().deflt, ac, av);
}

bool says_gradient(const kiv_atom *a)
{
    if (atom_gettype(a) == KIV_A_SYM)
        return atom_getsym(a) == sy().gradient;
    // The class is checked before the cast below, since an object atom can hold any kind of
    // object.
    if (atom_gettype(a) != KIV_A_OBJ || !atom_getobj(a) || object_classname(atom_getobj(a)) != gensym("string"))
        return false;
    const char *t = string_getptr(static_cast<kiv_string *>(atom_getobj(a)));
    return t && std::strcmp(t, "gradient") == 0;
}

} // namespace

extern "C" KIV_EXPORT void fill_default_gradient(kiv_dictionary *d)
{
    if (!d)
        return;
    // The same numbers as "elementcolor" and "bgcolor" in kBuiltIn, but written out again: a
    // change in the table does not reach the gradient.
    const kiv_jrgba c1{96 / k255, 98 / k255, 102 / k255, 1}, c2{74 / k255, 79 / k255, 77 / k255, 1};
    dictionary_appendsym(d, sy().type, sy().gradient);
    dictionary_appendjrgba(d, sy().color1, &c1);
    dictionary_appendjrgba(d, sy().color2, &c2);
    dictionary_appendjrgba(d, sy().color, &c2);
    dictionary_appendfloat(d, sy().angle, 270.0);
    dictionary_appendfloat(d, sy().proportion, 0.39);
}

extern "C" KIV_EXPORT kiv_style *style_default_get(void)
{
    // Pairs with the release store in style_default_create, so a thread that sees the pointer also
    // sees the style as it was built before that store.
    return g_default.load(std::memory_order_acquire);
}

extern "C" KIV_EXPORT void style_default_reset(void)
{
    kiv_style *s = style_default_get();
    if (!s)
        return;
    for (const BuiltIn &b : kBuiltIn) {
        kiv_symbol *name = gensym(b.name);
        // Room for the largest plain value, a colour of four atoms; the other kinds use one.
        kiv_atom av[4];
        kiv_atom_long ac = 1;
        switch (b.kind) {
        case BuiltIn::Symbol: atom_setsym(av, gensym(b.text)); break;
        case BuiltIn::Whole: atom_setlong(av, kiv_atom_long(b.v[0])); break;
        case BuiltIn::Float: atom_setfloat(av, b.v[0]); break;
        case BuiltIn::Colour:
            ac = 4;
            for (int i = 0; i < 4; i++)
                atom_setfloat(av + i, b.v[i]);
            break;
        case BuiltIn::Gradient: {
            kiv_dictionary *d = dictionary_new();
            fill_default_gradient(d);
            atom_setobj(av, d);
            store(s, name, 1, av);
            freeobject(d);
            style_attr_setinherited_internal(s, name, nullptr, 1, 0);
            // Goes on to the next row of the table, past the shared store below, which would
            // otherwise use the dictionary just freed.
            continue;
        }
        }
        store(s, name, ac, av);
        // Marks the value as the style's own, without a notice.
        style_attr_setinherited_internal(s, name, nullptr, 1, 0);
    }
}

extern "C" KIV_EXPORT void style_default_create(void)
{
    if (style_default_get())
        return;
    kiv_style *s = style_new(sy().global);
    if (!s)
        return;
    // The pointer has to be set before the reset, which would otherwise find no style and return.
    g_default.store(s, std::memory_order_release);
    style_default_reset();
    // The application is attached to the style only if its symbol is bound to an object by now.
    if (void *app = gensym("kiv")->thing)
        object_attach_byptr_register(s, app, sy().nobox);
}

extern "C" KIV_EXPORT void style_default_setcolor(kiv_symbol *attrname, kiv_atom_long argc, kiv_atom *argv)
{
    kiv_style *s = style_default_get();
    // Null atoms are accepted only with a count of zero.
    if (!s || !attrname || argc < 0 || (argc > 0 && !argv))
        return;
    // A gradient is the word, four numbers for each of two colours, then optionally angle and
    // proportion: atoms 0, 1 to 4, 5 to 8, 9 and 10. Ten atoms thus give the angle from atom 9 and
    // the proportion 0.39. The count is tested first, so atom 0 and both colours are known to be
    // there.
    if (argc > 8 && says_gradient(argv)) {
        kiv_dictionary *d = dictionary_new();
        if (!d)
            return;
        dictionary_appendsym(d, sy().type, sy().gradient);
        dictionary_appendatoms(d, sy().color1, 4, argv + 1);
        dictionary_appendatoms(d, sy().color2, 4, argv + 5);
        dictionary_appendatoms(d, sy().color, 4, argv + 5);
        dictionary_appendfloat(d, sy().angle, argc > 9 ? atom_getfloat(argv + 9) : 270.0);
        dictionary_appendfloat(d, sy().proportion, argc > 10 ? atom_getfloat(argv + 10) : 0.39);
        kiv_atom a;
        atom_setobj(&a, d);
        store(s, attrname, 1, &a);
        freeobject(d);
        return;
    }
    // Everything else is stored as it came, including a list that starts with "gradient" but has
    // fewer than nine atoms.
    store(s, attrname, argc, argv);
}
