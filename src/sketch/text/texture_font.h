// The texture font: one GL texture per glyph, each the shim's 8-bit square
// of that glyph, drawn as a quad on the baseline; advances are the host's
// measured widths times the face's tracking.
#pragma once

#include <cstdint>

struct sketch_font_face;
struct sketch_texture_font;

// A font of the name for the shim's current owner; null when the face
// cannot be made.
sketch_texture_font *sketch_texture_font_new(const char *name);
// Frees the font and its glyph textures (in the GL context that is current).
void sketch_texture_font_free(sketch_texture_font *font);
// The size in points; the glyphs are made again at the new size.
void sketch_texture_font_set_size(sketch_texture_font *font, double points);
double sketch_texture_font_size(const sketch_texture_font *font);
void sketch_texture_font_set_tracking(sketch_texture_font *font, float tracking);
// The face (its records), for the owner's measurements.
sketch_font_face *sketch_texture_font_face(sketch_texture_font *font);
// The horizontal advance of a UTF-8 text on one line.
double sketch_texture_font_advance(sketch_texture_font *font, const char *text, std::int64_t length = -1);
// The distance from one baseline to the next at the current size.
double sketch_texture_font_line_height(sketch_texture_font *font);
// Draws a UTF-8 text with its baseline starting at (x, y), y growing up;
// answers the advance drawn.
double sketch_texture_font_render(sketch_texture_font *font, const char *text, std::int64_t length, double x, double y);
// Glyph textures the font holds.
int sketch_texture_font_glyph_count(const sketch_texture_font *font);
