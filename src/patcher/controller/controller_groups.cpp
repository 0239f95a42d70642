// Undoable box groups (make, delete, add to, take out of), and the undoable
// state other parts own: parameter banks (mappings in controller_mapping.cpp)
// and the dependency messages, which answer -1 until those parts exist.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_shared.h"
#include "kernel/builtin.h"
#include "patcher/controller/controller_seams.h"
#include "patcher/undo/undomanager.h"

#include <algorithm>
#include <vector>

namespace {

// Makes, deletes, extends and shrinks box groups, and records for each change the message that
// repeats it and the one that reverses it. A message arrives in m_group, which resolves its atoms
// to boxes and calls a group function; that one opens a Recording, changes the groups and leaves
// through close(). Undo messages come back to the same class, some through "boxgroup_restore",
// which also puts back a group's place and the order of its members. The parameter banks state is
// recorded the same way, without the group machinery.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}


std::vector<kiv_atom> objects(const std::vector<void *> &boxes)
{
    std::vector<kiv_atom> v(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&v[i], boxes[i]);
    return v;
}

// The boxes of a group, in its order.
std::vector<void *> members_of(void *g)
{
    // Stays empty for a null group or a failed read, which lets callers test the vector instead of
    // the group.
    std::vector<void *> members;
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    if (g && jboxgroup_getboxes(g, &n, &av) == 0)
        for (kiv_atom_long i = 0; i < n; i++)
            members.push_back(atom_getobj(av + i));
    sysmem_freeptr(av);
    return members;
}

// Records do and undo in the open transaction.
void record(kiv_jpatchercontroller *c, const char *dosel, const std::vector<void *> &doboxes, const char *undosel,
            const std::vector<void *> &undoboxes)
{
    if (!c->transaction)
        return;
    // The do message goes to the end and the undo message to the front, so the undo list runs
    // opposite to the do list: after changes A and B it holds undo B, then undo A. Without an open
    // transaction nothing is built.
    linklist_append(c->transaction->dolist, controller_refs_invocation(c, dosel, doboxes));
    linklist_insertindex(c->transaction->undolist, controller_refs_invocation(c, undosel, undoboxes), 0);
}

// Opens the command's transaction when recording; the command then closes
// it (keep) or drops it (failure, nothing committed).
struct Recording {
    // Whether to record is decided once, in the constructor. There is no destructor to end the
    // transaction, so every path out of a command has to return through close().
    kiv_jpatchercontroller *c;
    bool on;
    Recording(kiv_jpatchercontroller *x, const char *key) : c(x), on(controller_recording(x))
    {
        if (on)
            controller_open_table(c, key);
    }
    kiv_atom_long close(kiv_atom_long r)
    {
        // A result other than 0 is passed on as the failure flag of the transaction.
        if (on)
            jpatchercontroller_finishtransaction(c, r != 0);
        // Cleared so that a second close() does not finish a transaction again.
        on = false;
        return r;
    }
};

kiv_atom_long group_create(kiv_jpatchercontroller *c, const std::vector<void *> &boxes)
{
    // A group needs at least two boxes. This is checked before the Recording, so a refused call
    // opens no transaction.
    if (boxes.size() < 2)
        return -1;
    Recording rec(c, "boxgroup_create");
    std::vector<kiv_atom> av = objects(boxes);
    const kiv_err e = jboxgroup_register(jpatcher_get_firstview(c->patcher), c->patcher, kiv_atom_long(av.size()),
                                         av.data());
    // Recorded only after the group exists; on failure close() gets -1 with both lists still
    // untouched.
    if (!e && rec.on)
        record(c, "boxgroup_create", boxes, "boxgroup_delete", boxes);
    return rec.close(e ? -1 : 0);
}

kiv_atom_long group_delete(kiv_jpatchercontroller *c, const std::vector<void *> &boxes)
{
    if (boxes.empty())
        return -1;
    Recording rec(c, "boxgroup_delete");
    // undo makes each deleted group again with all of its members, also
    // when only some of them were named
    for (void *b : boxes)
        while (void *g = jboxgroup_ofbox(static_cast<kiv_jbox *>(b))) {
            // The members have to be read before the deletion below, which takes the group away.
            if (rec.on && c->transaction)
                linklist_insertindex(c->transaction->undolist,
                                     controller_refs_invocation(c, "boxgroup_create", members_of(g)), 0);
            jboxgroup_delete(c->patcher, g);
        }
    // One do message covers all the named boxes, however many groups were deleted.
    if (rec.on && c->transaction)
        linklist_append(c->transaction->dolist, controller_refs_invocation(c, "boxgroup_delete", boxes));
    return rec.close(0);
}

// The one group that holds any of the boxes, or null when none or several do.
void *only_group(const std::vector<void *> &boxes)
{
    // Boxes without a group are passed over, so a list of one grouped and two loose boxes still
    // yields the group. A second, different group makes the choice ambiguous and gives null.
    void *found = nullptr;
    for (void *b : boxes)
        if (void *g = jboxgroup_ofbox(static_cast<kiv_jbox *>(b))) {
            if (found && found != g)
                return nullptr;
            found = g;
        }
    return found;
}

// The named boxes must include a member of the target group, since that is how the group is found.
// Boxes already in a group stay as they are; the loose ones join.
kiv_atom_long group_append(kiv_jpatchercontroller *c, const std::vector<void *> &boxes)
{
    if (boxes.size() < 2)
        return -1;
    Recording rec(c, "boxgroup_append");
    void *g = only_group(boxes);
    if (!g)
        return rec.close(-1);
    std::vector<void *> added;
    for (void *b : boxes)
        if (!jboxgroup_ofbox(static_cast<kiv_jbox *>(b)) && jboxgroup_addbox(g, b) == 0)
            added.push_back(b);
    // The do side names all the boxes, because a replay needs the member to find the group again;
    // undo names only those added. With a in the group and b and c loose, do sends a, b, c and
    // undo removes b and c. If nothing was added, nothing is recorded and the answer is still 0.
    if (!added.empty() && rec.on)
        record(c, "boxgroup_append", boxes, "boxgroup_remove", added);
    return rec.close(0);
}

kiv_atom_long group_remove(kiv_jpatchercontroller *c, const std::vector<void *> &boxes)
{
    if (boxes.empty())
        return -1;
    Recording rec(c, "boxgroup_remove");
    void *group = only_group(boxes);
    // Members and place are taken before any box leaves, as the group may be dissolved by the
    // removal.
    const std::vector<void *> members = members_of(group);
    auto *l = static_cast<kiv_linklist *>(jboxgroup_getlist(c->patcher));
    kiv_atom place;
    // The place counts from 1, so index 2 is stored as 3; 0 stands for no single group.
    atom_setlong(&place, group && l ? linklist_objptr2index(l, group) + 1 : 0);
    bool removed = false;
    for (void *b : boxes)
        if (void *g = jboxgroup_ofbox(static_cast<kiv_jbox *>(b)))
            removed |= jboxgroup_removebox(g, b) == 0;
    // If no box could be taken out, the command fails and its transaction is dropped.
    if (!removed)
        return rec.close(-1);
    // undo gives the group its members back in their order
    if (!members.empty() && rec.on && c->transaction) {
        linklist_append(c->transaction->dolist, controller_refs_invocation(c, "boxgroup_remove", boxes));
        linklist_insertindex(c->transaction->undolist,
                             controller_refs_invocation(c, "boxgroup_restore", members, &place), 0);
    }
    return rec.close(0);
}

// "boxgroup_restore" [place, boxes]: the group at that place of the list (from
// 1) holds the boxes again, in that order; undo of a removal sends it after
// making the boxes again. A group no longer there (dissolved below two
// members) is made anew at its place. Not recorded.
void *m_group_restore(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // Three atoms are the least: the place and two boxes, the smallest group.
    if (ac < 3 || !av || av[0].type != KIV_A_LONG)
        return controller_status(rv, -1);
    // The boxes are resolved anew and keep the order of the message, which becomes the order in
    // the group.
    std::vector<kiv_atom> atoms = objects(controller_boxes(c, ac - 1, av + 1));
    // The place is turned back into an index from 0, so 3 becomes 2. Any result other than 0 is
    // reported as -1.
    return controller_status(
        rv, kiv::boxes::jboxgroup_restore(c->patcher, atom_getlong(av) - 1, kiv_atom_long(atoms.size()), atoms.data()) ==
                    0
                ? 0
                : -1);
}

using GroupCommand = kiv_atom_long (*)(kiv_jpatchercontroller *, const std::vector<void *> &);

// Turns a group function into a message handler: an empty message gives -1 without calling it,
// otherwise the atoms are resolved to boxes first.
template <GroupCommand F>
void *m_group(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    return controller_status(rv, ac < 1 ? -1 : F(c, controller_boxes(c, ac, av)));
}

// ---- other parts' state ----

// "setparameterbanks_state" [state]: the hub's banks state, undoably.
void *m_parameterbanks(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    // The state belongs to a hub that is looked up from the patcher; without one there is nothing
    // to set, and the answer is -1.
    void *hub = param_hub_findforobject(c->patcher);
    if (ac < 1 || !hub)
        return controller_status(rv, -1);
    kiv_symbol *attr = S("parameterbanks_state");
    const bool recording = controller_recording(c);
    if (recording) {
        controller_open_table(c, "parameterbanks_state");
        kiv_atom old;
        // The old state is read before the attribute is set below, since it is what undo sends
        // back.
        atom_setobj(&old, object_attr_getobj(hub, attr));
        if (c->transaction)
            linklist_insertindex(c->transaction->undolist,
                                 controller_invocation(c, "setparameterbanks_state", 1, &old), 0);
    }
    object_attr_setvalueof(hub, attr, 1, av);
    if (recording) {
        if (c->transaction)
            linklist_append(c->transaction->dolist, controller_invocation(c, "setparameterbanks_state", 1, av));
        jpatchercontroller_endtransaction(c);
    }
    return controller_status(rv, 0);
}

// Snapshot commands: a box without a snapshot list (every box, until boxes
// keep them) changes and records nothing.
void *m_snapshot(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    void *box = ac > 0 ? controller_resolve(c, av) : nullptr;
    void *list = box ? controller_snapshotlist_seam(box) : nullptr;
    (void)list;
    return controller_status(rv, 0);
}

// Refuses each message it is registered for with -1 and touches no state.
void *m_nothing(kiv_jpatchercontroller *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *rv)
{
    return controller_status(rv, -1);
}

// Sends the command to the controller as a message, so an exported call runs the same handler as
// any other sender. The result is preset to -1, which also covers a message that sets none.
kiv_atom_long send_group(void *x, const char *selector, kiv_atom_long ac, kiv_atom *av)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c)
        return -1;
    kiv_atom r;
    atom_setlong(&r, -1);
    object_method_typed(c, S(selector), ac, av, &r);
    return atom_getlong(&r);
}

} // namespace

