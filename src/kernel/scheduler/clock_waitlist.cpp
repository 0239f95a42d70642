// Wait lists: clocks that wait outside any scheduler, such as the clients of
// a time base, kept in the clock's own record.
//
// Invariants:
// - A clock is in at most one list: its scheduler's (set) or one wait list
//   (waitlist non-null). Putting it into either takes it out of the other.
// - One process-wide lock guards every wait list and the wait fields of the
//   clocks; it is taken after a scheduler's lock, never before, and nobody
//   calls out while holding it.
// - A clock enters a wait list only under its scheduler's lock as well, so
//   unlinking under that lock can skip the wait lock when the clock's list
//   reads null.
#include "kernel/scheduler/sched_private.h"

#include <mutex>

namespace {

std::mutex &wait_lock()
{
    static std::mutex *m = new std::mutex;
    return *m;
}

} // namespace

void clock_waitlist_lock()
{
    wait_lock().lock();
}

void clock_waitlist_unlock()
{
    wait_lock().unlock();
}

void clock_waitlist_take_locked(kiv_clock *c)
{
    kiv_clock_waitlist *l = c->waitlist.load();
    if (!l)
        return;
    for (kiv_clock **p = &l->head; *p; p = &(*p)->waitnext) {
        if (*p == c) {
            *p = c->waitnext;
            break;
        }
    }
    c->waitlist.store(nullptr);
    c->waitnext = nullptr;
}

void clock_waitlist_take(kiv_clock *c)
{
    if (!c->waitlist.load())
        return; // only a holder of the scheduler's lock puts it into a list
    std::lock_guard<std::mutex> g(wait_lock());
    clock_waitlist_take_locked(c);
}

void clock_waitlist_insert(kiv_clock_waitlist *l, kiv_clock *c, double due)
{
    if (!l || !c)
        return;
    kiv_scheduler *holder = scheduler_listholder(c->sched);
    scheduler_lock(holder);
    if (c->set) {
        holder->clocks->erase(c->where);
        c->set = false;
    }
    {
        std::lock_guard<std::mutex> g(wait_lock());
        clock_waitlist_take_locked(c);
        if (!c->withdrawn) { // withdrawal happens under the scheduler's lock too
            kiv_clock **p = &l->head;
            while (*p && (*p)->waitdue <= due)
                p = &(*p)->waitnext;
            c->waitnext = *p;
            *p = c;
            c->waitlist.store(l);
            c->waitdue = due;
        }
    }
    scheduler_unlock(holder);
}

int clock_waitlist_holds(kiv_clock *c)
{
    return c && c->waitlist.load() ? 1 : 0;
}

kiv_clock *clock_waitlist_popdue_locked(kiv_clock_waitlist *l, double t, double *due)
{
    kiv_clock *c = l->head;
    if (!c || c->waitdue > t)
        return nullptr;
    l->head = c->waitnext;
    c->waitlist.store(nullptr);
    c->waitnext = nullptr;
    if (due)
        *due = c->waitdue;
    return c;
}

void clock_waitlist_detachall_locked(kiv_clock_waitlist *l)
{
    while (kiv_clock *c = l->head) {
        l->head = c->waitnext;
        c->waitlist.store(nullptr);
        c->waitnext = nullptr;
    }
}

void clock_target_locked(const kiv_clock *c, kiv_clockfn *fn, void **owner, uint64_t *owner_serial)
{
    *fn = c->fn;
    *owner = c->owner;
    *owner_serial = c->owner_serial;
}

void clock_waitlist_setdue_locked(kiv_clock_waitlist *l, double due)
{
    for (kiv_clock *c = l->head; c; c = c->waitnext)
        c->waitdue = due;
}

void clock_waitlist_each_locked(kiv_clock_waitlist *l, kiv_waitlist_visit visit, void *ctx)
{
    for (kiv_clock *c = l->head; c; c = c->waitnext)
        visit(ctx, c->waitdue, c->fn, c->owner);
}
