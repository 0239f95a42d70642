// The zoom menu control's menu popped up on a real display: keys choose a
// level, which the window's view takes, or dismiss the menu, which changes
// nothing.
#include <gtest/gtest.h>

#include "../toolbar/toolbar_test_util.h"
#include "x11_session.h"

using namespace toolbartest;

namespace {

// Menus stay open only while the process has the focus: a focused window of
// the tests' own.
class ZoomMenuShown : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        start();
        if (!window)
            window = kiv_graphics_test_component_new(0, 0, 60, 60, 1);
        ASSERT_TRUE(xsession::run_until([] { return kiv_graphics_test_component_focus(window) == 1; }));
    }
    static void TearDownTestSuite()
    {
        kiv_graphics_test_component_free(window);
        window = nullptr;
    }
    static void *window;
};
void *ZoomMenuShown::window = nullptr;

} // namespace

TEST_F(ZoomMenuShown, KeysChooseALevelOrDismiss)
{
    struct Case {
        const char *keys;
        double zoom;      // the view's zoom after the menu closed
        const char *text; // the control's text then
    } cases[] = {{"e", 1.1, "110%"}, {"dr", 0.25, "25%"}, {"ddddr", 1.0, "100%"}, {"dde", 1.1, "110%"}};
    for (const Case &c : cases) {
        Control ctl(nullptr, 80, 24);
        object_attr_setfloat(ctl.view, S("zoomfactor"), 1.1);
        kiv_toolbar_test_control(ctl.host, "viewzoommenu");
        kiv_graphics_test_popup_keys(c.keys, 40);
        kiv_toolbar_test_mouse(ctl.host, 0, 20, 12, 0, 1); // returns when the menu closes
        EXPECT_DOUBLE_EQ(object_attr_getfloat(ctl.view, S("zoomfactor")), c.zoom) << c.keys;
        EXPECT_EQ(menu_text(ctl.host), c.text) << c.keys;
    }
}
