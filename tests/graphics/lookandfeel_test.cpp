// The program's look-and-feel without a display: scroll-bar thumbs, button
// outlines, popup items and backgrounds, the font mapping, tabs, table
// header arrows, toolbars and list rows, each painted into an image and read
// back by pixel.
#include <gtest/gtest.h>

#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_symbol.h>

#include "graphics/colours/jcolor.h"
#include "graphics/context/jgraphics_internal.h"
#include "graphics/graphics_testing.h"
#include "graphics/lookandfeel/lookandfeel_testing.h"
#include "graphics/lookandfeel/program_lookandfeel.h"
#include "kiv_test_env.h"

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Pixels are 32-bit words with alpha in the top byte, then red, green and blue.
constexpr kiv_uint32 kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF,
                     kBlack = 0xFF000000;

// The theme colours these tests read, in plain values.
void theme()
{
    // Each colour is red, green, blue and alpha from 0 to 1, so {1, 0, 0, 1} reads back as kRed.
    // Full channels survive the change to 8 bits exactly, which lets the tests compare such pixels
    // with ==.
    const struct {
        const char *name;
        kiv_jrgba c;
    } colours[] = {{"kivwindow_posttext", {0, 0, 0, 1}},
                   {"scrollbar_fading_mouseover", {1, 0, 0, 1}},
                   {"scrollbar_fading_nonmouseover", {0, 1, 0, 1}},
                   {"patcher_active_tab", {1, 1, 1, 1}},
                   {"patcher_inactive_tab", {0, 0, 1, 1}},
                   {"patcher_tab_top_line", {1, 0, 0, 1}},
                   {"patcher_tab_bottom_line", {0, 1, 0, 1}},
                   {"toolbar_enabled_on", {1, 0, 0, 1}},
                   {"toolbar_disabled_active", {1, 0, 0, 1}},
                   {"toolbar_enabled_off", {0, 0, 1, 1}}};
    for (const auto &c : colours)
        jcolor_new(gensym(c.name), &c.c, nullptr, 0, nullptr, nullptr);
}

// A theme colour taken out of the table for a scope.
struct MissingColour {
    kiv_symbol *name;
    // Has to stay declared after name: members are initialised in the order of their declaration,
    // and the lookup for entry reads name.
    kiv_jcolor *entry;
    // The entry is looked up before the key is removed, since afterwards the table could no longer
    // supply it for the destructor.
    explicit MissingColour(const char *n) : name(gensym(n)), entry(jcolor_lookupentry(name))
    {
        // Only the table's link is meant to go: the destructor stores the same entry pointer
        // again, so the object must outlive the removal.
        hashtab_chuckkey(static_cast<kiv_hashtab *>(jcolor_table()), name);
    }
    ~MissingColour()
    {
        // A name that had no entry to begin with is left without one.
        if (entry)
            hashtab_storeflags(static_cast<kiv_hashtab *>(jcolor_table()), name, entry, KIV_HT_NOFREE);
    }
};

// Owns one ARGB test image and frees it at the end of the scope. Pass it by reference, as
// first_dark_column does: a copied Image would hold the same pointer, and it would be freed twice.
struct Image {
    kiv_graphics_test_image *img;
    Image(int w, int h) : img(kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, h)) {}
    ~Image() { kiv_graphics_test_image_free(img); }
    kiv_uint32 at(int x, int y) const { return kiv_graphics_test_image_pixel(img, x, y); }
    // The top byte, from 0 for an untouched or clear pixel to 255 for an opaque one.
    int alpha(int x, int y) const { return int(at(x, y) >> 24); }
    // Pixels in the columns [x0, x1) that pass the test.
    int count(int x0, int x1, int h, const std::function<bool(kiv_uint32)> &f) const
    {
        // The end column is left out, so count(0, 22, ...) covers columns 0 to 21. Each passing
        // pixel adds 1 through the bool.
        int n = 0;
        for (int y = 0; y < h; y++)
            for (int x = x0; x < x1; x++)
                n += f(at(x, y));
        return n;
    }
};

bool dark(kiv_uint32 p)
{
    // The alpha test is needed because an untouched pixel is 0: its colour channels are all under
    // 140, and it would otherwise pass as dark.
    return (p >> 24) > 100 && ((p >> 16) & 0xff) < 140 && ((p >> 8) & 0xff) < 140 && (p & 0xff) < 140;
}

