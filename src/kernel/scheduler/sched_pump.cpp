// The main-thread service pump (MainThreadEventHandler): the scheduler poll,
// the qelem FIFO and the system queue, each run when its duty is pending and
// its interval has passed (2 ms for the first two, more than the refresh
// interval for the system queue). A pass returns how long until the next
// duty is due; a wait of 1 ms or less is served at once, a longer one arms a
// one-shot wake.
//
// Wakes come from any thread: they set the duty's pending flag, signal the
// condition a test loop (mainthread_pump_run) sleeps on, and, when the
// toolkit's message loop runs, post one coalesced pass to it. A longer wait
// arms a one-shot toolkit timer.
//
// The toolkit is started once per process (mainthread_toolkit_start, on the
// main thread) and its message manager lives until mainthread_toolkit_end:
// look-and-feels, the desktop and timers outlive any one run of the loop.
// A run dispatches the manager's messages until it is stopped; it never
// uses the manager's own quit message, which would refuse every later post.
#include "kernel/scheduler/sched_private.h"
#include "platform/x11_errors.h"
#include "platform/x11_events.h"

#include <kiv/kiv_systime.h>

#include <juce_events/juce_events.h>

namespace juce {
// The message loop's one step (juce_events): dispatches the next message,
// waiting for one unless told to return.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

#include <algorithm>
#include <chrono>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Posts go to the toolkit's message loop only while mainthread_toolkit_run
// runs; other threads post under this lock, so that a run never ends under
// a post.
std::mutex g_toolkit_lock;
std::atomic<bool> g_toolkit_live{false};
std::atomic<bool> g_toolkit_stop{false};

// The one toolkit start of the process (main thread only); never left to a
// static destructor, whose order against the toolkit's own is unknown.
juce::ScopedJuceInitialiser_GUI *g_toolkit = nullptr;

class MainThreadEventHandler {
public:
    void wake(bool MainThreadEventHandler::*flag)
    {
        {
            std::lock_guard<std::mutex> lk(lock_);
            this->*flag = true;
            woken_ = true;
        }
        cv_.notify_one();
        scheduleNextWake(0);
    }

    void start()
    {
        // a wake still queued from an earlier run (or lost with an ended
        // toolkit) must not hold back the posts of this one
        posted_.store(false);
        wakeat_.store(-1.0);
        {
            std::lock_guard<std::mutex> lk(lock_);
            qelems_ = true;
            sysqelems_ = true;
        }
        scheduleNextWake(0);
    }

    // Arms the next toolkit wake unless one is pending: at once for a wait of
    // 1 ms or less, else a one-shot wake served by the timer thread.
    void scheduleNextWake(double ms)
    {
        if (!g_toolkit_live.load())
            return;
        if (ms <= 1.0) {
            if (!posted_.exchange(true)) {
                std::lock_guard<std::mutex> lk(g_toolkit_lock);
                if (!g_toolkit_live.load()) {
                    posted_.store(false);
                    return;
                }
                juce::MessageManager::callAsync([this] {
                    posted_.store(false);
                    double w = pass();
                    if (w >= 0)
                        scheduleNextWake(w);
                });
            }
            return;
        }
        double at = systimer_gettime() + ms;
        double cur = wakeat_.load();
        while ((cur < 0 || at < cur) && !wakeat_.compare_exchange_weak(cur, at)) {
        }
        if (!systimer_isrunning())
            systimer_start();
    }

    // From the timer thread: fires the one-shot wake when due.
    void timerCheck(double now)
    {
        double at = wakeat_.load();
        if (at >= 0 && now >= at && wakeat_.compare_exchange_strong(at, -1.0))
            scheduleNextWake(0);
    }

