// The style menu (rows, numbers, labels, the current row and section) and
// the editing behind it: choosing, importing, renaming and defining styles.
#include "graphics/graphics_testing.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "style_test_util.h"

#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_patcher.h>

#include <string>
#include <vector>

namespace {

using namespace styletest;
using kiv::styles::Table;

// One row of a menu: its text and number, "-" for a separator, ">" before
// a header, "*" after a ticked item.
std::vector<std::string> rows_of(kiv_jpopupmenu *m)
{
    // Room for 64 rows is enough for the small menus here. The loop stops at the buffer's size as
    // well as at the returned count, so a longer menu would give a cut list, not a read past the
    // end.
    std::vector<kiv_graphics_test_popup_item> items(64);
    const int n = kiv_graphics_test_popup_items(m, -1, items.data(), int(items.size()));
    std::vector<std::string> rows;
    for (int i = 0; i < n && i < int(items.size()); i++) {
        const kiv_graphics_test_popup_item &it = items[size_t(i)];
        if (it.separator)
            rows.push_back("-");
        else if (it.header)
            rows.push_back(std::string(">") + it.text);
        else
            rows.push_back(std::to_string(it.id) + " " + it.text + (it.ticked ? "*" : ""));
    }
    return rows;
}

// The names of the styles in p's patcher, in the order style_getlist gives them. The array is the
// caller's to free; the symbols in it are not.
std::vector<std::string> local_names(void *p)
{
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    style_getlist(p, &n, &names);
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < n; i++)
        out.push_back(names[i]->name);
    sysmem_freeptr(names);
    return out;
}

// Owns a menu from style_getmenu and destroys it at the end of the scope, also when an assertion
// leaves the test early. Do not copy one: both copies would destroy the same menu.
struct Menu {
    kiv_jpopupmenu *m;
    ~Menu() { jpopupmenu_destroy(m); }
};

// The example: local A (based on the library's X) and B, library X and Y,
// factory F1 and F2.
struct StyleMenuExample : ::testing::Test {
    World w;
    Shared shared;
    void *box = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // The parent is given by name alone. X exists here only in the library, and A's label
        // still says "based on X".
        define(w.p, "A", "X", {{"bgcolor", kRed}});
        define(w.p, "B", nullptr, {{"bgcolor", kGreen}});
        shared.add(Table::library, "X", nullptr, {{"bgcolor", kBlue}});
        shared.add(Table::library, "Y", nullptr, {{"bgcolor", kYellow}});
        shared.add(Table::factory, "F1", nullptr, {{"bgcolor", kGrey}});
        shared.add(Table::factory, "F2", nullptr, {{"bgcolor", kGrey}});
        box = w.box();
    }
};

TEST_F(StyleMenuExample, RowsNumbersAndTheCurrentStyle)
{
    // The box keeps B for the whole test. The tick, row and section follow the name passed to
    // style_getmenu, which the cases below change without touching the box.
    set_style(box, "B");
    kiv_atom_long row = 0, section = 0;
    Menu m{style_getmenu(box, S("B"), 0, &row, &section)};
    ASSERT_NE(m.m, nullptr);
    // Each section has its own range of numbers: local from 2000, library from 4000, factory from
    // 6000, counting up in name order. Headers and the separator take no number.
    EXPECT_EQ(rows_of(m.m), (std::vector<std::string>{"1 No Style", "-", ">Local Styles:", "2000 A (based on X)",
                                                       "2001 B*", ">Library Styles:", "4000 X", "4001 Y",
                                                       ">Factory Styles:", "6000 F1", "6001 F2"}));
    // Rows count from 0 and include separators and headers: "No Style" is 0, the separator 1, the
    // local header 2, A 3 and B 4. Section 0 is the part before the first header, so the local
    // styles are section 1.
    EXPECT_EQ(row, 4);
    EXPECT_EQ(section, 1);

    // F2 at row 10 comes from three headers, one separator and six items before it. The base is
    // added to the item numbers only: 0x10000 is 65536, so "No Style" becomes 65537 while A stays
    // at row 3.
    struct Case {
        const char *current;
        kiv_atom_long base, row, section;
        const char *first;
    } cases[] = {{"", 0, 0, 0, "1 No Style"},
                 {"F2", 0, 10, 3, "1 No Style"},
                 {"Y", 0, -1, 0, "1 No Style"}, // library styles are never marked
                 {"A", 0x10000, 3, 1, "65537 No Style"}};
    for (const Case &c : cases) {
        Menu other{style_getmenu(box, S(c.current), c.base, &row, &section)};
        EXPECT_EQ(row, c.row) << c.current;
        EXPECT_EQ(section, c.section) << c.current;
        EXPECT_EQ(rows_of(other.m).front(), c.first) << c.current;
    }
    Menu based{style_getmenu(box, S("A"), 0x10000, &row, &section)};
    // 65536 + 2000, the first local style. The tick goes with the whole label, after the parent's
    // name.
    EXPECT_EQ(rows_of(based.m)[3], "67536 A (based on X)*");
    // Without an object there is no menu, but both outputs are still written: they held 3 and 1
    // from the call before.
    EXPECT_EQ(style_getmenu(nullptr, S("B"), 0, &row, &section), nullptr);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(section, 0);
}

