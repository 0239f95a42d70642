// Rebuilding a patcher toolbar of 16 command items (made by its factory from
// the interface file's toolbar, then laid out) beside its plain peer in the
// same run: one component with as many plain toolkit buttons made and laid
// out in a row ("x_plain").
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "patcherframe/toolbar_testing.h"
#include "patcherview/patcherview_init.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "ui/menus/interface.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Sets the number of commands in the interface file and of buttons in the plain peer, so both
// sides must go on sharing it.
constexpr int kItems = 16;

void read_bench_toolbar()
{
    std::string commands, list;
    for (int i = 0; i < kItems; i++) {
        const std::string name = "tbbench_" + std::to_string(i);
        // For i = 1 this appends ,{"message":"tbbench_1","label":"Item 1"} and the list gains
        // ,"tbbench_1"; the toolbar finds its commands by these message names, so the two must
        // match.
        commands += std::string(i ? "," : "") + R"({"message":")" + name + R"(","label":"Item )" +
                    std::to_string(i) + "\"}";
        list += std::string(i ? "," : "") + "\"" + name + "\"";
    }
    char t[] = "/tmp/kiv_tbbench_XXXXXX";
    const std::string dir = mkdtemp(t);
    short id = 0;
    char name[KIV_FILENAME_MAX];
    // The call is made for the folder's id; "none" is never created, and the name it hands back is
    // not used.
    path_frompotentialpathname((dir + "/none").c_str(), &id, name);
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before the next call reads it.
    std::ofstream(dir + "/tbbench.json") << R"({"interface":{"commands":[)" << commands
                                         << R"(],"toolbars":[{"id":"tbbench_bar","commands":[)" << list
                                         << "]}]}}";
    jmenu_interface_fromfile("tbbench.json", id);
    std::filesystem::remove_all(dir);
}

void BM_ToolbarRebuild(benchmark::State &state)
{
    kivtest::ensure_kernel();
    patcherview_classinit();
    jmenu_init();
    read_bench_toolbar();
    void *p = kivtest::new_patcher();
    kiv_atom a;
    atom_setobj(&a, p);
    void *v = object_new_typed(gensym("nobox"), gensym("patcherview"), 1, &a);
    // The name must equal the toolbar id in the JSON, and is set before the test toolbar is made
    // from the view.
    object_attr_setsym(v, gensym("toolbarid"), gensym("tbbench_bar"));
    kiv_ptoolbar_test *t = kiv_ptoolbar_test_new(v, 800, 600);
    // Each timed call does 20 rebuilds, so the counters divide by rounds: a 2 ms call reads as 100
    // us per rebuild.
    const int rounds = 20;
    int items = 0;
    auto ours = [&] { items = kiv_ptoolbar_test_rebuild(t, 0, rounds); };
    auto plain = [&] { kiv_ptoolbar_test_plain_buttons(kItems, 800, 34, rounds); };
    for (auto _ : state)
        ours();
    const auto r = kivbench::alternate(ours, plain, 7);
    state.counters["items"] = items;
    state.counters["ours_us_per_rebuild"] = r.ours * 1e6 / rounds;
    state.counters["plain_us_per_rebuild"] = r.peer * 1e6 / rounds;
    state.counters["x_plain"] = r.peer > 0 ? r.ours / r.peer : 0;
    kiv_ptoolbar_test_free(t);
    freeobject(v);
    freeobject(p);
}
BENCHMARK(BM_ToolbarRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