// Each channel within one step of the other's.
bool near(kiv_uint32 a, kiv_uint32 b)
{
    // The four shifts cover alpha as well as the colours. 0xFF112233 and 0xFF122133 are near,
    // since no channel differs by more than 1; a difference of 2 in one channel is enough to fail.
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 1)
            return false;
    return true;
}

bool reddish(kiv_uint32 p)
{
    // The limits leave room for softened edges of red shapes and text. White fails because its
    // green and blue are over 100, and a faint pixel fails on alpha.
    return (p >> 24) > 100 && ((p >> 16) & 0xff) > 150 && ((p >> 8) & 0xff) < 100 && (p & 0xff) < 100;
}

// The first column from x0 on that holds a dark pixel, or -1.
int first_dark_column(const Image &im, int x0, int w, int h)
{
    // Columns form the outer loop, so the answer is the leftmost dark column whatever row it is
    // in.
    for (int x = x0; x < w; x++)
        for (int y = 0; y < h; y++)
            if (dark(im.at(x, y)))
                return x;
    return -1;
}

// SetUp runs before each test of this fixture, so the theme's colours are set afresh each time.
struct LookAndFeel : ::testing::Test {
    void SetUp() override
    {
        // The kernel comes first because theme() makes symbols and colour entries.
        kivtest::ensure_kernel();
        theme();
    }
};

TEST_F(LookAndFeel, ScrollBarThumbs)
{
    // A want of 0 means that nothing at all may be painted, not just that the sampled pixel is
    // clear.
    struct Case {
        int vertical, fading, size, fits, over;
        kiv_uint32 want;
    } cases[] = {
        {1, 0, 0, 0, 0, 0},                 // no thumb: nothing
        {1, 0, 100, 0, 0, 0xFFC1C1C1u},     // fixed colours, not theme ones
        {1, 0, 100, 0, 1, 0xFF7D7D7Du},
        {1, 0, 100, 1, 0, 0},               // the content fits: nothing
        {1, 1, 100, 1, 0, kGreen},          // a fading thumb draws all the same
        {1, 1, 100, 0, 1, kRed},
        {1, 1, 0, 0, 0, 0},
        {0, 0, 100, 0, 0, 0xFFC1C1C1u},
        {0, 1, 100, 1, 1, kRed},
    };
    for (const Case &c : cases) {
        // The bar is 15 thick and 200 long, and the two swap with the orientation.
        const int w = c.vertical ? 15 : 200, h = c.vertical ? 200 : 15;
        Image im(w, h);
        kiv_lookandfeel_test_scrollbar(im.img, c.vertical, c.fading, 20, c.size, c.fits, c.over);
        // The same spot in both orientations: 70 along the bar and 6 across it.
        const kiv_uint32 got = c.vertical ? im.at(6, 70) : im.at(70, 6);
        EXPECT_EQ(got, c.want) << c.vertical << c.fading << c.size << c.fits << c.over;
        // Two yes-or-no answers are compared: the image is empty exactly when the case expects
        // nothing. This catches stray paint away from the sampled pixel.
        EXPECT_EQ(im.count(0, w, h, [](kiv_uint32 p) { return p != 0; }) == 0, c.want == 0);
    }
}

