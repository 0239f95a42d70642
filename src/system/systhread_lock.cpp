// Critical sections, mutexes, reader-writer locks and condition variables.
//
// All sections and mutexes are recursive. The global section is constant-initialised,
// so it exists before any constructor runs and is never freed.
#include <kiv/kiv_systhread.h>

#include "platform/kiv_platform.h"
#include "system/critical_guard.h"
#include "system/quick_lock.h"

#include <atomic>
#include <new>

// Puts sections, mutexes, reader-writer locks and conditions over the platform's primitives, with
// one special lock, the global section, built on an atomic word. That word holds the owner's
// thread id plus a waiters bit; g_global.depth counts the owner's further holds, and
// t_global_depth counts how often this thread entered it as a section. Null or KIV_CRITICAL_GLOBAL
// selects it as a section, and KIV_MUTEX_FALLBACK selects it as a mutex. Platform conditions
// cannot release such a word, so waits on it go through g_globalwait, which signals take as well.
struct kiv_critical_rec {
    kiv::plat::Mutex m;
};
struct kiv_mutex_rec {
    kiv::plat::Mutex m;
};
struct kiv_rwlock_rec {
    kiv::plat::RwLock l;
};
struct kiv_cond_rec {
    kiv::plat::Cond c;
};

namespace {

kiv::QuickLock &g_global = kiv::crit::g_global_section;
// Guards the lazy creation in systhread_mutex_newlock.
kiv::plat::Mutex g_newlock = KIV_PLAT_MUTEX_INIT;
// A wait on the global section sleeps on this mutex, taken before the section
// is left; signals take it too, so none falls between the leave and the wait.
kiv::plat::Mutex g_globalwait = KIV_PLAT_MUTEX_INIT;

inline bool is_global(kiv_critical x) { return x == nullptr || x == KIV_CRITICAL_GLOBAL; }

inline bool is_fallback(kiv_mutex m) { return m == KIV_MUTEX_FALLBACK; }

using kiv::crit::t_global_depth;
using kiv::crit::global_enter;
using kiv::crit::global_exit;

inline bool global_tryenter()
{
    const uint32_t me = kiv::quick::self();
    std::atomic_ref<uint32_t> w(g_global.word);
    uint32_t cur = 0;
    // The strong form matters: a weak exchange may fail with the word still 0, and a free section
    // would be reported as held. On failure cur receives the current word, which the next test
    // compares with this thread's id.
    if (!w.compare_exchange_strong(cur, me, std::memory_order_acquire, std::memory_order_relaxed)) {
        if ((cur & ~kiv::quick::kWaiters) != me)
            return false;
        // Counts holds beyond the first, so a section entered three times has depth 2 here while
        // t_global_depth is 3.
        g_global.depth++;
    }
    t_global_depth++;
    return true;
}

// Leaves the global section held once, waits on c (until ms, when ms >= 0)
// and enters it again; false on a timeout.
bool global_wait(kiv::plat::Cond *c, double ms)
{
    if ((std::atomic_ref<uint32_t>(g_global.word).load(std::memory_order_relaxed) & ~kiv::quick::kWaiters) !=
        kiv::quick::self())
        return true; // (not held here: no wait, as with a mutex the waiter does not hold)
    // From here until cond_wait releases it, a signaller blocks on this mutex. A thread that
    // enters the section as soon as it is left therefore cannot signal before this one is waiting.
    kiv::plat::mutex_lock(&g_globalwait);
    // Both counters are saved and zeroed so that the single unlock gives the section up however
    // deeply it was entered, and the next owner starts from 0. An owner that entered three times
    // saves 2 and 3 and gets them back after the wait.
    const uint32_t depth = g_global.depth;
    g_global.depth = 0;
    const int entered = t_global_depth;
    t_global_depth = 0;
    kiv::quick_unlock(&g_global);
    bool woken = true;
    if (ms < 0)
        kiv::plat::cond_wait(c, &g_globalwait);
    else
        woken = kiv::plat::cond_timedwait(c, &g_globalwait, ms);
    // Released before the section is taken again. In the other order, a thread holding the section
    // and signalling would wait for this mutex while this thread waited for the section.
    kiv::plat::mutex_unlock(&g_globalwait);
    kiv::quick_lock(&g_global);
    // Written only after the lock is back, because the depth belongs to whichever thread owns the
    // section.
    g_global.depth = depth;
    t_global_depth = entered;
    return woken;
}

}  // namespace

