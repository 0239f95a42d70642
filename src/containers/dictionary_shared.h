// For the rooms above the containers that read records on hot paths
// (documents, boxes, cords, styles): the dictionary and entry records, the
// entries' lock and their lookups, the count of watched changes and the
// dictionary maker the document loader uses.
//
// A dictionary keeps its entries itself: in insertion order in runs of entry
// records (the first run may be part of the dictionary's own block, as the
// JSON reader makes it), indexed by key in an open-addressing table once it
// holds more than a few. Entries never move while they exist, so pointers to
// an entry or its atom stay good until the entry goes.
//
// Invariants: a live entry has its key (a removed one has none) and is
// indexed under it when there is an index; count is the number of live
// entries; an entry owns its object value unless its flags have bit 1 or 2.
// Every lookup and change holds the entries' lock, except in read-only mode;
// values are released only after it is left.
#pragma once

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_systhread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

struct kiv_object_maker;

// The key and the ownership flags share one word (a symbol is 8-byte
// aligned, the flags are the three low bits).
struct kiv_dictionary_entry {
    kiv_ptr_int keyword; // 0 once removed
    kiv_atom value;

    kiv_symbol *key() const { return reinterpret_cast<kiv_symbol *>(keyword & ~kFlagBits); }
    kiv_uint32 flags() const { return kiv_uint32(keyword & kFlagBits); }
    void set(kiv_symbol *k, kiv_uint32 f) { keyword = reinterpret_cast<kiv_ptr_int>(k) | (kiv_ptr_int(f) & kFlagBits); }
    void set_flags(kiv_uint32 f) { set(key(), f); }
    void clear() { keyword = 0; }

    static constexpr kiv_ptr_int kFlagBits = KIV_DICT_NOFREE | KIV_DICT_NOTOBJ | KIV_DICT_SYSMEM;
};
static_assert(alignof(kiv_symbol) >= 8 && kiv_dictionary_entry::kFlagBits == 7, "flags fit below a symbol pointer");
static_assert(sizeof(kiv_dictionary_entry) == 24, "an entry is three words");

// A run of entries in insertion order.
struct kiv_dict_run {
    kiv_dict_run *next;
    kiv_uint32 bits; // the capacity, and kOwn for a block of its own (not part of the dictionary's)
    kiv_uint32 used; // filled, removed ones included
    kiv_dictionary_entry *entries() { return reinterpret_cast<kiv_dictionary_entry *>(this + 1); }
    kiv_uint32 capacity() const { return bits & ~kOwn; }
    bool own() const { return (bits & kOwn) != 0; }

    static constexpr kiv_uint32 kOwn = 0x80000000u;
};

// The key index: open addressing, linear probing, null slots free.
struct kiv_dict_index {
    kiv_uint32 mask; // capacity - 1
    kiv_uint32 used;
    // The capacity's slots, after the record.
    kiv_dictionary_entry **slot() { return reinterpret_cast<kiv_dictionary_entry **>(this + 1); }
};

// The entry list: the runs, the index and the lock.
struct kiv_dict_entries {
    kiv_uint32 readonly;        // no locking
    std::atomic<bool> busy;     // the lock
    uint8_t notifying;          // (the dictionary's: non-zero while stores and removals notify the attached objects)
    uint8_t flagged;            // non-zero once an entry with flags was stored (until cleared)
    uint8_t watched;            // non-zero: every change moves watched_changes on (see below)
    std::atomic<kiv_uint32> walks; // walks in progress (runs emptied meanwhile are freed after)
    kiv_uint32 count;           // live entries
    kiv_dict_run *first, *last;
    kiv_dict_index *index;      // by key, when there are more than a few
};

struct kiv_dictionary {
    kiv_object ob;
    // The shape of the entry table: a record shared by the dictionaries of
    // one slot count, whose count orders the keys as a hash table of that
    // many slots lists them.
    kiv_hashtab *table;
    kiv_dict_entries *list; // the entry list below
    kiv_critical lock;      // the transaction lock, made on first use
    kiv_dict_entries entries;
    // (a first run of entries may follow, in the same block)
};

