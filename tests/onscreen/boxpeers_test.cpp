// The box companions on a real display: hiding a box's component tells its
// object, dragging it sends one message per move; the clipped component's
// peer reads focused while anything inside it has the focus and lists the
// window's rendering engines; and a bubble and a clipped component on screen
// together, with the toolkit's desktop search over the window.
#include <gtest/gtest.h>

#include "../windows/boxpeers_test_util.h"
#include "graphics/widgets/widgets_testing.h"
#include "x11_session.h"

using namespace boxtest;

namespace {

// A clipped-peer scene in a window of its own, on screen and given the focus.
void show_scene(kiv_boxpeers_test_scene *&s, unsigned long &x)
{
    kivtest::ensure_kernel();
    ASSERT_TRUE(xsession::open());
    s = kiv_boxpeers_test_scene_new(1);
    x = kiv_boxpeers_test_scene_window(s);
    const unsigned long w = x;
    ASSERT_TRUE(xsession::run_until([w] { return xsession::viewable(w); }));
    xsession::focus(w);
}

} // namespace

TEST(BoxWatcherOnScreen, HidingTellsTheObjectAndDraggingSendsOneMessagePerMove)
{
    kivtest::ensure_kernel();
    ASSERT_TRUE(xsession::open());
    void *component = kiv_graphics_test_component_new(200, 200, 60, 40, 1);
    const unsigned long x = kiv_graphics_test_component_window(component);
    ASSERT_TRUE(xsession::run_until([x] { return xsession::viewable(x); }));
    Box *box = make_box(true);
    void *view = make_box(false);
    void *w = kiv_boxpeers_test_watcher_new(component, box, view);
    for (int i = 1; i <= 5; i++)
        kiv_boxpeers_test_component_move(component, 200 + 10 * i, 200);
    EXPECT_EQ(count(box, "boxscreenrectchanged"), 5u);
    auto visibility = [box] {
        std::vector<Call> out;
        for (const Call &c : *box->calls)
            if (c.what == "boxvisibilitychanged")
                out.push_back(c);
        return out;
    };
    kiv_widgets_test_component_setvisible(component, 0);
    ASSERT_EQ(visibility().size(), 1u);
    EXPECT_EQ(visibility().back().visible, 0);
    EXPECT_EQ(visibility().back().view, view);
    kiv_widgets_test_component_setvisible(component, 1);
    ASSERT_EQ(visibility().size(), 2u);
    EXPECT_EQ(visibility().back().visible, 1);
    kiv_boxpeers_test_watcher_free(w);
    kiv_graphics_test_component_free(component);
    object_free(box);
    object_free(view);
}

TEST(ClippedPeerOnScreen, FocusedWhileAnythingInsideHasTheFocus)
{
    kiv_boxpeers_test_scene *s = nullptr;
    unsigned long x = 0;
    ASSERT_NO_FATAL_FAILURE(show_scene(s, x));
    ASSERT_TRUE(xsession::run_until([s] { return kiv_boxpeers_test_scene_focus(s, 1) == 1; }));
    int o[22] = {};
    kiv_boxpeers_test_scene_state(s, o);
    EXPECT_EQ(o[5], 1) << "the child inside has the focus";
    EXPECT_GE(o[6], 1) << "the window's rendering engines";
    ASSERT_EQ(kiv_boxpeers_test_scene_focus(s, 2), 1);
    kiv_boxpeers_test_scene_state(s, o);
    EXPECT_EQ(o[5], 0) << "the focus outside the clipped component";
    kiv_boxpeers_test_scene_free(s);
}

TEST(ClippedPeerOnScreen, ABubbleAndAClippedComponentOnScreenTogether)
{
    kiv_boxpeers_test_scene *s = nullptr;
    unsigned long x = 0;
    ASSERT_NO_FATAL_FAILURE(show_scene(s, x));
    ASSERT_TRUE(xsession::run_until([x] { return xsession::focus_window() == x; }));

    // a popup bubble for a box in a window of ours, shown beside the clipped one
    void *window = kiv_graphics_test_component_new(500, 100, 300, 200, 1);
    const unsigned long wx = kiv_graphics_test_component_window(window);
    ASSERT_TRUE(xsession::run_until([wx] { return xsession::viewable(wx); }));
    xsession::focus(wx);
    ASSERT_TRUE(xsession::run_until([wx] { return xsession::focus_window() == wx; }));
    kiv_widgets_test_popup *popup = kiv_widgets_test_popup_new(window, 20, 20, 40, 20);
    EXPECT_EQ(kiv_widgets_test_popup_show(popup, "value 1"), 1);

    // the toolkit's own search over each window: the holder's peer is never
    // taken for a native one, and never found
    EXPECT_EQ(kiv_boxpeers_test_desktop_at(s, 150, 150), 1);
    EXPECT_EQ(kiv_boxpeers_test_desktop_at(s, 125, 135), 1) << "over the clipped component";
    EXPECT_EQ(kiv_boxpeers_test_desktop_at(s, 530, 130), 3) << "the bubble's window";
    int o[22] = {};
    kiv_boxpeers_test_scene_state(s, o);
    EXPECT_EQ(o[15], 1);
    EXPECT_EQ(o[16], 0);
    kiv_widgets_test_popup_free(popup);
    kiv_graphics_test_component_free(window);
    kiv_boxpeers_test_scene_free(s);
}