constinit kiv::QuickLock kiv::crit::g_global_section = {};
// The initial-exec model reads the counter at a fixed offset from the thread pointer, without a
// lookup call. It takes static thread-local space when the library is loaded.
constinit __attribute__((tls_model("initial-exec"))) thread_local int kiv::crit::t_global_depth = 0;

// A quick lock another thread holds: a short spin, then sleeps on its word
// with the waiters bit set (kept when taken after a sleep, so the next leave
// wakes whoever still waits).
void kiv::quick::lock_slow(QuickLock *l, uint32_t me)
{
    std::atomic_ref<uint32_t> w(l->word);
    for (int n = 0; n < 100; n++) {
        __builtin_ia32_pause();
        uint32_t cur = 0;
        // The plain load comes first so that spinning only reads the word while it is held,
        // instead of contending for it with writes.
        if (w.load(std::memory_order_relaxed) == 0 &&
            w.compare_exchange_weak(cur, me, std::memory_order_acquire, std::memory_order_relaxed))
            return;
    }
    for (;;) {
        uint32_t cur = w.load(std::memory_order_relaxed);
        if (cur == 0) {
            // The bit is set even if nobody else sleeps, as this thread cannot tell. The cost is
            // at most one needless wake, whereas leaving it out could strand a sleeper.
            if (w.compare_exchange_weak(cur, me | kWaiters, std::memory_order_acquire, std::memory_order_relaxed))
                return;
            continue;
        }
        if (!(cur & kWaiters)) {
            // The bit has to be in the word before sleeping, since it tells the owner to wake
            // someone. If the word changed meanwhile, the loop starts over with the new value.
            if (!w.compare_exchange_weak(cur, cur | kWaiters, std::memory_order_relaxed, std::memory_order_relaxed))
                continue;
            cur |= kWaiters;
        }
        // Sleeps only if the word still equals cur, so a release between setting the bit and this
        // call is not missed. Waking proves nothing by itself, and the loop checks the word again.
        w.wait(cur, std::memory_order_relaxed);
    }
}

void kiv::quick::wake(QuickLock *l)
{
    // One sleeper is enough: it takes the lock with the waiters bit set, so its own release wakes
    // the next.
    std::atomic_ref<uint32_t>(l->word).notify_one();
}

void kiv::quick_lock_call(QuickLock *l)
{
    quick_lock(l);
}

void kiv::quick_unlock_call(QuickLock *l)
{
    quick_unlock(l);
}

int critical_global_leaveall()
{
    // Read once before the loop, because the exits change the counter. The result is meant for
    // critical_global_reenter: three entries give 3, and passing 3 back restores them. Holds taken
    // through KIV_MUTEX_FALLBACK are not in this count and stay.
    const int depth = t_global_depth;
    for (int i = 0; i < depth; i++)
        critical_exit(nullptr);
    return depth;
}

void critical_global_reenter(int depth)
{
    for (int i = 0; i < depth; i++)
        critical_enter(nullptr);
}

