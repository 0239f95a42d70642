// The application's window list: the toolkit's top-level windows seen
// through their jwinds, the stacking order (the desktop's component order,
// front last), the active window, closing every window and visiting them;
// the list methods of "jwind".
#include "ui/windows/KivTopLevelWindow.h"
#include "ui/windows/jwind.h"
#include "ui/windows/jwind_internal.h"

#include "kernel/builtin.h"
#include "ui/windows/menubar.h"

#include "kernel/hooks.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <cstdio>
#include <vector>

namespace kiv::windows {

namespace {

// The number the next untitled name takes; it only goes up, so closing a window does not free its
// number for reuse.
kiv_int32 g_untitled = 1;
bool g_quitdisabled = false;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The desktop's windows that belong to jwinds, back to front.
std::vector<t_jwind *> stacking()
{
    std::vector<t_jwind *> out;
    auto &desk = juce::Desktop::getInstance();
    for (int i = 0; i < desk.getNumComponents(); i++)
        if (auto *w = dynamic_cast<KivTopLevelWindow *>(desk.getComponent(i)))
            if (t_jwind *x = jwind_cast(w->owner()))
                out.push_back(x);
    return out;
}

// Climbs from the window at index 0 one neighbour at a time until nothing is above. With the order
// A, B, C from back to front and B at index 0, the walk goes B, C and returns C. The guard caps
// the walk at 100000 steps.
t_jwind *topmost()
{
    void *w = jwind_getat(0);
    for (int guard = 0; w && guard < 100000; guard++) {
        void *above = jwind_getwindowabove(w);
        if (!above)
            break;
        w = above;
    }
    return jwind_cast(w);
}

t_jwind *bottommost()
{
    void *w = jwind_getat(0);
    for (int guard = 0; w && guard < 100000; guard++) {
        void *below = jwind_getwindowbelow(w);
        if (!below)
            break;
        w = below;
    }
    return jwind_cast(w);
}

void to_front(t_jwind *x)
{
    if (x && x->topwindow) {
        x->topwindow->toFront(true);
        // JUCE expects a component to be showing before it grabs the keyboard focus, so a window
        // whose content is not showing is only raised.
        if (juce::Component *c = x->topwindow->getContentComponent(); c && c->isShowing())
            c->grabKeyboardFocus();
    }
}

// Puts w directly behind other.
void behind(t_jwind *w, t_jwind *other)
{
    // The test for w against other matters when the bottommost window is itself sent to the back:
    // both arguments are then the same window and nothing moves.
    if (w && other && w != other && w->topwindow && other->topwindow)
        w->topwindow->toBehind(other->topwindow);
}

void *m_bringtofront(t_jwind *x)
{
    to_front(x);
    return nullptr;
}

void send_to_back(t_jwind *x, kiv_atom_long ac, kiv_atom *av)
{
    t_jwind *bottom = bottommost();
    // When x is active, the window below it is raised first, while x still has its old place. With
    // A, B, C from back to front and C active, B is raised (A, C, B), then C goes behind A (C, A,
    // B).
    if (kiv_getactivewindow() == x)
        to_front(jwind_cast(jwind_getwindowbelow(x)));
    behind(x, bottom);
    // Only a numeric first argument, taken as a command id, reaches the menu bar; "sendtoback"
    // passes no arguments and so sends nothing there.
    if (ac >= 1 && av && (av[0].type == KIV_A_LONG || av[0].type == KIV_A_FLOAT))
        app_menubarindex(atom_getlong(av));
}

void *m_sendtoback(t_jwind *x)
{
    send_to_back(x, 0, nullptr);
    return nullptr;
}

void *m_sendwindowtoback(t_jwind *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    send_to_back(x, ac, av);
    return nullptr;
}

void *m_sendbehind(t_jwind *x, void *other)
{
    behind(x, jwind_cast(other));
    return nullptr;
}

void *m_previouswindow(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    t_jwind *above = jwind_cast(jwind_getwindowabove(x));
    // Wraps round: from the frontmost window, which has nothing above it, the bottommost comes
    // forward.
    to_front(above ? above : bottommost());
    return nullptr;
}

void *m_nextwindow(t_jwind *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    // Read before x moves, because at the back x has no window below it. If x was already at the
    // back, the topmost window is raised instead.
    t_jwind *below = jwind_cast(jwind_getwindowbelow(x));
    send_to_back(x, 0, nullptr);
    to_front(below ? below : topmost());
    return nullptr;
}

// A jwind pointer kept while other code runs; the serial lets object_islive tell whether it still
// stands for the same object.
struct Held {
    t_jwind *w;
    uint64_t serial;
};

// The jwinds of the list, last index first, each with its serial.
std::vector<Held> snapshot()
{
    std::vector<Held> out;
    for (kiv_int32 i = jwind_getcount() - 1; i >= 0; i--)
        if (t_jwind *w = jwind_cast(jwind_getat(i)))
            out.push_back({w, object_serial(w)});
    return out;
}

// A class method: called with one ignored argument, never with a jwind.
void *m_closeall(void *)
{
    for (const Held &h : snapshot())
        if (object_islive(h.w, h.serial) && h.w->closable && jwind_close(h.w) == -1)
            return reinterpret_cast<void *>(intptr_t(-1));
    // A fresh snapshot, as the first pass has changed the list.
    for (const Held &h : snapshot())
        if (object_islive(h.w, h.serial) && jwind_close(h.w) == -1)
            return reinterpret_cast<void *>(intptr_t(-1));
    return nullptr;
}

void *m_withnativehandle(t_jwind *, void *handle)
{
    for (kiv_int32 i = 0, n = jwind_getcount(); i < n; i++) {
        t_jwind *w = jwind_cast(jwind_getat(i));
        if (!w)
            continue;
        void *h = nullptr;
        // An assoc that answers "getnativewind" decides the handle alone; the window's own peer is
        // asked only when there is no such method. h starts null, so an assoc that leaves it unset
        // matches nothing.
        if (jwind_assoc_live(w) && object_getmethod(w->assoc, S("getnativewind")))
            object_method(w->assoc, S("getnativewind"), &h);
        else if (w->topwindow && w->topwindow->getPeer())
            h = w->topwindow->getPeer()->getNativeHandle();
        if (h && h == handle)
            return w;
    }
    return nullptr;
}

// A class method: (callback, argument), with no jwind first.
void *m_iterate(kiv_jwind_enumfn fn, void *arg)
{
    return jwind_enumerate(nullptr, fn, arg);
}

} // namespace

// The handlers added with KIV_A_GIMME take a symbol, a count and an atom array; those added with
// KIV_A_CANT take their arguments directly, so callers must match the C signatures.
void jwind_list_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_bringtofront), "bringtofront", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_sendtoback), "sendtoback", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_sendwindowtoback), "sendwindowtoback", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_sendbehind), "sendbehind", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_previouswindow), "previouswindow", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_nextwindow), "nextwindow", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_closeall), "closeall", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_withnativehandle), "withnativehandle", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_iterate), "iterate", KIV_A_CANT, 0);
}

} // namespace kiv::windows

