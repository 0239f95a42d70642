// Float to whole-number conversion of the message-flow layer: truncation
// toward zero, saturating outside the 64-bit range, 0 for NaN.
#pragma once

#include <kiv/kiv_types.h>

#include "kernel/symbols/atom_quick.h"

inline kiv_atom_long flow_trunc(double f)
{
    return kiv_double_to_long_sat(f);
}
