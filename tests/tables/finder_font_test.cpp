// The object finder's catalogue and the font numbers and font map, reached
// through the application receiver's messages.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_finder.h>
#include <kiv/kiv_font.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "console_lines.h"
#include "kernel/services/finder_internal.h"
#include "kernel/services/fontnum_internal.h"
#include "kiv_test_env.h"

#include <string>
#include <vector>

namespace {

// Messages sent with typedmess to the object bound to the symbol "kiv" change the finder catalogue
// and the font tables, and plain finder, fontinfo and fontmap calls read the result back. Both
// stores last for the whole process, so a test sees what earlier tests put there. That is why the
// first test needs an empty catalogue, and why the font tests probe for earlier additions or count
// from a starting value.
class Receiver : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        kiv_ = gensym("kiv")->thing;
        // A fatal failure in SetUp makes the test framework skip the test body, so no message goes
        // to a null receiver.
        ASSERT_NE(kiv_, nullptr);
    }
    // The list is taken by value because typedmess gets a pointer to atoms it could write to. An
    // empty list sends a count of 0.
    void send(const char *msg, std::vector<kiv_atom> av)
    {
        typedmess(kiv_, gensym(msg), kiv_atom_long(av.size()), av.data());
    }
    static kiv_atom sym(const char *s)
    {
        kiv_atom a;
        a.type = KIV_A_SYM;
        a.w.s = gensym(s);
        return a;
    }
    static kiv_atom num(kiv_atom_long v)
    {
        kiv_atom a;
        a.type = KIV_A_LONG;
        a.w.l = v;
        return a;
    }
    void *kiv_ = nullptr;
};

std::vector<std::string> classes(const char *category)
{
    // Starting at -1 keeps the loop from running if the call leaves the count unwritten.
    kiv_atom_long n = -1;
    kiv_symbol **a = nullptr;
    finder_getclasses(gensym(category), &n, &a);
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < n; i++)
        out.emplace_back(a[i]->name);
    // Only the array belongs to the caller. The names are copied into strings before it goes, and
    // the symbols themselves are not freed.
    sysmem_freeptr(a);
    return out;
}

TEST_F(Receiver, FinderTestWithNothingFiledPostsNothing)
{
    // runs before anything is filed in this process (tests of a suite run in order)
    kiv_atom_long n = -1;
    kiv_symbol **a = nullptr;
    finder_getcategories(&n, &a);
    if (n != 0)
        GTEST_SKIP() << "catalogue already filled";
    console_lines_clear();
    send("findertest", {});
    EXPECT_TRUE(tablestest::posted().empty());
}

TEST_F(Receiver, OblistFilesInCaseFreeOrder)
{
    // The names arrive out of order and "b" comes twice. The five messages for "Math" must give
    // five entries, so duplicates are kept and the third argument "extra" files nothing of its
    // own.
    send("oblist", {sym("Math"), sym("plus")});
    send("oblist", {sym("audio"), sym("osc")});
    send("oblist", {sym("Math"), sym("b")});
    send("oblist", {sym("Math"), sym("A")});
    send("oblist", {sym("Math"), sym("a"), sym("extra")});
    send("oblist", {sym("Math"), sym("b")});
    kiv_atom_long n = 0;
    kiv_symbol **cats = nullptr;
    finder_getcategories(&n, &cats);
    std::vector<std::string> names;
    for (kiv_atom_long i = 0; i < n; i++)
        names.emplace_back(cats[i]->name);
    sysmem_freeptr(cats);
    ASSERT_GE(names.size(), 2u);
    // In byte order "Math" would come first, since 'M' is 77 and 'a' is 97, so this holds only for
    // a case-free sort.
    EXPECT_LT(std::find(names.begin(), names.end(), "audio"), std::find(names.begin(), names.end(), "Math"));
    EXPECT_EQ(classes("Math"), (std::vector<std::string>{"A", "a", "b", "b", "plus"}));
    EXPECT_TRUE(classes("no such category").empty());

    console_lines_clear();
    send("findertest", {});
    const auto lines = tablestest::posted();
    const auto at = std::find(lines.begin(), lines.end(), "cat: Math");
    ASSERT_NE(at, lines.end());
    // The five lines after the category line are its classes, each with one leading space, in the
    // same order as finder_getclasses gives them.
    EXPECT_EQ(std::vector<std::string>(at + 1, at + 6), (std::vector<std::string>{" A", " a", " b", " b", " plus"}));
    finder_addclass("Math", "ignored");
    EXPECT_EQ(classes("Math").size(), 5u);
}

