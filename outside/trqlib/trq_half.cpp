// 16-bit floats: the table of their values.
#include "trq_internal.h"

#include <cmath>
#include <mutex>

namespace {

float g_half[65536];

// 0x3C00 has exp 15 and man 0, so it gives 1024 x 2^-10 = 1.
float half_value(unsigned h)
{
    const unsigned sign = h >> 15, exp = (h >> 10) & 31, man = h & 1023;
    float v;
    // Zero and subnormals carry no hidden leading bit, so h = 1 gives 2^-24.
    if (exp == 0)
        v = std::ldexp(float(man), -24);
    else if (exp == 31)
        v = man ? NAN : INFINITY;
    else
        v = std::ldexp(float(man | 1024), int(exp) - 25);
    return sign ? -v : v;
}

} // namespace

extern "C" {

TRQ_EXPORT trq_err trq_half_init(void)
{
    static std::once_flag once;
    // A concurrent caller waits here until the table is full, so the lookup that follows reads
    // finished values.
    std::call_once(once, [] {
        for (unsigned h = 0; h < 65536; h++)
            g_half[h] = half_value(h);
    });
    return 0;
}

TRQ_EXPORT float trq_half_to_float(unsigned short h)
{
    trq_half_init();
    return g_half[h];
}

} // extern "C"
