// Stand-ins for recording the creation and removal of boxes: recreation
// records (box descriptors back to front with their place in the order, then
// the cords), removal by reference, and the steps after a creation. The
// controller's own creating and removing commands replace them.
#include "patcher/controller/controller_creation_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/class_private.h"
#include "patcher/controller/controller_seams.h"
#include "patcher/patcher_private.h"
#include "patcher/undo/undomanager.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}


// A null invocation is skipped, so a caller can pass on whatever a recorder returned, such as the
// null used when there are no cords.
void put(kiv_linklist *list, bool front, kiv_invocation *inv)
{
    if (!inv)
        return;
    if (front)
        linklist_insertindex(list, inv, 0);
    else
        linklist_append(list, inv);
}

// Replays a recorded creation. The first atom holds the flags and each later one a box descriptor,
// so a lone flags atom makes nothing. The begin and clear calls bracket the loop because
// controller_postcreation_seam works on the boxes the patcher collected in between.
void *m_newobjects(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *)
{
    if (ac < 1)
        return nullptr;
    jpatcher_begincreatedobjects(c->patcher);
    for (kiv_atom_long i = 1; i < ac; i++) {
        kiv_atom rv;
        object_method_typed(c->patcher, S("newobject"), 1, av + i, &rv);
    }
    // Adding 512 keeps the replay from recording itself again in the transaction it may be running
    // under.
    controller_postcreation_seam(c, atom_getlong(av) | 512);
    jpatcher_clearcreatedobjects(c->patcher);
    return nullptr;
}

void *m_newlines(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *)
{
    for (kiv_atom_long i = 0; i < ac; i++) {
        kiv_atom rv;
        atom_setobj(&rv, nullptr);
        object_method_typed(c->patcher, S("newpatchline"), 1, av + i, &rv);
    }
    return nullptr;
}

// The atoms are resolved to a complete vector of boxes before the first deletion, so deleting one
// does not disturb the loop.
void *m_removeobjects(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *)
{
    for (void *b : controller_boxes(c, ac, av))
        jpatcher_deleteobj(c->patcher, b);
    return nullptr;
}

} // namespace

void controller_recordrecreation_seam(kiv_jpatchercontroller *c, kiv_linklist *list, bool front,
                                      kiv_atom_long flags, kiv_atom_long ac, kiv_atom *av)
{
    kiv_patcher *p = patcher_cast(c->patcher);
    if (!p || !list)
        return;
    const std::vector<void *> given = controller_boxes(c, ac, av);
    // The set makes repeated boxes count once and leaves the sequence to the patcher's own order,
    // not the caller's.
    const std::unordered_set<void *> set(given.begin(), given.end());
    std::vector<kiv_atom> boxes(1);
    atom_setlong(&boxes[0], flags);
    const std::vector<void *> order = patcher_items(p->boxes);
    // Walking from the last box down means a box's next neighbour, if it is recorded too, is made
    // before the box that names it. With order A, B, C and B and C given, C comes first with
    // orderfront, then B with orderbefore set to C's id.
    for (size_t i = order.size(); i-- > 0;) {
        if (!set.count(order[i]))
            continue;
        kiv_dictionary *d = patcher_wrappedrecord(order[i], S("box"));
        void *rec = nullptr;
        if (!d || dictionary_getdictionary(d, S("box"), &rec) != 0)
            continue;
        if (i + 1 < order.size())
            dictionary_appendsym(static_cast<kiv_dictionary *>(rec), S("orderbefore"), jbox_get_id(order[i + 1]));
        else
            dictionary_appendlong(static_cast<kiv_dictionary *>(rec), S("orderfront"), 1);
        kiv_atom a;
        atom_setobj(&a, d);
        boxes.push_back(a);
    }
    std::vector<kiv_atom> lines;
    // One end in the set is enough, so cords to boxes outside it are kept as well. A cord between
    // two given boxes is still recorded once, since each line is visited once.
    for (void *l : patcher_items(p->lines)) {
        if (!set.count(jpatchline_get_box1(l)) && !set.count(jpatchline_get_box2(l)))
            continue;
        if (kiv_dictionary *d = patcher_wrappedrecord(l, S("patchline"))) {
            dictionary_readonly(d, 1);
            kiv_atom a;
            atom_setobj(&a, d);
            lines.push_back(a);
        }
    }
    // The first atom is the flags, so a size of 1 means no box gave a descriptor. Nothing is put
    // on the list then, not even cords.
    if (boxes.size() < 2)
        return;
    kiv_invocation *mk = controller_invocation(c, "seam_newobjects", kiv_atom_long(boxes.size()), boxes.data());
    kiv_invocation *ln = lines.empty() ? nullptr
                                       : controller_invocation(c, "seam_newlines", kiv_atom_long(lines.size()),
                                                               lines.data());
    // Inserting at index 0 reverses the sequence, so the cords go in first: a list X becomes ln, X
    // and then mk, ln, X. Either way the boxes exist before their cords are made.
    if (front) {
        put(list, true, ln);
        put(list, true, mk);
    } else {
        put(list, false, mk);
        put(list, false, ln);
    }
}

