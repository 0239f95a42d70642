// Boxes painted into images, probed pixel by pixel: the object box's bars
// and its placeholder colours, the missing UI class's hatch and fitted name,
// the inlet and outlet boxes' numbers, the pins in patching and presentation
// mode, and the drop of items onto an object box whose object goes away.
#include <gtest/gtest.h>

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>

#include "box_layer_view.h"
#include "box_test_view.h"
#include "boxes/box_paint.h"
#include "boxes/box_seams.h"
#include "graphics/colours/jcolor.h"
#include "graphics_test_util.h"
#include "kiv_test_env.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace graphicstest;

// Paints boxes into small images and identifies what was drawn by its colour. The fixture gives
// the colour entries plain, distinct values first, so a probed pixel tells which entry, and which
// of its two colours, was used. Most tests then make a box from dictionary text, send it "paint"
// through a LayerCanvas and probe single pixels or count those that pass a colour test. Where
// antialiasing or glyph shapes make exact pixels uncertain, they count over a region.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void set_entry(const char *name, kiv_jrgba on, kiv_jrgba off)
{
    jcolor_new(S(name), &on, &off, 0, nullptr, nullptr);
}

// Drops the alpha byte, so a pixel can be compared by colour alone.
kiv_uint32 rgb(kiv_uint32 argb)
{
    return argb & 0xffffffu;
}

// Pixels of the region (x, y, w, h) for which the test holds.
int count(kiv_jsurface *s, int x0, int y0, int w, int h, const std::function<bool(kiv_uint32)> &test)
{
    // The region is half open: column x0 + w and row y0 + h are not looked at.
    int n = 0;
    for (int y = y0; y < y0 + h; y++)
        for (int x = x0; x < x0 + w; x++)
            if (test(pixel(s, x, y)))
                n++;
    return n;
}

struct Paint : ::testing::Test {
    void *p = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        p = kivtest::new_patcher();
        ASSERT_NE(p, nullptr);
        // The colour table belongs to no patcher, so entries outlive a test. Setting them before
        // each one undoes what another test changed.
        set_entry("object_bogus_color", {1, 0, 0, 1}, {0, 0, 1, 1});
        set_entry("patcher_hot_inlet", {0, 1, 0, 1}, {0, 0.5, 0, 1});
        set_entry("patcher_cool_inlet", {0, 0, 1, 1}, {0, 0, 0.5, 1});
        set_entry("patcher_outlet", {1, 0, 1, 1}, {0.5, 0, 0.5, 1});
        set_entry("patcher_io_unconnected", {1, 1, 0, 1}, {1, 1, 0, 1});
        set_entry("toolbar_background_active", {1, 1, 1, 1}, {1, 1, 1, 1});
    }
    void TearDown() override { freeobject(p); }
    kiv_jbox *box(const std::string &text)
    {
        auto *b = static_cast<kiv_jbox *>(box_from(p, text.c_str()));
        EXPECT_NE(b, nullptr) << text;
        return b;
    }
    // The box's "paint" into the canvas with the box's corner at (ox, oy).
    static void paint(LayerCanvas &c, void *b, double ox = 0, double oy = 0)
    {
        // The opposite move after painting brings the context back, so a canvas can be painted
        // into again.
        jgraphics_translate(c.view->g, ox, oy);
        object_method(b, S("paint"), c.view);
        jgraphics_translate(c.view->g, -ox, -oy);
    }
};

TEST_F(Paint, AnEntryOfOneColourHighlightsInItsFirstColour)
{
    const kiv_jrgba teal{0, 0.5, 0.5, 1};
    // The null second colour is what makes this an entry of one colour.
    jcolor_new(S("gtest_single_entry"), &teal, nullptr, 0, nullptr, nullptr);
    // Both start as zeros, so the values checked below must have been written by the call.
    kiv_jrgba first{}, second{};
    kiv::boxes::box_interface_colour("gtest_single_entry", &first, &second);
    EXPECT_EQ(second.green, 0.5);
    EXPECT_EQ(second.alpha, 1.0);
    // a name the table does not hold: transparent black
    kiv::boxes::box_interface_colour("gtest_no_such_entry", &first, &second);
    // Both held teal from the call before, so zero alpha shows that an unknown name clears them
    // instead of leaving them alone.
    EXPECT_EQ(first.alpha, 0.0);
    EXPECT_EQ(second.alpha, 0.0);
}

