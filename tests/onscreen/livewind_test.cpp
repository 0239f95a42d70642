// A device window inside a plain Xlib window standing for the host's: its
// component a child window of it, laid out from "devicerects", the view
// inside at the device's size, the focus handed back to the host's window,
// and leaving the desktop again.
#include <gtest/gtest.h>

#include "../windows/livewind_test_util.h"
#include "graphics/graphics_testing.h"
#include "x11_session.h"

#include <vector>

using namespace livetest;

TEST_F(LiveWind, InsideAnXlibParentTheDeviceShowsItsVisiblePart)
{
    ASSERT_TRUE(xsession::open());
    const unsigned long host = xsession::create_window(50, 50, 700, 500);
    ASSERT_NE(host, 0u);
    Assoc *view = make_assoc();
    view->component = kiv_graphics_test_component_new(0, 0, 10, 10, 0);
    void *w = make_livewind(view);
    ASSERT_NE(w, nullptr);
    object_attr_setobj(w, S("windowhandle"), reinterpret_cast<void *>(host));
    set_rects(w, {100, 50, 400, 300, 0, 40, 400, 200});
    object_method(w, S("vis"));
    void *component = kiv_windows_test_livewind_component(w);
    const unsigned long own = reinterpret_cast<unsigned long>(call<void *>(w, "getsyswind"));
    ASSERT_NE(own, 0u);
    ASSERT_TRUE(xsession::run_until([own] { return xsession::viewable(own); }));

    int s[6] = {};
    kiv_windows_test_component_state(component, s);
    EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{100, 90, 400, 200}));
    EXPECT_EQ(s[4], 1);
    EXPECT_EQ(s[5], 1);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(xsession::geometry(own, x, y, width, height));
    EXPECT_EQ(std::vector<int>({x, y, width, height}), (std::vector<int>{100, 90, 400, 200}))
        << "a child window at that place in the host's window";
    kiv_windows_test_component_state(view->component, s);
    EXPECT_EQ(std::vector<int>(s, s + 4), (std::vector<int>{0, -40, 400, 300})) << "the view at the device's size";
    EXPECT_EQ(view->eventparam, w);

    // the platform scale is 1 here: a scale factor of 2 zooms the view by 2
    object_attr_setfloat(w, S("scalefactor"), 2.0f);
    EXPECT_EQ(view->zoomfactor, 2.0f);

    // the focus inside the device: "unselectdevice" hands it to the host's window
    EXPECT_TRUE(xsession::run_until([&] { return kiv_windows_test_component_grab_focus(view->component) == 1; }));
    object_method(w, S("unselectdevice"));
    EXPECT_TRUE(xsession::run_until([host] { return xsession::focus_window() == host; }));

    object_method(w, S("invis"));
    kiv_windows_test_component_state(component, s);
    EXPECT_EQ(s[4], 0);
    EXPECT_EQ(s[5], 0) << "off the desktop";
    object_free(w);
    kiv_graphics_test_component_free(view->component);
    object_free(view);
    xsession::destroy_window(host);
}
