// Stand-ins for projects and the kind icons of the files
// layer; see files_seams.h.
#include "files/files_seams.h"

#include <kiv/kiv_symbol.h>
#include <kiv/kiv_fileformat.h>

bool files_project_current_seam()
{
    return false;
}

kiv_err files_project_locatefile_seam(char *, short *, kiv_uint32 *, const kiv_uint32 *, kiv_int32)
{
    return -1;
}

extern "C" KIV_EXPORT void *filekind_nametoicon(kiv_symbol *kind)
{
    // no image surfaces until the 2-D graphics interface exists
    (void)kind;
    return nullptr;
}
