// Desktop windows on a real display: on the desktop as temporary windows
// that take no keys, fading with the real timer, kept on top, moved, and
// taking the server's pointer, button and wheel input for their owner.
#include <gtest/gtest.h>

#include "../graphics/input_test_util.h"
#include "x11_session.h"

#include <kiv/kiv_sched.h>


namespace {

using inputtest::events_of;
using inputtest::make_owner;
using inputtest::Owner;
using inputtest::OwnerKind;
using inputtest::state_of;

// the toolkit's window style flags: a temporary window (2) that ignores key presses (1024)
constexpr int kWindowStyle = 2 | 1024;

struct OnScreenWindow : ::testing::Test {
    Owner *owner = nullptr;
    kiv_jdesktopui *w = nullptr;

    void make(OwnerKind kind = OwnerKind::Plain)
    {
        owner = make_owner(kind);
        const kiv_rect r{200, 150, 120, 80};
        w = jdesktopui_new(owner, 0, &r);
        owner->window = w;
    }
    void TearDown() override
    {
        if (owner && owner->window)
            jdesktopui_destroy(owner->window);
        if (owner)
            object_free(owner);
        xsession::move_pointer(5, 5);
    }
    // Shows the window and waits for the server to map it.
    void show()
    {
        jdesktopui_setvisible(w, 1);
        ASSERT_TRUE(xsession::run_until([&] { return xsession::viewable(state_of(w).nativewindow); }));
    }
    size_t count(const char *what) { return events_of(owner, what).size(); }
    bool wait_for(const char *what, size_t n = 1)
    {
        return xsession::run_until([&] { return count(what) >= n; });
    }
};

// Xlib's own handler ends the program on the first refused request; the
// toolkit makes such requests on a bare server (always-on-top below).
TEST(OnScreenErrors, ARefusedRequestLeavesTheProgramRunning)
{
    xsession::refused_request();
    SUCCEED();
}

TEST_F(OnScreenWindow, ShownOnTheDesktop)
{
    make();
    auto s = state_of(w);
    EXPECT_TRUE(s.ondesktop);
    EXPECT_FALSE(s.visible);
    EXPECT_EQ(s.styleflags & kWindowStyle, kWindowStyle);
    jdesktopui_setvisible(w, 1);
    EXPECT_TRUE(state_of(w).visible);
    EXPECT_TRUE(xsession::run_until([&] { return owner->paints > 0; }));
    EXPECT_TRUE(owner->contextInPaint);

    jdesktopui_setalwaysontop(w, 1);
    s = state_of(w);
    EXPECT_TRUE(s.alwaysontop);
    EXPECT_TRUE(s.ondesktop);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(s.styleflags & kWindowStyle, kWindowStyle);

    const kiv_pt to{400.4, 300.6};
    jdesktopui_setposition(w, &to);
    kiv_rect r{};
    jdesktopui_getrect(w, &r);
    EXPECT_EQ(r.x, 400);
    EXPECT_EQ(r.y, 301);
    EXPECT_EQ(r.width, 120);
    EXPECT_EQ(r.height, 80);
}

TEST_F(OnScreenWindow, FadesWithTheRealTimer)
{
    make();
    jdesktopui_setfadetimes(w, 150, 100);
    jdesktopui_setvisible(w, 1);
    EXPECT_TRUE(state_of(w).visible);
    EXPECT_TRUE(state_of(w).fading);
    EXPECT_TRUE(xsession::run_until([&] { return !state_of(w).fading; }));
    EXPECT_EQ(state_of(w).opacity, 1.0f);
    EXPECT_TRUE(state_of(w).visible);
    const int paints = owner->paints;
    EXPECT_GT(paints, 0);

    jdesktopui_setvisible(w, 0);
    EXPECT_TRUE(xsession::run_until([&] { return !state_of(w).fading; }));
    EXPECT_EQ(state_of(w).opacity, 0.0f);
    EXPECT_FALSE(state_of(w).visible);
}

TEST_F(OnScreenWindow, PointerButtonsAndWheelReachTheOwner)
{
    make();
    show();
    xsession::move_pointer(100, 100);
    xsession::move_pointer(230, 170);
    ASSERT_TRUE(wait_for("mousemove"));
    EXPECT_GE(count("mouseenter"), 1u);
    const auto move = events_of(owner, "mousemove").back();
    EXPECT_EQ(move.x, 30);
    EXPECT_EQ(move.y, 20);

    xsession::press(1);
    ASSERT_TRUE(wait_for("mousedown"));
    EXPECT_EQ(events_of(owner, "mousedown").back().modifiers & ~KIV_MOD_CAPSLOCK, KIV_MOD_LEFTBUTTON);
    xsession::move_pointer(240, 175);
    ASSERT_TRUE(wait_for("mousedrag"));
    EXPECT_EQ(events_of(owner, "mousedrag").back().x, 40);
    xsession::release(1);
    ASSERT_TRUE(wait_for("mouseup"));

    xsession::press(3);
    ASSERT_TRUE(wait_for("mousedown", 2));
    EXPECT_EQ(events_of(owner, "mousedown").back().modifiers & ~KIV_MOD_CAPSLOCK,
              KIV_MOD_RIGHTBUTTON | KIV_MOD_POPUP);
    xsession::release(3);
    ASSERT_TRUE(wait_for("mouseup", 2));

    xsession::press(4); // the wheel turned up
    xsession::release(4);
    ASSERT_TRUE(wait_for("mousewheel"));
    EXPECT_GT(events_of(owner, "mousewheel").back().dy, 0);

    xsession::move_pointer(600, 600);
    EXPECT_TRUE(wait_for("mouseleave"));
}

TEST_F(OnScreenWindow, HitTestDecidesWhichPointsAreTheWindows)
{
    make(OwnerKind::HitTesting);
    owner->hitLeft = 60; // the left half is not the window's
    show();
    xsession::move_pointer(210, 170);
    xsession::press(1);
    xsession::release(1);
    EXPECT_TRUE(xsession::run_until([&] { return count("hittest") > 0; }));
    xsession::move_pointer(290, 170);
    xsession::press(1);
    xsession::release(1);
    ASSERT_TRUE(wait_for("mouseup"));
    ASSERT_EQ(count("mousedown"), 1u);
    EXPECT_EQ(events_of(owner, "mousedown").front().x, 90);
}

TEST_F(OnScreenWindow, OwnerDestroysItInMouseUp)
{
    make();
    owner->destroyOnMouseUp = true;
    show();
    xsession::move_pointer(230, 170);
    ASSERT_TRUE(wait_for("mousemove"));
    xsession::press(1);
    xsession::release(1);
    ASSERT_TRUE(xsession::run_until([&] { return owner->window == nullptr; }));
    // the loop runs on with the window gone
    xsession::move_pointer(240, 180);
    mainthread_toolkit_run(50);
    EXPECT_EQ(count("mouseup"), 1u);
}

} // namespace
