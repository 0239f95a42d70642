// Calls of the About box into parts that are not built yet: the patcher
// shown in a window of its own.
#pragma once

#include <kiv/kiv_export.h>

KIV_BEGIN_DECLS
// Shows the About patcher in its window, the window's owner the About
// object (the patcher's "vis", its first view's "owner"). Until patchers
// have windows the patcher is only told "vis".
KIV_EXPORT void about_window_seam(void *patcher, void *about);
KIV_END_DECLS
