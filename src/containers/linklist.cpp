// Linked lists: a doubly linked list of object pointers that is itself a
// kernel object. See linklist_private.h for the invariants that make removal
// during walks safe.
#include "containers/linklist_private.h"

#include "containers/container_classes.h"
#include "containers/container_seams.h"
#include "containers/method_cast.h"
#include "kernel/builtin.h"
#include "system/sysmem_slab.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_refpage.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <climits>
#include <mutex>

using kiv::cont::M;

using kiv_ll_elem = kiv_linklist_element;
using namespace kiv::ll;

namespace {

// Stays null until linklist_makeclass has added the methods, because storing the class here is its
// last step. A non-null value therefore means the class is ready for use.
kiv_class *g_linklist_class = nullptr;
std::once_flag g_linklist_made;
void linklist_makeclass();

// (once made, the class is read without the once-flag's steps)
kiv_class *linklist_class()
{
    if (kiv_class *c = load(g_linklist_class))
        return c;
    // Threads that arrive before the class exists meet here: one builds it while the others wait.
    // The reload below still gives null when class_new failed, and linklist_classinit turns that
    // into an error code.
    std::call_once(g_linklist_made, linklist_makeclass);
    return load(g_linklist_class);
}

// Callbacks return a kiv_atom_long, but just the low 32 bits decide. With a 64-bit result,
// 0x100000000 counts as zero and 0x100000001 as non-zero.
bool low32(kiv_atom_long r)
{
    return static_cast<kiv_int32>(r) != 0;
}

// The number of walks in progress, nested ones and those of other threads included. Removal and
// clearing read it to decide whether a record can be given up now or has to wait for sweep().
kiv_uint32 depth_of(kiv_linklist *x)
{
    return load(x->depth);
}

// The sign of d picks the direction and the step is one, whatever its size. The change is atomic
// because walks under a reader lock can start and finish at the same time.
void depth_add(kiv_linklist *x, int d)
{
    std::atomic_ref<kiv_uint32> a(x->depth);
    if (d > 0)
        a.fetch_add(1, std::memory_order_acq_rel);
    else
        a.fetch_sub(1, std::memory_order_acq_rel);
}

// An element record: a slot block of the kernel's slabs (an ordinary block
// when none can be had); either is freed with sysmem_freeptr.
kiv_ll_elem *new_element(void *obj)
{
    void *p = kiv::slab::alloc(sizeof(kiv_ll_elem), false);
    auto *e = static_cast<kiv_ll_elem *>(p ? p : sysmem_newptr(sizeof(kiv_ll_elem)));
    // Null here means that both the slab and the ordinary allocator failed. Callers test for it
    // before they touch the chain, so a failed add leaves the list as it was.
    if (e) {
        e->thing = obj;
        e->next = e->prev = nullptr;
        e->flags = 0;
        e->pending = 0;
        e->pins = 0;
    }
    return e;
}

// A reader-writer list's lock, made with the list.
void lock_init(kiv_linklist *x)
{
    kiv_rwlock rw = nullptr;
    systhread_rwlock_new(&rw, 0);
    x->lock.rw = rw;
}

// lockkind tells which member of lock is in use, so a list of the other kind has nothing to free
// here. Clearing rw makes a second call do nothing.
void lock_free(kiv_linklist *x)
{
    if (x->lockkind != 1 || !x->lock.rw)
        return;
    systhread_rwlock_free(static_cast<kiv_rwlock>(x->lock.rw));
    x->lock.rw = nullptr;
}

// Builds an empty list for the public constructors and for make(). The class carries
// KIV_CLASS_NOZERO, so a field added to the list needs its start value set here; count_add, for
// one, follows tally whenever it is not null.
kiv_linklist *alloc_list(int kind, bool readonly)
{
    auto *x = static_cast<kiv_linklist *>(object_alloc(linklist_class()));
    if (!x)
        return nullptr;
    x->count = 0;
    x->head = x->tail = nullptr;
    x->readonly = readonly ? 1 : 0;
    x->lock.quick = kiv::QuickLock{};
    x->cache = nullptr;
    x->flags = 0;
    store<kiv_ll_elem *>(x->current, nullptr);
    x->depth = 0;
    x->pending = 0;
    x->lockkind = kind == 1 ? 1 : 0;
    x->graveyard = nullptr;
    x->tally = nullptr;
    // Runs after quick has been set, since a reader-writer list uses the rw member instead.
    // lockkind is fixed from here on and lock_free relies on it.
    if (x->lockkind == 1)
        lock_init(x);
    return x;
}

// Count changes are atomic: linklist_getsize reads the count without the lock.
void count_add(kiv_linklist *x, int d)
{
    // tally, when set, points to a counter outside the list that receives the same changes, so
    // code that alters count has to come through here to keep the two in step.
    std::atomic_ref<kiv_int32>(x->count).fetch_add(d, std::memory_order_relaxed);
    if (x->tally)
        std::atomic_ref<kiv_atom_long>(*x->tally).fetch_add(d, std::memory_order_relaxed);
}

// Empties the count (under the write lock).
void count_clear(kiv_linklist *x)
{
    // Adding the negative, rather than storing zero, lets the tally follow. With a count of 5 and
    // a tally of 12, the count becomes 0 and the tally 7.
    count_add(x, -x->count);
}

// Links e at the end; under the write lock.
void link_tail(kiv_linklist *x, kiv_ll_elem *e)
{
    e->next = nullptr;
    e->prev = x->tail;
    if (x->tail)
        x->tail->next = e;
    else
        x->head = e;
    x->tail = e;
    count_add(x, 1);
}

// Needs a non-null at that is in the chain, and the write lock. When at is the head, e becomes the
// new head; the tail cannot change here.
void link_before(kiv_linklist *x, kiv_ll_elem *e, kiv_ll_elem *at)
{
    e->next = at;
    e->prev = at->prev;
    if (at->prev)
        at->prev->next = e;
    else
        x->head = e;
    at->prev = e;
    count_add(x, 1);
}

// Links e before at, or at the end when at is null.
void link_at(kiv_linklist *x, kiv_ll_elem *e, kiv_ll_elem *at)
{
    if (at)
        link_before(x, e, at);
    else
        link_tail(x, e);
}

// Inserting after at is inserting before its successor. When at is the tail, its next is null and
// link_at falls back to link_tail.
void link_after(kiv_linklist *x, kiv_ll_elem *e, kiv_ll_elem *at)
{
    link_at(x, e, at->next);
}

void link_near(kiv_linklist *x, kiv_ll_elem *e, kiv_ll_elem *at, bool after)
{
    if (after)
        link_after(x, e, at);
    else
        link_before(x, e, at);
}

// Takes e out of the chain; its own links are left as they were.
void detach(kiv_linklist *x, kiv_ll_elem *e)
{
    // A missing neighbour means e is at that end, so the head or tail pointer takes the
    // neighbour's place. For a single element both become null.
    if (e->prev)
        e->prev->next = e->next;
    else
        x->head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else
        x->tail = e->prev;
    // Relinking through link_before or link_tail adds this one back, so a move leaves the count
    // where it was.
    count_add(x, -1);
}

// Takes e out for good, where detach alone serves a move. cache and current must let go of e
// because its record is about to be freed, and a later find_obj would otherwise read freed memory
// through the cache.
void unlink(kiv_linklist *x, kiv_ll_elem *e)
{
    detach(x, e);
    e->next = e->prev = nullptr;
    if (load(x->cache) == e)
        store<kiv_ll_elem *>(x->cache, nullptr);
    if (load(x->current) == e)
        store<kiv_ll_elem *>(x->current, nullptr);
}

// Counts elements by position under the caller's lock. Elements marked pending stay in the chain
// and in count until the sweep, so they still take up an index. Null for an index outside 0 to
// count - 1.
kiv_ll_elem *at_index(kiv_linklist *x, kiv_int32 index)
{
    if (index < 0 || index >= x->count)
        return nullptr;
    kiv_ll_elem *e = x->head;
    for (kiv_atom_long i = 0; e && i < index; i++)
        e = e->next;
    return e;
}

// The element holding obj (never a pending one): the cache first, then from the head.
kiv_ll_elem *find_obj(kiv_linklist *x, void *obj, bool use_cache)
{
    // Removal sets thing to null before it marks an element, so refusing a null obj is what keeps
    // pending elements from being found.
    if (!obj)
        return nullptr;
    if (use_cache) {
        // The cached element is believed only if it still holds obj, so swap and substitute need
        // not reset the cache. With duplicates the cache chooses: in A, B, A with the cache on the
        // third element, looking for A gives the third, not the first.
        kiv_ll_elem *c = load(x->cache);
        if (c && c->thing == obj)
            return c;
    }
    for (kiv_ll_elem *e = x->head; e; e = e->next)
        if (e->thing == obj)
            return e;
    return nullptr;
}

// The visit of one walk: pins the fetched successor so no one frees it while
// the lock is released around the call.
struct Walk {
    // Must be created under the lock. There is no destructor, so each path that creates a Walk has
    // to call finish() while it holds the lock, or depth stays raised and sweep() does nothing
    // from then on.
    explicit Walk(kiv_linklist *x) : x(x), saved(load(x->current)) { depth_add(x, +1); }
    void finish()
    {
        // The last walk leaves no current element behind: a stale one restored
        // by overlapping walks on other threads must not look current later.
        store<kiv_ll_elem *>(x->current, depth_of(x) == 1 ? nullptr : saved);
        // Lowered after the test above, which expects this walk to be counted still: a depth of 1
        // there means no other walk remains.
        depth_add(x, -1);
    }
    kiv_linklist *x;
    kiv_ll_elem *saved;
};

// Walks under a reader lock run side by side, so pins are counted atomically.
void pin(kiv_ll_elem *e)
{
    if (e)
        std::atomic_ref<kiv_uint32>(e->pins).fetch_add(1, std::memory_order_relaxed);
}
void unpin(kiv_ll_elem *e)
{
    if (e)
        std::atomic_ref<kiv_uint32>(e->pins).fetch_sub(1, std::memory_order_relaxed);
}

// The walk pattern of funall, funall_break and methodall. call(obj) returns
// non-zero to stop when stop is set. Returns 1 when stopped.
template <class Call> kiv_atom_long walk(kiv_linklist *x, bool stop, bool write, Call call)
{
    // A walk holds the lock while it reads the chain and drops it around each call, so the
    // callback may change the list. Elements removed meanwhile are marked or parked, and the sweep
    // at the end collects them.
    kiv_atom_long result = 0;
    {
        Guard g(x, write);
        Walk w(x);
        kiv_ll_elem *e = x->head;
        while (e) {
            store<kiv_ll_elem *>(x->current, e);
            // Read before the call because the callback may delete e, and its record can then be
            // gone on return. It also means that something appended while the last element is
            // visited is not reached by this walk.
            kiv_ll_elem *next = e->next;
            void *obj = e->thing;
            // Null marks an element that was removed during some walk, or that holds no object. It
            // is stepped over.
            if (obj) {
                // Asked under the lock before each visit, so a change of flags made by one
                // callback takes effect before the next element.
                if (!call.ready())
                    break;
                if (next) // (fetched while obj is visited)
                    __builtin_prefetch(next->thing);
                // With overlapping walks, current may name the successor of this one, and
                // remove_locked would then free it at once when the depth is 1. The pin makes it
                // mark the element instead.
                pin(next);
                g.release();
                kiv_atom_long r = call(obj);
                g.acquire();
                // e is not touched after the call. next is still a valid record, though it may
                // have been emptied, in which case the loop steps over it.
                unpin(next);
                if (stop && low32(r)) {
                    result = 1;
                    break;
                }
            }
            e = next;
        }
        w.finish();
    }
    // Runs once the guard's scope has ended, because sweep() takes the write lock itself and does
    // nothing until depth is back to zero.
    sweep(x);
    return result;
}

// Runs f on the element at index with the walk's protection; f's result or 0.
template <class F> kiv_atom_long visit_index(kiv_linklist *x, kiv_int32 index, F f)
{
    kiv_atom_long r = 0;
    {
        Guard g(x, false);
        kiv_ll_elem *e = at_index(x, index);
        // Leaves before the Walk exists, so there is no depth to undo.
        if (!e || !e->thing)
            return 0;
        Walk w(x);
        // Makes the element current, so an f that deletes it at depth 1 gets it unlinked straight
        // away. No pin is needed, as e is not read again after the call.
        store<kiv_ll_elem *>(x->current, e);
        void *obj = e->thing;
        g.release();
        r = f(obj);
        g.acquire();
        w.finish();
    }
    sweep(x);
    return r;
}

} // namespace

