/*
 * Checks the locks, conditions, threads and per-thread state of kiv_systhread.h, plus the internal
 * QuickLock. Exclusion is shown in two ways: a try from a second thread reports a held lock, and
 * plain non-atomic counters raised by several threads must end exact. Results from other threads
 * are read after a join, or through atomics where both sides still run. The global critical
 * section has several names (null, KIV_CRITICAL_GLOBAL, KIV_MUTEX_FALLBACK), and many tests mix
 * them to show that they are one recursive lock. The last test reads the loaded library's program
 * headers to bound its static thread-local storage.
 */
#include <gtest/gtest.h>
#include <kiv/kiv_systhread.h>

#include "system/quick_lock.h"

#include <pthread.h>
#include <sys/resource.h>
#include <xmmintrin.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

// Runs fn on another thread and returns its result.
template <class F>
auto on_other_thread(F fn)
{
    // The result is value-initialised and then assigned, so fn must return a default-constructible
    // type. The join makes the other thread's write visible before it is read here.
    decltype(fn()) result{};
    std::thread t([&] { result = fn(); });
    t.join();
    return result;
}

// critical_tryenter(nullptr) on another thread, which leaves the section
// again when it got it.
int global_section_tryenter_elsewhere()
{
    // The exit has to run on the thread that entered. Without it a successful try would leave the
    // section held by a thread that is gone, and later tests would block.
    return on_other_thread([] {
        const int r = critical_tryenter(nullptr);
        if (r == 0)
            critical_exit(nullptr);
        return r;
    });
}

}  // namespace

TEST(Critical, NullAndMinusOneAreTheSameRecursiveSection)
{
    critical_enter(nullptr);
    critical_enter(KIV_CRITICAL_GLOBAL);  // same thread takes it again
    // A try by the holder succeeds and counts as a third level. One exit brings it to two, other
    // threads are refused under both names, and two more exits set it free.
    EXPECT_EQ(critical_tryenter(nullptr), 0);
    critical_exit(nullptr);
    EXPECT_EQ(on_other_thread([] { return critical_tryenter(KIV_CRITICAL_GLOBAL); }), -1);
    EXPECT_EQ(on_other_thread([] { return critical_tryenter(nullptr); }), -1);
    critical_exit(KIV_CRITICAL_GLOBAL);
    critical_exit(nullptr);
    EXPECT_EQ(global_section_tryenter_elsewhere(), 0);
}

TEST(Critical, OwnSectionIsRecursiveAndSeparate)
{
    kiv_critical c = nullptr;
    critical_new(&c);
    ASSERT_NE(c, nullptr);
    critical_enter(c);
    critical_enter(c);
    EXPECT_EQ(on_other_thread([&] { return critical_tryenter(c); }), -1);
    EXPECT_EQ(global_section_tryenter_elsewhere(), 0);  // the global section is another lock
    critical_exit(c);
    critical_exit(c);
    critical_free(c);
    // Null and the global constant are accepted by critical_free as well as a section made by
    // critical_new.
    critical_free(nullptr);
    critical_free(KIV_CRITICAL_GLOBAL);
}

TEST(QuickLock, ItsHolderTakesItAgainAndOthersWaitForTheLastLeave)
{
    // Taken 1 to 3 times: another thread gets it only after as many leaves.
    for (int times : {1, 2, 3}) {
        SCOPED_TRACE(times);
        // A zeroed QuickLock is a free one, so no init call is needed. The test ends by checking
        // that both fields are back at zero.
        kiv::QuickLock l{};
        for (int i = 0; i < times; i++)
            kiv::quick_lock_call(&l);
        // The depth counts only the takes beyond the first: one take leaves 0 and three leave 2.
        EXPECT_EQ(l.depth, uint32_t(times - 1));
        std::atomic<int> got{0};
        // The other thread blocks inside quick_lock_call, so got turns 1 only once it really owns
        // the lock.
        std::thread other([&] {
            kiv::quick_lock_call(&l);
            got = 1;
            kiv::quick_unlock_call(&l);
        });
        for (int i = 0; i < times; i++) {
            // The pause gives the other thread time to reach the lock and wait on it. With times =
            // 3 the check runs with 3, 2 and 1 leaves to go, each time just before the leave.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(got.load(), 0) << "still held, " << times - i << " leave(s) to go";
            kiv::quick_unlock_call(&l);
        }
        other.join();
        EXPECT_EQ(got.load(), 1);
        EXPECT_EQ(l.word, 0u) << "free, its waiters bit gone with the last holder";
        EXPECT_EQ(l.depth, 0u);
    }
}

