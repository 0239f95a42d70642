// Queue elements and the main-thread FIFO; the system queue ("sysqelem").
//
// Invariants:
// - The FIFO is a doubly linked list changed only under the scheduler lock
//   (the global fallback lock); an element is in it exactly when `queued`.
// - The service takes one element at a time off the head under the lock and
//   calls it without the lock, so its function may set or free any element,
//   itself included.
// - The system queue has its own lock and the same shape.
#include "kernel/scheduler/sched_private.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_alert.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include "platform/keystate.h"

#include <atomic>
#include <mutex>
#include <new>
#include <vector>

// Runs queued functions on the main thread from two separate queues, the FIFO and the system
// queue. Setting an element links it into its queue and wakes the main thread only when that queue
// was empty; the matching service then unlinks elements one by one and calls them, up to a
// throttle per pass. If elements are left after the pass, the service asks for another wake
// itself. FIFO elements can also carry an owner, whose serial is checked before the call, and all
// of them sit in a second list under its own lock, queued or not.
struct kiv_qelem {
    kiv_qelemfn fn;
    void *arg;
    void *owner;
    uint64_t owner_serial;
    kiv_qelem *prev;
    kiv_qelem *next;
    bool queued;
    kiv_qelem_profile *profile = nullptr;
    kiv_qelem *all_prev = nullptr; // the list of all queue elements
    kiv_qelem *all_next = nullptr;
};

namespace {

kiv_qelem *g_head = nullptr;
kiv_qelem *g_tail = nullptr;
kiv_atom_long g_count = 0;
std::mutex g_all_lock;
kiv_qelem *g_all = nullptr;
kiv_atom_long g_allcount = 0;
std::atomic<kiv_int32> g_queuethrottle{100};
std::atomic<kiv_int32> g_systhrottle{1000};

void fifo_lock() { critical_enter(nullptr); }
void fifo_unlock() { critical_exit(nullptr); }

// Each conditional picks the link to patch: a neighbour's, or the queue's own end when there is no
// neighbour. Removing A from A B C sets g_head to B and clears B's prev. An element that is not
// queued is left alone, so callers need not test first.
void unlink_locked(kiv_qelem *q)
{
    if (!q->queued)
        return;
    (q->prev ? q->prev->next : g_head) = q->next;
    (q->next ? q->next->prev : g_tail) = q->prev;
    q->prev = q->next = nullptr;
    q->queued = false;
    --g_count;
}

// Returns true when the FIFO was empty.
bool push_locked(kiv_qelem *q, bool front)
{
    bool was_empty = g_head == nullptr;
    if (front) {
        q->prev = nullptr;
        q->next = g_head;
        (g_head ? g_head->prev : g_tail) = q;
        g_head = q;
    } else {
        q->next = nullptr;
        q->prev = g_tail;
        (g_tail ? g_tail->next : g_head) = q;
        g_tail = q;
    }
    q->queued = true;
    ++g_count;
    return was_empty;
}

// ---- system queue ----

struct sysqelem {
    kiv_object ob;
    void *arg;
    void (*fn)(void *arg, void *element);
    sysqelem *prev;
    sysqelem *next;
    bool queued;
};

kiv_class *g_sysqelem_class = nullptr;
// Allocated and never deleted, so the lock stays usable while static objects are being destroyed.
std::mutex *g_syslock = new std::mutex;
sysqelem *g_syshead = nullptr;
sysqelem *g_systail = nullptr;
kiv_atom_long g_syscount = 0;

void sys_unlink_locked(sysqelem *e)
{
    if (!e->queued)
        return;
    (e->prev ? e->prev->next : g_syshead) = e->next;
    (e->next ? e->next->prev : g_systail) = e->prev;
    e->prev = e->next = nullptr;
    e->queued = false;
    --g_syscount;
}

void *sysqelem_new(void *arg, void *fn, void *, void *)
{
    auto *e = static_cast<sysqelem *>(object_alloc(g_sysqelem_class));
    if (!e)
        return nullptr;
    e->arg = arg;
    e->fn = reinterpret_cast<void (*)(void *, void *)>(fn);
    return e;
}

void sysqelem_set(sysqelem *e)
{
    sysqelem_enqueue(e);
}

// Serves as both the "unset" method and the class's free function, so a freed element can't stay
// linked in the queue.
void sysqelem_unset(sysqelem *e)
{
    std::lock_guard<std::mutex> lk(*g_syslock);
    sys_unlink_locked(e);
}

} // namespace

// ---- FIFO ----

