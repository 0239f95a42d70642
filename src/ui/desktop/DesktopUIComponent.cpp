// DesktopUIComponent: painting through a view context at the window's
// opacity, mouse and hit-test messages to the owner, and the fades.
//
// A fade runs while the timer runs; its target is 1 (in) or 0 (out). Showing
// or hiding at once ends a running fade, and showing at once is at full
// opacity. A fade-out ends hidden at opacity 0; a fade-in ends at 1 and
// stops the timer.
#include "ui/desktop/DesktopUIComponent.h"

#include "graphics/context/jgraphics_shared.h"
#include "graphics/input/jinput_shared.h"
#include "kernel/builtin.h"

#include <kiv/kiv_common_symbols.h>
#include <kiv/kiv_object.h>

#include <algorithm>
#include <cmath>

using namespace kiv::graphics;

namespace {

constexpr int kFadeTickMs = 33;

bool g_keepOffDesktop = false;
uint32_t (*g_clock)() = nullptr;

using MouseMethod = void *(*)(void *, kiv_jdesktopui *, kiv_pt, kiv_int32);
using WheelMethod = void *(*)(void *, kiv_jdesktopui *, kiv_pt, kiv_int32, double, double);

// The owner's method of a message it must have for "paint" and "hittest"
// (a missing one, and the kernel's always-false one, count as none).
kiv_method owner_method(void *owner, kiv_symbol *s)
{
    if (!owner)
        return nullptr;
    kiv_method m = object_getmethod(owner, s);
    return m == kmeth(method_false) || m == kmeth(nullfn) ? nullptr : m;
}

} // namespace

void DesktopUIComponent::keepOffDesktop(bool off)
{
    g_keepOffDesktop = off;
}

void DesktopUIComponent::setClock(uint32_t (*clock)())
{
    g_clock = clock;
}

uint32_t DesktopUIComponent::now()
{
    return g_clock ? g_clock() : juce::Time::getMillisecondCounter();
}

DesktopUIComponent::DesktopUIComponent(void *owner, kiv_int32 flags, juce::Rectangle<int> bounds)
    : owner_(owner), flags_(flags)
{
    setOpaque(false);
    setBounds(bounds);
    if (!g_keepOffDesktop && toolkit_has_display())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses, nullptr);
}

DesktopUIComponent::~DesktopUIComponent()
{
    stopTimer();
}

// ---- showing, hiding and fading ----

void DesktopUIComponent::setFadeTimes(kiv_int32 fadein, kiv_int32 fadeout)
{
    fadeInTime_ = fadein;
    fadeOutTime_ = fadeout;
}

void DesktopUIComponent::show(bool visible)
{
    if (visible ? fadeInTime_ != 0 : fadeOutTime_ != 0)
        visible ? fadeIn() : fadeOut();
    else
        showNow(visible);
}

void DesktopUIComponent::showNow(bool visible)
{
    stopTimer();
    target_ = visible ? 1.0f : 0.0f;
    if (visible) {
        opacity_ = 1.0f;
        repaint();
    }
    setVisible(visible);
}

void DesktopUIComponent::fadeIn()
{
    target_ = 1.0f;
    float fraction = 1.0f;
    if (isVisible()) {
        if (opacity_ == 1.0f) {
            stopTimer(); // a fade-out that has not begun to show ends here
            return;
        }
        if (opacity_ > 0.0f && opacity_ < 1.0f)
            fraction = 1.0f - opacity_;
        repaint();
    } else {
        opacity_ = 0.0f;
        setVisible(true);
    }
    fadeStart_ = now();
    fadeLength_ = int64_t(std::trunc(double(fadeInTime_) * double(fraction)));
    fadeTime_ = fadeInTime_;
    startTimer(kFadeTickMs);
}

void DesktopUIComponent::fadeOut()
{
    target_ = 0.0f;
    fadeStart_ = now();
    fadeLength_ = fadeOutTime_;
    fadeTime_ = fadeOutTime_;
    startTimer(kFadeTickMs);
    repaint();
}

