// Outlets: records, connections, the send operations and the stack guard.
//
// Sends take no lock and change no shared word. A connection removed while a
// send may hold it is marked dead and retired; it is freed once every thread
// that was sending when it was removed has left its outermost send. Each
// thread shows that it is inside a send by the epoch it entered in, in its
// send record; a thread outside any send shows 0. Connections cache the
// receiver's methods of "bang", "int" and "float" with the method generation
// they were found at, so a send calls them without a lookup while nothing has
// changed.
#include "kernel/flow/outlet_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "kernel/flow/dispatch.h"
#include "kernel/symbols/kernel_syms.h"
#include "kernel/objects/method_gen.h"
#include "kernel/objects/objlive.h"
#include "kernel/flow/method_memo.h"
#include "kernel/hooks.h"
#include "platform/kiv_platform.h"
#include "system/hooks.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

#define KIV_LIKELY(x) __builtin_expect(!!(x), 1)
#define KIV_UNLIKELY(x) __builtin_expect(!!(x), 0)

namespace {

struct OutSyms {
    kiv_symbol *bang, *int_, *float_, *list, *anything, *checkin, *userconnect, *monitor, *patcher, *box,
        *jpatcher, *freelines, *errordismissed, *obex_container, *setdata;
};

const OutSyms &osy()
{
    static const OutSyms s = {gensym("bang"),        gensym("int"),     gensym("float"),
                              gensym("list"),        gensym("anything"), gensym("checkin"),
                              gensym("userconnect"), gensym("monitor"), gensym("#P"),
                              gensym("#B"),          gensym("jpatcher"), gensym("freelinesconnectedto"),
                              gensym("errordismissed"), gensym("obex_container"), gensym("setdata")};
    return s;
}

constexpr kiv_uint32 kProxyInletFlag = 0x400000;
const char *const kOverflowText = "stack overflow -- outlets are disabled until this message is cleared";

struct outlet_threadstate {
    kiv_uint32 depth;
    uint64_t stacklimit;
    void *culprit;
    kiv_uint32 overflow;
    kiv_uint32 walks;                // connection walks outside a send (outlet_msg and the like)
    std::atomic<uint64_t> epoch;     // 0 outside any send or walk, else the epoch of entering
    outlet_threadstate *next_thread; // every thread's record, for freeing retired connections
};

// A thread's record; until its first send, the shared empty record (depth 0,
// never written), so a send needs no null test. Initial-exec: one load from
// the thread pointer, no call.
outlet_threadstate g_no_state{};
__attribute__((tls_model("initial-exec"))) thread_local outlet_threadstate *t_state = &g_no_state;
std::atomic<kiv_int32> g_disabled{0};
kiv_critical g_lastmsg_lock = nullptr;

using fn0 = void *(*)(void *);
using fnl = void *(*)(void *, kiv_atom_long);
using fnf = void *(*)(void *, double);
using fngimme = void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);

// ---- retired connections ----
//
// A removed connection waits on the retired list. Freeing it needs every
// thread that could still hold it to have left: the remover first makes sure
// that every thread entering a send from now on sees the connection unlinked
// (a process-wide barrier, or a fence on the entering side where the system
// has none), then stamps the records with the current epoch and moves the
// epoch on. A record stamped E is freed when no thread shows an epoch of E or
// less.

std::mutex g_threads_lock;                  // the thread records' chain
outlet_threadstate *g_threads = nullptr;
std::atomic<kiv_atom_long> g_thread_count{0}; // records on the chain (changed under its lock)
std::mutex g_retired_lock;                  // the retired list
kiv_dll *g_retired = nullptr;
std::atomic<bool> g_retired_waiting{false}; // something on the retired list
std::atomic<uint64_t> g_epoch{1};
bool g_process_barrier = false;             // the system's barrier is there (set at start-up)
uint32_t g_state_key = 0;                   // frees a thread's record when it ends
bool g_state_key_made = false;

void free_threadstate_record(outlet_threadstate *s)
{
    {
        std::lock_guard<std::mutex> g(g_threads_lock);
        for (outlet_threadstate **p = &g_threads; *p; p = &(*p)->next_thread) {
            if (*p == s) {
                *p = s->next_thread;
                g_thread_count--;
                break;
            }
        }
    }
    s->~outlet_threadstate();
    sysmem_freeptr(s);
}

void free_threadstate()
{
    if (outlet_threadstate *s = t_state; s != &g_no_state) {
        t_state = &g_no_state;
        if (g_state_key_made)
            kiv::plat::tls_set(g_state_key, nullptr);
        free_threadstate_record(s);
    }
}

void threadstate_ended(void *s)
{
    if (t_state == s)
        t_state = &g_no_state;
    free_threadstate_record(static_cast<outlet_threadstate *>(s));
}

#if defined(__SANITIZE_THREAD__)
constexpr uint64_t kSanitizerStack = uint64_t(1) << 20;
#endif

__attribute__((noinline)) outlet_threadstate *make_threadstate()
{
    void *block = sysmem_newptrclear(sizeof(outlet_threadstate));
    if (!block)
        return nullptr;
    auto *s = new (block) outlet_threadstate{};
    s->stacklimit = uint64_t(reinterpret_cast<uintptr_t>(systhread_getstacklimit()));
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer records every call on a list of bounded length,
    // which a long chain of small frames fills before the stack is used up.
    const uint64_t here = uint64_t(reinterpret_cast<uintptr_t>(__builtin_frame_address(0)));
    if (here > kSanitizerStack && s->stacklimit < here - kSanitizerStack)
        s->stacklimit = here - kSanitizerStack;
#endif
    {
        std::lock_guard<std::mutex> g(g_threads_lock);
        s->next_thread = g_threads;
        g_threads = s;
        g_thread_count++;
    }
    if (g_state_key_made)
        kiv::plat::tls_set(g_state_key, s);
    t_state = s;
    return s;
}

inline outlet_threadstate *threadstate()
{
    outlet_threadstate *s = t_state;
    return KIV_LIKELY(s != &g_no_state) ? s : make_threadstate();
}

// Entering the outermost send or walk of a thread.
inline void announce(outlet_threadstate *ts)
{
    ts->epoch.store(g_epoch.load(std::memory_order_acquire), std::memory_order_relaxed);
    if (KIV_LIKELY(g_process_barrier))
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
}

void reclaim();

// A retired record keeps its list link, its outlet and its epoch in fields
// that it no longer needs (no walk reads them once it is dead).
inline kiv_dll *retired_next(kiv_dll *r)
{
    return r->prev.load(std::memory_order_relaxed);
}

inline void set_retired_next(kiv_dll *r, kiv_dll *n)
{
    r->prev.store(n, std::memory_order_relaxed);
}

inline uint64_t &retired_epoch(kiv_dll *r)
{
    return r->serial;
}

inline void *&retired_outlet(kiv_dll *r)
{
    return r->w1;
}

// Leaving the outermost send or walk.
inline void unannounce(outlet_threadstate *ts)
{
    ts->epoch.store(0, std::memory_order_release);
    if (KIV_UNLIKELY(g_retired_waiting.load(std::memory_order_relaxed)))
        reclaim();
}

inline bool inside_walk(const outlet_threadstate *ts)
{
    return ts && (ts->depth | ts->walks) != 0;
}

// Every change of the disabled count. While it is not 0 no outlet takes the
// short way; its first and last change move the method generation on, so
// outlets test again.
void disabled_change(kiv_int32 delta)
{
    const kiv_int32 was = g_disabled.fetch_add(delta);
    if ((was == 0) != (was + delta == 0))
        methods_changed();
}

// Makes the threads that enter a send from now on see every unlink made
// before; with a single thread ever sending there is nobody to tell.
void barrier_for_removals()
{
    if (g_process_barrier) {
        kiv_atom_long threads;
        {
            std::lock_guard<std::mutex> g(g_threads_lock);
            threads = g_thread_count;
        }
        const bool alone = threads == 0 || (threads == 1 && t_state != &g_no_state);
        if (!alone)
            kiv::plat::membarrier_all();
    }
    std::atomic_thread_fence(std::memory_order_seq_cst);
}

