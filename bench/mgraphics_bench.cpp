// The drawing object: 10^6 "line_to" by typed message against the direct
// call they end in (ns per message and the ratio), and the allocated number
// block a message could read into against the stack array it uses.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "bench_timing.h"
#include "kiv_test_env.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kMessages = 1000000;
// Keeps the path from growing to a million segments, which would make the later calls differ from
// the first ones.
constexpr int kPathLength = 1000; // a new path this often, in both halves

void BM_MgraphicsLineTo(benchmark::State &state)
{
    kivtest::ensure_kernel();
    void *mg = object_new(gensym("nobox"), gensym("mgraphics"));
    kiv_symbol *line_to = gensym("line_to"), *new_path = gensym("new_path");
    kiv_atom av[2];
    // The same point as in the direct calls, set once so that filling the atoms is not part of the
    // message's cost.
    atom_setfloat(&av[0], 10);
    atom_setfloat(&av[1], 20);
    // The direct half needs a drawing context of its own; nothing is stroked or filled, so the
    // surface's size hardly matters.
    kiv_jsurface *surface = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 64, 64);
    kiv_jgraphics *g = jgraphics_create(surface);
    auto by_message = [&] {
        for (int i = 0; i < kMessages; i++) {
            typedmess(mg, line_to, 2, av);
            // True at i = 999, 1999 and so on up to 999999, so a pass also ends on a new path and
            // the next one starts from the same state.
            if (i % kPathLength == kPathLength - 1)
                typedmess(mg, new_path, 0, nullptr);
        }
    };
    auto direct = [&] {
        for (int i = 0; i < kMessages; i++) {
            jgraphics_line_to(g, 10, 20);
            if (i % kPathLength == kPathLength - 1)
                jgraphics_new_path(g);
        }
    };
    for (auto _ : state)
        by_message();
    // One call is a whole pass, so dividing by kMessages gives the time per message, with a
    // thousandth of a new_path in it.
    const double ours = kivbench::ns_per_call(by_message, 1) / kMessages;
    const double bare = kivbench::ns_per_call(direct, 1) / kMessages;
    state.counters["message_ns"] = ours;
    state.counters["direct_ns"] = bare;
    state.counters["ratio"] = bare > 0 ? ours / bare : 0;
    // The context goes before the surface it was created on.
    jgraphics_destroy(g);
    jgraphics_surface_destroy(surface);
    object_free(mg);
}
// A single iteration is enough, as one pass already sends a million messages.
BENCHMARK(BM_MgraphicsLineTo)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MgraphicsNumberArray(benchmark::State &state)
{
    auto block = [] {
        void *p = sysmem_newptr(sizeof(double) * 2);
        // Without this the compiler could drop an allocation whose memory is never used.
        benchmark::DoNotOptimize(p);
        sysmem_freeptr(p);
    };
    auto stack = [] {
        // Left uninitialised, so that reserving the space is all that is measured.
        double d[6];
        benchmark::DoNotOptimize(d);
    };
    for (auto _ : state)
        block();
    const int n = 1000000;
    const double b = kivbench::ns_per_call(block, n), s = kivbench::ns_per_call(stack, n);
    state.counters["block_ns"] = b;
    state.counters["stack_ns"] = s;
    state.counters["ratio"] = s > 0 ? b / s : 0;
}
BENCHMARK(BM_MgraphicsNumberArray);

} // namespace
