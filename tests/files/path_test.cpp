// Path ids, path names and files by path id.
#include <kiv/kiv_path.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "files/path_files_min.h"
#include "files_test_util.h"

using filestest::TempDir;

// Checks path ids, the pure name functions and file operations that take a folder id with a name.
// Ids come from TempDir folders through the path table; most name tests work on text alone, while
// the file tests create, move and delete real entries. Out buffers are preset to a known text in
// several places to show that a failed call leaves them alone. The default folder and the dialog
// suppression are process-wide, so the tests that set them also reset them.
TEST(PathTable, FoldersGetStableNegativeIds)
{
    TempDir t;
    short a = t.id();
    // Folder ids lie below -1. The values -1, 0 and 5 are therefore no folders, and the lookups
    // below must give null for them.
    ASSERT_LT(a, -1);
    EXPECT_EQ(a, t.id()); // the same folder again
    // A trailing slash does not make another folder, so the same id comes back.
    EXPECT_EQ(a, path_new_from_folder_min((t.dir() + "/").c_str()));
    kiv_pathrecord *r = path_indexlookup(a);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(std::string(r->name), t.dir()); // the name first
    EXPECT_EQ(path_findrecord(r), a);
    EXPECT_EQ(path_indexlookup(-1), nullptr);
    EXPECT_EQ(path_indexlookup(0), nullptr);
    EXPECT_EQ(path_indexlookup(5), nullptr);
    EXPECT_EQ(path_indexlookup(-30000), nullptr);
    kiv_pathrecord rel{};
    std::strcpy(rel.name, "relative/folder");
    // Only absolute names get a place in the table; a relative one yields 0, which is no folder
    // id.
    EXPECT_EQ(path_addrecord(&rel), 0);
}

TEST(PathNames, JoinTable)
{
    // A slash is added only if the folder does not already end in "/", "\" or ":". So "vol:" and
    // "f" give "vol:f", and an empty name leaves the folder text unchanged.
    struct Case {
        const char *folder, *name, *want;
    } cases[] = {
        {"/a/b", "f.txt", "/a/b/f.txt"},  {"/a/b/", "f.txt", "/a/b/f.txt"}, {"C:/a/", "f", "C:/a/f"},
        {"C:/a", "f", "C:/a/f"},          {"vol:", "f", "vol:f"},           {"/a\\", "f", "/a\\f"},
        {"/a/b", "", "/a/b"},             {"/", "x", "/x"},
    };
    for (const Case &c : cases) {
        char out[KIV_PATH_MAX];
        ASSERT_EQ(path_joinname(c.folder, c.name, out, 0), 0) << c.folder;
        EXPECT_STREQ(out, c.want) << c.folder << " + " << c.name;
    }
    // The name alone fills the buffer size, so with "/a/" in front it cannot fit. The call must
    // fail without writing a shortened path.
    std::string longname(KIV_PATH_MAX, 'x');
    char out[KIV_PATH_MAX] = "untouched";
    EXPECT_NE(path_joinname("/a", longname.c_str(), out, 0), 0);
    EXPECT_STREQ(out, "untouched");
    EXPECT_NE(path_joinname("/no/such/folder", "file", out, 1), 0); // with the test flag
}

TEST(PathNames, SplitTable)
{
    // The separator belongs to neither part, except at the root, where "/c.txt" keeps "/" as its
    // folder. A trailing slash gives an empty name, and both slash styles split.
    struct Case {
        const char *full, *folder, *name;
    } cases[] = {
        {"/a/b/c.txt", "/a/b", "c.txt"}, {"/c.txt", "/", "c.txt"}, {"c.txt", "", "c.txt"},
        {"/a/b/", "/a/b", ""},          {"C:\\x\\y", "C:\\x", "y"},
    };
    for (const Case &c : cases) {
        char folder[KIV_PATH_MAX], name[KIV_PATH_MAX];
        ASSERT_EQ(path_splitnames(c.full, folder, name), 0);
        EXPECT_STREQ(folder, c.folder) << c.full;
        EXPECT_STREQ(name, c.name) << c.full;
    }
    EXPECT_STREQ(path_lastcomponent("/a/b/c"), "c");
    // Unlike path_splitnames, this keeps a trailing slash with the last folder name, giving "b/"
    // and not an empty text.
    EXPECT_STREQ(path_lastcomponent("/a/b/"), "b/");
}

