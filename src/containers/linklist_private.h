// The list record, its lock guard and element removal, shared by the list and
// the hash table (whose slot lists are walked directly on the lookup path).
//
// Invariants, all under the list's lock:
// - count is the number of elements between head and tail; elements marked
//   pending during a walk stay linked and counted until the sweep. Every
//   change of count moves tally (when set) by as much.
// - A pending element's object is null, so walks and lookups skip it.
// - cache and current never point at an unlinked element.
// - depth is the number of walks in progress. An element is unlinked and freed
//   at once only when depth is 0, or when depth is 1, it is that walk's
//   current element and no walk holds it as its fetched successor (pins);
//   otherwise it is marked pending and the sweep after the last walk frees it.
// - A clear during a walk moves the whole chain to the graveyard, marked
//   pending; walks still standing in it step through it safely, and the
//   sweep frees it.
#pragma once

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_systhread.h>

#include "containers/linklist_shared.h"
#include "system/quick_lock.h"

#include <atomic>

struct kiv_linklist_element {
    void *thing;
    kiv_linklist_element *next;
    kiv_linklist_element *prev;
    kiv_uint32 flags;
    kiv_uint32 pending;
    kiv_uint32 pins; // walks that fetched this element as their next step
};

struct kiv_linklist {
    // (the 32-bit fields in pairs: the record takes 112 bytes; what a guard
    // and a look-up read lies in the 32 bytes after the header)
    kiv_object ob;
    kiv_int32 count;
    kiv_uint32 readonly;
    kiv_uint32 lockkind;
    kiv_uint32 flags;
    kiv_linklist_element *head;
    union {
        kiv::QuickLock quick; // kind 0: held in the record, never taken while read-only
        void *rw;             // kind 1: the kiv_rwlock
    } lock;
    kiv_linklist_element *tail;
    kiv_linklist_element *cache;
    kiv_uint32 depth;
    kiv_uint32 pending;
    kiv_linklist_element *current;
    kiv_linklist_element *graveyard; // chains detached by a clear during a walk
    kiv_atom_long *tally; // null, or a sum its owner keeps of several lists' counts (moved with count)
};
static_assert(sizeof(kiv_linklist) == sizeof(kiv_object) + 80);

namespace kiv::ll {

template <class T> inline T load(T &v)
{
    return std::atomic_ref<T>(v).load(std::memory_order_acquire);
}
template <class T> inline void store(T &v, T n)
{
    std::atomic_ref<T>(v).store(n, std::memory_order_release);
}

// Takes the list's lock for reading or writing and remembers what it took, so
// a read-only switch in between never unbalances it.
class Guard {
public:
    Guard(kiv_linklist *x, bool write) : x_(x), write_(write) { acquire(); }
    ~Guard() { release(); }
    Guard(const Guard &) = delete;
    Guard &operator=(const Guard &) = delete;

    void acquire()
    {
        held_ = 0;
        if (x_->lockkind != 1) {
            if (!load(x_->readonly)) {
                kiv::quick_lock(&x_->lock.quick);
                held_ = 1;
            }
            return;
        }
        auto *rw = static_cast<kiv_rwlock>(load(x_->lock.rw));
        if (!rw)
            return;
        if (write_)
            systhread_rwlock_wrlock(rw);
        else
            systhread_rwlock_rdlock(rw);
        held_ = write_ ? 3 : 2;
    }
    void release()
    {
        switch (held_) {
        case 1: kiv::quick_unlock(&x_->lock.quick); break;
        case 2: systhread_rwlock_rdunlock(static_cast<kiv_rwlock>(x_->lock.rw)); break;
        case 3: systhread_rwlock_wrunlock(static_cast<kiv_rwlock>(x_->lock.rw)); break;
        default: break;
        }
        held_ = 0;
    }

private:
    kiv_linklist *x_;
    bool write_;
    int held_ = 0;
};

// Objects and element records taken out under the lock and released after it
// is left, so free methods never run inside the list's lock.
class Reclaim {
public:
    Reclaim() = default;
    ~Reclaim() { run(); }
    Reclaim(const Reclaim &) = delete;
    Reclaim &operator=(const Reclaim &) = delete;

    enum How { object = 1, block = 2 };
    void add_object(void *obj, How how);
    void add_element(kiv_linklist_element *e);
    void run();

private:
    struct Item {
        void *obj;
        How how;
    };
    Item inline_[4] = {};
    Item *heap_ = nullptr;
    int n_ = 0, cap_ = 4;
    kiv_linklist_element *elems_ = nullptr; // chained through next
};

// The "linklist" class (made on first use).
kiv_class *list_class();
// A list for internal use (a read-only one takes no lock). Null when memory fails.
kiv_linklist *make(bool readonly);
// Appends under the lock the caller holds: the new element or null.
kiv_linklist_element *append_locked(kiv_linklist *x, void *obj);
// Removes e under the write lock the caller holds (see the invariants). With
// keep the object is never freed. True when e was unlinked.
bool remove_locked(kiv_linklist *x, kiv_linklist_element *e, bool keep, Reclaim &r);
// linklist_clear under the write lock the caller holds: what goes is handed to r.
void clear_locked(kiv_linklist *x, Reclaim &r);
// Frees pending elements once no walk is in progress.
void sweep(kiv_linklist *x);

} // namespace kiv::ll

KIV_BEGIN_DECLS
// Test hook: the next n lists made by kiv::ll::make fail as if memory ran out.
KIV_EXPORT void kiv_linklist_fail_next_makes(int n);
// Test hook: non-zero makes linklist_sort use its list form (the form it
// falls back to when the merge arrays cannot be allocated).
KIV_EXPORT void kiv_linklist_sort_by_list(int on);
KIV_END_DECLS
