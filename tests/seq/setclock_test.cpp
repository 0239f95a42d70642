// Named time bases: the modes, clients running at their due times, the
// hand-over of a name, clients that are freed or unset while they wait, and
// numbers from another thread while clients run.
#include "seq_test_util.h"

#include <kiv/kiv_clock.h>
#include <kiv/kiv_setclock.h>

#include "kiv_test_console.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace seqtest;

// A client clock's owner: logs its name and the time base's time it ran at.
struct Client {
    std::string name;
    kiv_object *base = nullptr;
    std::vector<std::pair<std::string, double>> *log = nullptr;
    kiv_clock *clock = nullptr;
    double again = -1; // schedules itself this much later when >= 0
    int runs = 0;
};

void client_fn(void *owner)
{
    auto *c = static_cast<Client *>(owner);
    c->runs++;
    if (c->log)
        c->log->push_back({c->name, setclock_fgettime(c->base)});
    if (c->again >= 0)
        setclock_fdelay(c->base, c->clock, c->again);
}

class Setclock : public OwnTime {
protected:
    void TearDown() override
    {
        for (Client *c : clients) {
            clock_free(c->clock);
            delete c;
        }
        OwnTime::TearDown();
    }
    Client *client(const char *name, kiv_object *base)
    {
        auto *c = new Client;
        c->name = name;
        c->base = base;
        c->log = &ran;
        c->clock = clock_new_withscheduler(c, client_fn, s);
        clients.push_back(c);
        return c;
    }
    kiv_object *setclock(std::vector<kiv_atom> args)
    {
        return static_cast<kiv_object *>(box("setclock", std::move(args)));
    }
    std::vector<Client *> clients;
    std::vector<std::pair<std::string, double>> ran;
};

TEST_F(Setclock, PassRunsDueClientsInDueOrderEachAtItsOwnTime)
{
    kiv_object *a = setclock({atom_sym("sc_pass"), atom_sym("pass")});
    ASSERT_NE(a, nullptr);
    setclock_delay(a, client("c300", a)->clock, 300);
    setclock_delay(a, client("b100", a)->clock, 100);
    Client *late = client("late", a);
    setclock_delay(a, late->clock, 1200);
    setclock_delay(a, client("d100", a)->clock, 100); // after the other client due at 100
    setclock_fdelay(a, client("e1000", a)->clock, 1000.0);
    send(a, "float", {atom_float(1000)});
    const std::vector<std::pair<std::string, double>> want = {
        {"b100", 100}, {"d100", 100}, {"c300", 300}, {"e1000", 1000}};
    EXPECT_EQ(ran, want);
    EXPECT_DOUBLE_EQ(setclock_fgettime(a), 1000);
    EXPECT_EQ(setclock_gettime(a), 1000);
    double t = 0;
    setclock_getftime(a, &t);
    EXPECT_DOUBLE_EQ(t, 1000);
    EXPECT_EQ(clock_isset(late->clock), 1) << "a client due later keeps waiting";
    EXPECT_EQ(late->runs, 0);
    send(a, "int", {atom_long(1200)});
    EXPECT_EQ(late->runs, 1);
    EXPECT_EQ(clock_isset(late->clock), 0);
}

TEST_F(Setclock, AClientThatSchedulesItselfAgainRunsAgainInTheSameAdvance)
{
    kiv_object *a = setclock({atom_sym("sc_again"), atom_sym("pass")});
    Client *c = client("tick", a);
    c->again = 250;
    setclock_delay(a, c->clock, 0);
    send(a, "float", {atom_float(1000)});
    const std::vector<std::pair<std::string, double>> want = {
        {"tick", 0}, {"tick", 250}, {"tick", 500}, {"tick", 750}, {"tick", 1000}};
    EXPECT_EQ(ran, want);
    EXPECT_EQ(clock_isset(c->clock), 1); // waiting for 1250
}

