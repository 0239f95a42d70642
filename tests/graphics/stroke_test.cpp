// Painting the path: stroke widths under matrices, dashes, caps and joins
// against the plain toolkit, fills, paint and clip, the fast calls, diagonal
// hatching, and hostile settings that must return and draw what they say.
#include <gtest/gtest.h>

#include <kiv/kiv_jgraphics.h>

#include "graphics/context/jgraphics_internal.h"
#include "graphics_test_util.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using namespace graphicstest;

const double kNaN = std::nan("");

// A horizontal line from (10, 20) to (90, 20) in user coordinates, stroked.
void line_stroke(kiv_jgraphics *g)
{
    jgraphics_move_to(g, 10, 20);
    jgraphics_line_to(g, 90, 20);
    jgraphics_stroke(g);
}

// What a setting does to a stroke: the pixels of the line stroked after it.
std::vector<kiv_uint32> stroked(const std::function<void(kiv_jgraphics *)> &setup)
{
    Canvas c;
    jgraphics_scale(c.g, 2, 2);
    jgraphics_set_line_width(c.g, 3);
    setup(c.g);
    jgraphics_move_to(c.g, 10, 20);
    jgraphics_line_to(c.g, 60, 40);
    jgraphics_line_to(c.g, 90, 20);
    jgraphics_stroke(c.g);
    return c.pixels();
}

void dash(kiv_jgraphics *g, std::initializer_list<double> d, double offset = 0)
{
    jgraphics_set_dash(g, d.begin(), kiv_int32(d.size()), offset);
}

TEST(Stroke, WidthScalesWithTheMatrixDashedOrNot)
{
    const struct {
        double sx, sy, width;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {2, 4, std::sqrt(10.0)}, {3, 1, std::sqrt(5.0)}};
    for (const auto &m : cases)
        for (int dashed = 0; dashed < 2; dashed++) {
            Canvas c;
            jgraphics_scale(c.g, m.sx, m.sy);
            if (dashed)
                dash(c.g, {30, 10}); // the probe column lies in the first dash
            line_stroke(c.g);
            EXPECT_NEAR(column_coverage(c.surface, int(15 * m.sx)), m.width, 0.03)
                << m.sx << "," << m.sy << " dashed " << dashed;
        }
}

TEST(Stroke, DashesOffsetsAndSolidLines)
{
    const std::vector<kiv_uint32> solid = stroked([](kiv_jgraphics *) {});
    const std::vector<kiv_uint32> dashed = stroked([](kiv_jgraphics *g) { dash(g, {8, 4}); });
    EXPECT_NE(dashed, solid);
    // The offset is kept and never applied.
    EXPECT_EQ(stroked([](kiv_jgraphics *g) { dash(g, {8, 4}, 5); }), dashed);
    // Count 0 turns dashing off.
    EXPECT_EQ(stroked([](kiv_jgraphics *g) {
                  dash(g, {8, 4});
                  jgraphics_set_dash(g, nullptr, 0, 0);
              }),
              solid);
    // A dashed stroke gaps where the pattern says: the second dash starts
    // 12 units along (24 pixels under the scale of 2).
    Canvas c;
    jgraphics_scale(c.g, 2, 2);
    dash(c.g, {8, 4});
    line_stroke(c.g);
    EXPECT_EQ(c.at(20 + 10, 40) >> 24, 255u);
    EXPECT_EQ(c.at(20 + 20, 40), 0u);
    EXPECT_EQ(c.at(20 + 30, 40) >> 24, 255u);
}

