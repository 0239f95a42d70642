// Undoable creation of boxes and cords: "newobjects" with the steps that
// follow every creation (presentation, selection, order, width, placement,
// clearing overlaps, automatic connection, recording), "newlines",
// "removelines", "completeconnection", and the direct calls that create and
// connect.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "patcher/controller/controller_seams.h"
#include "patcher/cords/cord_private.h"
#include "patcher/patcher_private.h"
#include "patcher/undo/undomanager.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Makes boxes and cords from descriptors and turns each creation into one undo step. m_newobjects
// saves the selection, has the patcher make the boxes, and passes them to controller_postcreation,
// which reads them from the patcher's list of created objects and places, records and joins them
// in a fixed order. Cords are recorded as references for removal and as descriptors for making
// them again. While undo or redo replays a message controller_recording is false, so the same
// methods run without recording or joining again.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Bits that are added together in the first atom of "newobjects": 24 is 8 + 16, fitting the width
// and selecting. They are also passed on with the recorded creation, so a bit must keep its value
// and its meaning for replay.
enum : kiv_atom_long {
    kFront = 1,
    kScroll = 2,
    kPastePoint = 4,
    kFitWidth = 8,
    kSelect = 16,
    kClear = 32,
    kKeepVisible = 64,
    kValue = 128,
    kLocation = 256,
    kNoRecord = 512,
    kAutoConnect = 1024,
    kRecent = 2048,
};

std::vector<kiv_atom> object_atoms(const std::vector<void *> &objs)
{
    std::vector<kiv_atom> v(objs.size());
    for (size_t i = 0; i < objs.size(); i++)
        atom_setobj(&v[i], objs[i]);
    return v;
}

// The pointer can outlive the patcher, so validity is tested as well as null.
bool live_patcher(kiv_jpatchercontroller *c)
{
    return c->patcher && !object_isnogood(c->patcher);
}

// A controller can work without a view; the steps that select, place or scroll are then left out.
bool has_view(kiv_jpatchercontroller *c)
{
    return c->view && !object_isnogood(c->view);
}

// The objects of a list attribute of the view.
std::vector<void *> view_list(void *view, const char *attr)
{
    std::vector<void *> out;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // The attribute is looked up first, so a view without it simply gives an empty list.
    if (!view || !object_attr_get(view, S(attr)) || object_attr_getvalueof(view, S(attr), &ac, &av) != 0)
        return out;
    // Objects that are no longer valid are dropped here, but a caller that keeps the list must
    // test them again before use, as autoconnect does.
    for (kiv_atom_long i = 0; i < ac && av; i++)
        if (av[i].type == KIV_A_OBJ && av[i].w.o && !object_isnogood(av[i].w.o))
            out.push_back(av[i].w.o);
    sysmem_freeptr(av);
    return out;
}

// Boxes have a rectangle for each of the two modes, and moves must go to the one the view shows.
// Without a view it is the patching rectangle.
kiv_symbol *view_rect_attr(void *view)
{
    return view && object_attr_getlong(view, S("presentation")) ? S("presentation_rect") : S("patching_rect");
}

kiv_rect rect_of(void *box, kiv_symbol *attr)
{
    // Zeroed first, so a box whose attribute cannot be read counts as an empty rectangle at the
    // origin.
    kiv_rect r{0, 0, 0, 0};
    object_attr_get_rect(box, attr, &r);
    return r;
}

// The joint bounds of the boxes in one rectangle attribute; false when none.
bool bounds_of(const std::vector<void *> &boxes, kiv_symbol *attr, kiv_rect *out)
{
    double l = 1e10, t = 1e10, r = -1e10, b = -1e10;
    for (void *box : boxes) {
        kiv_rect k;
        if (object_attr_get_rect(box, attr, &k) != 0)
            continue;
        l = std::min(l, k.x), t = std::min(t, k.y);
        r = std::max(r, k.x + k.width), b = std::max(b, k.y + k.height);
    }
    // The limits stay reversed only when no rectangle could be read. A single box of zero width
    // still counts, as left and right are then equal.
    if (r < l)
        return false;
    *out = kiv_rect{l, t, r - l, b - t};
    return true;
}

void move_boxes(kiv_jpatchercontroller *c, const std::vector<void *> &boxes, kiv_symbol *attr, double dx, double dy)
{
    // A zero shift is not sent, so no empty move gets into the transaction.
    if (dx == 0 && dy == 0)
        return;
    std::vector<kiv_atom> av = object_atoms(boxes);
    jpatchercontroller_sendmoveboxes(c, kiv_int32(av.size()), av.data(), attr, dx, dy);
}

