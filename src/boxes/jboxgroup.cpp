// Box groups ("jboxgroup"): boxes of one patcher tied together, kept in the
// patcher's group list, saved under "boxgroups" and read back. A group hears
// its members and its views, keeps one frame per view (made through the
// views' seam) and goes when fewer than two members remain.
#include "boxes/box_private.h"
#include "boxes/box_seams.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/attr_table.h"
#include "patcher/patcher_geometry.h"
#include "patcher/patcher_shared.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace kiv::boxes;

namespace {

// A view the group is attached to, and its frame there (null until made).
struct ViewFrame {
    // The address alone does not identify a view: live_view asks object_islive with the address
    // and the serial together, so an entry whose view has gone matches nothing, even when its
    // address turns up again.
    void *view;
    uint64_t serial;
    void *frame;
};

// A kernel object made by object_alloc, so the vector is held by pointer: jboxgroup_new makes it
// and group_free deletes it. A group made without boxes gets neither list, which is why the
// methods test boxes and components before using them.
struct Group {
    kiv_object ob;
    kiv_atom_long index; // 1-based place in the patcher's list
    kiv_linklist *boxes; // members, not owned
    // the frames, one per view; deleted by the group, never by a kernel list
    std::vector<ViewFrame> *components;
    // Until then group_patcher falls back on the patcher of the first member.
    void *patcher; // set when registered
};

// Null until jboxgroup_classinit has registered the class; while it is null no group can be made
// and group_cast accepts nothing.
kiv_class *g_class = nullptr;

kiv_symbol *list_key()
{
    static kiv_symbol *s = gensym("##jboxgrouplist##");
    return s;
}

// Finds the patcher's list of groups in its obex, and makes and stores one on request. Null comes
// back for a missing or bad patcher, and for a patcher without groups when make is false, so
// callers that only read leave the patcher unchanged.
kiv_linklist *group_list(void *patcher, bool make)
{
    void *l = nullptr;
    if (!patcher || object_isnogood(patcher))
        return nullptr;
    if (object_obex_lookup(patcher, list_key(), &l) == 0 && l)
        return static_cast<kiv_linklist *>(l);
    if (!make)
        return nullptr;
    kiv_linklist *nl = linklist_new();
    // A list that could not be stored would be reachable by nobody, so it is freed and the caller
    // sees a failure.
    if (nl && object_obex_store(patcher, list_key(), nl) != 0) {
        freeobject(nl);
        return nullptr;
    }
    return nl;
}

// A copy of the member list in its order, empty for a group without one. Callers can detach boxes
// or change the list while they walk the copy.
std::vector<void *> members(Group *g)
{
    std::vector<void *> v;
    for (kiv_atom_long i = 0, n = g->boxes ? linklist_getsize(g->boxes) : 0; i < n; i++)
        v.push_back(linklist_getindex(g->boxes, kiv_int32(i)));
    return v;
}

// Hands the members out as a new array of object atoms, which belongs to the caller. An empty
// group is an error; without both outputs the call only tests that there are members. With three
// members *ac becomes 3 and *av points at three atoms.
kiv_err out_boxes(Group *g, kiv_atom_long *ac, kiv_atom **av)
{
    std::vector<void *> m = members(g);
    // Cleared before the first return, so after any error the caller finds a count of 0 and a null
    // array.
    if (ac)
        *ac = 0;
    if (av)
        *av = nullptr;
    if (m.empty())
        return KIV_ERR_GENERIC;
    if (!ac || !av)
        return 0;
    auto *a = static_cast<kiv_atom *>(sysmem_newptr(kiv_atom_long(m.size() * sizeof(kiv_atom))));
    if (!a)
        return KIV_ERR_OUT_OF_MEM;
    for (size_t i = 0; i < m.size(); i++)
        atom_setobj(a + i, m[i]);
    *ac = kiv_atom_long(m.size());
    *av = a;
    return 0;
}

bool live_view(const ViewFrame &f)
{
    return f.view && object_islive(f.view, f.serial);
}

// The entry of a live view the group is attached to, or null. The pointer goes into the vector, so
// it holds only until an entry is added or erased; callers look the entry up again after work that
// may change it.
ViewFrame *entry_for(Group *g, void *view)
{
    if (!g->components || !view)
        return nullptr;
    for (ViewFrame &f : *g->components)
        if (f.view == view && live_view(f))
            return &f;
    return nullptr;
}

// The patcher given at registration while it is still good, else the one the first member sits in.
// With neither there is no patcher, and callers must cope with null.
void *group_patcher(Group *g)
{
    if (g->patcher && !object_isnogood(g->patcher))
        return g->patcher;
    std::vector<void *> m = members(g);
    return m.empty() || object_isnogood(m.front()) ? nullptr : box_patcher(static_cast<kiv_jbox *>(m.front()));
}

// A null pointer, or one patcher_cast refuses, counts as going too. drop_member then leaves the
// group in place and does not touch a patcher it cannot reach.
bool patcher_going(void *p)
{
    kiv_patcher *k = p ? patcher_cast(p) : nullptr;
    return !k || k->freeing;
}

std::vector<kiv_atom> member_atoms(Group *g)
{
    std::vector<void *> m = members(g);
    std::vector<kiv_atom> a(m.size());
    for (size_t i = 0; i < m.size(); i++)
        atom_setobj(&a[i], m[i]);
    return a;
}

// The frame of the view round the members: made once they cover an area,
// else handed the members; shown while the view is unlocked.
void update_component(Group *g, void *view)
{
    // Null for a view the group is not attached to or one that has gone, so callers may pass any
    // view.
    ViewFrame *f = entry_for(g, view);
    if (!f)
        return;
    GroupFrames &frames = group_frames();
    std::vector<kiv_atom> av = member_atoms(g);
    const auto n = kiv_atom_long(av.size());
    if (f->frame) {
        frames.set_boxes(f->frame, n, av.data());
    } else if (void *p = group_patcher(g); p && n > 0) {
        // Members with no area yet, say 120 wide and 0 high, get no frame now; the entry keeps its
        // null and the next update tries again.
        kiv_rect r{0, 0, 0, 0};
        if (patcherview_getcontentsrect(p, view, n, av.data(), &r) == 0 && r.width > 0 && r.height > 0)
            f->frame = frames.make(view, g, n, av.data());
    }
    // A frame may be made or handed its members while the view is locked, but it is not shown
    // then; the "locked" change in group_notify brings it up later.
    if (f->frame && !patcherview_get_locked(view))
        frames.show(f->frame);
}

// Refreshes the frame in each live view. The views are copied out first, so no iterator into
// components is held while the seam runs, and update_component looks each one up again.
void update_all(Group *g)
{
    if (!g->components)
        return;
    std::vector<void *> views;
    for (const ViewFrame &f : *g->components)
        if (live_view(f))
            views.push_back(f.view);
    for (void *v : views)
        update_component(g, v);
}

// Selection belongs to a view, so the same group can be raised in one view and not in another. One
// selected member is enough.
bool member_selected(Group *g, void *view)
{
    for (void *b : members(g))
        if (box_views().box_selected(view, b))
            return true;
    return false;
}

// Attaches the group to one view and brings its frame up to date. Objects that are not of class
// "patcherview" are ignored, and so are groups without a component list.
void attach_view(Group *g, void *view)
{
    static kiv_symbol *const patcherview = gensym("patcherview");
    if (!g->components || !view || object_isnogood(view) || !object_classname_compare(view, patcherview))
        return;
    // Attached once per view: a second call for the same view skips this part and only refreshes
    // the frame.
    if (!entry_for(g, view)) {
        if (object_attach_byptr(g, view) != 0)
            return;
        // The entry must exist before update_component runs, since that finds the view through it
        // and stores the new frame in it.
        g->components->push_back({view, object_serial(view), nullptr});
    }
    update_component(g, view);
    // Looked up after the update because the frame may have been made just now. Its layer flag
    // starts from the current selection, as no selection message need follow.
    if (ViewFrame *f = entry_for(g, view); f && f->frame)
        group_frames().set_layer_flag(f->frame, member_selected(g, view));
}

// The patcher views a new group is attached to: every view of its patcher.
void attach_views(Group *g, void *patcher)
{
    // Collected first, so that attaching does not run over the patcher's own list of views.
    std::vector<void *> views;
    kiv_linklist *l = jpatcher_viewlist(patcher);
    for (kiv_atom_long i = 0, n = l ? linklist_getsize(l) : 0; i < n; i++)
        views.push_back(linklist_getindex(l, kiv_int32(i)));
    for (void *v : views)
        attach_view(g, v);
}

void renumber(kiv_linklist *l);

// Takes the group out of its patcher's list, which frees it.
void dissolve(Group *g)
{
    void *p = group_patcher(g);
    kiv_linklist *l = group_list(p, false);
    // A group that is not in the list is left as it is: it is neither freed nor are the others
    // renumbered.
    if (l && linklist_objptr2index(l, g) >= 0) {
        // The order matters: renumber reads each group in the list, so this one must be out before
        // it is freed and numbering comes last. When the second of three groups goes, the third
        // gets index 2.
        linklist_chuckobject(l, g);
        freeobject(g);
        renumber(l);
    }
}

// Removing one box: the frames follow; fewer than two members end the group
// (not while its patcher is being freed). True when the group is gone.
bool drop_member(Group *g, void *box)
{
    // Detached before it leaves the list, so group_notify hears no more from a box that is no
    // longer a member.
    object_detach_byptr(g, box);
    linklist_chuckobject(g->boxes, box);
    void *p = group_patcher(g);
    // While the patcher is being freed the group stays in its list, even with one member or none,
    // so the list does not change under the patcher's own clearing up.
    if (patcher_going(p))
        return false;
    // From three members to two the group lives on and its frames shrink to fit; from two to one
    // it is dissolved. After that g may be freed memory, so a caller must not touch it again.
    if (linklist_getsize(g->boxes) >= 2) {
        update_all(g);
        return false;
    }
    dissolve(g);
    return true;
}

// Takes the messages of both kinds of object the group is attached to. Members are tested first,
// and the rest of the method handles views alone.
void *group_notify(Group *g, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    static kiv_symbol *const moved = gensym("moved_or_resized"), *const selected = gensym("selectedboxes"),
                             *const locked = gensym("locked");
    const bool member = g->boxes && linklist_objptr2index(g->boxes, sender) >= 0;
    if (member) {
        // drop_member may free g, so nothing of the group is read after it and the branch leaves
        // at once. For a move, data names the view concerned, and only the frame there is updated.
        if (msg == bsym().free)
            drop_member(g, sender);
        else if (msg == moved && data && entry_for(g, data))
            update_component(g, data);
        return nullptr;
    }
    ViewFrame *f = entry_for(g, sender);
    if (!f)
        return nullptr;
    if (msg == bsym().free) {
        // the view goes: so does its frame
        void *frame = f->frame;
        // The entry goes before the frame is destroyed, so the frame's "componentnotify" finds
        // nothing to clear. Erasing leaves f dangling, which is why the frame pointer was copied
        // out above.
        std::erase_if(*g->components, [sender](const ViewFrame &e) { return e.view == sender; });
        group_frames().destroy(frame);
        return nullptr;
    }
    if (msg != bsym().attr_modified)
        return nullptr;
    kiv_symbol *name = kiv::attrs::attr_name(data);
    if (name == selected) {
        if (patcherview_get_locked(sender))
            return nullptr; // (the lock took the frame away)
        // A selected member first brings the frame up to date, which may make it; the entry is
        // then read again so that a new frame gets its flag too. With no member selected the flag
        // is just taken away.
        const bool raised = member_selected(g, sender);
        if (raised)
            update_component(g, sender);
        if (ViewFrame *e = entry_for(g, sender); e && e->frame)
            group_frames().set_layer_flag(e->frame, raised);
    } else if (name == locked) {
        // Without a frame this is a chance to make one. With a frame, locking fades it out and
        // unlocking updates and shows it.
        if (!f->frame)
            update_component(g, sender);
        else if (patcherview_get_locked(sender))
            group_frames().fade_out_and_remove(f->frame);
        else
            update_component(g, sender);
    } else if (name == bsym().presentation) {
        // Boxes have a rectangle of their own for presentation, so the frame must be fitted again
        // when the view switches.
        update_component(g, sender);
    }
    return nullptr;
}

// "componentnotify" "free": the frame is being deleted elsewhere.
void *group_componentnotify(Group *g, kiv_symbol *msg, void *component)
{
    // Only the frame pointer is cleared. The entry stays, so the group is still attached to the
    // view and the next update can make another frame there.
    if (msg == bsym().free && g->components)
        for (ViewFrame &f : *g->components)
            if (f.frame == component)
                f.frame = nullptr;
    return nullptr;
}

// The kernel method form of out_boxes. The error code is dropped, so a caller tells an empty group
// by the count of 0.
void *group_getboxes(Group *g, kiv_atom_long *ac, kiv_atom **av)
{
    out_boxes(g, ac, av);
    return nullptr;
}

void *group_getindex(Group *g)
{
    return reinterpret_cast<void *>(kiv_ptr_int(g->index));
}

// The class's free function: detaches from the members still good, frees the member list, then
// lets go of views and frames.
void group_free(Group *g)
{
    for (void *b : members(g))
        if (b && !object_isnogood(b))
            object_detach_byptr(g, b);
    if (g->boxes)
        freeobject(g->boxes);
    g->boxes = nullptr;
    // taken out first: each frame tells the group of its end
    std::vector<ViewFrame> *frames = g->components;
    g->components = nullptr;
    if (frames) {
        for (const ViewFrame &f : *frames) {
            // Only detaching depends on the view being alive; the frame belongs to the group and
            // is destroyed either way.
            if (live_view(f))
                object_detach_byptr(g, f.view);
            group_frames().destroy(f.frame);
        }
        delete frames;
    }
}

// Repaints the frames already made; views that have none yet are passed over.
void repaint_frames(Group *g)
{
    if (g->components)
        for (const ViewFrame &f : *g->components)
            if (f.frame)
                group_frames().repaint(f.frame);
}

// Gives each group its place plus one as index, so the first group is 1, and repaints its frames.
// It must follow each change of the list's order or length.
void renumber(kiv_linklist *l)
{
    for (kiv_atom_long i = 0, n = linklist_getsize(l); i < n; i++)
        if (auto *g = static_cast<Group *>(linklist_getindex(l, kiv_int32(i)))) {
            g->index = i + 1;
            repaint_frames(g);
        }
}

// A checked cast: the class must be exactly this one, so null, foreign objects and calls before
// class registration give null.
Group *group_cast(void *x)
{
    return x && g_class && object_class(x) == g_class ? static_cast<Group *>(x) : nullptr;
}

// Makes the group and puts it at place (from 0; past the end: last).
Group *register_at(void *view, void *patcher, kiv_atom_long place, kiv_atom_long ac, kiv_atom *av)
{
    if (!patcher || object_isnogood(patcher) || ac < 1 || !av)
        return nullptr;
    kiv_linklist *l = group_list(patcher, true);
    auto *g = l ? static_cast<Group *>(jboxgroup_new(ac, av)) : nullptr;
    if (!g)
        return nullptr;
    g->patcher = patcher;
    // Place 1 in a list of three puts the group second and moves the old second and third to
    // indexes 3 and 4. Place -1, or 3 and above, appends it.
    if (place >= 0 && place < linklist_getsize(l))
        linklist_insertindex(l, g, place);
    else
        linklist_append(l, g);
    // Numbered before the views are attached, so a frame made there belongs to a group that has
    // its index already.
    renumber(l);
    // The view passed in only decides whether to attach at all; the group is then attached to each
    // view of the patcher, not just to this one.
    if (view && !object_isnogood(view))
        attach_views(g, patcher);
    return g;
}

} // namespace

