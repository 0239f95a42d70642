// The editing surface over a patcher of 5,000 boxes in rows of 40 and its
// 4,999 cords, each benchmark beside a plain peer in the same run:
// - painting every box (a surface of 2800 x 3000) and a 1600 x 1000 part,
//   cord cache warm and cold, against the plain toolkit drawing the same
//   rectangles into an image of that size ("x_plain");
// - opening a surface on the document against the headless load of the same
//   document ("x_load");
// - the zoom walk against setTransform on as many plain components;
// - the content bounds after 100 moves (one run) against one plain union of
//   the rectangles;
// - replacing a selection of 2,000 boxes against a plain selected-item set.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "bench_patcher.h"
#include "graphics/graphics_testing.h"
#include "kiv_test_env.h"
#include "patcherview/patcherview_testing.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

// Loads one large patcher, puts a test surface on it and times a single surface operation against
// a simpler peer doing work of similar size. Most benchmarks take the patcher from Grid, which
// also keeps the boxes and their rectangles for the peers; the opening benchmark loads its own
// each time, as loading is part of what it measures. The framework's loop gives the reported time,
// while the counters come from a separate alternating run of both sides.
constexpr int kBoxes = 5000;

void *load_chain()
{
    // The text is built once and kept, so later loads pay for making the patcher but not for
    // composing its JSON.
    static const std::string json = "{ \"patcher\" : " + benchutil::chain_json(kBoxes, 24) + " }";
    return benchutil::patcher_from_document(json);
}

// Owns the patcher and lists its boxes in the patcher's own order. boxes[i] and rects[i] belong
// together, and rects keeps the positions as loaded, even after a benchmark moves the boxes. A
// surface made on p is freed in the benchmark's body, before the Grid goes out of scope and frees
// the patcher.
struct Grid {
    void *p = nullptr;
    std::vector<void *> boxes;
    std::vector<kiv_rect> rects;
    Grid()
    {
        benchutil::private_data_home();
        kivtest::ensure_kernel();
        kiv_surface_test_set_fadetime(0);
        p = load_chain();
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
            boxes.push_back(b);
            kiv_rect r{};
            jbox_get_patching_rect(b, &r);
            rects.push_back(r);
        }
    }
    ~Grid() { freeobject(p); }
};

// Paints the same surface into the same image again and again. With cold set, the cord cache is
// emptied before each paint, and the emptying is inside the measured time.
void paint_bench(benchmark::State &state, int w, int h, bool cold)
{
    Grid g;
    kiv_surface_test *s = kiv_surface_test_new(g.p, w, h, 0, 0);
    kiv_graphics_test_image *ours = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, h);
    kiv_graphics_test_image *plain = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, h);
    std::vector<kiv_rect> shown;
    // The peer draws only boxes that start left of and above the far edges. One that starts at x =
    // 1590 on a 1600 wide surface counts in full, though part of it may lie outside.
    for (const kiv_rect &r : g.rects)
        if (r.x < w && r.y < h)
            shown.push_back(r);
    auto run = [&] {
        if (cold)
            kiv_surface_test_cord_cache_reset(s);
        kiv_surface_test_paint_into(s, ours);
    };
    // An untimed first paint, so that the warm case doesn't count the filling of the cache.
    run();
    for (auto _ : state)
        run();
    const auto t = kivbench::alternate(
        run, [&] { kiv_graphics_test_plain_boxes(kiv_graphics_test_image_graphics(plain), shown.data(), int(shown.size())); },
        5);
    state.counters["boxes_shown"] = double(shown.size());
    state.counters["ours_ms"] = t.ours * 1e3;
    state.counters["plain_ms"] = t.peer * 1e3;
    state.counters["x_plain"] = t.peer > 0 ? t.ours / t.peer : 0;
    kiv_graphics_test_image_free(ours);
    kiv_graphics_test_image_free(plain);
    kiv_surface_test_free(s);
}

