// What other rooms ask of a patcher view, asked of a real one: the
// controller's placement and selection of the boxes it makes, and the
// components, conversions and context the drawing room's calls read.
#include "../patcher/controller_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>

#include "patcherview/patcherview_init.h"

#include <algorithm>

using namespace dtest;
using ctest::S;

extern "C" int kiv_patcherview_test_scrolltarget(void *view, double *x, double *y);

namespace {

void *new_view(void *patcher)
{
    kiv_atom a[2];
    atom_setobj(&a[0], patcher);
    atom_setsym(&a[1], S(""));
    return object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

kiv_dictionary *descriptor(const char *text, double x, double y)
{
    const std::string json = box_json("", text, x, y);
    kiv_dictionary *d = dictionary_new();
    EXPECT_EQ(dictionary_parsejson(d, kiv_atom_long(json.size()), json.c_str()), 0);
    void *inner = nullptr;
    dictionary_getdictionary(d, S("box"), &inner);
    dictionary_chuckentry(static_cast<kiv_dictionary *>(inner), S("id"));
    return d;
}

kiv_rect visible(void *v)
{
    kiv_rect r{};
    object_method(v, S("getvisiblecanvasrect"), &r);
    return r;
}

bool inside(const kiv_rect &outer, const kiv_rect &r)
{
    return r.x >= outer.x && r.y >= outer.y && r.x + r.width <= outer.x + outer.width &&
           r.y + r.height <= outer.y + outer.height;
}

struct RealView : ctest::ControllerTest {
    void *pv = nullptr;
    void make_view()
    {
        pv = new_view(p);
        ASSERT_NE(pv, nullptr);
        jpatchercontroller_setpatcherview(c, pv);
    }
    void TearDown() override
    {
        if (pv)
            freeobject(pv);
        pv = nullptr;
        ControllerTest::TearDown();
    }
    // The one box "newobjects" made with these flags.
    void *make(kiv_atom_long flags, const char *text, double x, double y)
    {
        const std::vector<std::string> before = ids_in_order(p);
        kiv_atom av[2];
        atom_setlong(&av[0], flags);
        kiv_dictionary *d = descriptor(text, x, y);
        atom_setobj(&av[1], d);
        kiv_atom r;
        object_method_typed(c, S("newobjects"), 2, av, &r);
        freeobject(d);
        for (const std::string &id : ids_in_order(p))
            if (std::find(before.begin(), before.end(), id) == before.end())
                return box(id.c_str());
        return nullptr;
    }
};

TEST_F(RealView, TheControllersViewFlagsWorkAgainstARealView)
{
    load({box_json("obj-1", "+ 1", 10, 10), box_json("obj-2", "+ 2", 10, 100)});
    make_view();
    // select (16): the new box joins the surface's selection; not when locked
    void *b = make(16, "+ 4", 200, 20);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(patcherview_isboxselected(pv, b));
    patcherview_set_locked(pv, 1);
    b = make(16, "+ 4", 200, 60);
    EXPECT_FALSE(patcherview_isboxselected(pv, b));
    patcherview_set_locked(pv, 0);
    // scroll (2): the view scrolls to show a box far away (where its
    // animation ends)
    const kiv_rect before = visible(pv);
    b = make(2, "+ 4", 3000, 2500);
    kiv_rect r{};
    jbox_get_rect_for_view(b, pv, &r);
    EXPECT_FALSE(inside(before, r));
    double tx = 0, ty = 0;
    ASSERT_EQ(kiv_patcherview_test_scrolltarget(pv, &tx, &ty), 0);
    EXPECT_TRUE(inside(kiv_rect{tx, ty, before.width, before.height}, r)) << tx << " " << ty;
    EXPECT_GT(tx, before.x);
    // keep visible (64): a box outside the visible area comes in at its corner
    const kiv_rect area = visible(pv);
    controller_cast(c)->pasteoffset[0] = controller_cast(c)->pasteoffset[1] = 0;
    b = make(64, "+ 4", area.x + area.width + 5000, area.y + area.height + 5000);
    jbox_get_rect_for_view(b, pv, &r);
    EXPECT_DOUBLE_EQ(r.x, area.x);
    EXPECT_DOUBLE_EQ(r.y, area.y);
    // paste point (4): the corner goes to the patcher's paste point
    auto *pp = static_cast<kiv_patcher *>(p);
    pp->pastepoint[0] = 300, pp->pastepoint[1] = 40;
    b = make(4, "+ 4", 20, 30);
    EXPECT_DOUBLE_EQ(rect(jbox_get_id(b)->name).x, 300);
    EXPECT_DOUBLE_EQ(rect(jbox_get_id(b)->name).y, 40);
    // automatic connection (1024) from the box selected in the view
    preferences_setchar(S("autoconnectusesmouseposition"), 0);
    kiv_atom one;
    atom_setobj(&one, box("obj-1"));
    object_attr_setvalueof(pv, S("selectedboxes"), 1, &one);
    b = make(1024, "+ 4", 10, 50);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(jpatcher_findline(p, box("obj-1"), 0, b, 0), nullptr);
}

TEST_F(RealView, TheDrawingRoomsQuestionsHaveTheirAnswersFromARealView)
{
    load({box_json("obj-1", "+ 1", 10, 10)});
    make_view();
    // "boxcomponent" and "patchercontentcomponent" give components; the
    // content is the one that holds the box component
    void *bc = nullptr, *content = nullptr, *pc = nullptr;
    object_method(pv, S("boxcomponent"), box("obj-1"), &bc);
    object_method(pv, S("patchercontentcomponent"), &content);
    object_method(pv, S("patchercomponent"), &pc);
    EXPECT_NE(bc, nullptr);
    EXPECT_NE(content, nullptr);
    EXPECT_NE(content, pc);
    bc = reinterpret_cast<void *>(1);
    object_method(pv, S("boxcomponent"), static_cast<kiv_jbox *>(nullptr), &bc);
    EXPECT_EQ(bc, nullptr);
    // "canvastoscreen" and "screentocanvas" undo each other (whole pixels)
    kiv_int32 sx = 0, sy = 0;
    ASSERT_EQ(patcherview_canvas_to_screen(pv, 40, 25, &sx, &sy), 0);
    kiv_pt back{};
    ASSERT_EQ(patcherview_screen_to_canvas(pv, sx, sy, &back), 0);
    EXPECT_NEAR(back.x, 40, 1);
    EXPECT_NEAR(back.y, 25, 1);
    // the drawing context: the view's own when set
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 8, 8);
    kiv_jgraphics *g = jgraphics_create(s);
    EXPECT_EQ(patcherview_set_jgraphics(pv, g), 0);
    EXPECT_EQ(patcherview_get_jgraphics(pv), g);
    patcherview_set_jgraphics(pv, nullptr);
    jgraphics_destroy(g);
    jgraphics_surface_destroy(s);
    // the cursor of a box is set in every view of its patcher (no crash
    // without a display, and the view is left as it was)
    jmouse_setcursor(pv, box("obj-1"), 7);
    jmouse_setcursor(pv, box("obj-1"), 1);
    EXPECT_EQ(patcherview_get_patcher(pv), p);
}

} // namespace
