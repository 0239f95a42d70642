// Hash tables: a fixed array of slots, each a linklist of entry objects made
// on the first store into it.
//
// Invariants:
// - A slot's list, once made, stays until the table is freed (a clear empties
//   the lists instead of freeing them), so a list pointer read from the slot
//   array stays valid while the table lives. Slots are filled with a
//   compare-and-swap, so two first stores into one slot keep one list.
// - Finding a key and changing its entry happen under the slot list's lock
//   as one step: concurrent stores of one key never make two entries.
// - Values, entries and notifications are released or sent after the lock
//   is left, so free methods and clients may use the table again.
#include "containers/hashtab_private.h"
#include "containers/hashtab_walk.h"

#include "containers/container_classes.h"
#include "containers/container_seams.h"
#include "containers/linklist_private.h"
#include "containers/method_cast.h"
#include "kernel/builtin.h"
#include "system/sysmem_slots.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_common_symbols.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

using kiv::cont::M;

using namespace kiv::ll;
using kiv::ht::stamp_of;

namespace {

constexpr kiv_uint32 kKeep = KIV_HT_NOFREE | KIV_HT_NOTOBJ;

kiv_class *g_hashtab_class = nullptr;
kiv_class *g_entry_class = nullptr;
kiv_symbol *g_sym_forward = nullptr;
kiv_symbol *g_sym_objfun = nullptr;
std::once_flag g_hashtab_made;
void hashtab_makeclasses();

// (once made, the classes are read without the once-flag's steps)
kiv_class *table_class()
{
    if (kiv_class *c = load(g_hashtab_class))
        return c;
    std::call_once(g_hashtab_made, hashtab_makeclasses);
    return load(g_hashtab_class);
}

kiv_class *entry_class()
{
    if (kiv_class *c = load(g_entry_class))
        return c;
    std::call_once(g_hashtab_made, hashtab_makeclasses);
    return load(g_entry_class);
}

kiv_symbol *csym_entry_new()
{
    return common_symbols_gettable()->s_hashtab_entry_new;
}
kiv_symbol *csym_entry_free()
{
    return common_symbols_gettable()->s_hashtab_entry_free;
}
kiv_symbol *csym_free()
{
    return common_symbols_gettable()->s_hashtab_free;
}

kiv_uint32 slot_of(const kiv_hashtab *x, kiv_symbol *key)
{
    if (!key)
        return 0;
    return static_cast<kiv_uint32>(reinterpret_cast<uintptr_t>(key)) % static_cast<kiv_uint32>(x->slots);
}

kiv_linklist *slot_load(kiv_hashtab *x, kiv_uint32 i)
{
    return std::atomic_ref<kiv_linklist *>(x->slot[i]).load(std::memory_order_acquire);
}

// Every change of an entry gives its table a stamp no table had before, under
// the slot's lock, so a lookup remembered with a table's stamp is still the
// answer while the stamp is unchanged (also when the table's address is reused).
std::atomic<uint64_t> g_next_stamp{1};

// Forgets the remembered value before a change of key's entry.
void forget_for(kiv_hashtab *x, kiv_symbol *key)
{
    kiv_symbol *k = std::atomic_ref<kiv_symbol *>(x->remembered_key).load(std::memory_order_acquire);
    if (!k || k == key)
        std::atomic_ref<void *>(x->remembered).store(nullptr, std::memory_order_release);
}

void restamp(kiv_hashtab *x)
{
    // the stamp before the watch: a watcher that set the mark after this
    // store sees the new stamp, one that set it before is told by the count
    std::atomic_ref<uint64_t>(x->stamp).store(g_next_stamp.fetch_add(1, std::memory_order_relaxed),
                                              std::memory_order_seq_cst);
    if (std::atomic_ref<kiv_uint32>(x->watched).load(std::memory_order_seq_cst))
        kiv::ht::g_watched_changes.fetch_add(1, std::memory_order_seq_cst);
}

// A long slot list's keys, for finding an entry without walking the list:
// open addressing over the keys (none stored twice), changed and read under
// the list's lock.
struct ChainIndex {
    struct Item {
        kiv_symbol *key;
        kiv_linklist_element *e; // null: empty; kGone: a key removed
    };
    kiv_uint32 bits;
    kiv_uint32 live;
    kiv_uint32 filled; // live and removed places
    Item items[1];
};
kiv_linklist_element *const kGone = reinterpret_cast<kiv_linklist_element *>(uintptr_t(1));
// A slot whose list holds one key twice (added as a duplicate) keeps this for good.
ChainIndex *const kNoIndex = reinterpret_cast<ChainIndex *>(uintptr_t(1));
// A slot list is indexed from this many entries on (a test may move it).
constexpr kiv_int32 kIndexFrom = 24;
std::atomic<kiv_int32> g_index_from{kIndexFrom};

// What a slot array carries before its first slot.
struct SlotHead {
    kiv_atom_long size;  // the sum of the slot lists' counts, moved by the lists themselves
    ChainIndex **index;  // one per slot (null: none yet), made with the first long list
};
static_assert(sizeof(SlotHead) % alignof(kiv_linklist *) == 0);

SlotHead *head_of(kiv_linklist **slot)
{
    return reinterpret_cast<SlotHead *>(slot) - 1;
}

kiv_linklist *new_slot_list(kiv_linklist **slot, bool readonly);

// ---- small tables ----

using SmallEntry = kiv_hashtab::SmallEntry;
constexpr kiv_uint32 kSmall = sizeof(kiv_hashtab::small_entries) / sizeof(SmallEntry);
// small is 0 for an ordinary table, else 1 + the entries held, with the room
// for them in its high half when a table has more than the record's own.
constexpr kiv_uint32 kHeldMask = 0xffff;
constexpr kiv_uint32 kMaxRoom = 32;
// (the room past the record's own entries is the table's block right after it)
static_assert(sizeof(kiv_hashtab) == offsetof(kiv_hashtab, small_entries) + sizeof(kiv_hashtab::small_entries));

// The entries held by a small table (under its small lock).
kiv_uint32 held_of(const kiv_hashtab *x)
{
    return (x->small & kHeldMask) - 1;
}
kiv_uint32 room_of(const kiv_hashtab *x)
{
    const kiv_uint32 r = x->small >> 16;
    return r ? r : kSmall;
}
void set_held(kiv_hashtab *x, kiv_uint32 n)
{
    store<kiv_uint32>(x->small, (x->small & ~kHeldMask) | (n + 1));
}
// The record's own entries, and the table's room after them.
SmallEntry *entries_of(kiv_hashtab *x)
{
    return reinterpret_cast<SmallEntry *>(reinterpret_cast<char *>(x) + offsetof(kiv_hashtab, small_entries));
}

bool is_small(kiv_hashtab *x)
{
    return load(x->small) != 0;
}

// Holds a table's small lock (never held while a value's method or a notice runs).
class SmallGuard {
public:
    explicit SmallGuard(kiv_hashtab *x) : lock_(x->small_lock)
    {
        while (lock_.exchange(1, std::memory_order_acquire))
            for (int n = 0; lock_.load(std::memory_order_relaxed); n++)
                if (n < 64)
                    __builtin_ia32_pause();
                else
                    std::this_thread::yield(); // (the holder may be waiting for a core)
    }
    ~SmallGuard() { lock_.store(0, std::memory_order_release); }
    SmallGuard(const SmallGuard &) = delete;
    SmallGuard &operator=(const SmallGuard &) = delete;

private:
    std::atomic_ref<kiv_uint32> lock_;
};

// The held entry of key (the small lock held, the table small), or null.
SmallEntry *small_find(kiv_hashtab *x, kiv_symbol *key)
{
    SmallEntry *e = entries_of(x);
    for (kiv_uint32 i = 0, n = held_of(x); i < n; i++)
        if (e[i].key == key)
            return &e[i];
    return nullptr;
}

}  // namespace

