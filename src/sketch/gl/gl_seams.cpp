// The owning box of a 3-D object's record.
#include "gl_seams.h"

#include "ob3d.h"

void *gl_ob3d_owner(void *object)
{
    trq_ob3d *o = ob3d_get(object);
    return o ? o->box : nullptr;
}
