// Test hooks of the named relays, and the grab through a relay.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_through.h>

#include "kernel/builtin.h"

// Makes the next n value-list allocations fail, as when memory runs out.
extern "C" KIV_EXPORT void through_failvaluealloc(int n);
