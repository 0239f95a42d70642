// The style library: the folders read at start-up and their order, saving a
// patcher's style with the Replace / New Style / Cancel question, names that
// cannot name a file, a save that fails, and the move out of the old folder.
#include "style_test_util.h"

#include <kiv/kiv_stylelibrary.h>

#include "files/file_replace.h"
#include "graphics/styles/style_library.h"
#include "kiv_test_console.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace styletest;
namespace fs = std::filesystem;
using kiv::styles::LibraryFolders;
using kiv::styles::Table;

namespace {

// A file that cannot be opened reads as an empty string, so a missing file fails a comparison with
// expected text without a separate check.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The parent folders come first because a stream does not create them. The temporary stream closes
// at the end of its statement, so the text is in the file before the caller goes on to load it. An
// existing file is overwritten.
void write(const fs::path &p, const std::string &text)
{
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// A null name leaves the "name" key out altogether. The colour goes in as written, so it must be
// the four numbers with their commas, such as "1.0, 0.0, 0.0, 1.0".
std::string style_text(const char *name, const char *colour)
{
    std::string t = "{ ";
    if (name)
        t += "\"name\" : \"" + std::string(name) + "\", ";
    return t + "\"parentstyle\" : \"\", \"multi\" : 0, \"default\" : { \"bgcolor\" : [ " + colour + " ] } }";
}

// Every file below the folder, by name relative to it.
std::set<std::string> files_below(const fs::path &root)
{
    // The folder must exist, as the iterator throws otherwise. Folders themselves are not listed,
    // so an empty one that a call creates does not change the result.
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        if (!it->is_directory())
            out.insert(fs::relative(it->path(), root).string());
    return out;
}

// Null means the table has no entry of that name.
kiv_style *in_table(Table which, const char *name)
{
    void *v = nullptr;
    if (hashtab_lookup(kiv::styles::table(which), S(name), &v) != 0)
        return nullptr;
    return kiv::styles::as_style(v);
}

// Buttons count from 1, so the preset 3 is Cancel: a test that sets no answer replaces nothing
// even if the question comes up.
struct Asked {
    int answer = 3;
    int times = 0;
    std::string text, buttons;
};
// The alert hook is a plain function, so it shares its answer and its record with the tests
// through this global, which SetUp resets.
Asked g_asked;

int answer(void *, const char *text, const char *b1, const char *b2, const char *b3)
{
    g_asked.times++;
    g_asked.text = text;
    g_asked.buttons = std::string(b1) + "|" + b2 + "|" + b3;
    return g_asked.answer;
}

// The tables outlive a single test, so styles left in them would show up in the next one. Clearing
// them is also how a test makes sure that a later lookup finds what was read from disk.
void clear_tables()
{
    for (Table t : {Table::library, Table::factory, Table::hidden})
        hashtab_clear(kiv::styles::table(t));
}

// Points every library folder into a temporary tree of its own, so no test touches the real style
// folders. Apart from the root, nothing is created here: a test writes the files it needs, and
// folders found later were made by it or by the library.
struct Library : ::testing::Test {
    fs::path root;
    LibraryFolders folders;
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so the template has to be a writable string, and it
        // holds the real path afterwards.
        std::string tmpl = (fs::temp_directory_path() / "kiv-styles-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(tmpl.data()));
        root = tmpl;
        folders.factory = (root / "factory").string();
        folders.user = (root / "user").string();
        folders.packages = {(root / "pkg" / "styles").string()};
        folders.settings = (root / "settings" / "styles").string();
        folders.shared = (root / "shared" / "Packages" / "Kiv" / "styles").string();
        kiv::styles::library_setfolders(&folders);
        kiv::styles::library_setalert(answer);
        g_asked = Asked{};
        clear_tables();
    }
    void TearDown() override
    {
        clear_tables();
        kiv::styles::library_setfolders(nullptr);
        kiv::styles::library_setalert(nullptr);
        fs::remove_all(root);
    }
    fs::path user(const std::string &name) const { return root / "user" / name; }
};

// The callback captures nothing, as it has to convert to a plain function pointer. The vector
// travels through arg instead and is cast back to the same type.
std::vector<std::string> section(kiv_int32 which)
{
    std::vector<std::string> names;
    style_library_foreach(
        which, [](kiv_symbol *n, kiv_style *, void *arg) { static_cast<std::vector<std::string> *>(arg)->push_back(n->name); },
        &names);
    return names;
}

TEST_F(Library, StartUpReadsTheFoldersInOrder)
{
    write(root / "factory" / "dark.kivstyle", style_text("dark", "0.0, 0.0, 0.0, 1.0"));
    // The subfolder decides the section: a style under "greenroom" in the factory folder is listed
    // as hidden, not as factory.
    write(root / "factory" / "greenroom" / "test.kivstyle", style_text("test", "0.5, 0.5, 0.5, 1.0"));
    // Two files carry the name "mine", red in the user folder and blue in the package, so the
    // colour left in the table tells which was read last.
    write(root / "user" / "mine.kivstyle", style_text("mine", "1.0, 0.0, 0.0, 1.0"));
    write(root / "pkg" / "styles" / "mine.kivstyle", style_text("mine", "0.0, 0.0, 1.0, 1.0"));
    // a name that only contains the extension, a file without a name, a file
    // that does not read, and a link back to the folder
    write(root / "pkg" / "styles" / "old.kivstyle.bak", style_text("old", "0.0, 1.0, 0.0, 1.0"));
    write(root / "pkg" / "styles" / "nameless.kivstyle", style_text(nullptr, "0.0, 1.0, 0.0, 1.0"));
    write(root / "pkg" / "styles" / "broken.kivstyle", "{ \"name\" : ");
    fs::create_directory_symlink(root / "factory", root / "factory" / "loop");

    kivtest::ConsoleMark mark;
    style_library_load();
    EXPECT_TRUE(mark.lines().empty()) << mark.lines().front(); // unreadable files are skipped quietly
    EXPECT_EQ(section(KIV_STYLE_SECTION_FACTORY), std::vector<std::string>{"dark"});
    EXPECT_EQ(section(KIV_STYLE_SECTION_HIDDEN), std::vector<std::string>{"test"});
    const std::vector<std::string> library = section(KIV_STYLE_SECTION_LIBRARY);
    // The two "mine" files share one entry, "old" is the second, and the file without a name still
    // makes the third.
    EXPECT_EQ(library.size(), 3u);
    EXPECT_TRUE(in_table(Table::library, "old"));
    kiv_style *mine = in_table(Table::library, "mine");
    ASSERT_TRUE(mine);
    EXPECT_EQ(read(mine, "bgcolor"), kBlue); // the package's, read after the user's
    // SetUp only names this folder, so the load must have created it.
    EXPECT_TRUE(fs::is_directory(root / "settings" / "styles"));
}

// One answer to the question and what must be on disk afterwards; files is the complete content of
// the user folder, not just the additions.
struct SaveCase {
    int answer;
    const char *what;
    std::set<std::string> files;
    const char *a_holds; // "green": A's file was replaced
};

TEST_F(Library, ReplaceNewStyleAndCancel)
{
    const SaveCase cases[] = {
        {1, "Replace", {"A.kivstyle"}, "green"},
        {2, "New Style", {"A.kivstyle", "A-1.kivstyle"}, "red"},
        {3, "Cancel", {"A.kivstyle"}, "red"},
    };
    for (const SaveCase &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts over from a single red A. Otherwise the A-1 written by New Style would
        // still be there in the Cancel case.
        clear_tables();
        fs::remove_all(root / "user");
        write(user("A.kivstyle"), style_text("A", "1.0, 0.0, 0.0, 1.0"));
        const std::string before = slurp(user("A.kivstyle"));
        style_library_load();
        ASSERT_TRUE(in_table(Table::library, "A"));
        World w;
        // The patcher's A is green while the library's is red, so the colour shows which of the
        // two a file or entry came from.
        define(w.p, "A", nullptr, {{"bgcolor", kGreen}});
        g_asked.answer = c.answer;
        g_asked.times = 0;
        style_savetolibrary(nullptr, w.p, S("A"));
        EXPECT_EQ(g_asked.times, 1);
        EXPECT_EQ(g_asked.text, "Replace existing style 'A'?");
        EXPECT_EQ(g_asked.buttons, "Replace|New Style|Cancel");
        EXPECT_EQ(files_below(root / "user"), c.files);
        // Both sides are truth values: the file must be unchanged exactly when "red" is expected.
        // For Replace the text differs and a_holds is "green", so false equals false.
        EXPECT_EQ(slurp(user("A.kivstyle")) == before, std::string(c.a_holds) == "red");
        if (c.answer == 2) {
            kiv_style *made = in_table(Table::library, "A-1");
            ASSERT_TRUE(made);
            EXPECT_EQ(read(made, "bgcolor"), kGreen);
            EXPECT_EQ(made->dirty, 0);
        }
    }
}

TEST_F(Library, WithoutTheHookTheQuestionIsCancelled)
{
    // Takes away the hook that SetUp installed, so nobody can answer. The existing file must then
    // stay as it was, with no A-1 beside it.
    kiv::styles::library_setalert(nullptr);
    write(user("A.kivstyle"), style_text("A", "1.0, 0.0, 0.0, 1.0"));
    const std::string before = slurp(user("A.kivstyle"));
    style_library_load();
    World w;
    define(w.p, "A", nullptr, {{"bgcolor", kGreen}});
    style_savetolibrary(nullptr, w.p, S("A"));
    EXPECT_EQ(slurp(user("A.kivstyle")), before);
    EXPECT_EQ(files_below(root / "user"), std::set<std::string>{"A.kivstyle"});
}

// Saving folds the parent's values into the child: the blue text colour is defined only in "base",
// yet the saved "child" has it without a parent. No question comes up, as the library holds no
// "child" yet.
TEST_F(Library, AStyleSavedFromABasedOnOneHasNoParent)
{
    World w;
    define(w.p, "base", nullptr, {{"textcolor", kBlue}});
    define(w.p, "child", "base", {{"bgcolor", kRed}});
    style_savetolibrary(nullptr, w.p, S("child"));
    EXPECT_EQ(g_asked.times, 0);
    kiv_style *saved = in_table(Table::library, "child");
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->parentstyle, S(""));
    EXPECT_EQ(saved->dirty, 0);
    // the file reads back with both values and no parent
    clear_tables();
    // The tables are empty at this point, so the "child" found next can only come from the file.
    style_library_load();
    kiv_style *again = in_table(Table::library, "child");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->parentstyle, S(""));
    EXPECT_EQ(read(again, "bgcolor"), kRed);
    EXPECT_EQ(read(again, "textcolor"), kBlue);
}

