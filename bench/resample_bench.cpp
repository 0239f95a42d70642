// Image resampling: destination megapixels per second for the usual kernels,
// enlarging and reducing.
#include <kiv/kiv_resample.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The four arguments are source width and height, then destination width and height. Both images
// have 4 channels of 8 bits with rows packed tight, hence a row size of width * 4.
void run(benchmark::State &state, bitwrap_filterfn filter)
{
    const int sw = int(state.range(0)), sh = int(state.range(1));
    const int dw = int(state.range(2)), dh = int(state.range(3));
    std::vector<unsigned char> src(size_t(sw) * size_t(sh) * 4), dst(size_t(dw) * size_t(dh) * 4);
    // A varied pattern that the cast wraps to a byte: i = 4093 gives 28,652, stored as 236.
    for (size_t i = 0; i < src.size(); i++)
        src[i] = (unsigned char)(i * 7 + i / 4093);
    bitwrap_image s{src.data(), sw, sh, sw * 4, 4, 8};
    bitwrap_image d{dst.data(), dw, dh, dw * 4, 4, 8};
    for (auto _ : state) {
        bitwrap_interp(&s, &d, filter, 0);
        benchmark::DoNotOptimize(dst.data());
    }
    // Counts destination pixels only, so a pass to 1280 x 960 adds 1.2288 and one to 480 x 270
    // adds 0.1296, whatever the source size.
    state.counters["Mpixel/s"] = benchmark::Counter(double(dw) * double(dh) * 1e-6 * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_ResampleMitchell(benchmark::State &state)
{
    run(state, bitwrap_mitchell_filter);
}
void BM_ResampleLanczos3(benchmark::State &state)
{
    run(state, bitwrap_lanczos3_filter);
}
void BM_ResampleTriangle(benchmark::State &state)
{
    run(state, bitwrap_triangle_filter);
}

// Starts with an arrow so that it chains onto BENCHMARK(...). The sizes double, quarter and keep
// each side.
#define SIZES ->Args({640, 480, 1280, 960})->Args({1920, 1080, 480, 270})->Args({512, 512, 512, 512})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ResampleMitchell) SIZES;
BENCHMARK(BM_ResampleLanczos3) SIZES;
BENCHMARK(BM_ResampleTriangle) SIZES;

} // namespace
