// Helpers the patcher view tests share.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <vector>

namespace vtest {

// An attribute's values as numbers, none when it has no value.
inline std::vector<double> numbers(void *o, const char *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<double> r;
    if (object_attr_getvalueof(o, gensym(name), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            r.push_back(atom_getfloat(av + i));
    sysmem_freeptr(av);
    return r;
}

} // namespace vtest
