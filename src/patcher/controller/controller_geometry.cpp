// Undoable box rectangles and cord shapes: "setboxrect", "moveboxes",
// "fixwidth", "route", "alignlines", the recording of rectangles and of a
// finished drag, and the steps of dragging a cord.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "patcher/undo/undomanager.h"

#include <vector>

namespace {

// Changes box rectangles and cord midpoints, and writes the state before and after into the
// controller's transaction so the change can be undone and redone. The message handlers share one
// order: ask whether the controller is recording, open a transaction, record the undo side, apply
// the change, record the do side, end the transaction. Boxes and cords are recorded as references
// and looked up again through the controller. The exported functions call a handler, message the
// patcher or the cord, or add to a transaction that the caller has already opened.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// ---- merging of recorded "setboxrect": [attr, flags, ref, x, y, w, h] ----

kiv_atom_long rect_match(kiv_invocation *a, kiv_invocation *b)
{
    if (a->selector != b->selector || a->ac < 3 || b->ac < 3 || atom_getsym(a->av) != atom_getsym(b->av))
        return 0;
    const kiv_atom &ra = a->av[2], &rb = b->av[2];
    return ra.type == KIV_A_OBJ && rb.type == KIV_A_OBJ && jpatcher_samereference(ra.w.o, rb.w.o);
}

// Adds the addresses of the attribute symbol and the resolved box, so separate references to one
// box give the same key: 0x1000 and 0x5000 give 0x6000. Different pairs can reach the same sum, so
// equal keys alone do not prove a match; rect_match compares the parts. The key is 0 when the
// target is no controller or the reference does not resolve.
kiv_atom_long rect_key(kiv_invocation *inv)
{
    auto *c = controller_cast(inv->target);
    if (!c || inv->ac < 3 || inv->av[2].type != KIV_A_OBJ)
        return 0;
    void *box = jpatcher_resolvereference(c->patcher, inv->av[2].w.o);
    kiv_symbol *attr = atom_getsym(inv->av);
    return box && attr ? kiv_atom_long(reinterpret_cast<intptr_t>(attr) + reinterpret_cast<intptr_t>(box)) : 0;
}

// "setboxrect" [attr, 1, reference of box, rect] as an invocation, or null.
kiv_invocation *rect_invocation(kiv_jpatchercontroller *c, kiv_symbol *attr, void *box, const kiv_rect &r)
{
    kiv_dictionary *ref = jpatchercontroller_makereference(c, box);
    if (!ref)
        return nullptr;
    // The layout is the one m_setboxrect reads back: a box at 10, 20 sized 100 by 22 becomes
    // [attr, 1, ref, 10, 20, 100, 22].
    kiv_atom av[7];
    atom_setsym(av, attr);
    atom_setlong(av + 1, 1);
    atom_setobj(av + 2, ref);
    atom_setfloat(av + 3, r.x);
    atom_setfloat(av + 4, r.y);
    atom_setfloat(av + 5, r.width);
    atom_setfloat(av + 6, r.height);
    kiv_invocation *inv = controller_invocation(c, "setboxrect", 7, av);
    // The reference is freed here only when no invocation was made to carry it.
    if (!inv)
        freeobject(ref);
    return inv;
}

// "setattr" ["fontsize", -1, 1, size, reference] as an invocation, or null.
kiv_invocation *fontsize_invocation(kiv_jpatchercontroller *c, void *box, double size)
{
    kiv_dictionary *ref = jpatchercontroller_makereference(c, box);
    if (!ref)
        return nullptr;
    kiv_atom av[5];
    atom_setsym(av, S("fontsize"));
    atom_setlong(av + 1, -1);
    atom_setlong(av + 2, 1);
    atom_setfloat(av + 3, size);
    atom_setobj(av + 4, ref);
    // Same ownership as in rect_invocation: the reference stays with the invocation, or is freed
    // if there is none.
    kiv_invocation *inv = controller_invocation(c, "setattr", 5, av);
    if (!inv)
        freeobject(ref);
    return inv;
}

// A handler's status travels in the returned pointer itself, so it is cast back to an integer and
// never dereferenced.
kiv_atom_long call_result(void *r)
{
    return kiv_atom_long(reinterpret_cast<intptr_t>(r));
}

// Applies the rectangle in one of two ways. With scale set, the font size follows the rectangle
// and the result is 0; otherwise the attribute is set directly, and a missing name or a refused
// value gives -1.
void set_rect(void *box, kiv_symbol *attr, const kiv_rect &r, bool scale, kiv_atom_long *result)
{
    if (scale) {
        jbox_setrect_scalefontsize(static_cast<kiv_jbox *>(box), attr, &r);
        *result = 0;
        return;
    }
    if (!attr || !attr->name[0]) {
        *result = -1;
        return;
    }
    kiv_atom v[4];
    // Each number is cut to single precision before it is stored, so 0.1 is kept as about
    // 0.100000001. The scaling branch above hands over the doubles unchanged.
    atom_setfloat(v, double(float(r.x)));
    atom_setfloat(v + 1, double(float(r.y)));
    atom_setfloat(v + 2, double(float(r.width)));
    atom_setfloat(v + 3, double(float(r.height)));
    *result = object_attr_setvalueof(box, attr, 4, v) == 0 ? 0 : -1;
}

// Bit 0 of the flags makes this a command of its own with an undo record; bit 1 asks for font
// scaling. Flags of 3 do both, while 0 only sets the rectangle and adds a do record to a
// transaction that is already open. A box that does not resolve changes nothing.
void *m_setboxrect(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 7)
        return controller_status(rv, -1);
    kiv_symbol *attr = controller_name(av);
    const kiv_atom_long flags = atom_getlong(av + 1);
    void *box = controller_resolve(c, av + 2);
    const bool recording = controller_recording(c);
    controller_select_replayed(c, box);
    bool opened = false;
    if (recording && (flags & 1)) {
        controller_open_table(c, "setboxrect");
        opened = true;
        // The null list means the undo side. This has to run before set_rect, while the box still
        // has its old rectangle.
        jpatchercontroller_recordboxrects(c, nullptr, attr, 1, av + 2);
    }
    kiv_atom_long result = 0;
    if (box) {
        object_deleteattr(box, S("boxtextinfo"));
        // with bit 0 clear and no transaction open there is nothing to record into
        if (recording && c->transaction) {
            // the received list with the box's reference, in atoms of its own
            kiv_atom copy[7];
            atom_setsym(copy, attr ? attr : S(""));
            // The flags are kept in the record, so a scaled resize is replayed as a scaled one.
            atom_setlong(copy + 1, flags);
            // Starts at 3 because atom 2 is the reference, which is made fresh below.
            for (int i = 3; i < 7; i++)
                atom_setfloat(copy + i, atom_getfloat(av + i));
            if (kiv_dictionary *ref = jpatchercontroller_makereference(c, box)) {
                atom_setobj(copy + 2, ref);
                // Added with rect_match and rect_key, which identify records of the same box and
                // attribute.
                if (kiv_invocation *inv = controller_invocation(c, "setboxrect", 7, copy))
                    undoable_command_addinvocation(c->transaction, c->transaction->dolist, 2, inv, rect_match,
                                                   rect_key);
                else
                    freeobject(ref);
            }
        }
        kiv_rect r{atom_getfloat(av + 3), atom_getfloat(av + 4), atom_getfloat(av + 5), atom_getfloat(av + 6)};
        set_rect(box, attr, r, (flags & 2) != 0, &result);
    }
    // Ends only a transaction opened here; with bit 0 clear the caller's stays open for further
    // steps.
    if (opened)
        jpatchercontroller_endtransaction(c);
    return controller_status(rv, result);
}

