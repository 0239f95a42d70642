// Schedulers: records, time, the poll of due clocks, overdrive and the timer.
//
// Invariants:
// - A clock list is only read or changed under its scheduler's lock; the lock
//   of the global scheduler (and of every global-time scheduler) is the
//   process-wide fallback lock.
// - Within a list, clocks are ordered by due time, equal times in insertion
//   order (multimap insertion goes after the equal range).
// - A poll takes one due clock at a time out of the list under the lock and
//   calls it without the lock, so a callback may set, unset or free clocks.
// - The global scheduler's time follows the system timer except while a poll
//   runs, when it is the logical time of the clock being run.
#include "kernel/scheduler/sched_private.h"

#include "kernel/hooks.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systime.h>

#include <cstdlib>
#include <vector>

#include "kernel/objects/obex_private.h"
#include "platform/posix_timer.h"

namespace {

// Keeps time-ordered clock lists and runs the clocks that have come due, for one global scheduler
// and for any number with their own time. The timer thread's tick finds a due global clock and
// either polls at once (overdrive) or flags a pending poll and wakes the main-thread pump, which
// comes back through scheduler_mainpoll. Both paths, and scheduler_run for own-time schedulers,
// end in scheduler_poll_at. The stop count, takeover and overdrive switches are process-wide
// atomics, and scheduler_init must have run before the global scheduler exists.
kiv_class *g_sched_class = nullptr;
kiv_scheduler *g_global = nullptr;
// Null means the thread uses the global scheduler. constinit rules out a dynamic initializer, and
// the initial-exec model reads the slot without a runtime lookup call.
constinit __attribute__((tls_model("initial-exec"))) thread_local kiv_scheduler *t_current = nullptr;
thread_local int t_mainpoll = 0;

std::atomic<int> g_overdrive{0};
std::atomic<double> g_slop{25.0};
std::atomic<kiv_int32> g_pollthrottle{40};
// A count, not a switch: nested stops each need their own resume.
std::atomic<int> g_stopcount{0};
std::atomic<int> g_takeover{0};
std::atomic<int> g_pendingpoll{0};
std::atomic<bool> g_suspended{false};
std::atomic<bool> g_atexit_set{false};
std::atomic<double> g_timerperiod{0.0};
// Negative means that no time is kept; 0 is a valid kept time.
std::atomic<double> g_kepttime{-1.0};
std::atomic<const kiv::SchedMidi *> g_midi{nullptr}; // the MIDI room's turn, once it is made

kiv_symbol *sym_S()
{
    static kiv_symbol *s = gensym("#S");
    return s;
}

kiv_symbol *sym_P()
{
    static kiv_symbol *s = gensym("#P");
    return s;
}

// Without its own lock the scheduler keeps a null one, which scheduler_lock turns into the
// process-wide fallback lock. The three heap members are released in scheduler_object_free.
void fill_scheduler(kiv_scheduler *s, kiv_uint32 flags, bool own_lock)
{
    s->flags = flags;
    s->lock = nullptr;
    if (own_lock)
        critical_new(&s->lock);
    s->time = new std::atomic<double>(0.0);
    s->inpoll = new std::atomic<int>(0);
    s->clocks = new kiv_clocklist;
}

void *scheduler_object_new()
{
    auto *s = static_cast<kiv_scheduler *>(object_alloc(g_sched_class));
    if (s)
        fill_scheduler(s, 0, true);
    return s;
}

void scheduler_object_free(kiv_scheduler *s)
{
    if (s == g_global)
        return;
    scheduler_lock(s);
    // The clocks are not freed here. They can outlive the list, so each is marked unset before its
    // stored iterator becomes invalid.
    for (auto &e : *s->clocks)
        e.second->set = false;
    s->clocks->clear();
    scheduler_unlock(s);
    delete s->clocks;
    delete s->time;
    delete s->inpoll;
    critical_free(s->lock);
}

void timer_tick(void *)
{
    // One mark per thread, so a new timer thread after a stop and start declares itself again on
    // its first tick.
    static thread_local bool marked = false;
    if (!marked) {
        systhread_settimerthread(1);
        marked = true;
    }
    double now = systimer_gettime();
    // Comes before the early returns, so the pump's one-shot wakes still fire while clocks are
    // stopped or taken over.
    mainthread_pump_timercheck(now);
    if (!g_global || g_stopcount.load() > 0 || g_takeover.load())
        return;
    // In overdrive the clocks run right here on the timer thread; otherwise this thread only
    // signals the main one.
    if (g_overdrive.load()) {
        scheduler_poll_at(g_global, now);
        return;
    }
    double first = scheduler_firstdue(g_global);
    if (first >= 0 && first <= now) {
        // Store first, then look at the count again: sched_stopscheduler raises the count before
        // it clears the flag. Whichever side comes second clears it, so no pending poll is left
        // behind by a stop.
        g_pendingpoll.store(1);
        if (g_stopcount.load() > 0) // a stop that raced this tick wins
            g_pendingpoll.store(0);
        mainthread_wake_scheduler();
    }
}

void stop_timer_at_exit()
{
    kiv::plat::timer_stop();
}

} // namespace

