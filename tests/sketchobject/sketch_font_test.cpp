// The font shim: the bitmap square's side, faces over the host's fonts, and
// glyphs loaded and rendered as bitmaps or outlines, with the owner's
// settings.
#include "object_test_util.h"

#include <kiv/kiv_jfont.h>

#include <cmath>
#include <cstddef>

#include "font_shim.h"
#include "glsupport.h"

using namespace objtest;

namespace {

// The size wanted is fontsize times height plus 5, cut to a whole number, then raised to a power
// of two: 9 * 1.2 + 5 = 15.8, cut to 15, gives 16. The result stays at 2 or above and within the
// cap, so a cap of 300 gives 256.
TEST(FontSquare, TheSmallestPowerOfTwoNotBelowTheSizeWithinTheCap)
{
    struct Row {
        double fontsize, height;
        kiv_int32 cap, side;
    } const rows[] = {{9, 1.2, 16384, 16},          // 15.8 cut to 15
                      {40, 1.2, 16384, 64},         // 53
                      {1000, 1.2, 256, 256},        // capped
                      {1000, 1.2, 300, 256},        // a cap that is no power of two
                      {0, 1.2, 16384, 8},           // 5
                      {-100, 1.2, 16384, 2},        // at least 2
                      {1e30, 1.2, 16384, 16384},    // no overflow
                      {2147483647.0, 2, 16384, 16384},
                      {std::nan(""), 1.2, 512, 2},   // not a number: the least
                      {11, 1.0, 16384, 16}};        // exactly 16
    for (const Row &r : rows) {
        SCOPED_TRACE(r.fontsize);
        EXPECT_EQ(sketch_font_square_side(r.fontsize, r.height, r.cap), r.side);
    }
}

// An owner with the settings a face reads, as the text object has them.
struct Owner {
    // The header comes first, so a pointer to an Owner is also a pointer to its kiv_object.
    kiv_object ob;
    // The attributes reach these fields by offset, so a field's type has to agree with the type
    // name its attribute is given in owner_class.
    kiv_atom_long slant, weight, fontsize;
    kiv_symbol *mode;
    float precision, tracking;
};

// Made once and kept for the whole run; later calls answer the same class.
kiv_class *owner_class()
{
    static kiv_class *c = nullptr;
    if (c)
        return c;
    // The lambda captures nothing, as it must to become a plain function pointer. It can still
    // name c, which is static and is set by the time an instance is made.
    c = class_new("font_owner_for_tests", reinterpret_cast<kiv_method>(+[]() -> void * {
                      auto *x = static_cast<Owner *>(object_alloc(c));
                      x->slant = x->weight = 0;
                      // The tests count on these starting values: 9 points leads to the square of
                      // 16, and "2d" to a bitmap glyph.
                      x->fontsize = 9;
                      x->mode = gensym("2d");
                      x->precision = 1;
                      x->tracking = 1;
                      return x;
                  }),
                  nullptr, sizeof(Owner), nullptr, 0);
    class_addattr(c, attr_offset_new("slant", gensym("long"), 0, nullptr, nullptr, offsetof(Owner, slant)));
    class_addattr(c, attr_offset_new("weight", gensym("long"), 0, nullptr, nullptr, offsetof(Owner, weight)));
    class_addattr(c, attr_offset_new("fontsize", gensym("long"), 0, nullptr, nullptr, offsetof(Owner, fontsize)));
    class_addattr(c, attr_offset_new("mode", gensym("symbol"), 0, nullptr, nullptr, offsetof(Owner, mode)));
    class_addattr(c, attr_offset_new("precision", gensym("float32"), 0, nullptr, nullptr, offsetof(Owner, precision)));
    class_addattr(c, attr_offset_new("tracking", gensym("float32"), 0, nullptr, nullptr, offsetof(Owner, tracking)));
    // SetUp makes its owner by this namespace and the class's name, so the two places must agree.
    class_register(gensym("nobox"), c);
    return c;
}

class FontShim : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        owner_class();
        owner = static_cast<Owner *>(object_new_typed(gensym("nobox"), gensym("font_owner_for_tests"), 0, nullptr));
        ASSERT_NE(owner, nullptr);
        // Has to precede the making of a face, which takes its settings from the owner set here.
        sketch_font_set_owner(owner);
    }
    void TearDown() override
    {
        // The shim lets go of the owner before it is freed, so it is not left holding a dead
        // pointer.
        sketch_font_set_owner(nullptr);
        object_free(owner);
    }
    Owner *owner = nullptr;
};

