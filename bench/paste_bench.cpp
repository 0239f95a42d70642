// Pasting: 1,000 object boxes with their cords pasted from a copy as one
// undoable command, against cloning the same copy dictionary (the least a
// paste must do with it). The counter "x_clone" is the ratio.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "bench_patcher.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "patcher/controller/jpatchercontroller.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kBoxes = 1000;

using Clock = std::chrono::steady_clock;

void BM_Paste1000Boxes(benchmark::State &state)
{
    benchutil::private_data_home();
    kivtest::ensure_kernel();
    void *p = kivtest::new_patcher();
    void *c = jpatcher_get_controller(p);
    const std::string json = benchutil::chain_json(kBoxes, 30);
    kiv_dictionary *d = dictionary_new();
    dictionary_parsejson(d, kiv_atom_long(json.size()), json.c_str());
    double clone_time = 1e300;
    for (int r = 0; r < 5; r++) {
        auto a = Clock::now();
        kiv_dictionary *copy = dictionary_clone(d);
        clone_time = std::min(clone_time, std::chrono::duration<double>(Clock::now() - a).count());
        freeobject(copy);
    }
    double ours = 0;
    for (auto _ : state) {
        auto s = Clock::now();
        jpatchercontroller_pastefromdictionary(c, d, 0);
        ours += std::chrono::duration<double>(Clock::now() - s).count();
        state.PauseTiming();
        jpatchercontroller_undo(c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBoxes);
    state.counters["x_clone"] = ours / double(state.iterations()) / clone_time;
    freeobject(d);
    freeobject(p);
}
BENCHMARK(BM_Paste1000Boxes)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
