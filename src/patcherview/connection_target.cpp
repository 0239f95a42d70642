// The search for the pin that dragged cords would connect to, and its box
// queries over a patcher.
#include "patcherview/connection_target.h"

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_filters.h"
#include "patcher/patcher_geometry.h"

#include <algorithm>
#include <cmath>

namespace kiv::patcherview {

namespace {

// Finds the pin that dragged cords would join by narrowing a list of candidate boxes step by step,
// then taking the nearest pin and testing the whole fan of cords against it. The search talks only
// to a ConnectionQuery; PatcherConnectionQuery answers it by handing the vector's buffer and its
// count to the patcher's box filters and cutting the vector to the count they leave. The order
// matters: each filter sees only what the earlier ones kept, and the pin is chosen only from the
// boxes that survive.
constexpr double kSquare = 200.0, kSegmentedSquare = 2.0, kReach = 200.0, kSideStep = 20.0, kSideSpan = 200.0;

bool contains(const std::vector<kiv_atom> &boxes, void *b)
{
    return std::any_of(boxes.begin(), boxes.end(), [&](const kiv_atom &a) { return a.w.o == b; });
}

// A negative count is taken as 0, because cast to size_t it would ask for an enormous vector.
void shrink(std::vector<kiv_atom> &v, kiv_atom_long n)
{
    v.resize(size_t(std::max<kiv_atom_long>(0, n)));
}

} // namespace

// Writes from and to only when it returns true.
bool mouse_gesture(const std::vector<kiv_pt> &history, kiv_pt *from, kiv_pt *to)
{
    if (history.size() < 2)
        return false;
    const kiv_pt n = history.front(), o = history.back();
    const double dx = n.x - o.x, dy = n.y - o.y, d2 = dx * dx + dy * dy;
    // Compares squares: 16 is 4 units squared. This also keeps the division below away from a zero
    // length.
    if (d2 < 16)
        return false;
    // Motion from (0, 0) to (30, 40) has length 50 and direction (0.6, 0.8), so to becomes (150,
    // 200).
    const double len = std::sqrt(d2);
    *from = n;
    *to = {n.x + dx / len * kReach, n.y + dy / len * kReach};
    return true;
}

TargetResult find_connection_target(ConnectionQuery &q, const TargetRequest &r)
{
    TargetResult none;
    // Must come before front(), which is undefined on an empty vector.
    if (r.cords.empty())
        return none;
    const DraggedCord &first = r.cords.front();
    // The first cord decides the direction for the whole set; the other cords are read on the same
    // side, so all must be held at the same kind of end.
    const bool fromOutlet = first.src != nullptr;
    void *fixed = fromOutlet ? first.src : first.dst;
    const kiv_atom_long fixedPin = fromOutlet ? first.outlet : first.inlet;
    // 2: the fixed box under the mouse
    kiv_int32 part = 0;
    void *under = nullptr;
    q.hitTest(r.x, r.y, &part, &under);
    if (under && under == fixed)
        return {1, fixed, -1};
    // From here on, each failure returns this result: the hit test's code with no box and pin -1.
    none.kind = part;
    // 3, 4: the fixed ends and the square around the mouse
    std::vector<kiv_atom> fixedEnds;
    for (const DraggedCord &c : r.cords) {
        kiv_atom a;
        atom_setobj(&a, fromOutlet ? c.src : c.dst);
        fixedEnds.push_back(a);
    }
    // Half the side lies on either side of the mouse: 100 units normally, but only 1 for segmented
    // cords, which leaves little more than a box right at the mouse.
    const double side = r.segmented ? kSegmentedSquare : kSquare;
    std::vector<kiv_atom> cands = q.boxesInRect({r.x - side / 2, r.y - side / 2, side, side});
    // 5: the wedge of the recent motion
    kiv_pt n{}, g{};
    // With too little motion there is no direction, and the candidates go on unfiltered.
    if (!cands.empty() && mouse_gesture(r.history, &n, &g)) {
        const double ux = (g.x - n.x) / kReach, uy = (g.y - n.y) / kReach;
        // As (ux, uy) has length 1, this blends by direction: 30 for vertical motion, 50 for
        // horizontal, 40 on a diagonal. The apex is set that far behind the mouse, so pins beside
        // it can still lie in the wedge.
        const double back = 30.0 * uy * uy + 50.0 * ux * ux;
        const kiv_pt apex{n.x - ux * back, n.y - uy * back};
        const kiv_pt far{apex.x + ux * kReach, apex.y + uy * kReach};
        const kiv_pt step{apex.x + ux * kSideStep, apex.y + uy * kSideStep};
        // The side points lie 20 ahead of the apex and 200 out at right angles, a very wide wedge.
        // Moving straight down at (100, 100): apex (100, 70), far (100, 270), sides (-100, 90) and
        // (300, 90).
        const kiv_pt s1{step.x - uy * kSideSpan, step.y + ux * kSideSpan};
        const kiv_pt s2{step.x + uy * kSideSpan, step.y - ux * kSideSpan};
        q.keepInWedge(cands, fixed, fixedPin, fromOutlet, far, apex, s1, s2);
    }
    if (cands.empty())
        return none;
    // 6.1-6.3: not the fixed ends, not a locked background, boxes that take every cord
    q.exclude(cands, fixedEnds);
    if (q.backgroundLocked())
        q.keepForeground(cands);
    // One pass per cord, so a box stays only if it could take each of them singly; whether they
    // fit together is tested at the end.
    for (const DraggedCord &c : r.cords)
        q.keepConnectable(cands, fromOutlet, fromOutlet ? c.src : c.dst, fromOutlet ? c.outlet : c.inlet);
    // 6.4: the side of the fixed box
    const kiv_rect fr = q.rect(fixed);
    // Uses the edge that holds the fixed pins: bottom for outlets, top for inlets. From an outlet
    // of a box at y 50 with height 20, e is 70; with the mouse at y 120, boxes whose top is at 70
    // or further down stay.
    const double e = fromOutlet ? fr.y + fr.height : fr.y;
    const bool underWasCandidate = under && contains(cands, under);
    q.keepByEdge(cands, e, r.y < e, fromOutlet);
    // Pointing straight at a box overrides the side rule, but only for a box that passed all the
    // earlier filters.
    if (underWasCandidate && !contains(cands, under)) {
        kiv_atom a;
        atom_setobj(&a, under);
        cands.push_back(a);
    }
    // 6.5: the nearest pin
    void *target = nullptr;
    kiv_atom_long pin = -1;
    q.nearestPin(cands, r.x, r.y, fromOutlet, &target, &pin);
    if (!target || pin < 0)
        return none;
    // 6.6: every cord of the fan must fit
    for (const DraggedCord &c : r.cords) {
        // Redragged cords keep their spacing: picked up at handle 2 with ends 1, 2 and 3, and
        // nearest pin 5, they go to 4, 5 and 6. Otherwise all cords share the one pin.
        const kiv_atom_long off = r.redrag ? c.endIndex - r.handleIndex : 0;
        const kiv_atom_long at = pin + off;
        const kiv_atom_long own = fromOutlet ? c.outlet : c.inlet;
        // A fan can run off the low end: end 0 with handle 2 and nearest pin 1 gives -1. One cord
        // that does not fit rejects the whole fan.
        if (at < 0 || own < 0)
            return none;
        // canConnect takes the destination first, then the source, outlet and inlet, so target and
        // at change places with the direction.
        const bool ok = fromOutlet ? q.canConnect(target, c.src, c.outlet, at) : q.canConnect(c.dst, target, at, c.inlet);
        if (!ok)
            return none;
    }
    return {fromOutlet ? 2 : 3, target, pin};
}

// ---- over a patcher ----

void PatcherConnectionQuery::hitTest(double x, double y, kiv_int32 *part, void **box)
{
    kiv_pt p{x, y};
    kiv_int32 result = 0;
    *part = 0;
    *box = nullptr;
    // The value put in part by this call is overwritten next; the caller receives the result code
    // instead.
    jpatcher_hittest(patcher, view, &p, &result, box, part);
    *part = result;
}

std::vector<kiv_atom> PatcherConnectionQuery::boxesInRect(const kiv_rect &r)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<kiv_atom> out;
    if (jpatcher_allboxes(patcher, &ac, &av) == 0 && av) {
        jbox_filterbyrect(view, &r, &ac, av);
        out.assign(av, av + ac);
    }
    // Placed outside the test so that a block handed out along with an error is released too.
    sysmem_freeptr(av);
    return out;
}

