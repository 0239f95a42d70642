// The kernel's pseudo-random generator: the minimal-standard multiplicative
// generator (16807 mod 2^31-1, Schrage's method) behind a 32-entry shuffle
// table. The shuffle index comes from the last value drawn.
#include <kiv/kiv_legacy.h>

#include <cstdint>
#include <mutex>

namespace {

constexpr kiv_int32 kMul = 16807, kMod = 2147483647, kQuo = 127773, kRem = 2836;

inline void step(kiv_int32 &seed)
{
    kiv_int32 k = seed / kQuo;
    seed = kMul * (seed - k * kQuo) - kRem * k;
    if (seed < 0)
        seed += kMod;
}

struct KernelGenerator {
    std::mutex lock;
    kiv_int32 seed = 1;
    kiv_int32 table[32] = {};
    kiv_int32 last = 0;
};

KernelGenerator &kernel_generator()
{
    static KernelGenerator g;
    return g;
}

} // namespace

extern "C" KIV_EXPORT void random_shuffled_next_r(kiv_int32 *seed, kiv_int32 *table, kiv_int32 *last)
{
    if (!seed || !table || !last)
        return;
    if (*seed <= 0 || *last == 0) {
        if (*seed == 0)
            *seed = 1;
        else if (*seed < 0)
            *seed = kiv_int32(0u - uint32_t(*seed)); // the lowest value stays as it is
        for (int j = 39; j >= 0; j--) {
            step(*seed);
            if (j < 32)
                table[j] = *seed;
        }
        *last = table[0];
    }
    step(*seed);
    int index = int(*last / 67108864);
    kiv_int32 result = table[index];
    table[index] = *seed;
    *last = result;
}

extern "C" KIV_EXPORT kiv_int32 random_shuffled_next(void)
{
    KernelGenerator &g = kernel_generator();
    std::lock_guard<std::mutex> guard(g.lock);
    random_shuffled_next_r(&g.seed, g.table, &g.last);
    return g.last;
}

extern "C" KIV_EXPORT void random_shuffled_seed(kiv_int32 seed)
{
    KernelGenerator &g = kernel_generator();
    std::lock_guard<std::mutex> guard(g.lock);
    g.seed = seed;
    g.last = 0;
}
