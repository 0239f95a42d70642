// The patcher toolbars in a frame made for a real patcher view: items from
// the view's toolbar set, the toolbar mode, the pinned preference, the pin,
// the hover reveal and captions on the test's clock, the long press, the
// item's click, and the menus that wait while the window may close.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmenu.h>
#include <kiv/kiv_path.h>

#include "graphics/graphics_testing.h"
#include "graphics/input/jinput_shared.h"
#include "patcherframe/toolbar_testing.h"
#include "patcherview/patcherview_init.h"
#include "ui/menus/interface.h"
#include "ui/toolbarcontrols/toolbarcontrols_testing.h"

#include <string>
#include <vector>

using namespace dtest;

namespace {

void *make_view(void *p)
{
    kiv_atom a;
    atom_setobj(&a, p);
    return object_new_typed(S("nobox"), S("patcherview"), 1, &a);
}

struct Toolbars : DocTest {
    void SetUp() override
    {
        DocTest::SetUp();
        patcherview_classinit();
        jmenu_init();
        folder.write("tbframe.json", R"({"interface":{
            "controls":[{"id":"tbf_zoom","classname":"viewzoommenu","label":"Zoom","length":60,"minlength":40}],
            "commands":[{"message":"tbf_lock","label":"Lock","caption":"Unlocked","downcaption":"Locked"},
                        {"message":"tbf_new","label":"New"}],
            "menus":[{"id":"tbf_hold","label":"Hold","flags":4,"commands":["tbf_new"]},
                     {"id":"tbf_pick","label":"Pick","commands":["tbf_new"]}],
            "commandgroups":[{"id":"permanent","commands":["tbf_new"]}],
            "toolbars":[{"id":"tbf_bar","commands":["tbf_lock","-","tbf_new"," ","--",":","tbf_new"]},
                        {"id":"tbf_side","commands":["tbf_lock","tbf_new","tbf_hold","tbf_pick","tbf_nothing"]},
                        {"id":"tbf_controls","commands":["tbf_zoom","tbf_new"]}],
            "toolbargroups":[{"id":"tbf_group","toolbar":"tbf_bar","lefttoolbar":"tbf_side"},
                             {"id":"patchereditor","toolbar":"tbf_bar","toptoolbar":"tbf_side"}]}})");
        ASSERT_EQ(jmenu_interface_fromfile("tbframe.json", folder.id), 0);
        kiv_ptoolbar_test_clock(0);
        // one screen, so that menus have somewhere to open
        static const std::vector<kiv::graphics::DisplayArea> displays = {
            {{0, 0, 1280, 1024}, {0, 0, 1280, 1000}, 1.0}};
        kiv::graphics::set_test_displays(&displays);
    }
    void TearDown() override
    {
        kiv_ptoolbar_test_clock(-1);
        kiv_graphics_test_popup_answer(nullptr, nullptr);
        kiv::graphics::set_test_displays(nullptr);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            freeobject(*it);
        made.clear();
    }
    std::vector<void *> made; // views and patchers, freed in this order backwards
    // A frame of 600 x 400 for a new view of a new patcher with the set.
    kiv_ptoolbar_test *frame(const char *set, void **view = nullptr, void **patcher = nullptr,
                            std::vector<std::pair<const char *, long>> attrs = {})
    {
        void *p = kivtest::new_patcher();
        for (auto &[name, value] : attrs)
            object_attr_setlong(p, S(name), value);
        void *v = make_view(p);
        made.push_back(p);
        made.push_back(v);
        object_attr_setsym(v, S("toolbarid"), S(set));
        if (view)
            *view = v;
        if (patcher)
            *patcher = p;
        return kiv_ptoolbar_test_new(v, 600, 400);
    }
    static kiv_ptoolbar_test_state state(kiv_ptoolbar_test *t, int side)
    {
        kiv_ptoolbar_test_state s{};
        kiv_ptoolbar_test_get(t, side, &s);
        return s;
    }
};

std::vector<int> item_ids(kiv_ptoolbar_test *t, int side, std::vector<std::string> *names = nullptr)
{
    std::vector<int> ids;
    kiv_ptoolbar_test_state s{};
    kiv_ptoolbar_test_get(t, side, &s);
    for (int i = 0; i < s.items; i++) {
        char name[64];
        ids.push_back(kiv_ptoolbar_test_item(t, side, i, name, sizeof(name)));
        if (names)
            names->push_back(name);
    }
    return ids;
}

} // namespace

