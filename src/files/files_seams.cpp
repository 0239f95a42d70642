// Stand-ins for a collective's externals and the kind icons of the files
// layer; see files_seams.h.
#include "files/files_seams.h"

#include <kiv/kiv_symbol.h>
#include <kiv/kiv_fileformat.h>

kiv_err files_xpcoll_loadexternal_seam(const char *, short, char *)
{
    return -1;
}

extern "C" KIV_EXPORT void *filekind_nametoicon(kiv_symbol *kind)
{
    // no image surfaces until the 2-D graphics interface exists
    (void)kind;
    return nullptr;
}
