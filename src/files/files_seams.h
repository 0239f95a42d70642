// The files layer's calls into services that are not built yet: the
// collectives, the current project and the image surfaces behind
// filekind_nametoicon (no icon). Each does the least that keeps the files
// layer whole.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

// The loaded collectives and the current project: "not found" (-1) until they exist.
kiv_err files_xpcoll_locatefile_seam(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *types,
                                     kiv_int32 numtypes);
bool files_project_current_seam();
kiv_err files_project_locatefile_seam(char *name, short *path, kiv_uint32 *type, const kiv_uint32 *types,
                                      kiv_int32 numtypes);
// Copies a file of a collective (positive path ids) to a full name: -1 until
// collectives exist.
kiv_err files_xpcoll_copyfile_seam(short path, const char *name, const char *tofullname);
// A collective's own external loader (positive path ids): -1 until collectives exist.
kiv_err files_xpcoll_loadexternal_seam(const char *name, short path, char *classname);
