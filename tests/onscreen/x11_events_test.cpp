// Input that a round trip on the toolkit's connection reads ahead into
// Xlib's queue is handed on by the next pass of the loop, not left waiting
// for more input.
#include <gtest/gtest.h>

#include "../graphics/input_test_util.h"
#include "platform/x11_events.h"
#include "x11_session.h"

#include <kiv/kiv_sched.h>
#include <kiv/kiv_jmouse.h>

#include <functional>

#include <X11/keysym.h>

#include <unistd.h>

namespace {

TEST(OnScreenEvents, InputReadAheadByARoundTripIsHandedOnAtOnce)
{
    void *c = kiv_graphics_test_component_new(100, 100, 200, 150, 1);
    ASSERT_TRUE(xsession::run_until([&] { return xsession::viewable(kiv_graphics_test_component_window(c)); }));
    xsession::focus(kiv_graphics_test_component_window(c));
    xsession::move_pointer(150, 150);
    xsession::run_until([] { return false; }, 200);
    const struct {
        const char *what;
        std::function<void()> input;
    } cases[] = {
        {"pointer motion",
         [] {
             for (int i = 0; i < 3; i++)
                 xsession::move_pointer(160 + i, 150 + i);
         }},
        {"a key pressed and released",
         [] {
             xsession::key(XK_Shift_L, true);
             xsession::key(XK_Shift_L, false);
         }},
    };
    for (const auto &k : cases) {
        // the input reaches the program's connection; a pointer query then
        // reads it into the queue with its reply
        k.input();
        usleep(50000);
        kiv_int32 x = 0, y = 0;
        jmouse_getposition_global(&x, &y);
        EXPECT_GT(kiv::plat::x11_queued_events(), 0) << k.what << ": nothing was read ahead";
        // one short run of the loop, with no more input meanwhile
        mainthread_toolkit_run(100);
        EXPECT_EQ(kiv::plat::x11_queued_events(), 0) << k.what << ": the events still wait";
    }
    kiv_graphics_test_component_free(c);
}

} // namespace
