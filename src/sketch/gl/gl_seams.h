// Stand-ins for what later parts of the engine fill: the support record, the
// framebuffer object of matrix contexts, the child windows of embedded
// windows, and the 3-D object being drawn.
#pragma once

#include <kiv/kiv_types.h>

// The one support record of the process. Word 0 says whether it holds
// anything; the float words are read by the pixel-format attribute list.
struct glcapabilities {
    kiv_int32 supported;          // non-zero once filled
    kiv_int32 float_arb;          // the ARB float pixel type is offered
    kiv_int32 float_type_window;  // 1..4: which float road windows take
    kiv_int32 float_type_pbuffer; // the same for pixel buffers
};

// The record, fetched for a context and filled from its extension string
// (nothing is filled yet). Never null.
glcapabilities *glcapabilities_fetch(const char *extensions);

// A framebuffer object set up for capture at width x height (none yet: null).
void *gl_fbo_capture_new(kiv_int32 width, kiv_int32 height);
// A child window over the box, for an embedded window (none yet: null).
void *gl_subwindow_new(void *box, void *parent);
void gl_subwindow_free(void *window);
// The owning box of the 3-D object being drawn now, or null (none yet).
void *gl_drawing_owner();
// The owning box of an object's 3-D object record, or null (none yet).
void *gl_ob3d_owner(void *object);
