// A patcher toolbar on a real X server: an unpinned toolbar slides in while
// the pointer rests at its edge and out again when the pointer leaves.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmenu.h>

#include "patcherframe/toolbar_testing.h"
#include "patcherview/patcherview_init.h"
#include "ui/menus/interface.h"
#include "x11_session.h"

using namespace dtest;

namespace {

struct OnScreenToolbar : DocTest {};

} // namespace

TEST_F(OnScreenToolbar, TheToolbarRevealsOnHoverWhenUnpinned)
{
    ASSERT_TRUE(xsession::open());
    patcherview_classinit();
    jmenu_init();
    folder.write("tbreveal.json", R"({"interface":{
        "commands":[{"message":"tbr_lock","label":"Lock"},{"message":"tbr_new","label":"New"}],
        "toolbars":[{"id":"tbr_bar","commands":["tbr_lock","tbr_new"]}],
        "toolbargroups":[{"id":"patchereditor","toolbar":"tbr_bar","toptoolbar":"tbr_bar"}]}})");
    ASSERT_EQ(jmenu_interface_fromfile("tbreveal.json", folder.id), 0);
    void *p = kivtest::new_patcher();
    object_attr_setlong(p, S("bottomtoolbarpinned"), 2);
    kiv_atom a;
    atom_setobj(&a, p);
    void *v = object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    object_attr_setsym(v, S("toolbarid"), S("patchereditor"));
    kiv_ptoolbar_test *t = kiv_ptoolbar_test_new(v, 600, 400);
    ASSERT_EQ(kiv_ptoolbar_test_mode(t, 2), 2);
    const int x0 = 100, y0 = 100;
    kiv_ptoolbar_test_onscreen(t, x0, y0);
    int c[4] = {};
    kiv_ptoolbar_test_content(t, nullptr, c);
    const int bottom = c[1] + c[3], x = x0 + c[0] + c[2] / 2;
    kiv_ptoolbar_test_state s{};
    kiv_ptoolbar_test_get(t, 0, &s);
    ASSERT_EQ(s.shown, 0);
    EXPECT_EQ(s.bounds[1], bottom); // below the content's edge

    xsession::move_pointer(x, y0 + c[1] + 100);
    kiv_ptoolbar_test_run(100);
    xsession::move_pointer(x, y0 + bottom - 2); // the hot zone along the bottom edge
    EXPECT_TRUE(xsession::run_until(
        [&] {
            kiv_ptoolbar_test_run(20);
            kiv_ptoolbar_test_get(t, 0, &s);
            return s.shown == 1 && !s.animating && s.bounds[1] == bottom - 34;
        },
        5000));

    xsession::move_pointer(x, y0 + c[1] + 60); // away: hidden after 400 ms and the slide
    EXPECT_TRUE(xsession::run_until(
        [&] {
            kiv_ptoolbar_test_run(20);
            kiv_ptoolbar_test_get(t, 0, &s);
            return s.shown == 0 && !s.animating && s.bounds[1] == bottom;
        },
        5000));
    kiv_ptoolbar_test_get(t, 1, &s);
    EXPECT_EQ(s.shown, 1); // the pinned top toolbar stays
    kiv_ptoolbar_test_free(t);
    freeobject(v);
    freeobject(p);
}
