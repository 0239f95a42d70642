// The message bubble and the popup bubble without a display: their
// settings, the text's size on one line and wrapped, the painted dot and
// text, following the target and going away with it, and the display time.
#include <gtest/gtest.h>

#include "graphics/widgets/widgets_testing.h"
#include "kiv_test_env.h"

#include <cstdlib>
#include <string>

namespace {

struct Image {
    kiv_graphics_test_image *img;
    Image(int w, int h) : img(kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, w, h)) {}
    ~Image() { kiv_graphics_test_image_free(img); }
    kiv_uint32 at(int x, int y) const { return kiv_graphics_test_image_pixel(img, x, y); }
};

bool near_rgb(kiv_uint32 a, kiv_uint32 b, int tolerance = 12)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance)
            return false;
    return (a >> 24) > 0;
}

// Pixels of the column range [x0, x1) and row range [y0, y1) close to pure red.
int reddish(const Image &im, int x0, int x1, int y0, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++) {
            const kiv_uint32 p = im.at(x, y);
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (r > 180 && g < 90 && b < 90)
                n++;
        }
    return n;
}

} // namespace

TEST(MessageBubble, SettingsOfTheBubbleAndOfThePopup)
{
    kivtest::ensure_kernel();
    int b[13] = {}, p[13] = {};
    kiv_widgets_test_bubble_settings(0, b);
    kiv_widgets_test_bubble_settings(1, p);

    // The plain bubble: no clicks, no indicator, no fades, no timeout, gap 10.
    const int bubble[] = {0, 0, 0, 0, 0, 0, 10, 0, 0, 1, 13, 1, 1};
    // The popup: clicks, an indicator, fade-out 250, hidden after 1500, gap 1, the flag set.
    const int popup[] = {1, 1, 1, 0, 250, 1500, 1, 1, 0, 1, 13, 1, 1};
    for (int i = 0; i < 13; i++) {
        EXPECT_EQ(b[i], bubble[i]) << "bubble value " << i;
        EXPECT_EQ(p[i], popup[i]) << "popup value " << i;
    }
}

TEST(MessageBubble, ShortTextStaysOnOneLineAndLongTextWrapsAt250)
{
    kivtest::ensure_kernel();
    int s[5] = {}, si[5] = {}, l[5] = {}, e[5] = {};
    kiv_widgets_test_bubble_content("value 12", 0, s);
    kiv_widgets_test_bubble_content("value 12", 1, si);
    const std::string words = "the quick brown fox jumps over the lazy dog and keeps on running past the hedge "
                              "and the gate and the old mill by the river";
    kiv_widgets_test_bubble_content(words.c_str(), 0, l);
    kiv_widgets_test_bubble_content("", 0, e);

    EXPECT_EQ(s[4], 0);
    EXPECT_GT(s[2], 0);
    EXPECT_LE(s[2], 250);
    EXPECT_EQ(s[0], s[2] + 8);
    EXPECT_EQ(s[1], s[3]);
    EXPECT_EQ(si[0], s[2] + 8 + 11) << "the indicator's room";
    EXPECT_EQ(si[1], s[1]);

    EXPECT_GT(l[2], 250);
    EXPECT_EQ(l[4], 1);
    EXPECT_LE(l[0], 250 + 8);
    EXPECT_GT(l[0], 150 + 8);
    EXPECT_GE(l[1], 3 * l[3] - 3) << "several lines";

    EXPECT_EQ(e[4], 0);
    EXPECT_EQ(e[0], 8);
    EXPECT_EQ(e[1], e[3]);
}

TEST(PopupBubble, PaintsTheDotThenTheTextInItsColour)
{
    kivtest::ensure_kernel();
    for (int lit = 0; lit <= 1; lit++) {
        Image im(200, 60);
        int o[6] = {};
        kiv_widgets_test_bubble_paint(im.img, "value 12", 0xFFFF0000, lit, o);
        ASSERT_LE(o[0], 200);
        ASSERT_LE(o[1], 60);
        const int cx = o[2], cy = o[3], cw = o[4], ch = o[5];
        EXPECT_EQ(o[0], cw + 12);
        EXPECT_EQ(o[1], ch + 12);

        // The dot: 9 across at x 4 of the content, around the content's middle.
        const kiv_uint32 dot = im.at(cx + 8, cy + ch / 2 + 1);
        EXPECT_TRUE(near_rgb(dot, lit ? 0xFFFFE680 : 0xFF999999, 6)) << std::hex << dot << " lit " << lit;

        // The text starts at x 19 of the content, in its own colour.
        EXPECT_EQ(reddish(im, 0, cx + 17, 0, o[1]), 0) << "nothing red left of the text";
        EXPECT_GT(reddish(im, cx + 19, cx + cw, cy, cy + ch), 10);
        EXPECT_EQ(reddish(im, cx + cw + 1, o[0], 0, o[1]), 0) << "nothing red past the content";
    }
}

TEST(MessageBubble, FollowsItsTargetAndGoesWithIt)
{
    kivtest::ensure_kernel();
    int o[17] = {};
    kiv_widgets_test_bubble_follow(o);
    EXPECT_EQ(o[0], 0) << "off the desktop the target never counts as uncovered";

    // Right of the 40 x 20 target at 300, 300: the tip 10 past its right
    // edge, on the bubble's own edge, 6 before the body, the body centred
    // on the target's middle.
    EXPECT_EQ(o[1], 340 + 10);
    EXPECT_NEAR(o[2] + o[4] / 2.0, 310, 1.0);

    // Moved to 600, 100: more room below, so below it, centred on 620.
    EXPECT_EQ(o[6], 120 + 10);
    EXPECT_NEAR(o[5] + o[7] / 2.0, 620, 1.0);
    EXPECT_EQ(o[7], o[3]);
    EXPECT_EQ(o[8], o[4]);

    EXPECT_EQ(o[9], 1) << "attached to another target, it no longer follows the first";
    EXPECT_EQ(o[10], 0) << "its target hidden, the bubble is gone";
    EXPECT_EQ(o[11], 0) << "its target deleted, the bubble is gone";
    EXPECT_EQ(o[13], 0) << "hovering stops the display time";
    EXPECT_EQ(o[15], 1);
    EXPECT_EQ(o[14], 1500) << "leaving starts it again";
    EXPECT_EQ(o[12], 0) << "at the end of the display time the popup is gone";
    EXPECT_EQ(o[16], 1) << "attached to nothing: not shown, no target";
}
