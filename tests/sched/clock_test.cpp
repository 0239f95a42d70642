// Clocks on schedulers that keep their own time, and on the global scheduler.
#include <gtest/gtest.h>

#include <kiv/kiv_clock.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include <atomic>
#include <string>
#include <vector>

#include "kernel/scheduler/sched_private.h"
#include "sched_test_util.h"

namespace {

// Serves as the owner pointer of a clock, so it must stay alive and in place for as long as the
// clock can fire. seen_time stays at -1 until the callback has run.
struct Rec {
    std::vector<std::string> *log;
    std::string name;
    kiv_clock *other = nullptr; // unset by the callback when set
    double seen_time = -1;
};

void record(void *owner)
{
    auto *r = static_cast<Rec *>(owner);
    r->log->push_back(r->name);
    // Read inside the callback, this is the logical time of the scheduler that is firing the
    // clock, which can differ from the time it was polled with.
    r->seen_time = sched_gettime_current();
    if (r->other)
        clock_unset(r->other);
}

// Each test gets a scheduler that moves only when the test runs, polls or sets it, so times are
// exact and nothing fires by itself.
class Clocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        s = scheduler_new();
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override
    {
        // Clocks go before the scheduler they were made on. The Rec owners were locals of the test
        // body and are already gone, so nothing may run the scheduler from here on.
        for (kiv_clock *c : made)
            clock_free(c);
        freeobject(s);
    }
    // Keeps the address of r as the owner and records the clock for TearDown; made therefore lists
    // clocks in the order of the make() calls.
    kiv_clock *make(Rec &r)
    {
        kiv_clock *c = clock_new_withscheduler(&r, record, s);
        made.push_back(c);
        return c;
    }
    kiv_scheduler *s = nullptr;
    std::vector<kiv_clock *> made;
    std::vector<std::string> log;
};

TEST_F(Clocks, EqualDueTimesFireInInsertionOrder)
{
    Rec a{&log, "a"}, b{&log, "b"}, c{&log, "c"}, d{&log, "d"};
    clock_insert(make(a), 10, 0);
    clock_insert(make(b), 10, 0);
    clock_insert(make(c), 5, 0);
    clock_insert(make(d), 10, 0);
    // scheduler_run() returns the number of clocks fired. c comes first because it is due at 5;
    // the three due at 10 keep the order in which they were inserted.
    EXPECT_EQ(scheduler_run(s, 20), 4);
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b", "d"}));
}