// Frees every retired record that no thread can hold any more.
void reclaim()
{
    kiv_dll *freeable = nullptr;
    {
        std::lock_guard<std::mutex> g(g_retired_lock);
        if (!g_retired)
            return;
        bool unstamped = false;
        for (kiv_dll *r = g_retired; r && !unstamped; r = retired_next(r))
            unstamped = retired_epoch(r) == 0;
        if (unstamped) {
            barrier_for_removals();
            const uint64_t e = g_epoch.fetch_add(1, std::memory_order_acq_rel);
            for (kiv_dll *r = g_retired; r; r = retired_next(r))
                if (retired_epoch(r) == 0)
                    retired_epoch(r) = e;
        }
        uint64_t oldest = UINT64_MAX; // the lowest epoch a thread shows
        {
            std::lock_guard<std::mutex> t(g_threads_lock);
            for (outlet_threadstate *s = g_threads; s; s = s->next_thread) {
                const uint64_t e = s->epoch.load(std::memory_order_acquire);
                if (e && e < oldest)
                    oldest = e;
            }
        }
        kiv_dll *keep = nullptr;
        for (kiv_dll *r = g_retired, *n; r; r = n) {
            n = retired_next(r);
            kiv_dll *&to = retired_epoch(r) < oldest ? freeable : keep;
            set_retired_next(r, to);
            to = r;
        }
        g_retired = keep;
        g_retired_waiting.store(g_retired != nullptr, std::memory_order_relaxed);
    }
    while (freeable) {
        kiv_dll *n = retired_next(freeable);
        freeobject(freeable);
        freeable = n;
    }
}

} // namespace

// True when no thread, the caller included, is inside a send or a
// connection walk at the moment of asking.
bool outlet_no_sends()
{
    // with no other thread's record on the chain only the caller can be inside
    // one (a thread registers before it announces a send)
    outlet_threadstate *const own = t_state;
    const kiv_atom_long threads = g_thread_count.load();
    if (threads == 0 || (threads == 1 && own != &g_no_state))
        return own->epoch.load(std::memory_order_relaxed) == 0;
    // barrier_for_removals under one hold of the lock while no other thread
    // is registered (none can join while it is held)
    std::unique_lock<std::mutex> t(g_threads_lock);
    if (g_process_barrier) {
        const bool alone = g_thread_count == 0 || (g_thread_count == 1 && t_state != &g_no_state);
        if (!alone) {
            t.unlock();
            kiv::plat::membarrier_all();
            t.lock();
        }
    }
    std::atomic_thread_fence(std::memory_order_seq_cst); // every thread's announcement made so far is seen
    for (outlet_threadstate *s = g_threads; s; s = s->next_thread)
        if (s->epoch.load(std::memory_order_acquire))
            return false;
    return true;
}

