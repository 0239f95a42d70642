// Stand-in for the kind icons of the files layer: no icon until the image
// surfaces are asked for them.

#include <kiv/kiv_symbol.h>
#include <kiv/kiv_fileformat.h>

extern "C" KIV_EXPORT void *filekind_nametoicon(kiv_symbol *kind)
{
    // no image surfaces until the 2-D graphics interface exists
    (void)kind;
    return nullptr;
}
