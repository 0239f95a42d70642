// The look-and-feel: a bar of 40 patcher tabs painted by the program's
// look-and-feel, against the toolkit's own tab bar with the same 40 tabs
// under its LookAndFeel_V4. Prints the ratio to the peer.
#include "graphics/graphics_testing.h"
#include "graphics/lookandfeel/lookandfeel_testing.h"
#include "bench_timing.h"
#include "kiv_test_env.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kTabs = 40, kWidth = 4000, kHeight = 24;

void BM_TabBarPaint(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_graphics_test_image *a = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight);
    kiv_graphics_test_image *b = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight);
    kiv_lookandfeel_test_tabbar *ours = kiv_lookandfeel_test_tabbar_new(kTabs, 1, kWidth, kHeight);
    kiv_lookandfeel_test_tabbar *v4 = kiv_lookandfeel_test_tabbar_new(kTabs, 0, kWidth, kHeight);
    auto paint_ours = [&] { kiv_lookandfeel_test_tabbar_paint(ours, a); };
    auto paint_v4 = [&] { kiv_lookandfeel_test_tabbar_paint(v4, b); };
    for (auto _ : state)
        paint_ours();
    kivbench::side_by_side(state, paint_ours, paint_v4, 50, "toolkit_v4");
    kiv_lookandfeel_test_tabbar_free(ours);
    kiv_lookandfeel_test_tabbar_free(v4);
    kiv_graphics_test_image_free(a);
    kiv_graphics_test_image_free(b);
}
BENCHMARK(BM_TabBarPaint)->Unit(benchmark::kMicrosecond);

} // namespace
