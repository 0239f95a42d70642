// The scaling overlay and the sizing squares: the handle hit order, the
// mapping of positions, sizes and cord bends, the feedback texts, the one
// undo step named "Scale", the squares' size at every zoom, and the view's
// frame toggled by a rectangle selection that ends with Ctrl.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"
#include "patcherview/overlay_geometry.h"
#include "patcherview/patcherview_testing.h"
#include "patcherview/sizing_testing.h"

#include <cmath>
#include <string>
#include <vector>

using namespace dtest;
using namespace kiv::patcherview;

namespace {

// The hit codes run clockwise from the top-left corner: 0, 2, 4 and 6 are the corners, 1, 3, 5 and
// 7 the edge middles, 8 is the body and 9 means nothing was hit. Each handle is a 6 x 6 square
// centred on its point and half open, so -3 hits and 3 does not: (2.9, 2.9) gives 0, while (3, 3)
// falls through to the body.
TEST(Scaling, TheHandleHitOrder)
{
    // a 100 x 40 frame, handles of 6: corners win over edges where they meet
    struct {
        double x, y;
        // The caller decides whether the point lies in the body and passes the answer in; it
        // counts when no handle is hit. That is why (103, 20), just past handle 3, still gives 8,
        // and why (50, 20) gives 8 or 9 by this flag alone.
        bool inside;
        int want;
    } cases[] = {
        {-3, -3, true, 0},  {0, 0, true, 0},    {2.9, 2.9, true, 0}, {47, -3, true, 1},  {52.9, 2, true, 1},
        {97, -3, true, 2},  {99, 0, true, 2},   {97, 17, true, 3},   {102.9, 22.9, true, 3}, {97, 37, true, 4},
        {47, 37, true, 5},  {-3, 37, true, 6},  {-3, 17, true, 7},   {50, 20, true, 8},  {50, 20, false, 9},
        {3, 3, true, 8},    {103, 20, true, 8}, {-3.1, 20, true, 8},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scaling_hit(100, 40, 6, c.x, c.y, true, c.inside), c.want) << c.x << ", " << c.y;
    EXPECT_EQ(scaling_hit(100, 40, 6, 50, 20, false, true), 9) << "a body that cannot be dragged is not hit";
    EXPECT_EQ(scaling_hit(100, 40, 6, 0, 0, false, true), 0) << "its handles still are";
    // odd sizes: handles 3 and 5 sit at the rounded half, 1 and 7 at the exact one
    EXPECT_EQ(scaling_hit(101, 41, 6, 50.5 - 3, -3, true, true), 1);
    // Half of 101 rounds up to 51, so handle 5 starts at x 48 and at y 41 - 3 = 38. Half of 41
    // rounds up to 21, so handle 3 in the next check starts at y 18.
    EXPECT_EQ(scaling_hit(101, 41, 6, 51 - 3, 38, true, true), 5);
    EXPECT_EQ(scaling_hit(101, 41, 6, 98, 21 - 3, true, true), 3);
}

TEST(Scaling, CtrlInvertsSizeScalingAndZeroExtentsOnlyTranslate)
{
    // Sizes scale when mode and Ctrl agree: mode 0 without Ctrl, or mode 1 with it. In the other
    // two combinations the spacing alone changes.
    EXPECT_TRUE(scaling_scales_sizes(0, false));
    EXPECT_FALSE(scaling_scales_sizes(0, true));
    EXPECT_FALSE(scaling_scales_sizes(1, false));
    EXPECT_TRUE(scaling_scales_sizes(1, true));
    // The first four numbers are the frame's left, top, right and bottom at the start, the last
    // four the same edges now. A position maps as new left + (x - old left) * new width / old
    // width, so x 50 becomes 0 + 50 * 200 / 100 = 100.
    const ScaleEdges doubled{0, 0, 100, 50, 0, 0, 200, 100};
    struct {
        const char *name;
        ScaleEdges e;
        kiv_rect start;
        // The growth rules matter when sizes is true: nogrow keeps both sides, growy makes the
        // height equal to the new width (20 x 10 becomes 40 x 40), growboth scales each side by
        // its own axis, and with none of them set the box keeps its ratio.
        bool nogrow, growy, growboth, sizes;
        kiv_rect want;
    } cases[] = {
        {"positions scale", doubled, {50, 25, 10, 10}, false, false, false, false, {100, 50, 10, 10}},
        {"a text box keeps its ratio", doubled, {50, 25, 20, 10}, false, false, false, true, {100, 50, 40, 20}},
        {"growboth scales both", {0, 0, 100, 50, 0, 0, 200, 50}, {50, 25, 20, 10}, false, false, true, true,
         {100, 25, 40, 10}},
        {"growy becomes square", doubled, {50, 25, 20, 10}, false, true, false, true, {100, 50, 40, 40}},
        {"nogrow keeps its size", doubled, {50, 25, 20, 10}, true, false, false, true, {100, 50, 20, 10}},
        {"a zero height only translates", {0, 10, 100, 10, 0, 30, 200, 60}, {50, 10, 20, 0}, false, false, true,
         true, {100, 30, 40, 0}},
        {"a zero width only translates", {10, 0, 10, 50, 15, 0, 40, 100}, {10, 25, 0, 10}, false, false, true, true,
         {15, 50, 0, 20}},
        {"a box of no width keeps its height", doubled, {50, 25, 0, 10}, false, false, false, true,
         {100, 50, 0, 10}},
    };
    // In the zero height case the frame's top goes from 10 to 30 with no extent to divide by, so y
    // moves by 20 to 30 and the height stays 0, while x still doubles. A box of no width has no
    // ratio to derive a height from, so its 10 stays.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const kiv_rect r = scale_box_rect(c.e, c.start, c.nogrow, c.growy, c.growboth, c.sizes);
        // A division by a zero extent would give infinity or NaN, which must not end up in a box's
        // rectangle.
        for (double v : {r.x, r.y, r.width, r.height})
            EXPECT_TRUE(std::isfinite(v));
        EXPECT_DOUBLE_EQ(r.x, c.want.x);
        EXPECT_DOUBLE_EQ(r.y, c.want.y);
        EXPECT_DOUBLE_EQ(r.width, c.want.width);
        EXPECT_DOUBLE_EQ(r.height, c.want.height);
    }
    // The percentage is the present extent over the one at the start. A start of zero or less
    // gives no usable ratio and reads as 100, so a flat frame reports no change.
    EXPECT_DOUBLE_EQ(scale_percent(150, 100), 150.0);
    EXPECT_DOUBLE_EQ(scale_percent(30, 0), 100.0);
    EXPECT_DOUBLE_EQ(scale_percent(30, -2), 100.0);
}

