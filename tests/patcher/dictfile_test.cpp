// Dictionary files: a round trip keeps keys, order and values; the file is
// JSON text with CR LF line ends; a byte-order mark is dropped; JSON that is
// not an object reads as 0 and null; a syntax error goes to the debug
// console; a failed write leaves the old file byte for byte. Rectangle,
// point and colour entries, and the "appversion" readers.
#include "patcher_test_util.h"

#include "../files/files_test_util.h"

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace ptest;

namespace {

// Each test gets a folder of its own in two forms: path is the id that the dictionary calls take,
// file() gives the same place as text for slurp(). The id is asked for only after ensure_kernel(),
// and a zero id fails SetUp, so no test body runs without a usable folder.
struct DictFiles : ::testing::Test {
    filestest::TempDir tmp;
    short path = 0;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        path = tmp.id();
        ASSERT_NE(path, 0);
    }
    std::string file(const char *name) const { return tmp.dir() + "/" + name; }
};

// One entry of each kind the round trip compares. The keys are appended out of alphabetical order
// ("zeta" before "alpha"), so a write or read that sorted them would be noticed. The nested
// dictionary goes with the outer one: callers free only what is returned.
kiv_dictionary *sample()
{
    kiv_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("zeta"), 3);
    dictionary_appendfloat(d, S("alpha"), 0.25);
    dictionary_appendsym(d, S("name"), S("two words"));
    dictionary_appendstring(d, S("text"), "a \"quoted\" line");
    kiv_dictionary *sub = dictionary_new();
    dictionary_appendlong(sub, S("inner"), -7);
    dictionary_appenddictionary(d, S("sub"), sub);
    kiv_atom av[3];
    atom_setlong(&av[0], 1);
    atom_setfloat(&av[1], 2.5);
    atom_setsym(&av[2], S("x"));
    dictionary_appendatoms(d, S("list"), 3, av);
    return d;
}

// Copies the key names into strings in dictionary order, so two dictionaries can be compared with
// one vector comparison that also fails on a changed order. n and k start empty, so a call that
// sets neither gives an empty vector.
std::vector<std::string> keys(kiv_dictionary *d)
{
    kiv_atom_long n = 0;
    kiv_symbol **k = nullptr;
    dictionary_getkeys_ordered(d, &n, &k);
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < n; i++)
        out.push_back(k[i]->name);
    // The key array is the caller's to give back, and only after the names are copied out of it.
    if (k)
        dictionary_freekeys(d, n, k);
    return out;
}

} // namespace

TEST_F(DictFiles, WriteThenReadKeepsKeysOrderAndValues)
{
    kiv_dictionary *d = sample();
    ASSERT_EQ(dictionary_write(d, "doc.json", path), 0);
    kiv_dictionary *back = nullptr;
    ASSERT_EQ(dictionary_read("doc.json", path, &back), 0);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(keys(back), keys(d));
    kiv_atom_long n = 0;
    EXPECT_EQ(dictionary_getlong(back, S("zeta"), &n), 0);
    EXPECT_EQ(n, 3);
    double f = 0;
    EXPECT_EQ(dictionary_getfloat(back, S("alpha"), &f), 0);
    // Exact comparison holds because 0.25, like the 2.5 in the list, has an exact binary form that
    // decimal text can carry without rounding.
    EXPECT_EQ(f, 0.25);
    kiv_symbol *s = nullptr;
    EXPECT_EQ(dictionary_getsym(back, S("name"), &s), 0);
    EXPECT_EQ(s, S("two words"));
    // "text" went in as a string and is asked for here as a symbol. The check compares symbol
    // pointers, which works because S() gives one symbol for one text.
    EXPECT_EQ(dictionary_getsym(back, S("text"), &s), 0);
    EXPECT_EQ(s, S("a \"quoted\" line"));
    void *sub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(back, S("sub"), &sub), 0);
    EXPECT_EQ(dictionary_getlong(static_cast<kiv_dictionary *>(sub), S("inner"), &n), 0);
    EXPECT_EQ(n, -7);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(back, S("list"), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getlong(av), 1);
    EXPECT_EQ(atom_getfloat(av + 1), 2.5);
    EXPECT_EQ(atom_getsym(av + 2), S("x"));

    // CR LF everywhere, no bare LF, and the file's type is JSON
    std::string text = slurp(file("doc.json"));
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // Counts each LF whose preceding byte is not CR; a LF at index 0 counts too, and that test
    // comes first so text[-1] is never read. "{\r\n}\n" would give 1: the LF at index 2 follows a
    // CR, the one at index 4 follows "}".
    size_t bare = 0;
    for (size_t i = 0; i < text.size(); i++)
        bare += text[i] == '\n' && (i == 0 || text[i - 1] != '\r');
    EXPECT_EQ(bare, 0u);
    kiv_fileinfo info{};
    ASSERT_EQ(path_extendedfileinfo("doc.json", path, &info, nullptr, 0, 0), 0);
    EXPECT_EQ(info.type, 0x4A534F4Eu);
    freeobject(back);
    freeobject(d);
}

