// Find in a patcher of 5,000 boxes ("+ 1" to "+ 5000") for "+ 12" (111
// matches), beside a plain walk of the same boxes reading each box's text
// and comparing it the same way ("x_walk").
#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "bench_patcher.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

namespace {

// Measures jpatcher_find against a hand-written walk over the same patcher. find_once frees both
// result arrays and keeps only the match count; walk_once counts boxes whose text contains the
// needle, ignoring case. Both counts are reported, so a ratio between unequal searches would show.
long find_once(void *p, const char *text)
{
    kiv_atom_long n = 0, sn = 0;
    kiv_atom *m = nullptr, *s = nullptr;
    jpatcher_find(p, text, 65535, &n, &m, &sn, &s);
    if (m)
        sysmem_freeptr(m);
    if (s)
        sysmem_freeptr(s);
    return long(n);
}

long walk_once(void *p, std::string_view needle)
{
    long n = 0;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        char *text = nullptr;
        kiv_int32 size = 0;
        // A box whose text field returns an error or no text is passed over.
        if (object_method(jbox_get_textfield(b), gensym("gettextptr"), &text, &size) || !text)
            continue;
        // The length is bounded by the reported size and stops at an earlier null; a negative size
        // counts as 0.
        const std::string_view hay(text, strnlen(text, size_t(std::max<kiv_int32>(size, 0))));
        // "+ 12" is found in "+ 12", "+ 120" to "+ 129" and "+ 1200" to "+ 1299", but not in "+
        // 512".
        if (std::search(hay.begin(), hay.end(), needle.begin(), needle.end(), [](char a, char c) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(c));
            }) != hay.end())
            n++;
    }
    return n;
}

void BM_FindIn5000Boxes(benchmark::State &state)
{
    benchutil::private_data_home();
    kivtest::ensure_kernel();
    void *p = benchutil::patcher_from_document("{ \"patcher\" : " + benchutil::chain_json(5000, 24) + " }");
    long found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = find_once(p, "+ 12"));
    const auto t = kivbench::alternate([&] { find_once(p, "+ 12"); }, [&] { walk_once(p, "+ 12"); }, 7);
    state.counters["matches"] = double(found);
    state.counters["walk_matches"] = double(walk_once(p, "+ 12"));
    state.counters["x_walk"] = t.peer > 0 ? t.ours / t.peer : 0;
    freeobject(p);
}
BENCHMARK(BM_FindIn5000Boxes)->Unit(benchmark::kMicrosecond);

} // namespace
