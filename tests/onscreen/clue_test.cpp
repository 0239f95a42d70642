// The clue window on a real display: its place and smallest size, texts set
// before it exists, the clue file loaded at its first show, the start-up
// option when it is closed by hand or at quit, and a translated title.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_translation.h>

#include "kiv_test_tempdir.h"
#include "ui/floating/floating.h"
#include "ui/floating/floating_testing.h"
#include "x11_session.h"

#include <string>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

void *kiv()
{
    return S("kiv")->thing;
}

// Goes through jclue_get, which makes nothing, so a null answer means that no clue object exists.
// The tests use it to see both that a window opened and that it went.
void *clue_window()
{
    void *x = jclue_get();
    return x ? object_method(x, S("getwind")) : nullptr;
}

// Writes the preference as four floats in the order x, y, width, height. An ASSERT in a helper
// returns from the helper alone, so on a refused write the calling test records the failure and
// carries on.
void set_rect_pref(double x, double y, double w, double h)
{
    kiv_atom a[4];
    atom_setfloat(a, x);
    atom_setfloat(a + 1, y);
    atom_setfloat(a + 2, w);
    atom_setfloat(a + 3, h);
    ASSERT_EQ(object_attr_setvalueof(kiv(), S("cluewindow_rect"), 4, a), 0);
}

long startup_option()
{
    return object_attr_getlong(kiv(), S("cluewindow_startup"));
}

TEST(OnScreenClue, AStoredWidthOf30OpensTheWindow50Wide)
{
    jclue_startup_step(); // the preferences are there, the option is off
    // Only the width lies under the smallest size: 30 must come back as 50, while the height of
    // 120 passes unchanged.
    set_rect_pref(200, 150, 30, 120);
    ASSERT_NE(jclue_show(), nullptr);
    void *w = clue_window();
    ASSERT_NE(w, nullptr);
    double r[4] = {0, 0, 0, 0};
    ASSERT_EQ(object_attr_getdouble_array(w, S("rect"), 4, r), 4);
    EXPECT_EQ(r[2], 50.0);
    EXPECT_EQ(r[3], 120.0);
    // The peer comes back through the pointer's address. It stays null unless the method fills it
    // in.
    void *peer = nullptr;
    object_method(w, S("getcomponentpeer"), &peer);
    EXPECT_NE(peer, nullptr) << "the window is on the desktop";
    EXPECT_EQ(object_attr_getlong(w, S("floating")), 1);
    EXPECT_EQ(object_attr_getlong(w, S("listwindow")), 0) << "not listed in the window menu";
    // The corrected width is also written back to the preference, so the stored 30 now reads 50.
    double pref[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(kiv(), S("cluewindow_rect"), 4, pref);
    EXPECT_EQ(pref[2], 50.0);
}

TEST(OnScreenClue, TextsSetBeforeTheWindowExistShowOnFirstOpenAndTheFileLoadsThen)
{
    // The second element has a head but no id. It must be left out without costing the first one
    // its place.
    kivtest::TempDir dir("kivclues");
    const std::string file = dir.write("interfaces/kivclues.json", R"({"clues": [{"class": "commands", "elements": [
        {"id": "cluetest_new", "head": "New", "text": "Makes a patcher."},
        {"head": "No id", "text": "Skipped."}]}]})");
    short folder = 0;
    char name[512];
    ASSERT_EQ(path_frompathname(file.c_str(), &folder, name), 0);
    // Points the clue loader at the temporary folder. This has to come before the first show,
    // which is when the file is read.
    kiv_floating_test_clue_folder(folder);

    char headline[64], text[64];
    EXPECT_EQ(kiv_floating_test_clue_lookup("commands", "cluetest_new", headline, text, 64), 0)
        << "the clue file waits for the first show";
    jclue_settext(1, "Early", "Set before the window.");
    // Holds only if no clue window is left open at this point.
    EXPECT_EQ(jclue_get(), nullptr) << "setting texts makes no window";

    void *x = jclue_show();
    ASSERT_NE(x, nullptr);
    // gensym gives one symbol per distinct string, so comparing the pointers compares the texts.
    EXPECT_EQ(object_attr_getsym(x, S("headline")), S("Early"));
    EXPECT_EQ(object_attr_getsym(x, S("text")), S("Set before the window."));
    EXPECT_EQ(kiv_floating_test_clue_lookup("commands", "cluetest_new", headline, text, 64), 1);
    EXPECT_STREQ(text, "Makes a patcher.");
    // Asks by the head of the element without an id, to show that the head doesn't stand in as a
    // key.
    EXPECT_EQ(kiv_floating_test_clue_lookup("commands", "No id", headline, text, 64), 0);

    // With the window open, a new text reaches the object at once, with no second show.
    jclue_settext(-1, "Later", "While open.");
    EXPECT_EQ(object_attr_getsym(x, S("headline")), S("Later"));
    EXPECT_EQ(object_attr_getsym(x, S("text")), S("While open."));
    kiv_floating_test_clue_folder(0);
}

TEST(OnScreenClue, ClosingByHandTurnsTheStartUpOptionOffAndQuittingLeavesItOn)
{
    object_method_typed(kiv(), S("showclue"), 0, nullptr, nullptr);
    ASSERT_NE(clue_window(), nullptr);
    EXPECT_EQ(startup_option(), 1);
    object_method_typed(clue_window(), S("close"), 0, nullptr, nullptr);
    EXPECT_EQ(clue_window(), nullptr);
    EXPECT_EQ(startup_option(), 0);

    jclue_show();
    EXPECT_EQ(startup_option(), 1);
    // The same close message as above, now sent while quitting is set: the window goes but the
    // option stays 1. The flag is cleared straight after, so that what follows runs as in normal
    // use.
    object_attr_setlong(kiv(), S("quitting"), 1);
    object_method_typed(clue_window(), S("close"), 0, nullptr, nullptr);
    object_attr_setlong(kiv(), S("quitting"), 0);
    EXPECT_EQ(clue_window(), nullptr);
    EXPECT_EQ(startup_option(), 1);
    // the next start's "clue window" step opens it
    EXPECT_EQ(jclue_startup_step(), 1);
    EXPECT_NE(clue_window(), nullptr);
}

TEST(OnScreenClue, ATranslatedTitleShowsAsWrittenAndChangesNoColour)
{
    // The title holds a semicolon and an @bgcolor clause. Were it pasted unquoted into attribute
    // text, it would be read as a second attribute and turn the patcher red.
    translation_parse_text("\"Clue\" \"a; @bgcolor 1 0 0 1\"");
    void *x = jclue_show();
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getsym(x, S("title")), S("a; @bgcolor 1 0 0 1"));
    void *w = clue_window();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(object_attr_getsym(w, S("title")), S("a; @bgcolor 1 0 0 1"));
    void *patcher = object_attr_getobj(x, S("patcher"));
    ASSERT_NE(patcher, nullptr);
    double bg[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(patcher, S("bgcolor"), 4, bg);
    // Fails only on the exact red 1 0 0 that the title names; any other background passes.
    EXPECT_FALSE(bg[0] == 1 && bg[1] == 0 && bg[2] == 0) << "the title set no colour";
}

} // namespace
