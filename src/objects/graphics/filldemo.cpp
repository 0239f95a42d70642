// The "filldemo" box: paints its "bgcolor" fill and, in edit mode, lets the
// user drag the gradient's two end points and its proportion dot.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jfill.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "objects/graphics/graphics_boxes.h"
#include "graphics/context/jgraphics_shared.h"
#include "graphics/fills/fill_shared.h"
#include "kernel/builtin.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Draws a gradient fill and, in edit mode, the handles for changing it with the mouse. Points are
// kept relative to the box, and handle turns them into pixels for both painting and hit testing.
// filldemo_mousedown picks a target, filldemo_mousedrag changes the fill and writes it back with
// store_fill, and filldemo_notify reads it again when the attribute changes. Painting has to come
// before hit testing, since hittest uses the line length measured by the last paint. The outside
// flags must be kept up to date whenever the points change, as shown_point relies on them.
constexpr double kPi = 3.14159265358979323846;
constexpr int kNoTarget = -1, kDot = 2;

struct FillDemo {
    kiv_jbox box;
    char editmode;
    kiv_int32 target; // 0 or 1 a point, 2 the proportion dot, -1 nothing
    kiv_jfill fill;
    unsigned char outside[2];
    // Last result of shown_point for each handle; when both points are outside, one handle is
    // computed from the other's entry.
    kiv_pt shown[2];
    double boxwidth, boxheight;
    // In pixels, between the shown handles rather than the stored points; written by
    // filldemo_paint.
    double linelength;
};

kiv_class *g_class = nullptr;

kiv_symbol *bgcolor()
{
    static kiv_symbol *s = gensym("bgcolor");
    return s;
}

kiv_pt &point(FillDemo *x, int i)
{
    return i == 0 ? x->fill.pt1 : x->fill.pt2;
}

// Half-open like a pixel range: 0 is inside, 1 is already outside.
bool outside_unit(const kiv_pt &p)
{
    return p.x < 0 || p.x >= 1 || p.y < 0 || p.y >= 1;
}

void compute_outside(FillDemo *x)
{
    for (int i = 0; i < 2; i++)
        x->outside[i] = outside_unit(point(x, i)) ? 1 : 0;
}

void read_fill(FillDemo *x)
{
    object_attr_getfillspec(x, bgcolor(), &x->fill);
    compute_outside(x);
}

void store_fill(FillDemo *x)
{
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return;
    fill_todictionary(&x->fill, d);
    // the whole fill is set through its dictionary attribute, which keeps a copy
    static kiv_symbol *const whole = gensym("bgcolor_dictionary");
    kiv_atom a;
    atom_setobj(&a, d);
    object_attr_setvalueof(x, whole, 1, &a);
    freeobject(d);
}

double clamp_shown(double v)
{
    return std::clamp(v, 0.01, 0.99);
}

// Where point i's handle shows, relative to the box: an outside point sits
// where the line between the points leaves the box.
kiv_pt shown_point(FillDemo *x, int i)
{
    const int j = 1 - i;
    // A reference into the fill, so the assignment below really moves the other point for the
    // crossing test; keep puts it back before the function returns.
    kiv_pt &other = point(x, j);
    const kiv_pt keep = other;
    // With both points outside, the line between them may miss the box. Aiming at the other
    // handle's last place, limited to 0.01 to 0.99, gives a line that ends inside.
    if (x->outside[0] && x->outside[1])
        other = {clamp_shown(x->shown[j].x), clamp_shown(x->shown[j].y)};
    kiv_pt p = point(x, i);
    if (x->outside[i]) {
        const kiv_rect unit{0, 0, 1, 1};
        double cx = 0, cy = 0;
        if (jgraphics_line_crosses_rect(x->fill.pt1.x, x->fill.pt1.y, x->fill.pt2.x, x->fill.pt2.y, &unit, &cx,
                                        &cy))
            p = {cx, cy};
        else // the points are equal, or the line misses the box
            p = {clamp_shown(p.x), clamp_shown(p.y)};
    }
    other = keep;
    x->shown[i] = p;
    return p;
}

// The handle's pixel position in a w x h box.
kiv_pt handle(FillDemo *x, int i, double w, double h)
{
    const kiv_pt s = shown_point(x, i);
    return {s.x * w, s.y * h};
}

