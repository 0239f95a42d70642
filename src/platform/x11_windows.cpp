// Window-manager requests, the focus window and the keymap, over a
// connection of our own opened on first use (main thread only).
#include "platform/x11_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>

namespace kiv::plat {

namespace {

Display *g_display = nullptr;
bool g_failed = false;

Display *display()
{
    if (!g_display && !g_failed) {
        const char *name = std::getenv("DISPLAY");
        g_display = name && *name ? XOpenDisplay(name) : nullptr;
        g_failed = g_display == nullptr;
    }
    return g_display;
}

} // namespace

bool x11_make_utility(unsigned long window, unsigned long owner)
{
    Display *d = display();
    if (!d || !window)
        return false;
    Atom type = XInternAtom(d, "_NET_WM_WINDOW_TYPE", False);
    Atom utility = XInternAtom(d, "_NET_WM_WINDOW_TYPE_UTILITY", False);
    XChangeProperty(d, Window(window), type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&utility), 1);
    if (owner)
        XSetTransientForHint(d, Window(window), Window(owner));
    else
        XDeleteProperty(d, Window(window), XA_WM_TRANSIENT_FOR);
    XFlush(d);
    return true;
}

bool x11_request_fullscreen(unsigned long window, bool on)
{
    Display *d = display();
    if (!d || !window)
        return false;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(window);
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = on ? 1 : 0; // _NET_WM_STATE_ADD / _REMOVE
    e.xclient.data.l[1] = long(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    e.xclient.data.l[3] = 1; // a normal application
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    return true;
}

unsigned long x11_focus_window()
{
    Display *d = display();
    if (!d)
        return 0;
    Window w = 0;
    int revert = 0;
    XGetInputFocus(d, &w, &revert);
    return w == PointerRoot ? 0 : w;
}

unsigned long x11_toplevel_at(int x, int y)
{
    Display *d = display();
    if (!d)
        return 0;
    const Window root = DefaultRootWindow(d);
    int cx = 0, cy = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d, root, root, x, y, &cx, &cy, &child))
        return 0;
    return child;
}

bool x11_set_focus(unsigned long window)
{
    Display *d = display();
    if (!d || !window)
        return false;
    XSetInputFocus(d, Window(window), RevertToParent, CurrentTime);
    XFlush(d);
    return true;
}

bool x11_window_within(unsigned long window, unsigned long ancestor)
{
    Display *d = display();
    if (!d || !window || !ancestor)
        return false;
    for (int depth = 0; window && depth < 64; depth++) {
        if (window == ancestor)
            return true;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, Window(window), &root, &parent, &children, &n))
            return false;
        if (children)
            XFree(children);
        if (parent == root)
            return false;
        window = parent;
    }
    return false;
}

bool x11_keysym_down(unsigned long keysym)
{
    Display *d = display();
    if (!d)
        return false;
    const KeyCode code = XKeysymToKeycode(d, KeySym(keysym));
    if (code == 0)
        return false;
    char keys[32] = {};
    XQueryKeymap(d, keys);
    return (keys[code / 8] & (1 << (code % 8))) != 0;
}

int x11_keysyms_down(const unsigned long *keysyms, int n, bool *down)
{
    Display *d = display();
    if (!d)
        return 0;
    char keys[32] = {};
    XQueryKeymap(d, keys);
    int count = 0;
    for (int i = 0; i < n; i++) {
        const KeyCode code = XKeysymToKeycode(d, KeySym(keysyms[i]));
        down[i] = code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
        count += down[i] ? 1 : 0;
    }
    return count;
}

bool x11_any_key_down()
{
    Display *d = display();
    if (!d)
        return false;
    char keys[32] = {};
    XQueryKeymap(d, keys);
    for (char k : keys)
        if (k)
            return true;
    return false;
}

void x11_windows_close()
{
    if (g_display)
        XCloseDisplay(g_display);
    g_display = nullptr;
    g_failed = false;
}

} // namespace kiv::plat

namespace kiv::plat {

bool x11_right_button_down()
{
    Display *d = display();
    if (!d)
        return false;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &wx, &wy, &mask))
        return false;
    return (mask & Button3Mask) != 0;
}

} // namespace kiv::plat
