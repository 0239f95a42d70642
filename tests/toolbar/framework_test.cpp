// The control framework and the zoom menu: the shown zoom and its tick,
// choosing and dismissing, the value clamp, right presses and hovering.
#include "toolbar_test_util.h"

#include <kiv/kiv_obex.h>

#include "timeline/itm.h"

using namespace toolbartest;

namespace {

// Controls are built in a test host, pressed with simulated mouse events and checked through their
// text, value, selection and repaint count. For the zoom menu the data runs both ways: a change of
// the view's "zoomfactor" updates the menu, and a chosen level is written back to that attribute.
// Answering takes the place of the popup, recording the rows shown and supplying the choice, so it
// must exist before the press. Tests that free a view or an owner first detach or replace what
// could still refer to it, except where that very case is tested.
struct Zoom : ::testing::Test {
    void SetUp() override { start(); }
};

} // namespace

TEST_F(Zoom, ShowsTheRoundedPercentAndTicksOnlyAnExactLevel)
{
    struct Row {
        double zoom;
        const char *text;
        int selected; // -1: no level ticked
    };
    // The text is rounded but the tick compares the real zoom: 1.999 reads "200%" and still ticks
    // nothing. Selected indexes count from 0, so 0.25 is row 0 and 4.0 is row 8.
    const Row rows[] = {{1.0, "100%", 3}, {1.1, "110%", -1}, {0.25, "25%", 0}, {4.0, "400%", 8}, {1.999, "200%", -1}};
    for (const Row &r : rows) {
        // The host starts without a control so that the zoom is already set when the menu is
        // created. This checks the first reading, not the later updates.
        Control c(nullptr);
        object_attr_setfloat(c.view, S("zoomfactor"), r.zoom);
        kiv_toolbar_test_control(c.host, "viewzoommenu");
        EXPECT_EQ(menu_text(c.host), r.text) << r.zoom;
        EXPECT_EQ(kiv_toolbar_test_menu_selected(c.host), r.selected) << r.zoom;
        Answering a;
        kiv_toolbar_test_mouse(c.host, 0, 10, 10, 0, 1);
        ASSERT_EQ(a.seen.calls, 1);
        // This must stop the test on failure, because the lines below index the recorded rows up
        // to 8.
        ASSERT_EQ(a.seen.texts.size(), 9u);
        EXPECT_EQ(a.seen.texts[3], "100%");
        // With r.selected at -1 no index matches, so all nine rows must be unticked.
        for (int i = 0; i < 9; i++)
            EXPECT_EQ(a.seen.ticked[size_t(i)], i == r.selected) << r.zoom << " item " << i;
    }
}

TEST_F(Zoom, FollowsTheViewsZoomAsItChanges)
{
    Control c("viewzoommenu");
    EXPECT_EQ(menu_text(c.host), "100%");
    // No press happens here; setting the attribute alone must refresh both the text and the
    // selection, which goes from row 3 to none.
    object_attr_setfloat(c.view, S("zoomfactor"), 1.1);
    EXPECT_EQ(menu_text(c.host), "110%");
    EXPECT_EQ(kiv_toolbar_test_menu_selected(c.host), -1);
    object_attr_setfloat(c.view, S("zoomfactor"), 1.5);
    EXPECT_EQ(menu_text(c.host), "150%");
    EXPECT_EQ(kiv_toolbar_test_menu_selected(c.host), 5);
}

TEST_F(Zoom, ChoosingALevelSetsTheWindowsViewZoom)
{
    Control c("viewzoommenu");
    Answering a;
    // Answers count from 1 because 0 means dismissed, so 7 picks the row at index 6.
    a.seen.answer = 7; // "200%"
    kiv_toolbar_test_mouse(c.host, 0, 10, 10, 0, 1);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(c.view, S("zoomfactor")), 2.0);
    EXPECT_EQ(menu_text(c.host), "200%");
    int enters = 0, exits = 0;
    kiv_toolbar_test_host_hover(c.host, &enters, &exits);
    EXPECT_EQ(exits, 1); // the press takes the item's caption away first
}

TEST_F(Zoom, DismissingChangesNothing)
{
    Control c("viewzoommenu");
    // 1.1 matches no level, so a dismissal wrongly taken as a choice would show up as a changed
    // zoom.
    object_attr_setfloat(c.view, S("zoomfactor"), 1.1);
    Answering a; // answers 0, as a headless show does
    kiv_toolbar_test_mouse(c.host, 0, 10, 10, 0, 1);
    EXPECT_EQ(a.seen.calls, 1);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(c.view, S("zoomfactor")), 1.1);
    EXPECT_EQ(menu_text(c.host), "110%");
    EXPECT_EQ(kiv_toolbar_test_menu_selected(c.host), -1);
    // without a bound answer, with no display, the show is a dismissal too
    kiv_graphics_test_popup_answer(nullptr, nullptr);
    kiv_toolbar_test_mouse(c.host, 0, 10, 10, 0, 1);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(c.view, S("zoomfactor")), 1.1);
    EXPECT_EQ(kiv_toolbar_test_menu_selected(c.host), -1);
}

TEST(ControlFramework, SetValueClampsAndRepaintsOnlyOnChange)
{
    start();
    struct Row {
        int set, stored;
    };
    // Values are held to 0 through 127: 200 is stored as 127 and -5 as 0. Each row gets a new
    // control, so no value carries over.
    for (const Row &r : {Row{200, 127}, Row{-5, 0}, Row{64, 64}, Row{127, 127}}) {
        Control c("toolbartitle");
        kiv_toolbar_test_set_value(c.host, r.set);
        EXPECT_EQ(kiv_toolbar_test_value(c.host), r.stored) << r.set;
    }
    Control c("toolbartitle");
    const int before = kiv_toolbar_test_repaints(c.host);
    kiv_toolbar_test_set_value(c.host, 50);
    kiv_toolbar_test_set_value(c.host, 50);
    // The first 50 changes the value and repaints; the second finds it already stored and does
    // not.
    EXPECT_EQ(kiv_toolbar_test_repaints(c.host), before + 1);
}

