// A cord's shape: its start and end at the pins of its boxes, the point array
// between them, editing and snapping the points, the straight first and last
// segments, and the automatic layout "lineup".
//
// The array holds the midpoints from source to destination; while the cord
// has no source box its first point is the loose start, while it has no
// destination box its last point is the loose end.
#include "patcher/cords/cord_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_shared.h"
#include "kernel/builtin.h"
#include "patcher/attr_table.h"
#include "patcher/patcher_private.h"

#include <cmath>
#include <cstring>
#include <vector>

using namespace kiv::attrs;

namespace {

// An array of capacity 10 that must take an eleventh point therefore goes to 30, and a cord
// without an array starts at 20.
constexpr kiv_uint32 kGrowBy = 20;
// Counts list values, not points: 1024 values are 512 x y pairs, and cord_setmidpoints ignores the
// rest.
constexpr kiv_atom_long kMaxValues = 1024;

kiv_cordpoint *pts(kiv_jpatchline *l)
{
    return l->points ? l->points->pt : nullptr;
}

// A missing array counts as empty, so a caller that finds a count above 0 may use pts without a
// null test.
kiv_uint32 count(kiv_jpatchline *l)
{
    return l->points ? l->points->count : 0;
}

// The struct already holds one point, so only capacity - 1 more are added. Capacity 0 needs its
// own case, as the unsigned subtraction would wrap to a huge size.
size_t bytes_for(kiv_uint32 capacity)
{
    return sizeof(kiv_cordpoints) + sizeof(kiv_cordpoint) * (capacity ? capacity - 1 : 0);
}

// Finds the middle of a pin by adding the box's position to the pin's rectangle within the box. p
// is written only on success.
bool pin_point(void *box, kiv_atom_long index, bool outlet, kiv_cordpoint *p)
{
    kiv_jbox *b = kiv::boxes::box_cast(box);
    kiv_rect r{};
    if (!b || jbox_getinletoutletrect(b, index, &r, nullptr, outlet ? 1 : 0) != 0)
        return false;
    p->x = b->b_patching_rect.x + r.x + r.width / 2;
    // An inlet's point sits one unit less in y than the middle of its pin: with the box at y 100
    // and a pin at 0 of height 4, an outlet gives 102 and an inlet 101.
    p->y = b->b_patching_rect.y + r.y + r.height / 2 - (outlet ? 0.0 : 1.0);
    return true;
}

// Declared early because the two end functions fall back on each other.
bool start_point(kiv_jpatchline *l, kiv_cordpoint *p);

// Tries the inlet pin, then the last array point, then the cord's start. The last step is taken
// only with a live source box, where start_point answers from the pin and does not call back, so
// the two cannot recurse without end. With no box and no points the answer is false.
bool end_point(kiv_jpatchline *l, kiv_cordpoint *p)
{
    if (void *b2 = cord_box2(l))
        return pin_point(b2, l->inletnum, false, p);
    if (count(l)) {
        *p = pts(l)[count(l) - 1];
        return true;
    }
    return cord_box1(l) && start_point(l, p);
}

bool start_point(kiv_jpatchline *l, kiv_cordpoint *p)
{
    // A live box decides alone: when its pin cannot be found the result is false, and the array is
    // not tried instead.
    if (void *b1 = cord_box1(l))
        return pin_point(b1, l->outletnum, true, p);
    if (count(l)) {
        *p = pts(l)[0];
        return true;
    }
    return cord_box2(l) && end_point(l, p);
}

// Every index outside the array means the last point, not the nearest one: with 3 points both -1
// and 7 give 2. An empty array gives -1, so callers test the count first.
kiv_atom_long clamp_index(kiv_jpatchline *l, kiv_atom_long index)
{
    return index < 0 || index >= kiv_atom_long(count(l)) ? kiv_atom_long(count(l)) - 1 : index;
}

// The snapping rule: a point close to lining up with the point before it
// (for point 0 the start, or the end or point 1 without a source box) is
// put on that line.
void snap(kiv_jpatchline *l, kiv_atom_long index, double *x, double *y)
{
    // A threshold of 0 or less turns snapping off.
    if (l->straightthresh <= 0)
        return;
    kiv_cordpoint ref{};
    if (index > 0) {
        ref = pts(l)[index - 1];
    } else if (cord_box1(l)) {
        // From a source box the reference is the outlet pin. If the pin cannot be found, the point
        // stays where it was asked to be.
        if (!start_point(l, &ref))
            return;
    } else if (count(l) < 2) {
        if (!end_point(l, &ref))
            return;
    } else {
        ref = pts(l)[1];
    }
    const double dx = std::fabs(ref.x - *x), dy = std::fabs(ref.y - *y);
    // Only the axis with the smaller distance can snap. With a threshold of 5, a point 30 away in
    // x and 3 away in y takes the reference's y; equal distances go to the x case.
    if (dx > dy) {
        // Point 0 of a cord with a source box is not levelled with the outlet pin; it can only be
        // put in line with it in x.
        if ((index > 0 || !cord_box1(l)) && dy <= l->straightthresh)
            *y = ref.y;
    } else if (dx <= l->straightthresh) {
        *x = ref.x;
    }
}

// Carries a number in the pointer a method returns; the methods here use -1 for a refused call and
// null otherwise.
void *result(kiv_atom_long v)
{
    return reinterpret_cast<void *>(kiv_ptr_int(v));
}

// ---- attributes ----

kiv_err get_point(kiv_jpatchline *l, bool start, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_cordpoint p{};
    // An end that cannot be placed reads as 0 0, without an error for the reader of the attribute.
    if (!(start ? start_point(l, &p) : end_point(l, &p)))
        p = {0, 0};
    const double v[2] = {p.x, p.y};
    return out_doubles(v, 2, ac, av);
}

kiv_err get_startpoint(kiv_jpatchline *l, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return get_point(l, true, ac, av);
}

kiv_err get_endpoint(kiv_jpatchline *l, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return get_point(l, false, ac, av);
}

kiv_err get_nummidpoints(kiv_jpatchline *l, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return out_long(count(l), ac, av);
}

kiv_err out_values(const std::vector<double> &v, kiv_atom_long *ac, kiv_atom **av)
{
    // For an empty list only the count is set; no atoms are requested and av is left alone.
    if (v.empty()) {
        *ac = 0;
        return 0;
    }
    kiv_err e = out_atoms(kiv_atom_long(v.size()), ac, av);
    for (size_t i = 0; !e && i < v.size(); i++)
        atom_setfloat(*av + i, v[i]);
    return e;
}

kiv_err get_midpoints(kiv_jpatchline *l, void *, kiv_atom_long *ac, kiv_atom **av)
{
    std::vector<double> v;
    for (kiv_uint32 i = 0; i < count(l); i++) {
        v.push_back(pts(l)[i].x);
        v.push_back(pts(l)[i].y);
    }
    return out_values(v, ac, av);
}

kiv_err set_midpoints(kiv_jpatchline *l, void *, kiv_atom_long ac, kiv_atom *av)
{
    cord_setmidpoints(l, ac, av);
    // The answer is 0 even when cord_setmidpoints turned the list down or found no memory.
    return 0;
}

kiv_err get_allpoints(kiv_jpatchline *l, void *, kiv_atom_long *ac, kiv_atom **av)
{
    std::vector<double> v;
    // Each coordinate is rounded to single precision on its way out, unlike in get_midpoints, so
    // the two lists can differ in the last digits.
    auto put = [&v](const kiv_cordpoint &p) {
        v.push_back(double(float(p.x)));
        v.push_back(double(float(p.y)));
    };
    kiv_cordpoint p{};
    // A pin is added only for a live box, since a loose end is already in the array. A cord with a
    // source box, two points and no destination gives three pairs, six values.
    if (cord_box1(l) && start_point(l, &p))
        put(p);
    for (kiv_uint32 i = 0; i < count(l); i++)
        put(pts(l)[i]);
    if (cord_box2(l) && end_point(l, &p))
        put(p);
    return out_values(v, ac, av);
}

// ---- methods ----

void *m_insertsegment(kiv_jpatchline *l, kiv_atom_long index, double x, double y)
{
    jpatchline_insertmidpoint(l, index, x, y);
    return nullptr;
}

void *m_removesegment(kiv_jpatchline *l, kiv_atom_long index)
{
    // Leaves before cord_changed, so the patcher hears nothing when there was no point to remove.
    if (!count(l))
        return nullptr;
    cord_removepoint(l, index);
    cord_changed(l);
    return nullptr;
}

void *m_setmidpoint(kiv_jpatchline *l, kiv_atom_long index, double x, double y)
{
    if (!count(l))
        return result(-1);
    index = clamp_index(l, index);
    // Snapping comes before the store, on local copies, so the array gets only the final position.
    snap(l, index, &x, &y);
    pts(l)[index] = {x, y};
    cord_changed(l);
    return nullptr;
}

void *m_offsetmidpoints(kiv_jpatchline *l, double dx, double dy)
{
    for (kiv_uint32 i = 0; i < count(l); i++) {
        pts(l)[i].x += dx;
        pts(l)[i].y += dy;
    }
    // The shift may take the outer points off their pins, so the straight segments are set upright
    // again. It runs silently because cord_changed follows.
    cord_apply_straight(l, false);
    cord_changed(l);
    return nullptr;
}

// Takes the index of the segment's second point, then dx and dy, and an optional fourth value that
// frees the movement.
void *m_movesegment(kiv_jpatchline *l, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *)
{
    if (ac < 3 || !av)
        return result(-1);
    const kiv_atom_long index = atom_getlong(av);
    // Both ends of the segment must be in the array, so index 0, whose other end would be the
    // start pin, is refused.
    if (index < 1 || index >= kiv_atom_long(count(l)))
        return result(-1);
    double dx = atom_getfloat(av + 1), dy = atom_getfloat(av + 2);
    kiv_cordpoint &a = pts(l)[index - 1], &b = pts(l)[index];
    // Without the fourth value an upright segment moves only in x and a level one only in y, which
    // keeps its neighbours' shape. Points (50,40) and (50,90) moved by 5, 7 become (55,40) and
    // (55,90); a slanted segment takes both offsets.
    if (!(ac > 3 && atom_getlong(av + 3) != 0)) {
        if (a.x == b.x)
            dy = 0;
        else if (a.y == b.y)
            dx = 0;
    }
    a.x += dx;
    a.y += dy;
    b.x += dx;
    b.y += dy;
    cord_changed(l);
    return nullptr;
}

void *m_straighten(kiv_jpatchline *l, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *)
{
    // Without an argument the patcher is told; an explicit 0 applies the flags silently.
    cord_apply_straight(l, ac > 0 && av ? atom_getlong(av) != 0 : true);
    return nullptr;
}

void *m_lineup(kiv_jpatchline *l)
{
    kiv_cordpoint s{}, e{};
    if (!start_point(l, &s) || !end_point(l, &e))
        return nullptr;
    std::vector<double> v;
    // With room between the ends one crossing at half height is enough: from (10,20) to (110,80)
    // the points are (10,50) and (110,50).
    if (e.y > s.y) {
        const double mid = (s.y + e.y) / 2;
        v = {s.x, mid, e.x, mid};
    } else {
        // Otherwise the cord leaves the start by 10, crosses at the middle x and comes back to the
        // end from 10 before it: from (0,100) to (80,40) the points are (0,110), (40,110), (40,30)
        // and (80,30).
        const double mx = (s.x + e.x) / 2;
        v = {s.x, s.y + 10, mx, s.y + 10, mx, e.y - 10, e.x, e.y - 10};
    }
    std::vector<kiv_atom> a(v.size());
    for (size_t i = 0; i < v.size(); i++)
        atom_setfloat(&a[i], double(float(v[i])));
    // Storing through cord_setmidpoints means snapping, the patcher's offset and the straight
    // flags apply to this layout too.
    cord_setmidpoints(l, kiv_atom_long(a.size()), a.data());
    return nullptr;
}

} // namespace