namespace {

// The slot list of key; with create, made when missing (null when memory fails).
kiv_linklist *slot_list(kiv_hashtab *x, kiv_symbol *key, bool create)
{
    kiv_uint32 i = slot_of(x, key);
    kiv_linklist *l = slot_load(x, i);
    if (l || !create)
        return l;
    kiv_linklist *made = new_slot_list(x->slot, load(x->readonly) != 0);
    if (!made)
        return nullptr;
    kiv_linklist *expected = nullptr;
    if (std::atomic_ref<kiv_linklist *>(x->slot[i]).compare_exchange_strong(expected, made,
                                                                           std::memory_order_acq_rel))
        return made;
    object_free(made);
    return expected;
}

kiv_hashtab_entry *entry_of(kiv_linklist_element *e)
{
    return static_cast<kiv_hashtab_entry *>(e->thing);
}

// First element whose entry has the key; pending elements (null) are skipped.
kiv_linklist_element *walk_find(kiv_linklist *l, kiv_symbol *key)
{
    for (kiv_linklist_element *e = l->head; e; e = e->next) {
        kiv_hashtab_entry *en = entry_of(e);
        if (en && en->key == key)
            return e;
    }
    return nullptr;
}

// ---- indexes of long slot lists ----

kiv_uint32 index_place(const ChainIndex *ci, kiv_symbol *key)
{
    return kiv_uint32((uint64_t(uintptr_t(key)) * 0x9e3779b97f4a7c15ull) >> (64 - ci->bits));
}

[[gnu::cold]] ChainIndex *index_make(kiv_uint32 bits)
{
    const size_t n = size_t(1) << bits;
    auto *ci = static_cast<ChainIndex *>(
        sysmem_newptrclear(kiv_atom_long(sizeof(ChainIndex) + (n - 1) * sizeof(ChainIndex::Item))));
    if (ci)
        ci->bits = bits;
    return ci;
}

ChainIndex::Item *index_seek(ChainIndex *ci, kiv_symbol *key)
{
    const kiv_uint32 mask = (kiv_uint32(1) << ci->bits) - 1;
    for (kiv_uint32 i = index_place(ci, key);; i = (i + 1) & mask) {
        ChainIndex::Item &it = ci->items[i];
        if (!it.e || (it.e != kGone && it.key == key))
            return &it;
    }
}

kiv_linklist_element *index_find(ChainIndex *ci, kiv_symbol *key)
{
    ChainIndex::Item *it = index_seek(ci, key);
    return it->e;
}

// Puts a key not held yet (false when it is held: the caller gives the index up).
bool index_put_new(ChainIndex *ci, kiv_symbol *key, kiv_linklist_element *e)
{
    const kiv_uint32 mask = (kiv_uint32(1) << ci->bits) - 1;
    ChainIndex::Item *spare = nullptr;
    for (kiv_uint32 i = index_place(ci, key);; i = (i + 1) & mask) {
        ChainIndex::Item &it = ci->items[i];
        if (it.e == kGone) {
            if (!spare)
                spare = &it;
            continue;
        }
        if (it.e && it.key == key)
            return false;
        if (!it.e) {
            if (!spare) {
                spare = &it;
                ci->filled++;
            }
            break;
        }
    }
    *spare = ChainIndex::Item{key, e};
    ci->live++;
    return true;
}

void index_erase(ChainIndex *ci, kiv_symbol *key)
{
    ChainIndex::Item *it = index_seek(ci, key);
    if (it->e) {
        it->e = kGone;
        ci->live--;
    }
}

// The index of l's keys (null when one is held twice or memory fails).
[[gnu::cold]] ChainIndex *index_build(kiv_linklist *l, kiv_uint32 live)
{
    kiv_uint32 bits = 6;
    while ((kiv_uint32(1) << bits) < live * 2 + 2)
        bits++;
    ChainIndex *ci = index_make(bits);
    if (!ci)
        return nullptr;
    for (kiv_linklist_element *e = l->head; e; e = e->next) {
        if (kiv_hashtab_entry *en = entry_of(e)) {
            if (!index_put_new(ci, en->key, e)) {
                sysmem_freeptr(ci);
                return nullptr;
            }
        }
    }
    return ci;
}

ChainIndex **index_slot(kiv_hashtab *x, kiv_uint32 i)
{
    ChainIndex **all = std::atomic_ref<ChainIndex **>(head_of(x->slot)->index).load(std::memory_order_acquire);
    return all ? &all[i] : nullptr;
}

// The index of slot i's list (null: none), under the list's lock.
ChainIndex *index_of(kiv_hashtab *x, kiv_uint32 i)
{
    ChainIndex **at = index_slot(x, i);
    ChainIndex *ci = at ? *at : nullptr;
    return ci == kNoIndex ? nullptr : ci;
}

[[gnu::cold, gnu::noinline]] kiv_linklist_element *find_indexed(kiv_hashtab *x, kiv_uint32 i, kiv_linklist *l, kiv_symbol *key)
{
    if (ChainIndex *ci = index_of(x, i))
        return index_find(ci, key);
    return walk_find(l, key);
}

// The element of key in slot i's list l, under its lock (a short list is
// walked: its index, when it has one, answers the same).
inline kiv_linklist_element *find_locked(kiv_hashtab *x, kiv_uint32 i, kiv_linklist *l, kiv_symbol *key)
{
    if (l->count >= g_index_from.load(std::memory_order_relaxed)) [[unlikely]]
        return find_indexed(x, i, l, key);
    return walk_find(l, key);
}

// After e (of key) was appended to slot i's list l, under its lock: the
// index told, or made once the list is long.
void index_appended(kiv_hashtab *x, kiv_uint32 i, kiv_linklist *l, kiv_symbol *key, kiv_linklist_element *e)
{
    ChainIndex **at = index_slot(x, i);
    if (at && *at == kNoIndex)
        return;
    if (ChainIndex *ci = at ? *at : nullptr) {
        if (!index_put_new(ci, key, e)) {
            sysmem_freeptr(ci);
            *at = kNoIndex;
            return;
        }
        if (ci->filled * 4 >= (kiv_uint32(1) << ci->bits) * 3) {
            ChainIndex *made = index_build(l, ci->live);
            sysmem_freeptr(ci);
            *at = made ? made : kNoIndex;
        }
        return;
    }
    if (l->count < g_index_from.load(std::memory_order_relaxed))
        return;
    if (!at) {
        auto *all = static_cast<ChainIndex **>(sysmem_newptrclear(kiv_atom_long(x->slots) * kiv_atom_long(sizeof(ChainIndex *))));
        if (!all)
            return;
        ChainIndex **expected = nullptr;
        if (!std::atomic_ref<ChainIndex **>(head_of(x->slot)->index)
                 .compare_exchange_strong(expected, all, std::memory_order_acq_rel))
            sysmem_freeptr(all);
        at = index_slot(x, i);
    }
    ChainIndex *made = index_build(l, kiv_uint32(l->count));
    *at = made ? made : kNoIndex;
}

// Before key's element leaves slot i's list, under its lock.
void index_removing(kiv_hashtab *x, kiv_uint32 i, kiv_symbol *key)
{
    if (ChainIndex *ci = index_of(x, i))
        index_erase(ci, key);
}

// Forgets slot i's index (its list is being emptied), under the list's lock.
[[gnu::cold]] void index_drop(kiv_hashtab *x, kiv_uint32 i)
{
    ChainIndex **at = index_slot(x, i);
    if (at && *at && *at != kNoIndex) {
        sysmem_freeptr(*at);
        *at = nullptr;
    }
}

[[gnu::cold]] void index_free_all(kiv_linklist **slot, kiv_int32 slots)
{
    ChainIndex **all = head_of(slot)->index;
    if (!all)
        return;
    for (kiv_int32 i = 0; i < slots; i++)
        if (all[i] && all[i] != kNoIndex)
            sysmem_freeptr(all[i]);
    sysmem_freeptr(all);
    head_of(slot)->index = nullptr;
}

bool is_object(void *p)
{
    return p && !object_isnogood(p);
}

void notify(kiv_hashtab *x, kiv_uint32 entry_flags, kiv_symbol *msg, void *data)
{
    if ((x->flags | entry_flags) & KIV_HT_NONOTIFY)
        return;
    kiv_container_notify(x, msg, data);
}

// Releases a value as the entry's free method does (both flag words count).
void release_value(void *value, kiv_uint32 flags)
{
    if (!value)
        return;
    if (flags & KIV_HT_SYSMEM)
        sysmem_freeptr(value);
    else if (!(flags & kKeep))
        freeobject_if_valid_other(value); // (out of line: one validity check, no inlined copy)
}

kiv_hashtab_entry *entry_new(kiv_symbol *key, void *value, kiv_uint32 flags, kiv_hashtab *table)
{
    auto *en = static_cast<kiv_hashtab_entry *>(object_alloc(entry_class()));
    if (!en)
        return nullptr;
    en->key = key;
    en->value = value;
    en->flags = flags;
    en->table = table;
    return en;
}

// The zeroed slot array (a slab slot when it fits), after its head.
kiv_linklist **new_slot_array(kiv_int32 slots)
{
    const kiv_atom_long bytes =
        kiv_atom_long(sizeof(SlotHead)) + kiv_atom_long(slots) * kiv_atom_long(sizeof(kiv_linklist *));
    auto *head = static_cast<SlotHead *>(kiv_sysmem_alloc_slot(bytes, true));
    return head ? reinterpret_cast<kiv_linklist **>(head + 1) : nullptr;
}

void free_slot_array(kiv_linklist **slot)
{
    sysmem_freeptr(head_of(slot));
}

// A list for slot i of the slot array slot, counted in its size.
kiv_linklist *new_slot_list(kiv_linklist **slot, bool readonly)
{
    kiv_linklist *l = make(readonly);
    if (l)
        l->tally = &head_of(slot)->size;
    return l;
}

// Moves a small table's entries into slot lists, each appended in the order
// stored, as its stores would have left them. False when memory fails (the
// table stays small).
bool grow(kiv_hashtab *x)
{
    entry_class();
    SmallGuard g(x);
    if (!x->small)
        return true;
    kiv_linklist **slot = new_slot_array(x->slots);
    if (!slot)
        return false;
    bool made = true;
    for (kiv_uint32 i = 0, n = held_of(x); made && i < n; i++) {
        const SmallEntry &s = entries_of(x)[i];
        kiv_linklist *&l = slot[slot_of(x, s.key)];
        kiv_hashtab_entry *en = nullptr;
        if ((l || (l = new_slot_list(slot, load(x->readonly))) != nullptr) &&
            (en = entry_new(s.key, s.value, s.flags, x)))
            made = append_locked(l, en) != nullptr;
        else
            made = false;
        if (!made && en) {
            en->value = nullptr;
            object_free(en);
        }
    }
    if (!made) { // what was made goes, the values stay with the small entries
        for (kiv_int32 i = 0; i < x->slots; i++) {
            if (kiv_linklist *l = slot[i]) {
                for (kiv_linklist_element *e = l->head; e; e = e->next)
                    entry_of(e)->value = nullptr;
                object_free(l);
            }
        }
        free_slot_array(slot);
        return false;
    }
    std::atomic_ref<kiv_linklist **>(x->slot).store(slot, std::memory_order_release);
    store<kiv_uint32>(x->small, 0);
    return true;
}

// The slot array of x, its small entries moved there first (null: none, or
// memory failed).
kiv_linklist **slots_of(kiv_hashtab *x)
{
    if (is_small(x) && !grow(x))
        return nullptr;
    return x->slot;
}

// Frees a small table's values as freeing its slot lists would: slot by slot,
// each in the order stored, a slot's entries gone before its values go.
void free_small(kiv_hashtab *x)
{
    for (;;) {
        SmallEntry gone[kMaxRoom];
        kiv_uint32 n = 0;
        {
            SmallGuard g(x);
            const kiv_uint32 held = held_of(x);
            if (held == 0)
                break;
            SmallEntry *e = entries_of(x);
            kiv_uint32 at[kMaxRoom]; // (each entry's slot, found once)
            kiv_uint32 first = UINT32_MAX;
            for (kiv_uint32 i = 0; i < held; i++)
                first = std::min(first, at[i] = slot_of(x, e[i].key));
            kiv_uint32 kept = 0;
            for (kiv_uint32 i = 0; i < held; i++) {
                const SmallEntry s = e[i];
                if (at[i] == first)
                    gone[n++] = s;
                else
                    e[kept++] = s;
            }
            set_held(x, kept);
        }
        const kiv_uint32 table_flags = x->flags;
        for (kiv_uint32 i = 0; i < n; i++)
            release_value(gone[i].value, gone[i].flags | table_flags);
    }
}

// The constructor of the "hashtab_entry" class.
kiv_hashtab_entry *hashtab_entry_new(kiv_symbol *key, void *value)
{
    return entry_new(key, value, 0, nullptr);
}

void hashtab_entry_free(kiv_hashtab_entry *en)
{
    kiv_uint32 flags = en->flags | (en->table ? en->table->flags : 0);
    void *value = en->value;
    en->value = nullptr;
    en->flags = 0;
    en->table = nullptr;
    release_value(value, flags);
}

kiv_uint32 entry_flags(kiv_hashtab_entry *en)
{
    return en->flags | (en->table ? en->table->flags : 0);
}

// Sends a message to the value when it is a live object that takes messages.
void *hashtab_entry_forward(kiv_hashtab_entry *en, kiv_symbol *s, void *p1, void *p2, void *p3, void *p4,
                            void *p5, void *p6, void *p7)
{
    void *value = en->value;
    if (!s || !is_object(value) || (entry_flags(en) & (KIV_HT_NOTOBJ | KIV_HT_SYSMEM)))
        return nullptr;
    return object_method_imp(value, s, p1, p2, p3, p4, p5, p6, p7, nullptr);
}

void *hashtab_entry_objfun(kiv_hashtab_entry *en, kiv_linklist_fn fn, void *arg)
{
    void *value = en->value;
    if (fn && is_object(value))
        fn(value, arg);
    return nullptr;
}

enum class StoreMode { replace, safe };

// What a store into an existing entry leaves to release once its lock is left.
struct Replaced {
    void *old = nullptr;
    kiv_uint32 old_flags = 0;
    bool release = false;
};

// A store of value into entry en (a list entry or a small one), found under
// its lock; answers the flags its notice goes with.
template <class Entry>
kiv_uint32 write_found(kiv_hashtab *x, Entry *en, void *value, kiv_uint32 flags, StoreMode mode, Replaced &r)
{
    if (mode == StoreMode::replace) {
        r.old_flags = x->flags | en->flags;
        r.old = en->value;
        // Storing the value the key already holds keeps it alive.
        r.release = r.old && r.old != value && !(r.old_flags & kKeep);
        en->flags = flags;
    }
    en->value = value;
    return en->flags;
}

// After a store: the replaced value released (outside every lock), the notice sent.
kiv_err store_done(kiv_hashtab *x, kiv_symbol *key, const Replaced &r, kiv_uint32 sent_flags)
{
    if (r.release) {
        if (r.old_flags & KIV_HT_SYSMEM)
            sysmem_freeptr(r.old);
        else if (is_object(r.old))
            object_free(r.old);
    }
    notify(x, sent_flags, csym_entry_new(), key);
    return 0;
}

// store_imp into a small table's entries; false when the table is no longer
// small or the entry does not fit (the caller takes the slot lists).
bool store_small(kiv_hashtab *x, kiv_symbol *key, void *value, kiv_uint32 flags, StoreMode mode)
{
    Replaced r;
    kiv_uint32 sent_flags = 0;
    forget_for(x, key);
    {
        SmallGuard g(x);
        if (!x->small)
            return false;
        if (SmallEntry *en = small_find(x, key)) {
            sent_flags = write_found(x, en, value, flags, mode, r);
        } else if (const kiv_uint32 held = held_of(x); held < room_of(x)) {
            sent_flags = mode == StoreMode::safe ? 0 : flags;
            entries_of(x)[held] = SmallEntry{key, value, sent_flags};
            set_held(x, held + 1);
        } else {
            return false;
        }
        restamp(x);
    }
    store_done(x, key, r, sent_flags);
    return true;
}

kiv_err store_imp(kiv_hashtab *x, kiv_symbol *key, void *value, kiv_uint32 flags, StoreMode mode)
{
    if (!x)
        return KIV_ERR_GENERIC;
    const bool dup = (flags & KIV_HT_ADDDUP) != 0;
    flags &= ~static_cast<kiv_uint32>(KIV_HT_ADDDUP);
    if (!dup && is_small(x) && store_small(x, key, value, flags, mode))
        return 0;
    if (!slots_of(x))
        return is_small(x) ? KIV_ERR_OUT_OF_MEM : KIV_ERR_GENERIC;
    kiv_linklist *l = slot_list(x, key, true);
    if (!l)
        return KIV_ERR_OUT_OF_MEM;
    const kiv_uint32 at = slot_of(x, key);
    forget_for(x, key);
    kiv_hashtab_entry *fresh = nullptr;
    kiv_uint32 sent_flags = 0;
    Replaced r;
    for (;;) {
        Guard g(l, true);
        kiv_linklist_element *e = dup ? nullptr : find_locked(x, at, l, key);
        if (e) {
            sent_flags = write_found(x, entry_of(e), value, flags, mode, r);
            restamp(x);
            break;
        }
        if (fresh) {
            kiv_linklist_element *added = append_locked(l, fresh);
            if (!added) {
                g.release();
                fresh->value = nullptr;
                object_free(fresh);
                return KIV_ERR_OUT_OF_MEM;
            }
            index_appended(x, at, l, key, added);
            restamp(x);
            sent_flags = fresh->flags;
            fresh = nullptr;
            break;
        }
        // Entries are made outside the lock; the key is looked up again after.
        g.release();
        fresh = entry_new(key, value, mode == StoreMode::safe ? 0 : flags, x);
        if (!fresh)
            return KIV_ERR_OUT_OF_MEM;
    }
    if (fresh) { // another store made the key in the meantime
        fresh->value = nullptr;
        object_free(fresh);
    }
    return store_done(x, key, r, sent_flags);
}

// remove_imp in a small table's own entries, the others keeping their order
// (so that moving them later makes the lists the stores would have left);
// false when the table is no longer small.
bool remove_small(kiv_hashtab *x, kiv_symbol *key, bool keep, kiv_err *err)
{
    void *gone = nullptr;
    kiv_uint32 flags = 0, sent = 0;
    forget_for(x, key);
    {
        SmallGuard g(x);
        if (!x->small)
            return false;
        SmallEntry *en = small_find(x, key);
        if (!en) {
            *err = KIV_ERR_GENERIC;
            return true;
        }
        flags = x->flags | en->flags;
        // A kept value stays with its owner; a memory block still goes.
        gone = keep || ((flags & kKeep) && !(flags & KIV_HT_SYSMEM)) ? nullptr : en->value;
        sent = en->flags;
        const kiv_uint32 held = held_of(x);
        std::copy(en + 1, entries_of(x) + held, en);
        set_held(x, held - 1);
        restamp(x);
    }
    // as the entry object's free would, after the notice
    notify(x, sent, csym_entry_free(), key);
    release_value(gone, flags);
    *err = 0;
    return true;
}

// Removes key's entry; keep clears its value first so it is never released.
kiv_err remove_imp(kiv_hashtab *x, kiv_symbol *key, bool keep)
{
    if (x && is_small(x) && (load(x->flags) & kiv::ht::kStaysSmall)) {
        kiv_err err = 0;
        if (remove_small(x, key, keep, &err))
            return err;
    }
    if (!x || !slots_of(x))
        return KIV_ERR_GENERIC;
    kiv_linklist *l = slot_list(x, key, false);
    if (!l)
        return KIV_ERR_GENERIC;
    forget_for(x, key);
    Reclaim r; // the entry object is freed after the notification
    {
        Guard g(l, true);
        const kiv_uint32 at = slot_of(x, key);
        kiv_linklist_element *e = find_locked(x, at, l, key);
        if (!e)
            return KIV_ERR_GENERIC;
        kiv_hashtab_entry *en = entry_of(e);
        kiv_uint32 flags = x->flags | en->flags;
        // A kept value stays with its owner; a memory block still goes.
        if (keep || ((flags & kKeep) && !(flags & KIV_HT_SYSMEM)))
            en->value = nullptr;
        kiv_uint32 sent = en->flags;
        index_removing(x, at, key);
        remove_locked(l, e, false, r);
        restamp(x);
        g.release();
        notify(x, sent, csym_entry_free(), key);
    }
    return 0;
}

// Calls f(list) for every slot that has a list, in slot order.
template <class F> void each_slot(kiv_hashtab *x, F f)
{
    if (!x || !slots_of(x))
        return;
    for (kiv_int32 i = 0; i < x->slots; i++)
        if (kiv_linklist *l = slot_load(x, kiv_uint32(i)))
            f(l);
}

// Calls f(entry) for every entry under its slot's read lock, slot by slot;
// f returns false to stop.
template <class F> void each_entry_locked(kiv_hashtab *x, F f)
{
    bool go = true;
    each_slot(x, [&](kiv_linklist *l) {
        if (!go)
            return;
        Guard g(l, false);
        for (kiv_linklist_element *e = l->head; e && go; e = e->next)
            if (kiv_hashtab_entry *en = entry_of(e))
                go = f(en);
    });
}

void hashtab_free(kiv_hashtab *x)
{
    restamp(x);
    if (is_small(x))
        free_small(x);
    if (x->slot) {
        for (kiv_int32 i = 0; i < x->slots; i++) {
            if (kiv_linklist *l = x->slot[i]) {
                x->slot[i] = nullptr;
                freeobject(l);
            }
        }
        index_free_all(x->slot, x->slots);
        free_slot_array(x->slot);
        x->slot = nullptr;
    }
    notify(x, 0, csym_free(), nullptr);
}

} // namespace

