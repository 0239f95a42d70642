// The path table's id-to-folder lookup as the folder tests use it (through
// path_topathname); and the folder test on a name.
#pragma once

#include <kiv/kiv_types.h>

// The full folder name of a path id: 0, or -1 when unknown.
kiv_err kiv_path_foldername_seam(short path, char *out, size_t size);

KIV_BEGIN_DECLS
// path_folder_isempty on a folder name (the part that needs no path table).
KIV_EXPORT int path_folder_isempty_name(const char *folder);
KIV_END_DECLS
