// Snapshot dictionaries and files: the built form, the reader's checks and
// type fits, file ids, unique names, file references and their chains,
// writing, un-embedding, deleting, the default folder, the dialogs and the
// fixed limits. The program runs with a home, documents and desktop folder
// of its own, set before anything reads them.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_snapshot.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systime.h>

#include <openssl/evp.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/dialogs_testing.h"
#include "files/file_replace.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "kiv_test_tempdir.h"
#include "params/snapshot.h"

namespace {

// The home of the whole program, with its documents and desktop folders.
struct Home {
    std::string dir;
    Home()
    {
        char tmpl[] = "/tmp/kivsnaphome.XXXXXX";
        // mkdtemp writes the made name back into tmpl, so tmpl is the real folder after success.
        // If it fails, the shared /tmp serves as home.
        dir = mkdtemp(tmpl) ? tmpl : "/tmp";
        setenv("HOME", dir.c_str(), 1);
        // The folder variables are set along with HOME, so settings of the user who runs the tests
        // cannot lead the program out of this home.
        setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir + "/.local/share").c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", (dir + "/Documents").c_str(), 1);
        setenv("XDG_DESKTOP_DIR", (dir + "/Desktop").c_str(), 1);
        for (const char *sub : {"/.config", "/Documents", "/Desktop"})
            mkdir((dir + sub).c_str(), 0700);
    }
    ~Home()
    {
        // "/tmp" has four characters, so the fallback home is never removed. A folder made from
        // the template is always longer than five.
        if (dir.size() > 5)
            std::system(("rm -rf '" + dir + "'").c_str());
    }
    std::string documents() const { return dir + "/Documents"; }
    // Where a snapshot without a usable file reference is written. Neither Kiv nor Snapshots is
    // made here, because making them is the program's task.
    std::string snapshots() const { return dir + "/Documents/Kiv/Snapshots"; }
    std::string desktop() const { return dir + "/Desktop"; }
};
// A global, so its constructor has set the environment before main starts and its destructor
// clears the folder after the tests have run.
const Home g_home;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// The text form lets two dictionaries be compared by content and key order at once. The text is
// copied before its handle is freed, and a failure gives an empty string.
std::string json(kiv_dictionary *d)
{
    kiv_handle h = nullptr;
    if (dictionary_tojson(d, &h) != 0 || !h)
        return {};
    std::string s = h->data;
    sysmem_freehandle(h);
    return s;
}

// A missing file reads as an empty string, the same as an empty file, so a test that compares
// contents before and after has to know the file was there.
std::string bytes(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// True for a folder as well as for a file, since stat succeeds on both.
bool exists(const std::string &file)
{
    struct stat st;
    return stat(file.c_str(), &st) == 0;
}

std::vector<std::string> keys(kiv_dictionary *d)
{
    kiv_atom_long n = 0;
    kiv_symbol **k = nullptr;
    std::vector<std::string> out;
    if (dictionary_getkeys_ordered(d, &n, &k) == 0) {
        // The names are copied out before the key array goes back to the dictionary.
        for (kiv_atom_long i = 0; i < n; i++)
            out.push_back(k[i]->name);
        dictionary_freekeys(d, n, k);
    }
    return out;
}

// The answer still belongs to d and ends with it, so callers do not free it. The pointer starts
// null, and text() accepts a null dictionary, which lets the two be chained on a missing entry.
kiv_dictionary *sub(kiv_dictionary *d, const char *key)
{
    void *o = nullptr;
    dictionary_getdictionary(d, S(key), &o);
    return static_cast<kiv_dictionary *>(o);
}

std::string text(kiv_dictionary *d, const char *key)
{
    const char *t = nullptr;
    if (!d || dictionary_getstring(d, S(key), &t) != 0 || !t)
        return {};
    return t;
}

// Computes the digest apart from the program, so the file ids are checked against another source.
// The 16 bytes become 32 lower case hex digits, and two has room for a pair and its ending zero.
std::string md5hex(const std::string &s)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_Digest(s.data(), s.size(), md, &n, EVP_md5(), nullptr);
    std::string out;
    char two[3];
    for (unsigned int i = 0; i < n; i++) {
        std::snprintf(two, sizeof two, "%02x", md[i]);
        out += two;
    }
    return out;
}

std::string today()
{
    kiv_datetime dt{};
    systime_datetime(&dt);
    char buf[32];
    // Month and day are padded to two digits and nothing stands between the parts: year 2024,
    // month 3, day 5 gives "20240305".
    std::snprintf(buf, sizeof buf, "%d%02d%02d", int(dt.year), int(dt.month), int(dt.day));
    return buf;
}

// A payload whose content only its owner reads.
kiv_dictionary *payload(const char *value)
{
    // The caller owns the result until it appends it to another dictionary, which then frees it.
    kiv_dictionary *p = dictionary_new();
    dictionary_appendsym(p, S("state"), S(value));
    dictionary_appendlong(p, S("count"), 3);
    return p;
}

