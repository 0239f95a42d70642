// The "getvalueof" and "setvalueof" bodies of toy parameter owners: a value
// of one float, or of a list of atoms.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>
#include <vector>

namespace kivtest {

// Answers v as one float atom, in the caller's room when it has one.
inline void *answer_float(double v, kiv_atom_long *ac, kiv_atom **av)
{
    if (!*av || *ac < 1)
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
    *ac = 1;
    atom_setfloat(*av, v);
    return nullptr;
}

// Sets v from the first atom, if there is one.
inline void *take_float(double &v, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0)
        v = atom_getfloat(av);
    return nullptr;
}

// Answers a copy of the atoms in a new list (none for an empty value).
inline void *answer_atoms(const std::vector<kiv_atom> &value, kiv_atom_long *ac, kiv_atom **av)
{
    const size_t n = value.size();
    *ac = kiv_atom_long(n);
    *av = n ? static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom) * n)) : nullptr;
    if (n)
        std::memcpy(*av, value.data(), sizeof(kiv_atom) * n);
    return nullptr;
}

// A parameter owner whose value is one float, and its two value methods.
struct FloatOwner {
    kiv_object ob;
    void *obex;
    double value;
};

inline void *floatowner_getvalueof(FloatOwner *x, kiv_atom_long *ac, kiv_atom **av)
{
    return answer_float(x->value, ac, av);
}

inline void *floatowner_setvalueof(FloatOwner *x, kiv_atom_long ac, kiv_atom *av)
{
    return take_float(x->value, ac, av);
}

} // namespace kivtest
