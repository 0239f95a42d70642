// Painting: a view's paint pass (a context over the view's graphics object,
// 20 save and restore pairs, destroy) against the plain toolkit doing the 20
// pairs on the same graphics object; the view pass prints the ratio.
#include <kiv/kiv_jgraphics.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics/graphics_testing.h"

#include "bench_timing.h"

#include <benchmark/benchmark.h>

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
