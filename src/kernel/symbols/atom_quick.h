// Kernel-internal quick getters: numbers from number atoms, no symbol parsing.
#pragma once

#include <kiv/kiv_types.h>

#include <cstdint>

// Truncates toward zero, saturating at the 64-bit range; NaN gives 0.
inline kiv_atom_long kiv_double_to_long_sat(double f)
{
    if (f != f)
        return 0;
    if (f >= 9223372036854775808.0)
        return INT64_MAX;
    if (f < -9223372036854775808.0)
        return INT64_MIN;
    return static_cast<kiv_atom_long>(f);
}

inline kiv_atom_long kiv_atom_quicklong(const kiv_atom *a)
{
    if (!a)
        return 0;
    if (a->type == KIV_A_LONG)
        return a->w.l;
    if (a->type == KIV_A_FLOAT)
        return kiv_double_to_long_sat(a->w.f);
    return 0;
}

inline double kiv_atom_quickfloat(const kiv_atom *a)
{
    if (!a)
        return 0.0;
    if (a->type == KIV_A_FLOAT)
        return a->w.f;
    if (a->type == KIV_A_LONG)
        return static_cast<double>(a->w.l);
    return 0.0;
}
