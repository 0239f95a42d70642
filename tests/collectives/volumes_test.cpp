// Collectives as volumes: files opened by path id, their closing releasing
// the collective, copies out of it, a file in memory of another type as a
// one-entry collective, temporary folders, and patchers whose abstractions
// load from the same collective.
#include "coll_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_fileload.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace colltest;

// Like the look-up fixture, but with collectives opened from real files in a temporary directory.
// The directory is a member, so it is destroyed after TearDown has closed the collectives that
// read from it.
struct Volumes : ::testing::Test {
    filestest::TempDir tmp;
    // The path id of the temporary directory, which the path and collective calls take in place of
    // a path string.
    short folder = 0;
    void SetUp() override
    {
        start();
        xpcoll_cleanup();
        xpcoll_init();
        folder = tmp.id();
    }
    void TearDown() override { xpcoll_cleanup(); }

    // Writes a collective to disk, opens it and adds the test's reference. Afterwards busy is 1,
    // the base that the tests count from; a single xpcoll_dereference then frees it.
    kiv_xpcoll *on_disk(const std::vector<Entry> &entries, const char *name = "app.kvf", short load = 0)
    {
        tmp.write(name, build(entries));
        kiv_xpcoll *x = xpcoll_open(name, folder, KIV_TYPE_COLLECTIVE, load, 0, nullptr);
        xpcoll_reference(x);  // ours, let go with xpcoll_dereference
        return x;
    }
};

TEST_F(Volumes, OpeningAFileOfTheVolumeOpensTheEntrysBytes)
{
    kiv_xpcoll *x = on_disk({{"first.txt", "TEXT", "one"}, {"second.txt", "TEXT", "the second"}});
    ASSERT_NE(x, nullptr);
    const short vol = xpcoll_getvol(x);
    kiv_filehandle f = nullptr;
    // The open file holds a reference, so busy goes from 1 to 2 and back to 1 when the file is
    // closed. The collective therefore cannot go away under an open file.
    ASSERT_EQ(path_opensysfile("Second.txt", vol, &f, KIV_READ_PERM), 0);
    EXPECT_EQ(x->busy, 2);
    EXPECT_EQ(read_all(f), "the second");
    sysfile_close(f);
    EXPECT_EQ(x->busy, 1);
    // The variable still holds the closed handle at this point; the failed open overwrites it with
    // null and takes no reference.
    EXPECT_NE(path_opensysfile("third.txt", vol, &f, KIV_READ_PERM), 0);
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(x->busy, 1);
    kiv_uint32 type = 0;
    EXPECT_EQ(fileformat_sniffname("first.txt", vol, &type), 0);
    EXPECT_EQ(type, KIV_TYPE_TEXT);
    EXPECT_EQ(path_getpatchertype("first.txt", vol, &type), 0);
    xpcoll_dereference(x);
    EXPECT_EQ(xpcoll_findbyvolume(vol), nullptr);
}

TEST_F(Volumes, OnlyCollectiveFilesOpen)
{
    tmp.write("plain.txt", "not a collective");
    kivtest::ConsoleMark mark;
    // The file exists but is announced as text, and the next one is missing: both end in the same
    // message, hence the count of 2. The third call announces the right type, so the opening goes
    // on and fails only when the directory is read from bytes that have none.
    EXPECT_EQ(xpcoll_open("plain.txt", folder, KIV_TYPE_TEXT, 0, 0, nullptr), nullptr);
    EXPECT_EQ(xpcoll_open("missing.kvf", folder, KIV_TYPE_COLLECTIVE, 0, 0, nullptr), nullptr);
    EXPECT_EQ(mark.count("error opening file"), 2);
    EXPECT_EQ(xpcoll_open("plain.txt", folder, KIV_TYPE_COLLECTIVE, 0, 0, nullptr), nullptr);
    EXPECT_TRUE(mark.has("plain.txt: error -1 making directory"));
    // None of the three failures leaves a half-opened collective registered.
    EXPECT_EQ(xpcoll_count(), 0);
}

