// Undoable removal of boxes ("removeobjects") and the records that make them
// again: "newobjects" with each box's saved dictionary and its place in the
// box order, then "newlines" for their cords, so boxes come back before
// their cords. A record is refreshed whenever undo or redo removes the boxes.
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_msgstack.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "patcher/patcher_private.h"
#include "patcher/undo/undomanager.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr kiv_atom_long kSelectFlag = 16; // the boxes made again are selected

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

std::vector<void *> boxes_named(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av)
{
    std::vector<void *> out;
    std::unordered_set<void *> seen;
    kiv_patcher *p = patcher_cast(c->patcher);
    for (kiv_atom_long i = 0; p && i < ac && av; i++) {
        void *b = controller_resolve(c, av + i);
        if (b && !object_isnogood(b) && linklist_objptr2index(p->boxes, b) >= 0 && seen.insert(b).second)
            out.push_back(b);
    }
    return out;
}

void free_atoms(std::vector<kiv_atom> &atoms)
{
    for (kiv_atom &a : atoms)
        if (a.type == KIV_A_OBJ && a.w.o)
            freeobject(a.w.o);
    atoms.clear();
}

// ---- matching a recorded recreation ----

// What names one descriptor: the box id of {"box": ...}, or the two ends of
// {"patchline": ...} as text.
std::string descriptor_key(const kiv_atom &a)
{
    auto *d = reinterpret_cast<kiv_dictionary *>(atom_getobj(&a));
    if (!d || object_isnogood(d))
        return {};
    void *inner = nullptr;
    if (dictionary_getdictionary(d, S("box"), &inner) == 0 && inner) {
        kiv_symbol *id = nullptr;
        dictionary_getsym(static_cast<kiv_dictionary *>(inner), S("id"), &id);
        return id ? id->name : "";
    }
    if (dictionary_getdictionary(d, S("patchline"), &inner) != 0 || !inner)
        return {};
    std::string key;
    for (const char *end : {"source", "destination"}) {
        kiv_atom_long n = 0;
        kiv_atom *v = nullptr;
        if (dictionary_getatoms(static_cast<kiv_dictionary *>(inner), S(end), &n, &v) == 0)
            for (kiv_atom_long i = 0; i < n; i++)
                key += std::string(atom_string(v + i)) + " ";
        key += "|";
    }
    return key;
}

// Two "newobjects" (or "newlines") that make the same boxes (or cords).
kiv_atom_long recreation_match(kiv_invocation *a, kiv_invocation *b)
{
    if (a->selector != b->selector || a->ac != b->ac)
        return 0;
    const kiv_int32 first = a->selector == S("newobjects") ? 1 : 0;
    for (kiv_int32 i = first; i < a->ac; i++) {
        const std::string k = descriptor_key(a->av[i]);
        if (k.empty() || k != descriptor_key(b->av[i]))
            return 0;
    }
    return 1;
}

// "newobjects" [flags, descriptors]: the boxes from the last to the first in
// the patcher's order, each with the box that followed it.
kiv_invocation *boxes_invocation(kiv_jpatchercontroller *c, kiv_atom_long flags, const std::vector<void *> &boxes)
{
    kiv_patcher *p = patcher_cast(c->patcher);
    std::unordered_set<void *> wanted(boxes.begin(), boxes.end());
    const std::vector<void *> order = patcher_items(p->boxes);
    std::vector<kiv_atom> atoms(1);
    atom_setlong(&atoms[0], flags);
    for (size_t i = order.size(); i-- > 0;) {
        if (!wanted.count(order[i]))
            continue;
        kiv_dictionary *entry = patcher_box_entry(order[i]);
        void *record = nullptr;
        if (!entry || dictionary_getdictionary(entry, S("box"), &record) != 0 || !record) {
            if (entry)
                freeobject(entry);
            std::vector<kiv_atom> made(atoms.begin() + 1, atoms.end());
            free_atoms(made);
            return nullptr;
        }
        auto *r = static_cast<kiv_dictionary *>(record);
        if (i + 1 < order.size())
            dictionary_appendsym(r, S("orderbefore"), jbox_get_id(order[i + 1]));
        else
            dictionary_appendlong(r, S("orderfront"), 1);
        kiv_atom a;
        atom_setobj(&a, entry);
        atoms.push_back(a);
    }
    kiv_invocation *inv = controller_invocation(c, "newobjects", kiv_atom_long(atoms.size()), atoms.data());
    if (!inv) {
        std::vector<kiv_atom> made(atoms.begin() + 1, atoms.end());
        free_atoms(made);
    }
    return inv;
}

// "newlines" for every cord with an end among the boxes, oldest first, or
// null when there are none.
kiv_invocation *cords_invocation(kiv_jpatchercontroller *c, std::vector<kiv_atom> &boxes)
{
    kiv_atom_long n = 0;
    kiv_atom *lines = nullptr;
    jpatcher_getlinestouching(c->patcher, kiv_atom_long(boxes.size()), boxes.data(), &n, &lines);
    if (n < 1) {
        sysmem_freeptr(lines);
        return nullptr;
    }
    std::vector<void *> cords;
    for (kiv_atom_long i = n; i-- > 0;)
        cords.push_back(atom_getobj(lines + i));
    sysmem_freeptr(lines);
    return controller_lines_invocation(c, cords);
}

