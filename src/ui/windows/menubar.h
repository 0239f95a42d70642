// The application menu bar's processing as the windows and the receiver
// "kiv" use it: the active windows, the update of a menu before it shows,
// the performing of a chosen id, and the clue window's hover help.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <string>

extern "C" {

// The receiver's "activewindow" / "activenonfloatingwindow" when it holds
// exactly one object, else null.
KIV_EXPORT void *kiv_getactivewindow(void);
KIV_EXPORT void *kiv_getactivenonfloatingwindow(void);
// Disables every command of the target kinds "owner" and "window".
KIV_EXPORT void menubar_disablewindowcommands(void);
// The receiver's "updatemenu": enables the window commands for a window
// object target (disables them otherwise), then runs the menu's "update"
// with the target's associated object. The menu is a menu object or the
// native menu of one.
KIV_EXPORT void menubar_update(void *target, void *menu);
// Performs a menu id for the target (jmenu_process), then asks the menu
// bars to refresh unless a menu is being built.
KIV_EXPORT kiv_atom_long menubar_process(kiv_atom_long id, void *target);
// Raises or lowers the switch that makes "updatemenu" do nothing (held
// while full screen changes).
KIV_EXPORT void menubar_holdupdates(kiv_int32 hold);

// The clue window's headline and text: kind 0 shows, -1 clears.
KIV_EXPORT void jclue_settext(kiv_int32 kind, const char *headline, const char *text);
}

namespace kiv::windows {

// The clue entry of a key in the class "commands": false when there is none.
bool clue_lookup(const std::string &key, std::string &headline, std::string &text);
// The hover help of the command of a menu id (cleared without an entry).
void show_command_help(kiv_int32 id);

} // namespace kiv::windows
