// Text layouts: glyph positions against the toolkit's own arrangement for
// each justification and flag setting, rounding and the first baseline,
// cutting with and without an ellipsis, centring, empty layouts, indexes and
// starts outside the layout, measuring, drawing and outlines.
#include <gtest/gtest.h>

#include <kiv/kiv_jfont.h>

#include "graphics_test_util.h"
#include "kiv_test_env.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace graphicstest;

// At 59 characters, this is long enough to wrap past two lines at width 120 and to overrun 80
// units in one line, and it stays well under the 256 glyphs of the comparison buffer.
const char *const kLong = "The quick brown fox jumps over the lazy dog again and again";

// One font and one layout serve a whole test. Each jtextlayout_set or settext replaces what the
// layout held, so the helpers below describe the latest call, and e turns box tops into baselines.
struct Layouts : ::testing::Test {
    kiv_jfont *font = nullptr;
    kiv_jtextlayout *l = nullptr;
    kiv_jfont_extents_info e{};
    void SetUp() override
    {
        kivtest::ensure_kernel();
        font = jfont_create("DejaVu Sans", 0, 0, 12);
        l = jtextlayout_create();
        jfont_extents(font, &e);
    }
    void TearDown() override
    {
        // The layout goes before the font it was last set with.
        jtextlayout_destroy(l);
        jfont_destroy(font);
    }
    struct Glyph {
        kiv_int32 c;
        double x, baseline, w;
    };
    // Reads the layout back through its public getters. The getters give boxes, not baselines, so
    // the ascent is added to the top of each box: a box at y 10 with an ascent of 11 has its
    // baseline at 21. Indexes below the count must return 0.
    std::vector<Glyph> glyphs()
    {
        std::vector<Glyph> out;
        for (kiv_int32 i = 0; i < jtextlayout_getnumchars(l); i++) {
            kiv_int32 c = 0;
            kiv_rect r{};
            EXPECT_EQ(jtextlayout_getchar(l, i, &c), 0);
            EXPECT_EQ(jtextlayout_getcharbox(l, i, &r), 0);
            out.push_back({c, r.x, r.y + e.ascent, r.width});
        }
        return out;
    }
    kiv_int32 lines()
    {
        // Starting at -1 keeps a count that was never written from passing as a real one. The null
        // width and height are allowed, as outputs are optional.
        kiv_int32 n = -1;
        jtextlayout_measuretext(l, 0, -1, 1, nullptr, nullptr, &n);
        return n;
    }
    // The bounding box of every glyph, whitespace left out.
    kiv_rect ink()
    {
        // The size comes from measuring with the whitespace flag at 0, and the corner from the
        // boxes of the characters other than a space. With no such character the corner stays at
        // 1e9.
        double w = 0, h = 0;
        jtextlayout_measuretext(l, 0, -1, 0, &w, &h, nullptr);
        double left = 1e9, top = 1e9;
        for (kiv_int32 i = 0; i < jtextlayout_getnumchars(l); i++) {
            kiv_rect r{};
            kiv_int32 c = 0;
            jtextlayout_getcharbox(l, i, &r);
            jtextlayout_getchar(l, i, &c);
            if (c != ' ') {
                left = std::min(left, r.x);
                top = std::min(top, r.y);
            }
        }
        return {left, top, w, h};
    }
};

double round_half_up(double v)
{
    // Halves go up, not away from zero: -2.5 gives floor(-2.0 and a little) = -2, where std::round
    // gives -3. The small extra term also lifts a value less than 1.5e-8 below a half.
    return std::floor(v + 0.5 + 1.5e-8);
}