// The class's constructor as well as the call that register_at uses. It neither puts the group in
// a patcher's list nor demands two members; callers see to both.
extern "C" KIV_EXPORT void *jboxgroup_new(kiv_atom_long ac, kiv_atom *av)
{
    if (!g_class)
        return nullptr;
    auto *g = static_cast<Group *>(object_alloc(g_class));
    if (!g || ac < 1 || !av)
        return g;
    g->boxes = linklist_new();
    g->components = new std::vector<ViewFrame>;
    // The boxes belong to their patcher, so clearing or freeing this list must not free them.
    if (g->boxes)
        linklist_flags(g->boxes, KIV_LL_NOFREE);
    for (kiv_atom_long i = 0; g->boxes && i < ac; i++) {
        void *b = av[i].type == KIV_A_OBJ ? av[i].w.o : nullptr;
        // Atoms that hold no good object are skipped, so the group can end up with fewer members
        // than ac.
        if (!b || object_isnogood(b))
            continue;
        linklist_append(g->boxes, b);
        object_attach_byptr_register(g, b, bsym().box);
    }
    return g;
}

extern "C" KIV_EXPORT kiv_err jboxgroup_register(void *view, void *patcher, kiv_atom_long ac, kiv_atom *av)
{
    return register_at(view, patcher, -1, ac, av) ? 0 : KIV_ERR_GENERIC;
}

