// Undoable layering of boxes (front, back, forward, backward, into and out of
// the background), undone through "setzorder", and the lining up of the
// cords among boxes so that they run straight down.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "patcher/undo/undomanager.h"

#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Each layering message: its transaction's command, the patcher message it
// sends and the attribute it also records (or none).
struct Layering {
    // The selector does three jobs: the name the class registers, the key m_layer looks the
    // message up by, and the text it compares as a symbol. A null attr means that the message
    // changes the order alone, so no attribute is recorded for it.
    const char *selector, *command, *attr;
};

// A new layering message needs just a row here, since both the registration and the lookup walk
// this table.
constexpr Layering kLayering[] = {
    {"bringtofront", "bfront", nullptr},     {"sendtoback", "back", nullptr},
    {"bringforward", "forward", nullptr},    {"sendbackward", "backward", nullptr},
    {"includebg", "includebg", "background"}, {"excludebg", "excludebg", "background"},
};

// "setzorder" [box, its successor (or ""), ...] for the boxes as they stand.
kiv_invocation *order_invocation(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av)
{
    // Works on the order as it is at the call, so it has to run before the patcher moves anything.
    // With b followed by c, and d the last box, asking for b and d gives [b, c, d, ""].
    std::vector<kiv_atom> pairs;
    pairs.reserve(size_t(ac) * 2);
    for (kiv_atom_long i = 0; i < ac; i++) {
        void *b = controller_resolve(c, av + i);
        kiv_symbol *id = b ? jbox_get_id(b) : nullptr;
        // An atom that resolves to no box, or a box without an id, adds no pair, so the list can
        // be shorter than twice ac and may be empty.
        if (!id)
            continue;
        void *next = jbox_get_nextobject(b);
        kiv_symbol *nid = next ? jbox_get_id(next) : nullptr;
        kiv_atom a[2];
        atom_setsym(a, id);
        // The successor slot is filled even for a box with nothing after it, as the receiver reads
        // the list in twos and a gap would shift each later pair.
        atom_setsym(a + 1, nid ? nid : S(""));
        pairs.push_back(a[0]);
        pairs.push_back(a[1]);
    }
    return controller_invocation(c, "setzorder", kiv_atom_long(pairs.size()), pairs.data());
}

// The same message with every box named by its reference, for the do list.
kiv_invocation *redo_invocation(kiv_jpatchercontroller *c, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // Atoms that resolve to nothing are dropped here too, so the undo and redo messages speak of
    // resolvable boxes only.
    std::vector<void *> boxes;
    for (kiv_atom_long i = 0; i < ac; i++)
        if (void *b = controller_resolve(c, av + i))
            boxes.push_back(b);
    return controller_refs_invocation(c, s->name, boxes);
}

void *m_layer(kiv_jpatchercontroller *c, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // Symbols are compared by pointer, which works because gensym gives the same symbol for the
    // same text.
    const Layering *m = nullptr;
    for (const Layering &l : kLayering)
        if (s == S(l.selector))
            m = &l;
    if (!m)
        return controller_status(rv, -1);
    // Read once and kept, so that the closing call at the end matches the opening one even if
    // sending the message changes the recording state.
    const bool recording = controller_recording(c);
    if (recording) {
        controller_open_command(c, m->command);
        if (c->transaction) {
            // Both invocations are built before the message is sent: the undo one reads each box's
            // present successor, which the move is about to change.
            undoable_command_addundo(c->transaction, order_invocation(c, ac, av));
            linklist_append(c->transaction->dolist, redo_invocation(c, s, ac, av));
            // Also recorded ahead of the send, while the boxes still have their old background
            // value.
            if (m->attr)
                jpatchercontroller_recordsetattr(c, 0, kiv_int32(ac), av, S(m->attr));
        }
    }
    kiv_atom_long result = -1;
    if (c->patcher && !object_isnogood(c->patcher)) {
        kiv_atom r;
        // Starts at 0, so a patcher method that returns no error and leaves the answer alone
        // counts as success.
        atom_setlong(&r, 0);
        result = object_method_typed(c->patcher, s, ac, av, &r) == 0 ? atom_getlong(&r) : -1;
    } else {
        object_warn(&c->ob, "method %s called on invalid object", s->name);
    }
    // Reached on the invalid patcher path as well, so a transaction opened above does not stay
    // open.
    if (recording)
        jpatchercontroller_endtransaction(c);
    return controller_status(rv, result);
}

