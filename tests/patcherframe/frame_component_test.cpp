// The frame component: the drawer opening beside the screen's edge, the
// divider's drag closing or keeping it, the bars' slides, the click screen,
// the window's peer states, and the favourite-save bar the frame owns.
#include <gtest/gtest.h>

#include <vector>

#include "kiv_test_env.h"
#include "patcherframe/frame_testing.h"

namespace {

// Needs only the kernel. Each test builds its own frame through the kiv_frame_test functions and
// has to free it.
struct Frame : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

} // namespace

TEST_F(Frame, ADrawerNextToTheScreenEdgeIsNarrowedAndTheWindowGrows)
{
    struct Case {
        const char *name;
        // The room is screenRight less the frame's right edge at 600. For 900 that is 300, and 10
        // kept free leaves a drawer of 290.
        int screenRight, drawer;
        // Expected widths with the drawer open. A window that grows adds the drawer and a divider
        // of 3: 600 + 290 + 3 = 893. At 850 only 240 would be left, so the window stays at 600 and
        // the drawer keeps its full 400.
        int frameW, drawerW;
    };
    // the frame is 0..600 on the screen; 10 units are kept free at the edge
    const Case cases[] = {
        {"room enough", 1280, 400, 1003, 400},
        {"300 units of room give 290", 900, 400, 893, 290},
        {"250 units: the window keeps its width", 850, 400, 600, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kiv_frame_test *t = kiv_frame_test_new(nullptr, 600, 400, c.screenRight);
        kiv_frame_test_drawer(t, 1, c.drawer);
        int wh[2], w = 0, saved = 0;
        kiv_frame_test_bounds(t, wh, nullptr);
        EXPECT_EQ(kiv_frame_test_drawer_state(t, &w, &saved), 1);
        EXPECT_EQ(wh[0], c.frameW);
        EXPECT_EQ(w, c.drawerW);
        // Closing has to take back exactly what opening added, also for a narrowed drawer: 893 -
        // 290 - 3 = 600.
        kiv_frame_test_drawer(t, 0, 0);
        kiv_frame_test_bounds(t, wh, nullptr);
        EXPECT_EQ(kiv_frame_test_drawer_state(t, nullptr, nullptr), 0);
        EXPECT_EQ(wh[0], 600);
        kiv_frame_test_free(t);
    }
}

TEST_F(Frame, ADividerDragEndingUnder50ClosesTheDrawerAndAt50StoresTheWidth)
{
    // A screen of 1280 leaves 680 beside the frame, so the drawer of 200 is not narrowed and the
    // drag sums start from exactly 200.
    kiv_frame_test *t = kiv_frame_test_new(nullptr, 600, 400, 1280);
    kiv_frame_test_drawer(t, 1, 200);
    kiv_frame_test_divider_drag(t, 151); // 200 - 151 = 49
    EXPECT_EQ(kiv_frame_test_drawer_state(t, nullptr, nullptr), 0);

    // The drag before closed the drawer, so it is opened again at 200 to give the second drag the
    // same start.
    kiv_frame_test_drawer(t, 1, 200);
    int w = 0, saved = 0;
    kiv_frame_test_divider_drag(t, 150); // 50
    EXPECT_EQ(kiv_frame_test_drawer_state(t, &w, &saved), 1);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(saved, 50);

    // This drag starts from the 50 just stored: 50 - 400 is clamped to 0, which is under 50 and so
    // closes the drawer.
    kiv_frame_test_divider_drag(t, 400); // past the drawer's width: 0, never negative
    EXPECT_EQ(kiv_frame_test_drawer_state(t, &w, nullptr), 0);
    EXPECT_EQ(w, 0);
    kiv_frame_test_free(t);
}

TEST_F(Frame, TheFindBarSlidesOver150MsAndTheMessageBarOver250)
{
    struct Case {
        int find, ms, height;
    };
    for (const Case c : {Case{1, 150, 28}, Case{0, 250, 24}}) {
        SCOPED_TRACE(c.find ? "find bar" : "message bar");
        kiv_frame_test *t = kiv_frame_test_new(nullptr, 600, 400, 1280);
        int ms = 0, animating = 0, yShown = 0, yHidden = 0;
        // Returns the y the bar ends at along with the duration, so the two end positions can be
        // compared without waiting for the animation.
        kiv_frame_test_slide(t, c.find, 1, &ms, &animating, &yShown);
        EXPECT_EQ(ms, c.ms);
        EXPECT_EQ(animating, 1);
        kiv_frame_test_slide(t, c.find, 0, &ms, &animating, &yHidden);
        EXPECT_EQ(animating, 1);
        EXPECT_EQ(yShown - yHidden, c.height); // hidden, it sits its own height up, covered
        kiv_frame_test_free(t);
    }
}

TEST_F(Frame, AClickScreenTakesTheClicksOverItsAreaReplacesTheLastAndFollowsAResize)
{
    kiv_frame_test *t = kiv_frame_test_new(nullptr, 600, 400, 1280);
    // Sizes run bottom, top, left, right, while the flags passed to the click screen below run
    // top, left, bottom, right.
    const int sizes[4] = {30, 40, 50, 60};
    kiv_frame_test_toolbars(t, sizes);
    // A null caller places nothing and only asks about the screen in place, as the last call of
    // this test does too.
    EXPECT_EQ(kiv_frame_test_clickscreen(t, nullptr, nullptr, nullptr, nullptr, nullptr), 0) << "none at first";
    int caller = 0, b[4], reached = 0, gone = 0;
    // Only top and left stay uncovered: the area starts at 50, 40 and measures 600 - 50 by 400 -
    // 40. The right and bottom toolbars are covered.
    const int top_left[4] = {1, 1, 0, 0};
    ASSERT_EQ(kiv_frame_test_clickscreen(t, &caller, top_left, b, &reached, &gone), 1);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{50, 40, 550, 360}));
    EXPECT_EQ(reached, 1);
    // With no flag set the screen covers the whole frame, toolbars included; no bar is shown that
    // would push its top down.
    const int none[4] = {0, 0, 0, 0};
    ASSERT_EQ(kiv_frame_test_clickscreen(t, &caller, none, b, &reached, &gone), 1);
    EXPECT_EQ(gone, 1) << "the old screen is deleted";
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{0, 0, 600, 400}));
    int wh[2];
    kiv_frame_test_bounds(t, wh, nullptr);
    // Resizes to 700 x 300. The screen kept its flags, so it must fill the new size without being
    // placed again by its caller.
    kiv_frame_test_resizes(t, (const int[]){700}, 1, 300, 0);
    ASSERT_EQ(kiv_frame_test_clickscreen(t, nullptr, nullptr, b, nullptr, nullptr), 1);
    EXPECT_EQ(std::vector<int>(b, b + 4), (std::vector<int>{0, 0, 700, 300})) << "placed again after a resize";
    kiv_frame_test_free(t);
}