namespace {

// Puts an unlinked connection on the retired list (the caller holds the
// outlet's connection lock).
void retire(kiv_dll *c, kiv_outlet *o)
{
    std::lock_guard<std::mutex> g(g_retired_lock);
    retired_epoch(c) = 0;
    retired_outlet(c) = o;
    set_retired_next(c, g_retired);
    g_retired = c;
    g_retired_waiting.store(true, std::memory_order_relaxed);
}

// A freed outlet's retired records are no longer counted as its own.
void forget_retired_outlet(kiv_outlet *o)
{
    std::lock_guard<std::mutex> g(g_retired_lock);
    for (kiv_dll *r = g_retired; r; r = retired_next(r))
        if (retired_outlet(r) == o)
            retired_outlet(r) = nullptr;
}

// A walk of connections outside any send frame (one that calls receivers
// directly, or only reads).
class WalkGuard {
public:
    WalkGuard() : ts_(threadstate())
    {
        if (ts_ && ts_->walks++ == 0 && ts_->depth == 0)
            announce(ts_);
    }
    ~WalkGuard()
    {
        if (ts_ && --ts_->walks == 0 && ts_->depth == 0)
            unannounce(ts_);
    }
    WalkGuard(const WalkGuard &) = delete;
    WalkGuard &operator=(const WalkGuard &) = delete;
    bool ok() const { return ts_ != nullptr; }

private:
    outlet_threadstate *ts_;
};

// ---- patchers ----

bool is_tiny(void *x)
{
    kiv_class *c = kobj_class(x);
    return !c || c->c_tiny;
}

void *toppatcher(void *x)
{
    if (!objlive_valid(x))
        return nullptr;
    void *p = nullptr;
    if (object_classname(x) == osy().jpatcher)
        p = x;
    else if (!is_tiny(x) && object_obex_lookup(x, osy().patcher, &p) != 0)
        p = nullptr;
    return p ? kiv::kernel_hooks.toppatcher(p) : nullptr;
}

bool patcher_disabled(void *owner)
{
    unsigned char *b = kiv::kernel_hooks.outlets_disabled(outlet_errorpatcher(owner));
    return b && std::atomic_ref<unsigned char>(*b).load(std::memory_order_relaxed);
}

// Only asked while the disabled count is not 0.
bool sends_cut(outlet_threadstate *ts, void *owner)
{
    return ts->overflow || patcher_disabled(owner);
}

// ---- the overflow listener ----

struct kiv_outlet_error_listener {
    kiv_object ob;
    void *patcher;
    uint64_t patcher_serial;
    void *culprit;
    uint64_t culprit_serial;
    void *qelem;
};

void listener_report(void *arg)
{
    auto *l = static_cast<kiv_outlet_error_listener *>(arg);
    if (!object_islive(l->patcher, l->patcher_serial) || !object_islive(l->culprit, l->culprit_serial))
        return;
    kiv::kernel_hooks.add_obtrusive_error(l->patcher, l->culprit, kOverflowText, l);
}

void *listener_dismissed(kiv_outlet_error_listener *l)
{
    freeobject(l);
    return nullptr;
}

void listener_free(kiv_outlet_error_listener *l)
{
    if (l->qelem) {
        qelem_free(static_cast<kiv_qelem *>(l->qelem));
        l->qelem = nullptr;
    }
    if (object_islive(l->patcher, l->patcher_serial)) {
        if (unsigned char *b = kiv::kernel_hooks.outlets_disabled(l->patcher))
            std::atomic_ref<unsigned char>(*b).store(0);
        kiv::kernel_hooks.detach_listener(l->patcher, l);
    }
    disabled_change(-1);
}

kiv_class *listener_class()
{
    static kiv_class *cls = [] {
        kiv_class *c = class_new("outlet_error_listener", nullptr, kmeth(listener_free),
                                 sizeof(kiv_outlet_error_listener), nullptr, 0);
        if (c) {
            class_addmethod(c, kmeth(listener_dismissed), "errordismissed", 0);
            class_register(ksyms().nobox, c);
        }
        return c;
    }();
    return cls;
}

void raise_overflow(void *culprit)
{
    void *p = outlet_errorpatcher(culprit);
    unsigned char *b = kiv::kernel_hooks.outlets_disabled(p);
    // One report per patcher, whichever thread overflows first.
    if (!b || std::atomic_ref<unsigned char>(*b).exchange(1) != 0)
        return;
    disabled_change(1);
    auto *l = static_cast<kiv_outlet_error_listener *>(object_alloc(listener_class()));
    if (!l) {
        *b = 0;
        disabled_change(-1);
        return;
    }
    l->patcher = p;
    l->patcher_serial = object_serial(p);
    l->culprit = culprit;
    l->culprit_serial = object_serial(culprit);
    l->qelem = qelem_new(l, listener_report);
    kiv::kernel_hooks.attach_listener(p, l);
    qelem_set(static_cast<kiv_qelem *>(l->qelem));
}

// ---- the send frame ----

bool owner_proxied(void *owner)
{
    kiv_class *c = owner ? kobj_class(owner) : nullptr;
    return c && (std::atomic_ref<kiv_uint32>(c->c_flags).load(std::memory_order_relaxed) & kProxyInletFlag);
}

struct Frame {
    outlet_threadstate *ts;
    void *owner;
    long proxy_saved;
    bool proxied;
};

// The rare ends of a frame, kept out of line so the frame stays small.
__attribute__((noinline)) void frame_overflow(Frame &f);

__attribute__((noinline)) void leave_outermost_overflowed(outlet_threadstate *ts)
{
    void *culprit = ts->culprit;
    raise_overflow(culprit);
    ts->overflow = 0;
    ts->culprit = nullptr;
    disabled_change(-1);
}

// The thread's first send begins, or its last one ends.
inline void enter_outermost(outlet_threadstate *ts)
{
    if (ts->walks == 0)
        announce(ts);
}

inline void leave_outermost(outlet_threadstate *ts)
{
    if (ts->walks == 0)
        unannounce(ts);
    if (KIV_UNLIKELY(ts->overflow))
        leave_outermost_overflowed(ts);
}

inline void frame_leave(Frame &f)
{
    if (KIV_UNLIKELY(f.proxied) && f.proxy_saved)
        kiv::kernel_hooks.proxy_settlsinlet(f.owner, kiv_int32(f.proxy_saved));
    if (--f.ts->depth == 0)
        leave_outermost(f.ts);
}

// Steps 1 to 5 of a send; false when nothing may be delivered.
inline bool frame_enter(Frame &f, kiv_outlet *o, const char *here)
{
    outlet_threadstate *ts = threadstate();
    if (KIV_UNLIKELY(!ts))
        return false;
    f.ts = ts;
    f.owner = o->owner;
    if (KIV_UNLIKELY(g_disabled.load(std::memory_order_relaxed) != 0) && sends_cut(ts, f.owner))
        return false;
    f.proxied = owner_proxied(f.owner);
    f.proxy_saved = KIV_UNLIKELY(f.proxied) ? kiv::kernel_hooks.proxy_getinlet_reset(f.owner) : 0;
    if (ts->depth++ == 0)
        enter_outermost(ts);
    if (KIV_LIKELY(uint64_t(reinterpret_cast<uintptr_t>(here)) > ts->stacklimit))
        return true;
    frame_overflow(f);
    return false;
}

void frame_overflow(Frame &f)
{
    f.ts->culprit = f.owner;
    if (!f.ts->overflow) {
        f.ts->overflow = 1;
        disabled_change(1);
    }
    frame_leave(f);
}

inline bool stop_delivery(const Frame &f)
{
    return KIV_UNLIKELY(g_disabled.load(std::memory_order_relaxed) != 0) && sends_cut(f.ts, f.owner);
}

// Walks the live list; a removed record is skipped, and its successor link
// stays valid because it is not freed while this thread is inside a send or
// a walk (the caller's frame or WalkGuard).
template <class F>
inline void walk(kiv_outlet *o, const Frame *f, F &&call)
{
    kiv_dll *c = o->head.load(std::memory_order_acquire);
    while (c) {
        kiv_dll *next = c->next.load(std::memory_order_acquire);
        if (KIV_LIKELY(!c->dead.load(std::memory_order_acquire))) {
            call(c);
            if (f && stop_delivery(*f))
                break;
        }
        c = next;
    }
}

void monitor_notify(kiv_dll *c, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    void *m = nullptr;
    if (object_obex_lookup(c, osy().monitor, &m) == 0 && m)
        object_method_imp(m, osy().monitor, s, reinterpret_cast<void *>(intptr_t(ac)), av, nullptr, nullptr,
                          nullptr, nullptr, nullptr);
}

// The entry of an untyped send of s to a live receiver, or null.
kiv_messlist *plain_entry(void *r, kiv_symbol *s)
{
    kiv_messlist *m = object_mess(r, s);
    return m && m->m_sym == s && m->m_fun ? m : nullptr;
}

// The plain selectors, in the order of a connection's cache.
enum Plain { P_BANG, P_INT, P_FLOAT };

kiv_symbol *plain_symbol(int k)
{
    const OutSyms &y = osy();
    return k == P_BANG ? y.bang : k == P_INT ? y.int_ : y.float_;
}

// Fills of connections' caches, and their emptying when a connection is
// removed, one at a time: a cache never mixes the answers of two
// generations, and a removed connection's cache stays empty.
std::atomic<bool> g_fill_lock{false};

class FillLock {
public:
    FillLock()
    {
        while (g_fill_lock.exchange(true, std::memory_order_acquire))
            kiv::plat::thread_yield();
    }
    ~FillLock() { g_fill_lock.store(false, std::memory_order_release); }
    FillLock(const FillLock &) = delete;
    FillLock &operator=(const FillLock &) = delete;
};

// Asks the receiver of c again for its plain methods (its liveness first,
// by its serial) and caches them with the current generation. False when the
// receiver is gone.
bool plain_fill(kiv_dll *c)
{
    void *r = c->w1;
    const uint64_t gen = method_gen();
    if (!object_islive(r, c->serial))
        return false;
    kiv_method found[3];
    for (int i = 0; i < 3; i++) {
        kiv_messlist *m = plain_entry(r, plain_symbol(i));
        found[i] = m ? m->m_fun : nullptr;
    }
    FillLock lock;
    if (c->dead.load(std::memory_order_relaxed))
        return true; // removed meanwhile: its cache stays empty
    for (int i = 0; i < 3; i++)
        c->plain[i].store(found[i], std::memory_order_relaxed);
    c->gen.store(gen, std::memory_order_release);
    return true;
}

// The method a send of plain selector k through c calls, after the cache was
// found stale or empty for k. Null after the report when there is nothing to
// call.
__attribute__((noinline)) kiv_method plain_refill(kiv_dll *c, int k, bool typed)
{
    if (!plain_fill(c)) {
        error("bad receiver");
        return nullptr;
    }
    if (typed)
        return c->fn;
    kiv_method m = c->plain[k].load(std::memory_order_relaxed);
    if (!m)
        object_error(c->w1, "doesn't understand \"%s\"", plain_symbol(k)->name);
    return m;
}

// The method a send of plain selector k through c calls: the cached one
// while the method generation has not moved, else looked up again. typed: the
// outlet's type is the selector, so the method cached at connection time.
inline kiv_method plain_method(kiv_dll *c, int k, bool typed)
{
    if (KIV_LIKELY(c->gen.load(std::memory_order_acquire) == kiv_method_gen.load(std::memory_order_relaxed))) {
        kiv_method m = typed ? c->fn : c->plain[k].load(std::memory_order_relaxed);
        if (KIV_LIKELY(m != nullptr))
            return m;
    }
    return plain_refill(c, k, typed);
}

// The monitor of a send sees the selector and the value as atoms.
inline void notify_plain(kiv_dll *c)
{
    monitor_notify(c, osy().bang, 0, nullptr);
}

inline void notify_plain(kiv_dll *c, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    monitor_notify(c, osy().int_, 1, &a);
}

inline void notify_plain(kiv_dll *c, double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    monitor_notify(c, osy().float_, 1, &a);
}

// ---- the event probe's record ----

constexpr kiv_int32 kOutletProbeAtoms = 10; // atoms kept of a recorded message

// Keeps the message in the last-message area (its first atoms; flag 32 when
// some were left out) with the next serial, then tells the watcher. Under the
// outlet-message lock, so a watcher that clears itself first is never told.
// Telling it queues work, which takes the global section; a freed cord takes
// the message lock inside that section, so the section is taken first here.
__attribute__((noinline)) void probe_record(kiv_outlet *o, kiv_symbol *s, kiv_atom_long ac, const kiv_atom *av)
{
    critical_enter(nullptr);
    critical_enter(g_lastmsg_lock);
    void *w = o->lm_watcher.load(std::memory_order_relaxed);
    if (!w) {
        critical_exit(g_lastmsg_lock);
        critical_exit(nullptr);
        return;
    }
    const kiv_int32 n = kiv_int32(std::clamp<kiv_atom_long>(av ? ac : 0, 0, kOutletProbeAtoms));
    if (n > 1 && !o->lm_atoms)
        o->lm_atoms = static_cast<kiv_atom *>(sysmem_newptrclear(kOutletProbeAtoms * kiv_atom_long(sizeof(kiv_atom))));
    kiv_atom *dst = o->lm_atoms ? o->lm_atoms : &o->lm_atom;
    const kiv_int32 kept = n > 1 && !o->lm_atoms ? 1 : n;
    if (kept > 0)
        std::memcpy(dst, av, size_t(kept) * sizeof(kiv_atom));
    o->lm_sel = s;
    o->lm_count = kept;
    o->lm_serial++;
    o->lm_flags = ac > kept ? 32 : 0;
    object_method(w, osy().setdata);
    critical_exit(g_lastmsg_lock);
    critical_exit(nullptr);
}

inline bool probed(const kiv_outlet *o)
{
    return KIV_UNLIKELY(o->lm_watcher.load(std::memory_order_relaxed) != nullptr);
}

inline void probe_plain(kiv_outlet *o)
{
    probe_record(o, osy().bang, 0, nullptr);
}
inline void probe_plain(kiv_outlet *o, kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    probe_record(o, osy().int_, 1, &a);
}
inline void probe_plain(kiv_outlet *o, double v)
{
    kiv_atom a;
    atom_setfloat(&a, v);
    probe_record(o, osy().float_, 1, &a);
}

// Whether the outlet's sends may take the short way now: every connection's
// cache is current (filled when stale; a receiver that is gone keeps it
// stale), no monitor is attached, the owner is not proxied and sends are not
// disabled. The answer is kept with the generation it holds for.
bool outlet_validate(kiv_outlet *o)
{
    const uint64_t gen = method_gen();
    bool ok = g_disabled.load() == 0 && !owner_proxied(o->owner);
    for (kiv_dll *c = o->head.load(std::memory_order_acquire); c && ok; c = c->next.load(std::memory_order_acquire))
        if (!c->dead.load(std::memory_order_acquire) && c->gen.load(std::memory_order_acquire) != gen)
            ok = plain_fill(c) && c->gen.load(std::memory_order_acquire) == gen;
    FillLock lock;
    if (ok && o->monitors == 0 && !o->lm_watcher.load(std::memory_order_acquire) && method_gen() == gen) {
        kiv_dll *only = o->head.load(std::memory_order_acquire);
        while (only && only->dead.load(std::memory_order_acquire))
            only = only->next.load(std::memory_order_acquire);
        for (kiv_dll *c = only ? only->next.load(std::memory_order_acquire) : nullptr; c && only;
             c = c->next.load(std::memory_order_acquire))
            if (!c->dead.load(std::memory_order_acquire))
                only = nullptr;
        o->only_receiver.store(only ? only->w1 : nullptr, std::memory_order_relaxed);
        for (int k = 0; k < 3; k++)
            o->only_method[k].store(!only ? nullptr
                                    : o->plain_type == k + 1 ? only->fn
                                                             : only->plain[k].load(std::memory_order_relaxed),
                                    std::memory_order_relaxed);
        const uint64_t count = (o->fit.load(std::memory_order_relaxed) + 1) & 0xFFFF;
        o->fit.store(gen << 16 | count, std::memory_order_release);
        return true;
    }
    return false;
}

// Makes an outlet's sends take the long way until it is found fit again
// (the caller may hold the fill lock: then unlocked).
inline void outlet_unfit(kiv_outlet *o)
{
    o->fit.store(o->fit.load(std::memory_order_relaxed) & 0xFFFF, std::memory_order_release);
}

void outlet_invalidate(kiv_outlet *o)
{
    FillLock lock;
    outlet_unfit(o);
}

inline bool fit_now(uint64_t fit)
{
    return fit >> 16 == kiv_method_gen.load(std::memory_order_relaxed);
}

inline bool outlet_fast(const kiv_outlet *o)
{
    return fit_now(o->fit.load(std::memory_order_acquire));
}

// A bang, int or float to the connections from c on, the long way: a removed
// one is passed over, a stale cache filled again, a monitor told, and the
// delivery stopped when the thread's sends are cut.
template <int K, class Fn, class... V>
__attribute__((noinline)) void deliver_plain_slow(kiv_outlet *o, outlet_threadstate *ts, kiv_dll *c, V... v)
{
    const bool typed = o->plain_type == K + 1;
    while (c) {
        kiv_dll *next = c->next.load(std::memory_order_acquire);
        if (!c->dead.load(std::memory_order_acquire)) {
            if (kiv_method m = plain_method(c, K, typed)) {
                if (c->flags & 1)
                    notify_plain(c, v...);
                fn_as<Fn>(m)(c->w1, v...);
            }
            if (g_disabled.load(std::memory_order_relaxed) != 0 && sends_cut(ts, o->owner))
                return;
        }
        c = next;
    }
}

// A bang, int or float to the connections from c on, of an outlet found fit:
// each connection's cached method is called as it stands; when anything
// changed during a call (the outlet or a method list), the rest goes the long
// way.
template <int K, class Fn, class... V>
__attribute__((noinline)) void deliver_plain_list(kiv_outlet *o, outlet_threadstate *ts, kiv_dll *c, V... v)
{
    const bool typed = o->plain_type == K + 1;
    while (c) {
        kiv_dll *next = c->next.load(std::memory_order_acquire);
        kiv_method m = typed ? c->fn : c->plain[K].load(std::memory_order_relaxed);
        if (KIV_UNLIKELY(!m)) {
            deliver_plain_slow<K, Fn>(o, ts, c, v...);
            return;
        }
        fn_as<Fn>(m)(c->w1, v...);
        if (!next)
            return;
        if (KIV_UNLIKELY(!outlet_fast(o))) {
            deliver_plain_slow<K, Fn>(o, ts, next, v...);
            return;
        }
        c = next;
    }
}

// Delivery through an outlet found fit (fit as read). One connection is
// called straight from what the outlet keeps, so the way from object to
// object goes through the outlet alone (fit unchanged after reading them
// means they still belong together); anything else goes through the list.
template <int K, class Fn, class... V>
inline void deliver_fit(kiv_outlet *o, outlet_threadstate *ts, uint64_t fit, V... v)
{
    void *r = o->only_receiver.load(std::memory_order_relaxed);
    kiv_method m = o->only_method[K].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (KIV_UNLIKELY(!r || !m || o->fit.load(std::memory_order_relaxed) != fit)) {
        deliver_plain_list<K, Fn>(o, ts, o->head.load(std::memory_order_acquire), v...);
        return;
    }
    fn_as<Fn>(m)(r, v...);
}

// A bang, int or float as a thread's outermost send, or whenever the short
// way is closed (an outlet not found fit, the stack limit reached).
template <int K, class Fn, class... V>
__attribute__((noinline)) void *send_plain_framed(kiv_outlet *o, const char *here, V... v)
{
    outlet_threadstate *ts = threadstate();
    const uint64_t fit = o->fit.load(std::memory_order_acquire);
    if (KIV_LIKELY(ts && fit_now(fit) && uint64_t(reinterpret_cast<uintptr_t>(here)) > ts->stacklimit)) {
        // An outlet found fit has no proxied owner and sends are enabled: the
        // frame is the depth and the thread's place alone.
        if (ts->depth++ == 0)
            enter_outermost(ts);
        deliver_fit<K, Fn>(o, ts, fit, v...);
        if (--ts->depth == 0)
            leave_outermost(ts);
        return reinterpret_cast<void *>(1);
    }
    Frame f;
    if (!frame_enter(f, o, here))
        return nullptr;
    if (probed(o))
        probe_plain(o, v...);
    if (outlet_fast(o) || outlet_validate(o))
        deliver_plain_list<K, Fn>(o, f.ts, o->head.load(std::memory_order_acquire), v...);
    else
        deliver_plain_slow<K, Fn>(o, f.ts, o->head.load(std::memory_order_acquire), v...);
    frame_leave(f);
    return reinterpret_cast<void *>(1);
}

// The send of a bang, int or float; here is the sender's own stack frame. A
// send made inside another send of the thread, through an outlet found fit,
// needs no frame of its own: the outermost send keeps the depth and the
// thread's place, the stack is checked here, and nothing that the frame
// restores can have changed (a proxied owner or disabled sends make an outlet
// unfit). After its delivery nothing is left to do.
template <int K, class Fn, class... V>
inline void *send_plain(void *x, const char *here, V... v)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (KIV_UNLIKELY(!o))
        return nullptr;
    outlet_threadstate *ts = t_state;
    const uint64_t fit = o->fit.load(std::memory_order_acquire);
    if (KIV_UNLIKELY(ts->depth == 0 || !fit_now(fit) ||
                     uint64_t(reinterpret_cast<uintptr_t>(here)) <= ts->stacklimit))
        return send_plain_framed<K, Fn>(o, here, v...);
    deliver_fit<K, Fn>(o, ts, fit, v...);
    return reinterpret_cast<void *>(1);
}

