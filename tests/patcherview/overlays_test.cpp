// The patcher view's short-lived overlays, without a window: the palette
// target's pulse, tinges and their timeline, the disable cover, the
// inspector button's size at every zoom, the cord deleter through the
// controller, and the one tinge path of the receiver and the box layer.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>

#include "boxes/box_seams.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"
#include "patcherview/feedback_testing.h"
#include "patcherview/patcherview_testing.h"

#include <vector>

using namespace dtest;

namespace {

// Every test starts from the same small document, two boxes joined by one cord, with a 600 by 500
// surface on it. Tests reach overlays through the surface and the document through the patcher.
struct Overlays : DocTest {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        // Box b lies 100 below a, and the cord runs from a's first outlet to b's first inlet, so
        // lines() starts at 1.
        p = from_text(document_json({box_json("a", "+ 1", 100, 100), box_json("b", "+ 2", 100, 200)},
                                    {line_json("a", 0, "b", 0)}));
        ASSERT_NE(p, nullptr);
        s = kiv_surface_test_new(p, 600, 500, 0, 0);
        ASSERT_NE(s, nullptr);
    }
    void TearDown() override
    {
        // The surface goes before the patcher it shows. The pointer is null here when a test has
        // freed the surface itself, so this relies on the call accepting null.
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    // Looked up anew at each call, so after a deletion, an undo or a reconnect it gives the cord
    // that is first now, not a stale pointer.
    void *cord() { return jpatcher_get_firstline(p); }
    int lines() { return line_count(p); }
    struct Tinge {
        int alpha = 0, timer = 0;
    };
    // Reads the state by position among the view's tinges, so an index can mean another tinge once
    // an earlier one has gone.
    Tinge tinge(int i)
    {
        Tinge t;
        kiv_overlay_test_tinge_state(s, i, &t.alpha, &t.timer, nullptr);
        return t;
    }
};

TEST_F(Overlays, ThePaletteTargetPulsesBetweenTwoAndEightTenths)
{
    kiv_overlay_test_palette(s, 40, 40);
    std::vector<int> steps;
    for (int i = 0; i < 8; i++)
        steps.push_back(kiv_overlay_test_palette_step(s));
    // In tenths: the pulse starts at 2, so the first step gives 3, the sixth reaches 8 and the
    // seventh turns back to 7. Eight steps cover the upper turn, not the lower one.
    EXPECT_EQ(steps, (std::vector<int>{3, 4, 5, 6, 7, 8, 7, 6}));
    kiv_overlay_test_palette(s, 80, 80); // a new one replaces it, from 0.2 again
    EXPECT_EQ(kiv_overlay_test_palette_step(s), 3);
}

TEST_F(Overlays, ATingeShowsOneSecondThenFadesByAHundredthsEveryTenth)
{
    EXPECT_EQ(kiv_overlay_test_tinge(s, 100, 100, 60, 22, 0), nullptr); // not kept by the caller
    ASSERT_EQ(kiv_overlay_test_tinges(s), 1);
    double rect[4] = {};
    int alpha = 0, timer = 0;
    kiv_overlay_test_tinge_state(s, 0, &alpha, &timer, rect);
    // Alpha is in hundredths, so 50 is half opaque, and the timer is in milliseconds.
    EXPECT_EQ(alpha, 50);
    EXPECT_EQ(timer, 1000);
    // The tinge is 4 larger than its box on each side: 100 - 4 = 96, 60 + 8 = 68 and 22 + 8 = 30.
    EXPECT_EQ(std::vector<double>(rect, rect + 4), (std::vector<double>{96, 96, 68, 30}));
    kiv_overlay_test_tinge_step(s, nullptr); // the second is over: the fade begins
    EXPECT_EQ(tinge(0).alpha, 45);
    EXPECT_EQ(tinge(0).timer, 100);
    // The count starts at 1 for the step already made above. The bound of 50 keeps a tinge that
    // never ends from hanging the test.
    int steps = 1;
    while (kiv_overlay_test_tinges(s) == 1 && steps < 50) {
        kiv_overlay_test_tinge_step(s, nullptr);
        steps++;
    }
    EXPECT_EQ(kiv_overlay_test_tinges(s), 0); // it asked the view to drop it
    EXPECT_EQ(steps, 11); // 0.5 down by 0.05: the tenth step leaves a rounding rest, the eleventh ends it
}

TEST_F(Overlays, AStayingTingeWaitsForRemoveTinge)
{
    // The last argument 1 makes a staying tinge. Its pointer comes back to the caller as the
    // handle for removal, and its timer stays 0 so that no fade starts by itself.
    void *kept = kiv_overlay_test_tinge(s, 100, 100, 60, 22, 1);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(tinge(0).timer, 0);
    void *other = kiv_overlay_test_tinge(s, 100, 200, 60, 22, 1);
    ASSERT_NE(other, nullptr);
    // With -1 the tinge goes without a fade, which leaves the other one at index 0 for the checks
    // below.
    kiv_overlay_test_tinge_remove(s, kept, -1); // at once
    EXPECT_EQ(kiv_overlay_test_tinges(s), 1);
    kiv_overlay_test_tinge_remove(s, other, 0); // fading out, still owned by the view
    EXPECT_EQ(kiv_overlay_test_tinges(s), 1);
    EXPECT_EQ(tinge(0).timer, 100);
    kiv_overlay_test_tinge_remove(s, other, 0); // no longer a staying one: nothing
    EXPECT_EQ(kiv_overlay_test_tinges(s), 1);
}

TEST_F(Overlays, AViewGoingMidFadeOrWithADeleterShowingLeavesNothingBehind)
{
    // (a tinge or button left to itself would run against the freed view:
    // AddressSanitizer reports the use or the leak)
    kiv_overlay_test_tinge(s, 100, 100, 60, 22, 0);
    kiv_overlay_test_tinge_step(s, nullptr);
    void *kept = kiv_overlay_test_tinge(s, 100, 200, 60, 22, 1);
    kiv_overlay_test_tinge_remove(s, kept, 0);
    kiv_overlay_test_deleter(s, cord(), 150, 150);
    ASSERT_EQ(kiv_overlay_test_deleter_shown(s), 1);
    EXPECT_EQ(kiv_overlay_test_tinges(s), 2);
    // The count of living tinges takes no surface, so the test compares it with its earlier value
    // instead of expecting zero.
    const int alive = kiv_overlay_test_tinges_alive();
    kiv_surface_test_free(s);
    // Cleared so that TearDown does not free the same surface again.
    s = nullptr;
    EXPECT_EQ(kiv_overlay_test_tinges_alive(), alive - 2);
    // A deleter that goes with its view must not take the cord along.
    EXPECT_EQ(lines(), 1);
}

TEST_F(Overlays, DisablingTwiceLeavesOneCoverAndEnablingRemovesIt)
{
    EXPECT_EQ(kiv_overlay_test_disable(s, 1), 1);
    // The second disable still gives 1, so covers do not stack and a single enable brings the
    // number back to 0.
    EXPECT_EQ(kiv_overlay_test_disable(s, 1), 1);
    EXPECT_EQ(kiv_overlay_test_disable(s, 0), 0);
}

TEST_F(Overlays, TheInspectorButtonIsEighteenPixelsAtEveryZoom)
{
    // To stay 18 pixels on screen, the button has to measure 36 canvas units at half zoom and 9 at
    // double zoom.
    for (double zoom : {0.5, 1.0, 2.0}) {
        ASSERT_EQ(kiv_surface_test_set_zoom(s, zoom), 0) << zoom;
        EXPECT_EQ(kiv_overlay_test_inspector_pixels(s, box("a")), 18) << zoom;
    }
}

TEST_F(Overlays, TheDeleterRemovesTheCordAsOneUndoStep)
{
    void *c = jpatcher_get_controller(p);
    kiv_undomanager *m = jpatchercontroller_getundomanager(c);
    const int64_t before = undomanager_topserialnumber(m);
    kiv_overlay_test_deleter(s, cord(), 150, 150);
    // 1 presses the button and 0 leaves it without a press.
    kiv_overlay_test_deleter_mouse(s, 1);
    EXPECT_EQ(kiv_overlay_test_deleter_shown(s), 0);
    EXPECT_EQ(lines(), 0);
    EXPECT_NE(undomanager_topserialnumber(m), before); // the patcher has changes to save
    EXPECT_EQ(undomanager_canundo(m), 1);
    // A single undo brings the cord back and restores the earlier serial number, which shows that
    // the deletion was one step.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(lines(), 1);
    EXPECT_EQ(undomanager_topserialnumber(m), before);
}

TEST_F(Overlays, ADeleterWhoseCordWentOnlyRemovesItself)
{
    kiv_overlay_test_deleter(s, cord(), 150, 150);
    // The deleter still shows for this cord, so the press below has to notice that its target has
    // gone.
    freeobject(cord()); // removed under the button (undo, a script)
    EXPECT_EQ(lines(), 0);
    kiv_overlay_test_deleter_mouse(s, 1);
    EXPECT_EQ(kiv_overlay_test_deleter_shown(s), 0);
    // leaving it without pressing removes only the button
    void *again = jpatcher_connect(p, box("a"), 0, box("b"), 0);
    ASSERT_NE(again, nullptr);
    kiv_overlay_test_deleter(s, again, 150, 150);
    kiv_overlay_test_deleter_mouse(s, 0);
    EXPECT_EQ(kiv_overlay_test_deleter_shown(s), 0);
    EXPECT_EQ(lines(), 1);
}

TEST_F(Overlays, TheBoxLayersTingeReachesEveryViewOfThePatcher)
{
    void *boxes[] = {box("a"), box("b")};
    // The call names the patcher and not a view, so the tinges must find their way to the surface
    // by themselves.
    kiv::boxes::box_tinge().tinge(p, 2, boxes, 0);
    EXPECT_EQ(kiv_overlay_test_tinges(s), 2);
    // The count decides, not the array: with 0 boxes nothing is added.
    kiv::boxes::box_tinge().tinge(p, 0, boxes, 0);
    EXPECT_EQ(kiv_overlay_test_tinges(s), 2);
}

// Shared with feedback_name, which counts its calls here and answers with g_picture. The test sets
// both before each round.
int g_asked = 0;
kiv_symbol *g_picture = nullptr;

void *feedback_name(kiv_object *, kiv_symbol **name)
{
    g_asked++;
    *name = g_picture;
    return nullptr;
}

kiv_class *feedback_class()
{
    // The static makes and registers the class on the first call, and later calls get the same
    // one.
    static kiv_class *c = [] {
        kiv_class *k = class_new("ovtest_dropper", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        class_addmethod(k, kmeth(feedback_name), "drawdragoverfeedback", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

TEST_F(Overlays, ADragoverBadgeWithoutAPictureAsksAgainAtEachPaint)
{
    void *ob = object_alloc(feedback_class());
    // Two ways to have no picture: no name at all, and a name for which there is no file.
    for (kiv_symbol *name : {static_cast<kiv_symbol *>(nullptr), S("ovtest_no_such_picture.svg")}) {
        g_asked = 0;
        g_picture = name;
        EXPECT_EQ(kiv_overlay_test_dragover_paint(s, box("a"), ob, 3), 0);
        // Three paints ask three times, so a failed answer is not remembered.
        EXPECT_EQ(g_asked, 3) << (name ? name->name : "(none)");
    }
    g_asked = 0;
    EXPECT_EQ(kiv_overlay_test_dragover_paint(s, box("a"), nullptr, 2), 0); // no object: nothing asked
    EXPECT_EQ(g_asked, 0);
    freeobject(ob);
}

TEST_F(Overlays, AViewInsideAnotherReportsTheOuterAsOutermost)
{
    // This patcher is outside the fixture, so the test frees it itself, after the surface that
    // shows it.
    void *q = from_text(document_json({box_json("c", "+ 3", 10, 10)}, {}));
    ASSERT_NE(q, nullptr);
    kiv_surface_test *inner = kiv_surface_test_new(q, 200, 100, 0, 0);
    EXPECT_EQ(kiv_overlay_test_outermost(s, inner), 1);
    kiv_surface_test_free(inner);
    freeobject(q);
}

TEST_F(Overlays, EnteringMappingModeEmptiesTheSelectionAndLeavingItRevealsNothing)
{
    kiv_atom av[2];
    atom_setobj(&av[0], box("a"));
    atom_setobj(&av[1], box("b"));
    // The result is the number of boxes selected, which makes sure there is a selection to empty.
    ASSERT_EQ(kiv_surface_test_select_boxes(s, 2, av), 2);
    ASSERT_EQ(kiv_surface_test_box_selected(s, box("a")), 1);
    EXPECT_EQ(kiv_overlay_test_mapping(s, 1), nullptr); // neither box has a parameter
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 0);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("b")), 0);
    EXPECT_EQ(kiv_overlay_test_mapping(s, 0), nullptr);
}

} // namespace
