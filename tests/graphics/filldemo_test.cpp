// The gradient demonstration box: its points from an angle or given, handle
// placement for points outside the box, painting into an image through a
// view, dragging the handles and the proportion dot, and the edge crossing.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>

#include "box_test_view.h"
#include "objects/graphics/graphics_boxes.h"
#include "graphics_test_util.h"
#include "kiv_test_env.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace graphicstest;

// Every test gets a patcher of its own, created after the kernel is ensured and freed in TearDown.
// The tests put their boxes into it and free the patcher, not the boxes.
struct FillDemo : ::testing::Test {
    void *p = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        p = kivtest::new_patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override { freeobject(p); }
    // extra is attribute text placed behind the class name, so a test can start from a box with
    // its fill, points and edit mode already set.
    void *make(const char *extra = "")
    {
        void *b = box_from(p, (std::string("@kivclass filldemo ") + extra).c_str());
        EXPECT_NE(b, nullptr);
        return b;
    }
};

std::vector<double> get(void *b, const char *attr, int n)
{
    // The -99 is a marker: an element that the getter does not write keeps it and fails the
    // comparison, where a 0 could pass for a real coordinate.
    std::vector<double> v(size_t(n), -99);
    object_attr_getdouble_array(b, gensym(attr), n, v.data());
    return v;
}

// Sends as many numbers as v holds, which lets a test pass a list that is too short.
void set(void *b, const char *attr, std::vector<double> v)
{
    object_attr_setdouble_array(b, gensym(attr), kiv_atom_long(v.size()), v.data());
}

void mouse(void *b, void *view, const char *what, double x, double y)
{
    using Mouse = void *(*)(void *, void *, kiv_pt, kiv_atom_long);
    // Finds the box's handler by message name and calls it directly with modifiers 0, so the Mouse
    // type must match the handlers' signature. If there is no handler, the ASSERT leaves this
    // helper and the calling test goes on.
    auto m = reinterpret_cast<Mouse>(zgetfn(b, gensym(what)));
    ASSERT_NE(m, nullptr);
    m(b, view, kiv_pt{x, y}, 0);
}

void expect_near(const std::vector<double> &a, const std::vector<double> &b)
{
    // Must come before the loop, which indexes b by the size of a.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++)
        EXPECT_NEAR(a[i], b[i], 1e-9) << i;
}

TEST_F(FillDemo, NewBoxTakesItsPointsFromTheAngle)
{
    // A fill dictionary of its own without proportion and points.
    kiv_dictionary *box = dictionary_sprintf("@kivclass filldemo");
    kiv_dictionary *fill = dictionary_sprintf("@type gradient @angle 270");
    dictionary_appenddictionary(box, gensym("bgcolor_dictionary"), fill);
    kiv_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("box"), box);
    void *b = newobject_fromdictionary(p, outer);
    // Freeing the outer dictionary is enough, as the box and fill dictionaries were appended into
    // it.
    freeobject(outer);
    ASSERT_NE(b, nullptr);
    const kiv_rect &r = static_cast<kiv_jbox *>(b)->b_patching_rect;
    // No rectangle was given, so this is the size a new box takes by itself.
    EXPECT_EQ(r.width, 200);
    EXPECT_EQ(r.height, 200);
    EXPECT_EQ(object_attr_getfloat(b, gensym("proportion")), 0.5);
    const std::vector<double> pts = get(b, "points", 4);
    EXPECT_LT(pts[1], pts[3]); // top to bottom
    EXPECT_NEAR(object_attr_getfloat(b, gensym("angle")), 270, 1e-9);
}

TEST_F(FillDemo, AngleZeroPlacesThePointsAcross)
{
    void *b = make("@bgcolor_type gradient");
    object_attr_setfloat(b, gensym("angle"), 0);
    // The line runs through the middle with 0.45 to either side: x from 0.05 to 0.95. For 90 below
    // it runs upwards, from y 0.95 to 0.05.
    expect_near(get(b, "points", 4), {0.05, 0.5, 0.95, 0.5});
    EXPECT_NEAR(object_attr_getfloat(b, gensym("angle")), 0, 1e-9);
    object_attr_setfloat(b, gensym("angle"), 90);
    expect_near(get(b, "points", 4), {0.5, 0.95, 0.5, 0.05});
    EXPECT_NEAR(object_attr_getfloat(b, gensym("angle")), 90, 1e-9);
}

