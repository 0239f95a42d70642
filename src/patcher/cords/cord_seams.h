// Calls of the cord model into parts that are not built yet: the patcher
// defaults, painting and the watchpoint window. Each does the least that keeps a cord sound until its part
// replaces it; all of them live in cord_seams.cpp.
#pragma once

#include "patcher/cords/cord_private.h"

// The default cord colour of the patcher defaults ("default_plcolor").
void cord_default_colour_seam(void *patcher, double *rgba);
// Chooses the paint method of the cord for the type it carries.
void cord_choosepaint_seam(kiv_jpatchline *l);
// Frees the outline and fill paths that painting made.
void cord_freepaths_seam(kiv_jpatchline *l);
// A watchpoint object for the cord (null while the watchpoint class does
// not exist); id is the one asked for and receives the one given.
void *cord_wiretap_new_seam(kiv_jpatchline *l, kiv_uint32 *id, kiv_uint32 flags);
