// The search path, its cache and the duplicate report.
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files_test_util.h"

using filestest::Console;
using filestest::TempDir;

namespace {

// The search path belongs to the process, so it is emptied before and after each test, and a
// lookup sees only the folders its own test adds. The kernel has to be up before the first path
// call.
class Locate : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        path_clearsearchpath();
    }
    void TearDown() override { path_clearsearchpath(); }
    TempDir t;
};

}  // namespace

TEST_F(Locate, FirstOfThreeDuplicatesAndReportOnce)
{
    t.write("A/dup.txt", "a");
    t.write("B/dup.txt", "b");
    t.write("C/dup.txt", "c");
    short a = t.id("A"), b = t.id("B"), c = t.id("C");
    ASSERT_EQ(path_addpath(a, 0, 0), 0);
    ASSERT_EQ(path_addpath(b, 0, 0), 0);
    ASSERT_EQ(path_addpath(c, 0, 0), 0);
    // The mark is set after the folders are added, so the five lines counted below come from the
    // lookup alone.
    Console con;
    char name[KIV_PATH_MAX] = "dup.txt";
    short path = 0;
    kiv_uint32 type = 0;
    // The name buffer is both input and output, so it must have room for a full name and has to be
    // filled again before a different lookup.
    ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, a);
    EXPECT_EQ(type, KIV_TYPE_TEXT);
    auto lines = con.lines();
    // Five lines are three fixed ones and one for each of the two other files. They follow the
    // order in which the folders were added: A is used, then B and C are listed.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "you have multiple files in your search path with the name dup.txt");
    EXPECT_EQ(lines[1], "  using this file: " + t.dir() + "/A/dup.txt");
    EXPECT_EQ(lines[2], "here are the other files with this name:");
    EXPECT_EQ(lines[3], "  " + t.dir() + "/B/dup.txt");
    EXPECT_EQ(lines[4], "  " + t.dir() + "/C/dup.txt");
    // the report comes once
    Console con3;
    // The search ignores case, and the other spelling counts as the same name, so it does not
    // bring the report a second time.
    std::strcpy(name, "DUP.TXT");
    ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_STREQ(name, "dup.txt"); // rewritten to the found name
    EXPECT_EQ(path, a);
    EXPECT_TRUE(con3.lines().empty());
}

TEST_F(Locate, DuplicateListsKeepOrderAndSignedIds)
{
    t.write("X/z.txt", "x");
    t.write("Y/z.txt", "y");
    short x = t.id("X"), y = t.id("Y");
    // The duplicates are recorded by hand; neither folder is on the search path, so the report
    // depends on the recorded list alone.
    pathcache_fast_duplicate_add(gensym("kiv_order_probe.txt"), x);
    pathcache_fast_duplicate_add(gensym("kiv_order_probe.txt"), y);
    t.write("X/kiv_order_probe.txt", "1");
    t.write("Y/kiv_order_probe.txt", "2");
    Console con;
    pathcache_fast_duplicate_post(gensym("kiv_order_probe.txt"));
    auto lines = con.lines();
    // One heading and one line for each recorded folder, in the order in which they were added.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], "  " + t.dir() + "/X/kiv_order_probe.txt");
    EXPECT_EQ(lines[2], "  " + t.dir() + "/Y/kiv_order_probe.txt");
    Console none;
    pathcache_fast_duplicate_post(gensym("kiv_never_recorded.txt"));
    EXPECT_TRUE(none.lines().empty());
}