TEST(PathNames, ConformTable)
{
    TempDir t;
    // Relative names are resolved against this default folder, so it must be set before the table
    // is built.
    path_setdefault(t.id(), 0);
    std::string d = t.dir();
    // In the kiv style the first folder becomes the volume: "/home/u/x.kivpat" turns into
    // "home:/u/x.kivpat", and the native style reverses it. A drive letter becomes the first
    // folder, so "C:\a\b.txt" gives "/C/a/b.txt".
    struct Case {
        std::string src;
        int style, type;
        std::string want;
    } cases[] = {
        {"/home/u/x.kivpat", KIV_PATH_STYLE_KIV, KIV_PATH_TYPE_ABSOLUTE, "home:/u/x.kivpat"},
        {"home:/u/x.kivpat", KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE, "/home/u/x.kivpat"},
        {"home:/u/x.kivpat", KIV_PATH_STYLE_KIV, KIV_PATH_TYPE_ABSOLUTE, "home:/u/x.kivpat"},
        {"C:\\a\\b.txt", KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_IGNORE, "/C/a/b.txt"},
        {"/a/b", KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE_TOO, "/a/b"},
        {d + "/sub/f.txt", KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_RELATIVE, "sub/f.txt"},
        {"sub/f.txt", KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE, d + "/sub/f.txt"},
        {"/elsewhere/f", KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_TRYALL, "/elsewhere/f"},
    };
    for (const Case &c : cases) {
        char out[KIV_PATH_MAX];
        ASSERT_EQ(path_nameconform(c.src.c_str(), out, c.style, c.type), 0) << c.src;
        EXPECT_EQ(std::string(out), c.want) << c.src << " style " << c.style << " type " << c.type;
    }
    char out[KIV_PATH_MAX];
    // A file outside the default folder has no relative form, so the strict relative type fails
    // where the try-all type in the table falls back to the absolute name.
    EXPECT_NE(path_nameconform("/elsewhere/f", out, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_RELATIVE), 0);
    // style 0 round trip
    char kiv[KIV_PATH_MAX], back[KIV_PATH_MAX];
    ASSERT_EQ(path_nameconform((d + "/f").c_str(), kiv, KIV_PATH_STYLE_KIV, KIV_PATH_TYPE_ABSOLUTE), 0);
    ASSERT_EQ(path_nameconform(kiv, back, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE), 0);
    EXPECT_EQ(std::string(back), d + "/f");
    // The default folder is cleared because the temporary one is deleted at the end of the test.
    path_setdefault(0, 0);
}

TEST(PathNames, PotentialNameOfMissingFile)
{
    TempDir t;
    short p = t.id();
    t.write("here.txt", "x");
    char out[KIV_PATH_MAX];
    // With the last argument 0 the file need not exist; with 1 the same name is an error.
    ASSERT_EQ(path_topotentialname(p, "missing.txt", out, 0), 0);
    EXPECT_EQ(std::string(out), t.dir() + "/missing.txt");
    std::strcpy(out, "untouched");
    EXPECT_NE(path_topotentialname(p, "missing.txt", out, 1), 0);
    EXPECT_STREQ(out, "untouched");
    ASSERT_EQ(path_topotentialname(p, "here.txt", out, 1), 0);
    EXPECT_EQ(std::string(out), t.dir() + "/here.txt");
    EXPECT_NE(path_topotentialname(-12345, "here.txt", out, 0), 0); // no such folder
    // The text is still the one from the last successful call, so the failure wrote nothing.
    EXPECT_STREQ(out, (t.dir() + "/here.txt").c_str());
    EXPECT_NE(path_topotentialname(3, "here.txt", out, 0), 0);      // collectives: none yet
    ASSERT_EQ(path_topotentialname(0, "/abs/name", out, 0), 0);      // 0: an absolute name as it is
    EXPECT_STREQ(out, "/abs/name");
}

TEST(PathNames, FixEncodingComposes)
{
    // The letter e and the two bytes CC 81 become the two bytes C3 A9. The result is one byte
    // shorter, so it fits in the same buffer.
    char decomposed[64] = "cafe\xCC\x81.txt"; // e + combining acute
    path_name_fixencoding(decomposed);
    EXPECT_STREQ(decomposed, "caf\xC3\xA9.txt");
    char plain[64] = "plain.txt";
    path_name_fixencoding(plain);
    EXPECT_STREQ(plain, "plain.txt");
    char bad[64] = "bad\xFF";
    path_name_fixencoding(bad);
    EXPECT_STREQ(bad, "bad\xFF"); // not UTF-8: left as it is
}

