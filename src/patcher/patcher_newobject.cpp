// The patcher's box-making messages: "newobject" (a box from its box
// dictionary, a placeholder box when its class is missing), the subpatcher
// messages ("imbed", "subpatcher", "p"), "freelinesconnectedto", and the
// "arguments" the patcher's boxes replace their '#' placeholders with.
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_shared.h"
#include "containers/dictionary_attr.h"
#include "containers/dictionary_shared.h"
#include "kernel/builtin.h"
#include "patcher/attr_table.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Box records the loader owns. make_box copies a record before a box is
// made from it, unless the record lies in a document held by no one else:
// the document the loader read from its file, or a subpatcher document
// inside such a record or a copy; those boxes are made from their records in
// place instead of being copied at every level.
thread_local std::vector<kiv_dictionary *> t_owned_documents; // innermost last
// The {"box": record} patcher_newobject_entry hands to "newobject" (a
// dictionary: not asked again), and whether the loader owns it.
struct Handover {
    kiv_dictionary *entry;
    bool owned;
};
thread_local Handover t_handover = {};

constinit __attribute__((tls_model("initial-exec"))) thread_local BoxMaking t_making = {};

// The box a box dictionary describes, made in the patcher while "#P" names
// it; a missing class gives a placeholder that keeps the whole record. The
// box is made from a copy, so the caller's record stays as it was, unless
// the loader owns the record (owned).
void *make_box(kiv_patcher *p, kiv_dictionary *record, bool owned)
{
    static kiv_symbol *const kivclass = S("kivclass"), *const newobj = S("newobj"), *const patcher = S("patcher");
    kiv_symbol *cls = nullptr;
    if (dictionary_getsym(record, kivclass, &cls) != 0 || !cls || !cls->name[0])
        cls = newobj;
    kiv_symbol *ns = p->classnamespace && p->classnamespace->name[0] ? p->classnamespace : psyms().box;
    kiv_dictionary *d = owned ? record : dictionary_clone(record);
    if (!d)
        return nullptr;
    void *sub = nullptr;
    const bool nested = dictionary_getdictionary(d, patcher, &sub) == 0 && sub;
    if (nested)
        t_owned_documents.push_back(static_cast<kiv_dictionary *>(sub));
    const bool named = dictionary_appendobject_flags(d, psyms().sharp_P, p, KIV_DICT_NOFREE) == KIV_ERR_NONE;
    kiv_symbol *building = psyms().sharp_P;
    kiv_object *saved = building->thing;
    building->thing = &p->ob;
    void *box = nullptr;
    kiv_atom a;
    if (kiv_class *c = class_findbyname(ns, cls)) {
        atom_setobj(&a, d);
        const UnkeptRecord unkept(d); // freed, or left in a document freed unread, after the box is made
        const BoxMaking outer = t_making;
        t_making = named ? BoxMaking{d, p, nullptr, nullptr} : BoxMaking{};
        box = object_new_typed_of(c, 1, &a, 0);
        t_making = outer;
    } else {
        dictionary_appendsym(d, S("realclass"), cls);
        dictionary_readonly(d, 1);
        atom_setobj(&a, d);
        box = object_new_typed(psyms().box, S("juibogus"), 1, &a);
        if (kiv_jbox *b = kiv::boxes::box_cast(box))
            b->b_placeholder = 1;
        error("%s: no such object", cls->name);
    }
    building->thing = saved;
    if (nested)
        t_owned_documents.pop_back();
    if (!owned)
        freeobject(d);
    return box;
}

// "newobject" {"box": record}: the new box as an object atom, collected.
void *m_newobject(kiv_patcher *p, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (rv)
        atom_setobj(rv, nullptr);
    const Handover handed = t_handover;
    t_handover = {};
    const bool known =
        handed.entry && av && av->type == KIV_A_OBJ && av->w.o == reinterpret_cast<kiv_object *>(handed.entry);
    if (ac < 1 || !av || (!known && !atomisdictionary(av)))
        return reinterpret_cast<void *>(kiv_ptr_int(KIV_ERR_GENERIC));
    void *record = nullptr;
    auto *outer = reinterpret_cast<kiv_dictionary *>(atom_getobj(av));
    if (dictionary_getdictionary(outer, psyms().box, &record) != 0 || !record)
        return reinterpret_cast<void *>(kiv_ptr_int(KIV_ERR_GENERIC));
    const bool owned = known && handed.owned;
    void *box = make_box(p, static_cast<kiv_dictionary *>(record), owned);
    if (box && p->created)
        linklist_append_unique(p->created, box);
    if (rv)
        atom_setobj(rv, box);
    return nullptr;
}

void for_port_boxes(kiv_patcher *p, kiv_jbox *owner)
{
    for (void *b : patcher_items(p->boxes))
        if (b && (object_classname_compare(b, S("inlet")) || object_classname_compare(b, S("outlet"))) &&
            kiv::boxes::box_cast(b))
            object_method(b, S("imbed"), owner);
}

