// The "jgraphics_tester" box: applies its transform, fills with its pattern
// and runs one of its drawing routines (or draws an image or SVG it read).
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "objects/graphics/graphics_boxes.h"
#include "kernel/builtin.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Keeps the state of one test drawing and replays it each time the box is painted. Messages that
// shape the drawing change a matrix, the pattern, the colour stops, the picture or the chosen
// routine, and m_paint later turns that state into calls on the view's context. The picture
// routines get no box argument, so m_paint publishes the box in g_current for the length of the
// call and they read it there. The box owns its pattern, image, SVG and stop array: later messages
// replace them and tester_free releases them.
constexpr double kPi = 3.14159265358979323846;

// One gradient stop. A bare offset gives opaque black, as addcolorstop reads missing colours as 0
// and a missing alpha as 1.
struct Stop {
    double offset, r, g, b, a;
};

// The box stays first, because a UI object is also handled through a plain kiv_jbox pointer, as
// mgraphics does with its owner. The gradient geometry and stops outlive the pattern made from
// them, so a later stop can build it anew.
struct Tester {
    kiv_jbox box;
    // 0 or more is a cursor number and -2 the disc drawn in m_mouseenter; other negative values
    // leave the cursor alone.
    kiv_int32 cursor;
    JgraphicsTesterRoutine routine;
    double params[4];
    kiv_jmatrix matrix;
    kiv_jpattern *pattern;
    kiv_jmatrix patternmatrix;
    kiv_jsurface *image;
    kiv_jsvg *svg;
    // x0 y0 r0 x1 y1 r1. A linear gradient skips the radii at 2 and 5.
    double gradient[6];
    kiv_int32 radial;
    kiv_int32 stopcount;
    Stop *stops;
    kiv_int32 autoscale;
    kiv_symbol *text;
};

kiv_class *g_class = nullptr;
Tester *g_current = nullptr; // the tester whose routine runs

// Lets a message leave off trailing arguments: an index past the end gives dflt instead of reading
// beyond the atoms.
double arg(kiv_atom_long ac, kiv_atom *av, kiv_atom_long i, double dflt)
{
    return i < ac ? atom_getfloat(av + i) : dflt;
}

void redraw(Tester *x)
{
    jbox_redraw(&x->box);
}

void drop_pattern(Tester *x)
{
    if (x->pattern)
        jgraphics_pattern_destroy(x->pattern);
    x->pattern = nullptr;
}

// The gradient from the stored geometry and stops: none with fewer than two stops.
void rebuild(Tester *x)
{
    // The old pattern goes before the count is tested, so too few stops leave no pattern rather
    // than a stale one.
    drop_pattern(x);
    if (x->stopcount < 2)
        return;
    const double *q = x->gradient;
    x->pattern = x->radial ? jgraphics_pattern_create_radial(q[0], q[1], q[2], q[3], q[4], q[5])
                           : jgraphics_pattern_create_linear(q[0], q[1], q[3], q[4]);
    for (kiv_int32 i = 0; i < x->stopcount; i++) {
        const Stop &s = x->stops[i];
        jgraphics_pattern_add_color_stop_rgba(x->pattern, s.offset, s.r, s.g, s.b, s.a);
    }
    redraw(x);
}

// ---- the routines that draw what "read" read ----

void svg_routine(kiv_jgraphics *g, double w, double h)
{
    kiv_jsvg *svg = g_current ? g_current->svg : nullptr;
    if (!svg)
        return;
    double sw = 0, sh = 0;
    jsvg_get_size(svg, &sw, &sh);
    // Negated so that a NaN size fails as well; the divisions by sw and sh below then have
    // positive divisors.
    if (!(sw > 0 && sh > 0 && h > 0))
        return;
    // With the second scale below, one copy covers h by h units whatever the SVG's own size: at h
    // 50, an SVG 100 wide is drawn at 50 / 100 = 0.5 per unit across.
    jgraphics_scale(g, h, h);
    jgraphics_set_line_width(g, 0.04);
    jgraphics_scale(g, 1 / sw, 1 / sh);
    // Enough copies to fill the width: w 200 and h 50 give floor(200 / 55 + 1) = 4. Under
    // autoscale both are 1, and floor(1 / 6 + 1) = 1 copy is drawn.
    const double n = std::floor(w / (h + 5) + 1);
    for (int i = 0; i < n && i < 1000; i++) {
        jsvg_render(svg, g);
        // Counted in the SVG's own units, since both scales are already in force.
        jgraphics_translate(g, sw + 5, 0);
    }
}

