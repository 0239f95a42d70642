// The CPU cost of N meter sliders' 33 ms timers (each tick reads the
// meter's peaks and repaints only on a change) beside N plain toolkit
// timers at 33 ms each repainting the same rectangle, in the same run.
#include <benchmark/benchmark.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"
#include "peer_ratio.h"
#include "ui/toolbarcontrols/toolbarcontrols_testing.h"

#include <algorithm>
#include <ctime>

namespace {

double cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU seconds spent while the message loop runs for ms.
double cpu_while_running(int ms)
{
    const double t0 = cpu_seconds();
    kiv_toolbar_test_run(ms);
    return cpu_seconds() - t0;
}

void BM_MeterSliderTimers(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_toolbar_test_start();
    const int n = int(state.range(0));
    void *patcher = object_new_typed_byname(gensym("nobox"), gensym("jpatcher"), 0, nullptr, 0);
    void *view = kiv_toolbar_test_view_new(patcher);
    void *owner = object_new(gensym("nobox"), gensym("mixerowner"), patcher);
    object_attr_setsym(owner, gensym("uniquename"), gensym("bench"));
    constexpr int kRunMs = 330; // ten ticks
    double ours = 1e300, peer = 1e300;
    for (auto _ : state) {
        kiv_toolbar_test_meter_sliders(n, 40, 28, view);
        ours = std::min(ours, cpu_while_running(kRunMs));
        kiv_toolbar_test_meter_sliders(0, 0, 0, nullptr);
        kiv_toolbar_test_plain_timers(n, 40, 28);
        const int ticks = kiv_toolbar_test_plain_ticks();
        peer = std::min(peer, cpu_while_running(kRunMs));
        state.counters["timer_ticks_per_run"] = double(kiv_toolbar_test_plain_ticks() - ticks);
        kiv_toolbar_test_plain_timers(0, 0, 0);
    }
    state.counters["ours_cpu_ms"] = ours * 1e3;
    state.counters["timers_cpu_ms"] = peer * 1e3;
    state.counters["ratio"] = peer > 0 ? ours / peer : 0;
    freeobject(owner);
    freeobject(view);
    freeobject(patcher);
}
BENCHMARK(BM_MeterSliderTimers)->Arg(1)->Arg(16)->Arg(64)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
