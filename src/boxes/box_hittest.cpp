// The box hit test: pins, body and the editing margin, in locked and
// unlocked views, and its setter for tests.
#include "boxes/box_hittest.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>

#include "boxes/box_seams.h"
#include "boxes/boxview.h"

#include <algorithm>
#include <cmath>

namespace kiv::boxes {

namespace {

// Decides what a point on or near a box hits: an inlet, an outlet, the body, the editing margin or
// nothing. jbox_hittest passes a copy of the point to the current BoxHitTest, normally the
// implementation here, which tests pins first, then the body, then a margin around the box. The
// view's state steers each stage, and a missing view counts as unlocked patching at zoom 1. On
// return the caller's point is relative to the box's corner.
struct HitSyms {
    kiv_symbol *unlockedinteraction, *autolockunselected, *noautolockunselected, *mousedown, *mt_mousedown,
        *prioritizepatchlines, *hittest, *zoomfactor, *formatpalette_istarget;
};

const HitSyms &hsyms()
{
    // The initialisers are matched by position, so their order must follow the members of HitSyms.
    static const HitSyms s{gensym("unlockedinteraction"), gensym("autolockunselected"),
                           gensym("noautolockunselected"), gensym("mousedown"),
                           gensym("mt_mousedown"),         gensym("prioritizepatchlines"),
                           gensym("hittest"),              gensym("zoomfactor"),
                           gensym("formatpalette_istarget")};
    return s;
}

long view_long(void *view, kiv_symbol *attr)
{
    // An unusable view or an attribute it lacks reads as 0, that is, switched off.
    if (!view || object_isnogood(view) || !object_attr_get(view, attr))
        return 0;
    return long(object_attr_getlong(view, attr));
}

bool inside(const kiv_rect &r, const kiv_pt &p)
{
    // Left and top edges belong to the rectangle, right and bottom do not, so two rectangles side
    // by side never both claim a point.
    return r.x <= p.x && p.x < r.x + r.width && r.y <= p.y && p.y < r.y + r.height;
}

class BoxOwnHitTest final : public BoxHitTest {
public:
    kiv_int32 hittest(kiv_jbox *b, void *view, kiv_pt *pt, kiv_int32 flags, kiv_int32 *index) override;
};

kiv_int32 BoxOwnHitTest::hittest(kiv_jbox *b, void *view, kiv_pt *pt, kiv_int32 flags, kiv_int32 *index)
{
    const HitSyms &s = hsyms();
    *index = 0;
    if (view && object_isnogood(view))
        view = nullptr;
    bool presentation = false, locked = false, autolock = false;
    double zoom = 1.0;
    if (view) {
        presentation = patcherview_get_presentation(view) != 0;
        const long ui = view_long(view, s.unlockedinteraction);
        // Unlocked interaction is treated as locked from here on: pins and margin are out of
        // reach.
        locked = ui != 0 || patcherview_get_locked(view) != 0;
        autolock = view_long(view, s.autolockunselected) != 0;
        if (object_attr_get(view, s.zoomfactor))
            zoom = object_attr_getfloat(view, s.zoomfactor);
    }
    bool ignore = jbox_get_ignoreclick(b) != 0;
    // The box's own answer decides if it has one; otherwise a box without either mouse method has
    // no use for a click and is ignored.
    if (!ignore && autolock) {
        if (zgetfn(b, s.noautolockunselected))
            ignore = object_method(b, s.noautolockunselected) != nullptr;
        else
            ignore = !zgetfn(b, s.mousedown) && !zgetfn(b, s.mt_mousedown);
    }
    bool prioritize = preferences_getlong(s.prioritizepatchlines) != 0;
    // Bit 8 inverts the preference for this one call.
    if (flags & 8)
        prioritize = !prioritize;
    double ti = 0, to = 0;
    box_pin_tolerances(zoom, &ti, &to);

    kiv_rect r{0, 0, 0, 0};
    jbox_get_rect_for_view(b, view, &r);
    // Shifts the caller's point as well, so everything below works with the box's corner at 0, 0.
    pt->x -= r.x;
    pt->y -= r.y;
    const kiv_pt p = *pt;

    kiv_jboxdrawparams dp{};
    jbox_getdrawparams(b, &dp);
    double inZone = double(dp.d_inletheight) + dp.d_inletoffset;
    double outZone = double(dp.d_outletheight) + dp.d_outletoffset;
    // Without zones an unselected box offers its pins only at or beyond its top and bottom edges,
    // which leaves the inside to the body.
    if (view && autolock && !ignore && !box_views().box_selected(view, b))
        inZone = outZone = 0;

    if (!locked && !presentation) {
        auto pins = [&](bool outlet) -> bool {
            const long n = outlet ? jbox_countoutlets(b) : jbox_countinlets(b);
            for (long i = 0; i < n; i++) {
                kiv_rect g{0, 0, 0, 0};
                if (jbox_getinletoutletrect(b, i, &g, nullptr, outlet ? 1 : 0) != 0)
                    continue;
                // Pins grow evenly on both sides, by to in width and ti in height, for inlets and
                // outlets alike. At zoom 1 a pin at x 20, y 0, 10 wide and 5 high covers x 18 to
                // 32 and y -1.5 to 6.5.
                g.x -= to * 0.5;
                g.width += to;
                g.y -= ti * 0.5;
                g.height += ti;
                // With patch lines first, the part reaching beyond the box is cut off, so a point
                // outside the edge is not taken by the pin.
                if (prioritize && !outlet && g.y < 0) {
                    g.height += g.y;
                    g.y = 0;
                }
                if (prioritize && outlet && g.y + g.height > r.height)
                    g.height = r.height - g.y;
                if (inside(g, p)) {
                    *index = kiv_int32(i);
                    return true;
                }
            }
            return false;
        };
        // The inlet zone is asked first; in a box so low that the zones overlap, outlets are not
        // tried there. A point that misses the pins goes on to the body test.
        if (p.y <= inZone) {
            if (pins(false))
                return kHitInlet;
        } else if (p.y >= r.height - outZone) {
            if (pins(true))
                return kHitOutlet;
        }
    }

    if (0 <= p.y && p.y < r.height && 0 <= p.x && p.x < r.width) {
        // a box showing a view answers for what lies inside it
        if (!locked && autolock && view && jboxview_getcontainedview(b, view))
            return boxview_autolock_hit(b, view, p);
        bool hit;
        // In a locked view a box may define its own shape. It gets a copy of the point, so it
        // cannot alter p.
        if (locked && zgetfn(b, s.hittest)) {
            kiv_pt q = p;
            hit = object_method(b, s.hittest, view, &q) != nullptr;
        } else {
            const kiv_rect local{0, 0, r.width, r.height};
            hit = jgraphics_ptinroundedrect(&p, &local, dp.d_cornersize, dp.d_cornersize) != 0;
        }
        // A point in a cut-off corner ends here and does not reach the margin test.
        if (!hit)
            return kHitNone;
        if (locked)
            return kHitBody;
        // Unlocked, a click reaches the box itself only under autolock and when the box is not
        // ignored.
        return ignore ? kHitEdit : autolock ? kHitBody : kHitEdit;
    }

    if (locked)
        return kHitNone;
    const bool target = view && zgetfn(view, s.formatpalette_istarget) &&
                        object_method(view, s.formatpalette_istarget, b) != nullptr;
    if (target || autolock) {
        // Under autolock a box 100 wide answers from x -6 up to 106, otherwise from -3 up to 103.
        const double m = autolock ? 6.0 : 3.0;
        const kiv_rect grown{-m, -m, r.width + 2 * m, r.height + 2 * m};
        if (inside(grown, p))
            return kHitEdit;
    }
    return kHitNone;
}

BoxOwnHitTest g_own;
// Never null: set_box_hittest turns null back into the built-in test. A replacement is not owned
// and must outlive its use.
BoxHitTest *g_hittest = &g_own;

} // namespace

void box_pin_tolerances(double zoom, double *inlet, double *outlet)
{
    double ti = 3.0, to = 4.0;
    // Up to zoom 1.25 the full tolerances apply. Zoom 2 takes 1 off each, giving 2 and 3.
    if (zoom > 1.25) {
        ti -= zoom - 1.0;
        to -= zoom - 1.0;
    }
    // Far above zoom 4 the reduced tolerances would turn negative and shrink
    // the pins until none could be hit.
    *inlet = std::max(0.0, ti);
    *outlet = std::max(0.0, to);
}

BoxHitTest &box_hittest()
{
    return *g_hittest;
}

void set_box_hittest(BoxHitTest *h)
{
    g_hittest = h ? h : &g_own;
}

} // namespace kiv::boxes

extern "C" KIV_EXPORT kiv_atom_long jbox_hittest(kiv_jbox *b, void *view, kiv_pt *pt, kiv_int32 flags,
                                                 kiv_int32 *result, kiv_int32 *index)
{
    kiv_int32 idx = 0;
    // Works on a copy, so a null pt is allowed and counts as 0, 0. A null box yields 0 and leaves
    // the point unshifted.
    kiv_pt p = pt ? *pt : kiv_pt{0, 0};
    kiv_int32 r = b ? kiv::boxes::box_hittest().hittest(b, view, &p, flags, &idx) : 0;
    if (pt)
        *pt = p;
    if (result)
        *result = r;
    if (index)
        *index = idx;
    return r;
}
