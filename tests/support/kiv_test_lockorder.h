// Two threads that take the global critical section and another lock in the
// two orders, each waiting a while for the other to hold its first lock: a
// lock order that differs between them is a deadlock every time, so a test
// finishes only when both take the locks in one order.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_systhread.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace kivtest {

// One meeting point of two threads: each arrives and waits (at most wait)
// for the other.
class Meeting {
public:
    void arrive(std::chrono::milliseconds wait = std::chrono::milliseconds(300))
    {
        std::unique_lock<std::mutex> lk(m_lock);
        ++m_count;
        m_cv.notify_all();
        m_cv.wait_for(lk, wait, [this] { return m_count >= 2; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    int m_count = 0;
};

// Thread one enters the global section, meets thread two, then runs
// take_other (which takes the other lock). Thread two runs with_other, which
// calls its argument with the other lock held; that callback meets thread one,
// then enters the global section. A run still going after the limit ends the
// program with a failure.
inline void both_orders_finish(const char *what, const std::function<void()> &take_other,
                               const std::function<void(const std::function<void()> &)> &with_other,
                               int seconds = 60)
{
    Meeting meet;
    std::mutex m;
    std::condition_variable cv;
    int done = 0;
    auto finished = [&] {
        std::lock_guard<std::mutex> lk(m);
        ++done;
        cv.notify_all();
    };
    std::thread one([&] {
        critical_enter(nullptr);
        meet.arrive();
        take_other();
        critical_exit(nullptr);
        finished();
    });
    std::thread two([&] {
        with_other([&] {
            meet.arrive();
            critical_enter(nullptr);
            critical_exit(nullptr);
        });
        finished();
    });
    {
        std::unique_lock<std::mutex> lk(m);
        if (!cv.wait_for(lk, std::chrono::seconds(seconds), [&] { return done == 2; })) {
            std::fprintf(stderr, "%s: the two lock orders deadlocked\n", what);
            std::_Exit(1);
        }
    }
    one.join();
    two.join();
}

} // namespace kivtest
