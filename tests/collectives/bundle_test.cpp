// Bundle externals written out of a collective as folders, by their parts or
// through the zip route, and "unzip" of the outside class "kivzlib" refusing
// archives that would write outside their folder or pass the caps.
#include "coll_test_util.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_path.h>

#include "../../outside/kivzlib/kivzlib.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using namespace colltest;
namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so comparing with non-empty text also proves
// that the file exists.
std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every name under a folder, relative, sorted.
std::vector<std::string> everything(const std::string &root)
{
    // A missing folder and an empty one both give an empty list, so a test that expects nothing
    // written accepts either.
    std::vector<std::string> v;
    if (!fs::exists(root))
        return v;
    for (const auto &e : fs::recursive_directory_iterator(root))
        v.push_back(fs::relative(e.path(), root).string());
    // The iterator's order is unspecified, so the lists are sorted to compare with literals. The
    // order is by byte: capitals come before small letters, as in One.txt, Plug.rsrc, two.png.
    std::sort(v.begin(), v.end());
    return v;
}

// One archive member. The mode is a full Unix mode, file type bits included: 0100644 is a plain
// file, 040755 a folder, and for a link the data is the path it points to.
struct Member {
    std::string name;
    std::string data;
    unsigned mode = 0100644;  // a link: 0120777
};

// A zip archive made as a Unix tool makes it (the mode in the attributes).
std::string make_zip(const std::string &path, const std::vector<Member> &members)
{
    zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(z, nullptr);
    for (const Member &m : members) {
        zip_fileinfo zi{};
        // Unix tools keep the mode in the upper 16 bits of the external attributes.
        zi.external_fa = uLong(m.mode) << 16;
        // The high byte 3 in the "made by" value marks the archive as Unix-made, which tells a
        // reader to take the upper attribute bits as a mode. The 20 stands for zip version 2.0.
        EXPECT_EQ(zipOpenNewFileInZip4_64(z, m.name.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                          -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, (3 << 8) | 20, 0, 0),
                  ZIP_OK);
        if (!m.data.empty())
            zipWriteInFileInZip(z, m.data.data(), unsigned(m.data.size()));
        zipCloseFileInZip(z);
    }
    // The central directory is written only on closing, so the bytes must be read back after this.
    zipClose(z, nullptr);
    return file_bytes(path);
}

// Gives each test a fresh runtime folder and an empty destination, held both as a path (destdir)
// for looking at the disk and as a folder id (dest) for the calls under test.
struct Bundle : ::testing::Test {
    filestest::TempDir runtime;
    filestest::TempDir tmp;
    short dest = 0;
    std::string destdir;
    void SetUp() override
    {
        start();
        // Clean up, change the variable, then initialise: the collective code has to start again
        // after XDG_RUNTIME_DIR points at this test's own folder.
        xpcoll_cleanup();
        setenv("XDG_RUNTIME_DIR", runtime.dir().c_str(), 1);
        xpcoll_init();
        destdir = tmp.sub("dest");
        dest = tmp.id("dest");
    }
    void TearDown() override
    {
        xpcoll_cleanup();
        // The caps outlast a single test, so they are put back here even when a test that lowered
        // them ends early.
        kivzlib_setcaps(kiv::zlib::kDefaultMaxBytes, kiv::zlib::kDefaultMaxMembers);
    }
    kiv_xpcentry *own(kiv_xpcoll *x) { return xpcoll_findentry(x, gensym("Plug"), 0); }
};

TEST_F(Bundle, PartsAreBundleParts)
{
    kiv_xpcoll *x = open_bytes(build({{"Plug", "iLaX", "b"},
                                      {"Plug/executable", "DATA", "e"},
                                      {"Plug/zipfile", "DATA", "z"},
                                      {"Plug/plist", "DATA", "p"},
                                      {"Plug/resource", "DATA", "r"},
                                      {"Plug/resfile/a", "DATA", "a"}}));
    ASSERT_NE(x, nullptr);
    // Only the entry named Plug itself must answer no; the five below it must answer yes.
    for (kiv_xpcentry *e : entries(x))
        EXPECT_EQ(xpcentry_isbundlepart(e), e->name != gensym("Plug")) << e->name->name;
    xpcoll_dereference(x);
}

