// Displays on a real X server: the one screen the tests run on, and two
// screens side by side on a server of the test's own (+xinerama), read by a
// second run of this program on that server.
#include <gtest/gtest.h>

#include "../graphics/input_test_util.h"
#include "x11_session.h"

#include <cmath>
#include <cstdlib>

namespace {

void expect_rect(const kiv_rect &r, double x, double y, double w, double h, const char *what)
{
    EXPECT_EQ(r.x, x) << what;
    EXPECT_EQ(r.y, y) << what;
    EXPECT_EQ(r.width, w) << what;
    EXPECT_EQ(r.height, h) << what;
}

TEST(OnScreenDisplays, OneScreen)
{
    const double w = xsession::screen_width(), h = xsession::screen_height();
    ASSERT_GT(w, 0);
    EXPECT_EQ(jmonitor_getnumdisplays(), 1);
    kiv_rect r{};
    // no window manager: the work area is the whole area
    for (kiv_int32 work : {0, 1}) {
        jmonitor_getdisplayrect(work, 0, &r);
        expect_rect(r, 0, 0, w, h, "the display");
        jmonitor_getdisplayrect(work, 1, &r);
        expect_rect(r, 0, 0, 0, 0, "index 1");
        jmonitor_getdisplayrect(work, -1, &r);
        expect_rect(r, 0, 0, 0, 0, "index -1");
        jmonitor_getdisplayrect_foralldisplays(work, &r);
        expect_rect(r, 0, 0, w, h, "all");
        const kiv_pt far{5000, -5000};
        jmonitor_getdisplayrect_forpoint(work, &far, &r);
        expect_rect(r, 0, 0, w, h, "off the display");
    }
    EXPECT_EQ(jmonitor_getdisplayscalefactor(0), 1.0);
    EXPECT_EQ(jmonitor_getdisplayscalefactor(1), 1.0);
    const kiv_pt nan{std::nan(""), 1e300};
    EXPECT_EQ(jmonitor_getdisplayscalefactor_forpoint(&nan), 1.0);
}

// Run on the two-screen server only (the variable is set by TwoScreens).
// Xvfb lays every screen at (0, 0), and the toolkit leaves the whole area of
// a display it cannot place beside the others empty: the second is counted
// among the work areas only.
TEST(OnScreenDisplays, TwoScreensSeenFromTheServer)
{
    if (!std::getenv("KIV_TEST_TWO_SCREENS"))
        GTEST_SKIP() << "runs inside OnScreenDisplays.TwoScreens";
    ASSERT_EQ(jmonitor_getnumdisplays(), 2);
    kiv_rect r{};
    jmonitor_getdisplayrect(1, 0, &r);
    expect_rect(r, 0, 0, 800, 600, "the first's work area");
    jmonitor_getdisplayrect(1, 1, &r);
    expect_rect(r, 0, 0, 640, 480, "the second's work area");
    jmonitor_getdisplayrect(0, 0, &r);
    expect_rect(r, 0, 0, 800, 600, "the first's whole area");
    jmonitor_getdisplayrect(0, 1, &r);
    expect_rect(r, 0, 0, 0, 0, "no second whole area");
    for (kiv_int32 work : {0, 1}) {
        jmonitor_getdisplayrect(work, 2, &r);
        expect_rect(r, 0, 0, 0, 0, "index 2");
        jmonitor_getdisplayrect_foralldisplays(work, &r);
        expect_rect(r, 0, 0, 800, 600, "the union");
    }
    for (const kiv_pt pt : {kiv_pt{700, 590}, kiv_pt{5000, 5000}, kiv_pt{std::nan(""), 1e300}}) {
        jmonitor_getdisplayrect_forpoint(1, &pt, &r);
        expect_rect(r, 0, 0, 800, 600, "the first holds every point");
        EXPECT_EQ(jmonitor_getdisplayscalefactor_forpoint(&pt), 1.0);
    }
    EXPECT_EQ(jmonitor_getdisplayscalefactor(1), 1.0);
}

TEST(OnScreenDisplays, TwoScreens)
{
    xsession::OwnServer server({"-screen", "0", "800x600x24", "-screen", "1", "640x480x24", "+xinerama"});
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    EXPECT_EQ(xsession::run_self("OnScreenDisplays.TwoScreensSeenFromTheServer",
                                 {"DISPLAY=" + server.display(), "KIV_TEST_TWO_SCREENS=1"}),
              0);
}

} // namespace
