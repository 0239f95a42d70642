// The registry's way into external loading.
#pragma once

#include <kiv/kiv_types.h>

// Finds the file of a class name (collectives, project, search path) and
// loads it when it is an external: 0 when loaded, -1 otherwise.
kiv_err external_loadbyname(kiv_symbol *name);
