// The project file's writer and reader: the written keys and their order,
// dates, what reaches the file, a round trip, and the reader's warnings and
// refusals.
#include <kiv/kiv_base64.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <utility>

#include "project_test_util.h"

using projtest::Project;
using projtest::TempDir;

namespace {

// The writer's layout: TAB indentation per level, CRLF line ends; "@LIB"
// and "@EXT" stand for the two folders' boot paths.
std::string golden(const std::string &lib, const std::string &ext)
{
    // Each element is one line of the written text, compared as a whole, so a changed key order or
    // tab count fails the test. Lone commas and empty lines come from the layout after a nested
    // dictionary closes.
    const char *lines[] = {
        "{",
        "\t\"name\" : \"Golden\",",
        "\t\"version\" : 1,",
        "\t\"creationdate\" : 3782841200,",
        "\t\"modificationdate\" : 3782841200,",
        "\t\"viewrect\" : [ 0, 0, 300, 500 ],",
        "\t\"autoorganize\" : 1,",
        "\t\"hideprojectwindow\" : 0,",
        "\t\"showdependencies\" : 1,",
        "\t\"autolocalize\" : 0,",
        "\t\"browsertext\" : \"notes\",",
        "\t\"contents\" : \t{",
        "\t\t\"patchers\" : \t\t{",
        "\t\t\t\"main.kivpat\" : \t\t\t{",
        "\t\t\t\t\"kind\" : \"patcher\",",
        "\t\t\t\t\"local\" : 1,",
        "\t\t\t\t\"toplevel\" : 1",
        "\t\t\t}",
        "",
        "\t\t}",
        ",",
        "\t\t\"media\" : \t\t{",
        "\t\t\t\"pic.png\" : \t\t\t{",
        "\t\t\t\t\"kind\" : \"imagefile\",",
        "\t\t\t\t\"singleton\" : \t\t\t\t{",
        "\t\t\t\t\t\"bootpath\" : \"@LIB\",",
        "\t\t\t\t\t\"projectrelativepath\" : \"./lib\"",
        "\t\t\t\t}",
        "",
        "\t\t\t}",
        "",
        "\t\t}",
        "",
        "\t}",
        ",",
        "\t\"layout\" : \t{",
        "",
        "\t}",
        ",",
        "\t\"searchpath\" : \t{",
        "\t\t\"0\" : \t\t{",
        "\t\t\t\"bootpath\" : \"@EXT\",",
        "\t\t\t\"projectrelativepath\" : \"../ext\",",
        "\t\t\t\"label\" : \"extras\",",
        "\t\t\t\"recursive\" : 1,",
        "\t\t\t\"enabled\" : 1",
        "\t\t}",
        ",",
        "\t\t\"1\" : \t\t{",
        "\t\t\t\"bootpath\" : \"@GONE\",",
        "\t\t\t\"label\" : \"\",",
        "\t\t\t\"recursive\" : 0,",
        "\t\t\t\"enabled\" : 0",
        "\t\t}",
        "",
        "\t}",
        ",",
        "\t\"detailsvisible\" : 0,",
        "\t\"akvdtype\" : 1633771873,",
        "\t\"readonly\" : 0,",
        "\t\"devpathtype\" : 0,",
        "\t\"devpath\" : \"\",",
        "\t\"sortmode\" : 0",
        "}",
    };
    std::string out;
    for (const char *l : lines) {
        std::string line = l;
        // "@GONE" is derived from the ext path by cutting its last three letters: ".../ext" gives
        // ".../gone". That works because both folders lie side by side in the temporary folder.
        for (auto [mark, value] : {std::pair<std::string, std::string>{"@LIB", lib}, {"@EXT", ext},
                                   {"@GONE", ext.substr(0, ext.size() - 3) + "gone"}})
            if (size_t at = line.find(mark); at != std::string::npos)
                line.replace(at, mark.size(), value);
        out += line + "\r\n";
    }
    return out;
}

// Boot paths are written in conformed form, so the expected ones go through the same conversion
// instead of being native paths.
std::string kivform(const std::string &native)
{
    char out[KIV_PATH_MAX];
    EXPECT_EQ(path_nameconform(native.c_str(), out, KIV_PATH_STYLE_KIV, KIV_PATH_TYPE_TRYALL), 0);
    return out;
}

// A golden project: items of every sort in two categories, search-path
// entries around a fixed and an empty one.
void fill_golden(TempDir &t, t_project *x)
{
    x->browsertext = gensym("notes");
    projtest::add(x, "main.kivpat", "patcher", 1, 1);
    // Neither this item nor the next one may appear in the written file; the golden text has only
    // main.kivpat and pic.png.
    projtest::add(x, "dep.kivpat", "patcher")->explicit_ = 0;    // implicit
    projtest::add(x, "inner.kivpat", "patcher", 0, 0, kProjectNoFolder); // embedded
    projtest::add(x, "pic.png", "imagefile", 0, 0, t.id("proj/lib"));
    // Of the entries that follow, only ext and gone reach the file, numbered anew as "0" and "1"
    // although they stand at index 2 and 4 in the list.
    project_addsearchpath(x, gensym((t.dir() + "/proj").c_str()), 1, -1, 1, nullptr); // fixed
    project_addsearchpath(x, gensym(""), 0, -1, 1, nullptr);                            // empty
    project_addsearchpath(x, gensym(t.sub("ext").c_str()), 1, -1, 1, gensym("extras"));
    project_addsearchpath(x, gensym(""), 0, -1, 1, nullptr);
    // A folder no longer on disk (removed after it was added): adding refuses
    // such a folder, so its entry is made as it stays in the list.
    EXPECT_EQ(project_addsearchpath(x, gensym((t.dir() + "/gone").c_str()), 0, -1, 0, nullptr), -1);
    // The cleared memory leaves path, recursive and enabled at 0; the golden entry accordingly has
    // both flags 0 and no projectrelativepath.
    auto *gone = static_cast<project_pathentry *>(sysmem_newptrclear(sizeof(project_pathentry)));
    gone->owner = x;
    gone->folder = gensym((t.dir() + "/gone").c_str());
    gone->label = gensym("");
    x->searchpath->push_back(gone);
}

TEST(ProjectFile, WritesTheGoldenDictionary)
{
    TempDir t;
    Project p("Golden", t.id("proj"));
    ASSERT_NE(p.x, nullptr);
    fill_golden(t, p.x);
    ASSERT_EQ(p.x->searchpath->size(), 5u);
    EXPECT_TRUE((*p.x->searchpath)[0]->fixed);
    kiv_dictionary *d = project_serialize(p.x, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(projtest::json(d), golden(kivform(t.dir() + "/proj/lib"), kivform(t.dir() + "/ext")));
    object_free(d);
}

TEST(ProjectFile, WriteReadWriteGivesTheSameText)
{
    TempDir t;
    std::string first;
    {
        // This project ends with its block, so nothing of it is left when q is read from the file.
        Project p("Golden", t.id("proj"));
        fill_golden(t, p.x);
        kiv_dictionary *d = project_serialize(p.x, 0);
        first = projtest::json(d);
        ASSERT_EQ(dictionary_write(d, "Golden.kivproj", t.id("proj")), 0);
        object_free(d);
    }
    kiv_dictionary *read = nullptr;
    ASSERT_EQ(dictionary_read("Golden.kivproj", t.id("proj"), &read), 0);
    ASSERT_NE(read, nullptr);
    Project q("Golden", t.id("proj"));
    project_deserialize(q.x, read);
    object_free(read);
    kiv_dictionary *again = project_serialize(q.x, 0);
    // The entry of a folder that is not on disk is not read back.
    std::string want = first;
    // The cut starts at the line end before the comma that separates entry "0" from "1" and stops
    // before the empty line that closes searchpath. What remains is a list with entry "0" alone,
    // as the writer lays it out.
    size_t cut = want.find("\r\n,\r\n\t\t\"1\" : ");
    ASSERT_NE(cut, std::string::npos);
    size_t end = want.find("\r\n\r\n\t}\r\n,\r\n\t\"detailsvisible\"");
    ASSERT_NE(end, std::string::npos);
    want.erase(cut, end - cut);
    EXPECT_EQ(projtest::json(again), want);
    object_free(again);
}

TEST(ProjectFile, DeviceExportsLeaveOutTheNameAndTopLevelItems)
{
    TempDir t;
    Project p("Dev", t.id("proj"));
    // Another project plays the device: what makes it one is the ##akvd## value stored in its obex
    // before it is set as the device.
    Project owner("owner", 0);
    object_obex_storelong(owner.x, gensym("##akvd##"), 1);
    project_setdevicepatcher(p.x, owner.x);
    EXPECT_TRUE(project_isdevice(p.x));
    // Both items are local patchers and differ in the toplevel flag, so the flag alone decides
    // that top.kivpat is left out.
    projtest::add(p.x, "top.kivpat", "patcher", 1, 1);
    projtest::add(p.x, "helper.kivpat", "patcher", 1, 0);
    kiv_dictionary *d = project_serialize(p.x, 1);
    std::string text = projtest::json(d);
    EXPECT_EQ(text.find("\"name\""), std::string::npos);
    EXPECT_EQ(text.find("top.kivpat"), std::string::npos);
    EXPECT_NE(text.find("helper.kivpat"), std::string::npos);
    object_free(d);
}

TEST(ProjectFile, PathsUnderTheOslVolumeHaveNoRelativePath)
{
    // The volume is the first folder: a folder under /OSL conforms to "OSL:/".
    TempDir t;
    std::string osl = "/OSL/kivproj-" + std::to_string(::getpid());
    // Making a folder directly under the root usually needs special rights; without them the test
    // is skipped, not failed.
    if (std::system(("mkdir -p '" + osl + "/lib'").c_str()) != 0)
        GTEST_SKIP() << "cannot make " << osl;
    {
        Project p("Osl", t.id("proj"));
        kiv_pathrecord rec{};
        std::snprintf(rec.name, sizeof rec.name, "%s/lib", osl.c_str());
        projtest::add(p.x, "x.png", "imagefile", 0, 0, path_addrecord(&rec));
        project_addsearchpath(p.x, gensym(osl.c_str()), 0, -1, 1, nullptr);
        kiv_dictionary *d = project_serialize(p.x, 0);
        std::string text = projtest::json(d);
        EXPECT_NE(text.find("\"bootpath\" : \"OSL:/kivproj-"), std::string::npos) << text;
        EXPECT_EQ(text.find("projectrelativepath"), std::string::npos) << text;
        object_free(d);
    }
    // rmdir removes /OSL only when it is empty, so a folder used by something else stays; its
    // error text is dropped.
    std::system(("rm -rf '" + osl + "'; rmdir /OSL 2>/dev/null").c_str());
}

// ---- reading ----

kiv_dictionary *parse(const std::string &text)
{
    // The caller owns the dictionary. A text that does not parse fails the test but still gives
    // back a dictionary, so the caller's object_free stays valid.
    kiv_dictionary *d = dictionary_new();
    EXPECT_EQ(dictionary_parsejson(d, kiv_atom_long(text.size()), text.c_str()), 0) << text;
    return d;
}

struct ReadCase {
    const char *what;
    std::string file;     // the file's JSON
    const char *posted;   // a text posted, or null
    const char *unposted; // a text not posted, or null
    char readonly;
};

TEST(ProjectFile, ReaderTable)
{
    // A file without a readonly key reads as readonly 1, whereas an explicit 0 gives 0. Version 2
    // counts as newer; version 1 and a missing version do not.
    const ReadCase cases[] = {
        {"no readonly", R"({"name":"R","version":1})", nullptr, "newer version", 1},
        {"readonly 0", R"({"name":"R","readonly":0})", nullptr, "renamed", 0},
        {"renamed", R"({"name":"Old","readonly":0})", "project 'Old' has been renamed to 'R'", nullptr, 0},
        {"newer", R"({"name":"R","version":2,"readonly":1})", "project R created with a newer version of Kiv",
         nullptr, 1},
        {"no version", R"({"name":"R","readonly":0})", nullptr, "newer version", 0},
    };
    for (const ReadCase &c : cases) {
        TempDir t;
        Project p("R", t.id("proj"));
        kivtest::ConsoleMark mark;
        kiv_dictionary *d = parse(c.file);
        project_deserialize(p.x, d);
        object_free(d);
        if (c.posted) {
            EXPECT_TRUE(mark.has(c.posted)) << c.what;
        }
        if (c.unposted) {
            EXPECT_FALSE(mark.has(c.unposted)) << c.what;
        }
        EXPECT_EQ(p.x->readonly, c.readonly) << c.what;
        // Also in the renamed case the project keeps R, the name it was made with, not "Old" from
        // the file.
        EXPECT_EQ(p.x->name, gensym("R")) << c.what;
    }
}

TEST(ProjectFile, DatesComeBackThroughSecondsSince1904)
{
    TempDir t;
    Project p("D", t.id("proj"));
    // The file counts seconds and the project milliseconds: 60 seconds more in the file must come
    // back as 60000 more.
    kiv_dictionary *d = parse(R"({"creationdate":3782841200,"modificationdate":3782841260})");
    project_deserialize(p.x, d);
    object_free(d);
    EXPECT_EQ(p.x->creationdate, projtest::fixed_now());
    EXPECT_EQ(p.x->modificationdate, projtest::fixed_now() + 60000);
}

TEST(ProjectFile, AnUnknownCategoryIsReadByKind)
{
    TempDir t;
    Project p("C", t.id("proj"));
    kivtest::ConsoleMark mark;
    // Gadgets is no category, so its items are placed by kind: the patcher in list 0, the image in
    // list 1. PATCHERS is accepted because names are matched without case.
    kiv_dictionary *d = parse(R"({"contents":{"Gadgets":{"a.kivpat":{"kind":"patcher"},"b.png":{"kind":"imagefile"}},
        "PATCHERS":{"c.kivpat":{"kind":"patcher"}}}})");
    project_deserialize(p.x, d);
    object_free(d);
    EXPECT_TRUE(mark.has("invalid category Gadgets in project C"));
    EXPECT_FALSE(mark.has("invalid category PATCHERS"));
    EXPECT_EQ(projtest::names(p.x, 0), (std::vector<std::string>{"a.kivpat", "c.kivpat"}));
    EXPECT_EQ(projtest::names(p.x, 1), (std::vector<std::string>{"b.png"}));
}

