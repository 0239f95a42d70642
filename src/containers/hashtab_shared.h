// For the rooms above the containers that keep answers while a hash table
// stays unchanged (boxes, styles): the hash table record, its stamp and the
// value its owner asked it to keep at hand.
#pragma once

#include <kiv/kiv_hashtab.h>

#include <atomic>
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
    // any call but storing, looking up and freeing, first moves them into slot
    // lists as the stores would have left them; the table is ordinary from then on.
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

namespace kiv::ht {

// Renewed by every change of an entry (atomic access); no two tables ever
// had the same stamp.
inline uint64_t stamp_of(kiv_hashtab *x)
{
    return std::atomic_ref<uint64_t>(x->stamp).load(std::memory_order_acquire);
}

} // namespace kiv::ht
