// Fill dictionaries: reading them into fills and writing them back,
// flattening them into saved dictionaries; the colour of a fill at a
// position and the colour modifiers.
#include "graphics/fills/fill_internal.h"
#include "graphics/colours/jrgba_internal.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <string>

namespace {

struct FillSyms {
    kiv_symbol *type, *color, *color1, *color2, *angle, *proportion, *autogradient, *pt1, *pt2, *gradient;
};

const FillSyms &fs()
{
    static const FillSyms s{gensym("type"),       gensym("color"),        gensym("color1"),
                            gensym("color2"),     gensym("angle"),        gensym("proportion"),
                            gensym("autogradient"), gensym("pt1"),        gensym("pt2"),
                            gensym("gradient")};
    return s;
}

constexpr kiv_jrgba kBlack{0, 0, 0, 1};
constexpr double kPi = 3.14159265358979323846;

// A fill dictionary's entries, gathered in one pass (boxes read their fill
// on every paint).
struct Entries {
    kiv_dictionary *d;
    const FillSyms &s = fs();
    bool gradient = false;
    kiv_jrgba color = kBlack, color1 = kBlack, color2 = kBlack;
    bool has1 = false, has2 = false;
    kiv_pt pt1{}, pt2{};
    double angle = 270, proportion = 0.5, autogradient = 0;
};

// A number as the dictionary's number getter reads it: plain numbers here,
// any other value through the getter itself.
void read_number(Entries &r, kiv_symbol *key, const kiv_atom &v, double *out)
{
    if (v.type == KIV_A_FLOAT || v.type == KIV_A_LONG)
        *out = atom_getfloat(&v);
    else
        dictionary_getfloat(r.d, key, out);
}

kiv_atom_long read_entry(kiv_dictionary_entry *e, void *arg)
{
    Entries &r = *static_cast<Entries *>(arg);
    const FillSyms &s = r.s;
    kiv_symbol *key = dictionary_entry_getkey(e);
    kiv_atom v{};
    dictionary_entry_getvalue(e, &v);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (key == s.type) {
        kiv_symbol *type = nullptr;
        if (v.type == KIV_A_SYM)
            type = v.w.s;
        else if (v.type == KIV_A_OBJ && dictionary_getsym(r.d, key, &type) != 0)
            type = nullptr;
        r.gradient = type && type != s.color;
    } else if (key == s.color || key == s.color1 || key == s.color2) {
        dictionary_entry_getvalues(e, &ac, &av);
        atomstojrgba(ac, av, key == s.color ? &r.color : key == s.color1 ? &r.color1 : &r.color2);
    } else if (key == s.pt1 || key == s.pt2) {
        dictionary_entry_getvalues(e, &ac, &av);
        // a point needs two numbers
        if (ac >= 2 && av) {
            (key == s.pt1 ? r.has1 : r.has2) = true;
            (key == s.pt1 ? r.pt1 : r.pt2) = {atom_getfloat(av), atom_getfloat(av + 1)};
        }
    } else if (key == s.angle) {
        read_number(r, key, v, &r.angle);
    } else if (key == s.proportion) {
        read_number(r, key, v, &r.proportion);
    } else if (key == s.autogradient) {
        read_number(r, key, v, &r.autogradient);
    }
    return 0;
}

void append_point(kiv_dictionary *d, kiv_symbol *key, const kiv_pt &p)
{
    kiv_atom a[2];
    atom_setfloat(a, p.x);
    atom_setfloat(a + 1, p.y);
    kiv_atomarray *arr = atomarray_new(2, a);
    if (!arr)
        return;
    atomarray_flags(arr, 1);
    dictionary_appendatomarray(d, key, arr);
}

} // namespace

// A "pt1" or "pt2" missing or of fewer than two numbers is no point; without
// both points the fill reads as if neither were given.
extern "C" KIV_EXPORT void fill_fromdictionary(kiv_dictionary *d, kiv_jfill *f)
{
    if (!f)
        return;
    f->gradient = 0;
    f->points = 0;
    if (!d) {
        f->color = f->color1 = f->color2 = kBlack;
        return;
    }
    Entries r{d};
    dictionary_funall(d, read_entry, &r);
    f->gradient = r.gradient;
    f->color = r.color;
    f->color1 = r.color1;
    f->color2 = r.color2;
    if (r.has1 && r.has2) {
        f->pt1 = r.pt1;
        f->pt2 = r.pt2;
        f->angle = std::fmod(std::atan2(r.pt2.y - r.pt1.y, r.pt2.x - r.pt1.x) * (-180.0 / kPi) + 360.0, 360.0);
        f->points = 1;
    } else {
        f->angle = r.angle;
        const double a = -f->angle * kPi / 180.0;
        f->pt1 = {0.5 - 0.45 * std::cos(a), 0.5 - 0.45 * std::sin(a)};
        f->pt2 = {0.5 + 0.45 * std::cos(a), 0.5 + 0.45 * std::sin(a)};
    }
    f->autogradient = r.autogradient;
    f->proportion = r.proportion;
}