extern "C" KIV_EXPORT void jboxgroup_attachview(void *group, void *view)
{
    if (Group *g = group_cast(group))
        attach_view(g, view);
}

// Gives a view frames for the groups its patcher already has, by attaching each of them. The
// groups are copied out of the list first.
extern "C" KIV_EXPORT void jboxgroup_attachviewall(void *view)
{
    void *p = view && !object_isnogood(view) ? patcherview_get_patcher(view) : nullptr;
    kiv_linklist *l = group_list(p, false);
    std::vector<void *> groups;
    for (kiv_atom_long i = 0, n = l ? linklist_getsize(l) : 0; i < n; i++)
        groups.push_back(linklist_getindex(l, kiv_int32(i)));
    for (void *g : groups)
        jboxgroup_attachview(g, view);
}

// Lists the groups that hold at least one of the given boxes, each group once and the last group
// first. If groups 1 and 3 match, the result is 3, 1. The view serves only to find the patcher.
extern "C" KIV_EXPORT void *jboxgroup_getgroupsforboxes(void *view, kiv_atom_long ac, kiv_atom *av)
{
    void *p = view && !object_isnogood(view) ? patcherview_get_patcher(view) : nullptr;
    kiv_linklist *l = group_list(p, false);
    if (!l || ac < 1 || !av)
        return nullptr;
    kiv_linklist *found = nullptr;
    for (kiv_atom_long i = linklist_getsize(l) - 1; i >= 0; i--) {
        auto *g = static_cast<Group *>(linklist_getindex(l, kiv_int32(i)));
        if (!g || !g->boxes)
            continue;
        bool holds = false;
        for (kiv_atom_long j = 0; j < ac && !holds; j++)
            holds = av[j].type == KIV_A_OBJ && linklist_objptr2index(g->boxes, av[j].w.o) >= 0;
        if (!holds)
            continue;
        // Made at the first match, so null means that no group matched. The list only refers to
        // the groups: it is the caller's to free, and freeing it must leave them alive.
        if (!found && (found = linklist_new()))
            linklist_flags(found, KIV_LL_NOFREE);
        if (found)
            linklist_append(found, g);
    }
    return found;
}

