// Painting: a view's paint pass (a context over the view's graphics object,
// 20 save and restore pairs, destroy) against the plain toolkit doing the 20
// pairs on the same graphics object; gradient boxes, stroked arcs and arcs
// gathered into one path against the same work in plain toolkit calls. Each
// prints the ratio to its plain half; arcs gathered into one path also print
// their ratio to the same arcs stroked one by one.
#include <kiv/kiv_jgraphics.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics/graphics_testing.h"
#include "kiv_test_boxes.h"

#include "bench_timing.h"

#include <algorithm>
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int kPairs = 20;

struct View {
    kiv_graphics_test_image *image = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 200);
    void *graphics = kiv_graphics_test_image_graphics(image);
    ~View() { kiv_graphics_test_image_free(image); }
};

void paint_pass(void *graphics)
{
    static const float identity[6] = {1, 0, 0, 0, 1, 0};
    kiv_jgraphics *g = jgraphics_create_for_view(graphics, identity, 200, 200);
    for (int i = 0; i < kPairs; i++) {
        jgraphics_save(g);
        jgraphics_restore(g);
    }
    jgraphics_destroy(g);
}

using kivbench::ns_per_call;

void BM_ViewPaintPass(benchmark::State &state)
{
    View v;
    for (auto _ : state) {
        paint_pass(v.graphics);
        benchmark::ClobberMemory();
    }
    // Both halves timed again side by side for the ratio.
    const int n = 20000;
    double ours = ns_per_call([&] { paint_pass(v.graphics); }, n);
    double plain = ns_per_call([&] { kiv_graphics_test_plain_save_restore(v.graphics, kPairs); }, n);
    state.counters["plain_ns"] = plain;
    state.counters["ratio"] = plain > 0 ? ours / plain : 0;
}
BENCHMARK(BM_ViewPaintPass);

void BM_PlainToolkitPass(benchmark::State &state)
{
    View v;
    for (auto _ : state) {
        kiv_graphics_test_plain_save_restore(v.graphics, kPairs);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainToolkitPass);

// A pass that draws between save and restore, so the toolkit's saves are real.
void BM_ViewPaintPassWithDrawing(benchmark::State &state)
{
    View v;
    kiv_jsurface *dot = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 1, 1);
    static const float identity[6] = {1, 0, 0, 0, 1, 0};
    for (auto _ : state) {
        kiv_jgraphics *g = jgraphics_create_for_view(v.graphics, identity, 200, 200);
        for (int i = 0; i < kPairs; i++) {
            jgraphics_save(g);
            jgraphics_translate(g, 1, 1);
            jgraphics_image_surface_draw(g, dot, {0, 0, 1, 1}, {double(i), 0, 1, 1});
            jgraphics_restore(g);
        }
        jgraphics_destroy(g);
    }
    jgraphics_surface_destroy(dot);
}
BENCHMARK(BM_ViewPaintPassWithDrawing);

} // namespace

// ---- painting paths ----

namespace {

struct BigView {
    kiv_graphics_test_image *image = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 2000, 2000);
    void *graphics = kiv_graphics_test_image_graphics(image);
    ~BigView() { kiv_graphics_test_image_free(image); }
};

std::vector<kiv_rect> box_layout(int n)
{
    std::vector<kiv_rect> boxes;
    for (int i = 0; i < n; i++)
        boxes.push_back({double((i * 37) % 1900), double((i * 53) % 1950), 40.0 + i % 60, 18.0 + i % 12});
    return boxes;
}

void paint_boxes(void *graphics, const std::vector<kiv_rect> &boxes)
{
    kiv_jgraphics *g = jgraphics_create_for_view(graphics, nullptr, 2000, 2000);
    kivtest::paint_boxes(g, boxes.data(), int(boxes.size()));
    jgraphics_destroy(g);
}

// Times both halves again, passes taking turns, and keeps each half's best
// pass: on a shared machine the ratio of the best passes is the steady one.
template <typename Ours, typename Plain>
void report_ratio(benchmark::State &state, Ours ours, Plain plain, int passes)
{
    double a = 1e300, b = 1e300;
    for (int i = 0; i < passes; i++) {
        a = std::min(a, ns_per_call(ours, 1));
        b = std::min(b, ns_per_call(plain, 1));
    }
    state.counters["plain_ms"] = b / 1e6;
    state.counters["ratio"] = b > 0 ? a / b : 0;
}

