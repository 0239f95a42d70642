// Test entry points of the mouse, keyboard and desktop-window layer: the
// toolkit's own key codes, modifier flags and cursor types by name, plain
// components standing for a view's, and desktop windows driven by hand.
#include "graphics/graphics_testing.h"

#include "ui/desktop/DesktopUIComponent.h"
#include "graphics/input/jinput_shared.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

namespace {

// The table's length is deduced from the array, so a table can grow without a count to keep in
// step. The scan returns the first exact, case-sensitive match; a null or unlisted name gives
// `none`, which each caller picks to suit its own values.
template <class T, size_t N>
int find_named(const std::pair<const char *, T> (&table)[N], const char *name, int none)
{
    for (const auto &e : table)
        if (name && std::strcmp(e.first, name) == 0)
            return int(e.second);
    return none;
}

// The fades' clock while the tests drive it.
uint32_t g_now = 0;
// A plain function, because setClock takes a bare function pointer that can carry no state; the
// time it reports therefore lives in g_now.
uint32_t driven_clock()
{
    return g_now;
}

} // namespace

// Makes a table entry from one spelling, so the text and the value cannot drift apart:
// KIV_NAMED(K, F1Key) becomes {"F1Key", K::F1Key}. A test must pass the enumerator's name exactly
// as JUCE spells it, without the scope.
#define KIV_NAMED(scope, n) {#n, scope::n}

// JUCE gives these keys different codes on different platforms, so tests ask for them by name
// instead of carrying numbers of their own. An unknown name gives 0.
extern "C" KIV_EXPORT int kiv_graphics_test_toolkit_keycode(const char *name)
{
    using K = juce::KeyPress;
    const std::pair<const char *, int> keys[] = {
        KIV_NAMED(K, spaceKey), KIV_NAMED(K, escapeKey), KIV_NAMED(K, returnKey), KIV_NAMED(K, tabKey),
        KIV_NAMED(K, deleteKey), KIV_NAMED(K, backspaceKey), KIV_NAMED(K, insertKey), KIV_NAMED(K, upKey),
        KIV_NAMED(K, downKey), KIV_NAMED(K, leftKey), KIV_NAMED(K, rightKey), KIV_NAMED(K, pageUpKey),
        KIV_NAMED(K, pageDownKey), KIV_NAMED(K, homeKey), KIV_NAMED(K, endKey), KIV_NAMED(K, F1Key),
        KIV_NAMED(K, F2Key), KIV_NAMED(K, F3Key), KIV_NAMED(K, F4Key), KIV_NAMED(K, F5Key), KIV_NAMED(K, F6Key),
        KIV_NAMED(K, F7Key), KIV_NAMED(K, F8Key), KIV_NAMED(K, F9Key), KIV_NAMED(K, F10Key), KIV_NAMED(K, F11Key),
        KIV_NAMED(K, F12Key), KIV_NAMED(K, F13Key), KIV_NAMED(K, F14Key), KIV_NAMED(K, F15Key),
        KIV_NAMED(K, F16Key), KIV_NAMED(K, F17Key), KIV_NAMED(K, numberPad0), KIV_NAMED(K, numberPad1),
        KIV_NAMED(K, numberPad2), KIV_NAMED(K, numberPad3), KIV_NAMED(K, numberPad4), KIV_NAMED(K, numberPad5),
        KIV_NAMED(K, numberPad6), KIV_NAMED(K, numberPad7), KIV_NAMED(K, numberPad8), KIV_NAMED(K, numberPad9),
        KIV_NAMED(K, numberPadAdd), KIV_NAMED(K, numberPadSubtract), KIV_NAMED(K, numberPadMultiply),
        KIV_NAMED(K, numberPadDivide), KIV_NAMED(K, numberPadSeparator), KIV_NAMED(K, numberPadDecimalPoint),
        KIV_NAMED(K, numberPadEquals), KIV_NAMED(K, numberPadDelete), KIV_NAMED(K, playKey), KIV_NAMED(K, stopKey),
        KIV_NAMED(K, fastForwardKey), KIV_NAMED(K, rewindKey),
    };
    return find_named(keys, name, 0);
}

