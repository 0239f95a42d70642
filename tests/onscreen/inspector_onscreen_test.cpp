// A box's menus on a real display, mouse events through the window's peer
// and the menus answered through the popup seam: moving over a box shows its
// inspector button at the box's left edge, a press there opens the box's
// modify menu and not the box, a press further in still reaches the box, and
// an inlet pressed with the right button opens the inlet menu above the box.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sysmem.h>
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
    kiv_rect area{};
};

// The view's answer to the inlet command's query: two entries.
void *inlet_query(void *, kiv_symbol *, void *, kiv_atom_long *count, kiv_symbol ***texts, void **, void **,
                  void **, char *keep)
{
    *count = 2;
    *keep = 0;
    *texts = static_cast<kiv_symbol **>(sysmem_newptr(2 * sizeof(kiv_symbol *)));
    (*texts)[0] = S("Hot");
    (*texts)[1] = S("Cold");
    return nullptr;
}

kiv_pt pin_centre(void *b, long i)
{
    kiv_rect r{}, pin{};
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(b), i, &pin, nullptr, 0);
    object_attr_get_rect(b, S("patching_rect"), &r);
    return {r.x + pin.x + pin.width / 2, r.y + pin.y + pin.height / 2};
}

kiv_atom_long answer(const kiv_graphics_test_popup_item *items, int count, const kiv_rect *area, void *arg)
{
    auto *s = static_cast<Shown *>(arg);
    s->count++;
    s->area = *area;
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
        if (!jcommand_lookup(S("ins_inlet")))
            jcommand_new(S("ins_inlet"), S("Inlet"), S("owner"), nullptr, S("ins_inletquery"), nullptr, nullptr,
                         nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
        atom_setsym(&entry, S("ins_inlet"));
        inletmenu = jmenu_new(S("boxinletmenu"), S("boxinletmenu"), nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, 0, 0, 1, &entry);
        p = from_text(document_json({box_json("a", "+ 1", 100, 100)}, {}));
        ASSERT_NE(p, nullptr);
        view = onscreen::patcher_view(p);
        ASSERT_NE(view, nullptr);
        if (!zgetfn(view, S("ins_inletquery")))
            class_addmethod(object_class(view), reinterpret_cast<kiv_method>(inlet_query), "ins_inletquery",
                            KIV_A_CANT, 0);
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
        if (inletmenu)
            object_free(inletmenu);
    }
    void settle()
    {
        kiv_surface_window_busy(w, 1);
        ASSERT_TRUE(xsession::run_until([this] { return kiv_surface_window_busy(w, 0) == 0; }));
    }
    void mouse(int what, double x, double y, int mods = 0)
    {
        kiv_surface_window_mouse(w, what, x, y, mods);
        settle();
    }
    void *box() { return jpatcher_getboxbyid(p, S("a")); }
    bool button() { return kiv_boxmenu_test_view_inspector_shown(view, box(), nullptr, nullptr, nullptr, nullptr) == 1; }
    void *p = nullptr, *view = nullptr;
    kiv_jmenu *menu = nullptr, *inletmenu = nullptr;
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
    // at the middle of the left edge of the box component (the box and its
    // margin of 7 units)
    kiv_int32 sx = 0, sy = 0;
    ASSERT_EQ(patcherview_canvas_to_screen(view, 100 - 7, 100 - 7 + (22 + 14) / 2.0, &sx, &sy), 0);
    EXPECT_NEAR(shown.area.x, sx, 1.0);
    EXPECT_NEAR(shown.area.y, sy, 1.0);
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

TEST_F(InspectorOnScreen, AnInletPressedWithTheRightButtonOpensTheInletMenuAboveTheBox)
{
    const kiv_pt at = pin_centre(box(), 0);
    mouse(3, at.x, at.y);
    mouse(0, at.x, at.y, KIV_MOD_RIGHTBUTTON);
    mouse(2, at.x, at.y, KIV_MOD_RIGHTBUTTON);
    ASSERT_EQ(shown.count, 1);
    EXPECT_EQ(shown.texts, (std::vector<std::string>{"+", "Inlet", "Hot", "Cold"}));
    kiv_int32 sx = 0, sy = 0;
    kiv_rect r{};
    object_attr_get_rect(box(), S("patching_rect"), &r);
    ASSERT_EQ(patcherview_canvas_to_screen(view, r.x, r.y, &sx, &sy), 0);
    EXPECT_DOUBLE_EQ(shown.area.x, sx); // from the box's top-left corner
    EXPECT_DOUBLE_EQ(shown.area.y, sy);
    // a left press on the inlet shows nothing
    mouse(3, at.x, at.y);
    mouse(0, at.x, at.y);
    mouse(2, at.x, at.y);
    EXPECT_EQ(shown.count, 1);
}

} // namespace
