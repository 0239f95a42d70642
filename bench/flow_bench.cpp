// Message-flow costs: one hop into a method through a typed and an untyped
// outlet, fan-out to 16 inlet records, chains of 100 and 1,000 objects, and
// outlet_anything with 3 atoms. The "blocks" counter is the change in live
// sysmem blocks over the run: the send path allocates nothing. The 100-object
// chain runs beside its floor, the same chain of bare indirect calls through
// a shared library of its own, and prints the ratio.
#include <benchmark/benchmark.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "bare_chain.h"
#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <mutex>
#include <vector>

namespace {

volatile kiv_atom_long g_sink;
volatile double g_fsink;

struct Node {
    kiv_object ob;
    void *out;
};

void *node_int(Node *x, kiv_atom_long n)
{
    if (x->out)
        outlet_int(x->out, n);
    else
        g_sink = n;
    return nullptr;
}

void *node_float(Node *x, double f)
{
    if (x->out)
        outlet_float(x->out, f + 0.0);
    else
        g_fsink = f;
    return nullptr;
}

void *node_in(Node *, kiv_atom_long n)
{
    g_sink = n;
    return nullptr;
}

void *node_anything(Node *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    g_sink = ac + av[0].w.l;
    return nullptr;
}

kiv_class *g_class = nullptr;

void start()
{
    static std::once_flag once;
    std::call_once(once, [] {
        kivtest::ensure_kernel();
        g_class = class_new("flowbench_node", nullptr, nullptr, sizeof(Node), nullptr, 0);
        class_addmethod(g_class, kmeth(node_int), "int", KIV_A_LONG, 0);
        class_addmethod(g_class, kmeth(node_float), "float", KIV_A_FLOAT, 0);
        class_addmethod(g_class, kmeth(node_in), "in1", KIV_A_LONG, 0);
        class_addmethod(g_class, kmeth(node_anything), "anything", KIV_A_GIMME, 0);
        class_register(nullptr, g_class);
    });
}

Node *node()
{
    return static_cast<Node *>(object_alloc(g_class));
}

void report_blocks(benchmark::State &state, kiv_atom_long before)
{
    state.counters["blocks"] = double(sysmem_blockcount() - before);
}

// Times outlet_int through `out`, after one untimed send (the thread's first
// send makes its state).
void time_int_sends(benchmark::State &state, void *out)
{
    outlet_int(out, 0);
    kiv_atom_long before = sysmem_blockcount();
    kiv_atom_long i = 0;
    for (auto _ : state)
        outlet_int(out, i++);
    report_blocks(state, before);
}

void BM_OneHop(benchmark::State &state, const char *type)
{
    start();
    Node *src = node(), *dst = node();
    void *out = outlet_new(src, type);
    outlet_add(out, dst);
    time_int_sends(state, out);
    freeobject(src);
    freeobject(dst);
}
BENCHMARK_CAPTURE(BM_OneHop, typed, "int");
BENCHMARK_CAPTURE(BM_OneHop, untyped, static_cast<const char *>(nullptr));

void BM_FanOut16(benchmark::State &state)
{
    start();
    Node *src = node();
    void *out = outlet_new(src, "int");
    std::vector<Node *> dsts;
    for (int k = 0; k < 16; k++) {
        dsts.push_back(node());
        outlet_add(out, intin(dsts.back(), 1));
    }
    time_int_sends(state, out);
    freeobject(src);
    for (Node *d : dsts)
        freeobject(d);
}
BENCHMARK(BM_FanOut16);

void BM_Chain1000(benchmark::State &state)
{
    start();
    std::vector<Node *> nodes;
    for (int k = 0; k < 1000; k++)
        nodes.push_back(node());
    for (int k = 0; k < 999; k++) {
        nodes[size_t(k)]->out = outlet_new(nodes[size_t(k)], "int");
        outlet_add(nodes[size_t(k)]->out, nodes[size_t(k) + 1]);
    }
    void *head = outlet_new(nullptr, "int");
    outlet_add(head, nodes[0]);
    time_int_sends(state, head);
    freeobject(head);
    for (Node *n : nodes)
        freeobject(n);
}
BENCHMARK(BM_Chain1000);

// The peer's node: adds 0 and sends on, as node_float does (the last one into
// nothing, as the last outlet has no connection).
void *bare_node_fn(bare_node *n, double v)
{
    bare_send(n->next, v + 0.0);
    return nullptr;
}

// A float through 100 objects, each adding 0 and sending on out of its own
// outlet (typed "float" or untyped), against the bare chain of the same shape.
void BM_HopChain100(benchmark::State &state, const char *type)
{
    start();
    constexpr int kNodes = 100;
    std::vector<Node *> nodes;
    for (int k = 0; k < kNodes; k++)
        nodes.push_back(node());
    for (int k = 0; k < kNodes; k++)
        nodes[size_t(k)]->out = outlet_new(nodes[size_t(k)], type);
    for (int k = 0; k + 1 < kNodes; k++)
        outlet_add(nodes[size_t(k)]->out, nodes[size_t(k) + 1]);
    Node *src = node();
    void *head = outlet_new(src, type);
    outlet_add(head, nodes[0]);

    std::vector<bare_node> bare(kNodes);
    for (int k = 0; k < kNodes; k++)
        bare[size_t(k)] = bare_node{bare_node_fn, k + 1 < kNodes ? &bare[size_t(k) + 1] : nullptr};

    outlet_float(head, 0.5);
    kiv_atom_long before = sysmem_blockcount();
    double v = 0.25;
    for (auto _ : state)
        outlet_float(head, v);
    report_blocks(state, before);

    constexpr int kSends = 4000;
    auto t = kivbench::alternate(
        [&] {
            for (int i = 0; i < kSends; i++)
                outlet_float(head, v);
        },
        [&] {
            for (int i = 0; i < kSends; i++)
                bare_send(&bare[0], v);
        },
        25);
    const double hops = double(kSends) * kNodes;
    state.counters["ns_per_hop"] = t.ours / hops * 1e9;
    state.counters["peer_ns_per_hop"] = t.peer / hops * 1e9;
    state.counters["x_peer"] = t.ours / t.peer;
    freeobject(src);
    for (Node *n : nodes)
        freeobject(n);
}
BENCHMARK_CAPTURE(BM_HopChain100, typed, "float");
BENCHMARK_CAPTURE(BM_HopChain100, untyped, static_cast<const char *>(nullptr));

void BM_Anything3(benchmark::State &state)
{
    start();
    Node *src = node(), *dst = node();
    void *out = outlet_new(src, nullptr);
    outlet_add(out, dst);
    kiv_atom av[3];
    atom_setlong(&av[0], 1);
    atom_setfloat(&av[1], 2.5);
    atom_setsym(&av[2], gensym("three"));
    kiv_symbol *sel = gensym("foo");
    outlet_anything(out, sel, 3, av);
    kiv_atom_long before = sysmem_blockcount();
    for (auto _ : state)
        outlet_anything(out, sel, 3, av);
    report_blocks(state, before);
    freeobject(src);
    freeobject(dst);
}
BENCHMARK(BM_Anything3);

} // namespace
