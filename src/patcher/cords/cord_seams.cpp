// Stand-ins for the parts the cord model calls before they exist; see cord_seams.h.
#include "patcher/cords/cord_seams.h"

// No watchpoint window yet: the cord keeps the id and flags it was given.
void *cord_wiretap_new_seam(kiv_jpatchline *, kiv_uint32 *, kiv_uint32)
{
    return nullptr;
}