// Rectangles that only touch do not intersect: spans 0 to 10 and 10 to 20 fail the test 10 < 10.
bool intersects(const kiv_rect &a, const kiv_rect &b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// ---- recording cords ----

// In recording mode: redo makes the cords again, undo removes them.
void record_newlines(kiv_jpatchercontroller *c, const std::vector<void *> &lines)
{
    if (!c->transaction || lines.empty())
        return;
    // The references and descriptors are made from the cords, so the cords must be joined and in
    // their final place in the order when this is called.
    undoable_command_addundo(c->transaction, controller_refs_invocation(c, "removelines", lines));
    if (kiv_invocation *inv = controller_lines_invocation(c, lines))
        linklist_append(c->transaction->dolist, inv);
}

// Tells the cord's source outlet that its connections changed.
void notify_source(void *box1, kiv_atom_long outletnum)
{
    // Callers may have freed a cord just before, and the box at its end can be gone too.
    if (!box1 || object_isnogood(box1))
        return;
    if (void *o = jbox_getoutlet(static_cast<kiv_jbox *>(box1), outletnum))
        outlet_notify(o);
}

// The cord as joined, recorded in a transaction of its own (or the open one).
void record_connection(kiv_jpatchercontroller *c, void *line, kiv_symbol *name)
{
    // Without recording there is nothing to add, since a replayed change already has its record.
    if (!line || !controller_recording(c))
        return;
    // The name labels the transaction; null and empty names both fall back on "insertobject".
    if (name && name->name[0])
        controller_open_table(c, name->name);
    else
        controller_open_table(c, "insertobject");
    record_newlines(c, {line});
    jpatchercontroller_endtransaction(c);
}

// ---- automatic connection ----

struct Pin {
    kiv_atom_long index = 0;
    kiv_rect r{0, 0, 0, 0};
};

// The pin of the box (placed at r) whose centre is nearest to the point; of
// equal distances the lower number.
Pin nearest_pin(void *box, const kiv_rect &at, bool outlet, double px, double py)
{
    auto *b = static_cast<kiv_jbox *>(box);
    // A box without pins gives pin 0 with an empty rectangle, which places the other box at the
    // corner.
    const kiv_atom_long n = outlet ? jbox_countoutlets(b) : jbox_countinlets(b);
    Pin best;
    double bestd = 0;
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_rect r;
        if (jbox_getinletoutletrect(b, i, &r, nullptr, outlet ? 1 : 0) != 0)
            continue;
        // Pin rectangles are relative to the box, so its position is added. Squared distances are
        // enough for comparing. With centres at x 5 and 45 and the point at x 30 on the same
        // height, 625 against 225 picks the second pin.
        const double dx = at.x + r.x + r.width * 0.5 - px, dy = at.y + r.y + r.height * 0.5 - py;
        const double d = dx * dx + dy * dy;
        if (i == 0 || d < bestd)
            best = Pin{i, r}, bestd = d;
    }
    return best;
}

// An index the box does not have leaves the zero rectangle, so the offset taken from it is 0.
kiv_rect pin_rect(void *box, kiv_atom_long index, bool outlet)
{
    kiv_rect r{0, 0, 0, 0};
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(box), index, &r, nullptr, outlet ? 1 : 0);
    return r;
}