kiv_cordpoints *cord_points_new(kiv_uint32 capacity)
{
    // The memory comes zeroed, so the new array's count is already 0.
    auto *p = static_cast<kiv_cordpoints *>(sysmem_newptrclear(kiv_atom_long(bytes_for(capacity))));
    if (p)
        p->capacity = capacity;
    return p;
}

bool cord_points_reserve(kiv_jpatchline *l, kiv_uint32 n)
{
    if (l->points && l->points->capacity >= n)
        return true;
    kiv_uint32 cap = l->points ? l->points->capacity : 0;
    while (cap < n)
        cap += kGrowBy;
    // The new array is made before the old one is touched, so on failure the cord keeps its
    // points. After success, pointers taken earlier from pts are stale.
    kiv_cordpoints *p = cord_points_new(cap);
    if (!p)
        return false;
    if (l->points) {
        p->count = l->points->count;
        std::memcpy(p->pt, l->points->pt, sizeof(kiv_cordpoint) * p->count);
        sysmem_freeptr(l->points);
    }
    l->points = p;
    return true;
}

// Keeps the capacity and tells nobody; m_removesegment sends the change itself.
void cord_removepoint(kiv_jpatchline *l, kiv_atom_long index)
{
    if (!count(l))
        return;
    index = clamp_index(l, index);
    // Closes the gap with the points behind it: removing index 1 of 4 moves two points, removing
    // the last moves none.
    std::memmove(pts(l) + index, pts(l) + index + 1, sizeof(kiv_cordpoint) * (count(l) - kiv_uint32(index) - 1));
    l->points->count--;
}