// The patcher's own list, not a copy, so the caller must not free it; null when the patcher has no
// list yet.
extern "C" KIV_EXPORT void *jboxgroup_getlist(void *patcher)
{
    return group_list(patcher, false);
}

extern "C" KIV_EXPORT kiv_err jboxgroup_getboxes(void *group, kiv_atom_long *ac, kiv_atom **av)
{
    if (!group || object_class(group) != g_class)
        return KIV_ERR_GENERIC;
    return out_boxes(static_cast<Group *>(group), ac, av);
}

// Searches from the end, so the last group holding the box is the one reported. The array holds
// all its members, b included; without outputs the call only answers whether b is in a group.
extern "C" KIV_EXPORT kiv_err jboxgroup_getgroupforbox(kiv_jbox *b, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_linklist *l = b ? group_list(box_patcher(b), false) : nullptr;
    for (kiv_atom_long i = l ? linklist_getsize(l) - 1 : -1; i >= 0; i--) {
        auto *g = static_cast<Group *>(linklist_getindex(l, kiv_int32(i)));
        if (g && g->boxes && linklist_objptr2index(g->boxes, b) >= 0) {
            if (ac && av)
                out_boxes(g, ac, av);
            return 0;
        }
    }
    return KIV_ERR_GENERIC;
}

