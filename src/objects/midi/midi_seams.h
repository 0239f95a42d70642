// Calls of the MIDI system into parts that are not built yet: the text
// preferences and their settings folder, and the MIDI Setup window. Each
// does the least that keeps the MIDI system whole until its part replaces it.
#pragma once

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// The settings folder of the text preferences (made when missing): 0 and its
// path id, non-zero when it cannot be had.
KIV_EXPORT kiv_err midiprefs_folder_seam(short *path);
// Reads a text preferences file of the settings folder and runs each line as
// a message to the object its first word names: 0, -1 when it cannot be read.
KIV_EXPORT kiv_err midiprefs_read_seam(const char *name);
// Writes the lines as a text preferences file in the settings folder (a
// temporary file renamed over the old one): 0, or non-zero with the old file kept.
KIV_EXPORT kiv_err midiprefs_write_seam(kiv_binbuf *b, const char *name);
// The MIDI Setup window: opening it, and redrawing it when open.
KIV_EXPORT void midisetup_open_seam(void);
KIV_EXPORT void midisetup_redraw_seam(void);
// The port pop-up menu of a MIDI object at the mouse: the chosen item, or -1
// (no menus without windows).
KIV_EXPORT kiv_int32 midi_portpopup_seam(void *x, kiv_symbol **items, kiv_int32 count, kiv_int32 checked);
KIV_END_DECLS
