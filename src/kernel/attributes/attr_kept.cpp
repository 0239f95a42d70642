// Attributes of class attributes looked up once per thread and kept while
// every table the answer was read from is unchanged.
#include "kernel/attributes/attr_private.h"
#include "kernel/objects/class_private.h"
#include "kernel/objects/obex_private.h"
#include "kernel/objects/objlive.h"

#include "containers/hashtab_record.h"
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

// What an answer about the attribute a of a class was read from, besides
// the class's table: a's own table and its class's table, or nothing when
// the class had no such attribute.
struct Held {
    void *attr;
    kiv_class *attr_class;
    uint64_t own_stamp;
    uint64_t attr_class_stamp;
    // a's state word and its value then (a's serial names a for the
    // process's life), or null when a is no slot block
    std::atomic<uint64_t> *attr_state;
    uint64_t attr_word;
};

// One answer of class_attr_attr_get(c, attrname, name) and what it was read
// from: the class's attribute table, and (when c has the attribute a) a's
// own table and its class's table.
struct Kept {
    kiv_class *c;
    kiv_symbol *attrname;
    kiv_symbol *name;
    uint64_t class_stamp;
    Held held;
    void *answer;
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

// Whether h's attribute is still the live object it was: its state word
// unchanged (the same serial, so the same object) around a read of its
// magic, as objlive_slot_state reads it.
inline bool same_live_attr(const Held &h)
{
    if (!h.attr_state)
        return objlive_valid(h.attr);
    if (h.attr_state->load(std::memory_order_acquire) != h.attr_word)
        return false;
    const kiv_ptr_int magic =
        kiv::slab::read_word(static_cast<const char *>(h.attr) + offsetof(kiv_object, o_magic));
    return h.attr_state->load(std::memory_order_acquire) == h.attr_word && magic == KIV_OBJECT_MAGIC;
}

// Whether the tables h was read from still hold what they held then, its
// attribute is still a live object, and its class looks names up only in
// its tables.
inline bool held_stands(const Held &h)
{
    return same_live_attr(h) && kobj_class(h.attr) == h.attr_class &&
           stamp_or_none(obex_attributes_in(h.attr, h.attr_class)) == h.own_stamp &&
           stamp_or_none(h.attr_class->c_attributes) == h.attr_class_stamp && !name_hook(h.attr_class);
}

bool still_holds(const Kept &k)
{
    if (stamp_or_none(k.c->c_attributes) != k.class_stamp)
        return false;
    return !k.held.attr || held_stands(k.held);
}

} // namespace