TEST(ProjectFile, ASingletonIsFoundAgainAfterTheProjectFolderMoved)
{
    TempDir t;
    t.sub("before/lib");
    // Declared outside the block because the first project has to be gone before its folder is
    // renamed.
    std::string text;
    {
        Project p("M", t.id("before"));
        projtest::add(p.x, "pic.png", "imagefile", 0, 0, t.id("before/lib"));
        kiv_dictionary *d = project_serialize(p.x, 0);
        text = projtest::json(d);
        object_free(d);
    }
    // After this the written bootpath, which names before/lib, leads nowhere; "./lib" relative to
    // the new folder gives after/lib.
    ASSERT_EQ(std::rename((t.dir() + "/before").c_str(), (t.dir() + "/after").c_str()), 0);
    Project q("M", t.id("after"));
    kiv_dictionary *d = parse(text);
    project_deserialize(q.x, d);
    object_free(d);
    ASSERT_EQ(q.x->items[1].size(), 1u);
    EXPECT_EQ(q.x->items[1][0]->folder, t.id("after/lib"));
}

TEST(ProjectFile, ADeviceProjectTakesItsNameFromTheDevice)
{
    TempDir t;
    Project owner("owner", 0);
    object_obex_storelong(owner.x, gensym("##akvd##"), 1);
    {
        Project p("unnamed", t.id("proj"));
        p.x->name = gensym(""); // a device project's name comes from its device
        project_setdevicepatcher(p.x, owner.x);
        // The file's name is not used: the device's obex name wins, so it has to be stored before
        // project_deserialize runs.
        kiv_dictionary *d = parse(R"({"name":"Ignored","readonly":0})");
        object_obex_storesym(owner.x, gensym("##devicename##"), gensym("Wobble"));
        kivtest::ConsoleMark mark;
        project_deserialize(p.x, d);
        EXPECT_EQ(p.x->name, gensym("Wobble"));
        EXPECT_FALSE(mark.has("missing device name"));
        object_free(d);
    }
    {
        Project p("unnamed", t.id("proj"));
        p.x->name = gensym(""); // a device project's name comes from its device
        project_setdevicepatcher(p.x, owner.x);
        // The device is shared by both blocks, so the name stored in the first one must be
        // replaced here.
        object_obex_storesym(owner.x, gensym("##devicename##"), gensym(""));
        kiv_dictionary *d = parse(R"({"readonly":0})");
        kivtest::ConsoleMark mark;
        project_deserialize(p.x, d);
        EXPECT_TRUE(mark.has("missing device name"));
        EXPECT_TRUE(mark.has("project has invalid name (project_deserialize()): what went wrong?"));
        object_free(d);
    }
}