TEST_F(Setclock, AddAdvancesByEachNumber)
{
    kiv_object *a = setclock({atom_sym("sc_add"), atom_sym("add")});
    setclock_delay(a, client("c150", a)->clock, 150);
    send(a, "float", {atom_float(100)});
    EXPECT_TRUE(ran.empty());
    send(a, "float", {atom_float(100)});
    EXPECT_DOUBLE_EQ(setclock_fgettime(a), 200);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_DOUBLE_EQ(ran[0].second, 150);
    send(a, "set", {atom_long(20)}); // add: set puts the time there
    EXPECT_DOUBLE_EQ(setclock_fgettime(a), 20);
}

TEST_F(Setclock, MulRisesAtTheFactorsRate)
{
    kiv_object *m = setclock({atom_sym("sc_mul"), atom_sym("mul"), atom_long(2)});
    run_to(0);
    EXPECT_DOUBLE_EQ(setclock_fgettime(m), 2.5); // the timer's first step, at once
    run_to(50);
    const double at50 = setclock_fgettime(m);
    run_to(100);
    EXPECT_DOUBLE_EQ(setclock_fgettime(m) - at50, 25.0) << "2.5 every 5 ms: half as fast as the scheduler";
    EXPECT_DOUBLE_EQ(setclock_fgettime(m), 52.5);
    // a client on it runs when the time base reaches its due time
    Client *c = client("c", m);
    setclock_delay(m, c->clock, 10); // due at 62.5: 20 ms of scheduler time
    run_to(119);
    EXPECT_EQ(c->runs, 0);
    run_to(120);
    EXPECT_EQ(c->runs, 1);
    EXPECT_DOUBLE_EQ(ran.back().second, 62.5);
}

TEST_F(Setclock, SetInMulMovesTheTimeForward)
{
    kiv_object *m = setclock({atom_sym("sc_mulset"), atom_sym("mul"), atom_long(2)});
    run_to(100);
    const double before = setclock_fgettime(m);
    send(m, "set", {atom_long(50)});
    // forward by 50, plus the one step of the update that "set" makes
    EXPECT_DOUBLE_EQ(setclock_fgettime(m), before + 50 + 2.5);
    send(m, "float", {atom_float(4)}); // a new factor: 1.25 per 5 ms from now on
    run_for(20);
    const double at = setclock_fgettime(m);
    run_for(20);
    EXPECT_DOUBLE_EQ(setclock_fgettime(m) - at, 5.0);
}

TEST_F(Setclock, Ft1KeepsTheIntervalInItsLimits)
{
    struct Case {
        double ft1, step;
    } cases[] = {{0, 0.001}, {-3, 0.001}, {100000, 50000}, {20, 20}};
    int i = 0;
    for (const Case &k : cases) {
        std::string name = "sc_ft1_" + std::to_string(i++);
        kiv_object *m = setclock({atom_sym(name.c_str()), atom_sym("mul")});
        send(m, "ft1", {atom_float(k.ft1)});
        const double before = setclock_fgettime(m);
        send(m, "set", {atom_long(0)}); // one update: the time rises by one step, interval / factor
        EXPECT_DOUBLE_EQ(setclock_fgettime(m) - before, k.step) << "ft1 " << k.ft1;
    }
}

TEST_F(Setclock, ASecondOfTheSameNameForwardsAndTakesOverWhenTheFirstIsFreed)
{
    kiv_object *first = static_cast<kiv_object *>(make("setclock", {atom_sym("sc_two"), atom_sym("add")}));
    kiv_object *second = setclock({atom_sym("sc_two"), atom_sym("pass")});
    EXPECT_EQ(S("sc_two")->thing, first);
    std::vector<Got> out;
    on(second, 0, &out);
    send(second, "float", {atom_float(30)});
    send(second, "float", {atom_float(30)});
    EXPECT_DOUBLE_EQ(setclock_fgettime(first), 60) << "numbers reach the owner";
    EXPECT_DOUBLE_EQ(setclock_fgettime(second), 60);
    send(second, "bang");
    EXPECT_EQ(whats(out), (std::vector<std::string>{"float 60"})) << "the owner's time, out of its own outlet";
    Client *c = client("c", second);
    setclock_delay(second, c->clock, 10); // waits on the owner
    freeobject(first);
    EXPECT_EQ(S("sc_two")->thing, second);
    EXPECT_EQ(clock_isset(c->clock), 0) << "the freed owner's clients are dropped";
    send(second, "float", {atom_float(5)}); // its own mode now: pass
    EXPECT_DOUBLE_EQ(setclock_fgettime(second), 5);
    EXPECT_EQ(c->runs, 0);
}