// ---- records ----

void dll_free(kiv_dll *c)
{
    if (c->dead.load())
        return;
    kiv_dll *n = c->next.load(), *p = c->prev.load();
    if (n && n->prev.load() == c)
        n->prev.store(p);
    if (p && p->next.load() == c)
        p->next.store(n);
}

kiv_dll *dll_new(kiv_dll *next)
{
    auto *c = static_cast<kiv_dll *>(object_alloc(dll_class()));
    if (!c)
        return nullptr;
    c->next.store(next);
    c->prev.store(nullptr);
    if (next)
        next->prev.store(c);
    return c;
}

void *outlet_m_bang(void *o) { return outlet_bang(o); }
void *outlet_m_int(void *o, kiv_atom_long n) { return outlet_int(o, n); }
void *outlet_m_float(void *o, double f) { return outlet_float(o, f); }
void *outlet_m_list(void *o, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    return outlet_list(o, s, short(ac), av);
}
void *outlet_m_anything(void *o, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    return outlet_anything(o, s, short(ac), av);
}

void outlet_free(kiv_outlet *o)
{
    WalkGuard batch; // the removed connections are freed together, when it ends
    outlet_lock(o->owner);
    while (kiv_dll *h = o->head.load()) {
        outlet_rm(o, h->w1);
        if (o->head.load() == h) // not removable: drop it
            o->head.store(h->next.load());
    }
    outlet_unlock(o->owner);
    forget_retired_outlet(o);
    if (auto *owner = static_cast<kiv_object *>(o->owner)) {
        bool found = false;
        if (owner->o_outlet == o) {
            owner->o_outlet = o->next;
            found = true;
        } else {
            for (kiv_outlet *p = owner->o_outlet; p; p = p->next) {
                if (p->next == o) {
                    p->next = o->next;
                    found = true;
                    break;
                }
            }
        }
        if (!found)
            post_bug("outlet: %s: didn't find it", object_classname(owner)->name);
    }
    if (o->lm_atoms)
        sysmem_freeptr(o->lm_atoms);
}

