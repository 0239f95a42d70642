// A patcher view in its own window on a real display: the window maps, and
// "canvastoscreen" gives the point where a click reaches the box.
#include <gtest/gtest.h>

#include "../patcher/document_test_util.h"
#include "patcherview/patcherview_init.h"
#include "ui/windows/jwind.h"
#include "x11_session.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>

using namespace dtest;

namespace {

bool selected(void *view, void *box)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    bool found = false;
    if (object_attr_getvalueof(view, S("selectedboxes"), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            found = found || atom_getobj(av + i) == box;
    sysmem_freeptr(av);
    return found;
}

TEST(OnScreenWindowView, CanvasToScreenGivesThePointWhereAClickReachesTheBox)
{
    kivtest::ensure_kernel();
    patcherview_classinit();
    jwind_setdisablequitonlastwindowclosed(1);
    ASSERT_TRUE(xsession::open());
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 140, 90)}, {}));
    ASSERT_NE(p, nullptr);
    object_attr_setlong(p, S("locked"), 0);
    kiv_atom a;
    atom_setobj(&a, p);
    void *v = object_new_typed(S("nobox"), S("patcherview"), 1, &a);
    ASSERT_NE(v, nullptr);
    void *w = nullptr;
    object_method(v, S("getholder"), &w);
    ASSERT_NE(w, nullptr);
    object_method(v, S("vis"));
    ASSERT_TRUE(xsession::run_until([w] {
        const auto x = reinterpret_cast<unsigned long>(object_method(w, S("getsyswind")));
        return x && xsession::viewable(x);
    }));
    xsession::run_until([] { return false; }, 300); // the first layout and paint
    void *box = jpatcher_get_firstobject(p);
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(selected(v, box));
    kiv_int32 sx = 0, sy = 0;
    ASSERT_EQ(patcherview_canvas_to_screen(v, 150, 100, &sx, &sy), 0);
    kiv_pt back{};
    ASSERT_EQ(patcherview_screen_to_canvas(v, sx, sy, &back), 0);
    EXPECT_NEAR(back.x, 150, 1);
    EXPECT_NEAR(back.y, 100, 1);
    xsession::move_pointer(sx, sy);
    xsession::press(1);
    xsession::release(1);
    EXPECT_TRUE(xsession::run_until([&] { return selected(v, box); }, 3000)) << "at " << sx << ", " << sy;
    freeobject(v); // the only view of a top-level patcher: hides, frees its window
    freeobject(p);
}

} // namespace