TEST_F(StyleMenuExample, ChoicesNameTheirStyles)
{
    // A value that no case expects, so that the null for -1 shows the output was written and not
    // merely left alone.
    kiv_symbol *result = S("unset");
    // Numbers 0 to 1999 mean "No Style" and give the empty symbol, which differs from null. Null
    // stands for a number with nothing behind it, such as 2002 after the two local styles at 2000
    // and 2001. The library's own 4000 and 4001 are left out because choosing them changes the
    // patcher.
    struct Case {
        kiv_atom_long number;
        const char *name; // null: none
    } cases[] = {{-1, nullptr},  {0, ""},       {1, ""},        {1999, ""},     {2000, "A"},
                 {2001, "B"},    {2002, nullptr}, {3999, nullptr}, {4002, nullptr}, {6000, "F1"},
                 {6001, "F2"},   {6002, nullptr}, {100000, nullptr}};
    for (const Case &c : cases) {
        EXPECT_EQ(style_handlemenu(box, c.number, &result), c.name ? S(c.name) : nullptr) << c.number;
        EXPECT_EQ(result, c.name ? S(c.name) : nullptr) << c.number;
    }
    // a library style comes into the patcher, once
    EXPECT_EQ(style_handlemenu(box, 4001, &result), S("Y"));
    // The copy belongs to the patcher. This is needed because a box finds local and factory styles
    // but not the library's.
    kiv_style *y = style_lookup(w.p, S("Y"));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->patcher, w.p);
    // Choosing Y again must return the same object, not a second copy under a name such as "Y-1".
    EXPECT_EQ(style_handlemenu(box, 4001, &result), S("Y"));
    EXPECT_EQ(style_lookup(w.p, S("Y")), y) << "the equal copy is found";
    EXPECT_EQ(local_names(w.p), (std::vector<std::string>{"A", "B", "Y"}));
    set_style(box, "Y");
    EXPECT_EQ(read(box, "bgcolor"), kYellow);
}

TEST_F(StyleMenuExample, ALibraryStyleNamedLikeADifferentLocalOneComesInAsACopy)
{
    // The menu number still means the library's X, since local styles have a range of their own.
    define(w.p, "X", nullptr, {{"bgcolor", kGreen}}); // not the library's X
    kiv_symbol *result = nullptr;
    // The caller must use the name handed back: "X" would give the box the green local style,
    // "X-1" gives the blue one.
    EXPECT_EQ(style_handlemenu(box, 4000, &result), S("X-1"));
    set_style(box, "X-1");
    EXPECT_EQ(read(box, "bgcolor"), kBlue);
    set_style(box, "X");
    EXPECT_EQ(read(box, "bgcolor"), kGreen);

    // no such library style: nothing changes
    kiv_symbol *name = S("Nowhere");
    // The name goes in by address, and must come out as it was when the library has no such style.
    // No empty local style may be left behind either.
    style_import(box, &name);
    EXPECT_EQ(name, S("Nowhere"));
    EXPECT_EQ(style_lookup(w.p, S("Nowhere")), nullptr);
}

TEST_F(StyleMenuExample, ListsChangedWhileTheMenuIsOpen)
{
    Menu m{style_getmenu(box, S(""), 0, nullptr, nullptr)};
    // The test takes the four shared styles out of their tables by hand, so the fixture's own list
    // of them is emptied first.
    shared.entries.clear();
    hashtab_delete(kiv::styles::table(Table::library), S("Y"));
    kiv_symbol *result = S("unset");
    // 4001 was Y when the menu was built. With Y gone the choice gives null in both places, and
    // "unset" is overwritten.
    EXPECT_EQ(style_handlemenu(box, 4001, &result), nullptr);
    EXPECT_EQ(result, nullptr);
    // The tables are shared by the whole process, so the remaining styles must go before the next
    // test.
    hashtab_delete(kiv::styles::table(Table::library), S("X"));
    hashtab_delete(kiv::styles::table(Table::factory), S("F1"));
    hashtab_delete(kiv::styles::table(Table::factory), S("F2"));
}

