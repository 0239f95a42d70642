// Indexed map: an array of entries in order plus a table from item to entry.
//
// Invariants, all under the map's critical section:
// - for every position p below count, array[p]->index == p and the table maps
//   array[p]->item to array[p];
// - an item occurs at most once;
// - count <= capacity, and the capacity doubles when the array is full.
// The table is read-only (no slot locks): the map's own section guards it.
#include "containers/container_classes.h"
#include "containers/indexmap_private.h"
#include "containers/method_cast.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_indexmap.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include <cstring>
#include <mutex>

using kiv::cont::M;

namespace {

// Each entry is its own sysmem block, so the table's pointer to it stays good while the array is
// resized or shifted. Index repeats the entry's place in the array, which lets a lookup by item
// give its position without a scan.
struct Entry {
    kiv_int32 index;
    void *item;
    kiv_int32 deleted; // set while a batch delete runs
};

constexpr kiv_int32 kFirstCapacity = 100;
constexpr kiv_atom_long kTableSlots = 1021;
constexpr kiv_int32 kMaxCapacity = 0x7fffffff;

} // namespace

struct kiv_indexmap {
    kiv_object ob;
    kiv_hashtab *table; // item -> Entry
    Entry **array;
    kiv_int32 capacity;
    kiv_int32 count;
    kiv_critical lock; // null stands for the global section
};

namespace {

kiv_class *g_indexmap_class = nullptr;
std::once_flag g_indexmap_made;
void indexmap_makeclass();

// Concurrent first callers wait in call_once until the class pointer is set. The class is made a
// single time, and a null result is kept rather than tried again.
kiv_class *indexmap_class()
{
    std::call_once(g_indexmap_made, indexmap_makeclass);
    return g_indexmap_class;
}

// Holds the map's critical section for a scope, so early returns leave it too. The constructor
// reads x->lock, so callers must check x for null first.
class Section {
public:
    explicit Section(kiv_indexmap *x) : lock_(x->lock) { critical_enter(lock_); }
    ~Section() { critical_exit(lock_); }
    Section(const Section &) = delete;
    Section &operator=(const Section &) = delete;

private:
    kiv_critical lock_;
};

// Only changes the pointer's type: the item's address is the key, and nothing here reads through
// it.
kiv_symbol *K(void *p)
{
    return static_cast<kiv_symbol *>(p);
}

// Null when the item is not in the map or the map has no table. The caller must hold the section,
// as the table takes no slot locks of its own.
Entry *entry_of(kiv_indexmap *x, void *item)
{
    void *e = nullptr;
    if (!x->table || hashtab_lookup(x->table, K(item), &e) != 0)
        return nullptr;
    return static_cast<Entry *>(e);
}

// Empty table and array of the first capacity; false when memory fails.
bool start(kiv_indexmap *x)
{
    x->count = 0;
    x->capacity = 0;
    x->array = static_cast<Entry **>(sysmem_newptr(kFirstCapacity * kiv_atom_long(sizeof(Entry *))));
    x->table = hashtab_new(kTableSlots);
    if (!x->array || !x->table)
        return false;
    x->capacity = kFirstCapacity;
    hashtab_flags(x->table, KIV_HT_NOTOBJ | KIV_HT_NONOTIFY);
    hashtab_readonly(x->table, 1);
    return true;
}

// Frees the entries through the array, so count and array must still agree here. Pointers and
// counts are reset as it goes, so a second call finds nothing to free and start can build on the
// result.
void teardown(kiv_indexmap *x)
{
    for (kiv_int32 i = 0; i < x->count; i++)
        sysmem_freeptr(x->array[i]);
    x->count = 0;
    if (x->table)
        freeobject(x->table);
    x->table = nullptr;
    if (x->array)
        sysmem_freeptr(x->array);
    x->array = nullptr;
    x->capacity = 0;
}

// Room for `need` entries, doubling the capacity; false when memory fails.
bool reserve(kiv_indexmap *x, kiv_atom_long need)
{
    if (need <= x->capacity && x->array)
        return true;
    if (need > kMaxCapacity)
        return false;
    kiv_atom_long cap = x->capacity > 0 ? x->capacity : kFirstCapacity;
    // Doubles until need fits: at capacity 100, a need of 101 gives 200.
    while (cap < need)
        cap *= 2;
    // From 100, 24 doublings give 1677721600; the next would pass what the int32 capacity can
    // hold, so it is cut to kMaxCapacity.
    if (cap > kMaxCapacity)
        cap = kMaxCapacity;
    auto *a = static_cast<Entry **>(sysmem_resizeptr(x->array, cap * kiv_atom_long(sizeof(Entry *))));
    if (!a)
        return false;
    x->array = a;
    x->capacity = static_cast<kiv_int32>(cap);
    return true;
}

// Restores index == position from the first moved entry on. Entries before it keep their numbers,
// so a change near the end is cheap and one at the front touches the whole map.
void renumber(kiv_indexmap *x, kiv_int32 from)
{
    for (kiv_int32 i = from; i < x->count; i++)
        x->array[i]->index = i;
}

// Inserts item at index (clamped to 0..count); grow_at is how many entries
// must fit before the new one goes in.
kiv_err insert_imp(kiv_indexmap *x, kiv_atom_long index, void *item, kiv_atom_long grow_at)
{
    if (!x)
        return KIV_ERR_GENERIC;
    Section s(x);
    // An item already present is refused, not moved, which keeps each item in the map once.
    if (!x->table || entry_of(x, item))
        return KIV_ERR_GENERIC;
    if (index < 0)
        index = 0;
    if (index > x->count)
        index = x->count;
    if (!reserve(x, grow_at))
        return KIV_ERR_OUT_OF_MEM;
    auto *e = static_cast<Entry *>(sysmem_newptr(sizeof(Entry)));
    if (!e)
        return KIV_ERR_OUT_OF_MEM;
    e->index = static_cast<kiv_int32>(index);
    e->item = item;
    e->deleted = 0;
    // The table store is the last step that can fail, and it comes before the array is touched: on
    // failure the new entry is freed and the order and count stand as they were.
    if (hashtab_store(x->table, K(item), e) != 0) {
        sysmem_freeptr(e);
        return KIV_ERR_OUT_OF_MEM;
    }
    kiv_int32 at = static_cast<kiv_int32>(index);
    // Opens a gap at the position; reserve has already made room for the one extra pointer.
    // Appending moves nothing.
    if (at < x->count)
        std::memmove(x->array + at + 1, x->array + at, size_t(x->count - at) * sizeof(Entry *));
    x->array[at] = e;
    x->count++;
    renumber(x, at);
    return 0;
}

// Takes no section, since the lock itself is freed here: no other thread may still be using the
// map.
void indexmap_free(kiv_indexmap *x)
{
    teardown(x);
    critical_free(x->lock);
    x->lock = nullptr;
}

} // namespace