// An outlet's type, and the same as a plain selector (fresh: a new record,
// zeroed, so already unfit).
void set_type(kiv_outlet *o, kiv_symbol *type, bool fresh = false)
{
    const OutSyms &y = osy();
    if (!fresh)
        outlet_invalidate(o);
    o->type = type;
    o->plain_type = type == y.bang ? 1 : type == y.int_ ? 2 : type == y.float_ ? 3 : 0;
}

kiv_outlet *make_outlet(void *owner, kiv_symbol *type)
{
    auto *o = static_cast<kiv_outlet *>(object_alloc(outlet_class()));
    if (!o)
        return nullptr;
    o->owner = owner;
    set_type(o, type, true);
    return o;
}

// The chain of a live owner that can hold outlets, or null.
kiv_object *chain_owner(void *owner)
{
    if (!owner || !objlive_valid(owner) || is_tiny(owner))
        return nullptr;
    return static_cast<kiv_object *>(owner);
}

// zgetfn(r, s) of a valid receiver r. On the main thread (main) "checkin"
// and the plain types (which: 0, then the outlet's plain_type) are asked once
// per class while no method changes; any other selector is asked each time.
[[gnu::always_inline]] inline kiv_method receiver_fn(void *r, kiv_symbol *s, unsigned which, bool main)
{
    static MethodMemoOf<8> main_memos[4];
    if (which >= 4 || !main)
        return zgetfn(r, s);
    return main_memos[which].find_valid(r, s);
}

inline unsigned typed_slot(const kiv_outlet *o)
{
    return o->plain_type ? o->plain_type : 4;
}

// typed, when given: the receiver's method of the outlet's type, when the
// check found one by it (what egetfn would answer). main: this is the main thread.
// untouched, when given, is set when the connection is allowed without a
// "checkin" having run (a typed inlet record's own runs nothing): the
// receiver is then still valid, as checked here.
int checkconnect(kiv_outlet *o, void *r, bool report, kiv_method *typed = nullptr, bool main = false,
                 bool *untouched = nullptr)
{
    const OutSyms &s = osy();
    if (untouched)
        *untouched = false;
    if (!r || !objlive_valid(r))
        return 1;
    for (kiv_dll *c = o->head.load(); c; c = c->next.load()) {
        if (c->w1 == r) {
            if (report)
                object_warn(r, "outlet_add: already in table");
            return 1;
        }
    }
    if (untouched)
        *untouched = true;
    if (!o->type)
        return 0;
    if (kiv_method ck = receiver_fn(r, s.checkin, 0, main)) {
        // (a typed inlet record's own "checkin" runs nothing: r stays valid)
        const int plain = kobj_class(r) == inlet_class() ? inlet_checkin_plain(r, ck, o->type) : -1;
        if (untouched && plain < 0)
            *untouched = false;
        intptr_t answer = plain >= 0 ? plain
                                     : reinterpret_cast<intptr_t>(fn_as<void *(*)(void *, kiv_symbol *)>(ck)(r, o->type));
        if (answer == 0)
            return 0;
        if (report) {
            void *rc = is_inlet_record(r) ? static_cast<kiv_inlet *>(r)->i_owner : r;
            object_error(o->owner, "can't connect (%s) to (%s)", object_classname(o->owner)->name,
                         object_classname(rc)->name);
            object_error(o->owner, "(doesn't match \"%s\")", o->type->name);
        }
        return 1;
    }
    if (kiv_method m = receiver_fn(r, o->type, typed_slot(o), main)) {
        if (typed)
            *typed = m;
        return 0;
    }
    if (zgetfn(r, s.anything))
        return 0;
    if ((o->type == s.int_ || o->type == s.float_ || o->type == s.list) &&
        (zgetfn(r, s.int_) || zgetfn(r, s.float_)))
        return 0;
    return 1;
}

kiv_dll *find_connection(kiv_outlet *o, void *r)
{
    for (kiv_dll *c = o->head.load(); c; c = c->next.load())
        if (c->w1 == r)
            return c;
    return nullptr;
}

} // namespace

// ---- classes ----

