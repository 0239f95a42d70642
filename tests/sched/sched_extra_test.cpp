// Schedule queues, takeover and the pending-poll field, "takedump", the
// entry points, the timer's period and kept time, and the parallel priority.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_clock.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parallel.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/app_receiver.h"
#include "kernel/scheduler/sched_private.h"
#include "kernel/scheduler/schedule_queue_private.h"
#include "kiv_test_console.h"
#include "sched_test_util.h"

namespace {

// Receiver for the queue tests. With requeue_until at 40, delivering 0 queues 1 and so on up to
// 39, which queues nothing more; the default 0 turns this off.
struct Sink {
    std::vector<uint64_t> got;
    kiv_schedqueue *q = nullptr;
    uint64_t requeue_until = 0; // each delivery queues the next item up to this
};

void sink_fn(void *arg, void *item)
{
    auto *s = static_cast<Sink *>(arg);
    uint64_t v;
    // The item arrives as an untyped pointer to eight bytes. Copying them out makes no assumption
    // about the alignment of the ring's storage.
    std::memcpy(&v, item, sizeof v);
    s->got.push_back(v);
    if (v + 1 < s->requeue_until) {
        uint64_t next = v + 1;
        schedule_queue(s->q, &next);
    }
}

// Runs a queue on a scheduler that keeps its own time, so no thread but the
// test's ever drains it.
class SchedQueues : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        s = scheduler_new();
        ASSERT_NE(s, nullptr);
        // schedule_queue_new takes no scheduler argument and binds to the current one, so s is
        // made current just for that call.
        kiv_scheduler *previous = scheduler_set(s);
        sink.q = schedule_queue_new(&sink, sink_fn);
        // The old scheduler is restored before the assertion, because a failing ASSERT returns at
        // once and would leave s current for later tests.
        scheduler_set(previous);
        ASSERT_NE(sink.q, nullptr);
    }
    void TearDown() override
    {
        // The queue goes before the scheduler that its clock belongs to. Freeing it can still
        // deliver items, which is fine while sink exists. A test that has freed the queue itself
        // must set sink.q to null.
        if (sink.q)
            freeobject(sink.q);
        freeobject(s);
    }
    // Passes the address of its own parameter, so the queue has to copy the value before this
    // returns. The result is 0 when the item was taken and -1 when the ring is full.
    kiv_int32 put(uint64_t v) { return schedule_queue(sink.q, &v); }
    kiv_scheduler *s = nullptr;
    Sink sink;
};

