// The stand-ins of the editing surface's seams (surface_seams.h).
#include "patcherview/surface_seams.h"

#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jmouse.h>

#include "ui/windows/menubar.h"

namespace kiv::patcherview {

namespace {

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

EventScope::EventScope(kiv_uint32 variant, void *object)
{
    eventcontext_begin(KIV_EVENTCONTEXT_UI, variant, 0, object);
}

EventScope::~EventScope()
{
    eventcontext_end();
}

InputState &input_state()
{
    return *g_input;
}

void set_input_state(InputState *s)
{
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
