// Calls from the event-context reporter into the patchers and into projects
// (not built yet), and the class-inits of this layer.
#pragma once

#include <kiv/kiv_types.h>

// The file name of x's top-level patcher and its project's name; false when x
// has no patcher (both left null). A project object gives its own name.
bool kiv_eventreporter_places_seam(void *x, kiv_symbol **file, kiv_symbol **project);

kiv_err eventreporter_classinit();
