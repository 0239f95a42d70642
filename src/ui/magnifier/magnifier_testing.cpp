// Test entry points of the magnifier (magnifier_testing.h).
#include "ui/magnifier/magnifier_testing.h"
#include "ui/magnifier/PatcherMagnifier.h"

#include "patcherview/PatcherComponent.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

namespace {

// Plain C entry points that drive the lens and read back its state as numbers and untyped
// pointers. Those given a magnifier look up its component first, and without one they do nothing
// or return 0, null or -1. Pointer moves and drags are built as mouse events and handed straight
// to the component's handlers, without passing through the window system. Views are turned into
// their patcher components by a message that fills in a pointer.
void put(double *&out, juce::Rectangle<float> r)
{
    *out++ = r.getX();
    *out++ = r.getY();
    *out++ = r.getWidth();
    *out++ = r.getHeight();
}

// Positions are in the component's own coordinates. One instant serves as both event time and
// press time, with a click count of 1.
juce::MouseEvent event_at(juce::Component *c, juce::Point<int> local, juce::ModifierKeys mods, bool dragged,
                          juce::Point<int> down)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), local.toFloat(), mods, 0.0f, 0.0f, 0.0f,
                            0.0f, 0.0f, c, c, now, down.toFloat(), now, 1, dragged);
}

} // namespace

extern "C" KIV_EXPORT void kiv_magnifier_test_geometry(void *magnifier, double *out)
{
    PatcherMagnifierComponent *m = magnifier_component(magnifier);
    if (!m)
        return;
    // Each put moves out on by four, so the order of these calls fixes the layout: the lens at 0
    // to 3, the circle at 4 to 7, the tab at 8 to 11, the button at 12 to 15.
    put(out, m->getScreenBounds().toFloat());
    put(out, m->lensPath().getBounds());
    put(out, m->tabPath().getBounds());
    put(out, m->settingsBounds().toFloat());
}

extern "C" KIV_EXPORT int kiv_magnifier_test_hit(void *magnifier, int x, int y)
{
    PatcherMagnifierComponent *m = magnifier_component(magnifier);
    return m && m->hitTest(x, y) ? 1 : 0;
}

extern "C" KIV_EXPORT void kiv_magnifier_test_magnify(void *magnifier, void *view, int x, int y)
{
    PatcherMagnifierComponent *m = magnifier_component(magnifier);
    void *pc = nullptr;
    // pc stays null for a null or dead view, and then nothing is magnified.
    if (m && view && !object_isnogood(view))
        object_method(view, gensym("patchercomponent"), &pc);
    if (pc)
        m->magnifyComponent(static_cast<PatcherComponent *>(pc), {x, y});
}

extern "C" KIV_EXPORT void *kiv_magnifier_test_floating(void *magnifier)
{
    PatcherMagnifierComponent *m = magnifier_component(magnifier);
    return m ? m->floatingView() : nullptr;
}

extern "C" KIV_EXPORT void *kiv_magnifier_test_source(void *magnifier)
{
    PatcherMagnifierComponent *m = magnifier_component(magnifier);
    return m ? m->sourceView() : nullptr;
}

extern "C" KIV_EXPORT long kiv_magnifier_test_rebuilds(void *magnifier)
{
    PatcherMagnifierComponent *m = magnifier_component(magnifier);
    // Here -1 means no magnifier, while 0 means that no floating view has been made yet.
    return m ? m->rebuilds : -1;
}

extern "C" KIV_EXPORT int kiv_magnifier_test_shown(void *magnifier)
{
    PatcherMagnifierComponent *m = magnifier_component(magnifier);
    return m && m->shown() ? 1 : 0;
}

extern "C" KIV_EXPORT int kiv_magnifier_test_mode(void *magnifier, int mode)
{
    PatcherMagnifierComponent *m = magnifier_component(magnifier);
    if (!m)
        return 0;
    // A value outside 1 to 3 leaves the mode alone, so passing 0 just reads it.
    if (mode >= 1 && mode <= 3)
        m->setMode(mode);
    return m->mode();
}

extern "C" KIV_EXPORT void kiv_magnifier_test_pointer(void *magnifier, int x, int y, int alt)
{
    PatcherMagnifierComponent *m = magnifier_component(magnifier);
    if (!m)
        return;
    const juce::ModifierKeys mods(alt ? juce::ModifierKeys::altModifier : 0);
    // A null source makes getLocalPoint take the point as a screen position: with an unscaled lens
    // at (100, 50), screen (130, 90) becomes local (30, 40).
    const juce::Point<int> local = m->getLocalPoint(nullptr, juce::Point<int>(x, y));
    m->mouseMove(event_at(m, local, mods, false, local));
}

extern "C" KIV_EXPORT void kiv_magnifier_test_drag(void *magnifier, int dx, int dy)
{
    PatcherMagnifierComponent *m = magnifier_component(magnifier);
    if (!m)
        return;
    // In a lens of 200 by 200 the press is at (100, 100), and a drag by (10, -5) is sent at (110,
    // 95) with the press point unchanged.
    const juce::Point<int> mid = m->getLocalBounds().getCentre();
    const juce::ModifierKeys mods(juce::ModifierKeys::leftButtonModifier);
    m->mouseDown(event_at(m, mid, mods, false, mid));
    // the event's position moves with the lens: relative to the press
    m->mouseDrag(event_at(m, mid + juce::Point<int>(dx, dy), mods, true, mid));
}

namespace {

juce::Component *view_component(void *view)
{
    void *pc = nullptr;
    if (view && !object_isnogood(view))
        object_method(view, gensym("patchercomponent"), &pc);
    // The pointer is cast back to PatcherComponent before it widens to juce::Component, since a
    // direct cast from void would skip any base class offset.
    return static_cast<PatcherComponent *>(pc);
}

unsigned long native_of(juce::Component *c)
{
    // Without a peer there is no native window, and a null component is accepted too; both give 0.
    juce::ComponentPeer *p = c ? c->getPeer() : nullptr;
    return p ? static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p->getNativeHandle())) : 0;
}

} // namespace

extern "C" KIV_EXPORT unsigned long kiv_magnifier_test_show_view(void *view, int x, int y)
{
    juce::Component *c = view_component(view);
    if (!c)
        return 0;
    // The position is set first so that a new window opens there; the handle is read last because
    // the peer comes from addToDesktop.
    c->setTopLeftPosition(x, y);
    c->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
    c->setVisible(true);
    return native_of(c);
}

extern "C" KIV_EXPORT void kiv_magnifier_test_hide_view(void *view)
{
    // Only the window goes; the component itself is kept and can be shown again.
    if (juce::Component *c = view_component(view); c && c->isOnDesktop())
        c->removeFromDesktop();
}

extern "C" KIV_EXPORT unsigned long kiv_magnifier_test_window(void *magnifier)
{
    return native_of(magnifier_component(magnifier));
}
