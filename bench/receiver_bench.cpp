// The application receiver: one settings message dispatched to the object
// bound to "kiv" as start-up files send it (against calling the setter
// directly), and name completion over 5,000 listed classes by prefix and by
// contained text (against a plain loop over the same names in a vector). The
// counter "x_plain" is the ratio of the two times per operation.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_receiver.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_env.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double seconds_of(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

void BM_ReceiverSettingMessage(benchmark::State &state)
{
    kivtest::ensure_kernel();
    void *kiv = gensym("kiv")->thing;
    kiv_symbol *sel = gensym("setslop");
    kiv_atom a;
    constexpr int kBatch = 1000;
    double ours = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; i++) {
            atom_setfloat(&a, 20.0 + (i & 7));
            typedmess(kiv, sel, 1, &a);
        }
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; i++) {
            double v = 20.0 + (i & 7);
            benchmark::DoNotOptimize(v);
            sched_setslop(v);
        }
        auto t2 = Clock::now();
        ours += seconds_of(t0, t1);
        plain += seconds_of(t1, t2);
    }
    sched_setslop(25.0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBatch);
    state.counters["x_plain"] = plain > 0 ? ours / plain : 0;
}
BENCHMARK(BM_ReceiverSettingMessage);

// 5,000 listed classes, once per process.
const std::vector<std::string> &listed_names()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> v;
        const char *stems[] = {"counter", "cordial", "filter", "gain", "delay", "route", "pack", "metro"};
        for (int i = 0; i < 5000; i++) {
            v.push_back(std::string("bn") + stems[i % 8] + std::to_string(i));
            nametab_add(gensym(v.back().c_str()), gensym("bnfile"), nullptr, nullptr);
        }
        return v;
    }();
    return names;
}

void BM_NametabGetmatches(benchmark::State &state)
{
    kivtest::ensure_kernel();
    const std::vector<std::string> &names = listed_names();
    const kiv_int32 prefix = kiv_int32(state.range(0));
    const char *text = prefix ? "bnco" : "dial";
    double ours = 0, plain = 0;
    size_t found = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        kiv_atom_long n = 0;
        kiv_symbol **a = nullptr;
        nametab_getmatches(text, &n, &a, prefix);
        auto t1 = Clock::now();
        std::vector<const std::string *> kept;
        kept.reserve(names.size());
        const size_t len = std::strlen(text);
        for (const std::string &s : names)
            if (prefix ? s.compare(0, len, text) == 0 : s.find(text) != std::string::npos)
                kept.push_back(&s);
        benchmark::DoNotOptimize(kept.data());
        auto t2 = Clock::now();
        found = kept.size();
        benchmark::DoNotOptimize(n);
        if (a)
            sysmem_freeptr(a);
        ours += seconds_of(t0, t1);
        plain += seconds_of(t1, t2);
    }
    state.counters["matches"] = double(found);
    state.counters["x_plain"] = plain > 0 ? ours / plain : 0;
}
BENCHMARK(BM_NametabGetmatches)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

} // namespace
