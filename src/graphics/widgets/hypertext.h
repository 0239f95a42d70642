// Rich text built from appended runs, some of them links that tell the
// component's listeners when clicked; wraps by word and sizes itself to a
// scrolling holder.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kiv::graphics {

class HypertextComponent : public juce::Component, public juce::SettableTooltipClient {
public:
    struct Link {
        juce::String text, target, tooltip;
        int begin = 0, end = 0; // characters of the whole text, end one beyond the last
    };
    struct Listener {
        virtual ~Listener() = default;
        virtual void linkClicked(HypertextComponent *component, const juce::String &target) = 0;
    };

    explicit HypertextComponent(juce::Viewport *holder = nullptr);
    ~HypertextComponent() override;

    void appendText(const juce::String &text, const juce::Font &font, juce::Colour colour);
    void appendLink(const juce::String &text, const juce::String &target, const juce::String &tooltip,
                    const juce::Font &font, juce::Colour colour);
    void clear();
    void addListener(Listener *l) { listeners_.add(l); }
    void removeListener(Listener *l) { listeners_.removeFirstMatchingValue(l); }
    void updateLayout();
    void setMargins(int x, int y)
    {
        marginX_ = x;
        marginY_ = y;
    }

    const juce::AttributedString &text() const { return text_; }
    const juce::TextLayout &layout() const { return layout_; }
    int linkCount() const { return links_.size(); }
    const Link *link(int i) const { return links_[i]; }
    // The character of the whole text each glyph of a run of the layout
    // stands for (the layout makes no glyphs for blanks inside a line).
    std::vector<int> glyphCharacters(const juce::TextLayout::Run &run) const;
    // The link under a point of the component, or null.
    const Link *linkAt(juce::Point<float> p) const;

    void mouseMove(const juce::MouseEvent &e) override;
    void mouseEnter(const juce::MouseEvent &) override {}
    void mouseExit(const juce::MouseEvent &) override {}
    void mouseDrag(const juce::MouseEvent &) override {}
    void mouseDown(const juce::MouseEvent &e) override;
    void mouseUp(const juce::MouseEvent &e) override;
    void paint(juce::Graphics &g) override;
    void resized() override { updateLayout(); }

private:
    // Appends a run by the word-break rule; the index where its own text
    // starts (after a blank put before it).
    int appendRun(const juce::String &run, const juce::Font &font, juce::Colour colour);

    juce::OwnedArray<Link> links_;
    juce::AttributedString text_;
    juce::TextLayout layout_;
    juce::Array<Listener *> listeners_;
    const Link *pressed_ = nullptr;
    juce::Viewport *holder_;
    int marginX_ = 0, marginY_ = 0;
    juce::juce_wchar last_ = 0;
};

} // namespace kiv::graphics
