// The receiver "kivapplication": nested message loops ("run"/"quit"), the
// end of the application's loop, the pump's interval kept in step with the
// attribute "eventinterval" of "kiv", and the hidden event window. The pump
// itself belongs to the process and outlives the receiver, which neither
// owns nor frees it.
#include "app/startup/app_startup.h"
#include "app/startup/startup_seams.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "platform/x11_events.h"
#include "ui/floating/fontpanel.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <new>

namespace {

// The message that asks for the font dialog (the first user message number
// plus 11).
constexpr kiv_int32 kChooseFont = 1035;

struct EventMessage final : juce::Message {
    explicit EventMessage(kiv_int32 n) : number(n) {}
    const kiv_int32 number;
};

// The hidden event window: what is posted to it is handled from the
// toolkit's message loop, not inside the caller. Without a display it is the
// toolkit's message listener alone, with no native window.
class EventWindow final : public juce::MessageListener {
public:
    void handleMessage(const juce::Message &m) override
    {
        const auto *e = dynamic_cast<const EventMessage *>(&m);
        if (e && e->number == kChooseFont)
            fontpanel_choosefont();
    }
};

struct t_kivapplication {
    kiv_object ob;
    kiv_int32 runDepth;
    EventWindow *eventWindow; // null until made
};

kiv_class *g_class = nullptr;
t_kivapplication *g_app = nullptr;
std::atomic<bool> g_quit_asked{false};
int g_freed_live = 0;

kiv_object *kiv_object_bound()
{
    return gensym("kiv")->thing;
}

void read_interval()
{
    if (kiv_object *k = kiv_object_bound()) {
        const kiv_atom_long ms = object_attr_getlong(k, gensym("eventinterval"));
        if (ms > 0)
            mainthread_pump_setinterval(double(ms));
    }
}

void *app_new()
{
    auto *x = static_cast<t_kivapplication *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->runDepth = 0;
    x->eventWindow = nullptr;
    gensym("kivapplication")->thing = &x->ob;
    if (kiv_object *k = kiv_object_bound())
        object_attach_byptr(x, k);
    return x;
}

void destroy_window(t_kivapplication *x)
{
    delete x->eventWindow;
    x->eventWindow = nullptr;
}

void app_free(t_kivapplication *x)
{
    destroy_window(x);
    if (kiv_object *k = kiv_object_bound())
        object_detach_byptr(x, k);
    if (gensym("kivapplication")->thing == &x->ob)
        gensym("kivapplication")->thing = nullptr;
}

// A nested loop until the matching "quit".
void *app_run(t_kivapplication *x)
{
    const kiv_int32 mine = ++x->runDepth;
    while (x->runDepth == mine) {
#if JUCE_MODAL_LOOPS_PERMITTED
        if (!juce::MessageManager::getInstance()->runDispatchLoopUntil(10))
            break;
        // events a round trip read ahead would wait for more input
        kiv::plat::x11_dispatch_queued();
#else
        break;
#endif
    }
    return nullptr;
}

void *app_quit(t_kivapplication *x, long force)
{
    if (x->runDepth > 0)
        x->runDepth--;
    else if (short(force) != 0) {
        g_quit_asked.store(true);
        mainthread_toolkit_stop();
    }
    return nullptr;
}

void *app_notify(t_kivapplication *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (msg == gensym("attr_modified") && sender && sender == kiv_object_bound() && data) {
        auto *name = static_cast<kiv_symbol *>(object_method(data, gensym("getname")));
        if (name == gensym("eventinterval"))
            eventwindow_update(x);
    }
    return nullptr;
}

void kivapplication_initclass()
{
    if (g_class)
        return;
    kiv_class *c = class_new("kivapplication", kmeth(app_new), kmeth(app_free), sizeof(t_kivapplication),
                             nullptr, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(app_run), "run", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(app_quit), "quit", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(app_notify), "notify", KIV_A_CANT, 0);
    if (class_register(gensym("nobox"), c) == 0)
        g_class = c;
    gensym("kiv");
    gensym("eventinterval");
}

} // namespace

extern "C" KIV_EXPORT void app_startreceiver(void)
{
    kivapplication_initclass();
    if (!g_class || g_app)
        return;
    g_app = static_cast<t_kivapplication *>(app_new());
    if (!g_app)
        return;
    read_interval();
    if (!g_app->eventWindow)
        eventwindow_make(g_app);
    mainthread_pump_start();
}

namespace {
// The receiver the pointer names: only the one of the process.
t_kivapplication *the_receiver(void *receiver)
{
    return receiver && receiver == g_app ? g_app : nullptr;
}
} // namespace

extern "C" KIV_EXPORT void eventwindow_make(void *receiver)
{
    t_kivapplication *x = the_receiver(receiver);
    if (!x || x->eventWindow || !juce::MessageManager::getInstanceWithoutCreating())
        return;
    x->eventWindow = new (std::nothrow) EventWindow;
}

extern "C" KIV_EXPORT void eventwindow_update(void *receiver)
{
    t_kivapplication *x = the_receiver(receiver);
    if (!x)
        return;
    read_interval();
    if (!x->eventWindow)
        eventwindow_make(x);
}

extern "C" KIV_EXPORT void eventwindow_destroy(void *receiver)
{
    if (t_kivapplication *x = the_receiver(receiver))
        destroy_window(x);
}

extern "C" KIV_EXPORT kiv_err eventwindow_postmessage(kiv_int32 number)
{
    if (!g_app || !g_app->eventWindow)
        return KIV_ERR_GENERIC;
    g_app->eventWindow->postMessage(new EventMessage(number));
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void app_freereceiver(void)
{
    if (!g_app)
        return;
    if (systimer_isrunning())
        g_freed_live = 1;
    t_kivapplication *x = g_app;
    g_app = nullptr;
    object_free(x);
}

extern "C" KIV_EXPORT void *app_kivapplication(void)
{
    return g_app;
}

extern "C" KIV_EXPORT int app_receiver_freedlive(void)
{
    return g_freed_live;
}

extern "C" KIV_EXPORT void app_runloop(void)
{
    while (!g_quit_asked.load())
        mainthread_toolkit_run(1.0e9);
}

extern "C" KIV_EXPORT void app_postmessage(void (*fn)(void *), void *arg)
{
    juce::MessageManager::callAsync([fn, arg] { fn(arg); });
}

KIV_EXPORT void app_postmessage_call(std::function<void()> fn)
{
    juce::MessageManager::callAsync(std::move(fn));
}

extern "C" KIV_EXPORT int app_quitasked(void)
{
    return g_quit_asked.load() ? 1 : 0;
}
