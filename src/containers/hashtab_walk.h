// For the kernel's walkers of a table's slot lists (a registration's clients):
// the slot array with a small table's entries moved there, and the first entry.
#pragma once

#include "containers/hashtab_record.h"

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
} // namespace kiv::ht
