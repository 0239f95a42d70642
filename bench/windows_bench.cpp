// Top-level windows against the plain toolkit in the same run, on a
// display (skipped without one): opening a window to its first paint,
// rebuilding its native window, opening the largest menu of the bar, and
// closing fifty windows.
#include <benchmark/benchmark.h>

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_path.h>

#include "graphics/graphics_testing.h"
#include "graphics/input/jinput_shared.h"
#include "kiv_test_env.h"
#include "ui/menus/interface.h"
#include "ui/windows/windows_testing.h"

#include "bench_timing.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

// Every benchmark here starts with ready(), which brings up the kernel, marks the run as skipped
// when there is no display, and loads the menus and the interface file once per process. The
// loaded flag is set before the attempt, so an interface file that is not found is not looked for
// again. The program's side and the plain toolkit's side then run as a pair of lambdas. Closing
// windows is timed by hand, because the windows must be made anew for each round without being
// counted.
bool ready(benchmark::State &state)
{
    kivtest::ensure_kernel();
    if (!kiv::graphics::toolkit_has_display()) {
        state.SkipWithError("no display");
        return false;
    }
    static bool loaded = false;
    if (!loaded) {
        loaded = true;
        jmenu_init();
        short folder = 0;
        char name[KIV_FILENAME_MAX];
        if (path_frompathname(KIV_RESOURCES_DIR "/interfaces/kivinterface.json", &folder, name) == 0)
            jmenu_interface_fromfile("kivinterface.json", folder);
    }
    return true;
}

void BM_WindowOpenToFirstPaint(benchmark::State &state)
{
    if (!ready(state))
        return;
    // The argument picks the side: 0 opens the program's window, 1 the plain document window.
    auto ours = [] { benchmark::DoNotOptimize(kiv_windows_bench_open(0)); };
    auto plain = [] { benchmark::DoNotOptimize(kiv_windows_bench_open(1)); };
    for (auto _ : state)
        ours();
    kivbench::side_by_side(state, ours, plain, 5, "plain_document_window");
}
// A fixed count replaces the library's own search for one, which would open windows until enough
// time had passed.
BENCHMARK(BM_WindowOpenToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_WindowRecreate(benchmark::State &state)
{
    if (!ready(state))
        return;
    // Both windows exist before the loop and are freed after the comparison, so only rebuilding
    // the native window is timed.
    void *w = kiv_windows_bench_ours_new();
    void *p = kiv_windows_bench_plain_new();
    auto ours = [w] { kiv_windows_test_window_recreate(w); };
    auto plain = [p] { kiv_windows_bench_plain_readd(p); };
    for (auto _ : state)
        ours();
    kivbench::side_by_side(state, ours, plain, 20, "remove_and_add_to_desktop");
    kiv_windows_bench_plain_free(p);
    kiv_windows_test_window_free(w);
}
BENCHMARK(BM_WindowRecreate)->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_LargestBarMenu(benchmark::State &state)
{
    if (!ready(state))
        return;
    const int index = kiv_windows_bench_largest_menu();
    char texts[64][128];
    // The count is capped at the number of rows, so a larger result, say 70, still reads only the
    // 64 rows of texts.
    const int n = std::min(kiv_windows_bench_menu_texts(index, texts, 64), 64);
    std::vector<const char *> t;
    // The pointers lead into texts, so that array must live as long as the plain lambda uses t.
    for (int i = 0; i < n; i++)
        t.push_back(texts[i]);
    auto ours = [index] {
        int w = 0, h = 0;
        kiv_windows_bench_open_menu(index, &w, &h);
        benchmark::DoNotOptimize(w + h);
    };
    auto plain = [&t] {
        int w = 0, h = 0;
        kiv_graphics_test_plain_menu(t.data(), int(t.size()), &w, &h);
        benchmark::DoNotOptimize(w + h);
    };
    for (auto _ : state)
        ours();
    kivbench::side_by_side(state, ours, plain, 50, "plain_toolkit_menu");
    state.counters["items"] = n;
}
BENCHMARK(BM_LargestBarMenu)->Unit(benchmark::kMicrosecond);

// "closeall" of 50 clean window objects against deleting 50 plain document
// windows; only the closing is timed (alternating rounds, the fastest kept).
void BM_CloseAllFiftyWindows(benchmark::State &state)
{
    if (!ready(state))
        return;
    // Runs make() before the clock starts and returns only the seconds spent in close(). Both
    // sides go through it, so they are measured alike.
    auto timed = [](auto make, auto close) {
        make();
        const auto t0 = std::chrono::steady_clock::now();
        close();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    auto ours = [&] {
        return timed([] { kiv_windows_bench_jwinds_new(50); }, [] { benchmark::DoNotOptimize(kiv_windows_bench_closeall()); });
    };
    auto plain = [&] { return timed([] { kiv_windows_bench_plain_many_new(50); }, [] { kiv_windows_bench_plain_many_free(); }); };
    // Starts far above any real time, so the first round always replaces it.
    double best_ours = 1e300, best_plain = 1e300;
    for (auto _ : state) {
        const double o = ours(), p = plain();
        // Only the program's closing time is reported for the iteration; making the windows and
        // the whole plain round are left out.
        state.SetIterationTime(o);
        best_ours = std::min(best_ours, o);
        best_plain = std::min(best_plain, p);
    }
    state.counters["plain_document_windows_ms"] = best_plain * 1e3;
    state.counters["ours_ms"] = best_ours * 1e3;
    state.counters["ratio"] = best_plain > 0 ? best_ours / best_plain : 0;
}
// With manual time the library would judge the run by the closing times alone. Ten fixed
// iterations bound the uncounted work, which is 100 windows made per iteration, 1,000 in all.
BENCHMARK(BM_CloseAllFiftyWindows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace
