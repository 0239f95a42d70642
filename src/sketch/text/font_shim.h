// The font shim: the face, size and glyph-slot records the texture font
// asks for, answered with the host's fonts, text layouts and an 8-bit image
// surface per face into which one glyph at a time is drawn.
#pragma once

#include <kiv/kiv_jfont.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_types.h>

#include <cstdint>

// A four-letter code as one word, first letter highest.
constexpr std::uint32_t sketch_fourcc(const char (&s)[5])
{
    return std::uint32_t(std::uint8_t(s[0])) << 24 | std::uint32_t(std::uint8_t(s[1])) << 16 |
           std::uint32_t(std::uint8_t(s[2])) << 8 | std::uint32_t(std::uint8_t(s[3]));
}

inline constexpr std::uint32_t SKETCH_GLYPH_BITMAP = sketch_fourcc("bits"), SKETCH_GLYPH_OUTLINE = sketch_fourcc("outl"),
                               SKETCH_ENCODING_UNICODE = sketch_fourcc("unic");
inline constexpr kiv_int32 SKETCH_FACE_FLAGS = 2194;

struct sketch_font_face;

struct sketch_font_size {
    sketch_font_face *face;
    double em_width, em_height;
    double ascent, descent, height;
};

struct sketch_glyph_slot {
    std::int16_t contours;        // move-to elements of the outline
    std::uint32_t format;         // SKETCH_GLYPH_BITMAP or SKETCH_GLYPH_OUTLINE
    kiv_jpathelem *outline;       // owned (sysmem)
    kiv_int32 outline_count;
    float precision;
    double box[4];                // x, y, width, height
    double advance;               // the measured width
    const unsigned char *bitmap;  // the square's pixels, locked for reading until the next render
    kiv_int32 rows, width, pitch; // pitch: bytes from one row to the next
    kiv_int32 pixel_stride;       // bytes from one pixel to the next
    kiv_int32 bitmap_top;
    sketch_font_face *face;
};

struct sketch_font_charmap {
    std::uint32_t encoding;
};

struct sketch_font_face {
    kiv_int32 num_faces;
    kiv_int32 num_charmaps;
    sketch_font_charmap *charmaps[1];
    sketch_font_charmap charmap;
    kiv_int32 face_flags;
    sketch_glyph_slot glyph;
    sketch_font_size size;
    kiv_int32 square;             // the bitmap square's side, a power of two
    kiv_jfont *font;
    kiv_jgraphics *graphics;      // on the square
    kiv_jsurface *surface;        // the square (8-bit)
    kiv_jtextlayout *layout;
    kiv_jpath *path;              // the current glyph's path (only while loading)
    void *owner;                  // the text object that made the face
    float tracking;               // factor on every glyph's horizontal advance
};

// The side of a face's bitmap square: the smallest power of two not below
// trunc(max(2, fontsize x height + 5)), at most cap (itself brought down to
// a power of two), computed in doubles so no size overflows it.
kiv_int32 sketch_font_square_side(double fontsize, double height, kiv_int32 cap);
// The GL's largest texture side (16384 before the driver is probed).
kiv_int32 sketch_font_square_cap();

// The object whose settings ("slant", "weight", "fontsize", "mode",
// "precision", "tracking") new faces and glyphs take; null: the defaults.
void sketch_font_set_owner(void *owner);
void *sketch_font_owner();

// A new face of the named font for the current owner: 0, or 1 with *face
// null when it cannot be made.
int sketch_font_face_new(const char *name, sketch_font_face **face);
// The font's size in points; the size record's height is measured again.
int sketch_font_set_char_size(sketch_font_face *face, double size);
// The glyph index of a character code: the code itself.
std::uint32_t sketch_font_char_index(sketch_font_face *face, std::uint32_t code);
// Lays out the character (one UTF-16 unit) and fills the glyph slot's
// outline, advance, box and bitmap top: 0, or 1 for a null face.
int sketch_font_load_glyph(sketch_font_face *face, std::uint32_t code);
// The glyph box as minimum and maximum corners.
void sketch_font_glyph_bbox(const sketch_glyph_slot *slot, double *xmin, double *ymin, double *xmax, double *ymax);
// Draws the loaded glyph white on the cleared square and locks its pixels
// as the slot's bitmap: 0, or 1 when the square cannot be read.
int sketch_font_render_glyph(sketch_font_face *face);
// Frees the face and everything it holds.
void sketch_font_done_face(sketch_font_face *face);
