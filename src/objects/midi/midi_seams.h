// Calls of the MIDI system into parts that are not built yet: the MIDI Setup
// window. Each does the least that keeps the MIDI system whole
// until its part replaces it.
#pragma once

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// The MIDI Setup window: opening it, and redrawing it when open.
KIV_EXPORT void midisetup_open_seam(void);
KIV_EXPORT void midisetup_redraw_seam(void);
KIV_END_DECLS
