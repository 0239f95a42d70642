// What the atom text readers take for a number, for other kernel code.
#pragma once

#include <kiv/kiv_atom.h>

#include <cstddef>

// True when either reader (with or without exponents) reads the n characters
// of w as a number.
bool readatom_is_number(const char *w, size_t n);
// Every atom of text[0 .. len) in turn, as calls of readatom_flags (legacy:
// readatom_legacy) from the start would read them, each handed to put; false
// when put refuses one. word: the caller's word room (KIV_READATOM_WORDSIZE).
bool readatom_each(char *word, const char *text, kiv_atom_long len, bool legacy,
                   bool (*put)(void *, const kiv_atom &), void *to);