// Different names can give the same bits: outside Apple platforms JUCE defines commandModifier as
// ctrlModifier and popupMenuClickModifier as rightButtonModifier. A test should not count on the
// results being distinct. An unknown name gives 0.
extern "C" KIV_EXPORT int kiv_graphics_test_toolkit_modifier(const char *name)
{
    using M = juce::ModifierKeys;
    const std::pair<const char *, int> mods[] = {
        KIV_NAMED(M, shiftModifier),      KIV_NAMED(M, ctrlModifier),        KIV_NAMED(M, altModifier),
        KIV_NAMED(M, leftButtonModifier), KIV_NAMED(M, rightButtonModifier), KIV_NAMED(M, middleButtonModifier),
        KIV_NAMED(M, commandModifier),    KIV_NAMED(M, popupMenuClickModifier),
    };
    return find_named(mods, name, 0);
}

// currentModifiers is one static value shared by the whole process, so a change here outlasts the
// test that made it. The old flags are returned so that the caller can put them back with a second
// call.
extern "C" KIV_EXPORT int kiv_graphics_test_set_toolkit_modifiers(int rawflags)
{
    const int before = juce::ModifierKeys::currentModifiers.getRawFlags();
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys(rawflags);
    return before;
}

extern "C" KIV_EXPORT int kiv_graphics_test_cursor_type(const char *name)
{
    using C = juce::MouseCursor;
    const std::pair<const char *, C::StandardCursorType> types[] = {
        KIV_NAMED(C, ParentCursor),
        KIV_NAMED(C, NoCursor),
        KIV_NAMED(C, NormalCursor),
        KIV_NAMED(C, WaitCursor),
        KIV_NAMED(C, IBeamCursor),
        KIV_NAMED(C, CrosshairCursor),
        KIV_NAMED(C, CopyingCursor),
        KIV_NAMED(C, PointingHandCursor),
        KIV_NAMED(C, DraggingHandCursor),
        KIV_NAMED(C, LeftRightResizeCursor),
        KIV_NAMED(C, UpDownResizeCursor),
        KIV_NAMED(C, UpDownLeftRightResizeCursor),
        KIV_NAMED(C, TopEdgeResizeCursor),
        KIV_NAMED(C, BottomEdgeResizeCursor),
        KIV_NAMED(C, LeftEdgeResizeCursor),
        KIV_NAMED(C, RightEdgeResizeCursor),
        KIV_NAMED(C, TopLeftCornerResizeCursor),
        KIV_NAMED(C, TopRightCornerResizeCursor),
        KIV_NAMED(C, BottomLeftCornerResizeCursor),
        KIV_NAMED(C, BottomRightCornerResizeCursor),
    };
    // Not found is -1 here, unlike the two lookups above, because 0 is a real cursor type
    // (ParentCursor).
    return find_named(types, name, -1);
}

#undef KIV_NAMED

// ---- components standing for a view's ----

extern "C" KIV_EXPORT void *kiv_graphics_test_component_new(int x, int y, int width, int height, int ondesktop)
{
    // The component is held by a unique_ptr until release() hands it to the caller, who then owns
    // it and ends it with kiv_graphics_test_component_free.
    auto c = std::make_unique<juce::Component>();
    c->setBounds(x, y, width, height);
    if (ondesktop) {
        // Going onto the desktop is what creates the native peer; without it
        // kiv_graphics_test_component_window has no window to report and gives 0.
        c->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        c->setVisible(true);
    }
    return c.release();
}

extern "C" KIV_EXPORT void kiv_graphics_test_component_free(void *component)
{
    // The pointer must have been made from a juce::Component pointer, as a cast from void* adjusts
    // no address. The same holds for the other calls here that take a component.
    delete static_cast<juce::Component *>(component);
}

extern "C" KIV_EXPORT int kiv_graphics_test_component_cursor(void *component)
{
    const juce::MouseCursor cursor = static_cast<juce::Component *>(component)->getMouseCursor();
    // A cursor is compared with each standard type in turn, so the result uses the same numbers as
    // kiv_graphics_test_cursor_type. One made from an image equals none of them and falls through
    // to the custom value.
    for (int t = 0; t < juce::MouseCursor::NumStandardCursorTypes; t++)
        if (cursor == juce::MouseCursor::StandardCursorType(t))
            return t;
    return KIV_GRAPHICS_TEST_CURSOR_CUSTOM;
}

extern "C" KIV_EXPORT unsigned long kiv_graphics_test_component_window(void *component)
{
    // getPeer() climbs through the parents, so a child gives the handle of the window that
    // contains it, and 0 comes back only when nothing above it is on the desktop.
    const juce::ComponentPeer *peer = static_cast<juce::Component *>(component)->getPeer();
    return peer ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
}

