// Kernel-internal quick getters: numbers from number atoms, no symbol parsing.
#pragma once

#include <kiv/kiv_types.h>

#include "kernel/builtin.h"

#include <cstdint>

// Turns long and float atoms into C numbers by looking at the type tag alone; a null pointer or an
// atom of another type gives zero.
inline kiv_atom_long kiv_atom_quicklong(const kiv_atom *a)
{
    if (!a)
        return 0;
    if (a->type == KIV_A_LONG)
        return a->w.l;
    // The cast of an out-of-range double is undefined in C++, so a conversion function does this.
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
