// A patcher's view on screen, for the on-screen tests.
#pragma once

#include "../patcherview/new_view.h"
#include "patcherview/patcherview_testing.h"
#include "x11_session.h"

namespace onscreen {

// A patcherview of patcher p, not yet in a window.
inline void *patcher_view(void *p)
{
    return vtest::new_view(p);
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