TEST_F(Clocks, RearmingMovesAClock)
{
    Rec a{&log, "a"}, b{&log, "b"};
    kiv_clock *ca = make(a);
    clock_insert(ca, 10, 0);
    clock_insert(make(b), 10, 0);
    clock_insert(ca, 10, 0); // behind b now, and only once
    scheduler_settime(s, 3);
    // The delay counts from the scheduler's time: 3 + 2 = 5. made[1] is the clock of b, the second
    // one made.
    clock_fdelay(made[1], 2); // b moves to 5
    EXPECT_DOUBLE_EQ(clock_getduetime(made[1]), 5);
    // Two calls, not three: inserting ca twice left one entry.
    EXPECT_EQ(scheduler_run(s, 20), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(clock_isset(ca));
}

TEST_F(Clocks, UnsetInACallbackAndUnsetWhenNotSet)
{
    Rec a{&log, "a"}, b{&log, "b"};
    kiv_clock *ca = make(a), *cb = make(b);
    a.other = cb;
    clock_unset(cb); // not set: nothing
    clock_insert(ca, 1, 0);
    clock_insert(cb, 1, 0);
    // Both clocks are due at 1, but a runs first and unsets b. The scheduler must therefore not
    // call from a list of due clocks collected beforehand.
    EXPECT_EQ(scheduler_run(s, 5), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(clock_isset(cb));
}

TEST_F(Clocks, SetFromAnotherThread)
{
    Rec a{&log, "a"};
    kiv_clock *ca = make(a);
    std::thread t([&] {
        for (int i = 0; i < 10; ++i)
            clock_fdelay(ca, 4);
    });
    // Joining before the run means all ten settings are in place; each one replaces the last, so
    // the clock fires once.
    t.join();
    EXPECT_TRUE(clock_isset(ca));
    EXPECT_EQ(scheduler_run(s, 10), 1);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(Clocks, SlopDecidesTheLogicalTime)
{
    struct Case {
        double late;
        double seen;
    } cases[] = {{0.0, 100.0}, {24.9, 100.0}, {25.1, 125.1}, {40.0, 140.0}};
    // A clock that is up to about 25 ms late sees its due time, as if it were on time; at 25.1 ms
    // late it sees the real time of the poll. After the poll, the scheduler itself stands at the
    // real time in every case.
    for (const Case &k : cases) {
        Rec a{&log, "a"};
        kiv_clock *ca = make(a);
        // Takes the time back to 0, so that each case starts well before its due time of 100.
        scheduler_settime(s, 0);
        clock_insert(ca, 100, 0);
        EXPECT_EQ(scheduler_poll_at(s, 100 + k.late), 1);
        EXPECT_DOUBLE_EQ(a.seen_time, k.seen) << "late " << k.late;
        double after = 0;
        scheduler_gettime(s, &after);
        EXPECT_DOUBLE_EQ(after, 100 + k.late);
    }
}

TEST_F(Clocks, FreeingTheOwnerWithdrawsItsClocks)
{
    void *owner = schedtest::new_owner();
    std::atomic<int> fired{0};
    // The callback has to be a plain function pointer, so its lambda cannot capture fired and
    // reaches it through this static pointer.
    static std::atomic<int> *counter;
    counter = &fired;
    kiv_clock *c = clock_new_withscheduler(owner, [](void *) { counter->fetch_add(1); }, s);
    made.push_back(c);
    clock_insert(c, 1, 0);
    // Freeing the owner unsets the clock but does not free it: c can still be used below and is
    // freed in TearDown.
    freeobject(owner);
    EXPECT_FALSE(clock_isset(c));
    clock_insert(c, 1, 0); // a withdrawn clock stays unset
    EXPECT_EQ(scheduler_run(s, 10), 0);
    EXPECT_EQ(fired.load(), 0);
}

// The fields are atomic because the timer thread may write them while the test thread waits. -1
// means the callback has not run, which differs from both answers of the thread tests.
struct Where {
    std::atomic<int> fired{0};
    std::atomic<int> timer_thread{-1};
    std::atomic<int> main_thread{-1};
    std::atomic<int> in_poll{-1};
};

void note_thread(void *owner)
{
    auto *w = static_cast<Where *>(owner);
    w->timer_thread = systhread_istimerthread();
    w->main_thread = systhread_ismainthread();
    w->in_poll = sched_isinpoll();
    // Counted last, so a waiter that sees fired above 0 also finds the other fields filled in.
    w->fired.fetch_add(1);
}

TEST(Overdrive, OnRunsClocksInTheTimerThread)
{
    kivtest::ensure_kernel();
    Where w;
    // A null scheduler puts the clock on the global scheduler.
    kiv_clock *c = clock_new_withscheduler(&w, note_thread, nullptr);
    sched_setoverdrive(1);
    clock_fdelay(c, 1);
    EXPECT_TRUE(schedtest::wait_until([&] { return w.fired.load() > 0; }));
    // Switched off before the checks, since the setting is global and would carry over to later
    // tests.
    sched_setoverdrive(0);
    EXPECT_EQ(w.fired.load(), 1);
    EXPECT_EQ(w.timer_thread.load(), 1);
    EXPECT_EQ(w.main_thread.load(), 0);
    clock_free(c);
}

TEST(Overdrive, OffRunsClocksInTheMainThreadPoll)
{
    kivtest::ensure_kernel();
    sched_setoverdrive(0);
    Where w;
    kiv_clock *c = clock_new_withscheduler(&w, note_thread, nullptr);
    clock_fdelay(c, 1);
    EXPECT_TRUE(schedtest::pump_until([&] { return w.fired.load() > 0; }));
    EXPECT_EQ(w.fired.load(), 1);
    EXPECT_EQ(w.timer_thread.load(), 0);
    EXPECT_EQ(w.main_thread.load(), 1);
    // The callback runs inside the poll, and the flag is cleared again once the poll is over.
    EXPECT_EQ(w.in_poll.load(), 1);
    EXPECT_EQ(sched_isinpoll(), 0);
    clock_free(c);
}

TEST(Scheduler, FromObjectFallsBackToTheThreadsSchedulerThenTheGlobalOne)
{
    kivtest::ensure_kernel();
    void *x = schedtest::new_owner();
    EXPECT_EQ(scheduler_fromobject(x), scheduler_getglobal());
    kiv_scheduler *s = scheduler_new();
    // scheduler_set() changes the scheduler in effect for the thread and returns the one before
    // it. That one has to be put back before s is freed, or the thread would be left with a dead
    // scheduler.
    kiv_scheduler *previous = scheduler_set(s);
    EXPECT_EQ(scheduler_fromobject(x), s);
    scheduler_set(previous);
    // The object's own "#S" entry is found first. The store does not own s, which is freed
    // separately after x.
    object_obex_storeflags(x, gensym("#S"), s, 2);
    EXPECT_EQ(scheduler_fromobject(x), s);
    freeobject(x);
    freeobject(s);
}

// An object without a scheduler of its own takes its patcher's, as the
// patcher's store holds it now, and keeps it.
TEST(Scheduler, FromObjectTakesItsPatchersScheduler)
{
    kivtest::ensure_kernel();
    void *x = schedtest::new_owner(), *p = schedtest::new_owner();
    object_obex_storeflags(x, gensym("#P"), p, 2);
    // This fallback must not be remembered in x, or the patcher's scheduler set next would never
    // be found.
    EXPECT_EQ(scheduler_fromobject(x), scheduler_getglobal()); // the patcher has none
    kiv_scheduler *s = scheduler_new();
    object_obex_storeflags(p, gensym("#S"), s, 2);
    EXPECT_EQ(scheduler_fromobject(x), s);
    void *kept = nullptr;
    // The lookup above has copied the patcher's scheduler into x's own store, so the later change
    // to the patcher no longer reaches x.
    EXPECT_EQ(object_obex_lookup(x, gensym("#S"), &kept), 0);
    EXPECT_EQ(kept, s);
    kiv_scheduler *other = scheduler_new();
    object_obex_storeflags(p, gensym("#S"), other, 2);
    EXPECT_EQ(scheduler_fromobject(x), s); // its own now
    freeobject(x);
    freeobject(p);
    freeobject(other);
    freeobject(s);
}

// A store set on the object from outside, without the kernel's info record,
// answers "#S" from its own entries.
TEST(Scheduler, FromObjectReadsAStoreSetFromOutside)
{
    kivtest::ensure_kernel();
    void *x = schedtest::new_owner();
    kiv_scheduler *s = scheduler_new();
    kiv_hashtab *t = hashtab_new(7);
    ASSERT_EQ(hashtab_storeflags(t, gensym("#S"), s, 2), 0);
    // From here the table belongs to x and goes when x is freed, so it is not freed here; s is not
    // owned by the table.
    ASSERT_EQ(object_obex_set(x, t), 0);
    EXPECT_EQ(scheduler_fromobject(x), s);
    freeobject(x); // (and its store)
    freeobject(s);
}

} // namespace

namespace {

struct DataSeen {
    void *owner = nullptr;
    void *arg = nullptr;
    int calls = 0;
};
DataSeen g_data;

void data_cb(void *owner, void *arg)
{
    g_data.owner = owner;
    g_data.arg = arg;
    ++g_data.calls;
}

TEST(DataClock, CallsBackWithTheStoredArgumentOnItsScheduler)
{
    kivtest::ensure_kernel();
    // The record is global, so it is reset here.
    g_data = {};
    kiv_scheduler *s = scheduler_new();
    void *owner = schedtest::new_owner();
    void *d = dataclock_new(owner, data_cb, s);
    ASSERT_NE(d, nullptr);
    int a = 1, b = 2;
    dataclock_set(d, 5, &a);
    dataclock_set(d, 5, &b); // re-armed: one call, the last argument
    EXPECT_EQ(scheduler_run(s, 10), 1);
    EXPECT_EQ(g_data.calls, 1);
    EXPECT_EQ(g_data.owner, owner);
    EXPECT_EQ(g_data.arg, &b);
    dataclock_set(d, 5, &a);
    // Without this the clock would fire during the run up to 20 below.
    dataclock_unset(d);
    EXPECT_EQ(scheduler_run(s, 20), 0);
    freeobject(d);
    freeobject(owner);
    freeobject(s);
}

} // namespace

// The legacy clock calls and times, on a scheduler that keeps its own time.
TEST_F(Clocks, LegacyCallsUseTheSchedulerInEffect)
{
    Rec a{&log, "a"};
    kiv_clock *c = make(a);
    scheduler_settime(s, 100.75);
    // The legacy calls for the time take no scheduler and use the one in effect, so s is put in
    // place first. They return whole milliseconds: 100.75 reads as 100.
    kiv_scheduler *before = scheduler_set(s);
    EXPECT_EQ(gettime(), 100);
    EXPECT_EQ(getschedtime(), 100);
    clock_xset(c, 150);
    EXPECT_DOUBLE_EQ(clock_getduetime(c), 150);
    clock_xdelay(c, -5); // a negative delay is now
    EXPECT_DOUBLE_EQ(clock_getduetime(c), 100.75);
    clock_xunset(c);
    EXPECT_FALSE(clock_isset(c));
    clock_xdelay(c, 10);
    // The delay counts from the exact 100.75, not from the cut-off 100, so the clock is due at
    // 110.75.
    EXPECT_EQ(scheduler_run(s, 115), 1);
    EXPECT_DOUBLE_EQ(a.seen_time, 110.75);

    // past 2^32 ms the 32-bit times wrap; an absolute time is taken nearest now
    const double big = 4294967296.0 + 10.0;
    scheduler_settime(s, big);
    EXPECT_EQ(gettime(), 10);
    // The 32-bit value 20 could mean 20 or 2^32 + 20; the second is nearest to now, 10 ms ahead.
    clock_xset(c, 20);
    EXPECT_DOUBLE_EQ(clock_getduetime(c), big + 10);
    // Nearest to now is 2^32 - 5, which lies 15 ms in the past. An absolute time is kept as it is,
    // unlike a negative delay, which is raised to now.
    clock_xset(c, -5);
    EXPECT_DOUBLE_EQ(clock_getduetime(c), 4294967296.0 - 5);
    clock_xunset(c);
    scheduler_set(before);

    // an object's own scheduler gives its time
    void *x = schedtest::new_owner();
    ASSERT_EQ(object_obex_storeflags(x, gensym("#S"), s, 2), 0);
    // This call returns a double, so the time does not wrap at 2^32.
    EXPECT_DOUBLE_EQ(gettime_forobject(x), big);
    freeobject(x);
}

namespace {

// An owner whose clock callback is slow and writes into the owner.
struct SlowOwner {
    // Must stay the first member, because the kernel treats the start of the allocation as a
    // kiv_object.
    kiv_object ob;
    kiv_clock *clock;
    kiv_atom_long writes;
    bool freeclock; // its free function frees the clock (else freeobject withdraws it)
};

std::atomic<int> g_started{0}, g_finished{0};
kiv_class *g_slow_class = nullptr;

void slow_tick(void *owner)
{
    auto *x = static_cast<SlowOwner *>(owner);
    // g_started is raised on entry and g_finished only after the write, so between the two the
    // callback is certain to be running. The sleep keeps that gap open long enough for the other
    // thread to free the owner in it.
    g_started.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    x->writes++; // into freed memory when the free does not wait
    g_finished.fetch_add(1);
}

void slow_free(SlowOwner *x)
{
    if (x->freeclock)
        clock_free(x->clock);
}

SlowOwner *slow_owner(kiv_scheduler *s, bool freeclock)
{
    // The class is registered once and used again by later rounds and tests.
    if (!g_slow_class) {
        g_slow_class = class_new("schedtest_slowowner", nullptr, reinterpret_cast<kiv_method>(slow_free),
                                 sizeof(SlowOwner), nullptr, 0);
        class_register(nullptr, g_slow_class);
    }
    auto *x = static_cast<SlowOwner *>(object_alloc(g_slow_class));
    x->clock = clock_new_withscheduler(x, slow_tick, s);
    x->writes = 0;
    x->freeclock = freeclock;
    return x;
}

// Runs the scheduler's due clocks on another thread, as the timer thread does
// with overdrive on, and frees (or unsets) on this one while a callback runs.
void race(kiv_scheduler *s, bool global, int mode)
{
    for (int round = 0; round < 20; round++) {
        g_started = 0;
        g_finished = 0;
        // Modes 0 and 1 let slow_free() free the clock; in mode 2 freeobject() alone has to
        // withdraw it.
        SlowOwner *x = slow_owner(s, mode != 2);
        double now = 0;
        scheduler_gettime(s, &now);
        // Due at the scheduler's present time, so the run up to now + 1 fires it at once.
        clock_insert(x->clock, now, 0);
        std::thread timer([&] {
            if (global)
                scheduler_poll_at(s, now + 1);
            else
                scheduler_run(s, now + 1);
        });
        // Goes on only when the callback has begun, so the unset or free below overlaps with it.
        while (g_started.load() == 0)
            std::this_thread::yield();
        if (mode == 0) { // unset: returns once the callback is over
            clock_unset(x->clock);
            EXPECT_EQ(g_finished.load(), 1);
        }
        freeobject(x); // mode 0, 1: the free function frees the clock; 2: withdrawn
        // Since the callback was already running, a count of 1 right after the free shows that the
        // free waited for it to end.
        EXPECT_EQ(g_finished.load(), 1);
        // Joined in every round, because the thread's lambda refers to now and the other locals of
        // this function.
        timer.join();
    }
}

} // namespace

TEST_F(Clocks, FreeingWhileACallbackRunsWaitsForIt)
{
    for (int mode = 0; mode < 3; mode++)
        race(s, false, mode);
}

TEST(ClockRace, TheGlobalSchedulerRunOnTheTimerThreadAndAFreeingMainThread)
{
    kivtest::ensure_kernel();
    // Repeats the three modes on the global scheduler, driven by scheduler_poll_at() instead of
    // scheduler_run().
    for (int mode = 0; mode < 3; mode++)
        race(scheduler_getglobal(), true, mode);
}