// The new box placed above or below the selected one by the mouse, and joined.
void connect_by_mouse(kiv_jpatchercontroller *c, void *view, void *selected, void *box)
{
    kiv_int32 sx = 0, sy = 0;
    // The mouse position is in screen coordinates and must be converted to the canvas before it
    // can be compared with box rectangles.
    jmouse_getposition_global(&sx, &sy);
    kiv_pt m{0, 0};
    patcherview_screen_to_canvas(view, sx, sy, &m);
    kiv_symbol *attr = view_rect_attr(view);
    const kiv_rect sel = rect_of(selected, attr);
    kiv_rect r = rect_of(box, attr);
    double g = 0;
    {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (object_attr_getvalueof(c->patcher, S("gridsize"), &ac, &av) == 0 && ac >= 2)
            g = atom_getfloat(av + 1);
        sysmem_freeptr(av);
    }
    const double gap = std::min(g, 10.0);
    void *src, *dst;
    kiv_atom_long out, in;
    // In the upper half of the selected box the new box goes above and feeds its nearest inlet; in
    // the lower half it goes below and is fed by the nearest outlet.
    if (m.y < sel.y + sel.height * 0.5) {
        const Pin p = nearest_pin(selected, sel, false, m.x, m.y);
        // A box not yet measured has no height and would otherwise be set too low, over the
        // selected one; 25 stands in for it.
        if (r.height == 0)
            r.height = 25;
        r.y = sel.y - r.height - gap;
        // Puts the two joined pins at the same x. With the selected box at 100, its inlet 40 in
        // and the new box's outlet at offset 0, the new box goes to 140.
        r.x = sel.x + p.r.x - pin_rect(box, 0, true).x;
        src = box, out = 0, dst = selected, in = p.index;
    } else {
        const Pin p = nearest_pin(selected, sel, true, m.x, m.y);
        r.y = sel.y + sel.height + gap;
        r.x = sel.x + p.r.x - pin_rect(box, 0, false).x;
        src = selected, out = p.index, dst = box, in = 0;
    }
    if (object_attr_getlong(view, S("gridsnap")) && g > 0) {
        // Rounds to the nearest grid line by adding half a step away from zero and cutting the
        // remainder. With g = 15, 47 becomes 54.5, less 9.5 is 45; -47 becomes -45 in the same
        // way.
        double y = r.y > 0 ? r.y + g / 2 : r.y - g / 2;
        r.y = y - std::fmod(y, g);
    }
    kiv_atom a;
    atom_setobj(&a, box);
    // The box is moved before it is joined, and both calls record through the controller.
    jpatchercontroller_sendsetboxrect(c, 1, &a, attr, &r);
    jpatchercontroller_connectobjects(c, src, kiv_int32(out), dst, kiv_int32(in), nullptr);
}

// The new box put into the cord: the cord goes, two cords with its colour,
// hidden and disabled state join the box, lined up and spaced evenly.
void splice(kiv_jpatchercontroller *c, void *line, void *box)
{
    void *src = jpatchline_get_box1(line), *dst = jpatchline_get_box2(line);
    // Everything needed from the cord is read now, because "removelines" below frees it and line
    // must not be used after that.
    const kiv_atom_long out = jpatchline_get_outletnum(line), in = jpatchline_get_inletnum(line);
    if (!src || !dst)
        return;
    kiv_symbol *pr = S("patching_rect");
    kiv_rect r = rect_of(box, pr);
    // Halfway between the tops of the two ends, so that the sort in
    // jpatchercontroller_distributethree finds the box between them: tops at 40 and 160 give 100.
    r.y = (rect_of(src, pr).y + rect_of(dst, pr).y) * 0.5;
    kiv_atom a[3];
    atom_setobj(a, box);
    jpatchercontroller_sendsetboxrect(c, 1, a, pr, &r);
    kiv_dictionary *attrs = jpatchline_attrstodictionary(line);
    atom_setobj(a, line);
    kiv_atom rv;
    // Sent as a message and not freed directly, so that the removal is recorded in the same undo
    // step.
    object_method_typed(c, S("removelines"), 1, a, &rv);
    // Both cords are made before the first is recorded; one that could not be made is skipped.
    for (void *l : {jpatcher_connect(c->patcher, src, out, box, 0), jpatcher_connect(c->patcher, box, 0, dst, in)})
        if (l) {
            // The attributes must be on the cord before it is recorded, since redo makes it from
            // the descriptor taken at that moment.
            jpatchline_attrsfromdictionary(l, attrs);
            record_connection(c, l, nullptr);
        }
    if (attrs)
        freeobject(attrs);
    // The array holds source, new box and destination. distributethree may reorder it, so it comes
    // last.
    atom_setobj(a, src);
    atom_setobj(a + 1, box);
    atom_setobj(a + 2, dst);
    jpatchercontroller_lineupconnections(c, nullptr, 2, a);
    jpatchercontroller_distributethree(c, pr, S("distribute_vertically"), nullptr, a);
}

// Joins the first new box to what was selected before the creation.
void autoconnect(kiv_jpatchercontroller *c, void *box, const std::vector<void *> &boxes,
                 const std::vector<void *> &lines)
{
    void *view = has_view(c) ? c->view : nullptr;
    // Only one selected box gives a clear partner, and it must not be the new box itself. It is
    // tested again because it was noted before the creation.
    if (boxes.size() == 1 && boxes[0] != box && !object_isnogood(boxes[0])) {
        void *selected = boxes[0];
        if (view && preferences_getchar(S("autoconnectusesmouseposition"))) {
            connect_by_mouse(c, view, selected, box);
            return;
        }
        // The lower box is fed by the upper one, outlet 0 to inlet 0. Equal heights count as
        // below, so the selected box is then the source.
        const bool below = rect_of(box, S("patching_rect")).y >= rect_of(selected, S("patching_rect")).y;
        jpatchercontroller_connectobjects(c, below ? selected : box, 0, below ? box : selected, 0, nullptr);
    } else if (boxes.empty() && lines.size() == 1 && !object_isnogood(lines[0])) {
        splice(c, lines[0], box);
    }
}

