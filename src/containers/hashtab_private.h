// The hash table record, shared with code that walks the slots directly.
#pragma once

#include <kiv/kiv_hashtab.h>

struct kiv_hashtab {
    kiv_object ob;
    kiv_int32 slots;     // always odd
    kiv_linklist **slot; // slots lists, each made on the first store into it
    kiv_uint32 readonly; // the setting new slot lists get
    kiv_uint32 flags;    // KIV_HT_* of the whole table
};

namespace kiv::ht {
// The "hashtab" and "hashtab_entry" classes (made on first use).
kiv_class *table_class_get();
kiv_class *entry_class_get();
} // namespace kiv::ht
