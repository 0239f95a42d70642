// The patcher viewport (animated scrolls, the view position kept inside the
// content, the uncovered margins painted, the parameter-mapping overlay over
// its visible area), the patcher look-and-feel of its
// scroll bars, and the cover of a disabled view.
#include "patcherview/PatcherComponent.h"
#include "patcherview/ParameterMappingOverlay.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>

#include <cmath>

// The overlay is a child of the viewport itself, not of the viewed content, so it stays in place
// while the content scrolls beneath it. The viewport owns it through the unique pointer;
// addAndMakeVisible takes no ownership.
PatcherViewport::PatcherViewport(PatcherComponent *owner) : juce::Viewport(juce::String()), owner(owner)
{
    setWantsKeyboardFocus(false);
    repaint();
    overlay = std::make_unique<ParameterMappingOverlay>(owner);
    addAndMakeVisible(overlay.get());
}

PatcherViewport::~PatcherViewport()
{
    overlay.reset();
    stopTimer();
}

// A scroll under way is dropped first. With a duration of zero the view jumps at once; otherwise
// only the target and a deadline are stored, and timerCallback does the moving, about every 33 ms.
void PatcherViewport::scrollToPosition(int x, int y, int durationMs)
{
    stopTimer();
    animationEnd = 0;
    if (durationMs != 0) {
        animationEnd = juce::Time::getMillisecondCounter() + juce::uint32(durationMs);
        targetX = x;
        targetY = y;
        startTimer(33);
        return;
    }
    setViewPosition(x, y);
}

// During an animation only the target changes, not the deadline: the next tick works out its step
// from the current position, so the scroll bends towards the new point and still ends on time.
void PatcherViewport::setViewPositionOrTarget(int x, int y)
{
    if (animating()) {
        targetX = x;
        targetY = y;
        return;
    }
    setViewPosition(x, y);
}

void PatcherViewport::timerCallback()
{
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    const int interval = std::max(1, getTimerInterval());
    // The comparison comes before the subtraction because the times are unsigned and a passed
    // deadline would wrap round. With 100 ms left and a 33 ms interval this gives 3 steps; less
    // than one interval left gives 0, which ends the scroll.
    const long steps = animationEnd > now ? long(animationEnd - now) / interval : 0;
    auto finish = [this] {
        setViewPosition(targetX, targetY);
        stopTimer();
        animationEnd = 0;
    };
    if (steps < 1) {
        finish();
        return;
    }
    // Each tick divides the distance still to go by the steps still to come, so rounding errors do
    // not add up: 100 pixels in 3 steps move by 33, then 34, then 33.
    const int dx = int(std::lround(double(targetX - getViewPositionX()) / double(steps)));
    const int dy = int(std::lround(double(targetY - getViewPositionY()) / double(steps)));
    // A step that rounds to nothing on both axes would leave the view standing still until the
    // deadline, so the scroll ends early: 3 pixels over 9 steps is 0.33 a step, and the view goes
    // straight to the target.
    if (dx == 0 && dy == 0) {
        finish();
        return;
    }
    setViewPosition(getViewPositionX() + dx, getViewPositionY() + dy);
}

// While a scroll runs, its target is checked and corrected rather than the current position, so
// the movement itself is not interrupted.
void PatcherViewport::constrainViewPosition()
{
    if (!constrain)
        return;
    const juce::Point<int> p = animating() ? target() : getViewPosition();
    juce::Component *c = getViewedComponent();
    // The largest offset is what the content has beyond the view: 1000 pixels of content in a 300
    // pixel view allow 0 to 700. Smaller or absent content gives 0, which also keeps the upper
    // bound of the clamp from falling below the lower one.
    const int mx = std::max(0, (c ? c->getWidth() : 0) - getViewWidth());
    const int my = std::max(0, (c ? c->getHeight() : 0) - getViewHeight());
    const juce::Point<int> q(std::clamp(p.x, 0, mx), std::clamp(p.y, 0, my));
    if (q == p)
        return;
    if (animating()) {
        targetX = q.x;
        targetY = q.y;
    } else {
        setViewPosition(q);
    }
}

void PatcherViewport::paint(juce::Graphics &g)
{
    void *p = owner->patcher;
    kiv_symbol *name = gensym(owner->isLocked() ? "locked_bgcolor" : "editing_bgcolor");
    kiv_jrgba c{1, 1, 1, 1};
    if (p && object_attr_get(p, name))
        object_attr_getcolor(p, name, &c);
    // Infinities and NaN become 0, since converting them to an integer is undefined. Finite values
    // are clamped and then truncated, so 0.5 gives 127.
    auto byte = [](double v) { return juce::uint8(std::isfinite(v) ? std::clamp(v, 0.0, 1.0) * 255.0 : 0.0); };
    g.setColour(juce::Colour(byte(c.red), byte(c.green), byte(c.blue)));
    if (getWidth() > getViewWidth())
        g.fillRect(getViewWidth(), 0, getWidth() - getViewWidth(), getHeight());
    if (getHeight() > getViewHeight())
        g.fillRect(0, getViewHeight(), getWidth(), getHeight() - getViewHeight());
}

void PatcherViewport::visibleAreaChanged(const juce::Rectangle<int> &)
{
    static kiv_symbol *const s = gensym("visiblecanvasrectnotify");
    if (overlay)
        overlay->setBounds(getLocalBounds());
    // The view is told only when it is a valid object that has a method of this name.
    if (void *v = owner->view; v && !object_isnogood(v) && zgetfn(v, s))
        object_method(v, s);
    if (juce::Component *c = getViewedComponent())
        c->repaint();
}

// ---- look-and-feel ----

namespace {

kiv_atom_long scrollbar_mode()
{
    return preferences_getlong(gensym("setscrollbarmode"));
}

} // namespace

int PatcherLookAndFeel::getDefaultScrollbarWidth()
{
    // Mode 0 goes with the narrow bar and the fade-out delay of 700 below; any other value gives
    // the wide bar and no delay. The preference is read at each call.
    return scrollbar_mode() == 0 ? 11 : 15;
}

int PatcherLookAndFeel::getScrollbarFadeOutDelay()
{
    return scrollbar_mode() == 0 ? 700 : 0;
}

PatcherLookAndFeel *patcherlookandfeel_instance()
{
    static juce::WeakReference<juce::LookAndFeel> made;
    static PatcherLookAndFeel *instance = nullptr;
    // The weak reference turns null when the object is deleted elsewhere, so a new one is made
    // then and the stale pointer is not returned.
    if (!made.get()) {
        instance = new PatcherLookAndFeel;
        made = instance;
    }
    return instance;
}

// ---- the cover of a disabled view ----

PatcherComponentDisableScreen::PatcherComponentDisableScreen(juce::Component *owner) : owner(owner)
{
    setInterceptsMouseClicks(true, true);
    setAlwaysOnTop(true);
    setBounds(0, 0, owner->getWidth(), owner->getHeight());
    owner->addComponentListener(this);
}

// The owner must still exist here, because the cover takes itself off its listener list.
PatcherComponentDisableScreen::~PatcherComponentDisableScreen()
{
    owner->removeComponentListener(this);
}

void PatcherComponentDisableScreen::paint(juce::Graphics &g)
{
    g.fillAll(juce::Colour(0xB3F5F5F5u));
}

void PatcherComponentDisableScreen::componentMovedOrResized(juce::Component &c, bool, bool wasResized)
{
    // The cover's position is relative to the owner, so a mere move of the owner changes nothing.
    if (wasResized && &c == owner)
        setBounds(0, 0, owner->getWidth(), owner->getHeight());
}