TEST_F(SchedQueues, ItemsArriveInOrderThroughTheClock)
{
    for (uint64_t v = 1; v <= 5; ++v)
        ASSERT_EQ(put(v), 0);
    EXPECT_TRUE(sink.got.empty());
    // The items wait until the scheduler runs; the queue's clock is due at once, so running for
    // zero time is enough.
    scheduler_run(s, 0);
    EXPECT_EQ(sink.got, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
    // An empty ring delivers nothing.
    EXPECT_EQ(schedule_queue_drain(sink.q), 0);
}

TEST_F(SchedQueues, RingHoldsSixteenItems)
{
    for (uint64_t v = 0; v < 16; ++v)
        ASSERT_EQ(put(v), 0) << v;
    EXPECT_EQ(put(16), -1);
    EXPECT_EQ(schedule_queue_drain(sink.q), 16);
    // Draining frees the slots, so the ring takes items again after having refused 16. The refused
    // value must not turn up later.
    EXPECT_EQ(put(17), 0);
    EXPECT_EQ(schedule_queue_drain(sink.q), 1);
    EXPECT_EQ(sink.got.back(), 17u);
    EXPECT_EQ(schedule_queue(nullptr, &sink), -1);
    EXPECT_EQ(schedule_queue(sink.q, nullptr), -1);
}

TEST_F(SchedQueues, ItemsQueuedDuringARunJoinItUpToThirtyTwo)
{
    sink.requeue_until = 40;
    ASSERT_EQ(put(0), 0);
    // Delivering 31 queues 32, but the run has reached its limit of 32 items, so that one waits.
    // The next drain delivers 32 to 39, which is 8 items.
    EXPECT_EQ(schedule_queue_drain(sink.q), 32);
    ASSERT_EQ(sink.got.size(), 32u);
    for (uint64_t v = 0; v < 32; ++v)
        EXPECT_EQ(sink.got[v], v);
    EXPECT_EQ(schedule_queue_drain(sink.q), 8);
    EXPECT_EQ(sink.got.back(), 39u);
}

TEST_F(SchedQueues, SlotsAreReusedInOrderRoundAfterRound)
{
    // 16 items per run, 40 runs: the counters pass the 32 slots many times.
    uint64_t next = 0;
    for (int run = 0; run < 40; ++run) {
        const size_t before = sink.got.size();
        // Runs alternate between 7 and 16 items, so batches start at shifting slots. Twenty pairs
        // of 23 make 460 items in all.
        const int n = run % 2 ? 16 : 7;
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(put(next++), 0) << run;
        ASSERT_EQ(schedule_queue_drain(sink.q), n) << run;
        // Values count up from 0 and the sink starts empty, so each value must equal its position;
        // a lost, repeated or swapped item breaks the match.
        for (size_t i = before; i < sink.got.size(); ++i)
            ASSERT_EQ(sink.got[i], i) << run;
    }
    EXPECT_EQ(sink.got.size(), size_t(next));
}

TEST_F(SchedQueues, FreeDeliversWhatIsLeft)
{
    ASSERT_EQ(put(7), 0);
    ASSERT_EQ(put(8), 0);
    freeobject(sink.q);
    // Keeps TearDown from freeing the queue a second time.
    sink.q = nullptr;
    EXPECT_EQ(sink.got, (std::vector<uint64_t>{7, 8}));
    scheduler_run(s, 10); // the withdrawn clock calls nothing
    EXPECT_EQ(sink.got.size(), 2u);
}

TEST_F(SchedQueues, OtherThreadsQueueWithoutLosingItems)
{
    std::vector<std::thread> writers;
    std::atomic<int> accepted{0};
    // Four threads with four items each fill the ring's 16 places exactly, so no put may be
    // refused. The order between threads is not fixed, and only the number of items is checked.
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            for (uint64_t i = 0; i < 4; ++i)
                if (put(uint64_t(t) * 100 + i) == 0)
                    accepted.fetch_add(1);
        });
    for (auto &w : writers)
        w.join();
    EXPECT_EQ(accepted.load(), 16);
    scheduler_run(s, 0);
    EXPECT_EQ(sink.got.size(), 16u);
}

// Atomic because with overdrive on a clock may fire outside the main thread while the test waits
// for the count.
std::atomic<int> g_fired{0};
void count_fire(void *)
{
    ++g_fired;
}

TEST(SchedTakeover, TimerAndMainPollLeaveClocksToTheEngine)
{
    kivtest::ensure_kernel();
    schedtest::drain();
    ASSERT_TRUE(systhread_ismainthread());
    // With overdrive off the clock is left to the main thread's poll, which is what the pump
    // drives.
    sched_setoverdrive(0);
    g_fired = 0;
    kiv_clock *c = clock_new_withscheduler(nullptr, count_fire, scheduler_getglobal());
    sched_set_takeover(1);
    EXPECT_EQ(sched_get_takeover(), 1);
    clock_fdelay(c, 0);
    mainthread_pump_run(10);
    EXPECT_EQ(g_fired, 0);
    // The clock was due at once, yet it is still set after pumping: takeover held it back without
    // cancelling it.
    EXPECT_EQ(clock_isset(c), 1);
    // The engine polls the scheduler itself.
    EXPECT_EQ(scheduler_poll_at(scheduler_getglobal(), systimer_gettime()), 1);
    EXPECT_EQ(g_fired, 1);
    // Giving up takeover returns the clocks to the pump, so the same clock, set again, brings the
    // count to 2.
    sched_set_takeover(0);
    EXPECT_EQ(sched_get_takeover(), 0);
    clock_fdelay(c, 0);
    EXPECT_TRUE(schedtest::pump_until([] { return g_fired == 2; }));
    clock_free(c);
}