TEST(Scaling, TheSizingSquareIsEightUnitsAndAtLeastTwoPixels)
{
    // The side is in patcher units and covers side x zoom pixels on screen. Eight units fall below
    // 2 pixels once the zoom is under 0.25; at 0.2 the side therefore becomes 2 / 0.2 = 10.
    EXPECT_DOUBLE_EQ(sizing_handle_side(1), 8);
    EXPECT_DOUBLE_EQ(sizing_handle_side(2), 8);
    EXPECT_DOUBLE_EQ(sizing_handle_side(0.2), 10) << "8 x 0.2 < 2, so 2 pixels";
    double x = 0, y = 0;
    const struct {
        int position;
        double x, y;
    } places[] = {{0, -3, -3}, {1, 46, -3}, {2, 95, -3}, {3, 95, 16}, {4, 95, 35}, {5, 46, 35}, {6, -3, 35}, {7, -3, 16}};
    // Positions run clockwise from the top-left, as the overlay's handles do. The squares are
    // centred one unit inside the box's edges: 1 - 4 = -3 on the left, 99 - 4 = 95 on the right,
    // and 50 - 4 = 46 in the middle.
    for (const auto &p : places) {
        sizing_handle_offset(p.position, 100, 40, 1, 8, &x, &y);
        EXPECT_DOUBLE_EQ(x, p.x) << p.position;
        EXPECT_DOUBLE_EQ(y, p.y) << p.position;
    }
}

