// The section-header colour of one popup menu, for the menus that colour
// their headers themselves (the box menus).
#pragma once

#include <kiv/kiv_jpopupmenu.h>

extern "C" {

// A null colour, or one of alpha 0, leaves the header colour as it is.
KIV_EXPORT void jpopupmenu_setheadercolor(kiv_jpopupmenu *menu, const kiv_jrgba *colour);
}