TEST_F(Toolbars, TheFrameBuildsEachSideFromTheViewsSetWithItsItemsSizesAndPin)
{
    kiv_ptoolbar_test *t = frame("tbf_group");
    std::vector<std::string> names;
    EXPECT_EQ(item_ids(t, 0, &names), (std::vector<int>{1, -1, 3, -2, -3, -100, 7}));
    EXPECT_EQ(names[0], "tbf_lock"); // found by the command's name
    EXPECT_EQ(names[2], "tbf_new");
    EXPECT_EQ(item_ids(t, 2), (std::vector<int>{-101, 1, 2, 3, 4, 5, -101}));
    EXPECT_TRUE(item_ids(t, 1).empty());
    const struct Side {
        int side, visible, pin, across;
        int pinW, pinH;
    } sides[] = {{0, 1, 1, 34, 14, 7}, {1, 0, 0, 34, 0, 0}, {2, 1, 1, 34, 7, 14}, {3, 0, 0, 34, 0, 0}};
    for (const Side &c : sides) {
        SCOPED_TRACE(c.side);
        const kiv_ptoolbar_test_state s = state(t, c.side);
        EXPECT_EQ(s.visible, c.visible);
        EXPECT_EQ(s.pin, c.pin);
        EXPECT_EQ(c.side <= 1 ? s.bounds[3] : s.bounds[2], c.across);
        EXPECT_EQ(s.pinbounds[2], c.pinW);
        EXPECT_EQ(s.pinbounds[3], c.pinH);
    }
    EXPECT_EQ(state(t, 0).pinbounds[1], 0);     // the bottom toolbar's inner edge is its top
    EXPECT_EQ(state(t, 2).pinbounds[0], 34 - 7); // the left one's is its right

    const struct Size {
        int side, index;
        std::vector<int> sizes;
    } sizes[] = {
        {0, 0, {34, 27, 37}}, // the first definition
        {0, 2, {29, 27, 37}},
        {0, 5, {8, 4, 8}},    // the small spacer
        {2, 0, {34, 34, 34}}, // the margin, as wide as the toolbar
    };
    for (const Size &c : sizes) {
        SCOPED_TRACE(c.index);
        int got[3] = {};
        EXPECT_EQ(kiv_ptoolbar_test_item_sizes(t, c.side, c.index, got), 1);
        EXPECT_EQ(std::vector<int>(got, got + 3), c.sizes);
    }
    kiv_ptoolbar_test_free(t);
}

TEST_F(Toolbars, ModeTwoStaysOnlyForTheEditorSetsAndANewSetRebuildsTheItems)
{
    void *v = nullptr;
    kiv_ptoolbar_test *t = frame("tbf_group", &v);
    EXPECT_EQ(kiv_ptoolbar_test_mode(t, 2), 1);
    EXPECT_EQ(kiv_ptoolbar_test_mode(t, 0), 0);
    object_attr_setsym(v, S("toolbarid"), S("patchereditor"));
    EXPECT_EQ(kiv_ptoolbar_test_mode(t, 2), 2);
    object_attr_setsym(v, S("toolbarid"), S("liveeditor9"));
    EXPECT_EQ(kiv_ptoolbar_test_mode(t, 2), 2);
    object_attr_setsym(v, S("toolbarid"), S("patchereditor"));
    kiv_ptoolbar_test_update(t);
    EXPECT_EQ(item_ids(t, 1), (std::vector<int>{1, 2, 3, 4, 5})); // no margins across the top
    EXPECT_TRUE(item_ids(t, 2).empty());
    EXPECT_EQ(state(t, 2).visible, 0);
    EXPECT_EQ(state(t, 2).pin, 0);
    kiv_ptoolbar_test_free(t);
}