// The proportion limited so that the dot stays clear of the handles.
double dot_place(double proportion, double length)
{
    // The negated test also catches NaN, and a length of 0 would otherwise lead to a division by
    // zero.
    if (!(length > 0))
        return 0.5;
    // Eight pixels as a share of the line: at length 100 the dot stays between 0.08 and 0.92.
    const double d = 8 / length;
    double t = proportion < d ? d : proportion;
    return t > 1 - d ? 1 - d : t;
}

kiv_rect view_rect(FillDemo *x, void *view)
{
    kiv_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(&x->box, view, &r);
    r.x = r.y = 0;
    return r;
}

void ring(kiv_jgraphics *g, const kiv_pt &p, bool outside)
{
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_ellipse(g, p.x - 4, p.y - 4, 8, 8);
    // The path is kept for the outline and cleared after it, or the next shape would be added to
    // it.
    jgraphics_fill_preserve(g);
    jgraphics_set_line_width(g, 2);
    const double grey = outside ? 0.85 : 0.25;
    jgraphics_set_source_rgba(g, grey, grey, grey, 1);
    jgraphics_stroke_preserve_with_alpha(g, 1);
    jgraphics_new_path(g);
}

void *filldemo_paint(FillDemo *x, void *view)
{
    kiv_jgraphics *g = patcherview_get_jgraphics(view);
    if (!g)
        return nullptr;
    const kiv_rect r = view_rect(x, view);
    jgraphics_attr_fillrect(x, g, bgcolor(), &r);
    if (!x->editmode)
        return nullptr;
    jgraphics_set_line_width(g, 2);
    jgraphics_set_source_rgba(g, 0.8, 0.8, 0.8, 1);
    // Point 0 is worked out first; with both points outside, point 1 is then computed from its
    // fresh place.
    const kiv_pt p0 = handle(x, 0, r.width, r.height), p1 = handle(x, 1, r.width, r.height);
    jgraphics_move_to(g, p0.x, p0.y);
    jgraphics_line_to(g, p1.x, p1.y);
    kiv_jpath *line = jgraphics_copy_path(g);
    jgraphics_stroke_preserve_with_alpha(g, 1);
    jgraphics_new_path(g);
    x->linelength = jpath_get_length(line);
    jgraphics_path_destroy(line);
    // Up to 16 pixels there is no room for 8 at each end, so the dot goes to the middle.
    const double t = x->linelength <= 16 ? 0.5 : dot_place(x->fill.proportion, x->linelength);
    const double cx = p0.x + (p1.x - p0.x) * t, cy = p0.y + (p1.y - p0.y) * t;
    jgraphics_ellipse(g, cx - 3, cy - 3, 6, 6);
    jgraphics_fill_preserve(g);
    jgraphics_new_path(g);
    ring(g, p0, x->outside[0]);
    ring(g, p1, x->outside[1]);
    return nullptr;
}

bool in_square(const kiv_pt &p, double left, double top)
{
    return p.x >= left && p.x < left + 8 && p.y >= top && p.y < top + 8;
}

int hittest(FillDemo *x, double w, double h, const kiv_pt &pt)
{
    kiv_pt p[2];
    for (int i = 0; i < 2; i++) {
        // Handles are tested before the dot and point 0 before point 1, so where they overlap the
        // first one wins. Getting past the loop means both entries of p are filled for the dot.
        p[i] = handle(x, i, w, h);
        if (in_square(pt, p[i].x - 4, p[i].y - 4))
            return i;
    }
    const double t = dot_place(x->fill.proportion, x->linelength);
    const double cx = p[0].x + (p[1].x - p[0].x) * t, cy = p[0].y + (p[1].y - p[0].y) * t;
    return in_square(pt, cx - 4, cy - 4) ? kDot : kNoTarget;
}

void *filldemo_mousedown(FillDemo *x, void *view, kiv_pt pt, kiv_atom_long)
{
    if (!x->editmode)
        return nullptr;
    const kiv_rect r = view_rect(x, view);
    x->target = hittest(x, r.width, r.height, pt);
    // Sent even when nothing was hit; filldemo_mouseup likewise sends "drag_end" without looking
    // at the target, so clients see a pair.
    object_notify(x, gensym("drag_start"), nullptr);
    return nullptr;
}

