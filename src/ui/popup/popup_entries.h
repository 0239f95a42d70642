// For the menus that build popups from several sources (the box menus): the
// section-header colour of one popup menu, and the text of an entry found
// by its id.
#pragma once

#include <kiv/kiv_jpopupmenu.h>

#include <string>

extern "C" {

// A null colour, or one of alpha 0, leaves the header colour as it is.
KIV_EXPORT void jpopupmenu_setheadercolor(kiv_jpopupmenu *menu, const kiv_jrgba *colour);
}

namespace kiv::graphics {

// The text of the entry with that id, searched in the menu and its
// submenus, depth first; false when there is none.
KIV_EXPORT bool popup_entry_text(const kiv_jpopupmenu *menu, kiv_atom_long id, std::string &text);

} // namespace kiv::graphics
