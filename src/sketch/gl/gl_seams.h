// Stand-ins for what later parts of the engine fill: the 3-D object being
// drawn; and the owning box of an object's 3-D object record.
#pragma once

#include <kiv/kiv_types.h>

// The owning box of the 3-D object being drawn now, or null (none yet).
void *gl_drawing_owner();
// The owning box of an object's 3-D object record, or null.
void *gl_ob3d_owner(void *object);
