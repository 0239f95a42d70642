// Parameter values: an owner's change report through its record, beside the
// owner's plain value set; and value texts by unit style, beside formatting
// the same number and unit into a 256-byte block (the C library in the C
// locale, as the kernel's own C-locale formatter is not exported).
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <benchmark/benchmark.h>

#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "kiv_test_valueof.h"
#include "peer_ratio.h"

#include <cstdio>

namespace {

// Times parameter calls on small float-holding owner objects, in runs of kCalls calls so that the
// cost of one call can be divided out. new_owner builds the owners, with a parameter record or
// without one, and each benchmark hands two loops to kivbench::alternate. The alternation sits
// inside the benchmark loop, which is held to one iteration, so the counters carry the per-call
// figures and the library's own time covers all rounds together.
constexpr int kCalls = 2000;

using Owner = kivtest::FloatOwner;
using kivtest::floatowner_getvalueof;
using kivtest::floatowner_setvalueof;

// The class is built and registered on the first call only. Later calls return the same pointer,
// so owners can be made repeatedly without a second registration.
kiv_class *owner_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pbench_owner", nullptr, nullptr, sizeof(Owner), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Owner, obex)));
        class_addmethod(k, kmeth(floatowner_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(floatowner_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

Owner *new_owner(void *p, bool parameter)
{
    // The patcher is bound to the symbol #P only while object_alloc runs, so code run by the
    // allocation can find it there. The former binding is put back at once, or later objects would
    // be built into p.
    kiv_symbol *building = gensym("#P");
    kiv_object *saved = building->thing;
    building->thing = static_cast<kiv_object *>(p);
    auto *x = static_cast<Owner *>(object_alloc(owner_class()));
    building->thing = saved;
    // Stores the patcher in the owner only when the allocation left no #P entry; without a patcher
    // there is nothing to store.
    if (p && object_obex_lookup(x, gensym("#P"), nullptr) != 0)
        object_obex_storeflags(x, gensym("#P"), p, 2);
    if (parameter) {
        object_attr_setlong(x, gensym("parameter_enable"), 1);
        kiv_atom a;
        atom_setlong(&a, 0);
        object_parameter_setinfo(x, 1, 1, &a); // Float
        atom_setfloat(&a, 1000);
        object_parameter_setinfo(x, 7, 1, &a);
        atom_setlong(&a, 0);
        object_parameter_setinfo(x, 23, 1, &a); // automated and stored
    }
    return x;
}

void BM_ParamValueChanged(benchmark::State &state)
{
    kivtest::ensure_kernel();
    void *p = kivtest::new_patcher();
    owner_class();
    // the patcher's own hub
    object_method(p, gensym("gethub"), reinterpret_cast<void *>(1));
    Owner *ours = new_owner(p, true), *peer = new_owner(p, false);
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    // Zero means the query worked. SkipWithError does not return, but the benchmark loop then
    // makes no pass and the objects are still freed below.
    if (object_parameter_getinfo(ours, 35, &n, &av) != 0)
        state.SkipWithError("no hub");
    // The query allocates the atoms and leaves them to the caller.
    if (av)
        sysmem_freeptr(av);
    kivbench::PeerTimes t{};
    for (auto _ : state) {
        t = kivbench::alternate(
            [&] {
                for (int i = 0; i < kCalls; i++) {
                    // The value is written straight into the owner, so only the report is timed.
                    // Values run 0 to 999 twice per run, so no two calls in a row carry the same
                    // one, even from one run to the next.
                    ours->value = i % 1000;
                    object_parameter_value_changed(ours, 0);
                }
            },
            [&] {
                kiv_atom a;
                for (int i = 0; i < kCalls; i++) {
                    atom_setfloat(&a, i % 1000);
                    object_setvalueof(peer, 1, &a);
                }
            },
            15);
    }
    state.counters["ns_per_change"] = t.ours / kCalls * 1e9;
    state.counters["ns_per_setvalueof"] = t.peer / kCalls * 1e9;
    state.counters["x_setvalueof"] = t.ours / t.peer;
    freeobject(ours);
    freeobject(peer);
    freeobject(p);
}
BENCHMARK(BM_ParamValueChanged)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ParamStringGet(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const int style = int(state.range(0));
    Owner *x = new_owner(nullptr, true);
    kiv_atom a;
    atom_setlong(&a, style);
    object_parameter_setinfo(x, 15, 1, &a);
    // The peer's format for each of the three styles registered below. For i = 10 they give "1.50
    // ms", "1.5 dB" and "C1".
    const char *unit = style == 2 ? "%.2f ms" : style == 4 ? "%.1f dB" : "C%d";
    kivbench::PeerTimes t{};
    for (auto _ : state) {
        t = kivbench::alternate(
            [&] {
                for (int i = 0; i < kCalls; i++) {
                    char *text = nullptr;
                    object_parameter_string_get(x, 0.5 + i % 9, &text);
                    benchmark::DoNotOptimize(text);
                    sysmem_freeptr(text);
                }
            },
            [&] {
                for (int i = 0; i < kCalls; i++) {
                    auto *text = static_cast<char *>(sysmem_newptr(256));
                    // "C%d" needs an int argument, while the other two formats need a double, so
                    // the calls cannot be merged.
                    if (style == 8)
                        std::snprintf(text, 256, unit, i % 9);
                    else
                        std::snprintf(text, 256, unit, 0.5 + i % 9);
                    benchmark::DoNotOptimize(text);
                    sysmem_freeptr(text);
                }
            },
            15);
    }
    state.counters["x_snprintf"] = t.ours / t.peer;
    freeobject(x);
}
BENCHMARK(BM_ParamStringGet)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
