// The interface file and themes, each against its peer in the same run:
// reading a realistic interface file (500 commands, 60 menus, 400 colours)
// against a plain dictionary_read of the same file, and a theme load that
// reaches 1,000 linked attributes against setting those attributes with
// object_attr_setcolor in a loop.
#include <benchmark/benchmark.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "bench_folder.h"
#include "graphics/colours/jcolor.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"
#include "ui/menus/interface.h"

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Both benchmarks build their JSON input as text, write it to a static folder and load it by file
// name and folder id. Google Benchmark's own loop times our half alone; kivbench::alternate then
// times that half and its peer, and the counters come from this second measurement. The interface
// half needs a fresh file for each read, while the theme half loads one file repeatedly into
// objects linked beforehand.
constexpr int kCommands = 500, kMenus = 60, kColours = 400, kOwners = 1000, kThemeColours = 100;

// An interface file whose names all begin with the prefix (each read makes
// new commands, so no read meets duplicates).
std::string interface_text(const std::string &prefix)
{
    std::string t = "{\"interface\":{\"colors\":[";
    for (int i = 0; i < kColours; i++)
        t += std::string(i ? "," : "") + "{\"id\":\"" + prefix + "col" + std::to_string(i) +
             "\",\"oncolor\":[" + std::to_string(i % 256) + ",128,0],\"offcolor\":[0.5,0.5,0.5,1.0]," +
             "\"label\":\"Colour " + std::to_string(i) + "\",\"category\":\"Bench\"}";
    t += "],\"commands\":[";
    // Every fifth command has a shortcut, its letter wrapping after z: command 25 gets Ctrl+z,
    // command 30 gets Ctrl+e. Letters therefore repeat, as at commands 0 and 130.
    for (int i = 0; i < kCommands; i++)
        t += std::string(i ? "," : "") + "{\"message\":\"" + prefix + "cmd" + std::to_string(i) +
             "\",\"label\":\"Command " + std::to_string(i) + "\",\"target\":\"bench_nobody\"" +
             (i % 5 == 0 ? ",\"shortcut\":\"Ctrl+" + std::string(1, char('a' + i % 26)) + "\"" : "") + "}";
    t += "],\"menus\":[";
    for (int m = 0; m < kMenus; m++) {
        t += std::string(m ? "," : "") + "{\"id\":\"" + prefix + "menu" + std::to_string(m) +
             "\",\"label\":\"Menu\",\"commands\":[";
        // Each menu has seven commands and a "-" in fifth place. Menu 1 names commands 8 to 11 and
        // 13 to 15; the last menu ends at command 479.
        for (int k = 0; k < 8; k++)
            t += std::string(k ? "," : "") + (k == 4 ? "\"-\"" : "\"" + prefix + "cmd" +
                                                                    std::to_string((m * 8 + k) % kCommands) + "\"");
        t += "]}";
    }
    t += "]}}";
    return t;
}

void BM_InterfaceFileRead(benchmark::State &state)
{
    kivtest::ensure_kernel();
    jmenu_init();
    static benchutil::Folder folder;
    int n = 0;
    // The number goes into both the file name and the prefix, so no two files from this lambda
    // share an id or a message.
    auto next = [&] {
        const std::string name = "bench_iface_" + std::to_string(n) + ".json";
        folder.write(name.c_str(), interface_text("bif" + std::to_string(n) + "_"));
        n++;
        return name;
    };
    for (auto _ : state) {
        // Building and writing the text stays outside the timing; only the read counts.
        state.PauseTiming();
        const std::string name = next();
        state.ResumeTiming();
        jmenu_interface_fromfile(name.c_str(), folder.id);
    }
    // With five iterations above, these are files 5 to 14, one for each of the ten rounds below.
    // The index round++ is unchecked, so more rounds need more names.
    std::vector<std::string> names;
    for (int r = 0; r < 10; r++)
        names.push_back(next());
    size_t round = 0;
    const kivbench::PeerTimes t = kivbench::alternate(
        [&] { jmenu_interface_fromfile(names[round++].c_str(), folder.id); },
        [&] {
            // The peer frees its dictionary in each round and so can read the same file again.
            kiv_dictionary *d = nullptr;
            dictionary_read(names[0].c_str(), folder.id, &d);
            if (d)
                freeobject(d);
        },
        10);
    state.counters["ms"] = 1e3 * t.ours;
    state.counters["dictionary_read_ms"] = 1e3 * t.peer;
    state.counters["ratio"] = t.ours / t.peer;
}
// The count is fixed because n restarts at 0 in each call: left to choose, the library would call
// the function again with larger counts and meet names already read.
BENCHMARK(BM_InterfaceFileRead)->Unit(benchmark::kMillisecond)->Iterations(5);

// The attribute "bgcolor" reads colour as four float64 values at its offset, so the field's layout
// must match that.
struct Owner {
    kiv_object ob;
    void *obex;
    kiv_jrgba colour;
};

kiv_class *owner_class()
{
    // The static initializer registers the class once, and later calls return the same pointer.
    static kiv_class *c = [] {
        kiv_class *k = class_new("bench_colourowner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Owner, obex)));
        class_addattr(k, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(Owner, colour)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void BM_ThemeFanout1000(benchmark::State &state)
{
    kivtest::ensure_kernel();
    jmenu_init();
    static benchutil::Folder folder;
    std::string theme = "{\"colors\":[";
    // The blue part is the index in hundredths, so each id has its own colour: 25 gives "25.0e-2",
    // which is 0.25.
    for (int i = 0; i < kThemeColours; i++)
        theme += std::string(i ? "," : "") + "{\"id\":\"bench_theme" + std::to_string(i) +
                 "\",\"oncolor\":[0.25,0.5," + std::to_string(i) + ".0e-2,1.0]}";
    theme += "],\"styledefaults\":{}}";
    folder.write("bench.kivtheme", theme);
    std::vector<Owner *> owners;
    // Ten owners share each id: owners 0, 100 and so on to 900 link to bench_theme0. The links
    // must exist before the first load for it to reach the owners.
    for (int i = 0; i < kOwners; i++) {
        auto *o = static_cast<Owner *>(object_alloc(owner_class()));
        jcolor_linkcolor(o, gensym(("bench_theme" + std::to_string(i % kThemeColours)).c_str()), gensym("bgcolor"));
        owners.push_back(o);
    }
    for (auto _ : state)
        jcolor_loadtheme("bench.kivtheme", folder.id);
    const kiv_jrgba c = {0.25, 0.5, 0.75, 1.0};
    kiv_symbol *attr = gensym("bgcolor");
    const kivbench::PeerTimes t = kivbench::alternate(
        [&] { jcolor_loadtheme("bench.kivtheme", folder.id); },
        [&] {
            for (Owner *o : owners)
                object_attr_setcolor(o, attr, &c);
        },
        15);
    state.counters["ms"] = 1e3 * t.ours;
    state.counters["setcolor_loop_ms"] = 1e3 * t.peer;
    state.counters["ratio"] = t.ours / t.peer;
    // The owners are used by both halves up to the last round, so they are freed only here.
    for (Owner *o : owners)
        object_free(o);
}
BENCHMARK(BM_ThemeFanout1000)->Unit(benchmark::kMillisecond);

} // namespace
