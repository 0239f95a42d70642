// The favourite-save bar each patcher frame owns: made with the frame,
// hidden inside it, and deleted with it. Its name field, its place under a
// toolbar button and its model's messages come with the snippet save field.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::patcherframe {

class FavoriteSaveComponent : public juce::Component {
public:
    explicit FavoriteSaveComponent(juce::Component *frame);
    juce::Component *getFrame() const { return frame_; }

private:
    juce::Component *frame_;
};

} // namespace kiv::patcherframe
