// The mouse on a real display: its position set and read back, and cursors
// set on a component on the desktop as the server shows them.
#include <gtest/gtest.h>

#include "../graphics/input_test_util.h"
#include "x11_session.h"

#include <kiv/kiv_jgraphics.h>

#include <algorithm>

namespace {

using inputtest::make_view;
using inputtest::View;

TEST(OnScreenMouse, SetThenGet)
{
    const int w = xsession::screen_width(), h = xsession::screen_height();
    const struct {
        kiv_int32 x, y, wantx, wanty;
    } cases[] = {{10, 20, 10, 20}, {w / 2, h / 2, w / 2, h / 2}, {w - 1, h - 1, w - 1, h - 1},
                 {w + 500, -300, w - 1, 0}}; // the server keeps the pointer on the screen
    for (const auto &c : cases) {
        jmouse_setposition_global(c.x, c.y);
        kiv_int32 x = -1, y = -1;
        jmouse_getposition_global(&x, &y);
        EXPECT_EQ(x, c.wantx) << c.x << ", " << c.y;
        EXPECT_EQ(y, c.wanty) << c.x << ", " << c.y;
    }
}

// The toolkit sends its cursor requests with the next input it reads: a
// move within the component brings the cursor out.
int g_jiggle = 0;
xsession::CursorImage shown()
{
    xsession::move_pointer(180 + (g_jiggle++ % 2), 160);
    return xsession::cursor();
}

bool all_clear(const xsession::CursorImage &c)
{
    return !c.pixels.empty() && std::all_of(c.pixels.begin(), c.pixels.end(), [](uint32_t p) { return p == 0; });
}

TEST(OnScreenMouse, CursorOfAViewIsShown)
{
    void *content = kiv_graphics_test_component_new(100, 100, 200, 150, 1);
    View *v = make_view();
    v->content = content;
    ASSERT_TRUE(xsession::run_until([&] { return xsession::viewable(kiv_graphics_test_component_window(content)); }));
    xsession::move_pointer(50, 50);
    xsession::move_pointer(180, 160);

    jmouse_setcursor(v, nullptr, KIV_CURSOR_NONE);
    EXPECT_TRUE(xsession::run_until([] { return all_clear(shown()); })) << "the hidden cursor";
    jmouse_setcursor(v, nullptr, KIV_CURSOR_CROSSHAIR);
    EXPECT_TRUE(xsession::run_until([] { return !all_clear(shown()); })) << "the crosshair";

    // a cursor made from a surface: its pixels, its size and its hot spot
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 8, 8);
    kiv_jgraphics *g = jgraphics_create(s);
    const kiv_jrgba green{0, 1, 0, 1};
    jgraphics_set_source_jrgba(g, &green);
    jgraphics_paint(g);
    jgraphics_destroy(g);
    jmouse_setcursor_surface(v, nullptr, s, 3, 4);
    jgraphics_surface_destroy(s);
    xsession::CursorImage c;
    EXPECT_TRUE(xsession::run_until([&] {
        c = shown();
        return c.width == 8 && c.height == 8;
    }));
    EXPECT_EQ(c.xhot, 3);
    EXPECT_EQ(c.yhot, 4);
    ASSERT_EQ(c.pixels.size(), 64u);
    EXPECT_EQ(c.pixels[0], 0xFF00FF00u);
    EXPECT_EQ(c.pixels[63], 0xFF00FF00u);

    // back to the normal arrow: no longer the surface's
    jmouse_setcursor(v, nullptr, KIV_CURSOR_ARROW);
    EXPECT_TRUE(xsession::run_until([] { const auto now = shown();
        return now.width != 8 || now.height != 8; }));
    object_free(v);
    kiv_graphics_test_component_free(content);
}

} // namespace