std::atomic<uint64_t> kiv::ht::g_watched_changes{1};

kiv_class *kiv::ht::table_class_get()
{
    return table_class();
}

kiv_class *kiv::ht::entry_class_get()
{
    return entry_class();
}

// ---- making ----

namespace {

kiv_hashtab *table_new(kiv_int32 slots, bool small, size_t extra = 0)
{
    if (slots < 1)
        slots = KIV_HASHTAB_DEFAULT_SLOTS;
    if (slots >= 0x7fffffff)
        return nullptr;
    if (!(slots & 1))
        slots++;
    auto *x = static_cast<kiv_hashtab *>(extra ? object_alloc_extra(table_class(), kiv_atom_long(extra))
                                               : object_alloc(table_class()));
    if (!x)
        return nullptr;
    if (extra)
        std::memset(x + 1, 0, extra);
    x->slots = static_cast<kiv_int32>(slots);
    x->watched = 0;
    x->readonly = 0;
    x->remembered = nullptr;
    x->remembered_key = nullptr;
    x->small = small ? 1 : 0;
    x->small_lock = 0;
    restamp(x);
    x->flags = KIV_HT_NONOTIFY; // a half-made table tells no one of its end
    x->slot = small ? nullptr : new_slot_array(x->slots);
    if (!small && !x->slot) {
        object_free(x);
        return nullptr;
    }
    x->flags = 0;
    return x;
}

} // namespace

