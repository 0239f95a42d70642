// Hover help texts without a display: the clue file's classes and elements,
// jclue_settext's kind and texts, and the menu bar's command help reading
// the table's class "commands".
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"
#include "kiv_test_tempdir.h"
#include "ui/floating/floating.h"
#include "ui/floating/floating_testing.h"

#include <clocale>
#include <string>

namespace {

// Fixture for the tests that read the clue table. The kernel is started once for the whole suite.
// Nothing here takes loaded entries out of the table again, so the tests use ids and class names
// of their own, such as cluetest_box.
struct Clues : ::testing::Test {
    static void SetUpTestSuite() { kivtest::ensure_kernel(); }

    // Reads a clue file's text and adds it to the table.
    void load(const std::string &json)
    {
        kivtest::TempDir dir("kivclue");
        const std::string file = dir.write("clues.json", json);
        short path = 0;
        char name[512] = {0};
        // A failed ASSERT in this helper returns from load alone; the calling test carries on and
        // then fails at its lookups.
        ASSERT_EQ(path_frompathname(file.c_str(), &path, name), 0);
        kiv_dictionary *d = nullptr;
        ASSERT_EQ(dictionary_read(name, path, &d), 0);
        kiv_floating_test_clue_load(d);
        // The dictionary is released before the caller makes any lookup, so the lookups run
        // against what the table holds after loading.
        object_free(d);
    }
};

TEST_F(Clues, ElementsAreFoundByClassAndIdAndOnesWithoutIdAreSkipped)
{
    // One element is complete, one lacks an id and one lacks a head. cluetest_gone is listed
    // twice: the later listing replaces the earlier one whole, so "old" is no longer found, while
    // "new" is.
    load(R"({"clues": [
        {"class": "cluetest_box", "elements": [
            {"id": "inlet", "head": "Inlet", "text": "Takes numbers."},
            {"head": "Nameless", "text": "Has no id."},
            {"id": "nohead", "text": "Only a text."}]},
        {"class": "cluetest_gone", "elements": [{"id": "old", "head": "Old", "text": "Replaced."}]},
        {"class": "cluetest_gone", "elements": [{"id": "new", "head": "New", "text": "The later table."}]}
    ]})");
    struct Case {
        const char *cls, *element;
        bool found;
        const char *headline, *text;
    } cases[] = {
        {"cluetest_box", "inlet", true, "Inlet", "Takes numbers."},
        {"cluetest_box", "nohead", true, "", "Only a text."},
        {"cluetest_box", "Nameless", false, "", ""},
        {"cluetest_box", "", false, "", ""},
        {"cluetest_box", "outlet", false, "", ""},
        {"cluetest_gone", "old", false, "", ""},
        {"cluetest_gone", "new", true, "New", "The later table."},
        {"cluetest_none", "inlet", false, "", ""},
    };
    for (const Case &c : cases) {
        // Fresh empty buffers for each case keep the texts of an earlier hit from satisfying a
        // later one.
        char headline[64] = "", text[64] = "";
        EXPECT_EQ(kiv_floating_test_clue_lookup(c.cls, c.element, headline, text, 64), c.found ? 1 : 0)
            << c.cls << " " << c.element;
        if (c.found) {
            EXPECT_STREQ(headline, c.headline);
            EXPECT_STREQ(text, c.text);
        }
    }
}

TEST_F(Clues, SetTextKeepsTheKindWhenNegative)
{
    char headline[64], text[64];
    jclue_settext(1, "User", "A user clue.");
    EXPECT_EQ(kiv_floating_test_clue_texts(headline, text, 64), 1);
    EXPECT_STREQ(headline, "User");
    // A kind of -1 replaces both texts but leaves the kind at the 1 set before, which the next
    // call still returns.
    jclue_settext(-1, "Still user", "Kind kept.");
    EXPECT_EQ(kiv_floating_test_clue_texts(headline, text, 64), 1);
    EXPECT_STREQ(text, "Kind kept.");
    // Null texts are accepted and read back as empty strings, so nothing of "Still user" remains.
    jclue_settext(0, nullptr, nullptr);
    EXPECT_EQ(kiv_floating_test_clue_texts(headline, text, 64), 0);
    EXPECT_STREQ(headline, "");

    load(R"({"clues": [{"class": "commands", "elements": [{"id": "cluetest_cmd", "head": "H", "text": "T"}]}]})");
    EXPECT_EQ(kiv_floating_test_clue_lookup("commands", "cluetest_cmd", headline, text, 64), 1);
    EXPECT_STREQ(headline, "H");
    EXPECT_STREQ(text, "T");
}

} // namespace

