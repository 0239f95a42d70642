// The mouse calls over views and boxes: which component takes a cursor, the
// point a view is asked to convert, and the calls with no display.
#include <gtest/gtest.h>

#include "input_test_util.h"
#include "../patcher/patcher_test_util.h"

#include <kiv/kiv_jgraphics.h>

#include <memory>

namespace {

using inputtest::make_view;
using inputtest::View;

// Drives the mouse calls over test components, boxes and views, then reads the result back from
// the component's cursor or from the coordinates the test view recorded. A cursor call with a view
// and a box goes to the component showing that box, with a view alone to the view's content, and
// with a box alone to the views of its patcher that show it. The fixture keeps boxes and views
// until teardown, while components belong to holders local to each test.
struct ComponentFree {
    void operator()(void *c) const { kiv_graphics_test_component_free(c); }
};
using Component = std::unique_ptr<void, ComponentFree>;

// The holder frees the component when the test body ends, which is before TearDown frees the
// views. Views are given the bare pointer and do not own it.
Component component()
{
    return Component(kiv_graphics_test_component_new(0, 0, 40, 30, 0));
}

// Looks up the number for a cursor name, in the same numbering that the component's cursor is
// reported in, so the two can be compared directly.
int type(const char *name)
{
    return kiv_graphics_test_cursor_type(name);
}

struct MouseTest : ptest::PatcherTest {
    std::vector<void *> objects;
    void TearDown() override
    {
        // Frees the newest object first, so a view goes before the box it was made to show. The
        // base teardown comes last, after the objects made on its patcher.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            freeobject(*it);
        ptest::PatcherTest::TearDown();
    }
    // Returns the pointer with its own type, so an object can be registered for teardown in the
    // expression that makes it.
    template <class T>
    T *keep(T *o)
    {
        objects.push_back(o);
        return o;
    }
    ptest::Box *box(double x, double y)
    {
        ptest::Box *b = keep(ptest::make_box(p, "b1", true));
        // The two rectangles differ by (100, 200), so a result shows which one was used: box(10,
        // 20) lies at (110, 220) in presentation.
        const double patching[4] = {x, y, 50, 20}, presentation[4] = {x + 100, y + 200, 50, 20};
        std::copy(patching, patching + 4, b->patching_rect);
        std::copy(presentation, presentation + 4, b->presentation_rect);
        return b;
    }
    // A view of the patcher showing box b in component c.
    View *showing(ptest::Box *b, void *c)
    {
        View *v = keep(make_view(p));
        v->box = b;
        v->component = c;
        return v;
    }
};

TEST_F(MouseTest, CursorOfABoxInAView)
{
    ptest::Box *b = box(10, 20);
    Component c = component();
    View *v = showing(b, c.get());
    EXPECT_EQ(kiv_graphics_test_component_cursor(c.get()), type("NormalCursor"));
    jmouse_setcursor(v, b, KIV_CURSOR_CROSSHAIR);
    EXPECT_EQ(kiv_graphics_test_component_cursor(c.get()), type("CrosshairCursor"));
    jmouse_setcursor(v, b, KIV_CURSOR_NONE);
    EXPECT_EQ(kiv_graphics_test_component_cursor(c.get()), type("NoCursor"));
    // An unknown cursor number gives the normal cursor. The step before left NoCursor, so a call
    // that did nothing would be noticed.
    jmouse_setcursor(v, b, 99);
    EXPECT_EQ(kiv_graphics_test_component_cursor(c.get()), type("NormalCursor"));
    jmouse_setcursor(v, b, KIV_CURSOR_RESIZE_BOTTOMRIGHTCORNER);
    EXPECT_EQ(kiv_graphics_test_component_cursor(c.get()), type("BottomRightCornerResizeCursor"));
    jmouse_setcursor(v, b, KIV_CURSOR_ARROW);
    EXPECT_EQ(kiv_graphics_test_component_cursor(c.get()), type("NormalCursor"));
    // a box the view does not show: nothing changes
    ptest::Box *other = keep(ptest::make_box(p, "b2", true));
    jmouse_setcursor(v, other, KIV_CURSOR_WAIT);
    EXPECT_EQ(kiv_graphics_test_component_cursor(c.get()), type("NormalCursor"));
}

TEST_F(MouseTest, CursorOfABoxInEveryViewOfItsPatcher)
{
    ptest::Box *b = box(10, 20);
    Component c1 = component(), c2 = component(), content = component();
    View *v1 = keep(make_view(p)), *v2 = keep(make_view(p)), *v3 = keep(make_view(p));
    v1->box = v2->box = b;
    v1->component = c1.get();
    v2->component = c2.get();
    v3->content = content.get(); // shows the patcher but not this box
    // With no view given, the views are found through the box's patcher. Both views that show the
    // box change, and the third keeps its cursor.
    jmouse_setcursor(nullptr, b, KIV_CURSOR_IBEAM);
    EXPECT_EQ(kiv_graphics_test_component_cursor(c1.get()), type("IBeamCursor"));
    EXPECT_EQ(kiv_graphics_test_component_cursor(c2.get()), type("IBeamCursor"));
    EXPECT_EQ(kiv_graphics_test_component_cursor(content.get()), type("NormalCursor"));
    // a box in no patcher: nothing to ask
    ptest::Box *alone = keep(ptest::make_box(nullptr, "b3", true));
    jmouse_setcursor(nullptr, alone, KIV_CURSOR_WAIT);
    EXPECT_EQ(kiv_graphics_test_component_cursor(c1.get()), type("IBeamCursor"));
}

TEST_F(MouseTest, CursorOfAView)
{
    Component content = component(), c = component();
    View *v = keep(make_view(p));
    v->content = content.get();
    // With no box given, the cursor goes to the view's content component.
    jmouse_setcursor(v, nullptr, KIV_CURSOR_POINTINGHAND);
    EXPECT_EQ(kiv_graphics_test_component_cursor(content.get()), type("PointingHandCursor"));
    // neither view nor box: nothing
    jmouse_setcursor(nullptr, nullptr, KIV_CURSOR_WAIT);
    EXPECT_EQ(kiv_graphics_test_component_cursor(content.get()), type("PointingHandCursor"));
    // a view without content
    View *empty = keep(make_view());
    // There is no component to look at, so the test is that the call returns.
    jmouse_setcursor(empty, nullptr, KIV_CURSOR_WAIT);
}

TEST_F(MouseTest, CursorFromASurface)
{
    ptest::Box *b = box(10, 20);
    Component c = component();
    View *v = showing(b, c.get());
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 16, 16);
    jmouse_setcursor_surface(v, b, s, 3, 4);
    // A cursor made from an image matches none of the named types and reports the custom value.
    EXPECT_EQ(kiv_graphics_test_component_cursor(c.get()), KIV_GRAPHICS_TEST_CURSOR_CUSTOM);
    // the cursor keeps its own copy of the pixels
    jgraphics_surface_destroy(s);
    // a hot spot outside the image is kept inside it; other formats are converted
    kiv_jsurface *rgb = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_RGB24, 8, 8);
    // Sets a named cursor first, so the custom value below can come only from the second surface.
    jmouse_setcursor(v, b, KIV_CURSOR_WAIT);
    jmouse_setcursor_surface(v, b, rgb, 500, -500);
    EXPECT_EQ(kiv_graphics_test_component_cursor(c.get()), KIV_GRAPHICS_TEST_CURSOR_CUSTOM);
    jgraphics_surface_destroy(rgb);
    // no surface: nothing changes
    jmouse_setcursor(v, b, KIV_CURSOR_WAIT);
    jmouse_setcursor_surface(v, b, nullptr, 0, 0);
    EXPECT_EQ(kiv_graphics_test_component_cursor(c.get()), type("WaitCursor"));
}