TEST_F(Receiver, FontNumberTable)
{
    // 65535 is the answer for an unknown name. Geneva is stored by the next test, so its absence
    // shows that the count is still the initial one.
    if (fontinfo_getnumber(gensym("geneva")) == 65535) { // nothing added yet in this process
        EXPECT_EQ(fontinfo_numbercount(), 317);
    }
    const struct {
        int16_t number;
        const char *name;
    } rows[] = {{0, "Arial"}, {2, "Times New Roman"}, {4, "Courier New"}, {23, "Symbol"}, {127, "Arial"},
                {142, "@Arial Unicode MS"}, {251, "Modern No. 20"}, {315, "WST_Span"}, {12077, "Arial Black"},
                {400, "Arial"}, {-5, "Arial"}};
    for (const auto &r : rows)
        EXPECT_STREQ(fontinfo_getname(r.number)->name, r.name) << r.number;
    // Lookup by name does not invert the table above: number 0 is named Arial, yet Arial in either
    // case answers 139.
    const struct {
        const char *name;
        uint16_t number;
    } names[] = {{"ARIAL", 139}, {"arial", 139}, {"Times New Roman", 140}, {"courier new", 141},
                 {"Wingdings", 24}, {"Baskerville Old Face", 152}, {"MS Serif", 130}, {"MS Sans Serif", 133},
                 {"Arial Black", 12077}, {"Symbol", 23}, {"no such font", 65535}};
    for (const auto &r : names)
        EXPECT_EQ(fontinfo_getnumber(gensym(r.name)), r.number) << r.name;
    EXPECT_EQ(fontinfo_getsize(12), 12.0);
}

TEST_F(Receiver, FontinfoAndFontmapMessages)
{
    const kiv_atom_long before = fontinfo_numbercount();
    send("fontinfo", {num(500), sym("Geneva")});
    EXPECT_EQ(fontinfo_getnumber(gensym("geneva")), 500);
    EXPECT_STREQ(fontinfo_getname(500)->name, "Geneva");
    EXPECT_EQ(fontinfo_numbercount(), before + 1);
    // a name stored again maps to its newest number, the old number keeps its name
    send("fontinfo", {num(501), sym("GENEVA")});
    EXPECT_EQ(fontinfo_getnumber(gensym("Geneva")), 501);
    EXPECT_STREQ(fontinfo_getname(500)->name, "Geneva");

    // The 9 is neither possible answer, so reading 0 afterwards proves that the call wrote the
    // flag.
    char flag = 9;
    EXPECT_EQ(fontmap_getmapping(gensym("Unmapped Font"), &flag), gensym("Unmapped Font"));
    EXPECT_EQ(flag, 0);
    send("fontmap", {sym("Geneva"), sym("Arial")});
    // The second mapping for the same font replaces the first, so Geneva ends at Verdana.
    send("fontmap", {sym("Geneva"), sym("Verdana")});
    EXPECT_EQ(fontmap_getmapping(gensym("Geneva"), &flag), gensym("Verdana"));
    EXPECT_EQ(flag, 1);
    send("genericfontmap", {sym("Chicago"), sym("Tahoma")});
    EXPECT_EQ(fontmap_getmapping(gensym("Chicago"), nullptr), gensym("Tahoma"));
    // the saved pairs are kept apart and map nothing
    send("savefontmap", {sym("Monaco"), sym("Consolas")});
    send("genericsavefontmap", {sym("Monaco"), sym("Consolas")});
    EXPECT_EQ(fontmap_getmapping(gensym("Monaco"), &flag), gensym("Monaco"));
    EXPECT_EQ(flag, 0);
    send("fontinfomake", {sym("x")});
    send("fontinfomakecode", {sym("x")});
    // Numbers 500 and 501 count separately although their names differ only in case. The two make
    // messages add nothing.
    EXPECT_EQ(fontinfo_numbercount(), before + 2);
}

} // namespace
