// The engine's EGL layer: the process's display, the thread's current context
// as the engine made it, configs, contexts, surfaces and the config chooser.
#include <algorithm>
#include <cstring>
#include <vector>

#include "gl_egl.h"
#include "glext_table.h"

namespace {

// Wraps EGL behind one lazily opened display that the config, context, surface and chooser calls
// fetch through gl_egl_display. Configs travel through the engine as EGL_CONFIG_ID numbers, and
// gl_egl_config turns a number back into an EGLConfig handle at each use. Context changes go
// through gl_egl_makecurrent, which keeps the thread-local t_current in step with EGL, so that
// gl_egl_thread_context can answer without a driver call.
struct Display {
    EGLDisplay dpy = EGL_NO_DISPLAY;
    bool x11 = false;
};

const Display &display()
{
    // The static initialiser runs once, even when several threads arrive together. A failure is
    // kept as well: a display that did not open is not tried again.
    static const Display d = [] {
        Display r;
        if (void *x = gl_x11_connection()) {
            r.dpy = eglGetPlatformDisplay(EGL_PLATFORM_X11_KHR, x, nullptr);
            r.x11 = true;
        } else {
            r.dpy = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        }
        EGLint major = 0, minor = 0;
        // A display that opens but does not initialise becomes EGL_NO_DISPLAY, so one test covers
        // both failures. x11 may still be true then, which is why gl_egl_is_x11 checks dpy too.
        if (r.dpy != EGL_NO_DISPLAY && !eglInitialize(r.dpy, &major, &minor))
            r.dpy = EGL_NO_DISPLAY;
        return r;
    }();
    return d;
}

thread_local EGLContext t_current = EGL_NO_CONTEXT;

} // namespace

EGLDisplay gl_egl_display()
{
    return display().dpy;
}

bool gl_egl_is_x11()
{
    return display().dpy != EGL_NO_DISPLAY && display().x11;
}

bool gl_egl_has_extension(const char *name)
{
    EGLDisplay dpy = gl_egl_display();
    const char *list = dpy == EGL_NO_DISPLAY ? nullptr : eglQueryString(dpy, EGL_EXTENSIONS);
    const size_t len = std::strlen(name);
    for (const char *p = list; p && *p;) {
        while (*p == ' ')
            p++;
        size_t n = std::strcspn(p, " ");
        // Length and text must both agree, so a name does not match a longer one it begins:
        // "EGL_EXT_pixel_format" (20 characters) is passed over at "EGL_EXT_pixel_format_float"
        // (26).
        if (n == len && std::strncmp(p, name, len) == 0)
            return true;
        p += n;
    }
    return false;
}

EGLContext gl_egl_thread_context()
{
    return t_current;
}

bool gl_egl_makecurrent(EGLSurface surface, EGLContext ctx)
{
    EGLDisplay dpy = gl_egl_display();
    if (dpy == EGL_NO_DISPLAY)
        return false;
    if (eglMakeCurrent(dpy, surface, surface, ctx)) {
        t_current = ctx;
        return true;
    }
    // After a failure EGL is asked what is current, rather than assuming that the old context
    // survived.
    gl_egl_sync_current();
    return false;
}

EGLContext gl_egl_sync_current()
{
    t_current = eglGetCurrentContext();
    return t_current;
}

