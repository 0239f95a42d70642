// The parallel task of the multigraph iterator, on plain std::threads until
// the system's parallel workers take its place.
#include "containers/multigraph_internal.h"

#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace kiv::mg {

Task *task_new(void *data, void (*worker)(void *), kiv_int32 count)
{
    if (!worker)
        return nullptr;
    // hardware_concurrency may return 0, and execute needs at least worker 0.
    if (count < 1)
        count = kiv_int32(std::max(1u, std::thread::hardware_concurrency()));
    count = std::min<kiv_int32>(count, 64);
    void *mem = sysmem_newptrclear(kiv_atom_long(sizeof(Task)));
    if (!mem)
        return nullptr;
    Task *t = new (mem) Task{data, worker, count, 0, 0, {false}};
    return t;
}

void task_free(Task *task)
{
    if (!task)
        return;
    // Built by placement new in sysmem memory, so destroyed by hand before the block goes back.
    task->~Task();
    sysmem_freeptr(task);
}

kiv_err task_execute(Task *task)
{
    if (!task)
        return KIV_ERR_INVALID_PTR;
    // A second execute during a run, even from one of its workers, fails here instead of waiting.
    if (task->running.exchange(true))
        return KIV_ERR_GENERIC;
    // Threads hold pointers into this vector: it must not grow and must outlive the joins.
    std::vector<Worker> workers(size_t(task->count));
    for (kiv_int32 i = 0; i < task->count; i++)
        workers[size_t(i)] = Worker{task->data, task, i};
    std::vector<std::thread> threads;
    // Index 0 is the calling thread's. With count 4, if the second thread fails to start, started
    // stays 2 and the caller runs 0, 2 and 3 in turn.
    kiv_int32 started = 1;
    try {
        threads.reserve(workers.size());
        for (; started < task->count; started++)
            threads.emplace_back(task->worker, &workers[size_t(started)]);
    } catch (const std::exception &) {
        // Workers without a thread run here after the first.
    }
    task->worker(&workers[0]);
    for (kiv_int32 i = started; i < task->count; i++)
        task->worker(&workers[size_t(i)]);
    for (std::thread &t : threads)
        t.join();
    // Cleared after the joins, so runs of one task never overlap.
    task->running.store(false);
    return 0;
}

void *worker_data(void *worker)
{
    return worker ? static_cast<Worker *>(worker)->data : nullptr;
}

} // namespace kiv::mg
