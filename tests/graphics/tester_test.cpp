// The drawing-interface tester box: a new tester paints nothing, routine and
// pattern selection, the deferred "read", refused surfaces, and its routines
// painted at 256 x 256 through a view against reviewed renders.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_sched.h>

#include "box_test_view.h"
#include "golden_util.h"
#include "graphics/context/jgraphics_internal.h"
#include "graphics_test_util.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "object_test_util.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using namespace graphicstest;

// The sample image routines 8 and 9 draw: 64 x 48, a blue to orange ramp
// with a white ring and a dark triangle in it.
void draw_sample(kiv_jgraphics *g)
{
    kiv_jpattern *p = jgraphics_pattern_create_linear(0, 0, 64, 48);
    jgraphics_pattern_add_color_stop_rgba(p, 0, 0.15, 0.3, 0.8, 1);
    jgraphics_pattern_add_color_stop_rgba(p, 1, 0.95, 0.6, 0.2, 1);
    jgraphics_set_source(g, p);
    jgraphics_pattern_destroy(p);
    jgraphics_paint(g);
    jgraphics_set_source_rgba(g, 1, 1, 1, 1);
    jgraphics_set_line_width(g, 4);
    jgraphics_ellipse(g, 8, 8, 32, 32);
    jgraphics_stroke(g);
    jgraphics_set_source_rgba(g, 0.1, 0.1, 0.15, 1);
    jgraphics_triangle(g, 40, 40, 58, 10, 60, 44);
    jgraphics_fill(g);
}

struct Tester : ::testing::Test {
    void *p = nullptr;
    short datapath = 0;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        p = kivtest::new_patcher();
        ASSERT_NE(p, nullptr);
        // the sample image is found on the search path
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s/graphics", KIV_TEST_DATA);
        datapath = path_addrecord(&rec);
        path_addpath(datapath, 0, 0);
    }
    void TearDown() override
    {
        path_removefromsearchpath(nullptr, datapath, 0);
        freeobject(p);
    }
    void *make(int w = 256, int h = 256)
    {
        const std::string text =
            "@kivclass jgraphics_tester @patching_rect 0 0 " + std::to_string(w) + " " + std::to_string(h);
        void *b = box_from(p, text.c_str());
        EXPECT_NE(b, nullptr);
        return b;
    }
};

TEST_F(Tester, SampleImage)
{
    if (!golden_writing())
        GTEST_SKIP() << "made with KIV_GOLDEN_WRITE=1";
    Canvas c(64, 48);
    draw_sample(c.g);
    ASSERT_EQ(kiv_graphics_test_write_png(c.surface, golden_file("prototypes1").c_str()), 0);
}

TEST_F(Tester, NewTesterPaintsNothingAndIsPrototypeSized)
{
    void *made = box_from(p, "@kivclass jgraphics_tester");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<kiv_jbox *>(made)->b_patching_rect.width, 128);
    EXPECT_EQ(static_cast<kiv_jbox *>(made)->b_patching_rect.height, 128);
    BoxCanvas c(128, 128);
    c.paint(made);
    EXPECT_EQ(drawn_pixels(c.surface), 0);
}

TEST_F(Tester, RoutineSelection)
{
    void *b = make(64, 64);
    auto drawn = [&] {
        BoxCanvas c(64, 64);
        c.paint(b);
        return drawn_pixels(c.surface);
    };
    send(b, "int 30"); // a vertical gradient: every pixel
    EXPECT_EQ(drawn(), 64 * 64);
    send(b, "int 31");
    EXPECT_EQ(drawn(), 64 * 64);
    send(b, "int -1");
    EXPECT_EQ(drawn(), 64 * 64);
    send(b, "paintmeth ellipse");
    EXPECT_EQ(drawn(), 0);
    send(b, "paintmeth rectangle"); // routine 0: the quarter of a square at the origin
    const int square = drawn();
    EXPECT_GT(square, 0);
    EXPECT_LT(square, 64 * 64 / 4);
}

