// Calling a method with converted atoms in its natural argument form:
// integers, symbols and objects as words, floats as doubles.
#pragma once

#include <kiv/kiv_typedcall.h>
#include <kiv/kiv_types.h>

// One hexadecimal digit per argument, the first in the lowest digit: 2 for a
// float atom, 1 for every other atom.
kiv_uint32 typedcall_pattern(kiv_atom_long count, const kiv_atom *av);
// True for the 34 supported patterns (every word/float mix of one to four
// arguments, all-word lists of five to eight).
bool typedcall_supported(kiv_uint32 pattern);

KIV_BEGIN_DECLS

// The same calls through libffi with the exact prototype of the pattern: the
// portable path, and the reference the register shapes are checked against.
KIV_EXPORT void *typedcall_object_ffi(kiv_method fn, void *x, kiv_symbol *s, kiv_atom_long count,
                                      const kiv_atom *av);
KIV_EXPORT void *typedcall_new_ffi(kiv_method fn, kiv_symbol *s, kiv_atom_long count,
                                   const kiv_atom *av);

KIV_END_DECLS
