// One alignment step while 100 selected boxes of a 5,000-box patcher (rows
// of 40, 4,999 cords) are dragged with snapping to objects on, beside a plain
// loop comparing the edges and centres of the 100 moving rectangles with
// every other box, in the same run.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "bench_patcher.h"
#include "kiv_test_env.h"
#include "patcherview/sizing_testing.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kBoxes = 5000;
constexpr int kMoving = 100;

void *load_grid()
{
    static const std::string json = "{ \"patcher\" : " + benchutil::chain_json(kBoxes, 24) + " }";
    return benchutil::patcher_from_document(json);
}

void BM_AlignStep100Of5000(benchmark::State &state)
{
    benchutil::private_data_home();
    kivtest::ensure_kernel();
    kiv_surface_test_set_fadetime(0);
    void *p = load_grid();
    kiv_surface_test *s = kiv_surface_test_new(p, 1600, 1000, 0, 0);
    object_attr_setlong(kiv_surface_test_view(s), gensym("snaptoobjects"), 1);
    std::vector<kiv_atom> a;
    for (void *b = jpatcher_get_firstobject(p); b && int(a.size()) < kMoving; b = jbox_get_nextobject(b)) {
        kiv_atom x;
        atom_setobj(&x, b);
        a.push_back(x);
    }
    kiv_surface_test_select_boxes(s, kiv_atom_long(a.size()), a.data());
    kiv_surface_test_move(s, 0, 0, 0);
    void *ref = atom_getobj(&a[0]);
    auto ours = [&] { kiv_sizing_test_align_step(s, ref); };
    long hits = 0;
    auto plain = [&] { hits = kiv_sizing_test_plain_align(s); };
    for (auto _ : state)
        ours();
    const auto t = kivbench::alternate(ours, plain, 20);
    kiv_surface_test_move(s, 2, 0, 0);
    state.counters["plain_hits"] = double(hits);
    state.counters["ours_ms"] = t.ours * 1e3;
    state.counters["loop_ms"] = t.peer * 1e3;
    state.counters["x_loop"] = t.peer > 0 ? t.ours / t.peer : 0;
    kiv_surface_test_free(s);
    freeobject(p);
}
BENCHMARK(BM_AlignStep100Of5000)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
