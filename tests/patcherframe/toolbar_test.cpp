// The patcher toolbars: the item factory's ids from the interface file's
// toolbars, the sizes, the pinned preference, caption texts and the hover
// reveal's timeline on a clock of the test's own.
#include <gtest/gtest.h>

#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_path.h>

#include "kiv_test_env.h"
#include "patcherframe/frame_toolbar_rules.h"
#include "patcherframe/toolbar_testing.h"
#include "ui/menus/interface.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Loads the test's interface file once per process; later calls return at once. It returns void
// because ASSERT_EQ needs that. A failed assertion leaves only this function, so the calling test
// still runs its cases.
void read_toolbars()
{
    static bool done = false;
    if (done)
        return;
    // Set before the load, so a load that fails is not tried again by a later call.
    done = true;
    kivtest::ensure_kernel();
    jmenu_init();
    // mkdtemp writes the unique name over the X's in place, so this has to be a writable array and
    // not a pointer to a literal.
    char t[] = "/tmp/kiv_tbtest_XXXXXX";
    const std::string dir = mkdtemp(t);
    short id = 0;
    char name[KIV_FILENAME_MAX];
    // Called for the folder's id, which the load below needs; name is not read afterwards, and no
    // file called "none" is created.
    path_frompotentialpathname((dir + "/none").c_str(), &id, name);
    // The stream is a temporary, destroyed at the end of this statement, so the JSON is flushed
    // and closed before it is read below.
    std::ofstream(dir + "/tbtest.json") << R"({"interface":{
        "commands":[{"message":"tbt_lock","label":"Lock"},{"message":"tbt_new","label":"New"}],
        "toolbars":[{"id":"tbt_bar","commands":["tbt_lock","-","tbt_new"," ","--",":","tbt_new"]},
                    {"id":"tbt_specials","commands":["-"," ","--",":","-",":"]},
                    {"id":"tbt_side","commands":["tbt_lock","tbt_new"]}],
        "toolbargroups":[{"id":"tbt_group","toolbar":"tbt_bar","lefttoolbar":"tbt_side"}]}})";
    ASSERT_EQ(jmenu_interface_fromfile("tbtest.json", id), 0);
    std::filesystem::remove_all(dir);
}

std::vector<int> ids(const char *set, int side, bool all)
{
    int out[64];
    // n is the count the factory reports, and min keeps the range inside the 64 slots should it be
    // larger.
    const int n = kiv_ptoolbar_test_factory_ids(set, side, all ? 1 : 0, out, 64);
    return std::vector<int>(out, out + std::min(n, 64));
}

} // namespace

// A positive id is the command's place in its toolbar's list, counted from 1 with the specials
// included. In tbt_bar "tbt_new" stands third and seventh, so its two uses get 3 and 7 and stay
// distinct. Specials have fixed negative ids and may repeat in a toolbar, but the offered list
// names each once, after the definitions.
TEST(Toolbar, TheFactoryGivesDefinitionIndicesSpecialIdsAndMarginsOnVerticalToolbars)
{
    read_toolbars();
    const struct Case {
        const char *what, *set;
        int side;
        bool all;
        std::vector<int> expect;
    } cases[] = {
        {"a group's bottom toolbar", "tbt_group", 0, false, {1, -1, 3, -2, -3, -100, 7}},
        {"every id it offers, specials once", "tbt_group", 0, true, {1, 3, 7, -1, -2, -3, -100}},
        {"a group's left toolbar begins and ends with a margin", "tbt_group", 2, false, {-101, 1, 2, -101}},
        {"offered on a vertical toolbar", "tbt_group", 2, true, {1, 2, -101}},
        {"a side the group leaves out", "tbt_group", 1, false, {}},
        {"a single toolbar fills the bottom only", "tbt_bar", 0, false, {1, -1, 3, -2, -3, -100, 7}},
        {"and no other side", "tbt_bar", 3, false, {}},
        {"only specials", "tbt_specials", 0, false, {-1, -2, -3, -100, -1, -100}},
        {"only specials, offered once each", "tbt_specials", 0, true, {-1, -2, -3, -100}},
        {"no such set", "tbt_none", 0, false, {}},
        {"the empty set", "", 0, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ids(c.set, c.side, c.all), c.expect);
    }
}

