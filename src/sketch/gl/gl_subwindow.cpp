// The sub window of embedded GL views: an X child window on the engine's X
// connection, with the visual of the engine's window configs.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <trqlib/trqlib.h>

#include <climits>
#include <cmath>

#include "gl_context.h"
#include "gl_egl.h"
#include "gl_present.h"

namespace {

// Turns true at the end of trq_gl_sys_init whether or not a visual was found, so a failed setup is
// reported once and not tried again.
bool g_registered = false;
kiv_int32 g_registrations = 0;
// The visual, depth and colormap are set together or not at all. A null g_visual is how
// trq_gl_create_window learns that the setup found nothing to use.
Visual *g_visual = nullptr;
int g_depth = 0;
Colormap g_colormap = 0;

// The X error of the requests in between, caught by a handler swapped in for
// the span (main thread); the process's own handler is put back after.
struct XErrorSpan {
    static inline int code = 0;
    static int record(Display *, XErrorEvent *e)
    {
        // Only the first error of the span is kept. Returning normally keeps the process running,
        // where Xlib's default handler would end it.
        if (!code)
            code = e->error_code;
        return 0;
    }
    Display *dpy;
    int (*previous)(Display *, XErrorEvent *);
    explicit XErrorSpan(Display *d) : dpy(d)
    {
        // Errors of requests sent before the span arrive during this round trip, while the old
        // handler is still installed, so they aren't counted as the span's own.
        XSync(dpy, False);
        code = 0;
        previous = XSetErrorHandler(&record);
    }
    // Waits for the answers, puts the previous handler back, and answers the
    // first error code (0: none).
    int end()
    {
        // Xlib buffers requests and reports their errors later. The round trip brings in the
        // errors of the span before record is taken out.
        XSync(dpy, False);
        XSetErrorHandler(previous);
        previous = nullptr;
        return code;
    }
    ~XErrorSpan()
    {
        // end() nulls previous, so a span that was ended by hand doesn't swap the handlers again
        // here.
        if (previous)
            end();
    }
};

// The native visual of the display's first RGBA 8-bit window config.
VisualID window_visual_id()
{
    EGLDisplay dpy = gl_egl_display();
    const EGLint attrs[] = {EGL_SURFACE_TYPE, EGL_WINDOW_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_RED_SIZE, 8,
                            EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0, id = 0;
    // Every failure gives 0, which trq_gl_sys_init takes as "no visual" and skips the lookup.
    if (dpy == EGL_NO_DISPLAY || !eglChooseConfig(dpy, attrs, &config, 1, &n) || n < 1 ||
        !eglGetConfigAttrib(dpy, config, EGL_NATIVE_VISUAL_ID, &id))
        return 0;
    return VisualID(id);
}

} // namespace

void trq_gl_sys_init()
{
    if (g_registered)
        return;
    g_registrations++;
    auto *dpy = static_cast<Display *>(gl_egl_is_x11() ? gl_x11_connection() : nullptr);
    if (dpy) {
        XVisualInfo want{};
        want.visualid = window_visual_id();
        int n = 0;
        XVisualInfo *vi = want.visualid ? XGetVisualInfo(dpy, VisualIDMask, &want, &n) : nullptr;
        if (vi && n > 0) {
            XErrorSpan span(dpy);
            const Colormap cm = XCreateColormap(dpy, DefaultRootWindow(dpy), vi->visual, AllocNone);
            if (const int code = span.end())
                object_error(nullptr, "trq_gl_sys_init: RegisterClass %d", code);
            else {
                g_visual = vi->visual;
                g_depth = vi->depth;
                g_colormap = cm;
            }
        } else {
            object_error(nullptr, "trq_gl_sys_init: RegisterClass %d", BadMatch);
        }
        // This frees only the list of infos. The Visual that g_visual points at belongs to the
        // display connection and stays usable.
        if (vi)
            XFree(vi);
    }
    g_registered = true;
}

kiv_int32 trq_gl_sys_registrations()
{
    return g_registrations;
}

void *trq_gl_create_window(void *parent, void *box)
{
    if (!box)
        return nullptr;
    if (!zgetfn(box, gensym("nativeparentwind"))) {
        object_error(nullptr, "create window: not using Kiv 5");
        return nullptr;
    }
    double r[4] = {0, 0, 0, 0};
    object_method(box, gensym("patch_rect"), r);
    trq_gl_sys_init();
    auto *dpy = static_cast<Display *>(gl_egl_is_x11() ? gl_x11_connection() : nullptr);
    if (!dpy || !g_visual) {
        object_error(nullptr, "error trq_gl_create_window failed to create window: %s",
                     dpy ? "no visual for GL windows" : "no X display");
        return nullptr;
    }
    const int x = trq_gl_truncate(r[0]), y = trq_gl_truncate(r[1]);
    const int w = trq_gl_truncate(r[2]), h = trq_gl_truncate(r[3]);
    XSetWindowAttributes attrs{};
    // The child's visual may differ from its parent's, so it can't count on inheriting colormap
    // and border. Without its own values XCreateWindow can fail with BadMatch.
    attrs.colormap = g_colormap;
    attrs.border_pixel = 0;
    // With no background the server paints nothing into the window before GL draws.
    attrs.background_pixmap = None;
    XErrorSpan span(dpy);
    const Window child = XCreateWindow(dpy, Window(reinterpret_cast<kiv_ptr_int>(parent)), x, y,
                                       unsigned(w), unsigned(h), 0, g_depth, InputOutput, g_visual,
                                       CWColormap | CWBorderPixel | CWBackPixmap, &attrs);
    XMapWindow(dpy, child);
    // XCreateWindow hands out an id at once even if the server later refuses the request, so only
    // the error code tells whether the window exists.
    if (const int code = span.end()) {
        char text[256] = "";
        XGetErrorText(dpy, code, text, sizeof text);
        object_error(nullptr, "error trq_gl_create_window failed to create window: %s", text);
        // The window may never have come into being, in which case destroying it raises an error
        // too; the second span swallows that one.
        XErrorSpan quiet(dpy);
        if (child)
            XDestroyWindow(dpy, child);
        quiet.end();
        return nullptr;
    }
    // The caller owns this record and gives it back through trq_gl_destroy_window.
    auto *win = static_cast<glnativewindow *>(trq_getbytes(sizeof(glnativewindow)));
    if (!win) {
        XDestroyWindow(dpy, child);
        XFlush(dpy);
        return nullptr;
    }
    *win = glnativewindow{child, w, h};
    return win;
}

void trq_gl_destroy_window(void *window)
{
    auto *w = static_cast<glnativewindow *>(window);
    if (!w)
        return;
    // Without an X connection the window is left alone, but the record is still freed below.
    if (auto *dpy = static_cast<Display *>(gl_x11_connection()); dpy && w->xwindow) {
        XDestroyWindow(dpy, w->xwindow);
        XFlush(dpy);
    }
    trq_freebytes(w, sizeof(glnativewindow));
}

kiv_ptr_int trq_gl_subwindow_proc(void *, kiv_uint32, kiv_ptr_int, kiv_ptr_int)
{
    return 0;
}
