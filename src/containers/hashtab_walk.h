// For the kernel's own small tables (a registration's clients, an object's
// disabled states): more room, staying small, and the walkers of their lists.
#pragma once

#include "containers/hashtab_record.h"

KIV_BEGIN_DECLS
// kiv_hashtab_new_small holding up to room entries (4 to 32) in the table's
// own block before they move into slot lists.
KIV_EXPORT kiv_hashtab *kiv_hashtab_new_small_room(kiv_int32 slots, kiv_uint32 room);
KIV_END_DECLS

namespace kiv::ht {
// A table flag (given with the KIV_HT_ ones) for a small table that keeps its
// own entries when one of them is removed or its values are listed: only a
// fifth entry, or a walk of its slot lists, moves them into slot lists.
constexpr kiv_uint32 kStaysSmall = 0x40000000;

// The slot array of x for a walk of its lists, a small table's entries moved
// into them first (null: none, or memory failed).
kiv_linklist **slot_lists(kiv_hashtab *x);

// The value of the first entry a walk of x's slot lists would meet, and its
// slot; -1 (value null) when x is empty. A small table is read as it is.
kiv_int32 first_value(kiv_hashtab *x, void **value);

// For a walk of a small table's own entries in the order of its slot lists:
// the first slot after `after` that holds an entry (-1: none), how many it
// holds and the value of the first stored there; -2 when x is not small
// (its entries are in slot lists).
kiv_int32 small_slot_after(kiv_hashtab *x, kiv_int32 after, kiv_int32 *count, void **value);

// The keys of a small table's own entries, up to room of them, read in one
// pass under its lock (the table stays small): how many it holds, or -1 when
// x is not small.
kiv_int32 small_keys(kiv_hashtab *x, kiv_symbol **keys, kiv_int32 room);
} // namespace kiv::ht
