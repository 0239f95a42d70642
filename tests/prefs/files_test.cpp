// The simple preferences, the text preference files and the user history.
#include "prefs_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_boxcolor.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_sysmem.h>

#include "settings/boxcolor.h"

#include "settings/textprefs.h"
#include "files/file_replace.h"

#include <utility>
#include <vector>

using namespace prefstest;

namespace {


// Gives each test an emptied dictionary and no file on disk. The dictionary itself belongs to the
// process and outlives the tests, so keys left by one test would reach the next if SetUp did not
// clear it.
class SimplePrefs : public PrefsTest {
protected:
    void SetUp() override
    {
        // Runs first because it points the environment at the test's folder and sets root_, which
        // settings() needs below.
        PrefsTest::SetUp();
        simpleprefs_init(); // once per process; later calls keep the dictionary
        dict_ = simpleprefs_dictionary();
        ASSERT_NE(dict_, nullptr);
        dictionary_clear(dict_);
        // Any write the clear has queued runs here, before the file is removed. In the other order
        // a late write could bring the file back, and the first check in
        // TenStoresInOneTurnWriteOnce would fail.
        drain();
        fs::remove(settings() / "kivsimplepreferences.json");
    }
    // The keys the file holds now.
    kiv_dictionary *file() const
    {
        // Reads a fresh copy from disk, independent of dict_, so a test compares what was written
        // and not what is in memory. The result is null if the folder lookup or the read fails;
        // otherwise the test frees it with object_free.
        short path = 0;
        kiv_dictionary *d = nullptr;
        if (preferences_folder("", 0, &path) == 0)
            dictionary_read("kivsimplepreferences.json", path, &d);
        return d;
    }
    // Borrowed from the simple preferences: the tests change it but do not free it.
    kiv_dictionary *dict_ = nullptr;
};

TEST_F(SimplePrefs, TenStoresInOneTurnWriteOnce)
{
    // Ten different keys, kivtest_key0 to kivtest_key9, so the count of 10 below shows that the
    // one write carried every store.
    for (int i = 0; i < 10; i++)
        dictionary_appendlong(dict_, S(("kivtest_key" + std::to_string(i)).c_str()), i);
    EXPECT_FALSE(fs::exists(settings() / "kivsimplepreferences.json")); // not before the main thread's turn
    drain();
    kiv_dictionary *d = file();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(dictionary_getentrycount(d), 10);
    object_free(d);
    // one write served them all: nothing is left pending
    fs::remove(settings() / "kivsimplepreferences.json");
    // With the file gone, a second queued write would show itself by creating it again.
    drain();
    EXPECT_FALSE(fs::exists(settings() / "kivsimplepreferences.json"));
}

TEST_F(SimplePrefs, ARemovedKeyStaysRemoved)
{
    dictionary_appendlong(dict_, S("kivtest_a"), 1);
    dictionary_appendlong(dict_, S("kivtest_b"), 2);
    // Puts both keys in the file first, so the missing kivtest_a below can only come from a second
    // write.
    drain();
    dictionary_deleteentry(dict_, S("kivtest_a"));
    drain(); // a removal writes too
    kiv_dictionary *d = file();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(dictionary_hasentry(d, S("kivtest_a")));
    EXPECT_TRUE(dictionary_hasentry(d, S("kivtest_b")));
    object_free(d);
    // No drain follows, so this removal is still pending when the shutdown begins and the shutdown
    // has to write it itself.
    dictionary_deleteentry(dict_, S("kivtest_b"));
    simpleprefs_shutdown(); // the last change before the end is written
    d = file();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(dictionary_hasentry(d, S("kivtest_b")));
    object_free(d);
}

TEST_F(SimplePrefs, AFailedWriteKeepsTheOldFile)
{
    dictionary_appendlong(dict_, S("kivtest_a"), 1);
    drain();
    // The file's bytes with kivtest_a at 1. The failed write carries 2, so a partly replaced file
    // could not compare equal.
    const std::string before = read("kivsimplepreferences.json");
    kivtest::ConsoleMark mark;
    file_replace_test_fail_next(KIV_REPLACE_WRITE);
    dictionary_appendlong(dict_, S("kivtest_a"), 2);
    drain();
    // Passing KIV_REPLACE_DONE withdraws the requested failure, so that it cannot hit the
    // shutdown's write below.
    file_replace_test_fail_next(KIV_REPLACE_DONE);
    EXPECT_EQ(read("kivsimplepreferences.json"), before);
    EXPECT_TRUE(mark.has("writing kivsimplepreferences.json"));
    simpleprefs_shutdown(); // still unwritten: the shutdown writes it
    EXPECT_NE(read("kivsimplepreferences.json"), before);
}

// The first start of a process with a damaged file (run on its own, as the
// test runner runs each test, since the simple preferences start once).
class SimplePrefsStart : public PrefsTest {};

TEST_F(SimplePrefsStart, ADamagedFileIsKeptAsBadAndTheNextStoreWrites)
{
    // A dictionary that already exists means the file was read earlier in this process, and a
    // damaged file written now would not be looked at.
    if (simpleprefs_dictionary())
        GTEST_SKIP() << "the simple preferences already started in this process";
    // The text stops after the colon, so it cannot be parsed as JSON.
    write("kivsimplepreferences.json", "{\"kivtest_a\": ");
    kivtest::ConsoleMark mark;
    simpleprefs_init();
    kiv_dictionary *d = simpleprefs_dictionary();
    ASSERT_NE(d, nullptr);
    // A damaged file still gives a usable, empty dictionary and not null, which lets the store
    // below work as usual.
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    EXPECT_TRUE(fs::exists(settings() / "kivsimplepreferences.json.bad"));
    EXPECT_TRUE(mark.has("kivsimplepreferences.json.bad"));
    dictionary_appendlong(d, S("kivtest_b"), 1);
    drain();
    EXPECT_NE(read("kivsimplepreferences.json").find("kivtest_b"), std::string::npos);
}

// ---- text preferences ----

class TextPrefs : public PrefsTest {};

TEST_F(TextPrefs, AnOptionLineIsWrittenAndRunBack)
{
    // Starts from 0, so the 1 seen at the end can only come from running the file's line.
    preferences_setlong(S("overdrive"), 0);
    kiv_binbuf *b = textpreferences_open();
    // The format has one letter per argument, "s" for a symbol and "l" for a long. The option call
    // puts "kiv setoption" in front, which gives "kiv setoption overdrive 1;" in the file.
    textpreferences_addoption(b, "sl", S("overdrive"), 1);
    short path = 0;
    ASSERT_EQ(preferences_folder("", 1, &path), 0);
    // The close writes the text and is the last use of b; the test does not free it.
    ASSERT_EQ(textpreferences_close(b, "kivtest.txt", path), 0);
    EXPECT_EQ(read("kivtest.txt"), "kiv setoption overdrive 1;\r\n");
    // Another folder number is not an error: the call returns 0 but runs nothing, as the unchanged
    // 0 below shows. A missing file in the settings folder does return an error.
    EXPECT_EQ(textpreferences_read("kivtest.txt", 5, 0), 0); // only the settings folder is read
    EXPECT_EQ(preferences_getlong(S("overdrive")), 0);
    ASSERT_EQ(textpreferences_read("kivtest.txt", 0, 0), 0);
    EXPECT_EQ(preferences_getlong(S("overdrive")), 1);
    preferences_setlong(S("overdrive"), 0);
    EXPECT_NE(textpreferences_read("kivtest_missing.txt", 0, 0), 0);
}

TEST_F(TextPrefs, LineForms)
{
    kiv_binbuf *b = textpreferences_open();
    textpreferences_add(b, "ssf", S("kivtest_arg"), S("#1"), 2.5);
    // The raw form leaves out the leading "kiv" that the other two calls add. "#SM" has no digit
    // after the sign, so it stays a plain symbol in the text, unlike "#1" above.
    textpreferences_addraw(b, "sl", S("#SM"), 3);
    textpreferences_addrect(b, "kivtest_rect", 1, 2, 3, 4);
    // ti and vo hold the reading position and must start at 0. Each call moves them on, until a
    // result other than 0 ends the loop.
    kiv_atom_long ti = 0, vo = 0;
    kiv_atom a;
    std::vector<kiv_atom> atoms;
    while (binbuf_getatom(b, &ti, &vo, &a) == 0)
        atoms.push_back(a);
    // The first line alone gives five atoms: kiv, kivtest_arg, the placeholder, 2.5 and the
    // semicolon. The assertion also guards the indexing below.
    ASSERT_GE(atoms.size(), 5u);
    EXPECT_EQ(atoms[0].w.s, S("kiv"));
    EXPECT_EQ(atoms[2].type, KIV_A_DOLLAR); // "#1" is a placeholder, not a symbol
    short path = 0;
    ASSERT_EQ(preferences_folder("", 1, &path), 0);
    ASSERT_EQ(textpreferences_close(b, "kivtest.txt", path), 0);
    // the placeholder's text form
    EXPECT_EQ(read("kivtest.txt"), "kiv kivtest_arg $1 2.5;\r\n#SM 3;\r\nkiv kivtest_rect 1 2 3 4;\r\n");
}

TEST_F(TextPrefs, AFailedCloseReturnsTheErrorAndKeepsTheFile)
{
    short path = 0;
    ASSERT_EQ(preferences_folder("", 1, &path), 0);
    // The old text differs from anything the close would write, so finding it unchanged shows that
    // the failed close did not touch the file.
    write("kivtest.txt", "kiv old;\n");
    kiv_binbuf *b = textpreferences_open();
    textpreferences_add(b, "s", S("new"));
    kivtest::ConsoleMark mark;
    file_replace_test_fail_next(KIV_REPLACE_WRITE);
    EXPECT_NE(textpreferences_close(b, "kivtest.txt", path), 0);
    file_replace_test_fail_next(KIV_REPLACE_DONE);
    EXPECT_EQ(read("kivtest.txt"), "kiv old;\n");
    EXPECT_TRUE(mark.has("writing kivtest.txt"));
}

TEST_F(TextPrefs, BoxColoursReadThroughThemRunOnlyBoxcolorLines)
{
    preferences_setlong(S("overdrive"), 0);
    // The second line is a valid command that would set overdrive to 1 if the reader ran
    // everything in the file. Its staying at 0 shows the filter.
    write("kivboxcolors.txt", "kiv boxcolor 3 255 0 0 0;\nkiv setoption overdrive 1;\n");
    ASSERT_EQ(boxcolor_read(), 0);
    EXPECT_EQ(preferences_getlong(S("overdrive")), 0);
    kiv_rgbcolor c{};
    box_getcolor(nullptr, 3, &c);
    // The file gives 8-bit parts and the colour holds 16-bit ones: 255 times 256 is 65280, or
    // 0xFF00.
    EXPECT_EQ(c.red, 0xFF00);
    // The colours are shared by the whole process, so the change is undone before the next test.
    boxcolor_restorestart();
}

// ---- the user history ----

class History : public PrefsTest {
protected:
    void SetUp() override
    {
        PrefsTest::SetUp();
        // Forgets what an earlier test left in memory, so the next lookup reads from this test's
        // folder.
        userhistory_reset();
    }
    void TearDown() override
    {
        // Comes before the base tear-down, which removes the folder the histories were read from.
        userhistory_reset();
        PrefsTest::TearDown();
    }
    // Returns the matches as (text, sequence number) in the order the history gives them, newest
    // first. The texts are copied into strings, so the result stays valid after the entry array is
    // freed.
    static std::vector<std::pair<std::string, kiv_atom_long>> find(const char *name)
    {
        kiv_atom_long n = 0;
        void *entries = nullptr;
        userhistory_find(S(name), "", &n, &entries);
        std::vector<std::pair<std::string, kiv_atom_long>> out;
        auto *e = static_cast<kiv_historyentry *>(entries);
        for (kiv_atom_long i = 0; i < n; i++)
            out.emplace_back(e[i].text->name, e[i].seq);
        sysmem_freeptr(entries);
        return out;
    }
};

TEST_F(History, ATextAddedTwiceKeepsOneEntryInFront)
{
    // The adds take numbers 1, 2 and 3. The second "metro" replaces the first and moves to the
    // front with 3, while "counter" keeps 2.
    for (const char *t : {"metro", "counter", "metro"})
        userhistory_add(S("newobj"), S(t), S("object"), S(""));
    auto got = find("newobj");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].first, "metro");
    EXPECT_EQ(got[0].second, 3);
    EXPECT_EQ(got[1].first, "counter");
    kiv_atom_long n = -1;
    void *entries = nullptr;
    // The search text may match inside an entry: "tro" is found in "metro" but not in "counter".
    // Starting n at -1 shows that the call sets the count.
    userhistory_find(S("newobj"), "tro", &n, &entries);
    EXPECT_EQ(n, 1);
    sysmem_freeptr(entries);
}

