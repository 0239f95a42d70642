// The patcher's two geometric questions: which box lies under a point of a
// view ("hittest"), and the rectangle that a set of boxes and the cords among
// them cover ("boxspan").
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_hittest.h"
#include "kernel/builtin.h"
#include "patcher/cords/cord_private.h"
#include "patcher/patcher_geometry.h"

#include <algorithm>
#include <vector>

namespace {

// Both queries work on the rectangles that jbox_get_rect_for_view gives for one view. The hit test
// gathers the eligible boxes as Candidate records, sorts them with asked_before and asks them in
// turn until one returns a non-zero code, so a box can claim a point outside its rectangle. The
// span query takes the outermost edges of the visible boxes and widens them by the cords between
// them. The two message handlers only forward to the exported functions and return the error code
// as a pointer-sized value.
struct Candidate {
    void *box;
    size_t order;   // place in the stacking order
    bool contains;
    double dist2;   // squared distance from the point (0 inside)
};

// Squared distance of the point from the rectangle, 0 on an axis whose span
// holds it.
double dist2(const kiv_rect &r, const kiv_pt &pt)
{
    // For a rectangle at 10,10 sized 20 by 20 and the point 35,5, dx is 5 and dy is 5, giving 50.
    // No root is taken, as only the order of the distances matters.
    double dx = 0, dy = 0;
    if (pt.x < r.x)
        dx = r.x - pt.x;
    else if (pt.x > r.x + r.width)
        dx = pt.x - (r.x + r.width);
    if (pt.y < r.y)
        dy = r.y - pt.y;
    else if (pt.y > r.y + r.height)
        dy = pt.y - (r.y + r.height);
    return dx * dx + dy * dy;
}

bool contains(const kiv_rect &r, const kiv_pt &pt)
{
    // The right and bottom edges are excluded, so a point on the edge shared by two abutting boxes
    // lies in only one of them. With x 10 and width 20, 10 is inside and 30 is not, though dist2
    // is 0 there.
    return pt.x >= r.x && pt.y >= r.y && pt.x < r.x + r.width && pt.y < r.y + r.height;
}

// The order in which candidates are asked: the boxes under the point from the
// top of the stack down, then the others nearest first, the earlier one
// first on equal distance.
bool asked_before(const Candidate &a, const Candidate &b)
{
    if (a.contains != b.contains)
        return a.contains;
    if (a.contains)
        return a.order > b.order;
    if (a.dist2 != b.dist2)
        return a.dist2 < b.dist2;
    return a.order < b.order;
}

bool box_visible_in(void *box, void *view)
{
    if (!view)
        return true;
    // A hidden box drops out only in a locked view; in an unlocked one it still counts towards the
    // span.
    if (jbox_get_hidden(box) && patcherview_get_locked(view))
        return false;
    if (patcherview_get_presentation(view) && !object_attr_getlong(box, gensym("presentation")))
        return false;
    return true;
}

void *m_hittest(kiv_patcher *p, void *view, kiv_pt *pt, kiv_int32 *result, void **box, kiv_int32 *part)
{
    return reinterpret_cast<void *>(kiv_ptr_int(jpatcher_hittest(p, view, pt, result, box, part)));
}

void *m_boxspan(kiv_patcher *p, void *view, kiv_atom_long ac, kiv_atom *av, kiv_rect *r)
{
    return reinterpret_cast<void *>(kiv_ptr_int(patcherview_getcontentsrect(p, view, ac, av, r)));
}

} // namespace

