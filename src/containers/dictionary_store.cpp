// Dictionaries: the entry store (runs of entries in insertion order, the key
// index, the lock) and the shapes of entry tables.
#include "containers/dictionary_private.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

#include "containers/hashtab_private.h"
#include "platform/kiv_platform.h"
#include "system/sysmem_slots.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// Entries up to this many are found by a scan; more get an index.
constexpr kiv_uint32 kScanMax = 8;
// Runs made by appends: their sizes double from the first up to the last.
constexpr kiv_uint32 kFirstRun = 4;
constexpr kiv_uint32 kLargestRun = 256;

inline size_t hash_of(const kiv_symbol *key)
{
    return kiv::dict::key_hash(key);
}

// Puts e into an index with room (no growth).
void index_put(kiv_dict_entries &s, kiv_dictionary_entry *e)
{
    size_t i = hash_of(e->key()) & s.index->mask;
    while (s.index->slot()[i])
        i = (i + 1) & s.index->mask;
    s.index->slot()[i] = e;
    s.index->used++;
}

// An index of capacity cap holding every live entry; false when memory fails
// (the old index, if any, stays).
bool index_build(kiv_dict_entries &s, kiv_uint32 cap)
{
    auto *fresh = static_cast<kiv_dict_index *>(kiv_sysmem_alloc_slot(
        kiv_atom_long(sizeof(kiv_dict_index)) + kiv_atom_long(cap) * kiv_atom_long(sizeof(kiv_dictionary_entry *)),
        true));
    if (!fresh)
        return false;
    sysmem_freeptr(s.index);
    s.index = fresh;
    s.index->mask = cap - 1;
    for (kiv_dict_run *r = s.first; r; r = r->next)
        for (kiv_uint32 i = 0; i < r->used; i++)
            if (r->entries()[i].keyword)
                index_put(s, &r->entries()[i]);
    return true;
}

// Keeps the index able to take one more entry (made once the count passes
// the scan limit, doubled when half full). False when memory fails.
bool index_room(kiv_dict_entries &s)
{
    if (!s.index) {
        if (s.count + 1 <= kScanMax)
            return true;
        kiv_uint32 cap = 32;
        while (cap < 2 * (s.count + 1))
            cap *= 2;
        return index_build(s, cap);
    }
    if (2 * (s.index->used + 1) <= s.index->mask + 1)
        return true;
    return index_build(s, (s.index->mask + 1) * 2);
}

void index_erase(kiv_dict_entries &s, kiv_dictionary_entry *e)
{
    size_t i = hash_of(e->key()) & s.index->mask;
    while (s.index->slot()[i] && s.index->slot()[i] != e)
        i = (i + 1) & s.index->mask;
    if (!s.index->slot()[i])
        return;
    // Backward-shift deletion keeps every probe chain unbroken.
    size_t j = i;
    for (;;) {
        s.index->slot()[i] = nullptr;
        for (;;) {
            j = (j + 1) & s.index->mask;
            if (!s.index->slot()[j]) {
                s.index->used--;
                return;
            }
            const size_t home = hash_of(s.index->slot()[j]->key()) & s.index->mask;
            const bool stays = (i <= j) ? (i < home && home <= j) : (i < home || home <= j);
            if (!stays)
                break;
        }
        s.index->slot()[i] = s.index->slot()[j];
        i = j;
    }
}

kiv_dict_run *new_run(kiv_uint32 capacity)
{
    auto *o = static_cast<kiv_dict_ownrun *>(kiv_sysmem_alloc_slot(
        kiv_atom_long(sizeof(kiv_dict_ownrun)) + kiv_atom_long(capacity) * kiv_atom_long(sizeof(kiv_dictionary_entry)),
        false));
    if (!o)
        return nullptr;
    o->live = 0;
    o->run = kiv_dict_run{nullptr, capacity | kiv_dict_run::kOwn, 0};
    return &o->run;
}

void free_run(kiv_dict_run *r)
{
    sysmem_freeptr(kiv_dict_ownrun::of(r));
}

// Frees the runs of their own from r on (those not walked any more).
void free_runs(kiv_dict_run *r)
{
    while (r) {
        kiv_dict_run *n = r->next;
        if (r->own())
            free_run(r);
        r = n;
    }
}