TEST(QuickLock, ThreadsThatTakeItTogetherLoseNoChange)
{
    // Each thread adds under the lock, some of the time holding it twice; a
    // plain counter ends exact, with the lock free and unsleeping.
    constexpr int kThreads = 6, kEach = 20000;
    kiv::QuickLock l{};
    // Deliberately not atomic: an update made without exclusion could be lost, and the total would
    // fall short of 6 * 20000 = 120000.
    long counter = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; t++)
        ts.emplace_back([&, t] {
            for (int i = 0; i < kEach; i++) {
                kiv::quick_lock_call(&l);
                // About a third of the passes nest the lock, and adding t shifts which ones, so
                // nested and single holds meet across threads.
                if ((i + t) % 3 == 0) {
                    kiv::quick_lock_call(&l);
                    counter++;
                    kiv::quick_unlock_call(&l);
                } else {
                    counter++;
                }
                // The yield happens while the lock is held, which makes it likelier that others
                // must wait and be woken.
                if (i % 1000 == 0)
                    std::this_thread::yield(); // (others come to sleep on it)
                kiv::quick_unlock_call(&l);
            }
        });
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(counter, long(kThreads) * kEach);
    EXPECT_EQ(l.word, 0u);
    EXPECT_EQ(l.depth, 0u);
}

TEST(Mutex, RecursiveWhateverTheFlags)
{
    // The flags value does not change the behaviour: the holder's trylock succeeds, another thread
    // gets KIV_ERR_GENERIC, and two unlocks balance the lock and the trylock.
    for (int flags : {0, 1, 2}) {
        kiv_mutex m = nullptr;
        ASSERT_EQ(systhread_mutex_new(&m, flags), KIV_ERR_NONE);
        EXPECT_EQ(systhread_mutex_lock(m), KIV_ERR_NONE);
        EXPECT_EQ(systhread_mutex_trylock(m), KIV_ERR_NONE);
        EXPECT_EQ(on_other_thread([&] { return systhread_mutex_trylock(m); }), KIV_ERR_GENERIC);
        systhread_mutex_unlock(m);
        systhread_mutex_unlock(m);
        EXPECT_EQ(systhread_mutex_free(m), KIV_ERR_NONE);
    }
    EXPECT_EQ(systhread_mutex_lock(nullptr), KIV_ERR_INVALID_PTR);
}

TEST(Mutex, NewLockMakesOneMutexUnderRace)
{
    // The slot starts null and all eight threads race to fill it. If two of them made a mutex
    // each, their increments would run under different locks and the count could miss 40000.
    kiv_mutex slot = nullptr;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                systhread_mutex_newlock(&slot, 0);
                ++counter;
                // Reading slot here is sound because newlock has already filled it, and this
                // thread holds that mutex.
                systhread_mutex_unlock(slot);
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(counter, 8 * 5000);
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(slot, KIV_MUTEX_FALLBACK);
    // With an existing mutex in the slot, newlock only locks it and leaves the pointer as it was.
    kiv_mutex again = slot;
    systhread_mutex_newlock(&again, 0);
    EXPECT_EQ(again, slot);
    systhread_mutex_unlock(again);
    systhread_mutex_free(slot);
}

TEST(Mutex, FallbackSlotLocksTheGlobalSection)
{
    // The fallback value stands for the global section, so newlock must not replace it with a new
    // mutex. The try through critical_tryenter shows that the section is what got locked.
    kiv_mutex slot = KIV_MUTEX_FALLBACK;
    ASSERT_EQ(systhread_mutex_newlock(&slot, 0), KIV_ERR_NONE);
    EXPECT_EQ(slot, KIV_MUTEX_FALLBACK);
    EXPECT_EQ(on_other_thread([] { return critical_tryenter(nullptr); }), -1);
    systhread_mutex_unlock(slot);
    EXPECT_EQ(global_section_tryenter_elsewhere(), 0);
}

