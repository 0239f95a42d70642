// Stand-in for the part the "loadbang" box calls before it exists; see
// loadbang_seams.h.
#include "objects/loadbang_seams.h"

// No preferences yet: the setting's default, off.
bool noloadbangdisable_seam()
{
    return false;
}
