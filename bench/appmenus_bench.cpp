// The application menus against their peers in the same run: installing a
// custom menu bar of 60 menus of 50 items against the same items in plain
// toolkit popup menus, listing 2,000 templates against a plain folder walk
// and sort, and the stop key's test per queue pass against an empty pass.
#include <benchmark/benchmark.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_env.h"
#include "patcher/templates/templates.h"
#include "peer_ratio.h"
#include "platform/keystate.h"
#include "ui/menus/interface.h"
#include "ui/menus/menus_testing.h"

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Taking the atoms by value lets callers write a braced list, and the local copy gives typedmess
// the writable array it is passed. An empty list sends a count of 0, as the "end" message does.
void message(void *x, const char *selector, std::vector<kiv_atom> atoms)
{
    typedmess(x, gensym(selector), kiv_atom_long(atoms.size()), atoms.data());
}

kiv_atom along(kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    return a;
}

kiv_atom asym(const char *s)
{
    kiv_atom a;
    atom_setsym(&a, gensym(s));
    return a;
}

void BM_CustomBarInstall60x50(benchmark::State &state)
{
    kivtest::ensure_kernel();
    jmenu_init();
    short folder = 0;
    char name[KIV_FILENAME_MAX];
    // The interface file is loaded only when its path resolves. Otherwise the benchmark goes on
    // without that call.
    if (path_frompathname(KIV_RESOURCES_DIR "/interfaces/kivinterface.json", &folder, name) == 0)
        jmenu_interface_fromfile("kivinterface.json", folder);
    kiv_atom n = along(64);
    void *bar = object_new_typed(gensym("box"), gensym("menubar"), 1, &n);
    if (!bar) {
        state.SkipWithError("no menubar class");
        return;
    }
    gensym("#X")->thing = static_cast<kiv_object *>(bar);
    message(bar, "about", {asym("Bench")});
    // Numbers 5 to 64 make 60 menus, and 50 items in each make 3,000 items, the same 60 and 50
    // that the plain popup peer is given below.
    for (int m = 5; m <= 64; m++) {
        message(bar, "menutitle", {along(m), asym(("Menu" + std::to_string(m)).c_str())});
        for (int i = 1; i <= 50; i++)
            message(bar, "item", {along(m), along(i), asym(("Item" + std::to_string(i)).c_str())});
    }
    message(bar, "end", {});
    // One call sends int 1 and then int 0, so the reported time covers the pair, and a repeated
    // call always follows the same last message.
    auto install = [&] {
        message(bar, "int", {along(1)});
        message(bar, "int", {along(0)});
    };
    for (auto _ : state)
        install();
    const kivbench::PeerTimes t =
        kivbench::alternate(install, [] { benchmark::DoNotOptimize(kiv_menus_test_plain_popups(60, 50)); }, 10);
    state.counters["ms"] = 1e3 * t.ours;
    state.counters["plain_popups_ms"] = 1e3 * t.peer;
    state.counters["ratio"] = t.ours / t.peer;
    freeobject(bar);
}
BENCHMARK(BM_CustomBarInstall60x50)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TemplateList2000(benchmark::State &state)
{
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/kivbenchtemplates.XXXXXX";
    if (!mkdtemp(tmpl)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string root = tmpl, user = root + "/docs/Kiv/Templates";
    std::system(("mkdir -p '" + user + "'").c_str());
    // 7919 shares no factor with 2,000, so the numbers 0 to 1999 come up once each in scattered
    // order: i = 1 gives t1919 and i = 2 gives t1838. The temporary stream closes its file at the
    // end of the statement.
    for (int i = 0; i < 2000; i++)
        std::ofstream(user + "/t" + std::to_string((i * 7919) % 2000) + ".kivpat") << "{}";
    const char *before = std::getenv("XDG_DOCUMENTS_DIR");
    // The value is copied because setenv may invalidate the pointer from getenv. After that, the
    // pointer is only tested for null.
    const std::string saved = before ? before : "";
    setenv("XDG_DOCUMENTS_DIR", (root + "/docs").c_str(), 1);
    kivtest::ensure_kernel();
    templates_test_forget();
    // Forgetting is part of the timed call, so its cost counts in "ms". The name array is released
    // on each call too.
    auto ours = [] {
        templates_test_forget();
        kiv_atom_long n = 0;
        kiv_symbol **names = nullptr;
        template_listnames(&n, &names);
        sysmem_freeptr(names);
    };
    auto peer = [&] {
        std::vector<std::string> found;
        if (DIR *d = opendir(user.c_str())) {
            while (dirent *e = readdir(d)) {
                std::string f = e->d_name;
                // ".kivpat" has 7 characters. Asking for more than 7 keeps the offset from
                // wrapping below zero and drops a file with no name before the suffix;
                // "t1919.kivpat" has 12 and yields "t1919".
                if (f.size() > 7 && f.compare(f.size() - 7, 7, ".kivpat") == 0)
                    found.push_back(f.substr(0, f.size() - 7));
            }
            closedir(d);
        }
        // readdir promises no order, so the peer has to sort to end with a list in name order.
        std::sort(found.begin(), found.end());
        benchmark::DoNotOptimize(found.data());
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 15);
    state.counters["ms"] = 1e3 * t.ours;
    state.counters["readdir_sort_ms"] = 1e3 * t.peer;
    state.counters["ratio"] = t.ours / t.peer;
    templates_test_forget();
    // A variable that was unset at the start is removed again and not set to empty text, since the
    // two states differ for whoever reads it.
    if (before)
        setenv("XDG_DOCUMENTS_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
    std::system(("rm -rf '" + root + "'").c_str());
}
BENCHMARK(BM_TemplateList2000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StopKeyPerQueuePass(benchmark::State &state)
{
    kivtest::ensure_kernel();
    // A single call is too short to time well, so one timed run makes 1,000 and the counters
    // divide by that: a run of 0.00002 s is reported as 0.02 us.
    constexpr int kPasses = 1000;
    auto key = [] {
        for (int i = 0; i < kPasses; i++)
            benchmark::DoNotOptimize(stopkey_isdown());
    };
    auto pass = [] {
        for (int i = 0; i < kPasses; i++)
            benchmark::DoNotOptimize(qelem_service());
    };
    for (auto _ : state)
        key();
    const kivbench::PeerTimes t = kivbench::alternate(key, pass, 15);
    state.counters["stopkey_us"] = 1e6 * t.ours / kPasses;
    state.counters["empty_pass_us"] = 1e6 * t.peer / kPasses;
    state.counters["ratio"] = t.ours / t.peer;
}
BENCHMARK(BM_StopKeyPerQueuePass)->Unit(benchmark::kMicrosecond)->Iterations(3);

} // namespace