// The height of the font at size 1, that is, the factor a point size is multiplied by to size the
// square.
double unit_height(const char *name)
{
    kiv_jfont *f = jfont_create(name, 0, 0, 1.0);
    kiv_jfont_extents_info e{};
    jfont_extents(f, &e);
    jfont_destroy(f);
    return e.height;
}

TEST_F(FontShim, AFaceTakesTheOwnersSettings)
{
    sketch_font_face *face = nullptr;
    ASSERT_EQ(sketch_font_face_new("Arial", &face), 0);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->num_faces, 0);
    EXPECT_EQ(face->num_charmaps, 1);
    EXPECT_EQ(face->charmaps[0]->encoding, SKETCH_ENCODING_UNICODE);
    EXPECT_EQ(face->face_flags, 2194);
    EXPECT_EQ(face->glyph.format, SKETCH_GLYPH_BITMAP);
    EXPECT_EQ(face->owner, owner);
    EXPECT_EQ(face->tracking, 1.0f);
    // Measured on the host, not written as a constant, because the font found under this name can
    // differ between machines.
    const double h = unit_height("Arial");
    EXPECT_DOUBLE_EQ(face->size.height, h);
    // At 9 points the size is far below 16384, so the cap plays no part.
    EXPECT_EQ(face->square, sketch_font_square_side(9, h, 16384));
    EXPECT_EQ(face->square, 16) << "9 points of a font about 1.2 high";
    EXPECT_EQ(sketch_font_char_index(face, 65), 65u);
    sketch_font_done_face(face);

    // The first face is done with before the owner changes, and a second one takes up the new
    // values. At about 1.2 high, 40 points need 40 * 1.2 + 5 = 53, so the square is 64.
    owner->fontsize = 40;
    owner->tracking = 1.5f;
    owner->mode = gensym("3d");
    owner->precision = 0.25f;
    ASSERT_EQ(sketch_font_face_new("Arial", &face), 0);
    EXPECT_EQ(face->square, 64);
    EXPECT_EQ(face->tracking, 1.5f);
    // The mode picks the kind of glyph: "2d" gave a bitmap above, "3d" gives an outline.
    EXPECT_EQ(face->glyph.format, SKETCH_GLYPH_OUTLINE);
    EXPECT_EQ(face->glyph.precision, 0.25f);
    sketch_font_done_face(face);
}

TEST_F(FontShim, AGiantSizeIsCappedAtTheLargestTexture)
{
    trq_gl_support *caps = trq_gl_support_get();
    ASSERT_NE(caps, nullptr);
    // The table of limits is shared, so both words are noted here and written back on the last
    // lines.
    const kiv_int32 initialised = caps->word[TRQ_GL_SUPPORT_INITIALISED], was = caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE];
    caps->word[TRQ_GL_SUPPORT_INITIALISED] = 1;
    caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE] = 256;
    owner->fontsize = 1000;
    sketch_font_face *face = nullptr;
    ASSERT_EQ(sketch_font_face_new("Arial", &face), 0);
    // 1000 points would need about 1205, so a square of 2048; the limit of 256 wins.
    EXPECT_EQ(face->square, 256);
    // a glyph larger than the square is clipped, not written past it
    sketch_font_set_char_size(face, 1000);
    ASSERT_EQ(sketch_font_load_glyph(face, 'W'), 0);
    ASSERT_EQ(sketch_font_render_glyph(face), 0);
    EXPECT_EQ(face->glyph.rows, 256);
    sketch_font_done_face(face);
    caps->word[TRQ_GL_SUPPORT_TEXTURE_MAX_SIZE] = was;
    caps->word[TRQ_GL_SUPPORT_INITIALISED] = initialised;
}

