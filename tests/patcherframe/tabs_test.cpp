// The frame's tabs: tab records to buttons (a tab of the view's own patcher
// shares the view, a dead or non-patcher "tabpatcher" makes no tab), a
// refresh that keeps views and frees a removed tab's, the extras menu's items
// and choices, one menu for one click on the extras button, and the bar's
// right-click menu.
#include "../patcher/patcher_test_util.h"

#include <kiv/kiv_attr.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcherframe/frame_tabmenu.h"
#include "patcherframe/frame_testing.h"
#include "patcherview/patcherview_init.h"

using namespace ptest;

namespace {

struct Tab {
    kiv_object ob;
    void *tabpatcher;
    kiv_symbol *tabname;
};

kiv_class *tab_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("frametest_tab", nullptr, nullptr, sizeof(Tab), nullptr, 0);
        class_addattr(k, attr_offset_new("tabpatcher", S("object"), 0, nullptr, nullptr, offsetof(Tab, tabpatcher)));
        class_addattr(k, attr_offset_new("tabname", S("symbol"), 0, nullptr, nullptr, offsetof(Tab, tabname)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

std::vector<void *> g_tabs;
std::vector<void *> tab_list(void *) { return g_tabs; }

Tab *make_tab(void *patcher, const char *name)
{
    auto *t = static_cast<Tab *>(object_alloc(tab_class()));
    t->tabpatcher = patcher;
    t->tabname = S(name);
    return t;
}

struct Tabs : PatcherTest {
    void *view = nullptr;
    std::vector<void *> owned;
    void SetUp() override
    {
        PatcherTest::SetUp();
        patcherview_classinit();
        kiv_atom a[2];
        atom_setobj(&a[0], p);
        atom_setsym(&a[1], S(""));
        view = object_new_typed(S("nobox"), S("patcherview"), 2, a);
        ASSERT_NE(view, nullptr);
        frame_set_tablist_seam(tab_list);
    }
    void TearDown() override
    {
        frame_set_tablist_seam(nullptr);
        g_tabs.clear();
        for (void *o : owned)
            freeobject(o);
        freeobject(view);
        PatcherTest::TearDown();
    }
    void *tab(void *patcher, const char *name)
    {
        void *t = make_tab(patcher, name);
        owned.push_back(t);
        return t;
    }
};

} // namespace

TEST_F(Tabs, RecordsToButtonsAndARefreshKeepsViews)
{
    void *sub = kivtest::new_patcher(p);
    void *other = kivtest::new_patcher(p);
    Inner *notpatcher = static_cast<Inner *>(object_alloc(inner_class()));
    g_tabs = {tab(p, "Main"), tab(sub, "Sub"), tab(notpatcher, "Bad"), tab(other, "Other")};
    kiv_frame_test_tabs *t = kiv_frame_test_tabs_new(view, 600);
    ASSERT_EQ(kiv_frame_test_tabs_refresh(t), 3); // the tab of no patcher is skipped
    char name[64];
    EXPECT_EQ(kiv_frame_test_tabs_view(t, 0, name, sizeof name), view); // the view's own patcher: shared
    EXPECT_STREQ(name, "Main");
    void *subview = kiv_frame_test_tabs_view(t, 1, name, sizeof name);
    EXPECT_STREQ(name, "Sub");
    ASSERT_NE(subview, nullptr);
    EXPECT_NE(subview, view);
    EXPECT_EQ(object_attr_getobj(subview, S("patcher")), sub);
    void *otherview = kiv_frame_test_tabs_view(t, 2, name, sizeof name);
    const uint64_t otherserial = object_serial(otherview);

    // the same tabs again keep their views; a removed tab's view is freed
    g_tabs = {g_tabs[0], g_tabs[1]};
    ASSERT_EQ(kiv_frame_test_tabs_refresh(t), 2);
    EXPECT_EQ(kiv_frame_test_tabs_view(t, 1, nullptr, 0), subview);
    EXPECT_FALSE(object_islive(otherview, otherserial));

    // a tab whose patcher was freed makes no tab
    freeobject(notpatcher);
    kiv_frame_test_tabs_free(t);
    freeobject(other);
    freeobject(sub);
}

TEST(TabExtras, HiddenTabsWithIdsFrom1000TheCurrentTickedAndTheHelpTab)
{
    const std::vector<FrameTabExtrasItem> items =
        frame_tab_extras_items({"one", "two", "?", "four"}, {true, false, false, false}, 3);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 1001);
    EXPECT_EQ(items[0].name, "two");
    EXPECT_FALSE(items[0].ticked);
    EXPECT_TRUE(items[1].documentation);
    EXPECT_EQ(items[1].name, "Documentation");
    EXPECT_EQ(items[2].id, 1003);
    EXPECT_TRUE(items[2].ticked);

    struct Case {
        int choice, select;
        bool result;
    };
    for (const Case c : {Case{1000, 0, false}, Case{1003, 3, false}, Case{999, -1, true}, Case{1, -1, true},
                         Case{0, -1, false}}) {
        const FrameTabExtrasChoice got = frame_tab_extras_choice(c.choice);
        EXPECT_EQ(got.select, c.select) << c.choice;
        EXPECT_EQ(got.tabmenuResult, c.result) << c.choice;
    }
}

TEST_F(Tabs, OneClickOnTheExtrasButtonOpensOneMenu)
{
    std::vector<void *> subs;
    for (int i = 0; i < 8; i++) {
        subs.push_back(kivtest::new_patcher(p));
        g_tabs.push_back(tab(subs.back(), ("A long tab name " + std::to_string(i)).c_str()));
    }
    kiv_frame_test_tabs *t = kiv_frame_test_tabs_new(view, 200);
    ASSERT_EQ(kiv_frame_test_tabs_refresh(t), 8);
    EXPECT_EQ(kiv_frame_test_tabs_click_extras(t), 1);
    EXPECT_EQ(kiv_frame_test_tabs_click_extras(t), 2);
    kiv_frame_test_tabs_free(t);
    for (void *s : subs)
        freeobject(s);
}

TEST_F(Tabs, AFirstTabReplacesTheSurfaceInPlaceAndTheLastOneGoneRestoresIt)
{
    void *sub = kivtest::new_patcher(p);
    kiv_frame_test *f = kiv_frame_test_new(view, 600, 400, 1280);
    int n = 0, before = -1, index = -1;
    ASSERT_EQ(kiv_frame_test_synctabs(f, &n, &before), 0);
    g_tabs = {tab(p, "Main"), tab(sub, "Sub")};
    EXPECT_EQ(kiv_frame_test_synctabs(f, &n, &index), 1);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(index, before);
    g_tabs.clear();
    EXPECT_EQ(kiv_frame_test_synctabs(f, &n, &index), 0);
    EXPECT_EQ(index, before);
    kiv_frame_test_free(f);
    freeobject(sub);
}

TEST_F(Tabs, ARightPressOnTheBarTurnsShowRootPatcherOnTabOverAsOneUndoStep)
{
    void *sub = jpatcher_new_untitled(); // a live patcher for the tab
    owned.push_back(sub);
    g_tabs = {tab(sub, "sub")};
    kiv_frame_test_tabs *t = kiv_frame_test_tabs_new(view, 400);
    ASSERT_EQ(kiv_frame_test_tabs_refresh(t), 1);
    void *c = jpatcher_get_controller(p);
    ASSERT_NE(c, nullptr);
    char item[64];
    struct Step {
        int press;
        int ticked; // as the menu shows it, -1: no menu
        char after;
    } steps[] = {
        {1, 0, 1},  // on the bar: unticked, chosen, set
        {1, 1, 0},  // ticked now, chosen again, cleared
        {2, -1, 0}, // a tab button's press is not the bar's
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.press);
        EXPECT_EQ(kiv_frame_test_tabs_barmenu(t, st.press, item, sizeof item), st.ticked);
        if (st.ticked >= 0) {
            EXPECT_STREQ(item, "Show Root Patcher on Tab");
        }
        EXPECT_EQ(object_attr_getchar(p, S("showrootpatcherontab")), st.after);
    }
    ASSERT_EQ(jpatchercontroller_undo(c), 0); // one step undoes the last change
    EXPECT_EQ(object_attr_getchar(p, S("showrootpatcherontab")), 1);
    kiv_frame_test_tabs_free(t);
}
