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
// The message dot: made or finished from the cord's "pulsate" state, one
// tick of its timer, and its state (0 when there is none); the badge's
// distance along the cord.
KIV_EXPORT void kiv_patchline_test_update_animation(kiv_patchline_test *t);
KIV_EXPORT void kiv_patchline_test_animation_tick(kiv_patchline_test *t);
KIV_EXPORT int kiv_patchline_test_animation(kiv_patchline_test *t, double *position, double *from, double *to,
                                            int *timerMs, int *repeating);
KIV_EXPORT double kiv_patchline_test_badge_along(kiv_patchline_test *t);
KIV_EXPORT double kiv_patchline_test_length(kiv_patchline_test *t);
// The cord's watchpoint reported a message (its badge and bubble).
KIV_EXPORT void kiv_patchline_test_watchpoint_message(kiv_patchline_test *t);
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

// ---- editing by mouse, driven with plain values ----

// The input the surface sees from now on (until reset): the modifier keys
// held (interface bits: 1 or 4 Ctrl, 2 Shift, 8 Alt), and the keys of these
// toolkit codes held (count of them; keys may be null when count is 0).
KIV_EXPORT void kiv_surface_test_input(int modifiers, int count, const int *keys);
KIV_EXPORT void kiv_surface_test_input_reset(void);
// A synthetic mouse event on the main mouse source, at a patcher point, with
// modifiers (interface bits, 16 the left and 32 the right button), a click
// count, and a source index (0 the mouse; others are told apart as other
// sources by the surface's input). what: 0 down, 1 drag, 2 up, 3 move,
// 4 enter, 5 exit, 6 double click. It goes to the box's component, or to
// the surface's content when box is NULL. 1 when it was sent.
KIV_EXPORT int kiv_surface_test_mouse(kiv_surface_test *t, void *box, int what, double x, double y, int modifiers,
                                      int clicks, int source);
// The surface's own press handler for a box, with the hit part given: 1 when
// the press operates the box, 0 when it edits. The release ends it.
KIV_EXPORT int kiv_surface_test_box_down(kiv_surface_test *t, void *box, int hit, int index, double x, double y,
                                         int modifiers, int clicks);
KIV_EXPORT int kiv_surface_test_box_up(kiv_surface_test *t, void *box, double x, double y, int modifiers);
// A press and release on the box with the hit part given, on a real view's
// surface: as the two calls above; -1 without that box.
KIV_EXPORT int kiv_surface_test_view_click(void *view, void *box, int hit, double x, double y, int modifiers,
                                           int clicks);
// The content component's mouse pointer: 0 normal, 1 left-right resize,
// 2 up-down resize, 3 four-way resize, 4 right edge, 5 bottom edge,
// 6 bottom-right corner, 7 any other.
KIV_EXPORT int kiv_surface_test_content_cursor(kiv_surface_test *t);
// A component of the box's own (a plain one that writes down the mouse
// events it gets) put inside the box's component; what it heard since the
// last call, comma separated.
KIV_EXPORT void kiv_surface_test_contain(kiv_surface_test *t, void *box);
KIV_EXPORT int kiv_surface_test_contained_heard(kiv_surface_test *t, void *box, char *out, int size);
// The box component's hit test at a patcher point (1 or 0).
KIV_EXPORT int kiv_surface_test_box_hit(kiv_surface_test *t, void *box, double x, double y);
// The mouse state, as many values as asked, in this order: press tracked,
// transaction open, moving, sizing, hover kind, hover index, hover target
// (1 box, 2 cord, 0 none), lasso running, new boxes made, text edits
// started, "enddrag" notices, extraction asked, group rule asked,
// duplicated, connection mode, the viewport's scroll animating.
KIV_EXPORT void kiv_surface_test_mouse_state(kiv_surface_test *t, int *out, int count);
// Whether the cord's component is in the cord selection.
KIV_EXPORT int kiv_surface_test_cord_selected(kiv_surface_test *t, void *cord);
// The box component's marks: highlighted inlet, highlighted outlet, pin
// hover flag, mouse-over flag, and how many input sources it holds.
KIV_EXPORT void kiv_surface_test_box_marks(kiv_surface_test *t, void *box, int *inlet, int *outlet, int *hoverio,
                                           int *over, int *sources);
