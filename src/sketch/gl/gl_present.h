// The engine's window-system services for its contexts: the sub window's
// set-up and creation, entry points looked up before any context exists, the
// presentation of a context's frame and its swap interval.
#pragma once

#include <EGL/egl.h>

#include <kiv/kiv_types.h>

struct glcontext;

// Sets up what the sub windows need on the engine's X connection, once per
// process (a failed set-up is not tried again).
void trq_gl_sys_init();
// How many times the set-up ran (0 or 1).
kiv_int32 trq_gl_sys_registrations();
// A child window of the parent X window (an X window id) at the box's
// "patch_rect", with no input selected, so that X hands its key and pointer
// events to the parent, in the parent's coordinates. A native window record
// of the engine (freed by trq_gl_destroy_window), or null.
void *trq_gl_create_window(void *parent, void *box);
void trq_gl_destroy_window(void *window);
// The sub window's message procedure: X sends the sub window no events (it
// selects none), so every message takes the default answer, 0.
kiv_ptr_int trq_gl_subwindow_proc(void *window, kiv_uint32 message, kiv_ptr_int wparam, kiv_ptr_int lparam);
// An entry point by name without a context of the caller's; null for a null
// parent or name, or when it is missing.
void *trq_gl_sys_getprocaddress(void *parent, const char *name);

// Presents the record's frame: a matrix record hands its captured frame to its
// matrix ("tomatrix"), others swap their surface. 1 on success, 0 otherwise.
kiv_int32 trq_gl_context_swap(glcontext *rec);
// Sets the record's swap interval (looked up until found): 0 without a
// record, else 1.
kiv_int32 trq_gl_context_swapinterval(glcontext *rec, kiv_int32 interval);

// The surface swap presentation makes (eglSwapBuffers unless replaced; null
// puts it back); answers the one it replaces. Tests count calls with it.
typedef unsigned int (*trq_gl_swapbuffers_fn)(EGLDisplay dpy, EGLSurface surface);
trq_gl_swapbuffers_fn trq_gl_set_swapbuffers(trq_gl_swapbuffers_fn f);
// Called with the record at every presentation, before it presents (null: none);
// answers the one it replaces. Tests count presentations with it.
typedef void (*trq_gl_present_fn)(glcontext *rec);
trq_gl_present_fn trq_gl_set_present_hook(trq_gl_present_fn f);
