// Kernel-internal view of the extension store: the info record, the record at
// the head of an inlet chain, and the steps other kernel code calls.
#pragma once

#include <kiv/kiv_obex.h>

#include "containers/hashtab_record.h"
#include "kernel/objects/class_private.h"
#include "kernel/objects/objlive.h"

#include <atomic>

// The record at the head of an object's inlet chain: an inlet record, or the
// "obex_container" placeholder that has the same layout.
struct kiv_inlet {
    kiv_object ob;
    void *i_dest;           // destination object
    void *i_owner;          // the object whose chain holds the record
    kiv_symbol *i_type;     // accepted message, null when untyped
    kiv_method i_fn;        // cached method
    struct kiv_inlet *i_next;
    void *i_feeding;        // connection records of the outlets feeding it
    char i_flags;
    void *i_obex;           // the owner's obex when the owner keeps none itself
};

// Takes r out of its owner's inlet chain; a bug report when it is not there.
void inlet_chain_unlink(kiv_inlet *r);

// The info record, allocated zeroed with the obex.
struct kiv_obex_info {
    kiv_uint32 flags;
    kiv_symbol *regnamespace;
    kiv_symbol *regname;
    kiv_method notifyfn;    // kObexNotifyUnset until looked up
    void *attributes;
    void *patcher;
    void *box;
    void *time;
    kiv_int32 retaincount;  // atomic access only
    void *scheduler;
    kiv_int32 attachedcount;
    kiv_uint32 styletable;  // 1: a table of styled attributes is asked for, made at its first write
    void *attached;         // the object, or a linklist of them when more than one
    void *reg;              // the registration record
    kiv_methodtable *methods; // per-object method objects ("methods")
    std::unordered_map<kiv_symbol *, kiv_messlist *> *typedwrappers;
    // A bit for each key ever stored through the store's own calls (a key's
    // bit is obex_key_bit), complete while the table's stamp is keys_stamp:
    // a change made past those calls leaves it unknown (atomic access).
    uint64_t keys_stored;
    uint64_t keys_stamp; // 0: unknown
    // The object last stored under "styleoverride" through the store's own
    // calls and its serial then (0: it was no live object), so that a freed
    // one, or another made at its address since, is told apart (atomic access).
    void *override_object;
    uint64_t override_serial;
};

// False while no object can have a scheduler of its own: no "#S" was ever
// stored, and no store the kernel did not make (one without an info record,
// whose own entries then answer) was ever set. Once true it stays true.
extern std::atomic<bool> g_obex_scheduler_named;
inline bool obex_scheduler_maybe_named()
{
    return g_obex_scheduler_named.load(std::memory_order_acquire);
}

// Info flag: "#S" was stored with flags 0, so the object owns its scheduler.
inline constexpr kiv_uint32 kObexOwnsScheduler = 64;

inline kiv_method const kObexNotifyUnset = reinterpret_cast<kiv_method>(intptr_t(74));