// Hostile dash settings stroke solid (or, for a width that is not finite,
// draw nothing) and return.
TEST(Stroke, HostileDashesStrokeSolid)
{
    const std::vector<kiv_uint32> solid = stroked([](kiv_jgraphics *) {});
    static const double neg[] = {-1, -1};
    const struct {
        const char *name;
        std::function<void(kiv_jgraphics *)> setup;
        kiv_int32 count; // the dash count kept
    } rows[] = {
        {"-1 -1", [](kiv_jgraphics *g) { jgraphics_set_dash(g, neg, 2, 0); }, 2},
        {"1e-9", [](kiv_jgraphics *g) { dash(g, {1e-9}); }, 1},
        {"1e-9 and 0", [](kiv_jgraphics *g) { dash(g, {1e-9, 0}); }, 2},
        {"NaN", [](kiv_jgraphics *g) { dash(g, {kNaN, 4}); }, 2},
        {"infinite", [](kiv_jgraphics *g) { dash(g, {HUGE_VAL, 4}); }, 2},
        {"0 0", [](kiv_jgraphics *g) { dash(g, {0, 0}); }, 2},
        {"count -1", [](kiv_jgraphics *g) { jgraphics_set_dash(g, neg, -1, 0); }, 0},
        {"no lengths", [](kiv_jgraphics *g) { jgraphics_set_dash(g, nullptr, 3, 0); }, 0},
        {"NaN matrix scale",
         [](kiv_jgraphics *g) {
             // the device keeps the stroke finite, the user matrix does not
             kiv_jmatrix m;
             jgraphics_matrix_init(&m, kNaN, 0, 0, 2, 0, 0);
             jgraphics_transform(g, &m);
             dash(g, {8, 4});
         },
         -1},
    };
    for (const auto &r : rows) {
        Canvas c;
        r.setup(c.g);
        kiv_graphics_test_state st;
        kiv_graphics_test_state_get(c.g, &st);
        if (r.count >= 0) {
            EXPECT_EQ(st.dash_count, r.count) << r.name;
            EXPECT_EQ(stroked(r.setup), solid) << r.name;
        } else {
            EXPECT_EQ(stroked(r.setup), std::vector<kiv_uint32>(solid.size(), 0u)) << r.name;
        }
    }

    // A fine dash over a long path would take the dasher millions of steps:
    // solid. The same dash over a short path still dashes.
    Canvas lng;
    dash(lng.g, {0.01, 0.01});
    jgraphics_move_to(lng.g, -1e5, 10.5);
    jgraphics_line_to(lng.g, 1e5, 10.5);
    jgraphics_stroke(lng.g);
    EXPECT_EQ(lng.drawn(), 200);
    EXPECT_EQ(lng.at(100, 10) >> 24, 255u);
    Canvas shrt;
    dash(shrt.g, {2, 2});
    jgraphics_move_to(shrt.g, 0, 10.5);
    jgraphics_line_to(shrt.g, 150, 10.5);
    jgraphics_stroke(shrt.g);
    EXPECT_EQ(shrt.drawn(), 76); // 38 dashes of 2
    EXPECT_EQ(shrt.at(2, 10), 0u);
}

