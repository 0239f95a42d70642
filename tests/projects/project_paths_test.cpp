// Relative paths between a project folder and the folders its file names,
// and the folders that walks over a project leave out.
#include <kiv/kiv_path.h>

#include <gtest/gtest.h>

#include <string>

#include "project_test_util.h"

using projtest::TempDir;

namespace {

TEST(ProjectPaths, RelativePathsFromAFolder)
{
    // From /a/b to /a/c/d.kivpat one ".." leaves b, which gives ../c/d.kivpat. A target below the
    // base starts with "./". When the first parts differ the result is -1 and out gets the whole
    // target in slash form, so D:\a\b\x becomes /D/a/b/x.
    struct Case {
        const char *base, *target;
        kiv_err result;
        const char *out;
    } cases[] = {
        {"/a/b", "/a/c/d.kivpat", 0, "../c/d.kivpat"},
        {"/a/b", "/a/b/x", 0, "./x"},
        {"/a/b/", "/a/b/sub/x", 0, "./sub/x"},
        {"/a/b/c", "/a/x", 0, "../../x"},
        {"/a/b", "/z/b/x", -1, "/z/b/x"},
        {"C:\\a\\b", "C:\\a\\c\\d.kivpat", 0, "../c/d.kivpat"},
        {"C:\\a\\b", "D:\\a\\b\\x", -1, "/D/a/b/x"},
    };
    for (const Case &c : cases) {
        // The buffer starts with text, so a call that leaves it untouched fails, in the -1 rows
        // too.
        char out[KIV_PATH_MAX] = "junk";
        EXPECT_EQ(project_resolverelativepath(c.base, c.target, out), c.result) << c.base << " " << c.target;
        EXPECT_EQ(std::string(out), c.out) << c.base << " " << c.target;
    }
}

TEST(ProjectPaths, FoldersFromRelativePaths)
{
    kivtest::ensure_kernel();
    TempDir t;
    t.sub("p/sub/deeper");
    t.sub("side");
    short base = t.id("p");
    // In the rows "-" marks a failure, and "" stands for the temporary folder itself, which ".."
    // reaches from p.
    struct Case {
        const char *rel;
        std::string folder; // "" for a failure
    } cases[] = {
        {"sub", "p/sub"},        {"./sub", "p/sub"},        {".\\sub\\deeper", "p/sub/deeper"},
        {"../side", "side"},     {"..\\side", "side"},      {".", "p"},
        {"./", "p"},             {"..", ""},                {"sub/deeper/", "p/sub/deeper"},
        {"missing", "-"},        {"a:b", "-"},              {"sub:/deeper", "-"},
        {"sub/../../x", "-"},
    };
    for (const Case &c : cases) {
        short found = 0;
        // The last argument is 0, so "missing" fails instead of being made. The name output may be
        // null when only the folder is wanted.
        kiv_err r = project_pathfromrelative(base, c.rel, nullptr, &found, 0);
        if (c.folder == "-") {
            EXPECT_EQ(r, 65535) << c.rel;
        } else {
            EXPECT_EQ(r, 0) << c.rel;
            EXPECT_EQ(found, c.folder.empty() ? t.id() : t.id(c.folder)) << c.rel;
        }
    }
}

TEST(ProjectPaths, CreateMakesTheMissingFolders)
{
    kivtest::ensure_kernel();
    TempDir t;
    short base = t.id("p");
    short found = 0;
    char name[KIV_FILENAME_MAX];
    // With the last argument 1 both new and inner are made, and name receives the last part of the
    // path.
    EXPECT_EQ(project_pathfromrelative(base, "./new/inner", name, &found, 1), 0);
    EXPECT_EQ(found, t.id("p/new/inner"));
    EXPECT_EQ(std::string(name), "inner");
    EXPECT_TRUE(path_name_isfolder((t.dir() + "/p/new/inner").c_str()));
    // Too many steps upwards are an error even when folders may be made.
    EXPECT_EQ(project_pathfromrelative(base, "../../../../../../../../../../../../x", name, &found, 1), 65535);
}

TEST(ProjectPaths, IgnoredFolders)
{
    kivtest::ensure_kernel();
    TempDir t;
    t.sub("plain/one");
    t.sub("withmodules/node_modules");
    t.write("withignore/.kivignore", "");
    t.write("plain/pkg/package.json", R"({"name":"n","version":"2.0.0"})");
    t.write("plain/half/package.json", R"({"version":"2.0.0"})");
    // With package set, a package.json that has a name and a version counts: pkg is ignored with 1
    // and kept with 0. An empty name asks about the parent itself. CVS and the like are judged by
    // name alone, as no such folders are made here.
    struct Case {
        const char *parent, *name;
        int package;
        kiv_int32 ignored;
    } cases[] = {
        {"plain", "one", 1, 0},          {"plain", "CVS", 0, 1},          {"plain", "_DeletedItems", 0, 1},
        {"plain", "discarded-2", 0, 1},  {"plain", "duplicates", 0, 1},   {"withmodules", "any", 0, 1},
        {"withignore", "any", 0, 1},     {"withignore", "", 0, 1},        {"plain", "pkg", 1, 1},
        {"plain", "pkg", 0, 0},          {"plain", "half", 1, 0},         {"plain/pkg", "", 1, 1},
        {"plain", "", 1, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(project_isignoredfolder(t.id(c.parent), c.name, c.package), c.ignored)
            << c.parent << " / " << c.name << " package " << c.package;
}

TEST(ProjectPaths, ItemNames)
{
    // 511 characters is the longest name accepted, and 512 is refused.
    const std::string longest(511, 'n'), long_name(512, 'n');
    for (const char *ok : {"a.kivpat", "with space.png", ".config", longest.c_str()})
        EXPECT_TRUE(project_itemname_ok(ok)) << ok;
    // A name must be a single path part, so both kinds of slash are refused. A leading dot is
    // fine, as in ".config"; "." and ".." are not.
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "../x", long_name.c_str()})
        EXPECT_FALSE(project_itemname_ok(bad)) << bad;
}

} // namespace
