// Copies out of collectives: the process's private temporary folder and its
// lock, collectives' own folders, support libraries, copied entries,
// externals loaded from a copy (and a newer build found instead), names that
// would leave the folder, and decryptors.
#include "coll_test_util.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_external.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_qelem.h>

#include "platform/posix_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>

namespace {

using namespace colltest;
namespace fs = std::filesystem;

// A file that is missing or cannot be opened gives an empty string, so comparing the result with
// non-empty contents also proves that the file exists.
std::string file_bytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The boxes go into the array as they stand, so several need commas between them; an empty string
// gives a patcher without boxes.
std::string document(const std::string &boxes)
{
    return "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ " + boxes + " ], \"lines\" : [ ] } }";
}

// The text is pasted in without escaping and must hold no quote or backslash. It names the class
// of the box's object, so opening such a patcher is what makes the external of that name load.
std::string object_box(const std::string &text)
{
    return "{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ 10.0, 10.0, 60.0, "
           "22.0 ], \"text\" : \"" +
           text + "\" } }";
}

// Every test gets a runtime folder of its own, so the process folder's name
// is known and runs side by side never meet.
struct Extract : ::testing::Test {
    filestest::TempDir runtime;
    filestest::TempDir tmp;
    short folder = 0;
    std::string expected;  // the process folder's full name

