// The folder and file calls by path id: records from full names, finding
// files inside a folder, search-path lists, folder copies and deletes,
// temporary copies, file information, format associations, sniffers by
// pattern, kinds, type lists, the save-dialog settings and the project caches.
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "files_test_util.h"

using filestest::Console;
using filestest::TempDir;

namespace {

// Exercises the folder and file calls against real files in a temporary directory. Each test gets
// a fresh fixture, whose TempDir is built before SetUp makes sure the kernel runs; t.write and
// t.sub create entries and t.id turns a relative name into a path id. The search path, the formats
// and the save-dialog settings outlive a single test, so tests use names of their own or put
// settings back. Many cases pair a success with a failure to fix what the out parameters hold.
class PathCalls : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
    TempDir t;
};

// Uses lstat, so a symbolic link counts as existing by itself, whatever its target is. The copy
// test relies on this to see the link and not the folder behind it.
bool exists(const std::string &p)
{
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// The list stores path ids in its pointer slots, not pointers to objects. Each slot is narrowed
// back to short, which keeps the negative ids intact.
std::vector<short> list_ids(kiv_linklist *l)
{
    std::vector<short> v;
    for (kiv_int32 i = 0; i < linklist_getsize(l); i++)
        v.push_back(short(reinterpret_cast<kiv_ptr_int>(linklist_getindex(l, i))));
    return v;
}

} // namespace

TEST_F(PathCalls, RecordsFromFullNames)
{
    std::string file = t.write("a/doc.txt", "x");
    kiv_pathrecord rec{};
    ASSERT_EQ(path_topathname_internal(&rec, file.c_str()), 0);
    EXPECT_EQ(std::string(rec.name), t.dir() + "/a");
    // The name resolves to the containing folder, but the lookup does not add that folder to the
    // table. Only t.id("a") below gives it an id, which the second lookup then reports.
    EXPECT_EQ(rec.id, 0) << "not in the table yet";
    const short a = t.id("a");
    EXPECT_EQ(path_topathname_internal(&rec, (t.dir() + "/a").c_str()), 0);
    EXPECT_EQ(std::string(rec.name), t.dir() + "/a");
    EXPECT_EQ(rec.id, a);
    // Relative names and names of things that do not exist are errors, not records with id 0.
    EXPECT_NE(path_topathname_internal(&rec, "relative/name"), 0);
    EXPECT_NE(path_topathname_internal(&rec, (t.dir() + "/missing").c_str()), 0);
}

TEST_F(PathCalls, NamesAreFoundInsideAFolderInDepth)
{
    t.write("top/one/deep/target.txt", "1");
    t.write("top/two/target.txt", "2");
    t.sub("top/three/folder");
    short top = t.id("top"), found = 0;
    ASSERT_EQ(path_nameinpath("target.txt", top, &found), 0);
    // "one" sorts before "two", so its whole subtree is searched first. The match two levels down
    // in one/deep wins over the shallower one in two.
    EXPECT_EQ(found, t.id("top/one/deep")) << "the first in name order, searched in depth";
    ASSERT_EQ(path_nameinpath("folder", top, &found), 0);
    // For a folder the result is the id of the folder itself; for a file it is the id of the
    // folder that holds it.
    EXPECT_EQ(found, t.id("top/three/folder"));
    EXPECT_NE(path_nameinpath("nothing", top, &found), 0);
    // A name that steps up to the parent is refused, so a search cannot leave the folder it was
    // given.
    EXPECT_NE(path_nameinpath("../x", top, &found), 0);
    // only files resolve inside a volume
    ASSERT_EQ(path_resolvefile_internal("target.txt", top, &found, 0), 0);
    EXPECT_EQ(found, t.id("top/one/deep"));
    EXPECT_NE(path_resolvefile_internal("folder", top, &found, 0), 0);
}

TEST_F(PathCalls, SearchPathListsAreBuiltFromAFolder)
{
    t.sub("root/b/c");
    t.sub("root/a");
    short root = t.id("root");
    kiv_linklist *list = nullptr;
    ASSERT_EQ(path_build(&list, root, 1), 0);
    ASSERT_NE(list, nullptr);
    // The root comes first, then its subfolders in name order, each followed by its own children:
    // a, b, b/c. The order matters because root/b was created before root/a.
    EXPECT_EQ(list_ids(list), (std::vector<short>{root, t.id("root/a"), t.id("root/b"), t.id("root/b/c")}));
    ASSERT_EQ(path_build(&list, root, 0), 0);
    // With the last argument 0 the list holds the root alone.
    EXPECT_EQ(list_ids(list), (std::vector<short>{root}));
    EXPECT_NE(path_build(&list, 0, 1), 0);
    freeobject(list);
}

