// Fills for widgets that paint with the toolkit's graphics directly (colour
// wells, colour cells, styled widgets): the toolkit fill of a fill, placed in
// a rectangle.
#pragma once

#include "graphics/fills/fill_internal.h"

#include <juce_graphics/juce_graphics.h>

// The fill's colour, or its gradient from color1 at (x + width pt1.x,
// y + height pt1.y) to color2 at the same place of pt2 (the autogradient
// factor is not used), the middle colour moved to the proportion unless it
// is 0.5. A gradient the toolkit cannot paint (points not finite, or too
// long) paints nothing.
juce::FillType fill_totoolkit(const kiv_jfill &f, double x, double y, double width, double height);
// Makes that the graphics object's fill; nothing for NULL.
void fill_applytographics(const kiv_jfill *f, double x, double y, double width, double height, juce::Graphics *g);
// The toolkit fill a fill dictionary describes; a "width" or "height" number
// in the dictionary replaces the one given.
juce::FillType jgraphics_fill_from_dictionary(kiv_dictionary *d, double x, double y, double width, double height);
// Makes that the graphics object's fill; nothing for NULL.
void fill_applytographics_fromdictionary(kiv_dictionary *d, double x, double y, double width, double height,
                                         juce::Graphics *g);
