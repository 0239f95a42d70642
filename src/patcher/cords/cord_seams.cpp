// Stand-ins for the parts the cord model calls before they exist; see cord_seams.h.
#include "patcher/cords/cord_seams.h"

namespace {
CordWiretapMaker g_maker = nullptr;
} // namespace

// No watchpoint window yet: the cord keeps the id and flags it was given.
void *cord_wiretap_new_seam(kiv_jpatchline *l, kiv_uint32 *id, kiv_uint32 flags)
{
    return g_maker ? g_maker(l, id, flags) : nullptr;
}

void cord_set_wiretap_maker(CordWiretapMaker maker)
{
    g_maker = maker;
}
