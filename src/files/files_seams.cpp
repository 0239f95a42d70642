// Stand-ins for the collectives, projects and the name table of the files
// layer; see files_seams.h.
#include "files/files_seams.h"

#include <cstdio>
#include <cstring>

kiv_err files_xpcoll_locatefile_seam(char *, short *, kiv_uint32 *, const kiv_uint32 *, kiv_int32)
{
    return -1;
}

bool files_project_current_seam()
{
    return false;
}

kiv_err files_project_locatefile_seam(char *, short *, kiv_uint32 *, const kiv_uint32 *, kiv_int32)
{
    return -1;
}

kiv_err files_xpcoll_copyfile_seam(short, const char *, const char *)
{
    return -1;
}

kiv_err files_xpcoll_loadexternal_seam(const char *, short, char *)
{
    return -1;
}

void files_nametab_filename_seam(const char *classname, char *filename, size_t size)
{
    std::snprintf(filename, size, "%s.kve64", classname);
}

void files_nametab_classforfile_seam(const char *filename, char *classname, size_t size)
{
    std::snprintf(classname, size, "%s", filename);
    size_t n = std::strlen(classname);
    if (n > 6 && std::strcmp(classname + n - 6, ".kve64") == 0)
        classname[n - 6] = '\0';
}
