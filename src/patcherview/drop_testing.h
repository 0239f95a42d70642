// Test entry points of drops on the surface (beside patcherview_testing.h):
// component, file and text drags at patcher points, the drop position's
// adjustment, the re-ask timer, and the drag-over badges.
#pragma once

#include <kiv/kiv_types.h>

#include "patcherview/patcherview_testing.h"

extern "C" {

// The object told about drags on the surface, in place of its patcher.
KIV_EXPORT void kiv_drop_test_target(kiv_surface_test *t, void *object);
// A drag at a patcher point of the surface: what 0 asks whether it is of
// interest (its answer), 1 enters, 2 moves, 3 drops, 4 leaves. Files (count
// names), text, or the drag state's own description (component drag).
KIV_EXPORT int kiv_drop_test_files(kiv_surface_test *t, const char *const *names, int count, int what, double x,
                                   double y);
KIV_EXPORT int kiv_drop_test_text(kiv_surface_test *t, const char *text, int what, double x, double y);
KIV_EXPORT int kiv_drop_test_item(kiv_surface_test *t, const char *description, int what, double x, double y);
// The drop position a component drag at a patcher point lands at (patcher
// coordinates in out) and the drop guides shown (bit 0 x, bit 1 y).
KIV_EXPORT int kiv_drop_test_adjust(kiv_surface_test *t, const char *description, double x, double y, double *out);
// Whether the re-ask timer runs; one tick of it; the "dragmove"s sent.
KIV_EXPORT int kiv_drop_test_timer_running(kiv_surface_test *t);
KIV_EXPORT void kiv_drop_test_timer_tick(kiv_surface_test *t);
KIV_EXPORT long kiv_drop_test_moves_sent(kiv_surface_test *t);
// Whether the box has a drag-over badge; how many badges there are.
KIV_EXPORT int kiv_drop_test_badge(kiv_surface_test *t, void *box);
KIV_EXPORT int kiv_drop_test_badges(kiv_surface_test *t);

// ---- on a display ----

// The object told about drags on the surface of a view, in place of its patcher.
KIV_EXPORT void kiv_drop_view_target(void *view, void *object);
// A patcher point of a view's surface on the screen.
KIV_EXPORT void kiv_drop_view_screen(void *view, double x, double y, int *sx, int *sy);
// The highlighted inlet of a box's component in a view's surface (-1 none).
KIV_EXPORT int kiv_drop_view_inlet(void *view, void *box);
// A second drag source: a window at (x, y) whose 100 x 60 part starts a drag
// of a palette-like item (name "toggle", role "palette") once the mouse
// pressed in it has moved 5 pixels. NULL without a display.
typedef struct kiv_drag_source_window kiv_drag_source_window;
KIV_EXPORT kiv_drag_source_window *kiv_drag_source_window_new(int x, int y);
KIV_EXPORT void kiv_drag_source_window_free(kiv_drag_source_window *w);
KIV_EXPORT int kiv_drag_source_window_showing(kiv_drag_source_window *w);
// 1 while the drag it started runs.
KIV_EXPORT int kiv_drag_source_window_dragging(kiv_drag_source_window *w);
}