extern "C" KIV_EXPORT kiv_hashtab *hashtab_new(kiv_int32 slots)
{
    return table_new(slots, false);
}

extern "C" KIV_EXPORT void kiv_hashtab_index_from(kiv_int32 entries)
{
    g_index_from.store(entries > 0 ? entries : kIndexFrom, std::memory_order_relaxed);
}

extern "C" KIV_EXPORT kiv_hashtab *kiv_hashtab_new_small(kiv_int32 slots)
{
    return table_new(slots, true);
}

kiv_hashtab *kiv::ht::new_small_with(kiv_int32 slots, size_t extra)
{
    return table_new(slots, true, extra);
}

extern "C" [[gnu::cold]] KIV_EXPORT kiv_hashtab *kiv_hashtab_new_small_room(kiv_int32 slots, kiv_uint32 room)
{
    room = std::clamp(room, kSmall, kMaxRoom);
    kiv_hashtab *x = table_new(slots, true, (room - kSmall) * sizeof(SmallEntry));
    if (x && room > kSmall)
        x->small = (room << 16) | 1;
    return x;
}

void *hashtab_remembered(kiv_hashtab *x)
{
    return x ? std::atomic_ref<void *>(x->remembered).load(std::memory_order_acquire) : nullptr;
}

void hashtab_remember(kiv_hashtab *x, void *value)
{
    hashtab_remember_for(x, nullptr, value);
}

