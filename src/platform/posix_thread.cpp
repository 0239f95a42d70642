// Locks, thread-local slots, threads and stacks over pthreads.
#include "platform/kiv_platform.h"

#include <linux/membarrier.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define KIV_HAVE_MXCSR 1
#endif

namespace kiv::plat {

bool mutex_init(Mutex *m)
{
    pthread_mutexattr_t a;
    if (pthread_mutexattr_init(&a) != 0)
        return false;
    pthread_mutexattr_settype(&a, PTHREAD_MUTEX_RECURSIVE);
    const bool ok = pthread_mutex_init(&m->m, &a) == 0;
    pthread_mutexattr_destroy(&a);
    return ok;
}

void mutex_destroy(Mutex *m) { pthread_mutex_destroy(&m->m); }
void mutex_lock(Mutex *m) { pthread_mutex_lock(&m->m); }
bool mutex_trylock(Mutex *m) { return pthread_mutex_trylock(&m->m) == 0; }
void mutex_unlock(Mutex *m) { pthread_mutex_unlock(&m->m); }

bool rwlock_init(RwLock *l, bool prefer_writer)
{
    pthread_rwlockattr_t a;
    if (pthread_rwlockattr_init(&a) != 0)
        return false;
    if (prefer_writer)
        pthread_rwlockattr_setkind_np(&a, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    const bool ok = pthread_rwlock_init(&l->l, &a) == 0;
    pthread_rwlockattr_destroy(&a);
    return ok;
}

void rwlock_destroy(RwLock *l) { pthread_rwlock_destroy(&l->l); }
void rwlock_rdlock(RwLock *l) { pthread_rwlock_rdlock(&l->l); }
void rwlock_rdunlock(RwLock *l) { pthread_rwlock_unlock(&l->l); }
void rwlock_wrlock(RwLock *l) { pthread_rwlock_wrlock(&l->l); }
void rwlock_wrunlock(RwLock *l) { pthread_rwlock_unlock(&l->l); }

bool cond_init(Cond *c)
{
    pthread_condattr_t a;
    if (pthread_condattr_init(&a) != 0)
        return false;
    pthread_condattr_setclock(&a, CLOCK_MONOTONIC);
    const bool ok = pthread_cond_init(&c->c, &a) == 0;
    pthread_condattr_destroy(&a);
    return ok;
}

void cond_destroy(Cond *c) { pthread_cond_destroy(&c->c); }
void cond_wait(Cond *c, Mutex *m) { pthread_cond_wait(&c->c, &m->m); }

bool cond_timedwait(Cond *c, Mutex *m, double ms)
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    if (!(ms > 0.0))
        ms = 0.0;
    if (ms > 1e12)
        ms = 1e12;
    const double whole = std::floor(ms / 1000.0);
    ts.tv_sec += static_cast<time_t>(whole);
    ts.tv_nsec += static_cast<long>((ms - whole * 1000.0) * 1e6);
    if (ts.tv_nsec >= 1000000000L) {
        ts.tv_sec += 1;
        ts.tv_nsec -= 1000000000L;
    }
    return pthread_cond_timedwait(&c->c, &m->m, &ts) != ETIMEDOUT;
}

void cond_signal(Cond *c) { pthread_cond_signal(&c->c); }
void cond_broadcast(Cond *c) { pthread_cond_broadcast(&c->c); }

static_assert(sizeof(pthread_key_t) <= sizeof(uint32_t), "a key fits the 4-byte key block");

bool tls_create(uint32_t *key, void (*destructor)(void *))
{
    pthread_key_t k;
    if (pthread_key_create(&k, destructor) != 0)
        return false;
    *key = static_cast<uint32_t>(k);
    return true;
}

void tls_delete(uint32_t key) { pthread_key_delete(static_cast<pthread_key_t>(key)); }
void *tls_get(uint32_t key) { return pthread_getspecific(static_cast<pthread_key_t>(key)); }
bool tls_set(uint32_t key, void *value)
{
    return pthread_setspecific(static_cast<pthread_key_t>(key), value) == 0;
}

constinit __attribute__((tls_model("initial-exec"))) thread_local ThreadId t_thread_id = 0;

ThreadId thread_current_id_first()
{
    t_thread_id = static_cast<ThreadId>(syscall(SYS_gettid));
    return t_thread_id;
}

ThreadId process_initial_thread_id() { return static_cast<ThreadId>(getpid()); }

bool thread_start(Thread *t, void *(*fn)(void *), void *arg, size_t stacksize, bool detached)
{
    pthread_attr_t a;
    if (pthread_attr_init(&a) != 0)
        return false;
    if (stacksize > 0) {
        if (stacksize < static_cast<size_t>(PTHREAD_STACK_MIN))
            stacksize = PTHREAD_STACK_MIN;
        pthread_attr_setstacksize(&a, stacksize);
    }
    if (detached)
        pthread_attr_setdetachstate(&a, PTHREAD_CREATE_DETACHED);
    const bool ok = pthread_create(&t->t, &a, fn, arg) == 0;
    pthread_attr_destroy(&a);
    return ok;
}

bool thread_join(Thread *t, void **result) { return pthread_join(t->t, result) == 0; }
bool thread_detach(Thread *t) { return pthread_detach(t->t) == 0; }
Thread thread_self() { return Thread{pthread_self()}; }
void thread_exit(void *result) { pthread_exit(result); }

void thread_sleep_ms(int ms)
{
    if (ms <= 0) {
        sched_yield();
        return;
    }
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

void thread_yield() { sched_yield(); }

void fpu_set_ftz_daz()
{
#ifdef KIV_HAVE_MXCSR
    _mm_setcsr(_mm_getcsr() | 0x8000u | 0x0040u);
#endif
}

unsigned fpu_get_csr()
{
#ifdef KIV_HAVE_MXCSR
    return _mm_getcsr();
#else
    return 0;
#endif
}

bool stack_base(char **base)
{
    pthread_attr_t a;
    if (pthread_getattr_np(pthread_self(), &a) != 0)
        return false;
    void *addr = nullptr;
    size_t size = 0;
    const bool ok = pthread_attr_getstack(&a, &addr, &size) == 0 && addr != nullptr && size > 0;
    pthread_attr_destroy(&a);
    if (!ok)
        return false;
    char *low = static_cast<char *>(addr);
    if (thread_current_id() == process_initial_thread_id()) {
        // The main thread's stack grows on demand up to RLIMIT_STACK below its top;
        // never go below what the system reports as still free of other mappings.
        rlimit rl;
        char *top = low + size;
        if (getrlimit(RLIMIT_STACK, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY &&
            rl.rlim_cur < reinterpret_cast<uintptr_t>(top)) {
            char *reserved = top - rl.rlim_cur;
            if (reserved > low)
                low = reserved;
        }
    }
    *base = low;
    return true;
}

bool membarrier_register()
{
    const long cmds = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (cmds < 0 || !(cmds & MEMBARRIER_CMD_PRIVATE_EXPEDITED))
        return false;
    return syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

void membarrier_all() { syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0); }

}  // namespace kiv::plat
