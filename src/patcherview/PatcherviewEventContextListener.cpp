// The event-context bracket of input events (PatcherviewEventContextListener.h).
#include "patcherview/PatcherviewEventContextListener.h"

#include <kiv/kiv_eventcontext.h>

kiv_uint32 PatcherviewEventContextListener::codeFor(int kind)
{
    switch (kind) {
    case 0:
        return 0x200;
    case 1:
        return 0x300;
    case 2:
        return 0x100;
    case 3:
        return 0x302;
    case 4:
        return 0x303;
    default:
        return 0;
    }
}

void PatcherviewEventContextListener::begin(int kind, void *data)
{
    beginCode(codeFor(kind), data);
}

void PatcherviewEventContextListener::beginCode(kiv_uint32 code, void *data)
{
    // The new context becomes the current one and remembers the one it replaced, so nested
    // brackets form a stack that end unwinds from the innermost outwards. If no context can be
    // made, the current one stays.
    kiv_eventcontext *c = eventcontext_new(KIV_EVENTCONTEXT_UI, code, 0, data);
    if (!c)
        return;
    c->previous = eventcontext_set(c); // remembered for end
}

void PatcherviewEventContextListener::end()
{
    kiv_eventcontext *c = eventcontext_get();
    if (!c) {
        eventcontext_set(nullptr);
        return;
    }
    // The previous context is read and made current before the release, so the current context is
    // not one already given up.
    eventcontext_set(c->previous);
    eventcontext_release(c);
}

PatcherviewEventContextListener &PatcherviewEventContextListener::instance()
{
    static PatcherviewEventContextListener *one = new PatcherviewEventContextListener; // never destroyed
    return *one;
}