// A fileref dictionary.
kiv_dictionary *fileref(const std::string &filename, const std::string &folder, kiv_atom_long pos,
                        const std::string &id = "")
{
    kiv_dictionary *r = dictionary_new();
    // The name is a fixed "x" because the tests look at the file name, folder, position and id
    // instead. Once appended, the dictionary belongs to its holder.
    dictionary_appendsym(r, S("name"), S("x"));
    dictionary_appendsym(r, S("filename"), S(filename.c_str()));
    dictionary_appendstring(r, S("filepath"), folder.c_str());
    dictionary_appendlong(r, S("filepos"), pos);
    // Without an id the key is left out altogether instead of being stored empty, which is the
    // case the deletion test needs.
    if (!id.empty())
        dictionary_appendsym(r, S("snapshotfileid"), S(id.c_str()));
    return r;
}

// A stored snapshot dictionary as a writer builds it (the caller frees it).
kiv_dictionary *snapshot(const char *name, const char *value, long embed = 1, kiv_dictionary *ref = nullptr)
{
    // The order is fixed: parts are added first, build puts them into the dictionary, and the
    // clone is taken last. With a null value there is no payload, and so no "snapshot" entry.
    kiv_snapshotwriter *w = snapshotwriter_new(S(name), S("jpatcher"), "patcher", "", embed);
    if (value) {
        kiv_dictionary *p = payload(value);
        snapshotwriter_addpayload(w, p);
        // The writer keeps what it needs, so the local payload is freed at once.
        object_free(p);
    }
    if (ref) {
        // The writer looks for a "fileref" entry inside the dictionary it is given, so the
        // reference needs a holder around it. Freeing the holder frees the reference too.
        kiv_dictionary *holder = dictionary_new();
        dictionary_appenddictionary(holder, S("fileref"), ref);
        snapshotwriter_readfileref(w, holder);
        object_free(holder);
    }
    snapshotwriter_build(w);
    // Cloned because the built dictionary belongs to the writer, which is freed on the next line.
    kiv_dictionary *d = dictionary_clone(snapshotwriter_getdictionary(w));
    object_free(w);
    return d;
}

// Writes a snapshot dictionary as a file by hand.
void write_file(kiv_dictionary *d, const std::string &folder, const char *name)
{
    // The folder's native name goes into a path record, and path_addrecord turns that into the
    // short path id the file calls want.
    kiv_pathrecord rec{};
    std::snprintf(rec.name, sizeof rec.name, "%s", folder.c_str());
    // A fatal check in a helper leaves the helper, not the test that called it.
    ASSERT_EQ(dictionary_write(d, name, path_addrecord(&rec)), 0);
}

class SnapshotFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kernel has to be up before the snapshot file formats are registered. Both calls come
        // before each test, so they must stand being repeated.
        kivtest::ensure_kernel();
        snapshot_fileformats_init();
    }
};

// ---- the dictionary ----

TEST_F(SnapshotFile, ABuiltDictionaryListsItsKeysInTheTablesOrder)
{
    kivtest::TempDir tmp("kivsnap");
    kiv_snapshotwriter *w = snapshotwriter_new(S("Loop"), S("jpatcher"), "patcher", "", 0);
    ASSERT_NE(w, nullptr);
    // A null type and a null subtype are both refused, while an empty subtype is fine, as the
    // writer above shows.
    EXPECT_EQ(snapshotwriter_new(S("Loop"), S("jpatcher"), nullptr, "", 0), nullptr);
    EXPECT_EQ(snapshotwriter_new(S("Loop"), S("jpatcher"), "patcher", nullptr, 0), nullptr);
    // A first build with nothing added gives the eight fixed keys. The same writer is then given a
    // payload, a list and a reference and built again, which must add the last three in their
    // place.
    snapshotwriter_build(w);
    EXPECT_EQ(keys(snapshotwriter_getdictionary(w)),
              (std::vector<std::string>{"filetype", "version", "minorversion", "name", "origin", "type", "subtype",
                                        "embed"}));
    kiv_dictionary *p = payload("a"), *l = dictionary_new();
    snapshotwriter_addpayload(w, p);
    snapshotwriter_addlist(w, l);
    object_free(p);
    object_free(l);
    kiv_dictionary *holder = dictionary_new();
    // The reference goes in with four keys and no id. The fifth key checked below, snapshotfileid,
    // is added by the writer.
    dictionary_appenddictionary(holder, S("fileref"), fileref("Loop.kivsnap", tmp.dir(), -1));
    snapshotwriter_readfileref(w, holder);
    object_free(holder);
    snapshotwriter_build(w);
    kiv_dictionary *d = snapshotwriter_getdictionary(w);
    EXPECT_EQ(keys(d), (std::vector<std::string>{"filetype", "version", "minorversion", "name", "origin", "type",
                                                 "subtype", "embed", "snapshot", "snapshotlist", "fileref"}));
    EXPECT_EQ(keys(sub(d, "fileref")),
              (std::vector<std::string>{"name", "filename", "filepath", "filepos", "snapshotfileid"}));
    EXPECT_EQ(text(d, "filetype"), "OSLSnapshot");
    EXPECT_EQ(text(d, "type"), "patcher");
    object_free(w);
}

