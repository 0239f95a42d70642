// Entry points for the menu tests and benchmarks: the accelerators' key
// presses and the converted native menus as plain values, and the plain
// toolkit half of the accelerator benchmark.
#pragma once

#include <kiv/kiv_sysmenu.h>

#include "graphics/graphics_testing.h"

extern "C" {

// One key press of the accelerators.
typedef struct kiv_menus_test_keypress {
    int id;          // the command (menu-item) id
    int keycode;     // the toolkit's key code
    int modifiers;   // KIV_SHORTCUT_SHIFT | _ALT | _CONTROL
    char text[64];   // the toolkit's description ("ctrl + N")
} kiv_menus_test_keypress;
// The key presses of the current accelerators, in command order; writes at
// most max, returns how many there are.
KIV_EXPORT int kiv_menus_test_keypresses(kiv_menus_test_keypress *out, int max);
// The toolkit's key codes of the Delete key and of F1.
KIV_EXPORT int kiv_menus_test_keycode_delete(void);
KIV_EXPORT int kiv_menus_test_keycode_f1(void);
// The native menu converted to a toolkit menu (or, with sub >= 0, the
// submenu of its item at that index), as the popup tests list items.
KIV_EXPORT int kiv_menus_test_native_items(kiv_sysmenu *menu, int sub, kiv_graphics_test_popup_item *out, int max);
// The plain toolkit half of the accelerator benchmark: a bare command
// manager (one for the process) cleared, given the commands of the keys'
// ids and the key presses.
KIV_EXPORT void kiv_menus_test_plain_accelerators(const kiv_menus_test_keypress *keys, int n);
// The plain toolkit half of the custom-bar benchmark: menus of items built
// as toolkit popup menus; the items made.
KIV_EXPORT int kiv_menus_test_plain_popups(int menus, int items);
// Menu-bar refresh requests so far.
KIV_EXPORT int kiv_menus_test_refreshes(void);
}
