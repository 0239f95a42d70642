// The owning box of an object's 3-D object record, for the GL parts that
// post an object's errors to its box.
#pragma once

#include <kiv/kiv_types.h>

// The owning box of an object's 3-D object record, or null.
void *gl_ob3d_owner(void *object);