TEST_F(History, ADamagedFileLeavesTheHistoriesEmpty)
{
    // The file is read at the first lookup, not at the reset, so writing it after SetUp is early
    // enough.
    write("userhistory.kivpref", "[not json");
    EXPECT_TRUE(find("newobj").empty());
    EXPECT_TRUE(fs::exists(settings() / "userhistory.kivpref.bad"));
}

TEST_F(History, OrderAndNumberingComeBackAfterARestart)
{
    for (const char *t : {"toggle", "counter", "metro"})
        userhistory_add(S("newobj"), S(t), S("object"), S(""));
    // A fourth add, but to another history. Since "line" below still gets number 4 and not 5, each
    // history counts for itself.
    userhistory_add(S("kivtest_other"), S("x"), S("kind"), S("more"));
    ASSERT_EQ(userhistory_write(), 0);
    // Drops the histories from memory, so what the next lookup finds must come from the file just
    // written.
    userhistory_reset();
    auto got = find("newobj");
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], std::make_pair(std::string("metro"), kiv_atom_long(3)));
    EXPECT_EQ(got[1], std::make_pair(std::string("counter"), kiv_atom_long(2)));
    EXPECT_EQ(got[2], std::make_pair(std::string("toggle"), kiv_atom_long(1)));
    userhistory_add(S("newobj"), S("line"), S("object"), S(""));
    // Numbering goes on from the highest number read back, 3, and does not start again at 1.
    EXPECT_EQ(find("newobj")[0].second, 4);
    ASSERT_EQ(find("kivtest_other").size(), 1u);
}

} // namespace
