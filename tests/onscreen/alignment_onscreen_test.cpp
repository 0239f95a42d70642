// Snapping on a real display: a patcher view's surface in a window of its
// own, a drag through the window's peer that ends 2 units off a
// neighbour's edge snaps onto it with a guide, and the layout bubble shows
// beside the moved box while dragging and goes on release.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>

#include "patcherview/sizing_testing.h"
#include "onscreen_view.h"
#include "x11_session.h"

#include <cstdlib>

using namespace dtest;

namespace {

std::string face_box(const std::string &id, const std::string &text, double x, double y)
{
    return box_json(id, text, x, y, ", \"fontname\" : \"DejaVu Sans\", \"fontsize\" : 12.0");
}

class SnapOnScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_TRUE(xsession::open());
        kiv_surface_test_set_fadetime(0);
        preferences_setlong(S("layoutbubbles"), 1);
        p = from_text(document_json({face_box("a", "+ 1", 100, 100), face_box("b", "+ 2", 300, 300)}, {}));
        ASSERT_NE(p, nullptr);
        view = onscreen::patcher_view(p);
        ASSERT_NE(view, nullptr);
        object_attr_setlong(view, S("snaptoobjects"), 1);
        w = kiv_surface_window_new(view, 0, 0, 1024, 768);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(onscreen::shown(w));
        settle();
    }
    void TearDown() override
    {
        kiv_surface_window_free(w);
        if (view)
            freeobject(view);
        if (p)
            freeobject(p);
        preferences_setlong(S("layoutbubbles"), 0);
    }
    void settle()
    {
        kiv_surface_window_busy(w, 1);
        ASSERT_TRUE(xsession::run_until([this] { return kiv_surface_window_busy(w, 0) == 0; }));
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    kiv_rect rect(void *b)
    {
        kiv_rect r{};
        object_attr_get_rect(b, S("patching_rect"), &r);
        return r;
    }
    void *p = nullptr;
    void *view = nullptr;
    kiv_surface_window *w = nullptr;
};

TEST_F(SnapOnScreen, ADrag2UnitsOffANeighboursEdgeSnapsWithAGuideAndTheBubbleFollows)
{
    // b from x 300 to 102: its left edge 2 off a's
    kiv_surface_window_mouse(w, 3, 310, 310, 0);
    kiv_surface_window_mouse(w, 0, 310, 310, 0);
    for (int i = 1; i <= 4; i++)
        kiv_surface_window_mouse(w, 1, 310 - 198.0 * i / 4, 310, 0);
    settle();
    EXPECT_DOUBLE_EQ(rect(box("b")).x, 100) << "snapped onto a's left edge";
    EXPECT_EQ(kiv_sizing_test_view_guides(view) & 1, 1) << "with a vertical guide";
    int showing = 0, bubble[4] = {}, at[4] = {};
    ASSERT_EQ(kiv_sizing_test_view_bubble(view, box("b"), &showing, bubble, at), 1);
    EXPECT_EQ(showing, 1);
    // beside the box: within 150 pixels of it
    EXPECT_LT(std::abs((bubble[0] + bubble[2] / 2) - (at[0] + at[2] / 2)), 150 + bubble[2] / 2);
    EXPECT_LT(std::abs((bubble[1] + bubble[3] / 2) - (at[1] + at[3] / 2)), 150 + bubble[3] / 2);
    kiv_surface_window_mouse(w, 2, 112, 310, 0);
    settle();
    EXPECT_EQ(kiv_sizing_test_view_bubble(view, box("b"), &showing, bubble, at), 0) << "the bubble goes on release";
    EXPECT_EQ(kiv_sizing_test_view_guides(view), 0);
    EXPECT_DOUBLE_EQ(rect(box("b")).x, 100);
}

} // namespace
