// Calls of the mouse, keyboard and display layer for the drawing layer's own
// rooms and the tests (those other rooms make are in jinput_shared.h); no
// toolkit types: toolkit key codes and modifier flags pass as the toolkit's
// own whole numbers.
#pragma once

#include <kiv/kiv_jmouse.h>

#include "graphics/input/jinput_shared.h"

extern "C" {

// The way back to the toolkit, for a key handed on changed: key codes,
// modifier bits (caps lock and the caller's bit dropped), and the text
// character a key carries (0 for the special keys' characters).
KIV_EXPORT kiv_int32 jkeyboard_keycodetotoolkit(kiv_int32 code);
KIV_EXPORT kiv_int32 jkeyboard_modifierstotoolkit(kiv_int32 bits);
KIV_EXPORT kiv_int32 jkeyboard_keypresstext(kiv_int32 character);
// The toolkit's standard cursor type that a cursor kind shows (its normal
// arrow for kind 1 and every unknown kind).
KIV_EXPORT kiv_int32 jmouse_cursortype(kiv_int32 kind);
}
