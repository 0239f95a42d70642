// The popup holder without a display: placement at a toolbar item, the
// border growing around a fixed content, keeping on one or two displays, the
// grow animation's strip, the frame's colours, and an owner view that closes
// while the popup shows.
#include <gtest/gtest.h>

#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "popup_test_util.h"

#include <kiv/kiv_jgraphics.h>

#include <vector>

namespace {

using popuptest::State;

struct PopupHolderTest : ::testing::Test {
    popuptest::Owner *owner = nullptr;
    kiv_popup_test_holder *holder = nullptr;
    void *patcher = nullptr;
    popuptest::View *view = nullptr;

    void SetUp() override
    {
        kivtest::ensure_kernel();
        kiv_popup_test_holder_offdesktop(1);
        owner = popuptest::make_owner(0, 0, 200, 100);
        patcher = kivtest::new_patcher();
    }
    void TearDown() override
    {
        kiv_graphics_test_set_displays(nullptr, nullptr, nullptr, -1);
        if (holder)
            kiv_popup_test_holder_free(holder);
        if (view)
            object_free(view);
        object_free(patcher);
        object_free(owner);
        kiv_popup_test_holder_offdesktop(0);
    }
    // A holder whose owner view has a top (bar 1) or other toolbar item.
    void make(kiv_rect item, int bar, bool arrow)
    {
        holder = kiv_popup_test_holder_new(owner);
        view = popuptest::make_view(patcher, kiv_rect{0, 0, 800, 600}, item, bar);
        kiv_popup_test_holder_setownerview(holder, view);
        kiv_popup_test_holder_settoolbarcmd(holder, "mixer");
        kiv_popup_test_holder_set(holder, "drawarrow", arrow);
    }
};

void set_one_display(kiv_rect whole)
{
    const double scale = 1;
    kiv_graphics_test_set_displays(&whole, &whole, &scale, 1);
}

} // namespace

TEST_F(PopupHolderTest, ItsSettingsStartAsTheHolderObjectsDefaults)
{
    holder = kiv_popup_test_holder_new(owner);
    const State s(holder);
    // the content's 200 x 100 with the 3-pixel border on every side
    EXPECT_EQ(s.w(), 206);
    EXPECT_EQ(s.h(), 106);
    EXPECT_EQ(s.content()[2], 200);
    EXPECT_EQ(s.content()[3], 100);
    EXPECT_FALSE(s.visible());
    EXPECT_EQ(kiv_popup_test_holder_background(holder), 0x80000000u) << "black at half alpha without a view";
    EXPECT_EQ(kiv_popup_test_holder_set(holder, "nosuchsetting", 1), 0);
}

TEST_F(PopupHolderTest, AtATopToolbarItemItOpensAboveWithItsArrowAtTheItemsCentre)
{
    const kiv_rect item{300, 40, 30, 20};
    const struct {
        int inside, offset;
        int tipy, side;
    } cases[] = {
        {0, 0, 40, 2},  // above: the arrow on the bottom edge, at the item's top
        {0, 7, 40, 2},  // the toolbar offset between item and popup
        {1, 0, 60, 0},  // towards the patcher: below, the arrow on the top edge
        {1, 4, 60, 0},
    };
    for (const auto &c : cases) {
        make(item, 1, true);
        kiv_popup_test_holder_set(holder, "positioninsidetoolbar", c.inside);
        kiv_popup_test_holder_set(holder, "toolbaroffset", c.offset);
        kiv_popup_test_holder_place(holder);
        const State s(holder);
        EXPECT_EQ(s.side(), c.side) << c.inside;
        EXPECT_EQ(s.tipx(), 315) << "the item's centre";
        EXPECT_EQ(s.tipy(), c.tipy);
        if (c.side == 2)
            EXPECT_EQ(s.y() + s.h(), 40 - c.offset) << "the popup ends at the item";
        else
            EXPECT_EQ(s.y(), 60 + c.offset) << "the popup starts below the item";
        EXPECT_GT(s.w(), 0);
        EXPECT_GT(s.h(), 0);
        kiv_popup_test_holder_free(holder);
        holder = nullptr;
        object_free(view);
        view = nullptr;
    }
}

