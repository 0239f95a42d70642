// The operating-system layer: every raw OS call of the kernel sits behind these
// functions (POSIX on Linux). The system services in src/system build on them.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace kiv::plat {

// ---- locks (posix_thread.cpp) ----
// A recursive mutex: the owning thread may take it again.
struct Mutex {
    pthread_mutex_t m;
};
#define KIV_PLAT_MUTEX_INIT {PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP}

bool mutex_init(Mutex *m);
void mutex_destroy(Mutex *m);
void mutex_lock(Mutex *m);
bool mutex_trylock(Mutex *m);
void mutex_unlock(Mutex *m);

struct RwLock {
    pthread_rwlock_t l;
};
bool rwlock_init(RwLock *l, bool prefer_writer);
void rwlock_destroy(RwLock *l);
void rwlock_rdlock(RwLock *l);
void rwlock_rdunlock(RwLock *l);
void rwlock_wrlock(RwLock *l);
void rwlock_wrunlock(RwLock *l);

struct Cond {
    pthread_cond_t c;
};
bool cond_init(Cond *c);
void cond_destroy(Cond *c);
void cond_wait(Cond *c, Mutex *m);
// Returns false when the wait timed out.
bool cond_timedwait(Cond *c, Mutex *m, double ms);
void cond_signal(Cond *c);
void cond_broadcast(Cond *c);

// ---- thread-local slots ----
bool tls_create(uint32_t *key, void (*destructor)(void *));
void tls_delete(uint32_t key);
void *tls_get(uint32_t key);
bool tls_set(uint32_t key, void *value);

// ---- threads ----
using ThreadId = uint64_t;
// The calling thread's id once asked (0 before: no thread has id 0).
extern constinit __attribute__((tls_model("initial-exec"))) thread_local ThreadId t_thread_id;
ThreadId thread_current_id_first(); // asks the system, and keeps the answer
inline ThreadId thread_current_id()
{
    const ThreadId id = t_thread_id;
    return id ? id : thread_current_id_first();
}
ThreadId process_initial_thread_id();  // the thread the process started on
struct Thread {
    pthread_t t;
};
// stacksize 0 gives the system default; detached threads need no join.
bool thread_start(Thread *t, void *(*fn)(void *), void *arg, size_t stacksize, bool detached);
bool thread_join(Thread *t, void **result);
bool thread_detach(Thread *t);
Thread thread_self();
[[noreturn]] void thread_exit(void *result);
void thread_sleep_ms(int ms);
void thread_yield();
// Sets flush-to-zero and denormals-are-zero for the calling thread.
void fpu_set_ftz_daz();
unsigned fpu_get_csr();
// The lowest address of the calling thread's stack; false when it cannot be had.
bool stack_base(char **base);
// Process-wide barriers: once registration succeeds, membarrier_all() returns
// only after every running thread of the process has passed a full memory
// barrier, so the threads themselves need none.
bool membarrier_register();
void membarrier_all();

// ---- address space (posix_memory.cpp) ----
// Reserves size bytes of address space, inaccessible until committed; null
// when it cannot be had.
void *vm_reserve(size_t size);
// Makes size bytes at p (inside a reservation, page-aligned) readable and
// writable; they read as zero until written.
bool vm_commit(void *p, size_t size);
// Backs size committed bytes at p with memory now, in one step rather than a
// fault per page; a hint, false when not taken.
bool vm_populate(void *p, size_t size);

// ---- time (posix_time.cpp) ----
double monotonic_ms();      // milliseconds on the monotonic counter
int64_t realtime_ms();      // milliseconds since 1970-01-01 UTC
struct LocalTime {
    int year, month, day, hour, minute, second, weekday, yearday;
    long gmtoff;            // seconds east of UTC
};
bool local_time(int64_t unix_seconds, LocalTime *out);
// Seconds since 1970 of a local broken-down time (-1 on failure).
bool local_to_unix(const LocalTime &lt, int64_t *unix_seconds);
int locale_first_weekday();  // 1 Sunday .. 7 Saturday, 0 when unknown

// ---- files (posix_file.cpp) ----
// All return -1 on failure (errno kept), like the calls beneath.
// file_open to read takes a regular file only: anything else that is there,
// a FIFO, a device or a folder, is refused before it is opened, and the open
// itself never waits on one that took its place. To write, only a folder is
// refused, and a FIFO without a reader fails rather than waits.
int file_open(const char *path, bool read, bool write, bool create, bool truncate);
// Why the calling thread's last file_open or file_read_all failed: the
// system's reason, or "not a regular file".
const char *file_open_failure();
// The bytes of a regular file (at most limit of them when limit is above 0):
// false when it cannot be opened or read.
bool file_read_all(const char *path, std::string *bytes, size_t limit = 0);
int64_t file_read(int fd, void *buf, int64_t count);    // loops over short reads
int64_t file_write(int fd, const void *buf, int64_t count);
int64_t file_seek(int fd, int64_t offset, int whence);  // whence 0 start, 1 current, 2 end
int64_t file_size(int fd);
int file_truncate(int fd, int64_t size);
int file_close(int fd);

}  // namespace kiv::plat
