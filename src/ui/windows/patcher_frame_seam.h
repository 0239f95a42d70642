// A stand-in for the patcher window's frame until the patcher view's frame
// exists: a focusable component with a bar of a given thickness on each
// side around the patcher area, answering the two layout questions the
// window's constrainer asks.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::windows {

class PatcherFrameComponent : public juce::Component {
public:
    PatcherFrameComponent();

    // Bars: top, left, bottom, right thickness in pixels.
    void setBars(juce::BorderSize<int> bars);
    juce::BorderSize<int> bars() const { return bars_; }

    // The patcher area within a window rectangle, and the window rectangle
    // around a patcher area.
    juce::Rectangle<int> getContentBoundsForWindow(juce::Rectangle<int> window) const;
    juce::Rectangle<int> getWindowBoundsForContent(juce::Rectangle<int> content) const;

    int paints = 0;
    // The keys it was given (it takes none).
    juce::Array<juce::KeyPress> keysSeen;
    bool keyPressed(const juce::KeyPress &key) override;
    void paint(juce::Graphics &g) override;
    void resized() override;

    // A text editor inside it (made on first use), taking the focus.
    juce::TextEditor &editor();

private:
    juce::BorderSize<int> bars_;
    std::unique_ptr<juce::TextEditor> editor_;
};

} // namespace kiv::windows
