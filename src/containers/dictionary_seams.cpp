// Calls of the dictionaries into other parts (see dictionary_seams.h): the
// attributes, the class extras, the current patcher (through the containers'
// hooks), and stand-ins answering "nothing there" for the parts that do not
// exist yet.
#include "containers/dictionary_seams.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "containers/dictionary_private.h"
#include "containers/hooks.h"
#include "containers/hashtab_private.h"
#include "kernel/builtin.h"
#include "system/sysmem_slab.h"
#include "system/thread_block.h"

kiv_err kiv_dict_attr_getvalueof(void *obj, kiv_symbol *attrname, kiv_atom_long *ac, kiv_atom **av)
{
    return object_attr_getvalueof(obj, attrname, ac, av);
}

kiv_err kiv_dict_attr_setvalueof(void *obj, kiv_symbol *attrname, kiv_atom_long ac, kiv_atom *av)
{
    return object_attr_setvalueof(obj, attrname, ac, av);
}

kiv_err kiv_dict_attr_setvalueof_found(void *obj, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    return attr_setvalueof_found(obj, attr, ac, av);
}

void *kiv_dict_attr_get(void *obj, kiv_symbol *attrname)
{
    return object_attr_get(obj, attrname);
}

kiv_atom_long kiv_dict_attr_getlong(void *attr, kiv_symbol *property)
{
    return object_attr_getlong(attr, property);
}

kiv_symbol *kiv_dict_attr_getsym(void *attr, kiv_symbol *property)
{
    return object_attr_getsym(attr, property);
}

namespace {

// The last extra looked up on a thread, kept while the class's extras table
// is the one it was found in and keeps its stamp.
struct ExtraKept {
    kiv_class *c;
    kiv_symbol *name;
    kiv_hashtab *table;
    uint64_t stamp;
    void *value;
};
struct ExtraTag;
using ExtraBlock = kiv::ThreadBlock<ExtraKept, 1, ExtraTag>;

} // namespace

void *kiv_dict_class_extra_lookup(kiv_class *c, kiv_symbol *name)
{
    kiv_hashtab *t = c ? c->c_extra : nullptr;
    ExtraKept *k = t ? ExtraBlock::made() : nullptr;
    if (k && k->c == c && k->name == name && k->table == t && kiv::ht::stamp_of(t) == k->stamp)
        return k->value;
    const uint64_t stamp = t ? kiv::ht::stamp_of(t) : 0; // (before the lookup)
    void *v = class_extra_lookup(c, name);
    if (k)
        *k = ExtraKept{c, name, t, stamp, v};
    return v;
}

void kiv_dict_class_extra_store(kiv_class *c, kiv_symbol *name, void *value)
{
    class_extra_storeflags(c, name, value, 0);
}

namespace {

// A patcher that answered it overrides no prototype, while the methods and
// its obex table stand as they were (the stamp also names the table): the
// answer comes from its "defaults" entry, which it then lacked.
struct NoOverride {
    void *patcher;
    uint64_t obex_stamp;
    uint64_t methods;
    ObjliveMark mark; // read before it was found a live patcher
};
struct NoOverrideTag;
using NoOverrideBlock = kiv::ThreadBlock<NoOverride, 1, NoOverrideTag>;

uint64_t obex_stamp(void *p)
{
    void **slot = obex_slot_of(p, kobj_class(p));
    return slot && *slot ? kiv::ht::stamp_of(static_cast<kiv_hashtab *>(*slot)) : 0;
}

} // namespace

kiv_dictionary *kiv_dict_patcher_prototype(kiv_class *c)
{
    static kiv_symbol *const building = gensym("#P"), *const overridden = gensym("getoverriddenprototype");
    void *p = building->thing;
    if (!c || !p)
        return nullptr;
    NoOverride *none = NoOverrideBlock::made();
    // (a patcher kept is still a live patcher while its liveness stands)
    if (none && none->patcher == p && none->mark.stands() && none->methods == method_gen() &&
        none->obex_stamp == obex_stamp(p))
        return nullptr;
    if (!kiv::container_hooks.is_patcher(p))
        return nullptr;
    const uint64_t methods = method_gen(), stamp = obex_stamp(p);
    auto *d = static_cast<kiv_dictionary *>(object_method(p, overridden, c));
    if (none) {
        // an answer given while something changed is not kept
        const ObjliveMark mark = ObjliveMark::of(p);
        if (!d && method_gen() == methods && kiv::container_hooks.is_patcher(p) && obex_stamp(p) == stamp)
            *none = NoOverride{p, stamp, methods, mark};
        else
            none->patcher = nullptr;
    }
    return d;
}

namespace {

// The answer for the document being loaded, and what it was read from: the
// document (its state word names it) and the entries of it and of its
// "appversion", watched while the answer is kept.
struct ModernKept {
    kiv_dictionary *doc;
    std::atomic<uint64_t> *doc_state;
    uint64_t doc_word;
    uint64_t watched;
    int answer;
};
struct ModernTag;
using ModernBlock = kiv::ThreadBlock<ModernKept, 1, ModernTag>;

} // namespace

int kiv_dict_patcher_modernui()
{
    kiv_dictionary *doc = kiv::container_hooks.loading_document();
    ModernKept *k = doc ? ModernBlock::made() : nullptr;
    if (k && k->doc == doc && k->doc_state->load(std::memory_order_acquire) == k->doc_word &&
        k->watched == kiv::dict::watched_count())
        return k->answer;
    // the count before the reads: a change made meanwhile is never kept
    const uint64_t watched = kiv::dict::watched_count();
    std::atomic<uint64_t> *state = nullptr;
    const bool keep = k && kiv::slab::state_at(doc, &state) && state->load(std::memory_order_acquire) >= 2;
    if (keep) {
        kiv::dict::watch_entries(doc->entries);
        void *version = nullptr;
        static kiv_symbol *const appversion = gensym("appversion");
        if (dictionary_getdictionary(doc, appversion, &version) == 0 && version)
            kiv::dict::watch_entries(static_cast<kiv_dictionary *>(version)->entries);
    }
    const int answer = int(kiv::container_hooks.dictionary_modernui(nullptr));
    if (k)
        *k = keep ? ModernKept{doc, state, state->load(std::memory_order_acquire), watched, answer}
                  : ModernKept{nullptr, nullptr, 0, 0, 0};
    return answer;
}

kiv_err kiv_dict_class_attr_legacydefault(kiv_class *c, kiv_symbol *attrname, kiv_atom_long *ac,
                                          kiv_atom **av)
{
    static kiv_symbol *const legacydefault = gensym("legacydefault");
    *ac = 0;
    *av = nullptr;
    if (!c || !attrname || !class_attr_attr_get_kept(c, attrname, legacydefault))
        return KIV_ERR_GENERIC;
    kiv_err e = class_attr_attr_getvalueof(c, attrname, legacydefault, ac, av);
    return e == 0 && *ac > 0 ? 0 : KIV_ERR_GENERIC;
}

kiv_dictionary *kiv_dict_from_attrtext(const char *text)
{
    // The text's atoms, read as @-attribute arguments into a new dictionary.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!text || atom_setparse(&ac, &av, text) != KIV_ERR_NONE)
        return nullptr;
    kiv_dictionary *d = dictionary_new();
    if (d)
        attr_args_dictionary(d, short(ac > 32767 ? 32767 : ac), av);
    sysmem_freeptr(av);
    return d;
}

