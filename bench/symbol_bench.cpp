// gensym: hits on compiled-in and run-time symbols, miss-and-insert,
// contention, and hits on a set of names against std::unordered_map.
#include <kiv/kiv_symbol.h>

#include <benchmark/benchmark.h>

#include "peer_ratio.h"

#include <atomic>
#include <cstdio>
#include <string>
#include <unordered_map>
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

// Hits on 256 names of the kinds patchers use (box ids and keys), cycled, against a
// std::unordered_map<std::string, kiv_symbol *> holding the same names and
// asked with the same strings.
void BM_GensymHitVsUnorderedMap(benchmark::State &state)
{
    symboltable_init();
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v = {"bang", "int", "float", "list", "set", "anything", "patching_rect",
                                      "maxclass", "numinlets", "numoutlets", "outlettype", "text", "id"};
        for (int i = 1; (int)v.size() < 256; ++i)
            v.push_back("obj-" + std::to_string(i));
        return v;
    }();
    std::unordered_map<std::string, kiv_symbol *> map;
    for (const auto &n : names)
        map.emplace(n, gensym(n.c_str()));
    const size_t mask = names.size() - 1;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(gensym(names[i++ & mask].c_str()));
    constexpr int kLookups = 200000;
    auto t = kivbench::alternate(
        [&] {
            for (int k = 0; k < kLookups; k++)
                benchmark::DoNotOptimize(gensym(names[size_t(k) & mask].c_str()));
        },
        [&] {
            for (int k = 0; k < kLookups; k++)
                benchmark::DoNotOptimize(map.find(names[size_t(k) & mask])->second);
        },
        15);
    state.counters["ns"] = t.ours / kLookups * 1e9;
    state.counters["peer_ns"] = t.peer / kLookups * 1e9;
    state.counters["x_peer"] = t.ours / t.peer;
}
BENCHMARK(BM_GensymHitVsUnorderedMap);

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
