// Test entry points of the magnifier, in plain values only.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// The lens's bounds on the screen, its circle's and its tab's bounds, and
// the settings button's, each as x, y, w, h (16 numbers).
KIV_EXPORT void kiv_magnifier_test_geometry(void *magnifier, double *out);
// The lens's hit test at a point of it.
KIV_EXPORT int kiv_magnifier_test_hit(void *magnifier, int x, int y);
// Magnifies a view's patcher component at a screen point, as if the pointer
// had found it there.
KIV_EXPORT void kiv_magnifier_test_magnify(void *magnifier, void *view, int x, int y);
// The floating and the source view (null: none), floating views made so far,
// whether shown, and the mode (set when mode is 1 to 3).
KIV_EXPORT void *kiv_magnifier_test_floating(void *magnifier);
KIV_EXPORT void *kiv_magnifier_test_source(void *magnifier);
KIV_EXPORT long kiv_magnifier_test_rebuilds(void *magnifier);
KIV_EXPORT int kiv_magnifier_test_shown(void *magnifier);
KIV_EXPORT int kiv_magnifier_test_mode(void *magnifier, int mode);
// A pointer move over the desktop at a screen point, with Alt held or not.
KIV_EXPORT void kiv_magnifier_test_pointer(void *magnifier, int x, int y, int alt);
// A drag of the lens by (dx, dy) from its middle.
KIV_EXPORT void kiv_magnifier_test_drag(void *magnifier, int dx, int dy);
// A view's patcher component put on the desktop as a window of its own at a
// screen point (its native window, 0 without one), and taken off again.
KIV_EXPORT unsigned long kiv_magnifier_test_show_view(void *view, int x, int y);
KIV_EXPORT void kiv_magnifier_test_hide_view(void *view);
// The lens's native window, or 0.
KIV_EXPORT unsigned long kiv_magnifier_test_window(void *magnifier);
KIV_END_DECLS
