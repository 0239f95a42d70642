// Queue elements, the main-thread FIFO, the pump's throttle and deferred calls.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include <atomic>
#include <string>
#include <vector>

#include "sched_test_util.h"

namespace {

std::vector<std::string> g_log;
// Context kind seen by the latest log_name call; -1 means there was no event context.
int g_kind = -1;

struct Named {
    const char *name;
};

// Queue callback that logs the element's name. The context is read here, inside the call, because
// the tests want the one in force while the queue is being serviced.
void log_name(void *arg)
{
    g_log.push_back(static_cast<Named *>(arg)->name);
    kiv_eventcontext *c = eventcontext_get();
    g_kind = c ? int(c->kind) : -1;
}

class Queue : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // Draining comes before the clear, since elements left by an earlier test may still append
        // to g_log while they drain.
        schedtest::drain();
        g_log.clear();
    }
};

TEST_F(Queue, TenSetsGiveOneCall)
{
    Named a{"a"};
    kiv_qelem *q = qelem_new(&a, log_name);
    // The count covers the whole queue, so the test compares with a starting value instead of
    // assuming zero.
    kiv_atom_long before = qelem_queuedcount();
    for (int i = 0; i < 10; ++i)
        qelem_set(q);
    EXPECT_EQ(qelem_queuedcount(), before + 1);
    EXPECT_TRUE(schedtest::pump_until([&] { return !qelem_isset(q); }));
    // One more pump turn gives a wrongly queued second call the chance to show up in the log.
    mainthread_pump_run(5);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a"}));
    EXPECT_EQ(g_kind, int(KIV_EVENTCONTEXT_QUEUE));
    qelem_free(q);
}

TEST_F(Queue, FrontGoesToTheHead)
{
    Named a{"a"}, b{"b"}, c{"c"};
    kiv_qelem *qa = qelem_new(&a, log_name), *qb = qelem_new(&b, log_name), *qc = qelem_new(&c, log_name);
    qelem_set(qa);
    qelem_set(qb);
    qelem_set(qc);
    // qc is already queued, so this moves it instead of adding a second entry: a, b, c becomes c,
    // a, b. Unsetting qb then leaves c, a.
    qelem_front(qc);
    qelem_unset(qb);
    EXPECT_TRUE(schedtest::pump_until([&] { return qelem_queuedcount() == 0; }));
    EXPECT_EQ(g_log, (std::vector<std::string>{"c", "a"}));
    qelem_free(qa);
    qelem_free(qb);
    qelem_free(qc);
}

TEST_F(Queue, ThrottleOfAHundredPerPassRewakesThePump)
{
    static std::atomic<int> ran{0};
    // The counter is static so that the lambda below needs no capture and converts to a plain
    // function pointer. It therefore keeps its value between runs and must be reset.
    ran = 0;
    std::vector<kiv_qelem *> qs;
    for (int i = 0; i < 250; ++i) {
        qs.push_back(qelem_new(nullptr, [](void *) { ran.fetch_add(1); }));
        qelem_set(qs.back());
    }
    // Without this wait the single pass below could skip the queue because its interval had not
    // yet passed.
    schedtest::let_intervals_pass();
    mainthread_pump_pass();
    EXPECT_EQ(ran.load(), 100);
    // 150 elements remain after the first pass, so the pump must have marked itself pending.
    // Further passes take 100 and then 50.
    EXPECT_EQ(mainthread_pump_pending(), 1);
    EXPECT_TRUE(schedtest::pump_until([&] { return ran.load() == 250; }));
    for (kiv_qelem *q : qs)
        qelem_free(q);
}

TEST_F(Queue, ServiceRunsOnlyOnTheMainThread)
{
    Named a{"a"};
    kiv_qelem *q = qelem_new(&a, log_name);
    qelem_set(q);
    // Starting at -1 shows that the 0 checked below really came from qelem_service. The join makes
    // the thread's write visible before n is read.
    kiv_atom_long n = -1;
    std::thread t([&] { n = qelem_service(); });
    t.join();
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(qelem_isset(q));
    qelem_free(q); // freeing cancels
    mainthread_pump_run(10);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(Queue, StoppedSchedulerHoldsTheQueueUntilResumed)
{
    Named a{"a"};
    kiv_qelem *q = qelem_new(&a, log_name);
    // Stops are counted: two stops need two resumes, so the element must stay queued after the
    // first resume. The third resume finds the count at zero already and must leave it there.
    sched_stopscheduler();
    sched_stopscheduler();
    EXPECT_EQ(sched_isstopped(), 1);
    qelem_set(q);
    mainthread_pump_run(20);
    sched_resumescheduler();
    mainthread_pump_run(20);
    EXPECT_TRUE(g_log.empty()); // still stopped once
    sched_resumescheduler();
    sched_resumescheduler(); // not below zero
    EXPECT_EQ(sched_isstopped(), 0);
    EXPECT_TRUE(schedtest::pump_until([&] { return !g_log.empty(); }));
    EXPECT_EQ(g_log, (std::vector<std::string>{"a"}));
    qelem_free(q);
}

// ---- deferred calls ----

struct Call {
    void *ob;
    kiv_symbol *s;
    short ac;
    // Kept only to compare addresses. The array may be gone once the callback returns, so its
    // contents are copied into values.
    kiv_atom *av;
    std::vector<kiv_atom_long> values;
    bool main;
};
std::vector<Call> g_calls;

// Target of the deferred calls. It records the arguments, and whether it ran on the main thread,
// for the test to check afterwards.
void take_call(void *ob, kiv_symbol *s, short ac, kiv_atom *av)
{
    Call c{ob, s, ac, av, {}, systhread_ismainthread() != 0};
    for (short i = 0; i < ac; ++i)
        c.values.push_back(atom_getlong(av + i));
    g_calls.push_back(c);
}

class Defer : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        schedtest::drain();
        g_calls.clear();
        // Read after the drain, so calls left by earlier tests are not counted. The tests check
        // pending counts relative to this value.
        baseline = defer_pendingcount();
    }
    kiv_atom_long baseline = 0;
};