// Records how to rebuild each group that holds one of the boxes, without changing any group. It
// has to run while the boxes are still members and a transaction is open. Only the undo side is
// written, so the do side is up to the caller.
void controller_recordgrouprestore(kiv_jpatchercontroller *c, const std::vector<void *> &boxes)
{
    auto *l = static_cast<kiv_linklist *>(jboxgroup_getlist(c->patcher));
    if (!c->transaction || !l)
        return;
    for (kiv_atom_long i = 0, n = linklist_getsize(l); i < n; i++) {
        const std::vector<void *> members = members_of(linklist_getindex(l, kiv_int32(i)));
        // The end iterator means the group shares no box with the list, so it needs no restore.
        if (std::find_first_of(members.begin(), members.end(), boxes.begin(), boxes.end()) == members.end())
            continue;
        kiv_atom place;
        // The place counts from 1, as "boxgroup_restore" expects: the first group in the list is
        // recorded as 1.
        atom_setlong(&place, i + 1);
        undoable_command_addundo(c->transaction, controller_refs_invocation(c, "boxgroup_restore", members, &place));
    }
}

// For a group made elsewhere: writes the records of a creation without creating anything. Fewer
// than two resolved boxes record nothing, in line with group_create, and so does a controller
// without an open transaction.
void controller_recordgroup(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av)
{
    const std::vector<void *> boxes = controller_boxes(c, ac, av);
    if (boxes.size() >= 2)
        record(c, "boxgroup_create", boxes, "boxgroup_delete", boxes);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_sendboxgroupcreate(void *x, kiv_atom_long ac, kiv_atom *av)
{
    return send_group(x, "boxgroup_create", ac, av);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_sendboxgroupdelete(void *x, kiv_atom_long ac, kiv_atom *av)
{
    return send_group(x, "boxgroup_delete", ac, av);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_sendboxgroupappend(void *x, kiv_atom_long ac, kiv_atom *av)
{
    return send_group(x, "boxgroup_append", ac, av);
}

// Serves both as an exported function and as the registered "boxgroup_remove" method. It calls the
// handler directly, so the controller check here stands in for the one in send_group.
extern "C" KIV_EXPORT void *jpatchercontroller_boxgroup_remove(void *x, kiv_symbol *s, kiv_atom_long ac,
                                                               kiv_atom *av, kiv_atom *rv)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c)
        return controller_status(rv, -1);
    return m_group<group_remove>(c, s, ac, av, rv);
}

// Ignores its arguments and answers -1, like the "removedependency" message.
extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_removedependency(void *, kiv_atom_long)
{
    return -1;
}

void controller_groups_register(kiv_class *k)
{
    class_addmethod(k, kmeth(m_group<group_create>), "boxgroup_create", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_group<group_delete>), "boxgroup_delete", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_group<group_append>), "boxgroup_append", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(jpatchercontroller_boxgroup_remove), "boxgroup_remove", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_group_restore), "boxgroup_restore", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_parameterbanks), "setparameterbanks_state", KIV_A_GIMMEBACK, 0);
    // Adds the mapping messages to the same class, so they are registered together with the
    // groups.
    controller_mapping_register(k);
    for (const char *name : {"addsnapshot", "replacesnapshot", "deletesnapshot", "movesnapshot", "namesnapshot",
                             "autosavesnapshot"})
        class_addmethod(k, kmeth(m_snapshot), name, KIV_A_GIMMEBACK, 0);
    for (const char *name : {"adddependency", "setdependency", "removedependency", "restoredependencies"})
        class_addmethod(k, kmeth(m_nothing), name, KIV_A_GIMMEBACK, 0);
}