void BM_Boxes(benchmark::State &state)
{
    BigView v;
    const std::vector<kiv_rect> boxes = box_layout(5000);
    for (auto _ : state)
        paint_boxes(v.graphics, boxes);
    // target: a ratio of 1.2 or less
    report_ratio(
        state, [&] { paint_boxes(v.graphics, boxes); },
        [&] { kiv_graphics_test_plain_boxes(v.graphics, boxes.data(), int(boxes.size())); }, 5);
}
BENCHMARK(BM_Boxes)->Unit(benchmark::kMillisecond);

// xc, yc, radius, angle1, angle2 for each arc, in user units of a 1000 x 1000 area.
std::vector<double> arc_layout(int n)
{
    std::vector<double> arcs;
    for (int i = 0; i < n; i++) {
        arcs.push_back(20 + (i * 29) % 960);
        arcs.push_back(20 + (i * 71) % 960);
        arcs.push_back(5 + i % 15);
        arcs.push_back((i % 13) * 0.5);
        arcs.push_back((i % 13) * 0.5 + 0.5 + (i % 7) * 0.7);
    }
    return arcs;
}

void stroke_arcs(void *graphics, const std::vector<double> &arcs)
{
    kiv_jgraphics *g = jgraphics_create_for_view(graphics, nullptr, 2000, 2000);
    jgraphics_scale(g, 2, 2);
    jgraphics_set_line_width(g, 1.5);
    for (size_t i = 0; i < arcs.size(); i += 5) {
        jgraphics_arc(g, arcs[i], arcs[i + 1], arcs[i + 2], arcs[i + 3], arcs[i + 4]);
        jgraphics_stroke(g);
    }
    jgraphics_destroy(g);
}

void BM_StrokedArcs(benchmark::State &state)
{
    BigView v;
    const std::vector<double> arcs = arc_layout(10000);
    for (auto _ : state)
        stroke_arcs(v.graphics, arcs);
    // target: a ratio of 1.3 or less
    report_ratio(
        state, [&] { stroke_arcs(v.graphics, arcs); },
        [&] { kiv_graphics_test_plain_arcs(v.graphics, arcs.data(), 10000, 2, 1.5); }, 5);
}
BENCHMARK(BM_StrokedArcs)->Unit(benchmark::kMillisecond);

// Arcs into one path under a rotation, each mapping its own points, against
// the toolkit building the same path once and rotating it.
int arc_path(const std::vector<double> &arcs, int n)
{
    kiv_jgraphics *g = jgraphics_create(nullptr);
    jgraphics_rotate(g, 0.3);
    for (int i = 0; i < n; i++) {
        const double *a = arcs.data() + 5 * i;
        jgraphics_arc(g, a[0], a[1], a[2], a[3], a[4]);
    }
    kiv_graphics_test_state s;
    kiv_graphics_test_state_get(g, &s);
    jgraphics_destroy(g);
    return s.path_length;
}

void BM_ArcsInOnePath(benchmark::State &state)
{
    const int n = int(state.range(0));
    const std::vector<double> arcs = arc_layout(n);
    int elements = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(elements = arc_path(arcs, n));
    state.counters["elements"] = elements;
    report_ratio(
        state, [&] { arc_path(arcs, n); }, [&] { kiv_graphics_test_plain_arc_path(arcs.data(), n, 0.3); }, 3);
}
BENCHMARK(BM_ArcsInOnePath)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// The same arcs, each in a path of its own under the rotation, stroked.
void stroke_rotated_arcs(void *graphics, const std::vector<double> &arcs, int n)
{
    kiv_jgraphics *g = jgraphics_create_for_view(graphics, nullptr, 2000, 2000);
    jgraphics_rotate(g, 0.3);
    jgraphics_set_line_width(g, 1.5);
    for (int i = 0; i < n; i++) {
        const double *a = arcs.data() + 5 * i;
        jgraphics_arc(g, a[0], a[1], a[2], a[3], a[4]);
        jgraphics_stroke(g);
    }
    jgraphics_destroy(g);
}

