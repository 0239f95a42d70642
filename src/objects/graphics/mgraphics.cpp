// "mgraphics": drawing by message, over an own image surface or over the
// context an owner hands it. Table messages go through one dispatcher; list,
// reply and plain messages are handled directly.
#include "objects/graphics/mgraphics_private.h"
#include "objects/graphics/sketch_image.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jfill.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/context/jgraphics_shared.h"
#include "graphics/graphics_convert.h"
#include "kernel/builtin.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace {

// Turns messages into drawing calls on one context, which is either its own, over a surface made
// in mgraphics_new, or an owner's, lent through the "jgraphics" attribute. Simple messages are
// rows of kTable: mgraphics_dispatch checks the argument count, takes the object's lock, reads the
// numbers, converts them when relative coordinates are on and calls the row's function. Reply
// messages hand back numbers, names or an object through a result atom. mgraphics_classinit has to
// fill the table before the first message, and methods that draw test the context, which may be
// null between an owner's paints.
struct Syms {
    kiv_symbol *butt, *round, *square, *miter, *bevel, *bold, *italic, *get_image_surface, *trq_matrix, *torrel,
        *paint, *empty, *nobox;
};

// Interns the names on first use, so that later tests compare pointers instead of text.
const Syms &sy()
{
    static const Syms s{gensym("butt"),   gensym("round"),      gensym("square"),  gensym("miter"),
                        gensym("bevel"),  gensym("bold"),       gensym("italic"),  gensym("get_image_surface"),
                        gensym("trq_matrix"), gensym("torrel"), gensym("paint"),   gensym(""),
                        gensym("nobox")};
    return s;
}

// Null until registration succeeds; mgraphics_new allocates from it.
kiv_class *g_class = nullptr;

using Mg = kiv_mgraphics;
using kiv::mgraphics::reply_numbers;

// ---- relative coordinates ----

// Relative coordinates apply only with both sides above 0; otherwise numbers
// pass unconverted both ways.
bool relative(const Mg *x)
{
    // The size test also protects the conversions, which divide by width and height. mgraphics_new
    // stores no size for an object made with an owner, so there the "size" attribute has to be set
    // before relative coordinates take effect.
    return x->relative_coords && x->size[0] > 0 && x->size[1] > 0;
}

// Relative y runs from 1 at the top to -1 at the bottom and x from -a to a, with a the width over
// the height, so a unit is equally long both ways. At 200 by 100, a is 2: the point 1, 0.5 becomes
// (2 + 1) * 200 / 4 = 150 and 0.5 * 100 * 0.5 = 25.
void to_device_point(const Mg *x, double &px, double &py)
{
    const double w = x->size[0], h = x->size[1], a = w / h;
    px = (a + px) * w / (a + a);
    py = (1 - py) * h * 0.5;
}

// The inverse of to_device_point, so the two must change together. At 200 by 100, the point 150,
// 25 gives 4 * 150 / 200 - 2 = 1 and -(50 / 100 - 1) = 0.5.
void to_relative_point(const Mg *x, double &px, double &py)
{
    const double w = x->size[0], h = x->size[1], a = w / h;
    px = (a + a) * px / w - a;
    py = -((py + py) / h - 1);
}

// Converts numbers in place by a pattern: 'p' a point (two numbers), 'v' a
// vector (two), 'l' a length, 't' a number scaled by half the height, '-'
// unchanged.
void convert(const Mg *x, const char *pattern, double *d)
{
    // The length of one relative unit: 50 at a height of 100.
    const double half = x->size[1] * 0.5;
    for (const char *c = pattern; *c; c++) {
        switch (*c) {
        case 'p':
            to_device_point(x, d[0], d[1]);
            d += 2;
            break;
        case 'v':
            // A vector is scaled but not shifted, and its y changes sign because relative y grows
            // upward: 1 1 becomes 50 -50 at a height of 100.
            d[0] *= half;
            d[1] *= -half;
            d += 2;
            break;
        // Both letters do the same sum, and neither changes a sign: a "translate" of 0 1 at a
        // height of 100 becomes 0 50.
        case 'l':
        case 't':
            *d++ *= half;
            break;
        default:
            d++;
        }
    }
}

// ---- replies ----

kiv_err reply_object(kiv_atom *rv, void *o)
{
    // Takes over the object: it goes to the caller's atom, or is freed when no reply is wanted. A
    // null object gives -1, so callers can pass on the result of a maker without testing it.
    if (!o)
        return -1;
    if (rv)
        atom_setobj(rv, o);
    else
        object_free(o);
    return 0;
}

// ---- image arguments ----

struct Image {
    kiv_jsurface *surface = nullptr;
    // Set only for a surface read from a file for this one message; a surface borrowed from
    // another object is not destroyed here.
    bool temporary = false;
    Image() = default;
    // A copy would destroy the same temporary surface a second time.
    Image(const Image &) = delete;
    Image &operator=(const Image &) = delete;
    ~Image()
    {
        if (temporary)
            jgraphics_surface_destroy(surface);
    }
};

// Looks for the method before calling it, so an object of another kind simply yields no surface.
kiv_jsurface *image_of(void *o)
{
    if (!o || object_isnogood(o) || !zgetfn(o, sy().get_image_surface))
        return nullptr;
    return static_cast<kiv_jsurface *>(object_method(o, sy().get_image_surface));
}

// Resolves the image argument at av[0]; ac and av move past a leading
// "trq_matrix". False when nothing is left to read.
bool resolve_image(kiv_atom_long &ac, kiv_atom *&av, Image &out)
{
    // True means that an image argument was present, not that it gave a surface, so callers test
    // both. Afterwards av[0] is the image itself and further arguments start at av + 1, with ac -
    // 1 of them left.
    if (ac < 1)
        return false;
    if (av[0].type == KIV_A_OBJ) {
        out.surface = image_of(av[0].w.o);
        return true;
    }
    if (av[0].type != KIV_A_SYM)
        return true;
    // With "trq_matrix foo 10 20", ac drops from 4 to 3 and foo becomes av[0], so callers still
    // find 10 and 20 at av + 1.
    if (av[0].w.s == sy().trq_matrix) {
        ac--;
        av++;
        if (ac < 1 || av[0].type != KIV_A_SYM)
            return false;
    }
    // A registered object wins over a file of the same name, and no file is tried even when that
    // object gives no surface.
    if (void *o = object_findregistered(sy().torrel, av[0].w.s)) {
        out.surface = image_of(o);
        return true;
    }
    out.surface = sketch_image_surface_from_file(av[0].w.s);
    out.temporary = out.surface != nullptr;
    return true;
}

