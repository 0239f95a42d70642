// A patcher frame's chrome repainted at 1280 x 1024 (a 12-tab bar, two
// toolbars, the find bar and the message bar) by the program's look-and-feel
// and widgets, beside the same toolkit components under LookAndFeel_V4; and a
// bubble's text and place beside a plain toolkit text layout.
#include <benchmark/benchmark.h>

#include "peer_ratio.h"
#include "graphics/widgets/widgets_testing.h"
#include "kiv_test_env.h"

namespace {

constexpr int kWidth = 1280, kHeight = 1024;

// Times ours in the benchmark's loop, then beside the peer in turns: both
// times in microseconds, the peer's under its own name, and their ratio.
template <class Ours, class Peer>
void time_beside(benchmark::State &state, Ours &ours, Peer &peer, int rounds, const char *peer_name)
{
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, rounds);
    state.counters[peer_name] = t.peer * 1e6;
    state.counters["ours_us"] = t.ours * 1e6;
    state.counters["ratio"] = t.peer > 0 ? t.ours / t.peer : 0;
}

void BM_FrameChromePaint(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_graphics_test_image *a = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight);
    kiv_graphics_test_image *b = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, kWidth, kHeight);
    kiv_widgets_test_chrome *ours = kiv_widgets_test_chrome_new(1, kWidth, kHeight);
    kiv_widgets_test_chrome *v4 = kiv_widgets_test_chrome_new(0, kWidth, kHeight);
    auto paint_ours = [&] { kiv_widgets_test_chrome_paint(ours, a); };
    auto paint_v4 = [&] { kiv_widgets_test_chrome_paint(v4, b); };
    const long before = kiv_widgets_test_theme_lookups();
    paint_ours();
    state.counters["theme_lookups_per_paint"] = double(kiv_widgets_test_theme_lookups() - before);
    time_beside(state, paint_ours, paint_v4, 30, "toolkit_v4_us");
    kiv_widgets_test_chrome_free(ours);
    kiv_widgets_test_chrome_free(v4);
    kiv_graphics_test_image_free(a);
    kiv_graphics_test_image_free(b);
}
BENCHMARK(BM_FrameChromePaint)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// A bubble's setMessage and setPosition, beside laying the same text out
// with a plain toolkit text layout and setting a plain component's bounds:
// one-line text (0) and text wrapped at 250 pixels (1).
void BM_BubbleMessageAndPosition(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const char *text = state.range(0) ? "the quick brown fox jumps over the lazy dog and keeps on running past "
                                        "the hedge and the gate and the old mill by the river"
                                      : "value 12.5";
    kiv_widgets_test_bubble_bench *ours = kiv_widgets_test_bubble_bench_new(1, text);
    kiv_widgets_test_bubble_bench *plain = kiv_widgets_test_bubble_bench_new(0, text);
    auto run_ours = [&] { kiv_widgets_test_bubble_bench_run(ours); };
    auto run_plain = [&] { kiv_widgets_test_bubble_bench_run(plain); };
    time_beside(state, run_ours, run_plain, 200, "plain_layout_us");
    kiv_widgets_test_bubble_bench_free(plain);
    kiv_widgets_test_bubble_bench_free(ours);
}
BENCHMARK(BM_BubbleMessageAndPosition)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