// Runs taken out while a walk could stand in them (their links untouched, so
// the walk goes on from them), freed when the last walk ends.
struct Graveyard {
    std::mutex lock;
    std::unordered_map<kiv_dictionary *, std::vector<kiv_dict_run *>> runs;
};

Graveyard &graveyard()
{
    static Graveyard *g = new Graveyard; // lives to the end of the process
    return *g;
}

// Dictionaries with runs in the graveyard (0 nearly always: a walk's end
// looks no further).
std::atomic<size_t> g_buried{0};

// Buries the runs of their own from first on (count of them: n, or all).
void bury(kiv_dictionary *d, kiv_dict_run *first, size_t n)
{
    Graveyard &g = graveyard();
    std::lock_guard<std::mutex> l(g.lock);
    auto [it, fresh] = g.runs.try_emplace(d);
    if (fresh)
        g_buried.fetch_add(1, std::memory_order_acq_rel);
    std::vector<kiv_dict_run *> &v = it->second;
    for (kiv_dict_run *r = first; r && n; r = r->next, n--)
        if (r->own())
            v.push_back(r);
}

// Unlinks run r (after prev, or the first) that holds no live entry any more.
void drop_run(kiv_dictionary *d, kiv_dict_run *prev, kiv_dict_run *r)
{
    kiv_dict_entries &s = d->entries;
    if (!r->own() || r->used < r->capacity())
        return; // part of the dictionary's block, or still filling
    if (prev)
        prev->next = r->next;
    else
        s.first = r->next;
    if (s.last == r)
        s.last = prev;
    if (s.walks.load(std::memory_order_acquire))
        bury(d, r, 1);
    else
        free_run(r);
}

} // namespace

