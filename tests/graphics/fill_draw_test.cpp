// Painting with fill attributes: rectangles filled with a gradient or a
// solid colour, the caller's matrix and pending path kept, the colour of a
// fill at a position, modified fills, and boxes filled through attributes
// against the plain toolkit's.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_jfill.h>
#include <kiv/kiv_symbol.h>

#include "fill_test_util.h"
#include "graphics/context/jgraphics_internal.h"
#include "graphics_test_util.h"
#include "kiv_test_boxes.h"
#include "kiv_test_fills.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace filltest;
using graphicstest::Canvas;
using graphicstest::state_of;

kiv_class *draw_class()
{
    // Built on first use and shared by the objects in this file, so each test differs by the fill
    // it sets and not by its class.
    static kiv_class *c = kivtest::make_fill_class("filltest_draw");
    return c;
}

// An object with a given fill, freed at the end of the scope. A null text sets nothing and leaves
// the object with the fill it inherits. The parsed dictionary dies with the constructor, which
// works because the object keeps a clone.
struct Filled {
    void *x = kivtest::new_fill_object(draw_class());
    explicit Filled(const char *fill_json)
    {
        if (!fill_json)
            return;
        Dict d = json(fill_json);
        kiv_atom a;
        atom_setobj(&a, d.get());
        object_attr_setvalueof(x, S("bgfillcolor_dictionary"), 1, &a);
    }
    ~Filled() { object_free(x); }
    Filled(const Filled &) = delete;
    Filled &operator=(const Filled &) = delete;
};

// Pixels are packed with alpha at shift 24, red at 16, green at 8 and blue at 0. For example,
// channel(0xFF008000, 8) is 0x80.
kiv_uint32 channel(kiv_uint32 p, int shift)
{
    return (p >> shift) & 0xff;
}

TEST(FillDraw, GradientRectangleWhiteAtTopBlackAtBottom)
{
    Filled f(R"({"type":"gradient","color1":[1,1,1,1],"color2":[0,0,0,1],"angle":270})");
    Canvas c;
    const kiv_rect r{10, 20, 100, 50};
    jgraphics_attr_fillrect(f.x, c.g, S("bgfillcolor"), &r);
    // The rectangle covers columns 10 to 109 and rows 20 to 69, so these are its first and last
    // rows. The four zero checks further down read the pixels just outside each edge.
    const kiv_uint32 top = c.at(60, 20), bottom = c.at(60, 69);
    EXPECT_GE(channel(top, 16), 250u);
    EXPECT_GE(channel(top, 0), 250u);
    EXPECT_LE(channel(bottom, 16), 5u);
    EXPECT_EQ(bottom >> 24, 0xFFu);
    EXPECT_EQ(c.at(60, 19), 0u);
    EXPECT_EQ(c.at(60, 70), 0u);
    EXPECT_EQ(c.at(9, 40), 0u);
    EXPECT_EQ(c.at(110, 40), 0u);

    // far out, where translating there and back again would not come back exactly
    jgraphics_translate(c.g, 0.1, 0.7);
    kiv_jmatrix before, after;
    jgraphics_get_matrix(c.g, &before);
    // Doubles near 1e7 lie about 1.9e-9 apart, so adding 1e7 to 0.1 and taking it away again
    // leaves a slightly different number. The byte comparison notices that, so the matrix has to
    // be restored from a saved copy or left alone.
    const kiv_rect far{1e7, 1e7, 10, 10};
    jgraphics_attr_fillrect(f.x, c.g, S("bgfillcolor"), &far);
    jgraphics_get_matrix(c.g, &after);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0) << "the matrix is as it was";
}

TEST(FillDraw, PendingPathSurvivesAndIsNotPainted)
{
    Filled f(R"({"type":"gradient","color1":[1,0,0,1],"color2":[0,0,1,1]})");
    Canvas c;
    // Placed well away from the rectangle painted below, so a pixel at (160, 160) can come from
    // this path alone.
    jgraphics_rectangle(c.g, 150, 150, 20, 20);
    kiv_graphics_test_state st = state_of(c.g);
    const int pending = st.path_length;
    ASSERT_GT(pending, 0);
    const kiv_rect r{10, 10, 40, 40};
    jgraphics_attr_fillrect(f.x, c.g, S("bgfillcolor"), &r);
    EXPECT_EQ(c.at(160, 160), 0u) << "only the rectangle is painted";
    EXPECT_NE(c.at(30, 30), 0u);
    st = state_of(c.g);
    EXPECT_EQ(st.path_length, pending);
    // The source is set again so that the last check depends on the path having survived and not
    // on which source the rectangle left behind.
    jgraphics_set_source_rgb(c.g, 0, 1, 0);
    jgraphics_fill(c.g);
    EXPECT_EQ(c.at(160, 160), 0xFF00FF00u) << "the caller's path is still there to fill";
}