TEST_F(Locate, TypesRecursionMissesAndNewFiles)
{
    t.write("root/patch.kivpat", "{ \"patcher\": {} }");
    t.write("root/deep/inner.json", "[1]");
    t.write("root/notes", "plain words\n");
    short root = t.id("root");
    // The 1 adds the folders below root as well, which is why inner.json in root/deep is found by
    // its bare name.
    ASSERT_EQ(path_addpath(root, 1, 0), 0);
    // The last two names lead to files that exist, but a name with a folder part is not looked up
    // along the search path.
    struct Case {
        const char *name;
        kiv_uint32 want;
        bool found;
    } cases[] = {
        {"patch.kivpat", KIV_TYPE_JSON, true}, {"inner.json", KIV_TYPE_JSON, true},
        {"notes", KIV_TYPE_TEXT, true},        {"absent.txt", 0, false},
        {"../root/notes", 0, false},           {"deep/inner.json", 0, false},
    };
    for (const Case &c : cases) {
        char name[KIV_PATH_MAX];
        std::strcpy(name, c.name);
        short path = 0;
        kiv_uint32 type = 0;
        kiv_err e = locatefile_search(name, &path, &type, nullptr, 0, 0);
        EXPECT_EQ(e == 0, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(type, c.want) << c.name;
        }
    }
    // a type filter that the file does not meet
    char name[KIV_PATH_MAX] = "patch.kivpat";
    short path = 0;
    kiv_uint32 type = 0;
    kiv_uint32 ext = KIV_TYPE_EXTERNAL;
    // The name is found but its type is JSON, so with a list that holds only the external type the
    // search ends as a miss.
    EXPECT_NE(locatefile_search(name, &path, &type, &ext, 1, 0), 0);
    // a file written after the cache was built is found on the disk
    t.write("root/late.txt", "late");
    std::strcpy(name, "late.txt");
    ASSERT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_EQ(path, root);
    // With the search for missing files off, a file the cache does not know stays unfound even
    // though it is on the disk. The file has a new name because late.txt has already been found
    // once.
    locatefile_setsearchformissing(0);
    t.write("root/later.txt", "later");
    std::strcpy(name, "later.txt");
    EXPECT_NE(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    // The slow mode finds the file by itself, while the search for missing files is still off.
    // Both settings go back to their former values afterwards because they outlast the test.
    locatefile_setslowbutcomplete(1);
    EXPECT_EQ(locatefile_extended(name, &path, &type, nullptr, 0), 0);
    locatefile_setslowbutcomplete(0);
    locatefile_setsearchformissing(1);
    // folders along the search path by name
    short deep = 0;
    EXPECT_EQ(nameinpath("deep", &deep), 0);
    EXPECT_EQ(deep, t.id("root/deep"));
    // On a miss the two calls leave different values: nameinpath writes -1, path_sysnameinpath
    // writes 0. A caller must not check both in the same way.
    EXPECT_EQ(nameinpath("nothing-of-that-name", &deep), -1);
    EXPECT_EQ(deep, -1);
    short sys = 0;
    EXPECT_EQ(path_sysnameinpath("deep", &sys), 0);
    EXPECT_EQ(sys, t.id("root/deep"));
    EXPECT_NE(path_sysnameinpath("nothing-of-that-name", &sys), 0);
    EXPECT_EQ(sys, 0);
    // off the search path again
    ASSERT_EQ(path_removefromsearchpath(nullptr, root, 1), 0);
    // Removing root with 1 also took its subfolders off the path, so inner.json in root/deep is no
    // longer found.
    std::strcpy(name, "inner.json");
    EXPECT_NE(locatefile_search(name, &path, &type, nullptr, 0, 0), 0);
}

TEST_F(Locate, TypeListPassesOverAFirstFileOfAnotherType)
{
    t.write("J/same", "{\"a\": 1}");
    t.write("T/same", "plain text");
    ASSERT_EQ(path_addpath(t.id("J"), 0, 0), 0);
    ASSERT_EQ(path_addpath(t.id("T"), 0, 0), 0);
    char name[KIV_PATH_MAX] = "same";
    short path = 0;
    kiv_uint32 type = 0;
    const kiv_uint32 text = KIV_TYPE_TEXT;
    // J comes first and has a file of that name, but its contents are JSON. The search does not
    // stop there and goes on to T; with JSON wanted, the same name gives J.
    ASSERT_EQ(locatefile_search(name, &path, &type, &text, 1, 0), 0);
    EXPECT_EQ(path, t.id("T"));
    EXPECT_EQ(type, KIV_TYPE_TEXT);
    const kiv_uint32 json = KIV_TYPE_JSON;
    ASSERT_EQ(locatefile_search(name, &path, &type, &json, 1, 0), 0);
    EXPECT_EQ(path, t.id("J"));
}

TEST_F(Locate, DecomposedFileNamesAreFoundByTheirComposedForm)
{
    // The folder holds "e" followed by the combining accent (CC 81), while the search below uses
    // the single character (C3 A9). The bytes differ, so a plain comparison of the names would
    // miss the file.
    t.write("N/cafe\xCC\x81.txt", "x"); // stored decomposed
    ASSERT_EQ(path_addpath(t.id("N"), 0, 0), 0);
    char name[KIV_PATH_MAX] = "caf\xC3\xA9.txt";
    short path = 0;
    ASSERT_EQ(locatefile_extended(name, &path, nullptr, nullptr, 0), 0);
    EXPECT_EQ(path, t.id("N"));
    EXPECT_STREQ(name, "cafe\xCC\x81.txt"); // the name as the folder spells it
    char full[KIV_PATH_MAX];
    // The name written back has to be usable with the folder id; the composed spelling would not
    // match the file's bytes on the disk.
    EXPECT_EQ(path_topotentialname(path, name, full, 1), 0);
}

TEST_F(Locate, TransformDefaultsAndDump)
{
    char name[KIV_PATH_MAX];
    // Starts at 5 so that the 0 below proves that a miss resets it. The file name is filled in
    // even when the file is not found.
    short path = 5;
    EXPECT_NE(transform_defaults_locate(nullptr, name, &path), 0);
    EXPECT_EQ(path, 0);
    EXPECT_STREQ(name, "transform-defaults.json");
    t.write("td/transform-defaults.json", "{}");
    ASSERT_EQ(path_addpath(t.id("td"), 0, 0), 0);
    ASSERT_EQ(transform_defaults_locate(nullptr, name, &path), 0);
    EXPECT_EQ(path, t.id("td"));
    pathcache_fast_dump(); // to the debug output; must not fail
}
