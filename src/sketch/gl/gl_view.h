// The context view: one drawing destination (a window, an embedded window, a
// matrix or a native window) bound to one GL context record, with the hidden
// root window and root view every shared context shares with.
#pragma once

#include <kiv/kiv_types.h>

#include "gl_context.h"

// An event record of a view (mouse, mouse wheel or key).
struct glview_eventinfo {
    kiv_atom atoms[16];
    kiv_atom_long count;
    kiv_symbol *event;
};

// Registers the context view class (once).
void trq_gl_context_view_classinit();
// Registers the window class's hidden-root creation (once).
void trq_gl_window_classinit();

// The hidden root window and its view, made on first need; null when they
// cannot be made.
void *trq_gl_root_window();
void *trq_gl_root_view();
// How many context views are alive (the root view among them).
kiv_atom_long trq_gl_context_view_count();
// Frees the hidden root window and its view (the program's quit does this).
void trq_gl_root_free();
// Whether drawing contexts named a and b share textures and lists: equal
// names, names of one context view, or a's view entered in the root view's
// table of shared views.
bool trq_gl_contexts_share(kiv_symbol *a, kiv_symbol *b);

// What the window asks of its context view (0 or an error code): make the
// view's GL context (a window's clears it black and presents it), destroy it
// (nothing without one), clear it black and present it, and take a new
// rectangle (x, y, width, height) with its viewport.
trq_err trq_gl_context_view_create_context(void *view);
trq_err trq_gl_context_view_destroy_context(void *view);
trq_err trq_gl_context_view_clear(void *view);
trq_err trq_gl_context_view_set_rect(void *view, const kiv_int32 *rect);
