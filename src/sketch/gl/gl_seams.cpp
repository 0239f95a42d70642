// Stand-ins for the capture framebuffer object and the 3-D object being
// drawn, until their parts land.
#include "gl_seams.h"

void *gl_fbo_capture_new(kiv_int32, kiv_int32)
{
    return nullptr;
}

void *gl_drawing_owner()
{
    return nullptr;
}

void *gl_ob3d_owner(void *)
{
    return nullptr;
}
