// Test entry points of the view's window steps: the frame's click screen and
// toolbars as the view sees them, stand-in toolbar items with a command's
// name, the object recorded in the window's native peer, and where the
// keyboard focus is.
#pragma once

#include <kiv/kiv_export.h>

// 1 with a click screen in the frame that shows the view (its caller out),
// 0 without, -1 without a frame.
KIV_EXPORT int kiv_viewwin_test_clickscreen(void *view, void **caller);
// A stand-in item named by the command on the frame's toolbar of that side,
// at that place in the toolbar; 0, or -1 without a frame or toolbar. The
// items go with kiv_viewwin_test_clear.
KIV_EXPORT int kiv_viewwin_test_toolbar_item(void *view, int side, const char *command, int x, int y, int w, int h);
KIV_EXPORT void kiv_viewwin_test_clear(void);
// The toolbars' refreshes of their items, summed over the sides; -1
// without a frame of its own.
KIV_EXPORT int kiv_viewwin_test_toolbar_refreshes(void *view);
// 1 while the message bar of the frame that shows the view is shown (its
// slide finished at once), 0 hidden, -1 without a frame.
KIV_EXPORT int kiv_viewwin_test_messagebar(void *view);
// Shows or hides the find bar of the view's own frame (the slide finished).
KIV_EXPORT void kiv_viewwin_test_findbar(void *view, int show);
// Pins or unpins the view's frame's toolbar of that side.
KIV_EXPORT void kiv_viewwin_test_toolbar_pin(void *view, int side, int pinned);
// The object recorded in the native peer of the view's window (none without
// a peer or a live recorded object).
KIV_EXPORT void *kiv_viewwin_test_eventobject(void *view);
// Where the focus is: 1 the view's surface (or its canvas), 2 the edited box's component, 3
// a box component (its box out), 4 a component a box holds, 0 elsewhere.
KIV_EXPORT int kiv_viewwin_test_focus(void *view, void **box);
// The focused component's class and its parent's, for messages.
KIV_EXPORT const char *kiv_viewwin_test_focusname(void);
// Starts editing the box's text in the view (0), or -1.
KIV_EXPORT int kiv_viewwin_test_edit(void *view, void *box);