// A listener added last (it hears first) that writes down each operation
// it hears; the names heard since the last call, comma separated.
KIV_EXPORT void kiv_surface_test_listen(kiv_surface_test *t);
KIV_EXPORT int kiv_surface_test_heard(kiv_surface_test *t, char *out, int size);
// Keys to a box's component: a key press (1 when handled), a change of key
// state, the loss of the focus.
KIV_EXPORT int kiv_surface_test_key(kiv_surface_test *t, void *box, int code, int modifiers, int character);
KIV_EXPORT void kiv_surface_test_key_state(kiv_surface_test *t, void *box);
KIV_EXPORT void kiv_surface_test_focus_lost(kiv_surface_test *t, void *box);
// Keys to the surface's content component (its key handler): the toolkit
// code of a named key (0 Escape, 1 Tab, 2 Return, 3 Backspace, 4 Delete,
// 5 left, 6 up, 7 right, 8 down, 9 F1), a press (1 when taken), a change of
// key state, how many keys the surface holds, and the box focused for
// mapping (or NULL).
KIV_EXPORT int kiv_surface_test_keycode(int which);
KIV_EXPORT int kiv_surface_test_view_key(kiv_surface_test *t, int code, int modifiers, int character);
KIV_EXPORT void kiv_surface_test_view_key_state(kiv_surface_test *t);
// A press to the surface of a real view (1 when taken, -1 without one).
KIV_EXPORT int kiv_patcherview_test_key(void *view, int code, int modifiers, int character);
// A real view's selection made exactly these boxes and cords, and its
// 23-count selection summary (place 8 left as the caller set it).
KIV_EXPORT int kiv_patcherview_test_select(void *view, kiv_atom_long ac, kiv_atom *av);
KIV_EXPORT int kiv_patcherview_test_summary(void *view, kiv_int32 *record);
// The surface's reading-order answer for two boxes of a view (1: box2 at or
// after box1), and whether a key of that character passes through a drag.
KIV_EXPORT int kiv_surface_test_reading_order(void *view, void *box1, void *box2);
KIV_EXPORT int kiv_surface_test_passthrough(int character);
KIV_EXPORT long kiv_surface_test_held_keys(void);
KIV_EXPORT void *kiv_surface_test_learning_focus(kiv_surface_test *t);
// The keyboard focus coming into (1) or leaving (0) the box's component.
KIV_EXPORT void kiv_surface_test_box_focus(kiv_surface_test *t, void *box, int gained);
// Selects the cord alone (its grips appear) and reads grip index (0 the
// source end, 1 the other): centre and the piece it sits on, in patcher
// coordinates (out: x, y, x1, y1, x2, y2). 0 when there is no grip.
KIV_EXPORT int kiv_surface_test_handle(kiv_surface_test *t, void *cord, int index, double *out);
KIV_EXPORT int kiv_surface_test_handle_hit(kiv_surface_test *t, void *cord, int index, double x, double y);
// The grip's cursor brought up to date with the keys held: 1 the copying
// cursor, 0 none of its own.
KIV_EXPORT int kiv_surface_test_handle_cursor(kiv_surface_test *t, void *cord, int index);
// A wheel turn over the box's component at a patcher point.
KIV_EXPORT void kiv_surface_test_wheel(kiv_surface_test *t, void *box, double x, double y, double dx, double dy);
// The lasso's selection of a canvas-pixel rectangle, as one drag step does
// (with the start selection taken first when start is 1).
KIV_EXPORT void kiv_surface_test_lasso(kiv_surface_test *t, int x, int y, int w, int h, int toggle, int cords,
                                       int start);
// Moves and resizes as the drags do: begins a move of the selection, one
// step by (dx, dy) from its start, the end; a resize of the selection by a
// handle, one step, the end.
KIV_EXPORT void kiv_surface_test_move(kiv_surface_test *t, int what, double dx, double dy);
KIV_EXPORT void kiv_surface_test_size(kiv_surface_test *t, int what, int handle, double dx, double dy);
// The selection's colour (red, green, blue, alpha): 0 when nothing is
// selected.
KIV_EXPORT int kiv_surface_test_selection_colour(kiv_surface_test *t, double *rgba);
// The proportional helper: the corners (x1, y1, x2, y2) changed in place.
KIV_EXPORT void kiv_surface_test_constrain(int handle, double *corners, double x, double y, double w, double h);
// The benchmarks' peers: the toolkit's own component search at each point
// over the surface's content, and a plain selection of the rectangles a
// rectangle touches.
KIV_EXPORT long kiv_surface_test_plain_find(kiv_surface_test *t, const int *points, int count);
KIV_EXPORT int kiv_surface_test_plain_lasso(kiv_surface_test *t, int x, int y, int w, int h);

