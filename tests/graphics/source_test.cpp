// Sources: gradients and their stops, pattern matrices and the order they
// apply in, the set-source calls and the source colour transform, surfaces
// as sources, the shared checkerboard, and groups painted back as sources.
#include <gtest/gtest.h>

#include <kiv/kiv_jgraphics.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics_test_util.h"
#include "kiv_test_boxes.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace graphicstest;

constexpr double kPi = 3.141592653589793;

// The gradient with red at 0 and blue at 1.
kiv_jpattern *red_blue(kiv_jpattern *p)
{
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 1);
    return p;
}

kiv_jpattern *red_to_blue(double x0, double y0, double x1, double y1)
{
    return red_blue(jgraphics_pattern_create_linear(x0, y0, x1, y1));
}

void paint_with(Canvas &c, kiv_jpattern *p)
{
    jgraphics_set_source(c.g, p);
    jgraphics_paint(c.g);
}

TEST(Gradient, EndColoursBeyondItsEnds)
{
    Canvas c;
    jgraphics_translate(c.g, 50, 0);
    kiv_jpattern *p = red_to_blue(0, 0, 100, 0);
    EXPECT_EQ(jgraphics_pattern_get_type(p), KIV_JGRAPHICS_PATTERN_TYPE_LINEAR);
    EXPECT_EQ(jgraphics_pattern_get_extend(p), KIV_JGRAPHICS_EXTEND_PAD);
    EXPECT_EQ(jgraphics_pattern_get_surface(p), nullptr);
    paint_with(c, p);
    for (int x : {0, 20, 49})
        EXPECT_EQ(c.at(x, 100), 0xFFFF0000u) << x; // left of user x 0
    for (int x : {151, 180, 199})
        EXPECT_EQ(c.at(x, 100), 0xFF0000FFu) << x; // right of user x 100
    const kiv_uint32 mid = c.at(100, 100);
    EXPECT_NEAR(double((mid >> 16) & 0xff), 128, 3);
    EXPECT_NEAR(double(mid & 0xff), 128, 3);

    // The extend value is stored only.
    const std::vector<kiv_uint32> padded = c.pixels();
    jgraphics_pattern_set_extend(p, KIV_JGRAPHICS_EXTEND_REPEAT);
    jgraphics_paint(c.g);
    EXPECT_EQ(c.pixels(), padded);
    jgraphics_pattern_destroy(p);
}

TEST(Gradient, StopsReplaceInsertAndLimit)
{
    // A second stop at 0 replaces the first.
    Canvas c;
    kiv_jpattern *p = red_to_blue(0, 0, 180, 0);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 0, 1, 0, 1);
    paint_with(c, p);
    EXPECT_EQ(c.at(0, 10), 0xFF00FF00u);
    EXPECT_EQ(c.at(199, 10), 0xFF0000FFu);
    jgraphics_pattern_destroy(p);

    // Offsets above 1 count as 1; a stop in the middle goes between.
    Canvas d;
    p = jgraphics_pattern_create_linear(0, 0, 180, 0);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 5, 0, 0, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 0.5, 0, 1, 0, 1);
    paint_with(d, p);
    EXPECT_EQ((d.at(90, 10) >> 16) & 0xff, 0u); // green in the middle
    EXPECT_LT(d.at(90, 10) & 0xff, 5u);
    EXPECT_GT((d.at(90, 10) >> 8) & 0xff, 250u);
    EXPECT_EQ(d.at(199, 10), 0xFF0000FFu);
    jgraphics_pattern_destroy(p);

    // Stops go to gradients only.
    kiv_jpattern *solid = jgraphics_pattern_create_rgba(0, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(solid, 0, 1, 1, 1, 1);
    jgraphics_pattern_add_color_stop_rgba(nullptr, 0, 1, 1, 1, 1);
    Canvas e;
    paint_with(e, solid);
    EXPECT_EQ(e.at(5, 5), 0xFF000000u);
    jgraphics_pattern_destroy(solid);
}

