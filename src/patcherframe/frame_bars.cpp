// The positioner, the frame's bar containers, the side drawer and its divider.
#include "patcherframe/frame_bars.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/colours/jcolor.h"

#include <algorithm>

// Places the frame's bars, drawer and divider relative to their neighbours. frame_position does
// the arithmetic on plain rectangles, and a ComponentPositioner applies it each time its reference
// component moves or resizes. A bar container uses three positioners, to sit between the side
// toolbars and under the component above it, and slides by changing the offset of the lower one.
// The divider turns a mouse drag into a drawer width and reports it to its listener without
// resizing the drawer itself, while the drawer reads and stores its width through the controller
// object.
FrameRect frame_position(const FrameRect &r, const FrameRect &target, int placement, bool keepSize, int o)
{
    FrameRect t = target;
    switch (placement) {
    case 0: {
        const int edge = r.x + o;
        if (keepSize) {
            t.x = edge - t.w;
        } else {
            // Stretching keeps the target's left edge unless it lies past the edge, then fills up
            // to it: edge 100 and a target at 20 give x 20 and width 80. The min keeps the width
            // from going negative.
            t.x = std::min(edge, t.x);
            t.w = edge - t.x;
        }
        break;
    }
    case 1: {
        const int edge = r.x + r.w + o, oldRight = t.right();
        t.x = edge;
        // The right edge stays where it was while the left one moves: a target from 10 to 200 with
        // its edge at 40 becomes x 40 and width 160. An edge beyond the old right side gives width
        // 0.
        if (!keepSize)
            t.w = std::max(0, oldRight - edge);
        break;
    }
    case 2: {
        const int edge = r.y + o;
        if (keepSize) {
            t.y = edge - t.h;
        } else {
            t.y = std::min(edge, t.y);
            t.h = edge - t.y;
        }
        break;
    }
    case 3: {
        const int edge = r.y + r.h + o, oldBottom = t.bottom();
        t.y = edge;
        if (!keepSize)
            t.h = std::max(0, oldBottom - edge);
        break;
    }
    default:
        break;
    }
    return t;
}

