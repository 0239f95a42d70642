// The patcher's colours in its document, the default style's colours as a
// dictionary, and the default style set from "styledefaults".
#include "graphics/styles/style_private.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_stylecolors.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/fills/fill_internal.h"

#include <string>

using namespace kiv::styles;

namespace {

// A colour of the patcher and its document keys.
struct ColourKey {
    const char *attr;
    const char *read;
    const char *written;
};
// Key and attribute differ in two rows: "bgcolor" is kept under "default_bgcolor", and
// "locked_bgcolor" is written under "bgcolor". jpatcher_readcolors uses the middle column,
// jpatcher_writecolors the last, and style_appenddefaultcolors only the first.
const ColourKey kColours[] = {
    {"bgcolor", "default_bgcolor", "default_bgcolor"},
    {"color", "color", "color"},
    {"elementcolor", "elementcolor", "elementcolor"},
    {"accentcolor", "accentcolor", "accentcolor"},
    {"selectioncolor", "selectioncolor", "selectioncolor"},
    {"textcolor", "textcolor", "textcolor"},
    {"textcolor_inverse", "textcolor_inverse", "textcolor_inverse"},
    {"patchlinecolor", "patchlinecolor", "patchlinecolor"},
    {"clearcolor", "clearcolor", "clearcolor"},
    {"locked_bgcolor", "locked_bgcolor", "bgcolor"},
    {"editing_bgcolor", "editing_bgcolor", "editing_bgcolor"},
    {"stripecolor", "stripecolor", "stripecolor"},
    {"darkcolor", "darkcolor", "darkcolor"},
    {"lightcolor", "lightcolor", "lightcolor"},
};

kiv_symbol *bgfill()
{
    static kiv_symbol *s = gensym("bgfillcolor");
    return s;
}

// The joined text is temporary, but the symbol made from it lasts: "bgfillcolor_" and "type" give
// the symbol "bgfillcolor_type".
kiv_symbol *joined(const char *a, const char *b)
{
    return gensym((std::string(a) + b).c_str());
}

} // namespace

extern "C" KIV_EXPORT void jpatcher_readcolors(void *patcher, kiv_dictionary *d)
{
    if (!patcher || !d)
        return;
    for (const ColourKey &k : kColours)
        dictionary_getattribute(d, gensym(k.read), gensym(k.attr), patcher);
    // The background fill is more than four numbers, so it is no row of kColours and is handled
    // apart, here as in the two functions below.
    fill_applyentries(patcher, d);
}

extern "C" KIV_EXPORT void jpatcher_writecolors(void *patcher, kiv_dictionary *d)
{
    if (!patcher || !d)
        return;
    for (const ColourKey &k : kColours) {
        kiv_symbol *attr = gensym(k.attr);
        // Bit 0 marks an own value. Inherited colours are left out, because writing them would fix
        // them in the document and they would no longer follow the style.
        if (!(style_attr_lookup(patcher, attr) & 1))
            continue;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        // Fewer than four numbers make no colour, and the entry is then left out.
        if (object_attr_getvalueof(patcher, attr, &ac, &av) == 0 && ac >= 4 && av) {
            const kiv_jrgba c{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                              atom_getfloat(av + 3)};
            dictionary_appendjrgba(d, gensym(k.written), &c);
        }
        // Each pass starts with a null pointer and gets its own atoms, so they are released on
        // every pass, also when nothing was written.
        sysmem_freeptr(av);
    }
    if (style_attr_lookup(patcher, bgfill()) & 1)
        fill_appendattrentries(patcher, bgfill(), d);
}

// Unlike jpatcher_writecolors, this takes every colour without looking at the flags and uses the
// attribute's name as the key, so "locked_bgcolor" keeps its name here.
extern "C" KIV_EXPORT void style_appenddefaultcolors(kiv_dictionary *d)
{
    kiv_style *s = style_default_get();
    if (!s || !d)
        return;
    for (const ColourKey &k : kColours)
        dictionary_appendattr_value(d, gensym(k.attr), gensym(k.attr), s);
    fill_appendattrentries(s, bgfill(), d);
}

extern "C" KIV_EXPORT void style_default_setfromdictionary(kiv_dictionary *d, kiv_symbol *attrname)
{
    kiv_style *s = style_default_get();
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // A key that is missing or holds no atoms leaves the default style's present value in place.
    if (!s || !d || !attrname || dictionary_getatoms(d, attrname, &ac, &av) != 0 || ac < 1 || !av)
        return;
    style_setvalueof(s, attrname, sy().deflt, ac, av);
}

extern "C" KIV_EXPORT void fill_fromlegacykeys(kiv_dictionary *d)
{
    kiv_style *s = style_default_get();
    if (!s || !d)
        return;
    // "darkcolor" and "lightcolor" are not taken over here, so the default style keeps the values
    // it has for them.
    for (const char *name : {"bgcolor", "color", "elementcolor", "accentcolor", "selectioncolor", "textcolor",
                             "textcolor_inverse", "patchlinecolor", "clearcolor", "locked_bgcolor", "stripecolor",
                             "editing_bgcolor"})
        style_default_setfromdictionary(d, gensym(name));
    kiv_dictionary *fill = dictionary_new();
    if (!fill)
        return;
    kiv_symbol *type = nullptr;
    // A type that is missing, null or an empty name becomes a gradient.
    if (dictionary_getsym(d, joined("bgfillcolor_", "type"), &type) != 0 || !type || !type->name[0])
        type = sy().gradient;
    dictionary_appendsym(fill, sy().type, type);
    // a missing colour is an entry without atoms
    auto copy = [&](const char *from, kiv_symbol *to) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (dictionary_getatoms(d, joined("bgfillcolor_", from), &ac, &av) != 0)
            ac = 0, av = nullptr;
        dictionary_appendatoms(fill, to, ac, av);
    };
    copy("color1", sy().color1);
    copy("color2", sy().color2);
    // The plain colour repeats the second gradient colour, as fill_default_gradient does.
    copy("color2", sy().color);
    // These stand when the keys are missing and match the numbers in fill_default_gradient and
    // style_default_setcolor; change them together.
    double angle = 270.0, proportion = 0.39;
    dictionary_getfloat(d, joined("bgfillcolor_", "angle"), &angle);
    dictionary_getfloat(d, joined("bgfillcolor_", "proportion"), &proportion);
    dictionary_appendfloat(fill, sy().angle, angle);
    dictionary_appendfloat(fill, sy().proportion, proportion);
    kiv_atom a;
    atom_setobj(&a, fill);
    style_setvalueof(s, bgfill(), sy().deflt, 1, &a);
    // The dictionary made here is given up only after the store has taken its value from it.
    freeobject(fill);
}
