// The screen side of a drop on a box: the Alt key, the window brought to the
// front and the choice menu among the drop's actions (drop_choice.cpp).
#pragma once

#include <kiv/kiv_export.h>

namespace kiv::boxes {
class DropChoice;
}

// The toolkit's drop choice (made on first use, never freed).
KIV_EXPORT kiv::boxes::DropChoice &toolkit_drop_choice();
// Installs it as the box layer's drop choice (at start-up).
void drop_fill_hooks();