// The place of the obex pointer of a live object of class c, or null.
inline void **obex_slot_of(void *x, const kiv_class *c)
{
    if (c->c_obexoffset > 0)
        return reinterpret_cast<void **>(static_cast<char *>(x) + c->c_obexoffset);
    if (c->c_obexoffset < 0 || c->c_tiny)
        return nullptr;
    kiv_inlet *head = static_cast<kiv_object *>(x)->o_inlet;
    return head ? &head->i_obex : nullptr;
}
// The info record of an obex table, or null.
kiv_obex_info *obex_info_of(void *obex);
// obex_info_of when the table keeps the record at hand (as it does unless it
// changed since it was last asked), without a call.
inline kiv_obex_info *obex_info_at(void *obex)
{
    if (!obex)
        return nullptr;
    auto *t = static_cast<kiv_hashtab *>(obex);
    if (void *known = std::atomic_ref<void *>(t->remembered).load(std::memory_order_acquire))
        return static_cast<kiv_obex_info *>(known);
    return obex_info_of(obex);
}
// The info record of the obex of a live object of class c, or null.
inline kiv_obex_info *obex_info_live(void *x, const kiv_class *c)
{
    void **slot = obex_slot_of(x, c);
    return slot ? obex_info_at(*slot) : nullptr;
}
// The info record of x's obex, or null.
kiv_obex_info *obex_info_get(void *x);
// obex_info_of(object_obex_enforce(x)): the record of a store x holds read at
// hand, the store made only when it holds none; null for what is no live object.
inline kiv_obex_info *obex_info_enforced(void *x)
{
    const kiv_class *c = objlive_class(x);
    if (!c)
        return nullptr;
    void **slot = obex_slot_of(x, c);
    return slot && *slot ? obex_info_at(*slot) : obex_info_of(object_obex_enforce(x));
}
// object_obex_store(x, "#B", box), then object_obex_store(x, "#P", patcher)
// when patcher is given and x's "#P" holds none, in one step (exported for the tests).
KIV_EXPORT void obex_store_box_and_patcher(void *x, void *box, void *patcher);
// A key's bit in kiv_obex_info::keys_stored.
inline uint64_t obex_key_bit(const kiv_symbol *key)
{
    return uint64_t(1) << ((uint64_t(uintptr_t(key)) * 0x9e3779b97f4a7c15ull) >> 58);
}
// Key was surely never stored in the extension store of live object x of
// class c, so that object_obex_lookup finds nothing: x has no store, or its
// store's record of stored keys is complete and lacks the key's bit. False
// when unsure (ask object_obex_lookup).
inline bool obex_never_stored(void *x, const kiv_class *c, const kiv_symbol *key)
{
    void **slot = obex_slot_of(x, c);
    void *obex = slot ? *slot : nullptr;
    if (!obex)
        return true;
    auto *t = static_cast<kiv_hashtab *>(obex);
    void *known = std::atomic_ref<void *>(t->remembered).load(std::memory_order_acquire);
    if (!known)
        return false;
    auto *info = static_cast<kiv_obex_info *>(known);
    const uint64_t at = std::atomic_ref<uint64_t>(info->keys_stamp).load(std::memory_order_acquire);
    return at != 0 && at == kiv::ht::stamp_of(t) &&
           !(std::atomic_ref<uint64_t>(info->keys_stored).load(std::memory_order_acquire) & obex_key_bit(key));
}
// True when one of keys (n of them, none of them a key the info record
// answers) has a non-null value in x's store, as object_obex_lookup of each
// would answer; false for an object that is not live or has no store
// (exported for the tests).
KIV_EXPORT bool obex_holds_any(void *x, kiv_symbol *const *keys, int n);
// The attribute table in the obex of an object already known to be live
// (object_obex_lookup's "attributes" value; null when absent).
kiv_hashtab *obex_attributes_live(void *x);
// obex_attributes_live of a live object of class c, the common case without a call.
inline kiv_hashtab *obex_attributes_in(void *x, const kiv_class *c)
{
    void **slot = obex_slot_of(x, c);
    void *obex = slot ? *slot : nullptr;
    if (!obex)
        return nullptr;
    if (void *known = std::atomic_ref<void *>(static_cast<kiv_hashtab *>(obex)->remembered)
                          .load(std::memory_order_acquire))
        return static_cast<kiv_hashtab *>(static_cast<kiv_obex_info *>(known)->attributes);
    return obex_attributes_live(x);
}
// object_obex_lookup, answered without the lookup when the key was never
// stored (obex_never_stored).
kiv_err obex_lookup_stored(void *x, kiv_symbol *key, void **value);
// x's style-override object ("styleoverride" in its extension store) while
// it is the very object stored there: null when there is none, or when it
// was freed, even if another object lives at its address since. An entry
// put there past the store's own calls is answered while something lives
// at its address.
void *obex_styleoverride(void *x);
// hashtab_delete of key in x's extension store, keeping its record of stored
// keys complete.
kiv_err obex_delete(void *x, kiv_symbol *key);
// Freeing step of freeobject: detaches, frees the info record and the table,
// clears the obex pointer.
void obex_release(void *x);
// Box-creation switch of object_alloc ("#B" is stored while it is on).
void obex_boxcreation_set(bool on);
// The attribute table of x's obex, or null.
kiv_hashtab *obex_attributes(void *x);