// Owns the patcher p, the surface s made on it and, in tests that make one, the overlay o made on
// the surface. Tests call open first, then select, then create the overlay, which takes up the
// selection it finds.
struct ScalingView : DocTest {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    kiv_scaling_test *o = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        kiv_surface_test_set_fadetime(0);
        preferences_setlong(S("layoutbubbles"), 0);
        // This switch belongs to no surface, so TearDown has to turn it off again or it would stay
        // on for later tests in the same process.
        kiv_sizing_test_record_overlays(1);
    }
    void TearDown() override
    {
        // Teardown runs against the order of creation: the overlay stands on the surface and the
        // surface on the patcher. A test without an overlay of its own passes null here.
        kiv_scaling_test_free(o);
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
        kiv_surface_test_input_reset();
        kiv_sizing_test_record_overlays(0);
    }
    void open(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {})
    {
        // ASSERT_NE returns from the function it stands in, so open must return void, and the
        // surface is not made when the text gives no patcher.
        p = from_text(document_json(boxes, lines));
        ASSERT_NE(p, nullptr);
        s = kiv_surface_test_new(p, 800, 600, 0, 0);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    void select(const std::vector<const char *> &ids)
    {
        // An empty list gives zero atoms, which clears the selection.
        std::vector<kiv_atom> a(ids.size());
        for (size_t i = 0; i < ids.size(); i++)
            atom_setobj(&a[i], box(ids[i]));
        kiv_surface_test_select_boxes(s, kiv_atom_long(a.size()), a.data());
    }
    kiv_rect rect_of(void *b)
    {
        kiv_rect r{0, 0, 0, 0};
        object_attr_get_rect(b, S("patching_rect"), &r);
        return r;
    }
    void *controller() { return jpatcher_get_controller(p); }
    kiv_undomanager *undo() { return jpatchercontroller_getundomanager(controller()); }
    std::string undo_name()
    {
        // There is no name when nothing can be undone; the empty string stands for that, since a
        // std::string must not be built from null.
        const char *n = undomanager_topundoname(undo());
        return n ? n : "";
    }
    std::vector<double> midpoints(void *l)
    {
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        // With a null pointer and a zero count the getter allocates the atoms, and the caller
        // frees them below. The values are a flat list of x and y, so entry 2 is the x of the
        // second point.
        object_attr_getvalueof(l, S("midpoints"), &n, &av);
        std::vector<double> v;
        for (kiv_atom_long i = 0; i < n; i++)
            v.push_back(atom_getfloat(av + i));
        sysmem_freeptr(av);
        return v;
    }
};

std::string pad(const char *id, double x, double y, double w, double h)
{
    // Writes the whole rectangle, so a test can choose a size such as 80 x 0; the tests that use
    // box_json give just a position.
    return "{ \"box\" : { \"id\" : \"" + std::string(id) +
           "\", \"kivclass\" : \"comment\", \"text\" : \"x\", \"patching_rect\" : [ " + std::to_string(x) + ", " +
           std::to_string(y) + ", " + std::to_string(w) + ", " + std::to_string(h) + " ] } }";
}

TEST_F(ScalingView, AClickWithoutADragOpensNoTransaction)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 200)});
    select({"a", "b"});
    o = kiv_scaling_test_new(s, 0, 0, nullptr);
    const long before = long(undomanager_canundo(undo()));
    const kiv_rect a0 = rect_of(box("a"));
    // The second argument is the mouse phase: 0 press, 1 drag, 2 release. The last one is Ctrl. No
    // drag comes between press and release here, so no move may be recorded.
    kiv_scaling_test_mouse(o, 0, 150, 150, 0);
    kiv_scaling_test_mouse(o, 2, 150, 150, 0);
    EXPECT_EQ(long(undomanager_canundo(undo())), before);
    // No name means that no transaction was left open.
    EXPECT_EQ(jpatchercontroller_gettransactionname(controller()), nullptr);
    EXPECT_DOUBLE_EQ(rect_of(box("a")).x, a0.x);
}

