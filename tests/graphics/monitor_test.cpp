// Displays: the queries with no display, and the display that holds a point
// over lists made by the test.
#include <gtest/gtest.h>

#include "input_test_util.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

using kiv::graphics::DisplayArea;
using kiv::graphics::display_for_point;

// Checks the display queries in three settings: with no display open, over lists handed straight
// to display_for_point, and over two displays that the TwoDisplays fixture installs for the
// jmonitor calls to read. The helper here builds one list entry from a whole area, with a work
// area that gives up its top 20 units. The lists give exact expected indexes, while the fixture
// tests follow the same choice of display through to rectangles and scale factors. The installed
// list is not tied to a test object, so the fixture has to take it down after each test.
DisplayArea display(double x, double y, double w, double h, double scale = 1.0)
{
    return {{x, y, w, h}, {x, y + 20, w, h - 20}, scale};
}

void expect_zeros(const kiv_rect &r)
{
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 0);
}

TEST(Displays, NoDisplay)
{
    // The zeros and the scale of 1.0 below hold only without a display, so a machine that has one
    // skips the test.
    if (kiv::graphics::toolkit_has_display())
        GTEST_SKIP() << "a display is open";
    EXPECT_TRUE(kiv::graphics::toolkit_displays().empty());
    EXPECT_EQ(jmonitor_getnumdisplays(), 0);
    for (kiv_int32 work : {0, 1}) {
        for (kiv_int32 index : {0, 1, -1, 5}) {
            // Starts from values other than 0, so zeros afterwards prove that the call wrote the
            // rectangle and did not just return.
            kiv_rect r{1, 2, 3, 4};
            jmonitor_getdisplayrect(work, index, &r);
            expect_zeros(r);
        }
        kiv_rect all{1, 2, 3, 4};
        jmonitor_getdisplayrect_foralldisplays(work, &all);
        expect_zeros(all);
        const kiv_pt pt{100, 100};
        kiv_rect at{1, 2, 3, 4};
        jmonitor_getdisplayrect_forpoint(work, &pt, &at);
        expect_zeros(at);
        jmonitor_getdisplayrect_forpoint(work, nullptr, &at);
        expect_zeros(at);
    }
    EXPECT_EQ(jmonitor_getdisplayscalefactor(0), 1.0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor(-1), 1.0);
    // Neither coordinate fits an integer, yet the scale query has to answer 1.0, as it does for a
    // null point.
    const kiv_pt pt{std::nan(""), 1e300};
    EXPECT_EQ(jmonitor_getdisplayscalefactor_forpoint(&pt), 1.0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor_forpoint(nullptr), 1.0);
    // null out rectangles are skipped
    jmonitor_getdisplayrect(0, 0, nullptr);
    jmonitor_getdisplayrect_foralldisplays(0, nullptr);
    jmonitor_getdisplayrect_forpoint(0, &pt, nullptr);
}