kiv_class *outlet_class()
{
    static kiv_class *cls = [] {
        kiv_class *c = class_new("outlet", nullptr, kmeth(outlet_free), sizeof(kiv_outlet), nullptr, 0);
        if (!c)
            return c;
        c->c_tiny = 1;
        class_addmethod(c, kmeth(outlet_m_bang), "bang", 0);
        class_addmethod(c, kmeth(outlet_m_int), "int", KIV_A_LONG, 0);
        class_addmethod(c, kmeth(outlet_m_float), "float", KIV_A_FLOAT, 0);
        class_addmethod(c, kmeth(outlet_m_list), "list", KIV_A_GIMME, 0);
        class_addmethod(c, kmeth(outlet_m_anything), "anything", KIV_A_GIMME, 0);
        class_register(ksyms().nobox, c);
        return c;
    }();
    return cls;
}

kiv_class *dll_class()
{
    static kiv_class *cls = [] {
        kiv_class *c = class_new("dll", nullptr, kmeth(dll_free), sizeof(kiv_dll), nullptr, 0);
        if (c)
            class_register(ksyms().nobox, c);
        return c;
    }();
    return cls;
}

bool is_outlet_record(void *x)
{
    return x && objlive_valid(x) && kobj_class(x) == outlet_class();
}

// Connections change under the lock of the owner's scheduler.
kiv_critical connection_lock(void *owner)
{
    return static_cast<kiv_critical>(scheduler_getlock(scheduler_fromobject(owner)));
}

void outlet_lock(void *owner)
{
    critical_enter(connection_lock(owner));
}

void outlet_unlock(void *owner)
{
    critical_exit(connection_lock(owner));
}

// ---- creation and lookup ----

extern "C" KIV_EXPORT void *outlet_new(void *owner, const char *name)
{
    kiv_outlet *o = make_outlet(owner, name ? gensym(name) : nullptr);
    if (!o)
        return nullptr;
    if (kiv_object *ob = chain_owner(owner)) {
        o->next = ob->o_outlet;
        ob->o_outlet = o;
    }
    return o;
}

extern "C" KIV_EXPORT void *bangout(void *owner) { return outlet_new(owner, "bang"); }
extern "C" KIV_EXPORT void *intout(void *owner) { return outlet_new(owner, "int"); }
extern "C" KIV_EXPORT void *floatout(void *owner) { return outlet_new(owner, "float"); }
extern "C" KIV_EXPORT void *listout(void *owner) { return outlet_new(owner, "list"); }

namespace {

void *insert_after(kiv_object *ob, kiv_outlet *o, void *previous)
{
    if (!o || !ob)
        return o;
    auto *prev = static_cast<kiv_outlet *>(previous);
    if (!prev) {
        o->next = ob->o_outlet;
        ob->o_outlet = o;
    } else {
        o->next = prev->next;
        prev->next = o;
    }
    return o;
}

} // namespace

extern "C" KIV_EXPORT void *outlet_insert_after(void *owner, kiv_symbol *, kiv_symbol *type, void *previous)
{
    kiv_outlet *o = make_outlet(owner, type);
    return o ? insert_after(chain_owner(owner), o, previous) : nullptr;
}

void *outlet_insert_after_live(void *owner, kiv_symbol *type, void *previous)
{
    return insert_after(static_cast<kiv_object *>(owner), make_outlet(owner, type), previous);
}

extern "C" KIV_EXPORT void *outlet_append(void *owner, kiv_symbol *ignored, kiv_symbol *type)
{
    kiv_object *ob = chain_owner(owner);
    kiv_outlet *last = ob ? ob->o_outlet : nullptr;
    while (last && last->next)
        last = last->next;
    return outlet_insert_after(owner, ignored, type, last);
}

extern "C" KIV_EXPORT void *outlet_nth(void *owner, kiv_atom_long n)
{
    kiv_object *ob = chain_owner(owner);
    if (!ob || n < 0)
        return nullptr;
    kiv_outlet *o = ob->o_outlet;
    while (o && n-- > 0)
        o = o->next;
    return o;
}

extern "C" KIV_EXPORT kiv_atom_long outlet_count(void *owner)
{
    kiv_object *ob = chain_owner(owner);
    kiv_atom_long n = 0;
    for (kiv_outlet *o = ob ? ob->o_outlet : nullptr; o; o = o->next)
        n++;
    return n;
}

extern "C" KIV_EXPORT void outlet_delete(void *outlet)
{
    if (!is_outlet_record(outlet))
        return;
    void *owner = static_cast<kiv_outlet *>(outlet)->owner;
    void *p = nullptr, *b = nullptr;
    if (owner && objlive_valid(owner) && !is_tiny(owner) && object_obex_lookup(owner, osy().patcher, &p) == 0 &&
        p && object_obex_lookup(owner, osy().box, &b) == 0 && b)
        object_method_imp(p, osy().freelines, b, nullptr, outlet, nullptr, nullptr, nullptr, nullptr, nullptr);
    freeobject(outlet);
}

extern "C" KIV_EXPORT kiv_symbol *outlet_type(void *outlet)
{
    return outlet ? static_cast<kiv_outlet *>(outlet)->type : nullptr;
}

extern "C" KIV_EXPORT void *outlet_owner(void *outlet)
{
    return outlet ? static_cast<kiv_outlet *>(outlet)->owner : nullptr;
}

// ---- sending ----

namespace {
// One send inside its frame; here is the sender's own stack frame, for the
// depth check. Null when the send is refused, else 1.
template <class Body>
void *framed_send(kiv_outlet *o, const char *here, Body &&body)
{
    Frame f;
    if (!frame_enter(f, o, here))
        return nullptr;
    body(f);
    frame_leave(f);
    return reinterpret_cast<void *>(1);
}

// Every live connection of o handed to call, inside one send's frame.
template <class Call>
void *framed_walk(kiv_outlet *o, const char *here, Call &&call)
{
    return framed_send(o, here, [&](const Frame &f) { walk(o, &f, call); });
}

} // namespace

// The sender's own place on the stack, for the depth check: the stack
// pointer itself where it can be read without a frame pointer.
inline const char *stack_here()
{
#if defined(__x86_64__)
    const char *sp;
    asm volatile("mov %%rsp, %0" : "=r"(sp));
    return sp;
#else
    return static_cast<const char *>(__builtin_frame_address(0));
#endif
}

#define KIV_SEND_HERE stack_here()

extern "C" KIV_EXPORT void *outlet_bang(void *x)
{
    return send_plain<P_BANG, fn0>(x, KIV_SEND_HERE);
}

extern "C" KIV_EXPORT void *outlet_int(void *x, kiv_atom_long n)
{
    return send_plain<P_INT, fnl>(x, KIV_SEND_HERE, n);
}

extern "C" KIV_EXPORT void *outlet_float(void *x, double v)
{
    return send_plain<P_FLOAT, fnf>(x, KIV_SEND_HERE, v);
}

extern "C" KIV_EXPORT void *outlet_list(void *x, kiv_symbol *, short ac, kiv_atom *av)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return nullptr;
    kiv_symbol *s = osy().list;
    if (probed(o))
        probe_record(o, s, ac, av);
    return framed_walk(o, KIV_SEND_HERE, [&](kiv_dll *c) {
        if ((c->flags & 1) && ac > 0)
            monitor_notify(c, s, ac, av);
        stdlist(c->w1, s, ac, av);
    });
}

extern "C" KIV_EXPORT void *outlet_list_sized(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    if (ac <= 32767)
        return outlet_list(x, s, short(ac < 0 ? 0 : ac), av);
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !av)
        return nullptr;
    kiv_symbol *list = osy().list;
    if (probed(o))
        probe_record(o, list, ac, av);
    // beyond a 16-bit count: every receiver's "list" method with all of it
    return framed_walk(o, KIV_SEND_HERE, [&](kiv_dll *c) {
        if (c->flags & 1)
            monitor_notify(c, list, ac, av);
        typedmess(c->w1, list, ac, av);
    });
}

