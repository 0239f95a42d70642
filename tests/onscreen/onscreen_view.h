// A patcher's view on screen, for the on-screen tests.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "patcherview/patcherview_testing.h"
#include "x11_session.h"

namespace onscreen {

// A patcherview of patcher p, not yet in a window.
inline void *patcher_view(void *p)
{
    kiv_atom a[2];
    atom_setobj(&a[0], p);
    atom_setsym(&a[1], gensym(""));
    return object_new_typed(gensym("nobox"), gensym("patcherview"), 2, a);
}

// Waits for window w to be mapped and viewable; false if it never is.
inline bool shown(kiv_surface_window *w)
{
    return xsession::run_until([w] {
        const unsigned long x = kiv_surface_window_xwindow(w);
        return x && xsession::viewable(x);
    });
}

} // namespace onscreen
