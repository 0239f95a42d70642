// Block allocation: newptr + freeptr on one thread and under eight-thread contention,
// with plain malloc + free as the baseline.
#include <benchmark/benchmark.h>
#include <kiv/kiv_sysmem.h>

#include <cstdlib>

namespace {

void BM_SysmemNewFree(benchmark::State &state)
{
    const kiv_atom_long size = state.range(0);
    for (auto _ : state) {
        void *p = sysmem_newptr(size);
        benchmark::DoNotOptimize(p);
        sysmem_freeptr(p);
    }
}
BENCHMARK(BM_SysmemNewFree)->Arg(16)->Arg(256)->Arg(4096);
BENCHMARK(BM_SysmemNewFree)->Arg(64)->Threads(8)->UseRealTime();

// Many live blocks at once: the table grows and probes stay short.
void BM_SysmemNewFreeBatch(benchmark::State &state)
{
    constexpr int kBatch = 1024;
    void *held[kBatch];
    for (auto _ : state) {
        for (auto &p : held)
            p = sysmem_newptr(48);
        for (auto &p : held)
            sysmem_freeptr(p);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_SysmemNewFreeBatch);
BENCHMARK(BM_SysmemNewFreeBatch)->Threads(8)->UseRealTime();

void BM_MallocFree(benchmark::State &state)
{
    for (auto _ : state) {
        void *p = std::malloc(static_cast<size_t>(state.range(0)) + 16);
        benchmark::DoNotOptimize(p);
        std::free(p);
    }
}
BENCHMARK(BM_MallocFree)->Arg(64);
BENCHMARK(BM_MallocFree)->Arg(64)->Threads(8)->UseRealTime();

}  // namespace
