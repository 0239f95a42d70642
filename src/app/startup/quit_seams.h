// The window layer's "closeall" until the window class brings its own: every
// changed top-level document is asked about.
#pragma once

#include <kiv/kiv_export.h>

KIV_BEGIN_DECLS
// Asks about every changed top-level patcher (save, don't save, cancel);
// non-zero when the person cancelled or a save failed, 0 to go on quitting.
KIV_EXPORT int quit_closeall_seam(void);
KIV_END_DECLS