TEST_F(LookAndFeel, ButtonOutlines)
{
    // Each row gives the button's state and then what the pixels must show. The inner and corner
    // fields are flags, not colours.
    struct Case {
        int over, left, right, disabled;
        int alpha;                        // of the outline's full pixels
        int inner_column, inner_row;      // the outline reaches column 1 and row 3
        int top_left, top_right;          // the corner pixels are drawn
    } cases[] = {
        {0, 0, 0, 0, 217, 0, 0, 0, 0}, // no window is active: 0.85
        {1, 0, 0, 0, 217, 1, 1, 0, 0}, // hovered: 2 thick, 0.5 in on each side
        {0, 1, 1, 0, 217, 0, 0, 1, 1}, // connected both sides: square corners
        {0, 1, 0, 0, 217, 0, 0, 1, 0},
        {0, 0, 0, 1, 128, 0, 0, 0, 0}, // disabled: 0.5
        {1, 0, 0, 2, 128, 1, 1, 0, 0}, // disabled through its parent
    };
    for (const Case &c : cases) {
        Image im(80, 24);
        kiv_lookandfeel_test_button(im.img, c.over, c.left, c.right, c.disabled);
        // The four state digits run together name the case in a failure: 1002 is hovered and
        // disabled through its parent.
        const std::string what = std::to_string(c.over) + std::to_string(c.left) + std::to_string(c.right) +
                                 std::to_string(c.disabled);
        EXPECT_EQ(im.at(0, 12) & 0xFFFFFF, 0u) << what; // theme black
        // 0.85 of 255 is 216.75, so 217, and half of 255 is 127.5, so 128. The tolerance of 1
        // allows for either way of rounding.
        EXPECT_NEAR(im.alpha(0, 12), c.alpha, 1) << what;
        // The top edge of the outline lies in row 2, while its left edge lies in column 0.
        EXPECT_NEAR(im.alpha(40, 2), c.alpha, 1) << what;
        // A second column and row are painted only when hovered, the 2-thick case; column 2 stays
        // clear in each case.
        EXPECT_EQ(im.alpha(1, 12) > 0, c.inner_column != 0) << what;
        EXPECT_EQ(im.alpha(40, 3) > 0, c.inner_row != 0) << what;
        EXPECT_EQ(im.alpha(2, 12), 0) << what;
        // The limit is 100 and not 0 because a rounded corner can still leave a faint pixel here.
        // Only a square corner covers it strongly.
        EXPECT_EQ(im.alpha(0, 2) > 100, c.top_left != 0) << what;
        EXPECT_EQ(im.alpha(79, 2) > 100, c.top_right != 0) << what;
        EXPECT_EQ(im.alpha(40, 12), 0) << what; // an outline only
    }
}

TEST_F(LookAndFeel, PopupItemIconsTakeTheTextColour)
{
    // The three colours share no channel value, so the pixel tells which of them was used.
    const kiv_uint32 text = 0xFF112233, hitext = 0xFF445566, hiback = 0xFFAABBCC;
    struct Case {
        // The column to sample depends on the style, as the icon sits further right in style 2: 34
        // against 12.
        int style, highlighted, x;
        kiv_uint32 want;
    } cases[] = {{1, 0, 12, text}, {1, 1, 12, hitext}, {2, 0, 34, text}, {2, 1, 34, hitext}};
    for (const Case &c : cases) {
        Image im(120, 24);
        kiv_lookandfeel_test_popup_item(im.img, c.style, c.highlighted, 0, 1, text, hitext, hiback);
        // The comparison allows one step per channel, since tinting an icon involves rounding. The
        // failing pixel is printed in hex.
        EXPECT_TRUE(near(im.at(c.x, 12), c.want)) << c.style << c.highlighted << " " << std::hex << im.at(c.x, 12);
        // never in the icon's own red
        EXPECT_EQ(im.count(0, 120, 24, reddish), 0);
    }
}

TEST_F(LookAndFeel, PopupStyleTwoIsFlat)
{
    // For style 2 the text colour is also the outline's, so the edge pixels are compared with text
    // and the inside with back.
    const kiv_uint32 back = 0xFFC0C0C0, text = 0xFF204060;
    Image flat(60, 40), round(60, 40);
    kiv_lookandfeel_test_popup_background(flat.img, 2, back, text);
    kiv_lookandfeel_test_popup_background(round.img, 1, back, text);
    // Columns 0, 30 and 59 take in both top corners, which a rounded outline would leave open.
    for (int x : {0, 30, 59})
        EXPECT_EQ(flat.at(x, 0), text) << x; // a 1-pixel outline, square
    EXPECT_EQ(flat.at(0, 39), text);
    EXPECT_EQ(flat.at(1, 1), back);
    EXPECT_EQ(flat.at(30, 20), back);
    EXPECT_LT(round.alpha(0, 0), 200); // style 1: rounded, no outline
    EXPECT_EQ(round.at(30, 20), back);
    EXPECT_EQ(round.at(30, 0), back);

    // Both styles report the first flag as set; only the second one, the shadow, tells them apart.
    int semi = 0, shadow = 0;
    kiv_lookandfeel_test_menu_flags(2, &semi, &shadow);
    EXPECT_EQ(semi, 1);
    EXPECT_EQ(shadow, 0);
    kiv_lookandfeel_test_menu_flags(1, &semi, &shadow);
    EXPECT_EQ(semi, 1);
    EXPECT_EQ(shadow, 1);

    // ticks: style 1 draws one in the left column, style 2 never
    auto tick_pixels = [&](int style, int ticked) {
        Image im(120, 24);
        kiv_lookandfeel_test_popup_item(im.img, style, 0, ticked, 0, kBlack, kWhite, kBlue);
        // Only columns 0 to 21 are counted. The unticked case below must give 0, which shows that
        // the item's text doesn't reach them, so anything found with ticked set is the tick.
        return im.count(0, 22, 24, [](kiv_uint32 p) { return (p >> 24) != 0; });
    };
    EXPECT_GT(tick_pixels(1, 1), 0);
    EXPECT_EQ(tick_pixels(1, 0), 0);
    EXPECT_EQ(tick_pixels(2, 1), 0);
}