bool is_number(const kiv_atom &a)
{
    return a.type == KIV_A_LONG || a.type == KIV_A_FLOAT;
}

// Checks the form and passes the whole message on to the patcher under the same selector. Four
// atoms are the least: attribute, dx, dy and one box, as in [attr, 5, -3, box]. This handler
// records nothing itself.
void *m_moveboxes(kiv_jpatchercontroller *c, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 4 || av[0].type != KIV_A_SYM || !is_number(av[1]) || !is_number(av[2]))
        return controller_status(rv, -1);
    kiv_atom r;
    // Preset to 0, so a patcher method that succeeds without setting a result counts as success.
    atom_setlong(&r, 0);
    kiv_err e = object_method_typed(c->patcher, s, ac, av, &r);
    return controller_status(rv, e ? -1 : atom_getlong(&r));
}

// Answers -1 whatever it is sent, and changes nothing.
void *m_sizeboxes(kiv_jpatchercontroller *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    return controller_status(rv, -1);
}

void send_fixwidth(void *box, const kiv_atom &arg)
{
    // A box without this method is passed over, so a mixed selection can be sent as it is.
    if (!zgetfn(box, S("bfixwidth")))
        return;
    kiv_atom a = arg, r;
    object_method_typed(box, S("bfixwidth"), 1, &a, &r);
}

