// Cords and drops on a real display: a drag from an outlet to an inlet
// through the window's peer connects, the inlet highlighted while the cord
// is over it; and a toolkit drag started in a second window of the test
// host drops its item on the patcher at the mouse, in patcher units.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>

#include "boxes/jdrag.h"
#include "patcherview/drop_testing.h"
#include "patcherview/patcherview_testing.h"
#include "onscreen_view.h"
#include "x11_session.h"

#include <string>
#include <vector>

using namespace dtest;

namespace {

// Runs two mouse-driven checks against a patcher of two unconnected pack boxes, a above b, shown
// in a window of its own. The fixture builds patcher, view and window in that order, then waits in
// settle until the window is no longer busy; the cord test does the same after its events. The
// drop test hands the view a Target, whose handlers offer an item and write the drop into g_heard,
// the list the test then polls.
struct Target {
    kiv_object ob;
};

std::vector<std::string> g_heard;

void *t_accepts(Target *x, kiv_jdrag *d, void *)
{
    jdrag_add(d, x, gensym("take"), "Take", nullptr);
    return reinterpret_cast<void *>(1);
}

void *t_drop(Target *, kiv_jdrag *d, void *, void *, kiv_atom_long x, kiv_atom_long y)
{
    g_heard.push_back(std::string("dragdrop ") + jdrag_getitemstring(d, 0, 0, 0) + " " + std::to_string(x) + " " +
                      std::to_string(y));
    return nullptr;
}

void *t_quiet(Target *)
{
    return nullptr;
}

kiv_class *target_class()
{
    // The static local runs the lambda on the first call alone, so the class is registered once.
    static kiv_class *c = [] {
        kiv_class *k = class_new("onscreen_droptarget", nullptr, nullptr, sizeof(Target), nullptr, 0);
        class_addmethod(k, kmeth(t_accepts), "acceptsdrag", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(t_drop), "dragdrop", KIV_A_CANT, 0);
        for (const char *m : {"dragenter", "dragmove", "dragexit", "dragfail"})
            class_addmethod(k, kmeth(t_quiet), m, KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

kiv_pt pin_centre(void *b, long i, bool outlet)
{
    kiv_rect r{}, pin{};
    // The pin rectangle is relative to the box, so the box's patching_rect origin is added: a pin
    // at x 10, 8 wide, in a box at x 100 has its centre at 114.
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(b), i, &pin, nullptr, outlet ? 1 : 0);
    object_attr_get_rect(b, S("patching_rect"), &r);
    return {r.x + pin.x + pin.width / 2, r.y + pin.y + pin.height / 2};
}

class CordsOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_TRUE(xsession::open());
        kiv_surface_test_set_fadetime(0);
        p = from_text(document_json({box_json("a", "pack 0 0", 100, 100), box_json("b", "pack 0 0", 100, 300)}, {}));
        ASSERT_NE(p, nullptr);
        object_attr_setfloat(p, S("inlettargetwidth"), 7.0);
        view = onscreen::patcher_view(p);
        ASSERT_NE(view, nullptr);
        w = kiv_surface_window_new(view, 0, 0, 700, 600);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(onscreen::shown(w));
        settle();
    }
    void TearDown() override
    {
        // The source is still null after the cord test. The window goes before the view it shows,
        // the view before its patcher, and the target last, since the view was given a pointer to
        // it.
        kiv_drag_source_window_free(source);
        kiv_surface_window_free(w);
        if (view)
            freeobject(view);
        if (p)
            freeobject(p);
        if (target)
            freeobject(target);
    }
    void settle()
    {
        // Called with 1 first, then polled with 0 until the answer is 0. A timeout fails the test
        // but returns from settle alone, so the caller's next lines still run.
        kiv_surface_window_busy(w, 1);
        ASSERT_TRUE(xsession::run_until([this] { return kiv_surface_window_busy(w, 0) == 0; }));
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    void *p = nullptr, *view = nullptr, *target = nullptr;
    kiv_surface_window *w = nullptr;
    kiv_drag_source_window *source = nullptr;
};

TEST_F(CordsOnScreen, AnOutletDraggedToAnInletConnectsAndLightsTheInletOnTheWay)
{
    const kiv_pt from = pin_centre(box("a"), 0, true), to = pin_centre(box("b"), 1, false);
    kiv_surface_window_mouse(w, 3, from.x, from.y, 0);
    kiv_surface_window_mouse(w, 0, from.x, from.y, 0);
    settle();
    for (int i = 1; i <= 6; i++) {
        // Six even steps, the third halfway and the sixth on the inlet, each settled before the
        // next.
        kiv_surface_window_mouse(w, 1, from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6, 0);
        settle();
    }
    // Read before the release, while the cord is still being dragged; 1 is the index of b's second
    // inlet.
    EXPECT_EQ(kiv_drop_view_inlet(view, box("b")), 1);
    kiv_surface_window_mouse(w, 2, to.x, to.y, 0);
    settle();
    EXPECT_NE(jpatcher_findline(p, box("a"), 0, box("b"), 1), nullptr);
    EXPECT_EQ(line_count(p), 1);
}

TEST_F(CordsOnScreen, ADragFromASecondSourceDropsItsItemAtTheMouse)
{
    g_heard.clear();
    target = object_alloc(target_class());
    kiv_drop_view_target(view, target);
    // With both snaps off the drop position is not pulled to the grid or to a box, so 250 200 can
    // be compared exactly.
    object_attr_setlong(view, S("gridsnap"), 0);
    object_attr_setlong(view, S("snaptoobjects"), 0);
    source = kiv_drag_source_window_new(800, 100);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(xsession::run_until([this] { return kiv_drag_source_window_showing(source) == 1; }));
    xsession::run_until([] { return false; }, 300);
    // press in the source's part, move over the patcher, release at (250, 200)
    xsession::move_pointer(850, 150);
    xsession::run_until([] { return false; }, 100);
    xsession::press(1);
    xsession::run_until([] { return false; }, 100);
    for (int dx = 2; dx <= 12; dx += 2) {
        xsession::move_pointer(850 - dx, 150);
        xsession::run_until([] { return false; }, 20);
    }
    ASSERT_TRUE(xsession::run_until([this] { return kiv_drag_source_window_dragging(source) == 1; }, 3000));
    int sx = 0, sy = 0;
    kiv_drop_view_screen(view, 250, 200, &sx, &sy);
    for (int i = 1; i <= 10; i++) {
        // Multiplying before dividing keeps the integer steps even: with sx 238 the first lands at
        // 838 - 60 = 778 and the tenth exactly on sx, where i / 10 alone would stay 0 until the
        // last.
        xsession::move_pointer(838 + (sx - 838) * i / 10, 150 + (sy - 150) * i / 10);
        xsession::run_until([] { return false; }, 30);
    }
    xsession::run_until([] { return false; }, 200);
    xsession::release(1);
    ASSERT_TRUE(xsession::run_until([] { return !g_heard.empty(); }, 3000));
    EXPECT_EQ(g_heard.front(), "dragdrop toggle 250 200");
    xsession::run_until([] { return false; }, 500);
}

} // namespace
