// Styled reads: a box's "bgcolor" found four holders away (box, patcher, the
// patcher's style, that style's parent, the default style) against the box's
// own value and a plain attribute read; a patcher's four font values read in
// one call against four reads.
#include <benchmark/benchmark.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics/styles/style_private.h"
#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"

#include "bench_timing.h"

#include <algorithm>
#include <cstddef>

namespace {

struct Box {
    kiv_object ob;
    void *obex;
    double bgcolor[4];
    double plain[4];
};

kiv_class *box_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("stylebench_box", nullptr, nullptr, sizeof(Box), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Box, obex)));
        class_addattr(k, attr_offset_array_new("bgcolor", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               kiv_uint32(offsetof(Box, bgcolor))));
        class_attr_setstyle(k, "bgcolor");
        class_addattr(k, attr_offset_array_new("plain", gensym("float64"), 4, 0, nullptr, nullptr, 0,
                                               kiv_uint32(offsetof(Box, plain))));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// A patcher using style P, P based on Q, Q based on "global"; neither
// defines "bgcolor". One box inherits, one holds its own value.
struct Depth4 {
    void *patcher = nullptr;
    void *inherits = nullptr;
    void *own = nullptr;
    Depth4()
    {
        kivtest::ensure_kernel();
        patcher = object_new(gensym("nobox"), gensym("jpatcher"));
        kiv_style *p = style_new(gensym("P")), *q = style_new(gensym("Q"));
        p->parentstyle = gensym("Q");
        q->parentstyle = gensym("global");
        style_store(patcher, gensym("P"), p);
        style_store(patcher, gensym("Q"), q);
        object_attr_setsym(patcher, gensym("style"), gensym("P"));
        inherits = make();
        own = make();
        kiv_atom c[4];
        for (int i = 0; i < 4; i++)
            atom_setfloat(c + i, 0.25 * i);
        object_attr_setvalueof(own, gensym("bgcolor"), 4, c);
        object_attr_setvalueof(own, gensym("plain"), 4, c);
    }
    void *make() const
    {
        void *x = object_alloc(box_class());
        object_obex_storeflags(x, gensym("#P"), patcher, KIV_HT_NOTOBJ);
        object_initstylerecord(x);
        return x;
    }
    ~Depth4()
    {
        object_free(inherits);
        object_free(own);
        object_free(patcher);
    }
};

// One read into a caller's buffer of four, as painting code reads colours.
kiv_err read4(void *x, kiv_symbol *name)
{
    kiv_atom buf[4];
    kiv_atom_long ac = 4;
    kiv_atom *av = buf;
    kiv_err e = object_attr_getvalueof(x, name, &ac, &av);
    benchmark::DoNotOptimize(buf);
    return e;
}

template <typename F>
double best_ns(F f, int calls, int passes)
{
    double best = 1e300;
    for (int i = 0; i < passes; i++)
        best = std::min(best, kivbench::ns_per_call(f, calls));
    return best;
}

void BM_StyledReadDepth4(benchmark::State &state)
{
    Depth4 d;
    kiv_symbol *bg = gensym("bgcolor"), *plain = gensym("plain");
    for (auto _ : state)
        benchmark::DoNotOptimize(read4(d.inherits, bg));
    const double deep = best_ns([&] { read4(d.inherits, bg); }, 20000, 5);
    const double local = best_ns([&] { read4(d.own, bg); }, 20000, 5);
    const double flat = best_ns([&] { read4(d.own, plain); }, 20000, 5);
    state.counters["local_ns"] = local;
    state.counters["plain_ns"] = flat;
    state.counters["ratio_to_local"] = local > 0 ? deep / local : 0;
    state.counters["ratio_to_plain"] = flat > 0 ? deep / flat : 0;
}
BENCHMARK(BM_StyledReadDepth4);

// A new box's read of its patcher's four font values in one call (the name
// and face into a buffer, the size and justification allocated), against the
// same four reads one by one.
void read_fonts(void *patcher, bool together)
{
    static kiv_symbol *const names[4] = {gensym("fontname"), gensym("fontsize"), gensym("fontface"),
                                         gensym("textjustification")};
    kiv_atom room[4];
    kiv_atom_long ac[4] = {1, 0, 1, 0};
    kiv_atom *av[4] = {&room[0], nullptr, &room[2], nullptr};
    kiv_err err[4] = {};
    if (together)
        kiv::styles::attr_getvalueof_several(patcher, 4, names, ac, av, err);
    else
        for (int i = 0; i < 4; i++)
            err[i] = object_attr_getvalueof(patcher, names[i], ac + i, av + i);
    benchmark::DoNotOptimize(err);
    for (int i = 1; i < 4; i += 2)
        sysmem_freeptr(av[i]);
}

void BM_PatcherFontsReadTogether(benchmark::State &state)
{
    kivtest::ensure_kernel();
    void *patcher = object_new(gensym("nobox"), gensym("jpatcher"));
    for (auto _ : state)
        read_fonts(patcher, true);
    const double together = best_ns([&] { read_fonts(patcher, true); }, 20000, 5);
    const double alone = best_ns([&] { read_fonts(patcher, false); }, 20000, 5);
    state.counters["alone_ns"] = alone;
    state.counters["ratio_to_alone"] = alone > 0 ? together / alone : 0;
    object_free(patcher);
}
BENCHMARK(BM_PatcherFontsReadTogether);

// The read a patcher's next box makes (each value into a buffer of one, the
// answers kept from the box before), against the same read keeping nothing.
void read_fonts_into_room(void *patcher, bool kept)
{
    static kiv_symbol *const names[4] = {gensym("fontname"), gensym("fontsize"), gensym("fontface"),
                                         gensym("textjustification")};
    kiv_atom room[4];
    kiv_atom_long ac[4] = {1, 1, 1, 1};
    kiv_atom *av[4] = {&room[0], &room[1], &room[2], &room[3]};
    kiv_err err[4] = {};
    if (kept)
        kiv::styles::attr_getvalueof_several_kept(patcher, 4, names, ac, av, err);
    else
        kiv::styles::attr_getvalueof_several(patcher, 4, names, ac, av, err);
    benchmark::DoNotOptimize(err);
    for (int i = 0; i < 4; i++)
        if (av[i] != &room[i])
            sysmem_freeptr(av[i]);
}

void BM_PatcherFontsReadKept(benchmark::State &state)
{
    kivtest::ensure_kernel();
    void *patcher = object_new(gensym("nobox"), gensym("jpatcher"));
    for (auto _ : state)
        read_fonts_into_room(patcher, true);
    const double kept = best_ns([&] { read_fonts_into_room(patcher, true); }, 20000, 5);
    const double unkept = best_ns([&] { read_fonts_into_room(patcher, false); }, 20000, 5);
    state.counters["unkept_ns"] = unkept;
    state.counters["ratio_to_unkept"] = unkept > 0 ? kept / unkept : 0;
    object_free(patcher);
}
BENCHMARK(BM_PatcherFontsReadKept);

} // namespace
