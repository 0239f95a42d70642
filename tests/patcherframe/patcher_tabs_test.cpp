// The patcher's own tabs as the frame shows them: subpatchers joining and
// leaving their parent's tab list ("showontab"), the root's own tab, names
// from titles, a document opening with a tab, the window's frame following
// the list, and the strip behind the buttons painted in the theme's colours
// only inside a frame.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <algorithm>
#include <cstring>
#include <functional>

#include "graphics/colours/jcolor.h"
#include "patcher/patcher_tabs.h"
#include "patcherframe/frame_testing.h"
#include "patcherview/patcherview_init.h"
#include "ui/windows/jwind.h"

using namespace dtest;

namespace {

// Follows a patcher's tab list from attribute changes through to the frame's tabs and the painted
// pixels. The list's tab names are joined with commas here, the same form in which the frame
// reports its tabs, so one expected string serves both; a tab without a name symbol shows as "?".
// Tests free their objects by hand, views and test frames before the patchers they show, and take
// serials while objects live so that a later free can be proved.
std::string names(void *patcher)
{
    std::string s;
    for (void *t : jpatcher_tabs(patcher)) {
        kiv_symbol *n = object_attr_getsym(t, S("tabname"));
        s += std::string(s.empty() ? "" : ",") + (n ? n->name : "?");
    }
    return s;
}

// The view writes its frame through the pointer argument; f starts null, so a call that writes
// nothing gives the null that the caller asserts against.
void *frame_of_view(void *v)
{
    void *f = nullptr;
    object_method(v, S("getframecomponent"), &f);
    return f;
}

struct PatcherTabs : DocTest {
    void SetUp() override
    {
        DocTest::SetUp();
        patcherview_classinit();
        jwind_setdisablequitonlastwindowclosed(1);
    }
    void TearDown() override { qelem_service(); }
};

} // namespace

TEST_F(PatcherTabs, SubpatchersJoinAndLeaveTheirParentsTabsAndTheWindowsFrameFollows)
{
    void *p = kivtest::new_patcher();
    object_attr_setsym(p, S("title"), S("Main"));
    void *a = kivtest::new_patcher(p), *b = kivtest::new_patcher(p);
    object_attr_setsym(a, S("title"), S("Strings"));
    object_attr_setsym(b, S("title"), S("Drums"));
    kiv_atom in[2];
    // Only in[0] is filled, which is why the count passed below is 1; in[1] holds no value.
    atom_setobj(&in[0], p);
    void *view = object_new_typed(S("nobox"), S("patcherview"), 1, in);
    ASSERT_NE(view, nullptr);
    void *frame = frame_of_view(view);
    ASSERT_NE(frame, nullptr);
    // Read while b is alive: the last step frees b, and the address alone could not tell b from a
    // later object placed there.
    const uint64_t bserial = object_serial(b);

    // The rows build on each other and cannot be reordered: "Bows" shows only because an earlier
    // row put a on a tab. The last row frees b, after which the root's own flag is still set yet
    // the list must be empty.
    const struct Step {
        const char *what;
        std::function<void()> act;
        const char *tabs; // the patcher's list and the frame's tabs
    } steps[] = {
        {"nothing on a tab", [] {}, ""},
        {"a symbol", [&] { object_attr_setsym(a, S("showontab"), S("1")); }, "Strings"},
        {"a number, as an on/off control sends", [&] { object_attr_setlong(b, S("showontab"), 1); },
         "Strings,Drums"},
        {"the root's own tab first", [&] { object_attr_setchar(p, S("showrootpatcherontab"), 1); },
         "Main,Strings,Drums"},
        {"a new title", [&] { object_attr_setsym(a, S("title"), S("Bows")); }, "Main,Bows,Drums"},
        {"\"0\" leaves", [&] { object_attr_setsym(a, S("showontab"), S("0")); }, "Main,Drums"},
        {"the last subpatcher freed: no tabs, not even the root's", [&] { freeobject(b); }, ""},
    };
    for (const Step &st : steps) {
        SCOPED_TRACE(st.what);
        st.act();
        EXPECT_EQ(names(p), st.tabs);
        char shown[256] = "";
        const int n = kiv_frame_test_frame_tabs(frame, shown, sizeof shown);
        // One tab more than there are commas, unless the string is empty: "Main,Bows,Drums" has
        // two commas and so 3 tabs, "" has 0.
        EXPECT_EQ(n, int(std::count(st.tabs, st.tabs + strlen(st.tabs), ',')) + (st.tabs[0] ? 1 : 0));
        if (n > 0) {
            EXPECT_STREQ(shown, st.tabs);
        }
    }
    EXPECT_FALSE(object_islive(b, bserial));
    // a is still alive but went off the tabs with "0", so it has no tab owner.
    EXPECT_EQ(jpatcher_tabowner(a), nullptr);
    freeobject(view);
    freeobject(a);
    freeobject(p);
}

