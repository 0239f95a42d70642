// The hash table record and the reads that take no call: shared with the
// kernel's extension store and attributes, which walk their tables directly.
#pragma once

#include <kiv/kiv_hashtab.h>

#include "system/thread_block.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct kiv_hashtab {
    kiv_object ob;
    kiv_int32 slots;     // always odd
    kiv_uint32 watched;  // non-zero: every change (and the free) moves watched_changes on
    kiv_linklist **slot; // slots lists, each made on the first store into it
    kiv_uint32 readonly; // the setting new slot lists get
    kiv_uint32 flags;    // KIV_HT_* of the whole table
    void *remembered;    // a value its owner asked the table to keep at hand; any change forgets it
    uint64_t stamp;      // process-unique, renewed under the slot's lock by every change of an entry
    kiv_symbol *remembered_key; // the key whose entry remembered stands for; null: any change forgets it
    // A table made small has no slot array yet: its first entries live here,
    // small being 1 + their count (0: an ordinary table). A store past them, or
    // any call but storing, looking up, listing keys and freeing, first moves
    // them into slot lists as the stores would have left them; the table is
    // ordinary from then on.
    kiv_uint32 small;
    kiv_uint32 small_lock; // taken around every read or change of the entries below
    struct SmallEntry {
        kiv_symbol *key;
        void *value;
        kiv_uint32 flags;
    } small_entries[4];
};

// The remembered value of x (atomic access), or null. An object's extension
// store keeps its info record there, so that finding it takes no lookup.
void *hashtab_remembered(kiv_hashtab *x);
void hashtab_remember(kiv_hashtab *x, void *value);
// hashtab_remember for a value that stands for key's entry alone: forgotten
// when that entry changes or the table is cleared.
void hashtab_remember_for(kiv_hashtab *x, kiv_symbol *key, void *value);

// hashtab_storeflags into a table that no other thread can reach yet and that
// sends no notices (one being filled before it is handed out): the same entry,
// list and element, made without the lock and the look-ups.
KIV_BEGIN_DECLS
KIV_EXPORT kiv_err kiv_hashtab_store_unshared(kiv_hashtab *x, kiv_symbol *key, void *value, kiv_uint32 flags);
// True when one of keys (n of them) has a non-null value in x, as lookups
// of each would answer; a small table is read in one pass under its lock.
KIV_EXPORT bool kiv_hashtab_holds_any(kiv_hashtab *x, kiv_symbol *const *keys, int n);
KIV_END_DECLS