// The recorded invocation on the list that makes the same things, or null.
kiv_invocation *recorded_match(kiv_linklist *list, kiv_invocation *fresh)
{
    for (kiv_int32 i = 0, n = linklist_getsize(list); i < n; i++) {
        auto *inv = static_cast<kiv_invocation *>(linklist_getindex(list, i));
        if (inv && recreation_match(inv, fresh))
            return inv;
    }
    return nullptr;
}

// Records the recreation on the list; a recorded one for the same boxes takes
// the new contents (keeping its flags when keepflags).
kiv_atom_long record_recreation(kiv_jpatchercontroller *c, kiv_undoable_command *t, kiv_linklist *list,
                                kiv_atom_long flags, const std::vector<void *> &boxes, bool keepflags)
{
    if (!t || !list || (list != t->dolist && list != t->undolist) || boxes.empty())
        return -1;
    kiv_invocation *made = boxes_invocation(c, flags, boxes);
    if (!made)
        return -1;
    if (keepflags)
        if (kiv_invocation *old = recorded_match(list, made); old && old->ac > 0)
            made->av[0] = old->av[0];
    std::vector<kiv_atom> atoms(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&atoms[i], boxes[i]);
    kiv_invocation *cords = cords_invocation(c, atoms);
    const bool dolist = list == t->dolist;
    // boxes come back before their cords
    if (dolist) {
        undoable_command_addinvocation(t, list, 2, made, recreation_match, nullptr);
        if (cords)
            undoable_command_addinvocation(t, list, 2, cords, recreation_match, nullptr);
    } else {
        if (cords)
            undoable_command_addinvocation(t, list, 2, cords, recreation_match, nullptr);
        undoable_command_addinvocation(t, list, 2, made, recreation_match, nullptr);
    }
    return 0;
}

kiv_atom_long remove_objects(kiv_jpatchercontroller *c, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return -1;
    bool refresh = true;
    if (av[0].type == KIV_A_LONG || av[0].type == KIV_A_FLOAT) {
        refresh = atom_getlong(av) != 0;
        ac--, av++;
    }
    const std::vector<void *> boxes = boxes_named(c, ac, av);
    const std::string name = controller_tablename(boxes.size() == 1 ? "removeobject" : "removeobjects");
    for (void *b : boxes) {
        void *obj = jbox_get_object(b);
        if (msg_stack_hasobject(b) || (obj && msg_stack_hasobject(obj))) {
            object_error(obj ? obj : b, "%s: object in use by debugger", name.c_str());
            return 0;
        }
    }
    if (boxes.empty())
        return 0;
    std::vector<kiv_atom> atoms(boxes.size());
    for (size_t i = 0; i < boxes.size(); i++)
        atom_setobj(&atoms[i], boxes[i]);
    const kiv_int32 count = kiv_int32(atoms.size());
    const bool recording = controller_recording(c);
    if (recording) {
        controller_open(c, name.c_str());
        if (c->transaction)
            linklist_append(c->transaction->dolist, jpatchercontroller_recordremoval(c, count, atoms.data()));
    }
    kiv_undomanager *m = c->undomanager;
    if (!recording) {
        // undo or redo removes them: what makes them again is taken afresh
        if (kiv_undoable_command *cur = undomanager_current(m); cur && refresh)
            record_recreation(c, cur, m->undoing ? cur->dolist : cur->undolist, kSelectFlag, boxes, true);
    } else if (c->transaction) {
        // undo makes the boxes again first, then puts them back into their groups
        controller_recordgrouprestore(c, boxes);
        if (record_recreation(c, c->transaction, c->transaction->undolist, kSelectFlag, boxes, false) != 0) {
            jpatchercontroller_endtransaction(c);
            return -1;
        }
    }
    kiv_atom r;
    atom_setlong(&r, 0);
    const kiv_err e = object_method_typed(c->patcher, S("remove"), kiv_atom_long(count), atoms.data(), &r);
    if (recording)
        jpatchercontroller_endtransaction(c);
    return e ? -1 : atom_getlong(&r);
}

void *m_removeobjects(kiv_jpatchercontroller *c, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    return controller_status(rv, remove_objects(c, ac, av));
}

} // namespace

extern "C" KIV_EXPORT kiv_invocation *jpatchercontroller_recordremoval(void *x, kiv_int32 ac, kiv_atom *boxes)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || ac < 0 || (ac > 0 && !boxes))
        return nullptr;
    return controller_refs_invocation(c, "removeobjects", boxes_named(c, ac, boxes));
}

extern "C" KIV_EXPORT kiv_atom_long jpatchercontroller_recordrecreation(void *x, kiv_undoable_command *t,
                                                                        kiv_linklist *list, kiv_int32 flags,
                                                                        kiv_int32 ac, kiv_atom *boxes)
{
    kiv_jpatchercontroller *c = controller_cast(x);
    if (!c || ac < 1 || !boxes)
        return -1;
    return record_recreation(c, t, list, flags, boxes_named(c, ac, boxes), false);
}

void controller_remove_register(kiv_class *k)
{
    class_addmethod(k, kmeth(m_removeobjects), "removeobjects", KIV_A_GIMMEBACK, 0);
}
