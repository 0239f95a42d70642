// Files by name and path id.
// minimal: the search path replaces this (path id 0 = the name is a full path;
// other ids come from path_new_from_folder_min).
#pragma once

#include <kiv/kiv_sysfile.h>

KIV_BEGIN_DECLS

/* Opens an existing file (permission 1 read, 2 write, 3 both): 0, else non-zero. */
KIV_EXPORT kiv_err path_opensysfile(const char *name, short path, kiv_filehandle *fh, int perm);
/* Creates (or empties) a file and opens it for writing: 0, else non-zero and a null file. */
KIV_EXPORT kiv_err path_createsysfile(const char *name, short path, kiv_uint32 type, kiv_filehandle *fh);
/* Deletes a file: 0, else non-zero. */
KIV_EXPORT kiv_err path_deletefile(const char *name, short path);
/* Moves (renames) a file, replacing the destination: 0, else non-zero. */
KIV_EXPORT kiv_err path_movefile(short srcpath, const char *srcname, short dstpath, const char *dstname);
/* The full path of a name in a folder, into buf (size bytes): 0, or -1 for an
   unknown path id, a name that is not bare under a folder id, or no room. */
KIV_EXPORT kiv_err path_topathname_min(short path, const char *name, char *buf, size_t size);
/* A path id for a folder (the same id again for the same folder); -1 when full. */
KIV_EXPORT short path_new_from_folder_min(const char *folder);

KIV_END_DECLS