// ---- after a creation ----

using Selection = controller_selection;

// The placement steps of flags 2, 4, 64 and 256 (with a view).
void place(kiv_jpatchercontroller *c, const std::vector<void *> &made, kiv_atom_long flags, bool replaying)
{
    void *view = c->view;
    kiv_symbol *attr = view_rect_attr(view);
    kiv_rect b;
    // The boxes are moved as one group by their joint bounds, which keeps their distances from
    // each other.
    if (!bounds_of(made, attr, &b))
        return;
    const bool restoring = undomanager_isrestoring(c->undomanager) != 0;
    if ((flags & kKeepVisible) && !restoring) {
        kiv_rect vis{0, 0, 0, 0};
        object_method(view, S("getvisiblecanvasrect"), &vis);
        if (c->pasteoffset[0] > vis.x + vis.width - 50 || c->pasteoffset[1] > vis.y + vis.height - 50)
            c->pasteoffset[0] = c->pasteoffset[1] = 15;
        // (a box not yet measured is 0 high: it is seen at its corner)
        const kiv_rect at{b.x, b.y, std::max(b.width, 1.0), std::max(b.height, 1.0)};
        // Boxes that already show even partly are left alone; an empty visible area counts as not
        // showing them.
        if (vis.width <= 0 || vis.height <= 0 || !intersects(at, vis)) {
            // With the visible area starting at x 200, the boxes at 10 and an offset of 15, the
            // shift is 205 and they land at 215.
            const double dx = vis.x - b.x + c->pasteoffset[0], dy = vis.y - b.y + c->pasteoffset[1];
            move_boxes(c, made, attr, dx, dy);
            // The bounds follow each move, because the steps below measure from them and the view
            // finally scrolls to them.
            b.x += dx, b.y += dy;
        }
    }
    if (flags & kPastePoint) {
        kiv_patcher *p = patcher_cast(c->patcher);
        const double dx = p->pastepoint[0] - b.x, dy = p->pastepoint[1] - b.y;
        move_boxes(c, made, attr, dx, dy);
        b.x += dx, b.y += dy;
    }
    // Runs after the paste point, so where both flags are set this position wins.
    if (flags & kLocation) {
        const double dx = c->creationlocation[0] - b.x, dy = c->creationlocation[1] - b.y;
        move_boxes(c, made, attr, dx, dy);
        b.x += dx, b.y += dy;
    }
    // A replay shows what it made even without the scroll flag; while a state is being restored
    // the view stays where it is.
    if (((flags & kScroll) || replaying) && !restoring)
        object_method(view, S("scrollviewtoshow"), &b, reinterpret_cast<void *>(kiv_ptr_int(1)));
}

// Shifts the new boxes right until they overlap no other box; past 500 they
// stay where they are.
void clear_overlaps(kiv_jpatchercontroller *c, const std::vector<void *> &made)
{
    kiv_symbol *pr = S("patching_rect");
    kiv_rect r;
    if (!bounds_of(made, pr, &r))
        return;
    // Widens the group by 3 on each side, so it also ends up 3 clear of its neighbours.
    r.x -= 3, r.y -= 3, r.width += 6, r.height += 6;
    // Remembers the widened left edge, so that the difference at the end is the plain shift of the
    // boxes.
    const double start = r.x;
    std::vector<void *> others;
    for (void *b = jpatcher_get_firstobject(c->patcher); b; b = jbox_get_nextobject(b))
        if (std::find(made.begin(), made.end(), b) == made.end())
            others.push_back(b);
    for (;;) {
        std::vector<void *> hit;
        for (void *b : others)
            if (jbox_intersectsrect(static_cast<kiv_jbox *>(b), pr, &r))
                hit.push_back(b);
        if (hit.empty())
            break;
        kiv_rect h;
        if (!bounds_of(hit, pr, &h))
            break;
        // Jumps to the right edge of all boxes hit, then tests again, since others may stand
        // there. A box at 50 starts as 47; hitting one that spans 40 to 120 puts the edge at 120,
        // and the shift of 73 moves the box to 123.
        r.x = h.x + h.width;
        // The limit is on the total shift, and since nothing has been sent yet, returning leaves
        // the boxes untouched.
        if (r.x - start > 500)
            return;
    }
    move_boxes(c, made, pr, r.x - start, 0);
}

} // namespace

