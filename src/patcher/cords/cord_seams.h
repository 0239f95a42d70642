// Calls of the cord model into parts that are not built yet: the watchpoint
// window. Each does the least that keeps a cord sound until its part
// replaces it; all of them live in cord_seams.cpp.
#pragma once

#include "patcher/cords/cord_private.h"

// A watchpoint object for the cord (null while the watchpoint class does
// not exist); id is the one asked for and receives the one given.
void *cord_wiretap_new_seam(kiv_jpatchline *l, kiv_uint32 *id, kiv_uint32 flags);

// Tests put a watchpoint maker of their own in the seam's place (null: none).
using CordWiretapMaker = void *(*)(void *cord, kiv_uint32 *id, kiv_uint32 flags);
KIV_EXPORT void cord_set_wiretap_maker(CordWiretapMaker maker);