TEST_F(SnapshotFile, TheReaderRefusesWhatLacksARequiredEntryOrIsTooNew)
{
    struct Case {
        const char *what;
        const char *drop; // key removed, or null
        kiv_atom_long version;
        bool read;
    } cases[] = {
        {"as built", nullptr, 2, true},     {"an older version", nullptr, 1, true},
        {"version 3", nullptr, 3, false},   {"no name", "name", 2, false},
        {"no type", "type", 2, false},      {"no filetype", "filetype", 2, false},
        {"no version", "version", 2, false}, {"no origin (optional)", "origin", 2, true},
    };
    for (const Case &c : cases) {
        kiv_dictionary *d = snapshot("Loop", "a");
        // Appending under a key that is present replaces its value. The drop comes after it, or
        // the "no version" row would get its version back.
        dictionary_appendlong(d, S("version"), c.version);
        if (c.drop)
            dictionary_deleteentry(d, S(c.drop));
        kiv_snapshotreader *r = snapshotreader_from_dictionary(d);
        EXPECT_EQ(r != nullptr, c.read) << c.what;
        if (r) {
            EXPECT_STREQ(snapshotreader_getname(r)->name, "Loop") << c.what;
            // Of the rows that drop a key, the origin row is the one that is read, so a drop here
            // means a missing origin, answered as an empty symbol and not as null.
            EXPECT_STREQ(snapshotreader_getorigin(r)->name, c.drop ? "" : "jpatcher") << c.what;
            EXPECT_TRUE(snapshotreader_haspayload(r)) << c.what;
            object_free(r);
        }
        object_free(d);
    }
}

TEST_F(SnapshotFile, ListsFitByTheirEntries)
{
    // Builds a reader over a list snapshot with one entry for each given type, and the caller
    // frees it. Junk adds the number 7, an entry that is no dictionary, to show that it does not
    // count against the fit.
    auto list_of = [](std::vector<const char *> types, bool with_junk) {
        kiv_dictionary *list = dictionary_new();
        dictionary_appendlong(list, S("current_snapshot"), 0);
        std::vector<kiv_atom> entries;
        for (const char *t : types) {
            kiv_snapshotwriter *w = snapshotwriter_new(S("e"), S("o"), t, "", 1);
            snapshotwriter_build(w);
            kiv_atom a;
            // Each entry is a clone, since its writer is freed in the same round and the entries
            // have to last until the list is put together.
            atom_setobj(&a, dictionary_clone(snapshotwriter_getdictionary(w)));
            entries.push_back(a);
            object_free(w);
        }
        if (with_junk) {
            kiv_atom a;
            atom_setlong(&a, 7);
            entries.push_back(a);
        }
        // the array owns the entries
        dictionary_appendatoms(list, S("entries"), kiv_atom_long(entries.size()), entries.data());
        kiv_snapshotwriter *w = snapshotwriter_new(S("all"), S("o"), "list", "Undefined", 1);
        snapshotwriter_addlist(w, list);
        object_free(list);
        snapshotwriter_build(w);
        kiv_snapshotreader *r = snapshotreader_from_dictionary(snapshotwriter_getdictionary(w));
        // The writer goes before the reader is used, so the reader must not lean on the writer's
        // dictionary.
        object_free(w);
        return r;
    };
    kiv_symbol *patcher[] = {S("patcher")};
    kiv_symbol *other[] = {S("other")};
    kiv_symbol *list[] = {S("list")};
    kiv_symbol *both[] = {S("other"), S("patcher")};
    // With recurse set, the entries are asked and all of them must be of a type in the array, so
    // an empty list fits anything. Without it the list's own type "list" is compared, so an empty
    // array fits nothing.
    struct Case {
        const char *what;
        std::vector<const char *> entries;
        bool junk;
        kiv_symbol **types;
        kiv_atom_long count;
        kiv_atom_long recurse;
        kiv_int32 fits;
    } cases[] = {
        {"empty entries fit any types", {}, false, other, 1, 1, 1},
        {"empty entries fit even no types", {}, false, nullptr, 0, 1, 1},
        {"patcher entries fit patcher", {"patcher", "patcher"}, true, patcher, 1, 1, 1},
        {"patcher entries fit a list holding patcher", {"patcher"}, false, both, 2, 1, 1},
        {"patcher entries do not fit other", {"patcher"}, false, other, 1, 1, 0},
        {"one entry of another type spoils it", {"patcher", "other"}, false, patcher, 1, 1, 0},
        {"without recursion a list fits list", {"patcher"}, false, list, 1, 0, 1},
        {"without recursion a list does not fit patcher", {"patcher"}, false, patcher, 1, 0, 0},
        {"without recursion no types fit nothing", {}, false, nullptr, 0, 0, 0},
    };
    for (const Case &c : cases) {
        // Position in the row matters less than the pair count and types: "both" holds other and
        // patcher, and a list of patcher entries fits because one match in the array is enough.
        kiv_snapshotreader *r = list_of(c.entries, c.junk);
        ASSERT_NE(r, nullptr) << c.what;
        EXPECT_EQ(snapshotreader_fitstype(r, c.count, c.types, c.recurse), c.fits) << c.what;
        object_free(r);
    }
}

// ---- file ids and names ----