TEST_F(PathCalls, AMovedFileIsFoundAgainAlongTheSearchPath)
{
    t.write("old/moved.kivtestdoc", "x");
    // The id is taken while the file is still in the folder; later it stands for the place where
    // the file was last known to be.
    short old = t.id("old");
    t.sub("new");
    short fresh = t.id("new");
    ASSERT_EQ(path_addpath(fresh, 0, 0), 0);
    // The result is 0 when nothing has changed, otherwise the id of the folder where the file is
    // now.
    EXPECT_EQ(updatepath_pathhaschanged("moved.kivtestdoc", old), 0) << "still where it was";
    ASSERT_EQ(path_movefile(old, "moved.kivtestdoc", fresh, "moved.kivtestdoc"), 0);
    // The cache is rebuilt so that the lookup sees the file in its new folder.
    pathcache_fast_rebuild();
    EXPECT_EQ(updatepath_pathhaschanged("moved.kivtestdoc", old), fresh);
    // The search path is shared by the whole process, so the temporary folder is taken off again
    // before TempDir goes away.
    path_removefromsearchpath(nullptr, fresh, 0);
}

TEST_F(PathCalls, FoldersAreCopiedAndDeletedWithTheirContents)
{
    t.write("src/f.txt", "hello");
    t.write("src/sub/g.txt", "world");
    // The link points at the root folder. A copy that followed it would try to copy the whole file
    // system.
    ASSERT_EQ(::symlink("/", (t.dir() + "/src/link").c_str()), 0);
    short base = t.id();
    ASSERT_EQ(path_copyfolder(base, "src", base, "copy"), 0);
    EXPECT_TRUE(exists(t.dir() + "/copy/f.txt"));
    EXPECT_TRUE(exists(t.dir() + "/copy/sub/g.txt"));
    EXPECT_TRUE(exists(t.dir() + "/copy/link"));
    EXPECT_NE(path_copyfolder(base, "src", base, "copy"), 0) << "the destination exists";
    // A copy placed below its own source would keep meeting the files it has just made, so it must
    // fail.
    EXPECT_NE(path_copyfolder(base, "src", t.id("src/sub"), "inner"), 0) << "a copy into itself";
    EXPECT_NE(path_copyfolder(base, "src/f.txt", base, "nofolder"), 0);
    // deleting follows no link: what the link points at is untouched
    ASSERT_EQ(path_deletefolder(base, "copy"), 0);
    EXPECT_FALSE(exists(t.dir() + "/copy"));
    EXPECT_TRUE(exists("/tmp"));
    // Deleting a second time is an error, since the folder is already gone.
    EXPECT_NE(path_deletefolder(base, "copy"), 0);
    Console con;
    // Without a name the path id itself is the folder to delete. The fixed temporary folder is
    // refused with exactly one console message.
    EXPECT_NE(path_deletefolder(path_tempfolder(), nullptr), 0) << "a fixed folder is refused";
    EXPECT_EQ(con.count("refusing to delete a system folder"), 1);
}

TEST_F(PathCalls, TemporaryCopiesGetAUniqueNameWithTheSameExtension)
{
    t.write("doc.kivpat", "{}");
    short outpath = 0;
    char first[KIV_FILENAME_MAX], second[KIV_FILENAME_MAX];
    ASSERT_EQ(path_copytotempfile(t.id(), "doc.kivpat", &outpath, first), 0);
    ASSERT_EQ(path_copytotempfile(t.id(), "doc.kivpat", &outpath, second), 0);
    EXPECT_EQ(outpath, path_tempfolder());
    EXPECT_STRNE(first, second);
    const std::string a(first);
    // ".kivpat" is seven characters long, so the last seven characters of the generated name must
    // equal it.
    EXPECT_EQ(a.substr(a.size() - 7), ".kivpat");
    char full[KIV_PATH_MAX];
    ASSERT_EQ(path_topathname(outpath, first, full), 0);
    // The copies lie in the shared temporary folder, outside TempDir, so the test deletes them
    // itself.
    path_deletefile(first, outpath);
    path_deletefile(second, outpath);
    EXPECT_NE(path_copytotempfile(t.id(), "missing.txt", &outpath, first), 0);
}

