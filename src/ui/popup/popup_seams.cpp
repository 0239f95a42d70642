// Stand-ins for what the popup menus read of parts not built yet; see
// popup_seams.h.
#include "ui/popup/popup_seams.h"

namespace kiv::graphics {

namespace {
SysMenuReader g_reader = nullptr;
} // namespace

KIV_EXPORT std::vector<SysMenuEntry> sysmenu_entries_seam(void *jmenu)
{
    return g_reader ? g_reader(jmenu) : std::vector<SysMenuEntry>{};
}

KIV_EXPORT void bind_sysmenu_entries_seam(SysMenuReader reader)
{
    g_reader = reader;
}

} // namespace kiv::graphics