TEST_F(SnapshotFile, AFileIdIsTheMd5OfFullNameOriginAndPosition)
{
    kivtest::TempDir tmp("kivsnap");
    const std::string folder = tmp.sub("ids");
    std::string ids[2];
    const kiv_atom_long positions[2] = {-1, 0};
    for (int i = 0; i < 2; i++) {
        // The same name, origin and folder are used twice and just the position differs, so the
        // ids can differ for no other reason.
        kiv_dictionary *d = snapshot("Loop", "a", 0, fileref("Loop.kivsnap", folder, positions[i]));
        ids[i] = text(sub(d, "fileref"), "snapshotfileid");
        object_free(d);
        EXPECT_EQ(ids[i].size(), 32u);
        EXPECT_EQ(ids[i].find_first_not_of("0123456789abcdef"), std::string::npos) << ids[i];
        // The parts are joined with nothing between them. For position -1 the hashed text is the
        // folder, then "/Loop.kivsnapjpatcher-1".
        EXPECT_EQ(ids[i], md5hex(folder + "/Loop.kivsnap" + "jpatcher" + std::to_string(positions[i])));
    }
    EXPECT_NE(ids[0], ids[1]);
    // an unresolved folder leaves the file name alone in the text
    kiv_dictionary *d = snapshot("Loop", "a", 0, fileref("Loop.kivsnap", "", -1));
    // With an empty folder there is no leading slash either, so the hashed text begins with the
    // file name.
    EXPECT_EQ(text(sub(d, "fileref"), "snapshotfileid"), md5hex("Loop.kivsnapjpatcher-1"));
    EXPECT_EQ(text(sub(d, "fileref"), "filepath"), "");
    object_free(d);
}

TEST_F(SnapshotFile, UniqueNamesTakeTheDateThenACount)
{
    kivtest::TempDir tmp("kivsnap");
    const std::string folder = tmp.sub("unique");
    kiv_snapshotwriter *w = snapshotwriter_new(S("Loop"), S("jpatcher"), "patcher", "", 1);
    kiv_dictionary *holder = dictionary_new();
    // The empty file name makes the writer derive one from its own name, "Loop", and the folder
    // says where to look for names already taken.
    dictionary_appenddictionary(holder, S("fileref"), fileref("", folder, -1));
    snapshotwriter_readfileref(w, holder);
    object_free(holder);
    const std::string expected[] = {"Loop.kivsnap", "Loop_" + today() + ".kivsnap",
                                    "Loop_" + today() + "_1.kivsnap", "Loop_" + today() + "_2.kivsnap"};
    for (const std::string &e : expected) {
        kiv_symbol *name = snapshotwriter_uniquefilename(w);
        EXPECT_EQ(name->name, e);
        // Asking for a name does not reserve it. The file is made here so that the next round
        // finds the name taken and moves on: plain, dated, dated with _1, dated with _2.
        std::ofstream(folder + "/" + name->name) << "{}";
    }
    object_free(w);
}

TEST_F(SnapshotFile, NamesFromDocumentsStayInsideTheFolder)
{
    struct Case {
        const char *name;
        const char *file;
    } cases[] = {
        {"../../x", "____x.kivsnap"}, {"a/b\\c", "a_b_c.kivsnap"}, {".hidden", "_hidden.kivsnap"},
        {"tab\there", "tab_here.kivsnap"}, {"", "_.kivsnap"},
    };
    for (const Case &c : cases) {
        kiv_dictionary *d = snapshot(c.name, "a");
        // There is no reference in these snapshots, so un-embedding picks both the file name and
        // the folder, and the name has to come out harmless as a file name. For "../../x" the six
        // characters before the x come out as four underscores, and an empty name as a single one.
        ASSERT_EQ(snapshot_setembed(d, 1), 0) << c.name;
        const std::string written = text(sub(d, "fileref"), "filename");
        EXPECT_EQ(written, c.file) << c.name;
        EXPECT_TRUE(exists(g_home.snapshots() + "/" + written)) << c.name;
        EXPECT_EQ(text(d, "name"), c.name) << "the dictionary keeps its name";
        EXPECT_EQ(snapshot_deletefile(d), 0) << c.name;
        object_free(d);
    }
    // From the Snapshots folder, "../../x" would have landed in Documents, and one step further up
    // in the home itself.
    EXPECT_FALSE(exists(g_home.dir + "/Documents/x.kivsnap"));
    EXPECT_FALSE(exists(g_home.dir + "/x.kivsnap"));
    // a long name is cut to 200 bytes in its file name
    const std::string long_name(300, 'n');
    kiv_dictionary *d = snapshot(long_name.c_str(), "a");
    ASSERT_EQ(snapshot_setembed(d, 1), 0);
    // The cut applies to the stem: 300 characters become 200, and the extension is added after
    // that, so it is never lost.
    EXPECT_EQ(text(sub(d, "fileref"), "filename"), std::string(200, 'n') + ".kivsnap");
    EXPECT_EQ(snapshot_deletefile(d), 0);
    object_free(d);
}

// ---- references ----

