// Toolbar captions: the small floating label beside a toolbar item while the
// mouse rests on it, its owner's holder, and the plain placement rules.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kiv::floating {

inline constexpr int kCaptionHeight = 26;
inline constexpr int kCaptionPadding = 14;
inline constexpr int kCaptionFirstDelayMs = 500;
inline constexpr int kCaptionQuickDelayMs = 250;
inline constexpr int kCaptionCheckMs = 250;

// Where a caption of this width goes beside the owner rectangle on a toolbar
// side (0 bottom, 1 top, 2 left, 3 right), then pushed once into the fit
// rectangle unless it lies wholly inside it.
juce::Point<int> caption_place(juce::Rectangle<int> owner, int side, juce::Rectangle<int> fit, int width);

// A caption's width for its text: the text's width in the caption font,
// rounded up, plus the padding.
int caption_width(const juce::String &text);

class ToolbarCaptionComponent;

// The one caption of a toolbar item (or of a "caption" object).
class ToolbarCaptionContainer {
public:
    virtual ~ToolbarCaptionContainer();
    // Detaches the caption and deletes it.
    virtual void hideCaption();

    ToolbarCaptionComponent *caption() const { return caption_.get(); }
    // Takes a new caption, deleting the previous one.
    void setCaption(std::unique_ptr<ToolbarCaptionComponent> c);

private:
    friend class ToolbarCaptionComponent;
    std::unique_ptr<ToolbarCaptionComponent> caption_;
};

class ToolbarCaptionComponent : public juce::Component, public juce::Timer {
public:
    ToolbarCaptionComponent(ToolbarCaptionContainer *owner, const juce::String &text, juce::Rectangle<int> ownerRect,
                            int side, juce::Rectangle<int> fit, juce::Colour textColour, juce::Colour background,
                            bool edgeLines);
    ~ToolbarCaptionComponent() override;

    void setCaptionText(const juce::String &text);
    void paint(juce::Graphics &g) override;
    void timerCallback() override;

    const juce::String &text() const { return text_; }
    juce::Colour textColour() const { return textColour_; }
    juce::Colour backgroundColour() const { return background_; }
    int side() const { return side_; }
    // Captions alive in the process.
    static int liveCount();

private:
    friend class ToolbarCaptionContainer;
    ToolbarCaptionContainer *owner_;
    juce::String text_;
    juce::Font font_;
    juce::Rectangle<int> ownerRect_;
    int side_;
    juce::Colour textColour_, background_;
    bool edgeLines_;
};

} // namespace kiv::floating
