// Shared between the multigraph's files: its class-inits and the parallel
// task the iterator runs (a stand-in until the system's parallel workers exist).
#pragma once

#include <kiv/kiv_multigraph.h>

#include <atomic>

kiv_err multigraph_scheduler_classinit();

namespace kiv::mg {

// A parallel task: the worker function runs once in each of `count` workers.
struct Task {
    void *data;                  // every worker's task data
    void (*worker)(void *worker);
    kiv_int32 count;             // 1..64
    uint8_t priority;            // the "priority" byte; the stand-in runs every worker at normal priority
    kiv_uint32 flags;            // bit 0: keep the work in the calling thread (cleared before each run)
    std::atomic<bool> running;
};

// The record each worker gets.
struct Worker {
    void *data;
    Task *task;
    kiv_int32 index;
};

// A task of count workers (below 1: one per processor; at most 64), or null.
Task *task_new(void *data, void (*worker)(void *), kiv_int32 count);
void task_free(Task *task);
// Runs the worker function once in each worker, one of them in the calling
// thread, and returns when all have finished: 0, or -1 when already running.
kiv_err task_execute(Task *task);
// The task data a worker record carries.
KIV_EXPORT void *worker_data(void *worker);

} // namespace kiv::mg
