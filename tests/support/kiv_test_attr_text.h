// An attribute's value as text, for comparing in tests.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <cstdio>
#include <string>

namespace kivtest {

// Numbers with %g (floats) or as whole numbers, symbols as they are, one
// space between values; "<none>" where the attribute gives no value.
inline std::string attr_text(void *x, const char *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av) != 0)
        return "<none>";
    std::string out;
    for (kiv_atom_long i = 0; i < ac; i++) {
        if (i)
            out += " ";
        char buf[64];
        if (av[i].type == KIV_A_SYM)
            out += av[i].w.s->name;
        else if (av[i].type == KIV_A_FLOAT)
            std::snprintf(buf, sizeof buf, "%g", av[i].w.f), out += buf;
        else
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(av[i].w.l)), out += buf;
    }
    if (av)
        sysmem_freeptr(av);
    return out;
}

} // namespace kivtest
