// Stand-ins for the parts the application's menus call before they are
// built; see menus_seams.h.
#include "app/menus/menus_seams.h"

void menus_collective_open_seam(const char *, short, kiv_uint32)
{
}
