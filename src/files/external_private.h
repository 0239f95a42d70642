// The registry's way into external loading.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <cstddef>

// Finds the file of a class name (collectives, project, search path) and
// loads it when it is an external: 0 when loaded, -1 otherwise.
kiv_err external_loadbyname(kiv_symbol *name);
// The file of a class name as the search path finds it: the file the name
// table lists for it (else the name itself), with the external suffix added
// when it has no suffix of a known format.
KIV_EXPORT void external_filename(const char *classname, char *file, size_t size);