// The first atom is either the name of a rectangle attribute or a view object. A view decides by
// its presentation attribute which rectangle is recorded, and is itself handed to the boxes. With
// fewer than two atoms there is no box to fix, and the answer is 0.
void *m_fixwidth(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 2)
        return controller_status(rv, 0);
    void *view = nullptr;
    kiv_symbol *attr = controller_name(av);
    if (av[0].type == KIV_A_OBJ && !attr && av[0].w.o && !object_isnogood(av[0].w.o)) {
        view = av[0].w.o;
        attr = object_attr_getlong(view, S("presentation")) ? S("presentation_rect") : S("patching_rect");
    }
    if (!attr)
        return controller_status(rv, -1);
    const bool recording = controller_recording(c);
    std::vector<kiv_atom> boxes;
    // Atoms that do not resolve are dropped here, so the recording and the messages below work on
    // the same list.
    for (kiv_atom_long i = 1; i < ac; i++)
        if (void *b = controller_resolve(c, av + i)) {
            kiv_atom a;
            atom_setobj(&a, b);
            boxes.push_back(a);
        }
    const kiv_int32 n = kiv_int32(boxes.size());
    if (recording) {
        controller_open_command(c, "fixwidth");
        jpatchercontroller_recordboxrects(c, nullptr, attr, n, boxes.data());
    }
    // With a view, each box gets one message naming it. Without one, each box is told to fix its
    // patching rectangle and then, if it is in the presentation, its presentation rectangle as
    // well.
    for (const kiv_atom &b : boxes) {
        kiv_atom arg;
        if (view)
            atom_setobj(&arg, view);
        else
            atom_setsym(&arg, S("patching_rect"));
        send_fixwidth(b.w.o, arg);
        if (!view && object_attr_getlong(b.w.o, S("presentation"))) {
            atom_setsym(&arg, S("presentation_rect"));
            send_fixwidth(b.w.o, arg);
        }
    }
    if (recording) {
        // The do side has to be named, since a null list would put the new rectangles on the undo
        // side.
        jpatchercontroller_recordboxrects(c, controller_list(c, true), attr, n, boxes.data());
        jpatchercontroller_endtransaction(c);
    }
    return controller_status(rv, 0);
}

// "route" and "alignlines": each cord reshapes its midpoints.
void *m_reshape(kiv_jpatchercontroller *c, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // One handler serves both selectors: "route" sends the cords "route", and "alignlines" sends
    // them "lineup". The transaction is opened under the name that is sent, so for "alignlines"
    // that is "lineup".
    kiv_symbol *message = s == S("route") ? S("route") : S("lineup");
    kiv_symbol *midpoints = S("midpoints");
    const bool recording = controller_recording(c);
    if (recording) {
        controller_open_command(c, message->name);
        // Side 0 takes the midpoints before the cords reshape; side 1 below takes the result.
        // Moving either call past the loop would record the wrong shape.
        jpatchercontroller_recordsetattr(c, 0, kiv_int32(ac), av, midpoints);
    }
    for (kiv_atom_long i = 0; i < ac; i++)
        if (void *l = controller_resolve(c, av + i)) {
            kiv_atom r;
            object_method_typed(l, message, 0, nullptr, &r);
        }
    if (recording) {
        jpatchercontroller_recordsetattr(c, 1, kiv_int32(ac), av, midpoints);
        jpatchercontroller_endtransaction(c);
    }
    return controller_status(rv, 0);
}