TEST_F(PathCalls, FileInformationAndDates)
{
    std::string file = t.write("info.json", "{ \"a\" : 1 }");
    short p = t.id();
    kiv_fileinfo info{};
    ASSERT_EQ(path_fileinfo_internal(&info, p, "info.json"), 0);
    EXPECT_EQ(info.type, KIV_TYPE_JSON);
    // The text { "a" : 1 } is 11 bytes long, with no line end added by the write.
    EXPECT_EQ(info.size, 11);
    EXPECT_EQ(info.flags, 0);
    // With path id 0 the name is taken as a full path, here the temporary directory itself.
    ASSERT_EQ(path_fileinfo_internal(&info, 0, t.dir().c_str()), 0);
    EXPECT_EQ(info.type, KIV_TYPE_FOLDER);
    EXPECT_EQ(info.flags, KIV_FILEINFO_FOLDER);
    EXPECT_NE(path_fileinfo_internal(&info, p, "none"), 0);
    EXPECT_EQ(path_fileinfo(p, "info.json"), 0);
    EXPECT_NE(path_fileinfo(p, "none"), 0);
    ASSERT_EQ(path_getattributesex_native(file.c_str(), &info), 0);
    EXPECT_EQ(info.size, 11);
    EXPECT_EQ(path_fileexists_native(file.c_str()), 1);
    EXPECT_EQ(path_fileexists_native((file + "x").c_str()), 0);
    EXPECT_EQ(path_name_isfolder(t.dir().c_str()), 1);
    EXPECT_EQ(path_name_isfolder(file.c_str()), 0);

    // The value is above 2147483647, so a signed 32-bit step on the way would spoil it. Less the
    // 2082844800 seconds between 1904 and 1970, it is 917155200 in Unix time, a day in January
    // 1999.
    const kiv_uint32 date = 3000000000u; // seconds since 1904
    ASSERT_EQ(path_setfilemoddate("info.json", p, date), 0);
    kiv_uint32 back = 0;
    ASSERT_EQ(path_getfilemoddate("info.json", p, &back), 0);
    EXPECT_EQ(back, date);
    EXPECT_NE(path_setfilemoddate("none", p, date), 0);

    kiv_uint32 type = 0;
    EXPECT_EQ(path_getpatchertype("info.json", p, &type), 0);
    EXPECT_EQ(type, KIV_TYPE_JSON);
    // The length is given explicitly because the data holds a zero byte, where a plain C string
    // would end.
    t.write("bin.dat", std::string("\x01\x02\x00\xff", 4));
    EXPECT_NE(path_getpatchertype("bin.dat", p, &type), 0);
}

TEST_F(PathCalls, ExternalBundlesAreNotFolders)
{
    t.sub("plain");
    t.sub("thing.kvo");
    t.write("file.txt", "");
    // With these arguments the call gives 1 only for the plain folder. A folder with the .kvo
    // suffix gives 0, like a file or a missing name.
    EXPECT_EQ(path_findexternal(t.id(), "plain", 1), 1);
    EXPECT_EQ(path_findexternal(t.id(), "thing.kvo", 1), 0);
    EXPECT_EQ(path_findexternal(t.id(), "file.txt", 1), 0);
    EXPECT_EQ(path_findexternal(t.id(), "missing", 1), 0);
}

TEST_F(PathCalls, TheShortEnumerationNames)
{
    t.write("b.txt", "");
    t.sub("a");
    kiv_pathfolder *f = path_openfolder(t.id());
    ASSERT_NE(f, nullptr);
    kiv_uint32 type = 0;
    char name[KIV_FILENAME_MAX];
    // Files and folders share one name order, so the folder "a" comes before "b.txt" although it
    // was made later. A result of 0 marks the end.
    ASSERT_EQ(path_foldernextfile(f, &type, name), 1);
    EXPECT_STREQ(name, "a");
    EXPECT_EQ(type, KIV_TYPE_FOLDER);
    ASSERT_EQ(path_foldernextfile(f, &type, name), 1);
    EXPECT_STREQ(name, "b.txt");
    EXPECT_EQ(path_foldernextfile(f, &type, name), 0);
    path_closefolder(f);
}

