// Test entry points of the patcher holder: pointer and key events given to
// its click screen at points of the window, and what the screen and the
// window show, in plain values only.
#pragma once

#include <kiv/kiv_types.h>

struct kiv_graphics_test_image;

KIV_BEGIN_DECLS
// The centre of a box's component in the holder window's coordinates; 0 when
// the box has none.
KIV_EXPORT int kiv_holder_test_box_point(void *holder, void *box, int *x, int *y);
// Pointer events at a point of the window: kind 0 move, 1 press, 2 drag,
// 3 release, 4 double click.
KIV_EXPORT void kiv_holder_test_mouse(void *holder, int kind, int x, int y);
// A key press (the toolkit's key code): 1 when the screen consumed it.
KIV_EXPORT int kiv_holder_test_key(void *holder, int keycode);
// Moves the time of the last key press back by ms milliseconds.
KIV_EXPORT void kiv_holder_test_age_key(void *holder, int ms);
// The highlighted box, its caption (null: none), whether a box is tracked
// and whether a press was handed on.
KIV_EXPORT void *kiv_holder_test_special(void *holder);
KIV_EXPORT kiv_symbol *kiv_holder_test_caption(void *holder);
KIV_EXPORT int kiv_holder_test_tracked(void *holder);
KIV_EXPORT int kiv_holder_test_pressed(void *holder);
// The prototype button's count and bounds in the window: 0 without one.
KIV_EXPORT int kiv_holder_test_button(void *holder, int *count, int *x, int *y, int *w, int *h);
// Presses and releases the prototype button, dragged or not.
KIV_EXPORT void kiv_holder_test_button_click(void *holder, int dragged);
// The window's limits: resizable by a corner, a constrainer of its own, the
// size limits (-1 when none) and the fixed aspect ratio.
KIV_EXPORT void kiv_holder_test_limits(void *holder, int *corner, int *constrainer, int *minw, int *minh, int *maxw,
                                       int *maxh, double *aspect);
// The window's desktop style flags, and whether it is shown.
KIV_EXPORT int kiv_holder_test_styleflags(void *holder);
KIV_EXPORT int kiv_holder_test_visible(void *holder);
// The click screen's size, and the covered component's.
KIV_EXPORT void kiv_holder_test_sizes(void *holder, int *sw, int *sh, int *cw, int *ch);
// Resizes the covered patcher component.
KIV_EXPORT void kiv_holder_test_resize_covered(void *holder, int w, int h);
// The close request of the window, and the focus moving away from it.
KIV_EXPORT void kiv_holder_test_close(void *holder);
KIV_EXPORT void kiv_holder_test_focus_away(void *holder);
// The covered patcher component and the click screen over it painted into a
// new image of the covered component's size, over white.
KIV_EXPORT struct kiv_graphics_test_image *kiv_holder_test_paint(void *holder, int *width, int *height);
// A prototype button for a box of the covered component painted alone into
// a new image of its size, over white.
KIV_EXPORT struct kiv_graphics_test_image *kiv_holder_test_paint_button(void *holder, void *box, int count,
                                                                        int *width, int *height);
// The centre of a box's component on the screen; 0 when it has none.
KIV_EXPORT int kiv_holder_test_box_screen(void *holder, void *box, int *x, int *y);
// The holder window's native window, or 0.
KIV_EXPORT unsigned long kiv_holder_test_window(void *holder);
KIV_END_DECLS
