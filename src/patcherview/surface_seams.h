// What the editing surface asks of parts of the program that are not built
// yet or that need a display: the pointer and the keys (InputState), and the
// floating things it shows over the desktop (DesktopOverlayFactory). Each
// has a stand-in here; tests install fakes, the window layer the real ones.
#pragma once

#include <kiv/kiv_types.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::patcherview {

class InputState {
public:
    virtual ~InputState() = default;
    // The main pointer on the screen; (0, 0) without a display.
    virtual void pointer(int *x, int *y) = 0;
    // Whether a mouse button is held on the main pointer.
    virtual bool buttonDown() = 0;
    // The modifier keys held now (the toolkit's, as the last event left them).
    virtual juce::ModifierKeys modifiers() { return juce::ModifierKeys::currentModifiers; }
    // Whether the key of that toolkit code is held.
    virtual bool keyDown(int keyCode) { return juce::KeyPress::isKeyCurrentlyDown(keyCode); }
    // The input source of an event: its type (1 mouse, 2 touch, 3 pen) and
    // index.
    virtual void eventSource(const juce::MouseEvent &e, int *type, int *index)
    {
        *type = e.source.isTouch() ? 2 : e.source.isPen() ? 3 : 1;
        *index = e.source.getIndex();
    }
};

// An event context of the user interface around an input handler: begun
// here, ended (the outer one current again) when the scope closes.
class EventScope {
public:
    EventScope(kiv_uint32 variant, void *object);
    ~EventScope();
    EventScope(const EventScope &) = delete;
    EventScope &operator=(const EventScope &) = delete;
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