TEST(Critical, TheGlobalSectionExcludesAcrossItsForms)
{
    // Threads add under the global section, entered once or twice, as the
    // fallback mutex, or by a try that waits its turn: a plain counter ends
    // exact, and the section is free after.
    constexpr int kThreads = 6, kEach = 10000;
    long counter = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; t++)
        ts.emplace_back([&, t] {
            // Each thread has its own slot variable, yet they exclude one another, since the value
            // and not the variable names the lock.
            kiv_mutex fallback = KIV_MUTEX_FALLBACK;
            for (int i = 0; i < kEach; i++) {
                // Adding t makes the threads use different forms at the same i: at i = 0, threads
                // 0 to 5 start with cases 0, 1, 2, 3, 0 and 1.
                switch ((i + t) % 4) {
                case 0:
                    critical_enter(nullptr);
                    counter++;
                    critical_exit(nullptr);
                    break;
                case 1:
                    critical_enter(KIV_CRITICAL_GLOBAL);
                    critical_enter(nullptr);
                    counter++;
                    critical_exit(nullptr);
                    // Yielding after the inner exit, with the outer level still held, invites
                    // others in if one exit of two released the section. Since 500 is a multiple
                    // of 4, this happens in threads 0 and 4.
                    if (i % 500 == 1)
                        std::this_thread::yield();
                    critical_exit(KIV_CRITICAL_GLOBAL);
                    break;
                case 2:
                    systhread_mutex_newlock(&fallback, 0);
                    critical_enter(nullptr);
                    counter++;
                    critical_exit(nullptr);
                    systhread_mutex_unlock(fallback);
                    break;
                default:
                    while (critical_tryenter(nullptr) != 0)
                        std::this_thread::yield();
                    // The thread already holds the section from the try above, so this trylock is
                    // a re-entry and must succeed. Both levels are then left, each by its own
                    // form.
                    EXPECT_EQ(systhread_mutex_trylock(KIV_MUTEX_FALLBACK), KIV_ERR_NONE);
                    counter++;
                    systhread_mutex_unlock(KIV_MUTEX_FALLBACK);
                    critical_exit(nullptr);
                }
            }
        });
    for (auto &t : ts)
        t.join();
    EXPECT_EQ(counter, long(kThreads) * kEach);
    EXPECT_EQ(global_section_tryenter_elsewhere(), 0);
}

TEST(Cond, AWaitOnTheGlobalSectionLeavesItAndComesBackAsDeep)
{
    kiv_cond c = nullptr;
    ASSERT_EQ(systhread_cond_new(&c, 0), KIV_ERR_NONE);
    // A timed-out wait holds the section again, as many times as before.
    critical_enter(nullptr);
    critical_enter(nullptr);
    // Nobody signals, so the wait times out with KIV_ERR_GENERIC. The depth must be 2 again
    // afterwards: after one exit other threads are still refused, and after the second one gets
    // in.
    EXPECT_EQ(systhread_cond_timedwait(c, nullptr, 10.0), KIV_ERR_GENERIC);
    EXPECT_EQ(on_other_thread([] { return critical_tryenter(nullptr); }), -1);
    critical_exit(nullptr);
    EXPECT_EQ(on_other_thread([] { return critical_tryenter(nullptr); }), -1);
    critical_exit(nullptr);
    EXPECT_EQ(global_section_tryenter_elsewhere(), 0);

    // While one thread waits, another enters, changes the state and signals
    // (the waiter held the section twice); the waiter sees the change and
    // leaves the section free.
    int state = 0;
    std::atomic<bool> waiting{false};
    std::thread waiter([&] {
        critical_enter(nullptr);
        critical_enter(KIV_CRITICAL_GLOBAL);
        // Set while the section is held, so once the main thread sees it, its own critical_enter
        // can succeed only after the wait has given the section up. The signal therefore cannot
        // come before the wait. If the wait released just one of the two levels, that enter would
        // block for good.
        waiting = true;
        // Looping on the state covers spurious wakeups. The main thread sets 1 and the waiter
        // raises it to 2, which shows that it ran afterwards.
        while (state == 0)
            systhread_cond_wait(c, nullptr);
        state++;
        critical_exit(KIV_CRITICAL_GLOBAL);
        critical_exit(nullptr);
    });
    while (!waiting)
        std::this_thread::yield();
    critical_enter(nullptr);
    state = 1;
    systhread_cond_signal(c);
    critical_exit(nullptr);
    waiter.join();
    EXPECT_EQ(state, 2);
    EXPECT_EQ(global_section_tryenter_elsewhere(), 0);

    // A timed wait woken by a broadcast answers 0.
    int go = 0;
    std::atomic<int> answer{-2};
    std::thread timed([&] {
        critical_enter(nullptr);
        kiv_err r = KIV_ERR_NONE;
        // Ends when go is set or when the wait reports something other than KIV_ERR_NONE, so a
        // timeout would show in answer.
        while (go == 0 && r == KIV_ERR_NONE)
            r = systhread_cond_timedwait(c, nullptr, 60000.0);
        answer = int(r);
        critical_exit(nullptr);
    });
    // The sleep only makes it likely that the thread is already waiting. If it comes late, it
    // finds go set, skips the wait and still answers 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    critical_enter(nullptr);
    go = 1;
    systhread_cond_broadcast(c);
    critical_exit(nullptr);
    timed.join();
    EXPECT_EQ(answer.load(), 0);
    systhread_cond_free(c);
}

