// Hooks of the native menu services that a higher layer fills at start-up.
#pragma once

#include <kiv/kiv_sysmenu.h>

// The popup of a native menu at a screen point (the widget kit's menus set
// it): the chosen id, or 0. Null: popups answer 0.
using kiv_sysmenu_popup_hook = kiv_int32 (*)(kiv_sysmenu *menu, kiv_int32 x, kiv_int32 y, kiv_int32 defaultposition);
void kiv_sysmenu_set_popup_hook(kiv_sysmenu_popup_hook hook);