void DesktopUIComponent::timerCallback()
{
    const int64_t elapsed = int64_t(uint32_t(now() - fadeStart_));
    const float remaining = float(std::max<int64_t>(0, fadeLength_ - elapsed));
    // fadeTime_ is never 0 here: a fade only starts with a time
    const float share = remaining / float(fadeTime_);
    opacity_ = std::clamp(target_ == 0.0f ? share : 1.0f - share, 0.0f, 1.0f);
    if (opacity_ == 0.0f) {
        setVisible(false);
        stopTimer();
    } else if (target_ == 1.0f && opacity_ == 1.0f) {
        repaint();
        stopTimer();
    } else {
        repaint();
    }
}

// ---- painting ----

void DesktopUIComponent::paint(juce::Graphics &g)
{
    kiv_jgraphics *ctx = jgraphics_create_for_view(&g, nullptr, getWidth(), getHeight());
    if (!ctx)
        return;
    context_ = ctx;
    if (kiv_method m = owner_method(owner_, common_symbols_gettable()->s_paint)) {
        // The toolkit's own opacity setting only changes the current colour,
        // which the owner's first source replaces: a layer fades everything.
        const bool layer = opacity_ < 1.0f;
        if (layer)
            g.beginTransparencyLayer(opacity_);
        fn_as<void *(*)(void *, kiv_jdesktopui *)>(m)(owner_, this);
        restore_all(ctx); // saves the owner left open, so that the layer ends in step
        if (layer)
            g.endTransparencyLayer();
    }
    context_ = nullptr;
    jgraphics_destroy(ctx);
}

bool DesktopUIComponent::hitTest(int x, int y)
{
    if (kiv_method m = owner_method(owner_, common_symbols_gettable()->s_hittest))
        return fn_as<void *(*)(void *, kiv_jdesktopui *, kiv_int32, kiv_int32)>(m)(owner_, this, x, y) != nullptr;
    return Component::hitTest(x, y);
}

// ---- mouse messages ----

void DesktopUIComponent::sendMouse(kiv_symbol *selector, const juce::MouseEvent &e,
                                   const juce::MouseWheelDetails *wheel)
{
    if (!owner_)
        return;
    kiv_method m = object_method_direct_getmethod(owner_, selector);
    if (!m || m == kmeth(nullfn))
        return;
    void *target = object_method_direct_getobject(owner_, selector);
    toolkit_input_seen();
    const kiv_pt pt{double(e.x), double(e.y)};
    const kiv_int32 mods = jkeyboard_translatemodifiers(toolkit_modifiers_with_capslock(e.mods.getRawFlags()), 0);
    // the owner may destroy the window here: nothing of it is touched after
    if (wheel)
        fn_as<WheelMethod>(m)(target, this, pt, mods, wheel->deltaX, wheel->deltaY);
    else
        fn_as<MouseMethod>(m)(target, this, pt, mods);
}

void DesktopUIComponent::mouseMove(const juce::MouseEvent &e)
{
    sendMouse(common_symbols_gettable()->s_mousemove, e);
}

void DesktopUIComponent::mouseEnter(const juce::MouseEvent &e)
{
    sendMouse(common_symbols_gettable()->s_mouseenter, e);
}

void DesktopUIComponent::mouseExit(const juce::MouseEvent &e)
{
    sendMouse(common_symbols_gettable()->s_mouseleave, e);
}

void DesktopUIComponent::mouseDown(const juce::MouseEvent &e)
{
    sendMouse(common_symbols_gettable()->s_mousedown, e);
}

void DesktopUIComponent::mouseDrag(const juce::MouseEvent &e)
{
    sendMouse(common_symbols_gettable()->s_mousedrag, e);
}

void DesktopUIComponent::mouseUp(const juce::MouseEvent &e)
{
    sendMouse(common_symbols_gettable()->s_mouseup, e);
}

void DesktopUIComponent::mouseDoubleClick(const juce::MouseEvent &e)
{
    sendMouse(common_symbols_gettable()->s_mousedoubleclick, e);
}

void DesktopUIComponent::mouseWheelMove(const juce::MouseEvent &e, const juce::MouseWheelDetails &wheel)
{
    sendMouse(common_symbols_gettable()->s_mousewheel, e, &wheel);
}