namespace {

kiv_symbol *box_font(void *box)
{
    return box ? object_attr_getsym(box, gensym("fontname")) : nullptr;
}

// A box without an object, like a null box, gives an empty string, so EXPECT_STREQ has a real
// string to compare.
const char *box_class(void *box)
{
    void *o = box ? jbox_get_object(box) : nullptr;
    return o ? object_classname(o)->name : "";
}

TEST(ClueBoxes, AFontNameWithQuotesOrAttributeWordsGivesBothBoxesWithThatName)
{
    kivtest::ensure_kernel();
    // Each odd name would change the meaning of box text if it were put in unescaped: quotes end a
    // string, a backslash escapes the next character, and "; @patching_rect 9 9 9 9" reads like
    // another attribute.
    const char *fonts[] = {"Lato Regular", "Odd \"Quoted\" Font", "A; @patching_rect 9 9 9 9", "back\\slash"};
    for (const char *font : fonts) {
        // a patcher made by code and never shown: no view measures the boxes
        void *p = object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr);
        ASSERT_NE(p, nullptr);
        void *headline = nullptr, *text = nullptr;
        kiv_floating_test_clue_boxes(p, font, &headline, &text);
        ASSERT_NE(headline, nullptr) << font;
        ASSERT_NE(text, nullptr) << font;
        EXPECT_STREQ(box_class(headline), "comment");
        EXPECT_EQ(box_font(headline), gensym(font));
        EXPECT_EQ(box_font(text), gensym(font));
        EXPECT_EQ(object_attr_getlong(headline, gensym("fontface")), 1);
        EXPECT_EQ(object_attr_getlong(text, gensym("fontface")), 0);
        double r[4] = {0, 0, 0, 0};
        object_attr_getdouble_array(headline, gensym("patching_rect"), 4, r);
        // Had the third name been read as an attribute, the rectangle would be 9 9 9 9; x of 0 and
        // height of 18 show that it stayed a name.
        EXPECT_EQ(r[0], 0.0) << "the font name added no attribute: " << font;
        EXPECT_EQ(r[3], 18.0) << font;
        double fs = object_attr_getfloat(text, gensym("fontsize"));
        EXPECT_NEAR(fs, 12.76, 1e-9);
        int count = 0;
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            count++;
        // Exactly the headline and the text box are in the patcher, so no part of a font name made
        // a further object.
        EXPECT_EQ(count, 2);
        object_free(p);
    }
}

TEST(ClueBoxes, NumbersInTheBoxTextIgnoreTheProcessLocale)
{
    kivtest::ensure_kernel();
    // The return value is the locale to put back afterwards, or an empty string if no
    // decimal-comma locale could be set.
    const std::string was = kivtest::use_decimal_comma_locale();
    if (was.empty())
        GTEST_SKIP() << "no decimal-comma locale";
    void *p = jpatcher_new_untitled();
    void *headline = nullptr, *text = nullptr;
    kiv_floating_test_clue_boxes(p, "Lato Regular", &headline, &text);
    ASSERT_NE(text, nullptr);
    // Under this locale printf would write 12.76 as "12,76", so the full value only arrives if the
    // number is written and read with a point.
    EXPECT_NEAR(object_attr_getfloat(text, gensym("fontsize")), 12.76, 1e-9);
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(text, gensym("patching_rect"), 4, r);
    EXPECT_EQ(r[1], 20.0);
    object_free(p);
    // The locale belongs to the whole process; without this, later tests would run with the
    // decimal comma.
    setlocale(LC_NUMERIC, was.c_str());
}

} // namespace