extern "C" KIV_EXPORT kiv_indexmap *indexmap_new(void)
{
    auto *x = static_cast<kiv_indexmap *>(object_alloc(indexmap_class()));
    if (!x)
        return nullptr;
    // The fields are set before anything can fail, because freeing a half-started map runs
    // teardown over them.
    x->lock = nullptr;
    x->table = nullptr;
    x->array = nullptr;
    x->count = x->capacity = 0;
    critical_new(&x->lock);
    if (!start(x)) {
        freeobject(x);
        return nullptr;
    }
    return x;
}

extern "C" KIV_EXPORT void indexmap_clear(kiv_indexmap *x)
{
    if (!x)
        return;
    // One section spans both steps, so no other caller meets the map between losing its old table
    // and getting the new one.
    Section s(x);
    teardown(x);
    start(x);
}

extern "C" KIV_EXPORT kiv_err indexmap_append(kiv_indexmap *x, void *item)
{
    if (!x)
        return KIV_ERR_GENERIC;
    // The section is held from reading the count until the insert is done, so the item does land
    // at the end.
    Section s(x); // recursive: insert_imp takes it again
    return insert_imp(x, x->count, item, kiv_atom_long(x->count) + 1);
}

extern "C" KIV_EXPORT kiv_err indexmap_insert(kiv_indexmap *x, kiv_atom_long index, void *item)
{
    if (!x)
        return KIV_ERR_GENERIC;
    Section s(x);
    // Grows once the count plus one reaches the capacity.
    return insert_imp(x, index, item, kiv_atom_long(x->count) + 2);
}

extern "C" KIV_EXPORT kiv_err indexmap_delete(kiv_indexmap *x, void *item)
{
    if (!x)
        return KIV_ERR_GENERIC;
    Section s(x);
    Entry *e = entry_of(x, item);
    if (!e)
        return KIV_ERR_GENERIC;
    // The entry is unlinked from table and array before its block is freed, as its index is still
    // needed for the shift. Deleting position 1 of 4 moves two pointers and renumbers positions 1
    // and 2.
    hashtab_chuckkey(x->table, K(item));
    kiv_int32 at = e->index;
    std::memmove(x->array + at, x->array + at + 1, size_t(x->count - at - 1) * sizeof(Entry *));
    x->count--;
    renumber(x, at);
    sysmem_freeptr(e);
    return 0;
}

