// Atom get/set: the per-argument cost of every message.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>

#include <benchmark/benchmark.h>

namespace {

void BM_AtomSetGetLong(benchmark::State &state)
{
    kiv_atom a;
    kiv_atom_long i = 0;
    for (auto _ : state) {
        // The stored value changes on each pass, so the set and get cannot be folded into one
        // constant.
        atom_setlong(&a, i++);
        benchmark::DoNotOptimize(atom_getlong(&a));
    }
}
BENCHMARK(BM_AtomSetGetLong);

void BM_AtomSetGetFloat(benchmark::State &state)
{
    kiv_atom a;
    double f = 0.5;
    for (auto _ : state) {
        atom_setfloat(&a, f);
        f += 1.0;
        benchmark::DoNotOptimize(atom_getfloat(&a));
    }
}
BENCHMARK(BM_AtomSetGetFloat);

void BM_AtomGetLongFromFloat(benchmark::State &state)
{
    kiv_atom a;
    atom_setfloat(&a, 12345.678);
    for (auto _ : state) {
        // Handing out the address makes the compiler assume the atom may have changed, so the
        // conversion is done again on each pass.
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(atom_getlong(&a));
    }
}
BENCHMARK(BM_AtomGetLongFromFloat);

void BM_AtomSetGetSym(benchmark::State &state)
{
    kiv_atom a;
    // The symbol is looked up once outside the loop, which keeps the table lookup out of the
    // timing.
    kiv_symbol *s = gensym("bench");
    for (auto _ : state) {
        atom_setsym(&a, s);
        benchmark::DoNotOptimize(atom_getsym(&a));
    }
}
BENCHMARK(BM_AtomSetGetSym);

void BM_AtomArgGetLong(benchmark::State &state)
{
    kiv_atom av[8];
    for (int i = 0; i < 8; i++)
        atom_setlong(av + i, i);
    kiv_atom_long v = 0;
    for (auto _ : state) {
        // One iteration reads eight arguments, so the reported time is for eight calls and not for
        // one.
        for (int i = 0; i < 8; i++)
            atom_arg_getlong(&v, i, 8, av);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_AtomArgGetLong);

void BM_AtomEqualsMixed(benchmark::State &state)
{
    kiv_atom a, b;
    // The two atoms differ in type and by only 0.0005 in value, so the comparison has to work
    // across types on nearly equal numbers.
    atom_setlong(&a, 3);
    atom_setfloat(&b, 3.0005);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(atom_equals(&a, &b));
    }
}
BENCHMARK(BM_AtomEqualsMixed);

} // namespace
