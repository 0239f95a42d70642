// Calls of the application's menus into parts that are not built yet:
// opening a collective with its contents.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// A collective ("kv@c", or the older "kivc") opened with its contents.
KIV_EXPORT void menus_collective_open_seam(const char *name, short path, kiv_uint32 type);
KIV_END_DECLS