extern "C" KIV_EXPORT kiv_err jpatcher_hittest(void *x, void *view, kiv_pt *pt, kiv_int32 *result, void **box,
                                               kiv_int32 *part)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !view)
        return -1;
    // The outputs are cleared only after the null checks, so a return of -1 leaves them untouched.
    if (result)
        *result = 0;
    if (box)
        *box = nullptr;
    if (part)
        *part = 0;
    const kiv_pt at = pt ? *pt : kiv_pt{0, 0};
    const bool presentation = patcherview_get_presentation(view);
    kiv_symbol *s_presentation = gensym("presentation");

    std::vector<Candidate> cands;
    size_t order = 0;
    for (void *b : patcher_items(p->boxes)) {
        const size_t o = order++;
        if (jbox_get_hidden(b) || jbox_get_ignoreclick(b))
            continue;
        if (p->bglocked && jbox_get_background(b))
            continue;
        if (presentation && !object_attr_getlong(b, s_presentation))
            continue;
        kiv_rect r{};
        if (jbox_get_rect_for_view(b, view, &r) != 0)
            continue;
        cands.push_back({b, o, contains(r, at), contains(r, at) ? 0.0 : dist2(r, at)});
    }
    std::sort(cands.begin(), cands.end(), asked_before);

    jpatcher_box_pushtemp(p);
    kiv_int32 code = 0, index = 0;
    void *hit = nullptr;
    for (const Candidate &c : cands) {
        if (jpatcher_box_ismarked(p, c.box))
            continue;
        // Each candidate gets a fresh copy, so a change that one box's hit test makes through the
        // pointer can't reach the next box.
        kiv_pt local = at;
        kiv_int32 idx = 0;
        code = kiv_int32(jbox_hittest(static_cast<kiv_jbox *>(c.box), view, &local, 0, nullptr, &idx));
        if (code) {
            hit = c.box;
            index = idx;
            break;
        }
        kiv_atom a;
        atom_setobj(&a, c.box);
        // A box that returned 0 is marked until the pop, and marked boxes are passed over. The
        // break on a hit leaves only the loop, so push and pop stay paired.
        jpatcher_box_marktemp(p, 1, &a);
    }
    jpatcher_box_pop(p);
    if (result)
        *result = code;
    if (box)
        *box = hit;
    if (part)
        *part = hit ? index : 0;
    return 0;
}

extern "C" KIV_EXPORT kiv_err patcherview_getcontentsrect(void *x, void *view, kiv_atom_long ac, kiv_atom *av,
                                                          kiv_rect *out)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !out)
        return -1;
    std::vector<void *> boxes;
    if (ac <= 0 || !av) {
        boxes = patcher_items(p->boxes);
    } else {
        // Atoms that name no box are dropped. If none resolves, the list stays empty and the
        // result is a zero rectangle, not the span of all boxes.
        for (kiv_atom_long i = 0; i < ac; i++)
            if (void *b = patcher_atombox(p, av[i]))
                boxes.push_back(b);
    }
    // The inverted start lets the first rectangle replace all four edges. Boxes at 10,10 sized 20
    // by 20 and at 50,0 sized 10 by 10 give left 10, top 0, right 60 and bottom 30, so width 50
    // and height 30.
    double left = 1e10, top = 1e10, right = -1e10, bottom = -1e10;
    bool any = false;
    for (void *b : boxes) {
        if (!box_visible_in(b, view))
            continue;
        kiv_rect r{};
        if (jbox_get_rect_for_view(b, view, &r) != 0)
            continue;
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
        any = true;
    }
    if (!any)
        left = top = right = bottom = 0;
    if (!(view && patcherview_get_presentation(view)) && !boxes.empty()) {
        std::vector<kiv_atom> names(boxes.size());
        for (size_t i = 0; i < boxes.size(); i++)
            atom_setobj(&names[i], boxes[i]);
        kiv_atom_long lc = 0;
        kiv_atom *lv = nullptr;
        jpatcher_getlinesbetween(p, kiv_atom_long(names.size()), names.data(), &lc, &lv);
        const bool locked = view && patcherview_get_locked(view);
        for (kiv_atom_long i = 0; i < lc; i++) {
            void *l = atom_getobj(lv + i);
            if (locked && jpatchline_get_hidden(l))
                continue;
            kiv_rect r{};
            if (cord_getbounds(l, &r) != 0)
                continue;
            left = std::min(left, r.x);
            top = std::min(top, r.y);
            right = std::max(right, r.x + r.width);
            bottom = std::max(bottom, r.y + r.height);
        }
        // The array of cords is this function's to release; lv starts null, so without a list
        // there is nothing to free.
        if (lv)
            sysmem_freeptr(lv);
    }
    *out = kiv_rect{left, top, right - left, bottom - top};
    return 0;
}

void patcher_hittest_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_hittest), "hittest", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_boxspan), "boxspan", KIV_A_CANT, 0);
}
