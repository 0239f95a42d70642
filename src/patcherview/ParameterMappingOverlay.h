// ParameterMappingOverlay: the component the viewport lays over the whole
// visible area of a patcher; the view shows it while it is in mapping mode,
// in the mode's colour, for the source being mapped.
#pragma once

#include <kiv/kiv_types.h>

#include <juce_gui_basics/juce_gui_basics.h>

class PatcherComponent;

class ParameterMappingOverlay : public juce::Component {
public:
    explicit ParameterMappingOverlay(PatcherComponent *content);

    // A colour (red, green, blue, alpha; each clamped to 0..1) becomes the
    // mode's colour. On: the source is kept and the overlay shown; off: the
    // source is emptied and the overlay hidden.
    void setMappingMode(bool on, kiv_symbol *source, const double *colour);
    // Shown: fades in over 200 ms when hidden. Hidden: at once. No change:
    // a repaint.
    void showOverlay(bool shown);

    PatcherComponent *const content;
    juce::Colour colour{0xFFFF0000};
    kiv_symbol *source;
};
