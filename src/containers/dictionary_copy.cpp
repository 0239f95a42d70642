// Dictionaries: cloning, merging and copying entries, class prototypes.
#include "containers/dictionary_private.h"
#include "containers/dictionary_seams.h"

#include "containers/dictionary_attr.h"
#include "kernel/builtin.h"
#include "system/sysmem_slab.h"
#include "system/thread_block.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace kiv::dict;

namespace {

// The entries in list order (the walk stays good if fn changes the source).
template <class F> void each_entry(kiv_dictionary *d, F fn)
{
    for_each(d, [&](kiv_dictionary_entry *e) {
        fn(e);
        return true;
    });
}

// Appends one entry to dest by the clone rule; msg names the caller in the
// message for an object that cannot be cloned.
void append_clone(kiv_dictionary *dest, kiv_dictionary_entry *e, const char *msg)
{
    const kiv_atom &a = e->value;
    if (a.type != KIV_A_OBJ) {
        dictionary_appendatom_flags(dest, e->key(), &a, 0);
        return;
    }
    if (e->flags() & (KIV_DICT_NOFREE | KIV_DICT_NOTOBJ)) {
        dictionary_appendatom_flags(dest, e->key(), &a, e->flags());
        return;
    }
    void *c = clone_object(a.w.o);
    if (!c) {
        const char *cn = (a.w.o && !object_isnogood(a.w.o)) ? object_classname(a.w.o)->name : "<NULL>";
        cpost("%s: non-clonable entity for key %s; class is %s\n", msg, e->key()->name, cn);
    }
    kiv_atom o;
    atom_setobj(&o, c);
    dictionary_appendatom_flags(dest, e->key(), &o, 0);
}

} // namespace