TEST_F(DictFiles, ReadingTakesAnyExtensionAndDropsAByteOrderMark)
{
    tmp.write("plain.txt", "{\"a\": 1}");
    // The three escaped bytes are the UTF-8 byte-order mark. A hex escape runs on as long as hex
    // digits follow, so it matters that "{" comes next and not a letter from a to f.
    tmp.write("bom.kivpat", "\xEF\xBB\xBF{\"a\": 1}");
    for (const char *name : {"plain.txt", "bom.kivpat"}) {
        kiv_dictionary *d = nullptr;
        ASSERT_EQ(dictionary_read(name, path, &d), 0) << name;
        ASSERT_NE(d, nullptr) << name;
        kiv_atom_long a = 0;
        EXPECT_EQ(dictionary_getlong(d, S("a"), &a), 0);
        EXPECT_EQ(a, 1);
        freeobject(d);
    }
}

TEST_F(DictFiles, JsonThatIsNotAnObjectGivesZeroAndNull)
{
    tmp.write("array.json", "[1, 2, 3]");
    kivtest::ConsoleMark mark;
    testing::internal::CaptureStderr();
    // Starts as a non-null value that points nowhere, so finding null afterwards proves that the
    // read stored it. It must not be followed or freed.
    kiv_dictionary *d = reinterpret_cast<kiv_dictionary *>(0x1);
    EXPECT_EQ(dictionary_read("array.json", path, &d), 0);
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(mark.lines().empty());
}

TEST_F(DictFiles, ASyntaxErrorGoesToTheDebugConsoleOnly)
{
    tmp.write("broken.json", "{\"a\": }");
    kivtest::ConsoleMark mark;
    testing::internal::CaptureStderr();
    kiv_dictionary *d = nullptr;
    EXPECT_NE(dictionary_read("broken.json", path, &d), 0);
    // Ends the capture begun above, so it has to come before the checks that use the text and
    // before the later reads, whose output is not captured.
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(d, nullptr);
    // rfind with position 0 can match only at the very start, so this asks whether the message
    // begins with the heading and the file name.
    EXPECT_EQ(err.rfind("dictionary_read error in broken.json:\n", 0), 0u) << err;
    EXPECT_EQ(err.back(), '\n');
    EXPECT_NE(err.find("line="), std::string::npos);
    EXPECT_TRUE(mark.lines().empty());
    // a missing file: its open error, nothing posted
    EXPECT_NE(dictionary_read("missing.json", path, &d), 0);
    EXPECT_EQ(dictionary_read("broken.json", path, nullptr), KIV_ERR_GENERIC);
}

TEST_F(DictFiles, AFailedWriteLeavesTheOldFileByteForByte)
{
    const std::string old = "{\r\n\t\"kept\" : 1\r\n}\r\n";
    tmp.write("keep.json", old);
    // a dictionary that holds itself cannot be written
    kiv_dictionary *loop = dictionary_new();
    // The dictionary becomes its own entry. KIV_DICT_NOFREE matters for the freeobject below: a
    // free that followed this entry would come back to the dictionary already being freed.
    dictionary_appendobject_flags(loop, S("self"), loop, KIV_DICT_NOFREE);
    EXPECT_NE(dictionary_write(loop, "keep.json", path), 0);
    EXPECT_EQ(slurp(file("keep.json")), old);
    freeobject(loop);
    // the file cannot be replaced (a folder holds its place): the error, the folder kept
    tmp.sub("taken.json");
    // A file inside gives the check after the failed write something to read: if the folder had
    // been replaced or emptied, "x" would be gone.
    tmp.write("taken.json/inside", "x");
    kivtest::ConsoleMark mark;
    kiv_dictionary *d = sample();
    EXPECT_NE(dictionary_write(d, "taken.json", path), 0);
    EXPECT_EQ(mark.count("writing taken.json"), 1);
    EXPECT_EQ(slurp(file("taken.json/inside")), "x");
    // no temporary file is left behind
    int entries = 0;
    // The iterator does not go into subfolders, so "inside" is not counted; one leftover temporary
    // file would make the count 3.
    for ([[maybe_unused]] auto &e : std::filesystem::directory_iterator(tmp.dir()))
        entries++;
    EXPECT_EQ(entries, 2); // keep.json and the folder
    freeobject(d);
}