void cord_setmidpoints(kiv_jpatchline *l, kiv_atom_long ac, const kiv_atom *av)
{
    // A count of 0 is accepted and empties the cord; a null list with a positive count is not.
    if (ac < 0 || (ac > 0 && !av))
        return;
    if (ac > kMaxValues)
        ac = kMaxValues;
    // An odd last value is dropped: 5 values make 2 points.
    const kiv_uint32 n = kiv_uint32(ac / 2);
    const kiv_uint32 want = n > 10 ? n : 10;
    if (!l->points || l->points->capacity < want) {
        // The old points are not copied, as all of them are replaced below. If memory runs out the
        // cord keeps its former shape.
        kiv_cordpoints *p = cord_points_new(want);
        if (!p)
            return;
        sysmem_freeptr(l->points);
        l->points = p;
    }
    double ox = 0, oy = 0;
    if (kiv_patcher *p = patcher_cast(l->patcher)) {
        ox = p->pasteoffset[0];
        oy = p->pasteoffset[1];
    }
    l->points->count = n;
    for (kiv_uint32 i = 0; i < n; i++)
        pts(l)[i] = {atom_getfloat(av + 2 * i) + ox, atom_getfloat(av + 2 * i + 1) + oy};
    // Snapping needs a second pass, because point 0 of a cord without a source box looks ahead to
    // point 1 or the end. Later points compare with a neighbour already snapped: on a steep cord
    // with a threshold of 5, x values 100, 103, 106 become 100, 100, 106.
    for (kiv_uint32 i = 0; i < n; i++)
        snap(l, i, &pts(l)[i].x, &pts(l)[i].y);
    cord_recompute_straight(l);
    cord_changed(l);
}

