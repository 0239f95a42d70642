// Stand-in for the path table lookup; see patcher_traversal_seams.h.
#include "kernel/patcher_traversal_seams.h"

kiv_err kiv_path_foldername_seam(short, char *out, size_t size)
{
    if (out && size)
        out[0] = 0;
    return -1;
}
