// Fonts: sizes, styles as the create calls and the setters take them,
// metrics, shortening text with an ellipsis (against measuring every
// beginning anew), the installed families, the fixed-pitch test, the
// defaults and the boxes' font faces.
#include <gtest/gtest.h>

#include <kiv/kiv_jfont.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_symbol.h>

#include "graphics_test_util.h"
#include "kiv_test_env.h"

#include <cstring>
#include <set>
#include <string>

namespace {

// Owns one reference to a font and gives it back when the scope ends, also when an ASSERT leaves
// the test early. Copying is deleted because two copies would destroy the same reference twice.
// The conversion below lets a Font stand wherever a jfont call takes the raw pointer.
struct Font {
    kiv_jfont *f;
    // Takes over the caller's reference, so a font passed in here must not be destroyed
    // separately.
    explicit Font(kiv_jfont *font) : f(font) {}
    Font(const char *family, kiv_int32 slant, kiv_int32 weight, double size) : f(jfont_create(family, slant, weight, size))
    {
    }
    ~Font() { jfont_destroy(f); }
    Font(const Font &) = delete;
    Font &operator=(const Font &) = delete;
    operator kiv_jfont *() const { return f; }
};

struct Fonts : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

// The height is not wanted, so its out pointer is null. The result stays 0 if the call writes no
// width.
double width_of(kiv_jfont *f, const char *text)
{
    double w = 0;
    jfont_text_measure(f, text, &w, nullptr);
    return w;
}

TEST_F(Fonts, SizesReadBackAndStylesFollowTheirRules)
{
    Font f("DejaVu Sans", 0, 0, 12);
    EXPECT_STREQ(jfont_get_family(f)->name, "DejaVu Sans");
    EXPECT_DOUBLE_EQ(jfont_get_font_size(f), 12.0);
    jfont_set_font_size(f, 30);
    EXPECT_DOUBLE_EQ(jfont_get_font_size(f), 30.0);
    EXPECT_EQ(jfont_get_weight(f), 0);
    EXPECT_EQ(jfont_get_slant(f), 0);

    // the create calls take any nonzero value as on
    Font both("DejaVu Sans", 2, 5, 10);
    // Slant 2 and weight 5 both read back as 1.
    EXPECT_EQ(jfont_get_slant(both), 1);
    EXPECT_EQ(jfont_get_weight(both), 1);
    EXPECT_DOUBLE_EQ(jfont_get_font_size(both), 10.0);
    // the setters need exactly 1
    jfont_set_weight(both, 2);
    // 2 is nonzero, yet it turns the bold of the create call off; the slant is left alone.
    EXPECT_EQ(jfont_get_weight(both), 0);
    EXPECT_EQ(jfont_get_slant(both), 1);
    // Slant is on before the -1 below, so the 0 read afterwards comes from that call.
    jfont_set_slant(both, 1);
    EXPECT_EQ(jfont_get_slant(both), 1);
    jfont_set_slant(both, -1);
    EXPECT_EQ(jfont_get_slant(both), 0);
    jfont_set_weight(both, 1);
    EXPECT_EQ(jfont_get_weight(both), 1);

    // an unknown family is no error
    Font other("No Such Family At All", 1, 0, 12);
    ASSERT_NE(other.f, nullptr);
    EXPECT_EQ(jfont_get_slant(other), 1);
    EXPECT_DOUBLE_EQ(jfont_get_font_size(other), 12.0);
    // A positive width shows that text is still measured with some font under the unknown name.
    EXPECT_GT(width_of(other, "abc"), 0);

    // Unlike the weight and slant setters, this one takes any nonzero value as on: 7 reads back as
    // 1.
    jfont_set_underline(f, 7);
    EXPECT_EQ(jfont_get_underline(f), 1);
    // Changing the family must keep the other attributes: the underline just set and the size of
    // 30 from above are read again below.
    jfont_set_family(f, gensym("DejaVu Serif"));
    EXPECT_STREQ(jfont_get_family(f)->name, "DejaVu Serif");
    EXPECT_EQ(jfont_get_underline(f), 1);
    EXPECT_DOUBLE_EQ(jfont_get_font_size(f), 30.0);
}

TEST_F(Fonts, NullFontsAndEquality)
{
    // Even a null font yields a symbol, one with an empty name, so callers can read the name
    // without a check.
    EXPECT_STREQ(jfont_get_family(nullptr)->name, "");
    EXPECT_EQ(jfont_get_font_size(nullptr), 0.0);
    EXPECT_EQ(jfont_get_weight(nullptr), 0);
    EXPECT_EQ(jfont_get_slant(nullptr), 0);
    EXPECT_EQ(jfont_get_underline(nullptr), 0);
    EXPECT_EQ(jfont_get_heighttocharheightratio(nullptr), 1.0);
    jfont_set_font_size(nullptr, 3);
    jfont_destroy(nullptr);
    // The -1 values are markers: still finding them after the call shows that a null font leaves
    // both outputs unwritten.
    double w = -1, h = -1;
    jfont_get_em_dimensions(nullptr, &w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_EQ(h, -1);

    // a and b are created separately with the same attributes, so their equality is by value and
    // not by pointer; c differs from them in weight alone.
    Font a("DejaVu Sans", 0, 0, 12), b("DejaVu Sans", 0, 0, 12), c("DejaVu Sans", 0, 1, 12);
    EXPECT_EQ(jfont_isequalto(a, nullptr), 0);
    EXPECT_EQ(jfont_isequalto(nullptr, a), 0);
    EXPECT_EQ(jfont_isequalto(a, a), 1);
    EXPECT_EQ(jfont_isequalto(a, b), 1);
    EXPECT_EQ(jfont_isequalto(a, c), 0);

    // a reference keeps the font through one destroy
    EXPECT_EQ(jfont_reference(a.f), a.f);
    // Gives back the extra reference taken above. The one from the create call remains for the
    // destructor of a, so exactly one destroy belongs here.
    jfont_destroy(a.f);
    EXPECT_DOUBLE_EQ(jfont_get_font_size(a), 12.0);
}

TEST_F(Fonts, Metrics)
{
    Font f("DejaVu Sans", 0, 0, 12);
    kiv_jfont_extents_info e{};
    jfont_extents(f, &e);
    EXPECT_GT(e.ascent, 0);
    EXPECT_GT(e.descent, 0);
    EXPECT_DOUBLE_EQ(e.ascent + e.descent, e.height);
    EXPECT_EQ(e.max_x_advance, 0.0);
    EXPECT_EQ(e.max_y_advance, 0.0);
    // the size is the point height: height times the height-to-points factor
    EXPECT_NEAR(e.height / jfont_get_heighttocharheightratio(f), 12.0, 1e-4);

    // With a null text the width keeps its marker of -1, while the height of the font is still
    // written.
    double w = -1, h = -1;
    jfont_text_measure(f, nullptr, &w, &h);
    EXPECT_EQ(w, -1);
    EXPECT_DOUBLE_EQ(h, e.height);
    jfont_text_measure(f, "ab", &w, nullptr);
    // Kerning can make the pair narrower or wider than its two letters measured apart, hence the
    // half-unit tolerance.
    EXPECT_NEAR(w, width_of(f, "a") + width_of(f, "b"), 0.5);
    // w still holds the width of "ab", so the 0 must have been written: an empty text is measured,
    // a null one is not.
    jfont_text_measure(f, "", &w, nullptr);
    EXPECT_EQ(w, 0);
    double mw = 0, mh = 0;
    jfont_get_em_dimensions(f, &mw, &mh);
    EXPECT_DOUBLE_EQ(mh, e.height);
    EXPECT_NEAR(mw, width_of(f, "M"), 1e-3);

    double ww = 0, wh = 0;
    kiv_int32 lines = 0;
    jfont_text_measuretext_wrapped(f, "one two three four five six seven", 60, 0, &ww, &wh, &lines);
    EXPECT_GT(lines, 2);
    EXPECT_LE(ww, 60);
    EXPECT_NEAR(wh, lines * e.height, 1.0);
}

// The ellipsis: what stays for each case, and the same answers as measuring
// every beginning anew.
TEST_F(Fonts, EllipsisTable)
{
    Font f("DejaVu Sans", 0, 0, 12);
    const char *text = "The quick brown fox jumps";
    // Measured instead of written as numbers, so the cases below fit the font's real widths.
    const double full = width_of(f, text), dots = width_of(f, "\xE2\x80\xA6");
    // The label is more than a trace message: the loop compares it to choose what to expect, so a
    // renamed case needs the same change there.
    struct Case {
        const char *what;
        double width;
        int size;
    } cases[] = {
        {"fits", full + 1, 64},
        {"half the width", full / 2, 64},
        {"narrower than the ellipsis", dots / 2, 64},
        {"exactly the ellipsis", dots, 64},
        {"a 4-byte buffer", full / 2, 4},
        {"a 1-byte buffer", full / 2, 1},
        {"size 0", full / 2, 0},
        {"size below 0", full / 2, -5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        char buf[80];
        // Known filler behind the text makes a stray write visible. The text takes 26 bytes with
        // its NUL, well inside the 80.
        std::memset(buf, 'Z', sizeof buf);
        std::strcpy(buf, text);
        jfont_ellipsifytext(f, buf, c.size, c.width);
        const std::string got(buf, strnlen(buf, sizeof buf));
        // In these cases the text stays whole: it fits already, not even the ellipsis would fit,
        // or the size leaves no byte to write.
        if (std::string(c.what) == "fits" || std::string(c.what) == "narrower than the ellipsis" ||
            c.size < 1) {
            EXPECT_EQ(got, text);
            continue;
        }
        // One byte has room for the NUL only, so the text becomes empty.
        if (c.size == 1) {
            EXPECT_EQ(got, "");
            continue;
        }
        if (c.size == 4) {
            // the ellipsis alone takes three bytes: at most three bytes of text and a NUL
            EXPECT_LE(got.size(), 3u);
            EXPECT_EQ(buf[got.size()], '\0');
            continue;
        }
        // Left are half the width and exactly the ellipsis. In the second the head is empty and
        // the result is just the three ellipsis bytes.
        ASSERT_GE(got.size(), 3u);
        EXPECT_EQ(got.substr(got.size() - 3), "\xE2\x80\xA6");
        const std::string head = got.substr(0, got.size() - 3);
        EXPECT_EQ(std::string(text).compare(0, head.size(), head), 0);
        EXPECT_LE(width_of(f, head.c_str()) + dots, c.width + 1e-6);
        // one more character would not fit
        const std::string more = std::string(text).substr(0, head.size() + 1);
        // Together with the check above this pins the longest beginning that fits. Adding one byte
        // adds one character because the text is plain ASCII.
        EXPECT_GT(width_of(f, more.c_str()) + dots, c.width);
        // the buffer's byte after the NUL is untouched
        EXPECT_EQ(buf[got.size() + 1], std::strlen(text) > got.size() ? text[got.size() + 1] : 'Z');
    }
}

TEST_F(Fonts, EllipsisMatchesMeasuringEveryBeginning)
{
    // Kerning pairs make a beginning's width differ from the sum of its letters, and the two- and
    // three-byte characters give places where a cut by bytes could split one. With the loops below
    // this makes 3 x 3 x 9 x 7 x 3 = 1701 comparisons.
    const char *corpus[] = {
        "Hello world",
        "AVAVAVAVAV To Ty Wa",
        "kerning pairs: AV, To, LT, Yo, We",
        "\xC3\xA9t\xC3\xA9 \xC3\xA0 Z\xC3\xBCrich, na\xC3\xAFve caf\xC3\xA9",
        "tabs\tand  double  spaces",
        "\xE2\x80\xA6 already \xE2\x80\xA6 dotted",
        "a",
        "",
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut labore",
    };
    for (const char *family : {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono"})
        for (double size : {9.0, 12.0, 17.5}) {
            Font f(family, 0, 0, size);
            for (const char *t : corpus)
                for (double width : {0.0, 5.0, 13.0, 31.0, 57.5, 100.0, 400.0})
                    for (int bufsize : {4, 12, 200}) {
                        // The call shortens its buffer in place, so each side gets its own copy.
                        // The longest text has 99 bytes, so a buffer size of 200 never limits it,
                        // while 4 and 12 do.
                        char ours[256], theirs[256];
                        std::snprintf(ours, sizeof ours, "%s", t);
                        std::snprintf(theirs, sizeof theirs, "%s", t);
                        jfont_ellipsifytext(f, ours, bufsize, width);
                        kiv_graphics_test_ellipsify_descending(f, theirs, bufsize, width);
                        EXPECT_STREQ(ours, theirs) << family << " " << size << " '" << t << "' " << width << " "
                                                   << bufsize;
                    }
        }
}

TEST_F(Fonts, TheFontListAndTheFixedPitchTest)
{
    kiv_int32 count = -1;
    kiv_symbol **list = nullptr;
    ASSERT_EQ(jfont_getfontlist(&count, &list), 0);
    ASSERT_GT(count, 0);
    ASSERT_NE(list, nullptr);
    std::set<std::string> seen;
    // insert reports false for a name already in the set, so a family listed twice fails by name.
    for (kiv_int32 i = 0; i < count; i++)
        EXPECT_TRUE(seen.insert(list[i]->name).second) << "twice: " << list[i]->name;
    EXPECT_EQ(seen.count("DejaVu Sans"), 1u);
    // The array belongs to the caller and is freed with sysmem_freeptr; the symbols it points to
    // are not freed.
    sysmem_freeptr(list);

    EXPECT_EQ(jfont_ismonospaced("DejaVu Sans Mono"), 1);
    EXPECT_EQ(jfont_ismonospaced("DejaVu Sans"), 0);
    EXPECT_EQ(jfont_ismonospaced("DejaVu Serif"), 0);
    const char *mono = jfont_default_monospacedname();
    ASSERT_NE(mono, nullptr);
    // Compares addresses, not letters: a new string from each call would fail.
    EXPECT_EQ(mono, jfont_default_monospacedname()); // worked out once
    EXPECT_EQ(jfont_ismonospaced(mono), 1);

    EXPECT_EQ(jfont_isavailable("DejaVu Sans"), 1);
    EXPECT_EQ(jfont_isavailable("No Such Family At All"), 0);
    EXPECT_EQ(jfont_isavailable(""), 0);
    EXPECT_EQ(jfont_isavailable(nullptr), 0);
    EXPECT_EQ(jfont_isavailable(jfont_default_typefacename()), 1);
}

TEST_F(Fonts, DefaultsAndLegacyNumbers)
{
    // the interface font is not installed: the toolkit substitutes one
    const kiv_int32 h = jfont_default_height(nullptr, 0);
    // Loose bounds, 9 to 19, since the height depends on the substituted font.
    EXPECT_GT(h, 8);
    EXPECT_LT(h, 20);
    EXPECT_GT(jfont_default_height(nullptr, 30), h);
    Font legacy(jfont_create_from_kivfont(1, 14));
    ASSERT_NE(legacy.f, nullptr);
    EXPECT_DOUBLE_EQ(jfont_get_font_size(legacy), 14.0);
    // Which family the number 1 stands for is left open; it only has to have a name.
    EXPECT_STRNE(jfont_get_family(legacy)->name, "");
    EXPECT_EQ(jgraphics_getfontscale(), 1.0);
    EXPECT_EQ(jgraphics_system_canantialiastexttotransparentbg(), 1);
}

TEST_F(Fonts, BoxFontFacesWithoutABox)
{
    // Unlike jfont_get_em_dimensions on a null font, this call does write its outputs: both
    // markers turn to 0.
    kiv_int32 w = -1, s = -1;
    jbox_fontface_to_weight_slant(nullptr, &w, &s);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(jbox_get_font_weight(nullptr), 0);
    EXPECT_EQ(jbox_get_font_slant(nullptr), 0);
    // No box gives no font, so there is nothing to destroy.
    EXPECT_EQ(jbox_createfont(nullptr), nullptr);
}

} // namespace