// Writes "boxgroups" as an array of dictionaries, each with a "boxes" array of member ids. Ids are
// saved because pointers mean nothing after reloading.
extern "C" KIV_EXPORT kiv_err jboxgroup_savegroups(kiv_dictionary *d, void *grouplist)
{
    if (!d || !grouplist)
        return KIV_ERR_GENERIC;
    auto *l = static_cast<kiv_linklist *>(grouplist);
    kiv_atomarray *groups = atomarray_new(0, nullptr);
    if (!groups)
        return KIV_ERR_OUT_OF_MEM;
    atomarray_flags(groups, KIV_ATOMARRAY_FLAG_FREECHILDREN);
    for (kiv_atom_long i = 0, n = linklist_getsize(l); i < n; i++) {
        auto *g = static_cast<Group *>(linklist_getindex(l, kiv_int32(i)));
        if (!g)
            continue;
        std::vector<kiv_atom> ids;
        for (void *b : members(g)) {
            void *idholder = b;
            // A newobj box without an id attribute of its own is saved under the id of the object
            // inside it.
            if (!object_attr_get(b, bsym().id) && object_classname_compare(b, bsym().newobj))
                idholder = jbox_get_object(b);
            kiv_symbol *id = object_attr_getsym(idholder, bsym().id);
            if (!id || id == bsym().empty)
                continue;
            kiv_atom a;
            atom_setsym(&a, id);
            ids.push_back(a);
        }
        if (ids.empty())
            continue;
        kiv_dictionary *entry = dictionary_new();
        if (!entry)
            continue;
        dictionary_appendatomarray(entry, gensym("boxes"), atomarray_new(kiv_atom_long(ids.size()), ids.data()));
        kiv_atom a;
        atom_setobj(&a, entry);
        atomarray_appendatom(groups, &a);
    }
    // With nothing to save the key is left out altogether, and that counts as success.
    if (atomarray_getsize(groups) == 0) {
        freeobject(groups);
        return 0;
    }
    return dictionary_appendatomarray(d, gensym("boxgroups"), groups);
}