void hashtab_remember_for(kiv_hashtab *x, kiv_symbol *key, void *value)
{
    if (!x)
        return;
    std::atomic_ref<kiv_symbol *>(x->remembered_key).store(key, std::memory_order_release);
    std::atomic_ref<void *>(x->remembered).store(value, std::memory_order_release);
}

extern "C" KIV_EXPORT kiv_int32 hashtab_getslotcount(kiv_hashtab *x)
{
    return x ? x->slots : 0;
}

// ---- storing ----

extern "C" KIV_EXPORT kiv_err hashtab_storeflags(kiv_hashtab *x, kiv_symbol *key, void *value, kiv_uint32 flags)
{
    return store_imp(x, key, value, static_cast<kiv_uint32>(flags), StoreMode::replace);
}

extern "C" KIV_EXPORT kiv_err kiv_hashtab_store_unshared(kiv_hashtab *x, kiv_symbol *key, void *value, kiv_uint32 flags)
{
    if (x && load(x->small) == 1 && (load(x->flags) & KIV_HT_NONOTIFY)) {
        // the first entry of an empty small table: nothing to find, replace or tell
        hashtab_remember(x, nullptr);
        x->small_entries[0] = SmallEntry{key, value, flags & ~static_cast<kiv_uint32>(KIV_HT_ADDDUP)};
        store<kiv_uint32>(x->small, 2);
        restamp(x);
        return 0;
    }
    if (!x || is_small(x) || !x->slot || slot_load(x, slot_of(x, key)) || !(load(x->flags) & KIV_HT_NONOTIFY))
        return store_imp(x, key, value, flags, StoreMode::replace);
    // The first key of its slot: what store_imp makes, without its locks and
    // look-ups.
    kiv_linklist *l = nullptr;
    if (load(x->readonly))
        l = slot_list(x, key, true);
    else if ((l = make(false))) {
        l->tally = &head_of(x->slot)->size;
        std::atomic_ref<kiv_linklist *>(x->slot[slot_of(x, key)]).store(l, std::memory_order_release);
    }
    if (!l)
        return KIV_ERR_OUT_OF_MEM;
    hashtab_remember(x, nullptr);
    kiv_hashtab_entry *en = entry_new(key, value, flags & ~static_cast<kiv_uint32>(KIV_HT_ADDDUP), x);
    if (!en)
        return KIV_ERR_OUT_OF_MEM;
    if (!append_locked(l, en)) {
        en->value = nullptr;
        object_free(en);
        return KIV_ERR_OUT_OF_MEM;
    }
    restamp(x);
    return 0;
}

void kiv::ht::entry_written(kiv_hashtab *x, kiv_symbol *key)
{
    forget_for(x, key);
    restamp(x);
}

void kiv::ht::let_go(kiv_hashtab *x, kiv_symbol *key)
{
    if (!x)
        return;
    bool found = false, small = false;
    if (is_small(x)) {
        SmallGuard g(x);
        if ((small = x->small != 0))
            if (SmallEntry *en = small_find(x, key)) {
                en->value = nullptr;
                found = true;
            }
    }
    if (!small) {
        kiv_hashtab_entry *en = nullptr;
        if ((found = hashtab_lookupentry(x, key, &en) == 0 && en))
            en->value = nullptr;
    }
    if (found)
        entry_written(x, key);
}

extern "C" KIV_EXPORT kiv_err hashtab_store(kiv_hashtab *x, kiv_symbol *key, void *value)
{
    return hashtab_storeflags(x, key, value, 0);
}

extern "C" KIV_EXPORT kiv_err hashtab_storesym(kiv_hashtab *x, kiv_symbol *key, kiv_symbol *value)
{
    return hashtab_storeflags(x, key, value, KIV_HT_NOTOBJ);
}

extern "C" KIV_EXPORT kiv_err hashtab_storelong(kiv_hashtab *x, kiv_symbol *key, kiv_atom_long value)
{
    return hashtab_storeflags(x, key, reinterpret_cast<void *>(static_cast<intptr_t>(value)), KIV_HT_NOTOBJ);
}

extern "C" KIV_EXPORT kiv_err hashtab_store_safe(kiv_hashtab *x, kiv_symbol *key, void *value)
{
    return store_imp(x, key, value, 0, StoreMode::safe);
}

// ---- looking up ----

namespace {
// Hands the entry of key to take while its slot is locked for reading.
template <class Take>
kiv_err take_found(kiv_hashtab *x, kiv_symbol *key, Take take)
{
    if (!x || !slots_of(x))
        return KIV_ERR_GENERIC;
    const kiv_uint32 at = slot_of(x, key);
    kiv_linklist *l = slot_load(x, at);
    if (!l)
        return KIV_ERR_GENERIC;
    Guard g(l, false);
    kiv_linklist_element *e = find_locked(x, at, l, key);
    if (!e)
        return KIV_ERR_GENERIC;
    take(entry_of(e));
    return 0;
}
} // namespace

