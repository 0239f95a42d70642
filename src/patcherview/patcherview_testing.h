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

// ---- the editing surface, driven with plain values ----

typedef struct kiv_surface_test kiv_surface_test;

// An editing surface of width x height on the patcher, through a stand-in
// view (attributes "locked", "presentation", "grid", "ismappingenabled",
// "zoomfactor"; it hands the patcher's box and cord notices to the surface
// and answers the layer and context messages). Every box and cord gets its
// component.
KIV_EXPORT kiv_surface_test *kiv_surface_test_new(void *patcher, int width, int height, int locked,
                                                  int presentation);
KIV_EXPORT void kiv_surface_test_free(kiv_surface_test *t);
KIV_EXPORT void *kiv_surface_test_view(kiv_surface_test *t);
// The name of the i-th child of the canvas (bottom first), or NULL.
KIV_EXPORT const char *kiv_surface_test_layer(kiv_surface_test *t, int i);
// The name of the i-th listener in the order it hears events, or NULL.
KIV_EXPORT const char *kiv_surface_test_listener(kiv_surface_test *t, int i);
// The canvas's bounds in the content component, the content's size, the
// view position and the viewport's visible size.
KIV_EXPORT void kiv_surface_test_canvas(kiv_surface_test *t, int *x, int *y, int *w, int *h);
KIV_EXPORT void kiv_surface_test_content(kiv_surface_test *t, int *w, int *h);
KIV_EXPORT void kiv_surface_test_view_position(kiv_surface_test *t, int *x, int *y);
KIV_EXPORT void kiv_surface_test_set_view_position(kiv_surface_test *t, int x, int y);
KIV_EXPORT void kiv_surface_test_visible_size(kiv_surface_test *t, int *w, int *h);
// A patcher point in the content component's pixels, and one on the canvas.
KIV_EXPORT void kiv_surface_test_patcher_to_content(kiv_surface_test *t, double x, double y, int *ox, int *oy);
KIV_EXPORT void kiv_surface_test_patcher_to_canvas(kiv_surface_test *t, double x, double y, int *ox, int *oy);
// A point in the surface's own pixels in patcher coordinates.
KIV_EXPORT void kiv_surface_test_local_to_patcher(kiv_surface_test *t, int x, int y, double *px, double *py);
// The box's component: 0 none, 1 in the foreground layer, 2 in the
// background layer; its bounds on the canvas, its index in its layer
// (bottom first) and whether it is visible.
KIV_EXPORT int kiv_surface_test_box(kiv_surface_test *t, void *box, int *x, int *y, int *w, int *h, int *index,
                                    int *visible);
