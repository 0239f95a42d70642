// Folder tests, file types and kinds, the pending temporary-file copy, files
// deleted at exit, file URLs, dialog folders, package folders and the small
// classes of the files layer.
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_xmltree.h>
#include <kiv/kiv_atom.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/files_classes.h"
#include "files/files_private.h"
#include "files_test_util.h"

using filestest::Console;
using filestest::TempDir;

namespace {

// Tests by opening the file for reading, so a file that is there but cannot be read counts as
// missing.
bool exists(const std::string &p)
{
    return std::ifstream(p).good();
}

// A file that cannot be opened gives an empty string, not an error, so the tests compare the
// result with contents that are not empty.
std::string slurp(const std::string &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each item of the list is a path id held in the pointer itself, not a pointer to one. It goes
// through an integer and is then narrowed to short, which gives negative ids back their sign: -7
// comes out as -7.
std::vector<short> ids(kiv_linklist *l)
{
    std::vector<short> r;
    for (kiv_atom_long i = 0; i < linklist_getsize(l); i++)
        r.push_back(short(reinterpret_cast<kiv_ptr_int>(linklist_getindex(l, i))));
    return r;
}

}  // namespace

TEST(FolderTests, InsideFolder)
{
    kivtest::ensure_kernel();
    TempDir t;
    t.sub("a/b/c");
    t.sub("other");
    // A folder counts as inside itself ("a/b/c" in "a/b/c" is 1), and the order of the arguments
    // matters: "a" in "a/b" is 0. The row with an empty folder name takes the temporary folder
    // itself as the outer one.
    struct Case {
        const char *path, *folder;
        int want;
    } cases[] = {{"a/b/c", "a", 1}, {"a/b/c", "a/b/c", 1}, {"a", "a/b", 0}, {"other", "a", 0}, {"a/b", "", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(path_isinsidefolder(t.id(c.path), t.id(c.folder)), c.want) << c.path << " in " << c.folder;
    // Id 0 on either side answers 0 and is not taken as a root that holds everything.
    EXPECT_EQ(path_isinsidefolder(0, t.id("a")), 0);
    EXPECT_EQ(path_isinsidefolder(t.id("a"), 0), 0);
}

TEST(FolderTests, SpecialAndProjectFolders)
{
    kivtest::ensure_kernel();
    TempDir t;
    t.write("proj/song.kivproj", "{}");
    t.write("proj/patchers/a.kivpat", "{}");
    t.write("proj/patchers/deep/b.txt", "x");
    t.sub("plain");
    t.sub("root/inside");
    EXPECT_EQ(path_isspecialfolder(path_tempfolder()), 1);
    EXPECT_EQ(path_isspecialfolder(t.id("plain")), 0);
    EXPECT_EQ(path_holdsproject(t.id("proj")), 1);
    // Only the folder itself is looked at here: song.kivproj lies one level up, so patchers does
    // not hold a project, though it counts as a project folder below.
    EXPECT_EQ(path_holdsproject(t.id("proj/patchers")), 0);
    EXPECT_EQ(path_isprojectfolder(t.id("proj")), 1);
    EXPECT_EQ(path_isprojectfolder(t.id("proj/patchers")), 1); // its parent holds the project
    // The look upwards ends at the parent. The parent of deep is patchers, which has no project
    // file of its own, so deep is not a project folder.
    EXPECT_EQ(path_isprojectfolder(t.id("proj/patchers/deep")), 0);
    EXPECT_EQ(path_isprojectfolder(t.id("plain")), 0);
    EXPECT_EQ(path_isprojectfolder(path_tempfolder()), 0);
    // A folder below a project root counts even with no project file near it. The roots stay set
    // for the whole process, so they are put back to 0 before the test ends, and root/inside then
    // stops counting.
    path_setprojectroots(t.id("root"), 0);
    EXPECT_EQ(path_isprojectfolder(t.id("root/inside")), 1);
    path_setprojectroots(0, 0);
    EXPECT_EQ(path_isprojectfolder(t.id("root/inside")), 0);
}

TEST(FolderTests, FolderNameSeamUsesThePathTable)
{
    kivtest::ensure_kernel();
    TempDir t;
    t.sub("x");
    // An id that stands for no folder answers 0, the same as a folder with something in it, so 0
    // alone does not prove that there is a file inside.
    EXPECT_EQ(path_folder_isempty(-30000), 0);
    EXPECT_EQ(path_folder_isempty(t.id("x")), 1);
    t.write("x/f.txt", "x");
    EXPECT_EQ(path_folder_isempty(t.id("x")), 0);
}

TEST(FileTypes, TypeInfoAndKinds)
{
    kivtest::ensure_kernel();
    TempDir t;
    t.write("p.kivpat", "{}");
    t.write("doc", "{ \"a\": 1 }");
    t.write("notes", "plain words\n");
    // The length is given because the third byte is zero; without it the string would end after
    // two bytes.
    t.write("bin", std::string("\x01\x02\x00\x05", 4));
    t.sub("sub");
    short p = t.id();
    // The two type columns differ because path_getfiletype goes by the suffix, while
    // path_extendedfileinfo also looks at the contents. "doc" has no suffix, so the first gives 0,
    // and its braces make the second give JSON. A name with no known type is still a success with
    // type 0, not an error.
    struct Case {
        const char *name;
        kiv_uint32 type; // path_getfiletype
        kiv_uint32 sniffed; // path_extendedfileinfo
        const char *kind; // null: none
    } cases[] = {
        {"p.kivpat", KIV_TYPE_JSON, KIV_TYPE_JSON, "patcher"},
        {"doc", 0, KIV_TYPE_JSON, "patcher"}, // the first kind of JSON documents
        {"notes", 0, KIV_TYPE_TEXT, "textfile"},
        {"bin", 0, 0, nullptr},
        {"sub", 0, KIV_TYPE_FOLDER, nullptr},
    };
    for (const Case &c : cases) {
        // Starts at 1 so that the rows that expect 0 prove that the call writes the 0.
        kiv_uint32 type = 1;
        ASSERT_EQ(path_getfiletype(c.name, p, &type), 0) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        kiv_fileinfo info{};
        ASSERT_EQ(path_extendedfileinfo(c.name, p, &info, nullptr, 0, 0), 0) << c.name;
        EXPECT_EQ(info.type, c.sniffed) << c.name;
        EXPECT_NE(info.moddate, 0u);
        kiv_filekind k{};
        if (c.kind) {
            ASSERT_EQ(filekind_lookup(c.name, p, &k), 0) << c.name;
            EXPECT_EQ(k.kind, gensym(c.kind)) << c.name;
        } else {
            // A folder, or a file whose contents are not recognised, has no kind, and the lookup
            // says so with an error.
            EXPECT_NE(filekind_lookup(c.name, p, &k), 0) << c.name;
        }
    }
    kiv_fileinfo info{};
    EXPECT_NE(path_extendedfileinfo("missing", p, &info, nullptr, 0, 0), 0);
    // With a type list, a file that exists but has another type is an error: "doc" is sniffed as
    // JSON and fails the text filter, while "notes" passes it.
    const kiv_uint32 onlytext = KIV_TYPE_TEXT;
    EXPECT_NE(path_extendedfileinfo("doc", p, &info, &onlytext, 1, 0), 0);
    EXPECT_EQ(path_extendedfileinfo("notes", p, &info, &onlytext, 1, 0), 0);
    // "plain words" is 11 bytes and the newline makes 12. The size comes from the "notes" call
    // just above, the last one to fill info.
    EXPECT_EQ(info.size, 12);
    kiv_uint32 type = 0;
    // The suffix is matched whatever its case, and folder id 0 will do since no file has to be
    // there.
    EXPECT_EQ(path_getfiletype("X.KVE64", 0, &type), 0);
    EXPECT_EQ(type, KIV_TYPE_EXTERNAL);
    EXPECT_EQ(path_getfiletype("missing.json", p, &type), 0); // by the name alone
    EXPECT_EQ(type, KIV_TYPE_JSON);
    EXPECT_NE(path_getfiletype(nullptr, p, &type), 0);
}

TEST(FileTypes, KindRegistry)
{
    kivtest::ensure_kernel();
    TempDir t;
    // The length of 8 counts the four leading bytes and "rest"; without it the string would end at
    // the first zero byte, after one byte.
    t.write("raw", std::string("\x02\x00\x00\x00rest", 8)); // sniffed as kivb
    kiv_filekind k{};
    ASSERT_EQ(filekind_lookup("raw", t.id(), &k), 0);
    EXPECT_EQ(k.type, KIV_TYPE_KIVB);
    EXPECT_EQ(k.kind, gensym("patcher"));
    const kiv_uint32 image = KIV_FOURCC('P', 'N', 'G', ' ');
    ASSERT_EQ(filekind_define(gensym("imagefile"), image), 0);
    // Defining the same pair again succeeds but adds nothing, so the three calls leave two types,
    // with the first one defined at index 0.
    ASSERT_EQ(filekind_define(gensym("imagefile"), image), 0); // once only
    ASSERT_EQ(filekind_define(gensym("imagefile"), KIV_FOURCC('J', 'P', 'E', 'G')), 0);
    kiv_int32 n = 0;
    char flag = 0;
    kiv_uint32 *types = nullptr;
    ASSERT_EQ(filekind_getfiletypes(gensym("imagefile"), &n, &types, &flag), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(types[0], image);
    EXPECT_EQ(flag, 1);
    // The array belongs to the caller, who frees it with sysmem_freeptr.
    sysmem_freeptr(types);
    // types still points at the freed array here. A failed lookup clears all three outputs, so a
    // caller that frees or walks them after an error does not meet old values.
    EXPECT_NE(filekind_getfiletypes(gensym("no-such-kind"), &n, &types, &flag), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(types, nullptr);
    EXPECT_EQ(flag, 0);
    EXPECT_NE(filekind_define(nullptr, image), 0);
}

TEST(FileCopies, CopyIntoFileFromTheTemporaryFile)
{
    kivtest::ensure_kernel();
    TempDir t;
    std::string temp = t.write("tmp/doc1", "new contents");
    t.write("out/exists.kivb", "old");
    // The copy takes two steps: this call notes the source file and the target name, and
    // path_copyintofile then supplies the folder and the type. The note has to be set before each
    // copy.
    path_copyintofile_settemp(temp.c_str(), "made.kivb");
    ASSERT_EQ(path_copyintofile(t.id("out"), KIV_TYPE_KIVB), 0);
    EXPECT_EQ(slurp(t.dir() + "/out/made.kivb"), "new contents");
    // A target that already exists is overwritten, not refused.
    path_copyintofile_settemp(temp.c_str(), "exists.kivb");
    ASSERT_EQ(path_copyintofile(t.id("out"), KIV_TYPE_KIVB), 0);
    EXPECT_EQ(slurp(t.dir() + "/out/exists.kivb"), "new contents");
    Console con;
    // A source that does not exist makes the copy fail with one console line that starts with the
    // target name. The console mark above is set first so that only this copy's lines are counted.
    path_copyintofile_settemp((t.dir() + "/tmp/gone").c_str(), "other.kivb");
    EXPECT_NE(path_copyintofile(t.id("out"), KIV_TYPE_KIVB), 0);
    EXPECT_EQ(con.count("other.kivb: error"), 1);
    // Null clears the note, and a copy with nothing noted is an error.
    path_copyintofile_settemp(nullptr, nullptr);
    EXPECT_NE(path_copyintofile(t.id("out"), KIV_TYPE_KIVB), 0);
}

TEST(FileCopies, DeleteAtExit)
{
    kivtest::ensure_kernel();
    TempDir t;
    t.write("a.txt", "a");
    t.write("b.txt", "b");
    t.write("keep.txt", "k");
    // A file can be listed by name and folder id, or by its full path with folder id 0 as in the
    // next call.
    path_deleteatexit_add("a.txt", t.id());
    path_deleteatexit_add((t.dir() + "/b.txt").c_str(), 0);
    path_deleteatexit_add("missing.txt", t.id()); // ignored when run
    path_deleteatexit_run();
    EXPECT_FALSE(exists(t.dir() + "/a.txt"));
    EXPECT_FALSE(exists(t.dir() + "/b.txt"));
    EXPECT_TRUE(exists(t.dir() + "/keep.txt"));
    path_deleteatexit_run(); // the list is gone: nothing happens
}

TEST(FileUrls, FoundAlongTheSearchPath)
{
    kivtest::ensure_kernel();
    TempDir t;
    t.write("my docs/page one.html", "<html/>");
    // The search path is shared by the whole process. It is cleared here so that folders left by
    // other tests cannot answer, and again at the end for the tests that follow.
    path_clearsearchpath();
    ASSERT_EQ(path_addpath(t.id("my docs"), 0, 0), 0);
    std::string base = "file://" + t.dir() + "/my%20docs/page%20one.html";
    // The part from "#" on, or a "?" part when there is no "#", is set aside for the search and
    // put back on the URL. With "?q=1#x" only "#x" goes, which leaves "page one.html?q=1", a name
    // that no file has. "#only" leaves no name at all.
    struct Case {
        const char *name;
        int result;
        std::string url;
    } cases[] = {
        {"page one.html", 0, base},
        {"page one.html#part", 0, base + "#part"},
        {"page one.html?q=1", 0, base + "?q=1"},
        {"page one.html?q=1#x", -1, ""}, // only from the "#" on is set aside
        {"missing.html", -1, ""},
        {"#only", -1, ""},
    };
    for (const Case &c : cases) {
        // The buffer starts with text in it so that the failing rows, which expect an empty URL,
        // show that a miss empties it.
        char url[2048] = "junk";
        EXPECT_EQ(path_tofileurl_sized(c.name, url, sizeof url), c.result) << c.name;
        EXPECT_EQ(std::string(url), c.url) << c.name;
    }
    char small[8];
    EXPECT_EQ(path_tofileurl_sized("page one.html", small, sizeof small), -1);
    path_clearsearchpath();
}

TEST(DialogPaths, RememberedPerKey)
{
    kivtest::ensure_kernel();
    TempDir t;
    std::string folder = t.dir() + "/made/here";
    // The test does not make this folder beforehand; setting the path must work all the same, and
    // the key must then give an id that leads back to the same full path.
    ASSERT_EQ(dialogpath_set("audio", folder.c_str()), 0);
    EXPECT_TRUE(filestest::TempDir().dir().size() > 0);
    short id = dialogpath_get("audio");
    ASSERT_NE(id, 0);
    char full[KIV_PATH_MAX];
    ASSERT_EQ(path_topathname(id, "", full), 0);
    EXPECT_EQ(std::string(full), folder);
    // A key that was never set gives 0, which callers can take as "no folder remembered". An empty
    // key or an empty folder is refused when it is set.
    EXPECT_EQ(dialogpath_get("nothing"), 0);
    EXPECT_NE(dialogpath_set("", folder.c_str()), 0);
    EXPECT_NE(dialogpath_set("key", ""), 0);
}

TEST(DialogPaths, WrittenAndReadBack)
{
    kivtest::ensure_kernel();
    TempDir t;
    ASSERT_EQ(dialogpath_set("h12 images", (t.dir() + "/img dir").c_str()), 0);
    ASSERT_EQ(dialogpath_set("h12text", (t.dir() + "/txt").c_str()), 0);
    ASSERT_EQ(dialogpaths_writeto(t.id()), 0);
    std::string text = slurp(t.dir() + "/kivdialogpaths.txt");
    // Key and folder are both written in quotes, which is what lets "h12 images" and "img dir"
    // keep their spaces when the file is read back.
    EXPECT_NE(text.find("kiv setdialogpath \"h12 images\" \"" + t.dir() + "/img dir\";\n"), std::string::npos);
    // Of the three lines only the first counts: the second is another command and the third has a
    // quote that never closes. Neither stops the read or makes it fail, so the result is 1.
    t.write("s2/kivdialogpaths.txt", "kiv setdialogpath \"h12other\" \"" + t.dir() + "/o\";\n"
                                     "kiv boxcolor 1 2 3;\nkiv setdialogpath \"broken;\n");
    EXPECT_EQ(dialogpaths_read(t.id("s2")), 1);
    EXPECT_EQ(dialogpath_get("h12other"), t.id("o"));
    // At least two and not exactly two, because the keys live as long as the process: one set by
    // another test, such as "audio", can be in the written file too.
    EXPECT_GE(dialogpaths_read(t.id()), 2);
    EXPECT_EQ(dialogpaths_read(t.id("missing")), 0);
}

TEST(Packages, SubpathListAndPackagePath)
{
    kivtest::ensure_kernel();
    TempDir t;
    // One has an examples folder, Two has none, and Off has one but is switched off by "enabled":
    // 0. The lists below depend on these three cases.
    t.write("pk/One/package-info.json", "{ \"name\": \"One\" }");
    t.write("pk/One/examples/e.kivpat", "{}");
    t.write("pk/Two/package-info.json", "{ \"name\": \"Two\" }");
    t.write("pk/Off/package-info.json", "{ \"name\": \"Off\", \"enabled\": 0 }");
    t.write("pk/Off/examples/e.kivpat", "{}");
    ASSERT_EQ(packages_init(t.id("pk")), 0);
    EXPECT_EQ(packages_getpackagepath("One"), t.id("pk/One"));
    EXPECT_EQ(packages_getpackagepath("nope"), 0);
    EXPECT_EQ(packages_getpackagepath(nullptr), 0);

    // Two drops out for want of an examples folder and Off because it is disabled, so One is all
    // that is left. The caller owns the list and frees it with object_free.
    kiv_linklist *l = packages_createsubpathlist("examples", 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(ids(l), std::vector<short>{t.id("pk/One/examples")});
    object_free(l);

    // A second argument other than 0 is put at the head of the list as it stands, before the
    // folders of the packages.
    l = packages_createsubpathlist("examples", -7);
    EXPECT_EQ(ids(l), (std::vector<short>{-7, t.id("pk/One/examples")}));
    object_free(l);

    // "." stands for the package folder itself, so Two is listed here though it has no examples
    // folder. Single ids are looked up, so the order of the list does not matter.
    l = packages_createsubpathlist(".", 0);
    std::vector<short> all = ids(l);
    object_free(l);
    EXPECT_NE(std::find(all.begin(), all.end(), t.id("pk/Two")), all.end());
    EXPECT_EQ(std::find(all.begin(), all.end(), t.id("pk/Off")), all.end());

    // In safe mode even the caller's own -7 is left out. The result is an empty list, which still
    // has to be freed.
    packages_setsafemode(1);
    l = packages_createsubpathlist("examples", -7);
    EXPECT_EQ(linklist_getsize(l), 0);
    object_free(l);
    // Both switches hold for the whole process; left on, they would empty the package lists of
    // later tests.
    packages_setsafemode(0);
    packages_setnopackages(1);
    l = packages_createsubpathlist("examples", 0);
    EXPECT_EQ(linklist_getsize(l), 0);
    object_free(l);
    packages_setnopackages(0);
}

TEST(Packages, InstallMovesTheListedFolders)
{
    kivtest::ensure_kernel();
    TempDir t;
    // The keys are the folders to move. Good can be moved, Taken is already in the target, Missing
    // has no source folder, and "../escape" points out of packages_install to cfg/escape, which
    // does exist.
    t.write("cfg/packages_install/packages_install.json",
            "{ \"Good\": 1, \"Taken\": 1, \"Missing\": 1, \"../escape\": 1 }");
    t.write("cfg/packages_install/Good/package-info.json", "{}");
    t.write("cfg/packages_install/Taken/package-info.json", "{}");
    t.write("cfg/escape/x.txt", "x");
    t.write("pk/Taken/package-info.json", "{ \"old\": 1 }");
    std::string dst = t.dir() + "/pk";
    Console con;
    EXPECT_NE(kiv::files::packages_install_from(t.id("cfg"), dst), 0); // "Taken" is in the way
    // One entry that fails makes the whole call report an error, but it does not undo or prevent
    // the move of Good. The source must be gone as well, since this is a move and not a copy.
    EXPECT_TRUE(exists(dst + "/Good/package-info.json"));
    EXPECT_FALSE(exists(t.dir() + "/cfg/packages_install/Good/package-info.json"));
    // The package already in place wins: its old contents are neither replaced nor mixed with the
    // new ones.
    EXPECT_EQ(slurp(dst + "/Taken/package-info.json"), "{ \"old\": 1 }");
    EXPECT_TRUE(exists(t.dir() + "/cfg/escape/x.txt"));
    // The list is removed even though an entry failed, so the next call finds nothing to do and
    // returns 0 instead of failing on Taken again.
    EXPECT_FALSE(exists(t.dir() + "/cfg/packages_install/packages_install.json"));
    EXPECT_EQ(con.count("packages_install: could not install Taken"), 1);
    // nothing to do without the list, and nothing in safe mode
    EXPECT_EQ(kiv::files::packages_install_from(t.id("cfg"), dst), 0);
    t.write("cfg/packages_install/packages_install.json", "{ \"Later\": 1 }");
    t.write("cfg/packages_install/Later/package-info.json", "{}");
    // Safe mode skips the install but reports success, so only the absence of Later in the target
    // shows that nothing was moved.
    packages_setsafemode(1);
    EXPECT_EQ(kiv::files::packages_install_from(t.id("cfg"), dst), 0);
    packages_setsafemode(0);
    EXPECT_FALSE(exists(dst + "/Later/package-info.json"));
}

TEST(Packages, TranslationFolderReadOnce)
{
    kivtest::ensure_kernel();
    TempDir t;
    t.write("tr/packages/Alpha/package-info.json", "{ \"name\": \"Alpha\", \"version\": \"2.0.0\" }");
    t.sub("tr/packages/Bare");
    t.write("tr/packages/file.txt", "not a package");
    // A folder that cannot be read is an error and does not count as the one read, so the next
    // call still fills the table.
    EXPECT_NE(packages_readtranslationfolder(nullptr, t.id("nothing-here")), 0);
    ASSERT_EQ(packages_readtranslationfolder(nullptr, t.id("tr")), 0);
    auto *table = static_cast<kiv_dictionary *>(packages_gettranslationtable());
    ASSERT_NE(table, nullptr);
    // Alpha and Bare are counted, and the plain file beside them is not. The table is filled once
    // per process, so the count holds only if this test is the first to fill it.
    EXPECT_EQ(dictionary_getentrycount(table), 2);
    void *bare = nullptr;
    ASSERT_EQ(dictionary_getdictionary(table, gensym("Bare"), &bare), 0);
    auto *d = static_cast<kiv_dictionary *>(bare);
    kiv_symbol *name = nullptr;
    // Bare has no package-info.json, so its entry takes its name from the folder.
    ASSERT_EQ(dictionary_getsym(d, gensym("name"), &name), 0);
    EXPECT_EQ(name, gensym("Bare"));
    kiv_atom_long vol = 0;
    ASSERT_EQ(dictionary_getlong(d, gensym("vol"), &vol), 0);
    // The folder id is stored as a long and has to be narrowed to short before it can be compared
    // with a path id.
    EXPECT_EQ(short(vol), t.id("tr/packages/Bare"));
    // a second folder is not read once the table is filled
    TempDir u;
    // The second call returns success although it reads nothing, so its result does not tell
    // whether the folder was used.
    u.sub("packages/Later");
    ASSERT_EQ(packages_readtranslationfolder(nullptr, u.id()), 0);
    EXPECT_EQ(dictionary_hasentry(table, gensym("Later")), 0);
}

TEST(SmallClasses, OnecopyAndFpviewer)
{
    kivtest::ensure_kernel();
    ASSERT_EQ(onecopy_initclass(), 0);
    // A second call must succeed too, so code that needs the class can call this without knowing
    // whether it is registered.
    ASSERT_EQ(onecopy_initclass(), 0);
    ASSERT_EQ(fpviewer_initclass(), 0);
    // The two classes live in different name spaces, onecopy under "box" and fpviewer under
    // "nobox", and a lookup has to name the right one.
    EXPECT_NE(class_findbyname(gensym("box"), gensym("onecopy")), nullptr);
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("fpviewer")), nullptr);
}

TEST(XmlFiles, ReadByNameAlongTheSearchPath)
{
    kivtest::ensure_kernel();
    TempDir t;
    t.write("xml/h12found.xml", "<found/>");
    path_clearsearchpath();
    ASSERT_EQ(path_addpath(t.id("xml"), 0, 0), 0);
    kiv_xmltree_document *doc = xmltree_document_new();
    ASSERT_NE(doc, nullptr);
    kiv_atom a;
    atom_setsym(&a, gensym("h12found.xml"));
    EXPECT_EQ(xmltree_document_read(doc, gensym("read"), 1, &a), 0);
    // The root element of the file hangs below the document's own node as its first child.
    ASSERT_NE(doc->node.firstchild, nullptr);
    EXPECT_EQ(doc->node.firstchild->name, gensym("found"));
    atom_setsym(&a, gensym("h12absent.xml"));
    EXPECT_EQ(xmltree_document_read(doc, gensym("read"), 1, &a), -1);
    // A read or write without a file name asks for one in a dialog. With dialogs suppressed that
    // counts as cancelled, which read reports as -1 but write as 0.
    dialog_suppress_set(1);
    EXPECT_EQ(xmltree_document_read(doc, gensym("read"), 0, nullptr), -1); // the dialog is cancelled
    EXPECT_EQ(xmltree_document_write(doc, gensym("write"), 0, nullptr), 0);
    dialog_suppress_set(0);
    object_free(doc);
    path_clearsearchpath();
}
