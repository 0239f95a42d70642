// Cords on screen, each beside a peer in one run (peer_ratio.h), among 5,000
// boxes joined by 5,000 cords:
// - the patcher's hit test at a point far from every box, against a plain
//   nearest-rectangle loop ("x_plain");
// - building every cord's outline path, against building the same curves as
//   plain toolkit paths ("x_toolkit");
// - painting every cord into a 1600 × 1000 image, warm (paths kept) and cold
//   (paths dropped first), against stroking those toolkit paths ("x_stroke");
// - one tick of the curved-cord animation over a window's patcher, against a
//   plain loop of jpatchline_freecaches ("x_freecaches").
#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>

#include "bench_animator_timer.h"
#include "bench_patcher.h"
#include "boxes/box_seams.h"
#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "patcher/cords/cord_paint.h"
#include "patcher/patcher_geometry.h"
#include "patcherview/patcherview_testing.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kBoxes = 5000;

// 5,000 pairs of boxes, the second 100 right of the first and its inlet
// level with the first's outlet: near-horizontal cords without midpoints.
std::string flat_pairs_json()
{
    std::string boxes, lines;
    for (int i = 0; i < kBoxes; i++) {
        const int x = (i % 20) * 160, y = (i / 20) * 60;
        for (int k = 0; k < 2; k++) {
            const std::string id = "obj-" + std::to_string(2 * i + k);
            boxes += std::string(boxes.empty() ? "" : ", ") + "{ \"box\" : { \"id\" : \"" + id +
                     "\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ " + std::to_string(x + 100 * k) +
                     ", " + std::to_string(y + 23 * k) + ", 50.0, 22.0 ], \"text\" : \"+ 1\" } }";
        }
        lines += std::string(lines.empty() ? "" : ", ") + "{ \"patchline\" : { \"source\" : [ \"obj-" +
                 std::to_string(2 * i) + "\", 0 ], \"destination\" : [ \"obj-" + std::to_string(2 * i + 1) +
                 "\", 0 ] } }";
    }
    return "{ \"fileversion\" : 1, \"boxes\" : [ " + boxes + " ], \"lines\" : [ " + lines + " ] }";
}

// A patcher of 5,000 boxes in rows of 40, each joined to the next (or the
// flat pairs), and its cords.
struct Chain {
    void *p = nullptr;
    std::vector<void *> cords;
    explicit Chain(bool flat = false)
    {
        benchutil::private_data_home();
        kivtest::ensure_kernel();
        const std::string json =
            "{ \"patcher\" : " + (flat ? flat_pairs_json() : benchutil::chain_json(kBoxes, 24)) + " }";
        kiv_dictionary *d = dictionary_new();
        dictionary_parsejson(d, kiv_atom_long(json.size()), json.c_str());
        void *doc = nullptr;
        dictionary_getdictionary(d, gensym("patcher"), &doc);
        kiv_atom a;
        atom_setobj(&a, doc);
        p = object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a);
        freeobject(d);
        for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
            cords.push_back(l);
    }
    ~Chain() { freeobject(p); }
};

// A view that answers no attribute: patching mode, unlocked.
kiv_class *bare_view_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("bench_cordview", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void BM_PatcherHitTestFar5000(benchmark::State &state)
{
    Chain chain;
    void *view = object_alloc(bare_view_class());
    std::vector<kiv_rect> rects;
    for (void *b = jpatcher_get_firstobject(chain.p); b; b = jbox_get_nextobject(b)) {
        kiv_rect r{};
        jbox_get_patching_rect(b, &r);
        rects.push_back(r);
    }
    const kiv_pt far{-100000, -100000};
    auto ours = [&] {
        kiv_pt pt = far;
        kiv_int32 code = 0;
        void *box = nullptr;
        jpatcher_hittest(chain.p, view, &pt, &code, &box, nullptr);
        benchmark::DoNotOptimize(box);
    };
    auto peer = [&] {
        double best = 1e300;
        size_t at = 0;
        for (size_t i = 0; i < rects.size(); i++) {
            const kiv_rect &r = rects[i];
            const double dx = far.x < r.x ? r.x - far.x : far.x > r.x + r.width ? far.x - r.x - r.width : 0;
            const double dy = far.y < r.y ? r.y - far.y : far.y > r.y + r.height ? far.y - r.y - r.height : 0;
            const double d = dx * dx + dy * dy;
            if (d < best) {
                best = d;
                at = i;
            }
        }
        benchmark::DoNotOptimize(at);
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 50);
    state.counters["x_plain"] = t.ours / t.peer;
    freeobject(view);
}
BENCHMARK(BM_PatcherHitTestFar5000)->Unit(benchmark::kMillisecond);

void BM_CordPaths5000(benchmark::State &state)
{
    Chain chain;
    kiv_plainpaths *plain = kiv_plainpaths_new(chain.cords.data(), int(chain.cords.size()), 1600, 1000);
    auto ours = [&] {
        for (void *l : chain.cords)
            jpatchline_updatepath(l);
    };
    auto peer = [&] { benchmark::DoNotOptimize(kiv_plainpaths_build(plain)); };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 10);
    state.counters["x_toolkit"] = t.ours / t.peer;
    kiv_plainpaths_free(plain);
}
BENCHMARK(BM_CordPaths5000)->Unit(benchmark::kMillisecond);

