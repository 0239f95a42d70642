// Entry points the tests reach the patcher toolbars through, with plain
// values only: a frame made for a view, its toolbars, items, pins, hover
// reveal and captions on a clock of the test's own.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

// The item ids a toolbar set gives a side's toolbar: its default set (all 0)
// or every id it offers (all 1); their count (at most max written).
KIV_EXPORT int kiv_ptoolbar_test_factory_ids(const char *setname, int side, int all, int *ids, int max);

// The toolbars' clock in milliseconds (a negative time: the real clock).
KIV_EXPORT void kiv_ptoolbar_test_clock(long long now);

// A frame of w x h for the view, its window taken as active.
typedef struct kiv_ptoolbar_test kiv_ptoolbar_test;
KIV_EXPORT kiv_ptoolbar_test *kiv_ptoolbar_test_new(void *view, int w, int h);
KIV_EXPORT void kiv_ptoolbar_test_free(kiv_ptoolbar_test *t);
// Asks the frame for a toolbar mode; the mode it keeps.
KIV_EXPORT int kiv_ptoolbar_test_mode(kiv_ptoolbar_test *t, int mode);
KIV_EXPORT void kiv_ptoolbar_test_active(kiv_ptoolbar_test *t, int active);
// A toolbar's state and bounds (x, y, w, h in the frame); -1 without one.
typedef struct kiv_ptoolbar_test_state {
    int pinned, shown, visible, items, pin, animating;
    int bounds[4], pinbounds[4];
} kiv_ptoolbar_test_state;
KIV_EXPORT int kiv_ptoolbar_test_get(kiv_ptoolbar_test *t, int side, kiv_ptoolbar_test_state *s);
// The frame's size and its content's rectangle (x, y, w, h).
KIV_EXPORT void kiv_ptoolbar_test_content(kiv_ptoolbar_test *t, int *frame_wh, int *content);
// Finishes every slide at its end.
KIV_EXPORT void kiv_ptoolbar_test_settle(kiv_ptoolbar_test *t);
// The item at index: its id, and its component id (the definition's name).
KIV_EXPORT int kiv_ptoolbar_test_item(kiv_ptoolbar_test *t, int side, int index, char *name, int size);
// A definition item's sizes; 0 when it is laid out as hidden, -1 for no such item.
KIV_EXPORT int kiv_ptoolbar_test_item_sizes(kiv_ptoolbar_test *t, int side, int index, int *sizes);
// A definition item's caption text (UTF-8); -1 for no such item.
KIV_EXPORT int kiv_ptoolbar_test_caption_text(kiv_ptoolbar_test *t, int side, int index, char *out, int size);
// The mouse entering or leaving an item at the clock's time: 0 no caption,
// 1 one waiting (its timer's interval in *ms), 2 one shown at once.
KIV_EXPORT int kiv_ptoolbar_test_item_hover(kiv_ptoolbar_test *t, int side, int index, int enter, int *ms);
// A left press (kind 0), the long-press timer firing (1) or the release (2)
// on an item; its long-press bits: 1 pending, 2 fired; the timer's interval
// in *ms. -1 for no such item.
KIV_EXPORT int kiv_ptoolbar_test_item_press(kiv_ptoolbar_test *t, int side, int index, int kind, int *ms);
// The item's click.
KIV_EXPORT void kiv_ptoolbar_test_item_click(kiv_ptoolbar_test *t, int side, int index);
// A press on the pin (alt: with the Alt key); its hover: the caption's text.
KIV_EXPORT void kiv_ptoolbar_test_pin_press(kiv_ptoolbar_test *t, int side, int alt);
KIV_EXPORT int kiv_ptoolbar_test_pin_caption(kiv_ptoolbar_test *t, int side, char *out, int size);
// The hover check at a frame point with a button down or not, at the clock's
// time: the delay armed (0: none). The timer's tick at the clock's time with
// the mouse at a frame point: whether the toolbar is shown after it.
KIV_EXPORT int kiv_ptoolbar_test_hover(kiv_ptoolbar_test *t, int side, int x, int y, int button);
KIV_EXPORT int kiv_ptoolbar_test_tick(kiv_ptoolbar_test *t, int side, int x, int y);
// Whether a frame point is in the toolbar's hot zone.
KIV_EXPORT int kiv_ptoolbar_test_in_zone(kiv_ptoolbar_test *t, int side, int x, int y);
// A right press on an item (index -1: on the toolbar itself): the
// customisation menu (answered through the popup-answer seam).
KIV_EXPORT void kiv_ptoolbar_test_right_press(kiv_ptoolbar_test *t, int side, int index);
// A control item's component: whether it is enabled (-1: the item holds
// none) and its bounds in the item; enabling the item (on) first when on >= 0.
KIV_EXPORT int kiv_ptoolbar_test_item_control(kiv_ptoolbar_test *t, int side, int index, int on, int *bounds);
// A right press on a control item's component.
KIV_EXPORT void kiv_ptoolbar_test_right_press_control(kiv_ptoolbar_test *t, int side, int index);
// Rebuilds the frame's toolbars from the view's toolbar set.
KIV_EXPORT void kiv_ptoolbar_test_update(kiv_ptoolbar_test *t);
// The divider's drag starting.
KIV_EXPORT void kiv_ptoolbar_test_divider_drag(kiv_ptoolbar_test *t);

// Builds a toolbar's items again and lays them out, times over; the items.
KIV_EXPORT int kiv_ptoolbar_test_rebuild(kiv_ptoolbar_test *t, int side, int times);
// The plain peer: one component with n plain toolkit buttons made and laid
// out in a row of w x h, then deleted, times over.
KIV_EXPORT void kiv_ptoolbar_test_plain_buttons(int n, int w, int h, int times);

// The mouse's buttons as the toolbars see them (-1: the mouse's own), and
// the frame's window moved to (x, y), and sized w x h unless w is 0, as a
// user's move or resize would.
KIV_EXPORT void kiv_ptoolbar_test_button(kiv_ptoolbar_test *t, int down);
KIV_EXPORT void kiv_ptoolbar_test_move_window(kiv_ptoolbar_test *t, int x, int y, int w, int h);
// An item's screen rectangle (x, y, w, h); -1 for no such item.
KIV_EXPORT int kiv_ptoolbar_test_item_screen(kiv_ptoolbar_test *t, int side, int index, int *rect);
// Whether a drag from the toolbar is under way, and its description.
KIV_EXPORT int kiv_ptoolbar_test_drag(kiv_ptoolbar_test *t, int side, char *out, int size);

// Puts the frame on the desktop at (x, y); runs the message loop for ms.
KIV_EXPORT void kiv_ptoolbar_test_onscreen(kiv_ptoolbar_test *t, int x, int y);
KIV_EXPORT void kiv_ptoolbar_test_run(int ms);

// Paints an item's button area (its own size) into the image from its
// origin, toggled on or off; the item's size through wh. -1 for no such item.
struct kiv_graphics_test_image;
KIV_EXPORT int kiv_ptoolbar_test_item_paint(kiv_ptoolbar_test *t, int side, int index, int on,
                                            struct kiv_graphics_test_image *img, int *wh);

KIV_END_DECLS
