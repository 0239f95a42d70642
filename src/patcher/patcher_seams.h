// Calls of the patcher into parts that are not built yet: the environment's
// debugging switch.
// Each does the least that keeps the patcher sound until its part replaces it;
// all of them live in patcher_seams.cpp.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>

#include <cstdint>

// The environment's debugging switch (the receiver's "debug"), which the
// loadbang queue's delivery reports under.
bool loadbang_debugging_seam();