// Fewer than two stops: none paints nothing on every path that paints a
// pattern, one paints its colour.
TEST(Gradient, FewerThanTwoStops)
{
    for (int stops = 0; stops < 2; stops++)
        for (int radial = 0; radial < 2; radial++) {
            kiv_jpattern *p = radial ? jgraphics_pattern_create_radial(100, 100, 0, 150, 100, 50)
                                     : jgraphics_pattern_create_linear(0, 0, 100, 0);
            if (stops)
                jgraphics_pattern_add_color_stop_rgba(p, 0.3, 0, 1, 0, 1);
            const kiv_uint32 want = stops ? 0xFF00FF00u : 0u;
            Canvas c;
            jgraphics_set_source(c.g, p);
            jgraphics_paint(c.g);
            EXPECT_EQ(c.at(30, 30), want) << stops << radial;
            Canvas f;
            jgraphics_set_source(f.g, p);
            jgraphics_rectangle(f.g, 10, 10, 50, 50);
            jgraphics_fill(f.g);
            EXPECT_EQ(f.at(30, 30), want) << stops << radial;
            EXPECT_EQ(f.drawn(), stops ? 2500 : 0);
            Canvas s;
            jgraphics_set_source(s.g, p);
            jgraphics_set_line_width(s.g, 10);
            jgraphics_move_to(s.g, 10, 30);
            jgraphics_line_to(s.g, 190, 30);
            jgraphics_stroke(s.g);
            EXPECT_EQ(s.at(30, 30), want) << stops << radial;
            kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 8, 8);
            kiv_graphics_test_paint_pattern(img, p, 0.5);
            EXPECT_EQ(kiv_graphics_test_image_pixel(img, 4, 4), stops ? 0x7F00FF00u : 0u);
            kiv_graphics_test_image_free(img);
            jgraphics_pattern_destroy(p);
        }
}

TEST(Gradient, RadialAroundTheFirstPoint)
{
    Canvas c;
    kiv_jpattern *p = red_blue(jgraphics_pattern_create_radial(100, 100, 5, 150, 100, 80)); // the radii are not used
    EXPECT_EQ(jgraphics_pattern_get_type(p), KIV_JGRAPHICS_PATTERN_TYPE_RADIAL);
    paint_with(c, p);
    EXPECT_GT((c.at(100, 100) >> 16) & 0xff, 250u);
    EXPECT_LT(c.at(100, 100) & 0xff, 5u);
    for (auto xy : {std::pair{160, 100}, {100, 40}, {0, 0}, {199, 199}})
        EXPECT_EQ(c.at(xy.first, xy.second), 0xFF0000FFu) << xy.first << "," << xy.second;
    const kiv_uint32 half = c.at(125, 100);
    EXPECT_NEAR(double((half >> 16) & 0xff), 128, 4);
    jgraphics_pattern_destroy(p);
}

// The pattern matrix, then the user matrix of the moment the pattern became
// the source, then the device.
TEST(Gradient, InversePatternMatrixThenSourceMatrixThenDevice)
{
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 200);
    kiv_jgraphics *g = jgraphics_create_zoomed(s, 2.0);
    kiv_jpattern *p = red_to_blue(0, 0, 10, 0);
    jgraphics_pattern_scale(p, 0.5, 1); // user x 20 is pattern x 10
    jgraphics_translate(g, 5, 0);
    jgraphics_set_source(g, p);
    kiv_graphics_test_state st;
    kiv_graphics_test_state_get(g, &st);
    EXPECT_EQ(st.source_matrix.x0, 5.0);
    jgraphics_identity_matrix(g); // later changes do not count
    jgraphics_paint(g);
    // Red up to user 5, blue from user 25: device 10 and 50.
    EXPECT_EQ(pixel(s, 9, 5), 0xFFFF0000u);
    EXPECT_NE(pixel(s, 12, 5), 0xFFFF0000u);
    EXPECT_NE(pixel(s, 48, 5), 0xFF0000FFu);
    EXPECT_EQ(pixel(s, 51, 5), 0xFF0000FFu);
    jgraphics_pattern_destroy(p);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
}

