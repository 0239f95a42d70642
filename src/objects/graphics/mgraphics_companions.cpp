// The drawing object's companions: "mgraphics_path" (a copied path),
// "mgraphics_pattern" (a source pattern and its messages) and
// "mgraphics_svg" (an SVG picture with an optional colour remap).
#include "objects/graphics/mgraphics_private.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"

#include <cstring>

namespace {

// Wraps drawing-library handles (paths, patterns and SVG pictures) in objects that can be passed
// around and sent messages. Drawing code gets a filled wrapper from path_holding, pattern_holding
// or svg_from_atoms; the wrapper then owns the handle, and its free method destroys it. Pattern
// messages first check that a pattern is held, then lay the incoming atoms over default numbers
// and call the library. An SVG holder loads its picture once, at creation, and builds its colour
// remap on demand under a mutex. companions_classinit has to succeed first, because objects are
// allocated from the class pointers it sets.
kiv_class *g_path = nullptr;
kiv_class *g_pattern = nullptr;
kiv_class *g_svg = nullptr;

using Pat = kiv_mgraphics_pattern;
using Svg = kiv_mgraphics_svg;

// ---- mgraphics_path ----

void *path_new()
{
    return object_alloc(g_path);
}

void path_free(kiv_mgraphics_path *x)
{
    jgraphics_path_destroy(x->path);
    x->path = nullptr;
}

// ---- mgraphics_pattern ----

void *pattern_new()
{
    return object_alloc(g_pattern);
}

void pattern_free(Pat *x)
{
    jgraphics_pattern_destroy(x->pattern);
    x->pattern = nullptr;
}

// N is deduced from the array, so the count handed to atoms_to_numbers cannot disagree with the
// storage. Surplus atoms are ignored, and missing ones leave the caller's defaults in place.
template <int N> void read(kiv_atom_long ac, kiv_atom *av, double (&d)[N])
{
    kiv::mgraphics::atoms_to_numbers(ac, av, N, d);
}

void *p_add_color_stop_rgba(Pat *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x->pattern || ac < 1)
        return nullptr;
    // The last default makes a stop opaque when no alpha is given: "0.5 1 0 0" is opaque red at
    // offset 0.5.
    double d[5] = {0, 0, 0, 0, 1};
    read(ac, av, d);
    jgraphics_pattern_add_color_stop_rgba(x->pattern, d[0], d[1], d[2], d[3], d[4]);
    return nullptr;
}

// The library's numeric type indexes the table, so the order of the names matters. A value outside
// 0..3 is reported as "solid".
kiv_symbol *type_name(kiv_int32 t)
{
    static kiv_symbol *const names[4] = {gensym("solid"), gensym("surface"), gensym("linear"), gensym("radial")};
    return t >= 0 && t < 4 ? names[t] : names[0];
}

// Shared by the setter and the getter, so a name's position is its extend value in both
// directions. Reordering the table would change what both messages mean.
kiv_symbol *const *extend_names()
{
    static kiv_symbol *const names[4] = {gensym("none"), gensym("repeat"), gensym("reflect"), gensym("pad")};
    return names;
}

// The replies of an empty pattern object: -1, no reply atom.
kiv_err p_get_type(Pat *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (!x->pattern)
        return -1;
    if (rv)
        atom_setsym(rv, type_name(jgraphics_pattern_get_type(x->pattern)));
    return 0;
}

void *p_set_extend(Pat *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x->pattern || ac < 1)
        return nullptr;
    // An unknown name, or an atom that is not a symbol, leaves e at 0. The extend then becomes
    // "none" rather than staying as it was.
    kiv_int32 e = 0;
    if (av[0].type == KIV_A_SYM)
        for (int i = 0; i < 4; i++)
            if (av[0].w.s == extend_names()[i])
                e = i;
    jgraphics_pattern_set_extend(x->pattern, static_cast<kiv_jgraphics_extend>(e));
    return nullptr;
}

kiv_err p_get_extend(Pat *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (!x->pattern)
        return -1;
    const kiv_int32 e = jgraphics_pattern_get_extend(x->pattern);
    if (rv)
        atom_setsym(rv, extend_names()[e >= 0 && e < 4 ? e : 0]);
    return 0;
}

void *p_set_matrix(Pat *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x->pattern)
        return nullptr;
    // The identity is the default and there is no check on ac, so the message without arguments
    // resets the matrix. With just "2" the six numbers become 2 0 0 1 0 0.
    double d[6] = {1, 0, 0, 1, 0, 0};
    read(ac, av, d);
    kiv_jmatrix m;
    jgraphics_matrix_init(&m, d[0], d[1], d[2], d[3], d[4], d[5]);
    jgraphics_pattern_set_matrix(x->pattern, &m);
    return nullptr;
}