TEST_F(Bundle, OnlyAnExecutableMakesTheThreeFoldersAndOneFile)
{
    kiv_xpcoll *x = open_bytes(build({{"Plug", "iLaX", "bundle"}, {"Plug/executable", "DATA", "code"}}));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(xpcoll_extractbundle(x, own(x), "Plug", "Plug", dest), 0);
    // Comparing the whole listing also proves that no Info.plist, PkgInfo or Resources appears
    // when the collective has no parts for them.
    EXPECT_EQ(everything(destdir), (std::vector<std::string>{"Plug", "Plug/Contents", "Plug/Contents/MacOS",
                                                              "Plug/Contents/MacOS/Plug"}));
    EXPECT_EQ(file_bytes(destdir + "/Plug/Contents/MacOS/Plug"), "code");
    xpcoll_dereference(x);
}

TEST_F(Bundle, NoExecutableIsAnError)
{
    kiv_xpcoll *x = open_bytes(build({{"Plug", "iLaX", "bundle"}, {"Plug/plist", "DATA", "<plist/>"}}));
    ASSERT_NE(x, nullptr);
    EXPECT_NE(xpcoll_extractbundle(x, own(x), "Plug", "Plug", dest), 0);
    // The refusal must leave nothing behind, not even an empty Plug folder.
    EXPECT_TRUE(everything(destdir).empty());
    xpcoll_dereference(x);
}

TEST_F(Bundle, EveryPartMakesTheFullTreeAndTheFolderTakesTheEntrysDate)
{
    // The entry under Other has the same resfile form but another owner, so it must not turn up in
    // Plug's Resources.
    kiv_xpcoll *x = open_bytes(build({{"Plug", "iLaX", "bundle"},
                                      {"Plug/executable", "DATA", "code"},
                                      {"Plug/plist", "DATA", "<plist/>"},
                                      {"Plug/resource", "DATA", "resources"},
                                      {"Plug/resfile/One.txt", "DATA", "one"},
                                      {"Plug/resfile/two.png", "DATA", "two"},
                                      {"Other/resfile/not.txt", "DATA", "not"}}));
    ASSERT_NE(x, nullptr);
    // The value is above 2147483647, so it fits 32 bits only as an unsigned number.
    const kiv_uint32 date = 3600000000u;  // in 2018
    own(x)->moddate = date;
    ASSERT_EQ(xpcoll_extractbundle(x, own(x), "Plug", "Plug", dest), 0);
    EXPECT_EQ(everything(destdir),
              (std::vector<std::string>{"Plug", "Plug/Contents", "Plug/Contents/Info.plist", "Plug/Contents/MacOS",
                                        "Plug/Contents/MacOS/Plug", "Plug/Contents/PkgInfo", "Plug/Contents/Resources",
                                        "Plug/Contents/Resources/One.txt", "Plug/Contents/Resources/Plug.rsrc",
                                        "Plug/Contents/Resources/two.png"}));
    EXPECT_EQ(file_bytes(destdir + "/Plug/Contents/Info.plist"), "<plist/>");
    // Eight bytes: the bundle entry's type, then four question marks.
    EXPECT_EQ(file_bytes(destdir + "/Plug/Contents/PkgInfo"), "iLaX????");
    EXPECT_EQ(file_bytes(destdir + "/Plug/Contents/Resources/Plug.rsrc"), "resources");
    EXPECT_EQ(file_bytes(destdir + "/Plug/Contents/Resources/One.txt"), "one");
    kiv_fileinfo info{};
    ASSERT_EQ(path_fileinfo_internal(&info, dest, "Plug"), 0);
    // Creating Contents inside Plug updates the folder's own time, so the date survives only if it
    // is set after that.
    EXPECT_EQ(info.moddate, date);
    xpcoll_dereference(x);
}

