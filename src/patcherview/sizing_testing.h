// Test entry points of snapping on an editing surface: the snap switches,
// the sizing listener's guides, texts and bubble, and keyboard moves.
#pragma once

#include <kiv/kiv_types.h>

#include "patcherview/patcherview_testing.h"

extern "C" {

// The surface's snap switches now, with moving set as given.
KIV_EXPORT void kiv_sizing_test_snap(kiv_surface_test *t, int moving, int *grid, int *objects);
// Makes the box's component the surface's hover target (NULL: none).
KIV_EXPORT void kiv_sizing_test_hover(kiv_surface_test *t, void *box);
// A move of the selection by the keys: 0 begin, 1 a step by (dx, dy) from
// the start, 2 end.
KIV_EXPORT void kiv_sizing_test_key_move(kiv_surface_test *t, int what, double dx, double dy);
// The window-size guide drag: 0 begin (start size sw x sh, the edges
// dragged), 1 a step, 2 end.
KIV_EXPORT void kiv_sizing_test_window_guide(kiv_surface_test *t, int what, int right, int bottom, int device,
                                             double sw, double sh);
// The last layout text; its length.
KIV_EXPORT int kiv_sizing_test_text(kiv_surface_test *t, char *out, int size);
// The guides shown: bit 1 the x guide, 2 the y guide; each one's x1, y1,
// x2, y2 into out[0..3] and out[4..7] (out may be NULL).
KIV_EXPORT int kiv_sizing_test_guides(kiv_surface_test *t, double *out);
// The guide timer's interval while it runs, else 0; fire 1 runs it once.
KIV_EXPORT int kiv_sizing_test_guide_timer(kiv_surface_test *t, int fire);
// The layout bubble's text while it lives: 1, else 0.
KIV_EXPORT int kiv_sizing_test_bubble(kiv_surface_test *t, char *out, int size);
// Records the desktop overlays from now on (on 1; off 0 puts the real ones
// back): layout bubbles are made off the desktop.
KIV_EXPORT void kiv_sizing_test_record_overlays(int on);
// The record, one line per call: "clue <headline>|<text>" or "bubble".
// Cleared by each read; its length.
KIV_EXPORT int kiv_sizing_test_overlay_log(char *out, int size);
// The painted colour of an alignment guide (packed ARGB).
KIV_EXPORT unsigned int kiv_sizing_test_guide_colour(void);
}

extern "C" {

// ---- the scaling overlay and the sizing squares ----

typedef struct kiv_scaling_test kiv_scaling_test;
// A scaling overlay of that mode on the surface's selection (or on the
// boxes given), until freed.
KIV_EXPORT kiv_scaling_test *kiv_scaling_test_new(kiv_surface_test *t, unsigned mode, long count, kiv_atom *boxes);
KIV_EXPORT void kiv_scaling_test_free(kiv_scaling_test *o);
// The handle at a patcher point (0-9).
KIV_EXPORT int kiv_scaling_test_hit(kiv_scaling_test *o, double x, double y);
// A synthetic mouse event at a patcher point: 0 down, 1 drag, 2 up, 3 move;
// modifiers as for kiv_surface_test_mouse (they are also the keys held).
KIV_EXPORT void kiv_scaling_test_mouse(kiv_scaling_test *o, int what, double x, double y, int modifiers);
// The last feedback's headline and values; 1 while a drag has started.
KIV_EXPORT int kiv_scaling_test_feedback(kiv_scaling_test *o, char *headline, char *values, int size);
// The number of cords the overlay found between its boxes.
KIV_EXPORT int kiv_scaling_test_cords(kiv_scaling_test *o);
// Sets the surface's zoom.
KIV_EXPORT void kiv_sizing_test_zoom(kiv_surface_test *t, double zoom);
// The sizing squares of a box: their count, and the i-th one's bounds on
// the canvas (pixels) and the colour painted at its centre over white.
KIV_EXPORT int kiv_sizing_test_squares(kiv_surface_test *t, void *box, int i, int *bounds, unsigned *centre);
}

extern "C" {
// The benchmarks: one alignment step of the running move with the box as
// reference (the sizing listener's own), and its plain peer, comparing the
// edges and centres of every moving box with every box in view (the count
// of matches within 3 units).
KIV_EXPORT void kiv_sizing_test_align_step(kiv_surface_test *t, void *reference);
KIV_EXPORT long kiv_sizing_test_plain_align(kiv_surface_test *t);
}

extern "C" {
// ---- the group frame ----
typedef struct kiv_groupframe_test kiv_groupframe_test;
// A group frame on the surface for these boxes (of no group).
KIV_EXPORT kiv_groupframe_test *kiv_groupframe_test_new(kiv_surface_test *t, long count, kiv_atom *boxes);
KIV_EXPORT void kiv_groupframe_test_free(kiv_groupframe_test *f);
KIV_EXPORT void kiv_groupframe_test_show(kiv_groupframe_test *f);
KIV_EXPORT void kiv_groupframe_test_raise(kiv_groupframe_test *f, int raised);
KIV_EXPORT void kiv_groupframe_test_fade(kiv_groupframe_test *f);
// The frame's colour (packed ARGB).
KIV_EXPORT unsigned kiv_groupframe_test_colour(kiv_groupframe_test *f);
// 1 on the overlay layer, 2 on the inspector layer, 0 in neither; and
// whether it is highlighted.
KIV_EXPORT int kiv_groupframe_test_layer(kiv_groupframe_test *f, int *highlight);
// The component painted over white: the pixel at (x, y) of it.
KIV_EXPORT unsigned kiv_groupframe_test_pixel(kiv_groupframe_test *f, int x, int y);
// Runs the toolkit's queued calls and timers for about ms milliseconds.
KIV_EXPORT void kiv_groupframe_test_pump(int ms);
// The group frames on a real view's two overlay layers (of that group, or
// of every group with NULL): their count; *where gets bit 1 for one on the
// overlay layer and bit 2 for one on the inspector layer, *holds how many
// of them hold the box (each output may be NULL).
KIV_EXPORT int kiv_groupframe_test_in_view(void *view, void *group, void *box, int *where, int *holds);
// The bounds on the canvas (pixels: x, y, w, h) of the group's frame in a
// real view: 1, or 0 when the view shows no frame of it.
KIV_EXPORT int kiv_groupframe_test_view_bounds(void *view, void *group, int *bounds);
}

extern "C" {
// On a real view's surface: the guides shown (as kiv_sizing_test_guides),
// and the layout bubble: 1 while it lives, whether it is on the desktop and
// showing, its screen bounds and those of the box (x, y, w, h each).
KIV_EXPORT int kiv_sizing_test_view_guides(void *view);
KIV_EXPORT int kiv_sizing_test_view_bubble(void *view, void *box, int *showing, int *bubble, int *boxOnScreen);
}

extern "C" {
// The surface's own scaling overlay: what 1 shows it on the selection; the
// answer is 1 while it exists.
KIV_EXPORT int kiv_scaling_test_view_overlay(kiv_surface_test *t, int what);
}
