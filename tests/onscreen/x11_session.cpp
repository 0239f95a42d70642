// The onscreen tests' own X connection (XTest input, Xkb caps lock, the
// XFixes cursor image, window titles, closing and screenshots) and X
// servers of their own.
#include "x11_session.h"

#include <kiv/kiv_sched.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <string_view>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Acts as a second X client beside the toolkit: one Display, opened on first use and kept, through
// which windows are made, input is faked and the server's state is read. Because the connection is
// separate, its windows are foreign to the program and its input reaches the toolkit through the
// server like a user's. Without a display the functions do nothing or return 0, false or an empty
// value. Those that change something end with XSync, so the server has handled the request on
// return; the toolkit reacts only when its loop runs, which is the part of run_until. OwnServer
// and run_self start child processes through spawn.
extern char **environ;

namespace xsession {

namespace {

Display *g_display = nullptr;

// Connects on demand. A failed attempt leaves g_display null, so the next call tries again; once
// this has returned non-null, callers use g_display directly.
Display *display()
{
    open();
    return g_display;
}

// Returns the child's pid, or -1 if it could not be started; the caller has to wait for it. args
// includes argv[0], and search looks path up in PATH.
int spawn(const char *path, const std::vector<std::string> &args, const std::vector<std::string> &env, bool search)
{
    // These hold pointers into args, env and environ, not copies, so the strings must stay
    // unchanged until the spawn call has returned.
    std::vector<char *> argv, envp;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // the given variables replace the inherited ones of the same name
    auto replaced = [&](const char *e) {
        // The names are compared with their '=': given "DISPLAY=:5", an inherited "DISPLAY=:0" is
        // replaced but "DISPLAYX=1" is kept. Every entry of env needs a '=', since without one
        // find() + 1 wraps to 0 and two empty prefixes match any variable.
        for (const std::string &v : env)
            if (std::string_view(e).substr(0, v.find('=') + 1) == std::string_view(v).substr(0, v.find('=') + 1))
                return true;
        return false;
    };
    for (char **e = environ; *e; e++)
        if (!replaced(*e))
            envp.push_back(*e);
    for (const std::string &e : env)
        envp.push_back(const_cast<char *>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = search ? posix_spawnp(&pid, path, nullptr, nullptr, argv.data(), envp.data())
                          : posix_spawn(&pid, path, nullptr, nullptr, argv.data(), envp.data());
    return rc == 0 ? int(pid) : -1;
}

} // namespace

// Returns at once when already connected. The server is the one named by DISPLAY in the
// environment, so a child given another DISPLAY by run_self connects to another server.
bool open()
{
    if (!g_display) {
        g_display = XOpenDisplay(nullptr);
        int major = 6, minor = 0;
        if (g_display) {
            XFixesQueryVersion(g_display, &major, &minor); // before any other XFixes request
            // made here, so that a toolkit connecting later finds them (it
            // only looks the close protocol's atoms up)
            XInternAtom(g_display, "WM_PROTOCOLS", False);
            XInternAtom(g_display, "WM_DELETE_WINDOW", False);
            XSync(g_display, False);
        }
    }
    return g_display != nullptr;
}

int screen_width()
{
    return display() ? DisplayWidth(g_display, DefaultScreen(g_display)) : 0;
}

int screen_height()
{
    return display() ? DisplayHeight(g_display, DefaultScreen(g_display)) : 0;
}

// IsViewable means that the window and all its ancestors are mapped, which is more than having
// been asked to map.
bool viewable(unsigned long window)
{
    XWindowAttributes a{};
    return window && display() && XGetWindowAttributes(g_display, Window(window), &a) && a.map_state == IsViewable;
}

// Gives the direct child of the root under the pointer, not a window nested in it, and 0 when the
// pointer is over the bare root.
unsigned long pointer_window()
{
    if (!display())
        return 0;
    Window root = 0, child = 0;
    int rx, ry, wx, wy;
    unsigned mask;
    XQueryPointer(g_display, DefaultRootWindow(g_display), &root, &child, &rx, &ry, &wx, &wy, &mask);
    return child;
}

void refused_request()
{
    if (!display())
        return;
    const unsigned char value = 'x';
    // None is no valid property atom, so the server answers with a BadAtom error. The XSync makes
    // that error reach Xlib's error handler before this returns; the default handler would end the
    // process.
    XChangeProperty(g_display, DefaultRootWindow(g_display), None, XA_STRING, 8, PropModeReplace, &value, 1);
    XSync(g_display, False);
}

unsigned long foreign_window_focused()
{
    if (!display())
        return 0;
    Window w = XCreateSimpleWindow(g_display, DefaultRootWindow(g_display), 600, 600, 80, 60, 0, 0, 0);
    XMapRaised(g_display, w);
    XSync(g_display, False);
    // The server refuses the focus to a window that is not viewable, with a BadMatch error, so
    // this waits for the mapping, for about a second at most (200 times 5 ms).
    for (int i = 0; i < 200 && !viewable(w); i++)
        usleep(5000);
    XSetInputFocus(g_display, w, RevertToParent, CurrentTime);
    XSync(g_display, False);
    return w;
}

// The window must already be viewable, as the server refuses the focus otherwise.
void focus(unsigned long window)
{
    if (!display() || !window)
        return;
    XSetInputFocus(g_display, Window(window), RevertToParent, CurrentTime);
    XSync(g_display, False);
}

void destroy_window(unsigned long window)
{
    if (!display() || !window)
        return;
    XDestroyWindow(g_display, Window(window));
    XSync(g_display, False);
}

// The result need not be a window: X also reports 0 for no focus and 1 (PointerRoot) for focus
// that follows the pointer.
unsigned long focus_window()
{
    if (!display())
        return 0;
    Window w = 0;
    int revert = 0;
    XGetInputFocus(g_display, &w, &revert);
    return w;
}

// Presses or releases, not both: a key sent down stays down in the server until the matching call
// with false. A keysym that no key produces is skipped silently.
void key(unsigned long keysym, bool down)
{
    if (!display())
        return;
    const KeyCode code = XKeysymToKeycode(g_display, KeySym(keysym));
    if (!code)
        return;
    XTestFakeKeyEvent(g_display, code, down ? True : False, CurrentTime);
    XSync(g_display, False);
}

void move_pointer(int x, int y)
{
    if (!display())
        return;
    // The -1 means the screen the pointer is on; x and y are absolute positions on it, not offsets
    // from the present position.
    XTestFakeMotionEvent(g_display, -1, x, y, CurrentTime);
    XSync(g_display, False);
}

// The button stays down until release() is called with the same number, so pointer moves in
// between make a drag.
void press(int button)
{
    if (!display())
        return;
    XTestFakeButtonEvent(g_display, unsigned(button), True, CurrentTime);
    XSync(g_display, False);
}

void release(int button)
{
    if (!display())
        return;
    XTestFakeButtonEvent(g_display, unsigned(button), False, CurrentTime);
    XSync(g_display, False);
}

// Returns the keycode it pressed, which can be compared with Input::code from next_input; 0 means
// that nothing was typed.
unsigned type_key(const char *keysym)
{
    if (!display())
        return 0;
    const KeyCode code = XKeysymToKeycode(g_display, XStringToKeysym(keysym));
    if (!code)
        return 0;
    XTestFakeKeyEvent(g_display, code, True, CurrentTime);
    XTestFakeKeyEvent(g_display, code, False, CurrentTime);
    XSync(g_display, False);
    return code;
}

bool type_char(char character)
{
    if (!display() || character < 32 || character > 126)
        return false;
    // For printable ASCII the keysym has the same value as the character ('a' is 0x61 in both), so
    // a cast is enough.
    const KeySym sym = character == ' ' ? XK_space : KeySym(character);
    const KeyCode code = XKeysymToKeycode(g_display, sym);
    if (!code)
        return false;
    // Group 0, level 0 is what the key gives without Shift. For 'A' that is 'a', which differs, so
    // Shift is held around the key; for 'a' it matches and the key is sent alone.
    const bool shifted = XkbKeycodeToKeysym(g_display, code, 0, 0) != sym;
    const KeyCode shift = XKeysymToKeycode(g_display, XK_Shift_L);
    if (shifted && shift)
        XTestFakeKeyEvent(g_display, shift, True, CurrentTime);
    XTestFakeKeyEvent(g_display, code, True, CurrentTime);
    XTestFakeKeyEvent(g_display, code, False, CurrentTime);
    if (shifted && shift)
        XTestFakeKeyEvent(g_display, shift, False, CurrentTime);
    XSync(g_display, False);
    return true;
}

// Stops at the first character that cannot be typed; those before it have already been sent.
bool type_text(const std::string &text)
{
    for (char c : text)
        if (!type_char(c))
            return false;
    return true;
}

// Modifiers go down in the given order and up in reverse: with Control and Shift that is Control
// down, Shift down, the key, Shift up, Control up.
void chord(const std::vector<unsigned long> &modifiers, const char *keysym)
{
    for (unsigned long m : modifiers)
        key(m, true);
    type_key(keysym);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
        key(*m, false);
}

unsigned long create_window(int x, int y, int width, int height)
{
    if (!display())
        return 0;
    XSetWindowAttributes a{};
    // A window manager leaves such a window alone, so it keeps the place and size asked for.
    a.override_redirect = True;
    a.background_pixel = 0;
    // next_input() depends on the button and key masks here: the server reports only the kinds of
    // event that a client has selected.
    a.event_mask = ButtonPressMask | KeyPressMask | ExposureMask | StructureNotifyMask;
    const Window w = XCreateWindow(g_display, DefaultRootWindow(g_display), x, y, unsigned(width),
                                   unsigned(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                   CWOverrideRedirect | CWBackPixel | CWEventMask, &a);
    XMapRaised(g_display, w);
    XSync(g_display, False);
    for (int i = 0; i < 200 && !viewable(w); i++)
        usleep(5000);
    XSetInputFocus(g_display, w, RevertToParent, CurrentTime);
    XSync(g_display, False);
    return w;
}

// x and y are relative to the parent window; screen_origin() gives the place on the screen. On
// failure width and height are left as they were.
bool geometry(unsigned long window, int &x, int &y, int &width, int &height)
{
    if (!display())
        return false;
    Window root = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(g_display, window, &root, &x, &y, &w, &h, &border, &depth))
        return false;
    width = int(w);
    height = int(h);
    return true;
}

uint32_t pixel(unsigned long window, int x, int y)
{
    if (!display())
        return 0;
    XImage *img = XGetImage(g_display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return 0;
    // Keeps the low 24 bits, dropping anything stored above them. A result of 0 can be black or a
    // failed read.
    const uint32_t p = uint32_t(XGetPixel(img, 0, 0)) & 0xFFFFFFu;
    XDestroyImage(img);
    return p;
}

// Polls about every 2 ms without running the toolkit's loop. Other kinds of event stay queued, out
// is untouched on a timeout, and a maxms of 0 returns false without looking at the queue.
bool next_input(unsigned long window, Input &out, double maxms)
{
    if (!display())
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(maxms);
    while (std::chrono::steady_clock::now() < end) {
        XEvent e;
        if (XCheckWindowEvent(g_display, window, ButtonPressMask | KeyPressMask, &e)) {
            out.key = e.type == KeyPress;
            // XEvent is a union, so the fields are read from the member that fits the event's
            // type: a keycode for a key, a button number otherwise.
            out.code = out.key ? e.xkey.keycode : e.xbutton.button;
            out.x = out.key ? e.xkey.x : e.xbutton.x;
            out.y = out.key ? e.xkey.y : e.xbutton.y;
            return true;
        }
        usleep(2000);
    }
    return false;
}

void set_capslock(bool on)
{
    if (!display())
        return;
    // Sets the lock state itself instead of tapping the key, so the result does not depend on the
    // state before. Only the bit in LockMask is affected.
    XkbLockModifiers(g_display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(g_display, False);
}

CursorImage cursor()
{
    CursorImage out;
    if (!display())
        return out;
    XFixesCursorImage *c = XFixesGetCursorImage(g_display);
    if (!c)
        return out;
    out.width = c->width;
    out.height = c->height;
    out.xhot = c->xhot;
    out.yhot = c->yhot;
    // The library stores each 32-bit pixel in an unsigned long, which can be 8 bytes wide, so the
    // values are narrowed one by one; a block copy would mix in the padding.
    for (int i = 0; i < c->width * c->height; i++)
        out.pixels.push_back(uint32_t(c->pixels[i]));
    XFree(c);
    return out;
}

// The condition is tested before the clock, so one that already holds returns true without running
// the loop, and it gets a last look after the final 10 ms pass. A condition that is never true
// turns this into a wait of maxms with the loop running.
bool run_until(const std::function<bool()> &done, double maxms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double, std::milli>(maxms);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        mainthread_toolkit_run(10);
    }
    return true;
}

OwnServer::OwnServer(const std::vector<std::string> &args)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp"};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_ = spawn("Xvfb", argv, {}, true);
    // The child has its own copy of the write end. With this one closed, a server that exits early
    // ends the pipe and read() returns 0, instead of the loop sitting out the 20 seconds.
    close(fds[1]);
    // the server writes its display number once it accepts connections
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads byte by byte up to the newline: "5" and a newline give the display ":5". The 20
    // seconds apply to each byte, and if no digit arrives display_ is not set.
    while (pid_ > 0 && poll(&p, 1, 20000) == 1) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (!number.empty())
        display_ = ":" + number;
}

OwnServer::~OwnServer()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGTERM);
    int status = 0;
    // Waits until the server has really ended, which also clears its entry from the process table.
    waitpid(pid_, &status, 0);
}