extern "C" KIV_EXPORT kiv_err indexmap_deletemultiple(kiv_indexmap *x, kiv_atom_long count, void **items)
{
    if (!x || !items || count <= 0)
        return 0;
    Section s(x);
    bool any = false;
    // Marks first, so the array is closed up in one pass however many items go. Unknown items are
    // skipped, and one listed twice is just marked again.
    for (kiv_atom_long i = 0; i < count; i++) {
        if (Entry *e = entry_of(x, items[i])) {
            e->deleted = 1;
            any = true;
        }
    }
    if (!any)
        return 0;
    // Kept never runs ahead of i, so no unread entry is overwritten. Deleting b and d from a, b,
    // c, d moves c to position 1 and leaves a count of 2.
    kiv_int32 kept = 0;
    for (kiv_int32 i = 0; i < x->count; i++) {
        Entry *e = x->array[i];
        if (e->deleted) {
            hashtab_chuckkey(x->table, K(e->item));
            sysmem_freeptr(e);
            continue;
        }
        e->index = kept;
        x->array[kept++] = e;
    }
    x->count = kept;
    return 0;
}

// Sorts the items in a temporary list, then rebuilds the array from it. If memory fails on the
// way, the old order stays. The section is held while cmpfn runs.
extern "C" KIV_EXPORT void indexmap_sort(kiv_indexmap *x, kiv_linklist_cmpfn cmpfn)
{
    if (!x || !cmpfn)
        return;
    Section s(x);
    if (x->count < 2)
        return;
    kiv_linklist *list = linklist_new();
    if (!list)
        return;
    linklist_flags(list, KIV_LL_NOFREE);
    for (kiv_int32 i = 0; i < x->count; i++) {
        if (linklist_append(list, x->array[i]->item) < 0) {
            linklist_chuck(list);
            return;
        }
    }
    linklist_sort(list, cmpfn);
    auto **items = static_cast<void **>(sysmem_newptr(kiv_atom_long(x->count) * kiv_atom_long(sizeof(void *))));
    if (items) {
        // The list holds each item once, so every position is filled again.
        kiv_atom_long n = linklist_makearray(list, items, x->count);
        for (kiv_int32 p = 0; p < n; p++) {
            // Looked up through the table, because the array is being overwritten and may already
            // have lost this entry's old place.
            Entry *e = entry_of(x, items[p]);
            x->array[p] = e;
            e->index = p;
        }
        sysmem_freeptr(items);
    }
    linklist_chuck(list);
}

extern "C" KIV_EXPORT kiv_atom_long indexmap_getsize(kiv_indexmap *x)
{
    if (!x)
        return 0;
    Section s(x);
    return x->count;
}

extern "C" KIV_EXPORT kiv_err indexmap_getindex(kiv_indexmap *x, void *item, kiv_atom_long *index)
{
    // Set before the checks, so a failed call leaves -1. A position found is current only until
    // another call changes the map.
    if (index)
        *index = -1;
    if (!x || !index)
        return KIV_ERR_GENERIC;
    Section s(x);
    Entry *e = entry_of(x, item);
    if (!e)
        return KIV_ERR_GENERIC;
    *index = e->index;
    return 0;
}

extern "C" KIV_EXPORT void *indexmap_getitem(kiv_indexmap *x, kiv_atom_long index)
{
    if (!x)
        return nullptr;
    Section s(x);
    if (index < 0 || index >= x->count)
        return nullptr;
    return x->array[index]->item;
}

extern "C" KIV_EXPORT kiv_atom_long indexmap_getcapacity(kiv_indexmap *x)
{
    if (!x)
        return 0;
    Section s(x);
    return x->capacity;
}

namespace {

void indexmap_makeclass()
{
    g_indexmap_class = class_new("indexmap", M(indexmap_new), M(indexmap_free), sizeof(kiv_indexmap), nullptr, 0);
}

} // namespace

extern "C" KIV_EXPORT kiv_err indexmap_classinit(void)
{
    kiv_class *c = indexmap_class();
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    kiv_err err = class_register(gensym("nobox"), c);
    // A class already registered counts as success, so calling this again does no harm.
    return err == KIV_ERR_DUPLICATE ? 0 : err;
}