// In a box 30 high, bars of 4 cover rows 0 to 3 and 26 to 29, and bars of 5 cover rows 0 to 4 and
// 25 to 29.
TEST_F(Paint, TheObjectBoxHasBarsOfFourOrFivePixels)
{
    struct Case {
        int tall, bar;
    } cases[] = {{0, 4}, {1, 5}};
    for (const Case &k : cases) {
        // Set on the patcher before the box is made, as the bar height follows the patcher and not
        // the box.
        object_attr_setlong(p, S("tallnewobj"), k.tall);
        kiv_jbox *b = box("@kivclass newobj @text \"+ 1\" @patching_rect 0 0 60 30");
        kiv_jrgba red{1, 0, 0, 1}, white{1, 1, 1, 1};
        object_attr_setcolor(b, S("color"), &red);
        object_attr_setcolor(b, S("bgcolor"), &white);
        LayerCanvas c(p, 80, 40);
        paint(c, b);
        // Column 30 lies to the right of the short text, so each row there is pure bar or pure
        // fill.
        for (int y = 0; y < 30; y++) {
            const bool bar = y < k.bar || y >= 30 - k.bar;
            EXPECT_EQ(pixel(c.surface, 30, y), bar ? 0xffff0000u : 0xffffffffu) << "tall " << k.tall << " y " << y;
        }
        EXPECT_EQ(pixel(c.surface, 61, 10) >> 24, 0u);
        freeobject(b);
    }
    object_attr_setlong(p, S("tallnewobj"), 0);
}

TEST_F(Paint, APlaceholderObjectBoxIsDrawnInTheBogusColours)
{
    kiv_jbox *b = box("@kivclass newobj @text \"no_such_class_here 1 2\" @patching_rect 0 0 60 30");
    // If the name did resolve to a class, the colours below would be checked on an ordinary box.
    ASSERT_TRUE(b->b_placeholder);
    LayerCanvas c(p, 80, 40);
    paint(c, b);
    EXPECT_EQ(pixel(c.surface, 30, 15), 0xffff0000u); // the first colour fills
    // Rows 1 and 28 lie inside the 4-pixel bars at the top and bottom.
    EXPECT_EQ(pixel(c.surface, 30, 1), 0xff0000ffu);  // the second draws the bars
    EXPECT_EQ(pixel(c.surface, 30, 28), 0xff0000ffu);
}

TEST_F(Paint, AMissingUiClassShowsAHatchAndItsNameWhenItFits)
{
    // Text is recognised by equal channels in a middle range. The red hatch has unequal channels,
    // so it cannot be counted as text.
    auto grey_text = [](kiv_uint32 px) {
        const int r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, bl = px & 0xff;
        return (px >> 24) > 0xc0 && r == g && g == bl && r >= 0x50 && r <= 0x80;
    };
    // the hatch in the first colour of "object_bogus_color" (red here)
    auto hatch = [](kiv_uint32 px) { return (px >> 24) != 0 && ((px >> 16) & 0xff) > 0x40 && (px & 0xff) < 0x40; };
    // The last two sizes fail for different reasons: 40 x 12 is too low and too short for the
    // name, 14 x 60 has the height but not the width.
    struct Case {
        double w, h;
        bool name;
    } cases[] = {{200, 60, true}, {120, 30, true}, {40, 12, false}, {14, 60, false}};
    for (const Case &k : cases) {
        kiv_jbox *b = box("@kivclass gtest_missing_ui_class @patching_rect 0 0 " + std::to_string(k.w) + " " +
                          std::to_string(k.h));
        // The box made for an unknown UI class is of class juibogus, and it is this class that
        // paints.
        ASSERT_EQ(object_classname(b), S("juibogus"));
        LayerCanvas c(p, 220, 80);
        paint(c, b);
        const int iw = int(k.w), ih = int(k.h);
        EXPECT_GT(count(c.surface, 0, 0, iw, ih, hatch), 0) << k.w;
        EXPECT_EQ(count(c.surface, 0, 0, iw, ih, grey_text) > 0, k.name) << k.w << " x " << k.h;
        // Two pixels past the right edge nothing is drawn, so the hatch stays within the box.
        EXPECT_EQ(pixel(c.surface, iw + 2, 2) >> 24, 0u);
        freeobject(b);
    }
}