// ---- internal ----

kiv_scheduler *scheduler_listholder(kiv_scheduler *s)
{
    // Null and global-time schedulers own no list of their own in use; their clocks are in the
    // global one. The result is still null before scheduler_init, which callers check.
    if (!s || (s->flags & KIV_SCHEDULER_GLOBALTIME))
        return g_global;
    return s;
}

void scheduler_storetime(kiv_scheduler *s, double time)
{
    s->time->store(time);
}

void scheduler_lock(kiv_scheduler *s)
{
    critical_enter(s ? s->lock : nullptr);
}

void scheduler_unlock(kiv_scheduler *s)
{
    critical_exit(s ? s->lock : nullptr);
}

double scheduler_firstdue(kiv_scheduler *s)
{
    s = scheduler_listholder(s);
    // 0 is a possible due time, so "nothing due" is negative and callers test for >= 0.
    if (!s)
        return -1;
    scheduler_lock(s);
    double d = s->clocks->empty() ? -1 : s->clocks->begin()->first;
    scheduler_unlock(s);
    return d;
}

bool sched_stopped()
{
    return g_stopcount.load() > 0;
}

// Does not look at the stop count or takeover; the callers decide whether a poll may run. A caller
// with more due clocks than the throttle allows must call again for the rest.
extern "C" KIV_EXPORT kiv_atom_long scheduler_poll_at(kiv_scheduler *s, double now)
{
    s = scheduler_listholder(s);
    if (!s)
        return 0;
    kiv_atom_long ran = 0;
    kiv_int32 budget = g_pollthrottle.load();
    double slop = g_slop.load();
    bool main = systhread_ismainthread() != 0;
    // From here scheduler_gettime_internal answers with the stored logical time, for readers on
    // other threads too.
    s->inpoll->fetch_add(1);
    if (main)
        ++t_mainpoll;
    kiv_scheduler *previous = t_current;
    // Lets callbacks that ask scheduler_get or sched_gettime_current see this scheduler and its
    // time. The previous value is put back at the end, so a poll nested in a callback does not
    // change the outer one's.
    if (s != g_global)
        t_current = s;
    // While drivers exist, one MIDI packet and one due clock take turns; the
    // budget counts both.
    const kiv::SchedMidi *m = g_midi.load(std::memory_order_acquire);
    const bool midi = m && m->has_drivers();
    kiv_int32 spent = 0;
    while (spent < budget) {
        // With a throttle of 40 and plenty of both kinds waiting, a poll handles 20 packets and 20
        // clocks, and returns 20, since only clocks are counted in the result.
        const bool packet = midi && m->pass_one(s, now);
        if (packet && ++spent >= budget)
            break;
        // Each callback runs inside the global section, which clock_free,
        // clock_unset and an owner's free enter first: they return only when
        // no callback of the clock runs (clock.cpp).
        critical_enter(nullptr);
        // The global scheduler has a null lock, so for it this enters the same fallback lock a
        // second time. The unlock below undoes only that inner entry, and the outer one stays held
        // through the callback.
        scheduler_lock(s);
        if (s->clocks->empty() || s->clocks->begin()->first > now) {
            scheduler_unlock(s);
            critical_exit(nullptr);
            // No clock is due, but a packet was just handled, so there may be another; the loop
            // ends once neither kind has work or the budget is spent.
            if (packet)
                continue;
            break;
        }
        auto it = s->clocks->begin();
        kiv_clock *c = it->second;
        double due = it->first;
        s->clocks->erase(it);
        // Cleared together with the erase and before the call, so a callback that sets its own
        // clock again is not overwritten afterwards.
        c->set = false;
        // Everything the call needs is copied under the lock; c is not touched after the unlock,
        // because the callback may free it.
        void *owner = c->owner;
        uint64_t serial = c->owner_serial;
        kiv_clockfn fn = c->fn;
        bool withdrawn = c->withdrawn;
        // A slightly late clock sees its exact due time, a very late one sees the present. With
        // slop 25 and now 100, a clock due at 90 runs at time 90, while one due at 60, or at
        // exactly 75, runs at 100.
        s->time->store(now - due < slop ? due : now);
        scheduler_unlock(s);
        ++ran;
        ++spent;
        // A serial of 0 means the owner cannot be checked, so the function is called regardless. A
        // clock skipped here has still left the list and used up budget.
        if (!withdrawn && fn && (!serial || object_islive(owner, serial)))
            fn(owner);
        critical_exit(nullptr);
    }
    s->time->store(now);
    t_current = previous;
    if (main)
        --t_mainpoll;
    s->inpoll->fetch_sub(1);
    return ran;
}