TEST_F(Setclock, TheLastOfANameUnbindsIt)
{
    void *a = make("setclock", {atom_sym("sc_last")});
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(S("sc_last")->thing, a);
    freeobject(a);
    EXPECT_EQ(S("sc_last")->thing, nullptr);
}

TEST_F(Setclock, ANullSetclockIsTheOrdinaryClock)
{
    Client *c = client("plain", nullptr);
    run_to(5);
    setclock_delay(nullptr, c->clock, 10);
    EXPECT_DOUBLE_EQ(clock_getduetime(c->clock), 15);
    setclock_fdelay(nullptr, c->clock, 2.5);
    EXPECT_DOUBLE_EQ(clock_getduetime(c->clock), 7.5);
    run_to(7);
    EXPECT_EQ(c->runs, 0);
    run_to(8);
    EXPECT_EQ(c->runs, 1);
    EXPECT_DOUBLE_EQ(ran[0].second, 7.5) << "the scheduler's logical time";
    setclock_delay(nullptr, c->clock, 10);
    setclock_unset(nullptr, c->clock);
    EXPECT_EQ(clock_isset(c->clock), 0);
}

TEST_F(Setclock, AClockIsInOneListAtATime)
{
    kiv_object *a = setclock({atom_sym("sc_one"), atom_sym("pass")});
    Client *c = client("c", a);
    setclock_delay(a, c->clock, 100);
    clock_delay(c->clock, 50); // re-armed on the scheduler: out of the time base
    send(a, "float", {atom_float(1000)});
    EXPECT_EQ(c->runs, 0);
    run_to(50);
    EXPECT_EQ(c->runs, 1);
    clock_delay(c->clock, 50);
    setclock_delay(a, c->clock, 100); // and back: out of the scheduler
    run_to(200);
    EXPECT_EQ(c->runs, 1);
    send(a, "float", {atom_float(1100)});
    EXPECT_EQ(c->runs, 2);
    setclock_delay(a, c->clock, 100);
    setclock_unset(a, c->clock);
    EXPECT_EQ(clock_isset(c->clock), 0);
    send(a, "float", {atom_float(5000)});
    EXPECT_EQ(c->runs, 2);
}

TEST_F(Setclock, AClientFreedOrWithdrawnWhileWaitingNeverRuns)
{
    kiv_object *a = setclock({atom_sym("sc_freed"), atom_sym("pass")});
    std::vector<Got> got;
    Client *keep_running = client("kept", a);
    // a clock freed by its owner while it waits
    auto *gone = new Client;
    gone->base = a;
    gone->log = &ran;
    gone->name = "gone";
    gone->clock = clock_new_withscheduler(gone, client_fn, s);
    setclock_delay(a, gone->clock, 100);
    setclock_delay(a, keep_running->clock, 200);
    clock_free(gone->clock);
    delete gone;
    // a clock whose owner (a kernel object) is freed while it waits
    Receiver *owner = listen(a, 0, &got);
    int owner_runs = 0;
    static int *counter;
    counter = &owner_runs;
    kiv_clock *withdrawn = clock_new_withscheduler(owner, [](void *) { ++*counter; }, s);
    setclock_delay(a, withdrawn, 150);
    freeobject(owner);
    send(a, "float", {atom_float(1000)});
    EXPECT_EQ(owner_runs, 0);
    EXPECT_EQ(ran, (std::vector<std::pair<std::string, double>>{{"kept", 200}}));
    clock_free(withdrawn);
}

TEST_F(Setclock, FreeingASetclockDropsItsWaitingClients)
{
    void *a = make("setclock", {atom_sym("sc_drop"), atom_sym("pass")});
    Client *c = client("c", static_cast<kiv_object *>(a));
    setclock_delay(static_cast<kiv_object *>(a), c->clock, 10);
    freeobject(a);
    EXPECT_EQ(clock_isset(c->clock), 0);
    clock_delay(c->clock, 5); // still an ordinary clock
    run_to(5);
    EXPECT_EQ(c->runs, 1);
}

