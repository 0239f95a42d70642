// The object category box: made only from a dictionary, its categories
// rebuilt by a filter keeping each section's state, opening sections,
// answering for its categories, and a rebuild whose array cannot be made.
#include "lists_test_util.h"

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_console.h"
#include "kiv_test_patcher.h"

#include <string>
#include <tuple>
#include <vector>

using namespace liststest;

namespace {

struct Obc : ::testing::Test {
    void *p = nullptr;
    void *box = nullptr;
    View *view = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // Filters in these tests are written as "category:object,object;category:object", and the
        // test query has to be installed before the first one runs.
        kiv_lists_test_obc_install_query();
        p = kivtest::new_patcher();
        kiv_dictionary *d = dictionary_sprintf("@kivclass obc");
        kiv_dictionary *outer = dictionary_new();
        dictionary_appenddictionary(outer, S("box"), d);
        box = newobject_fromdictionary(p, outer);
        freeobject(outer);
        // A fatal failure in SetUp skips the test body, so no test runs with a null box.
        ASSERT_NE(box, nullptr);
    }
    void TearDown() override
    {
        // The view goes before the patcher, while the box it was shown for still exists. The box
        // itself is not freed here.
        if (view)
            freeobject(view);
        freeobject(p);
    }
    void filter(const char *text) { object_method(box, S("performfilter"), const_cast<char *>(text)); }
    // (name, open, showall, objects) of every category
    std::vector<std::tuple<std::string, int, int, int>> categories()
    {
        std::vector<std::tuple<std::string, int, int, int>> out;
        int open, all, stored;
        // The walk ends at the first index without a name, so no count is needed.
        for (int i = 0; const char *name = kiv_lists_test_obc_category(box, i, &open, &all, &stored); i++)
            out.emplace_back(name, open, all, stored);
        return out;
    }
    std::vector<std::string> names()
    {
        // Starting at -1 makes the loop do nothing if the box never writes a count.
        kiv_atom_long count = -1;
        kiv_symbol **syms = nullptr;
        object_method(box, S("getcategories"), &count, &syms);
        std::vector<std::string> out;
        for (kiv_atom_long i = 0; i < count; i++)
            out.push_back(syms[i]->name);
        // The caller frees the returned array but not the symbols in it. An empty answer may leave
        // the pointer null.
        if (syms)
            sysmem_freeptr(syms);
        return out;
    }
    void show()
    {
        view = make_view();
        // The box answers by handing its component to the view through "setcontainedcomponent",
        // which the assertion then confirms.
        object_method(box, S("newpatcherview"), view);
        ASSERT_NE(view->component, nullptr);
    }
};

using Cat = std::tuple<std::string, int, int, int>;

} // namespace

TEST_F(Obc, OnlyADictionaryMakesTheBox)
{
    EXPECT_EQ(object_new(S("box"), S("obc")), nullptr);
    EXPECT_EQ(object_attr_getsym(box, S("dragrole")), S("object"));
    EXPECT_EQ(object_attr_getsym(box, S("selectedname")), S(""));
    kiv_symbol *name = nullptr;
    object_method(box, S("getname"), &name);
    EXPECT_EQ(name, S(""));
}

TEST_F(Obc, GetcategoriesBeforeAnyFilterReportsNone)
{
    // The -1 shows that the box really wrote the 0.
    kiv_atom_long count = -1;
    kiv_symbol **syms = nullptr;
    object_method(box, S("getcategories"), &count, &syms);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(syms, nullptr);
}

TEST_F(Obc, ASecondFilterKeepsTheStateOfCategoriesInBoth)
{
    // Both rounds use the same box; the empty filter at the end of the first removes its
    // categories, so the second starts with no kept state.
    for (bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "in a view" : "without a view");
        if (shown)
            show();
        filter("math:+,-;lists:zl;midi:notein");
        // The categories come back in alphabetical order, not in the order of the filter text.
        EXPECT_EQ(names(), (std::vector<std::string>{"lists", "math", "midi"}));
        // open math alone: lists and midi close
        object_method(box, S("disclosecategory"), S("math"));
        EXPECT_EQ(categories(), (std::vector<Cat>{{"lists", 0, 1, 1}, {"math", 1, 1, 2}, {"midi", 0, 1, 1}}));
        if (shown) {
            // Three headers plus the two objects of the open math section make 5 rows.
            EXPECT_EQ(kiv_lists_test_obc_rows(box), 5);
        }
        filter("midi:notein,ctlin;audio:adc;math:*");
        // The new audio section starts open, math stays open and midi stays closed although its
        // objects changed.
        EXPECT_EQ(categories(), (std::vector<Cat>{{"audio", 1, 1, 1}, {"math", 1, 1, 1}, {"midi", 0, 1, 2}}));
        // the empty symbol opens every section
        object_method(box, S("disclosecategory"), S(""));
        EXPECT_EQ(categories(), (std::vector<Cat>{{"audio", 1, 1, 1}, {"math", 1, 1, 1}, {"midi", 1, 1, 2}}));
        if (shown) {
            // With every section open there are 3 headers and 1 + 1 + 2 objects, so 7 rows, while
            // "count" reports only the 4 objects.
            EXPECT_EQ(kiv_lists_test_obc_rows(box), 7);
            EXPECT_EQ(kiv_atom_long(object_method(box, S("count"))), 4);
        }
        filter("");
        EXPECT_EQ(names(), std::vector<std::string>{});
    }
}

TEST_F(Obc, AFailedAllocationKeepsThePreviousCategories)
{
    show();
    filter("math:+,-;lists:zl");
    object_method(box, S("disclosecategory"), S("lists"));
    const auto before = categories();
    // Marked after the setup, so that only messages from the failing filter are counted.
    kivtest::ConsoleMark mark;
    // Makes just the next allocation fail, so the later filter can succeed.
    kiv_lists_test_obc_fail_allocations(1);
    filter("audio:adc;midi:notein;video:grab");
    EXPECT_EQ(mark.count("sysmem_newptr: unable to allocate block of size"), 1);
    EXPECT_EQ(categories(), before);
    EXPECT_EQ(names(), (std::vector<std::string>{"lists", "math"}));
    // The view still shows the old list: two headers and the one object of the open lists section.
    EXPECT_EQ(kiv_lists_test_obc_rows(box), 3);
    // the next filter works again and keeps what the failed one kept
    filter("math:+;lists:zl,iter");
    // Lists is still open with its new count of 2 and math still closed, so the failed filter left
    // no trace in the kept state.
    EXPECT_EQ(categories(), (std::vector<Cat>{{"lists", 1, 1, 2}, {"math", 0, 1, 1}}));
}

TEST_F(Obc, TheViewSavesItsSectionsWhenFreed)
{
    show();
    filter("math:+;lists:zl");
    object_method(box, S("disclosecategory"), S("math"));
    // Follows the order of free_contained: delete the component, clear the pointer so TearDown
    // does not delete it again, then tell the box.
    kiv_lists_test_delete_component(view->component);
    view->component = nullptr;
    object_method(box, S("freepatcherview"), view);
    // The row count is -1 when there is no view, which differs from a view with no rows.
    EXPECT_EQ(kiv_lists_test_obc_rows(box), -1);
    // requests without a view still answer
    object_method(box, S("scrolltocategory"), S("math"));
    // Math was open when the view went away; opening lists alone must close it, which shows the
    // box works on its saved sections.
    object_method(box, S("disclosecategory"), S("lists"));
    EXPECT_EQ(categories(), (std::vector<Cat>{{"lists", 1, 1, 1}, {"math", 0, 1, 1}}));
}
