// Stand-ins for the capture framebuffer object and the 3-D object being
// drawn, until their parts land; the owning box of a 3-D object's record.
#include "gl_seams.h"

#include "ob3d.h"

void *gl_fbo_capture_new(kiv_int32, kiv_int32)
{
    return nullptr;
}

void *gl_drawing_owner()
{
    return nullptr;
}

void *gl_ob3d_owner(void *object)
{
    trq_ob3d *o = ob3d_get(object);
    return o ? o->box : nullptr;
}
