// Fills: reading fill dictionaries (defaults, kinds, points
// and angles), writing them back, flattening, the context route (gradients
// from points and angles, the proportion, the autogradient factor) and the
// toolkit route, and the colour modifiers.
#include <gtest/gtest.h>

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jfill.h>
#include <kiv/kiv_symbol.h>

#include "fill_test_util.h"
#include "graphics/context/jgraphics_internal.h"
#include "graphics_test_util.h"

#include <cmath>
#include <string>

namespace {

using namespace filltest;
using graphicstest::Canvas;
using graphicstest::state_of;

// ---- reading ----

TEST(FillRead, EmptyDictionaryIsBlackAt270)
{
    // With no entries the angle is 270 and the points follow from it: a line through the middle,
    // 0.45 to either side, so y runs from 0.5 - 0.45 = 0.05 to 0.95. y grows downwards, hence 270
    // means top to bottom.
    Dict d = json("{}");
    const kiv_jfill f = read(d.get());
    EXPECT_EQ(f.gradient, 0);
    EXPECT_EQ(f.points, 0);
    for (const kiv_jrgba &c : {f.color, f.color1, f.color2})
        EXPECT_EQ(packed(c), 0xFF000000u);
    EXPECT_EQ(f.angle, 270);
    EXPECT_EQ(f.proportion, 0.5);
    EXPECT_EQ(f.autogradient, 0);
    EXPECT_NEAR(f.pt1.x, 0.5, 1e-12);
    EXPECT_NEAR(f.pt1.y, 0.05, 1e-12);
    EXPECT_NEAR(f.pt2.x, 0.5, 1e-12);
    EXPECT_NEAR(f.pt2.y, 0.95, 1e-12);
}

TEST(FillRead, NoDictionaryChangesOnlyFlagsAndColours)
{
    // The fields start with values that differ from what a reset would give, so a field that was
    // written can be told from one that was left. Angle and proportion survive, which means a
    // caller passing no dictionary must have set them beforehand.
    kiv_jfill f{};
    f.gradient = 1;
    f.points = 1;
    f.angle = 33;
    f.proportion = 0.7;
    f.color = {1, 1, 1, 1};
    fill_fromdictionary(nullptr, &f);
    EXPECT_EQ(f.gradient, 0);
    EXPECT_EQ(f.points, 0);
    EXPECT_EQ(packed(f.color), 0xFF000000u);
    EXPECT_EQ(packed(f.color1), 0xFF000000u);
    EXPECT_EQ(f.angle, 33);
    EXPECT_EQ(f.proportion, 0.7);
}

TEST(FillRead, KindsPointsAndAngles)
{
    // One row holds the dictionary text and the fields expected after reading it.
    struct Case {
        const char *json;
        int gradient, points;
        double angle;
        kiv_pt pt1, pt2;
    };
    // Half the length of the line that an angle produces around the centre (0.5, 0.5).
    const double r = 0.45;
    // A complete pair of points wins over a given angle, and the angle is then worked out from
    // them: (0,0) to (1,0) gives 0 although 90 is written, and (0,0) to (1,1) gives 315 because
    // down is positive y. If one point is missing, empty or has a single number, both are dropped
    // and the angle places the line, as in 90 from (0.5, 0.95) up to (0.5, 0.05).
    const Case cases[] = {
        {R"({"type":"radial"})", 1, 0, 270, {0.5, 0.05}, {0.5, 0.95}},
        {R"({"type":"gradient"})", 1, 0, 270, {0.5, 0.05}, {0.5, 0.95}},
        {R"({"type":"color"})", 0, 0, 270, {0.5, 0.05}, {0.5, 0.95}},
        {R"({"type":0})", 0, 0, 270, {0.5, 0.05}, {0.5, 0.95}},
        {R"({"pt1":[0,0],"pt2":[1,1]})", 0, 1, 315, {0, 0}, {1, 1}},
        {R"({"pt1":[0,0],"pt2":[1,0],"angle":90})", 0, 1, 0, {0, 0}, {1, 0}},
        // no usable pair of points: the angle rule, as if none were given
        {R"({"pt1":[0.3],"pt2":[1,1],"angle":0})", 0, 0, 0, {0.5 - r, 0.5}, {0.5 + r, 0.5}},
        {R"({"pt1":[0,0],"angle":0})", 0, 0, 0, {0.5 - r, 0.5}, {0.5 + r, 0.5}},
        {R"({"pt1":[0,0],"pt2":[],"angle":0})", 0, 0, 0, {0.5 - r, 0.5}, {0.5 + r, 0.5}},
        {R"({"pt2":[1,1],"angle":90})", 0, 0, 90, {0.5, 0.5 + r}, {0.5, 0.5 - r}},
    };
    for (const Case &c : cases) {
        Dict d = json(c.json);
        const kiv_jfill f = read(d.get());
        EXPECT_EQ(f.gradient, c.gradient) << c.json;
        EXPECT_EQ(f.points, c.points) << c.json;
        // Angles that come from points are computed, so they are compared with a tolerance, and
        // the text of the row is printed to tell which one failed.
        EXPECT_NEAR(f.angle, c.angle, 1e-9) << c.json;
        EXPECT_NEAR(f.pt1.x, c.pt1.x, 1e-9) << c.json;
        EXPECT_NEAR(f.pt1.y, c.pt1.y, 1e-9) << c.json;
        EXPECT_NEAR(f.pt2.x, c.pt2.x, 1e-9) << c.json;
        EXPECT_NEAR(f.pt2.y, c.pt2.y, 1e-9) << c.json;
    }
}

TEST(FillRead, ColoursNumbersAndShortColours)
{
    Dict d = json(R"({"color":[1,0,0,0.5],"color1":[0,1,0],"color2":[0,0,1,1],"proportion":0.25,"autogradient":2})");
    const kiv_jfill f = read(d.get());
    // Alpha 0.5 is 127.5 of 255 and rounds up to 0x80, in the top byte of the packed value.
    EXPECT_EQ(packed(f.color), 0x80FF0000u);
    EXPECT_EQ(packed(f.color1), 0xFF00FF00u) << "a missing alpha is 1";
    EXPECT_EQ(packed(f.color2), 0xFF0000FFu);
    EXPECT_EQ(f.proportion, 0.25);
    // An autogradient above 1 is read as it stands, without a limit.
    EXPECT_EQ(f.autogradient, 2);
}

// ---- writing ----

TEST(FillWrite, AlwaysTheNumbersAndPointsOnlyWhenGiven)
{
    Dict from_points = json(R"({"type":"gradient","pt1":[0,0],"pt2":[1,1]})");
    kiv_jfill f = read(from_points.get());
    Dict out(dictionary_new());
    fill_todictionary(&f, out.get());
    // The order of keys is part of the check, since keys_of lists them in dictionary order.
    EXPECT_EQ(keys_of(out.get()), "type color color1 color2 angle proportion autogradient pt1 pt2");
    EXPECT_EQ(dictionary_entryisatomarray(out.get(), S("pt2")), 1);
    const kiv_jfill back = read(out.get());
    EXPECT_EQ(back.points, 1);
    EXPECT_EQ(back.gradient, 1);
    EXPECT_EQ(back.pt2.x, 1);
    EXPECT_EQ(back.pt2.y, 1);
    // The source had no angle: 315 was derived from the points (0,0) and (1,1) and stays the same
    // after a write and a second read.
    EXPECT_NEAR(back.angle, 315, 1e-9);

    // Reading this fill also computes pt1 and pt2 from the angle 45, but with points at 0 they are
    // not written. If they were, the next read would take them for given points and let them
    // override the angle.
    Dict solid = json(R"({"angle":45})");
    f = read(solid.get());
    Dict out2(dictionary_new());
    fill_todictionary(&f, out2.get());
    EXPECT_EQ(keys_of(out2.get()), "type color color1 color2 angle proportion autogradient");
    kiv_symbol *type = nullptr;
    dictionary_getsym(out2.get(), S("type"), &type);
    // The source named no type; the writer puts one in all the same, "color" for a fill whose
    // gradient flag is 0.
    EXPECT_EQ(type, S("color"));
}

TEST(FillWrite, FlatKeysInTheFillsOrder)
{
    // The nested "sub" shows that flattening goes one level deep: it stays a dictionary under the
    // prefixed key and its own key "a" is not prefixed.
    Dict fill = json(R"({"type":"gradient","color1":[1,0,0,1],"angle":90,"sub":{"a":1}})");
    Dict flat(dictionary_new());
    fill_flattendictionary(fill.get(), S("bgfillcolor"), flat.get());
    EXPECT_EQ(keys_of(flat.get()), "bgfillcolor_type bgfillcolor_color1 bgfillcolor_angle bgfillcolor_sub");
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(flat.get(), S("bgfillcolor_color1"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(dictionary_entryisdictionary(flat.get(), S("bgfillcolor_sub")), 1);
    void *a = nullptr, *b = nullptr;
    dictionary_getdictionary(fill.get(), S("sub"), &a);
    dictionary_getdictionary(flat.get(), S("bgfillcolor_sub"), &b);
    // Two distinct dictionaries are needed because fill and flat are freed separately at the end
    // of the test.
    EXPECT_NE(a, b) << "an object value is written as its clone";

    // a long attribute name neither overflows nor collides
    const std::string longname(700, 'n');
    Dict flat2(dictionary_new());
    fill_appendentries(fill.get(), S((longname + "a").c_str()), flat2.get());
    fill_appendentries(fill.get(), S((longname + "b").c_str()), flat2.get());
    // The two names differ only in their 701st character. Each adds the fill's four entries, so 8
    // shows that the names stayed apart; names cut short would have fallen together into 4.
    EXPECT_EQ(dictionary_getentrycount(flat2.get()), 8);
    EXPECT_EQ(dictionary_hasentry(flat2.get(), S((longname + "b_angle").c_str())), 1);
}

// ---- the context route ----

kiv_graphics_test_fill pattern_of(kiv_jpattern *p)
{
    // The description is returned by value, so callers can destroy the pattern first and check the
    // numbers afterwards.
    kiv_graphics_test_fill out;
    kiv_graphics_test_pattern_fill(p, &out);
    return out;
}

TEST(FillSource, SolidSetsTheColour)
{
    Canvas c;
    Dict d = json(R"({"color":[0,0.5,1,1]})");
    const kiv_jfill f = read(d.get());
    const kiv_rect r{0, 0, 10, 10};
    // A solid fill goes into the state as a plain colour. No pattern is made, so the result is
    // nullptr and there is nothing to destroy.
    EXPECT_EQ(jgraphics_set_source_fill(c.g, &f, &r), nullptr);
    const kiv_graphics_test_state st = state_of(c.g);
    EXPECT_EQ(st.source_colour, 0xFF0080FFu);
    // Without a context a solid fill has nowhere to go, and the call still returns nullptr.
    EXPECT_EQ(jgraphics_set_source_fill(nullptr, &f, &r), nullptr);
}

TEST(FillSource, GradientPatternIsSharedWithTheState)
{
    Canvas c;
    Dict d = json(R"({"type":"gradient","color1":[1,0,0,1],"color2":[0,0,1,1]})");
    const kiv_jfill f = read(d.get());
    const kiv_rect r{0, 0, 100, 40};
    kiv_jpattern *p = jgraphics_set_source_fill(c.g, &f, &r);
    ASSERT_NE(p, nullptr);
    // One reference belongs to the caller and one to the context state. The caller must give its
    // own back with jgraphics_pattern_destroy.
    EXPECT_EQ(kiv_graphics_test_pattern_refs(p), 2u);
    const kiv_graphics_test_state st = state_of(c.g);
    EXPECT_EQ(st.source, p);
    const kiv_graphics_test_fill g = pattern_of(p);
    EXPECT_EQ(g.stops, 2) << "proportion 0.5: two stops";
    EXPECT_EQ(g.colours[0], 0xFFFF0000u);
    EXPECT_EQ(g.colours[1], 0xFF0000FFu);
    // 270: top to bottom across the whole height, from the user origin
    EXPECT_NEAR(g.x1, 50, 1e-4);
    // The fill's own points lie at 0.05 and 0.95, which would be y 2 and 38 of 40. With an angle
    // the context route does not use them and spans the full height, 0 to 40.
    EXPECT_NEAR(g.y1, 0, 1e-4);
    EXPECT_NEAR(g.x2, 50, 1e-4);
    EXPECT_NEAR(g.y2, 40, 1e-4);
    jgraphics_pattern_destroy(p);
    // p may still be looked at after the destroy because the state holds the remaining reference.
    EXPECT_EQ(kiv_graphics_test_pattern_refs(p), 1u);
}

TEST(FillSource, ProportionAddsTheMiddleColour)
{
    const kiv_jrgba red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    const kiv_rect r{0, 0, 100, 100};
    // A row gives the proportion and where the extra stop is expected; at is -1 when there is
    // none.
    struct Case {
        double proportion;
        int stops;
        int at;          // the index of the added stop
        double position; // its position
    };
    // At 0.5 a straight blend already has the middle colour halfway, so no stop is added.
    // Otherwise the average of the two colours is placed at the proportion: 0.25 gives index 1 of
    // three. 1.7 is held to 1.0 and lands at index 2, behind the end colour, while 0.9 still falls
    // between the two.
    for (const Case &c : {Case{0.5, 2, -1, 0}, Case{0.25, 3, 1, 0.25}, Case{1.7, 3, 2, 1.0}, Case{0.9, 3, 1, 0.9}}) {
        kiv_jpattern *p = nullptr;
        jgraphics_fill_gradient_from_points(&red, &blue, {0, 0}, {1, 0}, c.proportion, &r, &p);
        ASSERT_NE(p, nullptr);
        const kiv_graphics_test_fill g = pattern_of(p);
        EXPECT_EQ(g.stops, c.stops) << c.proportion;
        if (c.at >= 0) {
            EXPECT_DOUBLE_EQ(g.positions[c.at], c.position) << c.proportion;
            const kiv_uint32 mid = g.colours[c.at];
            // The average of 0 and 255 is 127.5, so a tolerance of 1 accepts rounding in either
            // direction.
            EXPECT_NEAR(double((mid >> 16) & 0xff), 127.5, 1) << c.proportion;
            EXPECT_NEAR(double(mid & 0xff), 127.5, 1) << c.proportion;
        }
        jgraphics_pattern_destroy(p);
    }
}

TEST(FillSource, AnglesWrapAndRunFromEdgeToEdge)
{
    const kiv_jrgba a{1, 1, 1, 1}, b{0, 0, 0, 1};
    const kiv_rect r{0, 0, 80, 40};
    // Builds a gradient for one angle in the 80 by 40 rectangle, copies its description and
    // destroys the pattern. The proportion is fixed at 0.5, and the tests below look at the end
    // points alone.
    auto points = [&](double angle) {
        kiv_jpattern *p = nullptr;
        jgraphics_fill_gradient_from_angle(&a, &b, 0.5, angle, &r, &p);
        const kiv_graphics_test_fill g = pattern_of(p);
        jgraphics_pattern_destroy(p);
        return g;
    };
    // 450 is 90 plus a full turn and must give the same line. -90 is 270 and runs the opposite
    // way, from y 0 to y 40.
    const kiv_graphics_test_fill g90 = points(90), g450 = points(450), gm90 = points(-90), g0 = points(0);
    EXPECT_NEAR(g90.x1, g450.x1, 1e-3);
    EXPECT_NEAR(g90.y1, g450.y1, 1e-3);
    EXPECT_NEAR(g90.y2, g450.y2, 1e-3);
    EXPECT_NEAR(g90.y1, 40, 1e-3) << "90 runs from the bottom";
    EXPECT_NEAR(g90.y2, 0, 1e-3);
    EXPECT_NEAR(gm90.y1, 0, 1e-3) << "-90 runs from the top";
    EXPECT_NEAR(gm90.y2, 40, 1e-3);
    EXPECT_NEAR(gm90.x1, 40, 1e-3);
    EXPECT_NEAR(g0.x1, 0, 1e-3) << "0 runs from the left edge";
    EXPECT_NEAR(g0.x2, 80, 1e-3);
    // The line goes through the centre of the rectangle, so at angle 0 its y is half the height,
    // 20.
    EXPECT_NEAR(g0.y1, 20, 1e-3);
}

TEST(FillSource, AutogradientScalesTheStartColour)
{
    Dict d = json(R"({"type":"gradient","color1":[1,0.8,0.6,1],"color2":[0,1,0,1],"autogradient":0.5})");
    const kiv_jfill f = read(d.get());
    const kiv_rect r{0, 0, 10, 10};
    // A gradient needs no context to be built. Here the caller's reference is the one to give
    // back, and no state takes part.
    kiv_jpattern *p = jgraphics_set_source_fill(nullptr, &f, &r);
    const kiv_graphics_test_fill g = pattern_of(p);
    // The end colour is color1 times the factor: 1, 0.8 and 0.6 become 0.5, 0.4 and 0.3, and alpha
    // stays 1. The green of color2 is not used once a factor is set.
    const kiv_jrgba end{0.5, 0.4, 0.3, 1};
    EXPECT_EQ(g.colours[1], packed(end));
    jgraphics_pattern_destroy(p);
}

// ---- the two routes place the gradient differently ----

TEST(FillSource, ContextRouteFromTheOriginToolkitRouteInTheRectangle)
{
    Dict d = json(R"({"type":"gradient","color1":[1,0,0,1],"color2":[0,0,1,1],"pt1":[0,0],"pt2":[1,0]})");
    const kiv_jfill f = read(d.get());
    const kiv_rect r{100, 100, 50, 50};
    kiv_jpattern *p = jgraphics_set_source_fill(nullptr, &f, &r);
    const kiv_graphics_test_fill ctx = pattern_of(p);
    jgraphics_pattern_destroy(p);
    // The context route scales the points by the rectangle's size and leaves its position out: x
    // runs from 0 to 1 * 50 although the rectangle starts at 100.
    EXPECT_NEAR(ctx.x1, 0, 1e-4);
    EXPECT_NEAR(ctx.x2, 50, 1e-4);

    kiv_graphics_test_fill tk;
    kiv_graphics_test_fill_totoolkit(&f, r.x, r.y, r.width, r.height, &tk);
    // kind is 2 for this gradient; the next test gets 1 for a solid fill and 0 when nothing can be
    // painted.
    EXPECT_EQ(tk.kind, 2);
    EXPECT_NEAR(tk.x1, 100, 1e-4);
    // The toolkit route adds the position: 100 + 1 * 50 = 150.
    EXPECT_NEAR(tk.x2, 150, 1e-4);
    EXPECT_NEAR(tk.y1, 100, 1e-4);

    // painted through fill_applytographics: red up to x 100, blue from x 150
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 200, 200);
    kiv_graphics_test_image_apply_fill(img, &f, nullptr, r.x, r.y, r.width, r.height);
    // Row 10 lies above the rectangle, which begins at y 100, and is painted nevertheless. The
    // rectangle places the gradient and does not clip the painting.
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 90, 10), 0xFFFF0000u);
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 160, 10), 0xFF0000FFu);
    const kiv_uint32 mid = kiv_graphics_test_image_pixel(img, 125, 10);
    // x 125 is halfway from 100 to 150. One pixel changes red by 255 / 50, about 5, so a tolerance
    // of 6 covers a shift of one pixel.
    EXPECT_NEAR(double((mid >> 16) & 0xff), 127, 6);

    // the dictionary form, its "width" replacing the one given: blue from x 110
    dictionary_appendfloat(d.get(), S("width"), 10);
    kiv_graphics_test_image_apply_fill(img, nullptr, d.get(), r.x, r.y, r.width, r.height);
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 90, 10), 0xFFFF0000u);
    // With a width of 10 the blend ends at 110, so 115 is already full blue; with the 50 passed in
    // it would still be mixed.
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 115, 10), 0xFF0000FFu);
    kiv_graphics_test_image_free(img);
}