TEST_F(SnapshotFile, AReferenceAnswersTheReferencedFilesPayload)
{
    kivtest::TempDir tmp("kivsnap");
    const std::string folder = tmp.sub("refs");
    // This file holds its payload and no reference, so it ends the lookup.
    kiv_dictionary *full = snapshot("Loop", "from-file");
    write_file(full, folder, "Loop.kivsnap");
    // Taken before full is freed, because sub answers a dictionary that full owns.
    const std::string want = json(sub(full, "snapshot"));
    object_free(full);
    // Gives the payload as text, or an empty string when there is no reader or no payload. What
    // snapshotreader_getpayload hands out is the caller's to free.
    auto payload_of = [&](kiv_dictionary *d) {
        kiv_snapshotreader *r = snapshotreader_from_dictionary(d);
        kiv_dictionary *p = nullptr;
        std::string got;
        if (r && snapshotreader_getpayload(r, &p) == 0) {
            got = json(p);
            object_free(p);
        }
        if (r)
            object_free(r);
        return got;
    };
    // a reference written by hand with a native folder
    kiv_dictionary *d = snapshot("Loop", nullptr, 0, fileref("Loop.kivsnap", folder, -1));
    // Makes sure the payload is not in the dictionary, so the answer below can come from nowhere
    // but the file.
    EXPECT_FALSE(dictionary_hasentry(d, S("snapshot")));
    EXPECT_EQ(payload_of(d), want);
    object_free(d);
    // the writer's own form: "volume:/..."
    d = snapshot("Loop", nullptr, 0, fileref("Loop.kivsnap", folder, -1));
    const std::string volume = text(sub(d, "fileref"), "filepath");
    // The native folder was given to the writer, and what is stored has a volume name in front of
    // ":/". The text is then fed in as a folder of its own, to show that the stored form can be
    // read back.
    EXPECT_NE(volume.find(":/"), std::string::npos) << volume;
    EXPECT_NE(volume[0], '/') << volume;
    kiv_dictionary *again = snapshot("Loop", nullptr, 0, fileref("Loop.kivsnap", volume, -1));
    EXPECT_EQ(payload_of(again), want) << volume;
    object_free(again);
    object_free(d);
    // relative to the default folder
    const short saved = path_getdefault();
    // With the default set to the parent, the folder tmp/refs is stored as just "refs", and the
    // reader has to resolve it against the same default.
    path_setdefault(tmp.id(), 0);
    d = snapshot("Loop", nullptr, 0, fileref("Loop.kivsnap", folder, -1));
    const std::string relative = text(sub(d, "fileref"), "filepath");
    EXPECT_EQ(relative, "refs");
    EXPECT_EQ(payload_of(d), want);
    object_free(d);
    path_setdefault(saved, 0);
}

TEST_F(SnapshotFile, CyclesAndLongChainsAnswerNoPayloadAtOnce)
{
    kivtest::TempDir tmp("kivsnap");
    const std::string folder = tmp.sub("chain");
    // a file that names itself
    kiv_dictionary *self = snapshot("Self", nullptr, 0, fileref("Self.kivsnap", folder, -1));
    write_file(self, folder, "Self.kivsnap");
    // chains of 5 and 20 files, the last holding the payload
    for (int length : {5, 20})
        for (int i = 0; i < length; i++) {
            // File i of a chain names file i + 1: c5_0 leads to c5_1 and so on up to c5_4, which
            // has the payload in place of a reference. The names carry the length, so the two
            // chains stay apart in one folder.
            const std::string next = "c" + std::to_string(length) + "_" + std::to_string(i + 1) + ".kivsnap";
            kiv_dictionary *c = i + 1 < length ? snapshot("C", nullptr, 0, fileref(next, folder, -1))
                                               : snapshot("C", "end");
            write_file(c, folder, ("c" + std::to_string(length) + "_" + std::to_string(i) + ".kivsnap").c_str());
            object_free(c);
        }
    struct Case {
        const char *file;
        bool found;
    } cases[] = {{"Self.kivsnap", false}, {"c5_0.kivsnap", true}, {"c20_0.kivsnap", false}};
    // A chain of five files is followed to its payload, while one of twenty is given up although
    // its payload exists. The depth limit thus lies somewhere between, and the test does not pin
    // it down.
    for (const Case &c : cases) {
        // A fresh mark for each case, so a complaint about an earlier chain is not counted for
        // this one.
        kivtest::ConsoleMark mark;
        kiv_dictionary *d = snapshot("Start", nullptr, 0, fileref(c.file, folder, -1));
        kiv_snapshotreader *r = snapshotreader_from_dictionary(d);
        ASSERT_NE(r, nullptr);
        const auto start = std::chrono::steady_clock::now();
        // Starts null so that the free below is skipped when no payload was given.
        kiv_dictionary *p = nullptr;
        EXPECT_EQ(snapshotreader_getpayload(r, &p) == 0, c.found) << c.file;
        // The time bound catches a lookup that ends in the end but goes round many times first.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.file;
        EXPECT_EQ(mark.has("go round or too deep"), !c.found) << c.file;
        if (p)
            object_free(p);
        object_free(r);
        object_free(d);
    }
    object_free(self);
}

// ---- writing ----

