// For the rooms that measure or hand fonts on themselves (the box layer's
// text measurer, popup menus): the font record, the font scale and the font
// layer's start.
#pragma once

#include <kiv/kiv_jfont.h>

#include <juce_graphics/juce_graphics.h>

struct kiv_jfont {
    uint32_t count = 1; // uses; plain, a font belongs to one thread at a time
    juce::Font font;
};

namespace kiv::graphics {

// Sizes given are multiplied by it before they become point heights, and
// sizes handed back divided by it; 1.0 from the drawing interface's start.
double font_scale();
void font_scale_start();

// Starts the font layer: the font scale, and box text measured with fonts
// (through the box layer's hook).
void text_start();

} // namespace kiv::graphics
