// Helpers shared by the scheduler tests.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_systime.h>

#include <chrono>
#include <functional>
#include <thread>

#include "kiv_test_env.h"

namespace schedtest {

// A plain kernel object class for owners and targets.
inline kiv_class *owner_class()
{
    static kiv_class *c = [] {
        kivtest::ensure_kernel();
        kiv_class *k = class_new("schedtest_owner", nullptr, nullptr, sizeof(kiv_object) + 16, nullptr, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

inline void *new_owner()
{
    return object_alloc(owner_class());
}

// Runs the pump until done() or about two seconds passed; true when done.
inline bool pump_until(const std::function<bool()> &done)
{
    for (int i = 0; i < 400 && !done(); ++i)
        mainthread_pump_run(5);
    return done();
}

// Waits (without pumping) until done() or about two seconds passed.
inline bool wait_until(const std::function<bool()> &done)
{
    for (int i = 0; i < 400 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// Lets the pump's duty intervals pass, so that the next pass runs every duty.
inline void let_intervals_pass()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Drains whatever earlier tests left queued.
inline void drain()
{
    mainthread_pump_run(10);
}

} // namespace schedtest