    double pass()
    {
        if (!systhread_ismainthread())
            return -1;
        double now = systimer_gettime();
        bool q, sys, sch;
        double interval, refresh;
        {
            std::lock_guard<std::mutex> lk(lock_);
            q = qelems_;
            sys = sysqelems_;
            sch = scheduler_;
            interval = interval_;
            refresh = refresh_;
        }
        double next = -1;
        auto want = [&next](double w) { next = next < 0 ? w : std::min(next, w); };

        // Scheduler duty: clocks of the global scheduler when overdrive is off.
        if (!sched_getoverdrive() && !sched_stopped()) {
            double first = scheduler_firstdue(nullptr);
            if (sch || (first >= 0 && first <= now)) {
                double wait = interval - (now - lastsched_);
                if (wait <= 0) {
                    {
                        std::lock_guard<std::mutex> lk(lock_);
                        scheduler_ = false;
                    }
                    lastsched_ = now;
                    scheduler_mainpoll();
                    first = scheduler_firstdue(nullptr);
                    if (first >= 0)
                        want(std::max(interval, first - now));
                } else {
                    want(wait);
                }
            } else if (first >= 0) {
                want(std::max(1.0, first - now));
            }
        }
        // Qelem duty.
        if (q && !sched_stopped()) {
            double wait = interval - (now - lastqelem_);
            if (wait <= 0) {
                {
                    std::lock_guard<std::mutex> lk(lock_);
                    qelems_ = false;
                }
                lastqelem_ = now;
                qelem_service(); // re-wakes when elements remain
                std::lock_guard<std::mutex> lk(lock_);
                if (qelems_)
                    want(interval);
            } else {
                want(wait);
            }
        }
        // System-queue duty: only past the refresh interval.
        if (sys) {
            double wait = refresh - (now - lastsys_);
            if (wait < 0) {
                {
                    std::lock_guard<std::mutex> lk(lock_);
                    sysqelems_ = false;
                }
                lastsys_ = now;
                sysqelem_service();
                std::lock_guard<std::mutex> lk(lock_);
                if (sysqelems_)
                    want(refresh);
            } else {
                want(wait);
            }
        }
        return next;
    }

    void run(double ms)
    {
        if (!systhread_ismainthread())
            return;
        double end = systimer_gettime() + ms;
        for (;;) {
            double w = pass();
            double now = systimer_gettime();
            if (now >= end)
                break;
            double left = end - now;
            double sleep = w < 0 ? left : std::min(std::max(w, 0.5), left);
            std::unique_lock<std::mutex> lk(lock_);
            if (!woken_)
                cv_.wait_for(lk, std::chrono::microseconds(long(sleep * 1000.0)), [this] { return woken_; });
            woken_ = false;
        }
    }

    bool pending()
    {
        std::lock_guard<std::mutex> lk(lock_);
        return qelems_ || sysqelems_ || scheduler_;
    }

    void setInterval(double ms)
    {
        std::lock_guard<std::mutex> lk(lock_);
        if (ms > 0)
            interval_ = ms;
    }

    void setRefresh(double ms)
    {
        std::lock_guard<std::mutex> lk(lock_);
        if (ms > 0)
            refresh_ = ms;
    }

    double interval()
    {
        std::lock_guard<std::mutex> lk(lock_);
        return interval_;
    }

    double refresh()
    {
        std::lock_guard<std::mutex> lk(lock_);
        return refresh_;
    }

    bool qelems_ = false;
    bool sysqelems_ = false;
    bool scheduler_ = false;

private:
    std::mutex lock_;
    std::condition_variable cv_;
    bool woken_ = false;
    std::atomic<bool> posted_{false};
    std::atomic<double> wakeat_{-1.0};
    double interval_ = 2.0;
    double refresh_ = 1000.0 / 30.0;
    double lastqelem_ = -1e9;
    double lastsched_ = -1e9;
    double lastsys_ = -1e9;
};

MainThreadEventHandler &handler()
{
    static auto *h = new MainThreadEventHandler; // never freed: wakes may come late
    return *h;
}

std::atomic<kiv_uint32> g_serial{1};

} // namespace

void sched_serial_bump()
{
    g_serial.fetch_add(1);
}