// A cord of the controller's patcher that the atom names, or null.
void *cord_of(kiv_jpatchercontroller *c, kiv_atom *a)
{
    // Three conditions must hold: the atom resolves, the object is of class jpatchline, and its
    // first box lies in this controller's patcher. A cord without a first box is refused as well.
    void *l = a ? controller_resolve(c, a) : nullptr;
    if (!l || object_classname(l) != S("jpatchline"))
        return nullptr;
    void *b1 = jpatchline_get_box1(l);
    return b1 && jbox_get_patcher(b1) == c->patcher ? l : nullptr;
}

// One side of a cord drag's "midpoints" inside a nested "movelines" transaction.
void record_midpoints(kiv_jpatchercontroller *c, kiv_atom *line, bool dolist)
{
    // Opens and ends its own transaction on each call, so one drag step may pass through here
    // twice.
    controller_open(c, "movelines");
    jpatchercontroller_recordsetattr(c, dolist, 1, line, S("midpoints"));
    jpatchercontroller_endtransaction(c);
}

// A drag step of a cord: the undo side on the first step, the message, the do side.
kiv_atom_long drag_step(void *x, kiv_atom *line, bool first, kiv_symbol *message, kiv_atom_long ac, kiv_atom *av)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    void *l = c ? cord_of(c, line) : nullptr;
    if (!l)
        return -1;
    const bool recording = controller_recording(c);
    if (recording && first)
        record_midpoints(c, line, false);
    kiv_atom r;
    object_method_typed(l, message, ac, av, &r);
    if (recording)
        record_midpoints(c, line, true);
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_sendsetboxrect(void *x, kiv_int32 flags, kiv_atom *box,
                                                                      kiv_symbol *attr, const kiv_rect *r)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !box || !r)
        return -1;
    kiv_atom av[7];
    atom_setsym(av, attr ? attr : S(""));
    atom_setlong(av + 1, flags);
    av[2] = *box;
    atom_setfloat(av + 3, r->x);
    atom_setfloat(av + 4, r->y);
    atom_setfloat(av + 5, r->width);
    atom_setfloat(av + 6, r->height);
    kiv_atom rv;
    // Calls the handler directly with a message built here, so flags mean the same as in
    // "setboxrect": bit 0 records as a command, bit 1 scales the font.
    return call_result(m_setboxrect(c, S("setboxrect"), 7, av, &rv));
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_sendmoveboxes(void *x, kiv_int32 ac, kiv_atom *boxes,
                                                                     kiv_symbol *attr, double dx, double dy)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !attr || ac < 0 || (ac > 0 && !boxes))
        return -1;
    // Three leading atoms hold attribute, dx and dy, so two boxes make a list of five. Zero boxes
    // are allowed and still send the first three.
    std::vector<kiv_atom> av(size_t(ac) + 3);
    atom_setsym(&av[0], attr);
    atom_setfloat(&av[1], dx);
    atom_setfloat(&av[2], dy);
    for (kiv_int32 i = 0; i < ac; i++)
        av[size_t(i) + 3] = boxes[i];
    kiv_atom r;
    // Goes straight to the patcher, not through m_moveboxes. The patcher's result is not passed
    // on: 0 only says that the arguments were usable.
    object_method_typed(c->patcher, S("moveboxes"), kiv_atom_long(av.size()), av.data(), &r);
    return 0;
}

// Records rectangles as they are at the moment of the call, so the caller picks the side by
// timing: before the change for undo, after it for do. A null list means undo.
extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_recordboxrects(void *x, kiv_linklist *list, kiv_symbol *attr,
                                                                      kiv_int32 ac, kiv_atom *boxes)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    kiv_undoable_command *t = c ? c->transaction : nullptr;
    kiv_linklist *into = list ? list : (t ? t->undolist : nullptr);
    // A list from outside the open transaction is refused, because the records are added through
    // that transaction.
    if (!t || !attr || (into != t->dolist && into != t->undolist))
        return -1;
    for (kiv_int32 i = 0; i < ac && boxes; i++) {
        void *b = controller_resolve(c, boxes + i);
        kiv_rect r;
        // A box that does not resolve or lacks the attribute is skipped without failing the call.
        if (!b || object_attr_get_rect(b, attr, &r) != 0)
            continue;
        if (kiv_invocation *inv = rect_invocation(c, attr, b, r))
            undoable_command_addinvocation(t, into, 1, inv, rect_match, rect_key);
    }
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_recordbothrects(void *x, kiv_linklist *list, void *,
                                                                       kiv_atom *box)
{
    // Both rectangles are tried even if the first one fails; 0 needs both to succeed.
    kiv_atom_long a = jpatchercontroller_recordboxrects(x, list, S("patching_rect"), 1, box);
    kiv_atom_long b = jpatchercontroller_recordboxrects(x, list, S("presentation_rect"), 1, box);
    return a == 0 && b == 0 ? 0 : -1;
}

