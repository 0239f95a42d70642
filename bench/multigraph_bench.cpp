// Multigraphs: dependency order of a layered graph, and one scheduler pass
// over it on 1, 4 and 8 workers (a trivial per-node function, so the figure
// is the scheduler's own cost per node).
#include <kiv/kiv_class.h>
#include <kiv/kiv_multigraph.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// Layers of `width` nodes; each node feeds two nodes of the next layer.
kiv_multigraph *layered(int layers, int width)
{
    kiv_multigraph *g = multigraph_new(nullptr, 0);
    std::vector<kiv_multinode *> prev, cur;
    for (int l = 0; l < layers; l++) {
        cur.clear();
        for (int i = 0; i < width; i++) {
            cur.push_back(multinode_new(2, 2, nullptr, 1));
            multigraph_add(g, cur.back());
        }
        for (int i = 0; l > 0 && i < width; i++) {
            multigraph_connect_relaxed(g, prev[size_t(i)], 0, cur[size_t(i)], 0, nullptr, 0);
            multigraph_connect_relaxed(g, prev[size_t(i)], 1, cur[size_t((i + 1) % width)], 1, nullptr, 0);
        }
        prev = cur;
    }
    return g;
}

void BM_DependencyOrder(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_multigraph *g = layered(int(state.range(0)), 16);
    for (auto _ : state) {
        kiv_linklist *order = multigraph_dependency_chain(g, nullptr);
        benchmark::DoNotOptimize(order);
        freeobject(order);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 16);
    freeobject(g);
}
BENCHMARK(BM_DependencyOrder)->Arg(8)->Arg(32);

void BM_ParallelPass(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_multigraph *g = layered(64, 16);
    kiv_multigraph_scheduler *s = multigraph_scheduler_new(g);
    kiv_multigraph_parallel_iterator *it = multigraph_parallel_iterator_new(
        s, nullptr, [](void *, kiv_multinode *n, void *) { benchmark::DoNotOptimize(n->data); },
        kiv_int32(state.range(0)), 0);
    for (auto _ : state) {
        multigraph_parallel_iterator_execute(it);
        multigraph_scheduler_complete(s);
    }
    state.SetItemsProcessed(state.iterations() * 64 * 16);
    multigraph_parallel_iterator_free(it);
    freeobject(s);
    freeobject(g);
}
BENCHMARK(BM_ParallelPass)->Arg(1)->Arg(4)->Arg(8)->UseRealTime();

} // namespace
