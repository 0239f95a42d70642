// The frame stand-in: bars around a patcher area, keys recorded.
#include "ui/windows/patcher_frame_seam.h"

namespace kiv::windows {

// Surrounds a content area with bars of a set thickness and keeps a count of paints and a list of
// keys for inspection. The same thickness converts between window and content rectangles in both
// directions and places the optional text editor.
PatcherFrameComponent::PatcherFrameComponent()
{
    setWantsKeyboardFocus(true);
    setOpaque(true);
}

void PatcherFrameComponent::setBars(juce::BorderSize<int> bars)
{
    bars_ = bars;
    // New bars leave the component's own size alone, so JUCE would not ask for a layout by itself.
    resized();
}

juce::Rectangle<int> PatcherFrameComponent::getContentBoundsForWindow(juce::Rectangle<int> window) const
{
    return bars_.subtractedFrom(window);
}

juce::Rectangle<int> PatcherFrameComponent::getWindowBoundsForContent(juce::Rectangle<int> content) const
{
    return bars_.addedTo(content);
}

bool PatcherFrameComponent::keyPressed(const juce::KeyPress &key)
{
    keysSeen.add(key);
    // Returning false leaves the key unconsumed, so it travels on to the parent components.
    return false;
}

void PatcherFrameComponent::paint(juce::Graphics &g)
{
    ++paints;
    // The whole area is filled because the constructor declared the component opaque.
    g.fillAll(juce::Colours::white);
}

void PatcherFrameComponent::resized()
{
    if (editor_)
        editor_->setBounds(bars_.subtractedFrom(getLocalBounds()).withHeight(24));
}

juce::TextEditor &PatcherFrameComponent::editor()
{
    if (!editor_) {
        editor_ = std::make_unique<juce::TextEditor>("editor");
        addAndMakeVisible(*editor_);
        resized();
    }
    return *editor_;
}

} // namespace kiv::windows