TEST(FillSource, ToolkitRouteProportionSolidAndDictionarySizes)
{
    Dict d = json(R"({"type":"gradient","color1":[1,0,0,1],"color2":[0,0,1,1],"proportion":0.25,)"
                  R"("pt1":[0,0],"pt2":[1,0],"autogradient":0.5,"width":20})");
    kiv_graphics_test_fill tk;
    kiv_graphics_test_fill_from_dictionary(d.get(), 10, 0, 100, 100, &tk);
    EXPECT_EQ(tk.kind, 2);
    // The start is the x passed in and the width is the dictionary's: 10 + 1 * 20 = 30.
    EXPECT_NEAR(tk.x2, 30, 1e-4) << "the dictionary's width replaces the one given";
    ASSERT_EQ(tk.stops, 3);
    EXPECT_DOUBLE_EQ(tk.positions[1], 0.25);
    // The end stop is color2 itself. The context route would have put color1 times 0.5 here, so
    // the same dictionary can look different on the two routes.
    EXPECT_EQ(tk.colours[2], 0xFF0000FFu) << "the autogradient factor is not used";

    Dict solid = json(R"({"color":[0,1,0,1]})");
    kiv_graphics_test_fill_from_dictionary(solid.get(), 0, 0, 10, 10, &tk);
    EXPECT_EQ(tk.kind, 1);
    EXPECT_EQ(tk.colour, 0xFF00FF00u);

    // points the toolkit cannot place paint nothing
    Dict bad = json(R"({"type":"gradient"})");
    kiv_jfill f = read(bad.get());
    // The bad coordinate is set after reading, directly in the struct, so that it reaches the
    // toolkit route unchanged.
    f.pt1.x = NAN;
    kiv_graphics_test_fill_totoolkit(&f, 0, 0, 10, 10, &tk);
    EXPECT_EQ(tk.kind, 0);
}

