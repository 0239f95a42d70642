// The qd calls of older externals: what each draws compared with the drawing
// call it stands for, pen lines and their ends, arcs, recorded polygons and
// regions, colour conversions, rectangle arithmetic and a qd with no context.
#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_qd.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "graphics_test_util.h"
#include "kiv_test_env.h"

#include <cmath>
#include <functional>
#include <limits>

namespace {

using namespace graphicstest;

// Drives the qd calls directly and checks either the canvas pixels they leave or the state and
// values they give back. Shapes and lines with an exact jgraphics counterpart go through
// expect_same, which draws them both ways and compares the canvases. Pen place, pen size and
// colours live in the qd and carry over from call to call, so the order of calls within a test
// matters. A path from a close call stays with the test until it is killed or disposed of.
struct Qd : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

// What a qd call draws and what the plain drawing calls draw, each into a
// fresh 100 x 100 canvas, opaque black.
void expect_same(const std::function<void(kiv_qd *)> &ours, const std::function<void(kiv_jgraphics *)> &plain)
{
    Canvas a(100, 100), b(100, 100);
    kiv_qd *qd = qd_new(a.g);
    // A failed assertion here returns from this helper only; the test that called it goes on with
    // its next shape.
    ASSERT_NE(qd, nullptr);
    qd_Black(qd);
    ours(qd);
    freeobject(qd);
    jgraphics_set_source_rgba(b.g, 0, 0, 0, 1);
    plain(b.g);
    // Two blank canvases are equal too, so the comparison counts only if something was drawn.
    EXPECT_GT(a.drawn(), 0);
    EXPECT_EQ(a.pixels(), b.pixels());
}

// As x, y, width and height this is 10, 10, 20, 10, the numbers the jgraphics calls below start
// from.
const kiv_qd_rect kRect{10, 10, 20, 30}; // top, left, bottom, right

TEST_F(Qd, ClassIsRegisteredWithoutBoxes)
{
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("qd")), nullptr);
}

TEST_F(Qd, ShapesDrawWhatTheirDrawingCallsDraw)
{
    expect_same(
        [](kiv_qd *q) {
            qd_PenSize(q, 2, 2);
            qd_FrameRect(q, &kRect);
        },
        [](kiv_jgraphics *g) { jgraphics_rectangle_draw_fast(g, 10, 10, 20, 10, 2); });
    // The oval's path is drawn in by half the pen so that the stroke stays within the rectangle:
    // with a pen of 2, x and y go from 10 to 11, the width from 20 to 18 and the height from 10 to
    // 8.
    expect_same(
        [](kiv_qd *q) {
            qd_PenSize(q, 2, 2);
            qd_FrameOval(q, &kRect);
        },
        [](kiv_jgraphics *g) {
            jgraphics_ellipse(g, 11, 11, 18, 8);
            jgraphics_set_line_width(g, 2);
            jgraphics_stroke(g);
        });
    expect_same([](kiv_qd *q) { qd_PaintOval(q, &kRect); },
                [](kiv_jgraphics *g) {
                    jgraphics_ellipse(g, 10, 10, 20, 10);
                    jgraphics_fill(g);
                });
    expect_same([](kiv_qd *q) { qd_PaintRect(q, &kRect); },
                [](kiv_jgraphics *g) { jgraphics_rectangle_fill_fast(g, 10, 10, 20, 10); });
    // The pen of 4 moves the path in by 2 on each side, giving 12, 12, 16, 6, while the corner
    // sizes 6 and 4 pass through unchanged.
    expect_same(
        [](kiv_qd *q) {
            qd_PenSize(q, 4, 4);
            qd_FrameRoundRect(q, &kRect, 6, 4);
        },
        [](kiv_jgraphics *g) {
            jgraphics_rectangle_rounded(g, 12, 12, 16, 6, 6, 4);
            jgraphics_set_line_width(g, 4);
            jgraphics_stroke(g);
        });
}

