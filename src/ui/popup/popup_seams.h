// Calls from the popup menus into parts not built yet; each says which part
// replaces it.
#pragma once

#include <kiv/kiv_export.h>

#include <string>
#include <vector>

namespace kiv::graphics {

// One entry of a native menu (a jmenu's jmenuitem objects, in list order):
// kind 0 an item, 1 a separator, 2 a section header; the text as the native
// menu shows it; checked as the native menu marks that position.
struct SysMenuEntry {
    int kind = 0;
    std::string text;
    bool enabled = true;
    bool checked = false;
};
using SysMenuReader = std::vector<SysMenuEntry> (*)(void *jmenu);

// The entries of a native menu. Stand-in: no native menus exist yet, so
// every menu reads as empty, until the widget kit's menus (subsystem 11)
// replace it; a test may bind its own reader (null: the stand-in again).
KIV_EXPORT std::vector<SysMenuEntry> sysmenu_entries_seam(void *jmenu);
KIV_EXPORT void bind_sysmenu_entries_seam(SysMenuReader reader);

} // namespace kiv::graphics