TEST_F(PatcherTabs, ADocumentOpensWithItsSubpatcherOnATabAndFreesItsTabsWithIt)
{
    Folder f;
    f.write("tabbed.kivpat", R"({
	"patcher" : {
		"fileversion" : 1,
		"rect" : [ 10.0, 10.0, 500.0, 400.0 ],
		"boxes" : [
			{ "box" : { "id" : "obj-1", "kivclass" : "newobj", "numinlets" : 0, "numoutlets" : 0, "patching_rect" : [ 40.0, 80.0, 80.0, 22.0 ], "text" : "p voices",
				"patcher" : { "fileversion" : 1, "rect" : [ 60.0, 60.0, 300.0, 300.0 ], "showontab" : "1", "title" : "Voices", "boxes" : [ ], "lines" : [ ] } } }
		],
		"lines" : [ ]
	}
}
)");
    void *p = f.load("tabbed.kivpat");
    ASSERT_NE(p, nullptr);
    const std::vector<void *> tabs = jpatcher_tabs(p);
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_EQ(names(p), "Voices");
    void *sub = object_attr_getobj(tabs[0], S("tabpatcher"));
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(jpatcher_tabowner(sub), p);
    // The vector is a copy, so tabs[0] keeps its address after p is freed; address and serial
    // together then show that the tab record went with it.
    const uint64_t tabserial = object_serial(tabs[0]);
    freeobject(p);
    EXPECT_FALSE(object_islive(tabs[0], tabserial));
}

TEST_F(PatcherTabs, TheStripBehindTheButtonsIsThemeColouredOnlyInAFrameWithTheProgramsLook)
{
    // Active, inactive and line colours are all different, so a sampled pixel tells which of them
    // painted it.
    const struct Theme {
        const char *name;
        kiv_jrgba c;
    } theme[] = {
        {"patcher_active_tab", {1, 0, 0, 1}},
        {"patcher_inactive_tab", {0, 0, 1, 1}},
        {"patcher_tab_top_line", {0, 1, 0, 1}},
        {"patcher_tab_bottom_line", {0, 1, 0, 1}},
    };
    for (const Theme &t : theme)
        jcolor_new(S(t.name), &t.c, nullptr, 0, nullptr, nullptr);
    // The same red and blue as packed pixels with alpha in the top byte: {1, 0, 0, 1} becomes
    // 0xFFFF0000.
    const unsigned red = 0xFFFF0000u, blue = 0xFF0000FFu;

    void *p = kivtest::new_patcher();
    void *a = kivtest::new_patcher(p), *b = kivtest::new_patcher(p);
    object_attr_setsym(a, S("showontab"), S("1"));
    object_attr_setsym(b, S("showontab"), S("1"));
    ASSERT_EQ(names(p), "Untitled,Untitled") << "no title, no name";
    kiv_atom in[2];
    atom_setobj(&in[0], p);
    atom_setsym(&in[1], S(""));
    void *view = object_new_typed(S("nobox"), S("patcherview"), 2, in);
    ASSERT_NE(view, nullptr);

    kiv_frame_test *f = kiv_frame_test_new(view, 800, 400, 1280);
    int n = 0;
    ASSERT_EQ(kiv_frame_test_synctabs(f, &n, nullptr), 1);
    ASSERT_EQ(n, 2);
    // A second set of tabs on the same view but outside f, for the row where inFrame is false.
    kiv_frame_test_tabs *alone = kiv_frame_test_tabs_new(view, 800);
    ASSERT_EQ(kiv_frame_test_tabs_refresh(alone), 2);

    const struct Case {
        const char *what;
        bool inFrame, programLook;
        bool strip; // the strip drawn in the inactive tab colour
    } cases[] = {
        {"in a frame, the program's look", true, true, true},
        {"in a frame, the toolkit's look", true, false, false},
        {"alone, the program's look", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // px[0] is the strip, px[1] the active tab's button and px[2] an inactive one's.
        unsigned px[3] = {};
        ASSERT_EQ(c.inFrame ? kiv_frame_test_tabpixels(f, c.programLook, px)
                            : kiv_frame_test_tabs_pixels(alone, c.programLook, px),
                  0);
        // Compares two truth values: where strip is false, any colour but blue passes.
        EXPECT_EQ(px[0] == blue, c.strip) << std::hex << px[0];
        // the buttons are the tabs' own look in every case
        EXPECT_EQ(px[1], red) << std::hex << px[1];
        EXPECT_EQ(px[2], blue) << std::hex << px[2];
    }
    kiv_frame_test_tabs_free(alone);
    kiv_frame_test_free(f);
    freeobject(view);
    freeobject(a);
    freeobject(b);
    freeobject(p);
}
