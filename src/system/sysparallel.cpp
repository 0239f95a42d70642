// Parallel tasks. Worker threads (1..count-1) are started with the task and
// sleep on the task's condition between runs; execute raises the run
// generation, runs worker 0 itself and waits until every thread reported
// done. A task runs once at a time: a second execute meanwhile returns -1.
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parallel.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <unistd.h>
#include <vector>

namespace {

// Runs one function once per worker index, spread over a set of threads that lives as long as the
// task. sysparallel_task_new only fills the worker records; the first threaded execute starts the
// threads, and later ones reuse them. The mutex in task_state guards generation, remaining and
// stop, while the running flag keeps a second execute out. The function receives a pointer to its
// worker_rec, from which the sysparallel_worker calls read data, index and task. Threads keep
// these addresses, so the workers vector must not be resized once they run.
struct worker_rec {
    void *data;
    kiv_sysparallel_task *task;
    kiv_int32 index;
    kiv_thread thread;
};

struct task_state {
    std::mutex m;
    std::condition_variable go;
    std::condition_variable done;
    uint64_t generation = 0;
    kiv_int32 remaining = 0;
    bool stop = false;
    bool threads_started = false;
    std::vector<worker_rec> workers;
};

} // namespace

struct kiv_sysparallel_task {
    kiv_object ob;
    void *data;
    void (*fn)(void *worker);
    kiv_int32 count;
    kiv_uint32 flags;
    unsigned char priority;
    std::atomic<bool> *running;
    task_state *st;
};

namespace {

kiv_class *g_task_class = nullptr;
std::once_flag g_task_once;

void *worker_main(void *arg)
{
    auto *w = static_cast<worker_rec *>(arg);
    task_state *st = w->task->st;
    // Matches the initial generation, so a thread that first gets the lock after execute has
    // raised it to 1 sees a difference and runs at once, without needing the notification.
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lk(st->m);
            st->go.wait(lk, [&] { return st->stop || st->generation != seen; });
            if (st->stop)
                return nullptr;
            seen = st->generation;
        }
        // Called with the lock released; holding it here would make the workers run one after
        // another.
        w->task->fn(w);
        std::lock_guard<std::mutex> lk(st->m);
        // The last thread to finish wakes the caller. Updating the count under the lock also makes
        // the workers' writes visible to execute when it returns.
        if (--st->remaining == 0)
            st->done.notify_all();
    }
}

// Starts the worker threads; workers without a thread run in the caller.
void start_threads(kiv_sysparallel_task *t)
{
    task_state *st = t->st;
    st->threads_started = true;
    for (size_t i = 1; i < st->workers.size(); ++i) {
        worker_rec &w = st->workers[i];
        // A failed start is not an error: the null handle tells execute to run that worker itself
        // and task_free not to join it. Since threads_started is already set, the start is not
        // tried again.
        if (systhread_create(worker_main, &w, 0, t->priority, 0, &w.thread) != 0)
            w.thread = nullptr;
    }
}

void task_free(kiv_sysparallel_task *t)
{
    if (!t->st)
        return;
    {
        // stop is set under the lock so that a thread between testing its condition and going to
        // sleep cannot miss the wake-up.
        std::lock_guard<std::mutex> lk(t->st->m);
        t->st->stop = true;
    }
    t->st->go.notify_all();
    // The threads use the task state and worker records until they return, so all are joined
    // before the state is deleted. A thread still inside the task's function finishes that call
    // first.
    for (worker_rec &w : t->st->workers)
        if (w.thread)
            systhread_join(w.thread, nullptr);
    delete t->st;
    delete t->running;
    t->st = nullptr;
}

void task_class_make()
{
    g_task_class = class_new("sysparallel_task", nullptr, reinterpret_cast<kiv_method>(task_free),
                             sizeof(kiv_sysparallel_task), nullptr, 0);
    if (g_task_class)
        class_addattr(g_task_class, attr_offset_new("priority", gensym("char"), 0, nullptr, nullptr,
                                                    offsetof(kiv_sysparallel_task, priority)));
}

} // namespace

extern "C" KIV_EXPORT kiv_int32 sysparallel_processorcount(void)
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf answers -1 on failure, which becomes 1, so the result can serve directly as a worker
    // count.
    return n < 1 ? 1 : kiv_int32(n);
}

