// The stand-ins of the editing surface's seams (surface_seams.h).
#include "patcherview/surface_seams.h"

#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jmouse.h>

#include "graphics/input/jinput_shared.h"
#include "graphics/widgets/bubble_message.h"
#include "patcherview/PatcherviewEventContextListener.h"
#include "ui/windows/menubar.h"

namespace kiv::patcherview {

namespace {

// Answers the surface's questions about the pointer and passes on its floating texts through two
// process-wide pointers, which start at built-in objects. The setters swap in another object and
// null puts the built-in one back, so the getters have an object to return at any time. EventScope
// brackets a handler with a begin and an end on one shared event listener.
class MouseInput final : public InputState {
public:
    void pointer(int *x, int *y) override
    {
        kiv_int32 px = 0, py = 0;
        jmouse_getposition_global(&px, &py);
        *x = px;
        *y = py;
    }
    bool buttonDown() override { return false; }
};

class ClueWindow final : public DesktopOverlayFactory {
public:
    void clue(bool headlineShown, const char *headline, const char *text) override
    {
        jclue_settext(headlineShown ? 1 : 0, headline, text);
    }
};

MouseInput g_mouse;
ClueWindow g_clue;
InputState *g_input = &g_mouse;
DesktopOverlayFactory *g_overlays = &g_clue;

} // namespace

kiv::graphics::MyBubbleMessageComponent *DesktopOverlayFactory::newLayoutBubble()
{
    auto *b = new kiv::graphics::MyBubbleMessageComponent();
    b->setFadeTimes(0, b->fadeOutTime());
    // Without a display the bubble is still made and returned, just not given a window, so callers
    // get an object either way.
    if (kiv::graphics::toolkit_has_display())
        b->addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresMouseClicks |
                        juce::ComponentPeer::windowIgnoresKeyPresses);
    return b;
}

void DesktopOverlayFactory::clueText(int style, const char *headline, const char *text)
{
    jclue_settext(style, headline ? headline : "", text ? text : "");
}

void DesktopOverlayFactory::showBubble(juce::Component &bubble)
{
    bubble.addToDesktop(1030);
    bubble.setAlwaysOnTop(true);
}

EventScope::EventScope(kiv_uint32 variant, void *object)
{
    PatcherviewEventContextListener::instance().beginCode(variant, object);
}

EventScope::~EventScope()
{
    PatcherviewEventContextListener::instance().end();
}

InputState &input_state()
{
    return *g_input;
}

void set_input_state(InputState *s)
{
    // The object is kept by address and not owned, so it must stay alive until another one or null
    // replaces it.
    g_input = s ? s : &g_mouse;
}

DesktopOverlayFactory &desktop_overlays()
{
    return *g_overlays;
}

void set_desktop_overlays(DesktopOverlayFactory *f)
{
    g_overlays = f ? f : &g_clue;
}

} // namespace kiv::patcherview