extern "C" KIV_EXPORT kiv_qelem *qelem_new(void *argument, kiv_qelemfn fn)
{
    auto *q = new (std::nothrow) kiv_qelem{fn, argument, nullptr, 0, nullptr, nullptr, false};
    if (!q)
        return nullptr;
    // The profile is optional: if this allocation fails the element still works, its counters are
    // skipped and qelem_getprofile returns 0.
    q->profile = new (std::nothrow) kiv_qelem_profile{0, 0};
    std::lock_guard<std::mutex> lk(g_all_lock);
    q->all_next = g_all;
    if (g_all)
        g_all->all_prev = q;
    g_all = q;
    ++g_allcount;
    return q;
}

// An element that is already queued keeps its place and runs once. Three sets before a service add
// 3 to `sets` but only 1 to `runs`.
extern "C" KIV_EXPORT void qelem_set(kiv_qelem *q)
{
    if (!q)
        return;
    fifo_lock();
    if (q->profile)
        ++q->profile->sets;
    bool wake = !q->queued && push_locked(q, false);
    fifo_unlock();
    if (wake)
        mainthread_wake_qelems();
}

// Unlike qelem_set, this moves an element that is already queued: with A B C waiting, fronting C
// gives C A B. Elements fronted one after another therefore run in reverse order.
extern "C" KIV_EXPORT void qelem_front(kiv_qelem *q)
{
    if (!q)
        return;
    fifo_lock();
    if (q->profile)
        ++q->profile->sets;
    unlink_locked(q);
    bool wake = push_locked(q, true);
    fifo_unlock();
    if (wake)
        mainthread_wake_qelems();
}

extern "C" KIV_EXPORT void qelem_unset(kiv_qelem *q)
{
    if (!q)
        return;
    fifo_lock();
    unlink_locked(q);
    fifo_unlock();
}

extern "C" KIV_EXPORT void qelem_free(kiv_qelem *q)
{
    if (!q)
        return;
    // Must come before the delete, or the FIFO would keep links to freed memory.
    qelem_unset(q);
    delete q->profile;
    {
        std::lock_guard<std::mutex> lk(g_all_lock);
        if (q->all_prev)
            q->all_prev->all_next = q->all_next;
        else if (g_all == q)
            g_all = q->all_next;
        if (q->all_next)
            q->all_next->all_prev = q->all_prev;
        --g_allcount;
    }
    delete q;
}

// The serial tells the owner apart from a later object at the same address. With a serial of 0 the
// service makes no liveness check and calls the function regardless.
extern "C" KIV_EXPORT void qelem_setowner(kiv_qelem *q, void *owner)
{
    if (!q)
        return;
    uint64_t serial = owner ? object_serial(owner) : 0;
    if (serial)
        sched_mark_owner(owner, 32);
    fifo_lock();
    q->owner = owner;
    q->owner_serial = serial;
    fifo_unlock();
}

extern "C" KIV_EXPORT int qelem_isset(kiv_qelem *q)
{
    if (!q)
        return 0;
    fifo_lock();
    int r = q->queued ? 1 : 0;
    fifo_unlock();
    return r;
}

extern "C" KIV_EXPORT kiv_atom_long qelem_queuedcount(void)
{
    fifo_lock();
    kiv_atom_long n = g_count;
    fifo_unlock();
    return n;
}

extern "C" KIV_EXPORT kiv_atom_long qelem_service(void)
{
    if (!systhread_ismainthread() || sched_stopped())
        return 0;
    // Ctrl and the period key stop the scheduler, unless that is switched off
    static kiv_symbol *const disable = gensym("disableschedstop");
    // Stopping here leaves the queued elements where they are.
    if (!preferences_getchar(disable) && stopkey_isdown()) {
        sched_stopscheduler();
        ouchstring("Choose Resume to restart the scheduler.");
        return 0;
    }
    sched_serial_bump();
    kiv_int32 budget = g_queuethrottle.load();
    kiv_atom_long ran = 0;
    while (ran < budget) {
        fifo_lock();
        kiv_qelem *q = g_head;
        if (!q) {
            fifo_unlock();
            break;
        }
        // Unlinking before the call lets the function set its own element again; it then goes to
        // the tail and may run again in this same pass if budget remains. The function and
        // argument are copied under the lock because the element may be freed during the call.
        unlink_locked(q);
        kiv_qelemfn fn = q->fn;
        void *arg = q->arg;
        bool gone = q->owner_serial && !object_islive(q->owner, q->owner_serial);
        if (!gone && fn && q->profile)
            ++q->profile->runs;
        fifo_unlock();
        ++ran;
        // For a deferred call this frees the record and, with it, the element, so `q` must not be
        // used afterwards. Other elements stay allocated, merely unqueued. Either way the element
        // has used up one unit of the budget.
        if (gone) {
            defer_release_withdrawn(arg, q);
            continue;
        }
        if (!fn)
            continue;
        eventcontext_begin(KIV_EVENTCONTEXT_QUEUE, 0, 0, arg);
        fn(arg);
        eventcontext_end();
    }
    // Pushes onto a non-empty FIFO send no wake, so the leftovers need one here. With 250 queued
    // and a budget of 100, passes run 100, 100 and 50.
    if (qelem_queuedcount() > 0)
        mainthread_wake_qelems();
    return ran;
}

