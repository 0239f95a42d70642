// Drawing targets and context switching, and the picture handed to the host.
#include "sketch.h"

// No target is made yet: there is no picture.
void *sketch_getsurface(t_sketch *)
{
    return nullptr;
}

void sketch_swap(t_sketch *) {}

void sketch_leavecontext(t_sketch *) {}

void sketch_setcontext(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
