// Sound-file frames as the audio engine reads them: "readfloats" of the
// sound-file object over a 10-minute stereo 24-bit WAVE file with mono
// mixdown, in blocks, alternated with the toolkit's reader reading the same
// blocks as floats and a plain mix loop.
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sndfile.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>

#include <benchmark/benchmark.h>

#include "audio/audio_classes.h"
#include "audio/audio_testing.h"
#include "bench_folder.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// The input is a generated file of 26,460,000 frames, written on first use and kept for the
// process. Both readers go through it in the same blocks, into the same buffer, and add the last
// sample of each block to a sum that keeps the results in use. A pass takes 404 blocks, the last
// one 48,992 frames long. The object is reached by method name, so the lookup is part of our time.
constexpr int kRate = 44100;
constexpr int kFrames = kRate * 600;
constexpr int kBlock = 65536;

struct LongFile {
    short path = 0;
    std::string name = "long.wav", full;
};

// Two channels of 24-bit samples, a slow sweep on each, written once.
const LongFile &long_file()
{
    // The path record and the file calls need the kernel, so the caller starts it before the first
    // call here. If the file can't be created, the result is kept as it stands and not tried
    // again.
    static const LongFile file = [] {
        LongFile f;
        const std::string dir = benchutil::folder().file("soundfile");
        std::filesystem::create_directories(dir);
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", dir.c_str());
        f.path = path_addrecord(&rec);
        f.full = dir + "/" + f.name;
        kiv_filehandle fh = nullptr;
        if (sysfile_createpath(f.full.c_str(), KIV_RW_PERM, &fh) != 0)
            return f;
        // A frame is two channels of three bytes, so the data size is 158,760,000 bytes, which
        // fits in 32 bits. It must equal what the loop below writes.
        sndfile_writeheader(fh, KIV_SNDFILE_WAVE, kiv_int32(kFrames) * 6, 2, 3, kRate, KIV_SNDCOMP_NONE);
        std::vector<unsigned char> chunk(size_t(kBlock) * 6);
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            for (int i = 0; i < n; i++) {
                // Time comes from the frame's place in the whole file, so the waves run on
                // unbroken across blocks. The peaks stay under 8,388,607, the largest signed
                // 24-bit value.
                const double t = double(at + i) / kRate;
                const int left = int(std::sin(t * 440.0 * 6.283185307179586) * 8000000.0);
                const int right = int(std::sin(t * 661.0 * 6.283185307179586) * 4000000.0);
                unsigned char *p = &chunk[size_t(i) * 6];
                // WAVE samples are stored low byte first. The unsigned cast keeps the two's
                // complement bits: -2 becomes FE FF FF.
                for (int b = 0; b < 3; b++) {
                    p[b] = static_cast<unsigned char>(uint32_t(left) >> (8 * b));
                    p[3 + b] = static_cast<unsigned char>(uint32_t(right) >> (8 * b));
                }
            }
            // The count is passed by pointer, so it is set anew for each block; the last one is
            // shorter.
            kiv_ptr_int count = kiv_ptr_int(n) * 6;
            sysfile_write(fh, &count, chunk.data());
        }
        sysfile_close(fh);
        return f;
    }();
    return file;
}

// The function type is built from the argument types exactly as passed, with no conversion to the
// method's own parameters. Callers must therefore pass the types the method takes, such as a short
// for the folder.
template <class... A> void *call(void *x, const char *sel, A... a)
{
    auto m = reinterpret_cast<void *(*)(void *, A...)>(object_method_direct_getmethod(x, gensym(sel)));
    return m ? m(x, a...) : nullptr;
}

void BM_SoundFileReadFloatsMono(benchmark::State &state)
{
    kivtest::ensure_kernel();
    jsoundfile_initclass();
    const LongFile &f = long_file();
    void *x = object_new(nullptr, gensym("jsoundfile"));
    // folders have negative path ids here
    const short folder = f.path < 0 ? f.path : short(-f.path);
    if (!x || intptr_t(call(x, "open", folder, f.name.c_str(), -1, 0)) != 0) {
        state.SkipWithError("the sound-file object did not open the file");
        if (x)
            freeobject(static_cast<kiv_object *>(x));
        return;
    }
    // From here on, each way out must also free the object x.
    void *peer = kiv_audio_test_toolkit_open(f.full.c_str());
    if (!peer) {
        state.SkipWithError("the toolkit did not open the file");
        freeobject(static_cast<kiv_object *>(x));
        return;
    }
    // Mixed to mono, a frame is one float, so one block's length is enough for either reader.
    std::vector<float> dest(kBlock);
    double sum = 0;
    auto ours = [&] {
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            call(x, "readfloats", dest.data(), at, n, 1);
            sum += dest[size_t(n) - 1];
        }
    };
    auto toolkit = [&] {
        for (int at = 0; at < kFrames; at += kBlock) {
            const int n = std::min(kBlock, kFrames - at);
            kiv_audio_test_toolkit_readmono(peer, dest.data(), at, n);
            sum += dest[size_t(n) - 1];
        }
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, toolkit, 5);
    benchmark::DoNotOptimize(sum);
    state.counters["ms_per_file"] = t.ours * 1e3;
    state.counters["toolkit_ms_per_file"] = t.peer * 1e3;
    state.counters["ours_per_toolkit"] = t.ours / t.peer;
    kiv_audio_test_toolkit_close(peer);
    freeobject(static_cast<kiv_object *>(x));
}
BENCHMARK(BM_SoundFileReadFloatsMono)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