// Caps and joins against the plain toolkit's stroke of the same outline.
TEST(Stroke, CapsAndJoinsMatchTheToolkit)
{
    const struct {
        kiv_int32 cap, join;
        int toolkitCap, toolkitJoin;
    } cases[] = {
        {0, 0, KIV_GRAPHICS_TEST_BUTT, KIV_GRAPHICS_TEST_MITERED},
        {1, 1, KIV_GRAPHICS_TEST_ROUNDED, KIV_GRAPHICS_TEST_CURVED},
        {2, 2, KIV_GRAPHICS_TEST_SQUARE, KIV_GRAPHICS_TEST_BEVELED},
        {7, 5, KIV_GRAPHICS_TEST_SQUARE, KIV_GRAPHICS_TEST_BEVELED}, // any other value: square, bevelled
    };
    kiv_jpath *zigzag = kiv_graphics_test_path_new();
    {
        kiv_jgraphics *g = jgraphics_create(nullptr);
        jgraphics_move_to(g, 30, 150);
        jgraphics_line_to(g, 100, 40);
        jgraphics_line_to(g, 170, 150);
        jgraphics_path_destroy(zigzag);
        zigzag = jgraphics_copy_path(g);
        jgraphics_destroy(g);
    }
    for (const auto &c : cases) {
        kiv_graphics_test_image *ours = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 200);
        kiv_graphics_test_image *ref = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 200);
        kiv_jgraphics *g = jgraphics_create_for_view(kiv_graphics_test_image_graphics(ours), nullptr, 200, 200);
        jgraphics_set_source_rgba(g, 0, 0, 1, 1);
        jgraphics_set_line_width(g, 16);
        jgraphics_set_line_cap(g, c.cap);
        jgraphics_set_line_join(g, c.join);
        jgraphics_append_path(g, zigzag);
        jgraphics_stroke(g);
        kiv_graphics_test_reference_stroke(ref, zigzag, 16, c.toolkitJoin, c.toolkitCap, 0xFF0000FF);
        int drawn = 0;
        for (int y = 0; y < 200; y++)
            for (int x = 0; x < 200; x++) {
                ASSERT_EQ(kiv_graphics_test_image_pixel(ours, x, y), kiv_graphics_test_image_pixel(ref, x, y))
                    << "cap " << c.cap << " join " << c.join << " at " << x << "," << y;
                drawn += kiv_graphics_test_image_pixel(ours, x, y) != 0;
            }
        EXPECT_GT(drawn, 1000);
        jgraphics_destroy(g);
        kiv_graphics_test_image_free(ours);
        kiv_graphics_test_image_free(ref);
    }
    jgraphics_path_destroy(zigzag);
}

TEST(Fill, EmptyPathsPaintAndPreserve)
{
    Canvas c;
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    jgraphics_fill(c.g);
    jgraphics_move_to(c.g, 10, 10); // a lone move has no line or curve
    jgraphics_fill(c.g);
    EXPECT_EQ(c.drawn(), 0);
    kiv_graphics_test_state st;
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.path_length, 0); // emptied

    jgraphics_rectangle(c.g, 10, 10, 20, 20);
    jgraphics_fill_preserve(c.g);
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.path_length, 6);
    EXPECT_EQ(c.drawn(), 400);
    EXPECT_EQ(c.at(10, 10), 0xFFFF0000u);
    jgraphics_fill_with_alpha(c.g, 0.5); // the same source, half strength on top
    EXPECT_EQ(c.at(15, 15), 0xFFFF0000u);
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.path_length, 0);

    // A half-strength fill, then a full one from the same solid source: opaque.
    Canvas d;
    jgraphics_set_source_rgba(d.g, 0, 1, 0, 1);
    jgraphics_rectangle(d.g, 0, 0, 10, 10);
    jgraphics_fill_preserve_with_alpha(d.g, 0.5);
    EXPECT_EQ(d.at(5, 5) >> 24, 127u);
    jgraphics_fill(d.g);
    EXPECT_EQ(d.at(5, 5), 0xFF00FF00u);
}

