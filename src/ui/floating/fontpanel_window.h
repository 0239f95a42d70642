// The font panel's window, for the tests' entry points.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::floating {

class FontPanelContent;
// The names listed in the mode (every family, or only fixed-pitch ones).
juce::StringArray fontpanel_names(bool fixedwidth);
// The open window's content, or null.
FontPanelContent *fontpanel_window_content();
juce::Component *fontpanel_window_component();
// What the window shows, and whether it lists a name.
void fontpanel_window_state(FontPanelContent *c, int *listed, char *sizetext, int max, int *styleid);
bool fontpanel_window_lists(FontPanelContent *c, const char *name);

} // namespace kiv::floating