// ---- element release ----

void kiv::ll::Reclaim::add_object(void *obj, How how)
{
    // Items go to the built-in array until it is full, then to a heap block that doubles. From a
    // capacity of 4, the fifth object brings a block of 8.
    if (n_ == cap_) {
        int ncap = cap_ * 2;
        auto *h = static_cast<Item *>(sysmem_resizeptr(heap_, kiv_atom_long(ncap) * kiv_atom_long(sizeof(Item))));
        if (!h) {
            // No room to defer: release it now.
            if (how == block)
                sysmem_freeptr(obj);
            else
                freeobject(obj);
            return;
        }
        // Only the first growth has to copy the built-in items by hand. Later ones resize a heap
        // block, which brings its contents along.
        if (!heap_)
            for (int i = 0; i < n_; i++)
                h[i] = inline_[i];
        heap_ = h;
        cap_ = ncap;
    }
    (heap_ ? heap_ : inline_)[n_++] = Item{obj, how};
}

// Chains records through their own next field, so it needs no memory and cannot fail. It
// overwrites next, so a caller that goes on along the chain must read the successor first.
void kiv::ll::Reclaim::add_element(kiv_linklist_element *e)
{
    e->next = elems_;
    elems_ = e;
}

// Releases the objects in the order they were added, then the element records, and returns to the
// empty state with the built-in array, ready to collect again.
void kiv::ll::Reclaim::run()
{
    Item *items = heap_ ? heap_ : inline_;
    for (int i = 0; i < n_; i++) {
        if (items[i].how == block)
            sysmem_freeptr(items[i].obj);
        else
            freeobject(items[i].obj);
    }
    n_ = 0;
    if (heap_)
        sysmem_freeptr(heap_);
    heap_ = nullptr;
    cap_ = 4;
    while (elems_) {
        kiv_ll_elem *n = elems_->next;
        sysmem_freeptr(elems_);
        elems_ = n;
    }
}