kiv_err p_get_matrix(Pat *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (!x->pattern)
        return -1;
    kiv_jmatrix m;
    jgraphics_pattern_get_matrix(x->pattern, &m);
    // The reply lists the fields in the order xx, yx, xy, yy, x0, y0, with the offsets last.
    const double d[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    kiv::mgraphics::reply_numbers(rv, d, 6);
    return 0;
}

// Reads up to N numbers over their defaults and calls f when a pattern is held.
template <int N, typename F> void *with_numbers(Pat *x, kiv_atom_long ac, kiv_atom *av, double (&&d)[N], F f)
{
    // Without a pattern the atoms are not even read, so bad arguments cause no warning either. The
    // result is null in both cases. d is the caller's temporary array, overwritten in place, so f
    // must not keep the pointer.
    if (x->pattern) {
        read(ac, av, d);
        f(x->pattern, d);
    }
    return nullptr;
}

void *p_translate(Pat *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return with_numbers(x, ac, av, {0.0, 0.0},
                        [](kiv_jpattern *p, const double *d) { jgraphics_pattern_translate(p, d[0], d[1]); });
}

// Each axis has its own default of 1: "scale 2" doubles x and leaves y alone, it is not a uniform
// scale.
void *p_scale(Pat *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return with_numbers(x, ac, av, {1.0, 1.0},
                        [](kiv_jpattern *p, const double *d) { jgraphics_pattern_scale(p, d[0], d[1]); });
}

void *p_rotate(Pat *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return with_numbers(x, ac, av, {0.0}, [](kiv_jpattern *p, const double *d) { jgraphics_pattern_rotate(p, d[0]); });
}

void *p_identity_matrix(Pat *x)
{
    if (!x->pattern)
        return nullptr;
    kiv_jmatrix m;
    jgraphics_matrix_init_identity(&m);
    jgraphics_pattern_set_matrix(x->pattern, &m);
    return nullptr;
}

// Called by name from other objects' code, as sketch_image does to copy the pixels, so the null
// for an empty object has to be handled there.
void *p_get_surface_private(Pat *x)
{
    return x->pattern ? jgraphics_pattern_get_surface(x->pattern) : nullptr;
}

// ---- mgraphics_svg ----

const char *first_text(kiv_atom_long ac, const kiv_atom *av)
{
    // Gives an empty string rather than null when there is no usable symbol, so the text can go
    // straight to strstr and strlen.
    return ac >= 1 && av[0].type == KIV_A_SYM && av[0].w.s ? av[0].w.s->name : "";
}

// Decides between markup and a file name. Mixed case such as "<Svg" is caught only through a
// closing tag, and a name containing "</" counts as markup.
bool is_svg_text(const char *t)
{
    return std::strstr(t, "<svg") || std::strstr(t, "<SVG") || std::strstr(t, "</");
}

// Meant for a fresh holder: x->image is assigned without releasing an earlier picture. A failure
// is posted and leaves the object usable but empty, with loaded at 0.
void svg_load(Svg *x, const char *text)
{
    if (is_svg_text(text)) {
        x->image = jsvg_create_from_xmlstring(text);
        if (!x->image)
            error("could not create svg object from XML string");
    } else {
        // A name that does not fit the name buffer cannot be a file here.
        char name[KIV_PATH_MAX];
        short path = 0;
        kiv_uint32 type = 0;
        // Strictly less than the buffer size leaves room for the terminating zero that strcpy
        // writes.
        const bool fits = std::strlen(text) < sizeof name;
        if (fits)
            std::strcpy(name, text);
        // When the text does not fit, name was never filled; testing fits first keeps the lookup
        // from reading it. The error prints text, which is what the user typed.
        if (!fits || locatefile_extended(name, &path, &type, nullptr, 0) != 0) {
            error("could not locate svg file: %s", text);
            return;
        }
        x->image = jsvg_create_from_file(name, path);
        if (!x->image)
            error("could not create svg object for file: %s", text);
    }
    x->loaded = x->image ? 1 : 0;
}

void *svg_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<Svg *>(object_alloc(g_svg));
    if (!x)
        return nullptr;
    // The record is allocated by object_alloc, so the mutex lives behind a pointer where new can
    // construct it. It must exist before any message or svg_free locks it.
    x->lock = new std::mutex;
    if (ac >= 1)
        svg_load(x, first_text(ac, av));
    return x;
}

void svg_free(Svg *x)
{
    {
        // The inner block ends the guard before the mutex is deleted further down; destroying a
        // locked mutex is undefined. The remap goes before the image it was created from.
        std::lock_guard<std::mutex> hold(*x->lock);
        jsvg_remap_destroy(x->remap);
        x->remap = nullptr;
    }
    jsvg_destroy(x->image);
    x->image = nullptr;
    delete x->lock;
    x->lock = nullptr;
}