TEST_F(Setclock, ClockDrivesTheTimerFromAnotherSetclock)
{
    kiv_object *src = setclock({atom_sym("sc_src"), atom_sym("pass")});
    kiv_object *m = setclock({atom_sym("sc_driven"), atom_sym("mul")});
    run_to(0);
    const double start = setclock_fgettime(m);
    send(m, "clock", {atom_sym("sc_src")});
    run_to(100);
    EXPECT_DOUBLE_EQ(setclock_fgettime(m), start) << "the scheduler no longer drives it";
    send(src, "float", {atom_float(0)}); // due at once on the source
    EXPECT_DOUBLE_EQ(setclock_fgettime(m), start + 5);
    send(src, "float", {atom_float(4)});
    EXPECT_DOUBLE_EQ(setclock_fgettime(m), start + 5);
    send(src, "float", {atom_float(5)}); // every 5 ms of the source's time
    EXPECT_DOUBLE_EQ(setclock_fgettime(m), start + 10);
    kivtest::ConsoleMark mark;
    void *other = object_alloc(receiver_class());
    S("sc_notone")->thing = static_cast<kiv_object *>(other);
    send(m, "clock", {atom_sym("sc_notone")});
    EXPECT_TRUE(mark.has("sc_notone not a setclock"));
    S("sc_notone")->thing = nullptr;
    freeobject(other);
    send(m, "clock"); // back to the scheduler
    const double back = setclock_fgettime(m);
    run_for(10);
    EXPECT_GT(setclock_fgettime(m), back);
}

TEST_F(Setclock, BadArgumentsModesAndNamesInUse)
{
    kivtest::ConsoleMark mark;
    EXPECT_EQ(make("setclock"), nullptr);
    EXPECT_EQ(make("setclock", {atom_long(3)}), nullptr);
    EXPECT_EQ(mark.count("setclock: bad arguments"), 2);
    kiv_object *bad = setclock({atom_sym("sc_badmode"), atom_sym("fast")});
    EXPECT_TRUE(mark.has("setclock: no mode fast"));
    send(bad, "float", {atom_float(10)});
    EXPECT_DOUBLE_EQ(setclock_fgettime(bad), sched_gettime_current()) << "inactive: the scheduler's time";
    void *other = keep(object_alloc(receiver_class()));
    S("sc_taken")->thing = static_cast<kiv_object *>(other);
    kiv_object *taken = setclock({atom_sym("sc_taken"), atom_sym("pass")});
    EXPECT_TRUE(mark.has("sc_taken in use"));
    EXPECT_EQ(S("sc_taken")->thing, other);
    std::vector<Got> out;
    on(taken, 0, &out);
    send(taken, "bang");
    EXPECT_TRUE(out.empty());
    S("sc_taken")->thing = nullptr;
}

TEST_F(Setclock, InterpRisesTowardTheNextStampAndNeverPassesIt)
{
    kiv_object *p = setclock({atom_sym("sc_interp"), atom_sym("interp")});
    std::vector<Got> out;
    on(p, 0, &out);
    run_to(100);
    send(p, "reset", {atom_float(0)});
    run_to(200);
    send(p, "float", {atom_float(100)}); // the next stamp is 100 ms of time base away
    run_to(300);
    send(p, "bang"); // 100 over the 200 ms measured since the reset: 2.5 per 5 ms
    send(p, "float", {atom_float(100)}); // the stamp: the time jumps to it
    send(p, "bang");
    Client *c = client("c", p);
    setclock_delay(p, c->clock, 50); // due at 150: now 100 over the 100 ms measured, 1 per ms
    run_to(344);
    EXPECT_EQ(c->runs, 0);
    run_to(345);
    EXPECT_EQ(c->runs, 1);
    run_to(400);
    send(p, "bang"); // it stops short of the next stamp, 200
    EXPECT_EQ(whats(out), (std::vector<std::string>{"float 52.5", "float 100", "float 199"}));
    EXPECT_DOUBLE_EQ(setclock_fgettime(p), now()) << "interp answers the scheduler's time";
}