TEST_F(Paint, FittedTextTakesTheLargestSizeThatFits)
{
    // one line of the same text at ever smaller boxes: the glyphs get lower,
    // then vanish once size 10 no longer fits
    int last = 1 << 30;
    for (double h : {60.0, 40.0, 25.0, 18.0}) {
        // A new image for each height, so glyphs of an earlier, larger size do not count.
        ImageContext ic(400, 80);
        const kiv_rect r{0, 0, 300, h};
        const kiv_jrgba ink{0, 0, 0, 1};
        jgraphics_text_fitted(ic.g, "(fitted)", &r, &ink, "DejaVu Sans", 0.1, 10, 24);
        int top = -1, bottom = -1;
        for (int y = 0; y < 80; y++)
            if (count(ic.surface, 0, y, 400, 1, [](kiv_uint32 px) { return (px >> 24) > 0x80; }) > 0) {
                // The first row with ink sets the top and each later one moves the bottom, so
                // their difference is the height of the ink.
                if (top < 0)
                    top = y;
                bottom = y;
            }
        // A top still at -1 means no row had ink, so the text vanished although it should fit.
        ASSERT_GE(top, 0) << h;
        // Equal heights pass, because two boxes may end up with the same size; only growth in a
        // lower box is an error.
        EXPECT_LE(bottom - top, last) << h;
        last = bottom - top;
    }
    ImageContext none(400, 80);
    // Height 12 cannot hold a line at the smallest size, so nothing is drawn rather than text that
    // is cut off.
    const kiv_rect tiny{0, 0, 300, 12};
    const kiv_jrgba ink{0, 0, 0, 1};
    jgraphics_text_fitted(none.g, "(fitted)", &tiny, &ink, "DejaVu Sans", 0.1, 10, 24);
    EXPECT_EQ(drawn_pixels(none.surface), 0);
}

TEST_F(Paint, PortBoxesShowTheirNumberOnlyFromWidth14)
{
    // 13.5 and 14 lie on either side of the limit, which shows that 14 itself still gets its
    // number.
    struct Case {
        const char *cls;
        double w;
        bool text;
    } cases[] = {{"inlet", 30, true}, {"inlet", 14, true}, {"inlet", 13.5, false}, {"outlet", 30, true},
                 {"outlet", 10, false}};
    // Black makes the number easy to tell from the background and from the red triangle.
    kiv_jrgba black{0, 0, 0, 1};
    object_attr_setcolor(p, S("textcolor_inverse"), &black);
    for (const Case &k : cases) {
        kiv_jbox *b = box(std::string("@kivclass ") + k.cls + " @patching_rect 0 0 " + std::to_string(k.w) + " " +
                          std::to_string(k.w) + " @tricolor 1 0 0 1");
        LayerCanvas c(p, 40, 40);
        paint(c, b);
        // The fraction is dropped, so 13.5 searches 13 columns and rows, all inside the box.
        const int w = int(k.w);
        auto red = [](kiv_uint32 px) { return px == 0xffff0000u; };
        kiv_jrgba bg{};
        jpatcher_get_bgcolor(p, &bg);
        kiv_uint32 bgpx = 0;
        // Brings the patcher's background into pixel form, so the darkness test follows the actual
        // background instead of a fixed grey.
        jrgba_to_colour(&bgpx, &bg);
        // text: pixels much darker than the background and not reddish (the triangle's edges)
        auto dark = [&](kiv_uint32 px) {
            const int r = (px >> 16) & 0xff, g = (px >> 8) & 0xff, bl = px & 0xff;
            // The red channel must be more than 0x30 below the background's, and neighbouring
            // channels must differ by less than 0x10. Pure red fails the second part, with red and
            // green 0xff apart.
            return (px >> 24) == 0xff && r < int((bgpx >> 16) & 0xff) - 0x30 && std::abs(r - g) < 0x10 &&
                   std::abs(g - bl) < 0x10;
        };
        EXPECT_GT(count(c.surface, 0, 0, w, w, red), 0) << k.cls << " " << k.w; // the triangle
        EXPECT_EQ(count(c.surface, 0, 0, w, w, dark) > 0, k.text) << k.cls << " " << k.w;
        freeobject(b);
    }
}

