// The attributes of shared attributes (a class's own, or a class's proxies)
// that setters read again and again, kept per thread.
#pragma once

#include <kiv/kiv_attr.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_obex.h>

#include "kernel/builtin.h"
#include "system/thread_block.h"

#include <cstdint>

namespace kiv::params {

// object_attr_get(a, name), kept for the thread in a few places of Tag's own
// while a stays the same live object and the table of its own attributes,
// where the answer was found, keeps its stamp.
template <class Tag> inline void *own_attr_kept(void *a, kiv_symbol *name)
{
    struct Kept {
        void *a;
        kiv_symbol *name;
        ObjliveMark live;
        kiv_hashtab *t;
        uint64_t stamp;
        void *found;
    };
    Kept *k = kiv::ThreadBlock<Kept, 8, Tag>::made();
    if (!k)
        return object_attr_get(a, name);
    k += (uintptr_t(a) >> 5) & 7;
    if (k->a == a && k->name == name && k->live.stands()) {
        // (a is the live object it was: its store and table can be read)
        kiv_hashtab *t = obex_attributes_in(a, kobj_class(a));
        if (t == k->t && kiv::ht::stamp_of(t) == k->stamp)
            return k->found;
    }
    const ObjliveMark live = ObjliveMark::of(a);
    kiv_class *c = objlive_valid(a) ? kobj_class(a) : nullptr;
    kiv_hashtab *t = c ? obex_attributes_in(a, c) : nullptr;
    const uint64_t stamp = t ? kiv::ht::stamp_of(t) : 0;
    void *found = object_attr_get(a, name);
    void *v = nullptr;
    if (found && stamp && hashtab_lookup(t, name, &v) == 0 && v == found && kiv::ht::stamp_of(t) == stamp)
        *k = Kept{a, name, live, t, stamp, found};
    else
        k->a = nullptr;
    return found;
}

// object_obex_lookup(x, key)'s value (null when none), kept for the thread in
// a few places of Tag's own while x stays the same live object and its
// extension store the same table with the same stamp.
template <class Tag> inline void *obex_entry_kept(void *x, kiv_symbol *key)
{
    struct Kept {
        void *x;
        kiv_symbol *key;
        ObjliveMark live;
        void *obex;
        uint64_t stamp;
        void *value;
    };
    Kept *k = kiv::ThreadBlock<Kept, 4, Tag>::made();
    if (k) {
        k += (uintptr_t(x) >> 6) & 3;
        if (k->x == x && k->key == key && k->live.stands()) {
            // (x is the live object it was: its store can be read)
            void **slot = obex_slot_of(x, kobj_class(x));
            void *obex = slot ? *slot : nullptr;
            if (obex && obex == k->obex && kiv::ht::stamp_of(static_cast<kiv_hashtab *>(obex)) == k->stamp)
                return k->value;
        }
    }
    const ObjliveMark live = k ? ObjliveMark::of(x) : ObjliveMark{};
    kiv_class *c = k && x && objlive_valid(x) ? kobj_class(x) : nullptr;
    void **slot = c ? obex_slot_of(x, c) : nullptr;
    void *obex = slot ? *slot : nullptr;
    const uint64_t stamp = obex ? kiv::ht::stamp_of(static_cast<kiv_hashtab *>(obex)) : 0;
    void *value = nullptr;
    if (!x || object_obex_lookup(x, key, &value) != 0)
        value = nullptr;
    if (k) {
        if (stamp && *slot == obex && kiv::ht::stamp_of(static_cast<kiv_hashtab *>(obex)) == stamp)
            *k = Kept{x, key, live, obex, stamp, value};
        else
            k->x = nullptr;
    }
    return value;
}

} // namespace kiv::params
