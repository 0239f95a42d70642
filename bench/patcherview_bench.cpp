// The patcher view's PNG export of a patcher of 5,000 boxes in rows of 40 at
// 96 dpi (the whole rectangle of the boxes), beside its plain peer in the same
// run: the toolkit filling and framing the same rectangles and writing the
// same texts into an image of that size, written with the same PNG writer
// ("x_plain"). The peak memory is the process's growth over the first export.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "bench_folder.h"
#include "bench_patcher.h"
#include "kiv_test_env.h"
#include "patcherview/patcherview_init.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cmath>
#include <string>
#include <vector>

extern "C" int kiv_patcherview_test_plain_export(const kiv_rect *rects, const char *const *texts, int n, int w,
                                                 int h, const char *file, short path, int dpi);

namespace {

long peak_kb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_ViewExport5000(benchmark::State &state)
{
    benchutil::private_data_home();
    kivtest::ensure_kernel();
    const std::string json = "{ \"patcher\" : " + benchutil::chain_json(5000, 24) + " }";
    kiv_dictionary *d = dictionary_new();
    dictionary_parsejson(d, kiv_atom_long(json.size()), json.c_str());
    void *doc = nullptr;
    dictionary_getdictionary(d, gensym("patcher"), &doc);
    kiv_atom a[2];
    atom_setobj(&a[0], doc);
    void *p = object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, a);
    freeobject(d);
    atom_setobj(&a[0], p);
    atom_setsym(&a[1], gensym(""));
    void *v = object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a);
    object_method(v, gensym("vis"));

    std::vector<kiv_rect> rects;
    std::vector<std::string> texts;
    double x1 = 0, y1 = 0;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        kiv_rect r{};
        jbox_get_patching_rect(b, &r);
        rects.push_back(r);
        x1 = std::max(x1, r.x + r.width);
        y1 = std::max(y1, r.y + r.height);
        texts.push_back("+ " + std::to_string(texts.size() + 1)); // the chain's texts
    }
    std::vector<const char *> textptrs;
    for (const std::string &t : texts)
        textptrs.push_back(t.c_str());
    kiv_rect all{0, 0, std::ceil(x1), std::ceil(y1)};
    benchutil::Folder out;
    const std::string ours_file = out.file("ours.png");

    const long before = peak_kb();
    auto ours = [&] { patcherview_exportimage(v, ours_file.c_str(), 96, &all); };
    auto plain = [&] {
        kiv_patcherview_test_plain_export(rects.data(), textptrs.data(), int(rects.size()), int(all.width),
                                          int(all.height), "plain.png", out.id, 96);
    };
    ours();
    const long grown = peak_kb() - before;
    for (auto _ : state)
        ours();
    const auto t = kivbench::alternate(ours, plain, 3);
    state.counters["width"] = all.width;
    state.counters["height"] = all.height;
    state.counters["ours_ms"] = t.ours * 1e3;
    state.counters["plain_ms"] = t.peer * 1e3;
    state.counters["x_plain"] = t.peer > 0 ? t.ours / t.peer : 0;
    state.counters["peak_growth_mb"] = double(grown) / 1024.0;
    freeobject(p);
}
BENCHMARK(BM_ViewExport5000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
