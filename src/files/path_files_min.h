// Files by name and path id: the calls of kiv_path.h, and two small helpers
// the binbuf, toolfile and XML code use.
#pragma once

#include <kiv/kiv_path.h>

KIV_BEGIN_DECLS

/* The full path of a name in a folder, into buf (size bytes): 0, or -1 for an
   unknown path id, a name that is not bare under a folder id, or no room. */
KIV_EXPORT kiv_err path_topathname_min(short path, const char *name, char *buf, size_t size);
/* The path id of a folder (the same id again for the same folder); -1 when
   the table is full or the name is not absolute. */
KIV_EXPORT short path_new_from_folder_min(const char *folder);

KIV_END_DECLS

#ifdef __cplusplus
#include <cstring>
/* Copies a name with its terminating 0 into dst (size bytes): false, dst
   untouched, when it does not fit. */
inline bool path_copyname_min(char *dst, size_t size, const char *src)
{
    const size_t n = std::strlen(src);
    if (n + 1 > size)
        return false;
    std::memcpy(dst, src, n + 1);
    return true;
}
#endif