TEST_F(SnapshotFile, WrittenFilesReadBackEqual)
{
    kivtest::TempDir tmp("kivsnap");
    const std::string folder = tmp.sub("write");
    kiv_dictionary *d = snapshot("Loop", "written", 1, fileref("Loop.kivsnap", folder, -1));
    kiv_snapshotwriter *w = snapshotwriter_from_snapshot(d);
    // The writer has to settle its folder and file name before it can write, so this call comes
    // first and its failure would make the next one pointless.
    ASSERT_EQ(snapshotwriter_resolvelocation(w), 0);
    ASSERT_EQ(snapshotwriter_write(w), 0);
    kiv_dictionary *back = nullptr;
    kiv_pathrecord rec{};
    std::snprintf(rec.name, sizeof rec.name, "%s", folder.c_str());
    ASSERT_EQ(dictionary_read("Loop.kivsnap", path_addrecord(&rec), &back), 0);
    ASSERT_NE(back, nullptr);
    // Compared with the writer's dictionary and not with d, because the writer may complete what
    // it was given. The payload alone is then held against d.
    EXPECT_EQ(json(back), json(snapshotwriter_getdictionary(w)));
    EXPECT_EQ(json(sub(back, "snapshot")), json(sub(d, "snapshot")));
    object_free(back);
    object_free(w);
    // the reader of the file sees the same payload
    kiv_snapshotreader *r = snapshotreader_from_file("Loop.kivsnap", path_addrecord(&rec));
    ASSERT_NE(r, nullptr);
    kiv_dictionary *p = nullptr;
    ASSERT_EQ(snapshotreader_getpayload(r, &p), 0);
    EXPECT_EQ(json(p), json(sub(d, "snapshot")));
    object_free(p);
    object_free(r);
    object_free(d);
}

TEST_F(SnapshotFile, UnEmbeddingWritesTheFileThenDropsThePayload)
{
    kiv_dictionary *d = snapshot("Groove", "kept");
    const std::string before = json(sub(d, "snapshot"));
    // The second argument is the action and not the new embed value: 1 writes the file and takes
    // the payload out, 0 reads the file back in, and 2 reads it again while it is embedded. So a
    // call with 1 leaves the embed entry at 0.
    ASSERT_EQ(snapshot_setembed(d, 1), 0);
    EXPECT_FALSE(dictionary_hasentry(d, S("snapshot")));
    kiv_atom_long embed = -1;
    dictionary_getlong(d, S("embed"), &embed);
    EXPECT_EQ(embed, 0);
    const std::string file = text(sub(d, "fileref"), "filename");
    EXPECT_EQ(file, "Groove.kivsnap");
    EXPECT_TRUE(exists(g_home.snapshots() + "/" + file));
    kiv_symbol *name = nullptr;
    short path = 0;
    // The stored reference must be enough to find the file again, with no help from the writer
    // that made it.
    ASSERT_EQ(snapshot_locatefile(d, &name, &path), 0);
    EXPECT_STREQ(name->name, "Groove.kivsnap");
    // embedding reads it back; reloading keeps it
    ASSERT_EQ(snapshot_setembed(d, 0), 0);
    EXPECT_EQ(json(sub(d, "snapshot")), before);
    ASSERT_EQ(snapshot_setembed(d, 2), 0);
    EXPECT_EQ(json(sub(d, "snapshot")), before);
    // un-embedding again writes over its own file
    ASSERT_EQ(snapshot_setembed(d, 1), 0);
    // The file exists already, yet the name gets no date or count, because the reference shows it
    // is this snapshot's own file.
    EXPECT_EQ(text(sub(d, "fileref"), "filename"), "Groove.kivsnap");
    // un-embedding what is not embedded changes nothing more
    const std::string now = json(d);
    ASSERT_EQ(snapshot_setembed(d, 1), 0);
    EXPECT_EQ(json(d), now);
    EXPECT_EQ(snapshot_deletefile(d), 0);
    EXPECT_FALSE(exists(g_home.snapshots() + "/" + file));
    object_free(d);
}

TEST_F(SnapshotFile, AFailedWriteKeepsTheSnapshotEmbedded)
{
    kivtest::TempDir tmp("kivsnap");
    const std::string plain = tmp.write("regular.txt", "not a folder");
    {
        // a folder that cannot be: a path under a regular file
        kivtest::ConsoleMark mark;
        // A regular file stands where the folder's parent should be, so no folder can be made
        // there, whoever runs the test.
        kiv_dictionary *d = snapshot("Loop", "kept", 1, fileref("Loop.kivsnap", plain + "/sub", -1));
        EXPECT_NE(snapshot_setembed(d, 1), 0);
        // The payload and the embed value are both still there after the failure. Dropping the
        // payload before the file is written would lose the only copy.
        EXPECT_TRUE(dictionary_hasentry(d, S("snapshot")));
        kiv_atom_long embed = 0;
        dictionary_getlong(d, S("embed"), &embed);
        EXPECT_EQ(embed, 1);
        EXPECT_TRUE(mark.has("could not write " + plain + "/sub/Loop.kivsnap")) << mark.lines().size();
        EXPECT_EQ(bytes(plain), "not a folder");
        object_free(d);
    }
    {
        // a rename that fails leaves the old file
        const std::string folder = tmp.sub("renamed");
        kiv_dictionary *d = snapshot("Loop", "old", 1, fileref("Loop.kivsnap", folder, -1));
        ASSERT_EQ(snapshot_setembed(d, 1), 0);
        const std::string file = folder + "/Loop.kivsnap";
        const std::string old = bytes(file);
        // Guards the later comparison, since a missing file would read as an empty string too.
        ASSERT_FALSE(old.empty());
        ASSERT_EQ(snapshot_setembed(d, 0), 0);
        // The embedded payload is changed before the failing write, so a file that was replaced
        // after all would no longer equal the old one.
        dictionary_appenddictionary(d, S("snapshot"), payload("new"));
        kivtest::ConsoleMark mark;
        // Armed right before the call, so the earlier writes of this test pass and the coming one
        // fails at the rename step.
        file_replace_test_fail_next(KIV_REPLACE_RENAME);
        EXPECT_NE(snapshot_setembed(d, 1), 0);
        file_replace_test_fail_next(KIV_REPLACE_DONE);
        EXPECT_TRUE(dictionary_hasentry(d, S("snapshot")));
        EXPECT_TRUE(mark.has("could not write " + file));
        EXPECT_EQ(bytes(file), old);
        object_free(d);
    }
}

