// The bubbles: the frame's placement and painting, the content bubble's
// target, fades and timeout, the message bubble's text, and the popup bubble.
#include "graphics/widgets/bubble_message.h"

#include "graphics/hooks.h"
#include "graphics/input/jinput_shared.h"
#include "graphics/lookandfeel/KivLookAndFeel.h"
#include "platform/x11_windows.h"

#include <algorithm>
#include <cmath>

namespace kiv::graphics {

namespace {

// Read only by PopupComponent::show, just before it would put a popup on the desktop.
bool g_offDesktop = false;

// The usable area of the display that holds the point; false with no display.
bool display_area(juce::Point<int> p, juce::Rectangle<int> &area)
{
    const std::vector<DisplayArea> list = toolkit_displays();
    const int d = display_for_point(list, p.x, p.y);
    if (d < 0)
        return false;
    const kiv_rect &r = list[size_t(d)].work;
    // Rounds outward to whole pixels, so a fractional edge such as 1079.5 becomes 1080.
    area = juce::Rectangle<double>(r.x, r.y, r.width, r.height).getSmallestIntegerContainer();
    return true;
}

} // namespace

// Takes effect at the next PopupComponent::show; a popup that already has a desktop window keeps
// it.
void bubbles_keep_off_desktop(bool off)
{
    g_offDesktop = off;
}

// ---- the frame ----

MyBubbleComponent::MyBubbleComponent()
{
    // Clicks fall through the frame to whatever lies below. PopupComponent turns them on again,
    // which it needs for its hover pause.
    setInterceptsMouseClicks(false, false);
    setAlwaysOnTop(true);
}

MyBubbleComponent::~MyBubbleComponent() = default;

void MyBubbleComponent::setGradient(juce::Colour top, juce::Colour bottom, juce::Colour outline)
{
    gradient_ = true;
    top_ = top;
    bottom_ = bottom;
    outline_ = outline;
    ownOutline_ = true;
}

// Must come after any setPosition call, which switches the glow off again. Placement near a point
// keeps it, and the glow's path is built only in layOut, so a new style shows after the next
// placement there.
void MyBubbleComponent::setAnchorStyle(float radius, float borderRoom, juce::Colour colour, bool blue)
{
    glowOn_ = true;
    glowRadius_ = radius;
    borderRoom_ = borderRoom;
    glowColour_ = colour;
    tint_ = (blue ? juce::Colours::blue : juce::Colours::red).withAlpha(0.3f);
}

// Adds the margins to the content's size. With the default margins of 16, content of 40 by 15
// gives w 56 and h 31; an extra height of 10 leaves h at 31 and makes total 41. Placement reckons
// with total, while the content is told h.
void MyBubbleComponent::bodySize(int &w, int &h, int &total)
{
    int cw = 0, ch = 0;
    getContentSize(cw, ch);
    w = cw + marginH_;
    if (minWidth_ > 0)
        w = std::max(w, minWidth_);
    h = ch + marginV_;
    total = h + extraHeight_;
}

// Works in screen coordinates first: builds glow and shape, takes the bounds that hold both, then
// shifts everything by the bounds' origin so the stored paths, content_ and tip_ are in the
// bubble's own coordinates. The shift must come before the component is placed, since paint uses
// these members as they stand.
void MyBubbleComponent::layOut(juce::Point<float> tip, juce::Rectangle<float> body)
{
    // The content rectangle leaves out the extra height; the drawn shape includes it.
    content_ = body;
    const juce::Rectangle<float> shaped = body.withHeight(body.getHeight() + float(extraHeight_));
    glow_.clear();
    if (glowOn_ && glowRadius_ > 0)
        glow_.addEllipse(tip.x - glowRadius_, tip.y - glowRadius_, 2 * glowRadius_, 2 * glowRadius_);
    shape_.clear();
    // the toolkit takes half the arrow's base, and leaves an empty area out
    // of a union: the tip counts as a pixel
    if (arrow_)
        shape_.addBubble(shaped, shaped.getUnion({tip.x - 0.5f, tip.y - 0.5f, 1.0f, 1.0f}), tip, cornerSize_,
                         float(kArrowBase) / 2);
    else
        shape_.addRoundedRectangle(shaped, cornerSize_);
    juce::Rectangle<int> bounds = shape_.getBounds().getSmallestIntegerContainer();
    if (glowOn_ && !glow_.isEmpty())
        bounds = bounds.getUnion(glow_.getBounds().getSmallestIntegerContainer());
    // Spare pixels on every side for the outline, which is stroked half outside the shape. The
    // default 3.0 gives 3 pixels.
    const int room = int(std::ceil(borderRoom_));
    bounds = bounds.expanded(room);
    bounds.setSize(std::max(0, bounds.getWidth()), std::max(0, bounds.getHeight()));

    const juce::AffineTransform toLocal =
        juce::AffineTransform::translation(-float(bounds.getX()), -float(bounds.getY()));
    shape_.applyTransform(toLocal);
    glow_.applyTransform(toLocal);
    content_ = content_.translated(-float(bounds.getX()), -float(bounds.getY()));
    tip_ = tip.translated(-float(bounds.getX()), -float(bounds.getY()));
    // A bubble inside a parent needs its bounds in the parent's coordinates; one without a parent
    // takes screen coordinates as they are.
    if (juce::Component *parent = getParentComponent())
        setBounds(parent->getLocalArea(nullptr, bounds));
    else
        setBounds(bounds);
    repaint();
}

// Measures the free space on the four sides of the target within its display's usable area and
// puts the bubble on the roomiest side, centred along that edge. It reads the content size, so the
// content must be set first. It runs again each time a followed target moves, and the side may
// then change.
void MyBubbleComponent::setPosition(juce::Rectangle<int> t)
{
    glowOn_ = false;
    glow_.clear();
    juce::Rectangle<int> area;
    if (!display_area(t.getCentre(), area))
        return;
    int w = 0, h = 0, total = 0;
    bodySize(w, h, total);
    const int left = t.getX() - area.getX(), right = area.getRight() - t.getRight();
    const int above = t.getY() - area.getY(), below = area.getBottom() - t.getBottom();
    // whole pixels, the halves whole numbers, so the size never depends on
    // the position
    const int g = gap_, a = kArrowBase;
    int tx = 0, ty = 0, bx = 0, by = 0;
    // Left must win outright, so ties go to the right, then below, then above. A target from 100
    // to 200 on a display 1000 wide has 100 free on the left and 800 on the right.
    if (left > right && left > above && left > below) {
        tx = t.getX() - g;
        ty = t.getCentreY();
        bx = tx - a - w;
        by = ty - total / 2;
    } else if (right >= above && right >= below) {
        tx = t.getRight() + g;
        ty = t.getCentreY();
        bx = tx + a;
        by = ty - total / 2;
    } else if (below >= above) {
        tx = t.getCentreX();
        ty = t.getBottom() + g;
        bx = tx - w / 2;
        by = ty + a;
    } else {
        tx = t.getCentreX();
        ty = t.getY() - g;
        bx = tx - w / 2;
        by = ty - a - total;
    }
    const juce::Point<float> tip{float(tx), float(ty)};
    const juce::Rectangle<float> body{float(bx), float(by), float(w), float(h)};
    layOut(tip, body);
}

// The body's height is set from the target rectangle, its side from the point, so the bubble
// clears the whole target while the arrow still points near x, y.
void MyBubbleComponent::setPositionNearPoint(int x, int y, juce::Rectangle<int> t)
{
    juce::Rectangle<int> area;
    if (!display_area({x, y}, area))
        return;
    int w = 0, h = 0, total = 0;
    bodySize(w, h, total);
    juce::Point<float> tip{float(x), float(y)};
    float bx = 0, by = 0;
    // The alternative placement centres the body under the target with 8 pixels between, and keeps
    // the tip at the point. When the body would pass the display's bottom it goes above instead,
    // and the tip moves to the target's top edge.
    if (alternative_) {
        bx = float(t.getCentreX() - w / 2);
        by = float(t.getBottom() + 8);
        if (by + float(total) > float(area.getBottom())) {
            by = float(t.getY() - 8 - total);
            tip.y = float(t.getY());
        }
        layOut(tip, {bx, by, float(w), float(h)});
        return;
    }
    // A point in the upper half tries above first; otherwise below is tried. If neither test
    // passes, the body goes above regardless of room.
    const bool upperHalf = y < t.getY() + t.getHeight() / 2;
    if (upperHalf && t.getY() - 8 - total >= area.getY()) {
        by = float(t.getY() - 8 - total);
        tip.y = float(y - 5);
    } else if (y + 8 + total <= area.getBottom()) {
        by = float(t.getBottom() + 8);
        tip.y = float(y + 5);
    } else {
        by = float(t.getY() - 8 - total);
        tip.y = float(y - 5);
    }
    // The body ends 15 pixels from the point and the tip 5. For x 300 in the target's left half
    // and a width of 100, on a display starting at 0, the body spans 185 to 285 with the tip at
    // 295.
    const bool leftHalf = x < t.getX() + t.getWidth() / 2;
    const bool roomLeft = x - area.getX() >= w + 15;
    // Left is also the fallback: an allowed side of 1 still ends up here when the right has no
    // room.
    bool toLeft = true;
    if (leftHalf && roomLeft && allowedSide_ != 1)
        toLeft = true;
    else if (x + 15 + w <= area.getRight() && allowedSide_ != -1)
        toLeft = false;
    if (toLeft) {
        bx = float(x - 15 - w);
        tip.x = float(x - 5);
    } else {
        bx = float(x + 15);
        tip.x = float(x + 5);
    }
    layOut(tip, {bx, by, float(w), float(h)});
}

void MyBubbleComponent::paint(juce::Graphics &g)
{
    if (!painted_)
        return;
    // The glow goes down before the body, so the body covers the part they share. It is filled
    // twice, the second time with the translucent tint over the colour.
    if (glowOn_ && !glow_.isEmpty()) {
        g.setColour(glowColour_);
        g.fillPath(glow_);
        g.setColour(tint_);
        g.fillPath(glow_);
    }
    if (gradient_) {
        // The gradient runs over the whole shape, arrow included, not just the content rectangle.
        const juce::Rectangle<float> b = shape_.getBounds();
        g.setGradientFill(juce::ColourGradient(top_, 0, b.getY(), bottom_, 0, b.getBottom(), false));
    } else {
        g.setColour(theme_colour("toolbar_background_active"));
    }
    g.fillPath(shape_);
    const juce::Colour outline =
        ownOutline_ ? outline_ : findColour(juce::TooltipWindow::textColourId).withAlpha(0.4f);
    g.setColour(outline);
    g.strokePath(shape_, juce::PathStrokeType(1.33f));

    // Restores origin and clip when paint returns. The content then draws from 0, 0 and cannot
    // spill past the body, though the clip also lets it use the extra height that its h leaves
    // out.
    juce::Graphics::ScopedSaveState keep(g);
    const juce::Rectangle<int> c = content_.toNearestInt();
    g.setOrigin(c.getTopLeft());
    g.reduceClipRegion(0, 0, c.getWidth(), c.getHeight() + extraHeight_);
    paintContent(g, c.getWidth(), c.getHeight());
}

// ---- the content bubble ----

MyBubbleContentComponent::MyBubbleContentComponent() = default;

// Leaves the target's listener list first, or the target would later call into a deleted bubble.
MyBubbleContentComponent::~MyBubbleContentComponent()
{
    stopTimer();
    detach();
}

void MyBubbleContentComponent::detach()
{
    if (target_)
        target_->removeComponentListener(this);
    target_ = nullptr;
}

// Drops the old target, places the bubble, and attaches to the new target before the check for
// covering. A false result from that check therefore leaves the bubble placed and following the
// target, but neither faded in nor timed. A null target returns with nothing attached.
bool MyBubbleContentComponent::showFor(juce::Component *target)
{
    detach();
    if (!target)
        return false;
    setPosition(target->getScreenBounds());
    target_ = target;
    target->addComponentListener(this);
    if (!targetUncovered(*target))
        return false;
    fadeIn();
    // Starting the timer again restarts the count, so a repeated show gives the full time. Under
    // the pointer it stays stopped until mouseExit.
    if (timeoutMs_ > 0 && !hover_)
        startTimer(timeoutMs_);
    return true;
}

namespace {

// The component of ours under a screen point, the bubble left out. The
// toolkit's own search asks each window's peer, whose Linux form takes every
// visible desktop peer above it for one of its own windows and would count
// the bubble's window (it overlaps a target it is 1 pixel from) as covering.
juce::Component *component_at(juce::Point<int> p, const juce::Component *bubble)
{
    juce::Desktop &desktop = juce::Desktop::getInstance();
    // Runs from the front window to the back, so the first hit is what the user sees there.
    // Windows that refuse the point in hitTest are passed over.
    for (int i = desktop.getNumComponents(); --i >= 0;) {
        juce::Component *c = desktop.getComponent(i);
        if (c == bubble || !c->isVisible())
            continue;
        const juce::Point<int> local = c->getLocalPoint(nullptr, p);
        if (c->getLocalBounds().contains(local) && c->hitTest(local.x, local.y))
            return c->getComponentAt(local);
    }
    return nullptr;
}

// Zero stands for no window, as with a bubble that is not on the desktop; targetUncovered then
// skips the test against the bubble's own window.
unsigned long window_of(const juce::Component &c)
{
    const juce::ComponentPeer *peer = c.getPeer();
    return peer ? reinterpret_cast<unsigned long>(peer->getNativeHandle()) : 0;
}

} // namespace

bool MyBubbleContentComponent::targetUncovered(juce::Component &target)
{
    const bool inFront = hooks.program_in_front ? hooks.program_in_front() : juce::Process::isForegroundProcess();
    if (!inFront)
        return false;
    juce::ComponentPeer *peer = target.getPeer();
    if (!peer)
        return false;
    // The bubble itself must not count as covering the target.
    bool self = false, children = false;
    // The click settings are saved and put back below. The loop has no early return, so they are
    // restored on each path that changed them.
    getInterceptsMouseClicks(self, children);
    setInterceptsMouseClicks(false, false);
    const unsigned long targetWindow = window_of(target), ownWindow = window_of(*this);
    const juce::Rectangle<int> r = target.getScreenBounds();
    // Right and bottom edges lie one past the last pixel: a target at x 10 with width 20 has its
    // right edge at 30 and its last column at 29.
    const juce::Point<int> corners[] = {r.getTopLeft(), {r.getRight() - 1, r.getY()}, {r.getX(), r.getBottom() - 1},
                                        {r.getRight() - 1, r.getBottom() - 1}};
    bool uncovered = true;
    for (const auto &p : corners) {
        juce::Component *c = component_at(p, this);
        if (!c || c->getPeer() != peer)
            uncovered = false;
        // another program's window may lie above ours there
        if (const unsigned long top = kiv::plat::x11_toplevel_at(p.x, p.y))
            if (!kiv::plat::x11_window_within(targetWindow, top) &&
                !(ownWindow && kiv::plat::x11_window_within(ownWindow, top)))
                uncovered = false;
    }
    setInterceptsMouseClicks(self, children);
    return uncovered;
}

void MyBubbleContentComponent::fadeIn()
{
    if (fadeInMs_ > 0)
        juce::Desktop::getInstance().getAnimator().fadeIn(this, fadeInMs_);
    else
        setVisible(true);
}

void MyBubbleContentComponent::fadeOutAndDelete()
{
    stopTimer();
    if (fadeOutMs_ > 0)
        juce::Desktop::getInstance().getAnimator().fadeOut(this, fadeOutMs_);
    delete this;
}

void MyBubbleContentComponent::timerCallback()
{
    fadeOutAndDelete();
}

void MyBubbleContentComponent::mouseEnter(const juce::MouseEvent &)
{
    hover_ = true;
    stopTimer();
}

// Leaving starts the whole timeout afresh instead of resuming what was left of it.
void MyBubbleContentComponent::mouseExit(const juce::MouseEvent &)
{
    hover_ = false;
    if (timeoutMs_ > 0)
        startTimer(timeoutMs_);
}

void MyBubbleContentComponent::componentMovedOrResized(juce::Component &c, bool, bool)
{
    if (&c == target_)
        setPosition(c.getScreenBounds());
}

void MyBubbleContentComponent::componentVisibilityChanged(juce::Component &c)
{
    if (&c == target_ && !c.isVisible())
        targetGone();
}

// isShowing also looks at the parents, so this catches a target taken out of a visible window,
// where its own visible flag stays set.
void MyBubbleContentComponent::componentParentHierarchyChanged(juce::Component &c)
{
    if (&c == target_ && !c.isShowing())
        targetGone();
}

void MyBubbleContentComponent::componentBeingDeleted(juce::Component &c)
{
    if (&c == target_)
        targetGone();
}

// Deletes the bubble from inside a listener call, so each caller returns straight after. Owners
// that keep a plain pointer must expect it to go stale this way or by the timeout.
void MyBubbleContentComponent::targetGone()
{
    detach();
    delete this;
}

// ---- the message bubble ----

MyBubbleMessageComponent::MyBubbleMessageComponent() : font_(interface_font_name(), 13.0f, juce::Font::bold)
{
}

MyBubbleMessageComponent::~MyBubbleMessageComponent() = default;

void MyBubbleMessageComponent::setTextColour(juce::Colour c)
{
    colour_ = c;
    ownColour_ = true;
}

juce::Colour MyBubbleMessageComponent::textColour()
{
    // A theme without the colour leaves the last one found.
    if (!ownColour_)
        theme_colour("kivwindow_posttext", colour_);
    return colour_;
}

// Must run before any placement, since getContentSize answers from the sizes measured here. Text
// exactly 250 pixels wide stays on one line; 251 wraps.
void MyBubbleMessageComponent::setMessage(const juce::String &text)
{
    text_ = text;
    lineWidth_ = int(std::ceil(font_.getStringWidthFloat(text)));
    wrapped_ = lineWidth_ > kWrapWidth;
    layout_ = juce::TextLayout();
    layoutW_ = layoutH_ = 0;
    if (wrapped_) {
        juce::AttributedString s(text);
        s.setFont(font_);
        // The colour is stored in the layout, so wrapped text takes a new one only at the next
        // setMessage. One-line text asks for its colour at each painting.
        s.setColour(textColour());
        s.setJustification(juce::Justification::centredLeft);
        s.setWordWrap(juce::AttributedString::byWord);
        layout_.createLayout(s, float(kWrapWidth));
        // The width the lines really take, so the bubble shrinks to the wrapped text.
        layoutW_ = layout_.getWidth();
        layoutH_ = layout_.getHeight();
    }
    repaint();
}

// The 8 is the inset left of the text and the 11 the indicator's share, together the 19 that
// paintContent starts at. A 40 pixel line needs 48, or 59 with an indicator.
void MyBubbleMessageComponent::getContentSize(int &w, int &h)
{
    w = (wrapped_ ? int(std::ceil(layoutW_)) : lineWidth_) + 8 + (indicator_ ? 11 : 0);
    h = int(std::ceil(wrapped_ ? layoutH_ : font_.getHeight()));
}

// Here w and h include the margins that bodySize added. The text starts at a fixed inset and is
// centred vertically, so the horizontal margin ends up as space to its right.
void MyBubbleMessageComponent::paintContent(juce::Graphics &g, int w, int h)
{
    if (indicator_)
        indicator_->draw(g, h);
    const float x = indicator_ ? 19.0f : 8.0f;
    const juce::Rectangle<float> area(x, 0.0f, float(w) - x, float(h));
    if (wrapped_) {
        layout_.draw(g, area);
        return;
    }
    g.setColour(textColour());
    g.setFont(font_);
    g.drawText(text_, area, juce::Justification::centredLeft, true);
}

void MyBubbleMessageComponent::createActivityIndicator(juce::Colour active, juce::Colour idle, bool twoPart)
{
    if (!indicator_)
        indicator_ = std::make_unique<ActivityIndicator>(*this, active, idle, twoPart);
}

void MyBubbleMessageComponent::flash()
{
    if (indicator_)
        indicator_->trigger();
}

// Neither follows a target nor starts the timeout, so the bubble stays until its owner removes it.
void MyBubbleMessageComponent::showAt(const juce::String &text, juce::Rectangle<int> target)
{
    setMessage(text);
    setPosition(target);
    fadeIn();
    flash();
}

void MyBubbleMessageComponent::showNearPoint(const juce::String &text, int x, int y, juce::Rectangle<int> target)
{
    setMessage(text);
    setPositionNearPoint(x, y, target);
    fadeIn();
    flash();
}

bool MyBubbleMessageComponent::showAttachedTo(const juce::String &text, juce::Component *target)
{
    setMessage(text);
    // Raises the bubble without taking keyboard focus.
    toFront(false);
    repaint();
    flash();
    const bool shown = showFor(target);
    if (shown)
        flash();
    return shown;
}

// ---- the popup bubble ----

namespace {
// Popups enter in the constructor and leave in the destructor, so the list holds no deleted ones.
juce::Array<PopupComponent *> g_popups;
}

const juce::Array<PopupComponent *> &PopupComponent::all()
{
    return g_popups;
}

PopupComponent::~PopupComponent()
{
    g_popups.removeFirstMatchingValue(this);
}

PopupComponent::PopupComponent(juce::Component *box) : box_(box)
{
    g_popups.add(this);
    setInterceptsMouseClicks(true, true);
    createActivityIndicator(juce::Colour(0xFFFFE680), juce::Colour(0xFF999999), false);
    setFadeTimes(0, 250);
    setTimeout(1500);
    setArrow(true);
    // With the gap at 1 the arrow's tip is 1 pixel from the box and the body 7.
    setTargetGap(1);
    extraFlag = 1;
}

// The window must exist before showAttachedTo, whose check for covering looks up the bubble's own
// window. If the box has been deleted, the safe pointer gives null and the result is false.
bool PopupComponent::show(const juce::String &text)
{
    if (!isOnDesktop() && !g_offDesktop && toolkit_has_display())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    return showAttachedTo(text, box_.getComponent());
}

} // namespace kiv::graphics