TEST(SchedTakeover, FirstStopClearsThePendingPoll)
{
    kivtest::ensure_kernel();
    sched_setoverdrive(0);
    g_fired = 0;
    kiv_clock *c = clock_new_withscheduler(nullptr, count_fire, scheduler_getglobal());
    clock_fdelay(c, 0);
    // Without pumping, the timer thread soon marks the poll pending.
    EXPECT_TRUE(schedtest::wait_until([] { return sched_pendingpoll() == 1; }));
    // Stopping withdraws the poll already marked, but the clock itself stays set. That is why it
    // can fire after the resume without being set again.
    sched_stopscheduler();
    EXPECT_EQ(sched_pendingpoll(), 0);
    mainthread_pump_run(5);
    EXPECT_EQ(g_fired, 0);
    sched_resumescheduler();
    EXPECT_TRUE(schedtest::pump_until([] { return g_fired == 1; }));
    EXPECT_EQ(sched_pendingpoll(), 0);
    clock_free(c);
}

TEST(SchedTakedump, ReceiverPostsTimeAndOneLinePerClock)
{
    kivtest::ensure_kernel();
    ASSERT_EQ(kiv_setup(), KIV_ERR_NONE);
    kiv_scheduler *s = scheduler_new();
    // A fixed time of 100 makes the dump predictable: the clock at 120.5 has 20.50 left and the
    // one at 150 has 50.00.
    scheduler_settime(s, 100.0);
    kiv_clock *a = clock_new_withscheduler(nullptr, count_fire, s);
    kiv_clock *b = clock_new_withscheduler(nullptr, count_fire, s);
    // The later clock goes in first, so the expected lines also show that the dump is ordered by
    // due time and not by insertion.
    clock_insert(a, 150.0, 0);
    clock_insert(b, 120.5, 0);
    post_setecho(0);
    console_lines_clear();
    // The message carries no scheduler and dumps the current one, so s is made current around the
    // send and the previous one is put back straight after.
    kiv_scheduler *previous = scheduler_set(s);
    object_method_typed(app_receiver_get(), gensym("takedump"), 0, nullptr, nullptr);
    scheduler_set(previous);
    std::vector<std::string> texts;
    for (const auto &l : kivtest::console_lines())
        texts.push_back(l.text);
    std::vector<std::string> want = {"time 100.0000", "  0: t   120.50    20.50", "  1: t   150.00    50.00"};
    EXPECT_EQ(texts, want);
    clock_free(a);
    clock_free(b);
    freeobject(s);
}

} // namespace