kiv_atom_long controller_postcreation(kiv_jpatchercontroller *c, kiv_atom_long flags,
                                      const controller_selection &selected)
{
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    // The list is filled by the patcher between jpatcher_begincreatedobjects and here, so this
    // must run before it is cleared. -1 means no usable box was made.
    if (jpatcher_getcreatedobjects(c->patcher, &n, &av) != 0 || n < 1)
        return -1;
    std::vector<void *> made;
    for (kiv_atom_long i = 0; i < n; i++)
        if (void *b = atom_getobj(av + i); b && !object_isnogood(b))
            made.push_back(b);
    sysmem_freeptr(av);
    if (made.empty())
        return -1;
    std::vector<kiv_atom> atoms = object_atoms(made);
    const kiv_int32 count = kiv_int32(atoms.size());
    // Not recording is taken as replay: the steps that the record already covers are then left
    // out.
    const bool replaying = !controller_recording(c);
    const bool restoring = undomanager_isrestoring(c->undomanager) != 0;
    void *view = has_view(c) ? c->view : nullptr;
    if (view) {
        // Sent through the controller so that the change belongs to the same transaction as the
        // creation.
        if (!replaying && object_attr_getlong(view, S("presentation"))) {
            kiv_atom v;
            atom_setlong(&v, -1);
            jpatchercontroller_sendsetattr(c, count, atoms.data(), S("presentation"), -1, 1, &v);
        }
        // A locked view gets no selection, and neither does one whose state is being restored.
        if ((flags & kSelect) && !restoring && !object_attr_getlong(view, S("locked")))
            for (void *b : made)
                controller_view_select_seam(view, b, false);
    }
    if (!replaying && (flags & kFront)) {
        kiv_atom r;
        object_method_typed(c->patcher, S("bringtofront"), count, atoms.data(), &r);
    }
    // Done before the placement and the clearing of overlaps, because both measure the boxes. The
    // method is looked up first, as not every box has it.
    if (flags & kFitWidth)
        for (void *b : made)
            if (zgetfn(b, S("bfixwidth"))) {
                kiv_atom a, r;
                atom_setsym(&a, S("patching_rect"));
                object_method_typed(b, S("bfixwidth"), 1, &a, &r);
            }
    if (flags & kRecent)
        for (void *b : made)
            controller_recentobject_seam(c->patcher, object_classname(jbox_get_object(b)));
    // The value goes to the object inside the box, and a box that is its own object is passed
    // over. A value of 0 is not sent.
    if ((flags & kValue) && c->creationvalue != 0)
        for (void *b : made)
            if (void *o = jbox_get_object(b); o && o != b)
                object_method(o, S("int"), reinterpret_cast<void *>(kiv_ptr_int(c->creationvalue)));
    // Without a placement flag a replay still calls place, with no flags, just to scroll to the
    // boxes.
    if (view && (flags & (kScroll | kPastePoint | kKeepVisible | kLocation)))
        place(c, made, flags, replaying);
    else if (view && replaying && !restoring)
        place(c, made, 0, true);
    // Comes after the placement, as overlaps matter only where the boxes finally stand.
    if (flags & kClear)
        clear_overlaps(c, made);
    // recorded before the automatic connection, so that redo makes the boxes
    // before the cords it joins them with
    if (!(flags & kNoRecord) && c->transaction && !replaying) {
        // Undo removes the boxes and redo makes them again. The paste point bit is masked out, so
        // redo does not ask for a move to whatever paste point is set by then.
        undoable_command_addundo(c->transaction, jpatchercontroller_recordremoval(c, count, atoms.data()));
        jpatchercontroller_recordrecreation(c, c->transaction, c->transaction->dolist, kiv_int32(flags & ~kPastePoint),
                                            count, atoms.data());
    }
    // a replayed creation finds its cords in the record: joining again would double them
    if ((flags & kAutoConnect) && !replaying)
        autoconnect(c, made.front(), selected.boxes, selected.lines);
    return 0;
}

controller_selection controller_saveselection(kiv_jpatchercontroller *c, kiv_atom_long flags)
{
    controller_selection selected;
    // Has to be called before the creation, because selecting the new boxes changes what the view
    // reports. Without the flag, a view or recording, both lists stay empty and autoconnect joins
    // nothing.
    if ((flags & kAutoConnect) && has_view(c) && controller_recording(c)) {
        selected.boxes = view_list(c->view, "selectedboxes");
        selected.lines = view_list(c->view, "selectedlines");
    }
    return selected;
}