// 2,000 arcs gathered into one rotated path against the same 2,000 arcs
// each stroked in a path of its own: an arc costs what its own points cost,
// so the counter "x_separate" stays at 2 or less.
void BM_ArcsInOnePathAgainstSeparateArcs(benchmark::State &state)
{
    constexpr int n = 2000;
    BigView v;
    const std::vector<double> arcs = arc_layout(n);
    for (auto _ : state)
        benchmark::DoNotOptimize(arc_path(arcs, n));
    double one = 1e300, separate = 1e300;
    for (int i = 0; i < 5; i++) {
        one = std::min(one, ns_per_call([&] { arc_path(arcs, n); }, 1));
        separate = std::min(separate, ns_per_call([&] { stroke_rotated_arcs(v.graphics, arcs, n); }, 1));
    }
    state.counters["separate_ms"] = separate / 1e6;
    state.counters["x_separate"] = separate > 0 ? one / separate : 0;
}
BENCHMARK(BM_ArcsInOnePathAgainstSeparateArcs)->Unit(benchmark::kMillisecond);

} // namespace

// ---- boxes filled through their fill attribute ----

#include "graphics/fills/fill_internal.h"
#include "graphics/colours/jrgba_internal.h"
#include "kiv_test_env.h"
#include "kiv_test_fills.h"

namespace {

// 5,000 boxes, each an object inheriting its class's gradient fill (three
// stops: the middle colour moved to 0.39), filled through the attribute and
// outlined, against the plain toolkit's gradient fill and outline.
struct FillBoxes {
    std::vector<kiv_rect> boxes = box_layout(5000);
    std::vector<void *> objects;
    kiv_jfill fill{};
    FillBoxes()
    {
        kivtest::ensure_kernel();
        static kiv_class *c = kivtest::make_fill_class("fillbench_box");
        for (size_t i = 0; i < boxes.size(); i++)
            objects.push_back(kivtest::new_fill_object(c));
        object_attr_getfillspec(objects[0], gensym("bgfillcolor"), &fill);
    }
    ~FillBoxes()
    {
        for (void *o : objects)
            object_free(o);
    }
    void paint(void *graphics) const
    {
        kiv_jgraphics *g = jgraphics_create_for_view(graphics, nullptr, 2000, 2000);
        for (size_t i = 0; i < boxes.size(); i++)
            kivtest::paint_fill_boxes(g, objects[i], &boxes[i], 1);
        jgraphics_destroy(g);
    }
    // The same boxes with the fill known, not read through the styles.
    void paint_fixed(void *graphics) const
    {
        kiv_jgraphics *g = jgraphics_create_for_view(graphics, nullptr, 2000, 2000);
        for (const kiv_rect &b : boxes) {
            jgraphics_fillrect_with(g, &fill, &b);
            jgraphics_set_source_rgb(g, 0x20 / 255.0, 0x20 / 255.0, 0x20 / 255.0);
            jgraphics_rectangle_draw_fast(g, b.x, b.y, b.width, b.height, 1);
        }
        jgraphics_destroy(g);
    }
    void read_fills() const
    {
        kiv_symbol *name = gensym("bgfillcolor");
        for (void *o : objects) {
            kiv_jfill f{};
            object_attr_getfillspec(o, name, &f);
            benchmark::DoNotOptimize(f);
        }
    }
    void paint_plain(void *graphics) const
    {
        kiv_uint32 c1 = 0, c2 = 0;
        jrgba_to_colour(&c1, &fill.color1);
        jrgba_to_colour(&c2, &fill.color2);
        kiv_graphics_test_plain_gradient_boxes(graphics, boxes.data(), int(boxes.size()), c1, c2, fill.proportion);
    }
};

void BM_FillAttributeBoxes(benchmark::State &state)
{
    BigView v;
    FillBoxes f;
    for (auto _ : state)
        f.paint(v.graphics);
    // target: a ratio of 1.2 or less
    report_ratio(
        state, [&] { f.paint(v.graphics); }, [&] { f.paint_plain(v.graphics); }, 5);
}
BENCHMARK(BM_FillAttributeBoxes)->Unit(benchmark::kMillisecond);

// The same frame, each box's fill read through the styles (box, patcher,
// default style) against the fill known: whether the lookup shows in paint.
void BM_FillFrameThroughStyles(benchmark::State &state)
{
    BigView v;
    FillBoxes f;
    for (auto _ : state)
        f.paint(v.graphics);
    report_ratio(
        state, [&] { f.paint(v.graphics); }, [&] { f.paint_fixed(v.graphics); }, 5);
    double reads = 1e300;
    for (int i = 0; i < 5; i++)
        reads = std::min(reads, ns_per_call([&] { f.read_fills(); }, 1));
    state.counters["reads_ms"] = reads / 1e6;
}
BENCHMARK(BM_FillFrameThroughStyles)->Unit(benchmark::kMillisecond);

} // namespace