extern "C" KIV_EXPORT kiv_sysparallel_task *sysparallel_task_new(void *data, void (*fn)(void *), kiv_int32 count)
{
    if (!fn)
        return nullptr;
    // The class is made on the first call only. If that fails, g_task_class stays null and later
    // calls return null as well.
    std::call_once(g_task_once, task_class_make);
    if (!g_task_class)
        return nullptr;
    if (count < 1)
        count = sysparallel_processorcount();
    // Counts below 1 have already become the processor count. A request for 100 gives 64 workers,
    // and 0 on an eight-processor machine gives 8.
    count = std::min<kiv_int32>(count, 64);
    auto *t = static_cast<kiv_sysparallel_task *>(object_alloc(g_task_class));
    if (!t)
        return nullptr;
    t->data = data;
    t->fn = fn;
    t->count = count;
    t->running = new (std::nothrow) std::atomic<bool>(false);
    t->st = new (std::nothrow) task_state;
    if (!t->running || !t->st) {
        freeobject(t);
        return nullptr;
    }
    t->st->workers.resize(size_t(count));
    for (kiv_int32 i = 0; i < count; ++i)
        t->st->workers[size_t(i)] = worker_rec{data, t, i, nullptr};
    return t;
}

extern "C" KIV_EXPORT kiv_err sysparallel_task_execute(kiv_sysparallel_task *t)
{
    if (!t || !t->st)
        return KIV_ERR_INVALID_PTR;
    // The exchange tests and claims the task in one step. It also turns away an execute made from
    // within the task's own function, which would otherwise wait for itself.
    if (t->running->exchange(true))
        return KIV_ERR_GENERIC;
    task_state *st = t->st;
    // In this mode the workers run in index order on the calling thread, and no threads are
    // started. The flag is read at each execute, so it may change between runs.
    if (t->flags & KIV_SYSPARALLEL_CALLINGTHREAD) {
        for (worker_rec &w : st->workers)
            t->fn(&w);
        t->running->store(false);
        return 0;
    }
    if (!st->threads_started)
        start_threads(t);
    // Only workers with a thread will report back. With four workers where starting number 2
    // failed, threaded is 2 for workers 1 and 3, and the caller runs 0 and then 2.
    kiv_int32 threaded = 0;
    for (size_t i = 1; i < st->workers.size(); ++i)
        threaded += st->workers[i].thread ? 1 : 0;
    {
        std::lock_guard<std::mutex> lk(st->m);
        // remaining and generation change under one lock, so a thread that sees the new generation
        // counts down from the right number.
        st->remaining = threaded;
        ++st->generation;
    }
    st->go.notify_all();
    t->fn(&st->workers[0]);
    for (size_t i = 1; i < st->workers.size(); ++i)
        if (!st->workers[i].thread)
            t->fn(&st->workers[i]);
    {
        std::unique_lock<std::mutex> lk(st->m);
        // With a single worker remaining is 0 and this returns at once. Waiting for 0 also ensures
        // that no thread can skip a generation.
        st->done.wait(lk, [&] { return st->remaining == 0; });
    }
    t->running->store(false);
    return 0;
}

extern "C" KIV_EXPORT void sysparallel_task_free(kiv_sysparallel_task *t)
{
    if (t)
        freeobject(t);
}

extern "C" KIV_EXPORT kiv_int32 sysparallel_task_workercount(kiv_sysparallel_task *t)
{
    return t ? t->count : 0;
}

extern "C" KIV_EXPORT void sysparallel_task_setflags(kiv_sysparallel_task *t, kiv_uint32 flags)
{
    if (t)
        t->flags = flags;
}

extern "C" KIV_EXPORT kiv_uint32 sysparallel_task_getflags(kiv_sysparallel_task *t)
{
    return t ? t->flags : 0;
}

extern "C" KIV_EXPORT void sysparallel_task_setpriority(kiv_sysparallel_task *t, unsigned char priority)
{
    // The value is read when the threads are started, so it has to be set before the first
    // threaded execute to reach them.
    if (t)
        t->priority = priority;
}

extern "C" KIV_EXPORT unsigned char sysparallel_task_getpriority(kiv_sysparallel_task *t)
{
    return t ? t->priority : 0;
}

extern "C" KIV_EXPORT void *sysparallel_worker_data(void *worker)
{
    return worker ? static_cast<worker_rec *>(worker)->data : nullptr;
}

extern "C" KIV_EXPORT kiv_int32 sysparallel_worker_index(void *worker)
{
    return worker ? static_cast<worker_rec *>(worker)->index : -1;
}

extern "C" KIV_EXPORT kiv_sysparallel_task *sysparallel_worker_task(void *worker)
{
    return worker ? static_cast<worker_rec *>(worker)->task : nullptr;
}