TEST_F(Frame, TheWindowsPeerStatesDecideWhoGivesTheDrawerItsRoom)
{
    struct Case {
        const char *name;
        int fullscreen, maximised;
        // The drawer gets 300 in both cases. Where the window stays at 600, the content is left
        // with 600 - 300 - 3 = 297.
        int frameW;
    };
    // a frame of 600 with room enough on the screen for a drawer of 300 (+3)
    const Case cases[] = {
        {"neither: the window grows", 0, 0, 903},
        {"full screen: the window keeps its width, the content gives the room", 1, 0, 600},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kiv_frame_test *t = kiv_frame_test_new(nullptr, 600, 400, 1280);
        // The states have to be set before the drawer opens, because the opening decides whether
        // the window grows.
        kiv_frame_test_peerstates(t, c.fullscreen, c.maximised);
        kiv_frame_test_drawer(t, 1, 300);
        int wh[2], w = 0;
        kiv_frame_test_bounds(t, wh, nullptr);
        EXPECT_EQ(kiv_frame_test_drawer_state(t, &w, nullptr), 1);
        EXPECT_EQ(wh[0], c.frameW);
        EXPECT_EQ(w, 300);
        kiv_frame_test_free(t);
    }
}

TEST_F(Frame, TheFrameOwnsAHiddenFavouriteSaveBarThatStaysInsideItWhenTheDrawerOpens)
{
    kiv_frame_test *t = kiv_frame_test_new(nullptr, 600, 400, 1280);
    // Starts at -1 so that a 0 can only have been written by the call.
    int shown = -1;
    ASSERT_EQ(kiv_frame_test_favoritesave(t, &shown), 1);
    EXPECT_EQ(shown, 0);
    // Opening the drawer widens the frame and lays it out again; the bar has to remain the frame's
    // and stay hidden through that.
    kiv_frame_test_drawer(t, 1, 300);
    EXPECT_EQ(kiv_frame_test_favoritesave(t, &shown), 1);
    EXPECT_EQ(shown, 0);
    kiv_frame_test_free(t); // (AddressSanitizer: deleted with the frame)
}