// Under any matrix the rectangle fills as a path holding only it would.
TEST(FillDraw, RotatedAndMirroredRectanglesFillAsTheirPath)
{
    Filled f(R"({"type":"gradient","color1":[1,0,0,1],"color2":[0,0,1,1],"angle":30})");
    struct Case {
        double rotate, sx, tx;
    };
    // A point x lands at tx + sx * x when there is no rotation. The mirrored case moves 40..100 to
    // 160..100, and the stretched one moves it to 60..180, so both stay on the canvas.
    for (const Case &k : {Case{0.3, 1, 0}, Case{0, -1, 200}, Case{0, 2, -20}}) {
        Canvas a, b;
        for (Canvas *c : {&a, &b}) {
            jgraphics_translate(c->g, k.tx, 0);
            jgraphics_scale(c->g, k.sx, 1);
            jgraphics_rotate(c->g, k.rotate);
        }
        // Leaves a two-element path pending on canvas a alone, which also checks under each matrix
        // that the caller's path is kept.
        jgraphics_move_to(a.g, 5, 5);
        jgraphics_line_to(a.g, 6, 6);
        const kiv_rect r{40, 30, 60, 50};
        jgraphics_attr_fillrect(f.x, a.g, S("bgfillcolor"), &r);
        const kiv_graphics_test_state st = state_of(a.g);
        EXPECT_EQ(st.path_length, 2) << k.rotate << " " << k.sx;

        // Canvas b does by hand what the call on a has to equal: the origin moves to the
        // rectangle's corner, the fill is set up for an area starting at 0,0, and a path of that
        // size is filled. The pattern returned belongs to the caller, who destroys it.
        jgraphics_translate(b.g, r.x, r.y);
        const kiv_rect local{0, 0, r.width, r.height};
        kiv_jpattern *p = jgraphics_attr_setfill(f.x, b.g, S("bgfillcolor"), &local);
        jgraphics_rectangle(b.g, 0, 0, r.width, r.height);
        jgraphics_fill(b.g);
        jgraphics_pattern_destroy(p);
        const std::vector<kiv_uint32> pa = a.pixels(), pb = b.pixels();
        int worst = 0, drawn = 0;
        for (size_t i = 0; i < pa.size(); i++) {
            // Counting painted pixels keeps two blank canvases from passing as equal. The
            // rectangle is 60 by 50, or 3000 pixels at scale 1, so 2000 leaves room for its edges.
            drawn += pa[i] != 0;
            for (int sh : {0, 8, 16, 24})
                worst = std::max(worst, std::abs(int(channel(pa[i], sh)) - int(channel(pb[i], sh))));
        }
        EXPECT_LE(worst, 2) << k.rotate << " " << k.sx;
        EXPECT_GT(drawn, 2000) << k.rotate << " " << k.sx;
    }
}

TEST(FillDraw, SolidFillIsTheColourSource)
{
    Filled f(R"({"type":"color","color":[0,0.5,0,1]})");
    Canvas c;
    const kiv_rect area{0, 0, 20, 20};
    // A solid fill becomes the source colour directly, so there is no pattern to return or
    // destroy. Green 0.5 is 127.5 of 255 and rounds up to 0x80.
    EXPECT_EQ(jgraphics_attr_setfill(f.x, c.g, S("bgfillcolor"), &area), nullptr);
    kiv_graphics_test_state st = state_of(c.g);
    EXPECT_EQ(st.source_colour, 0xFF008000u);
    const kiv_rect r{5, 5, 10, 10};
    jgraphics_attr_fillrect(f.x, c.g, S("bgfillcolor"), &r);
    EXPECT_EQ(c.at(5, 5), 0xFF008000u);
    EXPECT_EQ(c.at(14, 14), 0xFF008000u);
    EXPECT_EQ(c.at(15, 15), 0u);

    // an attribute without a fill paints black
    Canvas d;
    EXPECT_EQ(jgraphics_attr_setfill(f.x, d.g, S("nosuch"), &area), nullptr);
    st = state_of(d.g);
    EXPECT_EQ(st.source_colour, 0xFF000000u);
}

