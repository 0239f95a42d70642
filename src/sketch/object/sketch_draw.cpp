// The pen and the primitives, the shape state, flat shapes and solid shapes.
#include "sketch.h"

void sketch_move(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_moveto(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_point(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_line(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_lineto(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_linesegment(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_quad(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_framequad(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_tri(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_frametri(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}

void sketch_shapeorient(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_shapeslice(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_shapeprim(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}

// "circle" fills and "framecircle" outlines: one function, told apart by s.
void sketch_circle(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}

// "ellipse" fills and "frameellipse" outlines: one function, told apart by s.
void sketch_ellipse(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}

void sketch_sphere(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_cylinder(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_torus(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_cube(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_plane(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_roundedplane(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
