// The variable-height list: the row under the pointer per mouse move and the
// rebuild per scroll step, for 10^5 and 10^6 rows, with row positions summed
// from row 0 or read from the position cache, each against the toolkit's
// list box of as many rows of one height in the same run. Prints the ratios.
#include "ui/lists/lists_testing.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kUnit = 20, kWidth = 400, kHeight = 600, kMoves = 64, kSteps = 32;

// Pointer positions spread over the whole list.
std::vector<int> move_positions(int rows)
{
    std::vector<int> ys;
    const long long total = (long long)rows * kUnit;
    for (int i = 0; i < kMoves; i++)
        ys.push_back(int((total * (2 * i + 1)) / (2 * kMoves)));
    return ys;
}

void BM_IrregularRowAtY(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const int rows = int(state.range(0));
    auto *ours = kiv_lists_test_irregular_new(nullptr, 0, kUnit, kWidth, kHeight, int(state.range(1)));
    kiv_lists_test_irregular_fill(ours, rows, 1);
    auto *peer = kiv_lists_test_peer_new(rows, kUnit, kWidth, kHeight);
    const auto ys = move_positions(rows);
    int sink = 0;
    auto run_ours = [&] {
        for (int y : ys)
            sink += kiv_lists_test_irregular_geometry(ours, 2, y);
    };
    auto run_peer = [&] {
        for (int y : ys)
            sink += kiv_lists_test_peer_row_at(peer, y);
    };
    for (auto _ : state)
        run_ours();
    const auto t = kivbench::alternate(run_ours, run_peer, 5);
    benchmark::DoNotOptimize(sink);
    state.counters["ours_ns_per_move"] = t.ours / kMoves * 1e9;
    state.counters["peer_ns_per_move"] = t.peer / kMoves * 1e9;
    state.counters["ratio"] = t.peer > 0 ? t.ours / t.peer : 0;
    kiv_lists_test_irregular_free(ours);
    kiv_lists_test_peer_free(peer);
}
BENCHMARK(BM_IrregularRowAtY)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->ArgNames({"rows", "cache"})
    ->Unit(benchmark::kMicrosecond);

void BM_IrregularUpdateContents(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const int rows = int(state.range(0));
    auto *ours = kiv_lists_test_irregular_new(nullptr, 0, kUnit, kWidth, kHeight, int(state.range(1)));
    kiv_lists_test_irregular_fill(ours, rows, 1);
    auto *peer = kiv_lists_test_peer_new(rows, kUnit, kWidth, kHeight);
    // scroll steps of one row from the middle of the list
    const int start = (rows / 2) * kUnit;
    auto run_ours = [&] {
        for (int i = 0; i < kSteps; i++) {
            kiv_lists_test_irregular_set_view_y(ours, start + (i % 2 ? kUnit : 0));
            kiv_lists_test_irregular_update_contents(ours);
        }
    };
    auto run_peer = [&] {
        for (int i = 0; i < kSteps; i++) {
            kiv_lists_test_peer_set_view_y(peer, start + (i % 2 ? kUnit : 0));
            kiv_lists_test_peer_update(peer);
        }
    };
    for (auto _ : state)
        run_ours();
    const auto t = kivbench::alternate(run_ours, run_peer, 5);
    state.counters["ours_us_per_step"] = t.ours / kSteps * 1e6;
    state.counters["peer_us_per_step"] = t.peer / kSteps * 1e6;
    state.counters["ratio"] = t.peer > 0 ? t.ours / t.peer : 0;
    kiv_lists_test_irregular_free(ours);
    kiv_lists_test_peer_free(peer);
}
BENCHMARK(BM_IrregularUpdateContents)
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->ArgNames({"rows", "cache"})
    ->Unit(benchmark::kMicrosecond);

} // namespace