// ---- handlers of table messages (after the dispatcher's checks) ----

const char *text_of(const kiv_atom *a)
{
    // An atom that is not a symbol reads as empty text; numbers are not turned into words.
    return a->type == KIV_A_SYM && a->w.s ? a->w.s->name : "";
}

void h_show_text(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *av)
{
    jgraphics_show_text(x->context, text_of(av));
}

void h_text_path(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *av)
{
    jgraphics_text_path(x->context, text_of(av));
}

void read_matrix(Mg *x, kiv_atom_long ac, kiv_atom *av, kiv_jmatrix &m)
{
    double d[6] = {0, 0, 0, 0, 0, 0};
    kiv::mgraphics::atoms_to_numbers(ac, av, 6, d);
    // Only the two translation terms are lengths; the other four are ratios and stay as they are.
    // At a height of 100, 1 0 0 1 1 0 shifts by 50.
    if (relative(x))
        convert(x, "----tt", d);
    jgraphics_matrix_init(&m, d[0], d[1], d[2], d[3], d[4], d[5]);
}

void h_transform(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_jmatrix m;
    read_matrix(x, ac, av, m);
    jgraphics_transform(x->context, &m);
}

void h_set_matrix(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_jmatrix m;
    read_matrix(x, ac, av, m);
    jgraphics_set_matrix(x->context, &m);
}

void h_set_source(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *av)
{
    // live_object_of has already compared the class, which is what makes the cast valid. A dead
    // object or one of another class leaves the source unchanged.
    auto *p = static_cast<kiv_mgraphics_pattern *>(kiv::mgraphics::live_object_of(av, kiv::mgraphics::pattern_class()));
    if (p && p->pattern)
        jgraphics_set_source(x->context, p->pattern);
}

void h_set_source_surface(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    Image img;
    if (!resolve_image(ac, av, img) || !img.surface)
        return;
    double d[2] = {0, 0};
    // The offset is optional and 0 0 by default. ac and av are this function's own copies, which
    // resolve_image may have moved.
    kiv::mgraphics::atoms_to_numbers(ac - 1, av + 1, 2, d);
    jgraphics_set_source_surface(x->context, img.surface, d[0], d[1]);
}

// Numbers the names in the order given, with 0 for anything else. Callers do not pass the default
// style, so "butt" and an unknown cap both come out as 0.
kiv_int32 code_of(const kiv_atom *a, kiv_symbol *one, kiv_symbol *two, kiv_symbol *three = nullptr)
{
    if (a->type != KIV_A_SYM)
        return 0;
    if (a->w.s == one)
        return 1;
    if (a->w.s == two)
        return 2;
    if (three && a->w.s == three)
        return 3;
    return 0;
}

void h_set_line_cap(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *av)
{
    jgraphics_set_line_cap(x->context, code_of(av, sy().round, sy().square));
}

void h_set_line_join(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *av)
{
    jgraphics_set_line_join(x->context, code_of(av, sy().round, sy().bevel));
}

// A dash length as the context keeps it: in single precision, a negative
// length 0.
double dash_length(double d)
{
    // Clamped before the cast, as a double beyond float's range has no defined float value. A tiny
    // length such as 1e-50 becomes 0 here, so h_set_dash has to test for "above 0" after this
    // rounding.
    return double(float(std::clamp(d, 0.0, double(std::numeric_limits<float>::max()))));
}

void h_set_dash(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    double d[2] = {0, 0};
    kiv::mgraphics::atoms_to_numbers(ac, av, 2, d);
    d[0] = dash_length(d[0]);
    d[1] = dash_length(d[1]);
    // no length above 0: no dashing (a pattern of no length never ends)
    if (!(d[0] > 0) && !(d[1] > 0))
        jgraphics_set_dash(x->context, nullptr, 0, 0);
    else
        jgraphics_set_dash(x->context, d, 2, 0.0);
}

// ---- the message table ----

using Draw = void (*)(kiv_jgraphics *, const double *);
using Handler = void (*)(Mg *, kiv_symbol *, kiv_atom_long, kiv_atom *);

// These adapters give functions of zero to six numbers the one signature Draw, so that a table row
// can hold them. The digit has to agree with the row's count, since that many numbers are read
// from d.
template <void (*F)(kiv_jgraphics *)> void d0(kiv_jgraphics *g, const double *) { F(g); }
template <void (*F)(kiv_jgraphics *, double)> void d1(kiv_jgraphics *g, const double *d) { F(g, d[0]); }
template <void (*F)(kiv_jgraphics *, double, double)> void d2(kiv_jgraphics *g, const double *d)
{
    F(g, d[0], d[1]);
}
template <void (*F)(kiv_jgraphics *, double, double, double)> void d3(kiv_jgraphics *g, const double *d)
{
    F(g, d[0], d[1], d[2]);
}
template <void (*F)(kiv_jgraphics *, double, double, double, double)> void d4(kiv_jgraphics *g, const double *d)
{
    F(g, d[0], d[1], d[2], d[3]);
}
template <void (*F)(kiv_jgraphics *, double, double, double, double, double)>
void d5(kiv_jgraphics *g, const double *d)
{
    F(g, d[0], d[1], d[2], d[3], d[4]);
}
template <void (*F)(kiv_jgraphics *, double, double, double, double, double, double)>
void d6(kiv_jgraphics *g, const double *d)
{
    F(g, d[0], d[1], d[2], d[3], d[4], d[5]);
}

// A row sets either draw or handler. A handler reads its own atoms and does its own conversion, so
// the relative pattern matters to draw rows only.
struct Entry {
    const char *selector;
    Draw draw;
    // May cover fewer numbers than count but not more: "pl" takes three of an arc's five and
    // leaves the two angles alone.
    const char *relative; // conversion pattern (see convert), or null
    Handler handler;
    // The least number of atoms accepted. For a draw row it is also how many numbers are read, so
    // it must not exceed 6, the size of the dispatcher's array.
    int count;
    // Set for the closed shapes that "autofill" fills as soon as they are added.
    bool fillafter;
};

// A selector here also needs a Kind::Table row in kMethods, or the class does not answer to it. A
// Table method without a row here ends in the dispatcher's "unrecognized method" error.
const Entry kTable[] = {
    {"new_path", d0<jgraphics_new_path>, nullptr, nullptr, 0, false},
    {"close_path", d0<jgraphics_close_path>, nullptr, nullptr, 0, false},
    {"identity_matrix", d0<jgraphics_identity_matrix>, nullptr, nullptr, 0, false},
    {"save", d0<jgraphics_save>, nullptr, nullptr, 0, false},
    {"restore", d0<jgraphics_restore>, nullptr, nullptr, 0, false},
    {"fill", d0<jgraphics_fill>, nullptr, nullptr, 0, false},
    {"fill_preserve", d0<jgraphics_fill_preserve>, nullptr, nullptr, 0, false},
    {"paint", d0<jgraphics_paint>, nullptr, nullptr, 0, false},
    {"stroke", d0<jgraphics_stroke>, nullptr, nullptr, 0, false},
    {"stroke_preserve", d0<jgraphics_stroke_preserve>, nullptr, nullptr, 0, false},
    {"push_group", d0<jgraphics_push_group>, nullptr, nullptr, 0, false},
    {"pop_group_to_source", d0<jgraphics_pop_group_to_source>, nullptr, nullptr, 0, false},
    {"set_font_size", d1<jgraphics_set_font_size>, nullptr, nullptr, 1, false},
    {"rotate", d1<jgraphics_rotate>, nullptr, nullptr, 1, false},
    {"fill_with_alpha", d1<jgraphics_fill_with_alpha>, nullptr, nullptr, 1, false},
    {"fill_preserve_with_alpha", d1<jgraphics_fill_preserve_with_alpha>, nullptr, nullptr, 1, false},
    {"paint_with_alpha", d1<jgraphics_paint_with_alpha>, nullptr, nullptr, 1, false},
    {"stroke_with_alpha", d1<jgraphics_stroke_with_alpha>, nullptr, nullptr, 1, false},
    {"stroke_preserve_with_alpha", d1<jgraphics_stroke_preserve_with_alpha>, nullptr, nullptr, 1, false},
    {"set_line_width", d1<jgraphics_set_line_width>, "l", nullptr, 1, false},
    {"path_roundcorners", d1<jgraphics_path_roundcorners>, "l", nullptr, 1, false},
    {"scale", d2<jgraphics_scale>, nullptr, nullptr, 2, false},
    {"translate", d2<jgraphics_translate>, "tt", nullptr, 2, false},
    {"move_to", d2<jgraphics_move_to>, "p", nullptr, 2, false},
    {"line_to", d2<jgraphics_line_to>, "p", nullptr, 2, false},
    {"rel_move_to", d2<jgraphics_rel_move_to>, "v", nullptr, 2, false},
    {"rel_line_to", d2<jgraphics_rel_line_to>, "v", nullptr, 2, false},
    {"set_source_rgb", d3<jgraphics_set_source_rgb>, nullptr, nullptr, 3, false},
    {"set_source_rgba", d4<jgraphics_set_source_rgba>, nullptr, nullptr, 4, false},
    {"scale_source_rgba", d4<jgraphics_scale_source_rgba>, nullptr, nullptr, 4, false},
    {"translate_source_rgba", d4<jgraphics_translate_source_rgba>, nullptr, nullptr, 4, false},
    {"rectangle", d4<jgraphics_rectangle>, "pll", nullptr, 4, true},
    {"ellipse", d4<jgraphics_ellipse>, "pll", nullptr, 4, true},
    {"arc", d5<jgraphics_arc>, "pl", nullptr, 5, false},
    {"arc_negative", d5<jgraphics_arc_negative>, "pl", nullptr, 5, false},
    {"ovalarc", d6<jgraphics_ovalarc>, "pll", nullptr, 6, false},
    {"rectangle_rounded", d6<jgraphics_rectangle_rounded>, "pllll", nullptr, 6, true},
    {"curve_to", d6<jgraphics_curve_to>, "ppp", nullptr, 6, false},
    {"rel_curve_to", d6<jgraphics_rel_curve_to>, "vvv", nullptr, 6, false},
    {"show_text", nullptr, nullptr, h_show_text, 1, false},
    {"text_path", nullptr, nullptr, h_text_path, 1, false},
    {"transform", nullptr, nullptr, h_transform, 6, false},
    {"set_matrix", nullptr, nullptr, h_set_matrix, 6, false},
    {"set_source", nullptr, nullptr, h_set_source, 1, false},
    {"set_source_surface", nullptr, nullptr, h_set_source_surface, 1, false},
    {"set_line_cap", nullptr, nullptr, h_set_line_cap, 1, false},
    {"set_line_join", nullptr, nullptr, h_set_line_join, 1, false},
    {"set_dash", nullptr, nullptr, h_set_dash, 2, false},
};

// The table by selector, built once at registration and only read after.
std::unordered_map<kiv_symbol *, const Entry *> &table()
{
    static std::unordered_map<kiv_symbol *, const Entry *> t;
    return t;
}

// ---- list messages ----

void *m_append_path(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !x->context)
        return nullptr;
    auto *p = static_cast<kiv_mgraphics_path *>(kiv::mgraphics::live_object_of(av, kiv::mgraphics::path_class()));
    if (p && p->path)
        jgraphics_append_path(x->context, p->path);
    return nullptr;
}

void *m_select_font_face(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !x->context)
        return nullptr;
    kiv_int32 slant = 0, weight = 0; // normal
    // Lets the two style words come in either order: "bold italic" and "italic bold" both set
    // weight and slant, and an unknown word sets neither.
    auto is = [&](int i, kiv_symbol *s) { return ac > i && av[i].type == KIV_A_SYM && av[i].w.s == s; };
    if (ac > 1) {
        if (is(1, sy().italic))
            slant = 1;
        else if (is(1, sy().bold))
            weight = 1;
    }
    if (is(2, sy().italic))
        slant = 1;
    else if (is(2, sy().bold))
        weight = 1;
    jgraphics_select_font_face(x->context, text_of(av), slant, weight);
    return nullptr;
}