void cord_apply_straight(kiv_jpatchline *l, bool notify)
{
    const kiv_uint32 n = count(l);
    if (n < 2)
        return;
    bool applied = false;
    kiv_cordpoint s{}, e{};
    if (l->straightstart && start_point(l, &s)) {
        // With a source box the first segment runs from the pin to point 0, so point 0 moves.
        // Without one, point 0 is the start itself and point 1 has to come into line. The end
        // below mirrors this.
        pts(l)[cord_box1(l) ? 0 : 1].x = s.x;
        applied = true;
    }
    if (l->straightend && end_point(l, &e)) {
        pts(l)[cord_box2(l) ? n - 1 : n - 2].x = e.x;
        applied = true;
    }
    if (notify && applied)
        cord_changed(l);
}

void cord_recompute_straight(kiv_jpatchline *l)
{
    const kiv_uint32 n = count(l);
    if (n < 2)
        return;
    kiv_cordpoint *p = pts(l);
    kiv_cordpoint s{}, e{};
    if (start_point(l, &s)) {
        // When the first two points are level, point 0 can slide to the start's x without tilting
        // the segment between them.
        if (p[0].y == p[1].y)
            p[0].x = s.x;
        const double m = cord_box1(l) ? p[0].x : p[1].x;
        // Less than 6 apart counts as straight: with the pin at x 100, a point at 105 sets the
        // flag and moves to 100, while one at 106 clears it.
        l->straightstart = std::fabs(m - s.x) < 6 ? 1 : 0;
        // Without a source box s is point 0 itself, so this changes nothing; the
        // cord_apply_straight call at the end then moves point 1.
        if (l->straightstart)
            p[0].x = s.x;
    }
    if (end_point(l, &e)) {
        if (p[n - 1].y == p[n - 2].y)
            p[n - 1].x = e.x;
        const double m = cord_box2(l) ? p[n - 1].x : p[n - 2].x;
        l->straightend = std::fabs(m - e.x) < 6 ? 1 : 0;
        if (l->straightend)
            p[n - 1].x = e.x;
    }
    cord_apply_straight(l, false);
}

