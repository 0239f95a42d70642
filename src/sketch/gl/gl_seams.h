// Stand-ins for what later parts of the engine fill: the framebuffer object
// of matrix contexts and the 3-D object being drawn.
#pragma once

#include <kiv/kiv_types.h>

// A framebuffer object set up for capture at width x height (none yet: null).
void *gl_fbo_capture_new(kiv_int32 width, kiv_int32 height);
// The owning box of the 3-D object being drawn now, or null (none yet).
void *gl_drawing_owner();
// The owning box of an object's 3-D object record, or null.
void *gl_ob3d_owner(void *object);