namespace {

// Takes e's object out for release by the flags (or keeps it).
void take_object(kiv_linklist *x, kiv_ll_elem *e, bool keep, Reclaim &r)
{
    void *obj = e->thing;
    // Cleared even when the object is kept: an empty thing is how walks and find_obj know to pass
    // over the element.
    e->thing = nullptr;
    // A flag on the list or on this one element is enough to leave the object with its owner, and
    // it wins over KIV_LL_SYSMEM, which merely picks how an object is released.
    if (!obj || keep || ((x->flags | e->flags) & (KIV_LL_NOFREE | KIV_LL_NOTOBJ)))
        return;
    r.add_object(obj, (x->flags & KIV_LL_SYSMEM) ? Reclaim::block : Reclaim::object);
}

} // namespace

// Needs the write lock. Returns true if e was unlinked and its record handed to r. False means it
// was already marked, or has now been marked and waits for sweep(); its object has been dealt with
// in either case.
bool kiv::ll::remove_locked(kiv_linklist *x, kiv_linklist_element *e, bool keep, Reclaim &r)
{
    if (e->pending)
        return false;
    if (load(x->cache) == e)
        store<kiv_ll_elem *>(x->cache, nullptr);
    take_object(x, e, keep, r);
    kiv_uint32 depth = depth_of(x);
    // With no walk, nothing can stand on e. With exactly one walk that is visiting e, the walk has
    // already fetched the successor and will not come back, unless a pin says the record is still
    // needed. At depth 2, or for an element the walk has yet to reach, e stays linked.
    if (depth == 0 || (depth == 1 && e == load(x->current) && load(e->pins) == 0)) {
        unlink(x, e);
        r.add_element(e);
        return true;
    }
    e->pending = 1;
    // Tells sweep() that there is work. It is set under the write lock, the same lock under which
    // sweep() clears it.
    store<kiv_uint32>(x->pending, 1);
    return false;
}

// For callers that already hold the write lock and have checked x. Null means no record could be
// had and the list is unchanged.
kiv_linklist_element *kiv::ll::append_locked(kiv_linklist *x, void *obj)
{
    kiv_ll_elem *e = new_element(obj);
    if (e)
        link_tail(x, e);
    return e;
}

namespace {

// Hands the chains kept by linklist_clear during walks to r.
void bury_graveyard(kiv_linklist *x, Reclaim &r)
{
    while (x->graveyard) {
        // Read first, because add_element reuses next for its own chain.
        kiv_ll_elem *n = x->graveyard->next;
        r.add_element(x->graveyard);
        x->graveyard = n;
    }
}

// How many of the coming calls to make() are to fail. linklist_new and linklist_new_lockkind go
// straight to alloc_list and do not look at it.
std::atomic<int> g_fail_makes{0};
} // namespace

extern "C" KIV_EXPORT void kiv_linklist_fail_next_makes(int n)
{
    g_fail_makes.store(n, std::memory_order_relaxed);
}

kiv_linklist *kiv::ll::make(bool readonly)
{
    int pending = g_fail_makes.load(std::memory_order_relaxed);
    // Each failure takes one from the counter by compare-and-swap, so two threads cannot both use
    // up the last one. A failed exchange reloads pending and the loop tests it again. After a
    // setting of 2, two calls return null and the third makes a list.
    while (pending > 0)
        if (g_fail_makes.compare_exchange_weak(pending, pending - 1))
            return nullptr;
    return alloc_list(0, readonly);
}

void kiv::ll::sweep(kiv_linklist *x)
{
    // A cheap test without the lock, since most walks end with nothing marked; the answer is
    // checked again under the lock below.
    if (!load(x->pending))
        return;
    Reclaim r;
    Guard g(x, true);
    // If another walk is still running, pending stays set and the sweep at the end of that walk
    // does the work.
    if (!x->pending || depth_of(x) != 0)
        return;
    store<kiv_uint32>(x->pending, 0);
    for (kiv_ll_elem *e = x->head; e;) {
        kiv_ll_elem *n = e->next;
        if (e->pending) {
            // This is where a marked element leaves the count, so linklist_getsize includes it
            // until now.
            unlink(x, e);
            r.add_element(e);
        }
        e = n;
    }
    bury_graveyard(x, r);
    // Given up before r goes out of scope: locals are destroyed in reverse order, so r outlasts
    // the guard and its contents stay clear of the lock.
    g.release();
}

// ---- making and releasing ----

extern "C" KIV_EXPORT kiv_linklist *linklist_new(void)
{
    return alloc_list(0, false);
}

extern "C" KIV_EXPORT kiv_linklist *linklist_new_lockkind(int kind)
{
    if (kind != 0 && kind != 1)
        return nullptr;
    return alloc_list(kind, false);
}

// Needs the write lock. The list is empty at once for new callers, even with walks in progress,
// while the old records are either handed to r or parked in the graveyard.
void kiv::ll::clear_locked(kiv_linklist *x, Reclaim &r)
{
    kiv_ll_elem *chain = x->head;
    // An empty list returns here and leaves any graveyard from an earlier clear for the sweep.
    if (!chain)
        return;
    bool walking = depth_of(x) != 0;
    for (kiv_ll_elem *e = chain; e; e = e->next) {
        // Emptying each element is what lets a walk still inside the old chain run to its end
        // without visiting anything more.
        take_object(x, e, false, r);
        if (walking)
            e->pending = 1;
    }
    x->head = x->tail = nullptr;
    count_clear(x);
    store<kiv_ll_elem *>(x->cache, nullptr);
    store<kiv_ll_elem *>(x->current, nullptr);
    if (walking) {
        // Walks may stand anywhere in the chain: keep it for the sweep.
        kiv_ll_elem *last = chain;
        // The old chain goes in front of earlier ones. A walk that runs off its end continues into
        // those, whose elements were emptied as well, and then stops at null.
        while (last->next)
            last = last->next;
        last->next = x->graveyard;
        x->graveyard = chain;
        // Needed because sweep() would otherwise return early and the graveyard would stay. An
        // ordinary removal sets it in remove_locked, which a clear does not use.
        store<kiv_uint32>(x->pending, 1);
    } else {
        for (kiv_ll_elem *e = chain; e;) {
            kiv_ll_elem *n = e->next;
            r.add_element(e);
            e = n;
        }
    }
}

extern "C" KIV_EXPORT void linklist_clear(kiv_linklist *x)
{
    if (!x)
        return;
    Reclaim r;
    Guard g(x, true);
    clear_locked(x, r);
    g.release();
}

// Frees the list but none of its objects. With each thing set to null first, the clearing done by
// linklist_free finds no object to release.
extern "C" KIV_EXPORT void linklist_chuck(kiv_linklist *x)
{
    if (!x)
        return;
    {
        Guard g(x, true);
        for (kiv_ll_elem *e = x->head; e; e = e->next)
            e->thing = nullptr;
    }
    freeobject(x);
}

