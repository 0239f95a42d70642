// The patcher's tab list as the frame's tabs read it, and the extras menu of
// the tabs whose buttons do not fit: its items and what a choice does.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <string>
#include <vector>

// The patcher's tab objects in order: the patcher's own list (tests may
// replace it; null puts the patcher's back).
using FrameTabListSeam = std::vector<void *> (*)(void *patcher);
KIV_EXPORT void frame_set_tablist_seam(FrameTabListSeam seam);
KIV_EXPORT std::vector<void *> frame_tablist(void *patcher);

// The extras menu: each tab whose button is hidden, "?" as the
// "Documentation" sub-menu, the others with ids from 1000, the current ticked.
struct FrameTabExtrasItem {
    int id = 0; // 0 for the documentation sub-menu
    std::string name;
    bool ticked = false;
    bool documentation = false;
};
inline constexpr int kFrameTabExtrasBase = 1000;
KIV_EXPORT std::vector<FrameTabExtrasItem> frame_tab_extras_items(const std::vector<std::string> &names,
                                                                  const std::vector<bool> &visible, int current);
// A choice of the menu: a tab to select, or a "tabmenu_result" for "?".
struct FrameTabExtrasChoice {
    int select = -1;
    bool tabmenuResult = false;
};
KIV_EXPORT FrameTabExtrasChoice frame_tab_extras_choice(int choice);
