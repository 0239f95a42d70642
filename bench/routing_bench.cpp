// Steering by content and by name: route with 10 arguments (a match of the
// last and a reject), select with 32 values (the last one), each against a
// plain loop comparing the same atoms; and a send fanned out to 100
// receives, in ns per receiver, against 100 direct method calls. The counter
// "x_plain" is the ratio of the two times per operation.
#include <benchmark/benchmark.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Volatile, so the compiler has to perform each update and cannot drop the taps' work. The update
// is a separate read and write, not an atomic step.
volatile kiv_atom_long g_seen;

// Has no state of its own: the handlers write only to g_seen, which is why the plain loops can
// call them with a null object.
struct Tap {
    kiv_object ob;
};

void *tap_bang(Tap *)
{
    g_seen = g_seen + 1;
    return nullptr;
}

void *tap_int(Tap *, kiv_atom_long n)
{
    g_seen = g_seen + n;
    return nullptr;
}

void *tap_anything(Tap *, kiv_symbol *, kiv_atom_long ac, kiv_atom *)
{
    g_seen = g_seen + ac;
    return nullptr;
}

kiv_class *tap_class()
{
    // The kernel is started inside the initialiser, before the class is made, so calling tap_class
    // is enough to have both ready.
    static kiv_class *c = [] {
        kivtest::ensure_kernel();
        kiv_class *k = class_new("routingbench_tap", nullptr, nullptr, sizeof(Tap), nullptr, 0);
        class_addmethod(k, kmeth(tap_bang), "bang", 0);
        class_addmethod(k, kmeth(tap_int), "int", KIV_A_LONG, 0);
        class_addmethod(k, kmeth(tap_anything), "anything", KIV_A_GIMME, 0);
        // A list gets the same handler as any unmatched message; only the atom count is added.
        class_addmethod(k, kmeth(tap_anything), "list", KIV_A_GIMME, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

// An object of the box class with a tap on every outlet.
struct Made {
    // May be null when the object could not be made; the loop below and the destructor both test
    // for it.
    void *x;
    std::vector<void *> taps;
    Made(const char *cls, std::vector<kiv_atom> args)
    {
        tap_class(); // starts the kernel
        x = object_new_typed(gensym("box"), gensym(cls), kiv_atom_long(args.size()), args.data());
        // taps[i] listens to outlet i, so the message sent out of any outlet reaches exactly one
        // tap.
        for (kiv_atom_long i = 0; x && i < outlet_count(x); i++) {
            taps.push_back(object_alloc(tap_class()));
            outlet_add(outlet_nth(x, i), taps.back());
        }
    }
    // The object goes first, so its outlets never point at a tap that has been freed.
    ~Made()
    {
        if (x)
            freeobject(x);
        for (void *t : taps)
            freeobject(t);
    }
};

// The plain loop: compares the selector with each symbol in turn.
__attribute__((noinline)) int plain_find(const std::vector<kiv_atom> &v, kiv_symbol *s)
{
    // The type is tested before the value is read, because an atom's value is a union. Returns the
    // index of the first match, or -1.
    for (size_t i = 0; i < v.size(); i++)
        if (v[i].type == KIV_A_SYM && v[i].w.s == s)
            return int(i);
    return -1;
}

// The same search for integers. Kept out of line so that the compiler cannot fold the search into
// the caller, where the wanted number is a constant.
__attribute__((noinline)) int plain_find_long(const std::vector<kiv_atom> &v, kiv_atom_long n)
{
    for (size_t i = 0; i < v.size(); i++)
        if (v[i].type == KIV_A_LONG && v[i].w.l == n)
            return int(i);
    return -1;
}

// Times both sides back to back in each iteration, so drift in the machine's speed touches them
// alike. The library's own time covers the two together; only x_plain tells them apart.
template <class Ours, class Plain>
void timed(benchmark::State &state, Ours ours, Plain plain)
{
    double t_ours = 0, t_plain = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        ours();
        auto b = Clock::now();
        plain();
        auto c = Clock::now();
        t_ours += std::chrono::duration<double>(b - a).count();
        t_plain += std::chrono::duration<double>(c - b).count();
    }
    state.counters["x_plain"] = t_plain > 0 ? t_ours / t_plain : 0;
}

std::vector<kiv_atom> words(int n, const char *stem)
{
    // Called for its side effect: the kernel must be up before gensym. words(10, "sel") gives sel0
    // to sel9.
    tap_class();
    std::vector<kiv_atom> v(static_cast<size_t>(n));
    for (int i = 0; i < n; i++)
        atom_setsym(&v[size_t(i)], gensym((std::string(stem) + std::to_string(i)).c_str()));
    return v;
}

// A two-atom message whose selector matches the last argument, or none.
void BM_Route10(benchmark::State &state, bool match)
{
    std::vector<kiv_atom> args = words(10, "sel");
    Made r("route", args);
    kiv_atom a[2];
    atom_setlong(&a[0], 1);
    atom_setlong(&a[1], 2);
    // A match means sel9, the last argument, so the plain loop compares all ten symbols in either
    // case.
    kiv_symbol *sel = match ? args.back().w.s : gensym("nomatch");
    timed(
        state, [&] { typedmess(r.x, sel, 2, a); },
        [&] {
            int i = plain_find(args, sel);
            benchmark::DoNotOptimize(i);
            // Called for a reject too, so the plain side also ends in one handler call in both
            // variants.
            tap_anything(nullptr, sel, 2, a);
        });
}
BENCHMARK_CAPTURE(BM_Route10, MatchLast, true);
BENCHMARK_CAPTURE(BM_Route10, Reject, false);

void BM_Select32(benchmark::State &state)
{
    std::vector<kiv_atom> args(32);
    // The values are 0, 3, 6 and so on up to 93, which is the 31 * 3 looked for below; the plain
    // loop has to test all 32.
    for (int i = 0; i < 32; i++)
        atom_setlong(&args[size_t(i)], i * 3);
    Made s("select", args);
    kiv_symbol *sint = gensym("int");
    kiv_atom last;
    atom_setlong(&last, 31 * 3);
    timed(
        state, [&] { typedmess(s.x, sint, 1, &last); },
        [&] {
            int i = plain_find_long(args, 31 * 3);
            benchmark::DoNotOptimize(i);
            tap_bang(nullptr);
        });
}
BENCHMARK(BM_Select32);

void BM_SendTo100Receives(benchmark::State &state)
{
    tap_class();
    kiv_atom name;
    atom_setsym(&name, gensym("routingbench_fan"));
    std::vector<Made *> receives;
    // Held by pointer because Made frees its objects in the destructor and defines no copy: a
    // vector of values would copy them as it grows, and the same objects would be freed twice.
    for (int i = 0; i < 100; i++)
        receives.push_back(new Made("receive", {name}));
    Made s("send", {name});
    std::vector<void *> direct;
    // The direct calls go to the very taps that the receives feed, so both sides end in the same
    // 100 handler calls.
    for (Made *r : receives)
        direct.push_back(r->taps[0]);
    kiv_atom seven;
    atom_setlong(&seven, 7);
    kiv_symbol *sint = gensym("int");
    // Timed by hand rather than through timed, because the time per receiver needs t_ours itself.
    double t_ours = 0, t_plain = 0;
    for (auto _ : state) {
        auto a = Clock::now();
        typedmess(s.x, sint, 1, &seven);
        auto b = Clock::now();
        for (void *t : direct)
            typedmess(t, sint, 1, &seven);
        auto c = Clock::now();
        t_ours += std::chrono::duration<double>(b - a).count();
        t_plain += std::chrono::duration<double>(c - b).count();
    }
    // Total seconds turned into ns and divided by receivers and iterations: 0.5 s over 1,000
    // iterations is 5,000 ns each. The inner test avoids a division by zero.
    state.counters["ns_per_receiver"] =
        benchmark::Counter(t_ours * 1e9 / 100.0 / double(state.iterations() ? state.iterations() : 1));
    state.counters["x_plain"] = t_plain > 0 ? t_ours / t_plain : 0;
    for (Made *r : receives)
        delete r;
}
BENCHMARK(BM_SendTo100Receives);

} // namespace