// Empty sections get no header, but the number ranges do not move: factory items still start at
// 6000. The section output counts only the sections shown, so factory is 1 here and 3 in the full
// example.
TEST(StyleMenu, WithoutLocalOrLibraryStylesOnlyTheFactorySection)
{
    kivtest::ensure_kernel();
    World w;
    Shared shared;
    // Added in reverse, to show that the rows are sorted by name.
    shared.add(Table::factory, "F2", nullptr, {{"bgcolor", kGrey}});
    shared.add(Table::factory, "F1", nullptr, {{"bgcolor", kGrey}});
    void *box = w.box();
    kiv_atom_long row = 7, section = 7;
    Menu m{style_getmenu(box, S("F2"), 0, &row, &section)};
    EXPECT_EQ(rows_of(m.m), (std::vector<std::string>{"1 No Style", "-", ">Factory Styles:", "6000 F1", "6001 F2*"}));
    EXPECT_EQ(row, 4);
    EXPECT_EQ(section, 1);
}

TEST(StyleMenu, LabelsOfLongNames)
{
    kivtest::ensure_kernel();
    World w;
    // The label is 200 + 11 + 90 + 1 = 302 characters, counting " (based on " and the closing
    // bracket.
    const std::string parent(90, 'p'), name(200, 'n');
    define(w.p, parent.c_str(), nullptr, {{"bgcolor", kRed}});
    define(w.p, name.c_str(), parent.c_str(), {{"bgcolor", kGreen}});
    const std::string want = name + " (based on " + parent + ")";
    ASSERT_GT(want.size(), 300u);
    const char *text = nullptr;
    EXPECT_EQ(std::string(style_menulabel(w.p, S(name.c_str()), &text)), want);
    EXPECT_EQ(std::string(text), want);
    // The pointer argument may be null, and a style that is not found is labelled with its bare
    // name. The call reuses the buffer that text points to, so a label needed for longer must be
    // copied first.
    EXPECT_STREQ(style_menulabel(w.p, S("unknown"), nullptr), "unknown");
    EXPECT_EQ(std::string(text), "unknown") << "one buffer, until the next label";
    void *box = w.box();
    Menu m{style_getmenu(box, S(""), 0, nullptr, nullptr)};
    EXPECT_EQ(rows_of(m.m)[3], "2000 " + want); // n before p
}

TEST(StyleMenu, AtMostTwoThousandStylesASection)
{
    kivtest::ensure_kernel();
    World w;
    // The names run from s10000 to s12000. With five digits in each, the order by name is also the
    // order by number, and s12000 is last.
    for (int i = 0; i < 2001; i++)
        define(w.p, ("s" + std::to_string(10000 + i)).c_str(), nullptr, {{"bgcolor", kRed}});
    void *box = w.box();
    kivtest::ConsoleMark mark;
    kiv_atom_long row = 0, section = 0;
    Menu m{style_getmenu(box, S("s12000"), 0, &row, &section)};
    // One line in the console for the whole list, not one for each style left out.
    EXPECT_EQ(mark.count("2001 local styles"), 1);
    std::vector<kiv_graphics_test_popup_item> items(2100);
    const int n = kiv_graphics_test_popup_items(m.m, -1, items.data(), int(items.size()));
    // "No Style", the separator and the local header, then 2000 styles. They fill 2000 to 3999
    // exactly; one more would take 4000, the library's first number.
    EXPECT_EQ(n, 3 + 2000);
    EXPECT_EQ(items[size_t(n - 1)].id, 3999);
    EXPECT_EQ(row, -1) << "the 2001st is not listed";
    kiv_symbol *result = nullptr;
    EXPECT_EQ(style_handlemenu(box, 3999, &result), S("s11999"));
}

TEST(StyleEditing, RenameFollowsBasedOnStyles)
{
    kivtest::ensure_kernel();
    World w;
    define(w.p, "A", nullptr, {{"bgcolor", kRed}});
    define(w.p, "B", nullptr, {{"bgcolor", kGreen}});
    define(w.p, "C", "A", {{"textcolor", kBlue}});
    void *box = w.box();
    set_style(box, "A");
    // B is taken, so A becomes "B-1" and the existing B is left as it is.
    EXPECT_EQ(style_rename(box, S("A"), S("B")), 0);
    EXPECT_EQ(local_names(w.p), (std::vector<std::string>{"B", "B-1", "C"}));
    // The table's key and the style's own name must change together, and with them the parent name
    // in C and the style name in the box.
    EXPECT_EQ(style_lookup(w.p, S("B-1"))->name, S("B-1"));
    EXPECT_EQ(style_lookup(w.p, S("C"))->parentstyle, S("B-1"));
    EXPECT_EQ(object_attr_getsym(box, S("style")), S("B-1"));
    EXPECT_EQ(read(box, "bgcolor"), kRed);

    EXPECT_EQ(style_rename(box, S("Missing"), S("D")), -1);
    EXPECT_EQ(local_names(w.p), (std::vector<std::string>{"B", "B-1", "C"}));
}

