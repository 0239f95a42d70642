// The drawer controller: its seven tabs or an associated object's own, the
// drawer width (the view's own, else the global default), views made on first
// use and handed to the view, the tab dispatch, and "keepopenkivsidebar".
#include "../patcher/patcher_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>

#include "kernel/builtin.h"
#include "patcherframe/drawercontroller.h"
#include "patcherview/patcherview_init.h"

using namespace ptest;

namespace {

// The views a tab maker made, one object per call.
struct Made {
    kiv_object ob;
};
// Log of each view the maker built, with its tab's name, in creation order. Tests read its size to
// tell a new view from a reused one, and TearDown frees from it, so it has to be empty when a test
// starts.
std::vector<std::pair<std::string, void *>> g_made;

kiv_class *made_class()
{
    // The static initialiser runs once per process, so later tests reuse the class instead of
    // registering the name again.
    static kiv_class *c = [] {
        kiv_class *k = class_new("frametest_tabview", nullptr, nullptr, sizeof(Made), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Stands in for the controller's real view maker. Every call makes a new object and logs it, so
// one more entry in g_made means exactly one more call.
void *make_tab_view(void *, kiv_symbol *tab, const char *)
{
    void *v = object_alloc(made_class());
    g_made.push_back({tab->name, v});
    return v;
}

// Creates the view by class name, which works only after patcherview_classinit; the fixture calls
// that first.
void *new_view(void *patcher)
{
    kiv_atom a[2];
    atom_setobj(&a[0], patcher);
    atom_setsym(&a[1], S(""));
    return object_new_typed(S("nobox"), S("patcherview"), 2, a);
}

// Copies the symbols' text, so lists compare by content and a failed check prints readable names.
std::vector<std::string> names(const std::vector<kiv_symbol *> &v)
{
    std::vector<std::string> s;
    for (kiv_symbol *t : v)
        s.push_back(t->name);
    return s;
}

// An associated object with tabs of its own.
struct Assoc {
    kiv_object ob;
    // Holds how many slots of tabs are in use. The attribute is given the offsets of both fields,
    // so the count and the array have to be filled together, with at most 4 entries.
    kiv_atom_long ntabs;
    kiv_symbol *tabs[4];
};

struct Drawer : PatcherTest {
    void *view = nullptr;
    void SetUp() override
    {
        PatcherTest::SetUp();
        patcherview_classinit();
        drawercontroller_classinit();
        g_made.clear();
        // The maker is one process-wide setting rather than part of a controller, hence the reset
        // to null in TearDown.
        drawercontroller_set_viewmaker(make_tab_view);
        view = new_view(p);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        freeobject(view);
        // The view goes first. A tab view may have been freed along with it, so each logged
        // pointer is tested before it is freed, which avoids a double free.
        for (auto &m : g_made)
            if (!object_isnogood(m.second))
                freeobject(m.second);
        g_made.clear();
        drawercontroller_set_viewmaker(nullptr);
        PatcherTest::TearDown();
    }
};

} // namespace

TEST_F(Drawer, SevenTabsInOrderUnlessTheAssociatedObjectHasItsOwn)
{
    void *c = drawercontroller_new(view);
    EXPECT_EQ(names(drawercontroller_tabs(c)),
              (std::vector<std::string>{"Inspector", "Reference", "Kiv", "Lessons", "Snapshots", "Mappings", "Search"}));
    kiv_atom_long ac = 0;
    // Starting from a null pointer and a zero count leaves the allocation to the getter; the test
    // then owns the atoms and frees them.
    kiv_atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(c, S("tabs"), &ac, &av), 0);
    EXPECT_EQ(ac, 7);
    sysmem_freeptr(av);

    static kiv_class *ac_class = [] {
        kiv_class *k = class_new("frametest_assoc", nullptr, nullptr, sizeof(Assoc), nullptr, 0);
        class_addattr(k, attr_offset_array_new("drawertabs", S("symbol"), 4, 0, nullptr, nullptr,
                                               offsetof(Assoc, ntabs), offsetof(Assoc, tabs)));
        class_register(S("nobox"), k);
        return k;
    }();
    auto *assoc = static_cast<Assoc *>(object_alloc(ac_class));
    // Two of the four slots are used, and exactly two names must come back.
    assoc->ntabs = 2;
    assoc->tabs[0] = S("Kiv");
    assoc->tabs[1] = S("Notes");
    // The object is attached to the patcher after the controller was made, so the controller has
    // to look its tabs up at each request and not keep the list from its creation.
    object_method(p, S("setassoc"), assoc);
    EXPECT_EQ(names(drawercontroller_tabs(c)), (std::vector<std::string>{"Kiv", "Notes"}));
    // Detach before freeing, or the patcher would still point at a freed object.
    object_method(p, S("setassoc"), nullptr);
    freeobject(assoc);
    freeobject(c);
}

TEST_F(Drawer, AViewsOwnWidthElseTheGlobalDefault)
{
    void *c = drawercontroller_new(view);
    // The default is global to the process, so this 400 holds only if earlier tests left it alone;
    // the end of this test puts 400 back for the same reason.
    EXPECT_EQ(drawercontroller_defaultwidth(), 400);
    EXPECT_EQ(object_attr_getlong(c, S("drawerwidth")), 400);
    object_attr_setlong(c, S("drawerwidth"), 320); // the view has none: the default changes
    EXPECT_EQ(drawercontroller_defaultwidth(), 320);
    object_attr_setlong(view, S("drawerwidth"), 250);
    EXPECT_EQ(object_attr_getlong(c, S("drawerwidth")), 250);
    object_attr_setlong(c, S("drawerwidth"), 500); // the view has its own: the default stays
    EXPECT_EQ(drawercontroller_defaultwidth(), 320);
    // A width of 0 means the view has none of its own, so the next set through the controller
    // reaches the global default again.
    object_attr_setlong(view, S("drawerwidth"), 0);
    object_attr_setlong(c, S("drawerwidth"), 400);
    EXPECT_EQ(drawercontroller_defaultwidth(), 400);
    freeobject(c);
}

TEST_F(Drawer, ViewsAreMadeOnFirstUseTheSnapshotViewAtEachOpening)
{
    void *c = drawercontroller_new(view);
    struct Step {
        void (*show)(void *);
        const char *tab;
        // The running total of views made after this step, not the number this step makes.
        size_t made;
    };
    // Repeating a tab leaves the total alone, as "Kiv" does at 1, except for "Snapshots", which
    // goes from 4 to 5 because it is built again each time it is shown.
    const Step steps[] = {
        {showConsole, "Kiv", 1},       {showConsole, "Kiv", 1},          {showSearch, "Search", 2},
        {showSearch, "Search", 2},     {showLessons, "Lessons", 3},      {showSnapshots, "Snapshots", 4},
        {showSnapshots, "Snapshots", 5}, {showMappings, "Mappings", 6}, {showMappings, "Mappings", 6},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.tab);
        s.show(c);
        EXPECT_EQ(g_made.size(), s.made);
        EXPECT_EQ(object_attr_getsym(c, S("activeviewname")), S(s.tab));
    }
    // A click goes through the same dispatch: the "Kiv" view exists already, so the total stays at
    // 6.
    drawerTabClicked(c, S("Kiv"));
    EXPECT_EQ(g_made.size(), 6u);
    EXPECT_EQ(getDefaultTab(c), S("Kiv"));
    freeobject(c);
}

TEST_F(Drawer, KeepOpenKivSidebarAnswersTheConsoleTabsViewAndKeepsIt)
{
    // No controller is made by the test here; the call itself has to provide one, which the view's
    // attribute then returns.
    void *first = object_method(view, S("keepopenkivsidebar"));
    ASSERT_NE(first, nullptr);
    void *c = object_attr_getobj(view, S("drawercontroller"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(object_attr_getsym(c, S("activeviewname")), S("Kiv"));
    EXPECT_EQ(object_method(view, S("keepopenkivsidebar")), first); // a second call: the same view, kept
    ASSERT_EQ(g_made.size(), 1u);
    EXPECT_EQ(g_made[0].first, "Kiv");
}

namespace {

// A view whose "dialog" command is enabled while the flag is set.
struct DialogView {
    kiv_object ob;
};
// Read each time the command's state is asked for, so a test can flip it after the class has been
// built.
bool g_dialog = false;

kiv_atom_long dialog_command(void *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *)
{
    return 1;
}

kiv_atom_long dialog_enabled(void *, kiv_symbol *)
{
    return g_dialog ? 1 : 0;
}

kiv_class *dialog_view_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("frametest_dialogview", nullptr, nullptr, sizeof(DialogView), nullptr, 0);
        class_addcommand(k, kmeth(dialog_command), kmeth(dialog_enabled), nullptr, "dialog");
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(Drawer, TheDefaultTabIsTheInspectorWhileTheViewsDialogCommandIsEnabled)
{
    void *dialogview = object_alloc(dialog_view_class());
    // The last case sets the flag on a view whose class lacks the command, which shows that the
    // view's own command decides and not the flag alone.
    const struct Case {
        const char *what;
        void *view;
        bool enabled;
        const char *tab;
    } cases[] = {
        {"dialog enabled", dialogview, true, "Inspector"},
        {"dialog disabled", dialogview, false, "Kiv"},
        {"a patcher view, which has no dialog command", view, true, "Kiv"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        g_dialog = k.enabled;
        // A new controller for each case, so no tab chosen earlier can influence the default.
        void *c = drawercontroller_new(k.view);
        EXPECT_EQ(getDefaultTab(c), S(k.tab));
        freeobject(c);
    }
    g_dialog = false;
    freeobject(dialogview);
}