TEST_F(FontShim, AGlyphIsMeasuredLikeTheHostAndDrawnWhiteOnTheSquare)
{
    sketch_font_face *face = nullptr;
    ASSERT_EQ(sketch_font_face_new("Arial", &face), 0);
    ASSERT_EQ(sketch_font_set_char_size(face, 12), 0);
    // A host font of the same name and size, 12, is the yardstick for the values below.
    kiv_jfont *host = jfont_create("Arial", 0, 0, 12);
    double w = 0, h = 0;
    jfont_text_measure(host, "H", &w, &h);
    kiv_jfont_extents_info e{};
    jfont_extents(host, &e);
    EXPECT_DOUBLE_EQ(face->size.height, e.height) << "the height measured again";

    ASSERT_EQ(sketch_font_load_glyph(face, 'H'), 0);
    // A reference to the face's one slot, not a copy: after the blank is loaded, g shows the
    // blank.
    const sketch_glyph_slot &g = face->glyph;
    EXPECT_DOUBLE_EQ(g.advance, w);
    EXPECT_GT(g.outline_count, 0);
    EXPECT_GE(g.contours, 1);
    // The top is the text height less the descent scaled to 12 points, cut toward zero. With a
    // height of 14 and a descent of 0.21, 14 - 2.52 = 11.48 gives 11.
    EXPECT_EQ(g.bitmap_top, kiv_int32(std::trunc(h - 12 * face->size.descent)));
    double x0, y0, x1, y1;
    sketch_font_glyph_bbox(&g, &x0, &y0, &x1, &y1);
    EXPECT_DOUBLE_EQ(x1 - x0, g.box[2]);
    EXPECT_DOUBLE_EQ(y1 - y0, h);

    ASSERT_EQ(sketch_font_render_glyph(face), 0);
    ASSERT_NE(g.bitmap, nullptr);
    EXPECT_EQ(g.rows, face->square);
    EXPECT_EQ(g.width, face->square);
    // A row may be longer than its pixels need, so the loops below step by pitch and not by width.
    EXPECT_GE(g.pitch, face->square * g.pixel_stride);
    int lit = 0;
    for (kiv_int32 y = 0; y < g.rows; y++)
        for (kiv_int32 x = 0; x < g.width; x++)
            if (g.bitmap[size_t(y) * size_t(g.pitch) + size_t(x) * size_t(g.pixel_stride)] > 128)
                lit++;
    EXPECT_GT(lit, 10) << "the glyph's strokes";
    // a blank has an advance and no strokes
    ASSERT_EQ(sketch_font_load_glyph(face, ' '), 0);
    EXPECT_GT(face->glyph.advance, 0);
    EXPECT_EQ(face->glyph.contours, 0);
    // Renders to the same square that held the H, so strokes left over from it would be found
    // below.
    ASSERT_EQ(sketch_font_render_glyph(face), 0);
    lit = 0;
    // Any byte above zero counts here, where the H was tested against 128, so even a faint
    // leftover fails.
    for (kiv_int32 y = 0; y < g.rows; y++)
        for (kiv_int32 x = 0; x < g.width; x++)
            lit += g.bitmap[size_t(y) * size_t(g.pitch) + size_t(x) * size_t(g.pixel_stride)] != 0;
    EXPECT_EQ(lit, 0) << "the square was cleared";
    jfont_destroy(host);
    sketch_font_done_face(face);

    // null faces answer 1
    EXPECT_EQ(sketch_font_load_glyph(nullptr, 'A'), 1);
    EXPECT_EQ(sketch_font_render_glyph(nullptr), 1);
    // Nothing to compare: the call just has to return when given null.
    sketch_font_done_face(nullptr);
}

} // namespace