namespace {

// How read_held found c's attribute.
enum class Found { kept, dead, hook };

// Reads c's attribute attrname and the stamps of its tables into h, each
// stamp before what it stands for, so a change made meanwhile is never kept
// as unchanged: kept (h holds it, or no attribute), dead (a freed object
// left in the table) or hook (its class makes up names; h.attr set).
Found read_held(kiv_class *c, kiv_symbol *attrname, Held &h)
{
    h = Held{nullptr, nullptr, 0, 0, nullptr, 0};
    void *a = class_attr_get(c, attrname);
    if (!a)
        return Found::kept;
    if (!objlive_valid(a))
        return Found::dead;
    h.attr = a;
    // the word is read after the liveness answer above: a change since
    // then makes the next ask look again
    if (kiv::slab::state_at(a, &h.attr_state))
        h.attr_word = h.attr_state->load(std::memory_order_acquire);
    if (h.attr_word < 2) // no slot block, or freed meanwhile: asked in full
        h.attr_state = nullptr;
    h.attr_class = kobj_class(a);
    if (!h.attr_class || name_hook(h.attr_class))
        return Found::hook;
    h.own_stamp = stamp_or_none(obex_attributes_in(a, h.attr_class));
    h.attr_class_stamp = stamp_or_none(h.attr_class->c_attributes);
    return Found::kept;
}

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
    Kept fresh{c, attrname, name, stamp_or_none(c->c_attributes), {}, nullptr};
    switch (read_held(c, attrname, fresh.held)) {
    case Found::dead:
        k->c = nullptr; // asked every time
        return true;
    case Found::hook:
        k->c = nullptr; // a class that makes up names: asked every time
        if (!hooks)
            return false;
        *out = object_attr_get(fresh.held.attr, name);
        return true;
    case Found::kept:
        break;
    }
    fresh.answer = fresh.held.attr ? object_attr_get(fresh.held.attr, name) : nullptr;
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

namespace {

// ---- one answer for a whole key list ----

constexpr int kShapeKeys = 28;
constexpr size_t kShapes = 16;

// That no key of a list names an attribute of c with the attribute name,
// and what that was read from: the class's table and each attribute found.
struct Shape {
    uint64_t version; // moved on (from this thread's count) by every rewrite
    kiv_class *c;
    kiv_symbol *name;
    int n;
    int m; // attributes found (held[0..m))
    uint64_t class_stamp;
    // the count of watched tables' changes when every table below was last
    // found as it was (they are all watched), or 0
    uint64_t watched;
    // the count of leaves of objects that are no slot blocks and of frees of
    // attributes, read before the attributes were last found live
    uint64_t outside;
    uint64_t frees;
    kiv_symbol *keys[kShapeKeys];
    Held held[kShapeKeys];
    void *obex[kShapeKeys]; // each attribute's extension store (a watched table), or null
    bool counted[kShapeKeys]; // its free moves the frees count on (attr_class_counts_frees)
    // every attribute counted, of a class keeping extension stores in the
    // inlet head (as the attribute classes do, for their life)
    bool plain;
    void *attrs[kShapeKeys]; // (held[i].attr)
};

// x's extension store as obex_attributes_in finds it, or null.
inline void *obex_now(void *x, const kiv_class *c)
{
    void **slot = obex_slot_of(x, c);
    return slot ? *slot : nullptr;
}

struct ShapeTag;
using ShapeBlock = kiv::ThreadBlock<Shape, kShapes, ShapeTag>;
constinit __attribute__((tls_model("initial-exec"))) thread_local uint64_t t_shape_versions = 0;

// (from the class, the count and the first and last keys: the whole list
// is compared once found)
size_t shape_slot(kiv_class *c, kiv_symbol *const *keys, int n)
{
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(c)) * 0x9e3779b97f4a7c15ull ^ uint64_t(n);
    if (n)
        h = ((h ^ uint64_t(reinterpret_cast<uintptr_t>(keys[0]))) * 0xff51afd7ed558ccdull ^
             uint64_t(reinterpret_cast<uintptr_t>(keys[n - 1]))) *
            0xc2b2ae3d27d4eb4full;
    return size_t(h >> 59) & (kShapes - 1) & ~size_t(1);
}

bool same_keys(const Shape &s, kiv_class *c, kiv_symbol *name, kiv_symbol *const *keys, int n)
{
    if (s.c != c || s.name != name || s.n != n)
        return false;
    for (int i = 0; i < n; i++)
        if (s.keys[i] != keys[i])
            return false;
    return true;
}

void watch_shape(Shape &s);

// Every table s was read from as it was, asked table by table.
bool shape_tables_stand(const Shape &s)
{
    if (kiv::ht::stamp_seen(s.c->c_attributes) != s.class_stamp)
        return false;
    for (int i = 0; i < s.m; i++)
        if (!held_stands(s.held[i]) || obex_now(s.held[i].attr, s.held[i].attr_class) != s.obex[i])
            return false;
    return true;
}

bool shape_stands(Shape &s)
{
    if (s.watched && s.watched == kiv::ht::watched_changes()) {
        // no watched table changed: the attributes need only be the live
        // objects they were (so of the classes they were, which keep the
        // answer "no lookup of its own" once given), with no new store
        if (stamp_or_none(s.c->c_attributes) != s.class_stamp)
            return false;
        const bool frees_stand = s.frees == g_attr_frees.load(std::memory_order_acquire);
        if (s.plain && frees_stand) {
            // each attribute live as its frees are counted: its store as
            // obex_now finds it
            for (int i = 0; i < s.m; i++) {
                const kiv_inlet *head = static_cast<const kiv_object *>(s.attrs[i])->o_inlet;
                if ((head ? head->i_obex : nullptr) != s.obex[i])
                    return false;
            }
            return true;
        }
        const bool outside_stands = s.outside == objlive_outside_changes();
        for (int i = 0; i < s.m; i++) {
            const Held &h = s.held[i];
            const bool live =
                (s.counted[i] && frees_stand) || (h.attr_state ? same_live_attr(h) : outside_stands);
            if (!live || obex_now(h.attr, h.attr_class) != s.obex[i])
                return false;
        }
        return true;
    }
    // some watched table changed (or went): asked table by table, each
    // watched again (a table made where a watched one was is not)
    watch_shape(s);
    return s.watched != 0;
}

// Watches every table s was read from; s.watched is set when they are all
// still as they were once watched (from the count read before).
void watch_shape(Shape &s)
{
    s.watched = 0;
    const uint64_t now = kiv::ht::watched_changes();
    s.outside = objlive_outside_changes();
    s.frees = g_attr_frees.load(std::memory_order_acquire);
    kiv::ht::watch(s.c->c_attributes);
    for (int i = 0; i < s.m; i++) {
        const Held &h = s.held[i];
        if (!same_live_attr(h) || obex_now(h.attr, h.attr_class) != s.obex[i])
            return; // (a table of a freed attribute is not touched)
        kiv::ht::watch(static_cast<kiv_hashtab *>(s.obex[i]));
        kiv::ht::watch(obex_attributes_in(h.attr, h.attr_class));
        kiv::ht::watch(h.attr_class->c_attributes);
    }
    if (shape_tables_stand(s))
        s.watched = now;
}

// The answer worked out key by key (into s when it can be kept; s->c is
// left null otherwise).
[[gnu::noinline]] bool fresh_shape(Shape *s, kiv_class *c, kiv_symbol *const *keys, int n, kiv_symbol *name)
{
    Shape fresh;
    fresh.c = c;
    fresh.name = name;
    fresh.n = n;
    fresh.m = 0;
    fresh.plain = true;
    fresh.class_stamp = stamp_or_none(c->c_attributes);
    bool keep = s != nullptr;
    for (int i = 0; i < n; i++) {
        fresh.keys[i] = keys[i];
        Held h;
        switch (read_held(c, keys[i], h)) {
        case Found::hook:
            if (s) {
                s->c = nullptr;
                s->version = ++t_shape_versions;
            }
            return false;
        case Found::dead: // answers null, but is asked again every time
            keep = false;
            continue;
        case Found::kept:
            break;
        }
        if (!h.attr)
            continue;
        if (object_attr_get(h.attr, name)) {
            if (s) {
                s->c = nullptr;
                s->version = ++t_shape_versions;
            }
            return false;
        }
        fresh.obex[fresh.m] = obex_now(h.attr, h.attr_class);
        fresh.counted[fresh.m] = attr_class_counts_frees(h.attr_class);
        fresh.plain = fresh.plain && fresh.counted[fresh.m] && h.attr_class->c_obexoffset == 0 && !h.attr_class->c_tiny;
        fresh.attrs[fresh.m] = h.attr;
        fresh.held[fresh.m++] = h;
    }
    if (s) {
        if (keep) {
            *s = fresh;
            watch_shape(*s);
        } else {
            s->c = nullptr;
        }
        s->version = ++t_shape_versions;
    }
    return true;
}

} // namespace

