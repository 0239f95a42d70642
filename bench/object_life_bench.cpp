// Making and freeing plain objects in runs (as a document read makes its
// records and its free lets them go), beside malloc and free of blocks of
// the same size in the same run: "x_peer" is the ratio of the two.
#include <benchmark/benchmark.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr size_t kSize = sizeof(kiv_object) + 48;

kiv_class *plain_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("lifebench_plain", nullptr, nullptr, long(kSize), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Runs ours as the benchmark, then ours and peer (each a run over n items)
// in alternating rounds of about `items` items, and counts the time per item.
template <class A, class B>
void time_vs_peer(benchmark::State &state, A &ours, B &peer, size_t n, size_t items)
{
    for (auto _ : state)
        ours();
    const int runs = int(items / n) + 1;
    auto t = kivbench::alternate(
        [&] {
            for (int r = 0; r < runs; r++)
                ours();
        },
        [&] {
            for (int r = 0; r < runs; r++)
                peer();
        },
        9);
    state.counters["ns"] = t.ours / double(size_t(runs) * n) * 1e9;
    state.counters["peer_ns"] = t.peer / double(size_t(runs) * n) * 1e9;
    state.counters["x_peer"] = t.ours / t.peer;
}

// n objects made, then freed in the order made; the peer mallocs and frees
// n blocks of the object's size.
void BM_ObjectAllocAndFreeVsMalloc(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const size_t n = size_t(state.range(0));
    std::vector<void *> held(n);
    auto ours = [&] {
        for (size_t i = 0; i < n; i++)
            held[i] = object_alloc(plain_class());
        for (size_t i = 0; i < n; i++)
            object_free(held[i]);
    };
    auto peer = [&] {
        for (size_t i = 0; i < n; i++) {
            held[i] = std::malloc(kSize);
            benchmark::DoNotOptimize(held[i]);
        }
        for (size_t i = 0; i < n; i++)
            std::free(held[i]);
    };
    time_vs_peer(state, ours, peer, n, 200000);
}
BENCHMARK(BM_ObjectAllocAndFreeVsMalloc)->Arg(1)->Arg(64)->Arg(4096);

// A dictionary record of two strings and a number, made and freed as the
// owner of its values; the peer mallocs the same three blocks and frees them.
void BM_RecordFreeVsMalloc(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const size_t n = size_t(state.range(0));
    std::vector<kiv_dictionary *> records(n);
    std::vector<void *> blocks(3 * n);
    kiv_symbol *id = gensym("id"), *text = gensym("text"), *count = gensym("count");
    auto ours = [&] {
        for (size_t i = 0; i < n; i++) {
            records[i] = dictionary_new();
            dictionary_appendstring(records[i], id, "obj-1");
            dictionary_appendstring(records[i], text, "+ 1");
            dictionary_appendlong(records[i], count, long(i));
        }
        for (size_t i = 0; i < n; i++)
            object_free(records[i]);
    };
    auto peer = [&] {
        for (size_t i = 0; i < 3 * n; i++) {
            blocks[i] = std::malloc(i % 3 ? 64 : 160);
            benchmark::DoNotOptimize(blocks[i]);
        }
        for (size_t i = 0; i < 3 * n; i++)
            std::free(blocks[i]);
    };
    time_vs_peer(state, ours, peer, n, 50000);
}
BENCHMARK(BM_RecordFreeVsMalloc)->Arg(1000);

} // namespace