void BM_SurfacePaintAll5000Warm(benchmark::State &state)
{
    paint_bench(state, 2800, 3000, false);
}
// The fixed count keeps the framework from calling the function again with growing counts, which
// would load the 5,000 boxes anew each time.
BENCHMARK(BM_SurfacePaintAll5000Warm)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SurfacePaintAll5000Cold(benchmark::State &state)
{
    paint_bench(state, 2800, 3000, true);
}
BENCHMARK(BM_SurfacePaintAll5000Cold)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SurfacePaintPart5000Warm(benchmark::State &state)
{
    paint_bench(state, 1600, 1000, false);
}
BENCHMARK(BM_SurfacePaintPart5000Warm)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SurfacePaintPart5000Cold(benchmark::State &state)
{
    paint_bench(state, 1600, 1000, true);
}
BENCHMARK(BM_SurfacePaintPart5000Cold)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SurfaceOpen5000(benchmark::State &state)
{
    benchutil::private_data_home();
    kivtest::ensure_kernel();
    // Includes the load that the peer does alone, so x_load - 1 is the surface's share: 1.5 means
    // that opening and closing it adds half a load. The surface goes before the patcher it shows.
    auto open = [] {
        void *p = load_chain();
        kiv_surface_test *s = kiv_surface_test_new(p, 1600, 1000, 0, 0);
        kiv_surface_test_free(s);
        freeobject(p);
    };
    auto load = [] { freeobject(load_chain()); };
    for (auto _ : state)
        open();
    const auto t = kivbench::alternate(open, load, 3);
    state.counters["open_ms"] = t.ours * 1e3;
    state.counters["load_ms"] = t.peer * 1e3;
    state.counters["x_load"] = t.peer > 0 ? t.ours / t.peer : 0;
}
BENCHMARK(BM_SurfaceOpen5000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SurfaceZoomWalk5000(benchmark::State &state)
{
    Grid g;
    kiv_surface_test *s = kiv_surface_test_new(g.p, 1600, 1000, 0, 0);
    bool flip = false;
    // Switches between 1.5 and 1.0, so that each call asks for a zoom other than the last one. The
    // peer has its own flag and does the same, however the calls of the two are interleaved.
    auto walk = [&] {
        flip = !flip;
        kiv_surface_test_set_zoom(s, flip ? 1.5 : 1.0);
    };
    bool pflip = false;
    double keep = 0;
    auto plain = [&] {
        pflip = !pflip;
        // One component for each box and cord: 5,000 + 4,999 = 9,999.
        keep += kiv_surface_test_plain_transforms(kBoxes + kBoxes - 1, pflip ? 1.5 : 1.0);
    };
    for (auto _ : state)
        walk();
    const auto t = kivbench::alternate(walk, plain, 6);
    benchmark::DoNotOptimize(keep);
    state.counters["zoom_ms"] = t.ours * 1e3;
    state.counters["plain_ms"] = t.peer * 1e3;
    state.counters["x_settransform"] = t.peer > 0 ? t.ours / t.peer : 0;
    kiv_surface_test_free(s);
}
BENCHMARK(BM_SurfaceZoomWalk5000)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_SurfaceContentBounds5000(benchmark::State &state)
{
    Grid g;
    kiv_surface_test *s = kiv_surface_test_new(g.p, 1600, 1000, 0, 0);
    double dx = 0;
    // Moves every 37th box, the last being 99 x 37 = 3663, well inside the list. The new place is
    // worked out from the loaded rectangle, not the current one, so repeated calls would switch
    // between two positions and not creep to the right.
    auto moves = [&] {
        dx = dx > 0 ? 0 : 5;
        for (int i = 0; i < 100; i++) {
            kiv_rect r = g.rects[size_t(i * 37)];
            r.x += dx;
            jbox_set_patching_rect(g.boxes[size_t(i * 37)], &r);
        }
    };
    // The counter is read on both sides of the moves to show how many updates ran while they were
    // made. The pending state has to be read before the first explicit update, which could change
    // it.
    const long before = kiv_surface_test_bounds_updates(s);
    moves();
    const long during = kiv_surface_test_bounds_updates(s) - before;
    const int pending = kiv_surface_test_bounds_pending(s);
    auto bounds = [&] { kiv_surface_test_update_bounds(s); };
    kiv_rect u{};
    // Takes the rectangles as loaded, without the 5 units of the moves; the number of rectangles
    // is the same.
    auto plain = [&] { kiv_surface_test_plain_union(g.rects.data(), int(g.rects.size()), &u); };
    for (auto _ : state)
        bounds();
    const auto t = kivbench::alternate(bounds, plain, 7);
    state.counters["runs_during_100_moves"] = double(during);
    state.counters["pending_after"] = pending;
    state.counters["bounds_ms"] = t.ours * 1e3;
    state.counters["union_ms"] = t.peer * 1e3;
    state.counters["x_union"] = t.peer > 0 ? t.ours / t.peer : 0;
    kiv_surface_test_free(s);
}
BENCHMARK(BM_SurfaceContentBounds5000)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SurfaceReplaceSelection2000(benchmark::State &state)
{
    Grid g;
    kiv_surface_test *s = kiv_surface_test_new(g.p, 1600, 1000, 0, 0);
    // The two sets overlap: a holds boxes 0 to 1999 and b holds 1000 to 2999. Going from one to
    // the other drops 1,000 boxes, adds 1,000 and keeps 1,000.
    std::vector<kiv_atom> a(2000), b(2000);
    for (int i = 0; i < 2000; i++) {
        atom_setobj(&a[size_t(i)], g.boxes[size_t(i)]);
        atom_setobj(&b[size_t(i)], g.boxes[size_t(i + 1000)]);
    }
    bool flip = false;
    auto ours = [&] {
        flip = !flip;
        kiv_surface_test_select_boxes(s, 2000, flip ? a.data() : b.data());
    };
    bool pflip = false;
    auto plain = [&] {
        pflip = !pflip;
        // The same ranges in the same order as above: first 0 to 1999, then 1000 to 2999.
        kiv_surface_test_plain_selection(kBoxes, pflip ? 0 : 1000, 2000);
    };
    for (auto _ : state)
        ours();
    const auto t = kivbench::alternate(ours, plain, 6);
    state.counters["replace_ms"] = t.ours * 1e3;
    state.counters["plain_ms"] = t.peer * 1e3;
    // A peer time of zero gives a ratio of 0 in place of a division by zero.
    state.counters["x_itemset"] = t.peer > 0 ? t.ours / t.peer : 0;
    kiv_surface_test_free(s);
}
BENCHMARK(BM_SurfaceReplaceSelection2000)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
