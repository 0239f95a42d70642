// The paint passes of a box in a view: the cached background and the box's
// "paint"; then "paintoverchildren", the selection frame, the cached border
// with its inlets and outlets, the tint and the highlights.
#include "boxes/box_paint.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_private.h"
#include "graphics/colours/jcolor.h"

#include <cmath>
#include <numbers>

using namespace kiv::boxes;

namespace {

// Paints a box in two passes, one before and one after its children, with two cached layers. The
// first pass paints the background layer and runs the box's own paint method; the second adds the
// selection frame, the layer with border and pins, and then tint and highlights straight into the
// view. When a layer cannot be painted, the same drawing goes directly to the view. Both passes
// share one BoxPaintState, which holds what the view knows of the box and the values the caches
// were made with.
constexpr double kPi = std::numbers::pi;

struct PaintSyms {
    kiv_symbol *bglayer, *framelayer, *cornersize, *paint, *paintoverchildren, *selection_aware,
        *formatpalette_istarget, *assist, *inletinfo, *bgcolor;
};

const PaintSyms &psym()
{
    static const PaintSyms s{gensym("#bglayer"),         gensym("#framelayer"),
                             gensym("cornersize"),       gensym("paint"),
                             gensym("paintoverchildren"), gensym("selection_aware"),
                             gensym("formatpalette_istarget"), gensym("assist"),
                             gensym("inletinfo"),        gensym("bgcolor")};
    return s;
}

bool same(const kiv_jrgba &a, const kiv_jrgba &b)
{
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

// A null view counts as zoom 1, and so does a zoom that is not finite and positive; call_clipped
// divides by the result.
double view_zoom(void *view)
{
    const double z = view ? patcherview_get_zoomfactor(view) : 1.0;
    return std::isfinite(z) && z > 0.0 ? z : 1.0;
}

// Only adds the outline to the current path; the caller fills or strokes it.
void rounded(kiv_jgraphics *g, double x, double y, double w, double h, double corner)
{
    if (corner != 0.0)
        jgraphics_rectangle_rounded(g, x, y, w, h, corner, corner);
    else
        jgraphics_rectangle(g, x, y, w, h);
}

// Calls the box's paint-like method with the context clipped to the box.
void call_clipped(kiv_jbox *b, void *view, kiv_jgraphics *g, kiv_method m, const kiv_rect &r)
{
    // One screen pixel of extra room at the right and bottom, in box units: 0.5 at zoom 2.
    const double px = 1.0 / view_zoom(view);
    jgraphics_save(g);
    jgraphics_clip(g, 0, 0, r.width + px, r.height + px);
    fn_as<void *(*)(void *, void *)>(m)(b, view);
    jgraphics_restore(g);
}

// Serves outlets too: an outlet is matched against the first box of a cord, an inlet against the
// second. With a count vector, an index outside it counts as not connected.
bool inlet_connected(kiv_jbox *b, long i, bool outlet, const BoxPaintState &st)
{
    // a view that keeps its cords knows at once; otherwise every cord is asked
    if (const std::vector<int> *known = outlet ? st.connectedOutlets : st.connectedInlets)
        return i >= 0 && size_t(i) < known->size() && (*known)[size_t(i)] > 0;
    void *p = jbox_get_patcher(b);
    for (void *l = p ? jpatcher_get_firstline(p) : nullptr; l; l = jpatchline_get_nextline(l)) {
        if (outlet ? (jpatchline_get_box1(l) == b && jpatchline_get_outletnum(l) == i)
                   : (jpatchline_get_box2(l) == b && jpatchline_get_inletnum(l) == i))
            return true;
    }
    return false;
}

// Whether the inner object of an object box calls inlet i cold.
bool inlet_cold(kiv_jbox *b, long i)
{
    // An inlet is hot unless the inner object has both methods and its "inletinfo" sets the flag.
    // A box that is its own object is not asked.
    void *inner = b->b_object;
    if (!inner || inner == b || object_isnogood(inner) || !zgetfn(inner, psym().assist))
        return false;
    kiv_method info = zgetfn(inner, psym().inletinfo);
    if (!info)
        return false;
    char cold = 0;
    fn_as<void *(*)(void *, void *, kiv_atom_long, char *)>(info)(inner, b, i, &cold);
    return cold != 0;
}

// Closing the path joins the ends of the arc along the diameter. Inlets use the lower half,
// outlets the upper.
void half_disc(kiv_jgraphics *g, double cx, double cy, double radius, bool lower)
{
    if (lower)
        jgraphics_arc(g, cx, cy, radius, 0.0, kPi);
    else
        jgraphics_arc(g, cx, cy, radius, kPi, 2.0 * kPi);
    jgraphics_close_path(g);
    jgraphics_fill(g);
}

// Here x and y are the top-left corner of the disc's square, while half_disc takes the centre.
void disc(kiv_jgraphics *g, double x, double y, double d, const kiv_jrgba &c)
{
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_ellipse(g, x, y, d, d);
    jgraphics_fill(g);
}

// In each pair the first colour is the normal one and the second the highlight.
struct PinColours {
    kiv_jrgba hot[2], cool[2], out[2], inner, unconnected, faint;
};

// In paint_pin, show matters to unconnected pins only, and plain selects half discs instead of
// whole ones.
struct PinFlags {
    bool show, plain, shownlocked;
    double zoom;
};

// One inlet or outlet at its rectangle.
void paint_pin(kiv_jgraphics *g, const kiv_rect &r, bool highlighted, bool connected, const kiv_jrgba *entry,
               const PinColours &c, const PinFlags &f, bool outlet)
{
    const double x = r.x, y = r.y;
    // All pin shapes share the centre x + 3.5, y + 4. Up to zoom 1.5 a highlight grows to 11
    // across around a middle of 7; above that it keeps the normal 7 with a middle of 5.
    if (highlighted) {
        if (f.zoom <= 1.5) {
            disc(g, x - 2, y - 1.5, 11, entry[1]);
            disc(g, x, y + 0.5, 7, c.inner);
        } else {
            disc(g, x, y + 0.5, 7, entry[1]);
            disc(g, x + 1, y + 1.5, 5, c.inner);
        }
        return;
    }
    // A connected pin is a ring, made by painting the inner colour 5 across over the pin colour 7
    // across, so the order matters.
    if (connected) {
        if (f.plain) {
            jgraphics_set_source_jrgba(g, &entry[0]);
            half_disc(g, x + 3.5, y + 4, 3.5, !outlet);
            jgraphics_set_source_jrgba(g, &c.inner);
            half_disc(g, x + 3.5, y + 4, 2.5, !outlet);
        } else {
            disc(g, x, y + 0.5, 7, entry[0]);
            disc(g, x + 1, y + 1.5, 5, c.inner);
        }
        return;
    }
    if (!f.show)
        return;
    // Half discs of unconnected pins are faint unless the box also shows its pins when locked.
    const kiv_jrgba &u = f.plain && !f.shownlocked ? c.faint : c.unconnected;
    if (f.plain) {
        jgraphics_set_source_jrgba(g, &u);
        half_disc(g, x + 3.5, y + 4, 3.5, !outlet);
    } else {
        disc(g, x, y + 0.5, 7, u);
    }
}

} // namespace

namespace kiv::boxes {

// The state owns the path copied in box_paint_over_children; a copied state would destroy it
// twice, hence the deleted copy operations.
BoxPaintState::~BoxPaintState()
{
    if (selectionPath)
        jgraphics_path_destroy(selectionPath);
}

// Either output may be null. The others are written even for an unknown name, so callers need no
// default.
void box_interface_colour(const char *name, kiv_jrgba *first, kiv_jrgba *second)
{
    kiv_jrgba a{0, 0, 0, 0}, b{0, 0, 0, 0};
    if (kiv_jcolor *c = jcolor_lookupentry(gensym(name))) {
        a = c->oncolor;
        // an entry of one colour has no second: its highlight uses the first
        b = (c->flags & KIV_JCOLOR_SINGLE) ? c->oncolor : c->offcolor;
    }
    if (first)
        *first = a;
    if (second)
        *second = b;
}

void box_paint_in_view(kiv_jbox *b, void *view, kiv_jgraphics *g, BoxPaintState &st)
{
    if (!b || !g)
        return;
    const PaintSyms &s = psym();
    kiv_rect r{};
    jbox_get_rect_for_view(b, view, &r);
    kiv_jboxdrawparams dp{};
    jbox_getdrawparams(b, &dp);
    const double corner = object_attr_getfloat(b, s.cornersize);
    const double bw = dp.d_borderthickness;
    if (b->b_drawsbackground && dp.d_boxfillcolor.alpha > 0) {
        // A new colour or corner leaves the layer's size alone, so jbox_start_layer would keep the
        // old pixels without this. The initial -1 values make the first paint invalidate too.
        if (!same(dp.d_boxfillcolor, st.bgCacheColour) || corner != st.bgCacheCorner) {
            jbox_invalidate_layer(b, view, s.bglayer);
            st.bgCacheColour = dp.d_boxfillcolor;
            st.bgCacheCorner = corner;
        }
        auto fill = [&](kiv_jgraphics *c) {
            // The fill ends at the middle of the border line: with a border of 2 and a width of
            // 100 it runs from 1 to 99.
            rounded(c, bw / 2, bw / 2, r.width - bw, r.height - bw, corner);
            jgraphics_set_source_jrgba(c, &dp.d_boxfillcolor);
            jgraphics_fill(c);
        };
        // Null also means that the cached surface still fits, so the fallback depends on the paint
        // call below. The extra 14 units are a margin of 7 on each side, which painting at -7
        // takes back.
        if (kiv_jgraphics *lg = jbox_start_layer(b, view, s.bglayer, r.width + 14, r.height + 14)) {
            jgraphics_translate(lg, 7, 7);
            fill(lg);
            jbox_end_layer(b, view, s.bglayer);
        }
        // no layer (none could be made): straight into the view
        if (jbox_paint_layer(b, view, s.bglayer, -7, -7) != 0)
            fill(g);
    }
    if (kiv_method m = class_method_unlessfalse(object_class(b), s.paint))
        call_clipped(b, view, g, m, r);
}

void box_paint_over_children(kiv_jbox *b, void *view, kiv_jgraphics *g, BoxPaintState &st)
{
    if (!b || !g)
        return;
    const PaintSyms &s = psym();
    kiv_rect r{};
    jbox_get_rect_for_view(b, view, &r);
    kiv_jboxdrawparams dp{};
    jbox_getdrawparams(b, &dp);
    const double corner = object_attr_getfloat(b, s.cornersize);
    if (b->b_paintoverchildren)
        if (kiv_method m = class_method_unlessfalse(object_class(b), s.paintoverchildren))
            call_clipped(b, view, g, m, r);

    // With autolockUnselected set, an unselected box gets the frame too while the mouse is over it
    // or its inspector is shown.
    const bool wanted = st.selected || (st.autolockUnselected && (st.mouseOver || st.inspectorShown));
    // A box with a "selection_aware" method gets no frame here, unless the view answers that it is
    // the format palette's target.
    const bool aware = zgetfn(b, s.selection_aware) &&
                       !(view && zgetfn(view, s.formatpalette_istarget) &&
                         object_method(view, s.formatpalette_istarget, b));
    if (wanted && !aware && !st.movingOrResizing && !st.editingText) {
        double w = 2, alpha = 0.8;
        if (st.autolockUnselected && st.mouseOver) {
            w = 4;
            alpha = 0.4;
        }
        // The path is in box coordinates and depends on line width, corner and size only, so
        // moving the box does not rebuild it.
        if (!st.selectionPath || st.selectionW != w || st.selectionCorner != corner ||
            st.selectionWidth != r.width || st.selectionHeight != r.height) {
            if (st.selectionPath)
                jgraphics_path_destroy(st.selectionPath);
            // The path is built in g itself: it is emptied first to keep leftovers out of the
            // copy, and again afterwards so that the frame is not appended twice.
            jgraphics_new_path(g);
            // The line lies just outside the box: with w = 2 and a width of 100 the path runs from
            // -1 to 101, and the left line covers -2 to 0.
            if (corner != 0.0)
                jgraphics_rectangle_rounded(g, -w / 2, -w / 2, r.width + w, r.height + w, corner + 3, corner + 3);
            else
                jgraphics_rectangle(g, -w / 2, -w / 2, r.width + w, r.height + w);
            st.selectionPath = jgraphics_copy_path(g);
            jgraphics_new_path(g);
            st.selectionW = w;
            st.selectionCorner = corner;
            st.selectionWidth = r.width;
            st.selectionHeight = r.height;
        }
        kiv_jrgba sel{};
        box_interface_colour("patcher_box_selection", &sel, nullptr);
        jgraphics_set_source_rgba(g, sel.red, sel.green, sel.blue, alpha);
        jgraphics_set_line_width(g, w);
        jgraphics_append_path(g, st.selectionPath);
        jgraphics_stroke(g);
    }

    // The background goes too, because its inset depends on the border thickness; its pass is
    // over, so the new inset shows at the next paint. Pin states are not compared here: pins in a
    // cached frame change only when that layer is drawn again.
    if (!same(dp.d_bordercolor, st.frameCacheColour) || dp.d_borderthickness != st.frameCacheBorder ||
        corner != st.frameCacheCorner) {
        jbox_invalidate_layer(b, view, s.framelayer);
        jbox_invalidate_layer(b, view, s.bglayer);
        st.frameCacheColour = dp.d_bordercolor;
        st.frameCacheBorder = dp.d_borderthickness;
        st.frameCacheCorner = corner;
    }
    // Without a visible border no layer is used, and the pins are drawn afresh on each pass.
    if (dp.d_borderthickness > 0 && dp.d_bordercolor.alpha > 0) {
        if (kiv_jgraphics *lg = jbox_start_layer(b, view, s.framelayer, r.width + 14, r.height + 14)) {
            jgraphics_translate(lg, 7, 7);
            box_paint_inlets_outlets(b, view, lg, dp, st);
            jbox_end_layer(b, view, s.framelayer);
        }
        if (jbox_paint_layer(b, view, s.framelayer, -7, -7) != 0)
            box_paint_inlets_outlets(b, view, g, dp, st);
    } else {
        box_paint_inlets_outlets(b, view, g, dp, st);
    }

    // From here on nothing is cached, so a change of tint or highlight needs no invalidation.
    if (st.tint.alpha != 0) {
        rounded(g, 0, 0, r.width, r.height, corner);
        jgraphics_set_source_jrgba(g, &st.tint);
        jgraphics_fill(g);
    }
    if (b->b_drophover) {
        rounded(g, 3, 3, r.width - 6, r.height - 6, corner);
        jgraphics_set_line_width(g, 6);
        jgraphics_set_source_rgba(g, 0.0, 0.0, 205.0 / 255.0, 0.25); // mediumblue
        jgraphics_stroke(g);
    }
    if (view && !patcherview_get_locked(view)) {
        if (st.activeBox) {
            rounded(g, 0, 0, r.width, r.height, corner);
            jgraphics_set_line_width(g, 7);
            jgraphics_set_source_rgba(g, 0.03, 0.86, 0.24, 0.15);
            jgraphics_stroke(g);
        }
        if (b->b_annotation && b->b_annotation[0]) {
            // A square of 6 units, 3 away from the top and right edges.
            jgraphics_rectangle(g, r.width - 9, 3, 6, 6);
            jgraphics_set_source_rgba(g, 238.0 / 255.0, 232.0 / 255.0, 170.0 / 255.0, 0.7); // palegoldenrod
            jgraphics_fill(g);
        }
    }
}

void box_paint_inlets_outlets(kiv_jbox *b, void *view, kiv_jgraphics *g, const kiv_jboxdrawparams &dp,
                              const BoxPaintState &st)
{
    if (!b || !g)
        return;
    kiv_rect r{};
    jbox_get_rect_for_view(b, view, &r);
    const double corner = object_attr_getfloat(b, psym().cornersize);
    const double bw = dp.d_borderthickness;
    if (bw > 0 && dp.d_bordercolor.alpha > 0) {
        // Moved in by half the line width, so the border stays inside the box: a border of 2
        // covers 0 to 2.
        rounded(g, bw / 2, bw / 2, r.width - bw, r.height - bw, corner);
        jgraphics_set_line_width(g, std::fabs(bw));
        jgraphics_set_source_jrgba(g, &dp.d_bordercolor);
        jgraphics_stroke(g);
    }
    // In presentation only the border is painted; this return also skips the presentation frame at
    // the end.
    if (view && patcherview_get_presentation(view))
        return;
    const bool locked = view && patcherview_get_locked(view);
    const bool anylit = st.highlightedInlet >= 0 || st.highlightedOutlet >= 0;
    PinFlags f{};
    f.shownlocked = b->b_drawiolocked != 0;
    f.show = !locked || f.shownlocked;
    // With autolockUnselected set, an idle box hides its pins even if b_drawiolocked is set; a
    // highlighted pin prevents that.
    if (st.autolockUnselected && !st.selected && !st.mouseOver && !st.inspectorShown && !anylit)
        f.show = false;
    const bool hover = st.hoverIO && !st.draggingCords && !st.movingOrResizing && !st.autolockUnselected;
    // Whole discs appear on hover or when any pin is highlighted; otherwise pins are half discs.
    f.plain = !hover && !anylit;
    f.zoom = view_zoom(view);
    // A highlighted pin opens this block even when show is false: it and the connected pins are
    // then painted, the unconnected ones are not.
    if (f.show || anylit) {
        PinColours c{};
        box_interface_colour("patcher_hot_inlet", &c.hot[0], &c.hot[1]);
        box_interface_colour("patcher_cool_inlet", &c.cool[0], &c.cool[1]);
        box_interface_colour("patcher_outlet", &c.out[0], &c.out[1]);
        box_interface_colour("toolbar_background_active", &c.inner, nullptr);
        box_interface_colour("patcher_io_unconnected", &c.unconnected, nullptr);
        kiv_jrgba bg{1, 1, 1, 1};
        object_attr_getcolor(b, psym().bgcolor, &bg);
        jgraphics_jrgba_contrasting(&c.faint, &bg, 0.21);
        const kiv_atom_long nin = jbox_countinlets(b);
        // A highlighted index of -1 matches no pin, and a pin without a rectangle is left out.
        for (kiv_atom_long i = 0; i < nin; i++) {
            kiv_rect pr{};
            if (jbox_getinletoutletrect(b, i, &pr, nullptr, 0) != 0)
                continue;
            const kiv_jrgba *entry = inlet_cold(b, long(i)) ? c.cool : c.hot;
            paint_pin(g, pr, i == st.highlightedInlet, inlet_connected(b, long(i), false, st), entry, c, f, false);
        }
        const kiv_atom_long nout = jbox_countoutlets(b);
        for (kiv_atom_long i = 0; i < nout; i++) {
            kiv_rect pr{};
            if (jbox_getinletoutletrect(b, i, &pr, nullptr, 1) != 0)
                continue;
            paint_pin(g, pr, i == st.highlightedOutlet, inlet_connected(b, long(i), true, st), c.out, c, f, true);
        }
    }
    // A null view counts as unlocked, so the frame is painted there as well.
    if (!locked && !st.selected && b->b_presentation) {
        kiv_jrgba pf{};
        box_interface_colour("presentation_frame", &pf, nullptr);
        rounded(g, 0, 0, r.width, r.height, corner);
        jgraphics_set_line_width(g, 5);
        jgraphics_set_source_jrgba(g, &pf);
        jgraphics_stroke(g);
    }
}

} // namespace kiv::boxes