TEST_F(MouseTest, PositionInAViewAndABox)
{
    ptest::Box *b = box(10, 20);
    View *v = keep(make_view(p));
    // The origin is far from the points used. The view must be handed its own coordinates, 10.5
    // and not 310.5, because lastx and lasty record what it was asked to convert.
    v->originx = 300;
    v->originy = 400;
    jmouse_setposition_view(v, 10.5, 20.25);
    EXPECT_EQ(v->conversions, 1);
    EXPECT_EQ(v->lastx, 10.5);
    EXPECT_EQ(v->lasty, 20.25);
    // The point is relative to the box's corner, so (5, 6) in a box at (10, 20) becomes (15, 26)
    // in the view.
    jmouse_setposition_box(v, b, 5, 6);
    EXPECT_EQ(v->conversions, 2);
    EXPECT_EQ(v->lastx, 15);
    EXPECT_EQ(v->lasty, 26);
    // In presentation the same call starts from the other rectangle: 110 + 5 = 115 and 220 + 6 =
    // 226.
    v->presentation = 1;
    jmouse_setposition_box(v, b, 5, 6);
    EXPECT_EQ(v->lastx, 115);
    EXPECT_EQ(v->lasty, 226);
    // null views and boxes do nothing
    jmouse_setposition_view(nullptr, 1, 2);
    jmouse_setposition_box(nullptr, b, 1, 2);
    jmouse_setposition_box(v, nullptr, 1, 2);
    // One view call and two box calls make three conversions. The null calls must not reach the
    // view.
    EXPECT_EQ(v->conversions, 3);
}

TEST(Mouse, NoDisplay)
{
    if (kiv::graphics::toolkit_has_display())
        GTEST_SKIP() << "a display is open";
    // Values other than 0 show that the position is written as (0, 0) when there is no display.
    kiv_int32 x = 7, y = 8;
    jmouse_getposition_global(&x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Either out pointer may be null on its own.
    jmouse_getposition_global(nullptr, &y);
    jmouse_getposition_global(&x, nullptr);
    jmouse_setposition_global(100, 100);
    // The extreme coordinates must be accepted without a display too; returning is the whole
    // check.
    jmouse_setposition_global(INT32_MIN, INT32_MAX);
}

} // namespace
