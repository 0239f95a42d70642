// What the editing surface asks of parts of the program that are not built
// yet or that need a display: the pointer and the keys (InputState), and the
// floating things it shows over the desktop (DesktopOverlayFactory). Each
// has a stand-in here; tests install fakes, the window layer the real ones.
#pragma once

#include <kiv/kiv_types.h>

namespace kiv::patcherview {

class InputState {
public:
    virtual ~InputState() = default;
    // The main pointer on the screen; (0, 0) without a display.
    virtual void pointer(int *x, int *y) = 0;
    // Whether a mouse button is held on the main pointer.
    virtual bool buttonDown() = 0;
};

class DesktopOverlayFactory {
public:
    virtual ~DesktopOverlayFactory() = default;
    // The clue window's headline and text (a box's hover help).
    virtual void clue(bool headlineShown, const char *headline, const char *text) = 0;
};

// The stand-ins: the pointer from the mouse interface, no button held, and
// the clue window's own call.
KIV_EXPORT InputState &input_state();
KIV_EXPORT void set_input_state(InputState *s);
KIV_EXPORT DesktopOverlayFactory &desktop_overlays();
KIV_EXPORT void set_desktop_overlays(DesktopOverlayFactory *f);

} // namespace kiv::patcherview
