// Speech bubbles in three levels: MyBubbleComponent (the frame: its shape,
// its placement beside a rectangle or near a point on the display, its
// painting), MyBubbleContentComponent (tied to a target component: follows
// it, goes with it, fades, and closes after a timeout that hovering pauses)
// and MyBubbleMessageComponent (a text on one line or wrapped at 250 pixels,
// with an optional activity indicator). And PopupComponent, the message
// bubble that points at a box.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "graphics/widgets/small_widgets.h"

#include <memory>

namespace kiv::graphics {

class MyBubbleComponent : public juce::Component {
public:
    MyBubbleComponent();
    ~MyBubbleComponent() override;

    static constexpr int kArrowBase = 6;

    virtual void getContentSize(int &w, int &h) = 0;
    virtual void paintContent(juce::Graphics &g, int w, int h) = 0;

    // Beside the target rectangle (screen coordinates), on the side with most
    // room; near a point of it (the tip at the point).
    void setPosition(juce::Rectangle<int> target);
    void setPositionNearPoint(int x, int y, juce::Rectangle<int> target);

    void setCornerSize(float s) { cornerSize_ = s; }
    void setMargins(int horizontal, int vertical)
    {
        marginH_ = horizontal;
        marginV_ = vertical;
    }
    // The compact margins 7 and 7, with no extra height.
    void setCompact()
    {
        marginH_ = marginV_ = 7;
        extraHeight_ = 0;
    }
    void setExtraHeight(int h) { extraHeight_ = h; }
    void setMinimumWidth(int w) { minWidth_ = w; }
    // For placement near a point: 0 either side, 1 prefer the right, -1 the
    // left only.
    void setAllowedSide(int side) { allowedSide_ = side; }
    void setArrow(bool on) { arrow_ = on; }
    void setGradient(juce::Colour top, juce::Colour bottom, juce::Colour outline);
    // The tip glow: a circle of the radius around the arrow's tip, the room
    // around the shapes, the glow's colour, and a blue (else red) tint.
    void setAnchorStyle(float radius, float borderRoom, juce::Colour colour, bool blue);
    void setTipGlow(float radius, float borderRoom, juce::Colour colour, bool blue)
    {
        setAnchorStyle(radius, borderRoom, colour, blue);
    }
    void setPainted(bool on) { painted_ = on; }
    void setAlternativePlacement(bool on) { alternative_ = on; }

    int targetGap() const { return gap_; }
    void setTargetGap(int px) { gap_ = px; }
    float cornerSize() const { return cornerSize_; }
    int horizontalMargin() const { return marginH_; }
    int verticalMargin() const { return marginV_; }
    bool hasArrow() const { return arrow_; }
    // The content rectangle and the arrow's tip in the bubble's coordinates.
    juce::Rectangle<float> contentRect() const { return content_; }
    juce::Point<float> tip() const { return tip_; }
    const juce::Path &shape() const { return shape_; }

    void paint(juce::Graphics &g) override;

protected:
    // Lays the bubble out around the tip and body (screen coordinates).
    void layOut(juce::Point<float> tip, juce::Rectangle<float> body);
    // The body's width and its (total) height for the content.
    void bodySize(int &w, int &h, int &total);

private:
    juce::Path shape_, glow_;
    juce::Rectangle<float> content_;
    juce::Point<float> tip_;
    float cornerSize_ = 3.0f;
    int marginH_ = 16, marginV_ = 16;
    int gap_ = 10;
    bool glowOn_ = false;
    float glowRadius_ = 0;
    juce::Colour glowColour_;
    float borderRoom_ = 3.0f;
    int extraHeight_ = 0;
    int minWidth_ = 0;
    juce::Colour tint_ = juce::Colours::red.withAlpha(0.3f);
    bool painted_ = true;
    int allowedSide_ = 0;
    bool arrow_ = false;
    bool gradient_ = false;
    juce::Colour top_, bottom_, outline_;
    bool ownOutline_ = false;
    bool alternative_ = false;
};

class MyBubbleContentComponent : public MyBubbleComponent, public juce::ComponentListener, public juce::Timer {
public:
    MyBubbleContentComponent();
    ~MyBubbleContentComponent() override;

