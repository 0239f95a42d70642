// The project file: writing a project of 2,000 items as its dictionary and
// reading that dictionary back into a project, in ms, each beside the JSON
// writer and reader on the same dictionary in the same run, with the ratio
// printed (ours over the JSON step's time).
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_env.h"
#include "peer_ratio.h"
#include "projects/project.h"
#include "projects/project_seams.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Sets how many items make_project tries to add; both benchmarks build their project through it,
// so their times refer to the same content.
constexpr int kItems = 2000;

// A project folder with two sub-folders the items name as their own.
struct ProjectFolder {
    std::string dir;
    short id = 0, lib = 0, ext = 0;
    ProjectFolder()
    {
        char tmpl[] = "/tmp/kivprojbench.XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        std::system(("mkdir -p '" + dir + "/lib' '" + dir + "/ext'").c_str());
        id = enter(dir);
        lib = enter(dir + "/lib");
        ext = enter(dir + "/ext");
    }
    ~ProjectFolder() { std::system(("rm -rf '" + dir + "'").c_str()); }
    // Turns a full path into the short folder id that items and projects take. snprintf cuts a
    // path that is too long for the record and still ends it with a null.
    static short enter(const std::string &name)
    {
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", name.c_str());
        return path_addrecord(&rec);
    }
};

// 2,000 items over the categories, one in ten with a folder of its own.
t_project *make_project(const ProjectFolder &f)
{
    t_project *x = project_new(gensym("Bench"), f.id, 1);
    const char *kinds[][2] = {{"patcher", ".kivpat"}, {"imagefile", ".png"}, {"javascript", ".js"},
                              {"json", ".json"},      {"object", ".kve64"},  {"file", ".bin"}};
    for (int i = 0; i < kItems; i++) {
        // The six kinds repeat in turn. i = 7 gives item-7.png as an imagefile with no folder of
        // its own; i = 10 gives item-10.kve64 as an object in lib. Over 2,000 items, 200 name lib,
        // and the 40 with i % 50 == 0 are among them. Only names are made, no files.
        const auto &k = kinds[i % 6];
        std::string name = "item-" + std::to_string(i) + k[1];
        project_item *item = project_item_new(gensym(name.c_str()), gensym(k[0]), i % 2, i % 50 == 0,
                                              i % 10 == 0 ? f.lib : short(0));
        // An item the project refuses is still owned here and must be freed; one it accepts is
        // left to the project.
        if (item && project_additem(x, item) != 0)
            project_item_free(nullptr, item);
    }
    project_addsearchpath(x, gensym(f.dir.c_str()), 1, -1, 1, nullptr);
    project_addsearchpath(x, gensym((f.dir + "/ext").c_str()), 1, -1, 1, gensym("extras"));
    return x;
}

std::string to_json(kiv_dictionary *d)
{
    kiv_handle h = nullptr;
    // A failed conversion gives an empty string. Otherwise the text is copied out before the
    // handle that holds it is freed.
    if (dictionary_tojson(d, &h) != 0 || !h)
        return {};
    std::string s = h->data;
    sysmem_freehandle(h);
    return s;
}

void BM_ProjectSerialize(benchmark::State &state)
{
    kivtest::ensure_kernel();
    ProjectFolder f;
    t_project *x = make_project(f);
    for (auto _ : state) {
        kiv_dictionary *d = project_serialize(x, 0);
        // The framework's time leaves out freeing the dictionary, while the "ms" counter below
        // includes it, because the timed lambda there frees its result.
        state.PauseTiming();
        object_free(d);
        state.ResumeTiming();
    }
    // Made once outside the timing, so the peer only turns a finished dictionary of the same
    // content into text.
    kiv_dictionary *same = project_serialize(x, 0);
    auto t = kivbench::alternate(
        [&] { object_free(project_serialize(x, 0)); },
        [&] {
            kiv_handle h = nullptr;
            dictionary_tojson(same, &h);
            sysmem_freehandle(h);
        },
        7);
    state.counters["ms"] = t.ours * 1e3;
    state.counters["json_write_ms"] = t.peer * 1e3;
    state.counters["x_json_write"] = t.ours / t.peer;
    object_free(same);
    object_free(x);
}
BENCHMARK(BM_ProjectSerialize)->Unit(benchmark::kMillisecond);

void BM_ProjectDeserialize(benchmark::State &state)
{
    kivtest::ensure_kernel();
    ProjectFolder f;
    t_project *source = make_project(f);
    kiv_dictionary *d = project_serialize(source, 0);
    // The source project goes before d is read, so d has to stand on its own from here on.
    object_free(source);
    const std::string text = to_json(d);
    auto read_once = [&] {
        // Each run fills a new, empty project, so nothing piles up between runs; creating and
        // freeing it are part of the measured time.
        t_project *x = project_new(gensym("Bench"), f.id, 1);
        project_deserialize(x, d);
        object_free(x);
    };
    for (auto _ : state)
        read_once();
    auto t = kivbench::alternate(read_once,
                                 [&] {
                                     kiv_dictionary *r = dictionary_new();
                                     dictionary_parsejson(r, kiv_atom_long(text.size()), text.c_str());
                                     object_free(r);
                                 },
                                 7);
    state.counters["ms"] = t.ours * 1e3;
    state.counters["json_read_ms"] = t.peer * 1e3;
    // Ours over the JSON parse: 3 ms against 6 ms gives 0.5. Ours starts from the dictionary and
    // the peer from its text, so neither time contains the other's step.
    state.counters["x_json_read"] = t.ours / t.peer;
    object_free(d);
}
BENCHMARK(BM_ProjectDeserialize)->Unit(benchmark::kMillisecond);

} // namespace
