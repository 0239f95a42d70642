// Box geometry: the one routine that changes a rectangle (with the size
// rules), presentation membership, and the geometric tests other parts use.
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "patcher/patcher_shared.h"

#include <algorithm>

using namespace kiv::boxes;

namespace {

// The enclosing box of the box's patcher, or null.
kiv_jbox *enclosing_box(kiv_jbox *b)
{
    void *p = box_patcher(b);
    return p ? box_cast(jpatcher_get_box(p)) : nullptr;
}

// A port box moved: its port takes its place among the enclosing box's pins
// and the other port boxes of the class redraw (their numbers may change).
void reorder_port(kiv_jbox *b)
{
    const BoxSyms &s = bsym();
    kiv_class *c = object_class(b);
    // Other classes leave here, so a move costs ordinary boxes nothing more than this test.
    if (!c || (c->c_sym != s.inlet && c->c_sym != s.outlet))
        return;
    kiv_jbox *owner = enclosing_box(b);
    if (!owner)
        return;
    void *port = nullptr;
    if (c->c_sym == s.inlet) {
        if (jbox_getinletport(b, &port) != 0 || !port)
            return;
        jbox_reorderinlet(owner, port);
    } else {
        if (jbox_getoutletport(b, &port) != 0 || !port)
            return;
        jbox_reorderoutlet(owner, port);
    }
    // The loop further down skips b, and may not be reached at all, so the moved box is redrawn
    // here.
    jbox_redraw(b);
    // a patcher freeing its boxes redraws none of them
    kiv_patcher *p = patcher_cast(box_patcher(b));
    if (!p || !p->boxes || p->freeing)
        return;
    for (kiv_atom_long i = 0, n = linklist_getsize(p->boxes); i < n; i++) {
        kiv_jbox *other = box_cast(linklist_getindex(p->boxes, i));
        if (other && other != b && object_class(other) == c)
            jbox_redraw(other);
    }
}

} // namespace

namespace kiv::boxes {

// Returns a pointer into the box itself, so writing through it changes the box directly. Any name
// but the two rectangle names gives null, which callers take as a reason to do nothing.
kiv_rect *box_rect(kiv_jbox *b, kiv_symbol *which)
{
    if (which == bsym().patching_rect)
        return &b->b_patching_rect;
    if (which == bsym().presentation_rect)
        return &b->b_presentation_rect;
    return nullptr;
}

// Without a live text field this returns false and leaves the outputs untouched, so callers must
// preset what they read. Each output pointer may be null.
bool box_measure_text(kiv_jbox *b, double width, double height, double *outw, double *outh, long *lines,
                      double *minw, double *minh)
{
    void *tf = b->b_textfield;
    if (!tf || !objlive_valid(tf))
        return false;
    double w = width, h = height, mw = 0, mh = 0;
    kiv_atom_long n = 0;
    static kiv_symbol *const getlayoutinfo = gensym("getlayoutinfo");
    // w and h go in as the size to lay out in and come back as the measured size. The message is
    // sent only when the direct call reports that it did not answer.
    if (!textfield_layoutinfo(tf, b, &w, &h, &n, &mw, &mh))
        object_method(tf, getlayoutinfo, reinterpret_cast<void *>(1), &w, &h, &n, &mw, &mh);
    if (outw)
        *outw = w;
    if (outh)
        *outh = h;
    if (lines)
        *lines = long(n);
    if (minw)
        *minw = mw;
    if (minh)
        *minh = mh;
    return true;
}

} // namespace kiv::boxes