TEST_F(ScalingView, ScalingMapsPositionsAndBendsInOneUndoStepNamedScale)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 300)},
         {line_json("a", 0, "b", 0, ", \"midpoints\" : [ 110.0, 200.0, 200.0, 250.0, 310.0, 300.0 ]")});
    select({"a", "b"});
    o = kiv_scaling_test_new(s, 0, 0, nullptr);
    // The selection names two boxes and no cord; the overlay takes the cord between them along by
    // itself.
    EXPECT_EQ(kiv_scaling_test_cords(o), 1);
    const kiv_rect a0 = rect_of(box("a")), b0 = rect_of(box("b"));
    // Box b is both the rightmost and the lowest, so its far corner is the corner of the frame.
    const double R0 = b0.x + b0.width, B0 = b0.y + b0.height;
    void *line = jpatcher_get_firstline(p);
    const std::vector<double> m0 = midpoints(line);
    ASSERT_EQ(m0.size(), 6u);
    const std::string doc0 = saved(p);
    EXPECT_EQ(kiv_scaling_test_hit(o, R0, B0), 4) << "the bottom-right handle";
    // spacing only (Ctrl in mode 0): the right edge moves by the set's width
    const double W0 = R0 - a0.x;
    // Moving the right edge by the frame's own width doubles the horizontal factor, while the
    // vertical one stays 1 because the pointer keeps its y.
    kiv_scaling_test_mouse(o, 0, R0, B0, 1);
    kiv_scaling_test_mouse(o, 1, R0 + W0, B0, 1);
    char head[256], values[256];
    // Read while the drag is still going. With boxes 60 wide the frame starts 260 wide; b moves
    // from 300 to 500, so the frame ends 460 wide, and 460 / 260 is 176.9%, not 200%.
    EXPECT_EQ(kiv_scaling_test_feedback(o, head, values, sizeof head), 1);
    EXPECT_STREQ(head, "Scale Object Spacing");
    // the frame is round the boxes, whose sizes stay
    EXPECT_STREQ(values, "width=176.9% height=100.0%");
    kiv_scaling_test_mouse(o, 2, R0 + W0, B0, 1);
    EXPECT_DOUBLE_EQ(rect_of(box("a")).x, a0.x);
    EXPECT_DOUBLE_EQ(rect_of(box("b")).x, a0.x + (b0.x - a0.x) * 2);
    EXPECT_DOUBLE_EQ(rect_of(box("b")).width, b0.width) << "sizes kept";
    const std::vector<double> m = midpoints(line);
    ASSERT_EQ(m.size(), 6u);
    // the bend between the pins' own points maps like a position
    EXPECT_DOUBLE_EQ(m[2], a0.x + (m0[2] - a0.x) * 2);
    // The bend's x goes from 200 to 100 + 100 * 2 = 300, and its y stays.
    EXPECT_DOUBLE_EQ(m[3], m0[3]);
    // Tests just the beginning of the name, so text after "Scale" is allowed.
    EXPECT_EQ(undo_name().rfind("Scale", 0), 0u) << undo_name();
    jpatchercontroller_undo(controller());
    const std::string after = saved(p);
    EXPECT_EQ(after, doc0) << "one undo puts rectangles and bends back";
    if (after != doc0) {
        const size_t at = after.find("midpoints"), was = doc0.find("midpoints");
        ADD_FAILURE() << after.substr(at, 80) << " against " << doc0.substr(was, 80);
    }
    // Nothing is left after one undo, which shows that boxes and bends shared a single step.
    EXPECT_EQ(long(undomanager_canundo(undo())), 0);
}

