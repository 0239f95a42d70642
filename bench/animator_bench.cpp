// The patcher animator: one tick over 1,000 running animations (each an
// "animate" call with the fraction done), taking turns with a plain vector of
// 1,000 callbacks doing the same arithmetic. The counter "x_plain" is the
// animator's time over the vector's.
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "boxes/animator.h"
#include "bench_animator_timer.h"
#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kEntries = 1000;

struct Spinner {
    kiv_object ob;
    double sum;
};

void *spinner_animate(Spinner *s, void *, double fraction, kiv_atom_long)
{
    s->sum += fraction;
    return nullptr;
}

kiv_class *spinner_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("bench_spinner", nullptr, nullptr, sizeof(Spinner), nullptr, 0);
        class_addmethod(k, kmeth(spinner_animate), "animate", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// The peer: what one entry's step does, in a vector of plain callbacks.
struct PlainEntry {
    double start, duration;
    void (*fn)(double *, double);
    double *sum;
};

void plain_animate(double *sum, double fraction)
{
    *sum += fraction;
}

void BM_AnimatorTick1000(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kivbench::HandTimer timer(10.0); // time stands still between ticks
    kiv::boxes::set_animator_timer(&timer);
    void *p = kivtest::new_patcher();
    void *a = jpatcher_getanimator(p);
    std::vector<Spinner *> spinners;
    for (int i = 0; i < kEntries; i++) {
        auto *s = static_cast<Spinner *>(object_alloc(spinner_class()));
        spinners.push_back(s);
        jpatcheranimator_add(a, s, nullptr, 1e12);
    }
    double plain_sum = 0;
    std::vector<PlainEntry> plain(kEntries, PlainEntry{10.0, 1e12, plain_animate, &plain_sum});
    auto ours = [&] {
        timer.now += 1.0;
        jpatcheranimator_tick(a);
    };
    auto peer = [&] {
        timer.now += 1.0;
        const double now = timer.now - 10.0;
        for (PlainEntry &e : plain) {
            const double t = now - e.start;
            if (e.duration > t)
                e.fn(e.sum, t / e.duration);
        }
        benchmark::DoNotOptimize(plain_sum);
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 200);
    state.counters["entries"] = double(jpatcheranimator_count(a));
    state.counters["x_plain"] = t.ours / t.peer;
    freeobject(p);
    for (Spinner *s : spinners)
        freeobject(s);
    kiv::boxes::set_animator_timer(nullptr);
}
BENCHMARK(BM_AnimatorTick1000)->Unit(benchmark::kMicrosecond);

} // namespace
