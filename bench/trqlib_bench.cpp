// trqlib's hot calls against their plain peers, each pair timed in one run:
// trq_mat4_mult against a plain 4x4 loop ("x_loop"), and a private method
// called through trq_object_method_imp against a direct call of the same
// function ("x_direct").
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// The peer: the same product written out as a loop, column-major.
void plain_mult(float *out, const float *a, const float *b)
{
    // The product is gathered in r because out may be the same array as a, as it is in the
    // benchmark below. Writing straight into out would overwrite elements of a that later sums
    // still read.
    float r[16];
    for (int c = 0; c < 4; c++)
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            // Element (row, column) sits at column * 4 + row. For c = 1 and row = 2, r[6] =
            // a[2]*b[4] + a[6]*b[5] + a[10]*b[6] + a[14]*b[7].
            for (int k = 0; k < 4; k++)
                sum += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = sum;
        }
    for (int i = 0; i < 16; i++)
        out[i] = r[i];
}

void BM_TrqMat4Mult(benchmark::State &state)
{
    // One call of either lambda makes 256 * 200 = 51,200 products, and the per-product counters
    // divide by the same number.
    constexpr int kMatrices = 256, kRounds = 200;
    std::vector<float> m(size_t(kMatrices) * 16);
    // The values cycle through seven steps from -0.5 to 1.0. As 16 is not a multiple of 7,
    // neighbouring matrices differ.
    for (size_t i = 0; i < m.size(); i++)
        m[i] = float(i % 7) * 0.25f - 0.5f;
    float acc[16];
    trq_mat4_identity(acc);
    // Each product is the input of the next through acc, so the multiplications cannot overlap
    // freely or be dropped as unused.
    auto ours = [&] {
        for (int r = 0; r < kRounds; r++)
            for (int i = 0; i < kMatrices; i++)
                trq_mat4_mult(acc, acc, &m[size_t(i) * 16]);
        benchmark::DoNotOptimize(acc);
    };
    auto peer = [&] {
        for (int r = 0; r < kRounds; r++)
            for (int i = 0; i < kMatrices; i++)
                plain_mult(acc, acc, &m[size_t(i) * 16]);
        benchmark::DoNotOptimize(acc);
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 7);
    const double n = double(kMatrices) * kRounds;
    state.counters["ns_mult"] = 1e9 * t.ours / n;
    state.counters["loop_ns_mult"] = 1e9 * t.peer / n;
    state.counters["x_loop"] = t.ours / t.peer;
}
BENCHMARK(BM_TrqMat4Mult);

// The object header comes first, so one pointer serves as both the object and the Counter.
struct Counter {
    kiv_object ob;
    intptr_t total;
};

// Stays null until registration has succeeded, so a failed counter_class() can be tried again.
kiv_class *g_counter = nullptr;

// Keeping it out of line leaves the peer a real call to compare with. The argument is an integer
// carried in a pointer, not an address.
[[gnu::noinline]] void *counter_bump(Counter *x, void *by)
{
    x->total += reinterpret_cast<intptr_t>(by);
    return nullptr;
}

// Reads g_counter, so objects may be created only after counter_class() has returned true.
void *counter_new()
{
    return trq_object_alloc(g_counter);
}

// Makes and registers the class on the first successful call; later calls return true at once, so
// the name is not registered twice.
bool counter_class()
{
    if (g_counter)
        return true;
    kivtest::ensure_kernel();
    if (trq_init() != 0)
        return false;
    kiv_class *c = trq_class_new("trqbench_counter", reinterpret_cast<kiv_method>(counter_new), nullptr,
                                 sizeof(Counter), KIV_A_CANT, 0);
    if (!c)
        return false;
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(counter_bump), "bump", KIV_A_CANT, 0);
    if (trq_class_register(c) != 0)
        return false;
    g_counter = c;
    return true;
}

void BM_TrqMethodDispatch(benchmark::State &state)
{
    if (!counter_class()) {
        state.SkipWithError("the class could not be made");
        return;
    }
    auto *x = static_cast<Counter *>(trq_object_new_imp(gensym("trqbench_counter"), 0));
    if (!x) {
        state.SkipWithError("no object");
        return;
    }
    kiv_symbol *bump = gensym("bump");
    constexpr int kCalls = 20000;
    void *(*volatile direct)(Counter *, void *) = counter_bump; // (kept out of the optimiser's reach)
    auto ours = [&] {
        // Each call adds 1, so a run raises total by 20,000. Both lambdas bump the same object and
        // do the same work apart from how the method is reached.
        for (int i = 0; i < kCalls; i++)
            trq_object_method_imp(x, bump, 1, reinterpret_cast<void *>(intptr_t(1)));
        benchmark::DoNotOptimize(x->total);
    };
    auto peer = [&] {
        for (int i = 0; i < kCalls; i++)
            direct(x, reinterpret_cast<void *>(intptr_t(1)));
        benchmark::DoNotOptimize(x->total);
    };
    for (auto _ : state)
        ours();
    const kivbench::PeerTimes t = kivbench::alternate(ours, peer, 7);
    // Seconds per run become nanoseconds per call: a run of 0.001 s over 20,000 calls gives 50.
    state.counters["ns_call"] = 1e9 * t.ours / kCalls;
    state.counters["direct_ns_call"] = 1e9 * t.peer / kCalls;
    state.counters["x_direct"] = t.ours / t.peer;
    trq_object_free(x);
}
BENCHMARK(BM_TrqMethodDispatch);

} // namespace
