// Containers: hash table lookups by slot load against std::unordered_map,
// linked list sort of a million elements, append / index / remove.
#include <kiv/kiv_class.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

// Shared by both lookup benchmarks, so the same argument means the same number of entries: 1, 10
// and 100 give 101, 1,010 and 10,100.
constexpr kiv_atom_long kSlots = 101;

// These keys are made-up addresses and must never be dereferenced. Adding 1 keeps key(0) at 16, so
// no key is null.
kiv_symbol *key(uintptr_t i)
{
    // Spread like aligned pointers (multiples of 16), as symbol keys are.
    return reinterpret_cast<kiv_symbol *>((i + 1) * 16);
}

// Random present keys, fixed so every run looks up the same sequence.
std::vector<kiv_symbol *> probe_keys(uintptr_t n)
{
    // n must not be zero because of the remainder. Draws may repeat, and with 10,100 entries the
    // 4,096 probes reach only some of them.
    std::mt19937 rng(3);
    std::vector<kiv_symbol *> v(4096);
    for (auto &k : v)
        k = key(rng() % n);
    return v;
}

// state.range(0): entries per slot.
void BM_HashtabLookup(benchmark::State &state)
{
    kivtest::ensure_kernel();
    uintptr_t n = uintptr_t(kSlots * state.range(0));
    kiv_hashtab *t = hashtab_new(kSlots);
    for (uintptr_t i = 0; i < n; i++)
        hashtab_storelong(t, key(i), kiv_atom_long(i));
    std::vector<kiv_symbol *> keys = probe_keys(n);
    size_t i = 0;
    for (auto _ : state) {
        void *v = nullptr;
        // The mask wraps the index without a division. It works because 4096 is a power of two and
        // equals the size of the probe list, so both must change together.
        hashtab_lookup(t, keys[i++ & 4095], &v);
        benchmark::DoNotOptimize(v);
    }
    state.SetLabel(std::to_string(state.range(0)) + " per slot");
    freeobject(t);
}
BENCHMARK(BM_HashtabLookup)->Arg(1)->Arg(10)->Arg(100);

// Uses the same entries and probe sequence as the hash table run. The map picks its own bucket
// count, so the argument only sets how many entries it holds.
void BM_UnorderedMapLookup(benchmark::State &state)
{
    uintptr_t n = uintptr_t(kSlots * state.range(0));
    std::unordered_map<kiv_symbol *, void *> m;
    for (uintptr_t i = 0; i < n; i++)
        m[key(i)] = reinterpret_cast<void *>(i);
    std::vector<kiv_symbol *> keys = probe_keys(n);
    size_t i = 0;
    for (auto _ : state) {
        auto it = m.find(keys[i++ & 4095]);
        // Read without a check for end(), which holds because every probe is drawn from the n keys
        // stored above.
        benchmark::DoNotOptimize(it->second);
    }
}
BENCHMARK(BM_UnorderedMapLookup)->Arg(1)->Arg(10)->Arg(100);

// Returns nonzero when a may stand before b, which sorts upwards and accepts equal values in
// either order. The elements are integers held in pointers, so only their numeric value is
// compared.
kiv_atom_long at_or_below(void *a, void *b)
{
    return reinterpret_cast<uintptr_t>(a) <= reinterpret_cast<uintptr_t>(b);
}

void BM_LinklistSort(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const int n = int(state.range(0));
    std::mt19937 rng(9);
    std::vector<uintptr_t> values(static_cast<size_t>(n));
    for (auto &v : values)
        v = rng();
    kiv_linklist *l = linklist_new();
    // The elements are plain numbers, not objects, so the list is told so before it is ever
    // cleared or freed.
    linklist_flags(l, KIV_LL_NOTOBJ);
    for (auto _ : state) {
        state.PauseTiming();
        // Refills the list from the same shuffled values without timing it. Without this, every
        // iteration after the first would sort a list already in order.
        linklist_clear(l);
        for (uintptr_t v : values)
            linklist_append(l, reinterpret_cast<void *>(v));
        state.ResumeTiming();
        linklist_sort(l, at_or_below);
    }
    state.SetItemsProcessed(state.iterations() * n);
    freeobject(l);
}
BENCHMARK(BM_LinklistSort)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_LinklistAppend(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_linklist *l = linklist_new();
    linklist_flags(l, KIV_LL_NOTOBJ);
    uintptr_t i = 0;
    for (auto _ : state) {
        linklist_append(l, reinterpret_cast<void *>(++i));
        // Empties the list after every 65,536 appends, untimed, so memory stays bounded however
        // many iterations the library chooses.
        if ((i & 0xffff) == 0) {
            state.PauseTiming();
            linklist_clear(l);
            state.ResumeTiming();
        }
    }
    freeobject(l);
}
BENCHMARK(BM_LinklistAppend);

// state.range(0): list length; looks up the middle element by index.
void BM_LinklistGetIndex(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_linklist *l = linklist_new();
    linklist_flags(l, KIV_LL_NOTOBJ);
    // Elements run from 1 upwards, so none is null. The lookups then ask for index 5 of 10 and
    // index 500 of 1,000.
    for (int64_t i = 0; i < state.range(0); i++)
        linklist_append(l, reinterpret_cast<void *>(i + 1));
    for (auto _ : state)
        benchmark::DoNotOptimize(linklist_getindex(l, state.range(0) / 2));
    freeobject(l);
}
BENCHMARK(BM_LinklistGetIndex)->Arg(10)->Arg(1000);

// Each iteration adds one element at the end and removes one at the front, so the length returns
// to 1,000 and the cost does not drift as the run goes on.
void BM_LinklistAppendRemoveFront(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_linklist *l = linklist_new();
    linklist_flags(l, KIV_LL_NOTOBJ);
    for (int i = 0; i < 1000; i++)
        linklist_append(l, reinterpret_cast<void *>(intptr_t(i + 1)));
    for (auto _ : state) {
        linklist_append(l, reinterpret_cast<void *>(intptr_t(7)));
        linklist_deleteindex(l, 0);
    }
    freeobject(l);
}
BENCHMARK(BM_LinklistAppendRemoveFront);

} // namespace
