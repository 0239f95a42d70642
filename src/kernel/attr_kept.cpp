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
    // a's state word and its value then (a's serial names a for the
    // process's life), or null when a is no slot block
    std::atomic<uint64_t> *attr_state;
    uint64_t attr_word;
};

constexpr size_t kSlots = 1024;

struct KeptTag;
using KeptBlock = kiv::ThreadBlock<Kept, kSlots, KeptTag>;

size_t slot_of(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name)
{
    // every bit of the three addresses reaches the top byte, whatever the
    // heap's layout
    const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(c)) ^ uint64_t(reinterpret_cast<uintptr_t>(name)) * 0xc2b2ae3d27d4eb4full) * 0x9e3779b97f4a7c15ull ^
                       uint64_t(reinterpret_cast<uintptr_t>(attrname)) * 0xff51afd7ed558ccdull;
    static_assert(kSlots == 1024);
    return size_t(h >> 54);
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
// Whether k's attribute is still the live object it was: its state word
// unchanged (the same serial, so the same object) around a read of its
// magic, as objlive_slot_state reads it.
inline bool same_live_attr(const Kept &k)
{
    if (!k.attr_state)
        return objlive_valid(k.attr);
    if (k.attr_state->load(std::memory_order_acquire) != k.attr_word)
        return false;
    const kiv_ptr_int magic =
        kiv::slab::read_word(static_cast<const char *>(k.attr) + offsetof(kiv_object, o_magic));
    return k.attr_state->load(std::memory_order_acquire) == k.attr_word && magic == KIV_OBJECT_MAGIC;
}

bool still_holds(const Kept &k)
{
    if (stamp_or_none(k.c->c_attributes) != k.class_stamp)
        return false;
    if (!k.attr)
        return true;
    return same_live_attr(k) && kobj_class(k.attr) == k.attr_class && stamp_or_none(obex_attributes_in(k.attr, k.attr_class)) == k.own_stamp &&
           stamp_or_none(k.attr_class->c_attributes) == k.attr_class_stamp && !name_hook(k.attr_class);
}

} // namespace

namespace {

// kept_answer when k holds no answer that still stands.
[[gnu::noinline]] bool fresh_answer(Kept *k, kiv_class *c, kiv_symbol *attrname, kiv_symbol *name,
                                    bool hooks, void **out)
{
    if (!k) { // no memory, the thread is ending, or nothing to keep
        if (!hooks)
            return false;
        *out = class_attr_attr_get(c, attrname, name);
        return true;
    }
    // the stamps are read before the tables, so a change made meanwhile is
    // never kept as unchanged
    Kept fresh{c, attrname, name, stamp_or_none(c->c_attributes), nullptr, nullptr, 0, 0, nullptr, nullptr, 0};
    void *a = class_attr_get(c, attrname);
    if (a && !objlive_valid(a)) {
        k->c = nullptr; // a freed object left in the table: asked every time
        return true;
    }
    if (a) {
        fresh.attr = a;
        // the word is read after the liveness answer above: a change since
        // then makes the next ask look again
        if (kiv::slab::state_at(a, &fresh.attr_state))
            fresh.attr_word = fresh.attr_state->load(std::memory_order_acquire);
        if (fresh.attr_word < 2) // no slot block, or freed meanwhile: asked in full
            fresh.attr_state = nullptr;
        fresh.attr_class = kobj_class(a);
        if (!fresh.attr_class || name_hook(fresh.attr_class)) {
            k->c = nullptr; // a class that makes up names: asked every time
            if (!hooks)
                return false;
            *out = object_attr_get(a, name);
            return true;
        }
        fresh.own_stamp = stamp_or_none(obex_attributes_in(a, fresh.attr_class));
        fresh.attr_class_stamp = stamp_or_none(fresh.attr_class->c_attributes);
    }
    fresh.answer = a ? object_attr_get(a, name) : nullptr;
    *k = fresh;
    *out = fresh.answer;
    return true;
}

// class_attr_attr_get_kept; with hooks false, only what needs no class's own
// name lookup is answered (false, and nothing asked, otherwise).
inline bool kept_answer(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name, bool hooks, void **out)
{
    *out = nullptr;
    Kept *table = c && attrname && name ? KeptBlock::made() : nullptr;
    if (table) {
        // two places per question: the newest answer in the first, the one
        // it pushed out in the second
        const size_t i = slot_of(c, attrname, name) & ~size_t(1);
        for (Kept *k : {&table[i], &table[i + 1]}) {
            if (k->c == c && k->attrname == attrname && k->name == name) {
                if (still_holds(*k)) {
                    *out = k->answer;
                    return true;
                }
                return fresh_answer(k, c, attrname, name, hooks, out);
            }
        }
        table[i + 1] = table[i];
        return fresh_answer(&table[i], c, attrname, name, hooks, out);
    }
    return fresh_answer(nullptr, c, attrname, name, hooks, out);
}

} // namespace

void *class_attr_attr_get_kept(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name)
{
    void *answer;
    kept_answer(c, attrname, name, true, &answer);
    return answer;
}

bool class_attr_attr_get_kept_quiet(kiv_class *c, kiv_symbol *attrname, kiv_symbol *name, void **answer)
{
    return kept_answer(c, attrname, name, false, answer);
}