namespace kiv::ht {
inline uint64_t stamp_of(kiv_hashtab *x)
{
    return std::atomic_ref<uint64_t>(x->stamp).load(std::memory_order_acquire);
}

// A count moved on by every change of a watched table: while it stands, no
// watched table changed or went. A table once watched stays watched.
extern std::atomic<uint64_t> g_watched_changes;
inline uint64_t watched_changes()
{
    return g_watched_changes.load(std::memory_order_seq_cst);
}
// Watches x; its stamp read after this (and found unchanged) stands for
// every change made since the count above was last read.
inline void watch(kiv_hashtab *x)
{
    if (x && !std::atomic_ref<kiv_uint32>(x->watched).load(std::memory_order_relaxed))
        std::atomic_ref<kiv_uint32>(x->watched).store(1, std::memory_order_seq_cst);
}
inline uint64_t stamp_seen(kiv_hashtab *x)
{
    return x ? std::atomic_ref<uint64_t>(x->stamp).load(std::memory_order_seq_cst) : 0;
}

// This thread's recent lookup answers, by table and key, each good while its
// table's stamp is the one it was found under (no two tables ever had the
// same stamp, so the stamp also names the table).
struct Recent {
    kiv_symbol *key;
    uint64_t stamp;
    void *value;
    kiv_uint32 flags;
    kiv_err err;
};
static_assert(sizeof(Recent) == 32);
constexpr size_t kRecent = 1024;
// The thread's answers (kRecent of them, made on its first lookup; null until then).
struct RecentTag;
using RecentBlock = kiv::ThreadBlock<Recent, kRecent, RecentTag>;

inline size_t recent_index(const kiv_hashtab *x, const kiv_symbol *key)
{
    const uint64_t h = uint64_t(uintptr_t(key)) * 0x9e3779b97f4a7c15ull ^ uint64_t(uintptr_t(x)) * 0xc2b2ae3d27d4eb4full;
    return size_t(h >> 54);
}

// kiv_hashtab_new_small with extra zeroed bytes right after the record (the
// table's own block: they go when it is freed).
kiv_hashtab *new_small_with(kiv_int32 slots, size_t extra);

// Nulls the value of key's entry in place (so freeing the table leaves it
// alone), then entry_written.
void let_go(kiv_hashtab *x, kiv_symbol *key);

// hashtab_chuckkey that takes a small table's entry out in place, the table
// staying small and the others keeping their order.
kiv_err chuckkey_in_place(kiv_hashtab *x, kiv_symbol *key);

// The lookup in a small table's own entries (a few compares, so answers are
// not kept for it); lookup when its entries moved meanwhile.
kiv_err lookup_small(kiv_hashtab *x, kiv_symbol *key, void **value, kiv_uint32 *flags);

// lookup_small, its answer remembered in the thread's answers when the stamp
// (read before) stayed.
kiv_err lookup_small_kept(kiv_hashtab *x, kiv_symbol *key, void **value, kiv_uint32 *flags, uint64_t stamp);

// The lookup under the slot's lock, remembered in the thread's answers when
// the stamp stayed.
kiv_err lookup_locked(kiv_hashtab *x, kiv_symbol *key, void **value, kiv_uint32 *flags, uint64_t stamp);

// The answer this thread kept for key in x at stamp, if it kept one: two
// places per (table, key), the newest answer first, so two hot pairs that
// meet in one place do not push each other out.
[[gnu::always_inline]] inline bool kept_answer(kiv_hashtab *x, kiv_symbol *key, uint64_t stamp, void **value,
                                               kiv_uint32 *flags, kiv_err *err)
{
    if (Recent *recent = RecentBlock::peek()) {
        const size_t i = recent_index(x, key) & ~size_t(1);
        for (const Recent *r : {&recent[i], &recent[i + 1]}) {
            if (r->stamp == stamp && r->key == key) {
                *value = r->value;
                if (flags)
                    *flags = r->flags;
                *err = r->err;
                return true;
            }
        }
    }
    return false;
}

// hashtab_lookupflags after its argument checks, for a caller that cleared
// value (and flags, which may be null).
inline kiv_err lookup(kiv_hashtab *x, kiv_symbol *key, void **value, kiv_uint32 *flags)
{
    if (!x)
        return KIV_ERR_GENERIC;
    // (small first: a table whose entries moved has its slot array by then)
    if (std::atomic_ref<kiv_uint32>(x->small).load(std::memory_order_acquire))
        return lookup_small(x, key, value, flags);
    if (!x->slot)
        return KIV_ERR_GENERIC;
    const uint64_t stamp = stamp_of(x);
    kiv_err err;
    if (kept_answer(x, key, stamp, value, flags, &err))
        return err;
    return lookup_locked(x, key, value, flags, stamp);
}

// lookup, a small table's answers kept in the thread's answers as a slot
// table's are (for a store looked up over and over that stays small).
inline kiv_err lookup_kept(kiv_hashtab *x, kiv_symbol *key, void **value, kiv_uint32 *flags)
{
    if (!x || !std::atomic_ref<kiv_uint32>(x->small).load(std::memory_order_acquire))
        return lookup(x, key, value, flags);
    const uint64_t stamp = stamp_of(x);
    kiv_err err;
    if (kept_answer(x, key, stamp, value, flags, &err))
        return err;
    return lookup_small_kept(x, key, value, flags, stamp);
}
} // namespace kiv::ht
