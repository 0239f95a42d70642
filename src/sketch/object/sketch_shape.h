// What the flat and the solid shapes share: the shape frame around the pen,
// their arguments read as doubles with defaults, and degrees made radians.
#pragma once

#include <kiv/kiv_types.h>

struct t_sketch;

inline constexpr double kSketchPi = 3.141592653589793;

// Degrees a as a * 2 * pi / 360.
inline double sketch_radians(double a)
{
    return a * 2.0 * kSketchPi / 360.0;
}

// Argument k of the message as a double, or fallback when it is missing.
double sketch_shape_arg(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long k, double fallback);

// The drawing prologue, then the modelview matrix pushed, moved to the pen
// and turned by the shape orientation about x, y and z. False, with nothing
// pushed, when the object has no target to draw in.
bool sketch_shape_frame_push(t_sketch *x);
// Pops the frame; the matrix mode stays the modelview.
void sketch_shape_frame_pop();