kiv_invocation *controller_recordremoval_seam(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av)
{
    std::vector<kiv_atom> refs;
    for (void *b : controller_boxes(c, ac, av))
        if (kiv_dictionary *r = jpatchercontroller_makereference(c, b)) {
            kiv_atom a;
            atom_setobj(&a, r);
            refs.push_back(a);
        }
    return refs.empty() ? nullptr : controller_invocation(c, "seam_removeobjects", kiv_atom_long(refs.size()),
                                                          refs.data());
}

kiv_atom_long controller_removeboxes_seam(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av)
{
    const std::vector<void *> boxes = controller_boxes(c, ac, av);
    if (boxes.empty())
        return -1;
    std::vector<kiv_atom> atoms(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&atoms[i], boxes[i]);
    const kiv_atom_long n = kiv_atom_long(atoms.size());
    // Recording must come before the deletion, since the descriptors, order and cords are read
    // from the live patcher. The undo step goes to the front of its list so that later removals
    // are undone first; flag 16 has the boxes selected when they return.
    if (controller_recording(c) && c->transaction) {
        if (kiv_invocation *rm = controller_recordremoval_seam(c, n, atoms.data()))
            linklist_append(c->transaction->dolist, rm);
        controller_recordrecreation_seam(c, c->transaction->undolist, true, 16, n, atoms.data());
    }
    for (void *b : boxes)
        jpatcher_deleteobj(c->patcher, b);
    return 0;
}

kiv_atom_long controller_postcreation_seam(kiv_jpatchercontroller *c, kiv_atom_long flags)
{
    kiv_atom_long n = 0;
    kiv_atom *made = nullptr;
    if (jpatcher_getcreatedobjects(c->patcher, &n, &made) != 0 || n < 1 || !made)
        return -1;
    if (c->view && (flags & 16))
        for (kiv_atom_long i = 0; i < n; i++)
            controller_view_select_seam(c->view, atom_getobj(made + i), false);
    if ((flags & 1) && controller_recording(c))
        for (kiv_atom_long i = 0; i < n; i++)
            object_method(atom_getobj(made + i), S("bringtofront"));
    // Shifts the group so its top left corner lands on the paste point, keeping the spacing. Boxes
    // at x 40 and 100 with a paste x of 200 give an offset of 160, hence 200 and 260.
    if (flags & 4) {
        double left = 1e300, top = 1e300, px = 0, py = 0;
        for (kiv_atom_long i = 0; i < n; i++) {
            kiv_rect r{};
            object_attr_get_rect(atom_getobj(made + i), S("patching_rect"), &r);
            left = std::min(left, r.x), top = std::min(top, r.y);
        }
        jpatcher_getpastepoint(c->patcher, &px, &py);
        std::vector<kiv_atom> mv(size_t(n) + 3);
        atom_setsym(&mv[0], S("patching_rect"));
        atom_setfloat(&mv[1], px - left);
        atom_setfloat(&mv[2], py - top);
        std::copy(made, made + n, mv.begin() + 3);
        kiv_atom rv;
        object_method_typed(c->patcher, S("moveboxes"), kiv_atom_long(mv.size()), mv.data(), &rv);
    }
    // Runs after the move so the descriptors hold the final positions. Flag 4 is dropped so that
    // redo does not move the boxes to a paste point again: flags 21 are stored as 17, and
    // m_newobjects replays them as 529.
    if (!(flags & 512) && c->transaction && controller_recording(c)) {
        if (kiv_invocation *rm = controller_recordremoval_seam(c, n, made))
            linklist_insertindex(c->transaction->undolist, rm, 0);
        controller_recordrecreation_seam(c, c->transaction->dolist, false, flags & ~kiv_atom_long(4), n, made);
    }
    sysmem_freeptr(made);
    return 0;
}

// These names must match the strings given to controller_invocation above, since recorded steps
// refer to their handlers by name.
void controller_creation_seams_register(kiv_class *k)
{
    class_addmethod(k, kmeth(m_newobjects), "seam_newobjects", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_newlines), "seam_newlines", KIV_A_GIMMEBACK, 0);
    class_addmethod(k, kmeth(m_removeobjects), "seam_removeobjects", KIV_A_GIMMEBACK, 0);
}