namespace {

// Keeps an answer for this thread when no change came in between (a missing
// key too), newest first.
void keep_answer(kiv_hashtab *x, kiv_symbol *key, uint64_t stamp, void *v, kiv_uint32 f, kiv_err err)
{
    if (stamp_of(x) == stamp)
        if (kiv::ht::Recent *recent = kiv::ht::RecentBlock::made()) {
            const size_t i = kiv::ht::recent_index(x, key) & ~size_t(1);
            recent[i + 1] = recent[i];
            recent[i] = kiv::ht::Recent{key, stamp, v, f, err};
        }
}

} // namespace

// The lookup under the slot's lock, remembered for this thread when no change
// came in between (a missing key too).
kiv_err kiv::ht::lookup_locked(kiv_hashtab *x, kiv_symbol *key, void **value, kiv_uint32 *flags, uint64_t stamp)
{
    void *v = nullptr;
    kiv_uint32 f = 0;
    kiv_err err = take_found(x, key, [&](kiv_hashtab_entry *found) {
        v = found->value;
        f = found->flags;
    });
    keep_answer(x, key, stamp, v, f, err);
    *value = v;
    if (flags)
        *flags = f;
    return err;
}

kiv_err kiv::ht::lookup_small(kiv_hashtab *x, kiv_symbol *key, void **value, kiv_uint32 *flags)
{
    {
        SmallGuard g(x);
        if (x->small) {
            const SmallEntry *found = small_find(x, key);
            *value = found ? found->value : nullptr;
            if (flags)
                *flags = found ? found->flags : 0;
            return found ? 0 : KIV_ERR_GENERIC;
        }
    }
    return lookup(x, key, value, flags);
}

kiv_err kiv::ht::lookup_small_kept(kiv_hashtab *x, kiv_symbol *key, void **value, kiv_uint32 *flags, uint64_t stamp)
{
    void *v = nullptr;
    kiv_uint32 f = 0;
    kiv_err err = KIV_ERR_GENERIC;
    {
        SmallGuard g(x);
        if (!x->small)
            return lookup(x, key, value, flags);
        if (const SmallEntry *found = small_find(x, key)) {
            v = found->value;
            f = found->flags;
            err = 0;
        }
    }
    keep_answer(x, key, stamp, v, f, err);
    *value = v;
    if (flags)
        *flags = f;
    return err;
}

extern "C" KIV_EXPORT bool kiv_hashtab_holds_any(kiv_hashtab *x, kiv_symbol *const *keys, int n)
{
    if (!x)
        return false;
    if (std::atomic_ref<kiv_uint32>(x->small).load(std::memory_order_acquire)) {
        SmallGuard g(x);
        if (x->small) {
            for (int i = 0; i < n; i++)
                if (const SmallEntry *found = small_find(x, keys[i]); found && found->value)
                    return true;
            return false;
        }
    }
    for (int i = 0; i < n; i++) {
        void *v = nullptr;
        if (kiv::ht::lookup(x, keys[i], &v, nullptr) == 0 && v)
            return true;
    }
    return false;
}

extern "C" KIV_EXPORT kiv_err hashtab_lookupflags(kiv_hashtab *x, kiv_symbol *key, void **value, kiv_uint32 *flags)
{
    if (value)
        *value = nullptr;
    if (flags)
        *flags = 0;
    if (!value || !flags)
        return KIV_ERR_GENERIC;
    return kiv::ht::lookup(x, key, value, flags);
}

extern "C" KIV_EXPORT kiv_err hashtab_lookup(kiv_hashtab *x, kiv_symbol *key, void **value)
{
    if (!value)
        return KIV_ERR_GENERIC;
    *value = nullptr;
    return kiv::ht::lookup(x, key, value, nullptr);
}

extern "C" KIV_EXPORT kiv_err hashtab_lookupsym(kiv_hashtab *x, kiv_symbol *key, kiv_symbol **value)
{
    return hashtab_lookup(x, key, reinterpret_cast<void **>(value));
}

extern "C" KIV_EXPORT kiv_err hashtab_lookuplong(kiv_hashtab *x, kiv_symbol *key, kiv_atom_long *value)
{
    if (!value)
        return KIV_ERR_GENERIC;
    void *v = nullptr;
    kiv_err err = hashtab_lookup(x, key, &v);
    *value = static_cast<kiv_atom_long>(reinterpret_cast<intptr_t>(v));
    return err;
}

extern "C" KIV_EXPORT kiv_err hashtab_lookupentry(kiv_hashtab *x, kiv_symbol *key, kiv_hashtab_entry **entry)
{
    if (entry)
        *entry = nullptr;
    if (!entry)
        return KIV_ERR_GENERIC;
    return take_found(x, key, [&](kiv_hashtab_entry *found) { *entry = found; });
}

// ---- removing ----

extern "C" KIV_EXPORT kiv_err hashtab_delete(kiv_hashtab *x, kiv_symbol *key)
{
    return remove_imp(x, key, false);
}

extern "C" KIV_EXPORT kiv_err hashtab_chuckkey(kiv_hashtab *x, kiv_symbol *key)
{
    return remove_imp(x, key, true);
}

kiv_err kiv::ht::chuckkey_in_place(kiv_hashtab *x, kiv_symbol *key)
{
    if (x && is_small(x)) {
        kiv_err err = 0;
        if (remove_small(x, key, true, &err))
            return err;
    }
    return remove_imp(x, key, true);
}

extern "C" KIV_EXPORT kiv_err hashtab_clear(kiv_hashtab *x)
{
    if (!x)
        return KIV_ERR_GENERIC;
    hashtab_remember(x, nullptr);
    // Emptied, not freed: a lookup on another thread may hold the list.
    if (slots_of(x)) {
        for (kiv_int32 i = 0; i < x->slots; i++) {
            kiv_linklist *l = slot_load(x, kiv_uint32(i));
            if (!l)
                continue;
            restamp(x);
            {
                Reclaim r; // (released after the lock is left)
                Guard g(l, true);
                index_drop(x, kiv_uint32(i));
                clear_locked(l, r);
                g.release();
            }
            restamp(x);
        }
    }
    notify(x, 0, csym_free(), nullptr);
    return 0;
}

extern "C" KIV_EXPORT kiv_err hashtab_chuck(kiv_hashtab *x)
{
    if (!x)
        return KIV_ERR_GENERIC;
    if (is_small(x)) {
        bool small = false;
        {
            SmallGuard g(x);
            if ((small = x->small != 0)) { // (the values let go in place: the free releases none)
                for (kiv_uint32 i = 0, n = held_of(x); i < n; i++)
                    entries_of(x)[i].value = nullptr;
                restamp(x);
            }
        }
        if (small) {
            notify(x, 0, csym_free(), nullptr);
            freeobject(x);
            return 0;
        }
    }
    each_slot(x, [x](kiv_linklist *l) {
        Guard g(l, true);
        for (kiv_linklist_element *e = l->head; e; e = e->next)
            if (kiv_hashtab_entry *en = entry_of(e))
                en->value = nullptr;
        restamp(x);
    });
    notify(x, 0, csym_free(), nullptr);
    freeobject(x);
    return 0;
}

// ---- whole-table operations ----

extern "C" KIV_EXPORT kiv_atom_long hashtab_getsize(kiv_hashtab *x)
{
    if (x && is_small(x)) {
        SmallGuard g(x);
        if (x->small)
            return kiv_atom_long(held_of(x));
    }
    // (the lists keep their sum in the slot array's head)
    if (!x || !x->slot)
        return 0;
    return std::atomic_ref<kiv_atom_long>(head_of(x->slot)->size).load(std::memory_order_relaxed);
}

