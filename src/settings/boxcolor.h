// The box colour table inside the program (start values and the message).
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
/* Puts every box colour entry back to its start value. */
KIV_EXPORT void boxcolor_restorestart(void);
/* The "boxcolor" message: entries 1-15 become the 8-bit channels (clamped to
   0-255) times 256; save non-zero then writes the file. Other indices are
   ignored. */
KIV_EXPORT void boxcolor_message(kiv_atom_long index, kiv_atom_long r, kiv_atom_long g, kiv_atom_long b,
                                 kiv_atom_long save);
KIV_END_DECLS
