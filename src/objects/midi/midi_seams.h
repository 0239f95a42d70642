// Calls of the MIDI system into parts that are not built yet: the MIDI Setup
// window and its menus. Each does the least that keeps the MIDI system whole
// until its part replaces it.
#pragma once

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// The MIDI Setup window: opening it, and redrawing it when open.
KIV_EXPORT void midisetup_open_seam(void);
KIV_EXPORT void midisetup_redraw_seam(void);
// The port pop-up menu of a MIDI object at the mouse: the chosen item, or -1
// (no menus without windows).
KIV_EXPORT kiv_int32 midi_portpopup_seam(void *x, kiv_symbol **items, kiv_int32 count, kiv_int32 checked);
KIV_END_DECLS
