// The activation monitor: a one-shot timer after each change, acting only
// when "one of ours is active and the process has the focus" differs from
// the stored state (the focus flag flips while it moves between our windows).
#include "ui/windows/activation.h"

#include "graphics/input/jinput_shared.h"
#include "platform/x11_windows.h"
#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/jwind.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::windows {

namespace {

int g_state = -1;

// Checks a moment after each change, then every 100 ms while windows exist:
// the toolkit does not always hear that another program took the focus.
class Monitor final : public juce::Timer, public juce::DeletedAtShutdown {
public:
    void timerCallback() override
    {
        activation_check();
        if (KivTopLevelWindow::all().isEmpty())
            stopTimer();
        else if (getTimerInterval() != 100)
            startTimer(100);
    }
};

// One of our windows is active and the process has the focus. With a
// display the server says where the focus is (any peer of ours counts, so
// an open menu does not make the program inactive); without one the
// toolkit's flags do.
bool program_active()
{
    if (!kiv::graphics::toolkit_has_display()) {
        for (KivTopLevelWindow *w : KivTopLevelWindow::all())
            if (w->isActiveWindow())
                return juce::Process::isForegroundProcess();
        return false;
    }
    const unsigned long focus = kiv::plat::x11_focus_window();
    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); i++)
        if (juce::ComponentPeer *p = juce::ComponentPeer::getPeer(i))
            if (kiv::plat::x11_window_within(focus, reinterpret_cast<unsigned long>(p->getNativeHandle())))
                return true;
    return false;
}

Monitor *g_monitor = nullptr;

// Floating windows stay over the others while the program is active.
void restack_floating(bool active)
{
    for (KivTopLevelWindow *w : KivTopLevelWindow::all())
        if (w->floating() && w->isOnDesktop())
            w->setAlwaysOnTop(active);
}

// Each window's view hears that the program went to the back (0) or came to
// the front (1).
void *tell_processactive(void *assoc, void *arg, void *)
{
    kiv_symbol *sel = gensym("processactive");
    if (assoc && !object_isnogood(assoc) && zgetfn(assoc, sel))
        object_method(assoc, sel, arg);
    return nullptr;
}

} // namespace

void activation_changed()
{
    if (!juce::MessageManager::getInstanceWithoutCreating())
        return;
    if (!g_monitor)
        g_monitor = new Monitor;
    g_monitor->startTimer(75);
}

void activation_window_gone()
{
    if (KivTopLevelWindow::all().isEmpty() && g_monitor)
        g_monitor->stopTimer();
}

void activation_check()
{
    const int now = program_active() ? 1 : 0;
    // another program has the focus: no menu of ours stays open
    if (!now && g_state == 0)
        juce::PopupMenu::dismissAllActiveMenus();
    if (now == g_state)
        return;
    if (!now)
        juce::PopupMenu::dismissAllActiveMenus();
    if (now)
        sched_resume();
    else
        sched_suspend();
    restack_floating(now != 0);
    // (coming to the front the first time is no change of the program's)
    const bool told = !(g_state < 0 && now == 1);
    g_state = now;
    if (told)
        jwind_enumerate(nullptr, tell_processactive, reinterpret_cast<void *>(intptr_t(now)));
}

int activation_state()
{
    return g_state;
}

bool program_in_front()
{
    if (g_state >= 0 && !KivTopLevelWindow::all().isEmpty())
        return g_state == 1;
    return program_active();
}

} // namespace kiv::windows
