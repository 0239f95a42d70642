// The engine's own X connection, for EGL's X11 platform.
#include <X11/Xlib.h>

#include <cstdlib>

#include "gl_egl.h"

// Opens one X connection on first use and keeps the outcome, so a null from an unset or empty
// DISPLAY stays null for the whole process.
void *gl_x11_connection()
{
    static Display *const dpy = [] {
        const char *name = std::getenv("DISPLAY");
        return name && *name ? XOpenDisplay(nullptr) : nullptr;
    }();
    return dpy;
}

void gl_x11_move_window(void *window, int left, int top, int width, int height)
{
    auto *w = static_cast<glnativewindow *>(window);
    Display *dpy = static_cast<Display *>(gl_x11_connection());
    if (!w || !w->xwindow || !dpy)
        return;
    // X refuses a zero size with BadValue, so a width of 0 or -5 becomes 1.
    XMoveResizeWindow(dpy, w->xwindow, left, top, unsigned(width > 0 ? width : 1), unsigned(height > 0 ? height : 1));
    // Zero width and height reach to the window's edges, and True asks for Expose events.
    XClearArea(dpy, w->xwindow, 0, 0, 0, 0, True);
    XFlush(dpy);
}