TEST_F(PopupHolderTest, PlacementRules)
{
    const kiv_rect owner{0, 0, 800, 600};
    const struct {
        kiv_rect popup, item;
        int side, inside, offset, arrow;
        int out[7];
    } cases[] = {
        // bottom toolbar, no arrow: below the item, centred on it
        {{0, 0, 40, 30}, {100, 500, 30, 20}, 0, 0, 2, 0, {95, 522, 40, 30, 115, 520, 0}},
        // top toolbar, towards the patcher: below, the arrow adds its size
        {{0, 0, 40, 30}, {100, 10, 30, 20}, 1, 1, 0, 1, {101, 30, 40, 62, 115, 30, 0}},
        // left toolbar: beside it, away from the window
        {{0, 0, 40, 30}, {0, 100, 20, 20}, 2, 0, 0, 0, {-40, 95, 40, 30, 0, 110, 3}},
        // right toolbar, towards the window: to the left of it
        {{0, 0, 40, 30}, {780, 100, 20, 20}, 3, 1, 0, 0, {740, 95, 40, 30, 780, 110, 3}},
        // a side-toolbar popup at least twice the item's height: centred on the
        // owner, but starting no lower than 15 above the item's top
        {{0, 0, 40, 100}, {0, 100, 20, 20}, 2, 1, 0, 0, {20, 85, 40, 100, 20, 110, 1}},
        // ... and reaching at least 15 below the item's bottom
        {{0, 0, 40, 100}, {0, 500, 20, 20}, 2, 1, 0, 0, {20, 435, 40, 100, 20, 510, 1}},
    };
    for (const auto &c : cases) {
        int out[7] = {};
        kiv_popup_test_place_at_item(&c.popup, &c.item, c.side, &owner, c.inside, c.offset, c.arrow, out);
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(out[i], c.out[i]) << "side " << c.side << " value " << i;
    }
}

