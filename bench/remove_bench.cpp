// Undo of removing 1,000 boxes with their 999 cords (one "removeobjects"
// command), against a plain loop that makes the same boxes and cords from the
// same records straight through the patcher. The counter "x_plain" is the ratio.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "bench_patcher.h"
#include "kiv_test_env.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBoxes = 1000;

using Clock = std::chrono::steady_clock;

// Parses the text into a dictionary and passes it to the patcher's constructor as a single object
// atom. The dictionary stays the caller's, so it is freed here once the patcher is built.
void *load(const std::string &json)
{
    kiv_dictionary *d = dictionary_new();
    dictionary_parsejson(d, kiv_atom_long(json.size()), json.c_str());
    kiv_atom a;
    atom_setobj(&a, d);
    void *p = object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a);
    freeobject(d);
    return p;
}

// Takes a snapshot of the box pointers in list order. It goes stale as soon as boxes are removed
// or remade.
std::vector<kiv_atom> all_boxes(void *p)
{
    std::vector<kiv_atom> v;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        kiv_atom a;
        atom_setobj(&a, b);
        v.push_back(a);
    }
    return v;
}

void BM_UndoRemove1000BoxesWithCords(benchmark::State &state)
{
    benchutil::private_data_home();
    kivtest::ensure_kernel();
    // Both patchers are loaded from the same text, so the undo and the plain loop rebuild the same
    // content.
    const std::string json = benchutil::chain_json(kBoxes, 40);
    void *p = load(json), *peer = load(json);
    void *c = jpatcher_get_controller(p);
    std::vector<kiv_atom> boxes = all_boxes(p);
    kiv_atom r;
    object_method_typed(c, gensym("removeobjects"), kiv_atom_long(boxes.size()), boxes.data(), &r);
    // the peer's records: the ones the removal took
    auto *entry = static_cast<kiv_undoable_command *>(linklist_getindex(jpatchercontroller_getundomanager(c)->undo, 0));
    // The pointers are borrowed from the entry's undolist, not copied, so plain relies on that
    // entry staying alive through every undo and redo below.
    std::vector<kiv_invocation *> records;
    for (kiv_int32 i = 0, n = linklist_getsize(entry->undolist); i < n; i++)
        records.push_back(static_cast<kiv_invocation *>(linklist_getindex(entry->undolist, i)));
    std::vector<kiv_atom> peer_boxes = all_boxes(peer);
    // Empties the peer, so the first plain pass starts from the state that the removal left in the
    // other patcher.
    object_method_typed(peer, gensym("remove"), kiv_atom_long(peer_boxes.size()), peer_boxes.data(), &r);
    auto plain = [&] {
        for (kiv_invocation *inv : records) {
            // A "newobjects" record is split into single "newobject" calls that skip its first
            // atom; any other record is sent as patch lines from atom 0. With ac = 4 the former
            // makes three calls, for atoms 1 to 3, and the latter four.
            kiv_symbol *sel = inv->selector == gensym("newobjects") ? gensym("newobject") : gensym("newpatchline");
            for (kiv_int32 i = sel == gensym("newobject") ? 1 : 0; i < inv->ac; i++)
                object_method_typed(peer, sel, 1, inv->av + i, &r);
        }
    };
    // Each side keeps its fastest pass, which is the one least disturbed by other work; the huge
    // start value lets the first sample replace it.
    double ours = 1e300, theirs = 1e300;
    for (auto _ : state) {
        auto s = Clock::now();
        jpatchercontroller_undo(c);
        ours = std::min(ours, std::chrono::duration<double>(Clock::now() - s).count());
        state.PauseTiming();
        // Redo removes the boxes again, so the next undo has the same work to do. It runs with the
        // library's timer paused, as does the plain pass, which is timed with Clock alone.
        jpatchercontroller_redo(c);
        s = Clock::now();
        plain();
        theirs = std::min(theirs, std::chrono::duration<double>(Clock::now() - s).count());
        // The plain pass has just made new boxes, so the list is gathered again before they are
        // removed.
        peer_boxes = all_boxes(peer);
        object_method_typed(peer, gensym("remove"), kiv_atom_long(peer_boxes.size()), peer_boxes.data(), &r);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBoxes);
    state.counters["x_plain"] = ours / theirs;
    freeobject(p);
    freeobject(peer);
}
BENCHMARK(BM_UndoRemove1000BoxesWithCords)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
