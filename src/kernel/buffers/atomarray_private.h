// Kernel-internal ways of making and reading atom arrays.
#pragma once

#include <kiv/kiv_atomarray.h>

#include "kernel/objects/object_maker.h"

struct kiv_atomarray {
    kiv_object ob;
    kiv_uint32 ac;
    kiv_atom *av;
    kiv_uint32 flags;
    kiv_uint32 capacity; // atoms the block holds; appends grow it geometrically
};

// A new atom array holding a copy of the atoms, kept in the array's own
// block, that frees the objects of its object atoms (made through maker when
// given); null when none can be made.
kiv_atomarray *kiv_atomarray_make_owned(kiv_atom_long ac, const kiv_atom *av, kiv_object_maker *maker = nullptr);

// The class "atomarray" (null when it cannot be made).
kiv_class *kiv_atomarray_class();
