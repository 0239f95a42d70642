// Image files: a 2000 x 2000 24-bit PNG file read by create_from_file (an
// ARGB surface) against the toolkit's own reader (an RGB image); the first
// prints the ratio. Then writing it as PNG with and without the pHYs chunk.
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_path.h>

#include "graphics/graphics_testing.h"
#include "bench_timing.h"
#include "kiv_test_env.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr int kSide = 2000;

// A folder with big.png: smooth gradients with some noise, as photographs
// compress.
struct PngFile {
    std::string folder;
    short path = 0;
    PngFile()
    {
        kivtest::ensure_kernel();
        char tmpl[] = "/tmp/kivimagebench.XXXXXX";
        folder = mkdtemp(tmpl) ? tmpl : "/tmp";
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", folder.c_str());
        path = path_addrecord(&rec);
        kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_RGB24, kSide, kSide);
        kiv_int32 stride = 0, ps = 0;
        unsigned char *p = jgraphics_image_surface_lockpixels(s, 0, 0, kSide, kSide, &stride, &ps);
        unsigned seed = 1;
        for (int y = 0; y < kSide; y++)
            for (int x = 0; x < kSide; x++) {
                unsigned char *px = p + size_t(y) * size_t(stride) + size_t(x) * size_t(ps);
                seed = seed * 1103515245u + 12345u;
                const int noise = int(seed >> 28);
                px[0] = (unsigned char)(x / 8 + noise);
                px[1] = (unsigned char)(y / 8 + noise);
                px[2] = (unsigned char)((x + y) / 16);
            }
        jgraphics_image_surface_unlockpixels(s, p);
        jgraphics_image_surface_writepng(s, "big.png", path, 0);
        jgraphics_surface_destroy(s);
    }
    ~PngFile() { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string full() const { return folder + "/big.png"; }
};

PngFile &png()
{
    static PngFile f;
    return f;
}

void ours()
{
    jgraphics_surface_destroy(jgraphics_image_surface_create_from_file("big.png", png().path));
}

void toolkit()
{
    jgraphics_surface_destroy(kiv_graphics_test_toolkit_load(png().full().c_str()));
}

void BM_PngFromFile(benchmark::State &state)
{
    png();
    for (auto _ : state)
        ours();
    // both timed again side by side for the ratio
    const int n = 5;
    const double a = kivbench::ns_per_call(ours, n), b = kivbench::ns_per_call(toolkit, n);
    state.counters["toolkit_ms"] = b / 1e6;
    state.counters["ratio"] = b > 0 ? a / b : 0;
}
BENCHMARK(BM_PngFromFile)->Unit(benchmark::kMillisecond);

void BM_PngToolkitReader(benchmark::State &state)
{
    png();
    for (auto _ : state)
        toolkit();
}
BENCHMARK(BM_PngToolkitReader)->Unit(benchmark::kMillisecond);

void BM_WritePng(benchmark::State &state)
{
    kiv_jsurface *s = jgraphics_image_surface_create_from_file("big.png", png().path);
    const kiv_int32 dpi = kiv_int32(state.range(0));
    for (auto _ : state)
        jgraphics_image_surface_writepng(s, "out.png", png().path, dpi);
    jgraphics_surface_destroy(s);
}
BENCHMARK(BM_WritePng)->Arg(0)->Arg(72)->Unit(benchmark::kMillisecond);

} // namespace
