// A patcher view made the way the view tests make theirs.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

namespace vtest {

// A patcherview of patcher, with owner as its owner, else none.
inline void *new_view(void *patcher, void *owner = nullptr)
{
    kiv_atom a[2];
    atom_setobj(&a[0], patcher);
    if (owner)
        atom_setobj(&a[1], owner);
    else
        atom_setsym(&a[1], gensym(""));
    return object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a);
}

} // namespace vtest
