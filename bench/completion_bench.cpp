// Ranking completion candidates per keystroke: 5,000 class names with a
// history map, beside a plain stable partition of the same names by prefix.
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "boxes/newobj_completion.h"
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

void BM_RankCandidates5000(benchmark::State &state)
{
    kivtest::ensure_kernel();
    std::vector<kiv_symbol *> all;
    for (int i = 0; i < kNames; i++)
        all.push_back(gensym((std::string(i % 3 ? "pa" : "zq") + std::to_string(i)).c_str()));
    kiv_hashtab *history = hashtab_new(0);
    for (int i = 0; i < kNames; i += 50)
        hashtab_storelong(history, all[size_t(i)], i);
    std::vector<kiv_symbol *> names;
    auto ours = [&] {
        names = all;
        AutoCompletionComponent::rankCandidates("pa", names.data(), kiv_atom_long(names.size()), history);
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

} // namespace