extern "C" KIV_EXPORT void *outlet_anything(void *x, kiv_symbol *s, short ac, kiv_atom *av)
{
    if (s == osy().list)
        return outlet_list(x, s, ac, av);
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !s)
        return nullptr;
    if (probed(o))
        probe_record(o, s, ac, av);
    return framed_walk(o, KIV_SEND_HERE, [&](kiv_dll *c) {
        if (kiv_messlist *m = typedmess_imp(c->w1, s, 0)) {
            if (c->flags & 1)
                monitor_notify(c, s, ac, av);
            typedmess_fun(c->w1, m, s, ac, av);
        }
    });
}

extern "C" KIV_EXPORT void *outlet_sendmessage(void *x, kiv_symbol *s)
{
    return outlet_anything(x, s, 0, nullptr);
}

extern "C" KIV_EXPORT void *outlet_atoms(void *x, short ac, kiv_atom *av)
{
    if (!x || ac <= 0 || !av)
        return nullptr;
    const kiv_atom &a = av[0];
    if (ac == 1) {
        switch (a.type) {
        case KIV_A_LONG: return outlet_int(x, a.w.l);
        case KIV_A_FLOAT: return outlet_float(x, a.w.f);
        case KIV_A_SYM: return outlet_anything(x, a.w.s, 0, nullptr);
        default: return nullptr;
        }
    }
    if (a.type == KIV_A_LONG || a.type == KIV_A_FLOAT)
        return outlet_list(x, osy().list, ac, av);
    if (a.type == KIV_A_SYM)
        return outlet_anything(x, a.w.s, short(ac - 1), av + 1);
    return nullptr;
}

extern "C" KIV_EXPORT void *outlet_msg(void *x, kiv_symbol *classname, kiv_symbol *selector, void *a, void *b)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return nullptr;
    WalkGuard guard;
    if (!guard.ok())
        return nullptr;
    walk(o, nullptr, [&](kiv_dll *c) {
        if (!is_inlet_record(c->w1))
            return;
        void *d = static_cast<kiv_inlet *>(c->w1)->i_dest;
        if (d && object_classname(d) == classname)
            object_method_imp(d, selector, a, b, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    });
    return reinterpret_cast<void *>(1);
}

extern "C" KIV_EXPORT void stdlist(void *x, kiv_symbol *s, short ac, kiv_atom *av)
{
    if (ac <= 0 || !av || !x)
        return;
    const OutSyms &sy = osy();
    if (!s)
        s = sy.list;
    kiv_class *c = objlive_class(x);
    if (!c) {
        error("bad receiver");
        return;
    }
    if (c->c_tiny) {
        fn_as<fngimme>(getfn(x, sy.list))(x, s, ac, av);
        return;
    }
    if (kiv_method m = zgetfn(x, sy.list)) {
        fn_as<fngimme>(m)(x, s, ac, av);
        return;
    }
    kiv_inlet *r = static_cast<kiv_object *>(x)->o_inlet;
    if (r && !is_inlet_record(r))
        r = nullptr; // the obex placeholder
    for (short i = 1; i < ac && r; i++, r = r->i_next) {
        if (av[i].type == KIV_A_LONG)
            inlet_deliver_int(r, av[i].w.l);
        else if (av[i].type == KIV_A_FLOAT)
            inlet_deliver_float(r, av[i].w.f);
    }
    if (av[0].type == KIV_A_LONG)
        fn_as<fnl>(getfn(x, sy.int_))(x, av[0].w.l);
    else if (av[0].type == KIV_A_FLOAT)
        fn_as<fnf>(getfn(x, sy.float_))(x, av[0].w.f);
}

// ---- grab ----

extern "C" KIV_EXPORT void *outlet_grab(void *x, void *first, kiv_symbol *s, short ac, kiv_atom *av)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !s)
        return nullptr;
    return framed_walk(o, KIV_SEND_HERE, [&](kiv_dll *c) {
        void *target = c->w1;
        if (is_inlet_record(target))
            target = static_cast<kiv_inlet *>(target)->i_owner;
        if (!target || !objlive_valid(target) || is_tiny(target)) {
            error("grab: can only connect to leftmost inlet");
            return;
        }
        constexpr int kMax = 64;
        struct Saved {
            kiv_outlet *out;
            kiv_dll *head;
            kiv_symbol *type;
        } saved[kMax];
        int n = 0;
        auto *g = static_cast<kiv_outlet *>(first);
        for (kiv_outlet *t = static_cast<kiv_object *>(target)->o_outlet; t && g && g != o && n < kMax;
             t = t->next, g = g->next) {
            saved[n++] = {t, t->head.load(), t->type};
            outlet_invalidate(t);
            t->head.store(g->head.load());
            set_type(t, g->type);
        }
        if (kiv_messlist *m = typedmess_imp(target, s, 0))
            typedmess_fun(target, m, s, ac, av);
        for (int i = 0; i < n; i++) {
            outlet_invalidate(saved[i].out);
            saved[i].out->head.store(saved[i].head);
            set_type(saved[i].out, saved[i].type);
        }
    });
}

extern "C" KIV_EXPORT void *outlet_grab_all(void *x, void *first, kiv_symbol *s, short ac, kiv_atom *av)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !s)
        return nullptr;
    return framed_walk(o, KIV_SEND_HERE, [&](kiv_dll *c) {
        if (is_outlet_record(c->w1))
            outlet_grab(c->w1, first, s, ac, av);
    });
}

// ---- connections ----

extern "C" KIV_EXPORT int outlet_add(void *x, void *receiver)
{
    auto *o = static_cast<kiv_outlet *>(x);
    return o ? outlet_add_under(o, receiver, connection_lock(o->owner)) : 1;
}

namespace {
// objlive_serial and then objlive_mark_receiver of a receiver, a slot
// block's state word read once for both.
uint64_t serial_marking_receiver(void *x)
{
    std::atomic<uint64_t> *st;
    if (!kiv::slab::state_at(x, &st)) {
        const uint64_t serial = objlive_serial_outside(x);
        objlive_mark_receiver(x);
        return serial;
    }
    uint64_t m = st->load(std::memory_order_acquire);
    const uint64_t serial = m >= 2 ? m >> 1 : 0;
    while (m >= 2 && !(m & 1) && !st->compare_exchange_weak(m, m | 1, std::memory_order_acq_rel)) {
    }
    return serial;
}
} // namespace

int outlet_add_under(kiv_outlet *o, void *receiver, kiv_critical lock, bool *ordered, bool *untouched_out)
{
    if (ordered)
        *ordered = false;
    if (untouched_out)
        *untouched_out = false;
    critical_enter(lock);
    kiv_method typed = nullptr;
    const bool main = systhread_ismainthread() != 0;
    bool untouched = false; // nothing ran since the receiver was found valid
    if (checkconnect(o, receiver, true, &typed, main, &untouched)) {
        critical_exit(lock);
        return 1;
    }
    kiv_dll *c = dll_new(o->head.load());
    if (!c) {
        critical_exit(lock);
        return 1;
    }
    c->w1 = receiver;
    // (egetfn of a receiver still valid after its "checkin")
    kiv_method found = typed || !o->type || !(untouched || objlive_valid(receiver))
                           ? nullptr
                           : receiver_fn(receiver, o->type, typed_slot(o), main);
    c->fn = !o->type ? nullptr : typed ? typed : found ? found : egetfn(receiver, o->type);
    c->flags = 0;
    c->serial = serial_marking_receiver(receiver);
    // (the plain methods are cached by the first send: the outlet is made unfit here)
    outlet_invalidate(o);
    o->head.store(c, std::memory_order_release);
    if (untouched ? kobj_class(receiver) == inlet_class() : is_inlet_record(receiver))
        inlet_feeding_add(receiver, c, o);
    if (ordered)
        *ordered = !c->next.load() && outlet_no_sends();
    if (untouched_out)
        *untouched_out = untouched;
    critical_exit(lock);
    return 0;
}