void *s_mapcolor(Svg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Needs all eight numbers: red, green, blue, alpha to look for, then the four that replace
    // them. A shorter list is ignored, not filled with defaults.
    if (ac < 8 || !x->image)
        return nullptr;
    kiv_jrgba from{atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
    kiv_jrgba to{atom_getfloat(av + 4), atom_getfloat(av + 5), atom_getfloat(av + 6), atom_getfloat(av + 7)};
    std::lock_guard<std::mutex> hold(*x->lock);
    // The remap is created by the first mapping and kept, so later mappings add to it until
    // mapreset drops it.
    if (!x->remap)
        x->remap = jsvg_remap_create(x->image);
    if (x->remap)
        jsvg_remap_addcolor(x->remap, &from, &to);
    return nullptr;
}

void *s_mapreset(Svg *x)
{
    std::lock_guard<std::mutex> hold(*x->lock);
    jsvg_remap_destroy(x->remap);
    x->remap = nullptr;
    return nullptr;
}

kiv_err s_size_get(Svg *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // Follows the attribute getter convention: a caller passing no buffer gets a new one, while a
    // supplied buffer must have room for two atoms. Without a picture the size reads 0 0.
    if (!*ac || !*av) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * 2));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    double w = 0, h = 0;
    if (x->image)
        jsvg_get_size(x->image, &w, &h);
    *ac = 2;
    atom_setfloat(*av, w);
    atom_setfloat(*av + 1, h);
    return 0;
}

} // namespace

namespace kiv::mgraphics {

kiv_class *path_class()
{
    return g_path;
}

kiv_class *pattern_class()
{
    return g_pattern;
}

kiv_class *svg_class()
{
    return g_svg;
}

void *path_holding(kiv_jpath *p)
{
    if (!p)
        return nullptr;
    auto *x = static_cast<kiv_mgraphics_path *>(object_alloc(g_path));
    if (!x) {
        jgraphics_path_destroy(p);
        return nullptr;
    }
    x->path = p;
    return x;
}

void *pattern_holding(kiv_jpattern *p)
{
    if (!p)
        return nullptr;
    auto *x = static_cast<Pat *>(object_alloc(g_pattern));
    if (!x) {
        jgraphics_pattern_destroy(p);
        return nullptr;
    }
    x->pattern = p;
    return x;
}

kiv_mgraphics_svg *svg_from_atoms(kiv_atom_long ac, kiv_atom *av)
{
    // svg_new ignores its symbol argument, so null will do here.
    return static_cast<Svg *>(svg_new(nullptr, ac, av));
}

kiv_err companions_classinit()
{
    // g_path doubles as the mark that registration is done, which makes repeated calls harmless.
    if (g_path)
        return 0;
    kiv_symbol *nobox = gensym("nobox");
    kiv_class *path = class_new("mgraphics_path", kmeth(path_new), kmeth(path_free), sizeof(kiv_mgraphics_path),
                                nullptr, 0);
    kiv_class *pat = class_new("mgraphics_pattern", kmeth(pattern_new), kmeth(pattern_free), sizeof(Pat), nullptr, 0);
    kiv_class *svg = class_new("mgraphics_svg", kmeth(svg_new), kmeth(svg_free), sizeof(Svg), nullptr, KIV_A_GIMME,
                               0);
    if (!path || !pat || !svg)
        return KIV_ERR_OUT_OF_MEM;

    class_addmethod(pat, kmeth(p_add_color_stop_rgba), "add_color_stop_rgba", KIV_A_GIMME, 0);
    class_addmethod(pat, kmeth(p_get_type), "get_type", KIV_A_GIMMEBACK, 0);
    class_addmethod(pat, kmeth(p_set_extend), "set_extend", KIV_A_GIMME, 0);
    class_addmethod(pat, kmeth(p_get_extend), "get_extend", KIV_A_GIMMEBACK, 0);
    class_addmethod(pat, kmeth(p_set_matrix), "set_matrix", KIV_A_GIMME, 0);
    class_addmethod(pat, kmeth(p_get_matrix), "get_matrix", KIV_A_GIMMEBACK, 0);
    class_addmethod(pat, kmeth(p_translate), "translate", KIV_A_GIMME, 0);
    class_addmethod(pat, kmeth(p_scale), "scale", KIV_A_GIMME, 0);
    class_addmethod(pat, kmeth(p_rotate), "rotate", KIV_A_GIMME, 0);
    class_addmethod(pat, kmeth(p_identity_matrix), "identity_matrix", 0);
    class_addmethod(pat, kmeth(p_get_surface_private), "get_surface_private", KIV_A_CANT, 0);

    class_addmethod(svg, kmeth(s_mapcolor), "mapcolor", KIV_A_GIMME, 0);
    class_addmethod(svg, kmeth(s_mapreset), "mapreset", 0);
    class_addattr(svg, attr_offset_new("loaded", gensym("long"), 0, nullptr, nullptr, offsetof(Svg, loaded)));
    // The size is computed from the picture by s_size_get at each query; there is no setter and no
    // field behind it.
    class_addattr(svg, attribute_new("size", gensym("float32"), KIV_ATTR_SET_OPAQUE | KIV_ATTR_SET_OPAQUE_USER,
                                     kmeth(s_size_get), nullptr));

    for (kiv_class *c : {path, pat, svg})
        if (kiv_err e = class_register(nobox, c); e != 0)
            return e;
    // The handles are published only after all three classes are registered, so the accessors
    // return null until then.
    g_path = path;
    g_pattern = pat;
    g_svg = svg;
    return 0;
}

} // namespace kiv::mgraphics
