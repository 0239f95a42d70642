// Test entry points of the box menus (menus_testing.cpp): the modify and
// inlet menus built and listed, shown and carried out through the popup
// seam, the open modify menu's highlight reports, the locked context menu's
// parameter items, and the inspector button over a box.
#pragma once

#include "graphics/graphics_testing.h"
#include "patcherview/patcherview_testing.h"

extern "C" {

// Fills the box menus' seams (as the view class's set-up does).
KIV_EXPORT void kiv_boxmenu_test_install(void);
// Builds the box's modify menu (inlet 0) or inlet menu (inlet 1) and lists
// its items (at most max): how many, or -1 when no menu was made.
KIV_EXPORT int kiv_boxmenu_test_items(kiv_surface_test *t, void *box, int inlet, kiv_graphics_test_popup_item *out,
                                      int max);
// The items of the submenu at index sub of that menu, as above.
KIV_EXPORT int kiv_boxmenu_test_subitems(kiv_surface_test *t, void *box, int sub, kiv_graphics_test_popup_item *out,
                                         int max);
// The header colour of the built modify menu (0xAARRGGBB), 0 without one.
KIV_EXPORT kiv_uint32 kiv_boxmenu_test_header_colour(kiv_surface_test *t, void *box);
// The view's modify menu of the box (its inspector button was pressed).
KIV_EXPORT void kiv_boxmenu_test_modify(kiv_surface_test *t, void *box);
// The inlet menu built and its choice carried out (no display shows it).
KIV_EXPORT void kiv_boxmenu_test_inlet_choose(kiv_surface_test *t, void *box, kiv_atom_long id);
// The highlight moved to id in the open modify menu (0: off every entry);
// 0 when no modify menu is open.
KIV_EXPORT int kiv_boxmenu_test_highlight(kiv_atom_long id);
// The parameter's items and actions of the locked context menu (NULL, NULL:
// the parameter system's own).
typedef kiv_err (*kiv_boxmenu_test_items_fn)(void *box, kiv_int32 *count, kiv_symbol **names, kiv_symbol **shortcuts,
                                            char *ticks);
typedef kiv_err (*kiv_boxmenu_test_action_fn)(void *box, kiv_int32 item);
KIV_EXPORT void kiv_boxmenu_test_parameter_items(kiv_boxmenu_test_items_fn items, kiv_boxmenu_test_action_fn action);
// 1 while the view's inspector button stands over the box, else 0; its
// bounds in canvas pixels.
KIV_EXPORT int kiv_boxmenu_test_inspector_shown(kiv_surface_test *t, void *box, int *x, int *y, int *w, int *h);
// As above for the surface of a patcher view object.
KIV_EXPORT int kiv_boxmenu_test_view_inspector_shown(void *view, void *box, int *x, int *y, int *w, int *h);
// The inspector button's icon painted into an 18-pixel square: the colour
// (0xAARRGGBB) of the pixel at (x, y).
KIV_EXPORT kiv_uint32 kiv_boxmenu_test_icon_pixel(int over, int pressed, int x, int y);
// Presses the shown inspector button (and releases it when it is still
// there): 1 when one was pressed.
KIV_EXPORT int kiv_boxmenu_test_press_inspector(kiv_surface_test *t);
}