// Stretches the image to w by h without keeping its proportions: an image 400 wide in a box 100
// wide is drawn at 100 / 400 = 0.25 per pixel.
void image_routine(kiv_jgraphics *g, double w, double h)
{
    kiv_jsurface *img = g_current ? g_current->image : nullptr;
    if (!img)
        return;
    jgraphics_scale(g, w, h);
    jgraphics_set_line_width(g, 0.04);
    jgraphics_scale(g, 1.0 / jgraphics_image_surface_get_width(img), 1.0 / jgraphics_image_surface_get_height(img));
    jgraphics_set_source_surface(g, img, 0, 0);
    jgraphics_paint_with_alpha(g, 1);
}

// ---- messages ----

void *m_setmouse(Tester *x, kiv_atom_long n)
{
    // Clamped before the cast, so a number too large for 32 bits cannot wrap round into a valid
    // cursor.
    x->cursor = kiv_int32(std::clamp<kiv_atom_long>(n, INT32_MIN, INT32_MAX));
    return nullptr;
}

void *m_mouseenter(Tester *x, void *view, kiv_pt, kiv_atom_long)
{
    if (x->cursor >= 0) {
        jmouse_setcursor(view, x, x->cursor);
    } else if (x->cursor == -2) {
        kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 32, 32);
        if (!s)
            return nullptr;
        kiv_jgraphics *g = jgraphics_create(s);
        // Radius 15 about 16, 16 spans 1 to 31, and the outline adds half a unit on each side, so
        // the disc stays inside the 32 by 32 surface.
        jgraphics_arc(g, 16, 16, 15, 0, 2 * kPi);
        jgraphics_set_source_rgba(g, 0.8, 0.1, 0.1, 0.5);
        // Keeps the path, which the outline below still needs.
        jgraphics_fill_preserve(g);
        jgraphics_set_source_rgba(g, 0, 0, 0, 1);
        jgraphics_set_line_width(g, 1);
        jgraphics_stroke(g);
        jgraphics_destroy(g);
        jmouse_setcursor_surface(view, x, s, 16, 16);
        jgraphics_surface_destroy(s);
    }
    return nullptr;
}

bool ends_with_svg(const char *name)
{
    const size_t n = std::strlen(name);
    // A bare ".svg" does not count, and shorter names must stop here because the pointer below
    // would start before the text.
    if (n <= 4)
        return false;
    const char *e = name + n - 4;
    return e[0] == '.' && std::tolower((unsigned char)e[1]) == 's' && std::tolower((unsigned char)e[2]) == 'v' &&
           std::tolower((unsigned char)e[3]) == 'g';
}

// On the main thread; the kernel drops the call when the box is gone first.
void do_read(Tester *x, kiv_symbol *, short ac, kiv_atom *av)
{
    char name[KIV_PATH_MAX] = {0};
    short path = 0;
    kiv_uint32 type = 0;
    kiv_symbol *given = ac > 0 ? atom_getsym(av) : nullptr;
    if (given && given->name[0]) {
        // A name that does not fit is refused, since a cut one would make the search look for
        // another file.
        if (std::strlen(given->name) >= sizeof name)
            return;
        std::snprintf(name, sizeof name, "%s", given->name);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
            return;
    } else if (open_dialog(name, &path, &type, nullptr, 0) != 0) {
        return;
    }
    if (ends_with_svg(name)) {
        // The new picture is loaded before the old one is destroyed, so a file that fails to load
        // leaves the previous picture and routine in place. The image branch keeps the same order.
        if (kiv_jsvg *svg = jsvg_create_from_file(name, path)) {
            if (x->svg)
                jsvg_destroy(x->svg);
            x->svg = svg;
            x->routine = svg_routine;
        }
    } else if (kiv_jsurface *img = jgraphics_image_surface_create_from_file(name, path)) {
        if (x->image)
            jgraphics_surface_destroy(x->image);
        x->image = img;
        x->routine = image_routine;
    }
    redraw(x);
}

