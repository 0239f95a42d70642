// Dispatch costs: typed messages (list scan and hashed lookup), direct calls,
// the typed-call shapes against libffi, object creation and freeing, and the
// validity answer.
#include <benchmark/benchmark.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kernel/flow/dispatch.h"
#include "kernel/objects/typedcall.h"
#include "kiv_test_env.h"

#include <mutex>
#include <string>

namespace {

volatile kiv_atom_long g_sink;

void *m_int(void *, kiv_atom_long v)
{
    g_sink = v;
    return nullptr;
}

void *m_direct(void *, void *a)
{
    g_sink = reinterpret_cast<intptr_t>(a);
    return nullptr;
}

void *m_lfl(void *, kiv_atom_long a, double b, kiv_atom_long c)
{
    g_sink = a + kiv_atom_long(b) + c;
    return nullptr;
}

kiv_class *g_new_class = nullptr;

void *bench_new()
{
    return object_alloc(g_new_class);
}

void start_kernel()
{
    static std::once_flag once;
    std::call_once(once, [] {
        kivtest::ensure_kernel();
        g_new_class = class_new("bench_new", kmeth(bench_new), nullptr, 64, nullptr, 0);
        class_register(nullptr, g_new_class);
    });
}

// A registered class with `extra` methods before "int" (so a scan walks past
// them all): 3 + extra + 1 list entries.
void *object_with_methods(int extra)
{
    start_kernel();
    std::string name = "bench_typed" + std::to_string(extra);
    kiv_class *c = class_getifloaded(nullptr, gensym(name.c_str()));
    if (!c) {
        c = class_new(name.c_str(), nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        for (int i = 0; i < extra; i++)
            class_addmethod(c, kmeth(m_direct), ("filler" + std::to_string(i)).c_str(), KIV_A_CANT, 0);
        class_addmethod(c, kmeth(m_int), "int", KIV_A_LONG, 0);
        class_addmethod(c, kmeth(m_direct), "direct", KIV_A_CANT, 0);
        class_register(nullptr, c);
    }
    return object_alloc(c);
}

void BM_typedmess_long(benchmark::State &state)
{
    int extra = int(state.range(0));
    void *x = object_with_methods(extra);
    kiv_atom a{};
    a.type = KIV_A_LONG;
    a.w.l = 5;
    kiv_symbol *s = gensym("int");
    for (auto _ : state)
        benchmark::DoNotOptimize(typedmess(x, s, 1, &a));
    state.counters["entries"] = double(object_class(x)->c_messcount);
    object_free(x);
}
// 1 and 15 fillers: 6 and 20 entries, scanned; 16 and 40: 21 and 45 entries, hashed.
BENCHMARK(BM_typedmess_long)->Arg(1)->Arg(15)->Arg(16)->Arg(40);

// A typed message through the entry kept per class (arg 1) beside the full
// search (arg 0), on hashed entries: "int", and a name only "anything" of
// a class without attribute messages answers (arg 1 of the second).
void BM_typedmess_kept(benchmark::State &state)
{
    const bool kept = state.range(0) != 0, anything = state.range(1) != 0;
    void *x = object_with_methods(17); // (a class of its own: it may gain "anything")
    kiv_class *c = object_class(x);
    if (anything && !class_mess(c, gensym("anything"))) {
        class_addmethod(c, kmeth(m_int), "anything", KIV_A_LONG, 0);
        c->c_flags |= KIV_CLASS_NOATTR;
    }
    kiv_atom a{};
    a.type = KIV_A_LONG;
    a.w.l = 5;
    kiv_symbol *s = gensym(anything ? "bench_unknown" : "int");
    for (auto _ : state)
        benchmark::DoNotOptimize(kept ? typedmess_kept(x, s, 1, &a) : typedmess(x, s, 1, &a));
    object_free(x);
}
BENCHMARK(BM_typedmess_kept)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

void BM_object_method_imp(benchmark::State &state)
{
    void *x = object_with_methods(1);
    kiv_symbol *s = gensym("direct");
    for (auto _ : state)
        benchmark::DoNotOptimize(object_method_imp(x, s, (void *)1, 0, 0, 0, 0, 0, 0, 0));
    object_free(x);
}
BENCHMARK(BM_object_method_imp);

// The call shapes alone: one whole number, and (long, float, long).
void BM_typedcall(benchmark::State &state)
{
    bool ffi = state.range(0) != 0;
    bool mixed = state.range(1) != 0;
    kiv_atom av[3] = {};
    av[0].type = KIV_A_LONG;
    av[0].w.l = 1;
    av[1].type = KIV_A_FLOAT;
    av[1].w.f = 2.5;
    av[2].type = KIV_A_LONG;
    av[2].w.l = 3;
    kiv_method fn = mixed ? kmeth(m_lfl) : kmeth(m_int);
    kiv_atom_long n = mixed ? 3 : 1;
    kiv_symbol *s = gensym("int");
    int dummy;
    for (auto _ : state) {
        if (ffi)
            benchmark::DoNotOptimize(typedcall_object_ffi(fn, &dummy, s, n, av));
        else
            benchmark::DoNotOptimize(typedcall_object(fn, &dummy, s, n, av));
    }
    state.SetLabel(std::string(ffi ? "libffi" : "register shapes") + (mixed ? " 0x121" : " 0x1"));
}
BENCHMARK(BM_typedcall)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

// The floor: the same method called through a plain function pointer.
void BM_plain_call(benchmark::State &state)
{
    using fn1 = void *(*)(void *, kiv_atom_long);
    fn1 volatile f = m_int;
    int dummy;
    for (auto _ : state)
        benchmark::DoNotOptimize(f(&dummy, 1));
}
BENCHMARK(BM_plain_call);

void BM_object_new_free(benchmark::State &state)
{
    start_kernel();
    kiv_symbol *nobox = gensym("nobox");
    kiv_symbol *name = gensym("bench_new");
    for (auto _ : state) {
        void *x = object_new(nobox, name);
        benchmark::DoNotOptimize(x);
        object_free(x);
    }
}
BENCHMARK(BM_object_new_free);

void BM_object_isnogood(benchmark::State &state)
{
    start_kernel();
    void *x = object_alloc(g_new_class);
    void *garbage = reinterpret_cast<void *>(uintptr_t(0x7fff12345670));
    void *p = state.range(0) ? x : garbage;
    for (auto _ : state)
        benchmark::DoNotOptimize(object_isnogood(p));
    state.SetLabel(state.range(0) ? "live" : "garbage");
    object_free(x);
}
BENCHMARK(BM_object_isnogood)->Arg(1)->Arg(0);
BENCHMARK(BM_object_isnogood)->Arg(1)->Threads(4);

} // namespace