bool icon_size(unsigned long window, int &width, int &height)
{
    width = height = 0;
    if (!display() || !window)
        return false;
    const Atom icon = XInternAtom(g_display, "_NET_WM_ICON", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    bool found = false;
    // Asks for two 32-bit items from the start of the property, the width and height that precede
    // the pixels; the pixels are not fetched. A missing or shorter property fails the count check.
    if (XGetWindowProperty(g_display, Window(window), icon, 0, 2, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32 && count == 2) {
        const auto *words = reinterpret_cast<const long *>(data); // 32-bit items come as longs
        width = int(words[0]);
        height = int(words[1]);
        found = true;
    }
    if (data)
        XFree(data);
    return found;
}

std::string title(unsigned long window)
{
    if (!display() || !window)
        return {};
    const Atom utf8 = XInternAtom(g_display, "UTF8_STRING", False);
    const Atom netname = XInternAtom(g_display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string out;
    // The length is counted in 32-bit units, so up to 4096 bytes of the UTF-8 name are read. If
    // that gives nothing, the older WM_NAME is converted below.
    if (XGetWindowProperty(g_display, Window(window), netname, 0, 1024, False, utf8, &type, &format, &count, &after,
                           &data) == Success &&
        data && format == 8)
        out.assign(reinterpret_cast<char *>(data), count);
    if (data)
        XFree(data);
    XTextProperty prop{};
    if (out.empty() && XGetWMName(g_display, Window(window), &prop) && prop.value) {
        char **list = nullptr;
        int n = 0;
        // A positive result is the number of characters that could not be converted and still
        // comes with a usable list; only negative values are errors.
        if (Xutf8TextPropertyToTextList(g_display, &prop, &list, &n) >= Success && list && n > 0)
            out = list[0];
        if (list)
            XFreeStringList(list);
        XFree(prop.value);
    }
    return out;
}

// Looks at direct children of the root, in stacking order from the bottom up, and leaves out
// windows that are not viewable. The title must match exactly.
std::vector<unsigned long> windows_titled(const std::string &wanted)
{
    std::vector<unsigned long> out;
    if (!display())
        return out;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(g_display, DefaultRootWindow(g_display), &root, &parent, &children, &n))
        return out;
    for (unsigned i = 0; i < n; i++)
        if (viewable(children[i]) && title(children[i]) == wanted)
            out.push_back(children[i]);
    if (children)
        XFree(children);
    return out;
}

// Translates the window's own point 0, 0 into root coordinates, so nesting inside other windows is
// accounted for.
bool screen_origin(unsigned long window, int &x, int &y)
{
    if (!display())
        return false;
    Window child = 0;
    return XTranslateCoordinates(g_display, Window(window), DefaultRootWindow(g_display), 0, 0, &x, &y, &child);
}

void raise(unsigned long window)
{
    if (!display())
        return;
    XRaiseWindow(g_display, Window(window));
    XSync(g_display, False);
}

// Sends the message a window manager sends for its close button. It is a request that the program
// handles when its loop next runs, so the window still exists on return, unlike after
// destroy_window().
void ask_to_close(unsigned long window)
{
    if (!display())
        return;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = Window(window);
    e.xclient.message_type = XInternAtom(g_display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(g_display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    // With no event mask the server delivers the message to the client that created the window,
    // whatever events that client selected.
    XSendEvent(g_display, Window(window), False, NoEventMask, &e);
    XSync(g_display, False);
}

bool screenshot(const std::string &path)
{
    if (!display())
        return false;
    const int w = screen_width(), h = screen_height();
    XImage *img = XGetImage(g_display, DefaultRootWindow(g_display), 0, 0, unsigned(w), unsigned(h), AllPlanes,
                            ZPixmap);
    if (!img)
        return false;
    std::string data = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    data.reserve(data.size() + size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            // Takes red, green and blue from bits 16 to 23, 8 to 15 and 0 to 7, in the byte order
            // P6 expects: 0x112233 is written as 11 22 33. This relies on a display with that
            // pixel layout.
            const unsigned long p = XGetPixel(img, x, y);
            data += char(p >> 16 & 0xFF);
            data += char(p >> 8 & 0xFF);
            data += char(p & 0xFF);
        }
    XDestroyImage(img);
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose() comes first in the condition so that the file is closed even after a short write,
    // and its result counts because buffered data may be written only then.
    return std::fclose(f) == 0 && ok;
}

// Runs the chosen tests in a fresh process with env laid over the environment, and blocks until it
// ends. Returns the child's exit status, 0 when gtest saw no failure, or -1 if it could not start
// or was ended by a signal.
int run_self(const std::string &filter, const std::vector<std::string> &env)
{
    char self[PATH_MAX];
    // readlink() adds no terminating zero, so one byte is kept free for the one written below.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return -1;
    self[n] = 0;
    const int pid = spawn(self, {self, "--gtest_filter=" + filter}, env, false);
    if (pid <= 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace xsession
