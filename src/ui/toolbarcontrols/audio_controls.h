// The audio controls' parts the tests and the benchmarks reach: the meter's
// level of a peak, the slider's position of a press, and the meter slider
// object's fields.
#pragma once

#include "ui/toolbarcontrols/toolbar_control.h"

namespace kiv::toolbar {

struct MeterSlider {
    ToolbarControlObject c;
    void *owner;       // the mixer owner, attached while kept
    void *mixer;       // owned
    void *gaincontrol; // owned, attached
    void *meter;       // owned
};

// The level 0..127 of a peak in decibels (NaN counts as -200 dB).
int meterLevel(double db);
// The slider position of a press at y in a control that high; -1 when the
// control is too low to take presses.
int sliderPosition(double y, int height);

// One timer tick of a meter slider's component; its level of a channel.
void meter_tick(juce::Component *c);
int meter_level(juce::Component *c, int channel);
// The icon colour the audio switch last painted with.
juce::Colour power_icon_colour(juce::Component *c);

} // namespace kiv::toolbar