// Meant to be called once the box has changed: the old rectangle and font size come in as
// arguments, while the new ones are read from the box. The transaction must already be open, and
// it is left open.
extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_recordboxgeometry(void *x, void *box, kiv_symbol *attr,
                                                                         const kiv_rect *before, double fontsize)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !c->transaction || !box || !attr || !before)
        return -1;
    kiv_undoable_command *t = c->transaction;
    if (kiv_invocation *u = rect_invocation(c, attr, box, *before))
        undoable_command_addundo(t, u);
    const double now = jbox_get_fontsize(box);
    // A font size of 0 or less means none was given. With 12 passed in and 18 on the box, undo
    // gets 12 and do gets 18; equal sizes record nothing.
    if (fontsize > 0 && fontsize != now) {
        if (kiv_invocation *u = fontsize_invocation(c, box, fontsize))
            undoable_command_addundo(t, u);
        if (kiv_invocation *d = fontsize_invocation(c, box, now))
            linklist_append(t->dolist, d);
    }
    // The rectangle is appended after the font size, so the do list holds them in that order.
    kiv_rect r;
    if (object_attr_get_rect(box, attr, &r) == 0)
        if (kiv_invocation *d = rect_invocation(c, attr, box, r))
            linklist_append(t->dolist, d);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_movesegment(void *x, kiv_atom *line, kiv_int32 first,
                                                                   kiv_int32 segment, double dx, double dy)
{
    kiv_atom av[3];
    atom_setlong(av, segment);
    atom_setfloat(av + 1, dx);
    atom_setfloat(av + 2, dy);
    return drag_step(x, line, first != 0, S("movesegment"), 3, av);
}

// The first-step flag comes before the cord here, the reverse of movesegment; both end in
// drag_step.
extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_offsetmidpoints(void *x, kiv_int32 first, void *,
                                                                       kiv_atom *line, double dx, double dy)
{
    kiv_atom av[2];
    atom_setfloat(av, dx);
    atom_setfloat(av + 1, dy);
    return drag_step(x, line, first != 0, S("offsetmidpoints"), 2, av);
}

// A complete command, not a drag step: both sides go into one transaction that is opened and ended
// here. A cord outside this patcher gives -1 before anything is opened.
extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_removesegment(void *x, kiv_atom *line, kiv_int32 segment)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    void *l = c ? cord_of(c, line) : nullptr;
    if (!l)
        return -1;
    const bool recording = controller_recording(c);
    if (recording) {
        controller_open_table(c, "removesegment");
        jpatchercontroller_recordsetattr(c, 0, 1, line, S("midpoints"));
    }
    kiv_atom a, r;
    atom_setlong(&a, segment);
    object_method_typed(l, S("removesegment"), 1, &a, &r);
    if (recording) {
        jpatchercontroller_recordsetattr(c, 1, 1, line, S("midpoints"));
        jpatchercontroller_endtransaction(c);
    }
    return 0;
}

void controller_geometry_register(kiv_class *k)
{
    class_addmethod(k, kmeth(m_moveboxes), "moveboxes", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_sizeboxes), "sizeboxes", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_setboxrect), "setboxrect", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_fixwidth), "fixwidth", KIV_A_GIMMEBACK, 0);
    // The same handler is registered under two names and tells them apart by the selector it
    // receives.
    class_addmethod(k, kmeth(m_reshape), "alignlines", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_reshape), "route", KIV_A_GIMMEBACK, 0);
}