TEST(Displays, PointInsideADisplay)
{
    // The displays share the edge x = 100: the first covers 0 to 99 and the second 100 to 199, so
    // no point falls in both.
    const std::vector<DisplayArea> list = {display(0, 0, 100, 100), display(100, 0, 100, 100)};
    const struct {
        double x, y;
        int index;
    } cases[] = {
        {50, 50, 0}, {150, 50, 1}, {100, 50, 1}, // the right edge belongs to the next display
        {99.9, 50, 0},                             // truncated to 99
        {-0.5, 50, 0},                             // truncated to 0
        {199, 99, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(display_for_point(list, c.x, c.y), c.index) << c.x << ", " << c.y;
}

TEST(Displays, PointOffEveryDisplayGoesToTheNearestCentre)
{
    const std::vector<DisplayArea> list = {display(0, 0, 100, 100), display(100, 0, 100, 100)};
    // The centres are (50, 50) and (150, 50). From x = 350 they are 300 and 200 away, so the
    // second display wins.
    EXPECT_EQ(display_for_point(list, 350, 50), 1);
    EXPECT_EQ(display_for_point(list, -300, 50), 0);
    EXPECT_EQ(display_for_point(list, 160, 400), 1);
    // two equally near: the first in the list
    const std::vector<DisplayArea> apart = {display(0, 0, 100, 100), display(200, 0, 100, 100)};
    // The centres are at x = 50 and x = 250, both 100 away from 150. Swapping the list still gives
    // 0, so the tie goes by list order and not by position.
    EXPECT_EQ(display_for_point(apart, 150, 50), 0);
    const std::vector<DisplayArea> swapped = {apart[1], apart[0]};
    EXPECT_EQ(display_for_point(swapped, 150, 50), 0);
}

TEST(Displays, CallersNumbersAreMadeWhole)
{
    // The centres are (105, 105), (1050, 1050) and (-105, -105). The point (0, 0) is equally far
    // from the first and the third, so the NaN case also relies on the earlier entry winning a
    // tie.
    const std::vector<DisplayArea> list = {display(100, 100, 10, 10), display(1000, 1000, 100, 100),
                                           display(-110, -110, 10, 10)};
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(display_for_point(list, std::nan(""), std::nan("")), 0); // (0, 0): nearest the first
    EXPECT_EQ(display_for_point(list, 1e300, 1e300), 1);
    EXPECT_EQ(display_for_point(list, inf, inf), 1);
    EXPECT_EQ(display_for_point(list, -1e300, -1e300), 2);
    EXPECT_EQ(display_for_point(list, -inf, 5), 2);
}

// Two displays side by side, a list standing for the toolkit's.
struct TwoDisplays : ::testing::Test {
    void SetUp() override
    {
        const kiv_rect whole[2] = {{0, 0, 800, 600}, {800, 0, 640, 480}};
        // Only the first display has a work area of its own: 30 units are taken off the top, and
        // 30 + 570 still ends at 600.
        const kiv_rect work[2] = {{0, 30, 800, 570}, {800, 0, 640, 480}};
        const double scale[2] = {1.0, 2.0};
        kiv_graphics_test_set_displays(whole, work, scale, 2);
    }
    // Runs after each test of the fixture, so that the two displays do not stay behind for tests
    // such as NoDisplay, which expects a count of 0.
    void TearDown() override { kiv_graphics_test_set_displays(nullptr, nullptr, nullptr, -1); }
};

TEST_F(TwoDisplays, AreasByIndex)
{
    EXPECT_EQ(jmonitor_getnumdisplays(), 2);
    const struct {
        kiv_int32 work, index;
        kiv_rect want;
    } cases[] = {
        {0, 0, {0, 0, 800, 600}}, {1, 0, {0, 30, 800, 570}}, {0, 1, {800, 0, 640, 480}},
        {1, 1, {800, 0, 640, 480}}, {1, 5, {0, 0, 0, 0}},   {0, -1, {0, 0, 0, 0}},
        {0, 2, {0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        // The nines show that an index outside the list (-1, 2 or 5) gets a rectangle of zeros
        // written, not one left as it was.
        kiv_rect r{9, 9, 9, 9};
        jmonitor_getdisplayrect(c.work, c.index, &r);
        EXPECT_EQ(r.x, c.want.x) << c.work << " " << c.index;
        EXPECT_EQ(r.y, c.want.y) << c.work << " " << c.index;
        EXPECT_EQ(r.width, c.want.width) << c.work << " " << c.index;
        EXPECT_EQ(r.height, c.want.height) << c.work << " " << c.index;
    }
    EXPECT_EQ(jmonitor_getdisplayscalefactor(0), 1.0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor(1), 2.0);
    // Index 2 is the first past the end. It gives the neutral scale 1.0, not the 2.0 of the last
    // display.
    EXPECT_EQ(jmonitor_getdisplayscalefactor(2), 1.0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor(-1), 1.0);
}

TEST_F(TwoDisplays, Union)
{
    kiv_rect r{};
    jmonitor_getdisplayrect_foralldisplays(0, &r);
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    // The width is 800 + 640 and the height is the larger of 600 and 480.
    EXPECT_EQ(r.width, 1440);
    EXPECT_EQ(r.height, 600);
    jmonitor_getdisplayrect_foralldisplays(1, &r);
    // The first work area starts at y = 30 but the second at 0, so the union still starts at 0 and
    // ends at 30 + 570 = 600.
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.height, 600);
}

TEST_F(TwoDisplays, DisplayForAPoint)
{
    const struct {
        kiv_pt pt;
        double left, scale;
    } cases[] = {
        {{900, 100}, 800, 2.0},  {{799.9, 590}, 0, 1.0},  {{1000, 550}, 800, 2.0}, // below the second: its centre is nearer
        {{2000, 240}, 800, 2.0}, {{-100, -100}, 0, 1.0},  {{std::nan(""), std::nan("")}, 0, 1.0},
        {{1e300, 0}, 800, 2.0},  {{-1e300, 1e300}, 0, 1.0},
    };
    for (const auto &c : cases) {
        kiv_rect r{};
        // The left edge, 0 or 800, tells which display was chosen, and the scale must name the
        // same one. For (1000, 550) the squared distances to the centres (400, 300) and (1120,
        // 240) are 422500 and 110500, so the second is chosen.
        jmonitor_getdisplayrect_forpoint(0, &c.pt, &r);
        EXPECT_EQ(r.x, c.left) << c.pt.x << ", " << c.pt.y;
        EXPECT_EQ(jmonitor_getdisplayscalefactor_forpoint(&c.pt), c.scale) << c.pt.x << ", " << c.pt.y;
    }
}

TEST(Displays, EmptyList)
{
    // With no entry there is no nearest display, so the answer is -1, which callers must not use
    // as an index.
    EXPECT_EQ(display_for_point({}, 10, 10), -1);
}

} // namespace