TEST_F(ScalingView, ABodyDragMovesTheSetAndIsNamedScaleToo)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 200)});
    select({"a", "b"});
    o = kiv_scaling_test_new(s, 0, 0, nullptr);
    const std::string doc0 = saved(p);
    // The point lies in the gap between the boxes but within the frame, so the body is hit and the
    // drag translates by (10, 20) without scaling.
    kiv_scaling_test_mouse(o, 0, 200, 150, 0);
    kiv_scaling_test_mouse(o, 1, 210, 170, 0);
    char head[256], values[256];
    kiv_scaling_test_feedback(o, head, values, sizeof head);
    EXPECT_STREQ(head, "Move Objects");
    EXPECT_STREQ(values, "Δx=10 Δy=20");
    kiv_scaling_test_mouse(o, 2, 210, 170, 0);
    EXPECT_DOUBLE_EQ(rect_of(box("a")).x, 110);
    EXPECT_DOUBLE_EQ(rect_of(box("b")).y, 220);
    EXPECT_EQ(undo_name().rfind("Scale", 0), 0u) << undo_name();
    jpatchercontroller_undo(controller());
    EXPECT_EQ(saved(p), doc0);
}

TEST_F(ScalingView, ASingleZeroHeightBoxScalesWithoutNaN)
{
    open({pad("z", 100, 100, 80, 0)});
    // With growboth each axis scales by itself, so the flat height cannot follow the width.
    object_attr_setlong(box("z"), S("growboth"), 1);
    kiv_rect z0 = rect_of(box("z"));
    ASSERT_DOUBLE_EQ(z0.height, 0);
    select({"z"});
    o = kiv_scaling_test_new(s, 0, 0, nullptr);
    // On a flat frame the right-hand handles coincide at this point, and a corner wins, so the
    // drag acts on both axes. The width goes from 80 to 160, and y moves by 20.
    kiv_scaling_test_mouse(o, 0, 180, 100, 0);
    kiv_scaling_test_mouse(o, 1, 260, 120, 0);
    char head[256], values[256];
    kiv_scaling_test_feedback(o, head, values, sizeof head);
    EXPECT_STREQ(values, "width=200.0% height=100.0%");
    kiv_scaling_test_mouse(o, 2, 260, 120, 0);
    const kiv_rect z1 = rect_of(box("z"));
    for (double v : {z1.x, z1.y, z1.width, z1.height})
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_DOUBLE_EQ(z1.width, 160);
    EXPECT_DOUBLE_EQ(z1.y, 120) << "the axis without extent is translated";
}

TEST_F(ScalingView, SizingSquaresStayTwoPixelsAtSmallZoom)
{
    open({pad("p", 100, 100, 100, 40)});
    // a press makes it the view's sizing target
    kiv_surface_test_box_down(s, box("p"), 7, 0, 150, 120, 0, 1);
    kiv_surface_test_box_up(s, box("p"), 150, 120, 0);
    ASSERT_EQ(kiv_surface_test_box_selected(s, box("p")), 1);
    int b[4] = {};
    unsigned c = 0;
    const int n = kiv_sizing_test_squares(s, box("p"), 0, b, &c);
    ASSERT_EQ(n, 4) << "a selected comment gets four squares";
    struct {
        double zoom;
        int side;
    } zooms[] = {{0.2, 2}, {1, 8}, {2, 16}};
    // The side in pixels is 8 x zoom with a floor of 2: 1.6 becomes 2 at zoom 0.2. The pass at
    // zoom 2 must stay last, because the colour check after the loop reads what it left in c.
    for (const auto &z : zooms) {
        kiv_sizing_test_zoom(s, z.zoom);
        kiv_sizing_test_squares(s, box("p"), 0, b, &c);
        EXPECT_EQ(b[2], z.side) << z.zoom;
        EXPECT_EQ(b[3], z.side) << z.zoom;
    }
    // at zoom 2 the centre is white at 0.7 over white: white
    for (int shift : {0, 8, 16})
        EXPECT_GE((c >> shift) & 0xffu, 0xf8u) << std::hex << c;
    // leaving the selection ends it being the target
    select({});
    EXPECT_EQ(kiv_sizing_test_squares(s, box("p"), 0, nullptr, nullptr), 0);
    select({"p"});
    // Selecting from a list is not a press, so p is selected again but has not become the target.
    EXPECT_EQ(kiv_sizing_test_squares(s, box("p"), 0, nullptr, nullptr), 0);
}

} // namespace