TEST_F(Library, HostileNamesWriteNothing)
{
    // From the user folder, "../x" leads to these two files, with or without the extension. They
    // stand there so that a delete that leaves the folder would show as a missing name.
    write(root / "x.kivstyle", "keep");
    write(root / "x", "keep");
    const std::set<std::string> before = files_below(root);
    // Longer than the 255 bytes that common file systems allow for a file name.
    const std::string long_name(300, 'a');
    for (const std::string &name : {std::string("../x"), std::string("a/b"), std::string(".hidden"), long_name}) {
        SCOPED_TRACE(name.substr(0, 20));
        kivtest::ConsoleMark mark;
        World w;
        define(w.p, name.c_str(), nullptr, {{"bgcolor", kGreen}});
        style_savetolibrary(nullptr, w.p, S(name.c_str()));
        // The style enters the library table even though its file is refused, so the user's work
        // is not lost with the save.
        kiv_style *kept = in_table(Table::library, name.c_str());
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->dirty, 1); // the style stays, unsaved
        EXPECT_TRUE(mark.has("cannot name a file"));
        style_deletefile(S(name.c_str()));
        EXPECT_EQ(files_below(root), before);
    }
}

TEST_F(Library, AFailedSaveKeepsDirtyAndTheOldFile)
{
    write(user("K.kivstyle"), style_text("K", "1.0, 0.0, 0.0, 1.0"));
    const std::string before = slurp(user("K.kivstyle"));
    style_library_load();
    kiv_style *k = in_table(Table::library, "K");
    ASSERT_TRUE(k);
    set(k, "bgcolor", kGreen);
    // Marked by hand so that the save has something to write.
    k->dirty = 1;
    for (kiv_replace_stage stage : {KIV_REPLACE_WRITE, KIV_REPLACE_RENAME}) {
        // Arms a failure for the next replacement only, so each pass sets its own and the save
        // after the loop goes through.
        file_replace_test_fail_next(stage);
        style_library_save();
        EXPECT_EQ(k->dirty, 1);
        EXPECT_EQ(slurp(user("K.kivstyle")), before);
        // The failed save must not leave a temporary file beside the old one either.
        EXPECT_EQ(files_below(root / "user"), std::set<std::string>{"K.kivstyle"});
    }
    style_library_save();
    EXPECT_EQ(k->dirty, 0);
    EXPECT_NE(slurp(user("K.kivstyle")), before);
}

