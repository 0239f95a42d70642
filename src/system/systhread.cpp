// Threads, the main-thread id, stack limits, thread marks and thread-local slots.
#include <kiv/kiv_post.h>
#include <kiv/kiv_systhread.h>

#include "platform/kiv_platform.h"
#include "system/hooks.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Wraps platform threads in records that carry the start function, its argument and who frees the
// record. systhread_create hands a record to thread_start, which publishes it in t_self, runs the
// function and ends in finish_thread. A joinable record is deleted by systhread_join, a detached
// one by its own thread, and threads from elsewhere get a thread-local adopted record that is
// neither joined nor deleted. Stack limit, timer mark and audio depth are kept per thread, while
// the main thread's id and the exit hook are shared atomics.
struct kiv_thread_rec {
    kiv::plat::Thread t;
    void *(*fn)(void *);
    void *arg;
    bool detached;  // freed by the thread itself when it ends
    bool adopted;   // a thread not made by systhread_create: never joined or freed
};

namespace {

constexpr ptrdiff_t kStackMargin = 65536;
constexpr ptrdiff_t kStackFallback = 250000;

std::atomic<uint64_t> g_main_id{0};
std::atomic<void (*)(void)> g_exit_hook{nullptr};

thread_local kiv_thread_rec *t_self = nullptr;   // set in threads of systhread_create
thread_local kiv_thread_rec t_adopted{};
thread_local char *t_stack_limit = nullptr;
thread_local int t_timer_mark = 0;
thread_local int t_audio_depth = 0;

// The thread's exit work; runs once, then the record goes if nobody will join it.
void finish_thread()
{
    kiv_thread_rec *self = t_self;
    if (!self)
        return;
    // Cleared before the hook runs, so a systhread_exit from inside the hook finds nothing left to
    // do and cannot run the hook or delete the record twice. From here on systhread_self answers
    // the adopted record.
    t_self = nullptr;
    if (auto hook = g_exit_hook.load(std::memory_order_acquire))
        hook();
    if (self->detached)
        delete self;
}

void *thread_start(void *p)
{
    auto *rec = static_cast<kiv_thread_rec *>(p);
    t_self = rec;
    kiv::plat::fpu_set_ftz_daz();
    void *result = rec->fn(rec->arg);
    finish_thread();
    return result;
}

char *compute_stack_limit()
{
    char *base = nullptr;
    // The stack grows down towards base, so the limit lies kStackMargin bytes above it: a base of
    // 0x70000000 gives 0x70010000. Without a base, the limit is set kStackFallback bytes below the
    // current frame, and so depends on how deep the first request was made.
    if (kiv::plat::stack_base(&base))
        return base + kStackMargin;
    error("Error querying stack base.");
    return static_cast<char *>(__builtin_frame_address(0)) - kStackFallback;
}

}  // namespace

void kiv_systhread_set_exit_hook(void (*fn)(void)) { g_exit_hook.store(fn, std::memory_order_release); }