// A filled rectangle covers the pixels at its right edge as it covers those
// at its bottom edge: for every surface size, the column a fill ends in has
// the alpha of the row the same fill, turned a quarter, ends in. A fill that
// reaches the surface's right edge leaves that column opaque.
TEST(Fill, RectanglesCoverTheirRightEdgeAsTheirBottomEdge)
{
    const struct {
        const char *name;
        double from, to; // in pixels from the surface's right edge (the extent's end is w - to)
        bool fast;       // through the fast call (whole pixels) instead of a path
    } cases[] = {
        {"full surface", 0, 0, false},
        {"past the edge", 0, -5, false},
        {"ends at a fraction", 0, 0.5, false},
        {"ends at a quarter", 0, 2.25, false},
        {"ends at a whole coordinate", 0, 3, false},
        {"starts at a fraction, full", 0.5, 0, false},
        {"fast, full surface", 0, 0, true},
    };
    for (int w : {20, 37, 64, 200}) {
        for (const auto &k : cases) {
            SCOPED_TRACE(std::string(k.name) + ", size " + std::to_string(w));
            const double x = k.from, extent = w - k.to - k.from;
            auto alpha = [](kiv_jsurface *s, int px, int py) { return pixel(s, px, py) >> 24; };
            Canvas across(w, w), down(w, w);
            for (Canvas *c : {&across, &down}) {
                jgraphics_set_source_rgba(c->g, 0.2, 0.4, 0.8, 1);
                const bool wide = c == &across;
                const double rx = wide ? x : 0, ry = wide ? 0 : x, rw = wide ? extent : w, rh = wide ? w : extent;
                if (k.fast) {
                    jgraphics_rectangle_fill_fast(c->g, rx, ry, rw, rh);
                } else {
                    jgraphics_rectangle(c->g, rx, ry, rw, rh);
                    jgraphics_fill(c->g);
                }
            }
            const int last = std::min(w - 1, int(std::ceil(w - k.to)) - 1);
            for (int col : {last, last - 1, w / 2, 0}) {
                SCOPED_TRACE("column " + std::to_string(col));
                EXPECT_EQ(alpha(across.surface, col, w / 2), alpha(down.surface, w / 2, col));
                EXPECT_EQ(alpha(across.surface, col, w - 1), alpha(down.surface, w - 1, col));
            }
            if (k.to <= 0) {
                EXPECT_EQ(alpha(across.surface, w - 1, w / 2), 255u) << "the last column is opaque";
            } else if (k.to >= 1) {
                EXPECT_EQ(alpha(across.surface, w - 1, w / 2), 0u) << "nothing past the fill";
            }
        }
    }
}

TEST(Fill, PaintFillsTheClipAndClipTruncatesTowardZero)
{
    Canvas c;
    jgraphics_rectangle(c.g, 150, 150, 5, 5); // paint ignores the path, which stays
    jgraphics_save(c.g);
    jgraphics_clip(c.g, 0.9, 0.9, 10, 10);
    kiv_graphics_test_state st;
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.clip[0], 0);
    EXPECT_EQ(st.clip[1], 0);
    EXPECT_EQ(st.clip[2], 10);
    EXPECT_EQ(st.clip[3], 10);
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    jgraphics_paint(c.g);
    EXPECT_EQ(c.drawn(), 100);
    EXPECT_EQ(c.at(0, 0), 0xFFFF0000u);
    EXPECT_EQ(c.at(9, 9), 0xFFFF0000u);
    EXPECT_EQ(c.at(10, 5), 0u);
    EXPECT_EQ(c.at(5, 10), 0u);
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.path_length, 6);
    jgraphics_restore(c.g); // the clip goes with the restore
    jgraphics_paint_with_alpha(c.g, 0.5);
    EXPECT_EQ(c.at(100, 100), 0x7F000000u); // the source set after the save went with it too
    EXPECT_EQ(c.drawn(), 200 * 200);
}

// Under a rotation only the two corners are mapped: the clip is the
// axis-aligned rectangle through them.
TEST(Fill, ClipUnderARotation)
{
    Canvas c;
    jgraphics_rotate(c.g, 3.141592653589793 / 4);
    jgraphics_clip(c.g, 20, 0, 40, 20);
    const double k = std::sqrt(0.5);
    const double ax = 20 * k, ay = 20 * k, bx = (60 - 20) * k, by = (60 + 20) * k;
    const int x = int(ax), y = int(ay), w = int(bx - ax), h = int(by - ay);
    kiv_graphics_test_state st;
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.clip[0], x);
    EXPECT_EQ(st.clip[1], y);
    EXPECT_EQ(st.clip[2], w);
    EXPECT_EQ(st.clip[3], h);
    jgraphics_paint(c.g);
    EXPECT_EQ(c.drawn(), w * h);
    EXPECT_EQ(c.at(x, y), 0xFF000000u);
    EXPECT_EQ(c.at(x + w - 1, y + h - 1), 0xFF000000u);
    EXPECT_EQ(c.at(x + w, y), 0u);
}