TEST_F(DictFiles, RectanglePointAndColourEntries)
{
    kiv_dictionary *d = dictionary_new();
    kiv_rect r{1, 2, 3, 4};
    ASSERT_EQ(dictionary_appendtrect(d, S("rect"), &r), 0);
    kiv_pt pt{5.5, -6};
    ASSERT_EQ(dictionary_appendtpt(d, S("pt"), &pt), 0);
    kiv_jrgba c{0.1, 0.2, 0.3, 0.4};
    ASSERT_EQ(dictionary_appendjrgba(d, S("color"), &c), 0);
    // Three numbers where a rectangle needs four, for the refusal checked below.
    kiv_atom three[3];
    for (int i = 0; i < 3; i++)
        atom_setfloat(three + i, i);
    dictionary_appendatoms(d, S("short"), 3, three);
    dictionary_appendfloat(d, S("half"), 0.5);

    kiv_rect got{9, 9, 9, 9};
    EXPECT_EQ(dictionary_gettrect(d, S("rect"), &got), 0);
    EXPECT_EQ(got.height, 4);
    // Filled with 9s so that a refused read can be seen to leave the caller's rectangle alone: x
    // is still 9 after the three-number array.
    kiv_rect kept{9, 9, 9, 9};
    EXPECT_EQ(dictionary_gettrect(d, S("short"), &kept), KIV_ERR_GENERIC);
    EXPECT_EQ(kept.x, 9);
    EXPECT_EQ(dictionary_gettrect(d, S("missing"), &kept), KIV_ERR_GENERIC);
    kiv_pt gotpt{};
    EXPECT_EQ(dictionary_gettpt(d, S("pt"), &gotpt), 0);
    EXPECT_EQ(gotpt.x, 5.5);
    // The default has a different number in each channel, so the 7 found later can only be its
    // blue. A lone 0.5 is read as red with green 0 and alpha 1, while a missing key returns an
    // error and still fills out from def.
    kiv_jrgba out{}, def{9, 8, 7, 6};
    EXPECT_EQ(dictionary_getdefjrgba(d, S("half"), &out, &def), 0);
    EXPECT_EQ(out.red, 0.5);
    EXPECT_EQ(out.green, 0);
    EXPECT_EQ(out.alpha, 1);
    EXPECT_NE(dictionary_getdefjrgba(d, S("missing"), &out, &def), 0);
    EXPECT_EQ(out.blue, 7);

    // a rectangle stands in the file as an array of four numbers
    short p = 0;
    filestest::TempDir t2;
    p = t2.id();
    ASSERT_EQ(dictionary_write(d, "r.json", p), 0);
    std::string text = slurp(t2.dir() + "/r.json");
    // Whole-number coordinates are expected with a decimal part, and the spacing inside the
    // brackets is part of the match.
    EXPECT_NE(text.find("\"rect\" : [ 1.0, 2.0, 3.0, 4.0 ]"), std::string::npos) << text;
    freeobject(d);
}

TEST_F(DictFiles, ColoursAsAtoms)
{
    // Only the first atom is set before the count of 1 is passed, so the conversion has to fill in
    // the other channels itself; jrgbatoatoms later writes all four.
    kiv_atom av[4];
    atom_setfloat(&av[0], 0.5);
    kiv_jrgba c{};
    atomstojrgba(1, av, &c);
    EXPECT_EQ(c.red, 0.5);
    EXPECT_EQ(c.blue, 0);
    EXPECT_EQ(c.alpha, 1);
    kiv_jrgba in{0.1, 0.2, 0.3, 0.4};
    jrgbatoatoms(&in, av);
    EXPECT_EQ(av[3].type, KIV_A_FLOAT);
    // No text lies between the two values, so even 0.4, which has no exact binary form, must come
    // back as the same double.
    EXPECT_EQ(av[3].w.f, 0.4);
}

TEST_F(DictFiles, AppversionRecords)
{
    EXPECT_EQ(jpatcher_dictionary_modernui(nullptr), 1); // nothing being loaded
    kiv_dictionary *doc = dictionary_new();
    kiv_dictionary *legacy = jpatcher_legacyappversion();
    EXPECT_EQ(keys(legacy), (std::vector<std::string>{"major", "minor", "revision", "architecture"}));
    kiv_symbol *arch = nullptr;
    dictionary_getsym(legacy, S("architecture"), &arch);
    EXPECT_EQ(arch, S("x86"));
    // From here doc holds the legacy record, which is why only doc and current are freed at the
    // end.
    dictionary_appenddictionary(doc, S("appversion"), legacy);
    EXPECT_EQ(jpatcher_dictionary_modernui(doc), 0); // no "modernui"
    kiv_dictionary *current = dictionary_new();
    ASSERT_EQ(jpatcher_appendappversion(current), 0);
    EXPECT_EQ(jpatcher_dictionary_modernui(current), 1);
    EXPECT_EQ(jpatcher_dictionary_version(), 8); // the program's own major version
    // While doc is the loading document, the version comes from its record (5) and not from the
    // program (8), and a null argument to the modernui reader means doc. The earlier document is
    // put back before doc is freed, or the loading pointer would be left on freed memory and seen
    // by later tests.
    kiv_dictionary *previous = jpatcher_setloadingdocument(doc);
    EXPECT_EQ(jpatcher_dictionary_version(), 5);
    EXPECT_EQ(jpatcher_dictionary_modernui(nullptr), 0);
    jpatcher_setloadingdocument(previous);
    freeobject(doc);
    freeobject(current);
}

TEST_F(DictFiles, PostDictionaryPostsItsJsonText)
{
    kivtest::ConsoleMark mark;
    kiv_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("posted"), 42);
    postdictionary(d);
    EXPECT_EQ(mark.count("\"posted\" : 42"), 1);
    // A null dictionary has only to be survived; the count of posted lines is taken before it.
    postdictionary(nullptr);
    freeobject(d);
}
