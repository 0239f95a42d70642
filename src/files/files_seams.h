// The files layer's calls into services that are not built yet: a
// collective's external loader and the image surfaces behind
// filekind_nametoicon (no icon). Each does the least that keeps the files
// layer whole.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

// A collective's own external loader (positive path ids): -1 until collectives exist.
kiv_err files_xpcoll_loadexternal_seam(const char *name, short path, char *classname);
