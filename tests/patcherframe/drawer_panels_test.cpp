// The drawer's tabs in a window as the program makes them: each tab shows
// its panel (a windowless view of an empty patcher titled with the tab's
// name) in the frame's drawer, "keepopenkivsidebar" opens the drawer on the
// "Kiv" panel and keeps it open, and the panels go with the window's view.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_obex.h>

#include "patcherframe/drawercontroller.h"
#include "patcherframe/frame_testing.h"
#include "patcherview/patcherview_init.h"
#include "ui/windows/jwind.h"

#include <functional>

using namespace dtest;

namespace {

// The method answers through the pointer passed to it, not through its return value; c starts as
// null so that a method that writes nothing gives null.
void *component_of(void *v, const char *selector)
{
    void *c = nullptr;
    object_method(v, S(selector), &c);
    return c;
}

// A null or dead view, a view without a patcher and a patcher without a title all give an empty
// string, so a caller's comparison with a tab name fails with a readable message.
std::string title_of_view(void *v)
{
    void *p = v && !object_isnogood(v) ? object_attr_getobj(v, S("patcher")) : nullptr;
    kiv_symbol *t = p ? object_attr_getsym(p, S("title")) : nullptr;
    return t ? t->name : "";
}

// Only p is owned here. The view, frame and controller are looked up from it once its window is
// shown, and are not freed by the fixture. A test that frees p itself must set it to null, or
// TearDown frees it a second time.
struct DrawerPanels : DocTest {
    void *p = nullptr, *view = nullptr, *frame = nullptr, *controller = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        patcherview_classinit();
        jwind_setdisablequitonlastwindowclosed(1);
        p = kivtest::new_patcher();
        object_method(p, S("vis"));
        view = jpatcher_get_firstview(p);
        ASSERT_NE(view, nullptr);
        frame = component_of(view, "getframecomponent");
        ASSERT_NE(frame, nullptr);
        controller = object_attr_getobj(view, S("drawercontroller"));
        ASSERT_NE(controller, nullptr);
    }
    void TearDown() override
    {
        if (p)
            freeobject(p);
        qelem_service();
    }
    // The view the drawer shows now, or null.
    void *shown() const
    {
        void *content = nullptr;
        if (kiv_frame_test_frame_drawer(frame, &content) != 1)
            return nullptr;
        // Two sources have to agree: the frame must report an open drawer, and the component in it
        // must belong to the view the controller calls active. If they differ the result is null,
        // so a test that expects a view checks both sides at once.
        void *a = object_attr_getobj(controller, S("activeview"));
        return a && component_of(a, "getcomponent") == content ? a : nullptr;
    }
};

} // namespace