void PatcherConnectionQuery::keepInWedge(std::vector<kiv_atom> &boxes, void *fixed, kiv_atom_long pin,
                                         bool fromOutlet, const kiv_pt &far, const kiv_pt &apex,
                                         const kiv_pt &side1, const kiv_pt &side2)
{
    // The apex appears twice because each side is given as a pair of points starting from it. The
    // values are positional and must follow the struct's field order.
    kiv_wedge_data w{view, fixed, pin, fromOutlet ? 1 : 0, far, apex, side1, apex, side2};
    kiv_atom_long n = kiv_atom_long(boxes.size());
    jbox_filterbypredicate(patcher, jbox_pinsinwedge, &w, &n, boxes.data());
    shrink(boxes, n);
}

void PatcherConnectionQuery::exclude(std::vector<kiv_atom> &boxes, std::vector<kiv_atom> &excluded)
{
    kiv_atom_long n = kiv_atom_long(boxes.size());
    jpatcher_excludeboxes(patcher, kiv_atom_long(excluded.size()), excluded.data(), &n, boxes.data());
    shrink(boxes, n);
}

bool PatcherConnectionQuery::backgroundLocked()
{
    return jpatcher_get_bglocked(patcher) != 0;
}

void PatcherConnectionQuery::keepForeground(std::vector<kiv_atom> &boxes)
{
    kiv_queryattr_data d{gensym("background"), 0, {}};
    atom_setlong(&d.value, 0);
    kiv_atom_long n = kiv_atom_long(boxes.size());
    jbox_filterbypredicate(patcher, jpatcher_queryattr, &d, &n, boxes.data());
    shrink(boxes, n);
}