extern "C" KIV_EXPORT kiv_err dictionary_clone_to_existing(kiv_dictionary *src, kiv_dictionary *dest)
{
    if (!src || !dest || src == dest)
        return KIV_ERR_GENERIC;
    dictionary_clear(dest);
    dest->table = src->table; // the same slot count, the same shape
    each_entry(src, [&](kiv_dictionary_entry *e) { append_clone(dest, e, "dictionary_clone_cb"); });
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_dictionary *dictionary_clone(kiv_dictionary *d)
{
    if (!d)
        return nullptr;
    kiv_dictionary *c = dictionary_new();
    if (c)
        dictionary_clone_to_existing(d, c);
    return c;
}

extern "C" KIV_EXPORT kiv_err dictionary_merge_to_existing(kiv_dictionary *src, kiv_dictionary *dest)
{
    if (!src || !dest || src == dest)
        return KIV_ERR_GENERIC;
    each_entry(src, [&](kiv_dictionary_entry *e) { append_clone(dest, e, "dictionary_clone_cb"); });
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictionary_copyentries(kiv_dictionary *src, kiv_dictionary *dest, kiv_symbol **keys)
{
    if (!src || !dest || !keys || src == dest)
        return KIV_ERR_GENERIC;
    each_entry(src, [&](kiv_dictionary_entry *e) {
        for (kiv_symbol **k = keys; *k; k++)
            if (*k == e->key()) {
                append_clone(dest, e, "dictionary_clone_cb");
                break;
            }
    });
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err dictionary_copyunique(kiv_dictionary *dest, kiv_dictionary *src)
{
    if (!src || !dest || src == dest)
        return KIV_ERR_GENERIC;
    each_entry(src, [&](kiv_dictionary_entry *e) {
        if (!find_entry(dest, e->key()))
            append_clone(dest, e, "dictionary_copyunique_cb");
    });
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_dictionary *dictionary_prototypefromclass(kiv_class *c)
{
    if (!c)
        return nullptr;
    static kiv_symbol *const name = gensym("prototype");
    if (void *p = kiv_dict_class_extra_lookup(c, name))
        return static_cast<kiv_dictionary *>(p);
    kiv_dictionary *d = dictionary_new();
    if (!d)
        return nullptr;
    dictionary_readonly(d, 1);
    watch_entries(d->entries); // what defer keeps of it stands while no watched entry changes
    kiv_dict_class_extra_store(c, name, d);
    return d;
}

namespace {

// One prototype entry the record lacks, merged by the copy rule (or the
// class's legacy default of an older document).
void merge_one(kiv_dictionary *dest, kiv_class *c, kiv_dictionary_entry *e, bool modern)
{
    if (find_entry(dest, e->key()))
        return;
    if (!modern) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (kiv_dict_class_attr_legacydefault(c, e->key(), &ac, &av) == 0 && ac > 0) {
            if (ac == 1)
                dictionary_appendatom_flags(dest, e->key(), av, KIV_DICT_CLONE);
            else
                dictionary_appendatoms_flags(dest, e->key(), ac, av, KIV_DICT_CLONE);
            sysmem_freeptr(av);
            return;
        }
        sysmem_freeptr(av);
    }
    append_clone(dest, e, "dictionary_copyunique_defaults_cb");
}

// ---- records that leave the prototype's entries in the prototype ----

constexpr int kPendingKeys = RecordPending::kRoom;
constexpr int kPendingRecords = 32;

// A record whose missing prototype entries are read from the prototype.
constexpr int kHeldKeys = 16;

struct Pending {
    kiv_dictionary *record;
    kiv_class *c;
    kiv_dictionary *proto; // the class's own prototype
    bool modern;
    int n;
    kiv_symbol *keys[kPendingKeys]; // in the prototype's order
    // set when none of the record's keys nor of keys had a legacy default,
    // by an answer that stands while epoch does
    bool lacks_legacy;
    AttrAnswerEpoch epoch;
    // the record's keys (nheld of them, in order), or nheld -1
    int nheld;
    kiv_symbol *held[kHeldKeys];
    // set while the record is watched for the box's steps (watched here,
    // not before): its keys are held while the watched count is dict_watched
    bool watching;
    uint64_t dict_watched;
};

// The record is watched no longer for its box's steps.
void unwatch(Pending &p)
{
    if (!p.watching)
        return;
    p.watching = false;
    std::atomic_ref<uint8_t>(p.record->entries.watched).store(0, std::memory_order_relaxed);
}

// The records pending on a thread, innermost last (a box's record stays
// pending while the boxes of its subpatcher are made).
struct PendingRecords {
    int depth = 0;
    Pending at[kPendingRecords];
};

struct PendingTag;
using PendingBlock = kiv::ThreadBlock<PendingRecords, 1, PendingTag>;
constinit __attribute__((tls_model("initial-exec"))) thread_local kiv_dictionary *t_unkept = nullptr;

// The class whose constructor reads its records through dictionary_record_*,
// and the keys of which it reads no other way.
struct Readers {
    std::atomic<kiv_class *> c{nullptr};
    kiv_symbol *keys[kPendingKeys] = {};
    int n = 0;
    std::atomic<uint64_t> changes{0}; // moved on by every new list
};
Readers g_readers;

Pending *pending_of(kiv_dictionary *d)
{
    PendingRecords *r = PendingBlock::peek();
    if (!r || !d)
        return nullptr;
    for (int i = r->depth - 1; i >= 0; i--)
        if (r->at[i].record == d)
            return &r->at[i];
    return nullptr;
}

void pending_remove(kiv_dictionary *d)
{
    PendingRecords *r = PendingBlock::peek();
    if (!r)
        return;
    for (int i = r->depth - 1; i >= 0; i--)
        if (r->at[i].record == d) {
            for (int j = i; j + 1 < r->depth; j++)
                r->at[j] = r->at[j + 1];
            r->depth--;
            return;
        }
}

bool read_through_record(kiv_symbol *key)
{
    for (int i = 0; i < g_readers.n; i++)
        if (g_readers.keys[i] == key)
            return true;
    return false;
}

// A value the box reads as it stands: an atom, or an atom array of atoms
// (no object a read would turn or share).
// The atoms of an entry's atom array hold no object.
bool plain_atoms(const kiv_dictionary_entry *e)
{
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<kiv_atomarray *>(e->value.w.o), &n, &av);
    for (kiv_atom_long i = 0; i < n; i++)
        if (av[i].type == KIV_A_OBJ)
            return false;
    return true;
}

bool plain_value(const kiv_dictionary_entry *e)
{
    if (e->value.type != KIV_A_OBJ)
        return true;
    static kiv_symbol *const atomarray = gensym("atomarray");
    return !e->flags() && is_class(e->value.w.o, atomarray) && plain_atoms(e);
}

// ---- what defer found for one record shape ----

// For a class, its watched prototype and a record's key list: the keys the
// record may leave pending, in the prototype's order, and those of them
// whose values are objects (looked at again each time). It stands while no
// watched dictionary changed, the readers' list and the document's age are
// the same; that none of the keys has a legacy default is asked again of
// the class's kept answer.
struct Shape {
    kiv_class *c;
    kiv_dictionary *proto;
    uint64_t watched;
    uint64_t readers;
    bool modern;
    int nheld;
    int n;
    int nobj;
    kiv_symbol *held[kHeldKeys];
    kiv_symbol *keys[kPendingKeys];
    kiv_symbol *asked[kHeldKeys + kPendingKeys]; // held, then keys
    AttrShapeHint hint; // where the class's answer for asked was last kept
    kiv_dictionary_entry *objs[kPendingKeys];
    // each one's atom array: its state word and the word then (the same
    // live atom array while it stands), or null (asked in full)
    std::atomic<uint64_t> *obj_state[kPendingKeys];
    uint64_t obj_word[kPendingKeys];
};

constexpr size_t kShapes = 8;
struct ShapeTag;
using ShapeBlock = kiv::ThreadBlock<Shape, kShapes, ShapeTag>;

// (from the class, the count and the first and last keys: the whole list
// is compared once found)
size_t shape_slot(kiv_class *c, kiv_symbol *const *held, kiv_atom_long n)
{
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(c)) * 0x9e3779b97f4a7c15ull ^ uint64_t(n);
    if (n > 0)
        h = ((h ^ uint64_t(reinterpret_cast<uintptr_t>(held[0]))) * 0xff51afd7ed558ccdull ^
             uint64_t(reinterpret_cast<uintptr_t>(held[n - 1]))) *
            0xc2b2ae3d27d4eb4full;
    return size_t(h >> 60) & (kShapes - 1) & ~size_t(1);
}

bool same_shape(const Shape &k, kiv_class *c, kiv_dictionary *proto, bool modern, kiv_symbol *const *held,
                kiv_atom_long nheld)
{
    if (k.c != c || k.proto != proto || k.modern != modern || k.nheld != nheld)
        return false;
    for (kiv_atom_long i = 0; i < nheld; i++)
        if (k.held[i] != held[i])
            return false;
    return true;
}

// The kept keys for this shape when they still stand (into p), else false.
// In an older document the record's keys are asked with them, as the box's
// own check of its record asks them next (p.lacks_legacy).
bool kept_pending(Shape &k, Pending &p)
{
    if (k.watched != watched_count() || k.readers != g_readers.changes.load(std::memory_order_acquire))
        return false;
    for (int i = 0; i < k.nobj; i++) {
        const bool same = k.obj_state[i] && k.obj_state[i]->load(std::memory_order_acquire) == k.obj_word[i];
        if (!(same ? plain_atoms(k.objs[i]) : plain_value(k.objs[i])))
            return false;
    }
    if (!k.modern) {
        static kiv_symbol *const legacydefault = gensym("legacydefault");
        const AttrAnswerEpoch epoch = attr_answer_epoch(); // (read before the answer)
        if (class_attrs_lack_attr_attr_hinted(k.c, k.nheld + k.n, legacydefault, k.hint) ||
            class_attrs_lack_attr_attr(k.c, k.asked, k.nheld + k.n, legacydefault, &k.hint)) {
            p.lacks_legacy = true;
            p.epoch = epoch;
        } else if (k.n && !class_attrs_lack_attr_attr(k.c, k.keys, k.n, legacydefault)) {
            return false;
        }
    }
    p.n = k.n;
    for (int i = 0; i < k.n; i++)
        p.keys[i] = k.keys[i];
    return true;
}

// Leaves the entries dest lacks in proto, when each is one the class's
// constructor reads through the record calls, has no legacy default to
// take instead, and holds a plain value; false (nothing done) otherwise.
bool defer(kiv_dictionary *dest, kiv_class *c, kiv_dictionary *proto, bool modern)
{
    // worked out in the place it is left pending in (or aside, when no
    // more records can be left pending: the answer is then false)
    PendingRecords *r = PendingBlock::made();
    Pending spare;
    Pending &p = r && r->depth < kPendingRecords ? r->at[r->depth] : spare;
    p.record = dest;
    p.c = c;
    p.proto = proto;
    p.modern = modern;
    p.n = 0;
    p.lacks_legacy = false;
    p.nheld = -1;
    p.watching = false;
    // the record's keys, read once (a record with more is asked key by key)
    constexpr kiv_atom_long kRoom = kHeldKeys;
    kiv_symbol *held[kRoom];
    const kiv_atom_long nheld = dictionary_keys_into(dest, held, kRoom);
    // a shape seen before: its keys, while what they were read from stands
    Shape *table = nheld <= kRoom && std::atomic_ref<uint8_t>(proto->entries.watched).load(std::memory_order_relaxed)
                       ? ShapeBlock::made()
                       : nullptr;
    Shape *kept = nullptr;
    bool known = false;
    if (table) {
        const size_t i = shape_slot(c, held, nheld);
        for (Shape *k : {&table[i], &table[i + 1]})
            if (same_shape(*k, c, proto, modern, held, nheld)) {
                kept = k;
                break;
            }
        if (!kept) {
            table[i + 1] = table[i];
            kept = &table[i];
            kept->c = nullptr;
        }
        known = kept->c && kept_pending(*kept, p);
    }
    if (!known) {
        // read before the walk: a change made meanwhile is never kept
        Shape fresh{};
        fresh.c = c;
        fresh.proto = proto;
        fresh.watched = watched_count();
        fresh.readers = g_readers.changes.load(std::memory_order_acquire);
        fresh.modern = modern;
        fresh.nheld = int(nheld);
        auto holds = [&](kiv_symbol *k) {
            if (nheld > kRoom)
                return find_entry(dest, k) != nullptr;
            return std::find(held, held + nheld, k) != held + nheld;
        };
        bool ok = true;
        for_each(proto, [&](kiv_dictionary_entry *e) {
            if (holds(e->key()))
                return true;
            // an object's state word, read before plain_value finds it a live atom array
            std::atomic<uint64_t> *st = nullptr;
            const uint64_t word = e->value.type == KIV_A_OBJ && kiv::slab::state_at(e->value.w.o, &st)
                                      ? st->load(std::memory_order_acquire)
                                      : 0;
            if (p.n == kPendingKeys || !read_through_record(e->key()) || !plain_value(e)) {
                ok = false;
                return false;
            }
            if (!modern) {
                kiv_atom_long ac = 0;
                kiv_atom *av = nullptr;
                const bool legacy = kiv_dict_class_attr_legacydefault(c, e->key(), &ac, &av) == 0 && ac > 0;
                sysmem_freeptr(av);
                if (legacy) {
                    ok = false;
                    return false;
                }
            }
            if (e->value.type == KIV_A_OBJ) {
                fresh.obj_state[fresh.nobj] = word >= 2 ? st : nullptr;
                fresh.obj_word[fresh.nobj] = word;
                fresh.objs[fresh.nobj++] = e;
            }
            p.keys[p.n++] = e->key();
            return true;
        });
        if (!ok) {
            if (kept)
                kept->c = nullptr;
            return false;
        }
        if (kept) {
            fresh.n = p.n;
            for (int i = 0; i < p.n; i++)
                fresh.keys[i] = p.keys[i];
            for (kiv_atom_long i = 0; i < nheld; i++)
                fresh.asked[i] = fresh.held[i] = held[i];
            for (int i = 0; i < p.n; i++)
                fresh.asked[nheld + i] = p.keys[i];
            *kept = fresh;
        }
    }
    if (p.n == 0)
        return true;
    if (&p == &spare)
        return false;
    r->depth++;
    // the box's steps know the record's keys while no watched dictionary
    // changes (the record's own changes move the count too)
    if (nheld <= kRoom) {
        p.nheld = int(nheld);
        std::copy(held, held + nheld, p.held);
        if (!std::atomic_ref<uint8_t>(dest->entries.watched).load(std::memory_order_relaxed)) {
            watch_entries(dest->entries);
            p.watching = true;
            p.dict_watched = watched_count();
        }
    }
    return true;
}

void apply_prototype(kiv_dictionary *dest, kiv_class *c, bool may_defer)
{
    if (!dest || !c)
        return;
    // a record some maker left pending is completed before it is merged
    // again, so it is never pending twice nor ended by another maker
    if (pending_of(dest)) {
        dictionary_record_complete(dest);
        may_defer = false;
    }
    kiv_dictionary *proto = kiv_dict_patcher_prototype(c);
    const bool overridden = proto != nullptr;
    if (!proto)
        proto = dictionary_prototypefromclass(c);
    if (!proto || proto == dest)
        return;
    const bool modern = kiv_dict_patcher_modernui() != 0;
    // the record's reader falls back to the class's own prototype
    if (may_defer && !overridden && defer(dest, c, proto, modern))
        return;
    each_entry(proto, [&](kiv_dictionary_entry *e) { merge_one(dest, c, e, modern); });
}

} // namespace

extern "C" KIV_EXPORT void dictionary_applyclassprototype(kiv_dictionary *dest, kiv_class *c)
{
    apply_prototype(dest, c, false);
}

void dictionary_applyclassprototype_record(kiv_dictionary *d, kiv_class *c)
{
    apply_prototype(d, c, d && d == t_unkept && c && c == g_readers.c.load(std::memory_order_acquire));
}

void dictionary_prototype_readers(kiv_class *c, kiv_symbol *const *keys, int n)
{
    g_readers.n = 0;
    for (int i = 0; i < n && i < kPendingKeys; i++)
        g_readers.keys[g_readers.n++] = keys[i];
    g_readers.c.store(c, std::memory_order_release);
    g_readers.changes.fetch_add(1, std::memory_order_acq_rel);
}

UnkeptRecord::UnkeptRecord(kiv_dictionary *d) : previous_(t_unkept)
{
    t_unkept = d;
}

UnkeptRecord::~UnkeptRecord()
{
    t_unkept = previous_;
}

kiv_err dictionary_record_getatoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *ac, kiv_atom **av)
{
    if (dictionary_getatoms(d, key, ac, av) == 0)
        return KIV_ERR_NONE;
    if (Pending *p = pending_of(d))
        for (int i = 0; i < p->n; i++)
            if (p->keys[i] == key)
                return dictionary_getatoms(p->proto, key, ac, av);
    return KIV_ERR_GENERIC;
}

