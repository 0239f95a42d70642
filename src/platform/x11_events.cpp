// Events waiting in Xlib's queue of the toolkit's connection, dispatched by
// the toolkit's own reader of that connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include "platform/x11_events.h"

namespace kiv::plat {

namespace {

// The toolkit's connection, null while it has none.
::Display *toolkit_display()
{
    juce::XWindowSystem *xs = juce::XWindowSystem::getInstanceWithoutCreating();
    return xs ? xs->getDisplay() : nullptr;
}

int queued(::Display *d)
{
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xEventsQueued(d, QueuedAlready);
}

} // namespace

bool x11_dispatch_queued()
{
    ::Display *d = toolkit_display();
    if (!d || queued(d) <= 0)
        return false;
    // the reader the toolkit registered for the connection reads until
    // Xlib's queue is empty
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(juce::X11Symbols::getInstance()->xConnectionNumber(d));
    return true;
}

int x11_queued_events()
{
    ::Display *d = toolkit_display();
    return d ? queued(d) : -1;
}

} // namespace kiv::plat