// The three arrays run in parallel and need n entries each. A negative n passes null and reads no
// array, whereas n == 0 passes an empty list, which is a different request.
extern "C" KIV_EXPORT void kiv_graphics_test_set_displays(const kiv_rect *whole, const kiv_rect *work,
                                                          const double *scale, int n)
{
    std::vector<kiv::graphics::DisplayArea> list;
    for (int i = 0; i < n; i++)
        list.push_back({whole[i], work[i], scale[i]});
    kiv::graphics::set_test_displays(n < 0 ? nullptr : &list);
}

// ---- desktop windows ----

extern "C" KIV_EXPORT void kiv_graphics_test_desktopui_offdesktop(int off)
{
    DesktopUIComponent::keepOffDesktop(off != 0);
}

extern "C" KIV_EXPORT void kiv_graphics_test_desktopui_clock(int driven, kiv_uint32 now)
{
    // The time is stored before the clock is installed, so the first reading already sees it.
    // Tests move time on by calling again: 1000 at the start of a fade, then 1100 and a tick, runs
    // a step 100 ms in. With driven at 0, null restores the toolkit's counter.
    g_now = now;
    DesktopUIComponent::setClock(driven ? driven_clock : nullptr);
}

extern "C" KIV_EXPORT void kiv_graphics_test_desktopui_tick(kiv_jdesktopui *w)
{
    DesktopUIComponent::from(w)->tick();
}

extern "C" KIV_EXPORT void kiv_graphics_test_desktopui_getstate(kiv_jdesktopui *w, kiv_graphics_test_desktopui_state *out)
{
    const DesktopUIComponent *c = DesktopUIComponent::from(w);
    out->opacity = c->opacity();
    out->visible = c->isVisible();
    out->fading = c->fading();
    out->ondesktop = c->isOnDesktop();
    out->alwaysontop = c->isAlwaysOnTop();
    // A window kept off the desktop has no peer, so its style flags and native handle read as 0
    // while the fields above stay meaningful.
    const juce::ComponentPeer *peer = c->getPeer();
    out->styleflags = peer ? peer->getStyleFlags() : 0;
    out->nativewindow = peer ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
}

extern "C" KIV_EXPORT void kiv_graphics_test_desktopui_paint(kiv_jdesktopui *w, kiv_graphics_test_image *img)
{
    // The `true` tells JUCE to ignore the component's alpha level, so the image gets the content
    // at full strength even if the component is partly transparent at that moment.
    DesktopUIComponent::from(w)->paintEntireComponent(*static_cast<juce::Graphics *>(kiv_graphics_test_image_graphics(img)),
                                                      true);
}

extern "C" KIV_EXPORT void kiv_graphics_test_desktopui_mouse(kiv_jdesktopui *w, const char *event, int x, int y,
                                                             int rawflags, double dx, double dy)
{
    // The mouse overrides are private in DesktopUIComponent but public in juce::Component, so the
    // calls below go through a base reference and still reach the overrides by virtual dispatch.
    juce::Component &c = *DesktopUIComponent::from(w);
    const juce::Point<float> at{float(x), float(y)};
    const juce::Time t = juce::Time::getCurrentTime();
    // The press position and time equal the current ones, the click count is 1 and the dragged
    // flag is false for every kind of event. A "drag" thus reports no distance from its press, and
    // a "doubleclick" still counts one click.
    const juce::MouseEvent e(juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys(rawflags),
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &c, &c, t, at, t, 1, false);
    // Null is replaced first, because building a std::string from a null pointer is undefined. A
    // name that matches no branch sends nothing.
    const std::string kind = event ? event : "";
    if (kind == "move")
        c.mouseMove(e);
    else if (kind == "enter")
        c.mouseEnter(e);
    else if (kind == "exit")
        c.mouseExit(e);
    else if (kind == "down")
        c.mouseDown(e);
    else if (kind == "drag")
        c.mouseDrag(e);
    else if (kind == "up")
        c.mouseUp(e);
    else if (kind == "doubleclick")
        c.mouseDoubleClick(e);
    else if (kind == "wheel") {
        // The braces zero the remaining wheel fields, so the event is neither reversed, smooth nor
        // inertial. Only this branch uses dx and dy.
        juce::MouseWheelDetails wheel{};
        wheel.deltaX = float(dx);
        wheel.deltaY = float(dy);
        c.mouseWheelMove(e, wheel);
    }
}

extern "C" KIV_EXPORT int kiv_graphics_test_desktopui_hittest(kiv_jdesktopui *w, int x, int y)
{
    // The upcast is needed for the same reason as with the mouse calls: hitTest is private in the
    // derived class. The point is in the component's own coordinates.
    return static_cast<juce::Component *>(DesktopUIComponent::from(w))->hitTest(x, y);
}