kiv_atom_long scheduler_mainpoll()
{
    // Cleared before the poll and even when none runs, so a tick during the poll can raise it
    // again.
    g_pendingpoll.store(0);
    // In overdrive the timer thread polls instead. Under takeover neither of them does, and the
    // clocks wait for a direct scheduler_poll_at call.
    if (!g_global || g_overdrive.load() || g_takeover.load() || sched_stopped())
        return 0;
    kiv_atom_long ran = scheduler_poll_at(g_global, systimer_gettime());
    // the throttle left MIDI input queued
    if (const kiv::SchedMidi *m = g_midi.load(std::memory_order_acquire); m && m->pending())
        mainthread_wake_scheduler();
    return ran;
}

kiv_err scheduler_init()
{
    // Repeated calls succeed without building anything twice.
    if (g_global)
        return 0;
    g_sched_class = class_new("scheduler", reinterpret_cast<kiv_method>(scheduler_object_new),
                              reinterpret_cast<kiv_method>(scheduler_object_free), sizeof(kiv_scheduler),
                              nullptr, 0);
    if (!g_sched_class)
        return KIV_ERR_GENERIC;
    class_register(nullptr, g_sched_class);
    g_global = static_cast<kiv_scheduler *>(object_alloc(g_sched_class));
    if (!g_global)
        return KIV_ERR_GENERIC;
    // No lock of its own: this is what makes the fallback lock guard the global list.
    fill_scheduler(g_global, 0, false);
    g_global->time->store(systimer_gettime());
    defer_init();
    kiv_err e = sysqelem_classinit();
    kiv_err t = through_classinit();
    // Both classes are set up even if the first fails; the first error is the one reported.
    return e ? e : t;
}

// ---- exported ----

extern "C" KIV_EXPORT kiv_scheduler *scheduler_new(void)
{
    return g_sched_class ? static_cast<kiv_scheduler *>(scheduler_object_new()) : nullptr;
}

extern "C" KIV_EXPORT kiv_scheduler *scheduler_getglobal(void)
{
    return g_global;
}

extern "C" KIV_EXPORT kiv_scheduler *scheduler_set(kiv_scheduler *s)
{
    kiv_scheduler *previous = t_current;
    t_current = s;
    return previous;
}

extern "C" KIV_EXPORT kiv_scheduler *scheduler_get(void)
{
    return t_current ? t_current : g_global;
}

