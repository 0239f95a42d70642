// The completion window on a real display: on the desktop under the box,
// taken off it when the window holding the box moves, and the size the
// user gives it kept for the next window of the process.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_receiver.h>
#include <kiv/kiv_sysmem.h>

#include "patcherview/completion_testing.h"
#include "x11_session.h"

#include <string>

using namespace dtest;

namespace {

struct CompletionScreen : DocTest {
    void *p = nullptr;
    kiv_completion_test *t = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        ASSERT_TRUE(xsession::open());
        static bool names = [] {
            for (const char *n : {"zsalpha", "zsbeta", "zsgamma", "zsdelta", "zseps", "zszeta", "zseta"})
                nametab_add(S(n), S(n), S(n), nullptr);
            return true;
        }();
        (void)names;
        kiv_completion_test_reset();
        p = from_text(document_json({box_json("obj-1", "", 40, 40)}, {}));
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        kiv_completion_test_free(t);
        if (p)
            freeobject(p);
        kiv_completion_test_reset();
    }
    // A new edit of the box in a window on the desktop, "zs" typed.
    void edit_and_type()
    {
        kiv_completion_test_free(t);
        t = kiv_completion_test_new(jpatcher_getboxbyid(p, S("obj-1")), 40, 40, 60, 22, 3);
        ASSERT_EQ(kiv_completion_test_window_on_desktop(t), 1);
        kiv_completion_test_type(t, "zs");
        ASSERT_EQ(kiv_completion_test_showing(t), 1);
        ASSERT_EQ(kiv_completion_test_on_desktop(t), 1);
        const unsigned long native = kiv_completion_test_native(t);
        ASSERT_TRUE(xsession::run_until([&] { return xsession::viewable(native); }));
    }
};

} // namespace

TEST_F(CompletionScreen, MovingTheWindowHidesTheList)
{
    edit_and_type();
    int x = 0, y = 0, w = 0, h = 0, ex = 0, ey = 0, ew = 0, eh = 0;
    kiv_completion_test_bounds(t, &x, &y, &w, &h);
    kiv_completion_test_editor_bounds(t, &ex, &ey, &ew, &eh);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey + eh + 3);
    const unsigned long native = kiv_completion_test_native(t);
    kiv_completion_test_move_window(t, 260, 180);
    EXPECT_TRUE(xsession::run_until([&] { return kiv_completion_test_showing(t) == 0; }));
    EXPECT_EQ(kiv_completion_test_on_desktop(t), 0);
    EXPECT_TRUE(xsession::run_until([&] { return !xsession::viewable(native); }));
}

TEST_F(CompletionScreen, TheListKeepsTheUserSizeForLaterWindows)
{
    edit_and_type();
    kiv_completion_test_type(t, "a"); // placed and sized again on the desktop
    int rw = -1, rh = -1;
    kiv_completion_test_remembered(&rw, &rh);
    EXPECT_EQ(rw, 0); // its own sizing is no user's size
    EXPECT_EQ(rh, 0);
    kiv_completion_test_user_size(t, 420, 310);
    kiv_completion_test_remembered(&rw, &rh);
    EXPECT_EQ(rw, 420);
    EXPECT_EQ(rh, 310);
    // the next edit's window, in a new window, takes that size
    edit_and_type();
    int x = 0, y = 0, w = 0, h = 0;
    kiv_completion_test_bounds(t, &x, &y, &w, &h);
    EXPECT_EQ(w, 420);
    EXPECT_EQ(h, 310);
}

TEST_F(CompletionScreen, TheListTakesNeitherTheKeysNorTheFocus)
{
    edit_and_type();
    const unsigned long native = kiv_completion_test_native(t);
    xsession::run_until([] { return false; }, 300);
    EXPECT_NE(xsession::focus_window(), native);
    kiv_completion_test_type(t, "a"); // placed and shown again
    xsession::run_until([] { return false; }, 300);
    EXPECT_NE(xsession::focus_window(), native);
    EXPECT_EQ(kiv_completion_test_showing(t), 1);
}
