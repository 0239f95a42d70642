// The menus' two costly passes, each against its peer in the same run: the
// accelerator rebuild from 500 commands with shortcuts against registering
// the same commands and key presses in a bare toolkit command manager, and
// listing a folder of 2,000 files into a menu against a plain
// opendir/readdir listing with the same filter.
#include <benchmark/benchmark.h>

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"
#include "peer_ratio.h"
#include "ui/menus/menus_testing.h"

#include <dirent.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Large enough to take every modifier set of shortcut_of, which come round again after 160
// commands.
constexpr int kCommands = 500;
constexpr int kFiles = 2000;

// Shortcut texts of every kind: letters, shifted and alt letters, other
// characters, Delete and function keys.
std::string shortcut_of(int i)
{
    // The modifiers change every 40 commands, so all ten last digits of i, and with them each kind
    // of key, occur under every set.
    static const char *mods[] = {"", "shift+", "alt+", "shift+alt+"};
    const char *m = mods[(i / 40) % 4];
    // Shortcuts by example: 38 gives "F4" (1 + 38 % 35), 45 gives "shift+5" as a multiple of 3,
    // and 50 gives "shift+y". The fifty "del" commands share only four texts, so shortcuts repeat
    // among the commands.
    switch (i % 10) {
    case 8:
        return std::string(m) + "F" + std::to_string(1 + i % 35);
    case 9:
        return std::string(m) + "del";
    default:
        return std::string(m) + char(i % 3 == 0 ? '0' + i % 10 : 'a' + i % 26);
    }
}

void BM_AcceleratorRebuild500(benchmark::State &state)
{
    kivtest::ensure_kernel();
    jmenu_init();
    std::vector<kiv_atom> entries;
    for (int i = 0; i < kCommands; i++) {
        const std::string name = "bench_accel_" + std::to_string(i);
        jcommand_new(gensym(name.c_str()), gensym(name.c_str()), gensym("bench_nobody"), nullptr, nullptr, nullptr,
                     nullptr, gensym(shortcut_of(i).c_str()), 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, 0, nullptr);
        kiv_atom a;
        atom_setsym(&a, gensym(name.c_str()));
        // The menu below is made from these atoms, so it names every command once and in order.
        entries.push_back(a);
    }
    kiv_jmenu *menu = jmenu_new(gensym("bench_accel_menu"), gensym("Bench"), nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0, 0, kiv_atom_long(entries.size()), entries.data());
    // Built once before the key presses are read out, so that the peer gets the ones this build
    // produced.
    jcommand_buildaccelerators();
    // The first call, without a buffer, only gives the count for the vector; the second fills it.
    std::vector<kiv_menus_test_keypress> keys(size_t(kiv_menus_test_keypresses(nullptr, 0)));
    kiv_menus_test_keypresses(keys.data(), int(keys.size()));
    for (auto _ : state)
        jcommand_buildaccelerators();
    // The counters come from this separate timing of both sides, not from the loop above. The
    // times are in seconds, hence the factor 1e3 for milliseconds.
    const kivbench::PeerTimes t = kivbench::alternate(
        [] { jcommand_buildaccelerators(); },
        [&] { kiv_menus_test_plain_accelerators(keys.data(), int(keys.size())); }, 15);
    state.counters["keypresses"] = double(keys.size());
    state.counters["ms"] = 1e3 * t.ours;
    state.counters["bare_manager_ms"] = 1e3 * t.peer;
    state.counters["ratio"] = t.ours / t.peer;
    object_free(menu);
}
BENCHMARK(BM_AcceleratorRebuild500)->Unit(benchmark::kMillisecond);

// Owns a temporary folder of empty files and its path id; the files last as long as the object.
struct Files {
    std::string dir;
    short id = 0;
    Files()
    {
        char tmpl[] = "/tmp/kivmenubench.XXXXXX";
        dir = mkdtemp(tmpl) ? tmpl : "";
        for (int i = 0; i < kFiles; i++) {
            // Counting from 10000 keeps all numbers at five digits. Every fourth file is a .txt,
            // so 1,500 of the 2,000 pass the filter and 500 are turned away.
            const std::string name = dir + "/file" + std::to_string(10000 + i) + (i % 4 == 3 ? ".txt" : ".kivpat");
            if (FILE *f = std::fopen(name.c_str(), "wb"))
                std::fclose(f);
        }
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s", dir.c_str());
        id = path_addrecord(&rec);
    }
    // Runs at normal program exit, since the one instance is a function's static.
    ~Files() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

bool is_patcher(const char *name)
{
    // The length is tested first because n.size() - 7 is unsigned and would wrap for a shorter
    // name: "a.txt" has 5 characters and stops there.
    const std::string n = name;
    return n.size() >= 7 && n.compare(n.size() - 7, 7, ".kivpat") == 0;
}

// The sense is the reverse of is_patcher: 0 keeps a file and 1 leaves it out.
kiv_atom_long filter(kiv_uint32, const char *name, short)
{
    return is_patcher(name) ? 0 : 1;
}

void BM_EnumerateFolder2000(benchmark::State &state)
{
    kivtest::ensure_kernel();
    jmenu_init();
    // Static because the library may call this function several times while it settles the
    // iteration count; the files are then written only once.
    static const Files files;
    kiv_jcommand *c = jcommand_new(gensym("bench_files"), gensym("Files"), gensym("bench_nobody"),
                                   gensym("bench_files_nobody"), gensym("enumerate"), nullptr, nullptr, nullptr, 0, 0,
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    kiv_jmenu *menu = jmenu_new(gensym("bench_files_menu"), gensym("Files"), nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0, 0, 0, nullptr);
    auto ours = [&] { jmenu_enumerate_path(menu, c, files.id, 0, filter, 0, nullptr, nullptr); };
    std::vector<std::string> names;
    auto plain = [&] {
        // Emptied on each pass so that names don't pile up; the vector keeps its capacity, so
        // later passes don't pay for its growth.
        names.clear();
        if (DIR *d = opendir(files.dir.c_str())) {
            while (dirent *e = readdir(d))
                if (e->d_name[0] != '.' && is_patcher(e->d_name))
                    names.push_back(e->d_name);
            closedir(d);
        }
        benchmark::DoNotOptimize(names.data());
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, plain, 15);
    state.counters["items"] = double(jmenu_getitemcount(menu));
    state.counters["ms"] = 1e3 * t.ours;
    state.counters["readdir_ms"] = 1e3 * t.peer;
    state.counters["ratio"] = t.ours / t.peer;
    object_free(menu);
}
BENCHMARK(BM_EnumerateFolder2000)->Unit(benchmark::kMillisecond);

} // namespace