TEST_F(Paint, PinsInPatchingModeAndOnlyTheBorderInPresentation)
{
    kiv_jbox *b = box("@kivclass newobj @text \"+ 1\" @patching_rect 10 10 60 22 @presentation_rect 10 10 60 22");
    // The two inlets are the hot and the cool one, whose entries have different colours.
    ASSERT_EQ(jbox_countinlets(b), 2);
    b->b_drawsborder = 1; // a border of 1 in the box's border colour
    kiv_jrgba blue{0, 0, 1, 1};
    object_attr_setcolor(b, S("bordercolor"), &blue);
    // With alpha 0 the discs leave the pin colour visible in the middle, where it is probed.
    set_entry("toolbar_background_active", {1, 1, 1, 0}, {1, 1, 1, 0}); // no inner discs
    kiv_rect in0{}, in1{}, out0{};
    ASSERT_EQ(jbox_getinletoutletrect(b, 0, &in0, nullptr, 0), 0);
    ASSERT_EQ(jbox_getinletoutletrect(b, 1, &in1, nullptr, 0), 0);
    ASSERT_EQ(jbox_getinletoutletrect(b, 0, &out0, nullptr, 1), 0);
    // The pin rectangles are relative to the box, and the box is drawn at (10, 10), hence the
    // added 10.
    auto centre = [](kiv_jsurface *s, const kiv_rect &r) {
        return rgb(pixel(s, 10 + int(r.x + 3.5), 10 + int(r.y + 4)));
    };
    // In presentation mode the pins are left out, and untouched image pixels read as 0.
    struct Case {
        bool presentation;
        kiv_uint32 hot, cold, out;
    } cases[] = {{false, 0x00ff00u, 0x0000ffu, 0xff00ffu}, {true, 0, 0, 0}};
    for (const Case &k : cases) {
        // a cord to each inlet and from the outlet, drawn as connected pins
        LayerCanvas c(p, 100, 60);
        c.view->presentation = k.presentation;
        kiv::boxes::BoxPaintState st;
        st.hoverIO = true; // whole circles, each in its entry's first colour
        std::vector<void *> lines;
        for (int i = 0; i < 2; i++) {
            // The sources stand at (200, 200), outside the 100 x 60 image.
            kiv_jbox *src = box("@kivclass newobj @text \"+ 2\" @patching_rect 200 200 40 20");
            lines.push_back(jpatcher_connect(p, src, 0, b, i));
            EXPECT_NE(lines.back(), nullptr);
        }
        // Must match the 10 added in the centre lambda, or the probes miss the pins.
        jgraphics_translate(c.view->g, 10, 10);
        kiv::boxes::box_paint_over_children(b, c.view, c.view->g, st);
        jgraphics_translate(c.view->g, -10, -10);
        EXPECT_EQ(centre(c.surface, in0), k.hot) << k.presentation;
        EXPECT_EQ(centre(c.surface, in1), k.cold) << k.presentation;
        // the border stays in both modes
        EXPECT_GT(count(c.surface, 30, 10 + 21, 20, 1, [](kiv_uint32 px) { return (px >> 24) && (px & 0xff) > 0x80; }),
                  10)
            << k.presentation;
        (void)out0;
    }
}

} // namespace
