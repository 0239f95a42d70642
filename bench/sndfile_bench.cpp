// Sound-file headers as the file browser reads them: sndfile_info on 10,000
// small WAVE and AIFF files of one folder, alternated with the toolkit's
// format manager making a reader for each, in microseconds per file.
#include <kiv/kiv_path.h>
#include <kiv/kiv_sndfile.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include <benchmark/benchmark.h>

#include "audio/audio_testing.h"
#include "bench_folder.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Times two ways of reading the headers of the same generated files, the library's own call and
// the toolkit peer. The files are made on the first call of sound_files and kept in a static, so
// no timed loop pays for writing them. Both loops add the frame counts they read to one shared
// sum, which keeps the reads from being optimised away.
constexpr int kFiles = 10000;

struct SoundFiles {
    // Goes with names, which are relative to this folder; names[i] and full[i] are the same file.
    short path = 0;
    std::vector<std::string> names, full;
};

// Half WAVE and half AIFF, stereo 16-bit, 100 frames each, written once.
const SoundFiles &sound_files()
{
    static const SoundFiles files = [] {
        SoundFiles f;
        const std::string dir = benchutil::folder().file("sndfiles");
        std::filesystem::create_directories(dir);
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", dir.c_str());
        f.path = path_addrecord(&rec);
        const std::vector<char> data(400, 0);
        for (int i = 0; i < kFiles; i++) {
            const bool wave = i % 2 == 0;
            const std::string name = "s" + std::to_string(i) + (wave ? ".wav" : ".aif");
            const std::string full = dir + "/" + name;
            kiv_filehandle fh = nullptr;
            // A file that can't be created is left out of both lists, and the averages divide by
            // the files kept, not by kFiles.
            if (sysfile_createpath(full.c_str(), KIV_RW_PERM, &fh) != 0)
                continue;
            // The header states the size of the samples written after it: 100 frames x 2 channels
            // x 2 bytes = 400, the length of data.
            sndfile_writeheader(fh, wave ? KIV_SNDFILE_WAVE : KIV_SNDFILE_AIFF, kiv_int32(data.size()), 2, 2, 44100,
                                KIV_SNDCOMP_NONE);
            kiv_ptr_int count = kiv_ptr_int(data.size());
            sysfile_write(fh, &count, data.data());
            sysfile_close(fh);
            f.names.push_back(name);
            f.full.push_back(full);
        }
        return f;
    }();
    return files;
}

void BM_SndfileInfo10000Files(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const SoundFiles &f = sound_files();
    const double n = double(f.names.size());
    uint64_t frames = 0;
    auto ours = [&] {
        for (const std::string &name : f.names) {
            sndfile_info_record rec{};
            if (sndfile_info(name.c_str(), f.path, 0, &rec) == 0)
                frames += rec.frames;
            // Both chunks are the caller's to free, after a failed read too; rec is zeroed for
            // each file, so no pointer is left over from the one before.
            sysmem_freeptr(rec.instchunk);
            sysmem_freeptr(rec.markchunk);
        }
    };
    auto toolkit = [&] {
        for (const std::string &full : f.full) {
            kiv_audio_test_reading r{};
            if (kiv_audio_test_toolkit_read(full.c_str(), &r) == 0)
                frames += uint64_t(r.frames);
        }
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, toolkit, 5);
    benchmark::DoNotOptimize(frames);
    state.counters["us_per_file"] = t.ours / n * 1e6;
    state.counters["toolkit_us_per_file"] = t.peer / n * 1e6;
    state.counters["ours_per_toolkit"] = t.ours / t.peer;
}
BENCHMARK(BM_SndfileInfo10000Files)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
