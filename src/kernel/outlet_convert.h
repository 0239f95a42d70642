// Float to whole-number conversion of the message-flow layer: truncation
// toward zero, saturating outside the 64-bit range, 0 for NaN.
#pragma once

#include <kiv/kiv_types.h>

#include <cstdint>

inline kiv_atom_long flow_trunc(double f)
{
    if (f != f)
        return 0;
    if (f >= 9223372036854775807.0)
        return INT64_MAX;
    if (f <= -9223372036854775808.0)
        return INT64_MIN;
    return kiv_atom_long(f);
}
