// Stand-ins for parts of the parameter system not built yet; see params_seams.h.
#include "params/params_seams.h"

void *params_hub_window_seam(void *)
{
    return nullptr;
}

bool params_sprintf_seam(const char *, double, const char *, std::string &)
{
    return false;
}
