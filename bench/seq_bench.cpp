// Sequence playback: how late each played event comes against its scheduled
// time, with the clocks run by the 1 ms timer thread ("late": against the
// time of "start", so it holds the timer's phase, up to 1 ms; "drift":
// against the first event); beside it a plain thread that sleeps to the same
// absolute times, and the ratio of the p99 drifts.
#include <benchmark/benchmark.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systime.h>

#include "audio/audio_classes.h"
#include "kiv_test_env.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kEvents = 1000;
constexpr double kSpacing = 5.0; // ms

struct Taker {
    kiv_object ob;
    std::vector<double> *at;
    std::atomic<int> *notes;
};

void *taker_int(Taker *t, kiv_atom_long n)
{
    if (n == 144) {
        t->at->push_back(systimer_gettime());
        t->notes->fetch_add(1);
    }
    return nullptr;
}

kiv_class *taker_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("seqbench_taker", nullptr, nullptr, sizeof(Taker), nullptr, 0);
        class_addmethod(k, reinterpret_cast<kiv_method>(taker_int), "int", KIV_A_LONG, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

// Lateness (ms) of each arrival against start + i x spacing, as percentiles.
void report(benchmark::State &state, std::vector<double> late, const char *prefix)
{
    std::sort(late.begin(), late.end());
    auto at = [&](double q) { return late[std::min(late.size() - 1, size_t(q * double(late.size())))]; };
    state.counters[std::string(prefix) + "p50_ms"] = at(0.50);
    state.counters[std::string(prefix) + "p99_ms"] = at(0.99);
    state.counters[std::string(prefix) + "max_ms"] = late.back();
}

void BM_SeqPlaybackLateness(benchmark::State &state)
{
    kivtest::ensure_kernel();
    jmidifile_initclass();
    char dir[] = "/tmp/kiv_seqbench_XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::string file = std::string(dir) + "/seq.txt";
    {
        std::ofstream out(file);
        for (int i = 0; i < kEvents; i++)
            out << int(i * kSpacing) << " 144 60 100;\r\n";
    }
    for (auto _ : state) {
        void *seq = object_new_typed_byname(gensym("box"), gensym("seq"), 0, nullptr, 0);
        std::vector<double> at;
        at.reserve(kEvents);
        std::atomic<int> notes{0};
        auto *t = static_cast<Taker *>(object_alloc(taker_class()));
        t->at = &at;
        t->notes = &notes;
        outlet_add(outlet_nth(seq, 0), t);
        kiv_atom a;
        atom_setsym(&a, gensym(file.c_str()));
        typedmess(seq, gensym("read"), 1, &a);
        sched_setoverdrive(1);
        systimer_start(); // running already, as in a session: its first tick is a period away
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const double start = systimer_gettime();
        typedmess(seq, gensym("bang"), 0, nullptr);
        while (notes.load() < kEvents)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sched_setoverdrive(0);
        std::vector<double> late, drift;
        for (int i = 0; i < kEvents; i++) {
            late.push_back(at[size_t(i)] - (start + i * kSpacing));
            drift.push_back(std::abs(at[size_t(i)] - at[0] - i * kSpacing));
        }
        report(state, late, "seq_late_");
        report(state, drift, "seq_drift_");
        freeobject(seq);
        freeobject(t);

        // the same schedule slept to by a plain thread
        std::vector<double> plain, plain_drift;
        std::thread sleeper([&] {
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kEvents; i++) {
                const auto due = t0 + std::chrono::microseconds(int64_t(i * kSpacing * 1000));
                std::this_thread::sleep_until(due);
                plain.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - due).count());
            }
        });
        sleeper.join();
        for (double v : plain)
            plain_drift.push_back(std::abs(v - plain[0]));
        report(state, plain, "sleep_late_");
        std::sort(drift.begin(), drift.end());
        std::sort(plain_drift.begin(), plain_drift.end());
        const double p99_seq = drift[size_t(0.99 * kEvents)], p99_plain = plain_drift[size_t(0.99 * kEvents)];
        state.counters["p99_ratio"] = p99_plain > 0 ? p99_seq / p99_plain : 0;
    }
    std::remove(file.c_str());
    rmdir(dir);
}
BENCHMARK(BM_SeqPlaybackLateness)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
