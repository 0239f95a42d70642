// Window-manager requests and keyboard reads for top-level windows, sent
// over a connection of our own to the X server: window ids come from the
// toolkit's peers, no toolkit type crosses here.
#pragma once

#include <cstdint>

namespace kiv::plat {

// Marks a window as a utility window (_NET_WM_WINDOW_TYPE_UTILITY) kept
// over its owner (WM_TRANSIENT_FOR, 0: none). False without a display.
bool x11_make_utility(unsigned long window, unsigned long owner);
// Asks the window manager to add or remove _NET_WM_STATE_FULLSCREEN, as a
// client message to the root window.
bool x11_request_fullscreen(unsigned long window, bool on);
// The window holding the keyboard focus (0 without a display or focus).
unsigned long x11_focus_window();
// Gives the window the keyboard focus (XSetInputFocus, reverting to the
// parent); false without a display or window.
bool x11_set_focus(unsigned long window);
// The top-level window (a child of the root) under the screen point, 0 when
// none or without a display.
unsigned long x11_toplevel_at(int x, int y);
// True when the window is the ancestor or the window itself.
bool x11_window_within(unsigned long window, unsigned long ancestor);
// True when the key of the keysym is down (XQueryKeymap); false without a
// display or when the keysym has no key code.
bool x11_keysym_down(unsigned long keysym);
// True when any key is down.
bool x11_any_key_down();
// Several keys read in one query: each one's state through down, and how
// many are down (0 with no display).
int x11_keysyms_down(const unsigned long *keysyms, int n, bool *down);
// Closes the connection (the next call opens it again).
void x11_windows_close();

} // namespace kiv::plat

namespace kiv::plat {
// True while the pointer's right button is down.
bool x11_right_button_down();
} // namespace kiv::plat