extern "C" KIV_EXPORT void jbox_constrainrect(kiv_jbox *b, kiv_symbol *which, kiv_rect *r)
{
    kiv_rect *stored = b && r ? box_rect(b, which) : nullptr;
    if (!stored)
        return;
    const BoxSyms &s = bsym();
    // A plain move keeps its size and skips all the size rules, text measuring included. The
    // stored size must be positive, so a box without a size yet still goes through them, as does
    // every box while VALIDATING is set.
    if ((b->b_layoutstate & (KIV_JBOX_LAYOUT_READY | KIV_JBOX_LAYOUT_VALIDATING)) == KIV_JBOX_LAYOUT_READY &&
        stored->width > 0 && stored->height > 0 && r->width == stored->width && r->height == stored->height)
        return;
    // A box outside the presentation keeps its empty rectangle; the minimum below could otherwise
    // give it a size.
    if (which == s.presentation_rect && !b->b_presentation && r->width == 0 && r->height == 0)
        return;
    // A null result from the class's own method ends the work here: whatever it left in r stands,
    // with no limits or text fitting applied.
    if (kiv_method ok = class_method_unlessfalse(object_class(b), s.oksize))
        if (!fn_as<void *(*)(void *, kiv_rect *, kiv_symbol *)>(ok)(b, r, which))
            return;
    // The limits come from the patching size attribute for both rectangles, and count only when
    // exactly two values are present.
    std::vector<kiv_atom> mn = attr_attr_value(b, s.patching_size, s.min);
    if (mn.size() == 2) {
        r->width = std::max(r->width, atom_getfloat(&mn[0]));
        r->height = std::max(r->height, atom_getfloat(&mn[1]));
    }
    // Applied after the minimum, so the maximum wins a conflict: with minimum 50 and maximum 40, a
    // width of 10 becomes 50, then 40.
    std::vector<kiv_atom> mx = attr_attr_value(b, s.patching_size, s.max);
    if (mx.size() == 2) {
        r->width = std::min(r->width, atom_getfloat(&mx[0]));
        r->height = std::min(r->height, atom_getfloat(&mx[1]));
    }
    // Text fitting comes last and may exceed the maximum. The height asked for is replaced by the
    // measured one, not merely raised.
    if (b->b_textfield && !b->b_growboth) {
        double w = r->width, h = r->height, mw = 0, mh = 0;
        if (box_measure_text(b, r->width, r->height, &w, &h, nullptr, &mw, &mh)) {
            // A new width can change the text's height, so it is measured again: asked for 10 with
            // a minimum of 24, the text is laid out anew at 24.
            if (mw > r->width) {
                r->width = mw;
                box_measure_text(b, r->width, r->height, &w, &h, nullptr, &mw, &mh);
            }
            r->height = std::max(h, mh);
        }
    }
}

extern "C" KIV_EXPORT void jbox_setrect(kiv_jbox *b, kiv_symbol *which, double x, double y, double width,
                                        double height)
{
    kiv_rect *stored = b ? box_rect(b, which) : nullptr;
    if (!stored)
        return;
    kiv_rect r{x, y, width, height};
    // While layout is pending the rectangle is stored as given, without size rules.
    if (!(b->b_layoutstate & KIV_JBOX_LAYOUT_PENDING))
        jbox_constrainrect(b, which, &r);
    // Compared after the rules ran, so a resize they cancel entirely notifies nobody.
    if (r.x == stored->x && r.y == stored->y && r.width == stored->width && r.height == stored->height)
        return;
    *stored = r;
    const bool patching = which == bsym().patching_rect;
    if (patching)
        jbox_refreshlets(b);
    box_notify_views(b, which);
    // Must follow the store: the port's place among the pins is worked out from the box's stored
    // patching x.
    if (patching)
        reorder_port(b);
}

extern "C" KIV_EXPORT void jbox_setrectfromatoms(kiv_jbox *b, kiv_symbol *which, kiv_atom_long ac, kiv_atom *av)
{
    kiv_rect *stored = b ? box_rect(b, which) : nullptr;
    if (!stored)
        return;
    // Missing atoms keep their stored values: atoms 10 20 on a box at 0 0 100 22 give 10 20 100
    // 22.
    double v[4] = {stored->x, stored->y, stored->width, stored->height};
    for (kiv_atom_long i = 0; i < ac && i < 4 && av; i++)
        v[i] = atom_getfloat(av + i);
    jbox_setrect(b, which, v[0], v[1], v[2], v[3]);
}