namespace {

// Empties the list as linklist_clear does when no walk is in progress; false
// (nothing done) while one is.
bool clear_unwalked(kiv_linklist *x)
{
    kiv_ll_elem *chain;
    bool blocks;
    {
        Guard g(x, true);
        // A walk may hold pointers into the chain, and parked chains need the sweep, so both cases
        // are left to the caller.
        if (depth_of(x) != 0 || x->graveyard)
            return false;
        chain = x->head;
        if (!chain)
            return true;
        // What stays with its owner is taken out under the lock, as a clear takes it.
        const kiv_uint32 keep = KIV_LL_NOFREE | KIV_LL_NOTOBJ;
        // Elements that keep their object are emptied here, so the loop after the lock can release
        // whatever it finds without reading flags again.
        for (kiv_ll_elem *e = chain; e; e = e->next)
            if ((x->flags | e->flags) & keep)
                e->thing = nullptr;
        blocks = (x->flags & KIV_LL_SYSMEM) != 0;
        // From here the chain belongs to this call alone. Code that runs while the objects are
        // freed sees an empty list and can add to it without disturbing the loop below.
        x->head = x->tail = nullptr;
        count_clear(x);
        store<kiv_ll_elem *>(x->cache, nullptr);
        store<kiv_ll_elem *>(x->current, nullptr);
    }
    // The objects in order once the lock is left, then the element records.
    for (kiv_ll_elem *e = chain; e; e = e->next) {
        if (void *obj = e->thing) {
            // Cleared before the release, so the record no longer refers to an object that is
            // being freed.
            e->thing = nullptr;
            if (blocks)
                sysmem_freeptr(obj);
            else
                freeobject(obj);
        }
    }
    while (chain) {
        kiv_ll_elem *n = chain->next;
        sysmem_freeptr(chain);
        chain = n;
    }
    return true;
}

// Free method of the class. The lock goes last, since the clearing steps above still take it.
void linklist_free(kiv_linklist *x)
{
    if (!clear_unwalked(x))
        linklist_clear(x);
    Reclaim r;
    bury_graveyard(x, r);
    lock_free(x);
}

} // namespace

// ---- adding ----

extern "C" KIV_EXPORT kiv_int32 linklist_append(kiv_linklist *x, void *obj)
{
    if (!x)
        return -1;
    // The record is made before the lock is taken, which keeps the allocation out of the locked
    // stretch. The other adding functions do the same, and those that may not need the record free
    // it again.
    kiv_ll_elem *e = new_element(obj);
    if (!e)
        return -1;
    Guard g(x, true);
    link_tail(x, e);
    // Returns the new count, not an index: the first append to an empty list gives 1. Marked
    // elements are included.
    return x->count;
}

extern "C" KIV_EXPORT kiv_int32 linklist_insertindex(kiv_linklist *x, void *obj, kiv_int32 index)
{
    if (!x)
        return -1;
    kiv_ll_elem *e = new_element(obj);
    if (!e)
        return -1;
    Guard g(x, true);
    // Out-of-range positions are moved to the nearest end. With three elements, index -2 inserts
    // at 0, while index 10 runs off the chain, appends and returns 3.
    if (index < 0)
        index = 0;
    kiv_ll_elem *at = x->head;
    kiv_atom_long i = 0;
    while (at && i < index) {
        at = at->next;
        i++;
    }
    link_at(x, e, at);
    return at ? i : x->count - 1;
}

extern "C" KIV_EXPORT kiv_int32 linklist_insert_sorted(kiv_linklist *x, void *obj, kiv_linklist_cmpfn cmpfn)
{
    if (!x || !cmpfn)
        return -1;
    kiv_ll_elem *e = new_element(obj);
    if (!e)
        return -1;
    Guard g(x, true);
    kiv_atom_long before = 0;
    kiv_ll_elem *at = x->head;
    // Stops at the first element that cmpfn says obj should precede. With a less-than test, 3
    // going into 1, 3, 5 passes both 1 and 3 and lands at index 2, so equal objects keep their
    // order of arrival.
    for (; at; at = at->next, before++)
        if (low32(cmpfn(obj, at->thing)))
            break;
    link_at(x, e, at);
    return before;
}

namespace {

// existing is looked up through the cache, so among duplicates the one last reached by next, prev
// or last is used. If it is not in the list, the unused record is freed after the lock is dropped
// and the result is null.
kiv_ll_elem *insert_near(kiv_linklist *x, void *obj, void *existing, bool after)
{
    if (!x || !existing)
        return nullptr;
    kiv_ll_elem *e = new_element(obj);
    if (!e)
        return nullptr;
    Guard g(x, true);
    kiv_ll_elem *at = find_obj(x, existing, true);
    if (!at) {
        g.release();
        sysmem_freeptr(e);
        return nullptr;
    }
    link_near(x, e, at, after);
    return e;
}

} // namespace

// Adds obj to an empty list, or in front of the head if first(head, obj) agrees; the test and the
// insertion happen under one lock. False means that nothing was added and obj is still the
// caller's.
extern "C" KIV_EXPORT bool kiv_linklist_insert_first_if(kiv_linklist *x, void *obj,
                                                       bool (*first)(void *head, void *obj))
{
    if (!x || !first)
        return false;
    kiv_ll_elem *e = new_element(obj);
    if (!e)
        return false;
    {
        Guard g(x, true);
        kiv_ll_elem *h = x->head;
        kiv_ll_elem *c = load(x->cache);
        if (!h) {
            link_tail(x, e);
            return true;
        }
        // If the cache stands on another element with the same object as the head, a lookup of
        // that object would find that other element, so the insertion is refused. first is called
        // with the lock held.
        if (h->thing && (!c || c == h || c->thing != h->thing) && first(h->thing, obj)) {
            link_before(x, e, h);
            return true;
        }
    }
    sysmem_freeptr(e);
    return false;
}

extern "C" KIV_EXPORT kiv_linklist_element *linklist_insertbeforeobjptr(kiv_linklist *x, void *obj, void *existing)
{
    return insert_near(x, obj, existing, false);
}

extern "C" KIV_EXPORT kiv_linklist_element *linklist_insertafterobjptr(kiv_linklist *x, void *obj, void *existing)
{
    return insert_near(x, obj, existing, true);
}

extern "C" KIV_EXPORT void linklist_append_unique(kiv_linklist *x, void *obj)
{
    if (!x)
        return;
    kiv_ll_elem *e = new_element(obj);
    if (!e)
        return;
    Guard g(x, true);
    bool present = false;
    kiv_ll_elem *c = load(x->cache);
    // The pending test matters for a null obj: marked elements hold null too and would otherwise
    // count as a match.
    if (c && !c->pending && c->thing == obj)
        present = true;
    for (kiv_ll_elem *p = x->head; p && !present; p = p->next)
        present = !p->pending && p->thing == obj;
    if (!present) {
        link_tail(x, e);
        return;
    }
    g.release();
    sysmem_freeptr(e);
}

// ---- reading ----

extern "C" KIV_EXPORT kiv_int32 linklist_getsize(kiv_linklist *x)
{
    return x ? std::atomic_ref<kiv_int32>(x->count).load(std::memory_order_relaxed) : 0;
}

extern "C" KIV_EXPORT void *linklist_getindex(kiv_linklist *x, kiv_int32 index)
{
    if (!x)
        return nullptr;
    Guard g(x, false);
    kiv_ll_elem *e = at_index(x, index);
    return e ? e->thing : nullptr;
}