void *m_image_surface_draw(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !x->context)
        return nullptr;
    Image img;
    if (!resolve_image(ac, av, img) || !img.surface)
        return nullptr;
    const kiv_atom_long rest = ac - 1;
    // Holds two rectangles: the first defaults to the whole image, the second to a copy of the
    // first. With 4 to 7 numbers after the image, the first four serve for both; 8 give each its
    // own. The copy therefore has to follow the reading of the first four.
    double d[8] = {0, 0, double(jgraphics_image_surface_get_width(img.surface)),
                   double(jgraphics_image_surface_get_height(img.surface)), 0, 0, 0, 0};
    if (rest >= 4)
        kiv::mgraphics::atoms_to_numbers(4, av + 1, 4, d);
    if (rest >= 8)
        kiv::mgraphics::atoms_to_numbers(4, av + 5, 4, d + 4);
    else
        std::copy(d, d + 4, d + 4);
    // Only the second rectangle is converted; the first stays in image pixels.
    if (relative(x))
        convert(x, "pll", d + 4);
    jgraphics_image_surface_draw(x->context, img.surface, kiv_rect{d[0], d[1], d[2], d[3]},
                                 kiv_rect{d[4], d[5], d[6], d[7]});
    return nullptr;
}

void *m_image_surface_draw_fast(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !x->context)
        return nullptr;
    Image img;
    if (resolve_image(ac, av, img) && img.surface)
        jgraphics_image_surface_draw_fast(x->context, img.surface);
    return nullptr;
}

// The alpha counts only together with a rectangle. m_svg_render reads both under the same
// condition, so without a rectangle it is still 1.
void draw_svg(kiv_jgraphics *g, kiv_jsvg *image, const kiv_rect *rect, double alpha)
{
    if (rect)
        jgraphics_draw_jsvg(g, image, rect, 0, alpha);
    else
        jsvg_render(image, g);
}

void *m_svg_render(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !x->context)
        return nullptr;
    kiv_rect r{0, 0, 0, 0};
    double alpha = 1;
    // Asks for the image and four numbers; a fifth number is the alpha, 1 when missing.
    const bool has_rect = ac > 4;
    if (has_rect) {
        double d[5] = {0, 0, 0, 0, 1};
        kiv::mgraphics::atoms_to_numbers(ac - 1, av + 1, 5, d);
        r = kiv_rect{d[0], d[1], d[2], d[3]};
        alpha = d[4];
    }
    if (auto *s = static_cast<kiv_mgraphics_svg *>(kiv::mgraphics::live_object_of(av, kiv::mgraphics::svg_class()))) {
        if (!s->image)
            return nullptr;
        // the recoloured copy is made under the holder's lock, drawn after it
        kiv_jsvg *copy = nullptr;
        // Tells a recolouring that made no copy from none being asked for: in the first case
        // nothing is drawn, in the second the plain image.
        bool remapped = false;
        {
            // Held for this block only, so the holder's lock is released before the drawing lock
            // is taken and this method never holds both.
            std::lock_guard<std::mutex> hold(*s->lock);
            if (s->remap) {
                remapped = true;
                jsvg_remap_perform(s->remap, &copy);
            }
        }
        std::lock_guard<std::recursive_mutex> use(*x->lock);
        // Tested again under the lock, because set_context may have cleared the context since the
        // first test. The copy has to be released on this way out too.
        if (!x->context) {
            jsvg_destroy(copy);
            return nullptr;
        }
        if (!remapped)
            draw_svg(x->context, s->image, has_rect ? &r : nullptr, alpha);
        else if (copy)
            draw_svg(x->context, copy, has_rect ? &r : nullptr, alpha);
        jsvg_destroy(copy);
        return nullptr;
    }
    // Any other argument is made into a holder for this one message, which is freed after the
    // drawing.
    if (kiv_mgraphics_svg *temp = kiv::mgraphics::svg_from_atoms(ac, av)) {
        std::lock_guard<std::recursive_mutex> use(*x->lock);
        if (temp->image && x->context)
            draw_svg(x->context, temp->image, has_rect ? &r : nullptr, alpha);
        object_free(temp);
    }
    return nullptr;
}

void *m_attr_setfill(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    std::lock_guard<std::recursive_mutex> use(*x->lock);
    if (!x->owner || !x->context)
        return nullptr;
    // The whole "size" is the area unless four numbers follow the name.
    kiv_rect area{0, 0, double(x->size[0]), double(x->size[1])};
    kiv_symbol *name = ac >= 1 ? atom_getsym(av) : sy().empty;
    if (ac > 4)
        area = kiv_rect{atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3), atom_getfloat(av + 4)};
    if (!name || name == sy().empty)
        return nullptr;
    // The returned pattern is not kept, so it is destroyed at once.
    if (kiv_jpattern *p = jgraphics_attr_setfill(x->owner, x->context, name, &area))
        jgraphics_pattern_destroy(p);
    return nullptr;
}

// ---- reply messages ----

using Reply = kiv_err (*)(Mg *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *);

kiv_err r_copy_path(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    // Without a context the reply fails with -1 and rv is left untouched; the other replies that
    // read the context do the same.
    if (!x->context)
        return -1;
    return reply_object(rv, kiv::mgraphics::path_holding(jgraphics_copy_path(x->context)));
}

kiv_err r_get_current_point(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (!x->context)
        return -1;
    double d[2] = {0, 0};
    jgraphics_get_current_point(x->context, &d[0], &d[1]);
    // Converted back, so that the reply can be sent on to "move_to" and mean the same point.
    if (relative(x))
        to_relative_point(x, d[0], d[1]);
    reply_numbers(rv, d, 2);
    return 0;
}

kiv_err r_font_extents(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (!x->context)
        return -1;
    kiv_jfont_extents_info e{};
    jgraphics_font_extents(x->context, &e);
    // The second number is worked out so that the first two add up to the third: ascent 9 and
    // height 12 give 9, 3, 12.
    const double d[3] = {e.ascent, e.height - e.ascent, e.height};
    reply_numbers(rv, d, 3);
    return 0;
}

kiv_err r_text_measure(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (!x->context || ac < 1 || av[0].type != KIV_A_SYM)
        return -1;
    double d[2] = {0, 0};
    jgraphics_text_measure(x->context, text_of(av), &d[0], &d[1]);
    reply_numbers(rv, d, 2);
    return 0;
}

// Longer font lists are cut to their first 512 names.
constexpr kiv_int32 kMaxFontNames = 512;