TEST(Pattern, MatrixCalls)
{
    kiv_jpattern *p = jgraphics_pattern_create_rgba(0, 0, 0, 1);
    kiv_jmatrix m;
    jgraphics_matrix_init(&m, 1, 2, 3, 4, 5, 6);
    jgraphics_pattern_set_matrix(p, &m);
    jgraphics_pattern_translate(p, 10, 20); // after the matrix
    jgraphics_pattern_scale(p, 2, 3);
    jgraphics_pattern_get_matrix(p, &m);
    EXPECT_EQ(m.xx, 2.0);
    EXPECT_EQ(m.xy, 6.0);
    EXPECT_EQ(m.x0, 30.0);
    EXPECT_EQ(m.yx, 6.0);
    EXPECT_EQ(m.yy, 12.0);
    EXPECT_EQ(m.y0, 78.0);
    kiv_jmatrix r = m;
    jgraphics_matrix_rotate(&r, 0.5);
    jgraphics_pattern_rotate(p, 0.5);
    jgraphics_pattern_get_matrix(p, &m);
    EXPECT_EQ(std::memcmp(&m, &r, sizeof m), 0);
    jgraphics_pattern_translate(nullptr, 1, 1);
    jgraphics_pattern_scale(nullptr, 1, 1);
    jgraphics_pattern_rotate(nullptr, 1);
    jgraphics_pattern_destroy(p);
}

TEST(Source, SetSourceCountsAndColourTransform)
{
    Canvas c;
    kiv_jpattern *p = jgraphics_pattern_create_rgba(0, 0, 1, 1);
    jgraphics_set_source(c.g, p);
    EXPECT_EQ(kiv_graphics_test_pattern_refs(p), 2u);
    jgraphics_set_source(c.g, p); // already the source: nothing changes
    EXPECT_EQ(kiv_graphics_test_pattern_refs(p), 2u);
    jgraphics_pattern_destroy(p);
    jgraphics_rectangle(c.g, 0, 0, 4, 4);
    jgraphics_fill(c.g); // still alive through the state
    EXPECT_EQ(c.at(1, 1), 0xFF0000FFu);

    // value x scale + offset: scales multiply, offsets add, in any order.
    jgraphics_scale_source_rgba(c.g, 0.5, 1, 1, 1);
    jgraphics_translate_source_rgba(c.g, 0.25, 0, 0, 0);
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    kiv_graphics_test_state st;
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.source_colour, 0xFFBF0000u); // red 0.75
    jgraphics_translate_source_rgba(c.g, 0.25, 0, 0, -0.5);
    jgraphics_scale_source_rgba(c.g, 0.5, 1, 1, 1);
    jgraphics_set_source_rgb(c.g, 1, 0, 0); // 1 x 0.25 + 0.5, alpha 0.5
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.source_colour, 0x80BF0000u);
    const kiv_jrgba blue = {0, 0, 1, 1};
    jgraphics_set_source_jrgba(c.g, &blue);
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.source_colour, 0x808000FFu); // through the same transform: red 0 x 0.25 + 0.5
    jgraphics_set_source_jrgba(c.g, nullptr);
    jgraphics_set_source_jrgba(nullptr, &blue);
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.source_colour, 0x808000FFu);

    kiv_jrgba v = {-1, 2, 0.5, std::nan("")};
    jgraphics_clip_rgba(&v);
    EXPECT_EQ(v.red, 0.0);
    EXPECT_EQ(v.green, 1.0);
    EXPECT_EQ(v.blue, 0.5);
    EXPECT_TRUE(std::isnan(v.alpha));
    jgraphics_clip_rgba(nullptr);
}

