// The patcher frame's layout per window resize (toolbars on all four sides,
// the bar stack and an open drawer), beside its plain peer in the same run: a
// toolkit pass of setBounds over the same components with the rectangles the
// layout gave ("x_plain").
#include "kiv_test_env.h"
#include "patcherframe/frame_testing.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_FrameLayoutPerResize(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_frame_test *t = kiv_frame_test_new(nullptr, 800, 600, 4096);
    const int sizes[4] = {30, 40, 50, 60};
    kiv_frame_test_toolbars(t, sizes);
    kiv_frame_test_drawer(t, 1, 300);
    std::vector<int> widths;
    for (int i = 0; i < 1000; i++)
        widths.push_back(900 + (i % 200) * 2 + (i & 1));
    const int n = int(widths.size());
    kiv_frame_test_resizes(t, widths.data(), n, 600, 1); // records the rectangles
    auto ours = [&] { kiv_frame_test_resizes(t, widths.data(), n, 600, 0); };
    auto plain = [&] { kiv_frame_test_resizes(t, widths.data(), n, 600, 1); };
    for (auto _ : state)
        ours();
    const auto r = kivbench::alternate(ours, plain, 5);
    state.counters["ours_us_per_resize"] = r.ours * 1e6 / n;
    state.counters["plain_us_per_resize"] = r.peer * 1e6 / n;
    state.counters["x_plain"] = r.peer > 0 ? r.ours / r.peer : 0;
    kiv_frame_test_free(t);
}
BENCHMARK(BM_FrameLayoutPerResize)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