TEST_F(LookAndFeel, SansSerifIsTheDefaultSansSerifFace)
{
    char mapped[256] = {}, placeholder[256] = {};
    kiv_lookandfeel_test_typeface("Sans Serif", 0, mapped, sizeof mapped);
    kiv_lookandfeel_test_typeface("<Sans-Serif>", 0, placeholder, sizeof placeholder);
    EXPECT_STRNE(placeholder, "");
    EXPECT_STREQ(mapped, placeholder);
    // Equal names alone would not prove equal drawing, so the same word is painted through both
    // names and compared pixel by pixel.
    Image a(120, 24), b(120, 24);
    kiv_lookandfeel_test_text(a.img, "Sans Serif", "Handgloves");
    kiv_lookandfeel_test_text(b.img, "<Sans-Serif>", "Handgloves");
    int differ = 0, drawn = 0;
    for (int y = 0; y < 24; y++)
        for (int x = 0; x < 120; x++) {
            differ += a.at(x, y) != b.at(x, y);
            drawn += a.alpha(x, y) != 0;
        }
    // Two blank images would also match, so enough of the word must have been drawn for the
    // comparison to mean anything.
    EXPECT_GT(drawn, 50);
    EXPECT_EQ(differ, 0);
}

TEST_F(LookAndFeel, TabWidths)
{
    // Text widths are measured at run time and not written as numbers, because they depend on the
    // font that is found.
    auto text = [](const char *t) { return kiv_lookandfeel_test_text_width("Lucida Sans", 1, 13.6, t); };
    // A precondition for the next check: if "W" and its padding already came to 60, the result
    // could not show that a single character escapes the minimum width. ASSERT stops the test in
    // that case.
    ASSERT_LT(text("W") + 30, 60);
    EXPECT_EQ(kiv_lookandfeel_test_tab_width("W"), text("W") + 30); // below 60 for one character
    EXPECT_EQ(kiv_lookandfeel_test_tab_width("  W "), text("W") + 30); // blanks trimmed
    // From two characters on, the minimum applies: a text 14 wide would give 44 and be raised to
    // 60.
    EXPECT_EQ(kiv_lookandfeel_test_tab_width("ab"), std::max(60, text("ab") + 30));
    EXPECT_GE(kiv_lookandfeel_test_tab_width("ab"), 60);
    const char *wide = "A rather long patcher name";
    EXPECT_EQ(kiv_lookandfeel_test_tab_width(wide), text(wide) + 30); // no upper limit
}

