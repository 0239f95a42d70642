// The MIDI distributor of the scheduler's pass, and the MIDI turn the
// scheduler takes through its hook.
#pragma once

#include "objects/midi/midi_private.h"

#include "kernel/hooks.h"

// One step of a pass's MIDI turn: takes one packet from the input queue and
// distributes it at its time; false when none was queued.
bool sched_midi_passone(kiv_scheduler *s, double now);
// The MIDI turn for the scheduler's hook (installed as the port system is made).
const kiv::SchedMidi *sched_midi_turn();

KIV_BEGIN_DECLS
// Hands a packet of length bytes to the MIDI input objects at its time (the
// scheduler's time becomes it; null: the global scheduler), keeping the
// port's running status and system-exclusive state.
KIV_EXPORT void midi_distributepacket(kiv_midiport *port, const unsigned char *bytes, double time, kiv_int32 length,
                                      kiv_scheduler *s);
KIV_END_DECLS