extern "C" {

// If memory runs out *x becomes null, which the other calls read as the global section. The caller
// still gets a working lock, only a shared one, and critical_free ignores it.
void critical_new(kiv_critical *x)
{
    if (!x)
        return;
    // (recursive, as the global section is: the same initial value)
    *x = new (std::nothrow) kiv_critical_rec{KIV_PLAT_MUTEX_INIT};
}

void critical_enter(kiv_critical x)
{
    if (is_global(x))
        global_enter();
    else
        kiv::plat::mutex_lock(&x->m);
}

void critical_exit(kiv_critical x)
{
    if (is_global(x))
        global_exit();
    else
        kiv::plat::mutex_unlock(&x->m);
}

// Answers 0 when entered and -1 when another thread holds the section, so the result must not be
// tested as a boolean. A thread already inside the global section enters it again.
int critical_tryenter(kiv_critical x)
{
    if (is_global(x))
        return global_tryenter() ? 0 : -1;
    return kiv::plat::mutex_trylock(&x->m) ? 0 : -1;
}

void critical_free(kiv_critical x)
{
    if (x == nullptr || x == KIV_CRITICAL_GLOBAL)
        return;
    kiv::plat::mutex_destroy(&x->m);
    delete x;
}

kiv_err systhread_mutex_new(kiv_mutex *pmutex, int flags)
{
    (void)flags;
    if (!pmutex)
        return KIV_ERR_INVALID_PTR;
    auto *m = new (std::nothrow) kiv_mutex_rec;
    if (m && !kiv::plat::mutex_init(&m->m)) {
        delete m;
        m = nullptr;
    }
    *pmutex = m;
    return m ? KIV_ERR_NONE : KIV_ERR_OUT_OF_MEM;
}

kiv_err systhread_mutex_lock(kiv_mutex m)
{
    if (!m)
        return KIV_ERR_INVALID_PTR;
    if (is_fallback(m))
        kiv::quick_lock(&g_global);
    else
        kiv::plat::mutex_lock(&m->m);
    return KIV_ERR_NONE;
}

kiv_err systhread_mutex_unlock(kiv_mutex m)
{
    if (!m)
        return KIV_ERR_INVALID_PTR;
    if (is_fallback(m))
        kiv::quick_unlock(&g_global);
    else
        kiv::plat::mutex_unlock(&m->m);
    return KIV_ERR_NONE;
}

kiv_err systhread_mutex_trylock(kiv_mutex m)
{
    if (!m)
        return KIV_ERR_INVALID_PTR;
    if (is_fallback(m)) {
        // global_tryenter counts a section entry, which systhread_mutex_lock does not do for this
        // mutex. Restoring the counter keeps critical_global_leaveall from giving up a hold that
        // belongs to a mutex.
        const int entered = t_global_depth;
        const bool got = global_tryenter();
        t_global_depth = entered; // (held as a mutex, not entered as a section)
        return got ? KIV_ERR_NONE : KIV_ERR_GENERIC;
    }
    return kiv::plat::mutex_trylock(&m->m) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

kiv_err systhread_mutex_free(kiv_mutex m)
{
    if (!m)
        return KIV_ERR_INVALID_PTR;
    // The fallback stands for the global section and has no record of its own, so freeing it
    // succeeds and does nothing.
    if (!is_fallback(m)) {
        kiv::plat::mutex_destroy(&m->m);
        delete m;
    }
    return KIV_ERR_NONE;
}

// Locks the mutex in *slot, making it on first use; the slot must start out null. The first load
// needs no lock, because its acquire pairs with the release store below and so sees a fully built
// mutex.
kiv_err systhread_mutex_newlock(kiv_mutex *slot, int flags)
{
    if (!slot)
        return KIV_ERR_INVALID_PTR;
    std::atomic_ref<kiv_mutex> ref(*slot);
    kiv_mutex m = ref.load(std::memory_order_acquire);
    if (!m) {
        kiv::plat::mutex_lock(&g_newlock);
        // Looked up again under g_newlock, as another thread may have filled the slot since the
        // first load. Without this, two threads could each make a mutex and lock different ones.
        m = ref.load(std::memory_order_relaxed);
        if (!m) {
            // When creation fails the fallback is stored for good, so later callers on this slot
            // share the same lock instead of retrying and ending up with another.
            if (systhread_mutex_new(&m, flags) != KIV_ERR_NONE)
                m = KIV_MUTEX_FALLBACK;
            ref.store(m, std::memory_order_release);
        }
        kiv::plat::mutex_unlock(&g_newlock);
    }
    // Locked after g_newlock is released, so waiting for a busy mutex does not hold up the
    // creation of others.
    return systhread_mutex_lock(m);
}

kiv_err systhread_rwlock_new(kiv_rwlock *lock, int kind)
{
    if (!lock)
        return KIV_ERR_GENERIC;
    *lock = nullptr;
    // Kinds other than 0 and 1 are refused with *lock already null, so a failed call leaves no
    // stale handle behind.
    if (kind != 0 && kind != 1)
        return KIV_ERR_GENERIC;
    auto *l = new (std::nothrow) kiv_rwlock_rec;
    if (!l)
        return KIV_ERR_GENERIC;
    if (!kiv::plat::rwlock_init(&l->l, kind == 1)) {
        delete l;
        return KIV_ERR_GENERIC;
    }
    *lock = l;
    return KIV_ERR_NONE;
}

// The four operations differ only in the platform call. Its result is not passed on: KIV_ERR_NONE
// here means no more than that the handle was not null.
#define KIV_RWLOCK_OP(name, op)                  \
    kiv_err name(kiv_rwlock lock)                \
    {                                            \
        if (!lock)                               \
            return KIV_ERR_INVALID_PTR;          \
        kiv::plat::op(&lock->l);                 \
        return KIV_ERR_NONE;                     \
    }
KIV_RWLOCK_OP(systhread_rwlock_rdlock, rwlock_rdlock)
KIV_RWLOCK_OP(systhread_rwlock_rdunlock, rwlock_rdunlock)
KIV_RWLOCK_OP(systhread_rwlock_wrlock, rwlock_wrlock)
KIV_RWLOCK_OP(systhread_rwlock_wrunlock, rwlock_wrunlock)
#undef KIV_RWLOCK_OP

kiv_err systhread_rwlock_free(kiv_rwlock lock)
{
    if (!lock)
        return KIV_ERR_INVALID_PTR;
    kiv::plat::rwlock_destroy(&lock->l);
    delete lock;
    return KIV_ERR_NONE;
}

kiv_err systhread_cond_new(kiv_cond *cond, int flags)
{
    (void)flags;
    if (!cond)
        return KIV_ERR_INVALID_PTR;
    auto *c = new (std::nothrow) kiv_cond_rec;
    if (c && !kiv::plat::cond_init(&c->c)) {
        delete c;
        c = nullptr;
    }
    *cond = c;
    return c ? KIV_ERR_NONE : KIV_ERR_OUT_OF_MEM;
}

kiv_err systhread_cond_free(kiv_cond cond)
{
    if (!cond)
        return KIV_ERR_INVALID_PTR;
    kiv::plat::cond_destroy(&cond->c);
    delete cond;
    return KIV_ERR_NONE;
}

kiv_err systhread_cond_wait(kiv_cond cond, kiv_critical lock)
{
    if (!cond)
        return KIV_ERR_INVALID_PTR;
    // The global section is released whatever its depth and restored afterwards. As with other
    // conditions, the caller should test its own predicate again after waking.
    if (is_global(lock))
        global_wait(&cond->c, -1);
    else
        kiv::plat::cond_wait(&cond->c, &lock->m);
    return KIV_ERR_NONE;
}

kiv_err systhread_cond_timedwait(kiv_cond cond, kiv_critical lock, double ms)
{
    if (!cond)
        return KIV_ERR_INVALID_PTR;
    // global_wait takes a negative time as "no limit", so it is raised to 0 here to keep a timed
    // wait from sleeping forever. For other sections ms is passed on unchanged.
    const bool woken = is_global(lock) ? global_wait(&cond->c, ms < 0 ? 0 : ms)
                                       : kiv::plat::cond_timedwait(&cond->c, &lock->m, ms);
    return woken ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

kiv_err systhread_cond_signal(kiv_cond cond)
{
    if (!cond)
        return KIV_ERR_INVALID_PTR;
    // Taken for each signal, since the condition does not record which lock its waiters use. The
    // caller need not hold the global section, but if it does, the wait's release order keeps the
    // two from blocking each other.
    kiv::plat::mutex_lock(&g_globalwait);
    kiv::plat::cond_signal(&cond->c);
    kiv::plat::mutex_unlock(&g_globalwait);
    return KIV_ERR_NONE;
}

kiv_err systhread_cond_broadcast(kiv_cond cond)
{
    if (!cond)
        return KIV_ERR_INVALID_PTR;
    kiv::plat::mutex_lock(&g_globalwait);
    kiv::plat::cond_broadcast(&cond->c);
    kiv::plat::mutex_unlock(&g_globalwait);
    return KIV_ERR_NONE;
}

}  // extern "C"
