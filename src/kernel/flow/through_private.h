// Test hooks of the named relays, and the grab through a relay.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_through.h>

// Makes the next n value-list allocations fail, as when memory runs out.
extern "C" KIV_EXPORT void through_failvaluealloc(int n);

// Sends a message into the receivers of the relay's group for scheduler s
// (the relay's own receivers when it has none), their outlets lent the
// connections of the grabbing outlets from first on, as outlet_grab does.
void *through_grab(kiv_through *x, kiv_scheduler *s, void *first, kiv_symbol *selector, short ac, kiv_atom *av);
