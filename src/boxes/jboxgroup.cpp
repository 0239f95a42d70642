// Box groups ("jboxgroup"): boxes of one patcher tied together, kept in the
// patcher's group list, saved under "boxgroups" and read back. A group hears
// its members' notifications and forgets a member that goes. The on-screen
// group frames come with the patcher view.
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <vector>

using namespace kiv::boxes;

namespace {

struct Group {
    kiv_object ob;
    kiv_atom_long index; // 1-based place in the patcher's list
    kiv_linklist *boxes; // members, not owned
    kiv_linklist *components;
};

kiv_class *g_class = nullptr;

kiv_symbol *list_key()
{
    static kiv_symbol *s = gensym("##jboxgrouplist##");
    return s;
}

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
    if (nl && object_obex_store(patcher, list_key(), nl) != 0) {
        freeobject(nl);
        return nullptr;
    }
    return nl;
}

std::vector<void *> members(Group *g)
{
    std::vector<void *> v;
    for (kiv_atom_long i = 0, n = g->boxes ? linklist_getsize(g->boxes) : 0; i < n; i++)
        v.push_back(linklist_getindex(g->boxes, kiv_int32(i)));
    return v;
}

kiv_err out_boxes(Group *g, kiv_atom_long *ac, kiv_atom **av)
{
    std::vector<void *> m = members(g);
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

void *group_notify(Group *g, kiv_symbol *, kiv_symbol *msg, void *sender, void *)
{
    if (msg == bsym().free && g->boxes && linklist_objptr2index(g->boxes, sender) >= 0) {
        object_detach_byptr(g, sender);
        linklist_chuckobject(g->boxes, sender);
    }
    return nullptr;
}

void *group_getboxes(Group *g, kiv_atom_long *ac, kiv_atom **av)
{
    out_boxes(g, ac, av);
    return nullptr;
}

void *group_getindex(Group *g)
{
    return reinterpret_cast<void *>(kiv_ptr_int(g->index));
}

void group_free(Group *g)
{
    for (void *b : members(g))
        if (b && !object_isnogood(b))
            object_detach_byptr(g, b);
    if (g->boxes)
        freeobject(g->boxes);
    if (g->components)
        freeobject(g->components);
    g->boxes = g->components = nullptr;
}

void renumber(kiv_linklist *l)
{
    for (kiv_atom_long i = 0, n = linklist_getsize(l); i < n; i++)
        if (auto *g = static_cast<Group *>(linklist_getindex(l, kiv_int32(i))))
            g->index = i + 1;
}

} // namespace

extern "C" KIV_EXPORT void *jboxgroup_new(kiv_atom_long ac, kiv_atom *av)
{
    if (!g_class)
        return nullptr;
    auto *g = static_cast<Group *>(object_alloc(g_class));
    if (!g || ac < 1 || !av)
        return g;
    g->boxes = linklist_new();
    g->components = linklist_new();
    if (g->boxes)
        linklist_flags(g->boxes, KIV_LL_NOFREE);
    for (kiv_atom_long i = 0; g->boxes && i < ac; i++) {
        void *b = av[i].type == KIV_A_OBJ ? av[i].w.o : nullptr;
        if (!b || object_isnogood(b))
            continue;
        linklist_append(g->boxes, b);
        object_attach_byptr_register(g, b, bsym().box);
    }
    return g;
}

extern "C" KIV_EXPORT kiv_err jboxgroup_register(void *, void *patcher, kiv_atom_long ac, kiv_atom *av)
{
    if (!patcher || object_isnogood(patcher) || ac < 1 || !av)
        return KIV_ERR_GENERIC;
    kiv_linklist *l = group_list(patcher, true);
    void *g = l ? jboxgroup_new(ac, av) : nullptr;
    if (!g)
        return KIV_ERR_GENERIC;
    linklist_append(l, g);
    static_cast<Group *>(g)->index = linklist_getsize(l);
    return 0;
}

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

extern "C" KIV_EXPORT kiv_err jboxgroup_addbox(void *group, void *box)
{
    auto *g = group && object_class(group) == g_class ? static_cast<Group *>(group) : nullptr;
    if (!g || !g->boxes || !box || object_isnogood(box) || linklist_objptr2index(g->boxes, box) >= 0)
        return KIV_ERR_GENERIC;
    linklist_append(g->boxes, box);
    object_attach_byptr_register(g, box, bsym().box);
    return 0;
}

extern "C" KIV_EXPORT kiv_err jboxgroup_removebox(void *group, void *box)
{
    auto *g = group && object_class(group) == g_class ? static_cast<Group *>(group) : nullptr;
    if (!g || !g->boxes || linklist_objptr2index(g->boxes, box) < 0)
        return KIV_ERR_GENERIC;
    object_detach_byptr(g, box);
    linklist_chuckobject(g->boxes, box);
    return 0;
}

kiv_err jboxgroup_classinit()
{
    if (g_class)
        return 0;
    kiv_class *c = class_new("jboxgroup", kmeth(jboxgroup_new), kmeth(group_free), sizeof(Group), nullptr,
                             KIV_A_CANT, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(group_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(group_getindex), "getindex", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(group_getboxes), "getboxes", KIV_A_CANT, 0);
    if (kiv_err e = class_register(bsym().nobox, c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}
