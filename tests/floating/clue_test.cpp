// Hover help texts without a display: the clue file's classes and elements,
// jclue_settext's kind and texts, and the menu bar's command help reading
// the table's class "commands".
#include <gtest/gtest.h>

#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"
#include "kiv_test_tempdir.h"
#include "ui/floating/floating.h"
#include "ui/floating/floating_testing.h"

#include <string>

namespace {

struct Clues : ::testing::Test {
    static void SetUpTestSuite() { kivtest::ensure_kernel(); }

    // Reads a clue file's text and adds it to the table.
    void load(const std::string &json)
    {
        kivtest::TempDir dir("kivclue");
        const std::string file = dir.write("clues.json", json);
        short path = 0;
        char name[512] = {0};
        ASSERT_EQ(path_frompathname(file.c_str(), &path, name), 0);
        kiv_dictionary *d = nullptr;
        ASSERT_EQ(dictionary_read(name, path, &d), 0);
        kiv_floating_test_clue_load(d);
        object_free(d);
    }
};

TEST_F(Clues, ElementsAreFoundByClassAndIdAndOnesWithoutIdAreSkipped)
{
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
    jclue_settext(-1, "Still user", "Kind kept.");
    EXPECT_EQ(kiv_floating_test_clue_texts(headline, text, 64), 1);
    EXPECT_STREQ(text, "Kind kept.");
    jclue_settext(0, nullptr, nullptr);
    EXPECT_EQ(kiv_floating_test_clue_texts(headline, text, 64), 0);
    EXPECT_STREQ(headline, "");

    load(R"({"clues": [{"class": "commands", "elements": [{"id": "cluetest_cmd", "head": "H", "text": "T"}]}]})");
    EXPECT_EQ(kiv_floating_test_clue_lookup("commands", "cluetest_cmd", headline, text, 64), 1);
    EXPECT_STREQ(headline, "H");
    EXPECT_STREQ(text, "T");
}

} // namespace