namespace {
// A small table's entries in the order a walk of its slot lists gives, read
// in one pass under its lock (the table stays small); false when x is not
// small, or has room past the record's own entries (it moves them first).
bool small_in_slot_order(kiv_hashtab *x, SmallEntry *held, kiv_uint32 *n)
{
    {
        SmallGuard g(x);
        if (!x->small || room_of(x) != kSmall)
            return false;
        *n = held_of(x);
        std::copy(entries_of(x), entries_of(x) + *n, held);
    }
    // (a few entries: an insertion sort, stable and without a buffer)
    kiv_uint32 slot[kMaxRoom];
    for (kiv_uint32 i = 0; i < *n; i++) {
        const SmallEntry e = held[i];
        const kiv_uint32 s = slot_of(x, e.key);
        kiv_uint32 j = i;
        for (; j > 0 && slot[j - 1] > s; j--) {
            held[j] = held[j - 1];
            slot[j] = slot[j - 1];
        }
        held[j] = e;
        slot[j] = s;
    }
    return true;
}
} // namespace

extern "C" KIV_EXPORT kiv_err hashtab_getkeys(kiv_hashtab *x, kiv_atom_long *count, kiv_symbol ***keys)
{
    if (!count || !keys)
        return 0;
    SmallEntry held[kMaxRoom];
    kiv_uint32 nheld = 0;
    if (x && is_small(x) && small_in_slot_order(x, held, &nheld)) {
        if (nheld == 0) {
            *count = 0;
            *keys = nullptr;
            return 0;
        }
        kiv_atom_long cap = *count;
        if (cap <= 0 || !*keys) {
            *keys = static_cast<kiv_symbol **>(sysmem_newptr(kiv_atom_long(nheld * sizeof(kiv_symbol *))));
            if (!*keys) {
                *count = 0;
                return 0;
            }
            cap = nheld;
        }
        const kiv_atom_long written = std::min<kiv_atom_long>(cap, nheld);
        for (kiv_atom_long i = 0; i < written; i++)
            (*keys)[i] = held[i].key;
        *count = written;
        return 0;
    }
    kiv_atom_long n = hashtab_getsize(x);
    if (n <= 0) {
        *count = 0;
        *keys = nullptr;
        return 0;
    }
    kiv_atom_long cap = *count;
    if (cap <= 0 || !*keys) {
        *keys = static_cast<kiv_symbol **>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_symbol *))));
        if (!*keys) {
            *count = 0;
            return 0;
        }
        cap = n;
    }
    kiv_symbol **out = *keys;
    kiv_atom_long written = 0;
    each_entry_locked(x, [&](kiv_hashtab_entry *en) {
        if (written >= cap)
            return false;
        out[written++] = en->key;
        return true;
    });
    *count = written;
    return 0;
}

extern "C" KIV_EXPORT kiv_err hashtab_funall(kiv_hashtab *x, kiv_linklist_fn fn, void *arg)
{
    if (fn)
        each_slot(x, [&](kiv_linklist *l) { linklist_funall(l, fn, arg); });
    return 0;
}

namespace {

// Every entry (or value) appended to list in slot order; the list made when null.
kiv_linklist *collect(kiv_hashtab *x, kiv_linklist *list, bool values)
{
    each_entry_locked(x, [&](kiv_hashtab_entry *en) {
        if (!list) {
            list = linklist_new();
            if (!list)
                return false;
            linklist_flags(list, KIV_LL_NOFREE);
        }
        linklist_append(list, values ? en->value : en);
        return true;
    });
    return list;
}

} // namespace

extern "C" KIV_EXPORT kiv_err hashtab_funall_sorted(kiv_hashtab *x, kiv_linklist_fn fn, void *arg, kiv_linklist_cmpfn cmpfn)
{
    if (!x || !fn)
        return 0;
    kiv_linklist *list = collect(x, nullptr, false);
    if (!list)
        return 0;
    if (cmpfn)
        linklist_sort(list, cmpfn);
    linklist_funall(list, fn, arg);
    linklist_chuck(list);
    return 0;
}

extern "C" KIV_EXPORT kiv_err hashtab_objfunall(kiv_hashtab *x, kiv_linklist_fn fn, void *arg)
{
    if (!fn)
        return 0;
    table_class();
    each_slot(x, [&](kiv_linklist *l) {
        linklist_methodall_imp(l, g_sym_objfun, reinterpret_cast<void *>(fn), arg, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
    });
    return 0;
}

extern "C" KIV_EXPORT kiv_err hashtab_methodall_imp(kiv_hashtab *x, kiv_symbol *s, void *p1, void *p2, void *p3,
                                                    void *p4, void *p5, void *p6, void *p7)
{
    if (!s)
        return 0;
    table_class();
    each_slot(x, [&](kiv_linklist *l) {
        linklist_methodall_imp(l, g_sym_forward, s, p1, p2, p3, p4, p5, p6, p7);
    });
    return 0;
}

extern "C" KIV_EXPORT kiv_err(hashtab_methodall)(kiv_hashtab *x, kiv_symbol *s, ...)
{
    KIV_VARWORDS(w, s, 7);
    return hashtab_methodall_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6]);
}

extern "C" KIV_EXPORT kiv_err hashtab_methodall_pad(kiv_hashtab *x, kiv_symbol *s, void *p1, void *p2, void *p3,
                                                    void *p4, void *p5, void *p6, void *p7, ...)
{
    return hashtab_methodall_imp(x, s, p1, p2, p3, p4, p5, p6, p7);
}

extern "C" KIV_EXPORT kiv_err hashtab_findfirst(kiv_hashtab *x, void **value, kiv_linklist_fn fn, void *arg)
{
    if (value)
        *value = nullptr;
    if (!x || !value || !fn || !slots_of(x))
        return KIV_ERR_GENERIC;
    struct Ctx {
        kiv_linklist_fn fn;
        void *arg;
        void *hit;
    } ctx{fn, arg, nullptr};
    bool found = false;
    each_slot(x, [&](kiv_linklist *l) {
        if (found)
            return;
        void *out = nullptr;
        kiv_linklist_fn test = [](void *obj, void *c) -> kiv_atom_long {
            auto *cx = static_cast<Ctx *>(c);
            auto *en = static_cast<kiv_hashtab_entry *>(obj);
            if (!cx->fn(en->value, cx->arg))
                return 0;
            cx->hit = en->value;
            return 1;
        };
        found = linklist_findfirst(l, &out, test, &ctx) >= 0;
    });
    if (!found)
        return KIV_ERR_GENERIC;
    *value = ctx.hit;
    return 0;
}

extern "C" KIV_EXPORT kiv_linklist *hashtab_tolinklist(kiv_hashtab *x, kiv_linklist *list)
{
    if (x && is_small(x) && (load(x->flags) & kiv::ht::kStaysSmall)) {
        // a small table's values in the order a walk of its slot lists gives
        SmallEntry held[kMaxRoom];
        kiv_uint32 n = 0;
        bool small = false;
        {
            SmallGuard g(x);
            if ((small = x->small != 0)) {
                n = held_of(x);
                std::copy(entries_of(x), entries_of(x) + n, held);
            }
        }
        if (small) {
            std::stable_sort(held, held + n, [x](const SmallEntry &a, const SmallEntry &b) {
                return slot_of(x, a.key) < slot_of(x, b.key);
            });
            for (kiv_uint32 i = 0; i < n; i++) {
                if (!list) {
                    list = linklist_new();
                    if (!list)
                        break;
                    linklist_flags(list, KIV_LL_NOFREE);
                }
                linklist_append(list, held[i].value);
            }
            return list;
        }
    }
    return collect(x, list, true);
}