TEST(Toolbar, SizesSpecialNamesAndCaptionTexts)
{
    EXPECT_EQ(kToolbarThickness, 34);
    // A spacer prefers a quarter of the thickness, 34 / 4 = 8.5, while the palette's copy takes
    // half, 17.
    const ToolbarItemSizes spacer = toolbar_spacer_sizes(34, false), palette = toolbar_spacer_sizes(34, true);
    EXPECT_EQ(spacer.preferred, 8); // 8.5 rounds to even
    EXPECT_EQ(spacer.maximum, 8);
    EXPECT_EQ(spacer.minimum, 4);
    EXPECT_EQ(palette.preferred, 17);
    // Both ties go to the even neighbour: rounding halves up would give 3 here and 9 for the 8.5
    // above.
    EXPECT_EQ(toolbar_spacer_sizes(10, false).preferred, 2); // 2.5 to even
    EXPECT_EQ(toolbar_spacer_sizes(10, false).minimum, 2);
    // The argument is the item's id: the first definition is 34 wide, a later one 29.
    const ToolbarItemSizes first = toolbar_button_sizes(1), other = toolbar_button_sizes(2);
    EXPECT_EQ(first.preferred, 34);
    EXPECT_EQ(other.preferred, 29);
    EXPECT_EQ(other.minimum, 27);
    EXPECT_EQ(other.maximum, 37);
    // 0 means "not a special", which cannot clash with a definition because those count from 1.
    // Null and the empty name are accepted too.
    const struct {
        const char *name;
        int id;
    } names[] = {{"-", -1}, {" ", -2}, {"--", -3}, {":", -100}, {"lock", 0}, {"", 0}, {nullptr, 0}};
    for (const auto &n : names)
        EXPECT_EQ(toolbar_special_id(n.name), n.id) << (n.name ? n.name : "null");
    // The bytes E2 80 89 are a thin space in UTF-8. The literal is split because a hex escape
    // takes in every hex digit that follows, and the C of "Ctrl" is one.
    EXPECT_EQ(toolbar_caption_text("Lock", "Ctrl+E"), "Lock  (\xE2\x80\x89"
                                                      "Ctrl+E\xE2\x80\x89)");
    EXPECT_EQ(toolbar_caption_text("Lock", ""), "Lock");
}

// Only the values 1 and 2 decide by themselves; another value, such as 0 or 7, falls back to the
// mask just as a missing one does. A set bit in the mask means unpinned: 13 is 8 + 4 + 1 and lacks
// the top's 2, so the top stays pinned.
TEST(Toolbar, ThePinnedPreferenceReadsTheSidesAttributeThenTheSavedMask)
{
    const struct Case {
        const char *what;
        bool has;
        long value, mask;
        int side;
        bool pinned;
    } cases[] = {
        {"1 pins whatever the mask", true, 1, 15, 1, true},
        {"2 unpins", true, 2, 0, 1, false},
        {"0 with the top bit unpins the top", true, 0, 2, 1, false},
        {"0 with another bit pins the top", true, 0, 13, 1, true},
        {"no value reads the mask: bottom 8", false, 0, 8, 0, false},
        {"left 1", true, 0, 1, 2, false},
        {"right 4", true, 7, 4, 3, false},
        {"nothing saved pins", false, 0, 0, 3, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toolbar_pinned_preference(c.has, c.value, c.mask, c.side), c.pinned);
    }
    // The bits do not follow the order of the side numbers, so a shift by side would read the
    // wrong toolbar.
    EXPECT_EQ(toolbar_unpinned_bit(0), 8);
    EXPECT_EQ(toolbar_unpinned_bit(1), 2);
    EXPECT_EQ(toolbar_unpinned_bit(2), 1);
    EXPECT_EQ(toolbar_unpinned_bit(3), 4);
    EXPECT_STREQ(toolbar_pinned_attribute(1), "toptoolbarpinned");
}

