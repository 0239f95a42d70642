// Undoable arranging of boxes: aligning on an edge or centre line, lining up
// in a row or column, distributing with equal gaps, and restoring an order.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <vector>

namespace {

// Moves several boxes in one step. The align and distribute messages resolve their atoms into
// Placed copies, compute new positions on those copies, and send the rectangles back between the
// opening and the end of one transaction. The setzorder message works on the order of the boxes
// instead and opens no transaction here. jpatchercontroller_distributethree shares the code of the
// distribute message for callers that hold three atoms.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The given boxes with their rectangles; atoms naming no box are left out.
struct Placed {
    kiv_atom atom;
    kiv_rect r;
};

// Keeps the order of the atoms but may return fewer boxes than ac, so an index here need not match
// one in av. ac must not be negative, since it is cast to size_t for the reserve; the callers
// check their counts first.
std::vector<Placed> placed_boxes(kiv_jpatchercontroller *c, kiv_symbol *attr, kiv_atom_long ac, kiv_atom *av)
{
    std::vector<Placed> out;
    out.reserve(size_t(ac));
    for (kiv_atom_long i = 0; i < ac; i++) {
        void *b = controller_resolve(c, av + i);
        kiv_rect r;
        if (!b || object_attr_get_rect(b, attr, &r) != 0)
            continue;
        Placed p;
        // The atom is made afresh from the resolved box, so distribute hands direct object atoms
        // back to its caller, whatever form the given atoms had.
        atom_setobj(&p.atom, b);
        p.r = r;
        out.push_back(p);
    }
    return out;
}

// The limits start reversed so that the first box replaces them all; with no boxes they stay
// reversed.
struct Bounds {
    double left = 1e10, right = -1e10, top = 1e10, bottom = -1e10, sumw = 0, sumh = 0;
};

Bounds bounds_of(const std::vector<Placed> &boxes)
{
    Bounds b;
    for (const Placed &p : boxes) {
        b.left = std::min(b.left, p.r.x);
        b.right = std::max(b.right, p.r.x + p.r.width);
        b.top = std::min(b.top, p.r.y);
        b.bottom = std::max(b.bottom, p.r.y + p.r.height);
        // The sums add up the boxes' own extents, so that distribute can tell how much of the
        // joint span is left free.
        b.sumw += p.r.width;
        b.sumh += p.r.height;
    }
    return b;
}

void send_rect(kiv_jpatchercontroller *c, kiv_symbol *attr, Placed &p)
{
    jpatchercontroller_sendsetboxrect(c, 1, &p.atom, attr, &p.r);
}

// How each align mode picks its target line and where a box goes on it.
struct AlignMode {
    const char *name;
    bool vertical;        // sets y, else x
    double lo, hi;        // target = lo-weight * low bound + hi-weight * high bound
    double size;          // position = target - size-weight * extent
};

// With align_center and boxes spanning x from 10 to 110, the target is 0.5 * 10 + 0.5 * 110 = 60,
// and a box 20 wide goes to 60 - 20 * 0.5 = 50. With align_right the target is 110 and the same
// box goes to 90.
constexpr AlignMode kAlignModes[] = {
    {"align_left", false, 1, 0, 0},     {"align_center", false, 0.5, 0.5, 0.5}, {"align_right", false, 0, 1, 1},
    {"align_top", true, 1, 0, 0},       {"align_middle", true, 0.5, 0.5, 0.5},  {"align_bottom", true, 0, 1, 1},
};

void *m_alignboxes_specific(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // Two names and at least two boxes are needed; with fewer there is nothing to align, which is
    // answered with 0 and not as an error.
    if (ac < 4)
        return controller_status(rv, 0);
    kiv_symbol *attr = controller_name(av), *mode = controller_name(av + 1);
    const AlignMode *m = nullptr;
    for (const AlignMode &a : kAlignModes)
        if (mode && mode == S(a.name))
            m = &a;
    if (!attr || !m)
        return controller_status(rv, -1);
    std::vector<Placed> boxes = placed_boxes(c, attr, ac - 2, av + 2);
    // Taken once, before any box moves, so that all boxes line up on the same target.
    const Bounds b = bounds_of(boxes);
    jpatchercontroller_beginmenutransaction(c, S("alignmenu"), mode);
    const double target = m->vertical ? m->lo * b.top + m->hi * b.bottom : m->lo * b.left + m->hi * b.right;
    for (Placed &p : boxes) {
        if (m->vertical)
            p.r.y = target - p.r.height * m->size;
        else
            p.r.x = target - p.r.width * m->size;
        send_rect(c, attr, p);
    }
    jpatchercontroller_endtransaction(c);
    return controller_status(rv, 0);
}

kiv_atom_long distribute(kiv_jpatchercontroller *c, kiv_symbol *attr, kiv_symbol *mode, kiv_atom_long n,
                         kiv_atom *av)
{
    if (!attr)
        return -1;
    std::vector<Placed> boxes = placed_boxes(c, attr, n, av);
    const Bounds b = bounds_of(boxes);
    jpatchercontroller_beginmenutransaction(c, S("distributemenu"), mode);
    const bool horizontal = mode == S("distribute_horizontally");
    // n boxes leave n - 1 gaps. Boxes at x 0, 50 and 100 with widths 20, 30 and 10 span 110 and
    // cover 60, so the gap is (110 - 60) / 2 = 25: the second goes to 45 and the third stays at
    // 100.
    const double count = double(std::max<kiv_atom_long>(n - 1, 1));
    double gap = 0;
    if (horizontal)
        gap = (b.right - b.left - b.sumw) / count;
    else if (mode == S("distribute_vertically"))
        gap = (b.bottom - b.top - b.sumh) / count;
    // Boxes that cover more than their span would give a negative gap; with 0 they are set edge to
    // edge and the row grows.
    gap = std::max(gap, 0.0);
    if (horizontal || mode == S("distribute_vertically"))
        std::stable_sort(boxes.begin(), boxes.end(), [horizontal](const Placed &l, const Placed &r) {
            // The sort is stable, so boxes at equal positions keep the order the caller gave.
            return horizontal ? l.r.x < r.r.x : l.r.y < r.r.y;
        });
    // the sort reorders the caller's atoms too
    for (size_t i = 0; i < boxes.size() && i < size_t(n); i++)
        av[i] = boxes[i].atom;
    // The first box keeps its place and is not sent. Each later one starts where its neighbour
    // ends, plus the gap.
    if (!boxes.empty()) {
        const kiv_rect &f = boxes.front().r;
        double pos = horizontal ? f.x + f.width + gap : f.y + f.height + gap;
        for (size_t i = 1; i < boxes.size(); i++) {
            Placed &p = boxes[i];
            (horizontal ? p.r.x : p.r.y) = pos;
            pos += gap + (horizontal ? p.r.width : p.r.height);
            send_rect(c, attr, p);
        }
    }
    jpatchercontroller_endtransaction(c);
    return 0;
}

void *m_distribute(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // Two names and three boxes at least, since two boxes have no inner one to space.
    if (ac < 5)
        return controller_status(rv, 0);
    return controller_status(rv, distribute(c, controller_name(av), controller_name(av + 1), ac - 2, av + 2));
}

// Lines boxes up in a row or a column by their top-left corners.
void *m_alignboxes(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 3)
        return controller_status(rv, 0);
    kiv_symbol *attr = controller_name(av);
    if (!attr)
        return controller_status(rv, -1);
    std::vector<Placed> boxes = placed_boxes(c, attr, ac - 1, av + 1);
    controller_open_command(c, "lineup");
    double minx = 1e10, maxx = -1e10, miny = 1e10, maxy = -1e10;
    for (const Placed &p : boxes) {
        minx = std::min(minx, p.r.x), maxx = std::max(maxx, p.r.x);
        miny = std::min(miny, p.r.y), maxy = std::max(maxy, p.r.y);
    }
    // The wider spread of the corners decides. Corners at (10, 50) and (100, 60) spread 90 across
    // and 10 down, so they form a row; equal spreads make a column.
    const bool row = maxx - minx > maxy - miny;
    double keep = 0;
    // The leftmost box of a row, or the topmost of a column, sets the line: y 50 in that example.
    // The exact comparison works because minx and miny are copies of box values.
    for (const Placed &p : boxes)
        if (row ? p.r.x == minx : p.r.y == miny) {
            keep = row ? p.r.y : p.r.x;
            break;
        }
    for (Placed &p : boxes) {
        (row ? p.r.y : p.r.x) = keep;
        send_rect(c, attr, p);
    }
    jpatchercontroller_endtransaction(c);
    return controller_status(rv, 0);
}

