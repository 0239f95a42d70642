// Patcher documents and box ids: reading and writing a 10,000-box document
// as a dictionary file (against reading and writing its bytes with stdio),
// and handing out 10,000 box ids in a patcher that already holds 10,000
// boxes (against forming the same ids with a plain loop). The counter
// "x_plain" is the ratio of the two times per operation.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "bench_folder.h"
#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// One size drives the three benchmarks: the boxes and cords in the document, and the ids asked for
// in each iteration and in its plain loop, so each ratio compares like amounts. The two document
// benchmarks put their input file in the shared bench folder before timing starts; the id
// benchmark works in memory and takes the patcher's fill from its own argument.
constexpr int kBoxes = 10000;

using Clock = std::chrono::steady_clock;

double seconds_of(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The JSON text of a document with n object boxes and n cords.
std::string document_text(int n)
{
    std::string t = "{\n\t\"patcher\" : {\n\t\t\"fileversion\" : 1,\n\t\t\"boxes\" : [ ";
    for (int i = 1; i <= n; i++) {
        const std::string id = std::to_string(i);
        // Ids count from 1 and x moves by one per box: i = 1 gives obj-1 at x 16.5 with the text
        // "metro 1 @active 1". The comma is left out at i = n, since JSON allows none after the
        // last element.
        t += "{ \"box\" : { \"id\" : \"obj-" + id + "\", \"kivclass\" : \"newobj\", \"numinlets\" : 2, " +
             "\"numoutlets\" : 1, \"outlettype\" : [ \"bang\" ], \"patching_rect\" : [ " + std::to_string(15 + i) +
             ".5, 40.0, 61.0, 22.0 ], \"text\" : \"metro " + id + " @active 1\" } }" + (i < n ? ", " : "");
    }
    t += " ],\n\t\t\"lines\" : [ ";
    // The cords form a ring: i = 1 joins obj-1 to obj-2, and i = n wraps through n % n + 1 to
    // obj-1, so both ends of a cord name a box that exists. With n = 0 the modulo is not reached.
    for (int i = 1; i <= n; i++)
        t += "{ \"patchline\" : { \"destination\" : [ \"obj-" + std::to_string(i % n + 1) +
             "\", 0 ], \"source\" : [ \"obj-" + std::to_string(i) + "\", 0 ] } }" + (i < n ? ", " : "");
    t += " ]\n\t}\n}\n";
    return t;
}

using benchutil::folder;

void write_plain(const std::string &path, const std::string &text)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

std::string read_plain(const std::string &path)
{
    std::string s;
    if (FILE *f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        size_t n;
        // A short read is appended by its real count, and 0 ends the loop at end of file or on an
        // error. A file that does not open gives an empty string.
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// The plain operation's time per call, from a few runs.
template <class F>
double plain_seconds(F f, int runs)
{
    // The result is the mean over the runs, not the fastest one, and runs must be above zero.
    auto a = Clock::now();
    for (int i = 0; i < runs; i++)
        f();
    return seconds_of(a, Clock::now()) / runs;
}

void BM_DictionaryRead10000Boxes(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const std::string text = document_text(kBoxes);
    write_plain(folder().file("read.kivpat"), text);
    const double plain = plain_seconds([] { benchmark::DoNotOptimize(read_plain(folder().file("read.kivpat"))); }, 5);
    auto start = Clock::now();
    for (auto _ : state) {
        // d starts null each time, so a read that leaves it unset skips the free below. Freeing
        // the dictionary counts in the measured time.
        kiv_dictionary *d = nullptr;
        dictionary_read("read.kivpat", folder().id, &d);
        benchmark::DoNotOptimize(d);
        if (d)
            freeobject(d);
    }
    const double ours = seconds_of(start, Clock::now()) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["x_plain"] = ours / plain;
}
BENCHMARK(BM_DictionaryRead10000Boxes)->Unit(benchmark::kMillisecond);

void BM_DictionaryWrite10000Boxes(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const std::string text = document_text(kBoxes);
    write_plain(folder().file("source.kivpat"), text);
    kiv_dictionary *d = nullptr;
    dictionary_read("source.kivpat", folder().id, &d);
    if (!d) {
        state.SkipWithError("the document did not read");
        return;
    }
    const double plain = plain_seconds([&] { write_plain(folder().file("plain.kivpat"), text); }, 5);
    auto start = Clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(dictionary_write(d, "write.kivpat", folder().id));
    const double ours = seconds_of(start, Clock::now()) / double(state.iterations());
    // The rate uses the size of the source text, not of the file that dictionary_write produced.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.counters["x_plain"] = ours / plain;
    freeobject(d);
}
BENCHMARK(BM_DictionaryWrite10000Boxes)->Unit(benchmark::kMillisecond);

struct BenchBox {
    kiv_object ob;
    kiv_symbol *id;
};

kiv_class *box_class()
{
    // The static initialiser runs once per process, so the class is registered a single time
    // however many patchers are filled.
    static kiv_class *c = [] {
        kiv_class *k = class_new("bench_box", nullptr, nullptr, sizeof(BenchBox), nullptr, 0);
        // The attribute reaches the field by its byte offset, without accessors, so it must stay
        // in step with BenchBox's layout.
        class_addattr(k, attr_offset_new("id", gensym("symbol"), 0, nullptr, nullptr, offsetof(BenchBox, id)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A patcher of n boxes whose ids are the first ones it would hand out.
void *full_patcher(int n)
{
    void *p = kivtest::new_patcher();
    for (int i = 0; i < n; i++) {
        auto *b = static_cast<BenchBox *>(object_alloc(box_class()));
        b->id = jpatcher_newboxid(p);
        jpatcher_addbox(p, b, nullptr);
    }
    return p;
}

void BM_NewBoxIdInAFullPatcher(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const int boxes = int(state.range(0));
    const double plain = plain_seconds(
        [] {
            for (int i = 0; i < kBoxes; i++) {
                char id[32];
                std::snprintf(id, sizeof id, "obj-%d", i);
                benchmark::DoNotOptimize(gensym(id));
            }
        },
        5);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A new patcher per iteration starts with just the requested boxes, untouched by ids
        // handed out earlier. The clock below starts after the resume and stops before the pause,
        // so total leaves out building, freeing and the timer switches.
        void *p = full_patcher(boxes);
        state.ResumeTiming();
        auto start = Clock::now();
        for (int i = 0; i < kBoxes; i++)
            benchmark::DoNotOptimize(jpatcher_newboxid(p));
        total += seconds_of(start, Clock::now());
        state.PauseTiming();
        freeobject(p);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBoxes);
    state.counters["x_plain"] = total / double(state.iterations()) / plain;
}
BENCHMARK(BM_NewBoxIdInAFullPatcher)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
