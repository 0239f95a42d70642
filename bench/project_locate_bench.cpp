// Finding a file through a project: the name of item #400 of 500 looked up
// for the project, beside the search path's look-up of the same name over the
// same folder in the same run, in µs, with the ratio printed (ours over the
// search path's time). A linear, lower-casing walk over the items is timed
// beside them, for the choice of the name index.
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"
#include "peer_ratio.h"
#include "projects/project.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int kItems = 500;
constexpr int kWanted = 400;
constexpr int kRuns = 2000; // look-ups per timed run

struct Folder {
    std::string dir;
    short id = 0;
    Folder()
    {
        char tmpl[] = "/tmp/kivlocbench.XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        for (int i = 0; i < kItems; i++)
            std::ofstream(dir + "/item-" + std::to_string(i) + ".kivpat") << "{}";
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", dir.c_str());
        id = path_addrecord(&rec);
    }
    ~Folder() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

// The first item of that name, case-insensitively, walking the categories.
project_item *linear_find(t_project *x, const char *name)
{
    char lower[512];
    size_t n = 0;
    for (; name[n] && n < sizeof lower - 1; n++)
        lower[n] = char(std::tolower(static_cast<unsigned char>(name[n])));
    lower[n] = '\0';
    int count = 0;
    project_categories(&count);
    for (int c = 0; c < count; c++)
        for (project_item *item : x->items[c]) {
            char l[512];
            size_t k = 0;
            for (; item->name->name[k] && k < sizeof l - 1; k++)
                l[k] = char(std::tolower(static_cast<unsigned char>(item->name->name[k])));
            l[k] = '\0';
            if (!std::strcmp(l, lower))
                return item;
        }
    return nullptr;
}

void BM_ProjectLocateFile(benchmark::State &state)
{
    kivtest::ensure_kernel();
    Folder f;
    t_project *x = project_new(gensym("Bench"), f.id, 1);
    for (int i = 0; i < kItems; i++) {
        std::string name = "item-" + std::to_string(i) + ".kivpat";
        project_item *item = project_item_new(gensym(name.c_str()), gensym("patcher"), 1, 0, 0);
        if (item && project_additem(x, item) != 0)
            project_item_free(nullptr, item);
    }
    // the project's path cache holds its own folder since it was made
    project_rebuildpathcache(x);
    path_clearsearchpath();
    path_addpath(f.id, 0, 0);
    const std::string wanted = "item-" + std::to_string(kWanted) + ".kivpat";
    char name[KIV_FILENAME_MAX];
    short path = 0;
    kiv_uint32 type = 0;
    auto ours = [&] {
        for (int i = 0; i < kRuns; i++) {
            std::memcpy(name, wanted.c_str(), wanted.size() + 1);
            benchmark::DoNotOptimize(project_locatefile_extended(x, name, &path, &type, nullptr, 0, nullptr, 0));
        }
    };
    auto peer = [&] {
        for (int i = 0; i < kRuns; i++) {
            std::memcpy(name, wanted.c_str(), wanted.size() + 1);
            benchmark::DoNotOptimize(locatefile_search(name, &path, &type, nullptr, 0, 0));
        }
    };
    auto linear = [&] {
        for (int i = 0; i < kRuns; i++)
            benchmark::DoNotOptimize(linear_find(x, wanted.c_str()));
    };
    auto index = [&] {
        for (int i = 0; i < kRuns; i++)
            benchmark::DoNotOptimize(project_finditem_named(x, wanted.c_str()));
    };
    for (auto _ : state) {
        std::memcpy(name, wanted.c_str(), wanted.size() + 1);
        benchmark::DoNotOptimize(project_locatefile_extended(x, name, &path, &type, nullptr, 0, nullptr, 0));
    }
    if (project_locatefile_extended(x, name, &path, &type, nullptr, 0, nullptr, 0) != 0 || path != f.id)
        state.SkipWithError("the item's file was not found in the project's folder");
    auto t = kivbench::alternate(ours, peer, 7);
    auto w = kivbench::alternate(linear, index, 7);
    state.counters["us"] = t.ours / kRuns * 1e6;
    state.counters["search_us"] = t.peer / kRuns * 1e6;
    state.counters["x_search"] = t.ours / t.peer;
    state.counters["linear_us"] = w.ours / kRuns * 1e6;
    state.counters["index_us"] = w.peer / kRuns * 1e6;
    path_clearsearchpath();
    object_free(x);
}
BENCHMARK(BM_ProjectLocateFile)->Unit(benchmark::kMicrosecond);

} // namespace
