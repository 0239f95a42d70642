// Test entry points of the patcher view's components: a cord component in a
// stand-in view (zoom, canvas, topmost layer, highlight suppression, the
// handle being dragged), driven and read with plain values only, and the
// companions it asked for.
#pragma once

#include <kiv/kiv_types.h>

#include "graphics/graphics_testing.h"

extern "C" {

typedef struct kiv_patchline_test kiv_patchline_test;

// A cord component in a view of that zoom, placed on the canvas.
KIV_EXPORT kiv_patchline_test *kiv_patchline_test_new(void *cord, double zoom);
KIV_EXPORT void kiv_patchline_test_free(kiv_patchline_test *t);
// The side of the hit square at a zoom.
KIV_EXPORT int kiv_patchline_test_hitside(double zoom);
// The component's bounds on the canvas.
KIV_EXPORT void kiv_patchline_test_bounds(kiv_patchline_test *t, int *x, int *y, int *w, int *h);
// The toolkit's hit test at a point of the component (1 or 0), and the
// segment index it found (-2 when none was stored).
KIV_EXPORT int kiv_patchline_test_hit(kiv_patchline_test *t, int x, int y, long *index);
// A rectangle in canvas pixels (a rubber band).
KIV_EXPORT int kiv_patchline_test_hitrect(kiv_patchline_test *t, int x, int y, int w, int h, long *index);
// Selects or deselects as the view's selection does.
KIV_EXPORT void kiv_patchline_test_select(kiv_patchline_test *t, int selected);
KIV_EXPORT int kiv_patchline_test_handles(kiv_patchline_test *t);
// The view drags handle i (-1: none).
KIV_EXPORT void kiv_patchline_test_drag_handle(kiv_patchline_test *t, int i);
// Whether the dragged handle is still alive and in the list.
KIV_EXPORT int kiv_patchline_test_dragged_alive(kiv_patchline_test *t);
KIV_EXPORT void kiv_patchline_test_mouseover(kiv_patchline_test *t, int flag);
KIV_EXPORT void kiv_patchline_test_updateinfobadge(kiv_patchline_test *t, int force);
KIV_EXPORT void kiv_patchline_test_updatebadge(kiv_patchline_test *t);
// 1 when there is one, 2 when it is also in the view's topmost layer.
KIV_EXPORT int kiv_patchline_test_badge(kiv_patchline_test *t);
KIV_EXPORT int kiv_patchline_test_infobadge(kiv_patchline_test *t);
KIV_EXPORT void kiv_patchline_test_highlight_suppressed(kiv_patchline_test *t, int flag);
KIV_EXPORT void kiv_patchline_test_longest(kiv_patchline_test *t, double *x1, double *y1, double *x2, double *y2);
// The component painted by itself into a new image of its size, over white.
KIV_EXPORT kiv_graphics_test_image *kiv_patchline_test_paint(kiv_patchline_test *t, int *width, int *height);

// The benchmarks' peers: the cords' current outline paths copied as plain
// toolkit paths, built again from their elements, and stroked (width 2)
// into a toolkit image of the given size.
typedef struct kiv_plainpaths kiv_plainpaths;
KIV_EXPORT kiv_plainpaths *kiv_plainpaths_new(void *const *cords, int count, int width, int height);
// Builds every path again: the number of elements.
KIV_EXPORT long kiv_plainpaths_build(kiv_plainpaths *p);
KIV_EXPORT void kiv_plainpaths_stroke(kiv_plainpaths *p);
KIV_EXPORT void kiv_plainpaths_free(kiv_plainpaths *p);

// The zoomable machinery alone: the bounds a rectangle in patcher
// coordinates gets on the canvas at a zoom.
KIV_EXPORT void kiv_zoomable_test_bounds(double zoom, double x, double y, double w, double h, int *bx, int *by,
                                         int *bw, int *bh);
}