extern "C" KIV_EXPORT kiv_err jboxgroup_loadgroups(void *patcher, kiv_dictionary *d)
{
    void *arr = nullptr;
    if (!patcher || !d || dictionary_getatomarray(d, gensym("boxgroups"), &arr) != 0 || !arr)
        return KIV_ERR_GENERIC;
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(static_cast<kiv_atomarray *>(arr), &n, &av);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_atom_long ic = 0;
        kiv_atom *iv = nullptr;
        void *o = av[i].type == KIV_A_OBJ ? av[i].w.o : nullptr;
        // Two forms are read: a bare array of ids, and the dictionary with "boxes" that
        // jboxgroup_savegroups writes. Other entries are skipped without ending the load.
        if (o && atomisatomarray(av + i)) {
            atomarray_getatoms(static_cast<kiv_atomarray *>(o), &ic, &iv);
        } else if (o && atomisdictionary(av + i)) {
            if (dictionary_getatoms(static_cast<kiv_dictionary *>(o), gensym("boxes"), &ic, &iv) != 0)
                continue;
        } else {
            continue;
        }
        std::vector<kiv_atom> found;
        for (kiv_atom_long j = 0; j < ic; j++) {
            kiv_symbol *id = atom_getsym(iv + j);
            // The saved id goes through the patcher's id mapping before the lookup. An id that
            // leads to no box is dropped, so three saved ids with one missing still give a group
            // of two.
            void *b = id ? jpatcher_getboxbyid(patcher, jpatcher_mapboxid(patcher, id)) : nullptr;
            if (!b)
                continue;
            kiv_atom a;
            atom_setobj(&a, b);
            found.push_back(a);
        }
        // a group needs two members; the boxes of a smaller one are left alone
        if (found.size() >= 2)
            jboxgroup_register(jpatcher_get_firstview(patcher), patcher, kiv_atom_long(found.size()), found.data());
    }
    if (kiv_linklist *l = group_list(patcher, false))
        renumber(l);
    return 0;
}

extern "C" KIV_EXPORT void *jboxgroup_ofbox(kiv_jbox *b)
{
    kiv_linklist *l = b ? group_list(box_patcher(b), false) : nullptr;
    for (kiv_atom_long i = l ? linklist_getsize(l) - 1 : -1; i >= 0; i--) {
        auto *g = static_cast<Group *>(linklist_getindex(l, kiv_int32(i)));
        if (g && g->boxes && linklist_objptr2index(g->boxes, b) >= 0)
            return g;
    }
    return nullptr;
}