kiv_err r_getfontlist(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    kiv_int32 count = 0;
    kiv_symbol **list = nullptr;
    if (kiv_err e = jfont_getfontlist(&count, &list); e != 0) {
        // Each way out of this function frees the list, failures included.
        sysmem_freeptr(list);
        return e;
    }
    // Settles that count is above 0 before it is used to size the allocation.
    if (count <= 0 || !list) {
        sysmem_freeptr(list);
        object_error(x, "no fonts available");
        return -1;
    }
    const kiv_int32 n = std::min(count, kMaxFontNames);
    kiv_atom *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * n));
    if (!av) {
        sysmem_freeptr(list);
        return -1;
    }
    for (kiv_int32 i = 0; i < n; i++)
        atom_setsym(&av[i], list[i]);
    // The atom array object is made only when there is an atom to take it, so none is left without
    // an owner.
    if (rv)
        atom_setobj(rv, atomarray_new(n, av));
    sysmem_freeptr(av);
    sysmem_freeptr(list);
    return 0;
}

void *new_pattern_reply(kiv_jpattern *p)
{
    return kiv::mgraphics::pattern_holding(p);
}

kiv_err r_pattern_create_rgba(Mg *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 1)
        return -1;
    // A missing alpha means opaque; missing colours read 0.
    double d[4] = {0, 0, 0, 1};
    kiv::mgraphics::atoms_to_numbers(ac, av, 4, d);
    return reply_object(rv, new_pattern_reply(jgraphics_pattern_create_rgba(d[0], d[1], d[2], d[3])));
}

kiv_err r_pattern_create_for_surface(Mg *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    Image img;
    if (!resolve_image(ac, av, img) || !img.surface)
        return -1;
    return reply_object(rv, new_pattern_reply(jgraphics_pattern_create_for_surface(img.surface)));
}

kiv_err r_pattern_create_linear(Mg *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    double d[4] = {0, 0, 0, 0};
    // No minimum is asked for: coordinates that are missing stay 0, as in the radial form below.
    kiv::mgraphics::atoms_to_numbers(ac, av, 4, d);
    return reply_object(rv, new_pattern_reply(jgraphics_pattern_create_linear(d[0], d[1], d[2], d[3])));
}

kiv_err r_pattern_create_radial(Mg *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    double d[6] = {0, 0, 0, 0, 0, 0};
    kiv::mgraphics::atoms_to_numbers(ac, av, 6, d);
    return reply_object(rv,
                        new_pattern_reply(jgraphics_pattern_create_radial(d[0], d[1], d[2], d[3], d[4], d[5])));
}

kiv_err r_get_matrix(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (!x->context)
        return -1;
    kiv_jmatrix m;
    jgraphics_get_matrix(x->context, &m);
    // The order read_matrix takes, so a reply can be sent back through "set_matrix".
    double d[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
    if (relative(x)) {
        // Undoes the scaling done by read_matrix: an offset of 50 at a height of 100 reads 50 * 2
        // / 100 = 1.
        d[4] *= 2.0 / x->size[1];
        d[5] *= 2.0 / x->size[1];
    }
    reply_numbers(rv, d, 6);
    return 0;
}

// The point comes from the message (0 0 when missing; relative when on).
kiv_err map_point(Mg *x, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv, void (*map)(kiv_jgraphics *, double *, double *))
{
    if (!x->context)
        return -1;
    double d[2] = {0, 0};
    kiv::mgraphics::atoms_to_numbers(ac, av, 2, d);
    // Tested once, so the conversion in and the conversion out cannot disagree about the units.
    const bool rel = relative(x);
    if (rel)
        to_device_point(x, d[0], d[1]);
    map(x->context, &d[0], &d[1]);
    if (rel)
        to_relative_point(x, d[0], d[1]);
    reply_numbers(rv, d, 2);
    return 0;
}

kiv_err r_user_to_device(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    return map_point(x, ac, av, rv, jgraphics_user_to_device);
}

kiv_err r_device_to_user(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    return map_point(x, ac, av, rv, jgraphics_device_to_user);
}

kiv_err r_pop_group(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (!x->context)
        return -1;
    return reply_object(rv, new_pattern_reply(jgraphics_pop_group(x->context)));
}

kiv_err reply_name(kiv_atom *rv, kiv_symbol *s)
{
    if (rv)
        atom_setsym(rv, s);
    return 0;
}

kiv_err r_get_line_cap(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (!x->context)
        return -1;
    const kiv_int32 c = jgraphics_get_line_cap(x->context);
    // The reverse of code_of: 1 and 2 have names and any other value reads as the default.
    // "get_line_join" below works the same way.
    return reply_name(rv, c == 1 ? sy().round : c == 2 ? sy().square : sy().butt);
}

kiv_err r_get_line_join(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (!x->context)
        return -1;
    const kiv_int32 j = jgraphics_get_line_join(x->context);
    return reply_name(rv, j == 1 ? sy().round : j == 2 ? sy().bevel : sy().miter);
}

kiv_err r_get_line_width(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (!x->context)
        return -1;
    if (rv)
        atom_setfloat(rv, jgraphics_get_line_width(x->context));
    return 0;
}

kiv_err r_in_fill(Mg *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // Checked here because this message does not pass through the dispatcher's count test; without
    // it a bare "in_fill" would quietly ask about 0 0.
    if (ac < 2) {
        error("mgraphics: in_fill needs x and y args");
        return -1;
    }
    if (!x->context)
        return -1;
    double d[2] = {0, 0};
    kiv::mgraphics::atoms_to_numbers(ac, av, 2, d);
    if (relative(x))
        to_device_point(x, d[0], d[1]);
    if (rv)
        atom_setlong(rv, jgraphics_in_fill(x->context, d[0], d[1]));
    return 0;
}

kiv_err r_fill_extents(Mg *x, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    if (!x->context)
        return -1;
    double d[4] = {0, 0, 0, 0};
    jgraphics_fill_extents(x->context, &d[0], &d[1], &d[2], &d[3]);
    if (relative(x)) {
        // The numbers are two corners, not a position and a size, so both convert as points. As y
        // changes direction, the second y becomes the smaller one: at 200 by 100, 0 0 100 50 reads
        // -2 1 0 0.
        to_relative_point(x, d[0], d[1]);
        to_relative_point(x, d[2], d[3]);
    }
    reply_numbers(rv, d, 4);
    return 0;
}

// ---- plain messages ----

void *m_init(Mg *x)
{
    // Turns round the two flags as mgraphics_new set them; the context and its drawing state are
    // not reset.
    x->autosketch = 0;
    x->autopaint = 1;
    return nullptr;
}

void *m_redraw(Mg *x)
{
    // The cast holds only for an object that begins with a kiv_jbox, so the class has to be tested
    // first.
    if (x->owner && class_is_ui(object_class(x->owner)))
        jbox_redraw(static_cast<kiv_jbox *>(x->owner));
    return nullptr;
}

void *m_parentpaint(Mg *x)
{
    if (!x->owner || !x->context || !x->view)
        return nullptr;
    kiv_method paint = zgetfn(x->owner, sy().paint);
    // The save and restore pair keeps state the owner's paint changes from leaking into later
    // messages, and stays balanced when the owner has no paint method.
    jgraphics_save(x->context);
    if (paint)
        paint(x->owner, x->view);
    jgraphics_restore(x->context);
    return nullptr;
}

// Clears 0, 0 to the "size" attribute's W, H, cut to the surface's bounds.
void *m_clear_surface(Mg *x)
{
    // Null while the object draws on an owner's context, which this message therefore leaves
    // alone.
    if (!x->surface)
        return nullptr;
    // The "size" attribute can be set without the surface changing, so it may exceed the surface
    // or be negative: a width of 500 over a surface 200 wide clears 200.
    const kiv_int32 w = std::clamp(x->size[0], 0, jgraphics_image_surface_get_width(x->surface));
    const kiv_int32 h = std::clamp(x->size[1], 0, jgraphics_image_surface_get_height(x->surface));
    if (w > 0 && h > 0)
        jgraphics_image_surface_clear(x->surface, 0, 0, w, h);
    return nullptr;
}

void *m_get_surface_private(Mg *x)
{
    return mgraphics_get_surface_private(x);
}

// ---- life ----

kiv_int32 side_of(const kiv_atom *a)
{
    const kiv_atom_long v = atom_getlong(a);
    // At least 1, so 0 or -5 gives a side of 1; the upper bound keeps the cast in range.
    return static_cast<kiv_int32>(std::clamp<kiv_atom_long>(v, 1, INT32_MAX));
}

void *mgraphics_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<Mg *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Made before the first return that hands out the object, because the dispatcher and
    // set_context lock it without testing for null.
    x->lock = new std::recursive_mutex;
    x->autosketch = 1;
    x->autopaint = 0;
    x->sizecount = 2;
    if (ac >= 1 && av[0].type == KIV_A_OBJ) {
        // The owner is only remembered. Such an object has neither surface nor context until
        // set_context brings one, and a dead object counts as no owner.
        x->owner = object_isnogood(av[0].w.o) ? nullptr : av[0].w.o;
        return x;
    }
    const kiv_int32 w = ac >= 1 ? side_of(av) : 64;
    // One number makes a square: 128 gives 128 by 128, and no number gives 64 by 64.
    const kiv_int32 h = ac >= 2 ? side_of(av + 1) : w;
    x->size[0] = w;
    x->size[1] = h;
    const kiv_int32 cap = jgraphics_image_surface_get_size_cap();
    // The object is still returned, with its size set but no surface or context, so drawing
    // messages sent to it report that there is no context.
    if (w > cap || h > cap) {
        object_error(x, "mgraphics: %d x %d is larger than the largest surface (%d a side)", int(w), int(h),
                     int(cap));
        return x;
    }
    x->surface = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, w, h);
    if (!x->surface) {
        object_error(x, "mgraphics: could not make a %d x %d surface", int(w), int(h));
        return x;
    }
    x->context = jgraphics_create(x->surface);
    return x;
}

