// Text on a context: the state's font (select calls keep the size, save and
// restore bring it back), showing text from the current point and moving it
// on, outlines into the path against shown text, and text under a scale.
#include <gtest/gtest.h>

#include <kiv/kiv_jfont.h>

#include "graphics_test_util.h"
#include "kiv_test_env.h"

#include <cstdlib>
#include <initializer_list>

namespace {

using namespace graphicstest;

struct ContextText : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

// The font and an opaque source for text.
void text_setup(std::initializer_list<kiv_jgraphics *> gs, kiv_int32 weight, double size, kiv_jrgba c)
{
    for (kiv_jgraphics *g : gs) {
        jgraphics_select_font_face(g, "DejaVu Sans", 0, weight);
        jgraphics_set_font_size(g, size);
        jgraphics_set_source_rgba(g, c.red, c.green, c.blue, c.alpha);
    }
}

double size_of(kiv_jgraphics *g)
{
    kiv_jfont_extents_info e{};
    jgraphics_font_extents(g, &e);
    return e.height;
}

double width_in(kiv_jgraphics *g, const char *text)
{
    double w = 0, h = 0;
    jgraphics_text_measure(g, text, &w, &h);
    return w;
}

TEST_F(ContextText, SelectKeepsTheSizeAndRestoreBringsItBack)
{
    Canvas c(100, 50);
    jgraphics_select_font_face(c.g, "DejaVu Sans", 0, 0);
    jgraphics_set_font_size(c.g, 12);
    const double h12 = size_of(c.g);
    jgraphics_select_font_face(c.g, "DejaVu Serif", 1, 1);
    kiv_jfont *serif = jfont_create("DejaVu Serif", 1, 1, 12);
    double want = 0, got = 0;
    jfont_text_measure(serif, "size", &want, nullptr);
    got = width_in(c.g, "size");
    EXPECT_NEAR(got, want, 1e-6);
    jfont_destroy(serif);

    jgraphics_save(c.g);
    jgraphics_set_font_size(c.g, 30);
    EXPECT_GT(size_of(c.g), 2 * h12);
    jgraphics_restore(c.g);
    EXPECT_NEAR(width_in(c.g, "size"), want, 1e-6);

    // a font handed over may be destroyed; later changes do not reach the context
    kiv_jfont *f = jfont_create("DejaVu Sans Mono", 0, 0, 20);
    jgraphics_select_jfont(c.g, f);
    double mono = width_in(c.g, "iiii");
    jfont_set_font_size(f, 40);
    jfont_destroy(f);
    EXPECT_DOUBLE_EQ(width_in(c.g, "iiii"), mono);
    EXPECT_DOUBLE_EQ(width_in(c.g, "iiii"), 2 * width_in(c.g, "ii"));

    double ww = 0, wh = 0;
    kiv_int32 lines = 0;
    jgraphics_text_measuretext_wrapped(c.g, "a b c d e f g h", 30, 0, &ww, &wh, &lines);
    EXPECT_GT(lines, 1);
    jgraphics_set_underline(c.g, 1);
}

TEST_F(ContextText, ShowTextContinuesFromTheAdvancedPoint)
{
    Canvas once(200, 60), twice(200, 60);
    text_setup({once.g, twice.g}, 0, 14, {0, 0, 0, 1});
    // on an empty path text starts at (0, 0)
    Canvas origin(60, 30);
    jgraphics_show_text(origin.g, "ab");
    double x = -1, y = -1;
    jgraphics_get_current_point(origin.g, &x, &y);
    EXPECT_NEAR(x, width_in(origin.g, "ab"), 1e-3);
    EXPECT_EQ(y, 0);

    jgraphics_move_to(once.g, 10, 30);
    jgraphics_show_text(once.g, "abcd");
    jgraphics_get_current_point(once.g, &x, &y);
    EXPECT_NEAR(x, 10 + width_in(once.g, "abcd"), 1e-3);
    EXPECT_EQ(y, 30);

    jgraphics_move_to(twice.g, 10, 30);
    jgraphics_show_text(twice.g, "ab");
    jgraphics_get_current_point(twice.g, &x, &y);
    EXPECT_NEAR(x, 10 + width_in(twice.g, "ab"), 1e-3);
    jgraphics_show_text(twice.g, "cd");
    // the two halves land where the whole did (kerning between b and c aside)
    int differ = 0;
    const auto a = once.pixels(), b = twice.pixels();
    for (size_t i = 0; i < a.size(); i++)
        differ += std::abs(int(a[i] >> 24) - int(b[i] >> 24)) > 96;
    EXPECT_GT(once.drawn(), 50);
    EXPECT_LT(differ, 12);

    // a null text moves the point to where it was, drawing nothing
    const int before = twice.drawn();
    jgraphics_get_current_point(twice.g, &x, &y);
    jgraphics_show_text(twice.g, nullptr);
    double x2 = 0, y2 = 0;
    jgraphics_get_current_point(twice.g, &x2, &y2);
    EXPECT_EQ(x2, x);
    EXPECT_EQ(y2, y);
    EXPECT_EQ(twice.drawn(), before);
}

TEST_F(ContextText, TextPathFilledMatchesShownText)
{
    Canvas shown(160, 50), filled(160, 50);
    text_setup({shown.g, filled.g}, 1, 20, {0.2, 0.4, 0.8, 1});
    jgraphics_move_to(shown.g, 8, 35);
    jgraphics_move_to(filled.g, 8, 35);
    jgraphics_show_text(shown.g, "Outline");
    jgraphics_text_path(filled.g, "Outline");
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    jgraphics_get_current_point(shown.g, &x1, &y1);
    jgraphics_get_current_point(filled.g, &x2, &y2);
    EXPECT_DOUBLE_EQ(x1, x2);
    EXPECT_DOUBLE_EQ(y1, y2);
    EXPECT_EQ(filled.drawn(), 0); // nothing drawn until the fill
    jgraphics_fill(filled.g);
    int differ = 0;
    const auto a = shown.pixels(), b = filled.pixels();
    for (size_t i = 0; i < a.size(); i++)
        differ += std::abs(int(a[i] >> 24) - int(b[i] >> 24)) > 64;
    EXPECT_GT(shown.drawn(), 200);
    EXPECT_LT(differ, shown.drawn() / 50 + 4);
}

TEST_F(ContextText, UnderAScaleTheTextGrowsAndThePointMovesInUserUnits)
{
    Canvas plain(200, 80), scaled(200, 80);
    text_setup({plain.g, scaled.g}, 0, 10, {0, 0, 0, 1});
    jgraphics_scale(scaled.g, 2, 2);
    jgraphics_move_to(plain.g, 5, 20);
    jgraphics_move_to(scaled.g, 5, 20);
    jgraphics_show_text(plain.g, "Scale");
    jgraphics_show_text(scaled.g, "Scale");
    double x = 0, y = 0;
    jgraphics_get_current_point(scaled.g, &x, &y);
    EXPECT_NEAR(x, 5 + width_in(scaled.g, "Scale"), 1e-3);
    EXPECT_NEAR(y, 20, 1e-9);
    const double ratio = double(scaled.drawn()) / double(plain.drawn());
    EXPECT_GT(ratio, 2.5);
    EXPECT_LT(ratio, 6.0);
}

} // namespace
