// The object palette's data, each against its peer in the same run: loading
// a 2,000-class "obj-qlookup.json" against a plain dictionary_read of the
// same file, and one keystroke's filter run against a plain loop of the same
// filter over the entries.
#include <benchmark/benchmark.h>

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "bench_folder.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"
#include "ui/palette/objdata.h"
#include "ui/palette/palette_testing.h"

#include <cstring>
#include <string>

namespace {

// Writes a generated class table to a folder and times two things on it: a full load, and one
// filter run over the loaded entries. files() makes the folder and its text on first use, so both
// benchmarks share one file whichever runs first. Each sets the palette's test folder before
// objdata_init and takes its figures from kivbench::alternate, whose times are seconds per run.
constexpr int kClasses = 2000;
const char *const kCategories[] = {"Basic", "Audio", "Torrel", "Math", "Data", "Control", "Lists", "Timing"};

std::string qlookup_text()
{
    std::string t = "{";
    for (int i = 0; i < kClasses; i++) {
        const std::string name = "cls" + std::to_string(i);
        // The first category cycles with i and the second moves on every 8 classes: class 10 gets
        // Torrel and Audio, class 9 gets Audio twice.
        const std::string cats = "[\"" + std::string(kCategories[i % 8]) + "\",\"" + kCategories[(i / 8) % 8] + "\"]";
        t += std::string(i ? "," : "") + "\"" + name + "\":{";
        // Both entry shapes occur: every third class, 667 of the 2,000, holds its category in a
        // nested palette record, the rest at the top level.
        if (i % 3 == 0)
            t += "\"palette\":{\"category\":" + cats + ",\"action\":\"" + name + "\",\"pic\":\"" + name + ".svg\"},";
        else
            t += "\"category\":" + cats + ",";
        t += "\"digest\":\"Does thing number " + std::to_string(i) + " to its input\"}";
    }
    return t + "}";
}

const benchutil::Folder &files()
{
    static benchutil::Folder f;
    // The static initialiser runs once, so later calls write nothing; f is declared first because
    // the lambda uses it.
    static bool written = [] {
        f.write("obj-qlookup.json", qlookup_text());
        return true;
    }();
    (void)written;
    return f;
}

// The filter of a search field holding "12": the name or the digest holds it.
long typed(void *, kiv_symbol *name, kiv_symbol *digest, kiv_atom_long, kiv_symbol *)
{
    // A null digest is ruled out before strstr reads it. Of the numbers 0 to 1999, 139 contain 12,
    // and a class's name and digest carry the same number.
    return std::strstr(name->name, "12") || (digest && std::strstr(digest->name, "12"));
}

void BM_PaletteLoad2000(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const benchutil::Folder &f = files();
    kiv_palette_test_folders(f.id, nullptr, 0);
    auto ours = [&] {
        kiv_palette_test_reset();
        objdata_init();
    };
    auto peer = [&] {
        kiv_dictionary *d = nullptr;
        dictionary_read("obj-qlookup.json", f.id, &d);
        if (d)
            freeobject(d);
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 10);
    state.counters["ms"] = 1e3 * t.ours;
    state.counters["dictionary_read_ms"] = 1e3 * t.peer;
    state.counters["ratio"] = t.ours / t.peer;
}
BENCHMARK(BM_PaletteLoad2000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PaletteFilterKeystroke(benchmark::State &state)
{
    kivtest::ensure_kernel();
    kiv_palette_test_folders(files().id, nullptr, 0);
    kiv_palette_test_reset();
    objdata_init();
    kiv_dictionary *data = objdata_get();
    long accepted = 0;
    // The result is freed inside the run, so its release is timed and no results pile up over the
    // rounds.
    auto ours = [&] { objdata_freecategories(objdata_filtercategories(typed, nullptr, 0, 0, nullptr)); };
    // The same filter called over the entries with their name and digest.
    auto peer = [&] {
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        dictionary_getkeys_ordered(data, &n, &keys);
        // Cleared for each run, so the counter reports one pass and not the sum of the rounds.
        accepted = 0;
        for (kiv_atom_long i = 0; i < n; i++) {
            void *e = nullptr;
            kiv_symbol *digest = nullptr;
            dictionary_getdictionary(data, keys[i], &e);
            dictionary_getsym(static_cast<kiv_dictionary *>(e), gensym("digest"), &digest);
            accepted += typed(nullptr, keys[i], digest, 0, nullptr);
        }
        dictionary_freekeys(data, n, keys);
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 20);
    state.counters["ms"] = 1e3 * t.ours;
    state.counters["plain_loop_ms"] = 1e3 * t.peer;
    state.counters["ratio"] = t.ours / t.peer;
    state.counters["accepted"] = double(accepted);
}
BENCHMARK(BM_PaletteFilterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