void mgraphics_free(Mg *x)
{
    if (x->surface) { // owned, or made without a surface: nothing of its own
        // The context goes before the surface it draws on.
        jgraphics_destroy(x->context);
        jgraphics_surface_destroy(x->surface);
        x->context = nullptr;
        x->surface = nullptr;
    }
    delete x->lock;
    x->lock = nullptr;
}

// The owner's context for its paint, set and cleared under the lock.
kiv_err set_context(Mg *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    std::lock_guard<std::recursive_mutex> use(*x->lock);
    if (x->surface)
        return 0; // the own surface's context stays
    // A message without an object clears the context, which is how an owner takes it back. Since
    // the dispatcher holds the same lock while it draws, the change waits for a message in
    // progress on another thread.
    x->context = ac >= 1 && av && av[0].type == KIV_A_OBJ ? static_cast<kiv_jgraphics *>(
                                                                static_cast<void *>(av[0].w.o))
                                                          : nullptr;
    return 0;
}

// Gives the exported dispatcher the pointer result the other message methods have.
void *dispatch_method(Mg *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    mgraphics_dispatch(x, s, ac, av);
    return nullptr;
}

// Decides how mgraphics_classinit registers a method. Table and List both take any atoms, but
// Table goes through the shared dispatcher; Reply also has a result atom; Plain takes no
// arguments; Code is registered with KIV_A_CANT.
enum class Kind { Table, List, Reply, Plain, Code };

struct Method {
    const char *name;
    Kind kind;
    // Null for Table rows, which all share dispatch_method.
    kiv_method fun;
};

