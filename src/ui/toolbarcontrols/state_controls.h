// The title control's drawing as the tests read it back.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kiv::toolbar {

struct TitleDraw {
    juce::String text;
    juce::String font;
};
// The texts and fonts the title component drew in its last paint.
std::vector<TitleDraw> title_draws(juce::Component *c);
// The autosave component's check box.
juce::ToggleButton *autosave_box(juce::Component *c);

} // namespace kiv::toolbar