TEST(Fast, CallsDrawInTheSourceColour)
{
    Canvas c;
    jgraphics_set_source_rgba(c.g, 0, 1, 0, 1);
    kiv_jpattern *grad = jgraphics_pattern_create_linear(0, 0, 200, 0);
    jgraphics_pattern_add_color_stop_rgba(grad, 0, 1, 0, 0, 1);
    jgraphics_pattern_add_color_stop_rgba(grad, 1, 0, 0, 1, 1);
    jgraphics_set_source(c.g, grad); // ignored by the fast calls
    jgraphics_pattern_destroy(grad);
    jgraphics_rectangle_fill_fast(c.g, 10, 10, 0, 20); // width 0: nothing
    jgraphics_rectangle_fill_fast(c.g, 10, 10, 20, -1);
    EXPECT_EQ(c.drawn(), 0);
    jgraphics_rectangle_fill_fast(c.g, 10.5, 10, 20, 20); // halves round upward
    EXPECT_EQ(c.drawn(), 400);
    EXPECT_EQ(c.at(11, 10), 0xFF00FF00u);
    EXPECT_EQ(c.at(10, 10), 0u);

    // The outline lies inside the rectangle, its width the mapped line width rounded.
    Canvas d;
    jgraphics_set_source_rgba(d.g, 0, 0, 1, 1);
    jgraphics_scale(d.g, 2, 2);
    jgraphics_rectangle_draw_fast(d.g, 10, 10, 20, 20, 1);
    EXPECT_EQ(d.at(20, 20), 0xFF0000FFu);
    EXPECT_EQ(d.at(21, 21), 0xFF0000FFu);
    EXPECT_EQ(d.at(22, 22), 0u);
    EXPECT_EQ(d.at(59, 59), 0xFF0000FFu);
    EXPECT_EQ(d.at(60, 60), 0u);
    EXPECT_EQ(d.drawn(), 40 * 40 - 36 * 36);
    jgraphics_rectangle_draw_fast(d.g, 70, 10, 0, 20, 1); // width 0 is handed on: an empty outline
    EXPECT_EQ(d.drawn(), 40 * 40 - 36 * 36);

    // A fast line's width is (m00 + m01) x line width of the full transform.
    Canvas e;
    jgraphics_scale(e.g, 3, 3);
    jgraphics_line_draw_fast(e.g, 10, 20, 50, 20, 2);
    EXPECT_NEAR(column_coverage(e.surface, 90), 6.0, 0.03);

    // After the source goes, fills paint in the colour the toolkit holds:
    // that of the last fast call.
    Canvas f;
    jgraphics_set_source_rgba(f.g, 1, 0, 1, 1);
    jgraphics_set_source(f.g, nullptr);
    kiv_graphics_test_state st;
    kiv_graphics_test_state_get(f.g, &st);
    EXPECT_EQ(st.source, nullptr);
    jgraphics_rectangle(f.g, 0, 0, 5, 5);
    jgraphics_fill(f.g);
    EXPECT_EQ(f.at(2, 2), 0xFF000000u); // opaque black when no fast call came
    jgraphics_rectangle_fill_fast(f.g, 100, 100, 5, 5);
    jgraphics_rectangle(f.g, 10, 0, 5, 5);
    jgraphics_fill(f.g);
    EXPECT_EQ(f.at(12, 2), 0xFFFF00FFu);
}

TEST(Fast, DiagonalHatching)
{
    Canvas c;
    jgraphics_diagonal_line_fill(c.g, 5, 0, 0, 100, 100);
    const int drawn = c.drawn();
    EXPECT_GT(drawn, 1000);
    kiv_graphics_test_state st;
    kiv_graphics_test_state_get(c.g, &st);
    EXPECT_EQ(st.saved, 0);
    EXPECT_EQ(st.line_width, 1.0);
    EXPECT_EQ(st.user.xx, 1.0);

    // Hostile sizes return and draw nothing.
    const double rows[][3] = {{5, 100, 0}, {0, 100, 50}, {5, 0, 50}, {-1, 100, 50}, {kNaN, 100, 50},
                              {5, HUGE_VAL, 50}, {5, 100, kNaN}};
    for (const auto &r : rows) {
        Canvas h;
        jgraphics_diagonal_line_fill(h.g, r[0], 0, 0, r[1], r[2]);
        EXPECT_EQ(h.drawn(), 0) << r[0] << " " << r[1] << " " << r[2];
        kiv_graphics_test_state_get(h.g, &st);
        EXPECT_EQ(st.saved, 0);
    }
    // A spacing too fine for its lines to count: capped, and it returns.
    Canvas fine;
    jgraphics_diagonal_line_fill(fine.g, 1e-12, 0, 0, 100, 100);
    kiv_graphics_test_state_get(fine.g, &st);
    EXPECT_EQ(st.saved, 0);
}