void PatcherConnectionQuery::keepConnectable(std::vector<kiv_atom> &boxes, bool fromOutlet, void *box,
                                             kiv_atom_long pin)
{
    kiv_canconnect_data d{box, pin};
    kiv_atom_long n = kiv_atom_long(boxes.size());
    jbox_filterbypredicate(patcher, fromOutlet ? jbox_canconnectfrom : jbox_canconnectto, &d, &n, boxes.data());
    shrink(boxes, n);
}

void PatcherConnectionQuery::keepByEdge(std::vector<kiv_atom> &boxes, double e, bool below, bool top)
{
    kiv_atom_long n = kiv_atom_long(boxes.size());
    jbox_filterbyedge(e, below ? 1 : 0, top ? 1 : 0, &n, boxes.data());
    shrink(boxes, n);
}

kiv_rect PatcherConnectionQuery::rect(void *box)
{
    // A null box gives an empty rectangle at the origin.
    kiv_rect r{0, 0, 0, 0};
    if (kiv_jbox *b = static_cast<kiv_jbox *>(box))
        r = b->b_patching_rect;
    return r;
}

void PatcherConnectionQuery::nearestPin(std::vector<kiv_atom> &boxes, double x, double y, bool inlets, void **box,
                                        kiv_atom_long *pin)
{
    if (inlets)
        jbox_nearestinlet(patcher, view, x, y, kiv_atom_long(boxes.size()), boxes.data(), box, pin);
    else
        jbox_nearestoutlet(patcher, view, x, y, kiv_atom_long(boxes.size()), boxes.data(), box, pin);
}

bool PatcherConnectionQuery::canConnect(void *dst, void *src, kiv_atom_long outlet, kiv_atom_long inlet)
{
    return jbox_canconnect(static_cast<kiv_jbox *>(dst), static_cast<kiv_jbox *>(src), outlet, inlet) != 0;
}

} // namespace kiv::patcherview
