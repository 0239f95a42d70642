// The message bubble: a text, on one line or wrapped at 250 pixels, in the
// toolkit's speech bubble, with an optional activity indicator; it fades in
// and out, follows a target component and hides itself after a display
// time. And the popup bubble that points at a box.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/widgets/small_widgets.h"

#include <memory>

namespace kiv::graphics {

class MyBubbleMessageComponent : public juce::BubbleComponent,
                                 public juce::ComponentListener,
                                 public juce::Timer {
public:
    MyBubbleMessageComponent();
    ~MyBubbleMessageComponent() override;

    static constexpr int kWrapWidth = 250;
    static constexpr int kArrowLength = 6;
    // Room around the body, just the arrow's: the bounds end at the tip, so
    // they never cover the target.
    static constexpr int kMargin = kArrowLength;

    // Fade times in ms; 0 shows or hides at once.
    void setFadeTimes(int inMs, int outMs)
    {
        fadeInMs_ = inMs;
        fadeOutMs_ = outMs;
    }
    int fadeInTime() const { return fadeInMs_; }
    int fadeOutTime() const { return fadeOutMs_; }
    // How long a shown bubble stays before it fades out and goes; 0: until
    // its owner removes it. Hovering pauses it.
    void setDisplayTime(int ms) { displayMs_ = ms; }
    int displayTime() const { return displayMs_; }
    // Pixels between the arrow's tip and the target (10 at first).
    void setTargetGap(int px) { gap_ = px; }
    int targetGap() const { return gap_; }
    // Kept for owners; the bubble itself does not read it.
    juce::uint8 extraFlag = 0;

    // The text colour; without one set, the theme's "kivwindow_posttext".
    void setTextColour(juce::Colour c);
    juce::Colour textColour();
    const juce::Font &font() const { return font_; }

    // Sets the text and measures it (one line, or wrapped).
    void setMessage(const juce::String &text);
    const juce::String &message() const { return text_; }
    bool isWrapped() const { return wrapped_; }

    // Places the bubble beside an area of the screen, on the side with most room.
    void placeBeside(juce::Rectangle<int> screenArea);
    void fadeIn();
    // Fades out over the fade-out time and deletes the bubble.
    void fadeOutAndDelete();

    // Made on the first call; later calls keep the first indicator.
    void createActivityIndicator(juce::Colour active, juce::Colour idle, bool twoPart);
    ActivityIndicator *activityIndicator() const { return indicator_.get(); }
    // Lights the indicator, when there is one.
    void flash();

    // Detaches from the last target; then places the bubble beside the new
    // one and follows it. Shows it only when the target is uncovered in its
    // own window, and (re)starts the display time. True when shown.
    bool showAttachedTo(juce::Component *target);
    juce::Component *target() const { return target_; }
    // The text, brought to front without focus and flashed; then attached
    // to the target, and flashed again when shown.
    bool showMessage(const juce::String &text, juce::Component *target);
    bool isHovered() const { return hover_; }

    void getContentSize(int &w, int &h) override;
    void paintContent(juce::Graphics &g, int w, int h) override;
    void timerCallback() override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void componentVisibilityChanged(juce::Component &c) override;
    void componentParentHierarchyChanged(juce::Component &c) override;
    void componentBeingDeleted(juce::Component &c) override;

protected:
    // True when the program has the foreground and each corner of the
    // target lies on a component of the target's own window.
    virtual bool targetUncovered(juce::Component &target);

private:
    void detach();
    // The target went: stop following it and delete the bubble.
    void targetGone();

    int fadeInMs_ = 0, fadeOutMs_ = 0, displayMs_ = 0, gap_ = 10;
    bool hover_ = false;
    bool ownColour_ = false;
    juce::Colour colour_ = juce::Colours::black;
    juce::Font font_;
    juce::String text_;
    int lineWidth_ = 0;
    bool wrapped_ = false;
    juce::TextLayout layout_;
    float layoutW_ = 0, layoutH_ = 0;
    juce::Component *target_ = nullptr;
    std::unique_ptr<ActivityIndicator> indicator_;
};

// The bubble that points at a box: it takes clicks (so hovering pauses its
// display time), flashes pale yellow, shows at once and fades out.
class PopupComponent : public MyBubbleMessageComponent {
public:
    explicit PopupComponent(juce::Component *box);

    // Puts the bubble on the desktop the first time, then shows the text
    // beside the box. True when shown.
    bool show(const juce::String &text);
    juce::Component *box() const { return box_.getComponent(); }

private:
    juce::Component::SafePointer<juce::Component> box_;
};

} // namespace kiv::graphics