extern "C" KIV_EXPORT void fill_todictionary(const kiv_jfill *f, kiv_dictionary *d)
{
    if (!f || !d)
        return;
    const FillSyms &s = fs();
    dictionary_appendsym(d, s.type, f->gradient ? s.gradient : s.color);
    dictionary_appendjrgba(d, s.color, &f->color);
    dictionary_appendjrgba(d, s.color1, &f->color1);
    dictionary_appendjrgba(d, s.color2, &f->color2);
    dictionary_appendfloat(d, s.angle, f->angle);
    dictionary_appendfloat(d, s.proportion, f->proportion);
    dictionary_appendfloat(d, s.autogradient, f->autogradient);
    if (f->points) {
        append_point(d, s.pt1, f->pt1);
        append_point(d, s.pt2, f->pt2);
    }
}

extern "C" KIV_EXPORT void fill_colorat(const kiv_jfill *f, double position, kiv_jrgba *out)
{
    if (!f || !out)
        return;
    kiv_uint32 c1 = 0, c2 = 0;
    jrgba_to_colour(&c1, &f->color1);
    jrgba_to_colour(&c2, &f->color2);
    const juce::ColourGradient g(juce::Colour(c1), float(f->pt1.x), float(f->pt1.y), juce::Colour(c2),
                                 float(f->pt2.x), float(f->pt2.y), false);
    jrgba_frompacked(out, g.getColourAtPosition(position).getARGB());
}

namespace {

// The modifiers in the order they are applied.
enum class Modifier { Darker, Brighter, Contrasting, ContrastWith, Interpolated, Overlay, WithAlpha };

struct ModifierValue {
    Modifier kind;
    kiv_symbol *key;
    bool colour;   // its value is a colour, else a number
    bool present = false;
    double amount = 0;
    kiv_jrgba with{0, 0, 0, 1};
};

void apply_modifier(const ModifierValue &m, double proportion, kiv_jrgba *c)
{
    switch (m.kind) {
    case Modifier::Darker: jgraphics_jrgba_darker(c, c, m.amount); break;
    case Modifier::Brighter: jgraphics_jrgba_brighter(c, c, m.amount); break;
    case Modifier::Contrasting: jgraphics_jrgba_contrasting(c, c, m.amount); break;
    case Modifier::ContrastWith: jgraphics_jrgba_contrastwith(c, c, &m.with); break;
    case Modifier::Interpolated: jgraphics_jrgba_interpolate(c, c, &m.with, proportion); break;
    case Modifier::Overlay: jgraphics_jrgba_overlay(c, c, &m.with); break;
    case Modifier::WithAlpha: c->alpha = m.amount; break;
    }
}

} // namespace

extern "C" KIV_EXPORT void fill_modify(kiv_jfill *f, kiv_dictionary *modifiers)
{
    if (!f || !modifiers)
        return;
    ModifierValue mods[] = {
        {Modifier::Darker, gensym("darker"), false},
        {Modifier::Brighter, gensym("brighter"), false},
        {Modifier::Contrasting, gensym("contrasting"), false},
        {Modifier::ContrastWith, gensym("contrastwith"), true},
        {Modifier::Interpolated, gensym("interpolated"), true},
        {Modifier::Overlay, gensym("overlay"), true},
        {Modifier::WithAlpha, gensym("withalpha"), false},
    };
    for (ModifierValue &m : mods) {
        if (m.colour) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            m.present = dictionary_getatoms(modifiers, m.key, &ac, &av) == 0;
            if (m.present)
                atomstojrgba(ac, av, &m.with);
        } else {
            m.present = dictionary_getfloat(modifiers, m.key, &m.amount) == 0;
        }
    }
    double proportion = 0.5;
    dictionary_getdeffloat(modifiers, fs().proportion, &proportion, 0.5);
    for (const ModifierValue &m : mods) {
        if (!m.present)
            continue;
        if (f->gradient) {
            apply_modifier(m, proportion, &f->color1);
            apply_modifier(m, proportion, &f->color2);
        } else {
            apply_modifier(m, proportion, &f->color);
        }
    }
}

// An entry of one atom is written as that atom, any other as a list; object
// values are written as their clones, so the two dictionaries never share one.
extern "C" KIV_EXPORT void fill_appendentries(kiv_dictionary *fill, kiv_symbol *attrname, kiv_dictionary *d)
{
    if (!fill || !attrname || !d)
        return;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(fill, &n, &keys) != 0)
        return;
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (dictionary_getatoms(fill, keys[i], &ac, &av) != 0)
            continue;
        kiv_symbol *key = gensym((std::string(attrname->name) + "_" + keys[i]->name).c_str());
        if (ac == 1)
            dictionary_appendatom_flags(d, key, av, KIV_DICT_CLONE);
        else
            dictionary_appendatoms_flags(d, key, ac, av, KIV_DICT_CLONE);
    }
    dictionary_freekeys(fill, n, keys);
}

extern "C" KIV_EXPORT void fill_flattendictionary(kiv_dictionary *src, kiv_symbol *attrname, kiv_dictionary *dest)
{
    fill_appendentries(src, attrname, dest);
}