TEST(ProjectFile, ItemNamesThatAreNoFileNameAreRefused)
{
    TempDir t;
    t.sub("proj");
    Project p("I", t.id("proj"));
    // The third name is escaped twice, for C++ and for JSON: the source a\\\\b is a\\b in the JSON
    // text and a\b once parsed, which is why the message loop below looks for the latter.
    const char *bad[] = {"../../x", "a/b", "a\\\\b", "..", "."};
    std::string contents = "{";
    for (const char *b : bad)
        contents += std::string(contents.size() > 1 ? "," : "") + "\"" + b + "\":{\"kind\":\"patcher\"}";
    // The good name comes last, so finding it proves that a refused item does not end the reading
    // of the rest.
    contents += ",\"ok.kivpat\":{\"kind\":\"patcher\"}}";
    kivtest::ConsoleMark mark;
    kiv_dictionary *d = parse("{\"contents\":{\"patchers\":" + contents + "}}");
    project_deserialize(p.x, d);
    object_free(d);
    EXPECT_EQ(projtest::names(p.x, 0), (std::vector<std::string>{"ok.kivpat"}));
    for (const char *b : {"../../x", "a/b", "a\\b"})
        EXPECT_TRUE(mark.has(std::string("project: error adding dataspec for ") + b + " (invalid data type)")) << b;
    struct stat st;
    // lstat does not follow links, so even a link that leads nowhere would be noticed.
    EXPECT_NE(::lstat((t.dir() + "/x").c_str(), &st), 0);
    EXPECT_NE(::lstat((t.dir() + "/proj/a").c_str(), &st), 0);
}