// Geometry the toolkit's rasteriser cannot take draws nothing, and returns.
TEST(Fill, GeometryBeyondTheRasteriserDrawsNothing)
{
    const struct {
        const char *name;
        std::function<void(kiv_jgraphics *)> draw;
    } rows[] = {
        {"NaN width",
         [](kiv_jgraphics *g) {
             jgraphics_set_line_width(g, kNaN);
             line_stroke(g);
         }},
        {"infinite width",
         [](kiv_jgraphics *g) {
             jgraphics_set_line_width(g, HUGE_VAL);
             line_stroke(g);
         }},
        {"width 1e30",
         [](kiv_jgraphics *g) {
             jgraphics_set_line_width(g, 1e30);
             line_stroke(g);
         }},
        {"NaN scale",
         [](kiv_jgraphics *g) {
             jgraphics_scale(g, kNaN, kNaN);
             jgraphics_rectangle(g, 0, 0, 10, 10);
             jgraphics_fill(g);
         }},
        {"huge scale",
         [](kiv_jgraphics *g) {
             jgraphics_scale(g, 1e30, 1e30);
             jgraphics_rectangle(g, -1, -1, 2, 2);
             jgraphics_fill(g);
         }},
        {"huge rectangle",
         [](kiv_jgraphics *g) {
             jgraphics_rectangle(g, -1e9, -1e9, 2e9, 2e9);
             jgraphics_fill(g);
         }},
        {"NaN first point",
         [](kiv_jgraphics *g) {
             jgraphics_move_to(g, kNaN, kNaN);
             jgraphics_line_to(g, 10, 10);
             jgraphics_line_to(g, 50, 50);
             jgraphics_fill(g);
         }},
        {"infinite points",
         [](kiv_jgraphics *g) {
             jgraphics_move_to(g, HUGE_VAL, 10);
             jgraphics_line_to(g, -HUGE_VAL, 10);
             jgraphics_line_to(g, 50, 50);
             jgraphics_stroke(g);
         }},
        {"fast line NaN", [](kiv_jgraphics *g) { jgraphics_line_draw_fast(g, 0, 0, 100, 100, kNaN); }},
        {"fast line far out", [](kiv_jgraphics *g) { jgraphics_line_draw_fast(g, 0, 0, 1e30, 1e30, 2); }},
        {"fast outline far out", [](kiv_jgraphics *g) { jgraphics_rectangle_draw_fast(g, -2e7, -2e7, 4e7, 4e7, 1); }},
        {"fast outline NaN", [](kiv_jgraphics *g) { jgraphics_rectangle_draw_fast(g, 0, 0, 100, kNaN, 1); }},
        {"NaN zoom",
         [](kiv_jgraphics *) {
             kiv_jgraphics *z = jgraphics_create_zoomed(nullptr, kNaN);
             jgraphics_rectangle(z, 0, 0, 1, 1);
             jgraphics_fill(z);
             jgraphics_destroy(z);
         }},
    };
    for (const auto &r : rows) {
        Canvas c;
        r.draw(c.g);
        EXPECT_EQ(c.drawn(), 0) << r.name;
    }
    // A filled rectangle reaching far out is clamped, not lost.
    Canvas f;
    jgraphics_rectangle_fill_fast(f.g, -1e12, -1e12, 2e12, 2e12);
    EXPECT_EQ(f.drawn(), 200 * 200);
}

} // namespace