// Every justification and flag setting against the toolkit's arrangement
// given the rounded position, the baseline rule and the justifying pass.
TEST_F(Layouts, GlyphsMatchTheToolkitsArrangement)
{
    // One coordinate rounds down (10.4 to 10) and the other up (20.6 to 21), so truncating or
    // leaving out the rounding shows up on at least one axis.
    const double x = 10.4, y = 20.6, w = 120, h = 80;
    const int justs[] = {1, 2, 4, 1 | 8, 2 | 16, 4 | 32, 1 | 32, 64, 64 | 8};
    for (int just : justs)
        for (int flags : {0, 1, 3}) {
            SCOPED_TRACE(::testing::Message() << "justification " << just << " flags " << flags);
            jtextlayout_set(l, kLong, font, x, y, w, h, just, flags);
            // With any of the bits 16, 32 or 64 the glyphs are first arranged on baseline 0, and
            // the justifying pass then moves them into the box at X, Y. Otherwise the baseline is
            // final from the start, so it carries the rounded y plus ascent.
            const bool vertical = (just & (16 | 32 | 64)) != 0;
            const double X = round_half_up(x), Y = round_half_up(y);
            const double baseline = vertical ? 0 : round_half_up(y + e.ascent);
            // On a single line (flag bit 1 set) every setting but plain 1 needs the extra pass.
            // With flags 0 only the vertical bits do: 2 alone gets no pass there, but does with
            // flags 1.
            const bool justify = flags & 1 ? just > 1 || vertical : vertical;
            kiv_graphics_test_glyph want[256];
            // Flags 0, 1 and 3 select the reference's modes 0, 1 and 2. A last justification of 0
            // asks for no separate pass.
            const int n = kiv_graphics_test_plain_glyphs(font, kLong, flags == 0 ? 0 : flags == 1 ? 1 : 2, X,
                                                         baseline, w, h, just, justify ? just : 0, X, Y, want, 256);
            const std::vector<Glyph> got = glyphs();
            // Stops here on a different count, since the loop below indexes got up to n.
            ASSERT_EQ(int(got.size()), n);
            for (int i = 0; i < n; i++) {
                EXPECT_EQ(got[size_t(i)].c, want[i].c) << i;
                EXPECT_NEAR(got[size_t(i)].x, want[i].x, 1e-4) << i;
                EXPECT_NEAR(got[size_t(i)].baseline, want[i].y, 1e-4) << i;
                EXPECT_NEAR(got[size_t(i)].w, want[i].w, 1e-4) << i;
            }
            if (flags == 0)
                EXPECT_GT(lines(), 2);
            else
                EXPECT_EQ(lines(), 1);
        }
}

TEST_F(Layouts, RoundingAndTheFirstBaseline)
{
    const struct {
        // The values around a half matter most: 10.49999 must stay at 10 in spite of the small
        // term in the rounding, and -2.5 tells half up from half away from zero.
        double x, want;
    } xs[] = {{10.5, 11}, {10.4, 10}, {10.49999, 10}, {-2.5, -2}, {0, 0}};
    for (const auto &c : xs) {
        jtextlayout_set(l, "Ab", font, c.x, 5.3, 200, 50, 1 | 8, 0);
        kiv_rect r{};
        ASSERT_EQ(jtextlayout_getcharbox(l, 0, &r), 0);
        EXPECT_DOUBLE_EQ(r.x, c.want) << c.x;
        // The sum of y and ascent is rounded, not y by itself, so the top of the box may well be
        // fractional while the baseline is whole.
        EXPECT_NEAR(r.y + e.ascent, round_half_up(5.3 + e.ascent), 1e-4);
    }
    // the first glyph at (0, 0): its box starts at round(ascent) - ascent
    jtextlayout_set(l, "Ab", font, 0, 0, 200, 50, 1 | 8, 0);
    kiv_rect r{};
    ASSERT_EQ(jtextlayout_getcharbox(l, 0, &r), 0);
    EXPECT_DOUBLE_EQ(r.x, 0);
    EXPECT_NEAR(r.y, std::round(e.ascent) - e.ascent, 1e-4);
    EXPECT_NEAR(r.height, e.height, 1e-4);
}

