// Test entry points of the surface's feedback: a fake clock, the clue
// window and the bubbles as the desktop overlays got them, and the
// assistance listener's timeline.
#pragma once

#include <kiv/kiv_types.h>

#include "patcherview/patcherview_testing.h"

extern "C" {

// The surface's millisecond counter from now on (negative: the real one).
KIV_EXPORT void kiv_surface_test_clock(long ms);
// Records the clue window and keeps bubbles off the desktop (0: the real
// overlays again, recorded bubbles deleted).
KIV_EXPORT void kiv_feedback_test_record(int on);
// The last clue-window call: how many there were, its style, headline, text.
KIV_EXPORT int kiv_feedback_test_clue(int *style, char *headline, char *text, int size);
// The recorded bubbles still alive, and the text of the newest of them (1
// when there is one).
KIV_EXPORT int kiv_feedback_test_bubbles(void);
KIV_EXPORT int kiv_feedback_test_bubble_text(char *out, int size);
// The newest recorded bubble's fade-in, fade-out and display times and
// whether it has an activity indicator; 0 when there is none.
KIV_EXPORT int kiv_feedback_test_bubble_times(int *fadeIn, int *fadeOut, int *timeout, int *indicator);
// The assistance listener: the running timer's interval (0 none), whether a
// view waits for it, whether its component exists.
KIV_EXPORT void kiv_feedback_test_assist(kiv_surface_test *t, int *timerMs, int *pending, int *shown);
// The timer's call, at once.
KIV_EXPORT void kiv_feedback_test_assist_fire(kiv_surface_test *t);
// Cords begin or end following the mouse (the listeners are told).
KIV_EXPORT void kiv_feedback_test_cord_drag(kiv_surface_test *t, int began);

// A signal bubble off the desktop for a cord of that many channels (the
// rows and the paging as the probe sets them).
typedef struct kiv_signalbubble_test kiv_signalbubble_test;
KIV_EXPORT kiv_signalbubble_test *kiv_signalbubble_test_new(int channels);
KIV_EXPORT void kiv_signalbubble_test_free(kiv_signalbubble_test *t);
// A key: 0 Space, 1 Right, 2 Left, 3 Down, 4 Up, 5 another; 1 when used.
KIV_EXPORT int kiv_signalbubble_test_key(kiv_signalbubble_test *t, int key);
// The text lines below the rows, each "row|alpha×10|text", joined by "\n".
KIV_EXPORT void kiv_signalbubble_test_lines(kiv_signalbubble_test *t, char *out, int size);
// First row, visible rows, the visualizer in use, the content size.
KIV_EXPORT void kiv_signalbubble_test_state(kiv_signalbubble_test *t, int *first, int *visible, int *index,
                                            int *width, int *height);
// Forgets the visualizer in use, so the next bubble reads it again.
KIV_EXPORT void kiv_signalbubble_test_forget_index(void);
// Paints the bubble's content into an image of its content size.
KIV_EXPORT void kiv_signalbubble_test_paint(kiv_signalbubble_test *t);
// Plain text rows, one per visible row, into the same image (a peer).
KIV_EXPORT void kiv_signalbubble_test_paint_rows(kiv_signalbubble_test *t);

// The event probe's text of a cord (or of any object that answers
// "eventprobe_getdata"), and its post to the console for the cord.
KIV_EXPORT void kiv_feedback_test_probetext(void *cord, char *out, int size);
KIV_EXPORT void kiv_feedback_test_probepost(const char *text, void *cord);

// The look of a cord's watchpoint badge: "none", or "fill=F inner=F
// label=L font=N alpha=A text=white|grey" (F: monitor, break, post,
// disabled; inner only for the two-coloured badge).
KIV_EXPORT void kiv_cordbadge_test_look(int disabled, int hasWatch, long id, long flags, int tracing, int locked,
                                        int hidden, char *out, int size);
// The channel badge's font for a label of n characters.
KIV_EXPORT double kiv_cordbadge_test_infofont(int n);

// The view's overlays. The palette target: shown at a patcher point, its
// alpha × 10 (rounded) after one timer step, -1 without one.
KIV_EXPORT void kiv_overlay_test_palette(kiv_surface_test *t, int x, int y);
KIV_EXPORT int kiv_overlay_test_palette_step(kiv_surface_test *t);
// Tinges: a new one over a patcher rectangle (the tinge when it stays),
// their number, one timer step of each (or of one), the alpha × 100 and
// timer of one, removing one, and the tinge of the box (null: none).
KIV_EXPORT void *kiv_overlay_test_tinge(kiv_surface_test *t, double x, double y, double w, double h, int stay);
KIV_EXPORT int kiv_overlay_test_tinges(kiv_surface_test *t);
KIV_EXPORT void kiv_overlay_test_tinge_step(kiv_surface_test *t, void *tinge);
KIV_EXPORT void kiv_overlay_test_tinge_state(kiv_surface_test *t, int i, int *alpha, int *timerMs, double *rect);
KIV_EXPORT void kiv_overlay_test_tinge_remove(kiv_surface_test *t, void *tinge, int mode);
// The cord deleter over a cord at a patcher point; the mouse leaving it, or
// pressed and released on it; whether it is there.
KIV_EXPORT void kiv_overlay_test_deleter(kiv_surface_test *t, void *cord, int x, int y);
KIV_EXPORT void kiv_overlay_test_deleter_mouse(kiv_surface_test *t, int release);
KIV_EXPORT int kiv_overlay_test_deleter_shown(kiv_surface_test *t);
// The inspector button of a box at the view's zoom: its size in pixels
// while the box knows it is shown (negative: not square, or the box was not
// told, or not told when it went).
KIV_EXPORT int kiv_overlay_test_inspector_pixels(kiv_surface_test *t, void *box);
// A drag-over badge of a box asking object for its picture: painted that
// many times; 1 when it holds a picture after them.
KIV_EXPORT int kiv_overlay_test_dragover_paint(kiv_surface_test *t, void *box, void *object, int times);
// The outermost patcher component of inner's, with inner's component put
// inside outer's canvas for the question: 1 outer's, 0 inner's own, -1 other.
KIV_EXPORT int kiv_overlay_test_outermost(kiv_surface_test *outer, kiv_surface_test *inner);
// Entering (1) or leaving (0) mapping mode; the box revealed after it.
KIV_EXPORT void *kiv_overlay_test_mapping(kiv_surface_test *t, int on);
// The disable cover: set, and how many covers the view has.
KIV_EXPORT int kiv_overlay_test_disable(kiv_surface_test *t, int disabled);

// The feedback bubbles showing on the desktop: how many, and the newest's
// text and screen position.
KIV_EXPORT int kiv_feedback_test_desktop_bubbles(char *text, int size, int *x, int *y);
// A patcher point of a view on the screen.
KIV_EXPORT void kiv_feedback_test_screen_point(void *view, double x, double y, int *sx, int *sy);
// The tinges a view shows, and the tinges alive in every view.
KIV_EXPORT int kiv_overlay_test_view_tinges(void *view);
KIV_EXPORT int kiv_overlay_test_tinges_alive(void);

// The input-event bracket: begin with a toolkit event kind, and end.
KIV_EXPORT void kiv_eventcontext_test_begin(int kind, void *data);
KIV_EXPORT void kiv_eventcontext_test_end(void);

} // extern "C"
