// For the rooms that take toolkit input and place toolkit windows themselves
// (desktop windows, popup menus): modifier flags as interface bits, the
// caps-lock state, and the displays. No toolkit types: modifier flags pass as
// the toolkit's own whole numbers.
#pragma once

#include <kiv/kiv_jmouse.h>

#include <span>
#include <vector>

extern "C" {

// Toolkit modifier flags (with the caps-lock bit below) as interface bits;
// the caller's bit 512 is added when flag is non-zero.
KIV_EXPORT kiv_int32 jkeyboard_translatemodifiers(kiv_int32 toolkitmodifiers, kiv_int32 flag);
// The toolkit's key code as an interface key code.
KIV_EXPORT kiv_int32 jkeyboard_translatekeycode(kiv_int32 toolkitcode);
// The character of a toolkit key press (its code, raw modifier flags and
// text character): the special keys' characters, then control characters
// for control (without alt) with a letter or one of @ [ \ ] ^ _.
KIV_EXPORT kiv_int32 jkeyboard_translatekeypress(kiv_int32 toolkitcode, kiv_int32 toolkitmodifiers,
                                                 kiv_uint32 textcharacter);
}

namespace kiv::graphics {

// The bit of a toolkit modifier value that carries caps lock: the toolkit
// keeps caps lock privately and leaves this bit unused.
inline constexpr kiv_int32 kToolkitCapsLock = 128;

// True when the toolkit runs with a display (its display list is empty
// without one, and calls that reach the display must not be made then).
KIV_EXPORT bool toolkit_has_display();
// The toolkit's raw modifier flags with kToolkitCapsLock set while caps
// lock is on. The caps-lock state is read again only after an input event
// reached the toolkit, so it follows events, as the toolkit's own flags do.
KIV_EXPORT kiv_int32 toolkit_modifiers_with_capslock(kiv_int32 rawflags);
// Marks the caps-lock state stale: for components of ours that read the
// modifiers of an event before the toolkit's global listeners hear of it.
KIV_EXPORT void toolkit_input_seen();

// A display as the toolkit lists it, in logical pixels.
struct DisplayArea {
    kiv_rect whole;
    kiv_rect work; // the whole area less task bars
    double scale;
};
// The toolkit's displays, in its order (the main one first); none without a
// display.
KIV_EXPORT std::vector<DisplayArea> toolkit_displays();
// Test hook: a list that stands for the toolkit's (null: the toolkit's again).
KIV_EXPORT void set_test_displays(const std::vector<DisplayArea> *list);
// The index of the display holding the point: the point truncated to whole
// pixels (saturating; NaN gives 0), the first display whose whole area
// contains it, else the one whose whole area's centre is nearest (the
// first of equally near ones); -1 for an empty list.
KIV_EXPORT int display_for_point(std::span<const DisplayArea> displays, double x, double y);

} // namespace kiv::graphics
