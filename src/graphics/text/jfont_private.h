// The text layout record, and what the text calls share: toolkit fonts made
// from a family and style (the font record and the font scale are in
// jfont_shared.h).
#pragma once

#include <kiv/kiv_jfont.h>

#include <juce_graphics/juce_graphics.h>

#include "graphics/text/jfont_shared.h"

struct kiv_jtextlayout {
    juce::GlyphArrangement glyphs;
    kiv_jrgba colour{0, 0, 0, 1};
};

namespace kiv::graphics {

// The toolkit's default font with the family, italic and bold as given, at
// size points (times the font scale).
juce::Font make_font(const char *family, bool italic, bool bold, double size);
// The font at size points (times the font scale).
juce::Font with_size(const juce::Font &f, double size);
// The font's size in points (divided by the font scale).
double size_of(const juce::Font &f);

// A new font record holding f, or NULL when memory runs out.
kiv_jfont *font_record(const juce::Font &f);

// The width, height and line count of glyphs count from start (count below
// 0, or past the end: to the last); a start outside measures 0 x 0. The
// line count is the number of runs of equal baselines over every glyph.
void measure_glyphs(juce::GlyphArrangement &glyphs, int start, int count, bool whitespace, double *width,
                    double *height, kiv_int32 *lines);

// Lays text out as jtextlayout_set does.
void lay_out(juce::GlyphArrangement &glyphs, const juce::String &text, const juce::Font &font, double x, double y,
             double width, double height, kiv_int32 justification, kiv_int32 flags);

} // namespace kiv::graphics