    void SetUp() override
    {
        start();
        // start() initialises the collectives only once per process, under the environment of that
        // moment. Cleaning up here, before XDG_RUNTIME_DIR changes, lets the xpcoll_init() in each
        // test choose its folder under the new runtime folder.
        xpcoll_cleanup();
        setenv("XDG_RUNTIME_DIR", runtime.dir().c_str(), 1);
        // For the effective user id 1000 the name ends in "kiv_collectives_tests64-1000". Tests
        // compare it as a plain string, so it has to match the library's own spelling exactly.
        expected = runtime.dir() + "/kiv_collectives_tests64-" + std::to_string(geteuid());
        path_clearsearchpath();
        folder = tmp.id();
    }
    // Runs before the fixture's members are destroyed, so the process folder is cleaned up while
    // both TempDir objects still exist. The search path and the application version are
    // process-wide and are reset so that no later test inherits them.
    void TearDown() override
    {
        xpcoll_cleanup();
        path_clearsearchpath();
        external_setappversion("");
        qelem_service();
    }
    // Gives an empty string when the process has no temporary folder, which can never equal the
    // expected name.
    std::string process_folder()
    {
        char full[KIV_PATH_MAX] = "";
        return xpcoll_processtempfolder(full) ? std::string(full) : std::string();
    }
    // Writes the built bytes under the name and opens that file, so entries are extracted just as
    // for a collective found on disk. The caller holds one reference and gives it back with
    // xpcoll_dereference().
    kiv_xpcoll *on_disk(const std::vector<Entry> &entries, const char *name = "app.kvf")
    {
        tmp.write(name, build(entries));
        kiv_xpcoll *x = xpcoll_open(name, folder, KIV_TYPE_COLLECTIVE, 0, 0, nullptr);
        xpcoll_reference(x);
        return x;
    }
    // The patcher a collective opens at load.
    void *load(kiv_xpcoll *x)
    {
        void *main = nullptr;
        // The callback stores the opened object through its context pointer, which is the address
        // of the local variable. The result is read as soon as xpcoll_load() returns, so it is
        // null unless an entry was opened during that call.
        xpcoll_setclientcallback(x, &main,
                                 [](void *c, kiv_xpcoll *, void *opened) { *static_cast<void **>(c) = opened; });
        xpcoll_load(x, 0, nullptr);
        return main;
    }
    // Every name under the runtime folder and the collective's folder, relative.
    std::vector<std::string> everything(const std::string &root)
    {
        std::vector<std::string> v;
        for (const auto &e : fs::recursive_directory_iterator(root))
            v.push_back(fs::relative(e.path(), root).string());
        // Directory iteration has no defined order; sorting makes the list comparable with a
        // literal vector.
        std::sort(v.begin(), v.end());
        return v;
    }
};

std::string temp_folder_of(kiv_xpcoll *x)
{
    char full[KIV_PATH_MAX] = "";
    if (!x || !x->tempfolder || path_topathname(x->tempfolder, "", full) != 0)
        return {};
    std::string s = full;
    // Trailing slashes must go, because the tests split the result with std::filesystem: the
    // filename() of "a/b_coll_1/" is empty and its parent_path() is "a/b_coll_1", not "a". The
    // size check keeps a lone "/" whole.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

TEST_F(Extract, TheProcessFolderIsPerUserAndPrivateAndCollectivesGetTheirOwn)
{
    xpcoll_init();
    ASSERT_EQ(process_folder(), expected);
    struct stat st {};
    // lstat() does not follow links, so a symbolic link to a directory would fail the S_ISDIR
    // check below.
    ASSERT_EQ(lstat(expected.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    kiv_xpcoll *a = on_disk({}, "same.kvf");
    // The second collective has the same file name as the first, so only the part after the
    // "same_coll_" prefix can tell their folders apart.
    kiv_xpcoll *b = on_disk({}, "same.kvf");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const std::string fa = temp_folder_of(a), fb = temp_folder_of(b);
    EXPECT_NE(fa, fb);
    for (const std::string &f : {fa, fb}) {
        EXPECT_EQ(fs::path(f).parent_path().string(), expected);
        // rfind() with position 0 can match only at the start of the string, which makes this a
        // prefix test.
        EXPECT_EQ(fs::path(f).filename().string().rfind("same_coll_", 0), 0u) << f;
    }
    xpcoll_dereference(a);
    xpcoll_dereference(b);
    xpcoll_cleanup();
    // Once both collectives are released, cleanup removes the process folder itself, not just what
    // it holds.
    EXPECT_FALSE(fs::exists(expected));
}

TEST_F(Extract, AFolderLeftByAnEarlierRunIsClearedButOneInUseIsKept)
{
    // an earlier run that ended: its folder is emptied
    ASSERT_TRUE(kiv::plat::folder_make_private(expected));
    // Nobody holds a lock on this folder, which is how xpcoll_init() can tell that its contents
    // are leftovers.
    std::ofstream(expected + "/stale.kve64") << "old";
    xpcoll_init();
    EXPECT_EQ(process_folder(), expected);
    EXPECT_FALSE(fs::exists(expected + "/stale.kve64"));
    xpcoll_cleanup();

    // a run still going holds the lock: its copies stay, this run goes elsewhere
    ASSERT_TRUE(kiv::plat::folder_make_private(expected));
    // The lock and the xpcoll_init() that runs into it belong to the same process, so the test
    // relies on two separate opens of the lock file excluding each other even there.
    const int first = kiv::plat::file_lock_exclusive(expected + "/.lock");
    ASSERT_GE(first, 0);
    std::ofstream(expected + "/running.kve64") << "in use";
    xpcoll_init();
    // With the usual name taken, the process id is appended: user 1000 and process 4242 give a
    // name ending in "-1000-4242".
    EXPECT_EQ(process_folder(), expected + "-" + std::to_string(getpid()));
    EXPECT_EQ(file_bytes(expected + "/running.kve64"), "in use");
    xpcoll_cleanup();
    // Checked again after cleanup, which may remove only the folder this run made. The lock is
    // therefore released last.
    EXPECT_EQ(file_bytes(expected + "/running.kve64"), "in use");
    kiv::plat::file_unlock(first);
}

TEST_F(Extract, AFolderThatIsNotPrivatelyOursIsRefused)
{
    struct Case {
        const char *what;
        // Puts something in the place of the process folder before xpcoll_init() looks there, and
        // returns false when the system refuses. Changing a folder's owner takes privileges, and a
        // refusal counts as a test failure, not as a skip.
        std::function<bool(const std::string &victim)> plant;
    };
    // The open folder needs chmod() after mkdir() because the umask is taken off the mode given to
    // mkdir(): with a umask of 022, 0777 would become 0755.
    const std::vector<Case> cases = {
        {"a symbolic link", [&](const std::string &victim) { return symlink(victim.c_str(), expected.c_str()) == 0; }},
        {"a folder open to others",
         [&](const std::string &) { return mkdir(expected.c_str(), 0777) == 0 && chmod(expected.c_str(), 0777) == 0; }},
        {"another user's folder",
         [&](const std::string &) { return mkdir(expected.c_str(), 0700) == 0 && chown(expected.c_str(), 65534, 65534) == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        xpcoll_cleanup();
        // Clears what the previous case planted. For a symbolic link, remove_all() deletes the
        // link and leaves its target alone.
        fs::remove_all(expected);
        const std::string victim = tmp.sub("victim");
        std::ofstream(victim + "/keep.txt") << "mine";
        if (!c.plant(victim)) {
            ADD_FAILURE() << "could not plant " << c.what;
            continue;
        }
        xpcoll_init();
        EXPECT_EQ(xpcoll_processtempfolder(nullptr), 0);
        kivtest::ConsoleMark mark;
        // The collective must still open without a temporary folder. It holds a support library,
        // so there is something that would have been written out.
        kiv_xpcoll *x = on_disk({{"Lib.so", "aPcs", "library bytes"}});
        ASSERT_NE(x, nullptr);
        EXPECT_TRUE(mark.has("xpcoll: no temp folder available."));
        EXPECT_EQ(x->tempfolder, 0);
        // In the link case a library written through the planted name would show up here, beside
        // keep.txt.
        EXPECT_EQ(everything(victim), std::vector<std::string>{"keep.txt"});
        EXPECT_EQ(file_bytes(victim + "/keep.txt"), "mine");
        // Listing through the link would show the target's keep.txt, so the check for an empty
        // folder applies only to real folders.
        if (!fs::is_symlink(expected)) {
            EXPECT_EQ(everything(expected), std::vector<std::string>{});
        }
        xpcoll_dereference(x);
        fs::remove_all(expected);
    }
}

TEST_F(Extract, LibrariesAndCopiedEntriesAreWrittenUnderTheirNames)
{
    xpcoll_init();
    kiv_xpcoll *x = on_disk({{"Helper.SO", "aPcs", "library bytes"},
                             {"Data.Bin", "DATA", "copied bytes", KIV_XPCENTRY_COPYTOTEMP},
                             {"left.bin", "DATA", "not copied"}});
    ASSERT_NE(x, nullptr);
    // Support libraries go to the folder shared by the whole process, under a lower-case name:
    // "Helper.SO" becomes "helper.so". Entries flagged for copying go to the collective's own
    // folder and keep their case.
    EXPECT_EQ(file_bytes(expected + "/helper.so"), "library bytes");
    const std::string own = temp_folder_of(x);
    EXPECT_EQ(file_bytes(own + "/Data.Bin"), "copied bytes");
    EXPECT_FALSE(fs::exists(own + "/left.bin"));
    xpcoll_dereference(x);
}

TEST_F(Extract, NamesThatWouldLeaveTheFolderWriteNothing)
{
    xpcoll_init();
    const std::string longname(600, 'n');
    // The array with the NUL has its length given as 7 because a plain literal would stop after
    // the "a".
    const std::vector<std::string> names = {"../x", "a/b", "..", ".", "", longname, std::string("a\0/../y", 7),
                                            "..\\x", "../../.bashrc"};
    for (const std::string &name : names) {
        SCOPED_TRACE(name.substr(0, 40));
        kivtest::ConsoleMark mark;
        // gensym reads up to a NUL, as every name from a file is cut
        kiv_xpcoll *x = on_disk({{name.c_str(), "aPcs", "lib"},
                                 {name.c_str(), "DATA", "data", KIV_XPCENTRY_COPYTOTEMP},
                                 {name.c_str(), "kv64", "external"}});
        ASSERT_NE(x, nullptr);
        char cls[KIV_FILENAME_MAX] = "";
        // The name as the reader would hold it: the part up to the first NUL, then cleaned. The
        // 600 letters become 511, which is still too long for one file name.
        const std::string cut = kiv::coll::clean_name(name.c_str(), std::strlen(name.c_str()));
        // The result is ignored because only the place where files land matters here, not whether
        // the bytes load as an external.
        xpcoll_loadexternal(cut.c_str(), cls, xpcoll_getvol(x));
        const std::string own = fs::path(temp_folder_of(x)).filename().string();
        // only the lock, the collective's folder and files directly in them
        for (const std::string &p : everything(runtime.dir())) {
            // The walk goes one path component at a time. The first must be the process folder,
            // the second may be anything directly in it, and a third is accepted only inside the
            // collective's own folder and only as the last one.
            const fs::path rel(p);
            auto it = rel.begin();
            ASSERT_EQ(it->string(), fs::path(expected).filename().string()) << p;
            if (++it == rel.end())
                continue;
            const std::string second = it->string();
            const bool in_own = second == own;
            if (++it == rel.end())
                continue;
            EXPECT_TRUE(in_own && ++it == rel.end()) << p;
        }
        // These are the places the names would reach if they were joined to a folder unchecked:
        // "../x" from the process folder is x in the runtime folder, and "../../.bashrc" from the
        // collective's folder is .bashrc there.
        EXPECT_FALSE(fs::exists(tmp.dir() + "/x"));
        EXPECT_FALSE(fs::exists(runtime.dir() + "/x"));
        EXPECT_FALSE(fs::exists(runtime.dir() + "/y"));
        EXPECT_FALSE(fs::exists(runtime.dir() + "/.bashrc"));
        // Tells whether the name can stand as a single file name. In this list only "a", cut at
        // its NUL, qualifies; all the others must have reported an error.
        const bool bare = !cut.empty() && cut != "." && cut != ".." && cut.size() <= 255 &&
                          cut.find_first_of("/\\") == std::string::npos;
        if (!bare) {
            EXPECT_TRUE(mark.has("error creating file '")) << name.substr(0, 40);
        }
        xpcoll_dereference(x);
    }
}

TEST_F(Extract, AnExternalInACollectiveLoadsByClassNameFromItsCopy)
{
    xpcoll_init();
    // A class stays registered once loaded, so after an earlier load the box would be made without
    // any copy being written and the test would prove nothing.
    if (class_getifloaded(gensym("box"), gensym("kivtestext")))
        GTEST_SKIP() << "kivtestext was loaded earlier in this process (CTest runs each test alone)";
    kiv_xpcoll *x = on_disk({{"main.kivpat", "JSON", document(object_box("kivtestext")), KIV_XPCENTRY_OPENATLOAD},
                             {"kivtestext.kve64", "kv64", file_bytes(KIV_TEST_EXTERNAL)}});
    ASSERT_NE(x, nullptr);
    void *main = load(x);
    ASSERT_NE(main, nullptr);
    void *box = jpatcher_get_firstobject(main);
    ASSERT_NE(box, nullptr);
    // The box text gives only a class name, so this class shows that the external was found inside
    // the collective.
    EXPECT_EQ(object_classname(jbox_get_object(box)), gensym("kivtestext"));
    EXPECT_EQ(file_bytes(expected + "/kivtestext.kve64"), file_bytes(KIV_TEST_EXTERNAL));
    // The patcher goes first, while the collective that its object's code was copied from is still
    // held.
    freeobject(main);
    xpcoll_dereference(x);
}

TEST_F(Extract, ANewerBuildOnTheSearchPathLoadsInsteadOfAnOlderFactoryCopy)
{
    xpcoll_init();
    if (class_getifloaded(gensym("box"), gensym("kivtestext")))
        GTEST_SKIP() << "kivtestext was loaded earlier in this process (CTest runs each test alone)";
    const short newer = tmp.id("newer");
    tmp.write("newer/kivtestext.kve64", file_bytes(KIV_TEST_EXTERNAL_NEWER));
    // SetUp() emptied the search path, so this folder is the one place outside the collective that
    // the test adds.
    ASSERT_EQ(path_addpath(tmp.id("newer"), 0, 0), 0);
    (void)newer;
    external_setappversion("100.0.0");
    kiv_xpcoll *x = on_disk({{"main.kivpat", "JSON", document(object_box("kivtestext")), KIV_XPCENTRY_OPENATLOAD},
                             {"kivtestext.kve64", "kv64", file_bytes(KIV_TEST_EXTERNAL)}});
    ASSERT_NE(x, nullptr);
    void *main = load(x);
    ASSERT_NE(main, nullptr);
    void *box = jpatcher_get_firstobject(main);
    ASSERT_NE(box, nullptr);
    void *o = jbox_get_object(box);
    ASSERT_EQ(object_classname(o), gensym("kivtestext"));
    // Both builds register the same class name, so only the version reported by the object tells
    // which file was loaded.
    EXPECT_STREQ(static_cast<const char *>(object_method(o, gensym("getversion"))), "101.0.0");
    freeobject(main);
    xpcoll_dereference(x);
}

TEST_F(Extract, ASupportLibraryIsLoadedBeforeTheExternalThatNeedsIt)
{
    xpcoll_init();
    // The library is stored in mixed case, while the copy is looked for below under its lower-case
    // name.
    const std::vector<Entry> entries = {
        {"main.kivpat", "JSON", document(object_box("kivtestneeds")), KIV_XPCENTRY_OPENATLOAD},
        {"KivTestSupport.so", "aPcs", file_bytes(KIV_TEST_SUPPORT_LIB)},
        {"kivtestneeds.kve64", "kv64", file_bytes(KIV_TEST_NEEDS_EXTERNAL)}};
    kiv_xpcoll *x = on_disk(entries);
    ASSERT_NE(x, nullptr);
    void *main = load(x);
    ASSERT_NE(main, nullptr);
    void *o = jbox_get_object(jpatcher_get_firstobject(main));
    ASSERT_EQ(object_classname(o), gensym("kivtestneeds"));
    // The method's result comes back as a pointer, and the cast recovers the integer carried in
    // it.
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(o, gensym("answer"))), 42);
    struct stat before {};
    ASSERT_EQ(stat((expected + "/kivtestsupport.so").c_str(), &before), 0);

    // opened again: the loaded library is not written over, and runs on
    kiv_xpcoll *again = on_disk(entries, "again.kvf");
    ASSERT_NE(again, nullptr);
    void *second = load(again);
    ASSERT_NE(second, nullptr);
    struct stat after {};
    ASSERT_EQ(stat((expected + "/kivtestsupport.so").c_str(), &after), 0);
    // An unchanged inode rules out a file deleted and made again; an unchanged modification time
    // rules out a write into the same file.
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    // the mapped library is still the file of that name
    std::ifstream maps("/proc/self/maps");
    int mapped = 0;
    for (std::string line; std::getline(maps, line);) {
        if (line.find(expected + "/kivtestsupport.so") == std::string::npos)
            continue;
        // Linux adds "(deleted)" to a mapping whose file has been unlinked. The count is needed
        // because a loop that matched no line would otherwise pass.
        mapped++;
        EXPECT_EQ(line.find("(deleted)"), std::string::npos) << line;
    }
    EXPECT_GT(mapped, 0);
    // Asked of the object from the first load, to show that its library still runs after the
    // second collective was opened.
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(o, gensym("answer"))), 42);
    freeobject(second);
    freeobject(main);
    xpcoll_dereference(again);
    xpcoll_dereference(x);
}

TEST_F(Extract, WithoutItsSupportLibraryTheExternalDoesNotLoad)
{
    xpcoll_init();
    kiv_xpcoll *x = on_disk({{"main.kivpat", "JSON", document(object_box("kivtestneeds")), KIV_XPCENTRY_OPENATLOAD},
                             {"kivtestneeds.kve64", "kv64", file_bytes(KIV_TEST_NEEDS_EXTERNAL)}});
    ASSERT_NE(x, nullptr);
    if (class_getifloaded(gensym("box"), gensym("kivtestneeds")))
        GTEST_SKIP() << "kivtestneeds was loaded earlier in this process (CTest runs each test alone)";
    kivtest::ConsoleMark mark;
    void *main = load(x);
    // The patcher itself still opens; only the box whose external cannot load goes without its
    // class.
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(class_getifloaded(gensym("box"), gensym("kivtestneeds")), nullptr);
    EXPECT_TRUE(mark.has("loading external kivtestneeds"));
    freeobject(main);
    xpcoll_dereference(x);
}

// ---- decryptors ----

struct Decryptor {
    kiv_object ob;
};

// Null until add_decryptor() runs, then kept for the life of the process, as the class can be
// registered only once.
kiv_class *g_decryptor = nullptr;

// Gives the entry's bytes reversed.
void *decryptor_decrypt(Decryptor *, kiv_filehandle f, kiv_handle *out)
{
    // Reads through the handle without closing it, so the file stays the caller's. The new memory
    // handle put in the out parameter passes to the caller too.
    const std::string bytes = read_all(f);
    const std::string plain(bytes.rbegin(), bytes.rend());
    *out = handle_of(plain);
    return nullptr;
}

void *decryptor_new(kiv_symbol *, long, kiv_atom *)
{
    return object_alloc(g_decryptor);
}

void add_decryptor()
{
    if (g_decryptor)
        return;
    g_decryptor = class_new("kivtestreverse", nullptr, nullptr, sizeof(Decryptor), nullptr, 0);
    class_addmethod(g_decryptor, reinterpret_cast<kiv_method>(decryptor_decrypt), "decrypt", KIV_A_CANT, 0);
    class_register(gensym("nobox"), g_decryptor);
    // listed by the legacy creator, as a class of the program is
    class_addmethod(object_class(gensym("#N")->thing), reinterpret_cast<kiv_method>(decryptor_new), "kivtestreverse",
                    KIV_A_GIMME, 0);
}

// A collective whose entries name decryptors, written by the writer.
std::string build_with_decryptors(const std::vector<std::pair<Entry, std::string>> &entries)
{
    kiv_handle file = sysmem_newhandle(0);
    kiv_filehandle fh = nullptr;
    EXPECT_EQ(sysfile_openhandle(file, 0, &fh), 0);
    kiv_xpcoll *x = xpcoll_makeonfile(gensym("built.kvf"), kXpcollInMemory, fh);
    for (const auto &[e, decryptor] : entries) {
        kiv_handle h = handle_of(e.data);
        kiv_xpcentry *made = xpcoll_addhandle(x, h, gensym(e.name.c_str()), fourcc(e.type.c_str()), 0, 0, 0, 0);
        EXPECT_NE(made, nullptr);
        // The name has to be set before xpcoll_writedirectory(), since the directory is what
        // records it. Of each Entry only name, type and data are used; flags and resource fields
        // are written as 0.
        if (made)
            made->decryptor = gensym(decryptor.c_str());
        sysmem_freehandle(h);
    }
    EXPECT_EQ(xpcoll_writedirectory(x), 0);
    std::string bytes(file->data, size_t(file->size));
    freeobject(x);
    return bytes;
}

TEST_F(Extract, ADecryptorClassGivesTheDecryptedBytes)
{
    xpcoll_init();
    add_decryptor();
    // The stored bytes are "plain text" backwards, so an entry read without its decryptor would
    // fail the comparison below.
    kiv_xpcoll *x = open_bytes(build_with_decryptors({{{"secret.txt", "TEXT", "txet nialp"}, "kivtestreverse"}}));
    ASSERT_NE(x, nullptr);
    kiv_filehandle f = nullptr;
    ASSERT_EQ(path_opensysfile("secret.txt", xpcoll_getvol(x), &f, KIV_READ_PERM), 0);
    EXPECT_EQ(read_all(f), "plain text");
    // One use is the caller's reference from open_bytes(), the other belongs to the open file.
    // Closing the file gives its use back.
    EXPECT_EQ(x->busy, 2);
    sysfile_close(f);
    EXPECT_EQ(x->busy, 1);
    xpcoll_dereference(x);
}

TEST_F(Extract, AnUnknownDecryptorLoadsNoExternalOfItsName)
{
    xpcoll_init();
    if (class_getifloaded(gensym("box"), gensym("kivtestext")))
        GTEST_SKIP() << "kivtestext was loaded earlier in this process (CTest runs each test alone)";
    // An external of exactly the decryptor's name is within reach on the search path, so a lookup
    // that fell back to loading externals would find it.
    tmp.write("ext/kivtestext.kve64", file_bytes(KIV_TEST_EXTERNAL));
    ASSERT_EQ(path_addpath(tmp.id("ext"), 0, 0), 0);
    kiv_xpcoll *x = open_bytes(build_with_decryptors({{{"x", "TEXT", "bytes"}, "kivtestext"}}));
    ASSERT_NE(x, nullptr);
    kivtest::ConsoleMark mark;
    kiv_filehandle f = nullptr;
    EXPECT_NE(path_opensysfile("x", xpcoll_getvol(x), &f, KIV_READ_PERM), 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_TRUE(mark.has("Unable to open entry x"));
    EXPECT_EQ(class_getifloaded(gensym("box"), gensym("kivtestext")), nullptr);
    EXPECT_EQ(class_getifloaded(gensym("nobox"), gensym("kivtestext")), nullptr);
    // The failed open must not keep a use of the collective, or the dereference below would not be
    // the last.
    EXPECT_EQ(x->busy, 1);
    xpcoll_dereference(x);
}

}  // namespace