// The cord's component: 0 none, 1 there; whether it is visible.
KIV_EXPORT int kiv_surface_test_cord(kiv_surface_test *t, void *cord, int *visible);
KIV_EXPORT int kiv_surface_test_box_count(kiv_surface_test *t);
KIV_EXPORT int kiv_surface_test_cord_count(kiv_surface_test *t);
// Times cord components were refreshed; times the content bounds ran.
KIV_EXPORT long kiv_surface_test_cord_refreshes(kiv_surface_test *t);
KIV_EXPORT long kiv_surface_test_bounds_updates(kiv_surface_test *t);
KIV_EXPORT void kiv_surface_test_update_bounds(kiv_surface_test *t);
// Whether the deferred content-bounds update is waiting to run.
KIV_EXPORT int kiv_surface_test_bounds_pending(kiv_surface_test *t);
KIV_EXPORT double kiv_surface_test_zoom(kiv_surface_test *t);
// 0, or an error when the zoom is refused.
KIV_EXPORT int kiv_surface_test_set_zoom(kiv_surface_test *t, double zoom);
// Replaces the box selection (object atoms or ids); the count selected.
KIV_EXPORT int kiv_surface_test_select_boxes(kiv_surface_test *t, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT int kiv_surface_test_select_lines(kiv_surface_test *t, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT int kiv_surface_test_add_boxes(kiv_surface_test *t, kiv_atom_long ac, kiv_atom *av);
// Whether the box's component reads as selected.
KIV_EXPORT int kiv_surface_test_box_selected(kiv_surface_test *t, void *box);
// The box becomes the hovered one (NULL: none); whether anything is hovered.
KIV_EXPORT void kiv_surface_test_hover(kiv_surface_test *t, void *box);
KIV_EXPORT int kiv_surface_test_hovered(kiv_surface_test *t);
// A press on the box at a canvas point with modifiers, that moves the box
// and (when asked) opens an undo transaction.
KIV_EXPORT void kiv_surface_test_press(kiv_surface_test *t, void *box, int x, int y, int transaction);
// The press: whether one is tracked, whether its transaction is open,
// text edits started, "enddrag" notices, whether a move runs.
KIV_EXPORT void kiv_surface_test_press_state(kiv_surface_test *t, int *active, int *transaction, long *edits,
                                             long *enddrags, int *moving);
// Cords whose loose end follows the mouse: adds one; the count.
KIV_EXPORT void kiv_surface_test_drag_cord(kiv_surface_test *t, void *cord);
KIV_EXPORT int kiv_surface_test_dragged_cords(kiv_surface_test *t);
// The whole surface painted into a new image of its size; the grid marks
// (dots or lines) of that paint.
KIV_EXPORT kiv_graphics_test_image *kiv_surface_test_paint(kiv_surface_test *t, long *gridmarks);
// Paints the surface into an image (the top-left part of its size).
KIV_EXPORT void kiv_surface_test_paint_into(kiv_surface_test *t, kiv_graphics_test_image *img);
// Drops the cord layer's cache (a cold paint); how often it drew.
KIV_EXPORT void kiv_surface_test_cord_cache_reset(kiv_surface_test *t);
KIV_EXPORT long kiv_surface_test_cord_cache_redraws(kiv_surface_test *t);
// One layer alone (0 background, 1 foreground, 2 cords), as much of it as
// the surface shows, painted into a new clear image of the surface's size:
// by the layer's own painter, or by the toolkit's (toolkit 1). With
// cover >= 0 a component that claims to be opaque sits in the layer at that
// child index for the paint, over part of that child and the one before it;
// it paints its upper half red and leaves the rest, so that what it hides
// shows as a hole.
// The box's component painted through its image cache (the toolkit's own
// buffered image with standard 1) at the given alpha, over a gradient that
// fills a new image of the component's size; NULL for a box without a
// component or without an image buffer.
KIV_EXPORT kiv_graphics_test_image *kiv_surface_test_paint_box_image(kiv_surface_test *t, void *box, int standard,
                                                                     double alpha);
KIV_EXPORT kiv_graphics_test_image *kiv_surface_test_paint_layer(kiv_surface_test *t, int layer, int toolkit,
                                                                 int cover);
// An animated scroll to (x, y) over ms, run to its end with real waits of
// the timer's interval: the steps it took and where it ended.
KIV_EXPORT void kiv_surface_test_scroll(kiv_surface_test *t, int x, int y, int ms, int *steps, int *endx, int *endy);
// The view's fade time of components that come and go.
KIV_EXPORT void kiv_surface_test_set_fadetime(int ms);
// The patcher look-and-feel's scroll-bar width and fade delay.
KIV_EXPORT void kiv_surface_test_scrollbars(int *width, int *fade);
// The pointer position the surface sees (a fake; reset restores the mouse).
KIV_EXPORT void kiv_surface_test_set_pointer(int x, int y);
KIV_EXPORT void kiv_surface_test_reset_pointer(void);
// The surface's screen point of a patcher point (no window: the top level
// is the surface).
KIV_EXPORT void kiv_surface_test_patcher_to_screen(kiv_surface_test *t, double x, double y, int *sx, int *sy);
KIV_EXPORT int kiv_surface_test_tooltip(kiv_surface_test *t, char *out, int size);
// The box's clue as the desktop overlays got it: 1 when one was shown, its
// headline (and whether the headline shows) and its text.
KIV_EXPORT int kiv_surface_test_clue(kiv_surface_test *t, void *box, int *headlineShown, char *headline, char *text,
                                     int size);
// The benchmark peers: rectangles set with setTransform on as many plain
// components, and one plain union of rectangles.
KIV_EXPORT double kiv_surface_test_plain_transforms(int count, double zoom);
KIV_EXPORT void kiv_surface_test_plain_union(const kiv_rect *r, int n, kiv_rect *out);
// A plain toolkit selected-item set over count plain components: each call
// makes the selection exactly the items [first, first + n).
KIV_EXPORT void kiv_surface_test_plain_selection(int count, int first, int n);
}