TEST_F(Volumes, AFileInMemoryOfAnotherTypeIsOneEntry)
{
    kiv_handle h = handle_of("; nothing to send\n");
    kiv_filehandle fh = nullptr;
    ASSERT_EQ(sysfile_openhandle(h, 0, &fh), 0);
    kiv_xpcoll *x = xpcoll_opensysfile("Setup.txt", KIV_TYPE_TEXT, fh, 0, 0, nullptr);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(entries(x).size(), 1u);
    kiv_xpcentry *e = entries(x)[0];
    // Flag 1 marks the entry to be opened by a load. It is needed because "Setup.txt" lacks the
    // "init*" prefix that would open a text by name.
    EXPECT_EQ(e->flags, 1u);
    EXPECT_EQ(e->moddate, 0u);
    // The size is that of the text in the handle: 17 characters and the newline.
    EXPECT_EQ(e->size, 18u);
    EXPECT_EQ(x->folder, kXpcollInMemory);
    int opened = 0;
    xpcoll_setclientcallback(x, &opened, [](void *c, kiv_xpcoll *, void *) { ++*static_cast<int *>(c); });
    xpcoll_load(x, 0, nullptr);
    EXPECT_EQ(opened, 1);
    freeobject(x);
}

TEST_F(Volumes, FreeingACollectiveDeletesItsTemporaryFolder)
{
    kiv_xpcoll *x = on_disk({});
    ASSERT_NE(x, nullptr);
    // The temporary folder is there as soon as the collective is open, even with no entries.
    ASSERT_NE(x->tempfolder, 0);
    char full[KIV_PATH_MAX];
    ASSERT_EQ(path_topathname(x->tempfolder, "", full), 0);
    std::string dir = full;
    // Trailing slashes are removed so that a file name can be joined and the same string tested
    // later. The path is copied out beforehand because x is gone after the dereference.
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    // A file left inside means that the folder cannot be removed as an empty directory; its
    // contents have to go too.
    std::ofstream(dir + "/left.bin") << "x";
    ASSERT_TRUE(std::filesystem::is_directory(dir));
    xpcoll_dereference(x);
    EXPECT_FALSE(std::filesystem::exists(dir));
}

TEST_F(Volumes, ATemporaryCopyHoldsTheEntrysBytes)
{
    kiv_xpcoll *x = on_disk({{"picture.png", "PNG ", "not really a picture"}});
    ASSERT_NE(x, nullptr);
    short outpath = 0;
    char outname[KIV_FILENAME_MAX] = "";
    ASSERT_EQ(path_copytotempfile(xpcoll_getvol(x), "picture.png", &outpath, outname), 0);
    char full[KIV_PATH_MAX];
    ASSERT_EQ(path_topathname(outpath, outname, full), 0);
    std::ifstream in(full, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "not really a picture");
    // The copy outlives the call that made it, so the caller deletes it.
    EXPECT_EQ(path_deletefile(outname, outpath), 0);
    EXPECT_NE(path_copytotempfile(xpcoll_getvol(x), "absent.png", &outpath, outname), 0);
    // Neither the copy that worked nor the one that failed keeps a reference to the collective.
    EXPECT_EQ(x->busy, 1);
    xpcoll_dereference(x);
}

// Wraps box text in a patcher document. An empty string gives an empty box list, which is the
// whole of the inner patcher below.
std::string document(const std::string &boxes)
{
    return "{ \"patcher\" : { \"fileversion\" : 1, \"boxes\" : [ " + boxes + " ], \"lines\" : [ ] } }";
}

// The text goes into the JSON as it is, so it may hold no quotes or backslashes. Several boxes
// would have to be joined with commas by the caller.
std::string object_box(const std::string &id, const std::string &text)
{
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ 10.0, 10.0, 60.0, 22.0 ], \"text\" : \"" +
           text + "\" } }";
}

