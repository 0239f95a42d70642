// The caps-lock state from the X keyboard extension, over a connection of
// our own opened on first use (main thread only).
#include "platform/x11_keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace kiv::plat {

namespace {
Display *g_display = nullptr;
bool g_failed = false; // opening failed once: not tried again on every read
} // namespace

bool x11_capslock_on(const char *display)
{
    if (!g_display && !g_failed) {
        g_display = XOpenDisplay(display);
        g_failed = g_display == nullptr;
    }
    if (!g_display)
        return false;
    XkbStateRec state{};
    if (XkbGetState(g_display, XkbUseCoreKbd, &state) != Success)
        return false;
    return (state.locked_mods & LockMask) != 0;
}

void x11_keyboard_close()
{
    if (g_display)
        XCloseDisplay(g_display);
    g_display = nullptr;
    g_failed = false;
}

} // namespace kiv::plat
