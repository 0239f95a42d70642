/* Locks, condition variables, threads and thread-local slots. */
#ifndef KIV_SYSTHREAD_H
#define KIV_SYSTHREAD_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* A recursive critical section. Null or (kiv_critical)-1 stands for the kernel's one
   global section, which code that could not make its own section enters instead. */
typedef struct kiv_critical_rec *kiv_critical;
#define KIV_CRITICAL_GLOBAL ((kiv_critical)-1)

/* Makes a section and stores it; stores null when it cannot be made. */
KIV_EXPORT void critical_new(kiv_critical *x);
KIV_EXPORT void critical_enter(kiv_critical x);
KIV_EXPORT void critical_exit(kiv_critical x);
/* 0 when entered, -1 when another thread holds it. */
KIV_EXPORT int critical_tryenter(kiv_critical x);
/* Deletes a section of critical_new; null and the global section are ignored. */
KIV_EXPORT void critical_free(kiv_critical x);

/* A mutex; whatever flags are passed, its holder may take it again. */
typedef struct kiv_mutex_rec *kiv_mutex;
/* The slot value of systhread_mutex_newlock that stands for the global fallback lock. */
#define KIV_MUTEX_FALLBACK ((kiv_mutex)~(uintptr_t)0)

/* 0, or -4 when it cannot be made (the place then holds null). */
KIV_EXPORT kiv_err systhread_mutex_new(kiv_mutex *pmutex, int flags);
KIV_EXPORT kiv_err systhread_mutex_lock(kiv_mutex m);
KIV_EXPORT kiv_err systhread_mutex_unlock(kiv_mutex m);
/* 0 when taken, -1 when another thread holds it. */
KIV_EXPORT kiv_err systhread_mutex_trylock(kiv_mutex m);
KIV_EXPORT kiv_err systhread_mutex_free(kiv_mutex m);
/* Creates the mutex in the slot on first use (under a process-wide section), then
   locks it. When it cannot be made the slot holds KIV_MUTEX_FALLBACK, which locks
   the global critical section. Unlock with systhread_mutex_unlock(*slot). */
KIV_EXPORT kiv_err systhread_mutex_newlock(kiv_mutex *slot, int flags);

/* Reader-writer lock; kind 0 is the system's default, 1 prefers writers. */
typedef struct kiv_rwlock_rec *kiv_rwlock;
/* 0, or -1 when allocation fails or the kind is neither 0 nor 1 (the place then holds null). */
KIV_EXPORT kiv_err systhread_rwlock_new(kiv_rwlock *lock, int kind);
KIV_EXPORT kiv_err systhread_rwlock_rdlock(kiv_rwlock lock);
KIV_EXPORT kiv_err systhread_rwlock_rdunlock(kiv_rwlock lock);
KIV_EXPORT kiv_err systhread_rwlock_wrlock(kiv_rwlock lock);
KIV_EXPORT kiv_err systhread_rwlock_wrunlock(kiv_rwlock lock);
KIV_EXPORT kiv_err systhread_rwlock_free(kiv_rwlock lock);

/* Condition variable, waited on with a critical section held once by the waiter. */
typedef struct kiv_cond_rec *kiv_cond;
KIV_EXPORT kiv_err systhread_cond_new(kiv_cond *cond, int flags);
KIV_EXPORT kiv_err systhread_cond_free(kiv_cond cond);
/* Leaves the section (null: the global one), waits until signalled or broadcast,
   enters the section again and returns 0. Waits may wake spuriously: test a predicate. */
KIV_EXPORT kiv_err systhread_cond_wait(kiv_cond cond, kiv_critical lock);
/* As systhread_cond_wait, giving up after ms milliseconds: 0 when woken, -1 on timeout. */
KIV_EXPORT kiv_err systhread_cond_timedwait(kiv_cond cond, kiv_critical lock, double ms);
KIV_EXPORT kiv_err systhread_cond_signal(kiv_cond cond);
KIV_EXPORT kiv_err systhread_cond_broadcast(kiv_cond cond);

/* Threads. A thread made here runs with flush-to-zero and denormals-are-zero set. */
typedef struct kiv_thread_rec *kiv_thread;
/* Starts fn(arg). stacksize 0 gives the default; priority and flags are accepted and
   ignored on this system. With a null thread place the thread is detached; otherwise
   it must be joined. 0 or -1. */
KIV_EXPORT kiv_err systhread_create(void *(*fn)(void *), void *arg, size_t stacksize, int priority,
                                    int flags, kiv_thread *thread);
/* Waits for a thread of systhread_create, stores its result (low 32 bits) and frees it. */
KIV_EXPORT kiv_err systhread_join(kiv_thread thread, unsigned *ret);
/* The calling thread's record (also for threads not made here; those cannot be joined). */
KIV_EXPORT kiv_thread systhread_self(void);
KIV_EXPORT void systhread_sleep(int ms);
/* Ends the calling thread with that status, running the thread-exit work first. */
KIV_EXPORT void systhread_exit(int status);

/* Records the calling thread as the main thread and its stack limit (first call only). */
KIV_EXPORT void systhread_init(void);
KIV_EXPORT int systhread_ismainthread(void);
KIV_EXPORT uint64_t systhread_getcurrentid(void);
/* The recorded main thread, or before systhread_init the thread the process started on. */
KIV_EXPORT uint64_t systhread_getmainthreadid(void);
/* The lowest usable stack address of the calling thread: its stack base plus 65,536. */
KIV_EXPORT char *systhread_getstacklimit(void);

/* The scheduler-thread mark: non-zero in threads that run scheduler work. */
KIV_EXPORT int systhread_istimerthread(void);
KIV_EXPORT void systhread_settimerthread(int on);
/* The audio-thread mark, set by the audio engine around its callbacks (they may nest). */
KIV_EXPORT int systhread_isaudiothread(void);
KIV_EXPORT void systhread_markasaudiothread_begin(void);
KIV_EXPORT void systhread_markasaudiothread_end(void);

/* Thread-local slots: the slot index lives in a 4-byte key block. */
KIV_EXPORT kiv_err systhread_key_create(kiv_uint32 **key, void (*destructor)(void *));
/* Frees the slot and the block; -1 when the block is null. */
KIV_EXPORT kiv_err systhread_key_delete(kiv_uint32 *key);
KIV_EXPORT void *systhread_getspecific(kiv_uint32 *key);
KIV_EXPORT kiv_err systhread_setspecific(kiv_uint32 *key, void *value);

KIV_END_DECLS

#endif