namespace {

// ---- the messages ----

void *m_newobjects(kiv_jpatchercontroller *c, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (ac < 1 || !av)
        return controller_status(rv, -1);
    // The first atom holds the flags and each further one describes a box.
    const kiv_atom_long flags = atom_getlong(av);
    const Selection selected = controller_saveselection(c, flags);
    const bool recording = controller_recording(c);
    if (recording)
        controller_open_table(c, ac - 1 == 1 ? "insertobject" : "insertobjects");
    if (live_patcher(c)) {
        // Starts the list that controller_postcreation reads after the loop.
        jpatcher_begincreatedobjects(c->patcher);
        kiv_symbol *newobject = S("newobject");
        for (kiv_atom_long i = 1; i < ac; i++) {
            kiv_atom r;
            atom_setobj(&r, nullptr);
            object_method_typed(c->patcher, newobject, 1, av + i, &r);
        }
        controller_postcreation(c, flags, selected);
    } else {
        object_warn(&c->ob, "method %s called on invalid object", s->name);
    }
    kiv_atom_long result = 0;
    // While jpatchercontroller_createobject is at work the list must survive this call, since that
    // function takes the new box from it and clears it itself. The message then answers -1.
    if (!c->creatingobject)
        jpatcher_clearcreatedobjects(c->patcher);
    else
        result = -1;
    if (recording)
        jpatchercontroller_endtransaction(c);
    return controller_status(rv, result);
}

// A cord's place in the saved order of the patcher's cords (0: the oldest),
// or -1 when the patcher has no such cord. The list holds the newest first.
kiv_atom_long cord_place(kiv_patcher *p, void *l)
{
    // The index is turned round: of 5 cords index 0, the newest, has place 4 and index 4 has place
    // 0.
    const kiv_atom_long i = p && p->lines ? linklist_objptr2index(p->lines, l) : -1;
    return i < 0 ? -1 : linklist_getsize(p->lines) - 1 - i;
}

// Moves a cord of the patcher to a place in the saved order (the newest
// when the place is past the others).
void cord_put_in_place(kiv_patcher *p, void *l, kiv_atom_long place)
{
    // A cord already in place is left alone. Otherwise it is taken out of the list without being
    // freed and put back below.
    if (!p || !p->lines || place < 0 || cord_place(p, l) == place || linklist_chuckobject(p->lines, l) != 0)
        return;
    // Counted after the cord is out. With 4 others, place 1 gives index 3, which is place 1 again
    // in the list of 5; a place past the others gives index 0.
    const kiv_atom_long others = linklist_getsize(p->lines);
    linklist_insertindex(p->lines, l, kiv_int32(std::max<kiv_atom_long>(0, others - place)));
}

void *m_newlines(kiv_jpatchercontroller *c, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    const bool recording = controller_recording(c);
    if (recording)
        controller_open_table(c, ac == 1 ? "insertline" : "insertlines");
    kiv_atom_long result = 0;
    std::vector<void *> made;
    if (live_patcher(c)) {
        kiv_symbol *newpatchline = S("newpatchline");
        for (kiv_atom_long i = 0; i < ac; i++) {
            kiv_atom r;
            atom_setobj(&r, nullptr);
            result = object_method_typed(c->patcher, newpatchline, 1, av + i, &r) == 0 ? 0 : -1;
            void *l = atom_getobj(&r);
            if (!l || object_isnogood(l))
                continue;
            // Descriptors made by controller_lines_invocation carry a "place"; a cord without one
            // stays where the patcher put it.
            kiv_atom_long place = -1;
            if (atomisdictionary(av + i) &&
                dictionary_getlong(reinterpret_cast<kiv_dictionary *>(atom_getobj(av + i)), S("place"), &place) == 0)
                cord_put_in_place(patcher_cast(c->patcher), l, place);
            made.push_back(l);
            notify_source(jpatchline_get_box1(l), jpatchline_get_outletnum(l));
        }
    } else {
        object_warn(&c->ob, "method %s called on invalid object", s->name);
    }
    // Shows a user what was made, also on a plain undo or redo, but not while a state is being
    // restored.
    if (has_view(c) && !undomanager_isrestoring(c->undomanager))
        for (void *l : made)
            controller_view_select_seam(c->view, l, true);
    if (recording) {
        // Recorded after all cords are in their places, so that the descriptors store the final
        // order.
        record_newlines(c, made);
        jpatchercontroller_endtransaction(c);
    }
    return controller_status(rv, result);
}

// The cords of the patcher the atoms name.
std::vector<void *> cords_named(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av)
{
    std::vector<void *> out;
    kiv_patcher *p = patcher_cast(c->patcher);
    for (kiv_atom_long i = 0; p && i < ac; i++) {
        void *l = controller_resolve(c, av + i);
        // Only cords in this patcher's own list are taken, and each just once: m_removelines frees
        // what it gets, so a cord named twice would be freed twice.
        if (l && !object_isnogood(l) && linklist_objptr2index(p->lines, l) >= 0 &&
            std::find(out.begin(), out.end(), l) == out.end())
            out.push_back(l);
    }
    return out;
}

void *m_removelines(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    const std::vector<void *> lines = cords_named(c, ac, av);
    const bool recording = controller_recording(c);
    if (recording) {
        controller_open_table(c, ac == 1 ? "removeline" : "removelines");
        if (c->transaction && !lines.empty()) {
            // References and descriptors are made from the living cords, so both records come
            // before the loop that frees them.
            linklist_append(c->transaction->dolist, controller_refs_invocation(c, "removelines", lines));
            undoable_command_addundo(c->transaction, controller_lines_invocation(c, lines));
        }
    }
    for (void *l : lines) {
        // Freeing and notifying run other code, so a later cord is tested again before it is
        // touched.
        if (object_isnogood(l))
            continue;
        // The source end is read while the cord exists, and the outlet is told after the cord is
        // gone, so that it finds the new state.
        const kiv_atom_long out = jpatchline_get_outletnum(l);
        void *box1 = jpatchline_get_box1(l);
        freeobject(l);
        notify_source(box1, out);
    }
    if (recording)
        jpatchercontroller_endtransaction(c);
    return controller_status(rv, 0);
}

void *m_completeconnection(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // The types are checked here because the atoms are handed on as bare pointers and a number.
    if (ac < 3 || !av || av[0].type != KIV_A_OBJ || av[1].type != KIV_A_OBJ || av[2].type != KIV_A_LONG)
        return controller_status(rv, -1);
    void *line = atom_getobj(av), *target = atom_getobj(av + 1);
    if (!line || object_isnogood(line))
        return controller_status(rv, -1);
    const bool recording = controller_recording(c);
    if (recording)
        controller_open_table(c, "connect");
    void *answer = object_method(line, S("completeconnection"), target,
                                 reinterpret_cast<void *>(kiv_ptr_int(atom_getlong(av + 2))));
    const kiv_atom_long result = kiv_atom_long(reinterpret_cast<intptr_t>(answer));
    // 0 means joined. On another answer nothing is recorded, but the transaction opened above is
    // still ended.
    if (result == 0) {
        if (recording)
            record_newlines(c, {line});
        notify_source(jpatchline_get_box1(line), jpatchline_get_outletnum(line));
    }
    if (recording)
        jpatchercontroller_endtransaction(c);
    return controller_status(rv, result);
}

} // namespace