TEST_F(FillDemo, GivenPointsAreStoredInTheFill)
{
    void *b = make("@bgcolor_type gradient");
    set(b, "points", {0.2, 0.3, 0.7, 0.9});
    // The box keeps no separate copy that could drift from its fill: the first two numbers become
    // pt1 and the last two pt2, and a change of pt1 shows up in "points".
    expect_near(get(b, "bgcolor_pt1", 2), {0.2, 0.3});
    expect_near(get(b, "bgcolor_pt2", 2), {0.7, 0.9});
    set(b, "points", {0.1, 0.1, 0.5}); // three numbers: ignored
    expect_near(get(b, "points", 4), {0.2, 0.3, 0.7, 0.9});
    // A change of the fill's points comes back to the box.
    set(b, "bgcolor_pt1", {0.4, 0.4});
    expect_near(get(b, "points", 2), {0.4, 0.4});
}

TEST_F(FillDemo, PaintsItsFillAndOnlyInEditModeTheHandles)
{
    // In a box of 200 by 200 the points fall on (40, 100) and (160, 100), with the dot halfway
    // between them at 100. The fill is plain blue, so any other colour at these pixels comes from
    // the editing marks.
    void *b = make("@bgcolor 0 0 1 1 @points 0.2 0.5 0.8 0.5");
    BoxCanvas c(200, 200);
    c.paint(b);
    EXPECT_EQ(pixel(c.surface, 40, 100), 0xFF0000FFu);
    EXPECT_EQ(pixel(c.surface, 100, 100), 0xFF0000FFu);
    object_attr_setlong(b, gensym("editmode"), 1);
    c.paint(b);
    EXPECT_EQ(pixel(c.surface, 40, 100), 0xFFFFFFFFu);  // the handle's middle
    EXPECT_EQ(pixel(c.surface, 100, 100), 0xFFCCCCCCu); // the dot
    // Five pixels above its centre the dot has ended and the fill shows again.
    EXPECT_EQ(pixel(c.surface, 100, 95), 0xFF0000FFu);
}

TEST_F(FillDemo, AnOutsidePointsHandleSitsOnTheEdgeInLightGrey)
{
    void *b = make("@bgcolor 0 0 1 1 @editmode 1");
    set(b, "points", {0.2, 0.5, 1.5, 0.5});
    // The canvas is wider than the box by 20 because half of a handle centred on x 200 lies
    // outside the box.
    BoxCanvas c(220, 200);
    c.paint(b);
    // The second handle is centred on (200, 100): its ring in 0.85 grey,
    // the first handle's ring (centred on 40, 100) in 0.25 grey.
    EXPECT_EQ(pixel(c.surface, 200, 100), 0xFFFFFFFFu);
    // The point at 1.5 would be x 300, so its handle stops at the edge. Four pixels left of a
    // handle's centre is its ring: 0.85 * 255 is about 217, 0xD9, and 0.25 * 255 about 64, 0x40.
    EXPECT_EQ(pixel(c.surface, 196, 100), 0xFFD9D9D9u);
    EXPECT_EQ(pixel(c.surface, 36, 100), 0xFF404040u);
    // Both points outside and equal: the other point stands in by its last
    // shown place, clamped into the box, so the handle shows on the corner.
    void *e = make("@bgcolor 0 0 1 1 @editmode 1");
    set(e, "points", {1.5, 1.5, 1.5, 1.5});
    BoxCanvas d(220, 220);
    d.paint(e);
    // 1.5 * 200 is 300 in both directions and is clamped to the corner (200, 200).
    EXPECT_EQ(pixel(d.surface, 200, 200), 0xFFFFFFFFu);
}

