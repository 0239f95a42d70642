// gensym: hits on compiled-in and run-time symbols, miss-and-insert, contention.
#include <kiv/kiv_symbol.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void BM_GensymHitCompiledIn(benchmark::State &state)
{
    symboltable_init();
    for (auto _ : state)
        benchmark::DoNotOptimize(gensym("bang"));
}
BENCHMARK(BM_GensymHitCompiledIn);

void BM_GensymHitRunTime(benchmark::State &state)
{
    symboltable_init();
    gensym("bench_runtime_symbol");
    for (auto _ : state)
        benchmark::DoNotOptimize(gensym("bench_runtime_symbol"));
}
BENCHMARK(BM_GensymHitRunTime);

void BM_GensymMissAndInsert(benchmark::State &state)
{
    symboltable_init();
    static std::atomic<long long> serial{0};
    char name[64];
    // The counter comes first: only the first 16 bytes are hashed.
    for (auto _ : state) {
        std::snprintf(name, sizeof name, "%lld_bench_insert", serial.fetch_add(1));
        benchmark::DoNotOptimize(gensym(name));
    }
}
BENCHMARK(BM_GensymMissAndInsert);

// Eight threads asking for the same mixed set: compiled-in and run-time hits.
void BM_GensymContended(benchmark::State &state)
{
    symboltable_init();
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v = {"bang", "int", "float", "list", "set", "anything"};
        for (int i = 0; i < 58; ++i)
            v.push_back("bench_shared_" + std::to_string(i));
        for (const auto &n : v)
            gensym(n.c_str());
        return v;
    }();
    size_t i = static_cast<size_t>(state.thread_index());
    for (auto _ : state) {
        benchmark::DoNotOptimize(gensym(names[i % names.size()].c_str()));
        ++i;
    }
}
BENCHMARK(BM_GensymContended)->Threads(8);

// Eight threads inserting the same new names at once.
void BM_GensymContendedInsert(benchmark::State &state)
{
    symboltable_init();
    static std::atomic<long long> generation{0};
    if (state.thread_index() == 0)
        generation.fetch_add(1);
    char name[64];
    long long k = 0;
    long long gen = -1;
    for (auto _ : state) {
        if (gen < 0)
            gen = generation.load(); // read after the start barrier
        std::snprintf(name, sizeof name, "%lld_%lld_bench_race", k++, gen);
        benchmark::DoNotOptimize(gensym(name));
    }
}
BENCHMARK(BM_GensymContendedInsert)->Threads(8);

} // namespace
