// Native menus on Linux: an in-memory record per menu (its items by 1-based
// position: text, id, data, submenu, check and enable) behind the sysmenu_*
// services, and its conversion to a toolkit popup menu.
//
// Menus are handles, as the system's own are: a destroyed menu leaves the
// table of live menus, and every call given it (or an item whose submenu
// it was) treats it as no menu, so a stale handle is never followed.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <vector>

// One native menu (kiv_sysmenu in the C interface).
struct kiv_sysmenu {
    std::string title;
    void *object = nullptr; // the menu object the record belongs to
    struct Item {
        std::string text; // as set: "&" markers, TAB, shortcut text
        int id = 0;
        int64_t data = 0;
        kiv_sysmenu *submenu = nullptr; // shared, not owned
        bool separator = false;
        bool checked = false;
        bool enabled = true;
    };
    std::vector<Item> items;
};

namespace kiv::plat {

kiv_sysmenu *native_menu_new(const char *title);
// Removes every item (submenus stay) and destroys the menu.
void native_menu_destroy(kiv_sysmenu *menu);
// True while the menu has not been destroyed.
bool native_menu_live(const kiv_sysmenu *menu);
// The item at a 1-based position of a live menu, or null.
kiv_sysmenu::Item *native_menu_item(kiv_sysmenu *menu, long position);

// An item text as menus show it: the text before the first TAB without its
// "&" markers (the character after each stays), and the text after the TAB.
struct MenuText {
    std::string text;
    std::string shortcut;
};
MenuText native_menu_split_text(const std::string &raw);

// Appends the menu's items to a toolkit menu: each an item of its id, with
// its text and shortcut text (native_menu_split_text), check mark and
// enabled state; separators; submenus converted alike (a menu already being
// converted higher up is shown empty, so a menu inside itself ends).
void native_menu_topopup(const kiv_sysmenu *menu, juce::PopupMenu &out);

} // namespace kiv::plat
