// Typed dispatch in two steps, for kernel callers that keep the entry.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_export.h>

#include "kernel/builtin.h"

// The entry that a typed message s to x reaches (typed wrappers, attribute
// messages, registered-object references and "anything" included), or null.
// With complain set, nothing past the object's own methods and attributes is
// tried. An invalid object posts "typedmess: %s: corrupt object".
kiv_messlist *typedmess_imp(void *x, kiv_symbol *s, int complain);
// Converts the atoms by the entry's codes and calls it; the method's result,
// or null when nothing was called.
void *typedmess_fun(void *x, kiv_messlist *m, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// The new-object dispatch of a constructor entry: the atoms converted by its
// codes and the constructor called without an object argument (a gimme
// constructor gets s, the count and the atoms); the result is also kept as
// the newest object. Works before the new-object receiver is bound.
void *typedmess_new(kiv_messlist *ctor, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// typedmess_new of a constructor entry whose code takes the atoms as they
// come (a gimme): called with s, the count and the atoms, and kept as the
// newest object.
inline void *typedmess_new_gimme(kiv_messlist *ctor, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    using Gimme = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    void *r = reinterpret_cast<Gimme>(ctor->m_fun)(s, av && ac > 0 ? ac : 0, av);
    kernel_set_newest(r);
    return r;
}
// typedmess, with the entry of s kept per class while no method changes
// anywhere (where the class's method list alone decides it); the same calls,
// posts and results (exported for the tests).
KIV_EXPORT void *typedmess_kept(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// fn_of_live's answer, from the entry kept as typedmess_kept keeps it when
// the class's method list has s.
kiv_method fn_kept_live(void *x, kiv_symbol *s);