TEST_F(LookAndFeel, TabFillsAndLines)
{
    {
        // The images are 4 columns wider than the tab, so column 60 shows what is painted beyond
        // its right edge.
        Image back(64, 24), front(64, 24);
        kiv_lookandfeel_test_tab(back.img, 60, 24, 0);
        kiv_lookandfeel_test_tab(front.img, 60, 24, 1);
        // The back tab takes the inactive colour, blue, and the front tab the active one, white.
        EXPECT_EQ(back.at(30, 10), kBlue);
        EXPECT_EQ(front.at(30, 10), kWhite);
        // the back tab's separator runs from y + 3 to y + h - 3 at its right edge
        EXPECT_EQ(back.at(59, 2), kBlue);
        // With a height of 24 the separator covers rows 3 to 20: these two rows are its ends, and
        // the blue rows 2 and 21 lie just outside.
        EXPECT_NE(back.at(59, 3), kBlue);
        EXPECT_NE(back.at(59, 20), kBlue);
        EXPECT_EQ(back.at(59, 21), kBlue);
        // The back tab paints past its own width and the front tab doesn't.
        EXPECT_GT(back.alpha(60, 10), 0);
        EXPECT_EQ(front.at(59, 10), kWhite);
        EXPECT_EQ(front.alpha(60, 10), 0);
        EXPECT_NE(back.at(30, 1), kBlue); // top line
        EXPECT_NE(back.at(30, 23), kBlue); // bottom line
    }
    {
        // The entry stays out of the table until this block closes, so each picture painted below
        // is drawn without it.
        MissingColour top("patcher_tab_top_line");
        Image back(64, 24);
        kiv_lookandfeel_test_tab(back.img, 60, 24, 0);
        EXPECT_EQ(back.at(30, 1), kBlue); // drawn in the fill colour
        // The separator goes along with the top line: it depends on the same theme colour and also
        // falls back to the fill.
        EXPECT_EQ(back.at(59, 10), kBlue);
        EXPECT_NE(back.at(30, 23), kBlue);
        // Taken out only now, after the check above has shown that the bottom line doesn't depend
        // on the top line's colour. At the end of the block the two are put back in reverse order.
        MissingColour bottom("patcher_tab_bottom_line");
        Image both(64, 24);
        kiv_lookandfeel_test_tab(both.img, 60, 24, 0);
        EXPECT_EQ(both.at(30, 23), kBlue);
    }
    // Shows that the scope put the entry back into the table.
    EXPECT_NE(jcolor_lookupentry(gensym("patcher_tab_top_line")), nullptr);
}

TEST_F(LookAndFeel, HeaderSortArrows)
{
    // 60 x 40: s = 12, x0 = 39, the tip over x = 45
    struct Case {
        // 1 is the arrow pointing up, with its base at the bottom; -1 points down; 0 draws no
        // arrow.
        int direction;
        bool tip_top, near_base_bottom, near_base_top;
    } cases[] = {{1, true, true, false}, {-1, true, false, true}, {0, false, false, false}};
    for (const Case &c : cases) {
        Image im(60, 40);
        kiv_lookandfeel_test_header_column(im.img, c.direction);
        // Column 45 runs from the tip to the base, so rows 18 and 22 are filled for either
        // direction. Only the samples near the base's corner tell the two apart.
        EXPECT_EQ(reddish(im.at(45, 18)) && reddish(im.at(45, 22)), c.tip_top) << c.direction;
        // The arrow spans rows 16 to 24. Column 41 is 2 of the 6 columns in from the corner, where
        // the shape is about 2.7 high: pointing up it covers row 23 but not row 17, and pointing
        // down the reverse.
        EXPECT_EQ(reddish(im.at(41, 23)), c.near_base_bottom) << c.direction; // base at 0.6 h
        EXPECT_EQ(reddish(im.at(41, 17)), c.near_base_top) << c.direction;   // base at 0.4 h
        // Rows 14 and 26 lie just beyond the arrow's 16 to 24, so it must not be any taller.
        EXPECT_EQ(im.alpha(45, 14), 0) << c.direction;
        EXPECT_EQ(im.alpha(45, 26), 0) << c.direction;
    }
}

TEST_F(LookAndFeel, NarrowToolbarShowsNoUsableOverflowButton)
{
    // Starting at -1 makes a result that was never written fail, since each check expects 0 or 1.
    int shows = -1, clicks = -1, focus = -1, painted = -1;
    kiv_lookandfeel_test_toolbar(100, 10, &shows, &clicks, &focus, &painted);
    EXPECT_EQ(shows, 1); // the toolkit places it ...
    EXPECT_EQ(clicks, 0); // ... but it takes no clicks,
    EXPECT_EQ(focus, 0);  // no focus,
    EXPECT_EQ(painted, 0); // and paints nothing
    kiv_lookandfeel_test_toolbar(2000, 3, &shows, &clicks, &focus, &painted);
    EXPECT_EQ(shows, 0);
}