TEST_F(Tester, PatternNeedsTwoStops)
{
    void *b = make(64, 64);
    auto at = [&](int x, int y) {
        BoxCanvas c(64, 64);
        c.paint(b);
        return pixel(c.surface, x, y);
    };
    send(b, "setpattern linear 0 0 64 0");
    EXPECT_EQ(at(32, 32), 0u);
    send(b, "addcolorstop 0 1 0 0 1");
    EXPECT_EQ(at(32, 32), 0u);
    send(b, "addcolorstop 1 0 0 1 1");
    EXPECT_GT(at(0, 32) >> 16 & 0xFF, 0xF0u); // red on the left
    EXPECT_GT(at(63, 32) & 0xFF, 0xF0u);       // blue on the right
    send(b, "clearcolorstops");
    EXPECT_EQ(at(32, 32), 0u);
    send(b, "setpattern 0 1");
    EXPECT_EQ(at(5, 5), 0xFF00FF00u);
    send(b, "setpattern image");
    EXPECT_EQ(at(5, 5), 0u);
}

TEST_F(Tester, RotateWithoutCentreTurnsAboutTheOrigin)
{
    void *b = make(64, 64);
    send(b, "int 22"); // lines from the top to the bottom, right of x 0
    auto drawn = [&] {
        BoxCanvas c(64, 64);
        c.paint(b);
        return drawn_pixels(c.surface);
    };
    EXPECT_GT(drawn(), 0);
    const int upright = drawn();
    send(b, "rotate 90"); // about the origin: left of the box but for the half-pixel ends at x 0
    EXPECT_LE(drawn(), 4);
    send(b, "identity");
    send(b, "rotate 90 32 32"); // about the middle: across the box
    EXPECT_GT(drawn(), upright / 2);
}

TEST_F(Tester, AutoscaleDrawsTheUnitSquareOverTheBox)
{
    void *b = make(64, 48);
    auto render = [&] {
        BoxCanvas c(64, 48);
        c.paint(b);
        return raw_pixels(c.surface);
    };
    send(b, "int 6");
    const std::vector<kiv_uint32> own = render();
    send(b, "autoscale 1"); // the box scales, the routine draws in 1 x 1
    EXPECT_EQ(render(), own);
    send(b, "size 100 50");
    EXPECT_EQ(static_cast<kiv_jbox *>(b)->b_patching_rect.width, 100);
    EXPECT_EQ(static_cast<kiv_jbox *>(b)->b_patching_rect.height, 50);
}

// Runs the main thread's queue until the calls queued since `pending` ran.
void drain(kiv_atom_long pending)
{
    for (int i = 0; i < 100 && defer_pendingcount() > pending; i++)
        mainthread_pump_pass();
    EXPECT_LE(defer_pendingcount(), pending);
}

TEST_F(Tester, FreedBeforeTheDeferredReadRuns)
{
    const std::string file = golden_file("prototypes1");
    const kiv_atom_long pending = defer_pendingcount();
    void *b = make(64, 64);
    send(b, "read", {kivtest::atom_sym(file.c_str())});
    freeobject(b); // the queued read is dropped with its box
    drain(pending);
    void *c = make(64, 64);
    send(c, "read", {kivtest::atom_sym(file.c_str())});
    drain(pending);
    BoxCanvas v(64, 64);
    v.paint(c);
    EXPECT_EQ(drawn_pixels(v.surface), 64 * 64); // the image routine, stretched over the box
}

TEST_F(Tester, RefusedSurfacesAreSkipped)
{
    void *b = make(256, 256);
    const kiv_int32 cap = jgraphics_image_surface_get_size_cap();
    jgraphics_image_surface_set_size_cap(16);
    for (int n : {19, 21, 25}) {
        send(b, ("int " + std::to_string(n)).c_str());
        BoxCanvas c(64, 64);
        c.paint(b);
    }
    jgraphics_image_surface_set_size_cap(cap);
}

