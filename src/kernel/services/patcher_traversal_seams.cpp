// The path table lookup of the folder tests; see patcher_traversal_seams.h.
#include "kernel/services/patcher_traversal_seams.h"

#include <kiv/kiv_path.h>

#include <cstring>

kiv_err kiv_path_foldername_seam(short path, char *out, size_t size)
{
    if (out && size)
        out[0] = 0;
    char full[KIV_PATH_MAX];
    if (!out || path_topathname(path, "", full) != 0 || std::strlen(full) >= size)
        return -1;
    std::memcpy(out, full, std::strlen(full) + 1);
    return 0;
}