TEST(Toolbar, TheHotZoneIsTheTargetGrownByTheMarginAndClippedToTheContent)
{
    const FrameRect content{0, 0, 400, 300};
    // A hidden toolbar lies just outside its edge: here y is 300, the content's bottom, and shown
    // it is 300 - 34 = 266. For the top, the last argument pushes it further out, to -34 - 28 =
    // -62.
    const FrameRect hiddenBottom = toolbar_target_bounds(content, 0, 400, 34, false, 0);
    EXPECT_EQ(hiddenBottom, (FrameRect{0, 300, 400, 34}));
    EXPECT_EQ(toolbar_target_bounds(content, 0, 400, 34, true, 0), (FrameRect{0, 266, 400, 34}));
    EXPECT_EQ(toolbar_target_bounds(content, 1, 400, 34, false, 28), (FrameRect{0, -62, 400, 34}));
    EXPECT_EQ(toolbar_target_bounds(content, 2, 34, 300, false, 0), (FrameRect{-34, 0, 34, 300}));
    EXPECT_EQ(toolbar_target_bounds(content, 3, 34, 300, true, 0), (FrameRect{366, 0, 34, 300}));
    // a hidden bottom toolbar: 4 above the content's bottom edge, clipped 4 below it
    EXPECT_EQ(toolbar_hot_zone(hiddenBottom, 0, false, 4, 0, 0, content), (FrameRect{-4, 296, 408, 8}));
    // the top toolbar's zone stretches over the find bar below it
    const FrameRect top = toolbar_target_bounds(content, 1, 400, 34, true, 0);
    // The margin makes the height 34 + 2 * 4 = 42, and the 52 added below gives 94.
    EXPECT_EQ(toolbar_hot_zone(top, 1, true, 4, 28, 52, content), (FrameRect{-4, -4, 408, 94}));
}

TEST(Toolbar, TheHoverTimelineRevealsAfter150AndHidesAfter400OnAFakeClock)
{
    // The arguments of check are: mouse in the zone, toolbar shown, button held, focus inside,
    // time now. It returns the delay to arm, or 0 when it arms nothing.
    ToolbarRevealTimeline t;
    // in the zone at 1000: a show armed for 1150
    EXPECT_EQ(t.check(true, false, false, false, 1000), 150);
    // A tick that comes early does nothing and leaves the deadline standing, so the next one at
    // 1150 still shows the toolbar.
    EXPECT_EQ(t.fire(1149), ToolbarRevealTimeline::none);
    EXPECT_EQ(t.fire(1150), ToolbarRevealTimeline::show);
    EXPECT_FALSE(t.running());
    // shown, the mouse leaves at 2000: hidden at 2400
    EXPECT_EQ(t.check(false, true, false, false, 2000), 400);
    // A repeated check does not push the deadline back: the hide stays due at 2400, not 2500.
    EXPECT_EQ(t.check(false, true, false, false, 2100), 0); // already running
    EXPECT_EQ(t.fire(2399), ToolbarRevealTimeline::none);
    EXPECT_EQ(t.fire(2400), ToolbarRevealTimeline::hide);
    // back inside a shown toolbar before its hide stops the timer
    t.check(false, true, false, false, 3000);
    t.check(true, true, false, false, 3100);
    EXPECT_FALSE(t.running());
    // a button held while entering, or the focus inside: nothing armed
    EXPECT_EQ(t.check(true, false, true, false, 4000), 0);
    // Focus inside keeps a shown toolbar open even though the mouse is outside.
    EXPECT_EQ(t.check(false, true, false, true, 4000), 0);
    EXPECT_FALSE(t.running());
    // outside while hidden: nothing
    EXPECT_EQ(t.check(false, false, false, false, 5000), 0);
}

TEST(Toolbar, ACaptionShowsAtOnceWithin250OfTheLastAndTheLongPressIs600)
{
    // The limit is exclusive: 249 after the last caption still counts, 250 does not.
    EXPECT_TRUE(toolbar_caption_at_once(1249, 1000));
    EXPECT_FALSE(toolbar_caption_at_once(1250, 1000));
    EXPECT_FALSE(toolbar_caption_at_once(5000, 0));
    // The frame tests in toolbar_component_test.cpp write 500, 600 and the margin of 4 as plain
    // numbers, so a change to these constants has to be made there as well.
    EXPECT_EQ(kToolbarCaptionMs, 500);
    EXPECT_EQ(kToolbarLongPressMs, 600);
    EXPECT_EQ(kToolbarSlideMs, 250);
    EXPECT_EQ(kToolbarHotZoneMargin, 4);
}
