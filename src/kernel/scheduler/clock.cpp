// Clocks: kernel objects kept in their scheduler's list by due time.
// Owners with clocks carry extension flag 16 and are listed here, so that
// freeing an owner withdraws its clocks before its memory can be reused.
//
// A scheduler runs each clock's callback inside the global critical section.
// Freeing a clock, unsetting it and withdrawing an owner's clocks enter that
// section first, so on any other thread they return only when no callback of
// the clock is running; on the callback's own thread the section is held
// already (it is recursive), so a callback may free or unset its own clock.
// The global section is always entered before a scheduler's own lock.
#include "kernel/scheduler/sched_private.h"
#include "system/critical_guard.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_symbol.h>

#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

kiv_class *g_clock_class = nullptr;
std::once_flag g_clock_once;

std::mutex &owners_lock()
{
    static std::mutex *m = new std::mutex;
    return *m;
}

std::unordered_multimap<void *, kiv_clock *> &owners()
{
    static auto *m = new std::unordered_multimap<void *, kiv_clock *>;
    return *m;
}

void clock_class_make();

kiv_class *clock_class()
{
    std::call_once(g_clock_once, clock_class_make);
    return g_clock_class;
}

// Takes c out of its list (or the wait list holding it); the caller holds
// the list's lock.
void unlink_locked(kiv_scheduler *holder, kiv_clock *c)
{
    clock_waitlist_take(c);
    if (c->set) {
        holder->clocks->erase(c->where);
        c->set = false;
    }
}

using GlobalSection = kiv::CriticalGuard;

void clock_object_free(kiv_clock *c)
{
    GlobalSection no_callback_runs;
    kiv_scheduler *holder = scheduler_listholder(c->sched);
    if (holder) {
        scheduler_lock(holder);
        unlink_locked(holder, c);
        scheduler_unlock(holder);
    }
    if (c->owner) {
        std::lock_guard<std::mutex> lk(owners_lock());
        auto range = owners().equal_range(c->owner);
        for (auto it = range.first; it != range.second; ++it) {
            if (it->second == c) {
                owners().erase(it);
                break;
            }
        }
    }
}

} // namespace

// The owners lock is never held while taking a scheduler lock: freeobject
// may come here already holding the global one.
void clock_withdraw_owner(void *x)
{
    std::vector<kiv_clock *> taken;
    {
        std::lock_guard<std::mutex> lk(owners_lock());
        auto range = owners().equal_range(x);
        for (auto it = range.first; it != range.second; ++it)
            taken.push_back(it->second);
        owners().erase(x);
    }
    GlobalSection no_callback_runs;
    for (kiv_clock *c : taken) {
        kiv_scheduler *holder = scheduler_listholder(c->sched);
        scheduler_lock(holder);
        unlink_locked(holder, c);
        c->withdrawn = true;
        c->owner = nullptr;
        scheduler_unlock(holder);
    }
}

extern "C" KIV_EXPORT kiv_clock *clock_new_withscheduler(void *owner, kiv_clockfn fn, kiv_scheduler *s)
{
    kiv_class *k = clock_class();
    if (!k)
        return nullptr;
    auto *c = static_cast<kiv_clock *>(object_alloc(k));
    if (!c)
        return nullptr;
    new (&c->where) kiv_clocklist::iterator();
    new (&c->waitlist) std::atomic<kiv_clock_waitlist *>(nullptr);
    c->owner = owner;
    c->owner_serial = owner ? object_serial(owner) : 0;
    c->fn = fn;
    c->sched = s ? s : scheduler_getglobal();
    c->set = false;
    c->withdrawn = false;
    if (c->owner_serial && sched_mark_owner(owner, 16)) {
        std::lock_guard<std::mutex> lk(owners_lock());
        owners().emplace(owner, c);
    }
    return c;
}

extern "C" KIV_EXPORT kiv_clock *clock_new(void *owner, kiv_clockfn fn)
{
    return clock_new_withscheduler(owner, fn, scheduler_fromobject(owner));
}

extern "C" KIV_EXPORT void clock_insert(kiv_clock *c, double due, double)
{
    if (!c)
        return;
    kiv_scheduler *holder = scheduler_listholder(c->sched);
    if (!holder)
        return;
    scheduler_lock(holder);
    if (!c->withdrawn) {
        unlink_locked(holder, c);
        c->where = holder->clocks->emplace(due, c);
        c->set = true;
    }
    scheduler_unlock(holder);
    if (holder == scheduler_getglobal() && !systimer_isrunning())
        systimer_start();
    if (holder == scheduler_getglobal() && !sched_getoverdrive())
        mainthread_wake_scheduler();
}

extern "C" KIV_EXPORT void clock_fdelay2(kiv_clock *c, double delay, double offset)
{
    if (!c)
        return;
    double now = 0;
    scheduler_gettime_internal(c->sched, &now);
    clock_insert(c, now + delay + offset, 0);
}

extern "C" KIV_EXPORT void clock_fdelay(kiv_clock *c, double delay)
{
    clock_fdelay2(c, delay, 0.0);
}

extern "C" KIV_EXPORT void clock_delay(kiv_clock *c, kiv_atom_long delay)
{
    clock_fdelay2(c, double(delay), 0.0);
}

extern "C" KIV_EXPORT void clock_unset(kiv_clock *c)
{
    if (!c)
        return;
    GlobalSection no_callback_runs;
    kiv_scheduler *holder = scheduler_listholder(c->sched);
    if (!holder)
        return;
    scheduler_lock(holder);
    unlink_locked(holder, c);
    scheduler_unlock(holder);
}

extern "C" KIV_EXPORT int clock_isset(kiv_clock *c)
{
    if (!c)
        return 0;
    kiv_scheduler *holder = scheduler_listholder(c->sched);
    scheduler_lock(holder);
    int r = c->set ? 1 : 0;
    scheduler_unlock(holder);
    return r ? r : clock_waitlist_holds(c);
}

extern "C" KIV_EXPORT double clock_getduetime(kiv_clock *c)
{
    if (!c)
        return -1;
    kiv_scheduler *holder = scheduler_listholder(c->sched);
    scheduler_lock(holder);
    double r = c->set ? c->where->first : -1;
    scheduler_unlock(holder);
    return r;
}

extern "C" KIV_EXPORT kiv_scheduler *clock_getscheduler(kiv_clock *c)
{
    return c ? c->sched : nullptr;
}

extern "C" KIV_EXPORT void clock_free(kiv_clock *c)
{
    if (c)
        freeobject(c);
}

namespace {
void clock_class_make()
{
    g_clock_class = class_new("clock", nullptr, reinterpret_cast<kiv_method>(clock_object_free),
                              sizeof(kiv_clock), nullptr, 0);
    if (g_clock_class)
        class_register(nullptr, g_clock_class);
}
} // namespace