TEST(FillDraw, TransformedFillChangesTheColours)
{
    Filled f(R"({"type":"color","color":[1,0,0,1]})");
    Canvas c;
    Dict mods = json(R"({"withalpha":0.5})");
    const kiv_rect area{0, 0, 20, 20};
    EXPECT_EQ(jgraphics_attr_setfill_transformed(f.x, c.g, S("bgfillcolor"), &area, mods.get()), nullptr);
    kiv_graphics_test_state st = state_of(c.g);
    EXPECT_EQ(st.source_colour, 0x80FF0000u);

    Filled g(R"({"type":"gradient","color1":[1,0,0,1],"color2":[0,0,1,1]})");
    kiv_jpattern *p = jgraphics_attr_setfill_transformed(g.x, c.g, S("bgfillcolor"), &area, mods.get());
    ASSERT_NE(p, nullptr);
    kiv_graphics_test_fill pf;
    kiv_graphics_test_pattern_fill(p, &pf);
    // The change reaches both ends of the gradient: alpha 0.5 becomes 0x80 in each colour.
    EXPECT_EQ(pf.colours[0] >> 24, 0x80u);
    EXPECT_EQ(pf.colours[1] >> 24, 0x80u);
    jgraphics_pattern_destroy(p);
}

TEST(FillDraw, ColourAtPositionIsTheEndsWhateverThePoints)
{
    // The second fill swaps the points and has a small proportion. Position 0 still gives color1
    // and position 1 color2, so the position runs along the colours and not along the drawn
    // geometry.
    for (const char *fill : {R"({"type":"gradient","color1":[1,0,0,1],"color2":[0,0,1,1]})",
                             R"({"type":"gradient","color1":[1,0,0,1],"color2":[0,0,1,1],"pt1":[1,1],)"
                             R"("pt2":[0,0],"proportion":0.05})"}) {
        Filled f(fill);
        kiv_jrgba c;
        EXPECT_EQ(object_attr_getfillcolor_atposition(f.x, "bgfillcolor", 0, &c), 0);
        EXPECT_EQ(packed(c), 0xFFFF0000u) << fill;
        object_attr_getfillcolor_atposition(f.x, "bgfillcolor", 1, &c);
        EXPECT_EQ(packed(c), 0xFF0000FFu) << fill;
    }
    // color1 is present but the type is "color", so the solid colour wins.
    Filled solid(R"({"type":"color","color":[0,1,0,1],"color1":[1,0,0,1]})");
    kiv_jrgba c;
    object_attr_getfillcolor_atposition(solid.x, "bgfillcolor", 0, &c);
    EXPECT_EQ(packed(c), 0xFF00FF00u);
    // A missing attribute returns -1 but still writes the result: opaque black replaces the green
    // left in c by the call before.
    EXPECT_EQ(object_attr_getfillcolor_atposition(solid.x, "nosuch", 0, &c), -1);
    EXPECT_EQ(packed(c), 0xFF000000u);
}

// Boxes filled through the attribute (the inherited gradient, its middle
// colour moved to 0.39) match the plain toolkit's boxes.
TEST(FillDraw, BoxesMatchThePlainToolkit)
{
    Filled f(nullptr);
    kiv_jfill fill{};
    object_attr_getfillspec(f.x, S("bgfillcolor"), &fill);
    // The reference boxes are drawn from color1, color2 and the proportion, which describe what is
    // painted only if the inherited fill is a gradient.
    ASSERT_EQ(fill.gradient, 1);
    graphicstest::expect_boxes_match(
        [&](kiv_jgraphics *g, const kiv_rect *boxes, int n) { kivtest::paint_fill_boxes(g, f.x, boxes, n); },
        [&](void *graphics, const kiv_rect *boxes, int n) {
            // The reference takes its colours and proportion from the fill just read, so both
            // sides follow the inherited style if its values change.
            kiv_graphics_test_plain_gradient_boxes(graphics, boxes, n, packed(fill.color1), packed(fill.color2),
                                                   fill.proportion);
        });
}

} // namespace