TEST_F(PopupHolderTest, ABorderFrom3To5GrowsTwoPixelsASideAroundAFixedContent)
{
    holder = kiv_popup_test_holder_new(owner);
    const kiv_rect r{100, 100, 200, 100};
    kiv_popup_test_holder_setrect(holder, &r);
    const State before(holder);
    kiv_popup_test_holder_set(holder, "borderthickness", 5);
    const State after(holder);
    EXPECT_EQ(after.x(), before.x() - 2);
    EXPECT_EQ(after.y(), before.y() - 2);
    EXPECT_EQ(after.w(), before.w() + 4);
    EXPECT_EQ(after.h(), before.h() + 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(after.content()[i], before.content()[i]) << "the content stays put, value " << i;
    EXPECT_EQ(after.content()[0], 100);
    EXPECT_EQ(after.content()[1], 100);
}

TEST_F(PopupHolderTest, APopupOffEveryDisplayComesBackInsideTheNearestOne)
{
    const kiv_rect whole[] = {{0, 0, 1280, 1024}, {1280, 0, 1024, 768}};
    const double scales[] = {1, 1};
    const struct {
        int displays;
        kiv_rect popup, item;
        int out[4];
    } cases[] = {
        // on screen enough: unchanged
        {1, {1200, 900, 200, 100}, {0, 0, 0, 0}, {1200, 900, 200, 100}},
        // wholly off the one display: pulled back inside it
        {1, {5000, 5000, 200, 100}, {0, 0, 0, 0}, {1080, 924, 200, 100}},
        {1, {-900, -900, 200, 100}, {0, 0, 0, 0}, {0, 0, 200, 100}},
        // and sideways off the item it would cover (no room right of it)
        {1, {5000, 5000, 200, 100}, {1100, 950, 30, 20}, {895, 924, 200, 100}},
        // room right of the item: there
        {1, {5000, 5000, 200, 100}, {10, 950, 30, 20}, {1080, 924, 200, 100}},
        {1, {-900, 5000, 200, 100}, {10, 950, 30, 20}, {45, 924, 200, 100}},
        // two displays: the one nearest the popup's centre
        {2, {3000, 100, 200, 100}, {0, 0, 0, 0}, {2104, 100, 200, 100}},
        {2, {-3000, 100, 200, 100}, {0, 0, 0, 0}, {0, 100, 200, 100}},
    };
    for (const auto &c : cases) {
        kiv_graphics_test_set_displays(whole, whole, scales, c.displays);
        int out[4] = {};
        kiv_popup_test_keep_on_screen(&c.popup, &c.item, out);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(out[i], c.out[i]) << c.popup.x << ", " << c.popup.y << " value " << i;
    }
    // no display: the bounds stay
    kiv_graphics_test_set_displays(whole, whole, scales, 0);
    int out[4] = {};
    kiv_popup_test_keep_on_screen(&cases[1].popup, &cases[1].item, out);
    EXPECT_EQ(out[0], 5000);
    EXPECT_EQ(out[1], 5000);
}

TEST_F(PopupHolderTest, TheGrowAnimationStartsFromAOnePixelStrip)
{
    const kiv_rect b{10, 20, 200, 100};
    const int strips[4][4] = {{10, 20, 1, 100}, {10, 20, 200, 1}, {209, 20, 1, 100}, {10, 119, 200, 1}};
    for (int pos = 0; pos < 4; pos++) {
        int out[4] = {};
        kiv_popup_test_grow_strip(&b, pos, out);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(out[i], strips[pos][i]) << "position " << pos;
    }

    // "animationgrowpos" 3: shown, it starts at its bottom row and the
    // animator takes it to the final bounds
    set_one_display({0, 0, 1280, 1024});
    holder = kiv_popup_test_holder_new(owner);
    const kiv_rect r{100, 100, 200, 100};
    kiv_popup_test_holder_setrect(holder, &r);
    const State placed(holder);
    kiv_popup_test_holder_set(holder, "animationtime", 200);
    kiv_popup_test_holder_set(holder, "animationgrowpos", 3);
    kiv_popup_test_holder_show(holder, 0);
    const State shown(holder);
    EXPECT_TRUE(shown.visible());
    EXPECT_EQ(shown.x(), placed.x());
    EXPECT_EQ(shown.y(), placed.y() + placed.h() - 1);
    EXPECT_EQ(shown.w(), placed.w());
    EXPECT_EQ(shown.h(), 1);
    const int final[4] = {placed.x(), placed.y(), placed.w(), placed.h()};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(shown.destination()[i], final[i]) << i;
    kiv_popup_test_holder_hide(holder);
    EXPECT_FALSE(State(holder).visible());
}

TEST_F(PopupHolderTest, HidingReportsVisibleZeroToTheOwner)
{
    holder = kiv_popup_test_holder_new(owner);
    kiv_popup_test_holder_show(holder, 0);
    EXPECT_TRUE(State(holder).visible());
    kiv_popup_test_holder_hide(holder);
    EXPECT_FALSE(State(holder).visible());
    EXPECT_EQ(owner->visible, 0);
    EXPECT_EQ(owner->visibleReports, 1);
}

TEST_F(PopupHolderTest, TheFramePaintsThePatchersLockedColourAndTheBorder)
{
    holder = kiv_popup_test_holder_new(owner);
    view = popuptest::make_view(patcher, kiv_rect{0, 0, 800, 600}, kiv_rect{0, 0, 0, 0}, 0);
    const kiv_jrgba green{0, 1, 0, 1};
    ASSERT_EQ(object_attr_setjrgba(patcher, gensym("locked_bgcolor"), &green), KIV_ERR_NONE);
    kiv_popup_test_holder_setownerview(holder, view);
    EXPECT_EQ(kiv_popup_test_holder_background(holder), 0xFF00FF00u);

    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 206, 106);
    kiv_popup_test_holder_paint(holder, img);
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 103, 53), 0xFF00FF00u) << "the background";
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 103, 1), 0xFF555555u) << "the border";
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 0, 0) >> 24, 0u) << "the rounded corner";
    kiv_graphics_test_image_free(img);
}