    void setFadeTimes(int inMs, int outMs)
    {
        fadeInMs_ = inMs;
        fadeOutMs_ = outMs;
    }
    int fadeInTime() const { return fadeInMs_; }
    int fadeOutTime() const { return fadeOutMs_; }
    // 0: no timeout.
    void setTimeout(int ms) { timeoutMs_ = ms; }
    int timeout() const { return timeoutMs_; }

    // Places the bubble beside the target and follows it; shows it only when
    // the program is in front and the target lies uncovered in its own
    // window. True when shown.
    bool showFor(juce::Component *target);
    juce::Component *target() const { return target_; }
    void fadeIn();
    // Fades out over the fade-out time, and deletes the bubble.
    void fadeOutAndDelete();
    bool isHovered() const { return hover_; }

    void timerCallback() override;
    void mouseEnter(const juce::MouseEvent &e) override;
    void mouseExit(const juce::MouseEvent &e) override;
    void componentMovedOrResized(juce::Component &c, bool moved, bool resized) override;
    void componentVisibilityChanged(juce::Component &c) override;
    void componentParentHierarchyChanged(juce::Component &c) override;
    void componentBeingDeleted(juce::Component &c) override;

protected:
    // True when the program is in front and each corner of the target lies
    // on a component of the target's own window.
    virtual bool targetUncovered(juce::Component &target);

private:
    void detach();
    // The target went, or no longer shows: stop following it and delete the
    // bubble.
    void targetGone();

    int fadeInMs_ = 0, fadeOutMs_ = 0, timeoutMs_ = 0;
    bool hover_ = false;
    juce::Component *target_ = nullptr;
};

class MyBubbleMessageComponent : public MyBubbleContentComponent {
public:
    MyBubbleMessageComponent();
    ~MyBubbleMessageComponent() override;

    static constexpr int kWrapWidth = 250;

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

    // Made on the first call; later calls keep the first indicator.
    void createActivityIndicator(juce::Colour active, juce::Colour idle, bool twoPart);
    ActivityIndicator *activityIndicator() const { return indicator_.get(); }
    // Lights the indicator, when there is one.
    void flash();

    // The convenience calls: a message beside a rectangle, near a point of
    // one, and attached to a target component (brought to front, flashed,
    // then shown for the target and flashed again when shown; true when
    // shown).
    void showAt(const juce::String &text, juce::Rectangle<int> target);
    void showNearPoint(const juce::String &text, int x, int y, juce::Rectangle<int> target);
    bool showAttachedTo(const juce::String &text, juce::Component *target);
    bool showMessageFor(const juce::String &text, juce::Component *target) { return showAttachedTo(text, target); }

    void getContentSize(int &w, int &h) override;
    void paintContent(juce::Graphics &g, int w, int h) override;

private:
    bool ownColour_ = false;
    juce::Colour colour_ = juce::Colours::black;
    juce::Font font_;
    juce::String text_;
    int lineWidth_ = 0;
    bool wrapped_ = false;
    juce::TextLayout layout_;
    float layoutW_ = 0, layoutH_ = 0;
    std::unique_ptr<ActivityIndicator> indicator_;
};

// The bubble that points at a box: it takes clicks (so hovering pauses its
// timeout), flashes pale yellow, shows at once and fades out.
class PopupComponent : public MyBubbleMessageComponent {
public:
    explicit PopupComponent(juce::Component *box);
    ~PopupComponent() override;

    // Every popup bubble alive, oldest first.
    static const juce::Array<PopupComponent *> &all();

    // Puts the bubble on the desktop the first time (a temporary window that
    // ignores key presses), then shows the text beside the box. True when
    // shown.
    bool show(const juce::String &text);
    juce::Component *box() const { return box_.getComponent(); }

private:
    juce::Component::SafePointer<juce::Component> box_;
};

// Test hook: keeps bubbles off the desktop.
void bubbles_keep_off_desktop(bool off);

} // namespace kiv::graphics

struct kiv_popup;
// The popup handle's bubble while it lives, or null.
kiv::graphics::PopupComponent *kiv_popup_bubble(kiv_popup *p);