kiv_invocation *controller_refs_invocation(kiv_jpatchercontroller *c, const char *selector,
                                           const std::vector<void *> &objs, const kiv_atom *first)
{
    std::vector<kiv_atom> refs;
    refs.reserve(objs.size() + 1);
    // An optional leading atom is copied in front of the references. If it holds an object, a
    // failure below frees that too, so the caller must not free it again.
    if (first)
        refs.push_back(*first);
    // An object for which no reference can be made is left out, so the message may name fewer than
    // were given.
    for (void *o : objs)
        if (kiv_dictionary *ref = jpatchercontroller_makereference(c, o)) {
            kiv_atom a;
            atom_setobj(&a, ref);
            refs.push_back(a);
        }
    kiv_invocation *inv = controller_invocation(c, selector, kiv_atom_long(refs.size()), refs.data());
    // The references have no owner when the invocation cannot be made, so they are freed here.
    if (!inv)
        for (kiv_atom &a : refs)
            if (a.type == KIV_A_OBJ)
                freeobject(a.w.o);
    return inv;
}

kiv_invocation *controller_lines_invocation(kiv_jpatchercontroller *c, const std::vector<void *> &lines)
{
    // oldest first, each descriptor with its place in the saved order, so
    // that making them again in turn puts each back where it was
    kiv_patcher *p = patcher_cast(c->patcher);
    std::vector<std::pair<kiv_atom_long, void *>> placed;
    // A cord outside the patcher's list gets -1, sorts first and is later given no "place".
    for (void *l : lines)
        placed.push_back({p ? cord_place(p, l) : -1, l});
    std::stable_sort(placed.begin(), placed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<kiv_atom> in(placed.size()), out(placed.size());
    for (size_t i = 0; i < placed.size(); i++)
        atom_setobj(&in[i], placed[i].second);
    // out runs parallel to the sorted list, so out[i] describes the cord in placed[i].
    if (jpatcher_linestodictionaries(c->patcher, kiv_atom_long(in.size()), in.data(), out.data()) != 0)
        return nullptr;
    std::vector<kiv_atom> made;
    for (size_t i = 0; i < out.size(); i++)
        if (auto *d = static_cast<kiv_dictionary *>(atom_getobj(&out[i]))) {
            if (placed[i].first >= 0) {
                // The descriptor is opened for writing just for this entry and closed again.
                dictionary_readonly(d, 0);
                dictionary_appendlong(d, S("place"), placed[i].first);
                dictionary_readonly(d, 1);
            }
            made.push_back(out[i]);
        }
    // With cords 0 to 4 and 1 and 3 removed, making 1 first gives 0, 1, 2, 4, and then place 3
    // fits between 2 and 4. In the other order the first place would be counted in a list still
    // lacking an older cord.
    kiv_invocation *inv = controller_invocation(c, "newlines", kiv_atom_long(made.size()), made.data());
    if (!inv)
        for (kiv_atom &a : made)
            freeobject(a.w.o);
    return inv;
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_sendnewobjects(void *x, kiv_int32 flags, void *,
                                                                      kiv_atom *descriptor)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || !descriptor)
        return -1;
    kiv_atom av[2], r;
    atom_setlong(av, flags);
    av[1] = *descriptor;
    // Preset to 0, so the answer is defined even when the method does not write it.
    atom_setlong(&r, 0);
    object_method_typed(c, S("newobjects"), 2, av, &r);
    return atom_getlong(&r);
}

