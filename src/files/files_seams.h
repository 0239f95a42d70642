// The files layer's calls into services that are not built yet: the current
// project and the image surfaces behind filekind_nametoicon (no icon). Each
// does the least that keeps the files layer whole.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

// The current project: "not found" (-1) until it exists.
bool files_project_current_seam();
kiv_err files_project_locatefile_seam(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *types,
                                      kiv_int32 numtypes);
