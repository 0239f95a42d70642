// The text layout: lines of a text set with a texture font, aligned left,
// center, right or justified within the line length, one line spacing
// apart, every advance times the font's tracking.
#pragma once

struct sketch_texture_font;

enum class SketchTextAlign { left = 0, center = 1, right = 2, justify = 3 };

struct sketch_text_layout {
    sketch_texture_font *font = nullptr; // not owned
    SketchTextAlign align = SketchTextAlign::left;
    double line_length = 100;
    double line_spacing = 1;
};

// The x offset of a line of that advance within the line length.
double sketch_text_layout_offset(const sketch_text_layout &layout, double advance);
// Draws the text's lines from the origin down (y grows up, the first
// baseline at 0). The render mode is accepted for the outline fonts a
// texture font does not draw.
void sketch_text_layout_render(const sketch_text_layout &layout, const char *text, int mode);
