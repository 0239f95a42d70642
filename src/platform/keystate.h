// The keyboard and mouse-button state, read from the X server; with no
// display no key is ever down.
#pragma once

#include <kiv/kiv_export.h>

namespace kiv::plat {

enum class Key { Ctrl, Shift, Alt, CapsLock, RightButton, Period };

// True while the key is down.
bool key_down(Key k);
// True when the key was pressed since the last query (Caps Lock).
bool key_pressed_since_last(Key k);
// True when the keyboard state shows any key down; false when unreadable.
bool any_key_down();

} // namespace kiv::plat

// The stop key: 1 while Ctrl and the period key are both down, else 0.
extern "C" KIV_EXPORT int stopkey_isdown(void);