// ---- deleting ----

TEST_F(SnapshotFile, DeletingTouchesOnlyTheSnapshotsOwnFile)
{
    kivtest::TempDir tmp("kivsnap");
    const std::string folder = tmp.sub("del");
    const std::string notes = tmp.write("del/notes.txt", "my notes\n");
    // two snapshots with files of their own
    kiv_dictionary *a = snapshot("A", "a", 1, fileref("A.kivsnap", folder, -1));
    kiv_dictionary *b = snapshot("B", "b", 1, fileref("B.kivsnap", folder, -1));
    ASSERT_EQ(snapshot_setembed(a, 1), 0);
    ASSERT_EQ(snapshot_setembed(b, 1), 0);
    // The id that belongs to A's file. The cases below attach it to other files, where it must not
    // be accepted.
    const std::string aid = text(sub(a, "fileref"), "snapshotfileid");
    // a list file holding an entry at position 0
    kiv_dictionary *list = snapshot("L", "l", 1, fileref("L.kivsnap", folder, -1));
    ASSERT_EQ(snapshot_setembed(list, 1), 0);
    // Each reference is wrong in one way: a file that is no snapshot, a snapshot with another id,
    // position 0 inside a file instead of the whole file at -1, and a file that is A's own but
    // comes without an id.
    struct Case {
        const char *what;
        kiv_dictionary *ref;
        std::string file;
    } cases[] = {
        {"a text file", fileref("notes.txt", folder, -1, aid), notes},
        {"another snapshot's file", fileref("B.kivsnap", folder, -1, aid), folder + "/B.kivsnap"},
        {"an entry of a list file",
         fileref("L.kivsnap", folder, 0, text(sub(list, "fileref"), "snapshotfileid")), folder + "/L.kivsnap"},
        {"no id", fileref("A.kivsnap", folder, -1), folder + "/A.kivsnap"},
    };
    for (Case &c : cases) {
        const std::string before = bytes(c.file);
        kiv_dictionary *d = snapshot("A", nullptr, 0);
        // Appended straight to the dictionary and not handed to snapshot(), whose writer would add
        // an id to the reference and so spoil the case without one.
        dictionary_appenddictionary(d, S("fileref"), c.ref);
        EXPECT_NE(snapshot_deletefile(d), 0) << c.what;
        EXPECT_EQ(bytes(c.file), before) << c.what;
        object_free(d);
    }
    // un-embedding a pasted snapshot that names the text file writes a file
    // of its own
    kiv_dictionary *pasted = snapshot("Pasted", "p", 1, fileref("notes.txt", folder, -1));
    // The call succeeds, but it moves the snapshot to a new name in the default folder, leaving
    // the text file as it was.
    ASSERT_EQ(snapshot_setembed(pasted, 1), 0);
    EXPECT_EQ(bytes(notes), "my notes\n");
    EXPECT_EQ(text(sub(pasted, "fileref"), "filename"), "Pasted.kivsnap");
    EXPECT_TRUE(exists(g_home.snapshots() + "/Pasted.kivsnap"));
    // and one naming another snapshot's file does not write over it
    const std::string bbefore = bytes(folder + "/B.kivsnap");
    kiv_dictionary *over = snapshot("Over", "o");
    // Again appended by hand, so that A's id stays in a reference to B's file and the mismatch
    // reaches snapshot_setembed.
    dictionary_appenddictionary(over, S("fileref"), fileref("B.kivsnap", folder, -1, aid));
    ASSERT_EQ(snapshot_setembed(over, 1), 0);
    EXPECT_EQ(bytes(folder + "/B.kivsnap"), bbefore);
    EXPECT_EQ(text(sub(over, "fileref"), "filename"), "Over.kivsnap");
    // the snapshots' own files go
    for (kiv_dictionary *d : {a, b, list, pasted, over}) {
        // The wrong references tried above have not spoiled the right ones: each snapshot can
        // still delete its file, and pasted and over delete the new files their references now
        // name.
        EXPECT_EQ(snapshot_deletefile(d), 0);
        object_free(d);
    }
    EXPECT_FALSE(exists(folder + "/A.kivsnap"));
    EXPECT_FALSE(exists(g_home.snapshots() + "/Pasted.kivsnap"));
    EXPECT_EQ(bytes(notes), "my notes\n");
}

// ---- folders, dialogs and limits ----

