// A box's inspector button on a real display, mouse events through the
// window's peer: moving over a box shows it at the box's left edge, a press
// there opens the box's modify menu (answered through the popup seam) and
// not the box, and a press further in still reaches the box.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_patcher.h>

#include "graphics/graphics_testing.h"
#include "patcherview/menus_testing.h"
#include "patcherview/patcherview_init.h"
#include "patcherview/patcherview_testing.h"
#include "onscreen_view.h"
#include "x11_session.h"

#include <string>
#include <vector>

using namespace dtest;

namespace {

struct Shown {
    int count = 0;
    std::vector<std::string> texts;
};

kiv_atom_long answer(const kiv_graphics_test_popup_item *items, int count, const kiv_rect *, void *arg)
{
    auto *s = static_cast<Shown *>(arg);
    s->count++;
    s->texts.clear();
    for (int i = 0; i < count; i++)
        s->texts.push_back(items[i].text);
    return 0;
}

class InspectorOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_TRUE(xsession::open());
        kiv_surface_test_set_fadetime(0);
        jmenu_init();
        kiv_boxmenu_test_install();
        if (!jcommand_lookup(S("ins_plain")))
            jcommand_new(S("ins_plain"), S("Plain Entry"), S("owner"), nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                         0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        kiv_atom entry;
        atom_setsym(&entry, S("ins_plain"));
        menu = jmenu_new(S("modifymenu"), S("modifymenu"), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0,
                         1, &entry);
        p = from_text(document_json({box_json("a", "+ 1", 100, 100)}, {}));
        ASSERT_NE(p, nullptr);
        view = onscreen::patcher_view(p);
        ASSERT_NE(view, nullptr);
        w = kiv_surface_window_new(view, 0, 0, 800, 600);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(onscreen::shown(w));
        settle();
        kiv_graphics_test_popup_answer(answer, &shown);
    }
    void TearDown() override
    {
        kiv_graphics_test_popup_answer(nullptr, nullptr);
        kiv_surface_window_free(w);
        if (view)
            freeobject(view);
        if (p)
            freeobject(p);
        if (menu)
            object_free(menu);
    }
    void settle()
    {
        kiv_surface_window_busy(w, 1);
        ASSERT_TRUE(xsession::run_until([this] { return kiv_surface_window_busy(w, 0) == 0; }));
    }
    void mouse(int what, double x, double y)
    {
        kiv_surface_window_mouse(w, what, x, y, 0);
        settle();
    }
    void *box() { return jpatcher_getboxbyid(p, S("a")); }
    bool button() { return kiv_boxmenu_test_view_inspector_shown(view, box(), nullptr, nullptr, nullptr, nullptr) == 1; }
    void *p = nullptr, *view = nullptr;
    kiv_jmenu *menu = nullptr;
    kiv_surface_window *w = nullptr;
    Shown shown;
};

TEST_F(InspectorOnScreen, APressOnTheButtonOpensTheModifyMenuAndAPressFurtherInReachesTheBox)
{
    mouse(3, 110, 111);
    ASSERT_TRUE(button()) << "shown over the box";
    // the button's middle: 5.4 units left of the box, at its middle height
    mouse(3, 94.6, 111);
    mouse(0, 94.6, 111);
    mouse(2, 94.6, 111);
    EXPECT_EQ(shown.count, 1);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"+", "Plain Entry"}));
    EXPECT_FALSE(button()) << "gone after its menu";
    EXPECT_TRUE(patcherview_isboxselected(view, box())) << "the menu's box is the selection";
    // the press 10 units in, where the mouse tests press, is the box's
    kiv_patcherview_test_select(view, 0, nullptr);
    ASSERT_FALSE(patcherview_isboxselected(view, box()));
    mouse(3, 600, 500);
    mouse(3, 110, 111);
    mouse(0, 110, 111);
    mouse(2, 110, 111);
    EXPECT_EQ(shown.count, 1) << "no menu";
    EXPECT_TRUE(patcherview_isboxselected(view, box()));
}

} // namespace
