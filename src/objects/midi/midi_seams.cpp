// Stand-ins for the MIDI Setup window, until it exists.
#include "objects/midi/midi_seams.h"


extern "C" KIV_EXPORT void midisetup_open_seam(void)
{
}

extern "C" KIV_EXPORT void midisetup_redraw_seam(void)
{
}