TEST_F(Layouts, CuttingAndTheEllipsis)
{
    const double x = 10, w = 80;
    jtextlayout_set(l, kLong, font, x, 0, w, 40, 1, 1);
    std::vector<Glyph> g = glyphs();
    ASSERT_FALSE(g.empty());
    EXPECT_LT(int(g.size()), int(std::string(kLong).size()));
    // cut at the first glyph whose right edge passes X + width + 1
    for (const Glyph &k : g)
        EXPECT_LE(k.x + k.w, x + w + 1 + 1e-4);
    // Guards against cutting too early: less than 20 units may be left unused before x + w = 90.
    EXPECT_GT(g.back().x + g.back().w + 20, x + w); // nearly full

    jtextlayout_set(l, kLong, font, x, 0, w, 40, 1, 3);
    g = glyphs();
    // Both checks below read from the end of the vector, so it has to hold enough glyphs first.
    ASSERT_GE(g.size(), 3u);
    EXPECT_EQ(g.back().c, '.');
    EXPECT_EQ(g[g.size() - 2].c, '.');

    // an ellipsis only for more than three characters keeping at least three glyphs
    double ww = 0;
    // Widths are given as shares of four W's, so the cases hold whatever the font's exact advances
    // are. Half of ww has room for about two W's, too few for dots even with twelve characters;
    // three quarters keeps about three and gets them. "WWW" is too short a text at any width.
    jfont_text_measure(font, "WWWW", &ww, nullptr);
    struct Case {
        const char *text;
        double width;
        bool dots;
    } cases[] = {
        {"WWW", ww / 2, false},      {"WWWW", ww / 2, false}, {"WWWWWWWWWWWW", ww * 0.5, false},
        {"WWWWWWWWWWWW", ww * 0.75, true},
        {"WWWWWWWWWWWW", ww * 2, true}, {"abc", 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        jtextlayout_set(l, c.text, font, 0, 0, c.width, 40, 1, 3);
        g = glyphs();
        // The emptiness check comes first because back() on an empty vector is undefined, and a
        // width of 1 may leave nothing.
        const bool dotted = !g.empty() && g.back().c == '.';
        EXPECT_EQ(dotted, c.dots);
        kiv_graphics_test_glyph want[64];
        // Checks the number of glyphs against the toolkit's ellipsis mode as well, so dots that
        // replace the wrong number of characters are noticed.
        EXPECT_EQ(kiv_graphics_test_plain_glyphs(font, c.text, 2, 0, std::round(e.ascent), c.width, 40, 1, 0, 0, 0,
                                                 want, 64),
                  int(g.size()));
    }
}

TEST_F(Layouts, CentredBothWays)
{
    const kiv_rect box{20, 30, 200, 100};
    jtextlayout_set(l, "Centre me", font, box.x, box.y, box.width, box.height, 4 | 32, 0);
    const kiv_rect r = ink();
    double w = 0, h = 0;
    // Here whitespace counts, since the loop below takes the left edge over all boxes, the space
    // included. Mixing this width with ink()'s corner would compare two different extents.
    jtextlayout_measuretext(l, 0, -1, 1, &w, &h, nullptr);
    double left = 1e9, top = 1e9;
    for (kiv_int32 i = 0; i < jtextlayout_getnumchars(l); i++) {
        kiv_rect c{};
        jtextlayout_getcharbox(l, i, &c);
        left = std::min(left, c.x);
        top = std::min(top, c.y);
    }
    // The middle of the box is (120, 80). One unit of slack allows for positions being rounded to
    // whole units.
    EXPECT_NEAR(left + w / 2, box.x + box.width / 2, 1.0);
    EXPECT_NEAR(top + h / 2, box.y + box.height / 2, 1.0);
    EXPECT_GT(r.width, 0);
}

TEST_F(Layouts, EmptyLayoutsAndIndexesOutside)
{
    // Either dimension at zero is enough to leave no glyphs, even though the other has room.
    for (const auto &wh : {std::pair<double, double>{0, 40}, {100, 0}}) {
        jtextlayout_set(l, "text", font, 0, 0, wh.first, wh.second, 1, 0);
        EXPECT_EQ(jtextlayout_getnumchars(l), 0);
    }
    jtextlayout_set(l, nullptr, font, 0, 0, 100, 40, 1, 0);
    EXPECT_EQ(jtextlayout_getnumchars(l), 0);
    Canvas c(60, 30);
    jtextlayout_draw(l, c.g);
    EXPECT_EQ(c.drawn(), 0);

    jtextlayout_set(l, "abc", font, 0, 0, 100, 40, 1, 0);
    ASSERT_EQ(jtextlayout_getnumchars(l), 3);
    // Marker values show that a failed call leaves its output alone: after all the indexes
    // outside, ch must still be 77 and r.x still 1. Index 3 is the first one past "abc".
    kiv_int32 ch = 77;
    kiv_rect r{1, 2, 3, 4};
    for (kiv_int32 i : {-1, 3, 1000}) {
        EXPECT_EQ(jtextlayout_getchar(l, i, &ch), -1);
        EXPECT_EQ(jtextlayout_getcharbox(l, i, &r), -1);
    }
    EXPECT_EQ(ch, 77);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(jtextlayout_getchar(nullptr, 0, &ch), -1);
    EXPECT_EQ(jtextlayout_getchar(l, 0, nullptr), -1);
    EXPECT_EQ(jtextlayout_getcharbox(l, 0, nullptr), -1);
    EXPECT_EQ(jtextlayout_getchar(l, 2, &ch), 0);
    EXPECT_EQ(ch, 'c');

    // a start outside measures 0 x 0; the line count is the whole layout's
    for (kiv_int32 start : {-1, 3, 50}) {
        // The outputs begin at -1, so the zeros below prove that the call wrote them and did not
        // just return early.
        double w = -1, h = -1;
        kiv_int32 n = -1;
        jtextlayout_measuretext(l, start, -1, 1, &w, &h, &n);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(n, 1);
    }
}

// Text that is not well-formed UTF-8 (a cut sequence at the end is read past
// the text by the toolkit's own reader): each bad sequence is one U+FFFD.
TEST_F(Layouts, MalformedTextBecomesReplacementCharacters)
{
    struct Case {
        const char *text;
        std::vector<kiv_int32> chars;
    };
    // Some literals are split because a hex escape swallows every hex digit after it: "\xFFb"
    // would be a single escape. A cut but valid beginning such as E2 82 counts as one bad
    // sequence, while the overlong form and the surrogate give one replacement for each byte. C3
    // A9 is well formed and decodes to 0xE9.
    const Case cases[] = {
        {"a\xF0", {'a', 0xFFFD}},                    // a four-byte lead, cut by the end
        {"a\xE2\x82", {'a', 0xFFFD}},                // a three-byte sequence, cut
        {"\xFF" "b", {0xFFFD, 'b'}},                 // no lead byte at all
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},              // an overlong form
        {"\xED\xA0\x80" "c", {0xFFFD, 0xFFFD, 0xFFFD, 'c'}}, // a surrogate
        {"d\xC3\xA9", {'d', 0xE9}},                  // well formed: as it is
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.text);
        for (int way = 0; way < 2; way++) {
            // Both ways of filling a layout have to decode the text alike.
            if (way == 0)
                jtextlayout_settext(l, k.text, font);
            else
                jtextlayout_set(l, k.text, font, 0, 0, 200, 40, 1, 0);
            std::vector<kiv_int32> got;
            for (const Glyph &g : glyphs())
                got.push_back(g.c);
            EXPECT_EQ(got, k.chars);
        }
        double w = 0, h = 0;
        // Measuring takes the raw text without a layout, so it has to cope with the same bytes on
        // its own.
        jfont_text_measure(font, k.text, &w, &h);
        EXPECT_GT(w, 0);
    }
}

