// Copying pixels between sketches.
#include "sketch.h"

void sketch_copypixels(t_sketch *, kiv_symbol *, kiv_atom_long, kiv_atom *) {}
