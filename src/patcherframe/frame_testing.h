// Entry points the tests reach the patcher frame's components through, with
// plain values only (the toolkit is private to the library).
#pragma once

#include <kiv/kiv_export.h>

typedef struct kiv_frame_test kiv_frame_test;

// A frame of w x h around the view (may be null), not on the screen; the
// usable screen area for the drawer is 0, 0, screen_right x 1024.
KIV_EXPORT kiv_frame_test *kiv_frame_test_new(void *view, int w, int h, int screen_right);
KIV_EXPORT void kiv_frame_test_free(kiv_frame_test *t);
// The frame's own width and height, the content's bounds (x, y, w, h).
KIV_EXPORT void kiv_frame_test_bounds(kiv_frame_test *t, int *frame_wh, int *content);
// Opens the drawer w wide (an empty panel inside), or closes it.
KIV_EXPORT void kiv_frame_test_drawer(kiv_frame_test *t, int open, int w);
// Whether the drawer is open, its width and its saved width.
KIV_EXPORT int kiv_frame_test_drawer_state(kiv_frame_test *t, int *w, int *saved);
// A press on the divider, a drag by dx, a release.
KIV_EXPORT void kiv_frame_test_divider_drag(kiv_frame_test *t, int dx);
// The find bar (find 1) or the message bar shown or hidden: the slide's
// time, whether the animator moves the container, and its y when settled.
KIV_EXPORT void kiv_frame_test_slide(kiv_frame_test *t, int find, int show, int *ms, int *animating, int *y_settled);
// The message bar from the patcher's first notice: whether it shows, and its title.
KIV_EXPORT int kiv_frame_test_messagebar(kiv_frame_test *t, char *title, int size);
// Toolbar mode 1 with all four toolbars shown, of the sizes (bottom, top, left, right).
KIV_EXPORT void kiv_frame_test_toolbars(kiv_frame_test *t, const int *sizes);
// Resizes of the frame to each width (height h): the frame's own layout, or
// (plain 1) a toolkit pass of setBounds over the same components with the
// rectangles the layout gave at that width (recorded on first use).
KIV_EXPORT void kiv_frame_test_resizes(kiv_frame_test *t, const int *widths, int n, int h, int plain);

// A click screen for the caller with the flags (top, left, bottom, right):
// its bounds (x, y, w, h), whether it is the component a click at its middle
// reaches, and whether the one made before it is gone. A caller of null
// only reads the current one (0 without one).
KIV_EXPORT int kiv_frame_test_clickscreen(kiv_frame_test *t, void *caller, const int *flags, int *bounds,
                                          int *reached, int *old_gone);

// Whether the frame (the component "getframecomponent" answers) has its
// drawer open, and the drawer's content; -1 for no frame.
KIV_EXPORT int kiv_frame_test_frame_drawer(void *frame, void **content);

// The tabs the frame (the component "getframecomponent" answers) shows: their
// names, comma-separated, and their number; 0 while it shows the view's own
// surface, -1 for no frame.
KIV_EXPORT int kiv_frame_test_frame_tabs(void *frame, char *names, int size);
// That frame's current tab, -1 without tabs.
KIV_EXPORT int kiv_frame_test_frame_current_tab(void *frame);
// That frame's toolbar item with the key: 1 with its side and its index
// among the toolbar's items, 0 when none has it.
KIV_EXPORT int kiv_frame_test_find_toolbar_item(void *frame, const char *key, int *side, int *index);

// The frame's favourite-save bar: 1 when it has one inside it, with whether
// it is shown; 0 without one.
KIV_EXPORT int kiv_frame_test_favoritesave(kiv_frame_test *t, int *shown);

// The window's peer states as the frame reads them (-1: the peer's own).
KIV_EXPORT void kiv_frame_test_peerstates(kiv_frame_test *t, int fullscreen, int maximised);

// The focus in a frame on the screen (the component "getframecomponent"
// answers): 1 gives the find bar's text field the focus, 2 takes the focus
// off everything, 3 gives it to the focus container. The answer: 1 when the
// find bar's field has the focus, 2 the view's surface, 0 another or none.
KIV_EXPORT int kiv_frame_test_focus(void *frame, int step);

// A tab set for the view, w wide, 200 high; the extras menu answers 0.
typedef struct kiv_frame_test_tabs kiv_frame_test_tabs;
KIV_EXPORT kiv_frame_test_tabs *kiv_frame_test_tabs_new(void *view, int w);
KIV_EXPORT void kiv_frame_test_tabs_free(kiv_frame_test_tabs *t);
// Refreshes from the patcher's tab list; the number of tabs.
KIV_EXPORT int kiv_frame_test_tabs_refresh(kiv_frame_test_tabs *t);
// The name and the view of tab i.
KIV_EXPORT void *kiv_frame_test_tabs_view(kiv_frame_test_tabs *t, int i, char *name, int size);
KIV_EXPORT int kiv_frame_test_tabs_current(kiv_frame_test_tabs *t);
// One click on the extras button (the toolkit's own click path); the number
// of extras menus shown since the set was made (plus 1000 when the
// toolkit opened its own menu as well), or -1 without the button.
KIV_EXPORT int kiv_frame_test_tabs_click_extras(kiv_frame_test_tabs *t);
// A right press on the tab bar (press 1) or on its first tab button (2),
// the bar's menu answered with its item: the item's text and whether it was
// ticked, or -1 when no menu came.
KIV_EXPORT int kiv_frame_test_tabs_barmenu(kiv_frame_test_tabs *t, int press, char *item, int size);
// The frame's tab sync: 1 when its content is a tab set (with n tabs), 0 when
// it is the view's own surface (at the same child index), -1 without content.
KIV_EXPORT int kiv_frame_test_synctabs(kiv_frame_test *t, int *ntabs, int *childindex);
// The frame's tab set (or a tab set alone) painted, with the program's
// look-and-feel on the tab set (program_look 1) or the toolkit's: the ARGB
// pixels of the strip at the bar's right end, of the current tab's button
// and of another tab's button. -1 without a tab set or two tabs.
KIV_EXPORT int kiv_frame_test_tabpixels(kiv_frame_test *t, int program_look, unsigned *px);
KIV_EXPORT int kiv_frame_test_tabs_pixels(kiv_frame_test_tabs *t, int program_look, unsigned *px);
// Puts the frame on the screen as a window of its own at (x, y); then runs
// the toolkit's loop for ms (animations finish there).
KIV_EXPORT void kiv_frame_test_onscreen(kiv_frame_test *t, int x, int y);
KIV_EXPORT void kiv_frame_test_run(int ms);