extern "C" KIV_EXPORT int outlet_canadd(void *x, void *receiver)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return 0;
    outlet_lock(o->owner);
    int refused = checkconnect(o, receiver, false);
    outlet_unlock(o->owner);
    return refused ? 0 : 1;
}

extern "C" KIV_EXPORT void outlet_rm(void *x, void *receiver)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return;
    outlet_lock(o->owner);
    kiv_dll *c = find_connection(o, receiver);
    if (!c) {
        outlet_unlock(o->owner);
        post_bug("outlet_rm: wasn't in table");
        return;
    }
    if (is_inlet_record(receiver))
        inlet_feeding_remove(receiver, c, o);
    kiv_dll *p = c->prev.load(), *n = c->next.load();
    if (p)
        p->next.store(n);
    else
        o->head.store(n);
    if (n)
        n->prev.store(p);
    {
        FillLock lock;
        c->dead.store(1);
        c->gen.store(0, std::memory_order_relaxed);
        outlet_unfit(o);
        if (c->flags & 1)
            o->monitors--;
    }
    retire(c, o);
    outlet_unlock(o->owner);
    if (!inside_walk(t_state))
        reclaim();
}

extern "C" KIV_EXPORT int outlet_isconnectedto(void *x, void *object)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !object)
        return 0;
    int found = 0;
    WalkGuard guard;
    walk(o, nullptr, [&](kiv_dll *c) {
        if (c->w1 == object || (is_inlet_record(c->w1) && static_cast<kiv_inlet *>(c->w1)->i_owner == object))
            found = 1;
    });
    return found;
}

extern "C" KIV_EXPORT void outlet_notify(void *x)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !o->owner)
        return;
    if (kiv_method m = zgetfn(o->owner, osy().userconnect))
        fn_as<void *(*)(void *, void *)>(m)(o->owner, o);
}

// ---- monitors ----

namespace {
// A connection's flags; the outlet counts its connections with a monitor,
// whose sends go the long way.
void set_connection_flags(kiv_outlet *o, kiv_dll *c, kiv_uint32 flags)
{
    FillLock lock;
    o->monitors = uint16_t(o->monitors + (flags & 1) - (c->flags & 1));
    c->flags = flags;
    outlet_unfit(o);
}

// change applied to the connection to receiver under the owner's lock; an
// error when there is none.
template <class Change>
kiv_err change_connection(void *x, void *receiver, kiv_symbol *key, Change change)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !key)
        return KIV_ERR_INVALID_PTR;
    outlet_lock(o->owner);
    kiv_dll *c = find_connection(o, receiver);
    kiv_err err = c ? change(c) : KIV_ERR_GENERIC;
    outlet_unlock(o->owner);
    return err;
}
} // namespace

extern "C" KIV_EXPORT kiv_err outlet_addmonitor(void *x, void *monitor, void *receiver, kiv_symbol *key,
                                                kiv_int32 flags)
{
    return change_connection(x, receiver, key, [&](kiv_dll *c) {
        set_connection_flags(static_cast<kiv_outlet *>(x), c, kiv_uint32(flags));
        object_obex_chuck(c, key);
        return object_obex_storeflags(c, key, monitor, 1);
    });
}

extern "C" KIV_EXPORT kiv_err outlet_removemonitor(void *x, void *receiver, kiv_symbol *key, kiv_int32 mask)
{
    return change_connection(x, receiver, key, [&](kiv_dll *c) {
        set_connection_flags(static_cast<kiv_outlet *>(x), c, c->flags & ~kiv_uint32(mask));
        return object_obex_chuck(c, key);
    });
}

extern "C" KIV_EXPORT int outlet_getlastmessage(void *x, kiv_symbol **s, kiv_atom_long *count, kiv_atom **atoms,
                                                kiv_uint32 *serial)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return 0;
    critical_enter(g_lastmsg_lock);
    kiv_int32 n = o->lm_count;
    const kiv_atom *src = n == 1 && !o->lm_atoms ? &o->lm_atom : o->lm_atoms;
    if (s)
        *s = o->lm_sel;
    if (serial)
        *serial = o->lm_serial;
    if (count && atoms) {
        if (*count > 0 && *atoms) {
            kiv_atom_long k = *count < n ? *count : n;
            if (src && k > 0)
                std::memcpy(*atoms, src, size_t(k) * sizeof(kiv_atom));
            *count = k;
        } else if (n > 0 && src) {
            *atoms = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
            if (*atoms)
                std::memcpy(*atoms, src, size_t(n) * sizeof(kiv_atom));
            *count = *atoms ? n : 0;
        } else {
            *count = 0;
        }
    }
    int has = o->lm_sel != nullptr;
    critical_exit(g_lastmsg_lock);
    return has;
}

void outlet_setwatcher(void *x, void *watcher, bool on)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o || !watcher)
        return;
    critical_enter(g_lastmsg_lock);
    if (on)
        o->lm_watcher.store(watcher, std::memory_order_release);
    else if (o->lm_watcher.load(std::memory_order_relaxed) == watcher)
        o->lm_watcher.store(nullptr, std::memory_order_release);
    critical_exit(g_lastmsg_lock);
    outlet_invalidate(o);
}

int outlet_probe_copy(void *x, kiv_uint32 after, kiv_symbol **s, kiv_atom_long *count, kiv_atom **atoms,
                      kiv_uint32 *serial, kiv_uint32 *flags)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return -1;
    critical_enter(g_lastmsg_lock);
    int r = -1;
    if (o->lm_serial > after) {
        if (flags)
            *flags = o->lm_flags;
        r = outlet_getlastmessage(o, s, count, atoms, serial);
    }
    critical_exit(g_lastmsg_lock);
    return r;
}

kiv_uint32 outlet_probe_serial(void *x)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return 0;
    critical_enter(g_lastmsg_lock);
    const kiv_uint32 n = o->lm_serial;
    critical_exit(g_lastmsg_lock);
    return n;
}

// ---- the stack guard ----

extern "C" KIV_EXPORT void *outlet_errorpatcher(void *x)
{
    if (void *p = toppatcher(x))
        return p;
    if (!objlive_valid(x) || is_tiny(x))
        return nullptr;
    kiv_outlet *first = static_cast<kiv_object *>(x)->o_outlet;
    kiv_dll *c = first ? first->head.load() : nullptr;
    if (!c)
        return nullptr;
    void *r = c->w1;
    if (is_inlet_record(r))
        r = static_cast<kiv_inlet *>(r)->i_owner;
    else if (is_outlet_record(r))
        r = static_cast<kiv_outlet *>(r)->owner;
    return toppatcher(r);
}

extern "C" KIV_EXPORT kiv_int32 outlet_disabledcount(void)
{
    return g_disabled.load();
}

extern "C" KIV_EXPORT kiv_atom_long outlet_retired_count(void *x)
{
    auto *o = static_cast<kiv_outlet *>(x);
    if (!o)
        return 0;
    std::lock_guard<std::mutex> g(g_retired_lock);
    kiv_atom_long n = 0;
    for (kiv_dll *r = g_retired; r; r = retired_next(r))
        n += retired_outlet(r) == o;
    return n;
}

kiv_err outlet_init()
{
    if (!g_lastmsg_lock)
        critical_new(&g_lastmsg_lock);
    kiv_systhread_set_exit_hook(free_threadstate);
    if (!g_state_key_made)
        g_state_key_made = kiv::plat::tls_create(&g_state_key, threadstate_ended);
#if !defined(__SANITIZE_THREAD__)
    // (The thread sanitizer cannot see the system's barrier; there every
    // thread fences on entering instead.)
    static const bool barrier = kiv::plat::membarrier_register();
    g_process_barrier = barrier;
#endif
    if (!outlet_class() || !dll_class() || !listener_class())
        return KIV_ERR_GENERIC;
    return 0;
}