using namespace kiv::windows;

extern "C" KIV_EXPORT kiv_int32 jwind_getcount(void)
{
    return kiv_int32(juce::TopLevelWindow::getNumTopLevelWindows());
}

extern "C" KIV_EXPORT void *jwind_getat(kiv_int32 index)
{
    if (index < 0 || index >= jwind_getcount())
        return nullptr;
    return jwind_of_window(juce::TopLevelWindow::getTopLevelWindow(index));
}

extern "C" KIV_EXPORT void *jwind_getactive(void)
{
    juce::TopLevelWindow *w = juce::TopLevelWindow::getActiveTopLevelWindow();
    return w ? jwind_of_window(w) : nullptr;
}

extern "C" KIV_EXPORT kiv_symbol *jwind_nextuntitled(void)
{
    char name[64];
    // The longest result is 8 letters, 11 characters of a 32-bit number and the terminator, 20
    // bytes in all, well inside the buffer.
    std::snprintf(name, sizeof name, "%s%d", "Untitled", int(g_untitled));
    g_untitled++;
    return gensym(name);
}

extern "C" KIV_EXPORT kiv_int32 jwind_canfullscreen(void)
{
    return 1;
}

extern "C" KIV_EXPORT void jwind_setdisablequitonlastwindowclosed(kiv_int32 flag)
{
    g_quitdisabled = flag != 0;
    if (g_quitdisabled)
        return;
    // Any visible top-level window, a jwind's or not, stops the quit; hidden ones do not count.
    for (kiv_int32 i = 0, n = jwind_getcount(); i < n; i++)
        if (juce::TopLevelWindow *w = juce::TopLevelWindow::getTopLevelWindow(i); w && w->isVisible())
            return;
    if (kiv::kernel_hooks.app_tryquit)
        kiv::kernel_hooks.app_tryquit();
}