// Goes from the head without the cache, because it needs the position. Duplicates give the lowest
// index, and marked elements count as positions.
extern "C" KIV_EXPORT kiv_int32 linklist_objptr2index(kiv_linklist *x, void *obj)
{
    if (!x || !obj)
        return -1;
    Guard g(x, false);
    kiv_atom_long i = 0;
    for (kiv_ll_elem *e = x->head; e; e = e->next, i++)
        if (e->thing == obj)
            return i;
    return -1;
}

// Copies at most limit pointers and returns how many. An empty list gives -1, while a limit of 0
// on a filled list gives 0. Marked elements appear as null entries.
extern "C" KIV_EXPORT kiv_int32 linklist_makearray(kiv_linklist *x, void **array, kiv_int32 limit)
{
    if (!x || !array)
        return -1;
    Guard g(x, false);
    if (!x->head)
        return -1;
    kiv_atom_long n = 0;
    for (kiv_ll_elem *e = x->head; e && n < limit; e = e->next)
        array[n++] = e->thing;
    return n;
}

extern "C" KIV_EXPORT kiv_int32 linklist_toatoms(kiv_linklist *x, kiv_int32 limit, kiv_atom *atoms)
{
    if (!x || !atoms)
        return -1;
    Guard g(x, false);
    if (!x->head)
        return -1;
    kiv_atom_long n = 0;
    for (kiv_ll_elem *e = x->head; e && n < limit; e = e->next, n++) {
        atoms[n].type = KIV_A_OBJ;
        atoms[n].w.o = static_cast<kiv_object *>(e->thing);
    }
    return n;
}

