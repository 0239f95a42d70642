// The numbers of an answered atom array, for the sketch tests.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_object.h>

#include <vector>

namespace cycletest {

// The values of the atom array rv holds, which is freed; none if it holds none.
inline std::vector<float> floats_of(const kiv_atom &rv)
{
    std::vector<float> out;
    auto *array = static_cast<kiv_atomarray *>(atom_getobj(&rv));
    if (!array)
        return out;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(array, &ac, &av);
    for (kiv_atom_long i = 0; i < ac; i++)
        out.push_back(float(atom_getfloat(av + i)));
    object_free(array);
    return out;
}

} // namespace cycletest