extern "C" KIV_EXPORT kiv_uint32 serialno(void)
{
    return g_serial.load();
}

void mainthread_pump_timercheck(double now)
{
    handler().timerCheck(now);
}

extern "C" KIV_EXPORT int mainthread_toolkit_start(void)
{
    if (!systhread_ismainthread())
        return -1;
    if (!g_toolkit) {
        std::lock_guard<std::mutex> lk(g_toolkit_lock);
        g_toolkit = new juce::ScopedJuceInitialiser_GUI;
        // the main thread is the message thread, whoever made the manager
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        kiv::plat::x11_survive_protocol_errors();
    }
    return 0;
}

extern "C" KIV_EXPORT void mainthread_toolkit_end(void)
{
    if (!systhread_ismainthread() || !g_toolkit || g_toolkit_live.load())
        return;
    std::lock_guard<std::mutex> lk(g_toolkit_lock);
    delete g_toolkit;
    g_toolkit = nullptr;
}

namespace {

// Wakes the loop of a run so that it sees the stop flag. Called under the lock.
void post_stop()
{
    g_toolkit_stop.store(true);
    juce::MessageManager::callAsync([] {});
}

} // namespace

extern "C" KIV_EXPORT void mainthread_toolkit_run(double maxms)
{
    if (mainthread_toolkit_start() != 0 || g_toolkit_live.load())
        return;
    {
        std::lock_guard<std::mutex> lk(g_toolkit_lock);
        g_toolkit_stop.store(false);
        g_toolkit_live.store(true);
    }
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    std::thread guard([&] {
        std::unique_lock<std::mutex> lk(m);
        if (!cv.wait_for(lk, std::chrono::microseconds(long(maxms * 1000.0)), [&] { return finished; })) {
            std::lock_guard<std::mutex> tk(g_toolkit_lock);
            post_stop();
        }
    });
    handler().start();
    while (!g_toolkit_stop.load()) {
        juce::dispatchNextMessageOnSystemQueue(false); // waits for the next message
        // events a round trip of this step read ahead would wait for more input
        kiv::plat::x11_dispatch_queued();
    }
    {
        std::lock_guard<std::mutex> lk(m);
        finished = true;
    }
    cv.notify_one();
    guard.join();
    std::lock_guard<std::mutex> lk(g_toolkit_lock);
    g_toolkit_live.store(false);
}

extern "C" KIV_EXPORT void mainthread_toolkit_stop(void)
{
    std::lock_guard<std::mutex> lk(g_toolkit_lock);
    if (g_toolkit_live.load())
        post_stop();
}

extern "C" KIV_EXPORT void mainthread_wake_qelems(void)
{
    handler().wake(&MainThreadEventHandler::qelems_);
}

extern "C" KIV_EXPORT void mainthread_wake_sysqelems(void)
{
    handler().wake(&MainThreadEventHandler::sysqelems_);
}

extern "C" KIV_EXPORT void mainthread_wake_scheduler(void)
{
    handler().wake(&MainThreadEventHandler::scheduler_);
}

extern "C" KIV_EXPORT void mainthread_pump_start(void)
{
    handler().start();
}

extern "C" KIV_EXPORT double mainthread_pump_pass(void)
{
    return handler().pass();
}

extern "C" KIV_EXPORT void mainthread_pump_run(double ms)
{
    handler().run(ms);
}

extern "C" KIV_EXPORT int mainthread_pump_pending(void)
{
    return handler().pending() ? 1 : 0;
}

extern "C" KIV_EXPORT void mainthread_pump_setinterval(double ms)
{
    handler().setInterval(ms);
}

extern "C" KIV_EXPORT double mainthread_pump_getinterval(void)
{
    return handler().interval();
}

extern "C" KIV_EXPORT void sched_setrefreshinterval(double ms)
{
    handler().setRefresh(ms);
}

extern "C" KIV_EXPORT double sched_getrefreshinterval(void)
{
    return handler().refresh();
}