TEST(RwLock, KindsAndExclusion)
{
    for (int kind : {2, -1}) {
        // A non-null start value shows that a refused kind makes the call store null, not merely
        // leave the variable alone.
        kiv_rwlock bad = reinterpret_cast<kiv_rwlock>(1);
        EXPECT_EQ(systhread_rwlock_new(&bad, kind), KIV_ERR_GENERIC);
        EXPECT_EQ(bad, nullptr);
    }
    for (int kind : {0, 1}) {
        kiv_rwlock l = nullptr;
        ASSERT_EQ(systhread_rwlock_new(&l, kind), KIV_ERR_NONE);
        // Two readers inside at once.
        std::atomic<int> inside{0};
        std::atomic<int> peak{0};
        auto reader = [&] {
            systhread_rwlock_rdlock(l);
            const int n = ++inside;
            // Raises peak to at least n. A failed exchange reloads p, and the loop stops when
            // another thread has already stored as much.
            int p = peak.load();
            while (n > p && !peak.compare_exchange_weak(p, n)) {
            }
            // Each reader stays inside until both have been counted. A lock that let in one reader
            // at a time would hang here, so finishing is itself part of the check.
            while (peak.load() < 2)
                std::this_thread::yield();
            --inside;
            systhread_rwlock_rdunlock(l);
        };
        std::thread r1(reader), r2(reader);
        r1.join();
        r2.join();
        EXPECT_EQ(peak.load(), 2);
        // Writers exclude each other.
        long value = 0;
        std::vector<std::thread> writers;
        for (int t = 0; t < 4; ++t)
            writers.emplace_back([&] {
                for (int i = 0; i < 10000; ++i) {
                    systhread_rwlock_wrlock(l);
                    ++value;
                    systhread_rwlock_wrunlock(l);
                }
            });
        for (auto &w : writers)
            w.join();
        EXPECT_EQ(value, 40000);
        EXPECT_EQ(systhread_rwlock_free(l), KIV_ERR_NONE);
    }
}

TEST(Cond, WaitSignalAndBroadcast)
{
    kiv_cond c = nullptr;
    kiv_critical lock = nullptr;
    ASSERT_EQ(systhread_cond_new(&c, 0), KIV_ERR_NONE);
    critical_new(&lock);
    int ready = 0;
    int woken = 0;
    std::vector<std::thread> waiters;
    for (int t = 0; t < 4; ++t)
        waiters.emplace_back([&] {
            critical_enter(lock);
            // A thread that arrives after the broadcast sees ready already set and does not wait,
            // so the order in which the threads start does not matter.
            while (!ready)
                EXPECT_EQ(systhread_cond_wait(c, lock), KIV_ERR_NONE);
            ++woken;
            critical_exit(lock);
        });
    critical_enter(lock);
    ready = 1;
    systhread_cond_broadcast(c);
    critical_exit(lock);
    for (auto &w : waiters)
        w.join();
    EXPECT_EQ(woken, 4);

    // One item handed over with signal, waited for under the global section.
    int item = 0;
    // The same condition now works with another lock, which is fine because the earlier waiters
    // have been joined. Turning 7 into -7 shows that the consumer saw the item and handled it
    // once.
    std::thread consumer([&] {
        critical_enter(nullptr);
        while (item == 0)
            systhread_cond_wait(c, nullptr);
        item = -item;
        critical_exit(nullptr);
    });
    critical_enter(nullptr);
    item = 7;
    systhread_cond_signal(c);
    critical_exit(nullptr);
    consumer.join();
    EXPECT_EQ(item, -7);

    critical_enter(lock);
    // No one signals, so the call must time out. It returns with the lock held again, which is why
    // critical_exit still follows.
    EXPECT_EQ(systhread_cond_timedwait(c, lock, 20.0), KIV_ERR_GENERIC);
    critical_exit(lock);
    systhread_cond_free(c);
    critical_free(lock);
}

