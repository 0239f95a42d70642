// Loading, saving and freeing patcher documents: a flat document of 10,000
// object boxes and 10,000 cords, and a tree of subpatchers 10 deep, each
// beside reading (and writing) the same document's JSON as a plain
// dictionary in the same run. The counter "x_dict" is the ratio of the two
// times per operation (the goals: load 3, save 2), "x_load" the ratio of a
// free to a load (goal 1).
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>

#include "bench_folder.h"
#include "kiv_test_env.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point a)
{
    return std::chrono::duration<double>(Clock::now() - a).count();
}

std::string box(int id, const std::string &text, int x, int y)
{
    return "{ \"box\" : { \"id\" : \"obj-" + std::to_string(id) + "\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ " +
           std::to_string(x) + ".0, " + std::to_string(y) + ".0, 60.0, 22.0 ], \"text\" : \"" + text + "\" } }";
}

std::string line(int from, int to, int inlet)
{
    return "{ \"patchline\" : { \"source\" : [ \"obj-" + std::to_string(from) + "\", 0 ], \"destination\" : [ \"obj-" +
           std::to_string(to) + "\", " + std::to_string(inlet) + " ] } }";
}

// n arithmetic boxes and n cords (a ring through both inlets); with sub,
// one more box holding it as its subpatcher.
std::string patcher_text(int n, const std::string &sub)
{
    std::string t = "{ \"fileversion\" : 1, \"appversion\" : { \"major\" : 8, \"minor\" : 0, \"revision\" : 0 }, "
                    "\"rect\" : [ 10.0, 10.0, 800.0, 600.0 ], \"boxes\" : [ ";
    for (int i = 1; i <= n; i++)
        t += box(i, "+ " + std::to_string(i), 20 + (i % 100) * 70, 20 + (i / 100) * 40) + ", ";
    if (!sub.empty())
        t += "{ \"box\" : { \"id\" : \"obj-" + std::to_string(n + 1) +
             "\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ 10.0, 10.0, 60.0, 22.0 ], \"text\" : \"p deeper\", "
             "\"patcher\" : " + sub + " } }, ";
    t.resize(t.size() - 2);
    t += " ], \"lines\" : [ ";
    for (int i = 1; i <= n; i++)
        t += line(i, i % n + 1, i % 2) + (i < n ? ", " : "");
    return t + " ] }";
}

std::string flat_document()
{
    return "{ \"patcher\" : " + patcher_text(10000, "") + " }";
}

std::string tree_document()
{
    std::string sub;
    for (int depth = 0; depth < 10; depth++)
        sub = patcher_text(1000, sub);
    return "{ \"patcher\" : " + sub + " }";
}

using benchutil::folder;

// The document read as a dictionary, the reference for loading.
double dictionary_read_seconds(const char *name)
{
    auto a = Clock::now();
    kiv_dictionary *d = nullptr;
    dictionary_read(name, folder().id, &d);
    const double t = seconds_since(a);
    if (d)
        freeobject(d);
    return t;
}

// Load and free, timed apart, each load beside a plain read of the same
// file so that both see the same machine.
void load_and_free(benchmark::State &state, const char *name, const std::string &text)
{
    kivtest::ensure_kernel();
    folder().write(name, text);
    // One round untimed first: the first read of a run also grows the
    // memory pools, which no later read or load pays again.
    dictionary_read_seconds(name);
    if (void *p = jpatcher_load_namespace(name, folder().id, 0, nullptr, nullptr))
        freeobject(p);
    qelem_service();
    double read = 0, load = 0, freeing = 0;
    for (auto _ : state) {
        read += dictionary_read_seconds(name);
        auto a = Clock::now();
        void *p = jpatcher_load_namespace(name, folder().id, 0, nullptr, nullptr);
        load += seconds_since(a);
        if (!p) {
            state.SkipWithError("the document did not load");
            return;
        }
        a = Clock::now();
        freeobject(p);
        freeing += seconds_since(a);
        state.PauseTiming();
        qelem_service();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["load_ms"] = 1000 * load / n;
    state.counters["read_ms"] = 1000 * read / n;
    state.counters["free_ms"] = 1000 * freeing / n;
    state.counters["x_dict"] = load / read;
    state.counters["x_load"] = freeing / load;
}

void save(benchmark::State &state, const char *name, const std::string &text)
{
    kivtest::ensure_kernel();
    folder().write(name, text);
    void *p = jpatcher_load_namespace(name, folder().id, 0, nullptr, nullptr);
    if (!p) {
        state.SkipWithError("the document did not load");
        return;
    }
    // the document the patcher writes, held as a plain dictionary and written
    kiv_dictionary *doc = dictionary_new();
    kiv_dictionary *sub = dictionary_new();
    object_method(p, gensym("appendtodictionary"), sub);
    dictionary_appenddictionary(doc, gensym("patcher"), sub);
    double plain = 0, ours = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        dictionary_write(doc, "plain-doc.kivpat", folder().id);
        plain += seconds_since(a);
        a = Clock::now();
        benchmark::DoNotOptimize(jpatcher_saveto(p, nullptr, "saved.kivpat", folder().id));
        ours += seconds_since(a);
    }
    const double n = double(state.iterations());
    state.counters["save_ms"] = 1000 * ours / n;
    state.counters["write_ms"] = 1000 * plain / n;
    state.counters["x_dict"] = ours / plain;
    freeobject(doc);
    freeobject(p);
    qelem_service();
}

void BM_LoadAndFree10000Boxes10000Cords(benchmark::State &state)
{
    load_and_free(state, "flat.kivpat", flat_document());
}
BENCHMARK(BM_LoadAndFree10000Boxes10000Cords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Save10000Boxes10000Cords(benchmark::State &state)
{
    save(state, "flat-save.kivpat", flat_document());
}
BENCHMARK(BM_Save10000Boxes10000Cords)->Unit(benchmark::kMillisecond)->Iterations(3);

// Freeing the read dictionary of the flat document beside reading it: the
// counter "x_read" is the ratio of a free to a read.
void BM_DictionaryReadAndFree10000Boxes10000Cords(benchmark::State &state)
{
    kivtest::ensure_kernel();
    folder().write("flat-dict.kivpat", flat_document());
    double read = 0, freeing = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        kiv_dictionary *d = nullptr;
        dictionary_read("flat-dict.kivpat", folder().id, &d);
        read += seconds_since(a);
        if (!d) {
            state.SkipWithError("the document did not read");
            return;
        }
        a = Clock::now();
        freeobject(d);
        freeing += seconds_since(a);
    }
    const double n = double(state.iterations());
    state.counters["read_ms"] = 1000 * read / n;
    state.counters["free_ms"] = 1000 * freeing / n;
    state.counters["x_read"] = freeing / read;
}
BENCHMARK(BM_DictionaryReadAndFree10000Boxes10000Cords)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadAndFreeSubpatchersTenDeep(benchmark::State &state)
{
    load_and_free(state, "tree.kivpat", tree_document());
}
BENCHMARK(BM_LoadAndFreeSubpatchersTenDeep)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveSubpatchersTenDeep(benchmark::State &state)
{
    save(state, "tree-save.kivpat", tree_document());
}
BENCHMARK(BM_SaveSubpatchersTenDeep)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
