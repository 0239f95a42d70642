// The About box on a real display: two "about" show one window "About Kiv 8"
// at the display's centre; closed and asked again, a new one comes; a click
// on its button puts the support information on the clipboard.
#include <gtest/gtest.h>

#include "kiv_test_env.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_geometry.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

#include "app/about/about.h"
#include "patcher/clipboard_seams.h"
#include "patcherview/patcherview_init.h"
#include "ui/windows/jwind.h"
#include "x11_session.h"

#include <cstdlib>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void about()
{
    kiv_atom rv;
    object_method_typed(S("kiv")->thing, S("about"), 0, nullptr, &rv);
}

std::vector<unsigned long> about_windows()
{
    return xsession::windows_titled("About Kiv 8");
}

TEST(OnScreenAbout, TwoAboutsShowOneCentredWindowAndAClosedOneIsMadeAgain)
{
    ASSERT_TRUE(xsession::open()); // before the toolkit connects
    kivtest::ensure_kernel();
    patcherview_classinit();
    jwind_setdisablequitonlastwindowclosed(1);
    about();
    about();
    ASSERT_TRUE(xsession::run_until([] { return !about_windows().empty(); }));
    xsession::run_until([] { return false; }, 300);
    ASSERT_EQ(about_windows().size(), 1u) << "two asks, one window";
    void *patcher = about_test_patcher();
    ASSERT_NE(patcher, nullptr);
    const uint64_t serial = object_serial(patcher);
    // the window's middle is the display's middle
    const unsigned long xid = about_windows()[0];
    int x = 0, y = 0, w = 0, h = 0, unused = 0;
    ASSERT_TRUE(xsession::screen_origin(xid, x, y));
    ASSERT_TRUE(xsession::geometry(xid, unused, unused, w, h));
    EXPECT_NEAR(x + w / 2.0, xsession::screen_width() / 2.0, 20) << x << " " << w;
    EXPECT_NEAR(y + h / 2.0, xsession::screen_height() / 2.0, 40) << y << " " << h;
    // closed: the patcher goes; asked again, a new window
    xsession::ask_to_close(xid);
    ASSERT_TRUE(xsession::run_until([] { return about_windows().empty(); }));
    EXPECT_FALSE(object_islive(patcher, serial));
    EXPECT_EQ(about_test_patcher(), nullptr);
    about();
    ASSERT_TRUE(xsession::run_until([] { return about_windows().size() == 1; }));
    ASSERT_NE(about_test_patcher(), nullptr);
    EXPECT_NE(object_serial(about_test_patcher()), serial);
    xsession::ask_to_close(about_windows()[0]);
    ASSERT_TRUE(xsession::run_until([] { return about_windows().empty(); }));
}

TEST(OnScreenAbout, TheButtonPutsTheSupportInformationOnTheClipboard)
{
    ASSERT_TRUE(xsession::open()); // before the toolkit connects
    kivtest::ensure_kernel();
    patcherview_classinit();
    jwind_setdisablequitonlastwindowclosed(1);
    about();
    ASSERT_TRUE(xsession::run_until([] { return about_windows().size() == 1; }));
    xsession::run_until([] { return false; }, 300);
    void *view = jpatcher_get_firstview(about_test_patcher());
    ASSERT_NE(view, nullptr);
    // the middle of the button (240, 0, 227 x 20), in front of the picture
    kiv_int32 sx = 0, sy = 0;
    ASSERT_EQ(patcherview_canvas_to_screen(view, 350, 10, &sx, &sy), 0);
    const uint64_t writes = clipboard_writecount_seam();
    xsession::move_pointer(sx, sy);
    xsession::press(1);
    xsession::release(1);
    EXPECT_TRUE(xsession::run_until([&] { return clipboard_writecount_seam() > writes; }, 3000));
    std::string text;
    ASSERT_TRUE(clipboard_fetch_seam(text));
    EXPECT_NE(text.find("\"version\""), std::string::npos) << text.substr(0, 200);
    xsession::ask_to_close(about_windows()[0]);
    ASSERT_TRUE(xsession::run_until([] { return about_windows().empty(); }));
}

} // namespace