TEST_F(SnapshotFile, TheDefaultFolderIsMadeElseTheDesktopServes)
{
    // Earlier tests may have made the folder, so it is removed first. The call below then has to
    // create both Kiv and Snapshots.
    std::system(("rm -rf '" + g_home.documents() + "/Kiv'").c_str());
    EXPECT_EQ(std::string(snapshotwriter_defaultfolder()->name), g_home.snapshots());
    struct stat st;
    EXPECT_TRUE(stat(g_home.snapshots().c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    // "Kiv" a regular file: the folder cannot be made
    std::system(("rm -rf '" + g_home.documents() + "/Kiv'").c_str());
    // A regular file named Kiv makes creating Kiv/Snapshots fail without touching any permissions.
    std::ofstream(g_home.documents() + "/Kiv") << "in the way";
    kivtest::ConsoleMark mark;
    EXPECT_EQ(std::string(snapshotwriter_defaultfolder()->name), g_home.desktop());
    EXPECT_TRUE(mark.has("could not create 'Snapshots' folder in the Kiv folder (-1)"));
    // a new snapshot then goes to the desktop
    kiv_dictionary *d = snapshot("Desk", "d");
    ASSERT_EQ(snapshot_setembed(d, 1), 0);
    EXPECT_TRUE(exists(g_home.desktop() + "/Desk.kivsnap"));
    EXPECT_EQ(snapshot_deletefile(d), 0);
    object_free(d);
    // The file in the way is taken out again, so tests that run later can have their default
    // folder.
    std::remove((g_home.documents() + "/Kiv").c_str());
}

TEST_F(SnapshotFile, DialogsAndTheSearchPathFindFiles)
{
    kivtest::TempDir tmp("kivsnap");
    const std::string folder = tmp.sub("found");
    kiv_dictionary *d = snapshot("Beat", "b");
    write_file(d, folder, "Beat.kivsnap");
    object_free(d);
    // the open dialog: cancelled, then answered
    EXPECT_EQ(snapshotreader_from_userpath(S("")), nullptr);
    // Queues the answer of the next open dialog. A null name opens the dialog just as the empty
    // one did above, where no answer was waiting and the call came back null.
    kiv_files_test_dialog_answer("Beat.kivsnap", tmp.id("found"));
    kiv_snapshotreader *r = snapshotreader_from_userpath(nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(snapshotreader_getname(r)->name, "Beat");
    object_free(r);
    // by name along the search path, with and without the extension
    ASSERT_EQ(path_addpath(tmp.id("found"), 0, 0), 0);
    for (const char *name : {"Beat.kivsnap", "Beat"}) {
        r = snapshotreader_from_userpath(S(name));
        ASSERT_NE(r, nullptr) << name;
        object_free(r);
    }
    EXPECT_EQ(snapshotreader_from_userpath(S("Nothing")), nullptr);
    char buf[KIV_FILENAME_MAX];
    short path = 0;
    EXPECT_EQ(snapshotreader_locate("Beat.kivsnap", "", buf, &path), 0);
    EXPECT_EQ(path, tmp.id("found"));
    // The search path belongs to the whole program, so the folder is taken out before its
    // temporary files disappear.
    path_removefromsearchpath(nullptr, tmp.id("found"), 0);
    // the save dialog proposes the default name as a snapshot file
    EXPECT_NE(snapshotreader_locate("", "Groove.kivpat", buf, &path), 0);
    char proposed[KIV_FILENAME_MAX];
    kiv_files_test_saveas_proposed(proposed, sizeof proposed);
    EXPECT_STREQ(proposed, "Groove.kivsnap");
    // The dot at the start of a name does not begin an extension, so nothing is cut off and
    // ".kivsnap" is added to the end.
    snapshotreader_locate(nullptr, ".hidden", buf, &path);
    kiv_files_test_saveas_proposed(proposed, sizeof proposed);
    EXPECT_STREQ(proposed, ".hidden.kivsnap");
}

TEST_F(SnapshotFile, NamesPastTheFixedLimitsAreRefusedNotCut)
{
    const std::string name512(512, 'a');
    char buf[KIV_FILENAME_MAX];
    short path = 0;
    kivtest::ConsoleMark mark;
    EXPECT_EQ(snapshotreader_from_userpath(S(name512.c_str())), nullptr);
    EXPECT_NE(snapshotreader_locate(name512.c_str(), "", buf, &path), 0);
    // Both calls have to complain, one message from each, so a count is used and not a simple
    // search.
    EXPECT_GE(mark.count("file name too long"), 2);
    // a file name of 513 characters
    kiv_dictionary *d = snapshot("Loop", "a");
    // 505 characters and the 8 of ".kivsnap" make 513. The reference is appended by hand, so the
    // name reaches the new writer uncut.
    dictionary_appenddictionary(d, S("fileref"), fileref(std::string(505, 'f') + ".kivsnap", "/tmp", -1));
    kiv_snapshotwriter *w = snapshotwriter_from_snapshot(d);
    EXPECT_NE(snapshotwriter_resolvelocation(w), 0);
    object_free(w);
    object_free(d);
    // a full name past 2047 characters
    std::string deep = "/tmp";
    // Each round adds a slash and 100 letters. Starting from 4 characters, 21 rounds give 2125,
    // past the limit even before the file name is added.
    while (deep.size() < 2100)
        deep += "/" + std::string(100, 'd');
    d = snapshot("Loop", "a");
    dictionary_appenddictionary(d, S("fileref"), fileref("Loop.kivsnap", deep, -1));
    w = snapshotwriter_from_snapshot(d);
    EXPECT_NE(snapshotwriter_resolvelocation(w), 0);
    // Null is passed for both results, because just the refusal is looked at.
    EXPECT_EQ(snapshot_locatefile(d, nullptr, nullptr), -1);
    object_free(w);
    object_free(d);
}

} // namespace