TEST_F(Bundle, ResourceFileNamesThatLeaveTheFolderWriteNothing)
{
    // Names that climb out, hold a separator, stand for a folder, are empty, or are too long for
    // one file name. The good entry is added after them, to show that a refused name does not stop
    // the rest.
    const std::vector<std::string> hostile = {"../x", "a/b", "..", ".", "", std::string(600, 'n')};
    std::vector<Entry> list = {{"Plug", "iLaX", "bundle"}, {"Plug/executable", "DATA", "code"}};
    for (const std::string &h : hostile)
        list.push_back({"Plug/resfile/" + h, "DATA", "bad"});
    list.push_back({"Plug/resfile/good.txt", "DATA", "good"});
    kiv_xpcoll *x = open_bytes(build(list));
    ASSERT_NE(x, nullptr);
    kivtest::ConsoleMark mark;
    // A bad resource name costs only that file: the bundle as a whole still reports success.
    ASSERT_EQ(xpcoll_extractbundle(x, own(x), "Plug", "Plug", dest), 0);
    // Six names are refused, but the test asks for just four console lines or more, so it does not
    // require a message for each.
    EXPECT_GE(mark.count("error creating file '"), 4);
    EXPECT_EQ(everything(destdir + "/Plug/Contents/Resources"), std::vector<std::string>{"good.txt"});
    EXPECT_EQ(everything(destdir + "/Plug/Contents"),
              (std::vector<std::string>{"MacOS", "MacOS/Plug", "Resources", "Resources/good.txt"}));
    // Where "../x" would land if it were joined to the Resources path unchecked.
    EXPECT_FALSE(fs::exists(destdir + "/Plug/Contents/x"));
    EXPECT_FALSE(fs::exists(destdir + "/x"));
    // a bundle name that is not one component is refused whole
    for (const char *b : {"../Plug", "a/Plug", "..", ""}) {
        // A new mark for each name, so that a message from an earlier name cannot satisfy this
        // one.
        kivtest::ConsoleMark m2;
        EXPECT_NE(xpcoll_extractbundle(x, own(x), "Plug", b, dest), 0) << b;
        EXPECT_TRUE(m2.has("error creating file '")) << b;
    }
    // The listing of the outer folder holds one name for dest itself plus all that dest contains;
    // a file written beside dest would make it longer.
    EXPECT_EQ(everything(tmp.dir()).size(), everything(destdir).size() + 1);  // only dest and its bundle
    xpcoll_dereference(x);
}

TEST_F(Bundle, TheZipRouteIsTriedFirstAndItsCopyDeleted)
{
    // The class has to be registered before the extraction, since the zip route works through it.
    ASSERT_EQ(kivzlib_classinit(), 0);
    // The archive's code differs from the executable entry's "plain code", and only the archive
    // has an Info.plist, so the files on disk show which route was taken.
    const std::string zip = make_zip(tmp.dir() + "/made.zip", {{"Plug/Contents/MacOS/Plug", "zipped code"},
                                                               {"Plug/Contents/Info.plist", "<zipped/>"}});
    // a link planted where the shared temporary folder would have held the copy
    char shared[KIV_PATH_MAX];
    ASSERT_EQ(path_topathname(path_tempfolder(), "", shared), 0);
    const std::string planted = std::string(shared) + "/Plug.zip";
    const std::string victim = tmp.write("victim.txt", "mine");
    // A leftover of that name would make symlink fail.
    fs::remove(planted);
    // Making the link may fail; the checks on the link itself are then skipped, while the others
    // still run.
    const bool linked = symlink(victim.c_str(), planted.c_str()) == 0;
    kiv_xpcoll *x = open_bytes(build({{"Plug", "iLaX", "bundle"},
                                      {"Plug/executable", "DATA", "plain code"},
                                      {"Plug/zipfile", "DATA", zip}}));
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(xpcoll_extractbundle(x, own(x), "Plug", "Plug", dest), 0);
    EXPECT_EQ(file_bytes(destdir + "/Plug/Contents/MacOS/Plug"), "zipped code");
    EXPECT_EQ(file_bytes(destdir + "/Plug/Contents/Info.plist"), "<zipped/>");
    char proc[KIV_PATH_MAX];
    // Success is a nonzero result here, unlike most calls in these tests, which return 0.
    ASSERT_NE(xpcoll_processtempfolder(proc), 0);
    EXPECT_FALSE(fs::exists(std::string(proc) + "/Plug.zip"));
    // Had the copy been written through the planted link, this file would now hold the archive's
    // bytes.
    EXPECT_EQ(file_bytes(victim), "mine");
    if (linked) {
        EXPECT_TRUE(fs::is_symlink(planted));
        // Removes the link itself, not the file it points to.
        fs::remove(planted);
    }
    xpcoll_dereference(x);
}