namespace {

// Moves the cache as a cursor: dir 1 steps forward, -1 back, and 0 goes to the tail. In A, B, C,
// asking for the element after A searches from the head and caches B, so asking for the one after
// B finds it without a search.
kiv_err step(kiv_linklist *x, void *obj, void **out, int dir)
{
    if (out)
        *out = nullptr;
    if (!x || !out)
        return 0;
    Guard g(x, false);
    kiv_ll_elem *e = dir == 0 ? x->tail : find_obj(x, obj, true);
    if (e && dir != 0)
        e = dir > 0 ? e->next : e->prev;
    // Stored even when e is null, so running off an end or giving an unknown object resets the
    // cursor.
    store(x->cache, e);
    if (e)
        *out = e->thing;
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_err linklist_next(kiv_linklist *x, void *obj, void **out)
{
    return step(x, obj, out, 1);
}

extern "C" KIV_EXPORT kiv_err linklist_prev(kiv_linklist *x, void *obj, void **out)
{
    return step(x, obj, out, -1);
}

extern "C" KIV_EXPORT kiv_err linklist_last(kiv_linklist *x, void **out)
{
    return step(x, nullptr, out, 0);
}

namespace {

// Calls test(obj) on each non-null object under the read lock, as a walk (so
// a test that deletes elements only marks them); stops when it returns true.
// Returns the index of the match or -1.
template <class Test> kiv_atom_long scan(kiv_linklist *x, Test test)
{
    // Unlike walk(), this keeps the read lock during the call.
    kiv_atom_long found = -1;
    {
        Guard g(x, false);
        Walk w(x);
        kiv_atom_long i = 0;
        for (kiv_ll_elem *e = x->head; e; e = e->next, i++) {
            // The loop's own step still raises i, so the index found counts empty elements and
            // matches what at_index expects.
            if (!e->thing)
                continue;
            pin(e); // a test that deletes e only marks it
            bool hit = test(e->thing);
            unpin(e);
            if (hit) {
                found = i;
                break;
            }
        }
        w.finish();
    }
    sweep(x);
    return found;
}

} // namespace

extern "C" KIV_EXPORT kiv_int32 linklist_findfirst(kiv_linklist *x, void **out, kiv_linklist_fn fn, void *arg)
{
    if (out)
        *out = nullptr;
    if (!x || !fn)
        return -1;
    // Kept in a local and written to out after the scan, so out stays null unless something
    // matched.
    void *hit = nullptr;
    kiv_atom_long i = scan(x, [&](void *obj) {
        if (!low32(fn(obj, arg)))
            return false;
        hit = obj;
        return true;
    });
    if (out)
        *out = hit;
    return i;
}

// The result list is made at the first match, so *out stays null when nothing matches. It shares
// the objects and has no flags set: freeing it releases them too, while linklist_chuck drops the
// list alone.
extern "C" KIV_EXPORT void linklist_findall(kiv_linklist *x, kiv_linklist **out, kiv_linklist_fn fn, void *arg)
{
    if (!out)
        return;
    *out = nullptr;
    if (!x || !fn)
        return;
    kiv_linklist *result = nullptr;
    scan(x, [&](void *obj) {
        if (low32(fn(obj, arg))) {
            if (!result)
                result = linklist_new();
            if (result)
                linklist_append(result, obj);
        }
        // Going on after a match is what makes this collect all of them instead of the first.
        return false;
    });
    *out = result;
}

extern "C" KIV_EXPORT kiv_atom_long linklist_match(void *a, void *b)
{
    return a == b ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_uint32 linklist_getflags(kiv_linklist *x)
{
    if (!x)
        return 0;
    Guard g(x, false);
    return x->flags;
}

// Replaces the whole flag word, so a caller that wants to add one flag has to combine it with
// linklist_getflags. The new flags also decide how objects already in the list are released.
extern "C" KIV_EXPORT void linklist_flags(kiv_linklist *x, kiv_uint32 flags)
{
    if (!x)
        return;
    Guard g(x, true);
    x->flags = static_cast<kiv_uint32>(flags);
}

extern "C" KIV_EXPORT kiv_uint32 linklist_getobjptrflags(kiv_linklist *x, void *obj)
{
    if (!x)
        return 0;
    Guard g(x, false);
    kiv_ll_elem *e = find_obj(x, obj, true);
    return e ? e->flags : 0;
}

// Sets the flags of the one element that find_obj picks. An object that is not in the list is
// ignored, and the result is 0 then as well.
extern "C" KIV_EXPORT kiv_err linklist_objptrflags(kiv_linklist *x, void *obj, kiv_uint32 flags)
{
    if (!x)
        return 0;
    Guard g(x, true);
    if (kiv_ll_elem *e = find_obj(x, obj, true))
        e->flags = static_cast<kiv_uint32>(flags);
    return 0;
}

// Gives the depth itself, not just yes or no: a walk started from within another walk's callback
// reads as 2.
extern "C" KIV_EXPORT kiv_uint32 linklist_isiterating(kiv_linklist *x)
{
    return x ? depth_of(x) : 0;
}

// Tests neighbouring pairs, so a list of one element, or none, is ordered. With a strict
// less-than, equal neighbours fail: 1, 2, 2 gives 0, while less-or-equal gives 1.
extern "C" KIV_EXPORT kiv_atom_long linklist_isordered(kiv_linklist *x, kiv_linklist_cmpfn cmpfn)
{
    if (!x || !cmpfn)
        return 1;
    Guard g(x, false);
    for (kiv_ll_elem *e = x->head; e && e->next; e = e->next)
        if (!low32(cmpfn(e->thing, e->next->thing)))
            return 0;
    return 1;
}

// ---- removing ----

namespace {

kiv_atom_long remove_index(kiv_linklist *x, kiv_int32 index, bool keep)
{
    if (!x)
        return -1;
    bool unlinked = false;
    {
        Reclaim r;
        Guard g(x, true);
        kiv_ll_elem *e = at_index(x, index);
        if (!e)
            return -1;
        if (keep)
            e->flags |= KIV_LL_NOFREE;
        unlinked = remove_locked(x, e, keep, r);
        g.release();
    }
    // -1 covers a bad index and also an element that was merely marked because a walk is in
    // progress. In the second case its object has been dealt with all the same.
    return unlinked ? index : -1;
}

} // namespace

// Releases the object as the list and element flags direct; linklist_chuckindex leaves it to the
// caller.
extern "C" KIV_EXPORT kiv_int32 linklist_deleteindex(kiv_linklist *x, kiv_int32 index)
{
    return remove_index(x, index, false);
}

extern "C" KIV_EXPORT kiv_int32 linklist_chuckindex(kiv_linklist *x, kiv_int32 index)
{
    return remove_index(x, index, true);
}

namespace {

kiv_err remove_object(kiv_linklist *x, void *obj, bool keep)
{
    void *out = nullptr;
    kiv_atom_long i = linklist_findfirst(x, &out, reinterpret_cast<kiv_linklist_fn>(linklist_match), obj);
    if (i < 0)
        return -1;
    remove_index(x, i, keep);
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_err linklist_deleteobject(kiv_linklist *x, void *obj)
{
    return remove_object(x, obj, false);
}

extern "C" KIV_EXPORT kiv_err linklist_chuckobject(kiv_linklist *x, void *obj)
{
    return remove_object(x, obj, true);
}

extern "C" KIV_EXPORT kiv_int32 linklist_chuckptr(kiv_linklist *x, kiv_linklist_element *e)
{
    if (!x || !e)
        return -1;
    Reclaim r;
    Guard g(x, true);
    // Looks for e by address before reading anything from it, so a pointer to some other record is
    // turned away without being followed.
    kiv_ll_elem *p = x->head;
    while (p && p != e)
        p = p->next;
    if (!p)
        return -1; // not an element of this list
    if (!remove_locked(x, e, true, r))
        return -1;
    // Returns the number of elements left. An element marked during a walk gives -1 instead, as
    // the count has not dropped yet.
    kiv_atom_long n = x->count;
    g.release();
    return n;
}

// Removes the objects for which fn is non-zero. Bit 0 of opts keeps the removed objects alive for
// the caller; otherwise they are released by the flags. fn runs without the lock, as in walk().
extern "C" KIV_EXPORT void linklist_prune(kiv_linklist *x, kiv_linklist_fn fn, void *arg, kiv_uint32 opts)
{
    if (!x || !fn)
        return;
    {
        Reclaim r;
        Guard g(x, true);
        Walk w(x);
        kiv_ll_elem *e = x->head;
        while (e) {
            store<kiv_ll_elem *>(x->current, e);
            kiv_ll_elem *next = e->next;
            void *obj = e->thing;
            if (obj) {
                pin(next);
                // Unlike walk(), this reads e again after the call, so e is pinned too: if fn
                // deletes it, it is marked and its record stays.
                pin(e);
                g.release();
                bool hit = low32(fn(obj, arg));
                g.acquire();
                unpin(e);
                unpin(next);
                // fn may itself have removed or replaced the object. The verdict was about obj, so
                // it is dropped if the element now holds something else.
                if (hit && e->thing == obj) {
                    // A walk started by fn, or one on another thread, may have moved current.
                    // Setting it back lets remove_locked unlink e at once when this is the only
                    // walk.
                    store<kiv_ll_elem *>(x->current, e);
                    remove_locked(x, e, (opts & 1) != 0, r);
                }
            }
            e = next;
        }
        w.finish();
        g.release();
    }
    sweep(x);
}

// ---- reordering ----

extern "C" KIV_EXPORT void linklist_swap(kiv_linklist *x, kiv_int32 a, kiv_int32 b)
{
    if (!x)
        return;
    Guard g(x, true);
    kiv_ll_elem *ea = at_index(x, a);
    kiv_ll_elem *eb = at_index(x, b);
    // A pending element's object is gone; moving a live one into it would lose it.
    if (!ea || !eb || ea->pending || eb->pending)
        return;
    // Exchanges the objects and leaves the links alone, so pointers to the two records, the cache
    // among them, stay valid.
    void *t = ea->thing;
    ea->thing = eb->thing;
    eb->thing = t;
}

extern "C" KIV_EXPORT void linklist_rotate(kiv_linklist *x, kiv_int32 n)
{
    if (!x)
        return;
    Guard g(x, true);
    kiv_atom_long c = x->count;
    if (c <= 1)
        return;
    // n > 0 moves the last n to the front: the new head stands at c - r.
    kiv_atom_long r = n % c;
    // A negative n leaves a negative remainder. For n = -1 and c = 4, r goes from -1 to 3, and the
    // new head is the element at index 1.
    if (r < 0)
        r += c;
    if (r == 0)
        return;
    // r is between 1 and c - 1 here, so nh is neither missing nor the head and nt exists. For A to
    // E with n = 2, nh is D and nt is C, which gives D, E, A, B, C.
    kiv_ll_elem *nh = at_index(x, c - r);
    kiv_ll_elem *nt = nh->prev;
    // The ends are joined into a ring before it is cut between nt and nh. Cutting first would lose
    // nothing but would need the old ends saved.
    x->tail->next = x->head;
    x->head->prev = x->tail;
    nt->next = nullptr;
    nh->prev = nullptr;
    x->head = nh;
    x->tail = nt;
}

extern "C" KIV_EXPORT void linklist_reverse(kiv_linklist *x)
{
    if (!x)
        return;
    Guard g(x, true);
    for (kiv_ll_elem *e = x->head; e;) {
        // Saved before next is overwritten; from then on, prev holds the way forward.
        kiv_ll_elem *n = e->next;
        e->next = e->prev;
        e->prev = n;
        e = n;
    }
    kiv_ll_elem *h = x->head;
    x->head = x->tail;
    x->tail = h;
}

extern "C" KIV_EXPORT void linklist_shuffle(kiv_linklist *x)
{
    if (!x)
        return;
    kiv_atom_long c = linklist_getsize(x);
    if (c <= 0)
        return;
    // Takes the lock for each swap, not for the whole loop. If the list shrinks meanwhile,
    // linklist_swap ignores an index that no longer exists.
    for (kiv_atom_long i = 0; i < c; i++)
        linklist_swap(x, i, rerand() % c);
}

namespace {

// Makes linklist_sort skip the array form. Both forms give the same order, so this changes how the
// work is done and not the outcome.
std::atomic<bool> g_sort_by_list{false};

} // namespace

extern "C" KIV_EXPORT void kiv_linklist_sort_by_list(int on)
{
    g_sort_by_list.store(on != 0, std::memory_order_relaxed);
}

namespace {

// The same bottom-up merge as the list form below (the same comparisons in
// the same order, so the same result for any comparison), run over an array
// of the elements for locality, then linked again. False when the arrays
// cannot be allocated; the list is then unchanged.
bool sort_by_array(kiv_linklist *x, kiv_linklist_cmpfn cmpfn)
{
    struct Item {
        void *thing;
        kiv_ll_elem *e;
    };
    // Needs at least one element, which linklist_sort has checked: the relinking below uses a[0]
    // and the last element without a test.
    kiv_atom_long n = 0;
    for (kiv_ll_elem *e = x->head; e; e = e->next)
        n++;
    auto *a = static_cast<Item *>(sysmem_newptr(n * kiv_atom_long(sizeof(Item))));
    auto *b = a ? static_cast<Item *>(sysmem_newptr(n * kiv_atom_long(sizeof(Item)))) : nullptr;
    // Both arrays are obtained before anything changes, so the caller can fall back to sorting the
    // links.
    if (!b) {
        if (a)
            sysmem_freeptr(a);
        return false;
    }
    kiv_atom_long i = 0;
    for (kiv_ll_elem *e = x->head; e; e = e->next)
        a[i++] = Item{e->thing, e};
    // Merges runs of length k from a into b and then doubles k. Five elements take 3 merges at k =
    // 1, 2 at k = 2 and 1 at k = 4, where a single merge means the whole array is one run.
    for (kiv_atom_long k = 1;; k *= 2) {
        kiv_atom_long merges = 0, out = 0;
        for (kiv_atom_long p = 0; p < n;) {
            merges++;
            kiv_atom_long l = p, lend = std::min(n, p + k);
            // Clipped to n, so a last run without a partner has an empty right side and is copied
            // as it stands.
            kiv_atom_long r = lend, rend = std::min(n, lend + k);
            while (l < lend && r < rend)
                b[out++] = low32(cmpfn(a[l].thing, a[r].thing)) ? a[l++] : a[r++];
            while (l < lend)
                b[out++] = a[l++];
            while (r < rend)
                b[out++] = a[r++];
            p = rend;
        }
        // The result of the pass is now in a, which is where both the next pass and the relinking
        // read from.
        std::swap(a, b);
        if (merges <= 1)
            break;
    }
    kiv_ll_elem *prev = nullptr;
    for (i = 0; i < n; i++) {
        kiv_ll_elem *e = a[i].e;
        e->prev = prev;
        if (prev)
            prev->next = e;
        prev = e;
    }
    prev->next = nullptr;
    x->head = a[0].e;
    x->tail = prev;
    sysmem_freeptr(a);
    sysmem_freeptr(b);
    return true;
}

} // namespace

extern "C" KIV_EXPORT void linklist_sort(kiv_linklist *x, kiv_linklist_cmpfn cmpfn)
{
    if (!x || !cmpfn || !load(x->head) || load(x->count) == 0)
        return;
    Guard g(x, true);
    // The test before the lock was a quick way out; the list may have been emptied since.
    if (!x->head)
        return;
    if (!g_sort_by_list.load(std::memory_order_relaxed) && sort_by_array(x, cmpfn))
        return;
    kiv_ll_elem *list = x->head;
    for (kiv_atom_long k = 1;; k *= 2) {
        kiv_ll_elem *p = list, *tail = nullptr;
        list = nullptr;
        kiv_atom_long merges = 0;
        // Appends e to the output chain. The next field it overwrites belongs to the previous
        // element, which the loop below has already stepped past.
        auto take = [&](kiv_ll_elem *e) {
            e->prev = tail;
            if (tail)
                tail->next = e;
            else
                list = e;
            tail = e;
        };
        while (p) {
            merges++;
            kiv_ll_elem *q = p;
            kiv_atom_long psize = 0;
            // Moves q up to k elements beyond p and counts them in psize. The left run ends by
            // that count, since its last element still links on to the right one.
            while (q && psize < k) {
                q = q->next;
                psize++;
            }
            kiv_atom_long qsize = k;
            while (psize > 0 || (qsize > 0 && q)) {
                kiv_ll_elem *e;
                if (psize == 0) {
                    e = q, q = q->next, qsize--;
                } else if (qsize == 0 || !q) {
                    e = p, p = p->next, psize--;
                } else if (low32(cmpfn(p->thing, q->thing))) {
                    e = p, p = p->next, psize--;
                } else {
                    e = q, q = q->next, qsize--;
                }
                take(e);
            }
            p = q;
        }
        // The last element still carries its old next link, which would lead back into the chain.
        tail->next = nullptr;
        x->head = list;
        x->tail = tail;
        if (merges <= 1)
            break;
    }
}

namespace {

kiv_ll_elem *move_near(kiv_linklist *x, void *obj, void *target, bool after)
{
    if (!x || !obj || !target || obj == target)
        return nullptr;
    Guard g(x, true);
    kiv_ll_elem *e = find_obj(x, obj, true);
    // The target is looked up from the head, so among duplicates the first one counts, while obj
    // itself may come from the cache.
    kiv_ll_elem *t = find_obj(x, target, false);
    if (!e || !t)
        return nullptr;
    // Relinking keeps the element (and its count) but takes it out first.
    detach(x, e);
    // Has to follow the detach. Moving B after A in A, B would otherwise see B as A's successor
    // and link B in front of itself.
    link_near(x, e, t, after);
    return e;
}

} // namespace

extern "C" KIV_EXPORT kiv_linklist_element *linklist_movebeforeobjptr(kiv_linklist *x, void *obj, void *target)
{
    return move_near(x, obj, target, false);
}

extern "C" KIV_EXPORT kiv_linklist_element *linklist_moveafterobjptr(kiv_linklist *x, void *obj, void *target)
{
    return move_near(x, obj, target, true);
}

// Puts new_obj in the same element, so its position, flags and count stay. old_obj is not released
// and goes back to the caller's care.
extern "C" KIV_EXPORT kiv_err linklist_substitute(kiv_linklist *x, void *old_obj, void *new_obj)
{
    if (!x)
        return -1;
    Guard g(x, true);
    kiv_ll_elem *e = find_obj(x, old_obj, true);
    if (!e)
        return -1;
    e->thing = new_obj;
    return 0;
}

// ---- calling out ----

namespace {

struct FnCall {
    kiv_linklist_fn fn;
    void *arg;
    bool ready() const { return true; }
    kiv_atom_long operator()(void *obj) const { return fn(obj, arg); }
};

// Sends s with eight argument words to each object. It returns 0, so it does not end a walk; the
// walk ends early if ready() finds flags saying that the elements are not objects.
struct MethodCall {
    kiv_linklist *x;
    kiv_symbol *s;
    void *p[8];
    // The flags are tested again before each element.
    bool ready() const { return !(x->flags & (KIV_LL_NOTOBJ | KIV_LL_SYSMEM)); }
    kiv_atom_long operator()(void *obj) const
    {
        object_method_imp(obj, s, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
        return 0;
    }
};

} // namespace

extern "C" KIV_EXPORT kiv_err linklist_funall(kiv_linklist *x, kiv_linklist_fn fn, void *arg)
{
    if (x && fn)
        walk(x, false, false, FnCall{fn, arg});
    return 0;
}

// Returns 1 if fn ended the walk with a non-zero low half, and 0 if the walk reached the end.
extern "C" KIV_EXPORT kiv_atom_long linklist_funall_break(kiv_linklist *x, kiv_linklist_fn fn, void *arg)
{
    if (!x || !fn)
        return 0;
    return walk(x, true, false, FnCall{fn, arg});
}

extern "C" KIV_EXPORT kiv_atom_long linklist_funindex(kiv_linklist *x, kiv_int32 index, kiv_linklist_fn fn, void *arg)
{
    if (!x || !fn)
        return 0;
    return visit_index(x, index, [&](void *obj) { return fn(obj, arg); });
}

extern "C" KIV_EXPORT void linklist_methodall_imp(kiv_linklist *x, kiv_symbol *s, void *p1, void *p2, void *p3,
                                                  void *p4, void *p5, void *p6, void *p7, void *p8)
{
    if (!x || !s)
        return;
    walk(x, false, false, MethodCall{x, s, {p1, p2, p3, p4, p5, p6, p7, p8}});
}

// Takes further arguments after the eighth and ignores them.
extern "C" KIV_EXPORT void linklist_methodall_pad(kiv_linklist *x, kiv_symbol *s, void *p1, void *p2, void *p3,
                                                  void *p4, void *p5, void *p6, void *p7, void *p8, ...)
{
    linklist_methodall_imp(x, s, p1, p2, p3, p4, p5, p6, p7, p8);
}

// The parentheses around the name keep a function-like macro of the same name from expanding here.
// The variable arguments are gathered as words, of which eight are passed on.
extern "C" KIV_EXPORT void(linklist_methodall)(kiv_linklist *x, kiv_symbol *s, ...)
{
    KIV_VARWORDS(w, s, kiv::kVarWords);
    linklist_methodall_imp(x, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

extern "C" KIV_EXPORT void *linklist_methodindex_imp(kiv_linklist *x, kiv_int32 index, kiv_symbol *s, void *p1,
                                                     void *p2, void *p3, void *p4, void *p5, void *p6, void *p7,
                                                     void *p8)
{
    if (!x || !s)
        return nullptr;
    void *result = nullptr;
    visit_index(x, index, [&](void *obj) -> kiv_atom_long {
        // The same condition as MethodCall::ready, read through load() because the lock is not
        // held here. The result then stays null, as it does for an index with no object.
        if (load(x->flags) & (KIV_LL_NOTOBJ | KIV_LL_SYSMEM))
            return 0;
        result = object_method_imp(obj, s, p1, p2, p3, p4, p5, p6, p7, p8);
        return 0;
    });
    return result;
}

extern "C" KIV_EXPORT void *linklist_methodindex_pad(kiv_linklist *x, kiv_int32 index, kiv_symbol *s, void *p1,
                                                     void *p2, void *p3, void *p4, void *p5, void *p6, void *p7,
                                                     void *p8, ...)
{
    return linklist_methodindex_imp(x, index, s, p1, p2, p3, p4, p5, p6, p7, p8);
}

extern "C" KIV_EXPORT void *(linklist_methodindex)(kiv_linklist *x, kiv_int32 index, kiv_symbol *s, ...)
{
    KIV_VARWORDS(w, s, kiv::kVarWords);
    return linklist_methodindex_imp(x, index, s, w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
}

// ---- locking ----

extern "C" KIV_EXPORT void linklist_readonly(kiv_linklist *x, kiv_uint32 ro)
{
    if (!x)
        return;
    kiv_uint32 v = ro ? 1 : 0;
    // This kind has no quick lock in use, so the change goes through the list's own guard.
    if (x->lockkind == 1) {
        Guard g(x, true);
        store(x->readonly, v);
        return;
    }
    // Set under the lock, then leave: nothing is held while read-only.
    kiv::QuickGuard g(&x->lock.quick);
    store(x->readonly, v);
}

// ---- the class ----

namespace {

// Method-table entries with the argument shapes that typed calls pass.
void *m_chuck(kiv_linklist *x) { linklist_chuck(x); return nullptr; }
// The wrappers give functions without a result a null one, so a caller that reads a return value
// from the method gets a defined value.
void *m_clear(kiv_linklist *x) { linklist_clear(x); return nullptr; }
void *m_reverse(kiv_linklist *x) { linklist_reverse(x); return nullptr; }
void *m_shuffle(kiv_linklist *x) { linklist_shuffle(x); return nullptr; }
// Seven arguments fit in this shape, so the eighth word is passed as null. m_methodindex also
// spends a slot on the index and passes six.
void *m_methodall(kiv_linklist *x, kiv_symbol *s, void *p1, void *p2, void *p3, void *p4, void *p5, void *p6, void *p7)
{
    linklist_methodall_imp(x, s, p1, p2, p3, p4, p5, p6, p7, nullptr);
    return nullptr;
}
void *m_methodindex(kiv_linklist *x, kiv_atom_long i, kiv_symbol *s, void *p1, void *p2, void *p3, void *p4, void *p5, void *p6)
{
    return linklist_methodindex_imp(x, i, s, p1, p2, p3, p4, p5, p6, nullptr, nullptr);
}

// Runs once, from linklist_class. Without a class it returns early and leaves g_linklist_class
// null.
void linklist_makeclass()
{
    kiv_class *c = class_new("linklist", M(linklist_new), M(linklist_free), sizeof(kiv_linklist), nullptr, 0);
    if (!c)
        return;
    c->c_flags |= KIV_CLASS_NOZERO;
    struct {
        kiv_method fn;
        const char *name;
    } const methods[] = {
        {M(m_chuck), "chuck"},
        {M(linklist_chuckindex), "chuckindex"},
        {M(linklist_getsize), "getsize"},
        {M(linklist_getindex), "getindex"},
        {M(linklist_objptr2index), "objptr2index"},
        {M(linklist_append), "append"},
        {M(linklist_insertindex), "insert"},
        {M(linklist_deleteindex), "delete"},
        {M(m_clear), "clear"},
        {M(linklist_makearray), "makearray"},
        {M(m_reverse), "reverse"},
        {M(linklist_rotate), "rotate"},
        {M(m_shuffle), "shuffle"},
        {M(linklist_swap), "swap"},
        {M(linklist_findfirst), "findfirst"},
        {M(linklist_findall), "findall"},
        {M(m_methodall), "methodall"},
        {M(m_methodindex), "methodindex"},
        {M(linklist_sort), "sort"},
        {M(linklist_funall), "funall"},
        {M(linklist_funall), "funallsafe"},
        {M(linklist_funall_break), "funall_break"},
        {M(linklist_funindex), "funindex"},
        {M(linklist_substitute), "substitute"},
        {M(linklist_prev), "prev"},
        {M(linklist_next), "next"},
        {M(linklist_last), "last"},
        {M(linklist_readonly), "readonly"},
        {M(linklist_flags), "flags"},
        {M(linklist_getflags), "getflags"},
        {M(linklist_objptrflags), "objptrflags"},
        {M(linklist_getobjptrflags), "getobjptrflags"},
        {M(linklist_isiterating), "isiterating"},
    };
    for (const auto &m : methods)
        class_addmethod(c, m.fn, m.name, KIV_A_CANT, 0);
    // Stored after the loop because linklist_class hands out a non-null class without going
    // through the once-flag; stored earlier, another thread could use it before its methods were
    // added.
    store(g_linklist_class, c);
}

} // namespace

kiv_class *kiv::ll::list_class()
{
    return linklist_class();
}

// Makes the class ahead of the first list. Calling it again is harmless, as the class is built
// once.
extern "C" KIV_EXPORT kiv_err linklist_classinit(void)
{
    return linklist_class() ? 0 : KIV_ERR_OUT_OF_MEM;
}
