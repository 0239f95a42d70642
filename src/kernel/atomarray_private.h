// Kernel-internal ways of making atom arrays.
#pragma once

#include <kiv/kiv_atomarray.h>

#include "kernel/object_maker.h"

// A new atom array holding a copy of the atoms, kept in the array's own
// block, that frees the objects of its object atoms (made through maker when
// given); null when none can be made.
kiv_atomarray *kiv_atomarray_make_owned(kiv_atom_long ac, const kiv_atom *av, kiv_object_maker *maker = nullptr);