// ---- the colour at a position and the modifiers ----

TEST(FillColour, PositionIgnoresProportionAndPoints)
{
    // The proportion and points are deliberately far from their defaults. A lookup that honoured
    // the proportion of 0.1 would have its middle colour at 0.1 and be well past it at 0.5.
    Dict d = json(R"({"type":"gradient","color1":[1,0,0,1],"color2":[0,0,1,1],"proportion":0.1,)"
                  R"("pt1":[0.3,0.9],"pt2":[0.1,0.2]})");
    const kiv_jfill f = read(d.get());
    kiv_jrgba c;
    fill_colorat(&f, 0, &c);
    EXPECT_EQ(packed(c), 0xFFFF0000u);
    fill_colorat(&f, 1, &c);
    EXPECT_EQ(packed(c), 0xFF0000FFu);
    fill_colorat(&f, 0.5, &c);
    // Half a step of 8-bit rounding is allowed for, as the blend may pass through packed colours.
    EXPECT_NEAR(c.red, 0.5, 1.0 / 255);
    EXPECT_NEAR(c.blue, 0.5, 1.0 / 255);
}

TEST(FillModify, EachModifierAsItsColourCall)
{
    const kiv_jrgba base{0.8, 0.4, 0.2, 1}, other{0.1, 0.9, 0.3, 1};
    // expect is a plain function pointer, which works because the lambdas in the table capture
    // nothing. Each writes the wanted colour into out.
    struct Case {
        const char *json;
        void (*expect)(const kiv_jrgba &in, const kiv_jrgba &with, kiv_jrgba *out);
    };
    // Each modifier is compared with a direct call of its colour function. Two rules show in the
    // rows: a colour of three numbers counts as one with alpha 1, the same as other, and
    // "interpolated" without a "proportion" uses 0.5.
    const Case cases[] = {
        {R"({"darker":0.3})", [](const kiv_jrgba &in, const kiv_jrgba &, kiv_jrgba *o) { jgraphics_jrgba_darker(o, &in, 0.3); }},
        {R"({"brighter":0.3})", [](const kiv_jrgba &in, const kiv_jrgba &, kiv_jrgba *o) { jgraphics_jrgba_brighter(o, &in, 0.3); }},
        {R"({"contrasting":0.5})", [](const kiv_jrgba &in, const kiv_jrgba &, kiv_jrgba *o) { jgraphics_jrgba_contrasting(o, &in, 0.5); }},
        {R"({"contrastwith":[0.1,0.9,0.3]})", [](const kiv_jrgba &in, const kiv_jrgba &w, kiv_jrgba *o) { jgraphics_jrgba_contrastwith(o, &in, &w); }},
        {R"({"interpolated":[0.1,0.9,0.3,1],"proportion":0.25})", [](const kiv_jrgba &in, const kiv_jrgba &w, kiv_jrgba *o) { jgraphics_jrgba_interpolate(o, &in, &w, 0.25); }},
        {R"({"interpolated":[0.1,0.9,0.3,1]})", [](const kiv_jrgba &in, const kiv_jrgba &w, kiv_jrgba *o) { jgraphics_jrgba_interpolate(o, &in, &w, 0.5); }},
        {R"({"overlay":[0.1,0.9,0.3]})", [](const kiv_jrgba &in, const kiv_jrgba &w, kiv_jrgba *o) { jgraphics_jrgba_overlay(o, &in, &w); }},
    };
    for (const Case &c : cases) {
        Dict mods = json(c.json);
        // gradient stays 0, so the modifier acts on color, the field compared below.
        kiv_jfill f{};
        f.color = base;
        fill_modify(&f, mods.get());
        kiv_jrgba want;
        c.expect(base, other, &want);
        EXPECT_EQ(packed(f.color), packed(want)) << c.json;
    }
}