TEST_F(DrawerPanels, KeepOpenKivSidebarOpensTheDrawerOnTheKivPanelAndASecondCallKeepsIt)
{
    void *first = object_method(view, S("keepopenkivsidebar"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(object_classname_compare(first, S("patcherview")));
    EXPECT_EQ(title_of_view(first), "Kiv");
    EXPECT_EQ(shown(), first);
    EXPECT_EQ(object_attr_getsym(controller, S("activeviewname")), S("Kiv"));
    EXPECT_EQ(object_method(view, S("keepopenkivsidebar")), first);
    EXPECT_EQ(shown(), first) << "still open, on the same view";
}

TEST_F(DrawerPanels, TheDrawerIsShowingATabOnlyWhileOpenOnIt)
{
    kiv_atom a[2];
    atom_setobj(&a[0], p);
    atom_setsym(&a[1], S(""));
    // This second view of the same patcher is created directly, without "vis", and belongs to the
    // test. It gets a controller of its own below, which is how a controller without a frame is
    // obtained.
    void *windowless = object_new_typed(S("nobox"), S("patcherview"), 2, a);
    ASSERT_NE(windowless, nullptr);
    void *bare = drawercontroller_new(windowless);
    // The steps build on each other. Search is opened while Kiv is showing, so Kiv must drop from
    // 1 to 0. The last step acts on the other controller, and the window's own drawer must still
    // read 0 for Kiv and 1 for Search.
    const struct Step {
        const char *what;
        std::function<void()> act;
        int kiv, search, windowless;
    } steps[] = {
        {"closed", [] {}, 0, 0, 0},
        {"on the console", [&] { object_method(view, S("keepopenkivsidebar")); }, 1, 0, 0},
        {"on search", [&] { showSearch(controller); }, 0, 1, 0},
        {"the windowless view's controller, shown on search", [&] { showSearch(bare); }, 0, 1, 0},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        st.act();
        EXPECT_EQ(drawercontroller_isshowing(controller, S("Kiv")), st.kiv);
        EXPECT_EQ(drawercontroller_isshowing(controller, S("Search")), st.search);
        EXPECT_EQ(drawercontroller_isshowing(bare, S("Search")), st.windowless) << "a view without a frame";
    }
    // The controller goes before the view it was made for.
    freeobject(bare);
    freeobject(windowless);
}

TEST_F(DrawerPanels, EachTabShowsItsPanelAndThePanelsGoWithTheView)
{
    const struct Step {
        const char *tab;
        std::function<void(void *)> open;
    } steps[] = {
        {"Inspector", [](void *c) { drawerTabClicked(c, S("Inspector")); }},
        {"Reference", [](void *c) { drawerTabClicked(c, S("Reference")); }},
        {"Kiv", [](void *c) { drawerTabClicked(c, S("Kiv")); }},
        {"Lessons", showLessons},
        {"Snapshots", showSnapshots},
        {"Mappings", showMappings},
        {"Search", showSearch},
        {"Snapshots", showSnapshots}, // made again at each opening
    };
    // A serial is kept beside each pointer because an address can be used again after a free; the
    // pair identifies the object that was seen. Each step adds two entries, the view at 2 * i and
    // its patcher at 2 * i + 1.
    std::vector<std::pair<void *, uint64_t>> panels;
    uint64_t firstsnapshot = 0;
    for (const Step &st : steps) {
        SCOPED_TRACE(st.tab);
        st.open(controller);
        void *v = shown();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(title_of_view(v), st.tab);
        EXPECT_EQ(object_attr_getsym(controller, S("activeviewname")), S(st.tab));
        void *pp = object_attr_getobj(v, S("patcher"));
        panels.push_back({v, object_serial(v)});
        panels.push_back({pp, object_serial(pp)});
        if (std::string(st.tab) == "Snapshots") {
            if (firstsnapshot) {
                EXPECT_NE(object_serial(v), firstsnapshot) << "a new panel";
                // Index 8 is the view from step 4, the first "Snapshots" (2 * 4 = 8). Adding or
                // removing a step ahead of it means changing this index.
                EXPECT_FALSE(object_islive(panels[8].first, panels[8].second)) << "the first snapshot panel went";
            }
            firstsnapshot = object_serial(v);
        }
    }
    // Freeing the patcher must take the window's view and its panels along. The pointer is cleared
    // so that TearDown skips it, and the loop then expects both the views and their patchers to be
    // gone.
    freeobject(p);
    p = nullptr;
    for (auto &[o, serial] : panels)
        EXPECT_FALSE(object_islive(o, serial));
}

TEST_F(DrawerPanels, TheLessonsTabShowsThePatchersOwnLessonViewOnlyWhenItIsALiveView)
{
    void *lessons = kivtest::new_patcher();
    kiv_atom a[2];
    atom_setobj(&a[0], lessons);
    atom_setsym(&a[1], S(""));
    void *own = object_new_typed(S("nobox"), S("patcherview"), 2, a);
    ASSERT_NE(own, nullptr);
    // A live object of the wrong class: a check for a non-null or live pointer alone would accept
    // it, so this case needs the class to be looked at too.
    void *notaview = kivtest::new_patcher();
    const struct Case {
        const char *what;
        void *kept; // under "##lessonview##"
        bool own;   // else the shared panel
    } cases[] = {
        {"its own live view", own, true},
        {"a patcher, not a view", notaview, false},
        {"none", nullptr, false},
    };
    // Each pass overwrites the entry stored by the one before and opens the tab again on the same
    // controller, so the second case also shows that the patcher's own view is replaced by the
    // shared panel.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object_obex_store(p, S("##lessonview##"), static_cast<kiv_object *>(c.kept));
        showLessons(controller);
        void *v = shown();
        ASSERT_NE(v, nullptr);
        if (c.own) {
            EXPECT_EQ(v, own);
        } else {
            EXPECT_EQ(title_of_view(v), "Lessons");
        }
    }
    // The patcher lives on until TearDown, so its entry is cleared before the objects made here
    // are freed. The lesson view then goes before the patcher it shows.
    object_obex_store(p, S("##lessonview##"), nullptr);
    object_method(view, S("deactivatedrawerview"));
    freeobject(own);
    freeobject(lessons);
    freeobject(notaview);
}
