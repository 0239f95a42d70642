// The hash table record, shared with code that walks the slots directly.
#pragma once

#include <kiv/kiv_hashtab.h>

struct kiv_hashtab {
    kiv_object ob;
    kiv_int32 slots;     // always odd
    kiv_linklist **slot; // slots lists, each made on the first store into it
    kiv_uint32 readonly; // the setting new slot lists get
    kiv_uint32 flags;    // KIV_HT_* of the whole table
    void *remembered;    // a value its owner asked the table to keep at hand; any change forgets it
};

// The remembered value of x (atomic access), or null. An object's extension
// store keeps its info record there, so that finding it takes no lookup.
void *hashtab_remembered(kiv_hashtab *x);
void hashtab_remember(kiv_hashtab *x, void *value);

// hashtab_storeflags into a table that no other thread can reach yet and that
// sends no notices (one being filled before it is handed out): the same entry,
// list and element, made without the lock and the look-ups.
KIV_BEGIN_DECLS
KIV_EXPORT kiv_err kiv_hashtab_store_unshared(kiv_hashtab *x, kiv_symbol *key, void *value, kiv_uint32 flags);
KIV_END_DECLS

namespace kiv::ht {
// The "hashtab" and "hashtab_entry" classes (made on first use).
kiv_class *table_class_get();
kiv_class *entry_class_get();
} // namespace kiv::ht
