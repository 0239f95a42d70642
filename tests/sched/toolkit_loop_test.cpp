// The pump on the toolkit's message loop (no display needed).
#include <gtest/gtest.h>

#include <kiv/kiv_clock.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include <atomic>
#include <thread>

#include "sched_test_util.h"

namespace {

std::atomic<int> g_deferred{0};
std::atomic<int> g_sys{0};
std::atomic<int> g_clock_main{-1};
kiv_clock *g_clock = nullptr;

void count_deferred(void *, kiv_symbol *, short, kiv_atom *) { g_deferred.fetch_add(1); }
void count_sys(void *, kiv_symbol *, short, kiv_atom *) { g_sys.fetch_add(1); }

void clock_stops_loop(void *)
{
    g_clock_main = systhread_ismainthread() && sched_isinpoll();
    if (g_deferred.load() == 3 && g_sys.load() == 1)
        mainthread_toolkit_stop();
    else
        clock_fdelay(g_clock, 10); // look again later
}

TEST(ToolkitLoop, RunsQelemsTheSystemQueueAndClocks)
{
    kivtest::ensure_kernel();
    g_deferred = 0;
    g_sys = 0;
    sched_setoverdrive(0);
    std::thread t([] {
        for (int i = 0; i < 3; ++i)
            defer_low(nullptr, count_deferred, gensym("tk"), 0, nullptr);
        defer_sys_low(nullptr, count_sys, gensym("tk"), 0, nullptr);
    });
    t.join();
    kiv_clock *c = g_clock = clock_new_withscheduler(nullptr, clock_stops_loop, nullptr);
    clock_fdelay(c, 60);
    mainthread_toolkit_run(3000);
    EXPECT_EQ(g_deferred.load(), 3);
    EXPECT_EQ(g_sys.load(), 1);
    EXPECT_EQ(g_clock_main.load(), 1);
    clock_free(c);
}

// The one toolkit start's message manager serves every run: a stopped run
// leaves it able to take posts, and the next run serves them.
TEST(ToolkitLoop, EveryRunUsesTheOneManager)
{
    kivtest::ensure_kernel();
    sched_setoverdrive(0);
    for (int run = 0; run < 3; run++) {
        g_deferred = 0;
        std::thread t([] {
            for (int i = 0; i < 3; ++i)
                defer_low(nullptr, count_deferred, gensym("tk"), 0, nullptr);
            defer_low(nullptr, [](void *, kiv_symbol *, short, kiv_atom *) { mainthread_toolkit_stop(); },
                      gensym("tk"), 0, nullptr);
        });
        t.join();
        mainthread_toolkit_run(3000);
        EXPECT_EQ(g_deferred.load(), 3) << run;
    }
    // a run that nobody stops ends at its time
    mainthread_toolkit_run(30);
}

} // namespace