extern "C" {

kiv_err systhread_create(void *(*fn)(void *), void *arg, size_t stacksize, int priority, int flags,
                         kiv_thread *thread)
{
    // Raising priorities needs privileges this process does not have; both are accepted.
    (void)priority;
    (void)flags;
    if (thread)
        *thread = nullptr;
    if (!fn)
        return KIV_ERR_INVALID_PTR;
    auto *rec = new (std::nothrow) kiv_thread_rec{};
    if (!rec)
        return KIV_ERR_OUT_OF_MEM;
    rec->fn = fn;
    rec->arg = arg;
    // Passing no place for the handle is what makes a thread detached, as nobody could join it.
    rec->detached = thread == nullptr;
    if (!kiv::plat::thread_start(&rec->t, thread_start, rec, stacksize, rec->detached)) {
        delete rec;
        return KIV_ERR_GENERIC;
    }
    // A detached thread may already have ended and deleted rec, so after a successful start only
    // the caller's pointer is tested, not the record.
    if (thread)
        *thread = rec;
    return KIV_ERR_NONE;
}

kiv_err systhread_join(kiv_thread thread, unsigned *ret)
{
    // Adopted records are thread-local storage and detached ones delete themselves, so neither may
    // reach the delete below.
    if (!thread || thread->adopted || thread->detached)
        return KIV_ERR_INVALID_PTR;
    void *result = nullptr;
    // On failure the record is kept and the handle stays valid.
    if (!kiv::plat::thread_join(&thread->t, &result))
        return KIV_ERR_GENERIC;
    // Only the low 32 bits of the result are kept. A systhread_exit(-1) is therefore read here as
    // 4294967295.
    if (ret)
        *ret = static_cast<unsigned>(reinterpret_cast<uintptr_t>(result));
    delete thread;
    return KIV_ERR_NONE;
}

kiv_thread systhread_self(void)
{
    if (t_self)
        return t_self;
    // Filled on the first request and cached for the thread. The returned address is valid only
    // while that thread lives.
    if (!t_adopted.adopted) {
        t_adopted.t = kiv::plat::thread_self();
        t_adopted.adopted = true;
    }
    return &t_adopted;
}

void systhread_sleep(int ms) { kiv::plat::thread_sleep_ms(ms); }

void systhread_exit(int status)
{
    // Must come first because thread_exit does not return to thread_start, where this work is
    // otherwise done.
    finish_thread();
    kiv::plat::thread_exit(reinterpret_cast<void *>(static_cast<uintptr_t>(static_cast<unsigned>(status))));
}

void systhread_init(void)
{
    uint64_t expected = 0;
    // 0 stands for "not set", so the first thread to call this becomes the main thread and later
    // calls change nothing. Before that, systhread_getmainthreadid answers the process's initial
    // thread.
    g_main_id.compare_exchange_strong(expected, kiv::plat::thread_current_id());
    if (systhread_ismainthread())
        (void)systhread_getstacklimit();
}

int systhread_ismainthread(void) { return kiv::plat::thread_current_id() == systhread_getmainthreadid(); }

uint64_t systhread_getcurrentid(void) { return kiv::plat::thread_current_id(); }

uint64_t systhread_getmainthreadid(void)
{
    const uint64_t id = g_main_id.load(std::memory_order_acquire);
    return id ? id : kiv::plat::process_initial_thread_id();
}

char *systhread_getstacklimit(void)
{
    if (!t_stack_limit)
        t_stack_limit = compute_stack_limit();
    return t_stack_limit;
}

int systhread_istimerthread(void) { return t_timer_mark; }

void systhread_settimerthread(int on) { t_timer_mark = on ? 1 : 0; }

int systhread_isaudiothread(void) { return t_audio_depth > 0; }

// A depth rather than a flag, so marks nest: after two begins and one end the thread still counts
// as an audio thread. An end without a begin is ignored.
void systhread_markasaudiothread_begin(void) { ++t_audio_depth; }

void systhread_markasaudiothread_end(void)
{
    if (t_audio_depth > 0)
        --t_audio_depth;
}

kiv_err systhread_key_create(kiv_uint32 **key, void (*destructor)(void *))
{
    if (!key)
        return KIV_ERR_INVALID_PTR;
    *key = nullptr;
    // The key is a heap cell holding the platform's slot number, so callers hold a pointer to it.
    // systhread_key_delete frees the cell, after which no thread may use that pointer.
    auto *block = static_cast<kiv_uint32 *>(std::malloc(sizeof(kiv_uint32)));
    if (!block)
        return KIV_ERR_OUT_OF_MEM;
    if (!kiv::plat::tls_create(block, destructor)) {
        std::free(block);
        return KIV_ERR_GENERIC;
    }
    *key = block;
    return KIV_ERR_NONE;
}

kiv_err systhread_key_delete(kiv_uint32 *key)
{
    if (!key)
        return KIV_ERR_GENERIC;
    kiv::plat::tls_delete(*key);
    std::free(key);
    return KIV_ERR_NONE;
}

// Null can mean a null key or that this thread has stored no value.
void *systhread_getspecific(kiv_uint32 *key) { return key ? kiv::plat::tls_get(*key) : nullptr; }

kiv_err systhread_setspecific(kiv_uint32 *key, void *value)
{
    if (!key)
        return KIV_ERR_INVALID_PTR;
    return kiv::plat::tls_set(*key, value) ? KIV_ERR_NONE : KIV_ERR_GENERIC;
}

}  // extern "C"