// Looks for the object's own scheduler, then its patcher's, then falls back to the calling
// thread's current one, or the global one.
extern "C" KIV_EXPORT kiv_scheduler *scheduler_fromobject(void *x)
{
    // (while no object can have a scheduler of its own, neither x nor its
    // patcher has one: their stores are not read)
    if (!obex_scheduler_maybe_named())
        return scheduler_get();
    void *v = nullptr;
    void *patcher = nullptr;
    // "#S" and "#P" are fields of the store's record: one look answers both
    kiv_obex_info *info = x ? obex_info_of(object_obex_get(x)) : nullptr;
    // The record's fields are the full answer when there is one; the lookups by symbol serve only
    // objects without it.
    if (info) {
        v = info->scheduler;
        patcher = info->patcher;
    } else if (x) {
        object_obex_lookup(x, sym_S(), &v);
        if (!v)
            object_obex_lookup(x, sym_P(), &patcher);
    }
    if (v)
        return static_cast<kiv_scheduler *>(v);
    // (the patcher's "#S" read from its store's record too, when it has one)
    kiv_obex_info *pinfo = patcher ? obex_info_of(object_obex_get(patcher)) : nullptr;
    if (pinfo)
        v = pinfo->scheduler;
    else if (patcher)
        object_obex_lookup(patcher, sym_S(), &v);
    if (v) {
        // Remembers the patcher's scheduler on the object itself, so later calls end at the first
        // check.
        object_obex_storeflags(x, sym_S(), v, 2);
        return static_cast<kiv_scheduler *>(v);
    }
    return scheduler_get();
}

extern "C" KIV_EXPORT kiv_uint32 scheduler_getflags(kiv_scheduler *s)
{
    return s ? s->flags : 0;
}

extern "C" KIV_EXPORT void *scheduler_getlock(kiv_scheduler *s)
{
    s = scheduler_listholder(s);
    return s ? s->lock : nullptr;
}

extern "C" KIV_EXPORT void scheduler_gettime_internal(kiv_scheduler *s, double *time)
{
    if (!time)
        return;
    s = scheduler_listholder(s);
    if (!s) {
        *time = systimer_gettime();
        return;
    }
    // Outside a poll, the global time is read live from the system timer, as the stored value is
    // only as new as the last poll.
    if (s == g_global && s->inpoll->load() == 0)
        *time = systimer_gettime();
    else
        *time = s->time->load();
}

extern "C" KIV_EXPORT void scheduler_gettime(kiv_scheduler *s, double *time)
{
    scheduler_gettime_internal(s, time);
}

// Only moves the clock hand of an own-time scheduler; due clocks wait for scheduler_run. Calls for
// the global or a global-time scheduler are ignored.
extern "C" KIV_EXPORT void scheduler_settime(kiv_scheduler *s, double time)
{
    if (s && s != g_global && !(s->flags & KIV_SCHEDULER_GLOBALTIME))
        s->time->store(time);
}

extern "C" KIV_EXPORT double sched_gettime_current(void)
{
    double t = 0;
    scheduler_gettime_internal(scheduler_get(), &t);
    return t;
}

// Returns the number of clocks run, at most the poll throttle. With no MIDI drivers, 100 clocks
// due and a throttle of 40, successive calls return 40, 40 and 20, so callers repeat until 0.
extern "C" KIV_EXPORT kiv_atom_long scheduler_run(kiv_scheduler *s, double until)
{
    if (!s || s == g_global || (s->flags & KIV_SCHEDULER_GLOBALTIME))
        return 0;
    return scheduler_poll_at(s, until);
}

extern "C" KIV_EXPORT double scheduler_getexttime(kiv_scheduler *)
{
    return 0.0;
}

// True only on the main thread, within a poll of any scheduler; an overdrive poll on the timer
// thread does not count.
extern "C" KIV_EXPORT int sched_isinpoll(void)
{
    return systhread_ismainthread() && t_mainpoll > 0;
}