extern "C" KIV_EXPORT void jbox_setpresentation(kiv_jbox *b, unsigned char on)
{
    if (!b)
        return;
    // Reduced to 0 or 1 so that any nonzero value compares equal to a flag already set.
    on = on ? 1 : 0;
    if (on == b->b_presentation)
        return;
    b->b_presentation = on;
    // Joining starts from the patching rectangle each time, since leaving wipes the presentation
    // one.
    if (on) {
        const kiv_rect r = b->b_patching_rect;
        jbox_setrect(b, bsym().presentation_rect, r.x, r.y, r.width, r.height);
    } else {
        b->b_presentation_rect = {0, 0, 0, 0};
    }
    box_notify_views(b, bsym().presentation);
}

extern "C" KIV_EXPORT void jbox_validaterects(kiv_jbox *b)
{
    if (!b || (b->b_layoutstate & KIV_JBOX_LAYOUT_PENDING))
        return;
    // Setting a rectangle to its own values would normally skip the size rules; this bit forces
    // them to run. Only a rectangle they alter is stored and announced.
    b->b_layoutstate |= KIV_JBOX_LAYOUT_VALIDATING;
    kiv_rect r = b->b_patching_rect;
    jbox_setrect(b, bsym().patching_rect, r.x, r.y, r.width, r.height);
    if (b->b_presentation) {
        r = b->b_presentation_rect;
        jbox_setrect(b, bsym().presentation_rect, r.x, r.y, r.width, r.height);
    }
    b->b_layoutstate &= ~KIV_JBOX_LAYOUT_VALIDATING;
}

extern "C" KIV_EXPORT int jbox_containspoint(kiv_jbox *b, kiv_symbol *which, const kiv_pt *p)
{
    kiv_rect *r = b && p ? box_rect(b, which) : nullptr;
    // Left and top edges are inside, right and bottom outside: with x 10 and width 20, 10 hits and
    // 30 misses.
    return r && r->x <= p->x && p->x < r->x + r->width && r->y <= p->y && p->y < r->y + r->height;
}

extern "C" KIV_EXPORT int jbox_intersectsrect(kiv_jbox *b, kiv_symbol *which, const kiv_rect *o)
{
    kiv_rect *r = b && o ? box_rect(b, which) : nullptr;
    // Rectangles that only touch do not intersect, and an empty o never does.
    return r && o->x + o->width > r->x && o->y + o->height > r->y && r->x + r->width > o->x &&
           r->y + r->height > o->y && o->width > 0 && o->height > 0;
}

extern "C" KIV_EXPORT int jbox_cornersaboveline(kiv_jbox *b, kiv_symbol *which, double x1, double y1, double x2,
                                                double y2)
{
    kiv_rect *r = b ? box_rect(b, which) : nullptr;
    if (!r || x1 == x2)
        return 0;
    const double cx[4] = {r->x, r->x, r->x + r->width, r->x + r->width};
    const double cy[4] = {r->y, r->y + r->height, r->y, r->y + r->height};
    int n = 0;
    for (int i = 0; i < 4; i++)
        if ((cx[i] - x1) * (y2 - y1) / (x2 - x1) + y1 > cy[i])
            n++;
    return n;
}

// 0 means visible and an error means not. A hidden box still counts as visible in an unlocked
// view.
extern "C" KIV_EXPORT kiv_err jbox_ispresentationvisible(kiv_jbox *b, void *view)
{
    if (!b || !view)
        return 0;
    if (b->b_hidden && patcherview_get_locked(view))
        return KIV_ERR_GENERIC;
    if (patcherview_get_presentation(view) && !b->b_presentation)
        return KIV_ERR_GENERIC;
    return 0;
}