TEST_F(Qd, LinesArePenOffsetWithSquareOrRoundEnds)
{
    struct Case {
        double x2, y2;
        int cap;
    } cases[] = {{10, 0, 2}, {10, 5, 1}, {0, 10, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x2 + c.y2);
        expect_same(
            [&](kiv_qd *q) {
                qd_MoveTo(q, 20, 20);
                qd_LineTo(q, 20 + c.x2, 20 + c.y2);
                double h = 0, v = 0;
                // The half pixel shift applies to the drawing alone: the pen place reads back as
                // the plain end point that was passed in.
                qd_GetPenLoc(q, &h, &v);
                EXPECT_EQ(h, 20 + c.x2);
                EXPECT_EQ(v, 20 + c.y2);
            },
            [&](kiv_jgraphics *g) {
                jgraphics_move_to(g, 20.5, 20.5);
                jgraphics_line_to(g, 20.5 + c.x2, 20.5 + c.y2);
                jgraphics_set_line_width(g, 1);
                jgraphics_set_line_cap(g, c.cap);
                jgraphics_stroke(g);
            });
    }
    // The square ends reach half a pen beyond the offset end points, so the
    // line covers whole pixels 20 to 30 of row 20 and nothing beside them.
    Canvas a(100, 100);
    // No pen size or colour is set here, so this also fixes the starting state: a pen one pixel
    // wide in opaque black.
    kiv_qd *q = qd_new(a.g);
    qd_MoveTo(q, 20, 20);
    qd_LineTo(q, 30, 20);
    freeobject(q);
    for (int x = 20; x <= 30; x++)
        EXPECT_EQ(a.at(x, 20), 0xFF000000u) << x;
    EXPECT_EQ(a.at(19, 20), 0u);
    EXPECT_EQ(a.at(31, 20), 0u);
    EXPECT_EQ(a.at(25, 21), 0u);
}

// The stroked quarters of a frame arc on a 100 x 100 box: top right, bottom
// right, bottom left, top left.
std::vector<bool> quarters(double start, double arc)
{
    Canvas c(100, 100);
    kiv_qd *q = qd_new(c.g);
    qd_PenSize(q, 4, 4);
    const kiv_qd_rect r{0, 0, 100, 100};
    qd_FrameArc(q, &r, start, arc);
    freeobject(q);
    // Looks at the inner 40 x 40 pixels of a 50 x 50 quarter. The 5 pixel margin keeps an arc that
    // ends on an axis from counting for the neighbouring quarter, as its stroke is 4 wide.
    auto drawn = [&](int x0, int y0) {
        for (int y = y0 + 5; y < y0 + 45; y++)
            for (int x = x0 + 5; x < x0 + 45; x++)
                if (c.at(x, y) >> 24)
                    return true;
        return false;
    };
    return {drawn(50, 0), drawn(50, 50), drawn(0, 50), drawn(0, 0)};
}

TEST_F(Qd, ArcsRunClockwiseFromTwelve)
{
    EXPECT_EQ(quarters(0, 90), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(quarters(90, 180), (std::vector<bool>{false, true, true, false}));
    // A negative arc still runs clockwise: instead of the top left quarter,
    // the other three, from twelve o'clock to nine.
    EXPECT_EQ(quarters(0, -90), (std::vector<bool>{true, true, true, false}));
}

TEST_F(Qd, PaintArcIsAPieSlice)
{
    Canvas c(100, 100);
    kiv_qd *q = qd_new(c.g);
    const kiv_qd_rect r{0, 0, 100, 100};
    qd_PaintArc(q, &r, 90, 90); // three to six o'clock
    freeobject(q);
    // This point lies between the centre and the chord from three to six o'clock, so it is painted
    // only if the slice reaches the centre.
    EXPECT_NE(c.at(70, 70) >> 24, 0u);
    EXPECT_EQ(c.at(30, 70) >> 24, 0u);
    EXPECT_EQ(c.at(70, 30) >> 24, 0u);
}

std::vector<int> elem_types(kiv_jpath *p)
{
    // jgraphics_path_getpathelems hands over an allocated array, which is released below once the
    // types are copied out.
    kiv_jpathelem *e = nullptr;
    const kiv_int32 n = jgraphics_path_getpathelems(p, &e);
    std::vector<int> out;
    for (int i = 0; i < n; i++)
        out.push_back(e[i].type);
    sysmem_freeptr(e);
    return out;
}

TEST_F(Qd, PolygonRecordsAClosedPathAndDrawsNothing)
{
    Canvas c(100, 100);
    kiv_qd *q = qd_new(c.g);
    qd_OpenPoly(q);
    qd_MoveTo(q, 0, 0);
    qd_LineTo(q, 10, 0);
    qd_LineTo(q, 10, 10);
    // The test records two lines only; the closing element is added by this call.
    kiv_jpath *poly = qd_ClosePoly(q);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(elem_types(poly), (std::vector<int>{KIV_JPATHELEM_MOVE_TO, KIV_JPATHELEM_LINE_TO,
                                                  KIV_JPATHELEM_LINE_TO, KIV_JPATHELEM_CLOSE_PATH}));
    EXPECT_EQ(c.drawn(), 0);
    // The pen moves while recording and stays at the last point, not at the start that the closing
    // edge returns to.
    double h = 0, v = 0;
    qd_GetPenLoc(q, &h, &v);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(v, 10);
    // Painted, it covers the triangle's inside.
    qd_PaintPoly(q, poly);
    EXPECT_NE(c.at(8, 3) >> 24, 0u);
    EXPECT_EQ(c.at(2, 8) >> 24, 0u);
    qd_KillPoly(q, poly);
    qd_KillPoly(q, nullptr);
    freeobject(q);
}

TEST_F(Qd, CloseCallsOfTheWrongKindGiveNothing)
{
    Canvas c(100, 100);
    kiv_qd *q = qd_new(c.g);
    EXPECT_EQ(qd_ClosePoly(q), nullptr);
    EXPECT_EQ(qd_CloseRgn(q), nullptr);
    qd_OpenRgn(q);
    // Asking for the wrong kind gives null and must not end the region, which is closed properly
    // further down.
    EXPECT_EQ(qd_ClosePoly(q), nullptr);
    qd_OpenPoly(q); // something is open: ignored
    qd_MoveTo(q, 5, 5);
    qd_LineTo(q, 50, 5);
    qd_LineTo(q, 50, 50);
    kiv_jpath *rgn = qd_CloseRgn(q); // the region was still open
    ASSERT_NE(rgn, nullptr);
    EXPECT_EQ(qd_CloseRgn(q), nullptr);
    qd_FrameRgn(q, rgn);
    EXPECT_GT(c.drawn(), 0);
    qd_DisposeRgn(q, rgn);
    freeobject(q);
}

TEST_F(Qd, ColourConversionsSaturate)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.5 of 65535 is 32767.5, so cutting the fraction off would give 32767 and miss the expected
    // 32768. NaN becomes 0, while values beyond the range stop at 0 or 65535.
    struct Case {
        double in;
        unsigned short out;
    } cases[] = {{0.5, 32768}, {1, 65535}, {0, 0}, {2, 65535}, {-1, 0}, {nan, 0}, {1e300, 65535}};
    for (const Case &c : cases) {
        const kiv_jrgba j{c.in, c.in, c.in, 0.25};
        kiv_rgbcolor r{1, 1, 1};
        qd_JRGBAToRGBColor(&j, &r);
        EXPECT_EQ(r.red, c.out) << c.in;
        EXPECT_EQ(r.blue, c.out) << c.in;
    }
    const kiv_rgbcolor full{65535, 0, 32768};
    kiv_jrgba j{};
    qd_RGBColorToJRGBA(&full, &j);
    EXPECT_EQ(j.red, 1.0);
    EXPECT_EQ(j.green, 0.0);
    EXPECT_EQ(j.alpha, 1.0);
}

