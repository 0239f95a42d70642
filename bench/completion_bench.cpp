// Ranking completion candidates per keystroke: 5,000 class names with a
// history map, beside a plain stable partition of the same names by prefix;
// and the completion window's whole keystroke (both queries of the name
// table, both rankings and the list painted) over 5,000 names, beside a
// plain prefix scan of the same names.
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <kiv/kiv_patcher.h>
#include <kiv/kiv_receiver.h>

#include "bench_patcher.h"
#include "boxes/newobj_completion.h"
#include "patcherview/completion_testing.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

constexpr int kNames = 5000;

// Ranks a fresh copy of the same unsorted names in every pass, with the partition doing the least
// work that still puts the prefix matches first.
void BM_RankCandidates5000(benchmark::State &state)
{
    kivtest::ensure_kernel();
    std::vector<kiv_symbol *> all;
    // Two names in three match the typed prefix: 0 gives "zq0", 1 gives "pa1", 2 gives "pa2". That
    // makes 3,333 matches and 1,667 others, well mixed.
    for (int i = 0; i < kNames; i++)
        all.push_back(gensym((std::string(i % 3 ? "pa" : "zq") + std::to_string(i)).c_str()));
    kiv_hashtab *history = hashtab_new(0);
    // Every 50th name gets a history value, 100 in all, and they fall on both kinds: "zq0" has one
    // and so has "pa50".
    for (int i = 0; i < kNames; i += 50)
        hashtab_storelong(history, all[size_t(i)], i);
    std::vector<kiv_symbol *> names;
    auto ours = [&] {
        // The ranking reorders the array in place, so each pass must start from the original
        // order; otherwise later passes would sort names already ranked. The peer makes the same
        // copy, so its cost is on both sides.
        names = all;
        AutoCompletionRanking::rankCandidates("pa", names.data(), kiv_atom_long(names.size()), history);
        benchmark::DoNotOptimize(names.data());
    };
    auto peer = [&] {
        names = all;
        std::stable_partition(names.begin(), names.end(),
                              [](kiv_symbol *s) { return strncasecmp(s->name, "pa", 2) == 0; });
        benchmark::DoNotOptimize(names.data());
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 200);
    state.counters["names"] = kNames;
    state.counters["x_partition"] = t.ours / t.peer;
    freeobject(history);
}
BENCHMARK(BM_RankCandidates5000)->Unit(benchmark::kMicrosecond);

// Fills the name table first, then opens a completion test on a real, empty object box and sends
// it the same typed prefix in every pass.
void BM_CompletionKeystroke5000(benchmark::State &state)
{
    kivtest::ensure_kernel();
    benchutil::private_data_home();
    std::vector<kiv_symbol *> all;
    for (int i = 0; i < kNames; i++) {
        // The names look like "vwbench0" and "kqbench1", so 3,333 of them begin with the typed
        // "kq".
        kiv_symbol *s = gensym((std::string(i % 3 ? "kq" : "vw") + "bench" + std::to_string(i)).c_str());
        nametab_add(s, s, s, nullptr);
        all.push_back(s);
    }
    // A patcher with a single empty newobj box. Its id is what the next statement looks up, and
    // its rectangle is repeated there as numbers, so the two must be changed together.
    void *p = benchutil::patcher_from_document(
        "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\", "
        "\"kivclass\" : \"newobj\", \"patching_rect\" : [ 40.0, 40.0, 60.0, 22.0 ], \"text\" : \"\" } } ], "
        "\"lines\" : [ ] } }");
    kiv_completion_test *t = kiv_completion_test_new(jpatcher_getboxbyid(p, gensym("obj-1")), 40, 40, 60, 22, 3);
    // Both are written from inside the lambdas and keep the last result. The row count is
    // reported, which shows whether the list had anything to paint.
    int rows = 0, found = 0;
    auto ours = [&] {
        rows = kiv_completion_test_keystroke(t, "kq");
        benchmark::DoNotOptimize(rows);
    };
    auto peer = [&] {
        found = kiv_completion_test_prefix_scan(all.data(), kNames, "kq");
        benchmark::DoNotOptimize(found);
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t2 = kivbench::alternate(ours, peer, 100);
    state.counters["names"] = kNames;
    state.counters["rows"] = rows;
    state.counters["x_prefix_scan"] = t2.ours / t2.peer;
    // The test object was given a box of the patcher, so it is freed first.
    kiv_completion_test_free(t);
    freeobject(p);
}
BENCHMARK(BM_CompletionKeystroke5000)->Unit(benchmark::kMicrosecond);

} // namespace