TEST_F(Layouts, MeasuringRangesAndWhitespace)
{
    // The three trailing spaces make the measure with whitespace wider than the one without.
    jtextlayout_set(l, "ab   ", font, 0, 0, 300, 40, 1, 0);
    double all = 0, ink = 0, first = 0, past = 0, h = 0;
    jtextlayout_measuretext(l, 0, -1, 1, &all, &h, nullptr);
    jtextlayout_measuretext(l, 0, -1, 0, &ink, nullptr, nullptr);
    jtextlayout_measuretext(l, 0, 1, 1, &first, nullptr, nullptr);
    // A count of 100 runs past the end and is cut to what is left, so this measures from 'b' to
    // the last space: the whole less the first character.
    jtextlayout_measuretext(l, 1, 100, 1, &past, nullptr, nullptr);
    EXPECT_GT(all, ink);
    double ab = 0;
    jfont_text_measure(font, "ab", &ab, nullptr);
    EXPECT_NEAR(ink, ab, 0.5);
    EXPECT_LT(first, ink);
    EXPECT_NEAR(past, all - first, 0.5);
    EXPECT_NEAR(h, e.height, 1e-4);

    // settext: one line from x 0 on the baseline 0
    jtextlayout_settext(l, kLong, font);
    kiv_rect r{};
    ASSERT_EQ(jtextlayout_getcharbox(l, 0, &r), 0);
    EXPECT_DOUBLE_EQ(r.x, 0);
    EXPECT_NEAR(r.y, -e.ascent, 1e-4);
    // There is no width to wrap at, so even the long text stays on one line.
    EXPECT_EQ(lines(), 1);
}

