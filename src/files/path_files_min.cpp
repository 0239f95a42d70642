// The first file calls of the binbuf, toolfile and XML code, over the path table.
#include "files/path_files_min.h"

#include <kiv/kiv_path.h>

#include <cstring>
#include <string>

#include "files/files_private.h"

// Gives callers full names in a buffer of their own size, built in a local buffer and copied only
// if they fit, and reports a folder that gets no path id as -1 instead of the table's 0.
extern "C" KIV_EXPORT kiv_err path_topathname_min(short path, const char *name, char *buf, size_t size)
{
    if (!name || !buf || size == 0)
        return KIV_ERR_INVALID_PTR;
    // Path id 0 skips this check.
    if (path != 0 && !kiv::files::bare_name(name))
        return KIV_ERR_GENERIC;
    char full[KIV_PATH_MAX];
    if (!*name || path_topotentialname(path, name, full, 0) != 0)
        return KIV_ERR_GENERIC;
    size_t n = std::strlen(full);
    if (n + 1 > size)
        return KIV_ERR_GENERIC;
    std::memcpy(buf, full, n + 1);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT short path_new_from_folder_min(const char *folder)
{
    if (!folder || !*folder)
        return -1;
    short id = kiv::files::folder_enter(folder);
    return id ? id : short(-1);
}