TEST_F(LookAndFeel, ListRowsPlaceTextByIcons)
{
    // start is the column where the name must begin. It is 36 with one icon or none, so names line
    // up, and a second icon moves it 18 further, to 54.
    struct Case {
        int icons, start;
    } cases[] = {{1, 36}, {-1, 36}, {0, 36}, {2, 54}};
    for (const Case &c : cases) {
        Image im(300, 24);
        kiv_lookandfeel_test_list_row(im.img, c.icons, "Hello", "", 0);
        // The icons' pure blue and green are not dark, as one of their channels is 255, so this
        // finds the name. A row without text gives -1 and fails the next check.
        const int x = first_dark_column(im, 0, 300, 24);
        EXPECT_GE(x, c.start) << c.icons;
        // Up to 3 columns are allowed for the blank space that a letter may have on its left.
        EXPECT_LE(x, c.start + 3) << c.icons;
        // The first icon is blue and is sampled at column 20, the second is green at column 40.
        // The counts -1 and 0 must paint neither.
        EXPECT_EQ(im.at(20, 10) == kBlue, c.icons == 1 || c.icons == 2) << c.icons;
        EXPECT_EQ(im.at(40, 10) == kGreen, c.icons == 2) << c.icons;
    }
    // Paints the same row twice with only the second text or its dash flag changed, and stops at
    // the first pixel that differs. The icon count stays at 1 so that it can't cause a difference.
    auto differs = [](int w, const char *name, const char *a, const char *b, int dash_a, int dash_b) {
        Image x(w, 24), y(w, 24);
        kiv_lookandfeel_test_list_row(x.img, 1, name, a, dash_a);
        kiv_lookandfeel_test_list_row(y.img, 1, name, b, dash_b);
        for (int j = 0; j < 24; j++)
            for (int i = 0; i < w; i++)
                if (x.at(i, j) != y.at(i, j))
                    return true;
        return false;
    };
    EXPECT_TRUE(differs(300, "Hello", "world", "", 0, 0));
    EXPECT_TRUE(differs(300, "Hello", "world", "world", 1, 0)); // " - " before it
    EXPECT_FALSE(differs(80, "A name far wider than the row", "world", "", 0, 0)); // no room: skipped
}

TEST_F(LookAndFeel, CategoryRowRightHandText)
{
    // Paints the row twice, changing only the right-hand text; true means that this text left no
    // mark at all.
    auto same = [](const char *name, int open, const char *right) {
        Image x(300, 20), y(300, 20);
        kiv_lookandfeel_test_category_row(x.img, 0, name, open, right, 1);
        kiv_lookandfeel_test_category_row(y.img, 0, name, open, "", 1);
        for (int j = 0; j < 20; j++)
            for (int i = 0; i < 300; i++)
                if (x.at(i, j) != y.at(i, j))
                    return false;
        return true;
    };
    EXPECT_FALSE(same("Maths", 1, "42 items"));
    EXPECT_TRUE(same("Maths", 0, "42 items")); // closed: none
    EXPECT_TRUE(same("A category name long enough to reach the right text", 1, "42 items")); // left out whole
    Image im(300, 20);
    kiv_lookandfeel_test_category_row(im.img, 0, "Maths", 1, "42 items", 1);
    // same() only shows that something changed. This places the text in the last 50 columns, and
    // the next line finds the arrow in columns 9 to 18.
    EXPECT_GT(im.count(250, 300, 20, reddish), 0);
    EXPECT_GT(im.count(9, 19, 20, reddish), 0); // the arrow
}

TEST_F(LookAndFeel, PopupItemsMeasureThroughTheProgramLookAndFeel)
{
    // the separator and a 14-high font: 50 x 10, and 21 high, text + 42 wide
    kiv_int32 w = 0, h = 0;
    int fw = 0, fh = 0;
    // The size is asked for twice, through the toolkit's own popup code and through the
    // interface's call, and both must agree.
    kiv_graphics_test_ideal_popup_size("Copy", &fw, &fh);
    EXPECT_EQ(fh, 21);
    EXPECT_EQ(fw, kiv_lookandfeel_test_text_width("Lato Regular", 1, 14, "Copy") + 42);
    // The first argument is null here: the size depends on the text alone.
    popupmenu_item_idealsize(nullptr, "Copy", &w, &h);
    EXPECT_EQ(w, fw);
    EXPECT_EQ(h, 21);
}

