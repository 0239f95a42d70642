// The MIDI distributor of the scheduler's pass.
#pragma once

#include "objects/midi/midi_private.h"

KIV_BEGIN_DECLS
// Hands a packet of length bytes to the MIDI input objects at its time (the
// scheduler's time becomes it; null: the global scheduler), keeping the
// port's running status and system-exclusive state.
KIV_EXPORT void midi_distributepacket(kiv_midiport *port, const unsigned char *bytes, double time, kiv_int32 length,
                                      kiv_scheduler *s);
KIV_END_DECLS