TEST(Source, SurfacesTiledFromTheirOrigin)
{
    kiv_jsurface *tile = filled(4, 4, {0, 0, 1, 1});
    jgraphics_image_surface_set_pixel(tile, 0, 0, {1, 0, 0, 1});
    Canvas c;
    jgraphics_set_source_surface(c.g, tile, 10, 20);
    kiv_graphics_test_state st;
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(jgraphics_pattern_get_type(st.source), KIV_JGRAPHICS_PATTERN_TYPE_SURFACE);
    EXPECT_EQ(jgraphics_pattern_get_extend(st.source), KIV_JGRAPHICS_EXTEND_NONE);
    EXPECT_EQ(kiv_graphics_test_pattern_refs(st.source), 1u); // the state's only
    jgraphics_paint(c.g);
    EXPECT_EQ(c.at(10, 20), 0xFFFF0000u);
    EXPECT_EQ(c.at(11, 20), 0xFF0000FFu);
    EXPECT_EQ(c.at(14, 24), 0xFFFF0000u); // the image repeats
    EXPECT_EQ(c.at(6, 16), 0xFFFF0000u);
    EXPECT_EQ(c.at(2, 0), 0xFFFF0000u);

    // NULL changes nothing; a missing file hands exactly that.
    kiv_jpattern *before = st.source;
    jgraphics_set_source_surface(c.g, nullptr, 0, 0);
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.source, before);

    // Placed beyond the rasteriser's reach: nothing, and it returns.
    Canvas far;
    jgraphics_set_source_surface(far.g, tile, 1e30, 0);
    jgraphics_paint(far.g);
    jgraphics_set_source_surface(far.g, tile, std::nan(""), 0);
    jgraphics_paint(far.g);
    jgraphics_scale(far.g, 1e-6, 1e-6); // shrunk so far that its pixels are out of reach
    jgraphics_set_source_surface(far.g, tile, 0, 0);
    jgraphics_paint(far.g);
    EXPECT_EQ(far.drawn(), 0);
    Canvas shrunk; // shrunk a little: drawn
    jgraphics_scale(shrunk.g, 0.01, 0.01);
    jgraphics_set_source_surface(shrunk.g, tile, 0, 0);
    jgraphics_paint(shrunk.g);
    EXPECT_EQ(shrunk.drawn(), 200 * 200);
    jgraphics_surface_destroy(tile);
}

TEST(Source, GradientsBeyondTheRasteriserPaintNothing)
{
    const double rows[][4] = {{0, 0, 1e30, 0}, {0, 0, 7.2e8, 0}, {std::nan(""), 0, 100, 0}, {0, 0, HUGE_VAL, 0}};
    for (const auto &r : rows)
        for (int radial = 0; radial < 2; radial++) {
            kiv_jpattern *p = red_blue(radial ? jgraphics_pattern_create_radial(r[0], r[1], 0, r[2], r[3], 0)
                                              : jgraphics_pattern_create_linear(r[0], r[1], r[2], r[3]));
            Canvas c;
            paint_with(c, p);
            EXPECT_EQ(c.drawn(), 0) << r[2];
            jgraphics_pattern_destroy(p);
        }
    // A gradient of no length is the toolkit's: its last colour.
    kiv_jpattern *p = red_blue(jgraphics_pattern_create_radial(100, 100, 0, 100, 100, 50));
    Canvas c;
    paint_with(c, p);
    EXPECT_EQ(c.at(100, 100), 0xFF0000FFu);
    jgraphics_pattern_destroy(p);
}

TEST(Source, SharedCheckerboard)
{
    Canvas c;
    jgraphics_set_source_shared(c.g);
    kiv_graphics_test_state st;
    kiv_graphics_test_state_get(c.g, &st);
    kiv_jpattern *shared = st.source;
    kiv_jsurface *board = jgraphics_pattern_get_surface(shared);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(board), 8);
    jgraphics_paint(c.g);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++)
            ASSERT_EQ(c.at(x, y), (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u) << x << "," << y;

    // Freed at quit while a state holds it: the state keeps it; the next
    // request makes a new one.
    FreedLog log;
    log.clear();
    jgraphics_shared_pattern_free();
    EXPECT_FALSE(log.has(shared));
    jgraphics_paint(c.g);
    EXPECT_EQ(c.at(1, 0), 0xFFFFFFFFu);
    Canvas d;
    jgraphics_set_source_shared(d.g);
    kiv_graphics_test_state_get(d.g, &st);
    EXPECT_NE(st.source, nullptr);
    jgraphics_set_source_rgb(c.g, 0, 0, 0);
    EXPECT_TRUE(log.has(shared));
    EXPECT_TRUE(log.has(board));
    jgraphics_shared_pattern_free();
    jgraphics_shared_pattern_free(); // twice is harmless
    jgraphics_shared_pattern_create();
}

