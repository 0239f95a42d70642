// The view set-ups and the coordinate queries.
#include "sketch.h"

void sketch_default2d(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_default3d(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_ortho3d(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}

kiv_err sketch_worldtoscreen(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *)
{
    return 0;
}

kiv_err sketch_screentoworld(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *)
{
    return 0;
}

kiv_err sketch_depthatpixel(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *)
{
    return 0;
}
