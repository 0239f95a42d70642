// Toolbar captions without a display: where a caption goes beside its item,
// how it keeps its edge when its text changes, and the "caption" class's
// colours and single caption.
#include <gtest/gtest.h>

#include <kiv/kiv_geometry.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "graphics/colours/jrgba_shared.h"
#include "kiv_test_env.h"
#include "ui/floating/floating.h"
#include "ui/floating/floating_testing.h"

namespace {

struct Captions : ::testing::Test {
    static void SetUpTestSuite()
    {
        kivtest::ensure_kernel();
        caption_classinit();
    }
};

struct PlaceCase {
    const char *what;
    int owner[4];
    int side;
    int fit[4];
    int width;
    int x, y;
};

TEST_F(Captions, PlacedByTheToolbarSideAndPushedIntoTheWindow)
{
    const PlaceCase cases[] = {
        // a left toolbar: right of the item, vertically centred
        {"left", {100, 200, 30, 30}, 2, {0, 0, 1000, 800}, 60, 130, 202},
        // a right toolbar: left of the item
        {"right", {500, 200, 30, 30}, 3, {0, 0, 1000, 800}, 60, 440, 202},
        // a bottom toolbar: above, horizontally centred
        {"bottom", {100, 700, 30, 30}, 0, {0, 0, 1000, 800}, 61, 115 - 30, 674},
        // a top toolbar: below
        {"top", {100, 10, 30, 30}, 1, {0, 0, 1000, 800}, 60, 85, 40},
        // an item at the window's right edge: pushed left to meet it
        {"right edge", {970, 10, 30, 30}, 1, {0, 0, 1000, 800}, 60, 940, 40},
        // an item at the left edge: pushed right
        {"left edge", {0, 10, 30, 30}, 1, {20, 0, 1000, 800}, 60, 20, 40},
        // wider than the window from its left edge: the right edges meet
        {"too wide", {10, 10, 30, 30}, 2, {0, 0, 50, 800}, 60, -10, 12},
        // a top caption below the window's bottom: pushed up
        {"bottom edge", {100, 780, 30, 30}, 1, {0, 0, 1000, 800}, 60, 85, 774},
        // odd sizes round toward zero
        {"odd", {100, 200, 31, 29}, 1, {0, 0, 1000, 800}, 61, 85, 229},
        {"negative centre", {-5, 100, 1, 1}, 2, {-1000, -1000, 3000, 3000}, 60, -4, 88},
    };
    for (const PlaceCase &c : cases) {
        int x = 0, y = 0;
        kiv_floating_test_caption_place(c.owner, c.side, c.fit, c.width, &x, &y);
        EXPECT_EQ(x, c.x) << c.what;
        EXPECT_EQ(y, c.y) << c.what;
    }
}

TEST_F(Captions, SizedByTheirTextAndKeepingTheirEdgeWhenTheTextChanges)
{
    const int fit[4] = {0, 0, 1000, 800};
    const int item[4] = {500, 200, 30, 30};
    struct {
        int side;
        const char *edge;
    } sides[] = {{3, "right"}, {2, "left"}, {1, "centre"}};
    for (const auto &s : sides) {
        void *c = kiv_floating_test_caption_new("Lock", item, s.side, fit);
        const auto before = kiv_floating_test_caption_state(c, nullptr);
        ASSERT_TRUE(before.exists);
        EXPECT_EQ(before.height, 26);
        EXPECT_EQ(before.width, kiv_floating_test_caption_width("Lock"));
        EXPECT_GT(before.width, 14);
        EXPECT_FALSE(before.visible) << "a new caption is hidden";
        kiv_floating_test_caption_settext(c, "Presentation Mode");
        const auto after = kiv_floating_test_caption_state(c, nullptr);
        EXPECT_EQ(after.width, kiv_floating_test_caption_width("Presentation Mode"));
        EXPECT_GT(after.width, before.width);
        EXPECT_EQ(after.y, before.y);
        EXPECT_EQ(after.height, 26);
        if (s.side == 3)
            EXPECT_EQ(after.x + after.width, before.x + before.width) << s.edge;
        else if (s.side == 2)
            EXPECT_EQ(after.x, before.x) << s.edge;
        else
            EXPECT_NEAR(after.x + after.width / 2.0, before.x + before.width / 2.0, 1.0) << s.edge;
        kiv_floating_test_caption_free(c);
    }
}

TEST_F(Captions, ShowWithoutColoursUsesTheToolbarThemeAndKeepsOneCaption)
{
    const int before = kiv_floating_test_caption_count();
    void *x = object_new(gensym("nobox"), gensym("caption"));
    ASSERT_NE(x, nullptr);
    kiv_rect r{100.7, 50.2, 30.9, 20};
    object_method(x, gensym("show"), nullptr, &r, const_cast<char *>("Zoom"), nullptr, nullptr,
                  reinterpret_cast<void *>(2), reinterpret_cast<void *>(0));
    auto s = kiv_floating_test_caption_state(nullptr, x);
    ASSERT_TRUE(s.exists);
    EXPECT_EQ(s.textargb, jcolor_getpackedcolour(gensym("toolbar_enabled_off"), nullptr));
    EXPECT_EQ(s.backgroundargb, jcolor_getpackedcolour(gensym("toolbar_background_active"), nullptr));
    EXPECT_EQ(s.x, 130) << "the rectangle is truncated";
    EXPECT_EQ(s.timerms, 500);
    EXPECT_FALSE(s.visible);

    kiv_jrgba red{1, 0, 0, 1}, half{0, 0, 1, 0.5};
    object_method(x, gensym("show"), nullptr, &r, const_cast<char *>("Zoom"), &red, &half,
                  reinterpret_cast<void *>(2), reinterpret_cast<void *>(1));
    s = kiv_floating_test_caption_state(nullptr, x);
    EXPECT_EQ(s.textargb, 0xFFFF0000u);
    EXPECT_EQ(s.backgroundargb, 0x7F0000FFu);
    EXPECT_EQ(kiv_floating_test_caption_count(), before + 1) << "an owner has at most one caption";

    object_method(x, gensym("hide"));
    EXPECT_FALSE(kiv_floating_test_caption_state(nullptr, x).exists);
    EXPECT_EQ(kiv_floating_test_caption_count(), before);
    object_method(x, gensym("show"), nullptr, &r, const_cast<char *>("Zoom"), nullptr, nullptr,
                  reinterpret_cast<void *>(2), reinterpret_cast<void *>(0));
    object_free(x);
    EXPECT_EQ(kiv_floating_test_caption_count(), before) << "freeing the object deletes its caption";
}

} // namespace