void *filldemo_mousedrag(FillDemo *x, void *view, kiv_pt pt, kiv_atom_long)
{
    if (!x->editmode || x->target == kNoTarget)
        return nullptr;
    const kiv_rect r = view_rect(x, view);
    const double w = r.width, h = r.height;
    if (x->target == kDot) {
        const kiv_pt p0 = handle(x, 0, w, h), p1 = handle(x, 1, w, h);
        // Projects the pointer onto the line between the handles: with handles at (0, 0) and (100,
        // 0) and the pointer at (30, 40), t is 3000 / 10000 = 0.3, whatever the distance from the
        // line.
        const double dx = p1.x - p0.x, dy = p1.y - p0.y, len2 = dx * dx + dy * dy;
        double t = 0;
        if (len2 > 0)
            t = std::clamp(((pt.x - p0.x) * dx + (pt.y - p0.y) * dy) / len2, 0.01, 0.99);
        // std::clamp lets NaN through, so this test keeps the old proportion when the position is
        // unusable.
        if (std::isfinite(t))
            x->fill.proportion = t;
    } else {
        // A box without width or height has no relative points.
        if (!(w > 0 && h > 0) || !std::isfinite(pt.x) || !std::isfinite(pt.y))
            return nullptr;
        // Points may lie outside the box: at 200 x 200, a drag to (250, 100) stores (1.25, 0.5)
        // and sets the outside flag.
        point(x, x->target) = {pt.x / w, pt.y / h};
        x->fill.points = 1;
        x->outside[x->target] = pt.x < 0 || pt.x >= w || pt.y < 0 || pt.y >= h ? 1 : 0;
    }
    store_fill(x);
    object_notify(x, gensym("fill_dictionary_changed"), nullptr);
    jbox_redraw(&x->box);
    return nullptr;
}

void *filldemo_mouseup(FillDemo *x, void *view, kiv_pt pt, kiv_atom_long modifiers)
{
    if (!x->editmode)
        return nullptr;
    // The release position counts as a last drag, so it is stored before "drag_end" goes out.
    filldemo_mousedrag(x, view, pt, modifiers);
    object_notify(x, gensym("drag_end"), nullptr);
    return nullptr;
}

kiv_err filldemo_notify(FillDemo *x, kiv_symbol *s, kiv_symbol *msg, void *sender, void *data)
{
    if (msg == gensym("attr_modified") && data &&
        static_cast<kiv_symbol *>(object_method(data, gensym("getname"))) == bgcolor())
        read_fill(x);
    return jbox_notify(&x->box, s, msg, sender, data);
}

kiv_err filldemo_getangle(FillDemo *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    char alloc = 0;
    if (atom_alloc(ac, av, &alloc) != 0)
        return KIV_ERR_OUT_OF_MEM;
    // y grows downwards, so the sign is turned to count anticlockwise, and adding 360 before fmod
    // avoids negative results. From (0.5, 0.95) to (0.5, 0.05), atan2 gives -90 degrees, which
    // becomes 90 + 360 = 450 and then 90.
    const double a = std::atan2(x->fill.pt2.y - x->fill.pt1.y, x->fill.pt2.x - x->fill.pt1.x) * (-180 / kPi) + 360;
    atom_setfloat(*av, std::fmod(a, 360.0));
    return 0;
}

kiv_err filldemo_setangle(FillDemo *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac != 1 || !av)
        return 0;
    const double a = -atom_getfloat(av) * kPi / 180;
    // The points lie 0.45 either side of the centre, so no coordinate leaves 0.05 to 0.95 and the
    // outside flags can be cleared without a test. 0 degrees gives (0.05, 0.5) and (0.95, 0.5).
    x->fill.pt1 = {0.5 - 0.45 * std::cos(a), 0.5 - 0.45 * std::sin(a)};
    x->fill.pt2 = {0.5 + 0.45 * std::cos(a), 0.5 + 0.45 * std::sin(a)};
    x->outside[0] = x->outside[1] = 0;
    return 0;
}

kiv_err filldemo_setpoints(FillDemo *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac != 4 || !av)
        return 0;
    x->fill.pt1 = {atom_getfloat(av), atom_getfloat(av + 1)};
    x->fill.pt2 = {atom_getfloat(av + 2), atom_getfloat(av + 3)};
    x->fill.points = 1; // else the stored fill would drop them
    compute_outside(x);
    store_fill(x);
    jbox_redraw(&x->box);
    return 0;
}

