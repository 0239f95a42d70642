// The tab action menu: the popup a view's tab opens, filled from a menu of
// the menu system with the entries the view's suppliers give, and the chosen
// entry carried out.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_jpopupmenu.h>

KIV_BEGIN_DECLS

// Fills the popup from the menu's items for the view (nothing for a menu that
// is null or has no items), numbering its items from 1 across separators and
// section titles; at most 200 entries. Writes the one entry table of the
// program, read by the next tabmenu_result.
KIV_EXPORT void tabmenu_build(void *view, kiv_jmenu *menu, kiv_jpopupmenu *popup);
// Carries out the entry of the identifier (menu is not read): the command's
// selector sent to the view, with the supplied element as its argument.
KIV_EXPORT void tabmenu_result(void *view, kiv_jmenu *menu, kiv_atom_long item);

KIV_END_DECLS

// The icon of a role (filekind_nametoicon; tests may replace it, null puts
// it back). The surface stays its maker's.
using TabMenuIconFn = void *(*)(kiv_symbol *role);
KIV_EXPORT void tabmenu_set_icon_seam(TabMenuIconFn fn);

namespace kiv::patcherview {
// The class's methods "tabmenu" (a word, the popup) and "tabmenu_result"
// (two words, the chosen identifier).
void add_tabmenu_methods(kiv_class *c);
// The table emptied and the suppliers' lists freed (the views' shutdown).
void free_tabmenu();
} // namespace kiv::patcherview
