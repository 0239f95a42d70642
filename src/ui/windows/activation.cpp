// The activation monitor: a one-shot timer after each change, acting only
// when "one of ours is active and the process has the focus" differs from
// the stored state (the focus flag flips while it moves between our windows).
#include "ui/windows/activation.h"

#include "ui/windows/KivTopLevelWindow.h"

#include <kiv/kiv_sched.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::windows {

namespace {

int g_state = -1;

class Monitor final : public juce::Timer, public juce::DeletedAtShutdown {
public:
    void timerCallback() override
    {
        stopTimer();
        activation_check();
    }
};

Monitor *g_monitor = nullptr;

// Floating windows stay over the others while the program is active.
void restack_floating(bool active)
{
    for (KivTopLevelWindow *w : KivTopLevelWindow::all())
        if (w->floating() && w->isOnDesktop())
            w->setAlwaysOnTop(active);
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
    bool ours = false;
    for (KivTopLevelWindow *w : KivTopLevelWindow::all())
        if (w->isActiveWindow())
            ours = true;
    const int now = ours && juce::Process::isForegroundProcess() ? 1 : 0;
    if (now == g_state)
        return;
    if (now)
        sched_resume();
    else
        sched_suspend();
    restack_floating(now != 0);
    g_state = now;
}

int activation_state()
{
    return g_state;
}

} // namespace kiv::windows