void *filldemo_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<FillDemo *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    jbox_new(&x->box, KIV_JBOX_DRAWFIRSTIN | KIV_JBOX_NOBORDER | KIV_JBOX_GROWBOTH, ac, av);
    x->box.b_object = x;
    // Defaults go in before the dictionary so that saved attributes override them.
    x->fill.proportion = 0.5;
    x->editmode = 0;
    x->fill.gradient = 0;
    x->fill.points = 1;
    x->target = kNoTarget;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    x->boxwidth = x->box.b_patching_rect.width;
    x->boxheight = x->box.b_patching_rect.height;
    // Comes after the dictionary has been processed, so that the fill and its flags agree with the
    // loaded attributes.
    read_fill(x);
    return x;
}

void filldemo_free(FillDemo *x)
{
    jbox_free(&x->box);
}

} // namespace

extern "C" KIV_EXPORT int jgraphics_line_crosses_rect(double x1, double y1, double x2, double y2, const kiv_rect *r,
                                                      double *x, double *y)
{
    if (!r)
        return 0;
    const double l = r->x, t = r->y, rt = r->x + r->width, b = r->y + r->height;
    const double edges[4][4] = {{l, t, rt, t}, {l, t, l, b}, {rt, t, rt, b}, {l, b, rt, b}};
    // Edges are tried in the order top, left, right, bottom and the first crossing is returned, so
    // a line through two edges reports just one. Without a crossing the outputs stay untouched.
    for (const auto &e : edges) {
        double cx = 0, cy = 0;
        if (jgraphics_lines_intersect(x1, y1, x2, y2, e[0], e[1], e[2], e[3], &cx, &cy)) {
            if (x)
                *x = cx;
            if (y)
                *y = cy;
            return 1;
        }
    }
    return 0;
}

namespace kiv::styles {

kiv_err filldemo_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("filldemo", kmeth(filldemo_new), kmeth(filldemo_free), sizeof(FillDemo), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    c->c_flags |= KIV_CLASS_DICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, kmeth(filldemo_paint), "paint", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(filldemo_mousedown), "mousedown", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(filldemo_mousedrag), "mousedrag", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(filldemo_mouseup), "mouseup", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(filldemo_notify), "notify", KIV_A_CANT, 0);

    kiv_symbol *f64 = gensym("float64");
    class_addattr(c, attr_offset_array_new("bgcolor", f64, 4, 0, nullptr, kmeth(jgraphics_attr_setrgba), 0,
                                           offsetof(FillDemo, fill) + offsetof(kiv_jfill, color)));
    class_attr_addattr_parse(c, "bgcolor", "paint", gensym("long"), 0, "1");
    class_attr_setstyle(c, "bgcolor");
    class_attr_stylemap(c, "bgcolor", "bgfillcolor");
    class_attr_setfill(c, "bgcolor", 0);
    kiv_atom label;
    atom_setsym(&label, symbol_tr(gensym("Fill")));
    class_attr_addattr_atoms(c, "bgcolor", "label", gensym("symbol"), 0, 1, &label);
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 200. 200.");
    class_addattr(c, attr_offset_new("editmode", gensym("char"), 0, nullptr, nullptr, offsetof(FillDemo, editmode)));
    // The angle isn't read from the fill's own field: getter and setter work on the two points.
    class_addattr(c, attr_offset_new("angle", f64, 0, kmeth(filldemo_getangle), kmeth(filldemo_setangle),
                                     offsetof(FillDemo, fill) + offsetof(kiv_jfill, angle)));
    // With no getter the four numbers are read straight from pt1 on, so pt2 has to follow it
    // directly in kiv_jfill.
    class_addattr(c, attr_offset_array_new("points", f64, 4, 0, nullptr, kmeth(filldemo_setpoints), 0,
                                           offsetof(FillDemo, fill) + offsetof(kiv_jfill, pt1)));
    class_addattr(c, attr_offset_new("proportion", f64, 0, nullptr, nullptr,
                                     offsetof(FillDemo, fill) + offsetof(kiv_jfill, proportion)));
    if (kiv_err e = class_register(gensym("box"), c); e != 0) {
        // g_class stays null here, so a later call can try again.
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}

} // namespace kiv::styles