kiv_rect pin_rect(void *box, kiv_atom_long index, bool outlet)
{
    // Starts out as zeros, so a call that fills in nothing yields a pin at the box's own corner
    // with no width.
    kiv_rect r{0, 0, 0, 0};
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(box), index, &r, nullptr, outlet ? 1 : 0);
    return r;
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_lineupconnections(void *x, kiv_symbol *, kiv_atom_long ac,
                                                                        kiv_atom *av)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !c->patcher || ac < 1 || !av)
        return -1;
    void *p = c->patcher;
    // The temporary marks set below live between this push and the pop at the end, so leaving the
    // loop early by a return would leave them in place.
    jpatcher_box_pushtemp(p);
    kiv_atom_long lc = 0;
    kiv_atom *lv = nullptr;
    jpatcher_getlinesbetween(p, ac, av, &lc, &lv);
    kiv_symbol *patching_rect = S("patching_rect");
    bool opened = false;
    for (kiv_atom_long i = 0; i < lc; i++) {
        void *l = atom_getobj(lv + i);
        const kiv_atom_long in = jpatchline_get_inletnum(l), out = jpatchline_get_outletnum(l);
        void *src = jpatchline_get_box1(l), *dst = jpatchline_get_box2(l);
        // A cord is lined up only if it uses the first inlet or the first outlet. Outlet 1 to
        // inlet 2 is passed over, while outlet 1 to inlet 0 is handled by moving the destination.
        if ((in != 0 && out != 0) || !src || !dst)
            continue;
        const kiv_rect o = pin_rect(src, out, true), n = pin_rect(dst, in, false);
        kiv_rect rs{}, rd{};
        // Both rectangles are read afresh for each cord, since an earlier cord may have moved
        // either box.
        object_attr_get_rect(src, patching_rect, &rs);
        object_attr_get_rect(dst, patching_rect, &rd);
        // The horizontal distance from the inlet's centre to the outlet's centre. With a source at
        // 100 whose outlet is at 5 and 10 wide, and a destination at 60 whose inlet is at 0 and 10
        // wide, it is 110 - 65 = 45.
        const double d = (rs.x + o.x + o.width * 0.5) - (rd.x + n.x + n.width * 0.5);
        // Opened at the first cord that qualifies, so that a selection without one leaves no entry
        // in the history.
        if (!opened) {
            controller_open_command(c, "lineupconnections");
            opened = true;
        }
        kiv_atom mover, anchor;
        // When both numbers are 0 this branch wins, so the source stays and the destination moves,
        // from 60 to 105 in the example above.
        if (in == 0) {
            // A marked box is the anchor of an earlier cord, and moving it would bend that cord
            // again.
            if (jpatcher_box_ismarked(p, dst))
                continue;
            atom_setobj(&anchor, src);
            atom_setobj(&mover, dst);
            rd.x += d;
            jpatcher_box_marktemp(p, 1, &anchor);
            jpatchercontroller_sendsetboxrect(c, 1, &mover, patching_rect, &rd);
        } else {
            if (jpatcher_box_ismarked(p, src))
                continue;
            atom_setobj(&anchor, dst);
            atom_setobj(&mover, src);
            // The distance is taken off here because the source moves instead: 100 - 45 = 55 puts
            // its outlet's centre at 65, over the inlet.
            rs.x -= d;
            jpatcher_box_marktemp(p, 1, &anchor);
            jpatchercontroller_sendsetboxrect(c, 1, &mover, patching_rect, &rs);
        }
    }
    sysmem_freeptr(lv);
    if (opened)
        jpatchercontroller_endtransaction(c);
    jpatcher_box_pop(p);
    return 0;
}

void controller_layer_register(kiv_class *k)
{
    // All the selectors share one handler, which tells them apart by the symbol it is called with.
    for (const Layering &l : kLayering)
        class_addmethod(k, kmeth(m_layer), l.selector, KIV_A_GIMMEBACK, 0);
}
