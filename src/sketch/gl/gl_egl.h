// The engine's EGL layer: the one display of the process, the thread's current
// context as the engine made it, configs by number, the surfaces the engine
// draws on, and the config chooser that answers for the wgl one.
#pragma once

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <kiv/kiv_types.h>

// A native window handle as the engine's contexts take it: an X window of the
// engine's own X connection, or, with no window (xwindow 0), a pixel buffer of
// width x height pixels.
struct glnativewindow {
    unsigned long xwindow;
    kiv_int32 width, height;
};

// The display, chosen and initialised at first use: EGL's X11 platform over an
// X connection of our own when DISPLAY is set, else the surfaceless platform.
// EGL_NO_DISPLAY when neither opens. It stays open until the process exits.
EGLDisplay gl_egl_display();
// Whether the display runs on EGL's X11 platform.
bool gl_egl_is_x11();
// Whether the display offers the named EGL extension.
bool gl_egl_has_extension(const char *name);

// The thread's current context, as the engine last made it current on this
// thread (a thread-local copy: no EGL call). Code that makes an EGL context
// current goes through gl_egl_makecurrent so that the copy follows.
EGLContext gl_egl_thread_context();
// eglMakeCurrent on the display (draw and read surface the same); the copy
// follows what is current afterwards. Null surface and context release.
bool gl_egl_makecurrent(EGLSurface surface, EGLContext ctx);
// Asks EGL for the thread's current context and makes the copy follow it.
EGLContext gl_egl_sync_current();

// The config numbered id (EGL_CONFIG_ID), or null.
EGLConfig gl_egl_config(kiv_int32 id);
kiv_int32 gl_egl_config_attrib(kiv_int32 id, EGLint attrib);

// A compatibility-profile OpenGL context of config id sharing with share (or
// EGL_NO_CONTEXT); EGL_NO_CONTEXT on failure (eglGetError tells why).
EGLContext gl_egl_create_context(kiv_int32 id, EGLContext share);
// A surface of config id for the native window: a window surface over its X
// window, or a pixel buffer of its size. EGL_NO_SURFACE on failure.
EGLSurface gl_egl_create_surface(kiv_int32 id, const glnativewindow *w);
void gl_egl_destroy_surface(EGLSurface s);
void gl_egl_destroy_context(EGLContext c);

// The name of an EGL error code ("EGL_BAD_MATCH"); "unknown" for others.
const char *gl_egl_error_name(EGLint code);

// Attribute of our own in an engine attribute list: stereo, which EGL cannot
// ask for (a list that asks for it matches no config).
inline constexpr EGLint GL_EGL_STEREO = 0x7F000001;

// The engine's config chooser over EGL, with the wgl chooser's parameters: the
// list is an engine attribute list (EGL names, ending in EGL_NONE). Answers
// true with up to max config numbers (best first) and their count; a list
// asking for stereo, or for float components the display cannot give, finds
// none. False when EGL refuses the list.
int gl_egl_choose(void *dc, const int *attribs, const float *fattribs, unsigned max, int *formats,
                  unsigned *count);

// An entry point looked up the way the wgl ones must be, with a context
// current: the thread's own, or else a throw-away one made for the question.
// Null when it is missing or no context can be made.
void *gl_egl_lookup_entry(const char *name);

// The X connection of the engine (null when DISPLAY is not set or it fails to
// open); opened once, kept until exit.
void *gl_x11_connection();
// Moves and sizes the X window of a native window and has it repainted.
void gl_x11_move_window(void *window, int left, int top, int width, int height);
