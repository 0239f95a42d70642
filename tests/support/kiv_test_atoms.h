// Atom builders for test tables.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>

namespace kivtest {

inline kiv_atom atom_long(kiv_atom_long v)
{
    kiv_atom a{};
    atom_setlong(&a, v);
    return a;
}

inline kiv_atom atom_float(double v)
{
    kiv_atom a{};
    atom_setfloat(&a, v);
    return a;
}

inline kiv_atom atom_sym(const char *t)
{
    kiv_atom a{};
    atom_setsym(&a, gensym(t));
    return a;
}

inline kiv_atom atom_obj(void *o)
{
    kiv_atom a{};
    atom_setobj(&a, o);
    return a;
}

} // namespace kivtest