TEST(FillModify, WithAlphaIsExactAndFollowsTheKind)
{
    Dict mods = json(R"({"withalpha":0.3})");
    kiv_jfill grad{};
    grad.gradient = 1;
    grad.color = grad.color1 = grad.color2 = {0.2, 0.2, 0.2, 1};
    fill_modify(&grad, mods.get());
    // Compared exactly on purpose. 0.3 * 255 is 76.5, so an alpha that went through 8 bits would
    // come back as 76 or 77 parts of 255 and not as 0.3.
    EXPECT_EQ(grad.color1.alpha, 0.3);
    EXPECT_EQ(grad.color2.alpha, 0.3);
    EXPECT_EQ(grad.color.alpha, 1) << "a gradient changes its two colours only";
    EXPECT_EQ(grad.color1.red, 0.2) << "withalpha keeps the other channels exact";
    kiv_jfill solid{};
    solid.color = solid.color1 = {0.2, 0.2, 0.2, 1};
    fill_modify(&solid, mods.get());
    EXPECT_EQ(solid.color.alpha, 0.3);
    // The reverse of the gradient case: a solid fill changes color and leaves color1 at alpha 1.
    EXPECT_EQ(solid.color1.alpha, 1);
}

TEST(FillModify, DarkerBeforeBrighter)
{
    // "brighter" stands first in the text, yet darker is applied first. The order is fixed by
    // fill_modify and does not follow the dictionary.
    Dict mods = json(R"({"brighter":0.2,"darker":0.2})");
    kiv_jfill f{};
    f.color = {200 / 255.0, 200 / 255.0, 200 / 255.0, 1};
    fill_modify(&f, mods.get());
    kiv_jrgba darker_first, brighter_first;
    const kiv_jrgba start{200 / 255.0, 200 / 255.0, 200 / 255.0, 1};
    jgraphics_jrgba_darker(&darker_first, &start, 0.2);
    jgraphics_jrgba_brighter(&darker_first, &darker_first, 0.2);
    jgraphics_jrgba_brighter(&brighter_first, &start, 0.2);
    jgraphics_jrgba_darker(&brighter_first, &brighter_first, 0.2);
    // Guards the last check: if both orders packed to the same colour, a match with darker_first
    // would say nothing about the order.
    ASSERT_NE(packed(darker_first), packed(brighter_first));
    EXPECT_EQ(packed(f.color), packed(darker_first));
}

} // namespace