namespace {

TEST(SchedEntryPoints, InitBindsTheSymbols)
{
    kivtest::ensure_kernel();
    sched_init();
    struct Case {
        const char *name;
        void *fn;
    } cases[] = {
        {"##suspend##", reinterpret_cast<void *>(&sched_suspend)},
        {"##_initialenable_##", reinterpret_cast<void *>(&sched_initialenable)},
        {"sched_start", reinterpret_cast<void *>(&systimer_start)},
        {"sched_midipacket_scheduler", reinterpret_cast<void *>(&sched_midipacket_scheduler)},
        {"sched_disablequeue", reinterpret_cast<void *>(&sched_disablequeue)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(static_cast<void *>(gensym(c.name)->thing), c.fn) << c.name;
    // Calls through the pointer stored in the symbol, which shows that the binding is usable and
    // not merely equal. sched_initialenable then lifts the suspension, so later tests do not run
    // suspended.
    auto suspend = reinterpret_cast<void (*)(void)>(static_cast<void *>(gensym("##suspend##")->thing));
    suspend();
    EXPECT_EQ(sched_issuspended(), 1);
    sched_initialenable();
    EXPECT_EQ(sched_issuspended(), 0);
}

TEST(SchedTimer, PeriodChangeAndKeptTime)
{
    kivtest::ensure_kernel();
    systimer_start();
    EXPECT_EQ(systimer_getperiod(), 1.0);
    systimer_setperiod(2.0);
    EXPECT_EQ(systimer_getperiod(), 2.0);
    // Zero and negative periods are ignored, and the last valid one stays in force.
    systimer_setperiod(0);
    systimer_setperiod(-3);
    EXPECT_EQ(systimer_getperiod(), 2.0);
    // The timer keeps ticking at the new period: a global clock still fires.
    g_fired = 0;
    // Overdrive lets the clock fire without the main thread's pump, which matters because
    // wait_until only sleeps.
    sched_setoverdrive(1);
    kiv_clock *c = clock_new_withscheduler(nullptr, count_fire, scheduler_getglobal());
    clock_fdelay(c, 1);
    EXPECT_TRUE(schedtest::wait_until([] { return g_fired == 1; }));
    sched_setoverdrive(0);
    systimer_setperiod(1.0);
    // A resync is asked only when drifted; either answer is valid here.
    int r = systimer_resync();
    EXPECT_TRUE(r == 0 || r == 1);

    auto wall0 = std::chrono::steady_clock::now();
    // Read after wall0, just as after is read before the closing wall time. The wall span thus
    // encloses both timer readings and is an upper bound for their difference.
    double before = systimer_gettime();
    systimer_stop_keeptime();
    EXPECT_EQ(systimer_isrunning(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    systimer_restart_kepttime();
    double after = systimer_gettime();
    double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall0).count();
    EXPECT_EQ(systimer_isrunning(), 1);
    EXPECT_EQ(systimer_getperiod(), 1.0);
    // The time went on from the kept value: the stopped stretch is missing.
    EXPECT_GE(after, before);
    // The sleep lasts at least 20 ms and must not be counted. If 23 ms passed on the wall, the
    // timer may have advanced by at most 3.01, where 0.01 allows for rounding.
    EXPECT_LE(after - before, wall - 20.0 + 0.01);
    clock_free(c);
}

} // namespace

namespace {

void no_work(void *) {}

TEST(ParallelPriority, IsARegisteredAttribute)
{
    kivtest::ensure_kernel();
    int data = 0;
    kiv_sysparallel_task *t = sysparallel_task_new(&data, no_work, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(object_attr_getlong(t, gensym("priority")), 0);
    // Writes through the attribute and reads back both ways; the setter call after the loop checks
    // the opposite direction. Both routes must share one stored value.
    for (kiv_atom_long v : {8, 4, 0}) {
        EXPECT_EQ(object_attr_setlong(t, gensym("priority"), v), KIV_ERR_NONE);
        EXPECT_EQ(sysparallel_task_getpriority(t), v);
        EXPECT_EQ(object_attr_getlong(t, gensym("priority")), v);
    }
    sysparallel_task_setpriority(t, 8);
    EXPECT_EQ(object_attr_getlong(t, gensym("priority")), 8);
    sysparallel_task_free(t);
}

} // namespace

namespace {

int g_qruns = 0;
void count_qelem(void *)
{
    ++g_qruns;
}

TEST(QelemRecords, ProfileAndListOfAll)
{
    kivtest::ensure_kernel();
    schedtest::drain();
    g_qruns = 0;
    // Other elements may exist in the process, so the counts below are relative to this one.
    kiv_atom_long before = qelem_allcount();
    kiv_qelem *a = qelem_new(nullptr, count_qelem);
    kiv_qelem *b = qelem_new(nullptr, count_qelem);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(qelem_allcount(), before + 2);
    qelem_set(a);
    qelem_set(a);
    // The element is already queued, but the request still counts: two sets and one front give 3
    // sets, while only one run follows.
    qelem_front(a);
    EXPECT_TRUE(schedtest::pump_until([] { return g_qruns == 1; }));
    kiv_qelem_profile p{};
    ASSERT_EQ(qelem_getprofile(a, &p), 1);
    EXPECT_EQ(p.sets, 3u);
    EXPECT_EQ(p.runs, 1u);
    // p still holds the 3 and 1 read for a, so the zeros below show that the call overwrote both
    // fields.
    ASSERT_EQ(qelem_getprofile(b, &p), 1);
    EXPECT_EQ(p.sets, 0u);
    EXPECT_EQ(p.runs, 0u);
    EXPECT_EQ(qelem_getprofile(nullptr, &p), 0);
    qelem_free(a);
    EXPECT_EQ(qelem_allcount(), before + 1);
    qelem_set(b);
    qelem_free(b); // freed while queued: taken out, never run
    EXPECT_EQ(qelem_allcount(), before);
    // Pumping after the free would run b if its entry were still queued; the count must stay at
    // the 1 left by a.
    mainthread_pump_run(5);
    EXPECT_EQ(g_qruns, 1);
}

} // namespace
