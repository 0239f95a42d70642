// Editing history: 1,000 undoable attribute edits of one box, then undo all
// and redo all (against a plain loop that keeps old and new values in a
// vector and applies them), and one log write after 1,000 unsaved edits,
// which writes the whole history (against writing the same bytes with stdio
// and renaming them into place). The counter "x_plain" is the ratio.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/patcher_private.h"
#include "patcher/undo/undomanager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// Both benchmarks build a Document, which holds a patcher, one box and the patcher's controller,
// and change the box's font size through that controller so that the edits enter the undo history.
// Each times its plain peer by hand before the state loop, then times the loop as a whole. x_plain
// is the mean time of an iteration divided by the mean time of a peer run. kEdits sets the length
// of the history on both sides.
constexpr int kEdits = 1000;

using Clock = std::chrono::steady_clock;

double seconds_of(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// The kiv_jbox comes first, so a BenchBox pointer can be handed to calls that expect a box. The
// other two fields are reached as attributes through their offsets.
struct BenchBox {
    kiv_jbox jb;
    kiv_symbol *id;
    double fontsize;
};

// Built and registered once per process and then shared by every Document, since a static
// initialiser runs only on the first call.
kiv_class *box_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("undobench_box", nullptr, nullptr, sizeof(BenchBox), nullptr, 0);
        // Tells the class where in the struct the box keeps its obex pointer; the offset must
        // follow the layout of BenchBox.
        class_obexoffset_set(k, offsetof(BenchBox, jb.b_obex));
        k->c_flags |= KIV_CLASS_UI;
        class_addattr(k, attr_offset_new("id", gensym("symbol"), 0, nullptr, nullptr, offsetof(BenchBox, id)));
        class_addattr(k, attr_offset_new("fontsize", gensym("float64"), 0, nullptr, nullptr,
                                         offsetof(BenchBox, fontsize)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A patcher holding one box "obj-1"; its logs go to a folder of the run's own.
struct Document {
    void *p = nullptr;
    BenchBox *box = nullptr;
    void *c = nullptr;
    Document()
    {
        // Runs once, and before the kernel starts, so that the data folder is already redirected
        // by then. mkdtemp replaces the X's in tmpl itself, which is why tmpl is a writable array
        // and can be passed to setenv afterwards. Later Documents share the folder.
        static bool home = [] {
            char tmpl[] = "/tmp/kivundobench.XXXXXX";
            return mkdtemp(tmpl) && setenv("XDG_DATA_HOME", tmpl, 1) == 0;
        }();
        (void)home;
        kivtest::ensure_kernel();
        p = kivtest::new_patcher();
        box = static_cast<BenchBox *>(object_alloc(box_class()));
        box->id = gensym("obj-1");
        jpatcher_addbox(p, box, nullptr);
        c = jpatcher_get_controller(p);
    }
    // The box is taken out of the patcher before it is freed, so the patcher is not left pointing
    // at freed memory; the patcher goes last. The controller was only fetched from the patcher and
    // is not freed here.
    ~Document()
    {
        jpatcher_removebox(p, box);
        freeobject(box);
        freeobject(p);
    }
    // Names the box by its id rather than by pointer, so the symbol must equal the id set in the
    // constructor, and "fontsize" must equal the attribute name in box_class().
    void edit(double v) const
    {
        kiv_atom t, a;
        atom_setsym(&t, gensym("obj-1"));
        atom_setfloat(&a, v);
        jpatchercontroller_sendsetattr(c, 1, &t, gensym("fontsize"), -1, 1, &a);
    }
};

void BM_Undo1000EditsUndoAllRedoAll(benchmark::State &state)
{
    Document doc;
    // the plain loop: old and new values kept in a vector, applied in both directions
    double plain_value = 0;
    // Each pair holds the old and the new value. Undo walks backwards writing the old ones, redo
    // walks forwards writing the new ones. The first run goes from 0 up to 999, back to 0 and
    // again to 999; the next run starts at 999, so its first pair is (999, 0).
    auto plain = [&plain_value] {
        std::vector<std::pair<double, double>> history;
        for (int i = 0; i < kEdits; i++) {
            history.emplace_back(plain_value, double(i));
            plain_value = double(i);
        }
        for (auto it = history.rbegin(); it != history.rend(); ++it)
            plain_value = it->first;
        for (auto &h : history)
            plain_value = h.second;
        benchmark::DoNotOptimize(plain_value);
    };
    auto a = Clock::now();
    for (int i = 0; i < 50; i++)
        plain();
    const double plain_time = seconds_of(a, Clock::now()) / 50;
    auto start = Clock::now();
    for (auto _ : state) {
        for (int i = 0; i < kEdits; i++)
            doc.edit(double(i));
        // Undoing as many times as there were edits takes back the whole batch only while each
        // edit is its own undo step. The redo loop relies on the same and leaves the font size at
        // 999.
        for (int i = 0; i < kEdits; i++)
            jpatchercontroller_undo(doc.c);
        for (int i = 0; i < kEdits; i++)
            jpatchercontroller_redo(doc.c);
        benchmark::DoNotOptimize(doc.box->fontsize);
    }
    const double ours = seconds_of(start, Clock::now()) / double(state.iterations());
    // An iteration counts 3,000 items: 1,000 edits, 1,000 undos and 1,000 redos.
    state.SetItemsProcessed(int64_t(state.iterations()) * kEdits * 3);
    state.counters["x_plain"] = ours / plain_time;
}
BENCHMARK(BM_Undo1000EditsUndoAllRedoAll)->Unit(benchmark::kMillisecond);

void BM_UndoLogWriteAfter1000Edits(benchmark::State &state)
{
    Document doc;
    for (int i = 0; i < kEdits; i++)
        doc.edit(double(i));
    kiv_undomanager *m = jpatchercontroller_getundomanager(doc.c);
    // Written once before any timing so that the log exists and can be read back; its content is
    // what the peer writes.
    undomanager_writehistory(m);
    char full[4096];
    jpatchercontroller_logfilename(doc.c, full, sizeof full);
    std::string bytes;
    if (FILE *f = std::fopen(full, "rb")) {
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
    }
    // Both names lie in the log's own folder, so the rename stays within one file system and
    // replaces the target in a single step without copying data.
    const std::string target = std::string(full) + ".plain", temp = target + ".tmp";
    auto plain = [&] {
        if (FILE *f = std::fopen(temp.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
            std::rename(temp.c_str(), target.c_str());
        }
    };
    auto a = Clock::now();
    for (int i = 0; i < 20; i++)
        plain();
    const double plain_time = seconds_of(a, Clock::now()) / 20;
    std::remove(target.c_str());
    auto start = Clock::now();
    // Nothing is edited between iterations, so each one writes the same history, and the size read
    // above can stand for all of them in the byte count.
    for (auto _ : state)
        undomanager_writehistory(m);
    const double ours = seconds_of(start, Clock::now()) / double(state.iterations());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["x_plain"] = ours / plain_time;
}
BENCHMARK(BM_UndoLogWriteAfter1000Edits)->Unit(benchmark::kMillisecond);

} // namespace
