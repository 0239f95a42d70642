// Expression evaluation against the same expression written in C++ (float
// arithmetic with sin, whole-number % and ==, a table read), and the cost
// per hop of a chain of 100 "+ 1" boxes against a bare kernel hop. Each
// pair's "x_plain" counter is the ratio of the two times per item.
#include <benchmark/benchmark.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_expr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <vector>

namespace {

// The expression benchmarks go through run_pair, which times expr_eval in the benchmark loop and
// then times it again beside its C++ twin with ns_per_call, so both halves of the ratio are
// measured alike. The chain benchmarks link objects outlet to inlet, send an int in at the head
// and divide the time by kChain. Both kinds call start() first, because it brings up the kernel
// and binds the table that one of the expressions names. Plain results go to volatile sinks, whose
// stores the compiler has to keep.
volatile double g_dsink;
volatile kiv_atom_long g_lsink;

// Nanoseconds per call of fn over n calls.
double ns_per_call(const std::function<void(kiv_atom_long)> &fn, kiv_atom_long n)
{
    auto t0 = std::chrono::steady_clock::now();
    // Both sides of a ratio pay for one std::function call per item, which pulls x_plain towards 1
    // when the work itself is short. n must not be 0, as it divides the result.
    for (kiv_atom_long i = 0; i < n; i++)
        fn(i);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::nano>(t1 - t0).count() / double(n);
}

// ob comes first so that the object and the struct share one address: the symbol is bound to
// &t->ob, while the methods take a TableData *.
struct TableData {
    kiv_object ob;
    kiv_int32 *values;
    kiv_atom_long count;
};

kiv_int32 g_values[64];

// Hands out the address of the values field, not of the array, so the handle is good only as long
// as the object lives.
void *td_gettabhandle(TableData *x, kiv_int32 ***h)
{
    *h = &x->values;
    return nullptr;
}

void *td_getsize(TableData *x, kiv_atom_long *n)
{
    *n = x->count;
    return nullptr;
}

void start()
{
    static std::once_flag once;
    std::call_once(once, [] {
        kivtest::ensure_kernel();
        kiv_class *c = class_new("tabledata", nullptr, nullptr, sizeof(TableData), nullptr, 0);
        class_addmethod(c, kmeth(td_gettabhandle), "gettabhandle", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(td_getsize), "getsize", KIV_A_CANT, 0);
        class_register(nullptr, c);
        for (int i = 0; i < 64; i++)
            g_values[i] = i * 3;
        auto *t = static_cast<TableData *>(object_alloc(c));
        t->values = g_values;
        t->count = 64;
        // The expression text finds the table by this symbol. The binding stays for the whole
        // process, so later benchmarks can use it.
        gensym("benchtable")->thing = &t->ob;
    });
}

void *compile(const char *text)
{
    kiv_atom a;
    atom_setsym(&a, gensym(text));
    kiv_atom types[9];
    return expr_new(1, &a, types);
}

// Evaluates text with slots made by fill(i, slots) against plain(i).
void run_pair(benchmark::State &state, const char *text, void (*fill)(kiv_atom_long, kiv_atom *),
              const std::function<void(kiv_atom_long)> &plain)
{
    start();
    void *x = compile(text);
    // A null result means there is nothing to evaluate or free, so the run ends here.
    if (!x) {
        state.SkipWithError("does not compile");
        return;
    }
    kiv_atom slots[2], r;
    kiv_atom_long i = 0;
    for (auto _ : state) {
        fill(i++, slots);
        expr_eval(x, 2, slots, &r);
        benchmark::DoNotOptimize(r);
    }
    const kiv_atom_long n = 2000000;
    // Runs after the state loop, so these calls stay out of the reported time. The expression side
    // includes the cost of fill, while the plain side works out its own operands.
    auto once = [&](kiv_atom_long k) {
        fill(k, slots);
        expr_eval(x, 2, slots, &r);
        benchmark::DoNotOptimize(r);
    };
    state.counters["x_plain"] = ns_per_call(once, n) / ns_per_call(plain, n);
    state.SetItemsProcessed(state.iterations());
    freeobject(x);
}

void fill_floats(kiv_atom_long i, kiv_atom *s)
{
    // The mask keeps the argument between 0 and 1.023: i = 1023 gives 1.023 and i = 1024 starts
    // again at 0.
    atom_setfloat(&s[0], double(i & 1023) * 0.001);
    atom_setfloat(&s[1], 0.5);
}

void fill_longs(kiv_atom_long i, kiv_atom *s)
{
    // With 3 in the second slot, "$i1 % 7 == $i2" holds for i = 10 (10 % 7 is 3) and not for i =
    // 11.
    atom_setlong(&s[0], i);
    atom_setlong(&s[1], 3);
}

void BM_ExprFloatSin(benchmark::State &state)
{
    run_pair(state, "sin($f1) * 2.5 + $f2", fill_floats, [](kiv_atom_long i) {
        double f1 = double(i & 1023) * 0.001, f2 = 0.5;
        g_dsink = std::sin(f1) * 2.5 + f2;
    });
}
BENCHMARK(BM_ExprFloatSin);

void BM_ExprWholeModEquals(benchmark::State &state)
{
    run_pair(state, "$i1 % 7 == $i2", fill_longs, [](kiv_atom_long i) { g_lsink = i % 7 == 3; });
}
BENCHMARK(BM_ExprWholeModEquals);

void BM_ExprTableRead(benchmark::State &state)
{
    run_pair(state, "benchtable[$i1 % 64] + $i2", fill_longs, [](kiv_atom_long i) {
        // For i = 70 the index is 6, the entry is 18 and the sum 21. The clamp acts only on a
        // negative i, which the loops here do not produce.
        kiv_atom_long e = (i % 64) % 64;
        g_lsink = g_values[e < 0 ? 0 : e] + 3;
    });
}
BENCHMARK(BM_ExprTableRead);

// ---- chains ----

struct Node {
    kiv_object ob;
    void *out;
};

void *node_int(Node *x, kiv_atom_long n)
{
    // A null out marks the end of the chain. A 0 sent to the head of a KernelChain reaches its
    // last node as 99 and is stored there.
    if (x->out)
        outlet_int(x->out, n + 1);
    else
        g_lsink = n;
    return nullptr;
}

kiv_class *node_class()
{
    // Set up on the first call and shared by both chain types, so the class is registered once.
    static kiv_class *c = [] {
        kiv_class *k = class_new("exprbench_node", nullptr, nullptr, sizeof(Node), nullptr, 0);
        class_addmethod(k, kmeth(node_int), "int", KIV_A_LONG, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

constexpr int kChain = 100;

// Sends through a chain from head; the time per hop.
double chain_ns_per_hop(benchmark::State *state, void *head, kiv_atom_long n)
{
    // One untimed send first keeps first-use costs out of the measurement. With a state the
    // benchmark loop does the timing and n is ignored; without one, n sends are timed here.
    outlet_int(head, 0);
    if (state) {
        for (auto _ : *state)
            outlet_int(head, 0);
        return 0.0;
    }
    return ns_per_call([&](kiv_atom_long) { outlet_int(head, 0); }, n) / kChain;
}

struct KernelChain {
    std::vector<Node *> nodes;
    void *head;
    KernelChain()
    {
        for (int k = 0; k < kChain; k++)
            nodes.push_back(static_cast<Node *>(object_alloc(node_class())));
        for (int k = 0; k + 1 < kChain; k++) {
            nodes[size_t(k)]->out = outlet_new(nodes[size_t(k)], "int");
            outlet_add(nodes[size_t(k)]->out, nodes[size_t(k) + 1]);
        }
        // The head outlet has no owning object, so the destructor has to free it itself.
        head = outlet_new(nullptr, "int");
        outlet_add(head, nodes[0]);
    }
    ~KernelChain()
    {
        // Frees from the head down, so each sender goes before the node it sends to.
        freeobject(head);
        for (Node *n : nodes)
            freeobject(n);
    }
};

struct PlusChain {
    std::vector<void *> boxes;
    Node *end;
    void *head;
    PlusChain()
    {
        kiv_class *c = class_findbyname(gensym("box"), gensym("+"));
        kiv_atom one;
        atom_setlong(&one, 1);
        using Gimme = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
        // Calls the class's constructor directly with the argument list of a typed "+ 1" box.
        for (int k = 0; k < kChain; k++)
            boxes.push_back(fn_as<Gimme>(c->c_newmess.m_fun)(gensym("+"), 1, &one));
        for (int k = 0; k + 1 < kChain; k++)
            outlet_add(outlet_nth(boxes[size_t(k)], 0), boxes[size_t(k) + 1]);
        // A box cannot store to the sink, so a Node without an outlet takes the final value, 100
        // for an input of 0.
        end = static_cast<Node *>(object_alloc(node_class()));
        outlet_add(outlet_nth(boxes.back(), 0), end);
        head = outlet_new(nullptr, "int");
        outlet_add(head, boxes[0]);
    }
    ~PlusChain()
    {
        freeobject(head);
        for (void *b : boxes)
            freeobject(b);
        freeobject(end);
    }
};

void BM_PlusOneChain100(benchmark::State &state)
{
    start();
    PlusChain plus;
    chain_ns_per_hop(&state, plus.head, 0);
    KernelChain bare;
    state.counters["x_plain"] = chain_ns_per_hop(nullptr, plus.head, 100000) / chain_ns_per_hop(nullptr, bare.head, 100000);
    state.counters["ns_per_hop"] = chain_ns_per_hop(nullptr, plus.head, 100000);
    state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_PlusOneChain100);

void BM_KernelChain100(benchmark::State &state)
{
    start();
    KernelChain bare;
    chain_ns_per_hop(&state, bare.head, 0);
    state.counters["ns_per_hop"] = chain_ns_per_hop(nullptr, bare.head, 100000);
    state.SetItemsProcessed(state.iterations() * kChain);
}
BENCHMARK(BM_KernelChain100);

} // namespace
