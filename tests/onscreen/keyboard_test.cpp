// Caps lock on a real display: locked and unlocked by the test, it shows in
// the modifiers after the next input event, not before.
#include <gtest/gtest.h>

#include "../graphics/input_test_util.h"
#include "x11_session.h"

namespace {

using inputtest::make_owner;
using inputtest::Owner;

struct CapsLock : ::testing::Test {
    Owner *owner = nullptr;
    kiv_jdesktopui *w = nullptr;
    int x = 300;

    void SetUp() override
    {
        owner = make_owner();
        const kiv_rect r{300, 300, 200, 100};
        w = jdesktopui_new(owner, 0, &r);
        jdesktopui_setvisible(w, 1);
        ASSERT_TRUE(xsession::run_until([&] { return xsession::viewable(inputtest::state_of(w).nativewindow); }));
        xsession::set_capslock(false);
        xsession::move_pointer(10, 10);
    }
    void TearDown() override
    {
        xsession::set_capslock(false);
        jdesktopui_destroy(w);
        object_free(owner);
    }
    // Moves the pointer within the window and waits for the owner to hear of
    // it; the modifiers it came with.
    kiv_int32 move()
    {
        const size_t before = inputtest::events_of(owner, "mousemove").size();
        xsession::move_pointer(x += 5, 350);
        EXPECT_TRUE(xsession::run_until([&] { return inputtest::events_of(owner, "mousemove").size() > before; }));
        const auto moves = inputtest::events_of(owner, "mousemove");
        return moves.empty() ? -1 : moves.back().modifiers;
    }
};

TEST_F(CapsLock, FollowsInputEvents)
{
    EXPECT_EQ(move() & KIV_MOD_CAPSLOCK, 0);
    EXPECT_EQ(jkeyboard_getcurrentmodifiers() & KIV_MOD_CAPSLOCK, 0);

    xsession::set_capslock(true);
    // no event since: the modifiers are still the last event's
    EXPECT_EQ(jkeyboard_getcurrentmodifiers() & KIV_MOD_CAPSLOCK, 0);
    EXPECT_EQ(move() & KIV_MOD_CAPSLOCK, KIV_MOD_CAPSLOCK);
    EXPECT_EQ(jkeyboard_getcurrentmodifiers(), KIV_MOD_CAPSLOCK);

    xsession::set_capslock(false);
    EXPECT_EQ(jkeyboard_getcurrentmodifiers(), KIV_MOD_CAPSLOCK);
    EXPECT_EQ(move() & KIV_MOD_CAPSLOCK, 0);
    EXPECT_EQ(jkeyboard_getcurrentmodifiers(), 0);
}

} // namespace
