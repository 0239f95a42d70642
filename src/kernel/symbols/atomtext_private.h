// Kernel-internal forms of the atom text and format layer.
#pragma once

#include <kiv/kiv_atomtext.h>

#include <cstdarg>
#include <string>

// atom_setformat with a va_list.
kiv_err atom_vsetformat(kiv_atom_long *ac, kiv_atom **av, const char *fmt, va_list ap);
// The 32-bit conversions of the format builders (as the other array conversions).
kiv_err atom_getint32_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, kiv_int32 *vals);
kiv_err atom_setint32_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, const kiv_int32 *vals);
// One atom's text as atom_gettext writes it, added to out.
void atom_text_append(std::string &out, const kiv_atom &a, kiv_atom_long flags);