TEST(PathFiles, CreateOpenMoveCopyDelete)
{
    kivtest::ensure_kernel();
    TempDir t;
    short p = t.id();
    kiv_filehandle fh = nullptr;
    ASSERT_EQ(path_createsysfile("a.txt", p, 0x54455854, &fh), 0);
    // The count is passed by pointer and covers the five letters without the terminating zero,
    // which the size check below confirms.
    kiv_ptr_int n = 5;
    ASSERT_EQ(sysfile_write(fh, &n, "hello"), 0);
    sysfile_close(fh);
    ASSERT_EQ(path_opensysfile("a.txt", p, &fh, 1), 0);
    sysfile_close(fh);
    EXPECT_NE(path_opensysfile("none.txt", p, &fh, 1), 0);
    // A failed open resets the handle, which until then still held the value of the file closed
    // above.
    EXPECT_EQ(fh, nullptr);
    kiv_uint32 date = 0;
    kiv_ptr_int size = 0;
    ASSERT_EQ(path_getfiledateandsize("a.txt", p, &date, &size), 0);
    EXPECT_EQ(size, 5);
    // 2082844800 is the number of seconds from 1904 to 1970, so a file written now must have a
    // greater date.
    EXPECT_GT(date, 2082844800u); // seconds since 1904
    short sub = 0;
    ASSERT_EQ(path_createfolder(p, "sub", &sub), 0);
    short again = 0;
    ASSERT_EQ(path_getsubfolder(p, "sub", &again), 0);
    EXPECT_EQ(sub, again);
    EXPECT_NE(path_getsubfolder(p, "nosub", &again), 0);
    ASSERT_EQ(path_copyfile(p, "a.txt", sub, "b.txt"), 0);
    ASSERT_EQ(path_movefile(p, "a.txt", sub, "c.txt"), 0);
    // After the move the old name no longer gives a date, while the new name in the subfolder
    // does.
    EXPECT_NE(path_getfilemoddate("a.txt", p, &date), 0);
    EXPECT_EQ(path_getfilemoddate("c.txt", sub, &date), 0);
    EXPECT_EQ(path_deletefile("b.txt", sub), 0);
    EXPECT_NE(path_deletefile("b.txt", sub), 0);
    // path id 0 with a full name
    ASSERT_EQ(path_createsysfile((t.dir() + "/full.txt").c_str(), 0, 0, &fh), 0);
    // With path id 0 the file was created from its full name alone, and the delete below uses the
    // same form.
    sysfile_close(fh);
    EXPECT_EQ(path_deletefile((t.dir() + "/full.txt").c_str(), 0), 0);
}

TEST(PathFiles, FixedFoldersAreFolders)
{
    EXPECT_NE(path_getapppath(), 0); // the test program's folder
    EXPECT_NE(path_tempfolder(), 0);
    kiv_pathrecord *r = path_indexlookup(path_getapppath());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->name[0], '/');
}

TEST(PathDialogs, CancelledHeadless)
{
    char name[KIV_PATH_MAX] = "x";
    short path = 0;
    kiv_uint32 type = 0;
    // Without a display the dialog counts as cancelled even before suppression is switched on.
    EXPECT_NE(open_dialog(name, &path, &type, nullptr, -1), 0);
    dialog_suppress_set(1);
    EXPECT_EQ(dialog_suppress_get(), 1);
    EXPECT_NE(saveasdialog_extended(name, &path, &type, nullptr, 0), 0);
    EXPECT_NE(getfolder(&path), 0);
    dialog_suppress_set(0);
    // A cancelled dialog leaves the caller's name as it was.
    EXPECT_STREQ(name, "x");
}

TEST(PathFolders, EnumerationInNameOrderWithTypes)
{
    TempDir t;
    t.write("b.json", "{}");
    t.write("a.txt", "words");
    t.write(".hidden", "x");
    t.sub("c");
    kiv_pathfolder *f = path_folder_open_internal(t.id());
    ASSERT_NE(f, nullptr);
    std::vector<std::pair<std::string, kiv_uint32>> got;
    kiv_pathentry e;
    while (path_folder_next_internal(&e, f))
        got.emplace_back(e.name, path_entry_gettype(&e));
    path_closefolder(f);
    // The expected list has no ".hidden", so entries starting with a dot are skipped. The others
    // come in name order, not in the order of creation.
    std::vector<std::pair<std::string, kiv_uint32>> want = {
        {"a.txt", 0x54455854}, {"b.json", 0x4A534F4E}, {"c", 0x666F6C64}};
    EXPECT_EQ(got, want);
    // An unknown id gives null at once, not an empty enumeration.
    EXPECT_EQ(path_folder_open_internal(-12345), nullptr);
}
