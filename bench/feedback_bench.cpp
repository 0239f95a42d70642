// Feedback while patching, each beside its peer in the same run: an outlet
// sending a million ints with an event probe on its cord against the same
// outlet unprobed; a cord routed around the boxes of a 200-box patcher
// against one search with the built-in costs over the same grid; and a
// 16-row signal bubble's repaint against plain text rows into the same image.
#include <kiv/kiv_astar.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "bench_patcher.h"
#include "kiv_test_env.h"
#include "patcher/cords/cord_private.h"
#include "patcherview/feedback_testing.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

void start()
{
    benchutil::private_data_home();
    kivtest::ensure_kernel();
}

void BM_ProbedOutletMillionInts(benchmark::State &state)
{
    start();
    void *p = benchutil::patcher_from_document("{ \"patcher\" : " + benchutil::chain_json(2, 60) + " }");
    void *l = jpatcher_get_firstline(p);
    void *out = object_attr_getobj(l, gensym("outlet"));
    constexpr int kSends = 1000000;
    auto sends = [&] {
        for (int i = 0; i < kSends; i++)
            outlet_int(out, i);
    };
    auto probed = [&] {
        object_method(l, gensym("eventprobe_start"));
        sends();
        object_method(l, gensym("eventprobe_stop"));
    };
    for (auto _ : state)
        probed();
    const kivbench::PeerTimes t = kivbench::alternate(probed, sends, 5);
    state.counters["ms_probed"] = t.ours * 1e3;
    state.counters["x_unprobed"] = t.ours / t.peer;
    freeobject(p);
}
BENCHMARK(BM_ProbedOutletMillionInts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Route200Boxes(benchmark::State &state)
{
    start();
    // 200 boxes, 40 to a row 60 apart; the cord from box 1 to box 2 is
    // re-made to run to a box four rows down, past the boxes between.
    void *p = benchutil::patcher_from_document("{ \"patcher\" : " + benchutil::chain_json(200, 60) + " }");
    void *from = jpatcher_getboxbyid(p, gensym("obj-1"));
    void *to = jpatcher_getboxbyid(p, gensym("obj-161"));
    void *l = jpatcher_connect(p, from, 0, to, 1);
    double sx = 0, sy = 0, ex = 0, ey = 0;
    jpatchline_calcstartpoint(l, &sx, &sy);
    jpatchline_calcendpoint(l, &ex, &ey);
    const auto cell = [](double v) { return kiv_int32(std::trunc(v / 3)); };
    auto route = [&] { object_method(l, gensym("route")); };
    auto search = [&] {
        kiv_astar *s = astar_new(nullptr, 1500);
        astar_setstraightmoves(s, 1);
        benchmark::DoNotOptimize(astar_search(s, cell(sx), cell(sy) + 1, cell(ex), cell(ey) - 1));
        astar_free(s);
        object_free(s);
    };
    for (auto _ : state)
        route();
    const kivbench::PeerTimes t = kivbench::alternate(route, search, 5);
    state.counters["ms_route"] = t.ours * 1e3;
    state.counters["x_search"] = t.ours / t.peer;
    freeobject(p);
}
BENCHMARK(BM_Route200Boxes)->Unit(benchmark::kMillisecond)->Iterations(3);

// A visualizer provider that draws a level bar per channel row.
void vis_getname(kiv_atom_long, kiv_atom_long, char *buf, kiv_atom_long size)
{
    std::snprintf(buf, size_t(size), "meter");
}

void vis_activate(kiv_atom_long, kiv_atom_long, kiv_atom_long, kiv_atom_long) {}

void vis_paint(kiv_jgraphics *g, kiv_atom_long first, kiv_atom_long count, kiv_jrgba *colour, kiv_jrgba *,
               kiv_atom_long width, kiv_atom_long, kiv_atom_long row, kiv_atom_long)
{
    jgraphics_set_source_jrgba(g, colour);
    for (kiv_atom_long i = 0; i < count; i++) {
        jgraphics_rectangle(g, 40, double(i * row + 2), double(width - 44) * double((first + i) % 8 + 1) / 8,
                            double(row - 4));
        jgraphics_fill(g);
    }
}

// One second of a 10 Hz repaint: ten paints of the bubble's 16 rows.
void BM_SignalBubbleRepaint16Rows(benchmark::State &state)
{
    start();
    gensym("visualizers_getname")->thing = reinterpret_cast<kiv_object *>(&vis_getname);
    gensym("visualizers_activate")->thing = reinterpret_cast<kiv_object *>(&vis_activate);
    gensym("visualizers_paintchannels")->thing = reinterpret_cast<kiv_object *>(&vis_paint);
    kiv_signalbubble_test *b = kiv_signalbubble_test_new(16);
    auto bubble = [&] {
        for (int i = 0; i < 10; i++)
            kiv_signalbubble_test_paint(b);
    };
    auto rows = [&] {
        for (int i = 0; i < 10; i++)
            kiv_signalbubble_test_paint_rows(b);
    };
    for (auto _ : state)
        bubble();
    const kivbench::PeerTimes t = kivbench::alternate(bubble, rows, 10);
    state.counters["ms_second"] = t.ours * 1e3;
    state.counters["x_textrows"] = t.ours / t.peer;
    kiv_signalbubble_test_free(b);
    for (const char *n : {"visualizers_getname", "visualizers_activate", "visualizers_paintchannels"})
        gensym(n)->thing = nullptr;
}
BENCHMARK(BM_SignalBubbleRepaint16Rows)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
