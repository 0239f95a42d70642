// Finding a file in a collective of 5,000 entries during a load, against a
// hash map of the same names in the same run, and against the plain walk of
// the entry list that the index replaced.
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_xpcoll.h>

#include "collectives/xpcoll.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "peer_ratio.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kEntries = 5000;

// Fixture for both benchmarks: the same 5,000 names go into the collective, the hash map and a
// plain list, so every contender answers the same questions.
struct Setup {
    kiv_xpcoll *coll = nullptr;
    void *patcher = nullptr;
    std::vector<std::string> names;
    std::unordered_map<std::string, int> peer;

    Setup()
    {
        kivtest::ensure_kernel();
        xpcoll_init();
        // An empty memory handle opened as a file gives the collective something to sit on without
        // touching the disk.
        kiv_handle file = sysmem_newhandle(0);
        kiv_filehandle fh = nullptr;
        sysfile_openhandle(file, 0, &fh);
        coll = xpcoll_makeonfile(gensym("bench.kvf"), kXpcollInMemory, fh);
        kiv_handle h = sysmem_newhandle(8);
        // Copies exactly eight bytes with no terminator, matching the size of the handle. The one
        // handle supplies the content of every entry and is freed only after the last add.
        std::memcpy(h->data, "{ }     ", 8);
        for (int i = 0; i < kEntries; i++) {
            char name[64];
            std::snprintf(name, sizeof name, "Patcher-%05d.kivpat", i);
            names.emplace_back(name);
            xpcoll_addhandle(coll, h, gensym(name), KIV_TYPE_JSON, 0, 0, 0, 0);
            // The map is keyed by the name with its ASCII capitals lowered: "Patcher-00042.kivpat"
            // is stored as "patcher-00042.kivpat" with the value 42. peer() must fold names in the
            // same way or its lookups would miss.
            std::string lower = name;
            for (char &c : lower)
                if (c >= 'A' && c <= 'Z')
                    c = char(c - 'A' + 'a');
            peer.emplace(lower, i);
        }
        sysmem_freehandle(h);
        xpcoll_reference(coll);
        patcher = kivtest::new_patcher();
        // Tells the patcher its file name and the collective's volume before ours() uses it as the
        // event context. The volume number travels as a pointer-sized argument because the method
        // call is untyped.
        object_method(patcher, gensym("filename"), const_cast<char *>("host.kivpat"),
                      reinterpret_cast<void *>(kiv_atom_long(xpcoll_getvol(coll))));
    }
};

Setup &setup()
{
    // Built on the first call and kept until the process ends, so the two benchmarks share one
    // collective and its construction stays outside their timing loops.
    static Setup *s = new Setup;
    return *s;
}

// Every name looked up once, as the loader asks.
void ours(Setup &s)
{
    static const kiv_uint32 json = KIV_TYPE_JSON;
    // One context spans the whole pass, so the cost of opening and closing it is spread over 5,000
    // lookups.
    eventcontext_begin(KIV_EVENTCONTEXT_COLLECTIVE, 0, 0, s.patcher);
    for (const std::string &n : s.names) {
        char name[KIV_FILENAME_MAX];
        // The call takes a writable buffer, so each lookup gets a fresh copy, terminator included,
        // and the stored names stay as they are.
        std::memcpy(name, n.c_str(), n.size() + 1);
        short path = 0;
        kiv_uint32 type = 0;
        benchmark::DoNotOptimize(xpcoll_locatefile(name, &path, &type, &json, 1));
    }
    eventcontext_end();
}

// Lowering the name is part of the measured work here, since a caller of the map would have to do
// it for each lookup too.
void peer(Setup &s)
{
    for (const std::string &n : s.names) {
        std::string lower = n;
        for (char &c : lower)
            if (c >= 'A' && c <= 'Z')
                c = char(c - 'A' + 'a');
        benchmark::DoNotOptimize(s.peer.find(lower));
    }
}

// The walk of the list in order, as without the index.
void walk(Setup &s)
{
    for (const std::string &n : s.names) {
        kiv_symbol *lower = kiv::coll::lower_name(n.c_str());
        void *found = nullptr;
        // The wanted symbol arrives through arg, as the lambda captures nothing. Names are
        // compared as symbol pointers, not as text, and resource entries are passed over even if
        // their name matches.
        linklist_findfirst(s.coll->entries, &found, [](void *o, void *arg) -> kiv_atom_long {
            auto *e = static_cast<kiv_xpcentry *>(o);
            return e->lowername == arg && !(e->flags & KIV_XPCENTRY_RESOURCE);
        }, lower);
        benchmark::DoNotOptimize(found);
    }
}

void BM_CollectiveLocateFile(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state)
        ours(s);
    const auto t = kivbench::alternate([&] { ours(s); }, [&] { peer(s); }, 20);
    const double per = double(kEntries);
    // The times are seconds for a whole pass, so a pass of 1 ms comes out as 0.001 / 5000 * 1e9 =
    // 200 ns per lookup.
    state.counters["ns_per_lookup"] = t.ours / per * 1e9;
    state.counters["ns_per_hashmap_lookup"] = t.peer / per * 1e9;
    state.counters["x_slower_than_hashmap"] = t.ours / t.peer;
}
BENCHMARK(BM_CollectiveLocateFile)->Unit(benchmark::kMillisecond);

void BM_CollectiveListWalk(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state)
        walk(s);
    // A pass of the walk costs lookups times list length, hence far fewer repeats than for the
    // indexed search.
    const auto t = kivbench::alternate([&] { walk(s); }, [&] { peer(s); }, 3);
    state.counters["ns_per_lookup"] = t.ours / double(kEntries) * 1e9;
    state.counters["x_slower_than_hashmap"] = t.ours / t.peer;
}
BENCHMARK(BM_CollectiveListWalk)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
