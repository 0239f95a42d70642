// Periodic timer thread on clock_nanosleep(TIMER_ABSTIME). A tick that falls
// more than a few periods behind resynchronises to now instead of bursting.
#include "platform/posix_timer.h"

#include <atomic>
#include <cerrno>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <sched.h>

namespace kiv::plat {
namespace {

struct TimerState {
    std::mutex control;
    pthread_t thread{};
    bool running = false;
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> generation{0};
    std::atomic<bool> realtime{false};
    std::atomic<long> period_ns{1000000};
    std::atomic<bool> rearm{false};       // the period changed, or a resync was asked
    std::atomic<int64_t> last_due_ns{0};  // the planned time of the last tick
    void (*tick)(void *) = nullptr;
    void *arg = nullptr;
};

TimerState &state()
{
    static TimerState *s = new TimerState; // never freed: the thread may outlive statics
    return *s;
}

void add_ns(timespec &t, long ns)
{
    t.tv_nsec += ns;
    while (t.tv_nsec >= 1000000000L) {
        t.tv_nsec -= 1000000000L;
        ++t.tv_sec;
    }
}

long diff_ns(const timespec &a, const timespec &b)
{
    return (a.tv_sec - b.tv_sec) * 1000000000L + (a.tv_nsec - b.tv_nsec);
}

void *timer_main(void *)
{
    TimerState &s = state();
    sched_param sp{};
    sp.sched_priority = sched_get_priority_min(SCHED_FIFO) + 10;
    s.realtime.store(pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) == 0);
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    while (!s.stop.load(std::memory_order_acquire)) {
        if (s.rearm.exchange(false))
            clock_gettime(CLOCK_MONOTONIC, &next);
        long period = s.period_ns.load();
        add_ns(next, period);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR) {
        }
        if (s.stop.load(std::memory_order_acquire))
            break;
        s.last_due_ns.store(int64_t(next.tv_sec) * 1000000000LL + next.tv_nsec);
        s.tick(s.arg);
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (diff_ns(now, next) > 4 * period)
            next = now;
    }
    return nullptr;
}

} // namespace

bool timer_start(double period_ms, void (*tick)(void *), void *arg)
{
    TimerState &s = state();
    std::lock_guard<std::mutex> lk(s.control);
    if (s.running)
        return true;
    if (period_ms <= 0)
        period_ms = 1.0;
    s.period_ns.store(long(period_ms * 1e6));
    s.rearm.store(false);
    s.tick = tick;
    s.arg = arg;
    s.stop.store(false);
    if (pthread_create(&s.thread, nullptr, timer_main, nullptr) != 0)
        return false;
    s.running = true;
    s.generation.fetch_add(1);
    return true;
}

void timer_stop()
{
    TimerState &s = state();
    std::lock_guard<std::mutex> lk(s.control);
    if (!s.running)
        return;
    s.stop.store(true, std::memory_order_release);
    pthread_join(s.thread, nullptr);
    s.running = false;
    s.generation.fetch_add(1);
}

bool timer_running()
{
    TimerState &s = state();
    std::lock_guard<std::mutex> lk(s.control);
    return s.running;
}

void timer_setperiod(double period_ms)
{
    if (period_ms <= 0)
        return;
    TimerState &s = state();
    long ns = long(period_ms * 1e6);
    if (s.period_ns.exchange(ns) != ns)
        s.rearm.store(true);
}

double timer_getperiod()
{
    return double(state().period_ns.load()) / 1e6;
}

bool timer_resync()
{
    TimerState &s = state();
    if (!timer_running())
        return false;
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    int64_t now_ns = int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec;
    int64_t last = s.last_due_ns.load();
    // Behind when the planned time of the last tick plus a period has passed
    // by more than 1 ms.
    if (last == 0 || now_ns - (last + s.period_ns.load()) <= 1000000)
        return false;
    s.rearm.store(true);
    return true;
}

uint32_t timer_generation()
{
    return state().generation.load();
}

bool timer_realtime()
{
    return state().realtime.load();
}

} // namespace kiv::plat
