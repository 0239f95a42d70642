// The message bubble and the popup bubble without a display: their
// settings, the text's size on one line and wrapped, the side the bubble
// takes, the painted dot and text, following the target and going away with
// it, the timeout, and the exported popup calls.
#include <gtest/gtest.h>

#include "graphics/widgets/widgets_testing.h"
#include "input_test_util.h"
#include "kiv_test_env.h"
#include "test_image.h"

#include <kiv/kiv_popup.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace {

using graphicstest::Image;

bool near_rgb(kiv_uint32 a, kiv_uint32 b, int tolerance = 12)
{
    return graphicstest::rgb_within(a, b, tolerance) && (a >> 24) > 0;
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
        // right of the area: the 6-pixel arrow, then the body, with 3 pixels
        // of room on every side
        EXPECT_EQ(o[0], cw + 6 + 6);
        EXPECT_EQ(o[1], ch + 6);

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
    // edge, 6 before the body (no arrow: the body's rounded rectangle alone),
    // 3 pixels of room around it, the body centred on the target's middle.
    EXPECT_EQ(o[1], 340 + 10 + 6 - 3);
    EXPECT_NEAR(o[2] + o[4] / 2.0, 310, 1.0);

    // Moved to 600, 100: more room below, so below it, centred on 620.
    EXPECT_EQ(o[6], 120 + 10 + 6 - 3);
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

namespace {

// The one-line width (rounded up) and the wrapped flag of a text.
std::pair<int, int> measured(const std::string &text)
{
    int o[5] = {};
    kiv_widgets_test_bubble_content(text.c_str(), 0, o);
    return {o[2], o[4]};
}

// A text of words whose one-line width rounds up to exactly px, or "".
std::string text_of_width(int px)
{
    const char fillers[] = {'i', 'l', '.', 'j', 't', 'r', 'f', ','};
    for (int words = 1; words < 60; words++) {
        std::string base;
        for (int i = 0; i < words; i++)
            base += i ? " mab" : "mab";
        if (measured(base).first > px)
            break;
        for (char f : fillers)
            for (int n = 0; n < 12; n++) {
                const std::string t = base + " " + std::string(size_t(n + 1), f);
                const int w = measured(t).first;
                if (w == px)
                    return t;
                if (w > px)
                    break;
            }
    }
    return "";
}

} // namespace

TEST(MessageBubble, TwoHundredFiftyPixelsStayOnOneLineAndTwoHundredFiftyOneWrap)
{
    kivtest::ensure_kernel();
    const std::string at250 = text_of_width(250), at251 = text_of_width(251);
    ASSERT_FALSE(at250.empty());
    ASSERT_FALSE(at251.empty());
    int one[5] = {}, two[5] = {};
    kiv_widgets_test_bubble_content(at250.c_str(), 0, one);
    kiv_widgets_test_bubble_content(at251.c_str(), 0, two);
    EXPECT_EQ(one[2], 250);
    EXPECT_EQ(one[4], 0) << at250;
    EXPECT_EQ(one[0], 250 + 8);
    EXPECT_EQ(one[1], one[3]) << "one line high";
    EXPECT_EQ(two[2], 251);
    EXPECT_EQ(two[4], 1) << at251;
    EXPECT_LE(two[0], 250 + 8) << "wrapped within 250";
    EXPECT_GE(two[1], 2 * two[3] - 2) << "two lines";
}

TEST(MessageBubble, TheSideWithMostRoomGetsTheBubble)
{
    kivtest::ensure_kernel();
    const struct {
        kiv_rect target;
        int arrow;
        const char *side;
    } cases[] = {
        {{5, 500, 40, 20}, 1, "right"},    // near the left edge
        {{5, 500, 40, 20}, 0, "right"},
        {{600, 40, 40, 20}, 1, "below"},   // most room below
        {{600, 990, 40, 20}, 1, "above"},  // most room above
        {{1230, 500, 40, 20}, 1, "left"},  // near the right edge
    };
    for (const auto &c : cases) {
        int o[6] = {};
        kiv_widgets_test_bubble_place(&c.target, c.arrow, o);
        const int tx = o[0], ty = o[1], bx = o[2], by = o[3], bw = o[4], bh = o[5];
        const int cx = int(c.target.x + c.target.width / 2), cy = int(c.target.y + c.target.height / 2);
        const std::string side = c.side;
        if (side == "right") {
            EXPECT_EQ(tx, int(c.target.x + c.target.width) + 10);
            EXPECT_EQ(ty, cy);
            EXPECT_EQ(bx, tx + 6);
            EXPECT_NEAR(by + bh / 2.0, cy, 1.0);
        } else if (side == "left") {
            EXPECT_EQ(tx, int(c.target.x) - 10);
            EXPECT_EQ(bx + bw, tx - 6);
        } else if (side == "below") {
            // the arrow points up at the target's centre
            EXPECT_EQ(tx, cx);
            EXPECT_EQ(ty, int(c.target.y + c.target.height) + 10);
            EXPECT_EQ(by, ty + 6);
            EXPECT_NEAR(bx + bw / 2.0, cx, 1.0);
        } else {
            EXPECT_EQ(tx, cx);
            EXPECT_EQ(ty, int(c.target.y) - 10);
            EXPECT_EQ(by + bh, ty - 6);
        }
        EXPECT_GT(bw, 16);
        EXPECT_GT(bh, 16);
    }
}

TEST(PopupCalls, ThePopupGoesWithItsBoxAndTheNextShowMakesANewOne)
{
    kivtest::ensure_kernel();
    kiv_widgets_test_bubbles_offdesktop(1);
    inputtest::View *view = inputtest::make_view();
    void *box = inputtest::make_view(); // any object stands for the box
    view->box = box;
    char text[64] = {};
    void *pointsAt = nullptr;

    for (int way = 0; way < 2; way++) {
        view->component = kiv_graphics_test_component_new(100, 100, 40, 20, 0);
        kiv_widgets_test_component_setvisible(view->component, 1);
        kiv_popup *p = popup_new();
        EXPECT_EQ(kiv_widgets_test_popup_bubble(p, text, sizeof text, &pointsAt), nullptr) << "empty at first";
        popup_show(p, box, view, "value 7");
        void *first = kiv_widgets_test_popup_bubble(p, text, sizeof text, &pointsAt);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(std::string(text), "value 7");
        EXPECT_EQ(pointsAt, view->component);
        popup_show(p, box, view, "value 8");
        EXPECT_EQ(kiv_widgets_test_popup_bubble(p, text, sizeof text, nullptr), first) << "the same bubble";
        EXPECT_EQ(std::string(text), "value 8");

        // hiding the box's component (way 0) or deleting it (way 1) deletes the popup
        if (way == 0)
            kiv_widgets_test_component_setvisible(view->component, 0);
        else {
            kiv_graphics_test_component_free(view->component);
            view->component = kiv_graphics_test_component_new(100, 100, 40, 20, 0);
        }
        EXPECT_EQ(kiv_widgets_test_popup_bubble(p, text, sizeof text, nullptr), nullptr) << way;
        // the next show makes a new one
        kiv_widgets_test_component_setvisible(view->component, 1);
        popup_show(p, box, view, "value 9");
        EXPECT_NE(kiv_widgets_test_popup_bubble(p, text, sizeof text, nullptr), nullptr);
        EXPECT_EQ(std::string(text), "value 9");
        if (way == 1) {
            // gone again, then freed: only the handle goes
            kiv_widgets_test_component_setvisible(view->component, 0);
            EXPECT_EQ(kiv_widgets_test_popup_bubble(p, text, sizeof text, nullptr), nullptr);
        }
        popup_free(p);
        kiv_graphics_test_component_free(view->component);
    }

    // without a box component, or a view that answers nothing, nothing is made
    view->component = nullptr;
    kiv_popup *p = popup_new();
    popup_show(p, box, view, "nothing");
    EXPECT_EQ(kiv_widgets_test_popup_bubble(p, text, sizeof text, nullptr), nullptr);
    popup_show(p, box, box, "nothing");
    popup_show(p, box, nullptr, "nothing");
    EXPECT_EQ(kiv_widgets_test_popup_bubble(p, text, sizeof text, nullptr), nullptr);
    popup_free(p);
    popup_free(nullptr);
    object_free(box);
    object_free(view);
    kiv_widgets_test_bubbles_offdesktop(0);
}

TEST(MessageBubble, NearAPointItGoesAboveOrBelowAndLeftOrRightOfIt)
{
    kivtest::ensure_kernel();
    enum V { Above, Below, AltBelow, AltAbove };
    enum H { Left, Right, Centred };
    const kiv_rect mid{500, 500, 200, 40}, edge{1100, 500, 180, 40}, top{500, 5, 200, 30}, bottom{500, 990, 200, 20};
    const struct {
        int x, y;
        kiv_rect t;
        int allowed, alternative;
        V v;
        H h;
    } cases[] = {
        {600, 505, mid, 0, 0, Above, Right},   // upper half: above; right half: right
        {550, 530, mid, 0, 0, Below, Left},    // lower half: below; left half with room: left
        {550, 530, mid, 1, 0, Below, Right},   // the right preferred
        {650, 530, mid, -1, 0, Below, Left},   // the left only
        {1270, 530, edge, 0, 0, Below, Left},  // no room on the right
        {600, 10, top, 0, 0, Below, Right},    // no room above
        {520, 510, mid, 0, 1, AltBelow, Centred},
        {520, 995, bottom, 0, 1, AltAbove, Centred},
    };
    for (const auto &c : cases) {
        int o[6] = {};
        kiv_widgets_test_bubble_near(c.x, c.y, &c.t, c.allowed, c.alternative, o);
        const int tx = o[0], ty = o[1], bx = o[2], by = o[3], bw = o[4], bh = o[5];
        const int tb = int(c.t.y + c.t.height);
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        switch (c.v) {
        case Above:
            EXPECT_EQ(by + bh, int(c.t.y) - 8);
            EXPECT_EQ(ty, c.y - 5);
            break;
        case Below:
            EXPECT_EQ(by, tb + 8);
            EXPECT_EQ(ty, c.y + 5);
            break;
        case AltBelow:
            EXPECT_EQ(by, tb + 8);
            EXPECT_EQ(ty, c.y) << "the tip at the point";
            break;
        case AltAbove:
            EXPECT_EQ(by + bh, int(c.t.y) - 8);
            EXPECT_EQ(ty, int(c.t.y)) << "the tip at the target's top";
            break;
        }
        switch (c.h) {
        case Left:
            EXPECT_EQ(bx + bw, c.x - 15);
            EXPECT_EQ(tx, c.x - 5);
            break;
        case Right:
            EXPECT_EQ(bx, c.x + 15);
            EXPECT_EQ(tx, c.x + 5);
            break;
        case Centred:
            EXPECT_NEAR(bx + bw / 2.0, c.t.x + c.t.width / 2, 1.0);
            EXPECT_EQ(tx, c.x);
            break;
        }
    }
}
