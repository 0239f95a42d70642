// Narrowing box atoms in place (by rectangle, predicate, edge, exclusion),
// the predicates a cord drag asks, and the nearest pin to a point.
#include "boxes/box_filters.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_shared.h"

#include <cmath>
#include <unordered_set>

namespace {

// Filters arrays of box atoms in place, answers yes-or-no questions about single boxes and finds
// the pin or edge closest to a point. The list filters hand a test to keep_if, which compacts the
// array and lowers the caller's count, so several filters can run one after another on the same
// array. The predicates at the end have the signature jbox_filterbypredicate calls, with their
// arguments packed in a data struct. Where a view is passed, this function decides once per call
// whether presentation or patching rectangles are used; a null view means patching.
bool presentation_of(void *view)
{
    static kiv_symbol *const presentation = gensym("presentation");
    return view && !object_isnogood(view) && object_attr_get(view, presentation) &&
           object_attr_getlong(view, presentation) != 0;
}

const kiv_rect &rect_of(kiv_jbox *b, bool presentation)
{
    return presentation ? b->b_presentation_rect : b->b_patching_rect;
}

kiv_jbox *box_at(const kiv_atom &a)
{
    // Null for an atom that holds no object; the loops here skip such entries instead of failing.
    return a.type == KIV_A_OBJ ? kiv::boxes::box_cast(a.w.o) : nullptr;
}

// Keeps the atoms for which keep(box) holds, in order.
template <class F> void keep_if(kiv_atom_long *ac, kiv_atom *av, F keep)
{
    // n never runs ahead of i, so an atom is read before its slot can be overwritten. Keeping B
    // and D of A, B, C, D puts them in slots 0 and 1 and sets the count to 2; the slots behind
    // keep their old atoms. Atoms that are no boxes are dropped whatever keep would say.
    kiv_atom_long n = 0;
    for (kiv_atom_long i = 0; i < *ac; i++)
        if (kiv_jbox *b = box_at(av[i]); b && keep(b))
            av[n++] = av[i];
    *ac = n;
}

bool pin_centre(kiv_jbox *b, bool presentation, kiv_atom_long i, bool outlet, kiv_pt *out)
{
    kiv_rect pin{};
    // The pin's rectangle is relative to the box's corner, hence the addition below: a pin at 10
    // and 8 wide in a box at x 100 has its centre at 114. On failure out is left untouched.
    if (jbox_getinletoutletrect(b, i, &pin, nullptr, outlet ? 1 : 0) != 0)
        return false;
    const kiv_rect &r = rect_of(b, presentation);
    out->x = r.x + pin.x + pin.width / 2;
    out->y = r.y + pin.y + pin.height / 2;
    return true;
}

// Which side of the line through a and b the point is on (0 on it).
int side(const kiv_pt &a, const kiv_pt &b, const kiv_pt &p)
{
    // The sign of the cross product of the line's direction and the vector from a to p. For a
    // (0,0), b (10,0) and p (5,5) it is 50, so 1; p (5,-5) gives -1. Swapping a and b flips the
    // sign, so results compare only for the same line in the same direction.
    const double c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    return c > 0 ? 1 : c < 0 ? -1 : 0;
}

kiv_err nearest(void *patcher, void *view, double x, double y, kiv_atom_long ac, kiv_atom *av, void **box,
                kiv_atom_long *pin, bool outlet)
{
    // Both outputs are reset before the arguments are checked, so a caller reads null and -1 after
    // an error as well as after an empty search.
    if (box)
        *box = nullptr;
    if (pin)
        *pin = -1;
    if (!patcher || !av)
        return KIV_ERR_GENERIC;
    const bool pres = presentation_of(view);
    double best = 0;
    bool found = false;
    for (kiv_atom_long i = 0; i < ac; i++) {
        kiv_jbox *b = box_at(av[i]);
        if (!b)
            continue;
        const kiv_atom_long n = outlet ? jbox_countoutlets(b) : jbox_countinlets(b);
        for (kiv_atom_long k = 0; k < n; k++) {
            kiv_pt c{};
            // A pin without a rectangle is passed over, not treated as lying at the origin.
            if (!pin_centre(b, pres, k, outlet, &c))
                continue;
            // Squared distances order pins just as real ones do, so no root is taken. The strict
            // comparison below keeps the earlier pin on a tie.
            const double d = (c.x - x) * (c.x - x) + (c.y - y) * (c.y - y);
            if (!found || d < best) {
                found = true;
                best = d;
                if (box)
                    *box = b;
                if (pin)
                    *pin = k;
            }
        }
    }
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_err jbox_filterbyrect(void *view, const kiv_rect *r, kiv_atom_long *ac, kiv_atom *av)
{
    // An empty list may come with a null array; only a positive count needs one.
    if (!r || !ac || (*ac > 0 && !av))
        return KIV_ERR_GENERIC;
    const bool pres = presentation_of(view);
    const double x2 = r->x + r->width, y2 = r->y + r->height;
    keep_if(ac, av, [&](kiv_jbox *b) {
        const kiv_rect &q = rect_of(b, pres);
        // Edges count as overlap: for a rectangle from 0 to 10, a box starting at x 10 is kept.
        return q.x <= x2 && q.x + q.width >= r->x && q.y <= y2 && q.y + q.height >= r->y;
    });
    return 0;
}

extern "C" KIV_EXPORT kiv_err jbox_filterbypredicate(void *patcher, kiv_box_predicate predicate, void *data,
                                                     kiv_atom_long *ac, kiv_atom *av)
{
    if (!patcher || !predicate || !ac || (*ac > 0 && !av))
        return KIV_ERR_GENERIC;
    // The predicate runs while the array is being compacted, so it must not read or change that
    // array.
    keep_if(ac, av, [&](kiv_jbox *b) { return predicate(b, data) != 0; });
    return 0;
}

extern "C" KIV_EXPORT kiv_err jbox_filterbyedge(double e, kiv_atom_long below, kiv_atom_long top, kiv_atom_long *ac,
                                                kiv_atom *av)
{
    if (!ac || (*ac > 0 && !av))
        return KIV_ERR_GENERIC;
    keep_if(ac, av, [&](kiv_jbox *b) {
        // There is no view parameter, so this measures the patching rectangle even if the user
        // looks at a presentation.
        const kiv_rect &r = b->b_patching_rect;
        // A box at y 80 with height 30 has its top at 80 and its bottom at 110. With e 100 and
        // below 0 it stays when the bottom is tested and goes when the top is.
        const double edge = top ? r.y : r.y + r.height;
        return below ? edge < e : edge >= e;
    });
    return 0;
}

extern "C" KIV_EXPORT kiv_err jpatcher_excludeboxes(void *patcher, kiv_atom_long xc, kiv_atom *xv, kiv_atom_long *ac,
                                                    kiv_atom *av)
{
    if (!patcher || !ac || (*ac > 0 && !av) || (xc > 0 && !xv))
        return KIV_ERR_GENERIC;
    // (a set of the excluded: no mark is left on the boxes)
    std::unordered_set<void *> out;
    for (kiv_atom_long i = 0; i < xc; i++)
        if (xv[i].type == KIV_A_OBJ)
            out.insert(xv[i].w.o);
    // Boxes are matched by pointer. Even with nothing excluded, atoms that are no boxes disappear
    // here.
    keep_if(ac, av, [&](kiv_jbox *b) { return out.count(b) == 0; });
    return 0;
}

extern "C" KIV_EXPORT kiv_err jbox_nearestinlet(void *patcher, void *view, double x, double y, kiv_atom_long ac,
                                                kiv_atom *av, void **box, kiv_atom_long *pin)
{
    return nearest(patcher, view, x, y, ac, av, box, pin, false);
}

extern "C" KIV_EXPORT kiv_err jbox_nearestoutlet(void *patcher, void *view, double x, double y, kiv_atom_long ac,
                                                 kiv_atom *av, void **box, kiv_atom_long *pin)
{
    return nearest(patcher, view, x, y, ac, av, box, pin, true);
}

extern "C" KIV_EXPORT void *jpatcher_snaptoboxes(void *patcher, void *view, double *x, double *y, kiv_atom_long ac,
                                                 kiv_atom *av, kiv_atom_long xc, kiv_atom *xv, kiv_atom_long mode,
                                                 double distance)
{
    if (!patcher || !x || !y || mode < 1 || mode > 6)
        return nullptr;
    const bool pres = presentation_of(view);
    kiv_atom_long n = ac;
    kiv_atom *all = nullptr;
    // Without a list from the caller the patcher's boxes are fetched into all. Only all is handed
    // to sysmem_freeptr at the end, so the caller's array is never released here.
    if (!av || ac < 1) {
        n = 0;
        if (jpatcher_allboxes(patcher, &n, &all) != 0 || !all)
            return nullptr;
        av = all;
        kiv_rect visible{};
        static kiv_symbol *const getvisible = gensym("getvisiblecanvasrect");
        if (view && !object_isnogood(view) && zgetfn(view, getvisible)) {
            object_method(view, getvisible, &visible);
            // Narrows the fetched array, not one of the caller's. A view that does not know the
            // message, or reports an empty area, leaves every box a candidate.
            if (visible.width > 0 && visible.height > 0)
                jbox_filterbyrect(view, &visible, &n, av);
        }
    }
    std::unordered_set<void *> out;
    for (kiv_atom_long i = 0; i < xc && xv; i++)
        if (xv[i].type == KIV_A_OBJ)
            out.insert(xv[i].w.o);
    kiv_jbox *best = nullptr, *inside = nullptr;
    double bestD = 1e10, value = 0, insideValue = 0;
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_jbox *b = box_at(av[i]);
        if (!b || out.count(b))
            continue;
        const kiv_rect &r = rect_of(b, pres);
        // The coordinate that would be snapped to: for a box at x 100 and 40 wide, mode 1 gives
        // 100, mode 3 gives 140 and mode 6 gives 120.
        const double v = mode == 1 ? r.x : mode == 2 ? r.y : mode == 3 ? r.x + r.width : mode == 4 ? r.y + r.height
                         : mode == 5 ? r.y + r.height / 2 : r.x + r.width / 2;
        const double against = mode == 1 || mode == 3 || mode == 6 ? *x : *y;
        // Written as a negated comparison so that a NaN coordinate or distance is skipped too.
        if (!(std::fabs(v - against) <= distance))
            continue;
        // the topmost box holding the point wins, else the nearest one
        if (*x >= r.x && *x <= r.x + r.width && *y >= r.y && *y <= r.y + r.height) {
            // Each later box that holds the point replaces the earlier one, so the last in list
            // order wins. Such boxes never compete on distance.
            inside = b;
            insideValue = v;
            continue;
        }
        // Distance from the point to the rectangle, zero along an axis where the point lies within
        // its span. For a box from 100 to 140, x 150 gives dx 10.
        const double dx = *x < r.x ? r.x - *x : *x > r.x + r.width ? *x - r.x - r.width : 0;
        const double dy = *y < r.y ? r.y - *y : *y > r.y + r.height ? *y - r.y - r.height : 0;
        // bestD starts at 1e10 and is a squared distance, so a box 100000 units away or more is
        // never chosen.
        if (dx * dx + dy * dy < bestD) {
            bestD = dx * dx + dy * dy;
            best = b;
            value = v;
        }
    }
    sysmem_freeptr(all);
    // A box holding the point beats one that is merely near, whatever their order in the list.
    if (inside) {
        best = inside;
        value = insideValue;
    }
    // Only the coordinate belonging to the mode is changed; the other keeps the caller's value.
    if (best)
        (mode == 1 || mode == 3 || mode == 6 ? *x : *y) = value;
    return best;
}

extern "C" KIV_EXPORT void jpatcher_snaptogrid(void *patcher, double *x, double *y)
{
    if (!patcher || !x || !y)
        return;
    double g[2] = {0, 0};
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (object_attr_getvalueof(patcher, gensym("gridsize"), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < 2 && i < ac; i++)
            g[i] = atom_getfloat(av + i);
    // A single grid value serves both axes.
    if (ac == 1)
        g[1] = g[0];
    sysmem_freeptr(av);
    double *v[2] = {x, y};
    for (int i = 0; i < 2; i++) {
        // A zero size would make fmod return NaN and spoil the coordinate, so that axis is left as
        // it is.
        if (!(g[i] > 0))
            continue;
        // Half a step away from zero, then cut back toward zero by fmod, rounds both signs alike.
        // With a grid of 15, 22 becomes 29.5 and then 15, 23 becomes 30.5 and then 30, and -22
        // ends at -15.
        const double w = *v[i] > 0 ? *v[i] + g[i] / 2 : *v[i] - g[i] / 2;
        *v[i] = w - std::fmod(w, g[i]);
    }
}

extern "C" KIV_EXPORT kiv_err jbox_pincentre(void *box, void *view, kiv_atom_long index, kiv_atom_long outlet,
                                             kiv_pt *out)
{
    kiv_jbox *b = kiv::boxes::box_cast(box);
    if (!b || !out)
        return KIV_ERR_GENERIC;
    return pin_centre(b, presentation_of(view), index, outlet != 0, out) ? 0 : KIV_ERR_GENERIC;
}

// ---- the predicates ----

extern "C" KIV_EXPORT kiv_atom_long jpatcher_queryattr(void *box, void *data)
{
    auto *q = static_cast<kiv_queryattr_data *>(data);
    // A box that lacks the attribute answers 0, so a filter drops it without an error message.
    if (!box || !q || !q->attr || !object_attr_get(box, q->attr))
        return 0;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (object_attr_getvalueof(box, q->attr, &ac, &av) != 0 || ac < 1) {
        sysmem_freeptr(av);
        return 0;
    }
    kiv_atom_long answer = 0;
    // Arrays cannot be ordered. Equality passes this check and looks at the first value. Every
    // refused case leaves answer at 0, and when this runs as a filter the message is posted for
    // each box concerned.
    if (q->op != 0 && ac > 1) {
        error("jpatcher_queryattr: can't test array attr in this way");
    } else if (q->op < -1 || q->op > 1) {
        // If either side is a symbol only equality makes sense. Two symbols are equal when they
        // are the same pointer; a symbol against a number is simply unequal.
        error("jpatcher_queryattr: unknown attr_op");
    } else if (av[0].type == KIV_A_SYM || q->value.type == KIV_A_SYM) {
        if (q->op != 0)
            error("jpatcher_queryattr: not meaningful on this data type");
        else
            answer = av[0].type == KIV_A_SYM && q->value.type == KIV_A_SYM && av[0].w.s == q->value.w.s;
    } else if (av[0].type == KIV_A_LONG || av[0].type == KIV_A_FLOAT) {
        // Both sides are compared as floating point, so an integer 3 equals 3.0.
        const double a = atom_getfloat(av), v = atom_getfloat(&q->value);
        answer = q->op == 0 ? a == v : q->op < 0 ? a < v : a > v;
    } else {
        error("jpatcher_queryattr: not meaningful on this data type");
    }
    sysmem_freeptr(av);
    return answer;
}

extern "C" KIV_EXPORT kiv_atom_long jbox_canconnectfrom(void *box, void *data)
{
    auto *d = static_cast<kiv_canconnect_data *>(data);
    kiv_jbox *b = kiv::boxes::box_cast(box), *src = d ? kiv::boxes::box_cast(d->box) : nullptr;
    if (!b || !src)
        return 0;
    // Here the data names the sending box and its outlet, and the tested box receives:
    // jbox_canconnect gets the receiver first, then the sender, the outlet and the inlet.
    for (kiv_atom_long i = 0, n = jbox_countinlets(b); i < n; i++)
        if (jbox_canconnect(b, src, d->pin, i))
            return 1;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long jbox_canconnectto(void *box, void *data)
{
    auto *d = static_cast<kiv_canconnect_data *>(data);
    kiv_jbox *b = kiv::boxes::box_cast(box), *dst = d ? kiv::boxes::box_cast(d->box) : nullptr;
    if (!b || !dst)
        return 0;
    // The roles are turned round: the data names the receiver and its inlet, and the tested box's
    // outlets are tried in turn.
    for (kiv_atom_long o = 0, n = jbox_countoutlets(b); o < n; o++)
        if (jbox_canconnect(dst, b, o, d->pin))
            return 1;
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long jbox_pinsinwedge(void *box, void *data)
{
    auto *w = static_cast<kiv_wedge_data *>(data);
    kiv_jbox *b = kiv::boxes::box_cast(box), *f = w ? kiv::boxes::box_cast(w->fixed) : nullptr;
    if (!b || !f)
        return 0;
    const bool pres = presentation_of(w->view);
    // The far point fixes which side of each line counts as inside, so the order of a and b in the
    // data does not matter.
    const int s1 = side(w->a1, w->b1, w->far), s2 = side(w->a2, w->b2, w->far);
    const bool outlets = !w->fromOutlet; // the pins of the box that are looked at
    for (kiv_atom_long k = 0, n = outlets ? jbox_countoutlets(b) : jbox_countinlets(b); k < n; k++) {
        // Pins that cannot be joined are discarded before any geometry; one suitable pin is enough
        // for the box.
        const bool joins = outlets ? jbox_canconnect(f, b, k, w->pin) : jbox_canconnect(b, f, w->pin, k);
        if (!joins)
            continue;
        kiv_pt c{};
        // Both sides must agree. A centre exactly on a line has side 0 and is outside, unless the
        // far point lies on that line as well.
        if (pin_centre(b, pres, k, outlets, &c) && side(w->a1, w->b1, c) == s1 && side(w->a2, w->b2, c) == s2)
            return 1;
    }
    return 0;
}
