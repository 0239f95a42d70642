// Text preferences inside the program: reading a file through a line filter,
// and writing a buffer without freeing it.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

struct kiv_binbuf;

// Takes each line of the file instead of sending it; ended is 0 for a last
// line without its semicolon.
typedef void (*kiv_textprefs_line)(kiv_atom_long ac, kiv_atom *av, int ended);

KIV_BEGIN_DECLS
// As textpreferences_read, each line going to fn (sent as a message when fn is null).
KIV_EXPORT kiv_err textpreferences_readwith(const char *filename, short path, short flags, kiv_textprefs_line fn);
// Writes the buffer as text into the folder, replacing the file only once
// written whole: 0, or the error (posted).
KIV_EXPORT kiv_err textpreferences_write(struct kiv_binbuf *b, const char *filename, short path);
KIV_END_DECLS