AttrAnswerEpoch attr_answer_epoch()
{
    return {kiv::ht::watched_changes(), objlive_outside_changes(), g_attr_frees.load(std::memory_order_acquire)};
}

bool class_attrs_lack_attr_attr_hinted(kiv_class *c, int n, kiv_symbol *name, const AttrShapeHint &hint)
{
    // the place the hint names holds what it held when the list was found
    // there while its version stands
    Shape *s = static_cast<Shape *>(hint.at);
    return s && s->version == hint.version && s->c == c && s->name == name && s->n == n && shape_stands(*s);
}

bool class_attrs_lack_attr_attr(kiv_class *c, kiv_symbol *const *keys, int n, kiv_symbol *name, AttrShapeHint *hint)
{
    if (!c || !name || n < 0 || (n && !keys))
        return false;
    if (n > kShapeKeys) {
        for (int i = 0; i < n; i++) {
            void *a = nullptr;
            if (!class_attr_attr_get_kept_quiet(c, keys[i], name, &a) || a)
                return false;
        }
        return true;
    }
    Shape *table = ShapeBlock::made();
    if (!table)
        return fresh_shape(nullptr, c, keys, n, name);
    if (hint && class_attrs_lack_attr_attr_hinted(c, n, name, *hint))
        return true;
    // two places per key list: the newest answer first
    const size_t i = shape_slot(c, keys, n);
    Shape *found = nullptr;
    for (Shape *s : {&table[i], &table[i + 1]})
        if (same_keys(*s, c, name, keys, n)) {
            found = s;
            break;
        }
    bool answer;
    if (found && shape_stands(*found)) {
        answer = true;
    } else {
        if (!found) {
            table[i + 1] = table[i];
            found = &table[i];
        }
        answer = fresh_shape(found, c, keys, n, name);
    }
    if (hint)
        *hint = found->c ? AttrShapeHint{found, found->version} : AttrShapeHint{};
    return answer;
}
