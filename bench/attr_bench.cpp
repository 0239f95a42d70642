// Attribute access by name and notification fan-out.
#include <benchmark/benchmark.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"

#include <vector>

namespace {

struct Target {
    kiv_object ob;
    kiv_int32 value;
};

// Being volatile, the counter has to be read and written on each notification, so the handler's
// work cannot be optimised away.
volatile kiv_atom_long g_heard;

void *client_notify(void *, kiv_symbol *, kiv_symbol *, void *, void *)
{
    g_heard = g_heard + 1;
    return nullptr;
}

// The class is registered once through the static initialiser. The library may run a benchmark
// function several times while it settles on an iteration count, and each run then allocates from
// the same class.
kiv_class *target_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("attrbench_target", nullptr, nullptr, sizeof(Target), nullptr, 0);
        class_addattr(k, attr_offset_new("value", gensym("long"), 0, nullptr, nullptr, offsetof(Target, value)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

kiv_class *client_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("attrbench_client", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        class_addmethod(k, kmeth(client_notify), "notify", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

void BM_AttrSetLong(benchmark::State &state)
{
    kivtest::ensure_kernel();
    void *x = object_alloc(target_class());
    // With the symbol resolved before the loop, the timing covers access to the attribute by
    // symbol and leaves out turning text into a symbol.
    kiv_symbol *name = gensym("value");
    kiv_atom_long i = 0;
    for (auto _ : state)
        object_attr_setlong(x, name, i++);
    freeobject(x);
}
BENCHMARK(BM_AttrSetLong);

void BM_AttrGetLong(benchmark::State &state)
{
    kivtest::ensure_kernel();
    void *x = object_alloc(target_class());
    kiv_symbol *name = gensym("value");
    object_attr_setlong(x, name, 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(object_attr_getlong(x, name));
    freeobject(x);
}
BENCHMARK(BM_AttrGetLong);

void BM_NotifyClients(benchmark::State &state)
{
    kivtest::ensure_kernel();
    void *sender = object_alloc(target_class());
    // The sender is registered before the clients are made, because they attach by this namespace
    // and name and not by pointer.
    object_register(gensym("nobox"), gensym("attrbench_sender"), sender);
    std::vector<void *> clients;
    for (int64_t i = 0; i < state.range(0); i++) {
        clients.push_back(object_alloc(client_class()));
        object_attach(gensym("nobox"), gensym("attrbench_sender"), clients.back());
    }
    kiv_symbol *msg = gensym("ping");
    for (auto _ : state)
        object_notify(sender, msg, nullptr);
    // One notification counts as one item per client: with the argument 1000, a single iteration
    // adds 1,000 items, so the rate can be compared between the two arguments.
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The clients go first, while the sender they are attached to still exists.
    for (void *c : clients)
        freeobject(c);
    freeobject(sender);
}
BENCHMARK(BM_NotifyClients)->Arg(1)->Arg(1000);

} // namespace