TEST_F(Bundle, UnzipRefusesArchivesThatLeaveTheFolderOrPassTheCaps)
{
    // The limits default to the normal caps, so a case that names none must be refused for its
    // member names or modes alone.
    struct Case {
        const char *what;
        std::vector<Member> members;
        kiv_atom_long maxbytes = kiv::zlib::kDefaultMaxBytes;
        kiv_int32 maxmembers = kiv::zlib::kDefaultMaxMembers;
    };
    // The last two cases trip the caps by their totals: three members against a cap of 2, and 5 +
    // 6 = 11 bytes against a cap of 10, where neither member is too big alone.
    const std::vector<Case> cases = {
        {"a parent component", {{"ok.txt", "fine"}, {"../evil", "bad"}}},
        {"a parent inside", {{"a/../../evil", "bad"}}},
        {"an absolute name", {{"/tmp/evil", "bad"}}},
        {"a backslash", {{"..\\evil", "bad"}}},
        {"a symbolic link", {{"ok.txt", "fine"}, {"link", "/etc/passwd", 0120777}}},
        {"too many members", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, kiv::zlib::kDefaultMaxBytes, 2},
        {"too many bytes", {{"a", "12345"}, {"b", "678901"}}, 10},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string zip = tmp.dir() + "/case" + std::to_string(n) + ".zip";
        // The number goes up here, after the archive name has used it, so archive and folder share
        // one number per case.
        const std::string into = tmp.sub("into" + std::to_string(n++));
        make_zip(zip, c.members);
        // Set for each case, so a low cap from one does not carry over to the next.
        kivzlib_setcaps(c.maxbytes, c.maxmembers);
        EXPECT_NE(kivzlib_unzip(zip.c_str(), into.c_str()), 0);
        // Some archives begin with a harmless ok.txt, and even that must not remain: a refusal
        // leaves the folder as empty as it was.
        EXPECT_TRUE(everything(into).empty());
        // Both "../evil" and "a/../../evil" would resolve to this path from a folder directly
        // under tmp.
        EXPECT_FALSE(fs::exists(tmp.dir() + "/evil"));
    }
    kivzlib_setcaps(kiv::zlib::kDefaultMaxBytes, kiv::zlib::kDefaultMaxMembers);
    const std::string good = tmp.dir() + "/good.zip";
    // The top folder has a member of its own but top/sub has none, so unzip must create that one
    // from the file's path.
    make_zip(good, {{"top/", "", 040755}, {"top/a.txt", "alpha"}, {"top/sub/b.txt", "beta"}});
    const std::string into = tmp.sub("good");
    ASSERT_EQ(kivzlib_unzip(good.c_str(), into.c_str()), 0);
    EXPECT_EQ(everything(into), (std::vector<std::string>{"top", "top/a.txt", "top/sub", "top/sub/b.txt"}));
    EXPECT_EQ(file_bytes(into + "/top/sub/b.txt"), "beta");
    // through the class, as the zip route sends it
    ASSERT_EQ(kivzlib_classinit(), 0);
    void *z = object_new(gensym("nobox"), gensym("kivzlib"));
    ASSERT_NE(z, nullptr);
    const std::string again = tmp.sub("again");
    // The method's result comes back as a pointer, so success, 0, shows as null.
    EXPECT_EQ(object_method(z, gensym("unzip"), const_cast<char *>(good.c_str()), const_cast<char *>(again.c_str())),
              nullptr);
    EXPECT_EQ(file_bytes(again + "/top/a.txt"), "alpha");
    freeobject(z);
}

}  // namespace
