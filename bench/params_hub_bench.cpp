// The parameter hub: loading a document of parameter boxes beside the same
// document with parameter mode off, and one gathering and swap of the
// records beside the kernel calls a swap is made of (a list sort by the same
// order, and one attach and one detach per record).
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <benchmark/benchmark.h>

#include "../tests/params/param_dial.h"
#include "bench_folder.h"
#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "params/param_record.h"
#include "peer_ratio.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Measures the parameter hub in two ways: loading whole documents of parameter boxes, and
// regathering records that are already there. The load benchmark writes two documents that differ
// only in the parameter_enable digit and reads them in turn. The gather benchmark builds owners in
// one patcher, keeps their records in a vector and a list, and plays the hub's messages against
// list and attachment calls on those records. Deferred work is served before timing starts, so
// that setup does not leak into the figures.
constexpr int kRecords = 2000;

using namespace paramtest;

// n parameter boxes, all named "p", with parameter mode on or off.
std::string dials_document(int n, int enable)
{
    std::string t = "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ ";
    for (int i = 1; i <= n; i++) {
        // Counting from 1 puts 39 boxes in the first row. Box 41 lies at x 70, y 30, since 41 % 40
        // is 1 and 41 / 40 is 1.
        t += std::string(i > 1 ? ", " : "") + "{ \"box\" : { \"id\" : \"obj-" + std::to_string(i) +
             "\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ " + std::to_string((i % 40) * 70) + ", " +
             std::to_string((i / 40) * 30) +
             ", 60.0, 22.0 ], \"text\" : \"phub_dial\", \"saved_object_attributes\" : { \"parameter_enable\" : " +
             std::to_string(enable) +
             " }, \"saved_attribute_attributes\" : { \"valueof\" : { \"parameter_longname\" : \"p\" } } } }";
    }
    return t + " ], \"lines\" : [ ] } }";
}

benchutil::Folder &folder()
{
    static benchutil::Folder f;
    return f;
}

void BM_ParamHubLoad(benchmark::State &state)
{
    kivtest::ensure_kernel();
    dial_class();
    folder().write("dials_on.kivpat", dials_document(kRecords, 1));
    folder().write("dials_off.kivpat", dials_document(kRecords, 0));
    auto load = [](const char *name) {
        void *p = jpatcher_load_namespace(name, folder().id, 0, nullptr, nullptr);
        // Work the load put off is run here, and that of the free below, so each side pays for its
        // own and leaves none to the other's next round.
        qelem_service();
        if (p)
            freeobject(p);
        qelem_service();
        return p != nullptr;
    };
    // One untimed load of each document checks that both can be read; the timed calls ignore the
    // result.
    if (!load("dials_on.kivpat") || !load("dials_off.kivpat"))
        state.SkipWithError("the documents did not load");
    kivbench::PeerTimes t{};
    for (auto _ : state)
        t = kivbench::alternate([&] { load("dials_on.kivpat"); }, [&] { load("dials_off.kivpat"); }, 5);
    state.counters["ms_load"] = t.ours * 1e3;
    state.counters["ms_load_off"] = t.peer * 1e3;
    state.counters["x_off"] = t.ours / t.peer;
}
BENCHMARK(BM_ParamHubLoad)->Iterations(1)->Unit(benchmark::kMillisecond);

// The dial_ functions are installed on this class, so the layout must fit what they access. The
// kiv_object stays first, as pointers to a Knob are used as object pointers.
struct Knob {
    kiv_object ob;
    void *obex;
    double v;
};

kiv_class *knob_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pbench_knob", nullptr, kmeth(dial_free), sizeof(Knob), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Knob, obex)));
        class_addmethod(k, kmeth(dial_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(dial_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    return c;
}

// Nonzero means a may stand before b. Lower order goes first, and ties go by the bytes of the long
// name, not by number: k10 and k3 both have order 3, and k10 comes first.
kiv_atom_long by_order(void *a, void *b)
{
    auto *x = static_cast<kiv_param_object *>(a), *y = static_cast<kiv_param_object *>(b);
    if (x->order != y->order)
        return x->order < y->order;
    return std::strcmp(x->longname->name, y->longname->name) <= 0;
}

void BM_ParamHubGatherSwap(benchmark::State &state)
{
    kivtest::ensure_kernel();
    void *p = kivtest::new_patcher();
    std::vector<void *> owners;
    std::vector<kiv_param_object *> records;
    kiv_symbol *building = gensym("#P");
    for (int i = 0; i < kRecords; i++) {
        kiv_object *saved = building->thing;
        building->thing = static_cast<kiv_object *>(p);
        auto *x = static_cast<Knob *>(object_alloc(knob_class()));
        building->thing = saved;
        object_attr_setlong(x, gensym("parameter_enable"), 1);
        // The record is fetched only after parameter_enable is set.
        kiv_param_object *r = kiv::params::record_of(x);
        object_attr_setlong(r, gensym("parameter_type"), 0);
        object_attr_setlong(r, gensym("parameter_invisible"), 0);
        // Seven order values over 2,000 records leave many ties, so the sort has to compare names
        // as well.
        object_attr_setlong(r, gensym("parameter_order"), i % 7);
        object_attr_setsym(r, gensym("parameter_longname"), gensym(("k" + std::to_string(i)).c_str()));
        owners.push_back(x);
        records.push_back(r);
    }
    qelem_service();
    void *hub = param_hub_findforobject(p);
    void *client = kivtest::new_patcher();
    kiv_linklist *list = linklist_new();
    // The list only borrows the records, so it must not free them.
    linklist_flags(list, KIV_LL_NOFREE);
    for (kiv_param_object *r : records)
        linklist_append(list, r);
    kivbench::PeerTimes t{};
    for (auto _ : state)
        t = kivbench::alternate(
            [&] {
                // The order matters: gather, then swap, then tick. The tick is inside the timed
                // run, so its cost is part of the figure.
                object_method(hub, gensym("gather"), reinterpret_cast<void *>(0));
                object_method(hub, gensym("swap"));
                object_method(hub, gensym("tick"));
            },
            [&] {
                // The list is left sorted by the round before. Turning it round gives the sort an
                // exactly reversed input, not one already in order.
                linklist_reverse(list);
                linklist_sort(list, by_order);
                for (kiv_param_object *r : records)
                    object_attach_byptr(client, r);
                // Each attachment is undone in the same run, so every round starts with none from
                // client.
                for (kiv_param_object *r : records)
                    object_detach_byptr(client, r);
            },
            15);
    state.counters["ms_gather_swap"] = t.ours * 1e3;
    state.counters["ms_peer"] = t.peer * 1e3;
    state.counters["x_peer"] = t.ours / t.peer;
    // Drops the list before the owners go, so it never holds records of freed owners.
    linklist_chuck(list);
    for (void *x : owners)
        freeobject(x);
    freeobject(client);
    freeobject(p);
    qelem_service();
}
BENCHMARK(BM_ParamHubGatherSwap)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
