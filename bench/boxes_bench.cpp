// Boxes: making 1,000 and 10,000 object boxes in one patcher from their box
// dictionaries (against making their 10,000 inner objects alone), and 200
// inlet boxes in one subpatcher, placed right to left so that each one goes
// to the front of the box's inlets (against appending 200 plain inlets). The
// counter "x_plain" is the ratio of the two times per operation.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"
#include "kiv_test_patcher.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_of(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Builds the nested form that newobject_fromdictionary is given here: an outer dictionary whose
// "box" entry holds the box's own fields. The callers free only the outer dictionary. An empty
// text leaves the "text" key out altogether, as the inlet records need.
kiv_dictionary *box_record(const char *cls, const std::string &text, double x)
{
    kiv_dictionary *box = dictionary_new();
    dictionary_appendsym(box, gensym("kivclass"), gensym(cls));
    if (!text.empty())
        dictionary_appendstring(box, gensym("text"), text.c_str());
    kiv_atom r[4];
    // Only the first number of the rectangle differs between records, so all boxes lie in one row
    // and x alone sets their left-to-right order.
    atom_setfloat(&r[0], x);
    atom_setfloat(&r[1], 40);
    atom_setfloat(&r[2], 60);
    atom_setfloat(&r[3], 22);
    dictionary_appendatoms(box, gensym("patching_rect"), 4, r);
    kiv_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("box"), box);
    return outer;
}

// Each iteration times two passes with its own clock, first the bare objects and then the boxes,
// and adds them to separate sums. The time the library reports covers both passes, so the counter
// is the figure to read for the cost of the boxes.
void BM_Make10000ObjectBoxes(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const int n = int(state.range(0));
    std::vector<kiv_dictionary *> records;
    // The records are built once and read again in every iteration, which keeps dictionary
    // building out of both times. Record 8 has the text "unpack 1 2" and x = 23.
    for (int i = 0; i < n; i++)
        records.push_back(box_record("newobj", "unpack " + std::to_string(i % 7) + " 2", 15.0 + i));
    double plain = 0, ours = 0;
    for (auto _ : state) {
        // the inner objects alone
        kiv_atom args[2];
        // Allocated before the clock is read, so the vector's own memory is not charged to the
        // plain pass.
        std::vector<void *> objs(n);
        auto a = Clock::now();
        for (int i = 0; i < n; i++) {
            // The same arguments as the box text carries: for i = 8 the text says "unpack 1 2" and
            // the atoms hold 1 and 2.
            atom_setlong(&args[0], i % 7);
            atom_setlong(&args[1], 2);
            objs[size_t(i)] = object_new_typed(gensym("box"), gensym("unpack"), 2, args);
        }
        plain += seconds_of(a, Clock::now());
        state.PauseTiming();
        for (void *o : objs)
            freeobject(o);
        // A new patcher for each iteration, so that boxes from earlier iterations do not pile up
        // and slow later ones.
        void *p = kivtest::new_patcher();
        state.ResumeTiming();
        auto b = Clock::now();
        for (kiv_dictionary *r : records)
            benchmark::DoNotOptimize(newobject_fromdictionary(p, r));
        ours += seconds_of(b, Clock::now());
        state.PauseTiming();
        freeobject(p);
        state.ResumeTiming();
    }
    for (kiv_dictionary *r : records)
        freeobject(r);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    // Both sums cover the same iterations and the same n, so their quotient is already the ratio
    // per operation.
    state.counters["x_plain"] = ours / plain;
}
BENCHMARK(BM_Make10000ObjectBoxes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_200InletBoxesInOneSubpatcher(benchmark::State &state)
{
    kivtest::ensure_kernel();
    constexpr int n = 200;
    std::vector<kiv_dictionary *> records;
    // x runs from 2000 down to 10, so each inlet lies left of all those made before it.
    for (int i = 0; i < n; i++)
        records.push_back(box_record("inlet", "", 10.0 * (n - i)));
    kiv_dictionary *holder = box_record("newobj", "p ports", 10);
    double plain = 0, ours = 0;
    for (auto _ : state) {
        state.PauseTiming();
        void *p = kivtest::new_patcher();
        // The holder box's inner object serves as the parent patcher for the inlet boxes.
        void *sub = jbox_get_object(newobject_fromdictionary(p, holder));
        void *owner = kivtest::new_patcher();
        state.ResumeTiming();
        auto a = Clock::now();
        // The plain inlets go to a patcher of their own, which leaves the subpatcher empty for the
        // second pass.
        for (int i = 0; i < n; i++)
            inlet_append(owner, owner, nullptr, nullptr);
        plain += seconds_of(a, Clock::now());
        auto b = Clock::now();
        for (kiv_dictionary *r : records)
            benchmark::DoNotOptimize(newobject_fromdictionary(sub, r));
        ours += seconds_of(b, Clock::now());
        state.PauseTiming();
        freeobject(owner);
        freeobject(p);
        state.ResumeTiming();
    }
    for (kiv_dictionary *r : records)
        freeobject(r);
    freeobject(holder);
    state.SetItemsProcessed(int64_t(state.iterations()) * n);
    state.counters["x_plain"] = ours / plain;
}
BENCHMARK(BM_200InletBoxesInOneSubpatcher)->Unit(benchmark::kMillisecond);

} // namespace