TEST_F(PopupHolderTest, OnlyALivePatcherViewCountsAsTheOwnerView)
{
    holder = kiv_popup_test_holder_new(owner);
    view = popuptest::make_view(patcher, kiv_rect{0, 0, 800, 600}, kiv_rect{300, 40, 30, 20}, 1);
    const kiv_jrgba red{1, 0, 0, 1};
    object_attr_setjrgba(patcher, gensym("locked_bgcolor"), &red);

    // an object that is no patcher view is refused
    kiv_popup_test_holder_setownerview(holder, owner);
    EXPECT_EQ(kiv_popup_test_holder_background(holder), 0x80000000u);
    popuptest::View *stray = popuptest::make_view(owner, kiv_rect{}, kiv_rect{}, 0);
    kiv_popup_test_holder_setownerview(holder, stray);
    EXPECT_EQ(kiv_popup_test_holder_background(holder), 0x80000000u) << "its patcher is no patcher";
    object_free(stray);

    kiv_popup_test_holder_setownerview(holder, view);
    kiv_popup_test_holder_settoolbarcmd(holder, "mixer");
    EXPECT_EQ(kiv_popup_test_holder_background(holder), 0xFFFF0000u);
    kiv_popup_test_holder_show(holder, 0);

    // the view closes while the popup shows: a repaint and a placement read
    // nothing of it
    object_free(view);
    view = nullptr;
    const State before(holder);
    kiv_popup_test_holder_place(holder);
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 206, 106);
    kiv_popup_test_holder_paint(holder, img);
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 103, 53) >> 24, 0x80u) << "black at half alpha";
    kiv_graphics_test_image_free(img);
    const State after(holder);
    EXPECT_EQ(after.x(), before.x()) << "no placement";
    EXPECT_EQ(after.y(), before.y());
    EXPECT_EQ(kiv_popup_test_holder_background(holder), 0x80000000u);

    // a new object at the freed view's address is not taken for it
    popuptest::View *next = popuptest::make_view(patcher, kiv_rect{}, kiv_rect{}, 0);
    EXPECT_EQ(kiv_popup_test_holder_background(holder), 0x80000000u);
    object_free(next);
}

TEST_F(PopupHolderTest, ATallPopupAtASideToolbarIsCentredOnTheOwnerView)
{
    const struct {
        double ownerHeight;
        int y;
    } cases[] = {
        {200, 47}, // (200 - 106) / 2: centred on the owner view
        {600, 85}, // never lower than 15 above the item's top
    };
    for (const auto &c : cases) {
        holder = kiv_popup_test_holder_new(owner);
        view = popuptest::make_view(patcher, kiv_rect{0, 0, 800, c.ownerHeight}, kiv_rect{0, 100, 20, 20}, 2);
        kiv_popup_test_holder_setownerview(holder, view);
        kiv_popup_test_holder_settoolbarcmd(holder, "inspector");
        kiv_popup_test_holder_place(holder);
        const State s(holder);
        EXPECT_EQ(s.y(), c.y) << c.ownerHeight;
        EXPECT_EQ(s.x(), -206) << "left of a left toolbar's item";
        EXPECT_EQ(s.side(), 3);
        EXPECT_EQ(view->asked, 1);
        kiv_popup_test_holder_free(holder);
        holder = nullptr;
        object_free(view);
        view = nullptr;
    }
}