void *m_read(Tester *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // do_read looks at the first atom only, and capping the count at 1 keeps a long message from
    // overflowing short.
    defer_low(x, reinterpret_cast<kiv_deferfn>(do_read), s, short(ac > 1 ? 1 : ac), av);
    return nullptr;
}

void *m_paint(Tester *x, void *view)
{
    kiv_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g)
        return nullptr;
    kiv_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->box, view, &r);
    double w = r.width, h = r.height;
    if (x->autoscale) {
        kiv_jmatrix scale, m;
        // Makes the routine draw in a unit square: at 200 by 100 with an identity box matrix, the
        // point 0.5, 0.5 lands on 100, 50. That is why w and h become 1 below.
        jgraphics_matrix_init(&scale, w, 0, 0, h, 0, 0);
        jgraphics_matrix_multiply(&m, &scale, &x->matrix);
        jgraphics_set_matrix(g, &m);
    } else {
        jgraphics_set_matrix(g, &x->matrix);
    }
    if (x->pattern) {
        // Set at each paint, so a freshly rebuilt pattern also picks up the stored matrix.
        jgraphics_pattern_set_matrix(x->pattern, &x->patternmatrix);
        jgraphics_set_source(g, x->pattern);
        jgraphics_paint_with_alpha(g, 1);
    }
    if (x->routine) {
        if (x->autoscale)
            w = h = 1;
        // Replaces the pattern as the source, so a routine starts in opaque black whether or not a
        // pattern was painted.
        jgraphics_set_source_rgba(g, 0, 0, 0, 1);
        g_current = x;
        x->routine(g, w, h);
        g_current = nullptr;
    }
    return nullptr;
}

// A change of the box matrix or the pattern matrix, then a redraw.
void *edit(Tester *x, kiv_jmatrix &m, void (*op)(kiv_jmatrix *, double, double), double a, double b)
{
    op(&m, a, b);
    redraw(x);
    return nullptr;
}

// Takes two unused numbers only to fit the signature edit expects.
void identity(kiv_jmatrix *m, double, double)
{
    jgraphics_matrix_init_identity(m);
}

// About (cx, cy), by a degrees.
void rotate_about(kiv_jmatrix *m, double a, double cx, double cy)
{
    jgraphics_matrix_translate(m, -cx, -cy);
    // Degrees to radians: 90 gives 90 * pi / 180, about 1.5708.
    jgraphics_matrix_rotate(m, a * kPi / 180);
    jgraphics_matrix_translate(m, cx, cy);
}

void rotate_origin(kiv_jmatrix *m, double a, double)
{
    rotate_about(m, a, 0, 0);
}

void *m_identity(Tester *x)
{
    return edit(x, x->matrix, identity, 0, 0);
}

void *m_translate(Tester *x, double dx, double dy)
{
    return edit(x, x->matrix, jgraphics_matrix_translate, dx, dy);
}

// Takes a list because the centre is optional: angle, cx and cy each read 0 when missing.
void *m_rotate(Tester *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    rotate_about(&x->matrix, arg(ac, av, 0, 0), arg(ac, av, 1, 0), arg(ac, av, 2, 0));
    redraw(x);
    return nullptr;
}

void *m_scale(Tester *x, double sx, double sy)
{
    return edit(x, x->matrix, jgraphics_matrix_scale, sx, sy);
}

void *m_patternidentity(Tester *x)
{
    return edit(x, x->patternmatrix, identity, 0, 0);
}

void *m_patterntranslate(Tester *x, double dx, double dy)
{
    return edit(x, x->patternmatrix, jgraphics_matrix_translate, dx, dy);
}