namespace {

// Filled in by the probe thread and read after the join. The -1 starting values keep a field that
// was never written from passing for a 0 answer.
struct ThreadProbe {
    unsigned csr = 0;
    kiv_thread self = nullptr;
    int main = -1;
    int timer_before = -1, timer_after = -1;
    char *limit = nullptr;
    char *base = nullptr;
    uintptr_t local = 0; // where a local of the thread lay (kept as a number: the thread is gone when it is read)
};

void *probe(void *arg)
{
    auto *p = static_cast<ThreadProbe *>(arg);
    p->csr = _mm_getcsr();
    p->self = systhread_self();
    p->main = systhread_ismainthread();
    p->timer_before = systhread_istimerthread();
    // The mark is set between two reads, so the test sees it go from 0 to 1 on this thread.
    systhread_settimerthread(1);
    p->timer_after = systhread_istimerthread();
    p->limit = systhread_getstacklimit();
    pthread_attr_t a;
    void *addr = nullptr;
    size_t size = 0;
    // Asks pthreads for the real stack as an independent measure for the limit. The address
    // returned is the lowest one of the stack, and the attribute object has to be destroyed after
    // use.
    pthread_getattr_np(pthread_self(), &a);
    pthread_attr_getstack(&a, &addr, &size);
    pthread_attr_destroy(&a);
    p->base = static_cast<char *>(addr);
    char here = 0;
    p->local = reinterpret_cast<uintptr_t>(&here);
    return reinterpret_cast<void *>(uintptr_t(42));
}

void *exits_early(void *)
{
    // Ends the thread from within, so the return below is not reached and the join reports 9.
    systhread_exit(9);
    return nullptr;
}

}  // namespace

TEST(Thread, CreateSetsFtzDazAndJoins)
{
    systhread_init();
    ThreadProbe p;
    kiv_thread t = nullptr;
    // The thread's return value travels as a pointer and comes back from the join as an unsigned
    // 42.
    ASSERT_EQ(systhread_create(probe, &p, 512 * 1024, 0, 0, &t), KIV_ERR_NONE);
    ASSERT_NE(t, nullptr);
    unsigned ret = 0;
    ASSERT_EQ(systhread_join(t, &ret), KIV_ERR_NONE);
    EXPECT_EQ(ret, 42u);
    // In the SSE control register 0x8000 is flush-to-zero and 0x0040 is denormals-are-zero; both
    // must be set in the new thread.
    EXPECT_EQ(p.csr & 0x8040u, 0x8040u);
    EXPECT_EQ(p.self, t);
    EXPECT_EQ(p.main, 0);
    EXPECT_EQ(p.timer_before, 0);
    EXPECT_EQ(p.timer_after, 1);
    // The limit lies 64 KB above the lowest stack address, which keeps that much in reserve. The
    // stack grows downwards, so a local of a healthy thread has a higher address than the limit.
    EXPECT_EQ(p.limit, p.base + 65536);
    EXPECT_GT(p.local, reinterpret_cast<uintptr_t>(p.limit));
    EXPECT_EQ(systhread_istimerthread(), 0);  // the mark is per thread

    ASSERT_EQ(systhread_create(exits_early, nullptr, 0, 0, 0, &t), KIV_ERR_NONE);
    ASSERT_EQ(systhread_join(t, &ret), KIV_ERR_NONE);
    EXPECT_EQ(ret, 9u);
    EXPECT_EQ(systhread_create(nullptr, nullptr, 0, 0, 0, &t), KIV_ERR_INVALID_PTR);
    // The calling thread was not made by systhread_create, so joining it is refused instead of
    // deadlocking.
    EXPECT_EQ(systhread_join(systhread_self(), &ret), KIV_ERR_INVALID_PTR);  // not ours to join
}