extern "C" KIV_EXPORT kiv_atom_long qelem_allcount(void)
{
    std::lock_guard<std::mutex> lk(g_all_lock);
    return g_allcount;
}

// Copied under the lock that guards the increments, so both counters belong to the same moment.
extern "C" KIV_EXPORT int qelem_getprofile(kiv_qelem *q, kiv_qelem_profile *out)
{
    if (!q || !out || !q->profile)
        return 0;
    fifo_lock();
    *out = *q->profile;
    fifo_unlock();
    return 1;
}

// Collects first and releases after the walk, because releasing a deferred call deletes its
// element. Only queued elements are found here; one set later is caught by the serial check in the
// service.
void qelem_withdraw_owner(void *x)
{
    std::vector<kiv_qelem *> taken;
    fifo_lock();
    for (kiv_qelem *q = g_head; q;) {
        // Read before unlinking, which clears q->next.
        kiv_qelem *next = q->next;
        if (q->owner == x) {
            unlink_locked(q);
            taken.push_back(q);
        }
        q = next;
    }
    fifo_unlock();
    for (kiv_qelem *q : taken)
        defer_release_withdrawn(q->arg, q);
}

// Values below 1 are ignored: a budget of 0 would run nothing, yet the service would keep asking
// for another wake.
extern "C" KIV_EXPORT void sched_setqueuethrottle(kiv_int32 n)
{
    if (n >= 1)
        g_queuethrottle.store(n);
}

extern "C" KIV_EXPORT kiv_int32 sched_getqueuethrottle(void)
{
    return g_queuethrottle.load();
}

extern "C" KIV_EXPORT void sched_setsysqelemthrottle(kiv_int32 n)
{
    if (n >= 1)
        g_systhrottle.store(n);
}

extern "C" KIV_EXPORT kiv_int32 sched_getsysqelemthrottle(void)
{
    return g_systhrottle.load();
}

// ---- system queue ----

extern "C" KIV_EXPORT void sysqelem_enqueue(void *element)
{
    auto *e = static_cast<sysqelem *>(element);
    if (!e || !g_sysqelem_class || object_class(e) != g_sysqelem_class)
        return;
    bool wake = false;
    {
        std::lock_guard<std::mutex> lk(*g_syslock);
        if (!e->queued) {
            wake = g_syshead == nullptr;
            e->next = nullptr;
            e->prev = g_systail;
            (g_systail ? g_systail->next : g_syshead) = e;
            g_systail = e;
            e->queued = true;
            ++g_syscount;
        }
    }
    if (wake)
        mainthread_wake_sysqelems();
}

extern "C" KIV_EXPORT kiv_atom_long sysqelem_service(void)
{
    if (!systhread_ismainthread())
        return 0;
    sched_serial_bump();
    kiv_int32 budget = g_systhrottle.load();
    kiv_atom_long ran = 0;
    while (ran < budget) {
        sysqelem *e;
        void *arg;
        void (*fn)(void *, void *);
        {
            // The lock must be released before the call. A deferred call frees its element when
            // done, which enters sysqelem_unset and takes this same non-recursive mutex.
            std::lock_guard<std::mutex> lk(*g_syslock);
            e = g_syshead;
            if (!e)
                break;
            sys_unlink_locked(e);
            arg = e->arg;
            fn = e->fn;
        }
        ++ran;
        if (fn)
            fn(arg, e);
    }
    if (sysqelem_queuedcount() > 0)
        mainthread_wake_sysqelems();
    return ran;
}

kiv_atom_long sysqelem_queuedcount()
{
    std::lock_guard<std::mutex> lk(*g_syslock);
    return g_syscount;
}

// Can be called repeatedly; once the class exists, later calls return 0 without registering again.
kiv_err sysqelem_classinit()
{
    if (g_sysqelem_class)
        return 0;
    g_sysqelem_class = class_new("sysqelem", reinterpret_cast<kiv_method>(sysqelem_new),
                                 reinterpret_cast<kiv_method>(sysqelem_unset), sizeof(sysqelem), nullptr,
                                 KIV_A_CANT, 0);
    if (!g_sysqelem_class)
        return KIV_ERR_GENERIC;
    class_addmethod(g_sysqelem_class, reinterpret_cast<kiv_method>(sysqelem_set), "set", 0);
    class_addmethod(g_sysqelem_class, reinterpret_cast<kiv_method>(sysqelem_unset), "unset", 0);
    return class_register(nullptr, g_sysqelem_class);
}
