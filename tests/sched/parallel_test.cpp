// Parallel tasks.
#include <gtest/gtest.h>

#include <kiv/kiv_object.h>
#include <kiv/kiv_parallel.h>
#include <kiv/kiv_systhread.h>

#include <atomic>
#include <mutex>
#include <set>

#include "kiv_test_env.h"

namespace {

// Shared by the workers of one task. The mutex guards indices, threads and calling_thread_only;
// reentry is atomic because it is written before the lock is taken. A test that looks at
// calling_thread_only must set caller before it executes the task.
struct Seen {
    std::mutex m;
    std::multiset<kiv_int32> indices;
    std::set<uint64_t> threads;
    std::atomic<int> reentry{1};
    bool calling_thread_only = true;
    uint64_t caller = 0;
};

void note(void *worker)
{
    auto *s = static_cast<Seen *>(sysparallel_worker_data(worker));
    kiv_int32 index = sysparallel_worker_index(worker);
    // Worker 0 tries to start its own running task again. This stays outside the lock, because a
    // nested run would call note and need the same mutex.
    if (index == 0)
        s->reentry = sysparallel_task_execute(sysparallel_worker_task(worker));
    std::lock_guard<std::mutex> lk(s->m);
    s->indices.insert(index);
    s->threads.insert(systhread_getcurrentid());
    if (systhread_getcurrentid() != s->caller)
        s->calling_thread_only = false;
}

TEST(Parallel, EveryWorkerRunsOncePerExecute)
{
    kivtest::ensure_kernel();
    for (kiv_int32 count : {1, 2, 5}) {
        Seen s;
        s.caller = systhread_getcurrentid();
        kiv_sysparallel_task *t = sysparallel_task_new(&s, note, count);
        ASSERT_NE(t, nullptr);
        for (int run = 0; run < 3; ++run)
            EXPECT_EQ(sysparallel_task_execute(t), 0);
        // A multiset keeps repeats, so for count 5 the three runs must leave 15 entries, three for
        // each index from 0 to 4.
        EXPECT_EQ(s.indices.size(), size_t(3 * count));
        for (kiv_int32 i = 0; i < count; ++i)
            EXPECT_EQ(s.indices.count(i), 3u) << "count " << count;
        // The ids gather over all three runs, so count 5 must show 5 distinct ids, not 15.
        EXPECT_EQ(s.threads.size(), size_t(count));
        EXPECT_EQ(s.reentry.load(), -1); // already running
        sysparallel_task_free(t);
    }
}

TEST(Parallel, CountBelowOneUsesTheProcessorsAndAtMost64)
{
    kivtest::ensure_kernel();
    Seen s;
    kiv_sysparallel_task *t = sysparallel_task_new(&s, note, 0);
    // With 8 processors this expects 8 workers, with 128 it expects 64.
    EXPECT_EQ(sysparallel_task_workercount(t), std::min(64, sysparallel_processorcount()));
    freeobject(t);
    t = sysparallel_task_new(&s, note, 500);
    EXPECT_EQ(sysparallel_task_workercount(t), 64);
    freeobject(t);
    EXPECT_EQ(sysparallel_task_new(&s, nullptr, 2), nullptr);
    EXPECT_EQ(sysparallel_task_execute(nullptr), KIV_ERR_INVALID_PTR);
}

TEST(Parallel, FlagBitZeroKeepsTheWorkInTheCallingThread)
{
    kivtest::ensure_kernel();
    Seen s;
    s.caller = systhread_getcurrentid();
    kiv_sysparallel_task *t = sysparallel_task_new(&s, note, 4);
    sysparallel_task_setflags(t, KIV_SYSPARALLEL_CALLINGTHREAD);
    EXPECT_EQ(sysparallel_task_execute(t), 0);
    // The flag changes the thread, not the amount of work: four indices still run.
    EXPECT_EQ(s.indices.size(), 4u);
    EXPECT_TRUE(s.calling_thread_only);
    sysparallel_task_free(t);
}

} // namespace