TEST(StyleEditing, DefineFromOneBox)
{
    kivtest::ensure_kernel();
    World w;
    define(w.p, "Old", nullptr, {{"bgcolor", kGreen}});
    void *box = w.box();
    set_style(box, "Old");
    set(box, "textcolor", kRed);
    // 0 means the box has a value of its own, which is what the new style is to pick up.
    ASSERT_EQ(object_attr_getinherited(box, S("textcolor")), 0);
    Heard heard(box);
    kiv_style *s = style_define(1, &box, S("New"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(style_lookup(w.p, S("New")), s);
    EXPECT_EQ(s->multi, 0);
    EXPECT_EQ(s->parentstyle, S("Old"));
    EXPECT_EQ(s->patcher, w.p);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // With a null pointer and a count of 0 the call allocates the atoms, and the caller frees
    // them.
    ASSERT_EQ(style_getvalue(s, S("textcolor"), S("textcolor"), S("default"), &ac, &av, nullptr), 0);
    EXPECT_EQ(ac, 4);
    EXPECT_DOUBLE_EQ(atom_getfloat(av), 1.0);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_getsym(box, S("style")), S("New"));
    EXPECT_EQ(object_attr_getinherited(box, S("textcolor")), 1) << "the box follows the style";
    EXPECT_EQ(read(box, "textcolor"), kRed);
    // New has no bgcolor of its own; the read goes from New to its parent Old.
    EXPECT_EQ(read(box, "bgcolor"), kGreen) << "through the old style";
    EXPECT_GE(heard.counts["textcolor"], 1);
    EXPECT_EQ(jpatcher_get_dirty(w.p), 1);

    // redefining keeps the values and the parent
    set(box, "knobcolor", kBlue);
    // The box already uses New by now. Taking the box's current style as the parent, as the first
    // call did, would make New its own parent, so Old has to be kept.
    kiv_style *again = style_define(1, &box, S("New"));
    EXPECT_EQ(style_lookup(w.p, S("New")), again);
    EXPECT_EQ(again->parentstyle, S("Old"));
    EXPECT_EQ(read(box, "textcolor"), kRed);
    EXPECT_EQ(read(box, "knobcolor"), kBlue);
    EXPECT_EQ(object_attr_getinherited(box, S("knobcolor")), 1);

    EXPECT_EQ(style_define(0, &box, S("None")), nullptr);
    EXPECT_EQ(style_define(1, nullptr, S("None")), nullptr);
    EXPECT_EQ(style_lookup(w.p, S("None")), nullptr);
}

TEST(StyleEditing, DefineFromTwoBoxesMakesAMultiClassStyle)
{
    kivtest::ensure_kernel();
    World w;
    void *a = w.box(), *b = w.box(box_class("styletest_otherbox"));
    set(a, "textcolor", kRed);
    set(b, "textcolor", kBlue);
    // The two boxes differ in class, and each sets textcolor itself. The style therefore keeps one
    // entry for each class and is marked multi.
    void *both[] = {a, b};
    kiv_style *s = style_define(2, both, S("Pair"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->multi, 1);
    EXPECT_EQ(s->parentstyle, S(""));
    for (auto [cls, want] : {std::pair{"styletest_box", 1.0}, std::pair{"styletest_otherbox", 0.0}}) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        ASSERT_EQ(style_getvalue(s, S("textcolor"), S("textcolor"), S(cls), &ac, &av, nullptr), 0) << cls;
        EXPECT_DOUBLE_EQ(atom_getfloat(av), want) << cls;
        sysmem_freeptr(av);
    }
    EXPECT_EQ(read(a, "textcolor"), kRed);
    EXPECT_EQ(read(b, "textcolor"), kBlue);
    EXPECT_EQ(object_attr_getinherited(b, S("textcolor")), 1);
}

TEST(StyleEditing, CopyValue)
{
    kivtest::ensure_kernel();
    World w;
    kiv_style *from = define(w.p, "From", nullptr, {{"bgcolor", kRed}});
    kiv_style *to = define(w.p, "To", nullptr, {});
    // 0 means copied, 1 means that the source has nothing to copy.
    EXPECT_EQ(style_copyvalue(from, to, S("bgcolor"), S("styletest_box")), 0);
    EXPECT_EQ(style_copyvalue(from, to, S("textcolor"), S("styletest_box")), 1);
    void *box = w.box();
    set_style(box, "To");
    // The read works only if the copy also marks bgcolor as defined in To; a value that is merely
    // stored is not answered.
    EXPECT_EQ(read(box, "bgcolor"), kRed);
}

} // namespace
