// Attributes of class attributes looked up once per thread and kept while
// every table the answer was read from is unchanged.
#include "kernel/attr_private.h"
#include "kernel/class_private.h"
#include "kernel/obex_private.h"
#include "kernel/objlive.h"

#include "containers/hashtab_private.h"
#include "system/thread_block.h"

#include <kiv/kiv_class.h>

#include <cstdint>

namespace {

// A table's stamp names the table and its state: no two tables, and no two
// states of one table, share a stamp; 0 stands for no table.
uint64_t stamp_or_none(kiv_hashtab *t)
{
    return t ? kiv::ht::stamp_of(t) : 0;
}

// One answer of class_attr_attr_get(c, attrname, name) and what it was read
// from: the class's attribute table, and (when c has the attribute a) a's
// own table and its class's table.
struct Kept {
    kiv_class *c;
    kiv_symbol *attrname;
    kiv_symbol *name;
    uint64_t class_stamp;
    void *attr;
    kiv_class *attr_class;
    uint64_t own_stamp;
    uint64_t attr_class_stamp;
    void *answer;
};

constexpr size_t kSlots = 256;

struct KeptTag;
using KeptBlock = kiv::ThreadBlock<Kept, kSlots, KeptTag>;

size_t slot_of(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name)
{
    auto h = reinterpret_cast<uintptr_t>(c) * 31 + reinterpret_cast<uintptr_t>(attrname) * 17 +
             reinterpret_cast<uintptr_t>(name);
    h ^= h >> 9;
    return (h >> 4) & (kSlots - 1);
}

// attr_class_hook(c, 0) without the call once the class's answer is known
// (the kernel keeps "no hook" in the class as all bits set).
inline bool name_hook(kiv_class *c)
{
    const kiv_method v = __atomic_load_n(&c->c_attr_get, __ATOMIC_ACQUIRE);
    if (v == reinterpret_cast<kiv_method>(~uintptr_t(0)))
        return false;
    return attr_class_hook(c, 0) != nullptr;
}

// Whether the tables k was read from still hold what they held then (and
// its attribute is still a live object whose class looks names up only in
// its tables).
bool still_holds(const Kept &k)
{
    if (stamp_or_none(k.c->c_attributes) != k.class_stamp)
        return false;
    if (!k.attr)
        return true;
    return objlive_valid(k.attr) && kobj_class(k.attr) == k.attr_class && stamp_or_none(obex_attributes_in(k.attr, k.attr_class)) == k.own_stamp &&
           stamp_or_none(k.attr_class->c_attributes) == k.attr_class_stamp && !name_hook(k.attr_class);
}

} // namespace

void *class_attr_attr_get_kept(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name)
{
    if (!c || !attrname || !name)
        return class_attr_attr_get(c, attrname, name);
    Kept *table = KeptBlock::made();
    if (!table) // no memory, or the thread is ending
        return class_attr_attr_get(c, attrname, name);
    Kept &k = table[slot_of(c, attrname, name)];
    if (k.c == c && k.attrname == attrname && k.name == name && still_holds(k))
        return k.answer;
    // the stamps are read before the tables, so a change made meanwhile is
    // never kept as unchanged
    Kept fresh{c, attrname, name, stamp_or_none(c->c_attributes), nullptr, nullptr, 0, 0, nullptr};
    void *a = class_attr_get(c, attrname);
    if (a && !objlive_valid(a)) {
        k.c = nullptr; // a freed object left in the table: asked every time
        return nullptr;
    }
    if (a) {
        fresh.attr = a;
        fresh.attr_class = kobj_class(a);
        if (!fresh.attr_class || name_hook(fresh.attr_class)) {
            k.c = nullptr; // a class that makes up names: asked every time
            return object_attr_get(a, name);
        }
        fresh.own_stamp = stamp_or_none(obex_attributes_in(a, fresh.attr_class));
        fresh.attr_class_stamp = stamp_or_none(fresh.attr_class->c_attributes);
    }
    fresh.answer = a ? object_attr_get(a, name) : nullptr;
    k = fresh;
    return fresh.answer;
}
