// "dumpcolors": two lines per box of the patcher (colour attribute names,
// then their labels), posted or written to a file of the default folder.
#include "box_test_util.h"

#include <kiv/kiv_callforms.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_style.h>

#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

using namespace btest;
namespace fs = std::filesystem;

namespace {

// The box header comes first, so a Swatch pointer is also a pointer to its kiv_jbox.
struct Swatch {
    kiv_jbox box;
    double face[4], rim[4];
};

// Declared ahead because swatch_new allocates from this class, whose definition in turn takes
// swatch_new as its constructor.
kiv_class *swatch_class();

void *swatch_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Swatch *>(object_alloc(swatch_class()));
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    jbox_ready(&x->box);
    return x;
}

void swatch_free(Swatch *x)
{
    jbox_free(&x->box);
}

kiv_class *swatch_class()
{
    // The static initialiser runs once, so repeated calls from SetUp and swatch_new share one
    // registered class.
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_swatch", swatch_new, swatch_free, sizeof(Swatch), 0);
        class_addstyleattr(k);
        // rimcolor is added before facecolor, so the expected "facecolor,rimcolor" shows sorting
        // by name, not the order of registration.
        for (auto [name, label, off] : {std::tuple{"rimcolor", "Rim Color", offsetof(Swatch, rim)},
                                        std::tuple{"facecolor", "Face Color", offsetof(Swatch, face)}}) {
            class_addattr(k, attr_offset_array_new(name, S("float64"), 4, 0, nullptr, nullptr, 0, kiv_uint32(off)));
            class_attr_addattr_parse(k, name, "style", S("symbol"), 0, "rgba");
            class_attr_addattr_parse(k, name, "label", S("symbol"), 0, (std::string("\"") + label + "\"").c_str());
        }
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

struct DumpColors : BoxTest {
    void *swatch = nullptr;
    void SetUp() override
    {
        BoxTest::SetUp();
        swatch_class();
        // The box is made by class name, so swatch_class() has to have registered it first.
        swatch = make_from(p, dictionary_sprintf("@kivclass btest_swatch"));
        newobj(p, "btest_counter");
    }
    void dump(const char *file)
    {
        kiv_atom a;
        atom_setsym(&a, S(file));
        // An empty name sends the message with no arguments, which posts the lines; "colours.txt"
        // goes along as one symbol and names the file.
        object_method_typed(swatch, S("dumpcolors"), file[0] ? 1 : 0, &a, nullptr);
    }
};

TEST_F(DumpColors, TwoLinesPerBoxPosted)
{
    ASSERT_TRUE(swatch);
    kivtest::ConsoleMark mark;
    dump("");
    const std::vector<std::string> lines = mark.lines();
    // Fatal on a mismatch, since lines[0] to lines[3] are read next.
    ASSERT_EQ(lines.size(), 4u);
    // in the patcher's order, names then labels, sorted by name
    const std::set<std::pair<std::string, std::string>> boxes{{lines[0], lines[1]}, {lines[2], lines[3]}};
    // Comparing pairs in a set leaves the order of the two boxes open, but each label line must
    // directly follow its own names line.
    const std::set<std::pair<std::string, std::string>> want{
        {"btest_swatch,facecolor,rimcolor", "btest_swatch,Face Color,Rim Color"},
        {"newobj,bgcolor,color,textcolor", "newobj,Background Color,Border Color,Text Color"}};
    EXPECT_EQ(boxes, want);
}

TEST_F(DumpColors, AFileOfTheDefaultFolderOnly)
{
    std::string tmpl = (fs::temp_directory_path() / "kiv-dump-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer.
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    const fs::path root = tmpl, inner = root / "inner";
    // The default folder sits one level below root, so "../escaped.txt" would land in root, where
    // the final count sees it.
    fs::create_directory(inner);
    const short previous = path_getdefault();
    short id = 0;
    char name[KIV_FILENAME_MAX];
    ASSERT_EQ(path_frompotentialpathname((inner / "probe").c_str(), &id, name), 0); // the folder's id
    path_setdefault(id, 0);
    dump("colours.txt");
    for (const char *hostile : {"../escaped.txt", "a/b", ".hidden"}) {
        // A fresh mark for each name keeps an earlier refusal from satisfying this check.
        kivtest::ConsoleMark mark;
        dump(hostile);
        EXPECT_TRUE(mark.has("is not a file name")) << hostile;
    }
    path_setdefault(previous, 0);
    std::ifstream in(inner / "colours.txt");
    std::stringstream text;
    text << in.rdbuf();
    const std::string written = text.str();
    EXPECT_NE(written.find("btest_swatch,facecolor,rimcolor\nbtest_swatch,Face Color,Rim Color\n"), std::string::npos)
        << written;
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 4);
    // The two entries are inner and inner/colours.txt; a file made for a refused name under root
    // would raise the count.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(root), fs::recursive_directory_iterator()), 2);
    fs::remove_all(root);
}

} // namespace
