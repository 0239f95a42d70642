// locatefile_extended over a search path of 2,000 files (20 folders of 100):
// hits and misses through the path cache, and cold (every lookup asks the disk).
#include <kiv/kiv_class.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Times lookups by file name under different cache and disk settings, and a full rebuild of the
// path cache. The first benchmark to call setup() writes the folders and puts their root on an
// emptied search path; later ones reuse them. lookup() sets two process-wide switches before its
// loop and sets them to 0 and 1 after it, so one benchmark's settings do not carry over to the
// next.
constexpr int kFolders = 20;
constexpr int kPerFolder = 100;

struct SearchPathFixture {
    std::string root;
    SearchPathFixture()
    {
        kivtest::ensure_kernel();
        char tmpl[] = "/tmp/kivfilesbench.XXXXXX";
        root = mkdtemp(tmpl) ? tmpl : "/tmp";
        for (int f = 0; f < kFolders; f++) {
            std::string folder = root + "/f" + std::to_string(f);
            std::system(("mkdir -p '" + folder + "'").c_str());
            for (int i = 0; i < kPerFolder; i++) {
                // Numbers run on across folders, so names are unique: folder 19, file 99 gives
                // file1999.txt, the last one written and the one the hit benchmarks ask for.
                std::string name = folder + "/file" + std::to_string(f * kPerFolder + i) + ".txt";
                if (std::FILE *fp = std::fopen(name.c_str(), "w")) {
                    std::fputs("x\n", fp);
                    std::fclose(fp);
                }
            }
        }
        // Clearing comes before adding, or folders already on the path would be searched too.
        path_clearsearchpath();
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", root.c_str());
        path_addpath(path_addrecord(&rec), 1, 0);
    }
    ~SearchPathFixture() { std::system(("rm -rf '" + root + "'").c_str()); }
};

void setup()
{
    static SearchPathFixture fx; // the folders go at exit
    (void)fx;
}

void lookup(benchmark::State &state, const char *name, bool cold, bool diskformissing)
{
    setup();
    locatefile_setslowbutcomplete(cold);
    locatefile_setsearchformissing(diskformissing);
    char buf[KIV_PATH_MAX];
    short path = 0;
    kiv_uint32 type = 0;
    for (auto _ : state) {
        // The call gets a writable buffer, so the name is copied in afresh on each pass; the copy
        // is part of the measured time.
        std::strcpy(buf, name);
        benchmark::DoNotOptimize(locatefile_extended(buf, &path, &type, nullptr, 0));
    }
    locatefile_setslowbutcomplete(0);
    locatefile_setsearchformissing(1);
}

void BM_Locate_CachedHit(benchmark::State &state)
{
    lookup(state, "file1999.txt", false, true);
}
void BM_Locate_CachedMiss(benchmark::State &state)
{
    lookup(state, "nosuchfile.txt", false, false);
}
void BM_Locate_CachedMissThenDisk(benchmark::State &state)
{
    lookup(state, "nosuchfile.txt", false, true);
}
void BM_Locate_ColdHit(benchmark::State &state)
{
    lookup(state, "file1999.txt", true, true);
}
void BM_Locate_ColdMiss(benchmark::State &state)
{
    lookup(state, "nosuchfile.txt", true, true);
}
// Building the cache of the whole search path once.
void BM_PathCache_Rebuild(benchmark::State &state)
{
    // Outside the loop, so writing the files is not counted.
    setup();
    for (auto _ : state)
        pathcache_fast_rebuild();
}

}  // namespace

BENCHMARK(BM_Locate_CachedHit);
BENCHMARK(BM_Locate_CachedMiss);
BENCHMARK(BM_Locate_CachedMissThenDisk);
BENCHMARK(BM_Locate_ColdHit);
BENCHMARK(BM_Locate_ColdMiss);
BENCHMARK(BM_PathCache_Rebuild)->Unit(benchmark::kMillisecond);
