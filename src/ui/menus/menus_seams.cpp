// Stand-ins for what the menus ask of parts not built yet: the menu bar's
// refresh (the window layer's menu-bar model replaces it).
#include "ui/menus/menus_internal.h"

namespace {
int g_refreshes = 0;
} // namespace

// Counts the requests (tests read the count) until the menu bar exists.
void kiv::menus::menubar_refresh_seam()
{
    ++g_refreshes;
}

extern "C" KIV_EXPORT int kiv_menus_test_refreshes(void)
{
    return g_refreshes;
}
