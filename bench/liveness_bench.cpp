// Answers about pointers from outside: is it a live object, and of which
// class, asked again and again about the objects a patcher is working on.
#include <benchmark/benchmark.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <unordered_map>
#include <vector>

namespace {

kiv_class *plain_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("livebench_plain", nullptr, nullptr, sizeof(kiv_object) + 32, nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// An answer about each of a working set of n objects, cycled, against a
// std::unordered_map from each object to its class (a registry of live
// objects asked the same question for the same pointers): object_class and
// object_isnogood.
template <class Ask>
void ask_vs_map(benchmark::State &state, Ask ask)
{
    kivtest::ensure_kernel();
    const size_t n = size_t(state.range(0));
    std::vector<void *> objs;
    std::unordered_map<void *, kiv_class *> live;
    for (size_t i = 0; i < n; i++) {
        objs.push_back(object_alloc(plain_class()));
        live.emplace(objs.back(), plain_class());
    }
    const size_t mask = n - 1;
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(ask(objs[i++ & mask]));
    constexpr int kAsks = 200000;
    auto t = kivbench::alternate(
        [&] {
            for (int k = 0; k < kAsks; k++)
                benchmark::DoNotOptimize(ask(objs[size_t(k) & mask]));
        },
        [&] {
            for (int k = 0; k < kAsks; k++) {
                auto it = live.find(objs[size_t(k) & mask]);
                benchmark::DoNotOptimize(it == live.end() ? nullptr : it->second);
            }
        },
        15);
    state.counters["ns"] = t.ours / kAsks * 1e9;
    state.counters["peer_ns"] = t.peer / kAsks * 1e9;
    state.counters["x_peer"] = t.ours / t.peer;
    for (void *x : objs)
        object_free(x);
}

void BM_ObjectClassVsUnorderedMap(benchmark::State &state)
{
    ask_vs_map(state, [](void *x) { return object_class(x); });
}
BENCHMARK(BM_ObjectClassVsUnorderedMap)->Arg(16)->Arg(256)->Arg(4096);

void BM_ObjectIsNogoodVsUnorderedMap(benchmark::State &state)
{
    ask_vs_map(state, [](void *x) { return object_isnogood(x); });
}
BENCHMARK(BM_ObjectIsNogoodVsUnorderedMap)->Arg(16)->Arg(256)->Arg(4096);

} // namespace