TEST_F(Qd, ColoursFollowTheSourceAndTheBoxTable)
{
    Canvas c(10, 10);
    kiv_qd *q = qd_new(c.g);
    const kiv_rgbcolor red{65535, 0, 0}, blue{0, 0, 65535};
    qd_RGBForeColor(q, &red);
    qd_RGBBackColor(q, &blue);
    // In top, left, bottom, right order half is the left half, so (2, 5) lies in it and (7, 5)
    // does not.
    const kiv_qd_rect all{0, 0, 10, 10}, half{0, 0, 10, 5};
    qd_PaintRect(q, &all);
    EXPECT_EQ(c.at(7, 5), 0xFFFF0000u);
    qd_EraseRect(q, &half);
    EXPECT_EQ(c.at(2, 5), 0xFF0000FFu);
    qd_PaintRect(q, &half); // the fore colour is back as the source
    EXPECT_EQ(c.at(2, 5), 0xFFFF0000u);
    kiv_rgbcolor got{};
    qd_GetBackColor(q, &got);
    EXPECT_EQ(got.blue, 65535);
    // Indexes 0 and 17 give the same white as 1, while 16 still has a colour of its own.
    struct Case {
        short index;
        double r, g, b;
    } cases[] = {{0, 255, 255, 255}, {17, 255, 255, 255}, {1, 255, 255, 255}, {2, 204, 156, 97}, {16, 255, 138, 215}};
    for (const Case &k : cases) {
        qd_BoxcolorIndexForeColor(q, k.index);
        kiv_jrgba f{};
        qd_GetForeJColor(q, &f);
        EXPECT_DOUBLE_EQ(f.red, k.r / 255) << k.index;
        EXPECT_DOUBLE_EQ(f.green, k.g / 255) << k.index;
        EXPECT_DOUBLE_EQ(f.blue, k.b / 255) << k.index;
    }
    freeobject(q);
}

