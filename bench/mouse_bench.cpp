// Editing by mouse on the grid of 5,000 boxes in rows of 40 and its 4,999
// cords, each benchmark beside a plain peer in the same run:
// - the hit test of 10,000 mouse moves over the canvas and 10,000 over boxes
//   (the surface's own move handlers) against the toolkit's component search
//   at the same points over the same components ("x_find");
// - a lasso step that selects 2,000 boxes and the next that selects none
//   again, against a plain loop putting the boxes whose bounds meet the same
//   rectangles into a selected-item set ("x_loop"); both sides also read
//   the 5,000 boxes' selected flags once;
// - one move step of 1,000 selected boxes against the patcher's own
//   "moveboxes" of them in a copy of the document without a view
//   ("x_moveboxes").
#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "bench_patcher.h"
#include "kiv_test_env.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcherview/patcherview_testing.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kBoxes = 5000;
constexpr int kMoves = 10000;

void *load_grid()
{
    static const std::string json = "{ \"patcher\" : " + benchutil::chain_json(kBoxes, 24) + " }";
    return benchutil::patcher_from_document(json);
}

struct Grid {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    std::vector<void *> boxes;
    Grid()
    {
        benchutil::private_data_home();
        kivtest::ensure_kernel();
        kiv_surface_test_set_fadetime(0);
        p = load_grid();
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            boxes.push_back(b);
        s = kiv_surface_test_new(p, 1600, 1000, 0, 0);
    }
    ~Grid()
    {
        kiv_surface_test_free(s);
        kiv_surface_test_input_reset();
        freeobject(p);
    }
};

// 10,000 patcher points, over boxes or between them, and the same points in
// the content component's pixels.
struct Points {
    std::vector<double> at;
    std::vector<void *> box;
    std::vector<int> content;
    Points(Grid &g, bool overBoxes)
    {
        for (int i = 0; i < kMoves; i++) {
            const int n = 1 + (i * 7919) % (kBoxes - 1);
            kiv_rect r{};
            jbox_get_patching_rect(g.boxes[size_t(n)], &r);
            // over a box: inside its body; on the canvas: in the gap right of it
            const double x = overBoxes ? r.x + 5 + (i % 40) : r.x + r.width + 4;
            const double y = r.y + 3 + (i % 15);
            at.push_back(x);
            at.push_back(y);
            box.push_back(overBoxes ? g.boxes[size_t(n)] : nullptr);
            int cx = 0, cy = 0;
            kiv_surface_test_patcher_to_content(g.s, x, y, &cx, &cy);
            content.push_back(cx);
            content.push_back(cy);
        }
    }
};

void hit_bench(benchmark::State &state, bool overBoxes)
{
    Grid g;
    Points pts(g, overBoxes);
    auto ours = [&] {
        for (int i = 0; i < kMoves; i++)
            kiv_surface_test_mouse(g.s, pts.box[size_t(i)], 3, pts.at[size_t(2 * i)], pts.at[size_t(2 * i + 1)], 0,
                                   1, 0);
    };
    long found = 0;
    auto plain = [&] { found = kiv_surface_test_plain_find(g.s, pts.content.data(), kMoves); };
    for (auto _ : state)
        ours();
    const auto t = kivbench::alternate(ours, plain, 3);
    state.counters["found"] = double(found);
    state.counters["ours_ms"] = t.ours * 1e3;
    state.counters["find_ms"] = t.peer * 1e3;
    state.counters["x_find"] = t.peer > 0 ? t.ours / t.peer : 0;
}

void BM_MouseMoveHitTestCanvas(benchmark::State &state)
{
    hit_bench(state, false);
}
BENCHMARK(BM_MouseMoveHitTestCanvas)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_MouseMoveHitTestBoxes(benchmark::State &state)
{
    hit_bench(state, true);
}
BENCHMARK(BM_MouseMoveHitTestBoxes)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_LassoStep2000(benchmark::State &state)
{
    Grid g;
    // rows 0 to 49 of 40 boxes: 2,000 boxes (the row of the first box starts at x 70)
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    kiv_surface_test_patcher_to_canvas(g.s, -10, -10, &x0, &y0);
    kiv_surface_test_patcher_to_canvas(g.s, 2900, 50 * 24 - 2, &x1, &y1);
    // two later steps of a lasso begun on an empty selection: out over the
    // 2,000 boxes, and back to none
    kiv_surface_test_lasso(g.s, x0, y0, 1, 1, 0, 0, 1);
    int count = 0;
    auto ours = [&] {
        kiv_surface_test_lasso(g.s, x0, y0, x1 - x0, y1 - y0, 0, 0, 0);
        count = 0;
        for (void *b : g.boxes)
            count += kiv_surface_test_box_selected(g.s, b);
        kiv_surface_test_lasso(g.s, x0, y0, 1, 1, 0, 0, 0);
    };
    int selected = 0;
    auto plain = [&] {
        selected = kiv_surface_test_plain_lasso(g.s, x0, y0, x1 - x0, y1 - y0);
        for (void *b : g.boxes)
            (void)kiv_surface_test_box_selected(g.s, b);
        kiv_surface_test_plain_lasso(g.s, x0, y0, 1, 1);
    };
    for (auto _ : state)
        ours();
    const auto t = kivbench::alternate(ours, plain, 6);
    state.counters["selected"] = double(count);
    state.counters["plain_selected"] = double(selected);
    state.counters["ours_ms"] = t.ours * 1e3;
    state.counters["loop_ms"] = t.peer * 1e3;
    state.counters["x_loop"] = t.peer > 0 ? t.ours / t.peer : 0;
}
BENCHMARK(BM_LassoStep2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MoveStep1000(benchmark::State &state)
{
    Grid g;
    void *other = load_grid();
    std::vector<kiv_atom> a(1000), b(1000);
    std::vector<void *> others;
    for (void *o = jpatcher_get_firstobject(other); o; o = jbox_get_nextobject(o))
        others.push_back(o);
    for (int i = 0; i < 1000; i++) {
        atom_setobj(&a[size_t(i)], g.boxes[size_t(i)]);
        atom_setobj(&b[size_t(i)], others[size_t(i)]);
    }
    kiv_surface_test_select_boxes(g.s, 1000, a.data());
    kiv_surface_test_move(g.s, 0, 0, 0);
    double d = 0;
    auto ours = [&] {
        d += 1;
        kiv_surface_test_move(g.s, 1, d, d);
    };
    void *controller = jpatcher_get_controller(other);
    auto plain = [&] { jpatchercontroller_sendmoveboxes(controller, 1000, b.data(), gensym("patching_rect"), 1, 1); };
    for (auto _ : state)
        ours();
    const auto t = kivbench::alternate(ours, plain, 5);
    kiv_surface_test_move(g.s, 2, 0, 0);
    state.counters["ours_ms"] = t.ours * 1e3;
    state.counters["moveboxes_ms"] = t.peer * 1e3;
    state.counters["x_moveboxes"] = t.peer > 0 ? t.ours / t.peer : 0;
    freeobject(other);
}
BENCHMARK(BM_MoveStep1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