// Every message, in the class's order.
const Method kMethods[] = {
    {"init", Kind::Plain, kmeth(m_init)},
    {"new_path", Kind::Table, nullptr},
    {"copy_path", Kind::Reply, kmeth(r_copy_path)},
    {"append_path", Kind::List, kmeth(m_append_path)},
    {"close_path", Kind::Table, nullptr},
    {"path_roundcorners", Kind::Table, nullptr},
    {"get_current_point", Kind::Reply, kmeth(r_get_current_point)},
    {"arc", Kind::Table, nullptr},
    {"ovalarc", Kind::Table, nullptr},
    {"arc_negative", Kind::Table, nullptr},
    {"curve_to", Kind::Table, nullptr},
    {"rel_curve_to", Kind::Table, nullptr},
    {"line_to", Kind::Table, nullptr},
    {"rel_line_to", Kind::Table, nullptr},
    {"move_to", Kind::Table, nullptr},
    {"rel_move_to", Kind::Table, nullptr},
    {"rectangle", Kind::Table, nullptr},
    {"rectangle_rounded", Kind::Table, nullptr},
    {"ellipse", Kind::Table, nullptr},
    {"select_font_face", Kind::List, kmeth(m_select_font_face)},
    {"set_font_size", Kind::Table, nullptr},
    {"show_text", Kind::Table, nullptr},
    {"text_path", Kind::Table, nullptr},
    {"font_extents", Kind::Reply, kmeth(r_font_extents)},
    {"text_measure", Kind::Reply, kmeth(r_text_measure)},
    {"getfontlist", Kind::Reply, kmeth(r_getfontlist)},
    {"pattern_create_rgba", Kind::Reply, kmeth(r_pattern_create_rgba)},
    {"pattern_create_for_surface", Kind::Reply, kmeth(r_pattern_create_for_surface)},
    {"pattern_create_linear", Kind::Reply, kmeth(r_pattern_create_linear)},
    {"pattern_create_radial", Kind::Reply, kmeth(r_pattern_create_radial)},
    {"translate", Kind::Table, nullptr},
    {"scale", Kind::Table, nullptr},
    {"rotate", Kind::Table, nullptr},
    {"transform", Kind::Table, nullptr},
    {"set_matrix", Kind::Table, nullptr},
    {"get_matrix", Kind::Reply, kmeth(r_get_matrix)},
    {"identity_matrix", Kind::Table, nullptr},
    {"user_to_device", Kind::Reply, kmeth(r_user_to_device)},
    {"device_to_user", Kind::Reply, kmeth(r_device_to_user)},
    {"save", Kind::Table, nullptr},
    {"restore", Kind::Table, nullptr},
    {"get_surface_private", Kind::Code, kmeth(m_get_surface_private)},
    {"push_group", Kind::Table, nullptr},
    {"pop_group", Kind::Reply, kmeth(r_pop_group)},
    {"pop_group_to_source", Kind::Table, nullptr},
    {"set_source_rgba", Kind::Table, nullptr},
    {"set_source_rgb", Kind::Table, nullptr},
    {"set_source", Kind::Table, nullptr},
    {"set_source_surface", Kind::Table, nullptr},
    {"scale_source_rgba", Kind::Table, nullptr},
    {"translate_source_rgba", Kind::Table, nullptr},
    {"set_line_cap", Kind::Table, nullptr},
    {"get_line_cap", Kind::Reply, kmeth(r_get_line_cap)},
    {"set_line_join", Kind::Table, nullptr},
    {"get_line_join", Kind::Reply, kmeth(r_get_line_join)},
    {"set_line_width", Kind::Table, nullptr},
    {"get_line_width", Kind::Reply, kmeth(r_get_line_width)},
    {"fill", Kind::Table, nullptr},
    {"fill_preserve", Kind::Table, nullptr},
    {"fill_with_alpha", Kind::Table, nullptr},
    {"fill_preserve_with_alpha", Kind::Table, nullptr},
    {"image_surface_draw", Kind::List, kmeth(m_image_surface_draw)},
    {"image_surface_draw_fast", Kind::List, kmeth(m_image_surface_draw_fast)},
    {"svg_render", Kind::List, kmeth(m_svg_render)},
    {"in_fill", Kind::Reply, kmeth(r_in_fill)},
    {"fill_extents", Kind::Reply, kmeth(r_fill_extents)},
    {"paint", Kind::Table, nullptr},
    {"paint_with_alpha", Kind::Table, nullptr},
    {"stroke", Kind::Table, nullptr},
    {"stroke_preserve", Kind::Table, nullptr},
    {"stroke_with_alpha", Kind::Table, nullptr},
    {"stroke_preserve_with_alpha", Kind::Table, nullptr},
    {"set_dash", Kind::Table, nullptr},
    {"redraw", Kind::Plain, kmeth(m_redraw)},
    {"parentpaint", Kind::Plain, kmeth(m_parentpaint)},
    {"attr_setfill", Kind::List, kmeth(m_attr_setfill)},
    {"clear_surface", Kind::Plain, kmeth(m_clear_surface)},
};

} // namespace

// ---- shared number reading ----

namespace kiv::mgraphics {

void reply_numbers(kiv_atom *rv, const double *d, int n)
{
    if (!rv)
        return;
    // Room for six numbers, the length of the matrix reply; anything beyond is cut, so a longer
    // reply needs a larger array and limit.
    kiv_atom av[6];
    for (int i = 0; i < n && i < 6; i++)
        atom_setfloat(&av[i], d[i]);
    atom_setobj(rv, atomarray_new(std::min(n, 6), av));
}

namespace {
// Zero, subnormal and below 2^-1021 (biased exponent 0 or 1), and 2^1023 or
// more, infinities and NaN (2046, 2047) all read as 0.
double filtered(double d)
{
    // Moves the 52 fraction bits out and masks off the sign, leaving the 11 exponent bits: 1.5 has
    // 1023 and passes, while 1e-310 has 0 and is dropped.
    const unsigned e = static_cast<unsigned>((std::bit_cast<std::uint64_t>(d) >> 52) & 0x7FF);
    return e <= 1 || e >= 2046 ? 0.0 : d;
}

// A symbol read as a single-precision number from its start (after blanks
// and a plus sign), whatever the process locale.
bool read_symbol(const char *text, double &out)
{
    const char *p = text;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over by
    // hand.
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')
        p++;
    // "+5" reads 5, but the plus of "+-5" stays in place, so the parse fails instead of giving -5.
    if (*p == '+' && p[1] != '-')
        p++;
    float f = 0;
    const char *end = p + std::strlen(p);
    auto r = std::from_chars(p, end, f, std::chars_format::general);
    // Fails only when no number stands at the start: "12abc" reads 12.
    if (r.ptr == p)
        return false;
    // "1e50" is a number but too large for a float; it reads as 0 and counts as read, so no
    // warning follows.
    out = r.ec == std::errc::result_out_of_range ? 0.0 : double(f);
    return true;
}
} // namespace

// Atoms that are neither numbers nor symbols read as 0 without a message; only a symbol that is
// not a number posts a warning.
double atom_number(const kiv_atom *a)
{
    double d = 0;
    switch (a->type) {
    case KIV_A_LONG:
        d = double(a->w.l);
        break;
    case KIV_A_FLOAT:
        d = a->w.f;
        break;
    case KIV_A_SYM: {
        const char *text = a->w.s ? a->w.s->name : "";
        if (!read_symbol(text, d)) {
            post_warning("%s: bad number", text);
            d = 0;
        }
        break;
    }
    default:
        break;
    }
    // Each type passes through the filter, so a float atom holding NaN or a symbol "inf" also ends
    // as 0.
    return filtered(d);
}

void atoms_to_numbers(kiv_atom_long ac, const kiv_atom *av, int n, double *out)
{
    // Reads as many as both counts allow and leaves the rest of out alone, so callers put their
    // defaults in first: 0 0 0 1 with the single atom 0.2 ends as 0.2 0 0 1.
    const kiv_atom_long k = std::min<kiv_atom_long>(ac, n);
    for (kiv_atom_long i = 0; i < k; i++)
        out[i] = atom_number(av + i);
}

void *live_object_of(const kiv_atom *a, kiv_class *c)
{
    // The test for a dead object has to come before object_class looks at it. A null class matches
    // nothing.
    if (!a || a->type != KIV_A_OBJ || !c || object_isnogood(a->w.o))
        return nullptr;
    // The class has to be this very one.
    return object_class(a->w.o) == c ? a->w.o : nullptr;
}

} // namespace kiv::mgraphics