extern "C" KIV_EXPORT void sched_setoverdrive(int on)
{
    g_overdrive.store(on ? 1 : 0);
    // The main thread takes the clocks over again, and some may be due already. Switching on needs
    // no wake, since the next tick polls.
    if (!on)
        mainthread_wake_scheduler();
}

extern "C" KIV_EXPORT int sched_getoverdrive(void)
{
    return g_overdrive.load();
}

extern "C" KIV_EXPORT void sched_setslop(double ms)
{
    if (ms >= 1.0)
        g_slop.store(ms);
}

extern "C" KIV_EXPORT double sched_getslop(void)
{
    return g_slop.load();
}

extern "C" KIV_EXPORT void sched_setpollthrottle(kiv_int32 n)
{
    // A budget below 1 would keep every poll from running anything, so such values are ignored.
    if (n >= 1)
        g_pollthrottle.store(n);
}

extern "C" KIV_EXPORT kiv_int32 sched_getpollthrottle(void)
{
    return g_pollthrottle.load();
}

extern "C" KIV_EXPORT void sched_stopscheduler(void)
{
    if (g_stopcount.fetch_add(1) == 0)
        g_pendingpoll.store(0);
}

extern "C" KIV_EXPORT void sched_set_takeover(int on)
{
    g_takeover.store(on ? 1 : 0);
    if (!on)
        mainthread_wake_scheduler();
}

extern "C" KIV_EXPORT int sched_get_takeover(void)
{
    return g_takeover.load();
}

extern "C" KIV_EXPORT int sched_pendingpoll(void)
{
    return g_pendingpoll.load();
}

extern "C" KIV_EXPORT void sched_takedump(void)
{
    // A global-time scheduler shows the global list, where its clocks are. A negative last column
    // means the clock is overdue.
    kiv_scheduler *s = scheduler_listholder(scheduler_get());
    if (!s)
        return;
    double now = 0;
    scheduler_gettime_internal(s, &now);
    post("time %.4f", now);
    // Copy the due times under the lock; post after releasing it.
    std::vector<double> due;
    scheduler_lock(s);
    due.reserve(s->clocks->size());
    for (auto &e : *s->clocks)
        due.push_back(e.first);
    scheduler_unlock(s);
    long i = 0;
    for (double d : due)
        post("%3ld: t %8.2f %8.2f", i++, d, d - now);
}

extern "C" KIV_EXPORT int sched_isstopped(void)
{
    return sched_stopped() ? 1 : 0;
}

// Separate from the stop count: the tick and the polls do not test this flag.
extern "C" KIV_EXPORT void sched_suspend(void)
{
    g_suspended.store(true);
}

extern "C" KIV_EXPORT void sched_resume(void)
{
    g_suspended.store(false);
}

extern "C" KIV_EXPORT int sched_issuspended(void)
{
    return g_suspended.load() ? 1 : 0;
}

extern "C" KIV_EXPORT void sched_resumescheduler(void)
{
    int n = g_stopcount.load();
    // Never goes below 0, so a surplus resume does nothing. A failed exchange reloads n, which
    // ends as the count before this resume.
    while (n > 0 && !g_stopcount.compare_exchange_weak(n, n - 1)) {
    }
    // Only the resume that ends the last stop wakes the pump: after two stops, the first resume
    // takes 2 to 1 silently and the second takes 1 to 0 and wakes both duties.
    if (n == 1) {
        mainthread_wake_scheduler();
        mainthread_wake_qelems();
    }
}

extern "C" KIV_EXPORT void systimer_start(void)
{
    // The exchange registers the exit handler once, however often the timer is started.
    if (!g_atexit_set.exchange(true))
        std::atexit(stop_timer_at_exit);
    double period = g_timerperiod.load();
    // Defaults to 1 ms if no period was set; until then systimer_getperiod returns 0.
    if (period <= 0) {
        period = 1.0;
        g_timerperiod.store(period);
    }
    if (!kiv::plat::timer_start(period, timer_tick, nullptr))
        error("systimer_start: unable to start the timer thread");
}

