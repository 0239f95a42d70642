// The patcher frame as a window on a real X server: opening the drawer next
// to the screen's right edge narrows it or takes its room from the content.
#include <gtest/gtest.h>

#include <kiv/kiv_jmouse.h>

#include "kiv_test_env.h"
#include "patcherframe/frame_testing.h"
#include "x11_session.h"

TEST(OnScreenFrame, OpeningTheDrawerNextToTheScreenEdgeNarrowsIt)
{
    kivtest::ensure_kernel();
    const int sw = int(xsession::screen_width());
    ASSERT_GT(sw, 0);
    struct Case {
        const char *name;
        int room;        // from the window's right edge to the screen's
        int frameW, drawerW;
    };
    // 10 units stay free at the edge; a drawer under 280 is not made
    const Case cases[] = {
        {"300 units narrow a drawer of 400 to 290", 300, 893, 290},
        {"250 units: the window keeps its width", 250, 600, 400},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kiv_frame_test *t = kiv_frame_test_new(nullptr, 600, 400, 0);
        kiv_frame_test_onscreen(t, sw - 600 - c.room, 100);
        kiv_frame_test_drawer(t, 1, 400);
        kiv_frame_test_run(600); // the 200 ms slide
        int wh[2], w = 0;
        kiv_frame_test_bounds(t, wh, nullptr);
        EXPECT_EQ(kiv_frame_test_drawer_state(t, &w, nullptr), 1);
        EXPECT_EQ(wh[0], c.frameW);
        EXPECT_EQ(w, c.drawerW);
        kiv_frame_test_free(t);
    }
}