// Pairs (a, b): a is put right before b (b empty: at the end), pass after pass
// until nothing moves. Pairs taken from a real order settle in a few passes;
// contradictory ones are given up on after one pass more than there are pairs.
void *m_setzorder(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac % 2)
        return controller_status(rv, -1);
    const kiv_atom_long pairs = ac / 2;
    kiv_symbol *orderbefore = S("orderbefore");
    // For the order X, Y, Z the pairs are (X, Y), (Y, Z), (Z, end). Starting from Z, Y, X, the
    // first pass ends at Y, X, Z, the second at X, Y, Z, and the third moves nothing and returns
    // 0, within the four passes allowed.
    for (kiv_atom_long pass = 0; pass <= pairs; pass++) {
        bool changed = false;
        for (kiv_atom_long i = 0; i < ac; i += 2) {
            void *a = controller_resolve(c, av + i);
            if (!a)
                continue;
            void *b = controller_resolve(c, av + i + 1);
            // A box already in place is not moved, which is what lets a pass end without a change.
            // For the last box both sides are null.
            if (jbox_get_nextobject(a) == b)
                continue;
            object_method(a, orderbefore, b);
            changed = true;
        }
        if (!changed)
            return controller_status(rv, 0);
    }
    return controller_status(rv, -1);
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_distributethree(void *x, kiv_symbol *attr, kiv_symbol *mode,
                                                                       void *, kiv_atom *boxes)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !boxes)
        return -1;
    // boxes must hold three atoms, and they are rewritten in sorted order.
    return distribute(c, attr, mode, 3, boxes);
}

void controller_arrange_register(kiv_class *k)
{
    class_addmethod(k, kmeth(m_alignboxes_specific), "alignboxes_specific", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_distribute), "distribute", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_alignboxes), "alignboxes", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_setzorder), "setzorder", KIV_A_GIMMEBACK, 0);
}
