// The names under which components mark themselves in their property sets,
// made once at load: a holder of a plain component can tell its kind and
// keep per-component drag state.
#pragma once

#include <juce_core/juce_core.h>

namespace kiv::app {
extern const juce::Identifier mark_box;      // true on every box component
extern const juce::Identifier mark_selected; // the component's selection state
extern const juce::Identifier mark_start_x, mark_start_y, mark_start_width, mark_start_height;
extern const juce::Identifier mark_start_fontsize;
extern const juce::Identifier mark_selected_at_drag_start;
extern const juce::Identifier mark_patchline; // true on every patch-cord component
extern const juce::Identifier mark_zoomable;  // true on every zoomable component
} // namespace kiv::app