TEST_F(FillDemo, DraggingTheDotBeyondTheHandleGivesNinetyNine)
{
    void *b = make("@bgcolor_type gradient @editmode 1 @points 0.2 0.5 0.8 0.5");
    // Set explicitly so that the dot lies at x 100, midway between the handles at 40 and 160,
    // where the mouse goes down.
    object_attr_setfloat(b, gensym("proportion"), 0.5);
    BoxCanvas c(200, 200);
    c.paint(b);
    mouse(b, c.view, "mousedown", 100, 100);
    mouse(b, c.view, "mousedrag", 190, 100);
    // 190 is past the handle at 160, a proportion of 1.25, and is held to 0.99. The lower limit is
    // 0.01, so the dot never reaches a handle.
    EXPECT_NEAR(object_attr_getfloat(b, gensym("proportion")), 0.99, 1e-12);
    // The release counts as a last move: x 10 lies before the first handle and changes the value
    // once more. The result is stored in the fill too.
    mouse(b, c.view, "mouseup", 10, 100);
    EXPECT_NEAR(object_attr_getfloat(b, gensym("proportion")), 0.01, 1e-12);
    EXPECT_NEAR(get(b, "bgcolor_proportion", 1)[0], 0.01, 1e-12);
}

// A client of the box, keeping the messages it is told.
struct Listener {
    // The object header has to come first, as the kernel treats the pointer as a kiv_object. heard
    // points to a vector in the test because object_alloc runs no C++ constructor that could set
    // up a vector member.
    kiv_object ob;
    std::vector<std::string> *heard;
};

void *listener_notify(Listener *l, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    // Attribute changes are reported as well and would mix with the drag messages, so they are
    // left out.
    if (msg->name != std::string("attr_modified"))
        l->heard->push_back(msg->name);
    return nullptr;
}

