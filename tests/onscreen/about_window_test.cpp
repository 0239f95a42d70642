// The About box on a real display: two "about" show one window "About Kiv 8"
// at the display's centre; closed and asked again, a new one comes.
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

} // namespace
