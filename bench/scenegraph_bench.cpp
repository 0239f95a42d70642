// The scenegraph's lists with 1,000 clients: filing them and sorting by layer
// against the plain list calls that do the same (append when absent, then
// the same sort), and one draw pass with empty draw methods against a plain
// walk that makes the same draw call.
#include <benchmark/benchmark.h>

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <trqlib/trqlib.h>

#include <cstddef>
#include <vector>

#include "gl_context.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"
#include "scenegraph.h"

namespace {

constexpr int kClients = 1000;

// The ob3d is held by pointer, and ob3d_setup is told its offset in this struct, so the field can
// move only together with that offsetof.
struct BenchClient {
    kiv_object header;
    trq_ob3d *ob3d;
};

// Set by clients() before the first client is made; client_new allocates from it and so cannot run
// earlier.
kiv_class *g_class = nullptr;

// The layer arrives as an integer carried in a pointer argument. It goes back through a
// pointer-sized integer before being narrowed to 32 bits.
void *client_new(void *layer)
{
    auto *x = static_cast<BenchClient *>(trq_object_alloc(g_class));
    // Cleared memory, so every field not set below starts at zero.
    x->ob3d = static_cast<trq_ob3d *>(sysmem_newptrclear(sizeof(trq_ob3d)));
    x->ob3d->owner = x;
    x->ob3d->enable = 1;
    x->ob3d->automatic = 1;
    x->ob3d->layer = kiv_int32(reinterpret_cast<kiv_ptr_int>(layer));
    return x;
}

// Frees only the ob3d that client_new allocated, not the object x itself.
void *client_free(BenchClient *x)
{
    sysmem_freeptr(x->ob3d);
    return nullptr;
}

// Does nothing on purpose, so a draw pass measures the walk and the dispatch alone.
void *client_draw(BenchClient *, void *)
{
    return nullptr;
}

// 1,000 clients in a fixed pseudo-random layer order.
std::vector<BenchClient *> &clients()
{
    // Made once and shared by both benchmarks. The class has to be registered and set up for ob3d
    // before the first client is created.
    static std::vector<BenchClient *> c = [] {
        kivtest::ensure_kernel();
        trq_init();
        trq_gl_classes_init();
        g_class = trq_class_new("bench_scene_client", reinterpret_cast<kiv_method>(&client_new),
                                reinterpret_cast<kiv_method>(&client_free), sizeof(BenchClient), KIV_A_CANT, 0);
        trq_class_addmethod(g_class, reinterpret_cast<kiv_method>(&client_draw), "drawimmediate", KIV_A_CANT, 0);
        trq_class_register(g_class);
        ob3d_setup(g_class, offsetof(BenchClient, ob3d), 0);
        std::vector<BenchClient *> v;
        unsigned seed = 12345;
        for (int i = 0; i < kClients; i++) {
            // A fixed seed gives the same order on every run. The layer comes from the upper bits
            // and lies in 0 to 63; the first client gets 28. With 1,000 clients, many share a
            // layer, so the sort meets ties.
            seed = seed * 1103515245u + 12345u;
            v.push_back(static_cast<BenchClient *>(trq_object_new_imp(
                gensym("bench_scene_client"), 1, reinterpret_cast<void *>(kiv_ptr_int((seed >> 16) % 64)))));
        }
        return v;
    }();
    return c;
}

void report(benchmark::State &state, const kivbench::PeerTimes &t)
{
    state.counters["us"] = t.ours * 1e6;
    state.counters["peer_us"] = t.peer * 1e6;
    state.counters["x_peer"] = t.ours / t.peer;
}

void BM_ScenegraphFileAndSort1000(benchmark::State &state)
{
    auto &cs = clients();
    trq_gl_scenegraph_clients *lists = trq_gl_scenegraph_clients_new();
    kiv_linklist *plain = linklist_new();
    // The list only borrows the clients, which the static vector keeps for later use, so clearing
    // or disposing of it must not free them.
    linklist_flags(plain, KIV_LL_NOFREE);
    auto ours = [&] {
        // Starting empty makes each pass file all the clients again; otherwise they would be found
        // as present and not added.
        linklist_clear(lists->main);
        for (BenchClient *c : cs)
            trq_ob3d_enter_client_list(c->ob3d, lists);
        linklist_sort(lists->main, &trq_gl_scenegraph_layer_before);
        // The list has just been sorted by the direct call, so no sort is left pending.
        lists->sort = 0;
    };
    auto peer = [&] {
        linklist_clear(plain);
        // The look-up comes up empty each time, against a list that grows from 0 to 999 entries.
        for (BenchClient *c : cs)
            if (linklist_objptr2index(plain, c) < 0)
                linklist_append(plain, c);
        linklist_sort(plain, &trq_gl_scenegraph_layer_before);
    };
    for (auto _ : state)
        ours();
    report(state, kivbench::alternate(ours, peer, 15));
    // Takes the shared clients out again; they outlive this benchmark.
    linklist_clear(lists->main);
    linklist_chuck(plain);
}
BENCHMARK(BM_ScenegraphFileAndSort1000)->Unit(benchmark::kMicrosecond);

// The method symbol is looked up on each call, and that cost is part of the peer's time.
kiv_atom_long plain_draw(void *x, void *owner)
{
    trq_object_method_imp(x, gensym("drawimmediate"), 1, owner);
    return 0;
}

void BM_ScenegraphDrawPass1000(benchmark::State &state)
{
    auto &cs = clients();
    kiv_symbol *name = gensym("bench_scene_draw");
    kiv_symbol *slot = trq_gl_scenegraph_bindsym(name);
    for (BenchClient *c : cs) {
        // Each client names its target before it is added to the slot of the same name.
        c->ob3d->drawto = name;
        trq_gl_scenegraph_client_add(c->ob3d, slot);
    }
    auto *sg = reinterpret_cast<trq_gl_scenegraph *>(slot->thing);
    void *owner = trq_object_new_imp(gensym("trq_linklist"), 0);
    kiv_symbol *draw = gensym("draw");
    auto ours = [&] {
        // The count of 6 has to match the arguments that follow: owner, name, two integers passed
        // as pointers and two nulls.
        trq_object_method_imp(sg, draw, 6, owner, name, reinterpret_cast<void *>(64), reinterpret_cast<void *>(48),
                              nullptr, nullptr);
    };
    auto peer = [&] { linklist_funall(sg->clients->main, &plain_draw, owner); };
    ours(); // the first pass sorts
    for (auto _ : state)
        ours();
    report(state, kivbench::alternate(ours, peer, 15));
    trq_object_method_imp(sg, gensym("prepare"), 2, nullptr, name);
    // The clients are shared and this function may run again, so each is taken off before the next
    // run adds it.
    for (BenchClient *c : cs)
        trq_gl_scenegraph_client_remove(c->ob3d, slot);
    trq_object_free(owner);
}
BENCHMARK(BM_ScenegraphDrawPass1000)->Unit(benchmark::kMicrosecond);

} // namespace