TEST_F(Volumes, APatchersAbstractionLoadsFromTheSameCollective)
{
    void *main = nullptr;
    // Only main.kivpat carries flag 1. The load opens it alone, and collinner.kivpat is reached
    // only because a box in main names it.
    kiv_xpcoll *x = on_disk({{"main.kivpat", "JSON", document(object_box("obj-1", "collinner 3")), 1},
                             {"collinner.kivpat", "JSON", document("")}});
    ASSERT_NE(x, nullptr);
    // The client keeps the object this time, and the test frees it. One pointer is enough because
    // one document is opened.
    xpcoll_setclientcallback(x, &main, [](void *c, kiv_xpcoll *, void *opened) { *static_cast<void **>(c) = opened; });
    kivtest::ConsoleMark mark;
    xpcoll_load(x, 0, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(object_attr_getlong(main, gensym("vol")), xpcoll_getvol(x));
    void *box = jpatcher_get_firstobject(main);
    ASSERT_NE(box, nullptr);
    void *inner = jbox_get_object(box);
    ASSERT_TRUE(jpatcher_is_patcher(inner));
    EXPECT_EQ(jpatcher_get_filename(inner), gensym("collinner.kivpat"));
    // The inner patcher carries the collective's volume, which shows that its file came from there
    // and not from a folder on disk.
    EXPECT_EQ(object_attr_getlong(inner, gensym("vol")), xpcoll_getvol(x));
    EXPECT_FALSE(mark.has("bad trigger"));
    // The patcher goes before the test's reference to the collective it was loaded from.
    freeobject(main);
    xpcoll_dereference(x);
}

TEST_F(Volumes, TheDiagnosticsFlagPostsEveryEntry)
{
    // Entries are posted while the collective is being opened, so the flag has to be on before
    // on_disk and can go off right after it.
    xpcoll_setdump(1);
    kivtest::ConsoleMark mark;
    kiv_xpcoll *x = on_disk({{"a.txt", "TEXT", "a"}, {"b.txt", "TEXT", "b"}});
    xpcoll_setdump(0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(mark.count("app.kvf: entry"), 2);
    xpcoll_dereference(x);
}

TEST_F(Volumes, AnImageEntryLoadsFromItsVolume)
{
    kiv_jsurface *made = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 7, 5);
    ASSERT_NE(made, nullptr);
    // A real PNG is written to disk and read back as bytes, so that the entry holds an image the
    // loader can decode.
    ASSERT_EQ(jgraphics_image_surface_writepng(made, "made.png", folder, 72), 0);
    jgraphics_surface_destroy(made);
    std::ifstream in(tmp.dir() + "/made.png", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(png.empty());
    kiv_xpcoll *x = on_disk({{"Picture.png", "PNGf", png}});
    ASSERT_NE(x, nullptr);
    char temp[KIV_PATH_MAX];
    ASSERT_EQ(path_topathname(path_tempfolder(), "", temp), 0);
    // Counts the .png files in the temporary folder. Comparing the number before and after the
    // load shows whether a copy was left behind, without knowing its name.
    auto pngs = [&] {
        int n = 0;
        for (const auto &f : std::filesystem::directory_iterator(temp))
            n += f.path().extension() == ".png";
        return n;
    };
    const int before = pngs();
    kiv_jsurface *s = jgraphics_image_surface_create_from_file("picture.png", xpcoll_getvol(x));
    ASSERT_NE(s, nullptr);
    // The width matches the 7 by 5 surface made above, so the entry's own bytes were decoded.
    EXPECT_EQ(jgraphics_image_surface_get_width(s), 7);
    jgraphics_surface_destroy(s);
    EXPECT_EQ(pngs(), before);  // the temporary copy is gone
    EXPECT_EQ(x->busy, 1);
    xpcoll_dereference(x);
}

}  // namespace
