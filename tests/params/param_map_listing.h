// The stored records of a parameter map as strings, for the map tests.
#pragma once

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_parametermap.h>

#include "params/param_map.h"

#include <string>
#include <vector>

// "type:source>parameter" of every stored record, in order; "source>parameter"
// when not typed.
inline std::vector<std::string> param_map_listing(void *p, bool typed = true)
{
    std::vector<std::string> v;
    kiv_linklist *l = parameter_map_listentries(p, gensym("all"));
    for (kiv_atom_long i = 0, n = l ? linklist_getsize(l) : 0; i < n; i++) {
        auto *e = static_cast<kiv::params::MapEntry *>(linklist_getindex(l, kiv_int32(i)));
        v.push_back((typed ? std::string(e->srctype->name) + ":" : std::string()) + e->srcname->name + ">" +
                    e->dstname->name);
    }
    if (l)
        freeobject(l);
    return v;
}