namespace {

TEST_F(ScalingView, ABoxFreedUnderTheOverlayIsSkippedNeverRead)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 300, 200)},
         {line_json("a", 0, "b", 0, ", \"midpoints\" : [ 110.0, 150.0, 200.0, 150.0, 310.0, 180.0 ]")});
    select({"a", "b"});
    o = kiv_scaling_test_new(s, 0, 0, nullptr);
    const kiv_rect b0 = rect_of(box("b"));
    freeobject(box("a")); // outside the controller, with its cord
    kiv_scaling_test_mouse(o, 0, b0.x + 10, b0.y + 10, 0);
    kiv_scaling_test_mouse(o, 1, b0.x + 30, b0.y + 10, 0);
    kiv_scaling_test_mouse(o, 2, b0.x + 30, b0.y + 10, 0);
    EXPECT_DOUBLE_EQ(rect_of(box("b")).x, b0.x + 20) << "the box left moves alone";
}

} // namespace

namespace {

TEST_F(ScalingView, TheViewsOverlayTakesTheSquaresAndGoesWithTheSelection)
{
    open({pad("p", 100, 100, 100, 40), pad("q", 300, 100, 100, 40)});
    kiv_surface_test_box_down(s, box("p"), 7, 0, 150, 120, 0, 1);
    kiv_surface_test_box_up(s, box("p"), 150, 120, 0);
    ASSERT_EQ(kiv_sizing_test_squares(s, box("p"), 0, nullptr, nullptr), 4);
    // Passing 1 puts the overlay up; the later calls with 0 report whether it is there.
    EXPECT_EQ(kiv_scaling_test_view_overlay(s, 1), 1);
    EXPECT_EQ(kiv_sizing_test_squares(s, box("p"), 0, nullptr, nullptr), 0) << "no squares under the overlay";
    select({"p", "q"});
    EXPECT_EQ(kiv_scaling_test_view_overlay(s, 0), 0) << "a new selection drops it";
    EXPECT_EQ(kiv_sizing_test_squares(s, box("p"), 0, nullptr, nullptr), 4)
        << "p stayed selected and is still the target: its squares come back";
    EXPECT_EQ(kiv_sizing_test_squares(s, box("q"), 0, nullptr, nullptr), 0) << "q was never pressed";
}

} // namespace

namespace {

TEST_F(ScalingView, ARectangleSelectionEndingWithCtrlTogglesTheOverlay)
{
    open({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 200, 100)});
    // The press at (90, 90) is on empty surface, and the rectangle out to (300, 150) covers both
    // boxes. The modifiers are given with each event, the release included.
    auto lasso = [this](int mods) {
        kiv_surface_test_mouse(s, nullptr, 0, 90, 90, mods, 1, 0);
        kiv_surface_test_mouse(s, nullptr, 1, 150, 120, mods, 1, 0);
        kiv_surface_test_mouse(s, nullptr, 1, 300, 150, mods, 1, 0);
        kiv_surface_test_mouse(s, nullptr, 2, 300, 150, mods, 1, 0);
    };
    struct Step {
        int mods, overlay;
        const char *what;
    } steps[] = {{0, 0, "a plain rectangle selection makes none"},
                 {KIV_MOD_CONTROL, 1, "with Ctrl the frame comes"},
                 {0, 0, "the next selection drops it"},
                 {KIV_MOD_CONTROL, 1, "and with Ctrl it comes again"}};
    // The steps share one surface and depend on their order: the third needs the overlay left by
    // the second, and the fourth shows that dropping it does not prevent another.
    for (const Step &st : steps) {
        lasso(st.mods);
        EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 1) << st.what;
        EXPECT_EQ(kiv_surface_test_box_selected(s, box("b")), 1) << st.what;
        EXPECT_EQ(kiv_scaling_test_view_overlay(s, 0), st.overlay) << st.what;
    }
}

} // namespace