// A PNG whose header declares sides of 100000 pixels, with no pixels.
std::string huge_png()
{
    // The CRC-32 that PNG uses, one bit at a time. The term 0u - (c & 1u) is all ones when the low
    // bit is set and zero otherwise, so the polynomial is applied without a branch.
    auto crc = [](const unsigned char *p, size_t n) {
        kiv_uint32 c = 0xffffffffu;
        for (size_t i = 0; i < n; i++) {
            c ^= p[i];
            for (int k = 0; k < 8; k++)
                c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    // High byte first, as PNG wants: 100000 is 0x000186A0 and is appended as 00 01 86 A0.
    auto be32 = [](std::string &s, kiv_uint32 v) {
        for (int i = 3; i >= 0; i--)
            s += char((v >> (8 * i)) & 0xff);
    };
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string chunk = "IHDR";
    be32(chunk, 100000);
    be32(chunk, 100000);
    // The explicit length 5 is needed: built from the literal alone, the string would stop at the
    // first zero byte, after two.
    chunk += std::string("\x08\x06\x00\x00\x00", 5);
    // The length field counts the data alone, 4 + 4 + 5 = 13, while the checksum below covers the
    // type IHDR as well, 17 bytes.
    be32(png, 13);
    png += chunk;
    be32(png, crc(reinterpret_cast<const unsigned char *>(chunk.data()), chunk.size()));
    return png;
}

TEST(ProjectFile, AHugeDeclaredCoverImageIsRefused)
{
    TempDir t;
    Project p("Cover", t.id("proj"));
    // These 33 bytes declare 100000 x 100000 pixels, which at four bytes each would take
    // 40000000000 bytes, so the sides have to be judged before memory is taken.
    const std::string png = huge_png();
    char *text = nullptr;
    kiv_atom_long n = 0;
    ASSERT_EQ(base64_encode(reinterpret_cast<const unsigned char *>(png.data()), kiv_atom_long(png.size()), &text, &n),
              0);
    kiv_dictionary *d = dictionary_new();
    dictionary_appendstring(d, gensym("coverimage"), text);
    sysmem_freeptr(text);
    project_deserialize(p.x, d);
    object_free(d);
    EXPECT_EQ(p.x->coverimage, nullptr);
    kiv_dictionary *out = project_serialize(p.x, 0);
    EXPECT_FALSE(dictionary_hasentry(out, gensym("coverimage")));
    object_free(out);
}

TEST(ProjectFile, ACoverImageGoesThroughTheFile)
{
    TempDir t;
    Project p("Cover", t.id("proj"));
    // The sides differ so that a swap of width and height would show.
    kiv_jsurface *s = jgraphics_image_surface_create(KIV_JGRAPHICS_FORMAT_ARGB32, 4, 3);
    ASSERT_NE(s, nullptr);
    void *png = nullptr;
    kiv_atom_long n = 0;
    jgraphics_write_image_surface_to_filedata(s, 0, &png, &n);
    jgraphics_surface_destroy(s);
    ASSERT_EQ(project_setcoverimagefromdata(p.x, png, n), 0);
    sysmem_freeptr(png);
    kiv_dictionary *d = project_serialize(p.x, 0);
    ASSERT_TRUE(dictionary_hasentry(d, gensym("coverimage")));
    Project q("Cover", t.id("proj"));
    project_deserialize(q.x, d);
    object_free(d);
    ASSERT_NE(q.x->coverimage, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(q.x->coverimage), 4);
    EXPECT_EQ(jgraphics_image_surface_get_height(q.x->coverimage), 3);
}

} // namespace
