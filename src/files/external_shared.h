// For the application receiver, which looks externals up by class name
// itself: the file name the search path finds for a class name.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <cstddef>

// The file of a class name as the search path finds it: the file the name
// table lists for it (else the name itself), with the external suffix added
// when it has no suffix of a known format.
KIV_EXPORT void external_filename(const char *classname, char *file, size_t size);