TEST_F(FillDemo, ADragIsToldToTheBoxsClients)
{
    // Built and registered once in the process, however often the test is repeated.
    static kiv_class *c = [] {
        kiv_class *k = class_new("gtest_filldemo_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, kmeth(listener_notify), "notify", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    void *b = make("@bgcolor_type gradient @editmode 1 @points 0.2 0.5 0.8 0.5");
    std::vector<std::string> heard;
    auto *l = static_cast<Listener *>(object_alloc(c));
    l->heard = &heard;
    ASSERT_EQ(object_attach_byptr_register(l, b, gensym("box")), 0);
    BoxCanvas v(200, 200);
    mouse(b, v.view, "mousedown", 40, 100);
    mouse(b, v.view, "mousedrag", 50, 100);
    mouse(b, v.view, "mouseup", 60, 100);
    // The drag and the release both move the point, hence two change messages between the start
    // and the end. A release at a new place is stored before "drag_end" is sent.
    EXPECT_EQ(heard, (std::vector<std::string>{"drag_start", "fill_dictionary_changed", "fill_dictionary_changed",
                                               "drag_end"}));
    // Detached before it is freed, so the box cannot notify a client that is gone.
    object_detach_byptr(l, b);
    freeobject(l);
}

TEST_F(FillDemo, DraggingAHandleMovesItsPoint)
{
    void *b = make("@bgcolor_type gradient @editmode 1 @points 0.2 0.5 0.8 0.5");
    BoxCanvas c(200, 200);
    c.paint(b);
    // One pixel beside the handle's centre at (160, 100), which still counts as a hit.
    mouse(b, c.view, "mousedown", 161, 99);
    mouse(b, c.view, "mousedrag", 150, 20);
    // The point goes to the mouse position itself: 150 / 200 = 0.75 and 20 / 200 = 0.1. The offset
    // of the first click is not kept, or x would be 0.745.
    expect_near(get(b, "points", 4), {0.2, 0.5, 0.75, 0.1});
    mouse(b, c.view, "mouseup", 250, 20);
    // 250 / 200 = 1.25: a point may be dragged out of the box and is not clamped, unlike the
    // handle drawn for it.
    expect_near(get(b, "points", 4), {0.2, 0.5, 1.25, 0.1});
    // A miss drags nothing.
    mouse(b, c.view, "mousedown", 5, 190);
    mouse(b, c.view, "mousedrag", 50, 50);
    expect_near(get(b, "points", 4), {0.2, 0.5, 1.25, 0.1});
}

// Before the first paint the line has no length: the dot is found in the
// middle whatever the proportion (the inherited fill's is 0.39).
TEST_F(FillDemo, BeforeAnyPaintTheDotIsInTheMiddle)
{
    void *b = make("@bgcolor_type gradient @editmode 1 @points 0.2 0.5 0.8 0.5");
    BoxCanvas c(200, 200);
    mouse(b, c.view, "mousedown", 100, 100);
    mouse(b, c.view, "mousedrag", 130, 100);
    // The drag measures along the line between the points: (130 - 40) / (160 - 40) = 0.75.
    EXPECT_NEAR(object_attr_getfloat(b, gensym("proportion")), 0.75, 1e-12);
}

TEST_F(FillDemo, ADragOnABoxWithoutSizeStoresNothing)
{
    // A mouse position is turned into a point by dividing by the box size, so a size of 0 could
    // yield infinity or NaN. The check is that no such value ends up in the points.
    void *b = make("@bgcolor_type gradient @editmode 1 @points 0 0 0 0 @patching_rect 0 0 0 0");
    BoxCanvas c(200, 200);
    if (static_cast<kiv_jbox *>(b)->b_patching_rect.width != 0)
        GTEST_SKIP() << "the box core keeps no box of width 0";
    mouse(b, c.view, "mousedown", 0, 0);
    mouse(b, c.view, "mousedrag", 10, 10);
    for (double v : get(b, "points", 4))
        EXPECT_TRUE(std::isfinite(v));
}

TEST_F(FillDemo, OutsideEditModeTheMouseDoesNothing)
{
    void *b = make("@bgcolor_type gradient @points 0.2 0.5 0.8 0.5");
    BoxCanvas c(200, 200);
    c.paint(b);
    // This is the middle of the first handle, so the click would start a drag if edit mode were
    // on.
    mouse(b, c.view, "mousedown", 40, 100);
    mouse(b, c.view, "mousedrag", 10, 10);
    mouse(b, c.view, "mouseup", 10, 10);
    expect_near(get(b, "points", 4), {0.2, 0.5, 0.8, 0.5});
}

TEST(FillDemoGeometry, LineCrossesTheFirstEdgeItMeets)
{
    const kiv_rect unit{0, 0, 1, 1};
    // hit is the expected return value, x and y the expected crossing.
    struct Case {
        double x1, y1, x2, y2;
        int hit;
        double x, y;
    } cases[] = {
        {0.5, 0.5, 0.5, -1, 1, 0.5, 0},   // top
        {0.5, 0.5, -1, 0.5, 1, 0, 0.5},   // left
        {0.2, 0.5, 1.5, 0.5, 1, 1, 0.5},  // right
        {0.5, 0.5, 0.5, 2, 1, 0.5, 1},    // bottom
        {-1, -1, 2, 2, 1, 0, 0},          // a corner: top first
        {0.2, 0.2, 0.8, 0.8, 0, 9, 9},    // inside
        {1.5, 1.5, 1.5, 1.5, 0, 9, 9},    // one point outside
    };
    for (const Case &c : cases) {
        // 9 is a marker outside the unit square. The rows without a hit expect 9 back, which shows
        // that the outputs are left alone when nothing is crossed. For the line from (-1, -1) the
        // answer is (0, 0), where it enters, and not (1, 1), where it leaves.
        double x = 9, y = 9;
        EXPECT_EQ(jgraphics_line_crosses_rect(c.x1, c.y1, c.x2, c.y2, &unit, &x, &y), c.hit) << c.x2 << c.y2;
        EXPECT_NEAR(x, c.x, 1e-6);
        EXPECT_NEAR(y, c.y, 1e-6);
    }
}

} // namespace
