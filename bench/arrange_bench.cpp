// Arranging: distributing 1,000 boxes horizontally as one undoable command,
// against a plain loop that sorts the same rectangles and places them. The
// counter "x_plain" is the ratio.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "bench_patcher.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kBoxes = 1000;

using Clock = std::chrono::steady_clock;

// The box header comes first, so a pointer to the whole struct is also a pointer to its kiv_jbox.
struct ArrangeBox {
    kiv_jbox jb;
    kiv_symbol *id;
    double patching_rect[4];
};

// The static initialiser builds and registers the class on the first call, and later calls return
// the same pointer, however often the benchmark function is run.
kiv_class *box_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("arrangebench_box", nullptr, nullptr, sizeof(ArrangeBox), nullptr, 0);
        class_obexoffset_set(k, offsetof(ArrangeBox, jb.b_obex));
        k->c_flags |= KIV_CLASS_UI;
        class_addattr(k, attr_offset_new("id", gensym("symbol"), 0, nullptr, nullptr, offsetof(ArrangeBox, id)));
        // The attribute is tied by offset to the four doubles of the struct, so the benchmark can
        // place a box by writing the field directly.
        class_addattr(k, attr_offset_array_new("patching_rect", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(ArrangeBox, patching_rect)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// x of box i before distributing: scattered, so the sort has work to do.
double start_x(int i)
{
    // 7919 shares no factor with 1,000, so no two boxes start at the same x: box 1 gets 919 * 3 =
    // 2757 and box 2 gets 838 * 3 = 2514.
    return double((i * 7919) % kBoxes) * 3.0;
}

void BM_Distribute1000Boxes(benchmark::State &state)
{
    benchutil::private_data_home();
    kivtest::ensure_kernel();
    void *p = kivtest::new_patcher();
    void *c = jpatcher_get_controller(p);
    std::vector<ArrangeBox *> boxes;
    // Two leading atoms hold the attribute name and the operation; box i sits at index i + 2.
    std::vector<kiv_atom> av(kBoxes + 2);
    atom_setsym(&av[0], gensym("patching_rect"));
    atom_setsym(&av[1], gensym("distribute_horizontally"));
    for (int i = 0; i < kBoxes; i++) {
        auto *b = static_cast<ArrangeBox *>(object_alloc(box_class()));
        b->id = gensym(("obj-" + std::to_string(i + 1)).c_str());
        b->patching_rect[2] = 20, b->patching_rect[3] = 10;
        jpatcher_addbox(p, b, nullptr);
        boxes.push_back(b);
    }
    // The positions and the box atoms are both written again, because the command is handed a
    // writable argument array and each iteration should start from the same input.
    auto reset = [&] {
        for (int i = 0; i < kBoxes; i++) {
            boxes[size_t(i)]->patching_rect[0] = start_x(i);
            atom_setobj(&av[size_t(i) + 2], boxes[size_t(i)]);
        }
    };
    struct R {
        double x, w;
    };
    auto plain = [] {
        std::vector<R> v(kBoxes);
        for (int i = 0; i < kBoxes; i++)
            v[size_t(i)] = {start_x(i), 20};
        std::stable_sort(v.begin(), v.end(), [](const R &a, const R &b) { return a.x < b.x; });
        double sum = 0;
        for (const R &r : v)
            sum += r.w;
        // The span runs from 0 to 2997 + 20 = 3017, while the widths add up to 20,000, so the raw
        // gap is about -17 and is clamped to 0. The peer therefore packs its rectangles edge to
        // edge.
        const double gap = std::max(0.0, (v.back().x + v.back().w - v.front().x - sum) / (kBoxes - 1));
        double pos = v.front().x + v.front().w + gap;
        // The first rectangle stays where it is. Each later one takes pos before pos moves past
        // it, giving 20, 40, 60 and so on with this input.
        for (size_t i = 1; i < v.size(); i++)
            v[i].x = pos, pos += gap + v[i].w;
        benchmark::DoNotOptimize(v.data());
    };
    auto a = Clock::now();
    for (int i = 0; i < 200; i++)
        plain();
    const double plain_time = std::chrono::duration<double>(Clock::now() - a).count() / 200;
    double ours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        reset();
        state.ResumeTiming();
        // A second clock is kept beside the benchmark's own, because x_plain needs the command's
        // time as a number. It brackets the command alone, without the reset or the undo.
        auto s = Clock::now();
        kiv_atom r;
        object_method_typed(c, gensym("distribute"), kiv_atom_long(av.size()), av.data(), &r);
        ours += std::chrono::duration<double>(Clock::now() - s).count();
        state.PauseTiming();
        jpatchercontroller_undo(c);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBoxes);
    state.counters["x_plain"] = ours / double(state.iterations()) / plain_time;
    // The boxes leave the patcher before they are freed, so it is not left holding them when it is
    // freed last.
    for (ArrangeBox *b : boxes) {
        jpatcher_removebox(p, b);
        freeobject(b);
    }
    freeobject(p);
}
BENCHMARK(BM_Distribute1000Boxes)->Unit(benchmark::kMillisecond);

} // namespace