TEST_F(Toolbars, ThePinnedPreferenceComesFromThePatcherAndThePinTurnsIt)
{
    const struct Case {
        const char *what;
        std::vector<std::pair<const char *, long>> attrs;
        int bottomPinned;
    } cases[] = {
        {"nothing saved", {}, 1},
        {"last saved unpinned", {{"toolbars_unpinned_last_save", 8}}, 0},
        {"another side's bit", {{"toolbars_unpinned_last_save", 7}}, 1},
        {"pin wins over the mask", {{"bottomtoolbarpinned", 1}, {"toolbars_unpinned_last_save", 8}}, 1},
        {"unpin", {{"bottomtoolbarpinned", 2}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        kiv_ptoolbar_test *t = frame("patchereditor", nullptr, nullptr, c.attrs);
        const kiv_ptoolbar_test_state s = state(t, 0);
        EXPECT_EQ(s.pinned, c.bottomPinned);
        EXPECT_EQ(s.shown, c.bottomPinned);
        kiv_ptoolbar_test_free(t);
    }

    kiv_ptoolbar_test *t = frame("patchereditor");
    char text[64];
    // mode 1: the pin neither shows its caption nor reacts
    ASSERT_EQ(kiv_ptoolbar_test_mode(t, 1), 1);
    EXPECT_EQ(kiv_ptoolbar_test_pin_caption(t, 0, text, sizeof(text)), 0);
    kiv_ptoolbar_test_pin_press(t, 0, 0);
    EXPECT_EQ(state(t, 0).pinned, 1);
    ASSERT_EQ(kiv_ptoolbar_test_mode(t, 2), 2);
    EXPECT_EQ(kiv_ptoolbar_test_pin_caption(t, 0, text, sizeof(text)), 1);
    EXPECT_STREQ(text, "Unpin toolbar");
    kiv_ptoolbar_test_pin_press(t, 0, 0);
    EXPECT_EQ(state(t, 0).pinned, 0);
    EXPECT_EQ(state(t, 1).pinned, 1); // only this one
    EXPECT_EQ(kiv_ptoolbar_test_pin_caption(t, 0, text, sizeof(text)), 1);
    EXPECT_STREQ(text, "Pin toolbar");
    // Alt: every toolbar with items takes the opposite of this one's state
    kiv_ptoolbar_test_pin_press(t, 1, 1);
    EXPECT_EQ(state(t, 0).pinned, 0);
    EXPECT_EQ(state(t, 1).pinned, 0);
    kiv_ptoolbar_test_pin_press(t, 0, 1);
    EXPECT_EQ(state(t, 0).pinned, 1);
    EXPECT_EQ(state(t, 1).pinned, 1);
    kiv_ptoolbar_test_free(t);
}

TEST_F(Toolbars, AnUnpinnedToolbarRevealsAfter150InItsHotZoneAndHidesAfter400)
{
    kiv_ptoolbar_test *t = frame("patchereditor", nullptr, nullptr, {{"bottomtoolbarpinned", 2}});
    ASSERT_EQ(kiv_ptoolbar_test_mode(t, 2), 2);
    ASSERT_EQ(state(t, 0).shown, 0);
    int c[4] = {};
    kiv_ptoolbar_test_content(t, nullptr, c);
    const int bottom = c[1] + c[3], x = c[0] + c[2] / 2, far = c[1] + 60;
    EXPECT_EQ(state(t, 0).bounds[1], bottom); // hidden below the content's edge
    // the hot zone: 4 around the hidden toolbar, clipped 4 below the content
    EXPECT_EQ(kiv_ptoolbar_test_in_zone(t, 0, x, bottom - 4), 1);
    EXPECT_EQ(kiv_ptoolbar_test_in_zone(t, 0, x, bottom - 5), 0);
    EXPECT_EQ(kiv_ptoolbar_test_in_zone(t, 0, x, bottom + 3), 1);
    EXPECT_EQ(kiv_ptoolbar_test_in_zone(t, 1, x, c[1] - 10), 0); // pinned: no zone

    const struct Step {
        long long at;
        int kind; // 0 move, 1 move with the button down, 2 the timer's tick
        int y;
        int expect; // the delay armed, or whether shown after the tick
    } steps[] = {
        {1000, 0, bottom - 2, 150}, {1149, 2, bottom - 2, 0}, {1150, 2, bottom - 2, 1}, // revealed
        {1200, 0, bottom - 20, 0},                                                    // inside while shown
        {2000, 0, far, 400},        {2100, 0, far + 10, 300}, {2399, 2, far, 1},
        {2400, 2, far, 0},                                                            // hidden
        {3000, 0, bottom - 2, 150}, {3050, 0, far, 100},      {3150, 2, far, 0}, // in and out: no reveal
        {4000, 1, bottom - 2, 0},                                                     // a button held
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.at);
        kiv_ptoolbar_test_clock(s.at);
        if (s.kind == 2) {
            EXPECT_EQ(kiv_ptoolbar_test_tick(t, 0, x, s.y), s.expect);
            kiv_ptoolbar_test_settle(t);
        } else {
            EXPECT_EQ(kiv_ptoolbar_test_hover(t, 0, x, s.y, s.kind), s.expect);
        }
    }
    // shown again, then the divider's drag slides it out; a pinned one stays
    kiv_ptoolbar_test_clock(5000);
    kiv_ptoolbar_test_hover(t, 0, x, bottom - 2, 0);
    kiv_ptoolbar_test_clock(5150);
    ASSERT_EQ(kiv_ptoolbar_test_tick(t, 0, x, bottom - 2), 1);
    kiv_ptoolbar_test_settle(t);
    EXPECT_EQ(state(t, 0).bounds[1], bottom - 34);
    kiv_ptoolbar_test_divider_drag(t);
    EXPECT_EQ(state(t, 0).shown, 0);
    EXPECT_EQ(state(t, 1).shown, 1);
    kiv_ptoolbar_test_settle(t);
    EXPECT_EQ(state(t, 0).bounds[1], bottom);
    // mode 1: no hot zone, the toolbar counts as always shown
    ASSERT_EQ(kiv_ptoolbar_test_mode(t, 1), 1);
    EXPECT_EQ(kiv_ptoolbar_test_in_zone(t, 0, x, bottom - 2), 0);
    kiv_ptoolbar_test_free(t);
}

TEST_F(Toolbars, CaptionsWaitHalfASecondOrShowAtOnceWithinAQuarterOfTheLast)
{
    kiv_ptoolbar_test *t = frame("tbf_group");
    char text[128];
    ASSERT_EQ(kiv_ptoolbar_test_caption_text(t, 2, 1, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "Unlocked"); // the caption stands in for the label while off
    ASSERT_EQ(kiv_ptoolbar_test_caption_text(t, 2, 2, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "New");
    ASSERT_EQ(kiv_ptoolbar_test_caption_text(t, 2, 3, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "Hold");
    ASSERT_EQ(kiv_ptoolbar_test_caption_text(t, 2, 5, text, sizeof(text)), 0);
    EXPECT_STREQ(text, ""); // neither command, menu nor control

    const struct Step {
        long long at;
        int index, enter;
        int expect, ms;
    } steps[] = {
        {10000, 1, 1, 1, 500}, {10100, 1, 0, 0, 0}, // left at 10100
        {10349, 2, 1, 2, 250}, {10400, 2, 0, 0, 0}, // within 250: at once
        {10650, 1, 1, 1, 500},                      // 250 after: waits again
        {10700, 1, 0, 0, 0},   {20000, 5, 1, 0, 0}, // no text, no caption
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.at);
        kiv_ptoolbar_test_clock(s.at);
        int ms = -1;
        EXPECT_EQ(kiv_ptoolbar_test_item_hover(t, 2, s.index, s.enter, &ms), s.expect);
        EXPECT_EQ(ms, s.ms);
    }
    kiv_ptoolbar_test_free(t);
}

// A user's move or resize of the window is one made while a button is held;
// it holds captions back until the button is released.
TEST_F(Toolbars, NoCaptionShowsWhileTheUserMovesOrResizesTheWindow)
{
    kiv_ptoolbar_test *t = frame("tbf_group");
    const struct Step {
        int button;   // the mouse's button held
        int move;     // the window moved (1) or resized (2) first
        int expect;   // the hover's caption: 0 none, 1 waiting
    } steps[] = {
        {1, 1, 0}, {1, 0, 0}, // a move with the button held, and while it stays held
        {0, 0, 1},            // released: the move is over
        {0, 1, 1},            // the program's own move
        {1, 0, 1},            // a button held without a move
        {1, 2, 0}, {0, 0, 1}, // a resize likewise
    };
    long long at = 50000;
    int x = 10;
    for (const Step &s : steps) {
        SCOPED_TRACE(testing::Message() << "step at " << at);
        kiv_ptoolbar_test_clock(at += 1000);
        kiv_ptoolbar_test_button(t, s.button);
        x += 20;
        if (s.move == 1)
            kiv_ptoolbar_test_move_window(t, x, 30, 0, 0);
        else if (s.move == 2)
            kiv_ptoolbar_test_move_window(t, 30, 30, 600 + x, 420);
        int ms = -1;
        EXPECT_EQ(kiv_ptoolbar_test_item_hover(t, 2, 2, 1, &ms), s.expect);
        kiv_ptoolbar_test_item_hover(t, 2, 2, 0, &ms);
    }
    kiv_ptoolbar_test_button(t, -1);
    kiv_ptoolbar_test_free(t);
}

TEST_F(Toolbars, ALongPressFiresAt600AndTheReleaseMakesNoClick)
{
    kiv_ptoolbar_test *t = frame("tbf_group");
    int ms = 0;
    EXPECT_EQ(kiv_ptoolbar_test_item_press(t, 2, 3, 0, &ms), 1); // the long-press menu item
    EXPECT_EQ(ms, 600);
    EXPECT_EQ(kiv_ptoolbar_test_item_press(t, 2, 3, 1, &ms), 3); // fired, the menus shown
    EXPECT_EQ(ms, 0);
    EXPECT_EQ(kiv_ptoolbar_test_item_press(t, 2, 3, 2, &ms), 2); // released: pending cleared
    EXPECT_EQ(kiv_ptoolbar_test_item_press(t, 2, 1, 0, &ms), 0); // a command: no long press
    EXPECT_EQ(ms, 0);
    kiv_ptoolbar_test_item_press(t, 2, 1, 2, &ms);
    kivtest::ConsoleMark mark;
    kiv_ptoolbar_test_item_click(t, 2, 5);
    EXPECT_TRUE(mark.has("click, but no command object!"));
    kiv_ptoolbar_test_free(t);
}

namespace {

struct Closing {
    kiv_ptoolbar_test *frame = nullptr;
    std::vector<std::string> texts;
    kiv_atom_long answer = 0;
};

// Reads the menu, then closes the window (the frame goes) during the wait.
kiv_atom_long close_during_menu(const kiv_graphics_test_popup_item *items, int count, const kiv_rect *, void *arg)
{
    auto *c = static_cast<Closing *>(arg);
    for (int i = 0; i < count; i++)
        c->texts.push_back(items[i].separator ? "-" : items[i].text);
    kiv_ptoolbar_test_free(c->frame);
    c->frame = nullptr;
    return c->answer;
}

} // namespace

TEST_F(Toolbars, TheMenusThatWaitGoOnOnlyWhileTheItemAndToolbarStillExist)
{
    const struct Case {
        const char *what;
        int action; // 0 the customisation menu, 1 the item's menu by a click, 2 by a long press
        int index;
        kiv_atom_long answer;
        std::vector<std::string> texts;
    } cases[] = {
        {"remove, then the window closed", 0, 1, 5000, {"Remove Lock from Toolbar"}},
        {"the item's menu", 1, 4, 1, {"New"}},
        {"the long press's menus", 2, 3, 1, {"New"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Closing closing;
        closing.answer = c.answer;
        closing.frame = frame("tbf_group");
        kiv_graphics_test_popup_answer(close_during_menu, &closing);
        kiv_ptoolbar_test *t = closing.frame;
        int ms = 0;
        if (c.action == 0)
            kiv_ptoolbar_test_right_press(t, 2, c.index);
        else if (c.action == 1)
            kiv_ptoolbar_test_item_click(t, 2, c.index);
        else if (kiv_ptoolbar_test_item_press(t, 2, c.index, 0, &ms) == 1)
            kiv_ptoolbar_test_item_press(t, 2, c.index, 1, &ms);
        kiv_graphics_test_popup_answer(nullptr, nullptr);
        EXPECT_EQ(closing.frame, nullptr); // the frame went during the wait
        ASSERT_FALSE(closing.texts.empty());
        EXPECT_EQ(closing.texts.front(), c.texts.front());
        if (closing.frame)
            kiv_ptoolbar_test_free(closing.frame);
    }
}

TEST_F(Toolbars, TheCustomisationMenuOffersNoRemovalOfAPermanentItemAndNoneForAnotherOwner)
{
    struct Seen {
        int menus = 0;
        std::vector<std::string> texts;
    } seen;
    kiv_graphics_test_popup_answer(
        [](const kiv_graphics_test_popup_item *items, int count, const kiv_rect *, void *arg) -> kiv_atom_long {
            auto *s = static_cast<Seen *>(arg);
            s->menus++;
            for (int i = 0; i < count; i++)
                s->texts.push_back(items[i].text);
            return 0;
        },
        &seen);
    void *v = nullptr;
    kiv_ptoolbar_test *t = frame("tbf_group", &v);
    kiv_ptoolbar_test_right_press(t, 2, 2); // "tbf_new" is in the "permanent" group
    EXPECT_EQ(seen.menus, 0);
    kiv_ptoolbar_test_right_press(t, 2, 1);
    EXPECT_EQ(seen.menus, 1);
    EXPECT_EQ(seen.texts, std::vector<std::string>{"Remove Lock from Toolbar"});
    void *other = kivtest::new_patcher();
    object_attr_setobj(v, S("owner"), other);
    kiv_ptoolbar_test_right_press(t, 2, 1);
    EXPECT_EQ(seen.menus, 1);
    kiv_ptoolbar_test_free(t);
    object_attr_setobj(v, S("owner"), nullptr);
    freeobject(other);
}

TEST_F(Toolbars, AControlItemHoldsItsControlsComponentSizedEnabledAndCustomisedWithIt)
{
    kiv_toolbar_test_start(); // the control classes
    kiv_ptoolbar_test *t = frame("tbf_controls");
    ASSERT_EQ(item_ids(t, 0), (std::vector<int>{1, 2}));
    int sizes[3] = {};
    ASSERT_EQ(kiv_ptoolbar_test_item_sizes(t, 0, 0, sizes), 1);
    EXPECT_EQ(std::vector<int>(sizes, sizes + 3), (std::vector<int>{60, 40, 60})); // length, minlength
    char text[64];
    ASSERT_EQ(kiv_ptoolbar_test_caption_text(t, 0, 0, text, sizeof(text)), 0);
    EXPECT_STREQ(text, "Zoom");
    int bounds[4] = {};
    EXPECT_EQ(kiv_ptoolbar_test_item_control(t, 0, 0, -1, bounds), 1);
    EXPECT_GT(bounds[2], 0);
    EXPECT_GT(bounds[3], 0);
    EXPECT_EQ(kiv_ptoolbar_test_item_control(t, 0, 0, 0, nullptr), 0); // follows the item
    EXPECT_EQ(kiv_ptoolbar_test_item_control(t, 0, 0, 1, nullptr), 1);
    EXPECT_EQ(kiv_ptoolbar_test_item_control(t, 0, 1, -1, nullptr), -1); // a command item holds none

    std::vector<std::string> texts;
    kiv_graphics_test_popup_answer(
        [](const kiv_graphics_test_popup_item *items, int count, const kiv_rect *, void *arg) -> kiv_atom_long {
            for (int i = 0; i < count; i++)
                static_cast<std::vector<std::string> *>(arg)->push_back(items[i].text);
            return 0;
        },
        &texts);
    kiv_ptoolbar_test_right_press_control(t, 0, 0); // the control's item is the one removed
    EXPECT_EQ(texts, std::vector<std::string>{"Remove Zoom from Toolbar"});
    kiv_ptoolbar_test_free(t);
}

TEST_F(Toolbars, AnItemsIconIsRecolouredBlackToTheStateColourAndWhiteToNothing)
{
    ASSERT_EQ(path_addpath(folder.id, 0, 0), 0);
    folder.write("tbf_icon.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                                 "<rect width=\"8\" height=\"16\" fill=\"#000000\"/>"
                                 "<rect x=\"8\" width=\"8\" height=\"16\" fill=\"#ffffff\"/></svg>");
    folder.write("tbf_paint.json", R"({"interface":{
        "colors":[{"id":"toolbar_enabled_off","oncolor":[0,0,255]},{"id":"toolbar_enabled_on","oncolor":[255,0,0]}],
        "commands":[{"message":"tbf_painted","label":"Painted","icon":"tbf_icon.svg","flags":256}],
        "toolbars":[{"id":"tbf_paintbar","commands":["tbf_painted"]}]}})");
    ASSERT_EQ(jmenu_interface_fromfile("tbf_paint.json", folder.id), 0);
    kiv_ptoolbar_test *t = frame("tbf_paintbar");
    const struct Case {
        int on;
        kiv_uint32 ring;
    } cases[] = {{0, 0xFF0000FFu}, {1, 0xFFFF0000u}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.on);
        kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 64, 64);
        int wh[2] = {};
        ASSERT_EQ(kiv_ptoolbar_test_item_paint(t, 0, 0, c.on, img, wh), 0);
        ASSERT_GE(wh[0], 27); // the toolkit may stretch it up to 37
        const int x0 = (wh[0] - 16) / 2, y0 = (wh[1] - 16) / 2;
        EXPECT_EQ(kiv_graphics_test_image_pixel(img, x0 + 2, y0 + 8), c.ring);     // black: the state colour
        EXPECT_EQ(kiv_graphics_test_image_pixel(img, x0 + 13, y0 + 8) >> 24, 0u); // white: transparent
        // the menu triangle at the bottom centre, in the state colour
        EXPECT_EQ(kiv_graphics_test_image_pixel(img, wh[0] / 2, wh[1] - 2), c.ring);
        kiv_graphics_test_image_free(img);
    }
    kiv_ptoolbar_test_free(t);
}
