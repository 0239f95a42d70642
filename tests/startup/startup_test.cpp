// The application's whole life cycle in one process: the three start-up
// lists run in their order, every built-in class exists before the start-up
// folder opens, and shutdown stops the timer and the threads that wake the
// main thread before the receiver goes. Each test runs in a process of its
// own (the shutdown ends the kernel's services).
#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "app/startup/app_startup.h"
#include "app/startup/application.h"
#include "kernel/kernel_init.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> steps(int list)
{
    std::vector<std::string> v;
    for (int i = 0; app_startup_step(list, i); i++)
        v.push_back(app_startup_step(list, i));
    return v;
}

bool has_class(const char *ns, const char *name)
{
    return class_findbyname(gensym(ns), gensym(name)) != nullptr;
}

std::vector<int> g_tasks;

TEST(LifeCycle, StartsInTheFixedOrdersAndShutsDownWithNothingLeftRunning)
{
    // settings files go to a folder of the test's own
    char dir[] = "/tmp/kiv-startup.XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    setenv("XDG_CONFIG_HOME", dir, 1);
    setenv("HOME", dir, 1);
    systhread_init();
    mainthread_toolkit_start();
    KivApplication app;
    EXPECT_FALSE(app.moreThanOneInstanceAllowed());
    const std::vector<std::string> early = steps(APP_LIST_EARLY);
    ASSERT_EQ(early.size(), 24u);
    EXPECT_EQ(early[3], "threads");
    EXPECT_EQ(early[7], "kernel");
    EXPECT_EQ(early[15], "paths");
    EXPECT_EQ(early[16], "translations");
    EXPECT_EQ(early[17], "application receiver");
    EXPECT_EQ(early[20], "event context");
    EXPECT_EQ(early[23], "simple preferences");
    // the kernel's own list no longer makes the receiver; it ends with the
    // built-in classes, so they exist before the start-up folder opens
    std::vector<std::string> kernel;
    for (int i = 0; kernel_init_step(i); i++)
        kernel.push_back(kernel_init_step(i));
    EXPECT_EQ(kernel.back(), "built-in objects");
    EXPECT_EQ(std::find(kernel.begin(), kernel.end(), "application receiver"), kernel.end());
    for (const char *c : {"print", "loadbang", "trigger", "route", "seq"})
        EXPECT_TRUE(has_class("box", c)) << c;
    EXPECT_NE(gensym("kiv")->thing, nullptr);

    app.initialise({});
    const std::vector<std::string> sysinit = steps(APP_LIST_SYSINIT);
    ASSERT_EQ(sysinit.size(), 38u);
    EXPECT_EQ(sysinit[3], "kivpcre");
    EXPECT_EQ(sysinit[5], "scheduler");
    EXPECT_EQ(sysinit[14], "init folder");
    EXPECT_EQ(sysinit[15], "midi");
    EXPECT_EQ(sysinit[16], "audio engine");
    EXPECT_EQ(sysinit[27], "timer");
    EXPECT_EQ(sysinit[29], "resampling filters");
    EXPECT_EQ(sysinit[37], "default path");
    EXPECT_TRUE(has_class("nobox", "kivpcre"));
    EXPECT_TRUE(has_class("nobox", "kivzlib"));
    EXPECT_TRUE(has_class("nobox", "kivapplication"));
    EXPECT_EQ(systimer_isrunning(), 1);
    EXPECT_NE(app_kivapplication(), nullptr);

    // threads keep waking the main thread while the program shuts down
    kiv_qelem *q = qelem_new(nullptr, [](void *) {});
    std::atomic<bool> stop{false};
    std::vector<std::thread> wakers;
    for (int i = 0; i < 3; i++)
        wakers.emplace_back([&] {
            while (!stop.load())
                qelem_set(q);
        });
    // quit tasks run once, newest first
    quittask_install([](void *) { g_tasks.push_back(1); }, nullptr);
    quittask_install([](void *) { g_tasks.push_back(2); }, nullptr);

    app.shutdown();
    stop.store(true);
    for (std::thread &t : wakers)
        t.join();
    qelem_free(q);

    const std::vector<std::string> shutdown = steps(APP_LIST_SHUTDOWN);
    ASSERT_EQ(shutdown.size(), 22u);
    EXPECT_EQ(shutdown[0], "background tasks");
    EXPECT_EQ(shutdown[1], "reference pages");
    EXPECT_EQ(shutdown[10], "timer");
    EXPECT_EQ(shutdown[13], "quit tasks");
    EXPECT_EQ(shutdown[21], "audio engine");
    EXPECT_EQ(steps(APP_LIST_APPLICATION),
              (std::vector<std::string>{"early start-up", "system initialisation", "receiver", "close documents",
                                        "system shutdown", "free receiver"}));
    EXPECT_EQ(app_receiver_freedlive(), 0); // the timer had stopped
    EXPECT_EQ(app_kivapplication(), nullptr);
    EXPECT_EQ(gensym("kivapplication")->thing, nullptr);
    EXPECT_EQ(g_tasks, (std::vector<int>{2, 1}));
    quittask_runall();
    EXPECT_EQ(g_tasks.size(), 2u);
    mainthread_toolkit_end();
    std::filesystem::remove_all(dir);
}

} // namespace
