// The popup holder on a real display: with dismiss active a click outside
// it, on a window of ours, hides it and reports "visible" 0 to its owner;
// without, the click leaves it shown.
#include <gtest/gtest.h>

#include "../graphics/popup_test_util.h"
#include "kiv_test_env.h"
#include "x11_session.h"

namespace {

using popuptest::State;

struct PopupHolderOnScreen : ::testing::TestWithParam<int> {};

} // namespace

TEST_P(PopupHolderOnScreen, AClickOutsideHidesItOnlyWithDismissActive)
{
    kivtest::ensure_kernel();
    ASSERT_TRUE(xsession::open());
    const int dismiss = GetParam();
    // the patcher window the click lands on
    void *window = kiv_graphics_test_component_new(20, 20, 200, 200, 1);
    ASSERT_TRUE(xsession::run_until([window] { return xsession::viewable(kiv_graphics_test_component_window(window)); }));
    popuptest::Owner *owner = popuptest::make_owner(0, 0, 200, 100);
    kiv_popup_test_holder *h = kiv_popup_test_holder_new(owner);
    const kiv_rect r{300, 300, 200, 100};
    kiv_popup_test_holder_setrect(h, &r);
    kiv_popup_test_holder_show(h, dismiss);
    ASSERT_TRUE(xsession::run_until([h] { return xsession::viewable(State(h).window()); }));
    const State shown(h);
    EXPECT_TRUE(shown.ondesktop());
    EXPECT_EQ(shown.modal(), dismiss != 0);

    xsession::move_pointer(60, 60);
    xsession::run_until([] { return false; }, 150);
    xsession::press(1);
    xsession::run_until([] { return false; }, 100);
    xsession::release(1);
    xsession::run_until([] { return false; }, 300);
    const State after(h);
    if (dismiss) {
        EXPECT_FALSE(after.visible());
        EXPECT_FALSE(after.ondesktop());
        EXPECT_FALSE(after.modal());
        EXPECT_EQ(owner->visible, 0);
        EXPECT_EQ(owner->visibleReports, 1);
    } else {
        EXPECT_TRUE(after.visible());
        EXPECT_EQ(owner->visibleReports, 0);
        kiv_popup_test_holder_hide(h);
    }
    kiv_popup_test_holder_free(h);
    object_free(owner);
    kiv_graphics_test_component_free(window);
}

INSTANTIATE_TEST_SUITE_P(Dismiss, PopupHolderOnScreen, ::testing::Values(0, 1));