TEST_F(LookAndFeel, PlainAnswers)
{
    kiv_lookandfeel_test_facts f{};
    // The answers are gathered in one call and compared below as plain values.
    kiv_lookandfeel_test_get_facts(&f);
    EXPECT_EQ(f.scrollbar_width, 15);
    EXPECT_EQ(f.scrollbar_button_size, 0);
    EXPECT_EQ(f.fade_delay, 700); // a derived look-and-feel's delay, under both names
    EXPECT_EQ(f.fade_delay_other_name, 700);
    EXPECT_EQ(f.border_size, 1);
    EXPECT_STREQ(f.slider_box_name, "n");
    EXPECT_STREQ(f.slider_box_font, "Arial");
    EXPECT_EQ(f.slider_box_font_height, 14);
    EXPECT_EQ(f.slider_box_background, 0u); // a bar slider's box is clear ...
    // 0.7 of 255 is 178.5, and 0xB2 is 178, so the alpha is not rounded up.
    EXPECT_EQ(f.slider_box_editor_background, 0xB2336699u); // ... its editor at alpha 0.7
    EXPECT_STREQ(f.tooltip_font, "Lato Regular");
    EXPECT_EQ(f.tooltip_font_height, 13);
    // The text's width plus 14 for both sides together; the 1 allows for rounding of the measured
    // width.
    EXPECT_NEAR(f.tooltip_width, f.tooltip_text_width + 14, 1);
    // The height is held only to the range 19 to 22, since a line can be a little taller than the
    // font's nominal height of 13.
    EXPECT_GE(f.tooltip_height, 13 + 6);
    EXPECT_LE(f.tooltip_height, 13 + 6 + 3);
    EXPECT_EQ(f.caret_width, 1);
    EXPECT_EQ(f.viewport_bars_are_ours, 1);
}

TEST_F(LookAndFeel, WindowBorder)
{
    Image im(100, 80);
    kiv_lookandfeel_test_window_border(im.img, 4);
    EXPECT_EQ(im.at(50, 1), 0xFF555555u); // the outline, t thick, from the edge in
    EXPECT_EQ(im.at(50, 2), 0xFF555555u);
    // The 4-thick outline covers rows 0 to 3, so row 5 is already inside it. The check at the
    // centre below shows that the inside isn't filled.
    EXPECT_EQ(im.alpha(50, 5), 0);
    EXPECT_EQ(im.alpha(0, 0), 0); // corner 15: rounded
    EXPECT_EQ(im.alpha(50, 40), 0);
}

} // namespace

// The test mode's steady pictures: one face for every named font, and a
// caret that stays shown.
TEST_F(LookAndFeel, AFixedFaceServesEveryNamedFontAndACaretNeedNotBlink)
{
    // Each row gives the fixed face to set, the family asked for and the face that must come back.
    // A fixed face wins even over "Sans Serif", which is otherwise mapped to a face of its own.
    const struct {
        const char *fixed, *family, *drawn;
    } cases[] = {
        {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans"},
        {"DejaVu Sans", "Lato Regular", "DejaVu Sans"},
        {"DejaVu Sans", "Sans Serif", "DejaVu Sans"},
        {"", "DejaVu Serif", "DejaVu Serif"},
    };
    for (const auto &c : cases) {
        // The setting lives outside this test and holds until the next call, so each row sets its
        // own before it asks.
        kiv_lookandfeel_test_fixed_face(c.fixed);
        char name[256] = {};
        kiv_lookandfeel_test_typeface(c.family, 0, name, sizeof name);
        EXPECT_STREQ(name, c.drawn) << c.fixed << " / " << c.family;
    }
    kiv_lookandfeel_test_fixed_face("");
    EXPECT_EQ(kiv_lookandfeel_test_caret_shown(6), 3) << "blinking: every other tick";
    // Also a lasting setting: with blinking off, all 6 ticks show the caret, and the last line
    // turns it on again for later tests.
    kiv_lookandfeel_test_caret_blinks(0);
    EXPECT_EQ(kiv_lookandfeel_test_caret_shown(6), 6);
    kiv_lookandfeel_test_caret_blinks(1);
}