TEST_F(Qd, PixelsOfASurface)
{
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 4, 4);
    const kiv_rgbcolor c{65535, 0, 32896}; // 0x80 as a byte
    qd_SetCPixel(s, 1, 2, &c);
    qd_SetCPixel(s, -1, 40, &c); // outside: nothing
    kiv_rgbcolor got{};
    qd_GetCPixel(s, 1.9, 2.2, &got);
    EXPECT_EQ(got.red, 65535);
    EXPECT_EQ(got.green, 0);
    // The channel is held as the byte 128 and widened by 257, so 128 * 257 gives 32896 again. A
    // value that is not a multiple of 257 would come back changed.
    EXPECT_EQ(got.blue, 32896);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double h : {nan, 1e300, -1e300, 40.0}) {
        // Preset to 1 so that the check tells a read outside the surface, which gives black, from
        // one that writes nothing.
        got = {1, 1, 1};
        qd_GetCPixel(s, h, 1e300, &got);
        EXPECT_EQ(got.red + got.green + got.blue, 0) << h;
    }
    jgraphics_surface_destroy(s);
}

TEST_F(Qd, RectangleArithmetic)
{
    kiv_qd_rect r{};
    qd_SetRect(&r, 10, 20, 30, 50); // left top right bottom
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 50);
    EXPECT_EQ(r.right, 30);
    qd_OffsetRect(&r, 5, -5);
    EXPECT_EQ(r.left, 15);
    EXPECT_EQ(r.top, 15);
    qd_InsetRect(&r, 2, 3);
    EXPECT_EQ(r.left, 17);
    EXPECT_EQ(r.right, 33);
    EXPECT_EQ(r.top, 18);
    EXPECT_EQ(r.bottom, 42);
    kiv_qd_rect w{0, 32767, 0, 32767};
    qd_OffsetRect(&w, 1, 0); // 16-bit sums wrap
    EXPECT_EQ(w.left, -32768);
    kiv_rect t{};
    qd_RectToTRect(&r, &t);
    EXPECT_EQ(t.x, 17);
    EXPECT_EQ(t.width, 16);
    EXPECT_EQ(t.height, 24);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const kiv_rect odd{2.9, -2.9, 1e300, nan};
    // Fractions are cut toward zero, so -2.9 becomes -2 and not -3. The right side is x + width,
    // too large for 16 bits and held at 32767; the NaN height makes the bottom 0.
    qd_TRectToRect(&odd, &r);
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.top, -2);
    EXPECT_EQ(r.right, 32767);
    EXPECT_EQ(r.bottom, 0);
    qd_TRectToRectZero(&odd, &r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, 32767);
    EXPECT_EQ(r.bottom, 0);

    kiv_rect a{10, 10, 20, 10};
    const kiv_pt far{30, 20}, out{30.5, 20};
    // The rectangle spans x 10 to 30 and y 10 to 20, and its far corner counts as inside.
    EXPECT_EQ(qd_TPtInTRect(&far, &a), 1);
    EXPECT_EQ(qd_TPtInTRect(&out, &a), 0);
    qd_InsetTRect(&a, 1, 2);
    EXPECT_EQ(a.width, 18);
    EXPECT_EQ(a.height, 6);
    qd_OffsetTRect(&a, -1, -2);
    const kiv_rect back{10, 10, 18, 6};
    EXPECT_EQ(qd_EqualTRect(&a, &back), 1);
    a.width = 17;
    EXPECT_EQ(qd_EqualTRect(&a, &back), 0);
}

TEST_F(Qd, WithoutAContextStateCallsWorkAndNothingDraws)
{
    kiv_qd *q = qd_new(nullptr);
    ASSERT_NE(q, nullptr);
    qd_PenSize(q, 3, 4);
    qd_MoveTo(q, 1, 2);
    // With no context the line is not drawn, yet the pen still moves to 5, 6.
    qd_LineTo(q, 5, 6);
    qd_FrameRect(q, &kRect);
    qd_PaintArc(q, &kRect, 0, 90);
    qd_White(q);
    qd_OpenPoly(q);
    EXPECT_EQ(qd_ClosePoly(q), nullptr);
    double h = 0, v = 0;
    qd_GetPenLoc(q, &h, &v);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(v, 6);
    kiv_rgbcolor f{};
    qd_GetForeColor(q, &f);
    EXPECT_EQ(f.green, 65535);

    // The state copies across, the context stays.
    Canvas c(100, 100);
    kiv_qd *d = qd_new(c.g);
    qd_copystate(d, q);
    qd_GetPenLoc(d, &h, &v);
    EXPECT_EQ(h, 5);
    qd_GetForeColor(d, &f);
    EXPECT_EQ(f.green, 65535);
    qd_initialize(d, c.g);
    qd_GetForeColor(d, &f);
    EXPECT_EQ(f.green, 0);
    freeobject(d);
    freeobject(q);
}

} // namespace
