// The stroke commands: a stroke object collects points between
// "beginstroke" and "endstroke".
#include "sketch.h"

void sketch_beginstroke(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
void sketch_endstroke(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}

// Hands "strokepoint" and "strokeparam" on to the current stroke.
void sketch_strokepoint(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
