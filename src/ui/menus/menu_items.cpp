// Reading a menu's items for the rooms above: kinds, flags and the commands'
// fields, an enumerated command once for the items it filled in.
#include "ui/menus/menu_items.h"
#include "ui/menus/menus_internal.h"

namespace kiv::menus {

KIV_EXPORT std::vector<MenuItemReading> menu_read_items(kiv_jmenu *menu)
{
    std::vector<MenuItemReading> out;
    kiv_jmenu *m = as_menu(menu);
    if (!m)
        return out;
    const Syms &s = syms();
    kiv_jcommand *run = nullptr; // the enumerated command whose items are being passed
    for (kiv_jmenuitem *it : *m->items) {
        kiv_jcommand *c = it->kind == ITEM_SEPARATOR ? nullptr : as_command(it->command);
        if (c && enumerated(c) && c == run)
            continue;
        run = c && enumerated(c) ? c : nullptr;
        MenuItemReading r;
        r.kind = it->kind;
        r.itemflags = it->flags;
        r.command = c;
        r.submenu = it->submenu ? as_menu(it->submenu) : nullptr;
        r.label = s.empty;
        r.supplier = s.empty;
        if (c) {
            r.label = c->label ? c->label : s.empty;
            r.flags = c->flags;
            r.selector = is_empty(c->name) ? nullptr : c->name;
            r.supplier = is_empty(c->enummsg) ? s.empty : c->enummsg;
        }
        if (r.submenu && it->kind == ITEM_SUBMENU)
            r.label = r.submenu->label ? r.submenu->label : s.empty;
        out.push_back(r);
    }
    return out;
}

} // namespace kiv::menus
