// Test hooks of the named relays.
#pragma once

#include <kiv/kiv_export.h>

// Makes the next n value-list allocations fail, as when memory runs out.
extern "C" KIV_EXPORT void through_failvaluealloc(int n);
