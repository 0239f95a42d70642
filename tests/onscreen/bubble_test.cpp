// The popup bubble on a real display: shown beside a box of a focused
// window, shown again in the same window, not shown while a window covers
// the box, and gone when its display time ends.
#include <gtest/gtest.h>

#include "graphics/graphics_testing.h"
#include "graphics/widgets/widgets_testing.h"
#include "kiv_test_env.h"
#include "x11_session.h"

#include <string>

namespace {

struct State {
    int v[6] = {};
    char text[64] = {};
    explicit State(kiv_widgets_test_popup *p) { kiv_widgets_test_popup_state(p, v, text, sizeof text); }
    bool alive() const { return v[0] != 0; }
};

class PopupOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        window = kiv_graphics_test_component_new(100, 100, 400, 300, 1);
        ASSERT_TRUE(xsession::run_until([this] { return kiv_graphics_test_component_focus(window) == 1; }));
        // the server's focus too: the bubbles ask it whether the program is in front
        const unsigned long x = kiv_graphics_test_component_window(window);
        ASSERT_TRUE(xsession::run_until([x] { return xsession::viewable(x); }));
        xsession::focus(x);
        ASSERT_TRUE(xsession::run_until([x] { return xsession::focus_window() == x; }));
        popup = kiv_widgets_test_popup_new(window, 150, 150, 40, 20);
    }
    void TearDown() override
    {
        kiv_widgets_test_popup_free(popup);
        kiv_graphics_test_component_free(window);
    }
    void *window = nullptr;
    kiv_widgets_test_popup *popup = nullptr;
};

} // namespace

TEST_F(PopupOnScreen, ShownTwiceKeepsOneWindowAndShowsTheSecondText)
{
    ASSERT_EQ(kiv_widgets_test_popup_show(popup, "first"), 1);
    const State one(popup);
    ASSERT_TRUE(one.alive());
    EXPECT_EQ(one.v[1], 1) << "on the desktop";
    EXPECT_EQ(one.v[2], 1) << "visible";
    EXPECT_NE(one.v[3], 0);
    EXPECT_EQ(std::string(one.text), "first");
    // The tip 1 pixel from the box, 3 pixels inside the bubble's edge (its
    // room around the shape).
    EXPECT_EQ(one.v[5], 1 - 3);

    ASSERT_EQ(kiv_widgets_test_popup_show(popup, "second"), 1);
    const State two(popup);
    ASSERT_TRUE(two.alive());
    EXPECT_EQ(two.v[3], one.v[3]) << "the same window";
    EXPECT_EQ(two.v[4], one.v[4]) << "no further desktop window";
    EXPECT_EQ(std::string(two.text), "second");
}

TEST_F(PopupOnScreen, ACoveredBoxGetsNoBubble)
{
    void *cover = kiv_graphics_test_component_new(230, 230, 120, 80, 1);
    xsession::run_until([] { return false; }, 300);
    EXPECT_EQ(kiv_widgets_test_popup_show(popup, "hidden"), 0);
    const State s(popup);
    ASSERT_TRUE(s.alive());
    EXPECT_EQ(s.v[2], 0) << "never made visible";
    kiv_graphics_test_component_free(cover);
}

TEST_F(PopupOnScreen, GoesAwayWhenItsDisplayTimeEnds)
{
    ASSERT_EQ(kiv_widgets_test_popup_show(popup, "value 3"), 1);
    EXPECT_TRUE(State(popup).alive());
    xsession::run_until([] { return false; }, 1000);
    EXPECT_TRUE(State(popup).alive()) << "still shown within its 1500 ms";
    EXPECT_TRUE(xsession::run_until([this] { return !State(popup).alive(); }, 3000));
}

TEST_F(PopupOnScreen, NotShownWhileAnotherProgramHasTheFocus)
{
    // another program's window takes the focus, away from the box's
    const unsigned long foreign = xsession::foreign_window_focused();
    ASSERT_NE(foreign, 0u);
    ASSERT_TRUE(xsession::run_until([foreign] { return xsession::focus_window() == foreign; }));
    EXPECT_EQ(kiv_widgets_test_popup_show(popup, "hidden"), 0);
    EXPECT_EQ(State(popup).v[2], 0) << "never made visible";
    // our window has the focus again: shown
    xsession::focus(kiv_graphics_test_component_window(window));
    ASSERT_TRUE(xsession::run_until(
        [this] { return xsession::focus_window() == kiv_graphics_test_component_window(window); }));
    EXPECT_EQ(kiv_widgets_test_popup_show(popup, "shown"), 1);
    xsession::destroy_window(foreign);
}

TEST_F(PopupOnScreen, AnotherProgramsWindowOverTheBoxCoversIt)
{
    // a window of another program over the box's corner, the focus still ours
    const unsigned long cover = xsession::create_window(280, 260, 60, 40);
    ASSERT_NE(cover, 0u);
    xsession::focus(kiv_graphics_test_component_window(window));
    ASSERT_TRUE(xsession::run_until(
        [this] { return xsession::focus_window() == kiv_graphics_test_component_window(window); }));
    EXPECT_EQ(kiv_widgets_test_popup_show(popup, "hidden"), 0);
    xsession::destroy_window(cover);
    xsession::run_until([] { return false; }, 100);
    EXPECT_EQ(kiv_widgets_test_popup_show(popup, "shown"), 1);
}

TEST_F(PopupOnScreen, HoveringHoldsItPastItsTimeoutAndLeavingRestartsTheFullTimeout)
{
    ASSERT_EQ(kiv_widgets_test_popup_show(popup, "value 4"), 1);
    int bounds[4] = {};
    kiv_widgets_test_popup_bounds(popup, bounds);
    xsession::move_pointer(bounds[0] + bounds[2] / 2, bounds[1] + bounds[3] / 2);
    xsession::run_until([] { return false; }, 2000);
    EXPECT_TRUE(State(popup).alive()) << "held past 1500 ms while hovered";
    // leaving: the full 1500 ms again, counted from there
    xsession::move_pointer(20, 900);
    xsession::run_until([] { return false; }, 1200);
    EXPECT_TRUE(State(popup).alive()) << "still there 1200 ms after leaving";
    EXPECT_TRUE(xsession::run_until([this] { return !State(popup).alive(); }, 2000));
}
