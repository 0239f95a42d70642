// The text layout's alignment and line breaking over a texture font.
#include "text_layout.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "texture_font.h"

// Breaks a text at its newlines and draws each line with a texture font, aligned within the line
// length. The render loop measures a line, turns its advance into a start x through the offset
// function, draws it and moves y down one step. Justified lines are placed word by word instead.
// Nothing is kept between calls.
double sketch_text_layout_offset(const sketch_text_layout &l, double advance)
{
    switch (l.align) {
    case SketchTextAlign::center:
        return (l.line_length - advance) * 0.5;
    case SketchTextAlign::right:
        return l.line_length - advance;
    default:
        return 0;
    }
}

void sketch_text_layout_render(const sketch_text_layout &l, const char *text, int)
{
    if (!l.font || !text)
        return;
    const double step = sketch_texture_font_line_height(l.font) * l.line_spacing;
    double y = 0;
    const char *line = text;
    while (true) {
        const char *end = std::strchr(line, '\n');
        const std::int64_t n = end ? std::int64_t(end - line) : std::int64_t(std::strlen(line));
        const double advance = sketch_texture_font_advance(l.font, line, n);
        const bool last = !end;
        // The last line, which no newline ends, is set from the left even when justified, as the
        // offset function answers 0 for justify.
        if (l.align == SketchTextAlign::justify && !last) {
            // the room left is shared among the blanks of the line
            std::vector<std::string> words;
            std::string w;
            for (std::int64_t i = 0; i < n; i++) {
                if (line[i] == ' ') {
                    words.push_back(w);
                    w.clear();
                } else {
                    w += line[i];
                }
            }
            words.push_back(w);
            double inked = 0;
            for (const std::string &word : words)
                inked += sketch_texture_font_advance(l.font, word.c_str());
            // With length 100 and three words of 70 together, 30 is left and each of the two gaps
            // is 15. A single word gets no gap, which also keeps the divisor from being 0.
            const double gap = words.size() > 1 ? (l.line_length - inked) / double(words.size() - 1) : 0;
            double x = 0;
            for (const std::string &word : words)
                x += sketch_texture_font_render(l.font, word.c_str(), -1, x, y) + gap;
        } else {
            sketch_texture_font_render(l.font, line, n, sketch_text_layout_offset(l, advance), y);
        }
        if (last)
            break;
        line = end + 1;
        y -= step;
    }
}