namespace kiv::dict {

std::atomic<uint64_t> watched_changes{1};

void Guard::wait(kiv_dict_entries *e)
{
    do {
        while (e->busy.load(std::memory_order_relaxed))
            kiv::plat::thread_yield();
    } while (e->busy.exchange(true, std::memory_order_acquire));
}

std::atomic<kiv_hashtab *> g_usual_shape{nullptr};

kiv_hashtab *table_shape(kiv_atom_long slots)
{
    std::atomic<kiv_hashtab *> &usual = g_usual_shape;
    if (slots < 1 || slots == 59)
        if (kiv_hashtab *t = usual.load(std::memory_order_acquire))
            return t;
    if (slots < 1)
        slots = 59;
    if (slots % 2 == 0)
        slots++;
    if (slots > INT32_MAX)
        slots = INT32_MAX;
    static std::mutex lock;
    static auto *shapes = new std::unordered_map<kiv_atom_long, kiv_hashtab *>; // to the end of the process
    std::lock_guard<std::mutex> g(lock);
    kiv_hashtab *&t = (*shapes)[slots];
    if (!t) {
        t = static_cast<kiv_hashtab *>(sysmem_newptrclear(sizeof(kiv_hashtab)));
        if (t)
            t->slots = kiv_int32(slots); // no slot array: nothing is ever stored in it
    }
    if (slots == 59)
        usual.store(t, std::memory_order_release);
    return t;
}

kiv_dictionary_entry *store_find(kiv_dictionary *d, kiv_symbol *key)
{
    return store_find_inline(d, key);
}

kiv_dictionary_entry *find_entry_locked(kiv_dictionary *d, kiv_symbol *key)
{
    Guard g(d);
    return store_find_inline(d, key);
}

void store_setflags(kiv_dictionary *d, kiv_dictionary_entry *e, kiv_uint32 flags)
{
    if (flags & kiv_dictionary_entry::kFlagBits)
        d->entries.flagged = 1;
    e->set_flags(flags);
    note_change(d->entries); // (after every value replaced in place too)
}

kiv_dictionary_entry *store_add(kiv_dictionary *d, kiv_symbol *key, const kiv_atom &value, kiv_uint32 flags)
{
    kiv_dict_entries &s = d->entries;
    if (!index_room(s))
        return nullptr;
    kiv_dict_run *r = s.last;
    if (!r || r->used == r->capacity()) {
        kiv_uint32 cap = r && r->own() ? r->capacity() * 2 : kFirstRun;
        kiv_dict_run *fresh = new_run(cap > kLargestRun ? kLargestRun : cap);
        if (!fresh)
            return nullptr;
        if (r)
            r->next = fresh;
        else
            s.first = fresh;
        s.last = r = fresh;
    }
    kiv_dictionary_entry *e = &r->entries()[r->used++];
    e->set(key, flags);
    if (flags & kiv_dictionary_entry::kFlagBits)
        s.flagged = 1;
    e->value = value;
    if (r->own())
        kiv_dict_ownrun::of(r)->live++;
    s.count++;
    if (s.index)
        index_put(s, e);
    note_change(s);
    return e;
}

bool store_fill(kiv_dictionary *d, const kiv_dictionary_entry *e, kiv_uint32 n)
{
    static_assert(kFillMax <= kScanMax, "filled entries need no index");
    if (n > kFillMax || n == 0)
        return false;
    // (written, not read: the dictionary's block was only just written)
    auto *r = reinterpret_cast<kiv_dict_run *>(d + 1);
    kiv_dictionary_entry *to = r->entries();
    for (kiv_uint32 i = 0; i < n; i++)
        to[i] = e[i];
    r->used = n;
    d->entries.count = n;
    // (no note_change: a dictionary only just made is watched by no one, and
    // its flag would be read back from a line still being written)
    return true;
}

void store_remove(kiv_dictionary *d, kiv_dictionary_entry *e)
{
    kiv_dict_entries &s = d->entries;
    if (s.index)
        index_erase(s, e);
    e->clear();
    e->value = kiv_atom{};
    s.count--;
    // The run that held it; a run of its own left empty goes.
    kiv_dict_run *prev = nullptr;
    for (kiv_dict_run *r = s.first; r; prev = r, r = r->next) {
        if (e >= r->entries() && e < r->entries() + r->used) {
            if (r->own() && --kiv_dict_ownrun::of(r)->live == 0)
                drop_run(d, prev, r);
            break;
        }
    }
    note_change(s);
}

void store_clear(kiv_dictionary *d, void (*take)(const kiv_atom &, kiv_uint32))
{
    struct Taken {
        kiv_atom value;
        kiv_uint32 flags;
    };
    Taken small[16];
    Taken *taken = small;
    kiv_uint32 n = 0;
    kiv_dict_run *runs = nullptr;
    {
        Guard g(d);
        kiv_dict_entries &s = d->entries;
        if (s.count > 16)
            taken = static_cast<Taken *>(sysmem_newptr(kiv_atom_long(s.count) * kiv_atom_long(sizeof(Taken))));
        for (kiv_dict_run *r = s.first; r; r = r->next) {
            for (kiv_uint32 i = 0; i < r->used; i++) {
                kiv_dictionary_entry &e = r->entries()[i];
                if (e.keyword && taken)
                    taken[n++] = Taken{e.value, e.flags()};
                e = kiv_dictionary_entry{};
            }
            if (r->own())
                kiv_dict_ownrun::of(r)->live = 0;
        }
        sysmem_freeptr(s.index);
        s.index = nullptr;
        s.count = 0;
        s.flagged = 0;
        // The runs of their own go (after the last walk); a run in the
        // dictionary's block stays, full of removed entries.
        kiv_dict_run *keep = s.first && !s.first->own() ? s.first : nullptr;
        runs = keep ? keep->next : s.first;
        if (keep)
            keep->next = nullptr;
        s.first = s.last = keep;
        if (runs && s.walks.load(std::memory_order_acquire)) {
            bury(d, runs, SIZE_MAX);
            runs = nullptr;
        }
        note_change(s);
    }
    free_runs(runs);
    for (kiv_uint32 i = 0; i < n; i++)
        take(taken[i].value, taken[i].flags);
    if (taken != small)
        sysmem_freeptr(taken);
}

bool store_release(kiv_dictionary *d, void (*take)(const kiv_atom &, kiv_uint32))
{
    if (!d)
        return false;
    kiv_dict_run *runs = nullptr;
    kiv_dict_index *index = nullptr;
    kiv_dict_entries &s = d->entries;
    {
        Guard g(d);
        if (s.walks.load(std::memory_order_acquire))
            return false;
        runs = s.first;
        index = s.index;
        s.first = s.last = nullptr;
        s.index = nullptr;
        s.count = 0;
        s.flagged = 0;
        note_change(s);
    }
    if (index)
        sysmem_freeptr(index);
    for (kiv_dict_run *r = runs; r; r = r->next) {
        const kiv_dictionary_entry *e = r->entries();
        for (kiv_uint32 i = 0, n = r->used; i < n; i++)
            if (e[i].keyword)
                take(e[i].value, e[i].flags());
    }
    free_runs(runs);
    return true;
}

void store_free(kiv_dictionary *d)
{
    kiv_dict_entries &s = d->entries;
    free_runs(s.first);
    s.first = s.last = nullptr;
    sysmem_freeptr(s.index);
    s.index = nullptr;
    s.count = 0;
    note_change(s);
}

void set_readonly(kiv_dictionary *d, bool ro)
{
    kiv_dict_entries &s = d->entries;
    while (s.busy.exchange(true, std::memory_order_acquire))
        kiv::plat::thread_yield();
    s.readonly = ro ? 1 : 0;
    s.busy.store(false, std::memory_order_release);
}

void store_swap(kiv_dictionary *a, kiv_dictionary *b)
{
    // A run in a dictionary's own block cannot move: such entries are moved
    // into runs of their own first.
    for (kiv_dictionary *d : {a, b}) {
        kiv_dict_entries &s = d->entries;
        if (!s.first || s.first->own())
            continue;
        kiv_dict_run *in = s.first;
        kiv_uint32 live = 0;
        for (kiv_uint32 i = 0; i < in->used; i++)
            live += in->entries()[i].keyword != 0;
        kiv_dict_run *out = live ? new_run(live) : nullptr;
        if (out) {
            for (kiv_uint32 i = 0; i < in->used; i++)
                if (in->entries()[i].keyword)
                    out->entries()[out->used++] = in->entries()[i];
            kiv_dict_ownrun::of(out)->live = out->used;
            out->next = in->next;
        } else {
            out = in->next;
        }
        s.first = out;
        if (s.last == in)
            s.last = out;
        in->used = 0;
        in->next = nullptr;
        if (s.index && !index_build(s, s.index->mask + 1)) {
            sysmem_freeptr(s.index);
            s.index = nullptr;
        }
    }
    std::swap(a->entries.first, b->entries.first);
    std::swap(a->entries.last, b->entries.last);
    std::swap(a->entries.count, b->entries.count);
    std::swap(a->entries.index, b->entries.index);
    std::swap(a->entries.readonly, b->entries.readonly);
    std::swap(a->entries.flagged, b->entries.flagged);
    std::swap(a->table, b->table);
    note_change(a->entries);
    note_change(b->entries);
}

void walk_begin(kiv_dictionary *d)
{
    d->entries.walks.fetch_add(1, std::memory_order_acq_rel);
}

void walk_end(kiv_dictionary *d)
{
    std::vector<kiv_dict_run *> dead;
    {
        Guard g(d);
        if (d->entries.walks.fetch_sub(1, std::memory_order_acq_rel) == 1 &&
            g_buried.load(std::memory_order_acquire) != 0) {
            Graveyard &gy = graveyard();
            std::lock_guard<std::mutex> l(gy.lock);
            auto it = gy.runs.find(d);
            if (it != gy.runs.end()) {
                dead.swap(it->second);
                gy.runs.erase(it);
                g_buried.fetch_sub(1, std::memory_order_acq_rel);
            }
        }
    }
    for (kiv_dict_run *r : dead)
        free_run(r);
}

kiv_dictionary_entry *walk_next(kiv_dictionary *d, kiv_dict_run *&run, kiv_uint32 &i)
{
    if (!run) {
        run = d->entries.first;
        i = 0;
    }
    while (run) {
        while (i < run->used) {
            kiv_dictionary_entry *e = &run->entries()[i++];
            if (e->keyword)
                return e;
        }
        run = run->next;
        i = 0;
    }
    return nullptr;
}

} // namespace kiv::dict