extern "C" KIV_EXPORT kiv_int32 jwind_quitdisabled(void)
{
    return g_quitdisabled ? 1 : 0;
}

extern "C" KIV_EXPORT void *jwind_enumerate(void *, kiv_jwind_enumfn fn, void *arg)
{
    if (!fn)
        return nullptr;
    // The windows are collected before the first call because fn may open or close some. If fn
    // frees a window still to come, the check in the loop skips it; windows opened meanwhile are
    // not visited.
    std::vector<std::pair<t_jwind *, uint64_t>> all;
    for (kiv_int32 i = jwind_getcount() - 1; i >= 0; i--)
        if (t_jwind *w = jwind_cast(jwind_getat(i)))
            all.push_back({w, object_serial(w)});
    for (const auto &[w, serial] : all) {
        if (!object_islive(w, serial) || !jwind_assoc_live(w))
            continue;
        if (void *r = fn(w->assoc, arg, w))
            return r;
    }
    return nullptr;
}

// The window just above or just below wind in the stacking order.
static void *stacking_neighbour(void *wind, bool above)
{
    t_jwind *x = jwind_cast(wind);
    // Without a native peer the window is not on the desktop, so it has no neighbours.
    if (!x || !x->topwindow || !x->topwindow->getPeer())
        return nullptr;
    const std::vector<t_jwind *> order = stacking();
    for (size_t i = 0; i < order.size(); i++)
        if (order[i] == x) {
            if (above)
                return i + 1 < order.size() ? order[i + 1] : nullptr;
            // The test for i above 0 also keeps the unsigned index from wrapping round at the
            // backmost window.
            return i > 0 ? order[i - 1] : nullptr;
        }
    return nullptr;
}

extern "C" KIV_EXPORT void *jwind_getwindowabove(void *wind)
{
    return stacking_neighbour(wind, true);
}

extern "C" KIV_EXPORT void *jwind_getwindowbelow(void *wind)
{
    return stacking_neighbour(wind, false);
}

extern "C" KIV_EXPORT void *jwind_findbynativehandle(void *handle)
{
    if (!handle)
        return nullptr;
    // Compares peer handles only and never asks the assoc, unlike "withnativehandle"; a window
    // without a peer is passed over.
    for (kiv_int32 i = jwind_getcount() - 1; i >= 0; i--)
        if (t_jwind *w = jwind_cast(jwind_getat(i)); w && w->topwindow && w->topwindow->getPeer() &&
                                                     w->topwindow->getPeer()->getNativeHandle() == handle)
            return w;
    return nullptr;
}

extern "C" KIV_EXPORT void jwind_clearactivewindow(void *wind)
{
    kiv_object *a = gensym("kiv")->thing;
    // The attribute is cleared only if wind is the active window, so a late call for one window
    // does not wipe out another's activation. A null wind is turned away first, as it would
    // otherwise equal "no active window".
    if (a && !object_isnogood(a) && wind && kiv_getactivewindow() == wind)
        object_attr_setobj(a, gensym("activewindow"), nullptr);
}

extern "C" KIV_EXPORT kiv_int32 jwind_isfloatingwindow(void *toplevel)
{
    // The pointer is read back as a juce::Component, so it must have been one when it became a
    // void pointer. Null, or a window of another class, gives 0.
    auto *w = dynamic_cast<KivTopLevelWindow *>(static_cast<juce::Component *>(toplevel));
    return w && w->floating() ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_int32 jwind_isactivenonfloating(void *toplevel)
{
    t_jwind *x = jwind_of_window(toplevel);
    // x is tested first so that a window without a jwind does not match when no non-floating
    // window is active.
    return x && kiv_getactivenonfloatingwindow() == x ? 1 : 0;
}