TEST(ControlFramework, ARightPressOnAnyControlNeitherPopsAMenuNorChangesState)
{
    start();
    for (const char *cls : {"viewzoommenu", "toolbaraudiopower", "toolbarmeterslider", "toolbartransport",
                            "toolbarcalendar", "toolbartitle"}) {
        Control c(nullptr, 40, 40);
        // The owner gives the audio controls something to switch, so a "started" that stays 0 is a
        // real result.
        void *owner = object_new(S("nobox"), S("mixerowner"), c.patcher);
        ASSERT_NE(owner, nullptr);
        object_attr_setsym(owner, S("uniquename"), S("rightpress"));
        ASSERT_NE(kiv_toolbar_test_control(c.host, cls), nullptr) << cls;
        void *itm = itm_getfromarg(c.patcher, S(""));
        const int value = kiv_toolbar_test_value(c.host);
        Answering a;
        for (int clicks : {1, 2}) {
            // At y 2 a left press on a slider 40 high would set 127, so a right press that got
            // through would be visible in the value. The double click covers the slider's separate
            // reset to 100.
            kiv_toolbar_test_mouse(c.host, 0, 20, 2, KIV_TOOLBAR_TEST_RIGHT, clicks);
            kiv_toolbar_test_mouse(c.host, 1, 20, 2, KIV_TOOLBAR_TEST_RIGHT, clicks);
            kiv_toolbar_test_mouse(c.host, 2, 20, 2, KIV_TOOLBAR_TEST_RIGHT, clicks);
        }
        EXPECT_EQ(a.seen.calls, 0) << cls;
        EXPECT_EQ(object_attr_getlong(owner, S("started")), 0) << cls;
        EXPECT_EQ(itm_getstate(itm), 0) << cls;
        EXPECT_EQ(kiv_toolbar_test_value(c.host), value) << cls;
        // The control goes with its host before its owner is freed. The bare replacement leaves c
        // with a live host for its own cleanup.
        kiv_toolbar_test_host_free(c.host);
        c.host = kiv_toolbar_test_host_new(c.view, 1, 40, 40);
        freeobject(owner);
    }
}

TEST_F(Zoom, AnotherActiveWindowMovesTheMenuToItsCurrentView)
{
    Control c("viewzoommenu");
    void *app = S("kiv")->thing;
    ASSERT_NE(app, nullptr);
    void *other = kiv_toolbar_test_view_new(c.patcher);
    object_attr_setfloat(other, S("zoomfactor"), 0.5);
    // the same view still current: nothing changes
    object_attr_setobj(app, S("activewindow"), other);
    // The other view is at 50%, so an unchanged text shows that the menu follows the host's view
    // and not the active window itself.
    EXPECT_EQ(menu_text(c.host), "100%");
    kiv_toolbar_test_host_set_view(c.host, other);
    // The window made active is c.view, yet the menu must show 50%: the change only prompts it to
    // ask the host for its current view, which is now the other one.
    object_attr_setobj(app, S("activewindow"), c.view);
    EXPECT_EQ(menu_text(c.host), "50%");
    // the new view's zoom is followed, the old one's no longer
    object_attr_setfloat(other, S("zoomfactor"), 3.0);
    EXPECT_EQ(menu_text(c.host), "300%");
    object_attr_setfloat(c.view, S("zoomfactor"), 2.0);
    EXPECT_EQ(menu_text(c.host), "300%");
    // The active window is cleared and the host replaced before the other view is freed, so
    // neither still points to it.
    object_attr_setobj(app, S("activewindow"), nullptr);
    kiv_toolbar_test_host_free(c.host);
    c.host = kiv_toolbar_test_host_new(c.view, 1, 10, 10);
    freeobject(other);
}

TEST_F(Zoom, AViewThatGoesIsForgotten)
{
    Control c("viewzoommenu");
    void *app = S("kiv")->thing;
    ASSERT_NE(app, nullptr);
    void *other = kiv_toolbar_test_view_new(c.patcher);
    kiv_toolbar_test_host_set_view(c.host, other);
    object_attr_setobj(app, S("activewindow"), c.view);
    object_attr_setobj(app, S("activewindow"), nullptr);
    // No change of active window follows this switch, so the menu has had no such prompt to leave
    // the other view before that view is freed.
    kiv_toolbar_test_host_set_view(c.host, c.view);
    freeobject(other); // the object is not detached from, nor reads, the freed view (AddressSanitizer)
    Answering a;
    kiv_toolbar_test_mouse(c.host, 0, 10, 10, 0, 1); // the menu asks the current view
    EXPECT_EQ(a.seen.calls, 1);
}

TEST(ControlStartUp, TheInterfaceClassesRegisterEveryControl)
{
    kivtest::ensure_kernel();
    // No control is created in this test, so the classes must be found through start-up
    // registration alone.
    jpatcher_initclasses();
    for (const char *name : {"toolbarmeterslider", "toolbarsearchbar", "toolbartitle", "viewzoommenu", "toolbartransport",
                             "toolbarcalendar", "toolbarautosavesnapshot", "toolbaraudiopower"})
        EXPECT_NE(class_findbyname(S("nobox"), S(name)), nullptr) << name;
    // The snapshot menu is looked up in the "box" name space, unlike the eight controls above,
    // which are in "nobox".
    EXPECT_NE(class_findbyname(S("box"), S("toolbarsnapshotmenu")), nullptr);
}