extern "C" KIV_EXPORT void mgraphics_dispatch(kiv_mgraphics *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    auto &t = table();
    auto it = t.find(s);
    if (it == t.end()) {
        error("mgraphics: %s is an unrecognized method", s ? s->name : "");
        return;
    }
    const Entry &e = *it->second;
    // Has to come before the row runs: handlers read av[0] without a test, and a draw row needs
    // all its numbers present.
    if (ac < e.count) {
        error("mgraphics: not enough arguments for %s", s->name);
        return;
    }
    // Covers the context test and the drawing together, so set_context on another thread cannot
    // swap the context in between. The mutex is recursive, so a call back into this object on the
    // same thread does not block.
    std::lock_guard<std::recursive_mutex> use(*x->lock);
    if (!x->context) {
        error("mgraphics: no jgraphics context");
        return;
    }
    if (e.handler) {
        e.handler(x, s, ac, av);
    } else if (e.draw) {
        // Needs no defaults, because the count test above ensures that each number the row uses
        // gets read.
        double d[6];
        kiv::mgraphics::atoms_to_numbers(ac, av, e.count, d);
        if (e.relative && relative(x))
            convert(x, e.relative, d);
        e.draw(x->context, d);
    }
    // The fill keeps the path and new_path then empties it, so shapes do not pile up from one
    // message to the next. Whatever was in the path before the shape is filled and dropped with
    // it.
    if (e.fillafter && x->autofill) {
        jgraphics_fill_preserve(x->context);
        jgraphics_new_path(x->context);
    }
}

extern "C" KIV_EXPORT kiv_jsurface *mgraphics_get_surface_private(kiv_mgraphics *x)
{
    // Asks the context rather than the surface field, so it also answers for an owner's context.
    // Null means that there is nothing to draw on at the moment.
    return x && x->context ? jgraphics_get_target(x->context) : nullptr;
}

extern "C" KIV_EXPORT kiv_err mgraphics_classinit(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("mgraphics", kmeth(mgraphics_new), kmeth(mgraphics_free), sizeof(kiv_mgraphics),
                             nullptr, KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    for (const Method &m : kMethods) {
        switch (m.kind) {
        case Kind::Table:
            class_addmethod(c, kmeth(dispatch_method), m.name, KIV_A_GIMME, 0);
            break;
        case Kind::List:
            class_addmethod(c, m.fun, m.name, KIV_A_GIMME, 0);
            break;
        case Kind::Reply:
            class_addmethod(c, m.fun, m.name, KIV_A_GIMMEBACK, 0);
            break;
        case Kind::Plain:
            class_addmethod(c, m.fun, m.name, 0);
            break;
        case Kind::Code:
            class_addmethod(c, m.fun, m.name, KIV_A_CANT, 0);
            break;
        }
    }
    kiv_symbol *lng = gensym("long"), *obj = gensym("object");
    // Keeps "jgraphics" and "view", which carry raw pointers for an owner's paint, from being read
    // or set by users.
    const kiv_atom_long hidden = KIV_ATTR_GET_OPAQUE_USER | KIV_ATTR_SET_OPAQUE_USER;
    class_addattr(c, attr_offset_new("autosketch", lng, 0, nullptr, nullptr, offsetof(kiv_mgraphics, autosketch)));
    class_addattr(c, attr_offset_new("autopaint", lng, 0, nullptr, nullptr, offsetof(kiv_mgraphics, autopaint)));
    class_addattr(c, attr_offset_new("autofill", lng, 0, nullptr, nullptr, offsetof(kiv_mgraphics, autofill)));
    class_addattr(c, attr_offset_new("relative_coords", lng, 0, nullptr, nullptr,
                                     offsetof(kiv_mgraphics, relative_coords)));
    class_addattr(c, attr_offset_array_new("size", lng, 2, 0, nullptr, nullptr, offsetof(kiv_mgraphics, sizecount),
                                           offsetof(kiv_mgraphics, size)));
    // Writing this attribute goes through set_context instead of straight to the field, so it
    // takes the lock and cannot replace the context of an own surface.
    class_addattr(c, attr_offset_new("jgraphics", obj, hidden, nullptr, kmeth(set_context),
                                     offsetof(kiv_mgraphics, context)));
    class_addattr(c, attr_offset_new("view", obj, hidden, nullptr, nullptr, offsetof(kiv_mgraphics, view)));
    class_obexoffset_set(c, offsetof(kiv_mgraphics, obex));
    // Filled before the class is registered, so no object can get a message while the table is
    // empty. The stored pointers stay valid because kTable is static.
    for (const Entry &e : kTable)
        table().emplace(gensym(e.selector), &e);
    for (const char *name : {"none", "repeat", "reflect", "pad", "solid", "surface", "linear", "radial", "atomarray",
                             "sketch_image", "mgraphics_pattern", "mgraphics_path", "mgraphics_svg"})
        gensym(name);
    sy();
    if (kiv_err e = class_register(sy().nobox, c); e != 0) {
        class_free(c);
        // Emptied along with the freed class; a later call fills it again.
        table().clear();
        return e;
    }
    g_class = c;
    // The companion classes come last, and their result is the result of the whole call.
    return kiv::mgraphics::companions_classinit();
}
