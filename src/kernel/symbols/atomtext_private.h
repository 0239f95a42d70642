// Kernel-internal forms of the atom text and format layer.
#pragma once

#include <kiv/kiv_atomtext.h>

#include "kernel/builtin.h"

#include <cstdarg>
#include <string>

// The 32-bit conversions of the format builders (as the other array conversions).
kiv_err atom_getint32_array(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long count, kiv_int32 *vals);
kiv_err atom_setint32_array(kiv_atom_long ac, kiv_atom *av, kiv_atom_long count, const kiv_int32 *vals);
