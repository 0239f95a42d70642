// Kernel-internal view of the schedulers, clocks and queues.
#pragma once

#include <kiv/kiv_clock.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_systhread.h>

#include "kernel/builtin.h"

#include <atomic>
#include <map>

using kiv_clocklist = std::multimap<double, kiv_clock *>;

struct kiv_scheduler {
    kiv_object ob;
    kiv_uint32 flags;
    kiv_critical lock;              // null: the global fallback lock
    std::atomic<double> *time;      // logical time (own-time schedulers, and during polls)
    std::atomic<int> *inpoll;       // depth of polls running on this scheduler
    kiv_clocklist *clocks;
};

struct kiv_clock {
    kiv_object ob;
    void *owner;
    uint64_t owner_serial;          // 0 when the owner is not a kernel object
    kiv_clockfn fn;
    kiv_scheduler *sched;
    bool set;
    bool withdrawn;                 // its owner was freed
    kiv_clocklist::iterator where;
    // While the clock waits in a list kept outside its scheduler (a time
    // base's clients): that list, the next clock in it and its due time there.
    // The list is set only under the scheduler's lock and the wait lock, so a
    // holder of the scheduler's lock that reads null needs no wait lock.
    std::atomic<kiv_clock_waitlist *> waitlist;
    kiv_clock *waitnext;
    double waitdue;
};

// Wait lists (the list, its lock and the walks of a time base are in kernel/builtin.h).
// Takes c out of the wait list holding it; the caller holds the wait lock.
void clock_waitlist_take_locked(kiv_clock *c);
// Takes c out of the wait list holding it, if any; the caller holds the
// scheduler's lock.
void clock_waitlist_take(kiv_clock *c);
// 1 while c waits in a wait list.
int clock_waitlist_holds(kiv_clock *c);

// A queue element's profiling record: calls of qelem_set/qelem_front, and
// runs by the service.
struct kiv_qelem_profile {
    kiv_uint32 sets;
    kiv_uint32 runs;
};
// The number of queue elements made and not yet freed.
extern "C" KIV_EXPORT kiv_atom_long qelem_allcount(void);
// Copies q's profiling record; 0 when it has none.
extern "C" KIV_EXPORT int qelem_getprofile(kiv_qelem *q, kiv_qelem_profile *out);

// Start-up: the clock class, the global scheduler, the thread slot.
kiv_err scheduler_init();
void scheduler_lock(kiv_scheduler *s);
void scheduler_unlock(kiv_scheduler *s);
// Due time of the first clock, or a negative value when the list is empty.
double scheduler_firstdue(kiv_scheduler *s);

// Runs s's clocks due at `now`, with the slop rule deciding each clock's
// logical time, taking turns with queued MIDI packets while drivers exist
// (at most the poll throttle of both); the time is then set back to now.
extern "C" KIV_EXPORT kiv_atom_long scheduler_poll_at(kiv_scheduler *s, double now);
// The main-thread poll of the global scheduler (overdrive off).
kiv_atom_long scheduler_mainpoll();
bool sched_stopped();

// freeobject: withdraws x's clocks (flag 16) and queued owned qelems (flag 32).
void sched_withdraw_owner(void *x);
// The same for a live object whose info record is info (null: nothing to withdraw).
struct kiv_obex_info;
void sched_withdraw_owner_with(void *x, kiv_obex_info *info);
void clock_withdraw_owner(void *x);
void qelem_withdraw_owner(void *x);
void fdefer_withdraw_owner(void *x);
// Sets an extension flag on an object (16 clocks, 32 qelems); false when x
// can have no extension.
bool sched_mark_owner(void *x, kiv_uint32 flag);
// defer: frees the record when arg is a live deferred-call record carried by q.
bool defer_release_withdrawn(void *arg, kiv_qelem *q);
// defer: the start-up symbol "idlepriority".
void defer_init();
// The "through" class.
kiv_err through_classinit();
// The "sysqelem" class.
kiv_err sysqelem_classinit();
// The number of queued system queue elements.
kiv_atom_long sysqelem_queuedcount();
// The timer thread's check of the pump's one-shot wake.
void mainthread_pump_timercheck(double now);
// The pump's pass serial.
void sched_serial_bump();
