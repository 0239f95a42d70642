// A menu's items as the rooms above read them: each item's kind and flags,
// and its command's label, flags, selector and supplier selector.
#pragma once

#include <kiv/kiv_jmenu.h>

#include <vector>

namespace kiv::menus {

struct MenuItemReading {
    kiv_int32 kind = 0;              // 1 command, 2 submenu, 3 separator
    kiv_uint32 itemflags = 0;        // the item's own flags
    kiv_jcommand *command = nullptr; // never freed once made
    kiv_jmenu *submenu = nullptr;
    kiv_symbol *label = nullptr;     // the command's (a submenu item's: the submenu's) label; never null
    kiv_uint32 flags = 0;            // the command's flags
    kiv_symbol *selector = nullptr;  // the command's name; null when it has none
    // the message whose answer supplies the command's entries (its
    // enumeration message): the empty symbol when it has none
    kiv_symbol *supplier = nullptr;
};

// The items of a live menu in order (none for anything else). An enumerated
// command is read once, where the run of items it filled in starts.
KIV_EXPORT std::vector<MenuItemReading> menu_read_items(kiv_jmenu *menu);

} // namespace kiv::menus