TEST_F(PathCalls, FixedFoldersOfTheUser)
{
    EXPECT_EQ(path_userfolder(), path_userfolder());
    EXPECT_NE(path_userfolder(), 0);
    // Only a stable answer is asked for here, not a nonzero id, unlike the user folder above.
    EXPECT_EQ(path_sharedkivfolder(), path_sharedkivfolder()) << "found once";
    short made = 0, again = 0;
    ASSERT_EQ(path_createfolder_internal(t.id(), "made", &made, 0), 0);
    // Creating a folder that already exists succeeds and gives the same id.
    ASSERT_EQ(path_createfolder_internal(t.id(), "made", &again, 0), 0);
    EXPECT_EQ(made, again);
    EXPECT_NE(path_createfolder_internal(t.id(), "../escape", &made, 0), 0);
}

TEST_F(PathCalls, FormatsKeepTheirAssociationsAndSuffixes)
{
    const kiv_uint32 type = KIV_FOURCC('t', 'F', 'm', 't');
    ASSERT_EQ(fileformat_define(".kivtestfmt", type, 3, gensym("testfmt"), gensym("first")), 0);
    ASSERT_EQ(fileformat_addassociation(gensym("second"), ".kivtestfmt", type), 0);
    // An extension stays bound to its type: a second association is taken for the same type and
    // refused for another.
    EXPECT_NE(fileformat_addassociation(gensym("x"), ".kivtestfmt", KIV_TYPE_TEXT), 0) << "another type";
    // Associations keep the order in which they were added, and an index past the last one gives
    // null.
    EXPECT_EQ(fileformat_getassociation(".kivtestfmt", 0), gensym("first"));
    EXPECT_EQ(fileformat_getassociation(".kivtestfmt", 1), gensym("second"));
    EXPECT_EQ(fileformat_getassociation(".kivtestfmt", 2), nullptr);

    kiv_symbol *suffix = nullptr;
    // Case is ignored in the match, and the suffix comes back in its registered spelling, not as
    // typed in the file name.
    EXPECT_EQ(fileformat_matchsuffix("a.KIVTESTFMT", &suffix, &type, 1), 0);
    EXPECT_EQ(suffix, gensym(".kivtestfmt"));
    const kiv_uint32 text = KIV_TYPE_TEXT;
    EXPECT_NE(fileformat_matchsuffix("a.kivtestfmt", &suffix, &text, 1), 0);
    // A failed match overwrites the suffix, so the result of the earlier call cannot be mistaken
    // for a new one.
    EXPECT_EQ(suffix, gensym(""));
    // The symbol is made of the four characters of the type code, and the same text finds the
    // default extension below.
    EXPECT_EQ(fileformat_typetosym(type), gensym("tFmt"));
    kiv_symbol *ext = nullptr;
    EXPECT_EQ(filetype_defaultextension("tFmt", &ext), 0);
    EXPECT_EQ(ext, gensym(".kivtestfmt"));
    EXPECT_NE(filetype_defaultextension("none", &ext), 0);
    EXPECT_EQ(ext, gensym(""));
    EXPECT_EQ(fileformat_init(), 0);
}

TEST_F(PathCalls, SniffersByPatternAndByFunction)
{
    const kiv_uint32 type = KIV_FOURCC('t', 'P', 'a', 't');
    ASSERT_EQ(fileformat_installsniffer(type, nullptr, 4, "TPAT"), 0);
    EXPECT_EQ(fileformat_sniffbytes(reinterpret_cast<const unsigned char *>("TPAT rest"), 9), type);
    // Three bytes cannot hold a four-byte pattern, so the sniffer does not match and the bytes
    // count as text.
    EXPECT_EQ(fileformat_sniffbytes(reinterpret_cast<const unsigned char *>("TPA"), 3), KIV_TYPE_TEXT);
    // a function and a pattern together must both agree
    const kiv_uint32 both = KIV_FOURCC('t', 'B', 'o', 't');
    // The lambda captures nothing, so it converts to a plain function pointer. It accepts odd
    // lengths: 3 % 2 is 1 for "QBx", but 4 % 2 is 0 for "QBxy", which is refused although the
    // pattern fits.
    auto odd = [](const unsigned char *, kiv_ptr_int n) -> kiv_int32 { return n % 2; };
    ASSERT_EQ(fileformat_installsniffer(both, odd, 2, "QB"), 0);
    EXPECT_EQ(fileformat_sniffbytes(reinterpret_cast<const unsigned char *>("QBx"), 3), both);
    EXPECT_NE(fileformat_sniffbytes(reinterpret_cast<const unsigned char *>("QBxy"), 4), both);
    // A sniffer needs a function or a pattern; a length without a pattern is not enough.
    EXPECT_NE(fileformat_installsniffer(type, nullptr, 0, nullptr), 0);
    EXPECT_NE(fileformat_installsniffer(type, nullptr, 3, nullptr), 0);
}