RecordPending::RecordPending(kiv_dictionary *d)
{
    if (Pending *p = pending_of(d)) {
        static_assert(sizeof keys == sizeof p->keys);
        std::memcpy(keys, p->keys, sizeof keys); // (all of them: a fixed-size copy)
        n = p->n;
        proto = p->proto;
    }
}

bool dictionary_record_lacks_legacydefaults(kiv_dictionary *d, kiv_class *c, kiv_symbol *const *keys,
                                            kiv_atom_long n)
{
    const Pending *p = pending_of(d);
    if (!p || !p->lacks_legacy || p->c != c || p->nheld != n || !(p->epoch == attr_answer_epoch()))
        return false;
    return std::equal(keys, keys + n, p->held);
}

bool dictionary_record_still_lacks_legacydefaults(kiv_dictionary *d, kiv_class *c)
{
    Pending *p = pending_of(d);
    if (!p || !p->watching)
        return false;
    return p->dict_watched == watched_count() && p->lacks_legacy && p->c == c && p->epoch == attr_answer_epoch();
}

kiv_atom_long dictionary_record_keys_into(kiv_dictionary *d, kiv_symbol **out, kiv_atom_long room)
{
    const Pending *p = pending_of(d);
    if (p && p->watching && p->nheld <= room && out && p->dict_watched == watched_count()) {
        if (room >= kHeldKeys)
            std::memcpy(out, p->held, sizeof p->held); // (all of them: a fixed-size copy)
        else
            std::copy(p->held, p->held + p->nheld, out);
        return p->nheld;
    }
    return dictionary_keys_into(d, out, room);
}

void dictionary_record_complete(kiv_dictionary *d)
{
    Pending *p = pending_of(d);
    if (!p)
        return;
    unwatch(*p);
    const Pending done = *p;
    pending_remove(d);
    for (int i = 0; i < done.n; i++)
        if (kiv_dictionary_entry *e = find_entry(done.proto, done.keys[i]))
            merge_one(d, done.c, e, done.modern);
}

void dictionary_record_done(kiv_dictionary *d)
{
    // the maker's own record is the innermost one left pending (a record
    // asked for again while pending was completed then, see apply_prototype)
    PendingRecords *r = PendingBlock::peek();
    if (r && r->depth && r->at[r->depth - 1].record == d)
        unwatch(r->at[--r->depth]);
}
