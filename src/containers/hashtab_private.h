// The hash tables' own side: the small tables, the classes and the in-place
// writes, over the record of hashtab_record.h.
#pragma once

#include "containers/hashtab_record.h"

KIV_BEGIN_DECLS
// hashtab_new for a table that usually holds a few entries (see small in the
// record): every exported call answers as it would on hashtab_new's table.
KIV_EXPORT kiv_hashtab *kiv_hashtab_new_small(kiv_int32 slots);
// Test hook: slot lists made long from now on are indexed from this many
// entries on (0: the usual count; a huge one: never), so that tables with
// and without indexes can be compared.
KIV_EXPORT void kiv_hashtab_index_from(kiv_int32 entries);
KIV_END_DECLS

namespace kiv::ht {
// The "hashtab" and "hashtab_entry" classes (made on first use).
kiv_class *table_class_get();
kiv_class *entry_class_get();

// For a value written in place into key's entry (one reached through
// hashtab_lookupentry): answers kept from before, the thread's and the
// remembered value of that key, are dropped.
void entry_written(kiv_hashtab *x, kiv_symbol *key);
} // namespace kiv::ht
