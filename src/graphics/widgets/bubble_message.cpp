// The message bubble's text, fades and target, and the popup bubble.
#include "graphics/widgets/bubble_message.h"

#include "graphics/lookandfeel/KivLookAndFeel.h"

#include <cmath>

namespace kiv::graphics {

MyBubbleMessageComponent::MyBubbleMessageComponent()
    : font_(interface_font_name(), 13.0f, juce::Font::bold)
{
    setInterceptsMouseClicks(false, false);
    setAlwaysOnTop(true);
}

MyBubbleMessageComponent::~MyBubbleMessageComponent()
{
    stopTimer();
    detach();
}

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
        s.setColour(textColour());
        s.setJustification(juce::Justification::centredLeft);
        s.setWordWrap(juce::AttributedString::byWord);
        layout_.createLayout(s, float(kWrapWidth));
        layoutW_ = layout_.getWidth();
        layoutH_ = layout_.getHeight();
    }
    repaint();
}

void MyBubbleMessageComponent::getContentSize(int &w, int &h)
{
    w = (wrapped_ ? int(std::ceil(layoutW_)) : lineWidth_) + 8 + (indicator_ ? 11 : 0);
    h = int(std::ceil(wrapped_ ? layoutH_ : font_.getHeight()));
}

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

void MyBubbleMessageComponent::placeBeside(juce::Rectangle<int> screenArea)
{
    // Inside a parent the room is the parent's; on the desktop, the display's.
    juce::Rectangle<int> area = screenArea;
    if (juce::Component *parent = getParentComponent())
        area = parent->getLocalArea(nullptr, screenArea);
    else if (juce::Desktop::getInstance().getDisplays().displays.isEmpty())
        return;
    // The toolkit puts the tip on the area's edge: widen it by the gap.
    setPosition(area.expanded(gap_), kMargin, kArrowLength);
    repaint();
}

void MyBubbleMessageComponent::fadeIn()
{
    if (fadeInMs_ > 0)
        juce::Desktop::getInstance().getAnimator().fadeIn(this, fadeInMs_);
    else
        setVisible(true);
}

void MyBubbleMessageComponent::fadeOutAndDelete()
{
    stopTimer();
    if (fadeOutMs_ > 0)
        juce::Desktop::getInstance().getAnimator().fadeOut(this, fadeOutMs_);
    delete this;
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

void MyBubbleMessageComponent::detach()
{
    if (target_)
        target_->removeComponentListener(this);
    target_ = nullptr;
}

bool MyBubbleMessageComponent::showAttachedTo(juce::Component *target)
{
    detach();
    if (!target)
        return false;
    placeBeside(target->getScreenBounds());
    target_ = target;
    target->addComponentListener(this);
    if (!targetUncovered(*target))
        return false;
    fadeIn();
    if (displayMs_ > 0 && !hover_)
        startTimer(displayMs_);
    return true;
}

bool MyBubbleMessageComponent::showMessage(const juce::String &text, juce::Component *target)
{
    setMessage(text);
    toFront(false);
    repaint();
    flash();
    const bool shown = showAttachedTo(target);
    if (shown)
        flash();
    return shown;
}

bool MyBubbleMessageComponent::targetUncovered(juce::Component &target)
{
    if (!juce::Process::isForegroundProcess())
        return false;
    juce::ComponentPeer *peer = target.getPeer();
    if (!peer)
        return false;
    // The bubble itself must not count as covering the target.
    bool self = false, children = false;
    getInterceptsMouseClicks(self, children);
    setInterceptsMouseClicks(false, false);
    const juce::Rectangle<int> r = target.getScreenBounds();
    const juce::Point<int> corners[] = {r.getTopLeft(), {r.getRight() - 1, r.getY()}, {r.getX(), r.getBottom() - 1},
                                        {r.getRight() - 1, r.getBottom() - 1}};
    bool uncovered = true;
    for (const auto &p : corners) {
        juce::Component *c = juce::Desktop::getInstance().findComponentAt(p);
        if (!c || c->getPeer() != peer)
            uncovered = false;
    }
    setInterceptsMouseClicks(self, children);
    return uncovered;
}

void MyBubbleMessageComponent::timerCallback()
{
    fadeOutAndDelete();
}

void MyBubbleMessageComponent::mouseEnter(const juce::MouseEvent &)
{
    hover_ = true;
    stopTimer();
}

void MyBubbleMessageComponent::mouseExit(const juce::MouseEvent &)
{
    hover_ = false;
    if (displayMs_ > 0)
        startTimer(displayMs_);
}

void MyBubbleMessageComponent::componentMovedOrResized(juce::Component &c, bool, bool)
{
    if (&c == target_)
        placeBeside(c.getScreenBounds());
}

void MyBubbleMessageComponent::componentVisibilityChanged(juce::Component &c)
{
    if (&c == target_ && !c.isVisible())
        targetGone();
}

void MyBubbleMessageComponent::componentParentHierarchyChanged(juce::Component &c)
{
    if (&c == target_ && !c.isShowing())
        targetGone();
}

void MyBubbleMessageComponent::componentBeingDeleted(juce::Component &c)
{
    if (&c == target_)
        targetGone();
}

void MyBubbleMessageComponent::targetGone()
{
    detach();
    delete this;
}

// ---- popup bubble ----

PopupComponent::PopupComponent(juce::Component *box) : box_(box)
{
    setInterceptsMouseClicks(true, true);
    createActivityIndicator(juce::Colour(0xFFFFE680), juce::Colour(0xFF999999), false);
    setFadeTimes(0, 250);
    setDisplayTime(1500);
    setTargetGap(1);
    extraFlag = 1;
}

bool PopupComponent::show(const juce::String &text)
{
    if (!isOnDesktop())
        addToDesktop(juce::ComponentPeer::windowIsTemporary | juce::ComponentPeer::windowIgnoresKeyPresses);
    return showMessage(text, box_.getComponent());
}

} // namespace kiv::graphics