TEST_F(Library, DeletingAFileThatIsGonePostsTheError)
{
    write(user("gone.kivstyle"), style_text("gone", "1.0, 0.0, 0.0, 1.0"));
    style_deletefile(S("gone"));
    EXPECT_FALSE(fs::exists(user("gone.kivstyle")));
    // Set after the first delete, which succeeds, so the message looked for belongs to the second.
    kivtest::ConsoleMark mark;
    style_deletefile(S("gone"));
    EXPECT_TRUE(mark.has("deleting style gone"));
}

TEST_F(Library, MigrationNeverOverwritesAndDeletesOnlyEmptyFolders)
{
    const fs::path old = root / "shared" / "Packages" / "Kiv" / "styles";
    write(old / "m.kivstyle", "old m");
    write(old / "n.kivstyle", "old n");
    write(user("m.kivstyle"), "user m");
    // Asking for the user folder is what runs the move. Here "n" moves over, while "m" exists on
    // both sides and stays in both, which also keeps the old folder from being removed.
    ASSERT_NE(style_userfolder(), 0);
    EXPECT_EQ(slurp(user("m.kivstyle")), "user m");
    EXPECT_EQ(slurp(user("n.kivstyle")), "old n");
    EXPECT_EQ(slurp(old / "m.kivstyle"), "old m"); // the clash keeps both
    EXPECT_FALSE(fs::exists(old / "n.kivstyle"));

    // With the clash gone, the next call moves "m" as well. That empties the old folder, which is
    // removed together with its parent "Kiv"; "Packages" is left empty too, but must stay.
    fs::remove(user("m.kivstyle"));
    style_userfolder();
    EXPECT_EQ(slurp(user("m.kivstyle")), "old m");
    EXPECT_FALSE(fs::exists(old));
    EXPECT_FALSE(fs::exists(root / "shared" / "Packages" / "Kiv"));
    EXPECT_TRUE(fs::exists(root / "shared" / "Packages"));
}

} // namespace