void cord_points_register(kiv_class *c)
{
    using Def = AttrDef<kiv_jpatchline>;
    // Only midpoints can be set; the others are worked out from the boxes and the array at each
    // read.
    const Def attrs[] = {
        {.name = "startpoint", .type = "float64", .size = 2, .flags = kReadOnly, .get = get_startpoint},
        {.name = "endpoint", .type = "float64", .size = 2, .flags = kReadOnly, .get = get_endpoint},
        {.name = "nummidpoints", .type = "long", .flags = kReadOnly, .get = get_nummidpoints},
        {.name = "midpoints", .type = "float64", .get = get_midpoints, .set = set_midpoints},
        {.name = "allpoints", .type = "float64", .flags = kReadOnly, .get = get_allpoints},
    };
    // An attribute that could not be made is left out, and the rest are still added.
    for (const Def &d : attrs)
        if (void *a = make_attr(d))
            class_addattr(c, a);
    class_addmethod(c, kmeth(m_insertsegment), "insertsegment", KIV_A_LONG, KIV_A_FLOAT, KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_removesegment), "removesegment", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_setmidpoint), "setmidpoint", KIV_A_LONG, KIV_A_FLOAT, KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_offsetmidpoints), "offsetmidpoints", KIV_A_FLOAT, KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_movesegment), "movesegment", KIV_A_GIMMEBACK, 0);
    class_addmethod(c, kmeth(m_straighten), "straighten", KIV_A_GIMMEBACK, 0);
    class_addmethod(c, kmeth(m_lineup), "lineup", 0);
    cord_route_register(c); // "route", "movementcost"
}

extern "C" KIV_EXPORT kiv_err jpatchline_calcstartpoint(void *x, double *ox, double *oy)
{
    kiv_jpatchline *l = cord_cast(x);
    kiv_cordpoint p{};
    const bool ok = l && start_point(l, &p);
    if (!ok)
        p = {0, 0};
    // Either output may be null, and on failure the ones given are still written, as 0.
    if (ox)
        *ox = p.x;
    if (oy)
        *oy = p.y;
    return ok ? 0 : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT kiv_err jpatchline_calcendpoint(void *x, double *ox, double *oy)
{
    kiv_jpatchline *l = cord_cast(x);
    kiv_cordpoint p{};
    const bool ok = l && end_point(l, &p);
    if (!ok)
        p = {0, 0};
    if (ox)
        *ox = p.x;
    if (oy)
        *oy = p.y;
    return ok ? 0 : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT void jpatchline_insertmidpoint(void *x, kiv_atom_long index, double px, double py)
{
    kiv_jpatchline *l = cord_cast(x);
    // Room is made before pts is used, since this may replace the array, or create it for a cord
    // that had none.
    if (!l || !cord_points_reserve(l, count(l) + 1))
        return;
    if (index < 0 || index > kiv_atom_long(count(l)))
        index = count(l);
    // The points from index on move up one place, so inserting at 1 among 3 moves two. The count
    // goes up only afterwards, as this size depends on the old one. The new point is stored as
    // given, without snapping.
    std::memmove(pts(l) + index + 1, pts(l) + index, sizeof(kiv_cordpoint) * (count(l) - kiv_uint32(index)));
    pts(l)[index] = {px, py};
    l->points->count++;
    cord_changed(l);
}

// Moves whichever point the index names, not just an end; -1 picks the last one. It works like
// m_setmidpoint but reports failure as an error code.
extern "C" KIV_EXPORT kiv_err jpatchline_setendpoint(void *x, kiv_atom_long index, double px, double py)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l || !count(l))
        return KIV_ERR_GENERIC;
    index = clamp_index(l, index);
    snap(l, index, &px, &py);
    pts(l)[index] = {px, py};
    cord_changed(l);
    return 0;
}