// The patcher goes into a box: its inlet and outlet boxes join the box.
void *m_imbed(kiv_patcher *p, kiv_jbox *box)
{
    p->box = box;
    if (!box)
        return nullptr;
    box->b_drawfirstin = 0;
    box->b_ob.o_inlet = p->ob.o_inlet;
    box->b_ob.o_outlet = p->ob.o_outlet;
    for_port_boxes(p, box);
    jbox_refreshlets(box);
    return nullptr;
}

// A patcher is its own (first) subpatcher.
void *m_subpatcher(kiv_patcher *p, kiv_atom_long index, void *)
{
    return index == 0 ? p : nullptr;
}

// "p name ..." and "patcher name ...": the words name the patcher.
void *m_name(kiv_patcher *p, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    std::string name;
    for (kiv_atom_long i = 0; i < ac && av; i++) {
        if (!name.empty())
            name += ' ';
        name += atom_string(av + i);
    }
    p->name = gensym(name.c_str());
    jpatcher_patchernotify(p, psyms().title);
    return nullptr;
}

// Deletes the cords at one port of a box (and the port when asked).
void *m_freelinesconnectedto(kiv_patcher *p, kiv_jbox *box, void *freeport, void *port)
{
    if (!box || !port)
        return nullptr;
    std::vector<void *> doomed;
    for (void *l : patcher_items(p->lines)) {
        if (!l || object_isnogood(l))
            continue;
        if ((jpatchline_get_box1(l) == box && jbox_getoutlet(box, jpatchline_get_outletnum(l)) == port) ||
            (jpatchline_get_box2(l) == box && jbox_getinlet(box, jpatchline_get_inletnum(l)) == port))
            doomed.push_back(l);
    }
    for (void *l : doomed) {
        jpatcher_removeline(p, l);
        if (!object_isnogood(l))
            freeobject(l);
    }
    if (freeport && !object_isnogood(port))
        freeobject(port);
    jbox_refreshlets(box);
    jpatcher_sendboxnotify(p, box, S("inletoutlet"));
    return nullptr;
}

kiv_err get_arguments(kiv_patcher *p, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (p->argc <= 0) {
        *ac = 0;
        return 0;
    }
    if (*ac && *av) {
        kiv_atom_long n = *ac < p->argc ? *ac : p->argc;
        std::memcpy(*av, p->argv, size_t(n) * sizeof(kiv_atom));
        *ac = n;
        return 0;
    }
    return atoms_copy_alloc(p->argc, p->argv, ac, av);
}

kiv_err set_arguments(kiv_patcher *p, void *, kiv_atom_long ac, kiv_atom *av)
{
    sysmem_freeptr(p->argv);
    p->argv = nullptr;
    p->argc = 0;
    if (ac > 0 && av && atoms_copy_alloc(ac, av, &p->argc, &p->argv) != 0)
        p->argc = 0;
    return 0;
}

} // namespace

void patcher_boxmessages_register(kiv_class *c)
{
    class_addattr(c, attribute_new("arguments", S("atom"), kiv::attrs::kHiddenFromUser, kmeth(get_arguments),
                                   kmeth(set_arguments)));
    kiv::attrs::add_flag_attr(c, "arguments", "invisible");
    class_addmethod(c, kmeth(m_newobject), "newobject", KIV_A_GIMMEBACK, 0);
    class_addmethod(c, kmeth(m_name), "p", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_name), "patcher", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_imbed), "imbed", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_subpatcher), "subpatcher", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_freelinesconnectedto), "freelinesconnectedto", KIV_A_CANT, 0);
}

bool patcher_document_owned(kiv_dictionary *d)
{
    return d && !t_owned_documents.empty() && t_owned_documents.back() == d;
}

void patcher_document_own_push(kiv_dictionary *d)
{
    t_owned_documents.push_back(d);
}

void patcher_document_own_pop()
{
    if (!t_owned_documents.empty())
        t_owned_documents.pop_back();
}

BoxMaking &patcher_box_making()
{
    return t_making;
}

bool patcher_record_patcher(kiv_dictionary *d, void **patcher)
{
    const BoxMaking m = t_making;
    if (!d || d != m.record)
        return false;
    // the entry still holds the patcher making the box: its answer, unasked
    static kiv_symbol *const building = psyms().sharp_P;
    kiv_dictionary_entry *e = kiv::dict::find_entry(d, building);
    if (!e || e->value.type != KIV_A_OBJ || e->value.w.o != m.patcher)
        return false;
    *patcher = m.patcher;
    return true;
}

void patcher_newobject_entry(kiv_patcher *p, kiv_dictionary *entry, bool owned)
{
    static kiv_symbol *const newobject = S("newobject");
    kiv_atom a, rv;
    atom_setobj(&a, entry);
    atom_setobj(&rv, nullptr);
    t_handover = Handover{entry, owned};
    object_method_typed_kept(p, newobject, 1, &a, &rv);
    t_handover = {};
}

void patcher_boxmessages_free(kiv_patcher *p)
{
    sysmem_freeptr(p->argv);
    p->argv = nullptr;
    p->argc = 0;
}