TEST_F(Defer, OnTheMainThreadRunsAtOnceWithTheCallersAtoms)
{
    kiv_atom av[3];
    for (int i = 0; i < 3; ++i)
        atom_setlong(av + i, i + 1);
    // Both functions have the same signature and the same contract here: the call has finished on
    // return, and the null result says that no record was queued.
    for (auto f : {defer, defer_medium}) {
        g_calls.clear();
        EXPECT_EQ(f(nullptr, take_call, gensym("x"), 3, av), nullptr);
        ASSERT_EQ(g_calls.size(), 1u);
        // The same address shows that an immediate call gets the caller's array itself, not a
        // copy.
        EXPECT_EQ(g_calls[0].av, av);
        EXPECT_EQ(g_calls[0].values, (std::vector<kiv_atom_long>{1, 2, 3}));
    }
}

TEST_F(Defer, FromAnotherThreadQueuesACopy)
{
    kiv_atom av[3];
    void *record = nullptr;
    std::thread t([&] {
        for (int i = 0; i < 3; ++i)
            atom_setlong(av + i, 10 + i);
        record = defer(nullptr, take_call, gensym("y"), 3, av);
        for (int i = 0; i < 3; ++i)
            atom_setlong(av + i, 0); // the caller may reuse its array at once
    });
    t.join();
    EXPECT_NE(record, nullptr);
    // The thread has ended, yet nothing has run: the call waits for the main thread to pump.
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(schedtest::pump_until([] { return !g_calls.empty(); }));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_TRUE(g_calls[0].main);
    // A different address and the values 10, 11, 12 together show that the atoms were copied when
    // queued, since the thread has since set its own array to zero.
    EXPECT_NE(g_calls[0].av, av);
    EXPECT_EQ(g_calls[0].s, gensym("y"));
    EXPECT_EQ(g_calls[0].values, (std::vector<kiv_atom_long>{10, 11, 12}));
    EXPECT_EQ(defer_pendingcount(), baseline);
}

TEST_F(Defer, LowWithNoAtomsPassesNull)
{
    kiv_atom av[1];
    atom_setlong(av, 5);
    // A valid array with a count of zero is passed on purpose: the callback must get null, not
    // this pointer.
    EXPECT_NE(defer_low(nullptr, take_call, gensym("z"), 0, av), nullptr);
    EXPECT_TRUE(g_calls.empty()); // queued even on the main thread
    EXPECT_TRUE(schedtest::pump_until([] { return !g_calls.empty(); }));
    EXPECT_EQ(g_calls[0].ac, 0);
    EXPECT_EQ(g_calls[0].av, nullptr);
}

TEST_F(Defer, FrontCallsRunNewestFirstAheadOfQueuedOnes)
{
    kiv_atom av[1];
    // Reuses a single atom for all four calls. This works because a queued call holds its own
    // copy; otherwise every entry would read 4 by the time the queue runs.
    auto tagged = [&](kiv_atom_long n) {
        atom_setlong(av, n);
        return av;
    };
    defer_low(nullptr, take_call, gensym("q"), 1, tagged(1));
    // The queue grows from 1 to 2, 1, then to 3, 2, 1, and the last defer_low adds 4 at the tail.
    defer_front(nullptr, take_call, gensym("q"), 1, tagged(2));
    defer_front(nullptr, take_call, gensym("q"), 1, tagged(3));
    defer_low(nullptr, take_call, gensym("q"), 1, tagged(4));
    EXPECT_TRUE(schedtest::pump_until([] { return g_calls.size() == 4; }));
    std::vector<kiv_atom_long> order;
    for (const Call &c : g_calls)
        order.push_back(c.values[0]);
    EXPECT_EQ(order, (std::vector<kiv_atom_long>{3, 2, 1, 4}));
}