namespace kiv::patcherframe {

namespace {

FrameRect rect_of(const juce::Rectangle<int> &r)
{
    return {r.getX(), r.getY(), r.getWidth(), r.getHeight()};
}

} // namespace

ComponentPositioner::ComponentPositioner(juce::Component *reference, juce::Component *target, int placement,
                                         bool keepSize, int offset)
    : reference_(reference), target_(target), placement_(placement), keepSize_(keepSize), offset_(offset)
{
    // Registering here makes placement follow the reference, but nothing is placed yet; the owner
    // calls place() for the first position.
    if (reference)
        reference->addComponentListener(this);
}

ComponentPositioner::~ComponentPositioner()
{
    // The reference may have been deleted first, in which case the safe pointer is null and there
    // is no listener to remove.
    if (juce::Component *r = reference_.getComponent())
        r->removeComponentListener(this);
}

void ComponentPositioner::place()
{
    // Either component missing, such as a side toolbar the frame does not have, leaves the
    // target's bounds alone.
    juce::Component *r = reference_.getComponent(), *t = target_.getComponent();
    if (!r || !t)
        return;
    const FrameRect p = frame_position(rect_of(r->getBounds()), rect_of(t->getBounds()), placement_, keepSize_, offset_);
    t->setBounds(p.x, p.y, p.w, p.h);
}

PatcherFrameBarContainerComponent::PatcherFrameBarContainerComponent(PatcherFrameParts *frame,
                                                                     juce::Component *above, juce::Component *bar)
    : frame_(frame)
{
    juce::Component *leftTb = frame ? frame->getToolbarComponent(kFrameLeft) : nullptr;
    juce::Component *rightTb = frame ? frame->getToolbarComponent(kFrameRight) : nullptr;
    // The side positioners stretch the container between the toolbars, while the lower one keeps
    // its height and only moves it. They must exist before placeAll and setBar, which use them
    // without a null test.
    left_ = std::make_unique<ComponentPositioner>(leftTb, this, 1, false, 0);
    below_ = std::make_unique<ComponentPositioner>(above, this, 3, true, 0);
    right_ = std::make_unique<ComponentPositioner>(rightTb, this, 0, false, 0);
    placeAll();
    setBar(bar);
}

PatcherFrameBarContainerComponent::~PatcherFrameBarContainerComponent()
{
    // The animation is stopped first, without jumping to its end, so the animator no longer moves
    // a component that is being torn down.
    juce::Desktop::getInstance().getAnimator().cancelAnimation(this, false);
    left_.reset();
    below_.reset();
    right_.reset();
}

void PatcherFrameBarContainerComponent::placeAll()
{
    // The left step keeps the right edge and the right step keeps the left one, so together they
    // set both sides.
    left_->place();
    below_->place();
    right_->place();
}

void PatcherFrameBarContainerComponent::setBar(juce::Component *bar)
{
    if (bar_ && !bar) {
        // The picture must be taken while the bar is still a child. paint() draws it afterwards,
        // so a container sliding out does not turn blank.
        snapshot_ = createComponentSnapshot(getLocalBounds(), true, 1.0f);
        removeChildComponent(bar_);
    }
    if (bar) {
        snapshot_ = juce::Image();
        if (bar_ && bar_ != bar)
            removeChildComponent(bar_);
        setSize(getWidth(), bar->getHeight());
        addAndMakeVisible(bar);
    }
    bar_ = bar;
    // Hidden means raised by its own height, behind the component above: with that one's bottom at
    // 30 and a height of 24, y is 6 when hidden and 30 when shown. The offset is recomputed
    // because the height may have changed.
    below_->setOffset(shown_ ? 0 : -getHeight());
    // The setSize above ran resized() while bar_ was still the former bar, so the new one is sized
    // here.
    if (bar_)
        bar_->setBounds(0, 0, getWidth(), getHeight());
    placeAll();
}

void PatcherFrameBarContainerComponent::setShown(bool show, int durationMs)
{
    if (show == shown_)
        return;
    shown_ = show;
    const juce::Rectangle<int> old = getBounds();
    // The final bounds are found by really placing the container, then the old bounds are put back
    // and the animator moves between the two. The new offset stays in the positioner, so a later
    // move of the reference also lands in the new state.
    below_->setOffset(show ? 0 : -getHeight());
    below_->place();
    const juce::Rectangle<int> now = getBounds();
    lastSlideMs_ = durationMs;
    setBounds(old);
    juce::Desktop::getInstance().getAnimator().animateComponent(this, now, 1.0f, durationMs, false, 0.0, 3.0);
}

void PatcherFrameBarContainerComponent::resized()
{
    if (bar_)
        bar_->setBounds(getLocalBounds());
}

void PatcherFrameBarContainerComponent::paint(juce::Graphics &g)
{
    if (!bar_ && snapshot_.isValid())
        g.drawImageAt(snapshot_, 0, 0);
}

DrawerComponent::DrawerComponent(PatcherFrameParts *frame) : frame_(frame)
{
    void *view = frame ? frame->getFrameView() : nullptr;
    // The controller comes from the patcher view's attribute. Its "drawerwidth" falls back to the
    // global default, and without a controller the drawer starts at width 0.
    controller_ = view ? object_attr_getobj(view, gensym("drawercontroller")) : nullptr;
    const int w = controller_ ? static_cast<int>(object_attr_getlong(controller_, gensym("drawerwidth"))) : 0;
    setSize(std::max(w, 0), getHeight());
    savedWidth_ = getWidth();
}

// Records the current width and passes it to the controller, whose setter decides whether it
// becomes the global default.
void DrawerComponent::storeDrawerWidth()
{
    savedWidth_ = getWidth();
    if (controller_ && object_islive(controller_, object_serial(controller_)))
        object_attr_setlong(controller_, gensym("drawerwidth"), savedWidth_);
}

void DrawerComponent::setContentComponent(juce::Component *c)
{
    if (c == content_.getComponent())
        return;
    // The old content is only removed from the drawer, not deleted; the safe pointer also copes
    // with content deleted elsewhere.
    if (juce::Component *old = content_.getComponent())
        removeChildComponent(old);
    content_ = c;
    if (c) {
        c->setTopLeftPosition(0, 0);
        addAndMakeVisible(c);
    }
    // Called directly because the drawer's own size has not changed, so nothing else would fit the
    // new content to it.
    resized();
}

void DrawerComponent::resized()
{
    if (juce::Component *c = content_.getComponent())
        c->setBounds(getLocalBounds());
}

DividerComponent::DividerComponent(DrawerComponent *drawer) : drawer_(drawer)
{
    setSize(3, 0);
    setWantsKeyboardFocus(false);
    setMouseClickGrabsKeyboardFocus(false);
}

void DividerComponent::mouseEnter(const juce::MouseEvent &)
{
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

void DividerComponent::mouseExit(const juce::MouseEvent &)
{
    setMouseCursor(juce::MouseCursor::NormalCursor);
}

void DividerComponent::mouseDown(const juce::MouseEvent &)
{
    if (listener_)
        listener_->dividerDragStarted();
    // Read after the listener has been told, so any resize it does at the start of a drag is
    // included in the starting width.
    startBounds_ = drawer_ ? drawer_->getBounds() : juce::Rectangle<int>();
}

int DividerComponent::widthForDrag(int distance) const
{
    // Without a parent the limit becomes the starting width: 300 plus a divider of 3 gives 303,
    // less the divider again 300, so the drawer can shrink but not grow.
    const int parentW = getParentComponent() ? getParentComponent()->getWidth() : startBounds_.getWidth() + getWidth();
    return frame_divider_drag_width(startBounds_.getWidth(), distance, parentW, getWidth());
}

void DividerComponent::mouseDrag(const juce::MouseEvent &e)
{
    // The distance is measured from the press, not from the last event, so rounding does not add
    // up during a drag.
    if (listener_)
        listener_->dividerDragMoved(widthForDrag(juce::roundToInt(e.position.x - e.mouseDownPosition.x)));
}

void DividerComponent::mouseUp(const juce::MouseEvent &)
{
    if (listener_)
        listener_->dividerDragEnded();
}

// False for null, for a component whose top level is not on the desktop, and for a window without
// focus.
bool isComponentInActiveWindow(juce::Component *c)
{
    juce::Component *top = c ? c->getTopLevelComponent() : nullptr;
    return top && top->isOnDesktop() && top->getPeer() && top->getPeer()->isFocused();
}

void DividerComponent::paint(juce::Graphics &g)
{
    kiv_jrgba on{}, off{};
    const char *name = isComponentInActiveWindow(this) ? "toolbar_divider_active" : "toolbar_divider_inactive";
    if (jcolor_getcolor(gensym(name), &on, &off) != 0)
        return;
    // The factor just under 256 spreads alpha evenly over 0 to 255 when the cast cuts off the
    // fraction: 1.0 gives 255 and 0.5 gives 127.
    const double a = std::clamp(on.alpha, 0.0, 1.0) * 255.996;
    g.fillAll(juce::Colour(static_cast<juce::uint8>(juce::jlimit(0.0, 255.0, on.red * 255)),
                           static_cast<juce::uint8>(juce::jlimit(0.0, 255.0, on.green * 255)),
                           static_cast<juce::uint8>(juce::jlimit(0.0, 255.0, on.blue * 255)),
                           static_cast<juce::uint8>(a)));
}

} // namespace kiv::patcherframe