void *m_patternrotate(Tester *x, double degrees)
{
    return edit(x, x->patternmatrix, rotate_origin, degrees, 0);
}

void *m_patternscale(Tester *x, double sx, double sy)
{
    return edit(x, x->patternmatrix, jgraphics_matrix_scale, sx, sy);
}

void *m_setpattern(Tester *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The current pattern is discarded whatever follows, so a message with no arguments or an
    // unknown name leaves none.
    drop_pattern(x);
    if (ac > 0 && (av[0].type == KIV_A_FLOAT || av[0].type == KIV_A_LONG)) {
        x->pattern = jgraphics_pattern_create_rgba(arg(ac, av, 0, 0), arg(ac, av, 1, 0), arg(ac, av, 2, 0),
                                                   arg(ac, av, 3, 1));
    } else if (ac > 0 && av[0].type == KIV_A_SYM) {
        kiv_symbol *kind = av[0].w.s;
        if (kind == gensym("linear") || kind == gensym("radial")) {
            const bool radial = kind == gensym("radial");
            static const double lin[6] = {0, 0, 0, 0, 0, 0}, rad[6] = {0, 0, 1, 0, 0, 1};
            const double *d = radial ? rad : lin;
            // linear takes x0 y0 x1 y1 (no radii), radial all six
            const int slots[6] = {0, 1, radial ? 2 : 3, radial ? 3 : 4, 4, 5};
            // All six slots are reset first, so nothing of an earlier gradient lingers. Then
            // "linear 10 20 30 40" writes slots 0, 1, 3 and 4, the ones rebuild reads for a linear
            // gradient.
            for (int i = 0; i < 6; i++)
                x->gradient[i] = d[i];
            for (int i = 0; i < (radial ? 6 : 4); i++)
                x->gradient[slots[i]] = arg(ac, av, 1 + i, d[slots[i]]);
            x->radial = radial ? 1 : 0;
            // With fewer than two stops stored, only the geometry is kept; the pattern appears
            // when addcolorstop brings the second.
            rebuild(x);
        }
    }
    redraw(x);
    return nullptr;
}

void *m_addcolorstop(Tester *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Kept in a separate pointer, so a failed resize leaves the stored pointer and the count as
    // they were.
    auto *grown = static_cast<Stop *>(sysmem_resizeptr(x->stops, kiv_atom_long(sizeof(Stop)) * (x->stopcount + 1)));
    if (!grown)
        return nullptr;
    x->stops = grown;
    x->stops[x->stopcount++] = {arg(ac, av, 0, 0), arg(ac, av, 1, 0), arg(ac, av, 2, 0), arg(ac, av, 3, 0),
                                arg(ac, av, 4, 1)};
    rebuild(x);
    return nullptr;
}

void *m_autoscale(Tester *x, kiv_atom_long n)
{
    x->autoscale = n != 0;
    redraw(x);
    return nullptr;
}

// Writes the same size to both attributes, so the patching and presentation views agree.
void *m_size(Tester *x, kiv_atom_long w, kiv_atom_long h)
{
    const double v[2] = {double(w), double(h)};
    object_attr_setdouble_array(x, gensym("presentation_size"), 2, v);
    object_attr_setdouble_array(x, gensym("patching_size"), 2, v);
    return nullptr;
}

void *m_clearcolorstops(Tester *x)
{
    sysmem_freeptr(x->stops);
    x->stops = nullptr;
    x->stopcount = 0;
    // Patterns whose type sorts below linear are kept. The count has to be 0 by now, or rebuild
    // would walk the freed array; as it is, it just drops the gradient.
    if (x->pattern && jgraphics_pattern_get_type(x->pattern) >= KIV_JGRAPHICS_PATTERN_TYPE_LINEAR)
        rebuild(x);
    return nullptr;
}

// "param1" to "param4": stored; no routine reads them.
template <int I>
void *m_param(Tester *x, double v)
{
    x->params[I] = v;
    redraw(x);
    return nullptr;
}

