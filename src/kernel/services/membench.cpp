// The memory benchmark and the test messages. "membench" runs the benchmark
// in the calling thread and again from a clock on the receiver's scheduler.
// Each clock gets a run record of its own, so a run frees exactly the clock
// that fired it, never a newer one that a later "membench" made.
#include "kernel/services/membench_internal.h"

#include <kiv/kiv_clock.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_systime.h>
#include <kiv/kiv_translation.h>

#include <atomic>
#include <cstring>
#include <mutex>

namespace {

// Times sysmem allocation and release in four passes of growing block size and prints the slowest
// and average times of each pass. membench_start first hands a Run to a new clock and then does a
// direct run itself, so two runs may overlap on different threads; the state they share is
// therefore atomic or behind g_random_lock, and each run has its own sample array. The run fired
// by a clock frees that clock and its Run at the end. The remaining functions are small handlers
// for test messages.
struct Sample {
    kiv_int32 size;
    double alloc_ms;
    double free_ms;
};

struct Run {
    kiv_clock *clock;
};

std::atomic<kiv_int32> g_iterations{10240};
std::atomic<kiv_clock *> g_clock{nullptr};
std::atomic<kiv_int32> g_dialogsuppress{0};
std::mutex g_random_lock;
std::once_flag g_pagealign_once;
kiv_hashtab *g_pagealign = nullptr;

kiv_int32 next_random()
{
    std::lock_guard<std::mutex> lk(g_random_lock);
    // The mask clears the sign bit. pass_size needs a value of 0 or more, since % of a negative
    // number is negative or zero.
    return random_shuffled_next() & 0x7FFFFFFF;
}

// Maps a random value to the size range of a pass: 0 to 32750, 32752 to 65502, 1048576 to 2097151
// and 20971521 to 22020096 bytes. With r = 100000, pass 0 gives 1747 and pass 1 gives 34499.
kiv_atom_long pass_size(int pass, kiv_int32 r)
{
    switch (pass) {
    case 0:
        return r % 32751;
    case 1:
        return 32752 + r % 32751;
    case 2:
        return 1048576 + r % 1048576;
    default:
        return 20971521 + r % 1048576;
    }
}

void clock_fired(void *run)
{
    membench_run(run);
}

} // namespace

extern "C" KIV_EXPORT void membench_setiterations(kiv_int32 n)
{
    // At least 1, because the count divides the sums and samples[0] is read for the maxima.
    g_iterations.store(n > 0 ? n : 1);
}

extern "C" KIV_EXPORT void *membench_pendingclock(void)
{
    return g_clock.load();
}