extern "C" KIV_EXPORT void systimer_setperiod(double ms)
{
    if (ms <= 0)
        return;
    // Kept for the next start as well as handed to the timer, so it may be set before
    // systimer_start.
    g_timerperiod.store(ms);
    kiv::plat::timer_setperiod(ms);
}

extern "C" KIV_EXPORT double systimer_getperiod(void)
{
    return g_timerperiod.load();
}

extern "C" KIV_EXPORT int systimer_resync(void)
{
    return kiv::plat::timer_resync() ? 1 : 0;
}

extern "C" KIV_EXPORT void systimer_stop_keeptime(void)
{
    g_kepttime.store(systimer_gettime());
    kiv::plat::timer_stop();
}

extern "C" KIV_EXPORT void systimer_restart_kepttime(void)
{
    // Taking the value out makes it good for one restart; a second call is a plain start and does
    // not turn time back. The time is set before the timer starts, so ticks begin from it.
    double kept = g_kepttime.exchange(-1.0);
    if (kept >= 0)
        systimer_settime(kept);
    systimer_start();
}

extern "C" KIV_EXPORT void systimer_stop(void)
{
    kiv::plat::timer_stop();
}

extern "C" KIV_EXPORT int systimer_isrunning(void)
{
    return kiv::plat::timer_running() ? 1 : 0;
}

extern "C" KIV_EXPORT void sched_initialenable(void)
{
    sched_resume();
    mainthread_wake_scheduler();
    mainthread_wake_qelems();
}

extern "C" KIV_EXPORT void sched_midipacket_scheduler(void *packet)
{
    if (const kiv::SchedMidi *m = g_midi.load(std::memory_order_acquire); packet && m)
        m->enqueue(packet);
}

extern "C" KIV_EXPORT void sched_disablequeue(void)
{
    if (const kiv::SchedMidi *m = g_midi.load(std::memory_order_acquire))
        m->disable_queue();
}

void kiv::sched_set_midi(const SchedMidi *midi)
{
    // The release pairs with the acquire loads, so a reader that sees the pointer sees the
    // filled-in table. Only the pointer is kept, and a running poll holds on to it, so the table
    // must outlive its last use.
    g_midi.store(midi, std::memory_order_release);
}

extern "C" KIV_EXPORT void sched_init(void)
{
    // Publishes functions through symbols, to be found by name. The cast only fits the field's
    // type: thing holds a function address here and must not be used as an object.
    auto bind = [](const char *name, void *fn) { gensym(name)->thing = static_cast<kiv_object *>(fn); };
    bind("##suspend##", reinterpret_cast<void *>(&sched_suspend));
    bind("##_initialenable_##", reinterpret_cast<void *>(&sched_initialenable));
    bind("sched_start", reinterpret_cast<void *>(&systimer_start));
    bind("sched_midipacket_scheduler", reinterpret_cast<void *>(&sched_midipacket_scheduler));
    bind("sched_disablequeue", reinterpret_cast<void *>(&sched_disablequeue));
}

extern "C" KIV_EXPORT void backgroundtask_stopthreads(void)
{
    // No background task is ever started; nothing to wait for.
}

// ---- owner withdrawal ----

bool sched_mark_owner(void *x, kiv_uint32 flag)
{
    if (!x || !object_obex_enforce(x))
        return false;
    kiv_obex_info *info = obex_info_get(x);
    if (!info)
        return false;
    // Flags only accumulate: an object with clocks and queue elements carries 16 + 32 = 48 and
    // goes through both branches of the withdrawal.
    info->flags |= flag;
    return true;
}

void sched_withdraw_owner(void *x)
{
    sched_withdraw_owner_with(x, obex_info_get(x));
}

void sched_withdraw_owner_with(void *x, kiv_obex_info *info)
{
    // No record means the object was never marked, so there is nothing to withdraw.
    if (!info)
        return;
    // This flag covers deferred calls as well as clocks, so code that queues either for an owner
    // has to mark it with 16.
    if (info->flags & 16) {
        fdefer_withdraw_owner(x);
        clock_withdraw_owner(x);
    }
    if (info->flags & 32)
        qelem_withdraw_owner(x);
}