TEST(Thread, MainThreadAndItsStackLimit)
{
    systhread_init();
    EXPECT_TRUE(systhread_ismainthread());
    EXPECT_EQ(systhread_getmainthreadid(), systhread_getcurrentid());
    EXPECT_NE(on_other_thread([] { return systhread_getcurrentid(); }), systhread_getcurrentid());
    EXPECT_EQ(on_other_thread([] { return systhread_ismainthread(); }), 0);

    char *limit = systhread_getstacklimit();
    EXPECT_EQ(systhread_getstacklimit(), limit);
    // Undoes the 64 KB reserve to get the stack's lowest address, which must lie on a 4096-byte
    // page boundary.
    char *base = limit - 65536;
    char here = 0;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 4096, 0u);
    EXPECT_GT(&here, limit);
    rlimit rl;
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &rl), 0);
    // With an unlimited stack there is no number to compare with. Otherwise the distance from the
    // base up to a local may not exceed the soft limit.
    if (rl.rlim_cur != RLIM_INFINITY) {
        EXPECT_LE(static_cast<rlim_t>(&here - base), rl.rlim_cur);
    }
}

TEST(Thread, AudioMarkNests)
{
    EXPECT_EQ(systhread_isaudiothread(), 0);
    systhread_markasaudiothread_begin();
    // Two begins need two ends: after the first end the thread still counts as an audio thread.
    // Other threads never see the mark.
    systhread_markasaudiothread_begin();
    EXPECT_NE(systhread_isaudiothread(), 0);
    EXPECT_EQ(on_other_thread([] { return systhread_isaudiothread(); }), 0);
    systhread_markasaudiothread_end();
    EXPECT_NE(systhread_isaudiothread(), 0);
    systhread_markasaudiothread_end();
    systhread_markasaudiothread_end();  // an extra end stays at zero
    EXPECT_EQ(systhread_isaudiothread(), 0);
}

TEST(Thread, KeysHoldOneValuePerThread)
{
    kiv_uint32 *key = nullptr;
    ASSERT_EQ(systhread_key_create(&key, nullptr), KIV_ERR_NONE);
    ASSERT_NE(key, nullptr);
    int mine = 1, theirs = 2;
    ASSERT_EQ(systhread_setspecific(key, &mine), KIV_ERR_NONE);
    // The new thread must find null, not the main thread's value, and then read back its own. The
    // main thread's value is checked afterwards to show that it was not overwritten.
    EXPECT_EQ(on_other_thread([&] {
                  void *before = systhread_getspecific(key);
                  systhread_setspecific(key, &theirs);
                  return before == nullptr && systhread_getspecific(key) == &theirs;
              }),
              true);
    EXPECT_EQ(systhread_getspecific(key), &mine);
    EXPECT_EQ(systhread_key_delete(key), KIV_ERR_NONE);
    EXPECT_EQ(systhread_key_delete(nullptr), KIV_ERR_GENERIC);
}

#include <link.h>

#include <cstring>

namespace {

// The size of the library's static thread-local block, 0 when not found.
size_t library_tls_size()
{
    // Passed to the callback by pointer, because a C callback cannot be a capturing lambda. It
    // stays 0 if no loaded object matches or the match has no TLS segment.
    size_t size = 0;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *out) {
            // Returning 0 moves on to the next loaded object; the 1 after a match ends the walk.
            if (!info->dlpi_name || !std::strstr(info->dlpi_name, "libKivAPI"))
                return 0;
            for (int i = 0; i < info->dlpi_phnum; i++)
                if (info->dlpi_phdr[i].p_type == PT_TLS)
                    *static_cast<size_t *>(out) = info->dlpi_phdr[i].p_memsz;
            return 1;
        },
        &size);
    return size;
}

// A host loading the library with dlopen finds its thread-locals in the C
// library's small static surplus (about 1.7 KB here, shared with what else
// it loads): past that, dlopen fails with "cannot allocate memory in static
// TLS block". Large per-thread tables go on the heap (ThreadBlock).
TEST(ThreadLocals, TheLibrarysStaticBlockLeavesRoomForLoadingItWithDlopen)
{
    const size_t size = library_tls_size();
    // Without this check a library that was not found would report 0 and pass the upper bound
    // unnoticed.
    ASSERT_GT(size, 0u);
    EXPECT_LE(size, 1408u) << "the library's thread-locals take " << size << " bytes of static TLS";
}

} // namespace
