// The patcher view's surface on a real display: the view under a screen
// point (the innermost one over a patcher shown inside a box), and the time
// a lock or presentation switch takes while the surface is showing.
#include <gtest/gtest.h>

#include "../patcher/document_test_util.h"
#include "patcherview/patcherview_init.h"
#include "x11_session.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_patcher.h>

#include "boxes/boxview.h"

using namespace dtest;

// Returns the time of the view's mode switch; gliding may be null when the caller does not need
// it.
extern "C" int kiv_patcherview_test_modetime(void *view, int animate, int shift, int *gliding);
// With on 1 it shows the view at the given screen place and returns its X window; with on 0 it
// takes the view off, and the place is passed as zeros.
extern "C" unsigned long kiv_patcherview_test_ondesktop(void *view, int on, int x, int y, int w, int h);

namespace {

void *new_view(void *patcher)
{
    kiv_atom a[2];
    atom_setobj(&a[0], patcher);
    atom_setsym(&a[1], S(""));
    return object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

struct OnScreenView : DocTest {
    void *p = nullptr, *v = nullptr;
    // Each test calls this with its own document. Its assertions leave only show(), and TearDown
    // copes with whatever was made by then.
    void show(const std::string &doc)
    {
        ASSERT_TRUE(xsession::open());
        p = from_text(doc);
        ASSERT_NE(p, nullptr);
        v = new_view(p);
        ASSERT_NE(v, nullptr);
        const unsigned long w = kiv_patcherview_test_ondesktop(v, 1, 100, 100, 400, 300);
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(xsession::run_until([w] { return xsession::viewable(w); }));
    }
    void TearDown() override
    {
        if (v) {
            // Off the desktop before the view is freed, and the patcher last, since the view was
            // made for it.
            kiv_patcherview_test_ondesktop(v, 0, 0, 0, 0, 0);
            freeobject(v);
        }
        if (p)
            freeobject(p);
    }
};

TEST_F(OnScreenView, TheViewUnderAPointIsTheInnermostOne)
{
    const std::string contents = patcher_json({box_json("obj-1", "+ 21", 10, 10)}, {});
    show(document_json({"{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"bpatcher\", "
                        "\"patching_rect\" : [ 10.0, 60.0, 120.0, 90.0 ], \"embed\" : 1, \"patcher\" : " +
                            contents + " } }"},
                       {}));
    patcherview_set_locked(v, 1);
    kiv_int32 sx = 0, sy = 0;
    // The box covers x 10 to 130 and y 60 to 150, so (250, 200) is outside it.
    ASSERT_EQ(patcherview_canvas_to_screen(v, 250, 200, &sx, &sy), 0);
    EXPECT_EQ(patcherview_findpatcherview(sx, sy), v) << "an empty part of the patcher";
    void *inner = jboxview_getcontainedview(box(p, "obj-1"), v);
    ASSERT_NE(inner, nullptr);
    // (90, 120) is inside the box, so the contained view must win over the outer one that also
    // covers the point.
    ASSERT_EQ(patcherview_canvas_to_screen(v, 10 + 80, 60 + 60, &sx, &sy), 0);
    EXPECT_EQ(patcherview_findpatcherview(sx, sy), inner) << "inside the box's patcher";
    // The window covers (100, 100) to (500, 400) on the screen; (800, 700) is 300 beyond it both
    // ways.
    EXPECT_EQ(patcherview_findpatcherview(100 + 400 + 300, 100 + 300 + 300), nullptr) << "off the window";
}

TEST_F(OnScreenView, AShowingSwitchTakesTheFadeTimeTheAnimationTimeOrSevenTimesItWithShift)
{
    // The box has different places in the two modes, so a switch has something to move.
    show(document_json({box_json("obj-1", "+ 1", 10, 10,
                                 ", \"presentation\" : 1, \"presentation_rect\" : [ 200.0, 150.0, 60.0, 22.0 ]")},
                       {}, ", \"boxanimatetime\" : 300"));
    object_attr_setchar(v, S("presentation"), 1);
    // Without animation the fade time of 200 counts, with it the document's boxanimatetime of 300,
    // and with Shift 7 * 300 = 2100.
    struct Case {
        int animate, shift, time;
    } cases[] = {{0, 0, 200}, {1, 0, 300}, {1, 1, 2100}};
    for (const Case &c : cases) {
        // Each case first goes back to patching mode without animation, its time ignored, so that
        // only the switch into presentation is measured.
        object_attr_setchar(v, S("presentation"), 0);
        kiv_patcherview_test_modetime(v, 0, 0, nullptr);
        object_attr_setchar(v, S("presentation"), 1);
        int gliding = 0;
        EXPECT_EQ(kiv_patcherview_test_modetime(v, c.animate, c.shift, &gliding), c.time) << c.animate << c.shift;
        // Expected in the case without animation too.
        EXPECT_EQ(gliding, 1) << c.animate << c.shift;
    }
}

} // namespace