// ---- a patcher view's surface in a window of its own, on a display ----

typedef struct kiv_surface_window kiv_surface_window;
// A toolkit document window on the desktop at (x, y) holding the view's
// surface at width x height, every face of the look-and-feel DejaVu Sans;
// NULL without a display or a surface.
KIV_EXPORT kiv_surface_window *kiv_surface_window_new(void *view, int x, int y, int width, int height);
KIV_EXPORT void kiv_surface_window_free(kiv_surface_window *w);
// The window's X window (0 before it has a peer).
KIV_EXPORT unsigned long kiv_surface_window_xwindow(kiv_surface_window *w);
// A mouse event through the window's peer, as the toolkit gets it from the
// display, at a patcher point: the pointer is put there first. what: 0 down,
// 1 drag, 2 up, 3 move; modifiers as for kiv_surface_test_mouse.
KIV_EXPORT void kiv_surface_window_mouse(kiv_surface_window *w, int what, double x, double y, int modifiers);
// 1 while the toolkit's queue has not reached a marker posted by the last
// call with post 1, or a scroll or fade still runs.
KIV_EXPORT int kiv_surface_window_busy(kiv_surface_window *w, int post);
// The surface's record of what its listeners heard (a listener added last).
KIV_EXPORT void kiv_surface_window_listen(kiv_surface_window *w);
KIV_EXPORT int kiv_surface_window_heard(kiv_surface_window *w, char *out, int size);
// Where the keyboard focus is: 2 on the surface's content component, 1 on
// the surface itself, 3 on another component inside the surface (a box's, a
// text editor), 4 elsewhere in the window (the window itself), 0 outside the
// window or nowhere.
KIV_EXPORT int kiv_surface_window_focus(kiv_surface_window *w);
// Gives the keyboard focus to the box's component (NULL: to the surface
// itself): 1 when it took it.
KIV_EXPORT int kiv_surface_window_focus_box(kiv_surface_window *w, void *box);
// ---- a box's text editor in a real view ----
// Starts editing the box (as a double click or a typed key does): 1 when an
// editor opened, 0 when not, -1 without that box.
KIV_EXPORT int kiv_textfield_test_start(void *view, void *box);
// Whether the box's editor is open.
KIV_EXPORT int kiv_textfield_test_editing(void *view, void *box);
// The open editor's text (0), or -1 when none is open.
KIV_EXPORT int kiv_textfield_test_text(void *view, void *box, char *out, int size);
// A key press to the open editor, as the toolkit hands it (1 taken, 0 not,
// -1 no editor); modifiers as for kiv_surface_test_mouse.
KIV_EXPORT int kiv_textfield_test_key(void *view, void *box, int code, int modifiers, int character);
// Text put in at the editor's caret, inside a key event (keyEvent 1) or
// outside one: -1 without an open editor.
KIV_EXPORT int kiv_textfield_test_insert(void *view, void *box, const char *text, int keyEvent);
// The editor's highlighted range set; its font height and style (1 bold,
// 2 italic).
KIV_EXPORT int kiv_textfield_test_select(void *view, void *box, int start, int length);
KIV_EXPORT int kiv_textfield_test_font(void *view, void *box, double *height, int *style);
// The open editor's highlighted range and its bounds on the screen: -1
// without an open editor.
KIV_EXPORT int kiv_textfield_test_highlight(void *view, void *box, int *start, int *end);
KIV_EXPORT int kiv_textfield_test_editor_bounds(void *view, void *box, int *x, int *y, int *width, int *height);
// The press point of the view's surface set to a patcher point, as a press
// on the empty canvas leaves it.
KIV_EXPORT int kiv_textfield_test_press_at(void *view, double x, double y);
// The peer of a typed paste: a plain toolkit editor of that font size given
// the whole text at its caret at once; the characters it holds.
KIV_EXPORT long kiv_textfield_test_plain_insert(const char *text, double fontsize);
// A stand-in completion popup on every editor opened from now (off: none):
// it counts the text changes it is told of and the keys it is offered, and
// takes Up and Down.
KIV_EXPORT void kiv_textfield_test_watch_completion(int on);
KIV_EXPORT void kiv_textfield_test_completion_heard(long *changes, long *keys);
// The text field component's rectangle in the view (patcher units).
KIV_EXPORT int kiv_textfield_test_rect(void *view, void *box, double *x, double *y, double *w, double *h);
}

