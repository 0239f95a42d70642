// Patchers for tests: made like any document's patcher, optionally inside
// another one (the parent is the patcher being built while it is made).
#pragma once

#include <kiv/kiv_callforms.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "patcher/patcher_private.h"

namespace kivtest {

inline void *new_patcher(void *parent = nullptr)
{
    kiv_symbol *building = gensym("#P");
    kiv_object *saved = building->thing;
    building->thing = static_cast<kiv_object *>(parent);
    void *p = object_new_typed_byname(gensym("nobox"), gensym("jpatcher"), 0, nullptr, 0);
    building->thing = saved;
    return p;
}

// The stack guard's silence of a patcher.
inline bool outlets_disabled(void *p)
{
    unsigned char *b = jpatcher_outletsdisabled(p);
    return b && *b;
}

} // namespace kivtest