EGLConfig gl_egl_config(kiv_int32 id)
{
    EGLDisplay dpy = gl_egl_display();
    if (dpy == EGL_NO_DISPLAY || id <= 0)
        return nullptr;
    const EGLint attrs[] = {EGL_CONFIG_ID, id, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    // EGL ignores every other criterion once EGL_CONFIG_ID is given, so configs without window
    // support are found too and at most one can match.
    if (!eglChooseConfig(dpy, attrs, &config, 1, &n) || n < 1)
        return nullptr;
    return config;
}

kiv_int32 gl_egl_config_attrib(kiv_int32 id, EGLint attrib)
{
    EGLConfig config = gl_egl_config(id);
    EGLint v = 0;
    // 0 stands for an unknown config and a failed query as well as for a real value of 0; callers
    // cannot tell them apart.
    if (!config || !eglGetConfigAttrib(gl_egl_display(), config, attrib, &v))
        return 0;
    return v;
}

EGLContext gl_egl_create_context(kiv_int32 id, EGLContext share)
{
    EGLConfig config = gl_egl_config(id);
    // The bound API is per-thread state and starts as OpenGL ES, so it has to be set before
    // eglCreateContext for a desktop GL context.
    if (!config || !eglBindAPI(EGL_OPENGL_API))
        return EGL_NO_CONTEXT;
    const EGLint attrs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
    return eglCreateContext(gl_egl_display(), config, share, attrs);
}

EGLSurface gl_egl_create_surface(kiv_int32 id, const glnativewindow *w)
{
    EGLConfig config = gl_egl_config(id);
    if (!config || !w)
        return EGL_NO_SURFACE;
    // An X window handle means nothing to the surfaceless platform, so it is refused before EGL
    // sees it.
    if (w->xwindow) {
        if (!gl_egl_is_x11())
            return EGL_NO_SURFACE;
        EGLNativeWindowType win = w->xwindow;
        return eglCreateWindowSurface(gl_egl_display(), config, win, nullptr);
    }
    // A size of 0 or less becomes 1, so a box that is still empty gets a 1 x 1 buffer.
    const EGLint attrs[] = {EGL_WIDTH, std::max<EGLint>(w->width, 1), EGL_HEIGHT, std::max<EGLint>(w->height, 1),
                            EGL_NONE};
    return eglCreatePbufferSurface(gl_egl_display(), config, attrs);
}

void gl_egl_destroy_surface(EGLSurface s)
{
    if (s != EGL_NO_SURFACE && gl_egl_display() != EGL_NO_DISPLAY)
        eglDestroySurface(gl_egl_display(), s);
}

void gl_egl_destroy_context(EGLContext c)
{
    if (c != EGL_NO_CONTEXT && gl_egl_display() != EGL_NO_DISPLAY)
        eglDestroyContext(gl_egl_display(), c);
}

const char *gl_egl_error_name(EGLint code)
{
    switch (code) {
// The # operator takes its argument unexpanded, so the text is the constant's name while the case
// label is its number.
#define GL_EGL_ERR(e) \
    case e:           \
        return #e;
        GL_EGL_ERR(EGL_SUCCESS)
        GL_EGL_ERR(EGL_NOT_INITIALIZED)
        GL_EGL_ERR(EGL_BAD_ACCESS)
        GL_EGL_ERR(EGL_BAD_ALLOC)
        GL_EGL_ERR(EGL_BAD_ATTRIBUTE)
        GL_EGL_ERR(EGL_BAD_CONFIG)
        GL_EGL_ERR(EGL_BAD_CONTEXT)
        GL_EGL_ERR(EGL_BAD_CURRENT_SURFACE)
        GL_EGL_ERR(EGL_BAD_DISPLAY)
        GL_EGL_ERR(EGL_BAD_MATCH)
        GL_EGL_ERR(EGL_BAD_NATIVE_PIXMAP)
        GL_EGL_ERR(EGL_BAD_NATIVE_WINDOW)
        GL_EGL_ERR(EGL_BAD_PARAMETER)
        GL_EGL_ERR(EGL_BAD_SURFACE)
        GL_EGL_ERR(EGL_CONTEXT_LOST)
#undef GL_EGL_ERR
    }
    return "unknown";
}

int gl_egl_choose(void *, const int *attribs, const float *, unsigned max, int *formats, unsigned *count)
{
    // Cleared before the first early return, so that a failing call never leaves an old count
    // behind.
    if (count)
        *count = 0;
    EGLDisplay dpy = gl_egl_display();
    if (dpy == EGL_NO_DISPLAY || !attribs)
        return 0;
    std::vector<EGLint> list;
    EGLint depth = 0;
    bool none = false;
    // EGL_NONE ends the list only in the place of a name. As a value, as in EGL_CONFIG_CAVEAT,
    // EGL_NONE, it is stepped over with its pair.
    for (const int *a = attribs; *a != EGL_NONE; a += 2) {
        if (a[0] == GL_EGL_STEREO) {
            // The stereo pair is held back because EGL would refuse an attribute it does not know.
            // A value of 0 asks for nothing and leaves the search open.
            none = none || a[1] != 0;
            continue;
        }
        if (a[0] == EGL_COLOR_COMPONENT_TYPE_EXT && a[1] == EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT &&
            !gl_egl_has_extension("EGL_EXT_pixel_format_float"))
            none = true;
        if (a[0] == EGL_DEPTH_SIZE)
            depth = a[1];
        list.push_back(a[0]);
        list.push_back(a[1]);
    }
    list.push_back(EGL_NONE);
    EGLint n = 0;
    // With no output array EGL only counts the matches. This call also tells a refused list
    // (answer 0) from an accepted one without a match (answer 1, count 0).
    if (!eglChooseConfig(dpy, list.data(), nullptr, 0, &n))
        return 0;
    if (none || n < 1)
        return 1;
    std::vector<EGLConfig> configs(size_t(n), nullptr);
    if (!eglChooseConfig(dpy, list.data(), configs.data(), n, &n))
        return 0;
    configs.resize(size_t(n));
    // EGL puts the smallest depth buffer first; a depth request takes a 24-bit
    // one when there is one, as native drivers answer.
    if (depth > 0 && depth <= 24)
        std::stable_partition(configs.begin(), configs.end(), [dpy](EGLConfig c) {
            // EGL's order is kept within both groups: depths 16, 24, 32, 24 become 24, 24, 16, 32.
            // A failed query leaves d at 0 and counts as not 24.
            EGLint d = 0;
            eglGetConfigAttrib(dpy, c, EGL_DEPTH_SIZE, &d);
            return d == 24;
        });
    unsigned k = 0;
    for (EGLConfig c : configs) {
        // The count reported is that of the numbers delivered, capped at max, not the total EGL
        // matched.
        if (k >= max)
            break;
        EGLint id = 0;
        eglGetConfigAttrib(dpy, c, EGL_CONFIG_ID, &id);
        if (formats)
            formats[k] = id;
        k++;
    }
    if (count)
        *count = k;
    return 1;
}

void *gl_egl_lookup_entry(const char *name)
{
    EGLDisplay dpy = gl_egl_display();
    if (dpy == EGL_NO_DISPLAY || eglGetCurrentContext() != EGL_NO_CONTEXT)
        return glext_lookup(name);
    // A surface type mask of 0 accepts configs for any kind of surface, since the context is made
    // current without one.
    const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, 0, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint n = 0;
    if (!eglChooseConfig(dpy, attrs, &config, 1, &n) || n < 1 || !eglBindAPI(EGL_OPENGL_API))
        return nullptr;
    EGLContext temp = eglCreateContext(dpy, config, EGL_NO_CONTEXT, nullptr);
    if (temp == EGL_NO_CONTEXT)
        return nullptr;
    void *p = gl_egl_makecurrent(EGL_NO_SURFACE, temp) ? glext_lookup(name) : nullptr;
    // Released before it is destroyed, because EGL puts off deleting a context that is still
    // current. This also sets t_current back to EGL_NO_CONTEXT.
    gl_egl_makecurrent(EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(dpy, temp);
    return p;
}