kiv_linklist **kiv::ht::slot_lists(kiv_hashtab *x)
{
    return x ? slots_of(x) : nullptr;
}

kiv_int32 kiv::ht::small_keys(kiv_hashtab *x, kiv_symbol **keys, kiv_int32 room)
{
    if (!x || !is_small(x))
        return -1;
    SmallGuard g(x);
    if (!x->small)
        return -1;
    const SmallEntry *e = entries_of(x);
    const kiv_uint32 n = held_of(x);
    for (kiv_uint32 i = 0; i < n && kiv_int32(i) < room; i++)
        keys[i] = e[i].key;
    return kiv_int32(n);
}

kiv_int32 kiv::ht::small_slot_after(kiv_hashtab *x, kiv_int32 after, kiv_int32 *count, void **value)
{
    *count = 0;
    *value = nullptr;
    if (!x || !is_small(x))
        return -2;
    SmallGuard g(x);
    if (!x->small)
        return -2;
    kiv_int32 at = -1;
    const SmallEntry *e = entries_of(x);
    for (kiv_uint32 i = 0, n = held_of(x); i < n; i++) {
        const kiv_int32 s = kiv_int32(slot_of(x, e[i].key));
        if (s <= after)
            continue;
        if (at < 0 || s < at) {
            at = s;
            *count = 1;
            *value = e[i].value;
        } else if (s == at) {
            ++*count;
        }
    }
    return at;
}

[[gnu::cold]] kiv_int32 kiv::ht::first_value(kiv_hashtab *x, void **value)
{
    *value = nullptr;
    if (!x)
        return -1;
    if (is_small(x)) {
        SmallGuard g(x);
        if (x->small) {
            kiv_int32 at = -1;
            const SmallEntry *e = entries_of(x);
            for (kiv_uint32 i = 0, n = held_of(x); i < n; i++) {
                const kiv_int32 s = kiv_int32(slot_of(x, e[i].key));
                if (at < 0 || s < at) {
                    at = s;
                    *value = e[i].value;
                }
            }
            return at;
        }
    }
    if (!x->slot)
        return -1;
    for (kiv_int32 i = 0; i < x->slots; i++)
        if (kiv_linklist *l = slot_load(x, kiv_uint32(i)))
            if (void *e = linklist_getindex(l, 0)) {
                *value = static_cast<kiv_hashtab_entry *>(e)->value;
                return i;
            }
    return -1;
}

extern "C" KIV_EXPORT void hashtab_print(kiv_hashtab *x)
{
    if (!x || !slots_of(x))
        return;
    kiv_atom_long total = 0, used = 0, most = 0;
    for (kiv_int32 i = 0; i < x->slots; i++) {
        kiv_linklist *l = slot_load(x, kiv_uint32(i));
        if (!l)
            continue;
        kiv_atom_long n = linklist_getsize(l);
        post("slot[%d] contains %d entries", int(i), int(n));
        total += n;
        used++;
        if (n > most)
            most = n;
    }
    post("total size is %d entries", int(total));
    post("using %d out of %d slots", int(used), int(x->slots));
    post("average entries per non-empty slot is %f", double(total) / double(used));
    post("maximum entries in a slot is %d", int(most));
}

// ---- flags and locking ----

extern "C" KIV_EXPORT void hashtab_readonly(kiv_hashtab *x, kiv_uint32 ro)
{
    if (!x)
        return;
    store<kiv_uint32>(x->readonly, ro ? 1 : 0);
    each_slot(x, [&](kiv_linklist *l) { linklist_readonly(l, ro); });
}

extern "C" KIV_EXPORT void hashtab_flags(kiv_hashtab *x, kiv_uint32 flags)
{
    if (x)
        store(x->flags, static_cast<kiv_uint32>(flags));
}

extern "C" KIV_EXPORT kiv_uint32 hashtab_getflags(kiv_hashtab *x)
{
    return x ? load(x->flags) : 0;
}

extern "C" KIV_EXPORT kiv_err hashtab_keyflags(kiv_hashtab *x, kiv_symbol *key, kiv_uint32 flags)
{
    if (!x || !slots_of(x))
        return KIV_ERR_GENERIC;
    kiv_linklist *l = slot_list(x, key, false);
    if (!l)
        return KIV_ERR_GENERIC;
    Guard g(l, true);
    kiv_linklist_element *e = find_locked(x, slot_of(x, key), l, key);
    if (!e)
        return KIV_ERR_GENERIC;
    kiv_uint32 f = static_cast<kiv_uint32>(flags);
    entry_of(e)->flags = f;
    if (f & kKeep)
        e->flags = f;
    restamp(x);
    return 0;
}

extern "C" KIV_EXPORT kiv_uint32 hashtab_getkeyflags(kiv_hashtab *x, kiv_symbol *key)
{
    void *v = nullptr;
    kiv_uint32 flags = 0;
    hashtab_lookupflags(x, key, &v, &flags);
    return flags;
}

// ---- the classes ----

namespace {

void *m_lookup(kiv_hashtab *x, kiv_symbol *key, void **value)
{
    return reinterpret_cast<void *>(intptr_t(hashtab_lookup(x, key, value)));
}

void hashtab_makeclasses()
{
    g_sym_forward = gensym("forward");
    g_sym_objfun = gensym("objfun");
    kiv_class *c = class_new("hashtab", M(hashtab_new), M(hashtab_free), sizeof(kiv_hashtab), nullptr, KIV_A_LONG, 0);
    kiv_class *ec = class_new("hashtab_entry", M(hashtab_entry_new), M(hashtab_entry_free),
                              sizeof(kiv_hashtab_entry), nullptr, KIV_A_CANT, 0);
    if (!c || !ec)
        return;
    c->c_flags |= KIV_CLASS_NOZERO;
    ec->c_flags |= KIV_CLASS_NOZERO;
    struct {
        kiv_method fn;
        const char *name;
    } const methods[] = {
        {M(method_true), "class_hashtab"},
        {M(hashtab_store), "store"},
        {M(m_lookup), "lookup"},
        {M(hashtab_delete), "delete"},
        {M(hashtab_clear), "clear"},
        {M(hashtab_chuckkey), "chuckkey"},
        {M(hashtab_chuck), "chuck"},
        {M(hashtab_getsize), "getsize"},
        {M(hashtab_print), "print"},
        {M(hashtab_findfirst), "findfirst"},
        {M(hashtab_methodall_imp), "methodall"},
        {M(hashtab_funall), "funall"},
        {M(hashtab_funall_sorted), "funall_sorted"},
        {M(hashtab_objfunall), "objfunall"},
        {M(hashtab_getkeys), "getkeys"},
        {M(hashtab_readonly), "readonly"},
        {M(hashtab_flags), "flags"},
        {M(hashtab_getflags), "getflags"},
        {M(hashtab_storeflags), "storeflags"},
        {M(hashtab_lookupflags), "lookupflags"},
        {M(hashtab_lookupentry), "lookupentry"},
        {M(hashtab_keyflags), "keyflags"},
        {M(hashtab_getkeyflags), "getkeyflags"},
        {M(hashtab_tolinklist), "tolinklist"},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
    class_addmethod(ec, M(hashtab_entry_forward), "forward", KIV_A_CANT, 0);
    class_addmethod(ec, M(hashtab_entry_objfun), "objfun", KIV_A_CANT, 0);
    store(g_entry_class, ec);
    store(g_hashtab_class, c);
}

} // namespace

extern "C" KIV_EXPORT kiv_err hashtab_classinit(void)
{
    return table_class() ? 0 : KIV_ERR_OUT_OF_MEM;
}