TEST_F(PathCalls, KindsByNameAndTypeListsByGroup)
{
    t.write("p.kivpat", "{}");
    kiv_symbol *kind = nullptr;
    EXPECT_EQ(filekind_getname("p.kivpat", t.id(), &kind), 0);
    EXPECT_EQ(kind, gensym("patcher"));
    EXPECT_NE(filekind_getname("missing.unknownsuffix", t.id(), &kind), 0);
    // On failure the kind is set to null and does not keep "patcher" from the call before.
    EXPECT_EQ(kind, nullptr);
    EXPECT_EQ(filekind_nametoicon(gensym("patcher")), nullptr);

    kiv_uint32 types[KIV_TYPELIST_MAX];
    kiv_int32 n = -1;
    ASSERT_EQ(typelist_make(types, KIV_TYPELIST_PATCHERS | KIV_TYPELIST_EXTERNALS, &n), 0);
    // Both groups together give four types, with the external type after the patcher types.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(types[0], KIV_TYPE_JSON);
    EXPECT_EQ(types[3], KIV_TYPE_EXTERNAL);
    // An empty group selection is no error: it succeeds with a count of 0.
    ASSERT_EQ(typelist_make(types, 0, &n), 0);
    EXPECT_EQ(n, 0);
}

TEST_F(PathCalls, TheSaveDialogSettings)
{
    saveas_autoextension(0);
    EXPECT_EQ(saveas_getautoextension(), 0);
    saveas_autoextension(1);
    EXPECT_EQ(saveas_getautoextension(), 1);
    saveasdialog_setdocumentfolderpref(0);
    // The second argument forces the path through even though the preference is off.
    saveasdialog_pathset(t.id(), 1);
    EXPECT_EQ(saveasdialog_pathget(), t.id());
    saveasdialog_pathset(path_tempfolder(), 0);
    EXPECT_EQ(saveasdialog_pathget(), t.id()) << "without force only while the preference is on";
    saveasdialog_setdocumentfolderpref(1);
    saveasdialog_pathset(path_tempfolder(), 0);
    EXPECT_EQ(saveasdialog_pathget(), path_tempfolder());
    saveasdialog_setdocumentfolderpref(0);
    // These settings belong to the process, so the forced 0 drops the id of a folder that is about
    // to disappear.
    saveasdialog_pathset(0, 1);
}

TEST_F(PathCalls, AProjectCacheFindsItsOwnFiles)
{
    t.write("proj/a/one.kivtestdoc", "1");
    t.write("proj/b/one.kivtestdoc", "2");
    t.write("proj/b/two.kivtestdoc", "3");
    kiv_pathcache *cache = pathcache_fast_new();
    ASSERT_NE(cache, nullptr);
    // The last argument takes in the subfolders; the files looked up below all lie in proj/a and
    // proj/b.
    ASSERT_EQ(pathcache_fast_add(cache, t.id("proj"), 1), 0);
    short found = 0;
    kiv_uint32 type = 0;
    Console con;
    ASSERT_EQ(pathcache_fast_lookup(cache, "two.kivtestdoc", &found, &type), 0);
    EXPECT_EQ(found, t.id("proj/b"));
    ASSERT_EQ(pathcache_fast_lookup(cache, "one.kivtestdoc", &found, &type), 0);
    EXPECT_EQ(found, t.id("proj/a")) << "the first met";
    // The duplicate is reported by the lookup that meets it, not while the cache is built: the
    // console starts listening after the add.
    EXPECT_EQ(con.count("you have multiple files in your search path with the name one.kivtestdoc"), 1);
    ASSERT_EQ(pathcache_fast_lookup(cache, "one.kivtestdoc", &found, &type), 0);
    EXPECT_EQ(con.count("you have multiple files in your search path with the name one.kivtestdoc"), 1)
        << "reported once";
    EXPECT_NE(pathcache_fast_lookup(cache, "three.kivtestdoc", &found, &type), 0);
    // A null cache stands for the global search path, to which proj was never added.
    EXPECT_NE(pathcache_fast_lookup(nullptr, "two.kivtestdoc", &found, &type), 0) << "not on the search path";
    pathcache_fast_free(cache);
}