TEST_F(Setclock, DblclickListsTheClients)
{
    kiv_object *a = setclock({atom_sym("sc_list"), atom_sym("pass")});
    send(a, "float", {atom_float(10)});
    setclock_delay(a, client("c", a)->clock, 5);
    kivtest::ConsoleMark mark;
    object_method(a, S("dblclick"));
    EXPECT_TRUE(mark.has("setclock sc_list at 10.0000:"));
    EXPECT_TRUE(mark.has(" 0 time 15.0000 fun "));
}

TEST_F(Setclock, TheLegacyCreatorMessagesMakeSeqAndSetclock)
{
    void *creator = S("#N")->thing;
    ASSERT_NE(creator, nullptr);
    std::vector<kiv_atom> args = {atom_sym("sc_legacy"), atom_sym("add")};
    void *sc = typedmess(creator, S("setclock"), 2, args.data());
    void *sq = typedmess(creator, S("seq"), 0, nullptr);
    ASSERT_NE(sc, nullptr);
    ASSERT_NE(sq, nullptr);
    EXPECT_EQ(object_classname(sc), S("setclock"));
    EXPECT_EQ(object_classname(sq), S("seq"));
    keep(sq);
    keep(sc);
}

// Numbers sent from the main thread are carried out in the thread that runs
// the time base's scheduler, between the clients' runs there.
TEST_F(Setclock, NumbersFromAnotherThreadRunInTheSchedulersThread)
{
    kiv_object *a = setclock({atom_sym("sc_threads"), atom_sym("add")});
    Client *c = client("c", a);
    c->log = nullptr;
    c->again = 1;
    setclock_delay(a, c->clock, 1);
    scheduler_set(previous); // this thread is no longer the scheduler's
    constexpr int kNumbers = 2000;
    std::atomic<bool> stop{false};
    std::thread runner([&] {
        double t = now();
        while (!stop.load()) {
            t += 1;
            scheduler_settime(s, t);
            scheduler_run(s, t);
        }
    });
    double seen = 0;
    for (int i = 0; i < kNumbers; i++) {
        send(a, "float", {atom_float(1)});
        seen = setclock_fgettime(a);
        (void)seen;
    }
    // a loaded machine can keep the runner from its first turn for a while
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (setclock_fgettime(a) < kNumbers && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    stop = true;
    runner.join();
    scheduler_set(s);
    EXPECT_DOUBLE_EQ(setclock_fgettime(a), kNumbers);
    EXPECT_EQ(c->runs, kNumbers) << "one client run per millisecond of the time base";
}

} // namespace

namespace {

using namespace seqtest;

struct TimerClient {
    kiv_object *base;
    kiv_clock *clock;
    std::atomic<int> done{0};
};

void timer_client_fn(void *owner)
{
    auto *c = static_cast<TimerClient *>(owner);
    setclock_fdelay(c->base, c->clock, 1);
    c->done.fetch_add(1);
}

// The real timer thread runs the global scheduler's clocks (overdrive):
// numbers sent from the main thread are carried out there, where the
// clients run.
TEST(SetclockTimerThread, NumbersFromTheMainThreadWhileClientsRunOnTheTimerThread)
{
    kivtest::ensure_kernel();
    kiv_scheduler *saved = scheduler_set(nullptr);
    sched_setoverdrive(1);
    auto *a = static_cast<kiv_object *>(make("setclock", {atom_sym("sc_timer"), atom_sym("add")}));
    ASSERT_NE(a, nullptr);
    TimerClient c;
    c.base = a;
    c.clock = clock_new_withscheduler(&c, timer_client_fn, scheduler_getglobal());
    setclock_delay(a, c.clock, 1);
    constexpr int kNumbers = 300;
    double last = 0;
    for (int i = 0; i < kNumbers; i++) {
        send(a, "float", {atom_float(1)});
        last = setclock_fgettime(a); // read while the timer thread writes
    }
    (void)last;
    auto all_done = [&] { return c.done.load() == kNumbers && setclock_fgettime(a) == kNumbers; };
    for (int i = 0; i < 400 && !all_done(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sched_setoverdrive(0);
    scheduler_set(saved);
    EXPECT_EQ(c.done.load(), kNumbers);
    EXPECT_DOUBLE_EQ(setclock_fgettime(a), kNumbers);
    clock_free(c.clock);
    freeobject(a);
}

} // namespace
