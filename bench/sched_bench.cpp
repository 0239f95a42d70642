// Scheduler: clock jitter at a 1 ms period (idle and with every core busy),
// the cost of running a due clock (against a plain time-ordered map of
// calls), qelem_set and defer_low from eight threads, and the idle cost of
// the pump.
#include <benchmark/benchmark.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_clock.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systime.h>

#include "kiv_test_env.h"

#include <algorithm>
#include <functional>
#include <map>
#include <atomic>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

struct Jitter {
    kiv_clock *clock = nullptr;
    std::vector<double> late;
    double expected = 0;
    size_t want = 0;
    std::atomic<bool> done{false};
};

void jitter_tick(void *owner)
{
    auto *j = static_cast<Jitter *>(owner);
    j->late.push_back(systimer_gettime() - j->expected);
    if (j->late.size() >= j->want) {
        j->done = true;
        return;
    }
    j->expected += 1.0;
    clock_fdelay(j->clock, 1.0); // on logical time: no drift
}

void count_tick(void *owner)
{
    ++*static_cast<kiv_atom_long *>(owner);
}

// range(0) clocks due at one time, run by their scheduler: insertion and the
// run's per-clock work (list lock, the global section, the call).
void BM_ClockDispatch(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_scheduler *s = scheduler_new();
    kiv_atom_long fired = 0;
    std::vector<kiv_clock *> clocks;
    for (int64_t i = 0; i < state.range(0); i++)
        clocks.push_back(clock_new_withscheduler(&fired, count_tick, s));
    double t = 0;
    for (auto _ : state) {
        t += 1;
        for (kiv_clock *c : clocks)
            clock_insert(c, t, 0);
        while (scheduler_run(s, t) > 0) { // a run takes at most the poll throttle
        }
    }
    for (kiv_clock *c : clocks)
        clock_free(c);
    freeobject(s);
    state.SetItemsProcessed(fired);
}
BENCHMARK(BM_ClockDispatch)->Arg(1000);

// The same work as a plain multimap of due times to calls.
void BM_ClockDispatchPlainMap(benchmark::State &state)
{
    std::multimap<double, std::function<void()>> due;
    kiv_atom_long fired = 0;
    double t = 0;
    for (auto _ : state) {
        t += 1;
        for (int64_t i = 0; i < state.range(0); i++)
            due.emplace(t, [&fired] { ++fired; });
        while (!due.empty() && due.begin()->first <= t) {
            auto f = std::move(due.begin()->second);
            due.erase(due.begin());
            f();
        }
    }
    state.SetItemsProcessed(fired);
}
BENCHMARK(BM_ClockDispatchPlainMap)->Arg(1000);

// Runs clocks in the timer thread (overdrive) for range(0) ms; range(1) busy threads per core.
void BM_ClockJitter1ms(benchmark::State &state)
{
    kivtest::ensure_kernel();
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> load;
        if (state.range(1))
            for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i)
                load.emplace_back([&] {
                    volatile double x = 1;
                    while (!stop.load(std::memory_order_relaxed))
                        x = x * 1.0000001;
                });
        Jitter j;
        j.want = size_t(state.range(0));
        j.late.reserve(j.want);
        j.clock = clock_new_withscheduler(&j, jitter_tick, nullptr);
        sched_setoverdrive(1);
        double now = 0;
        scheduler_gettime(nullptr, &now);
        j.expected = now + 1.0;
        clock_insert(j.clock, j.expected, 0);
        while (!j.done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sched_setoverdrive(0);
        stop = true;
        for (auto &t : load)
            t.join();
        clock_free(j.clock);
        std::sort(j.late.begin(), j.late.end());
        auto at = [&](double q) { return j.late[std::min(j.late.size() - 1, size_t(q * double(j.late.size())))]; };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["max_ms"] = j.late.back();
    }
}
BENCHMARK(BM_ClockJitter1ms)->Args({3000, 0})->Args({3000, 1})->Iterations(1)->Unit(benchmark::kMillisecond);

void nothing(void *) {}

// qelem_set + qelem_unset pairs on one element per thread, all under the scheduler lock.
void BM_QelemSetUnset(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_qelem *q = qelem_new(nullptr, nothing);
    for (auto _ : state) {
        qelem_set(q);
        qelem_unset(q);
    }
    qelem_free(q);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QelemSetUnset)->Threads(1)->Threads(8)->UseRealTime();

void deferred(void *, kiv_symbol *, short, kiv_atom *) {}

// defer_low with two atoms; what the threads queue is drained by the next benchmark.
void BM_DeferLow(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_atom av[2] = {};
    kiv_symbol *s = gensym("bench");
    for (auto _ : state)
        defer_low(nullptr, deferred, s, 2, av);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeferLow)->Threads(8)->Iterations(20000)->UseRealTime();

// Drains the FIFO on the main thread.
void BM_DeferLowDrain(benchmark::State &state)
{
    kivtest::ensure_kernel();
    for (auto _ : state) {
        kiv_atom_long n = qelem_queuedcount();
        while (qelem_queuedcount() > 0)
            mainthread_pump_run(5);
        state.counters["drained"] = double(n);
    }
}
BENCHMARK(BM_DeferLowDrain)->Iterations(1)->Unit(benchmark::kMillisecond);

double cpu_ms()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

// CPU of the process while the pump runs idle for a second with the timer thread on.
void BM_PumpIdleCpu(benchmark::State &state)
{
    kivtest::ensure_kernel();
    systimer_start();
    for (auto _ : state) {
        double c0 = cpu_ms(), t0 = systimer_gettime();
        mainthread_pump_run(1000);
        double c1 = cpu_ms(), t1 = systimer_gettime();
        state.counters["cpu_percent"] = 100.0 * (c1 - c0) / (t1 - t0);
    }
}
BENCHMARK(BM_PumpIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