void *m_settext(Tester *x, kiv_symbol *s)
{
    x->text = s ? s : gensym("");
    redraw(x);
    return nullptr;
}

void *m_int(Tester *x, kiv_atom_long n)
{
    // A number outside 0 to 30 keeps the routine in use.
    if (n >= 0 && n < kJgraphicsTesterRoutines)
        x->routine = jgraphics_tester_routine(int(n));
    redraw(x);
    return nullptr;
}

void *m_paintmeth(Tester *x, kiv_symbol *s)
{
    // Names other than "rectangle" switch the routine off and leave just the pattern.
    x->routine = s == gensym("rectangle") ? jgraphics_tester_routine(0) : nullptr;
    redraw(x);
    return nullptr;
}

void *tester_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Tester *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    jbox_new(&x->box, 329, ac, av);
    x->box.b_object = x;
    // Fields not set here, such as pattern, stops and stopcount, rely on object_alloc handing out
    // cleared memory.
    x->cursor = -1;
    x->routine = nullptr;
    jgraphics_matrix_init_identity(&x->matrix);
    jgraphics_matrix_init_identity(&x->patternmatrix);
    x->text = gensym("testing the textlayout stuff");
    // Called once the matrices and the text that painting reads have been set.
    jbox_ready(&x->box);
    return x;
}

void tester_free(Tester *x)
{
    // The box part goes first, while the pattern, pictures and stops that painting reads still
    // exist.
    jbox_free(&x->box);
    drop_pattern(x);
    if (x->image)
        jgraphics_surface_destroy(x->image);
    if (x->svg)
        jsvg_destroy(x->svg);
    sysmem_freeptr(x->stops);
    x->image = nullptr;
    x->svg = nullptr;
    x->stops = nullptr;
}

} // namespace

const char *jgraphics_tester_current_text()
{
    // The characters belong to the symbol, so the caller must not free them.
    return g_current && g_current->text ? g_current->text->name : "";
}

extern "C" KIV_EXPORT kiv_err jgraphics_tester_classinit(void)
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("jgraphics_tester", kmeth(tester_new), kmeth(tester_free), sizeof(Tester), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    c->c_flags |= KIV_CLASS_DICTIONARY;
    jbox_initclass(c, 0x100000);
    class_addmethod(c, kmeth(m_setmouse), "setmouse", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_mouseenter), "mouseenter", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_read), "read", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_paint), "paint", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_identity), "identity", 0);
    class_addmethod(c, kmeth(m_translate), "translate", KIV_A_FLOAT, KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_rotate), "rotate", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_scale), "scale", KIV_A_FLOAT, KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_patternidentity), "patternidentity", 0);
    class_addmethod(c, kmeth(m_patterntranslate), "patterntranslate", KIV_A_FLOAT, KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_patternrotate), "patternrotate", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_patternscale), "patternscale", KIV_A_FLOAT, KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_setpattern), "setpattern", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_addcolorstop), "addcolorstop", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_autoscale), "autoscale", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_size), "size", KIV_A_LONG, KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_clearcolorstops), "clearcolorstops", 0);
    class_addmethod(c, kmeth(m_param<0>), "param1", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_param<1>), "param2", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_param<2>), "param3", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_param<3>), "param4", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_settext), "settext", KIV_A_SYM, 0);
    class_addmethod(c, kmeth(m_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_paintmeth), "paintmeth", KIV_A_SYM, 0);
    if (kiv_dictionary *proto = dictionary_prototypefromclass(c)) {
        kiv_atom r[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(r + i, i < 2 ? 0 : 128);
        // The prototype is writable only for this append, which gives new boxes a default rect of
        // 0 0 128 128.
        dictionary_readonly(proto, 0);
        dictionary_appendatoms(proto, gensym("rect"), 4, r);
        dictionary_readonly(proto, 1);
    }
    if (kiv_err e = class_register(gensym("box"), c); e != 0) {
        class_free(c);
        return e;
    }
    // Set only after a successful registration, so a later call can try again after a failure.
    g_class = c;
    return 0;
}
