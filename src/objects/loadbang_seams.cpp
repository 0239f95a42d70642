// Stand-ins for the parts the load notifications call before they exist;
// see loadbang_seams.h.
#include "objects/loadbang_seams.h"

// No preferences yet: the setting's default, off.
bool noloadbangdisable_seam()
{
    return false;
}

// No debugging switch yet: off.
bool loadbang_debugging_seam()
{
    return false;
}