TEST_F(Layouts, DrawingAndOutlines)
{
    jtextlayout_set(l, "Kiv", font, 5, 5, 100, 30, 1, 0);
    Canvas a(60, 30), b(60, 30);
    const kiv_jrgba red{1, 0, 0, 1};
    jtextlayout_settextcolor(l, &red);
    // The source is green and the text red, and the point is set by hand, so drawing that changed
    // either without restoring it would be seen below.
    jgraphics_set_source_rgba(a.g, 0, 1, 0, 1);
    jgraphics_move_to(a.g, 3, 4);
    jtextlayout_draw(l, a.g);
    EXPECT_GT(a.drawn(), 20);
    int reds = 0;
    // Counts fully opaque pixels with full red and no green. Green in the text would mean that the
    // source colour was used in place of the layout's own.
    for (kiv_uint32 p : a.pixels())
        reds += (p >> 24) == 0xFF && ((p >> 16) & 0xFF) == 0xFF && (p & 0xFF00) == 0;
    EXPECT_GT(reds, 5);
    // the source and the current point are as they were
    EXPECT_EQ(state_of(a.g).source_colour, 0xFF00FF00u);
    double px = 0, py = 0;
    jgraphics_get_current_point(a.g, &px, &py);
    EXPECT_EQ(px, 3);
    EXPECT_EQ(py, 4);

    // with a background colour the layout draws the same
    kiv_jtextlayout *l2 = jtextlayout_withbgcolor(b.g, &red);
    // Text, place and text colour match the first layout, so equal pixels mean that the red
    // background was not painted.
    jtextlayout_set(l2, "Kiv", font, 5, 5, 100, 30, 1, 0);
    jtextlayout_settextcolor(l2, &red);
    jtextlayout_draw(l2, b.g);
    EXPECT_EQ(a.pixels(), b.pixels());
    jtextlayout_destroy(l2);

    // the outline filled covers the drawn glyphs
    Canvas c(60, 30);
    kiv_jpath *path = jtextlayout_createpath(l);
    ASSERT_NE(path, nullptr);
    jgraphics_append_path(c.g, path);
    jgraphics_set_source_rgba(c.g, 1, 0, 0, 1);
    jgraphics_fill(c.g);
    int differ = 0;
    const auto pa = a.pixels(), pc = c.pixels();
    // Only alpha is compared, as coverage. Filling a path and drawing glyphs may smooth edges
    // differently, so a few pixels may differ by more than 64 of 255.
    for (size_t i = 0; i < pa.size(); i++)
        differ += std::abs(int(pa[i] >> 24) - int(pc[i] >> 24)) > 64;
    EXPECT_LT(differ, 8);
    jgraphics_path_destroy(path);
    // A null layout still yields a path, which the caller has to destroy like any other.
    kiv_jpath *none = jtextlayout_createpath(nullptr);
    ASSERT_NE(none, nullptr);
    jgraphics_path_destroy(none);
    jtextlayout_destroy(nullptr);
}

} // namespace