namespace kiv::dict {

// A count moved on by every change of the entries of a watched dictionary
// (one whose answers are kept elsewhere, as class prototypes are): while it
// stands, no watched dictionary's entries changed. A watched dictionary's
// free moves it on too.
extern std::atomic<uint64_t> watched_changes;
inline uint64_t watched_count()
{
    return watched_changes.load(std::memory_order_acquire);
}

// Holds a dictionary's entries for one lookup or change (nothing in
// read-only mode).
class Guard {
public:
    explicit Guard(kiv_dictionary *d) : e_(d && !d->entries.readonly ? &d->entries : nullptr)
    {
        if (e_ && e_->busy.exchange(true, std::memory_order_acquire))
            wait(e_);
    }
    ~Guard()
    {
        if (e_)
            e_->busy.store(false, std::memory_order_release);
    }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

private:
    // Waits until the lock is had (another thread holds it).
    static void wait(kiv_dict_entries *e);
    kiv_dict_entries *e_;
};

// Under the guard: the live entry of key, or null.
kiv_dictionary_entry *store_find(kiv_dictionary *d, kiv_symbol *key);
// store_find, inline (for the getters, which ask it many times per record).
inline kiv_dictionary_entry *store_find_inline(kiv_dictionary *d, kiv_symbol *key);
// The next live entry at or after (run, i), under the guard; null at the end.
kiv_dictionary_entry *walk_next(kiv_dictionary *d, kiv_dict_run *&run, kiv_uint32 &i);
// A new dictionary with room for inline entries in its own block, its table
// shaped for slots; read-only when asked; made through maker when given (and
// then counted by count_made). Null when memory fails.
kiv_dictionary *make(kiv_atom_long slots, kiv_uint32 inline_entries, bool readonly,
                     kiv_object_maker *maker = nullptr);
// Counts the dictionaries made through m that are not counted yet (before
// any of them is freed).
void count_made(kiv_object_maker &m);
kiv_class *dictionary_class();

// find_entry for a dictionary that locks (not read-only).
kiv_dictionary_entry *find_entry_locked(kiv_dictionary *d, kiv_symbol *key);
// The entry of a key, or null.
inline kiv_dictionary_entry *find_entry(kiv_dictionary *d, kiv_symbol *key)
{
    if (!d || !key)
        return nullptr;
    if (d->entries.readonly) // (no lock: as a Guard does)
        return store_find_inline(d, key);
    return find_entry_locked(d, key);
}
// True when d has an entry under one of keys (n of them), found under one hold.
KIV_EXPORT bool has_any_entry(kiv_dictionary *d, kiv_symbol *const *keys, int n); // (exported for the tests)
// Turns a string-object value into a symbol of its text, in the entry.
void entry_string_tosym(kiv_dictionary_entry *e);
// entry_values for an entry holding an object value.
kiv_err object_values(kiv_dictionary_entry *e, bool convert, kiv_atom_long *argc, kiv_atom **argv);
// The atoms of an entry: an atom array's own storage, else its one atom;
// string objects turned into symbols when convert. -1 for a null object value.
inline kiv_err entry_values(kiv_dictionary_entry *e, bool convert, kiv_atom_long *argc, kiv_atom **argv)
{
    if (e->value.type == KIV_A_OBJ)
        return object_values(e, convert, argc, argv);
    *argc = 1;
    *argv = &e->value;
    return KIV_ERR_NONE;
}

// The slot of a key in the index.
inline size_t key_hash(const kiv_symbol *key)
{
    uint64_t h = uint64_t(reinterpret_cast<uintptr_t>(key)) >> 4;
    h *= 0x9E3779B97F4A7C15ull;
    return size_t(h ^ (h >> 29));
}

// The live entry of key in s; Flagged: entries may carry flags beside their
// keys (else the key words are the keys as they stand).
template <bool Flagged>
inline kiv_dictionary_entry *find_key(kiv_dict_entries &s, kiv_symbol *key)
{
    const kiv_ptr_int word = reinterpret_cast<kiv_ptr_int>(key);
    auto same = [word](const kiv_dictionary_entry &e) {
        return (Flagged ? e.keyword & ~kiv_dictionary_entry::kFlagBits : e.keyword) == word;
    };
    if (s.index) {
        size_t i = key_hash(key) & s.index->mask;
        while (kiv_dictionary_entry *e = s.index->slot()[i]) {
            if (same(*e))
                return e;
            i = (i + 1) & s.index->mask;
        }
        return nullptr;
    }
    for (kiv_dict_run *r = s.first; r; r = r->next) {
        kiv_dictionary_entry *e = r->entries();
        for (kiv_dictionary_entry *end = e + r->used; e < end; e++)
            if (same(*e))
                return e;
    }
    return nullptr;
}

inline kiv_dictionary_entry *store_find_inline(kiv_dictionary *d, kiv_symbol *key)
{
    kiv_dict_entries &s = d->entries;
    return s.flagged ? find_key<true>(s, key) : find_key<false>(s, key);
}

} // namespace kiv::dict

KIV_BEGIN_DECLS
// Switches the notifications of a dictionary: while on, every store sends
// "hashtab_entry_new" and every removal "hashtab_entry_free" (data: the key)
// to the objects attached to it.
KIV_EXPORT void dictionary_notifychanges(kiv_dictionary *d, int on);
KIV_END_DECLS
