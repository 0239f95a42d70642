// The files layer's calls into services that are not built yet: a
// collective's external loader, the current project and the image surfaces behind
// filekind_nametoicon (no icon). Each does the least that keeps the files
// layer whole.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

// The current project: "not found" (-1) until it exists.
bool files_project_current_seam();
kiv_err files_project_locatefile_seam(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *types,
                                      kiv_int32 numtypes);
// A collective's own external loader (positive path ids): -1 until collectives exist.
kiv_err files_xpcoll_loadexternal_seam(const char *name, short path, char *classname);
