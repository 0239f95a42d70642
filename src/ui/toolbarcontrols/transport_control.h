// The transport control's arithmetic, shared with the tests.
#pragma once

#include <kiv/kiv_types.h>

namespace kiv::toolbar {

// Ticks per beat of a denominator (outside 1..1920 counts as 4).
kiv_atom_long ticksPerBeat(kiv_atom_long denominator);
// The delay in milliseconds from ticks to the next beat boundary at that
// tempo (not above 0 counts as 120); at least 1 ms.
double nextBeatDelay(double ticks, kiv_atom_long denominator, double tempo);
// The beat gaps drawn for a numerator: none below 1, at most 256.
int beatGaps(kiv_atom_long numerator);

} // namespace kiv::toolbar

struct kiv_clock;

namespace kiv::toolbar {
// A transport control object's clock, its time object, and one run of its
// clock task.
kiv_clock *transport_clock(void *x);
void *transport_of(void *x);
void transport_tick(void *x);
} // namespace kiv::toolbar
