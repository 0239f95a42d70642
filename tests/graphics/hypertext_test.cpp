// The hypertext component: runs joined by the word-break rule, links hit by
// their own glyphs only, clicks needing press and release on one link, and
// the size it takes in a scrolling holder.
#include <gtest/gtest.h>

#include "graphics/widgets/widgets_testing.h"
#include "kiv_test_env.h"

#include <string>
#include <vector>

namespace {

struct TextRun {
    const char *text;
    const char *target; // null: plain text
};

struct Hypertext {
    kiv_widgets_test_hypertext *h;
    explicit Hypertext(int holder_w = 0, int holder_h = 0, int w = 400)
        : h(kiv_widgets_test_hypertext_new(holder_w, holder_h, w))
    {
    }
    ~Hypertext() { kiv_widgets_test_hypertext_free(h); }
    void append(const std::vector<TextRun> &runs)
    {
        for (const TextRun &r : runs)
            kiv_widgets_test_hypertext_append(h, r.text, r.target);
    }
    std::string text() const
    {
        char out[512];
        kiv_widgets_test_hypertext_text(h, out, sizeof out);
        return out;
    }
    // The middle of a character's glyph.
    bool glyph(int index, double &x, double &y) const { return kiv_widgets_test_hypertext_glyph(h, index, &x, &y); }
    // A point on a character: a blank has no glyph, so halfway between its
    // neighbours' middles.
    void point(int index, double &x, double &y) const
    {
        if (glyph(index, x, y))
            return;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        EXPECT_TRUE(glyph(index - 1, x0, y0) && glyph(index + 1, x1, y1)) << index;
        x = (x0 + x1) / 2;
        y = y0;
    }
    std::string click(int press_at, int release_at, int clear_between = 0)
    {
        double px = 0, py = 0, rx = 0, ry = 0;
        point(press_at, px, py);
        point(release_at, rx, ry);
        char heard[256];
        kiv_widgets_test_hypertext_click(h, px, py, rx, ry, clear_between, heard, sizeof heard);
        return heard;
    }
};

} // namespace

TEST(Hypertext, RunsJoinByTheWordBreakRule)
{
    kivtest::ensure_kernel();
    const struct Case {
        std::vector<TextRun> runs;
        const char *text;
    } cases[] = {
        {{{"Hello", nullptr}, {"world", nullptr}}, "Hello world"},       // letter after letter: one blank
        {{{"Hello", nullptr}, {", world", nullptr}}, "Hello, world"},    // a comma: none
        {{{"   leading", nullptr}, {"x", nullptr}}, "leading x"},        // a first run loses its blanks
        {{{"word", nullptr}, {"  two", nullptr}}, "word  two"},          // its own blanks, no more
        {{{"end.", nullptr}, {"Next", nullptr}}, "end. Next"},
        {{{"a", nullptr}, {"(b", nullptr}}, "a (b"},                     // "(" is not one of the fourteen
        {{{"x ", nullptr}, {"   y", nullptr}}, "x y"},                  // after a blank, leading blanks go
        {{{"say", nullptr}, {"\"q\"", nullptr}, {"!", nullptr}}, "say\"q\"!"},
        {{{"a", nullptr}, {"=b", nullptr}, {"&c", nullptr}, {"/d", nullptr}, {":e", nullptr}}, "a=b&c/d:e"},
        {{{"a", nullptr}, {";b", nullptr}, {"'c", nullptr}, {")d", nullptr}, {"?e", nullptr}}, "a;b'c)d?e"},
        {{{"a", nullptr}, {">b", nullptr}, {"<c", nullptr}}, "a>b<c"},
        {{{"see", nullptr}, {"here", "t"}}, "see here"},                 // links join the same way
        {{{"line\n", nullptr}, {"next", nullptr}}, "line\nnext"},
    };
    for (const Case &c : cases) {
        Hypertext ht;
        ht.append(c.runs);
        EXPECT_EQ(ht.text(), c.text);
    }
}

TEST(Hypertext, LinksAnswerOnTheirOwnGlyphsOnly)
{
    kivtest::ensure_kernel();
    Hypertext ht;
    ht.append({{"see", nullptr}, {"here", "first"}, {"and", nullptr}, {"there", "second"}});
    ASSERT_EQ(ht.text(), "see here and there");
    const struct Case {
        int press, release, clear_between;
        const char *heard;
    } cases[] = {
        {4, 4, 0, "B:first|A:first"},  // on its glyphs: every listener, newest first
        {7, 5, 0, "B:first|A:first"},
        {14, 17, 0, "B:second|A:second"},
        {3, 3, 0, ""},                 // the blank put before the link
        {1, 1, 0, ""},                 // plain text
        {5, 15, 0, ""},                // press on one link, release on another
        {15, 5, 0, ""},
        {5, 10, 0, ""},                // release off the links
        {5, 5, 1, ""},                 // cleared between press and release
    };
    for (const Case &c : cases) {
        Hypertext fresh;
        fresh.append({{"see", nullptr}, {"here", "first"}, {"and", nullptr}, {"there", "second"}});
        EXPECT_EQ(fresh.click(c.press, c.release, c.clear_between), c.heard)
            << c.press << " " << c.release << " " << c.clear_between;
    }
}

TEST(Hypertext, AfterAClearNoLinkAnswers)
{
    kivtest::ensure_kernel();
    Hypertext ht;
    ht.append({{"see", nullptr}, {"here", "first"}});
    double x = 0, y = 0;
    ASSERT_TRUE(ht.glyph(5, x, y));
    kiv_widgets_test_hypertext_clear(ht.h);
    EXPECT_EQ(ht.text(), "");
    char heard[64];
    kiv_widgets_test_hypertext_click(ht.h, x, y, x, y, 0, heard, sizeof heard);
    EXPECT_STREQ(heard, "");
    // plain text in the same place afterwards is no link either
    ht.append({{"seehere", nullptr}});
    kiv_widgets_test_hypertext_click(ht.h, x, y, x, y, 0, heard, sizeof heard);
    EXPECT_STREQ(heard, "");
}

TEST(Hypertext, SizesToItsHolder)
{
    kivtest::ensure_kernel();
    {
        Hypertext ht(200, 300);
        ht.append({{"short", nullptr}});
        int w = 0, h = 0;
        double lw = 0;
        kiv_widgets_test_hypertext_bounds(ht.h, &w, &h, &lw);
        EXPECT_EQ(w, 200);
        EXPECT_GT(h, 10);
        EXPECT_LT(h, 30);
    }
    {
        Hypertext ht(200, 40);
        std::vector<TextRun> many;
        for (int i = 0; i < 40; i++)
            many.push_back({"words", nullptr});
        ht.append(many);
        int w = 0, h = 0;
        double lw = 0;
        kiv_widgets_test_hypertext_bounds(ht.h, &w, &h, &lw);
        const int bar = kiv_widgets_test_hypertext_bar(ht.h);
        ASSERT_GT(bar, 0);
        EXPECT_EQ(w, 200 - bar); // taller than the holder: narrower by the bar
        EXPECT_GT(h, 40);
        EXPECT_LE(lw, 200.0 - bar);
    }
}