extern "C" KIV_EXPORT void *jpatchercontroller_createobject(void *x, kiv_dictionary *box, kiv_int32 flags)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    // box stays the caller's on every path, including this one.
    if (!c || !box || !live_patcher(c))
        return nullptr;
    // The patcher's "newobject" expects the box description under the key "box", so it is wrapped
    // for the length of the call.
    kiv_dictionary *wrapper = dictionary_new();
    if (!wrapper)
        return nullptr;
    kiv_symbol *key = S("box");
    dictionary_appenddictionary(wrapper, key, box);
    // The former value is kept and put back, so that a call made within another one does not end
    // the outer one's state.
    const unsigned char was = c->creatingobject;
    c->creatingobject = 1;
    kiv_atom a;
    atom_setobj(&a, wrapper);
    jpatchercontroller_sendnewobjects(c, flags, nullptr, &a);
    void *made = nullptr;
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    // Only the first created object is returned; null means that none was made.
    if (jpatcher_getcreatedobjects(c->patcher, &n, &av) == 0 && n > 0)
        made = atom_getobj(av);
    sysmem_freeptr(av);
    c->creatingobject = was;
    // m_newobjects left the list in place, so it is cleared here once the box has been taken from
    // it.
    jpatcher_clearcreatedobjects(c->patcher);
    dictionary_chuckentry(wrapper, key); // the caller's dictionary stays the caller's
    freeobject(wrapper);
    return made;
}

extern "C" KIV_EXPORT void *jpatchercontroller_connectboxes(void *patcher, void *src, kiv_int32 outlet, void *dst,
                                                            kiv_int32 inlet)
{
    // Joins without recording; jpatchercontroller_connectobjects is the call that adds the undo
    // record.
    return jpatcher_connect(patcher, src, outlet, dst, inlet);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_connectobjects(void *x, void *src, kiv_int32 outlet, void *dst,
                                                                      kiv_int32 inlet, kiv_symbol *name)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    // A connection that exists already is not doubled or recorded again. The function returns 0 on
    // every path, so a caller cannot tell from it whether a cord was made.
    if (!c || !live_patcher(c) || jpatcher_findline(c->patcher, src, outlet, dst, inlet))
        return 0;
    // The new cord is looked up by its ends for the record, and only after the join has succeeded.
    if (jpatchercontroller_connectboxes(c->patcher, src, outlet, dst, inlet))
        record_connection(c, jpatcher_findline(c->patcher, src, outlet, dst, inlet), name);
    return 0;
}

void controller_create_register(kiv_class *k)
{
    class_addmethod(k, kmeth(m_newobjects), "newobjects", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_newlines), "newlines", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_removelines), "removelines", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_completeconnection), "completeconnection", KIV_A_GIMMEBACK, 0);
    // These two take plain C arguments instead of atoms, unlike the four messages above.
    class_addmethod(k, kmeth(jpatchercontroller_createobject), "createobject", KIV_A_CANT, 0);
    class_addmethod(k, kmeth(jpatchercontroller_connectobjects), "connectobjects", KIV_A_CANT, 0);
}