// The group is looked up by address before it is used, so a pointer that is not in this patcher's
// list is refused. As in dissolve, it leaves the list before it is freed, and numbering follows.
extern "C" KIV_EXPORT kiv_err jboxgroup_delete(void *patcher, void *group)
{
    kiv_linklist *l = group_list(patcher, false);
    if (!l || !group || linklist_objptr2index(l, group) < 0)
        return KIV_ERR_GENERIC;
    linklist_chuckobject(l, group);
    freeobject(group);
    renumber(l);
    return 0;
}

// Refuses a box that is already a member, which keeps one list entry and one attachment per box.
// The new member goes last and the frames grow to take it in.
extern "C" KIV_EXPORT kiv_err jboxgroup_addbox(void *group, void *box)
{
    auto *g = group && object_class(group) == g_class ? static_cast<Group *>(group) : nullptr;
    if (!g || !g->boxes || !box || object_isnogood(box) || linklist_objptr2index(g->boxes, box) >= 0)
        return KIV_ERR_GENERIC;
    linklist_append(g->boxes, box);
    object_attach_byptr_register(g, box, bsym().box);
    update_all(g);
    return 0;
}

// Returns 0 also when the removal ended the group, so the caller must not use the group pointer
// afterwards without finding it again.
extern "C" KIV_EXPORT kiv_err jboxgroup_removebox(void *group, void *box)
{
    auto *g = group && object_class(group) == g_class ? static_cast<Group *>(group) : nullptr;
    if (!g || !g->boxes || linklist_objptr2index(g->boxes, box) < 0)
        return KIV_ERR_GENERIC;
    drop_member(g, box);
    return 0;
}

kiv_err kiv::boxes::jboxgroup_restore(void *patcher, kiv_atom_long place, kiv_atom_long ac, kiv_atom *av)
{
    kiv_linklist *l = group_list(patcher, false);
    std::vector<void *> want;
    for (kiv_atom_long i = 0; av && i < ac; i++)
        if (av[i].type == KIV_A_OBJ && av[i].w.o && !object_isnogood(av[i].w.o))
            want.push_back(av[i].w.o);
    if (want.size() < 2)
        return KIV_ERR_GENERIC;
    // The place counts from 0 while Group::index counts from 1: place 0 is the group with index 1.
    auto *g = l && place >= 0 && place < linklist_getsize(l)
                  ? group_cast(linklist_getindex(l, kiv_int32(place)))
                  : nullptr;
    std::vector<void *> had = g ? members(g) : std::vector<void *>{};
    // One shared member is enough to take the group there for the one to restore. If it holds A
    // and B, then A and C changes its members, while C and D puts a new group before it.
    if (g && std::find_first_of(had.begin(), had.end(), want.begin(), want.end()) == had.end())
        g = nullptr; // the group there is another one: the restored one goes in before it
    if (!g) {
        std::vector<kiv_atom> atoms(want.size());
        for (size_t i = 0; i < want.size(); i++)
            atom_setobj(&atoms[i], want[i]);
        return register_at(jpatcher_get_firstview(patcher), patcher, place, kiv_atom_long(atoms.size()),
                           atoms.data())
                   ? 0
                   : KIV_ERR_GENERIC;
    }
    // the members exactly, in that order, without ending the group midway
    for (void *b : had)
        if (std::find(want.begin(), want.end(), b) == want.end())
            object_detach_byptr(g, b);
    // Clearing drops the entries only, because the list is flagged KIV_LL_NOFREE. Going through
    // drop_member instead could bring the group below two members and free it.
    linklist_clear(g->boxes);
    for (void *b : want) {
        linklist_append(g->boxes, b);
        // Boxes that stay are still attached, so only newcomers are attached here. From A, B to B,
        // C that means A detached above, B untouched and C attached.
        if (std::find(had.begin(), had.end(), b) == had.end())
            object_attach_byptr_register(g, b, bsym().box);
    }
    update_all(g);
    return 0;
}

// Can be called again without harm. The class pointer is published last, after registration has
// succeeded; a class that fails to register is freed and no group can be made.
kiv_err jboxgroup_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("jboxgroup", kmeth(jboxgroup_new), kmeth(group_free), sizeof(Group), nullptr,
                             KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(group_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(group_componentnotify), "componentnotify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(group_getindex), "getindex", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(group_getboxes), "getboxes", KIV_A_CANT, 0);
    if (kiv_err e = class_register(bsym().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