TEST(Source, AGroupPaintedAtHalfOverRed)
{
    Canvas c;
    jgraphics_set_source_rgb(c.g, 1, 0, 0);
    jgraphics_paint(c.g);
    jgraphics_translate(c.g, 10, 0);
    jgraphics_push_group(c.g);
    kiv_jsurface *group = jgraphics_get_group_target(c.g);
    jgraphics_set_source_rgb(c.g, 0, 0, 1);
    jgraphics_rectangle(c.g, 40, 50, 100, 100);
    jgraphics_fill(c.g);
    EXPECT_EQ(c.at(100, 100), 0xFFFF0000u); // drawn into the group only
    jgraphics_pop_group_to_source(c.g);
    kiv_graphics_test_state st;
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(jgraphics_pattern_get_surface(st.source), group);
    EXPECT_EQ(kiv_graphics_test_pattern_refs(st.source), 1u); // the state's only
    jgraphics_paint_with_alpha(c.g, 0.5);
    const kiv_uint32 mixed = c.at(100, 100);
    EXPECT_EQ(mixed >> 24, 255u);
    EXPECT_NEAR(double((mixed >> 16) & 0xff), 128, 1);
    EXPECT_EQ((mixed >> 8) & 0xff, 0u);
    EXPECT_NEAR(double(mixed & 0xff), 128, 1);
    EXPECT_EQ(c.at(20, 20), 0xFFFF0000u); // the group is clear there
    EXPECT_EQ(c.at(49, 100), 0xFFFF0000u);
    EXPECT_NE(c.at(50, 100), 0xFFFF0000u); // the group's pixels land where they were drawn
}

} // namespace

namespace {

// Boxes painted as view code paints them match the plain toolkit's boxes
// pixel for pixel (the painting benchmark's two halves do the same work).
TEST(Gradient, BoxesMatchThePlainToolkit)
{
    expect_boxes_match(kivtest::paint_boxes, kiv_graphics_test_plain_boxes);
}

} // namespace

namespace {

// Sources under singular and extreme matrices: each paint returns, and the
// sanitizers see no undefined arithmetic in the toolkit.
TEST(Source, DegenerateMatricesReturn)
{
    kiv_jsurface *tile = filled(4, 4, {0, 1, 0, 1});
    const double scales[] = {0, 1e-30, 1e-6, 1e6, 1e30};
    for (double k : scales)
        for (int kind = 0; kind < 3; kind++)
            for (int where = 0; where < 2; where++) {
                Canvas c;
                if (where == 0)
                    jgraphics_scale(c.g, k, k); // the source matrix
                kiv_jpattern *p = kind == 0   ? red_to_blue(0, 0, 100, 0)
                                  : kind == 1 ? red_blue(jgraphics_pattern_create_radial(50, 50, 0, 90, 50, 0))
                                              : jgraphics_pattern_create_for_surface(tile);
                if (where == 1)
                    jgraphics_pattern_scale(p, k, k); // the pattern's own
                jgraphics_set_source(c.g, p);
                jgraphics_pattern_destroy(p);
                jgraphics_identity_matrix(c.g);
                jgraphics_paint(c.g);
                jgraphics_rectangle(c.g, 10, 10, 50, 50);
                jgraphics_fill(c.g);
                EXPECT_LE(c.drawn(), 200 * 200);
            }
    jgraphics_surface_destroy(tile);
}

} // namespace