// cold 1: the paths are dropped before each paint; flat 1: every cord is
// near-horizontal without midpoints (a curvature other than 0.3).
void BM_PaintCords5000(benchmark::State &state)
{
    const bool cold = state.range(0) != 0;
    Chain chain(state.range(1) != 0);
    kiv_plainpaths *plain = kiv_plainpaths_new(chain.cords.data(), int(chain.cords.size()), 1600, 1000);
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 1600, 1000);
    kiv_jgraphics *g = jgraphics_create(s);
    kiv_cordpaintrecord rec{g};
    kiv_symbol *paint = gensym("paint");
    auto ours = [&] {
        for (void *l : chain.cords) {
            if (cold)
                jpatchline_freecaches(l);
            object_method(l, paint, &rec, nullptr, nullptr);
        }
    };
    auto peer = [&] { kiv_plainpaths_stroke(plain); };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 5);
    state.counters["x_stroke"] = t.ours / t.peer;
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
    kiv_plainpaths_free(plain);
}
BENCHMARK(BM_PaintCords5000)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->ArgNames({"cold", "flat"})
    ->Unit(benchmark::kMillisecond);

// What a context of its own per cord would cost: making and freeing 5,000
// contexts without a surface ("ms_contexts"), beside building the paths in
// the one shared context.
void BM_PathContexts5000(benchmark::State &state)
{
    Chain chain;
    auto own = [&] {
        for (size_t i = 0; i < chain.cords.size(); i++)
            jgraphics_destroy(jgraphics_create(nullptr));
    };
    auto shared = [&] {
        for (void *l : chain.cords)
            jpatchline_updatepath(l);
    };
    for (auto _ : state)
        own();
    const kivbench::PeerTimes t = kivbench::alternate(own, shared, 10);
    state.counters["ms_contexts"] = t.ours * 1e3;
    state.counters["x_paths"] = t.ours / t.peer;
}
BENCHMARK(BM_PathContexts5000)->Unit(benchmark::kMillisecond);

// Windows: one window object ("jwind") over a stand-in view whose
// "subpatcher" is the benchmark's patcher.
struct BenchWindow {
    kiv_object ob;
    void *patcher;
};
BenchWindow *g_window = nullptr;

void *window_subpatcher(BenchWindow *w, kiv_atom_long index, void *)
{
    return index == 0 ? w->patcher : nullptr;
}

kiv_class *window_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("cordbench_view", nullptr, nullptr, sizeof(BenchWindow), nullptr, 0);
        class_addmethod(k, kmeth(window_subpatcher), "subpatcher", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void BM_CurvedCordsTick5000(benchmark::State &state)
{
    Chain chain;
    kivbench::HandTimer timer(1000);
    kiv::boxes::set_animator_timer(&timer);
    g_window = static_cast<BenchWindow *>(object_alloc(window_class()));
    g_window->patcher = chain.p;
    kiv_atom wa;
    atom_setobj(&wa, g_window);
    void *wind = object_new_typed(gensym("nobox"), gensym("jwind"), 1, &wa);
    const kiv_atom_long was = jpatchline_getcurved();
    jpatchline_setcurved(1); // runs for 1000 ms; time stands nearly still here
    auto ours = [&] {
        timer.now += 0.001;
        timer.tick(timer.arg);
        qelem_service();
    };
    auto peer = [&] {
        for (void *l : chain.cords)
            jpatchline_freecaches(l);
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 20);
    state.counters["x_freecaches"] = t.ours / t.peer;
    timer.now += 5000;
    timer.tick(timer.arg);
    qelem_service();
    jpatchline_setcurved(was);
    timer.now += 5000;
    timer.tick(timer.arg);
    qelem_service();
    kiv::boxes::set_animator_timer(nullptr);
    if (wind)
        freeobject(wind);
    freeobject(g_window);
    g_window = nullptr;
}
BENCHMARK(BM_CurvedCordsTick5000)->Unit(benchmark::kMillisecond);

} // namespace