extern "C" KIV_EXPORT void membench_run(void *run)
{
    const char *thread = systhread_ismainthread() ? "main" : systhread_istimerthread() ? "timer" : "unknown";
    const char *suffix = systhread_ismainthread() && sched_isinpoll() ? " (isinpoll)" : "";
    // Read once, so that a change during the run cannot make the loops outgrow the array.
    const kiv_int32 count = g_iterations.load();
    auto *samples = static_cast<Sample *>(sysmem_newptr(kiv_atom_long(count) * kiv_atom_long(sizeof(Sample))));
    // Without the array the timing is skipped, but the clean-up of the clock below still runs.
    if (samples) {
        static const char *const kEnter[4] = {
            "entering getbytes iteration in %s thread%s\n", "entering 1. > getbytes iteration in %s thread%s\n",
            "entering 2. > getbytes iteration in %s thread%s\n", "entering 3. > getbytes iteration in %s thread%s\n"};
        for (int pass = 0; pass < 4; pass++) {
            std::memset(samples, 0, size_t(count) * sizeof(Sample));
            cpost(kEnter[pass], thread, suffix);
            double alloc_sum = 0, free_sum = 0, size_sum = 0;
            kiv_int32 max_alloc = 0, max_free = 0;
            for (kiv_int32 i = 0; i < count; i++) {
                const kiv_atom_long size = pass_size(pass, next_random());
                double t = systimer_gettime();
                void *block = sysmem_newptr(size);
                const double alloc_ms = systimer_gettime() - t;
                t = systimer_gettime();
                if (block)
                    sysmem_freeptr(block);
                const double free_ms = systimer_gettime() - t;
                samples[i] = {kiv_int32(size), alloc_ms, free_ms};
                alloc_sum += alloc_ms;
                free_sum += free_ms;
                size_sum += double(size);
                // samples[i] is stored before these tests, so round 0 compares with itself and
                // keeps index 0; on a tie the earlier round stays.
                if (alloc_ms > samples[max_alloc].alloc_ms)
                    max_alloc = i;
                if (free_ms > samples[max_free].free_ms)
                    max_free = i;
            }
            const double n = double(count);
            // Pass 0 prints its average size in bytes, the others in MB of 1048576 bytes, so
            // 1572864 shows as 1.5000.
            if (pass == 0)
                cpost("in %s thread%s; %s; size < SYSMEM_MAX_GETBYTES\n \t\t  max alloc time: %.3f ms for %ld bytes; "
                      "avg alloc time: %.3f ms (%lu bytes)\n \t\t  max delloc time: %.3f ms for %ld bytes; avg dealloc "
                      "time: %.3f ms\n",
                      thread, suffix, "SYSMEM_ONLY_MALLOC_POOL enabled", samples[max_alloc].alloc_ms,
                      long(samples[max_alloc].size), alloc_sum / n, static_cast<unsigned long>(size_sum / n),
                      samples[max_free].free_ms, long(samples[max_free].size), free_sum / n);
            else
                cpost("in %s thread%s; %s; size > SYSMEM_MAX_GETBYTES\n \t\t  max alloc time: %.3f ms for %ld bytes; "
                      "avg alloc time: %.3f ms (%.4f MB)\n \t\t  max delloc time: %.3f ms for %ld bytes; avg dealloc "
                      "time: %.3f ms\n",
                      thread, suffix, "SYSMEM_ONLY_MALLOC_POOL enabled", samples[max_alloc].alloc_ms,
                      long(samples[max_alloc].size), alloc_sum / n, size_sum / n / 1048576.0,
                      samples[max_free].free_ms, long(samples[max_free].size), free_sum / n);
        }
        sysmem_freeptr(samples);
    }
    if (run) {
        auto *r = static_cast<Run *>(run);
        kiv_clock *mine = r->clock;
        kiv_clock *expected = mine;
        // Clears g_clock only if it still holds this clock. A failed exchange overwrites expected,
        // which is why mine is kept apart for the freeing below.
        g_clock.compare_exchange_strong(expected, nullptr);
        if (mine)
            freeobject(mine);
        delete r;
    }
}

extern "C" KIV_EXPORT kiv_err membench_start(void *receiver)
{
    {
        std::lock_guard<std::mutex> lk(g_random_lock);
        random_shuffled_seed(kiv_int32(uint32_t(uint64_t(systime_ms()))));
        random_shuffled_next();
    }
    cpost(sched_getoverdrive() ? "membench: overdrive is on\n" : "membench: overdrive is off\n");
    auto *r = new Run{nullptr};
    r->clock = clock_new_withscheduler(r, clock_fired, scheduler_fromobject(receiver));
    if (r->clock) {
        g_clock.store(r->clock);
        // Comes last, as the clock may fire from here on, and that run reads r->clock, clears
        // g_clock and deletes r.
        clock_insert(r->clock, 0, 0);
    } else {
        // Without a clock no run will take over r, so it is freed here; the direct run still
        // follows.
        delete r;
    }
    membench_run(nullptr);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void testing_dialogsuppress(void *, kiv_atom_long value)
{
    g_dialogsuppress.store(kiv_int32(value));
}

extern "C" KIV_EXPORT kiv_int32 testing_dialogsuppress_get(void)
{
    return g_dialogsuppress.load();
}

extern "C" KIV_EXPORT kiv_err settranslation_set(void *, kiv_symbol *language)
{
    translation_set(language ? language : gensym(""));
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void mempagetest(void *)
{
    // writes only inside its own block: nothing past the end is touched
    if (auto *p = static_cast<char *>(sysmem_newptr(64))) {
        std::memset(p, 0xA5, 64);
        sysmem_freeptr(p);
    }
}

extern "C" KIV_EXPORT void mempagealign(void *, kiv_atom_long)
{
    // call_once keeps repeated messages from making a second table.
    std::call_once(g_pagealign_once, [] { g_pagealign = hashtab_new(1023); });
}

extern "C" KIV_EXPORT void showstylemap(void *, kiv_atom_long)
{
}

extern "C" KIV_EXPORT void editmenustatus(void *)
{
}