TEST_F(Defer, FreeingTheObjectWithdrawsOwnedCallsAndSkipsIdlePriorityOnes)
{
    void *ob = schedtest::new_owner();
    defer_low(ob, take_call, gensym("owned"), 0, nullptr);
    defer_front(ob, take_call, gensym("owned"), 0, nullptr);
    // With this symbol the call is not owned by ob, so freeing ob leaves its record queued, as it
    // does for the defer_sys_low call.
    defer_low(ob, take_call, gensym("idlepriority"), 0, nullptr);
    defer_sys_low(ob, take_call, gensym("sys"), 0, nullptr);
    kiv_qelem *plain = qelem_new(nullptr, [](void *) {});
    qelem_setowner(plain, ob);
    qelem_set(plain);
    // Four deferred calls count as pending; the plain element is not a deferred call and adds
    // nothing.
    EXPECT_EQ(defer_pendingcount(), baseline + 4);
    freeobject(ob);
    // The two owned calls are gone with their records; the plain element is
    // only unlinked; the unowned ones stay queued.
    EXPECT_EQ(defer_pendingcount(), baseline + 2);
    EXPECT_FALSE(qelem_isset(plain));
    qelem_free(plain);
    // New objects at once, as a purge test does: a reused address is not the
    // freed object.
    std::vector<void *> fresh;
    for (int i = 0; i < 8; ++i)
        fresh.push_back(schedtest::new_owner());
    // The two remaining records reach their turn, find their object gone, and are released without
    // calling take_call.
    EXPECT_TRUE(schedtest::pump_until([&] { return defer_pendingcount() == baseline; }));
    EXPECT_TRUE(g_calls.empty());
    for (void *x : fresh)
        freeobject(x);
}

TEST_F(Defer, SysLowRunsOnTheSystemQueue)
{
    kiv_atom av[2];
    atom_setlong(av, 7);
    atom_setlong(av + 1, 8);
    void *ob = schedtest::new_owner();
    EXPECT_NE(defer_sys_low(ob, take_call, gensym("s"), 2, av), nullptr);
    EXPECT_TRUE(schedtest::pump_until([] { return !g_calls.empty(); }));
    // The object is still alive when the system queue runs, so the call goes through with its
    // original target.
    EXPECT_EQ(g_calls[0].ob, ob);
    EXPECT_EQ(g_calls[0].values, (std::vector<kiv_atom_long>{7, 8}));
    EXPECT_EQ(defer_pendingcount(), baseline);
    freeobject(ob);
}

TEST_F(Defer, ScheduleFdeferCallsLiveTargetsOnlyAndFreesTheRest)
{
    void *live = schedtest::new_owner();
    void *gone = schedtest::new_owner();
    void *far = schedtest::new_owner();
    schedule_fdefer(live, take_call, 5, gensym("later"), 0, nullptr);
    schedule_fdefer(gone, take_call, 5, gensym("later"), 0, nullptr);
    // This delay is far longer than the others, so far is freed while its call is not yet due.
    schedule_fdefer(far, take_call, 2000000, gensym("later"), 0, nullptr);
    freeobject(gone);
    freeobject(far);
    std::vector<void *> fresh;
    for (int i = 0; i < 8; ++i)
        fresh.push_back(schedtest::new_owner());
    EXPECT_TRUE(schedtest::pump_until([] { return !g_calls.empty(); }));
    // The call for gone was due at about the same time as the one for live. Pumping on gives it
    // time to appear if it were wrongly made.
    mainthread_pump_run(30);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].ob, live);
    EXPECT_TRUE(g_calls[0].main);
    freeobject(live);
    for (void *x : fresh)
        freeobject(x);
}

} // namespace

namespace {

struct DataSeen {
    void *owner = nullptr;
    void *arg = nullptr;
    int calls = 0;
    bool main = false;
};
DataSeen g_dq;

// Counts calls as well as keeping the last arguments, so that a repeated call can be told from a
// single one.
void dq_cb(void *owner, void *arg)
{
    g_dq.owner = owner;
    g_dq.arg = arg;
    g_dq.main = systhread_ismainthread() != 0;
    ++g_dq.calls;
}

TEST(DataQelem, RunsOnceOnTheMainThreadWithTheLastArgument)
{
    kivtest::ensure_kernel();
    schedtest::drain();
    g_dq = {};
    void *owner = schedtest::new_owner();
    void *d = dataqelem_new(owner, dq_cb);
    ASSERT_NE(d, nullptr);
    int a = 1, b = 2;
    // Both sets happen before the main thread pumps, so they merge into one call that carries the
    // later argument, &b.
    std::thread t([&] {
        dataqelem_set(d, &a);
        dataqelem_set(d, &b);
    });
    t.join();
    EXPECT_TRUE(schedtest::pump_until([] { return g_dq.calls > 0; }));
    mainthread_pump_run(5);
    EXPECT_EQ(g_dq.calls, 1);
    EXPECT_TRUE(g_dq.main);
    EXPECT_EQ(g_dq.owner, owner);
    EXPECT_EQ(g_dq.arg, &b);
    dataqelem_set(d, &a);
    freeobject(owner); // withdraws the pending call
    mainthread_pump_run(10);
    EXPECT_EQ(g_dq.calls, 1);
    // The element outlives its owner: freeing the owner only cancelled the call, and the element
    // still has to be freed on its own.
    freeobject(d);
}

} // namespace
