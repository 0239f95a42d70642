// Painters of list rows that the side-panel, browser and completion lists
// share: category rows, rows with icons and a description, and the
// disclosure arrow.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kiv::graphics {

// The glossy background of a category row (darker when selected), with a
// line along the top and, when asked, along the bottom.
void drawListCategoryBackground(juce::Graphics &g, int width, int height, bool selected, bool bottomLine);

// A category row: background, arrow, name, and the right-hand text when
// open and when it stays clear of the name.
void drawListCategoryRow(juce::Graphics &g, int width, int height, bool selected, const juce::String &name, bool open,
                         const juce::Font &font, const juce::String &rightText, bool bottomLine);

// An ordinary row in the colour set on g: up to two icons, the name in bold,
// the description after it.
void drawListRowWithDescription(juce::Graphics &g, int width, int height, const juce::Font &font,
                                const juce::Image &icon, const juce::Image *secondIcon, const juce::String &name,
                                const juce::String &description, bool dash);

// The open (down) or closed (right) arrow of a row of that height.
void drawListDisclosureArrow(juce::Graphics &g, juce::Colour colour, int height, bool open);

} // namespace kiv::graphics