class TesterGolden : public Tester, public ::testing::WithParamInterface<int> {};

TEST_P(TesterGolden, Routine)
{
    const int n = GetParam();
    void *b = make();
    send(b, ("int " + std::to_string(n)).c_str());
    BoxCanvas c(256, 256);
    // on an opaque background, as a view paints: the files keep no premultiplied alpha
    jgraphics_set_source_rgba(c.g, 1, 1, 1, 1);
    jgraphics_paint(c.g);
    c.paint(b);
    expect_golden(("tester" + std::to_string(n)).c_str(), c.surface);
}

// Every routine but the three text routines (24, 26, 28: their glyphs follow
// the machine's fonts) and the strip chart (25: it changes with every paint).
INSTANTIATE_TEST_SUITE_P(Routines, TesterGolden,
                         ::testing::Values(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                           22, 23, 27, 29, 30));

} // namespace

namespace {

// The ink (pixels off the white ground) of a region, as its bounds.
struct Ink {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    bool any() const { return right >= 0; }
};

Ink ink_in(kiv_jsurface *s, int x0, int y0, int x1, int y1)
{
    Ink k;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            if ((pixel(s, x, y) & 0xFF) < 0xF0) {
                k.left = std::min(k.left, x), k.right = std::max(k.right, x);
                k.top = std::min(k.top, y), k.bottom = std::max(k.bottom, y);
            }
    return k;
}

struct TesterText : Tester {
    kiv_jsurface *render(void *b, BoxCanvas &c)
    {
        jgraphics_set_source_rgba(c.g, 1, 1, 1, 1);
        jgraphics_paint(c.g);
        c.paint(b);
        return c.surface;
    }
};

// The text grid by where its glyphs sit in each cell (the cell outlines kept
// out): left, middle and right columns; top, middle and bottom rows.
TEST_F(TesterText, GridPlacesTheTextByJustification)
{
    void *b = make(384, 192);
    send(b, "settext ab");
    send(b, "int 24");
    BoxCanvas c(384, 192);
    kiv_jsurface *s = render(b, c);
    const int cw = 128, ch = 64, m = 3;
    for (int col = 0; col < 3; col++)
        for (int row = 0; row < 3; row++) {
            SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
            const Ink k = ink_in(s, col * cw + m, row * ch + m, (col + 1) * cw - m, (row + 1) * ch - m);
            ASSERT_TRUE(k.any());
            const int cx = (k.left + k.right) / 2 - col * cw, cy = (k.top + k.bottom) / 2 - row * ch;
            EXPECT_EQ(cx < cw / 3 ? 0 : cx < 2 * cw / 3 ? 1 : 2, col);
            EXPECT_EQ(cy < ch / 3 ? 0 : cy < 2 * ch / 3 ? 1 : 2, row);
        }
}

TEST_F(TesterText, TextDrawnTwiceHalfABoxApart)
{
    void *b = make(200, 100);
    send(b, "int 28");
    BoxCanvas c(200, 100);
    kiv_jsurface *s = render(b, c);
    const Ink top = ink_in(s, 0, 0, 200, 50), bottom = ink_in(s, 0, 50, 200, 100);
    ASSERT_TRUE(top.any());
    ASSERT_TRUE(bottom.any());
    EXPECT_EQ(bottom.top - top.top, 50);
    EXPECT_EQ(bottom.left, top.left);
    EXPECT_EQ(bottom.right, top.right);
}

TEST_F(TesterText, OneSmallLetterAtItsPlace)
{
    void *b = make(64, 64);
    send(b, "int 26");
    BoxCanvas c(64, 64);
    kiv_jsurface *s = render(b, c);
    const Ink k = ink_in(s, 0, 0, 64, 64);
    ASSERT_TRUE(k.any());
    EXPECT_GE(k.left, 4);
    EXPECT_LE(k.right, 12);
    EXPECT_LE(k.bottom, 13); // on the baseline at 13
    EXPECT_GE(k.top, 4);
}

} // namespace
