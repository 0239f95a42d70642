// Window rules that run without a display: the cascade slots, the dirty
// mark, the size limits, the move back onto a display, and the menu-bar
// model with its menu processing.
#include "windows_test_util.h"

#include <kiv/kiv_sched.h>

#include "kiv_test_env.h"

#include <algorithm>
#include <cstring>

using namespace wintest;

namespace {

TEST(Cascade, SevenWindowsUseTheSixSlotsThenTheFirstAgain)
{
    // The slots taken are kept because each take has to be matched by one release; the counts
    // outlive this test.
    std::vector<int> slots;
    for (int i = 0; i < 7; i++)
        slots.push_back(kiv_windows_test_cascade_take());
    // With each slot held once, the seventh window shares slot 0, which then has a count of 2.
    EXPECT_EQ(slots, (std::vector<int>{0, 1, 2, 3, 4, 5, 0}));
    // the first window moves: slot 0 is held by the seventh alone, slot 1..5 by one each
    kiv_windows_test_cascade_release(slots[0]);
    EXPECT_EQ(kiv_windows_test_cascade_count(0), 1);
    // moving the seventh too frees slot 0: the next window takes it, not slot 1
    kiv_windows_test_cascade_release(slots[6]);
    const int next = kiv_windows_test_cascade_take();
    EXPECT_EQ(next, 0);
    // Slot 0 was taken anew by next and slots 1 to 5 are still held from the loop, so one release
    // each empties them all.
    for (int s : {next, 1, 2, 3, 4, 5})
        kiv_windows_test_cascade_release(s);
    for (int s = 0; s < 6; s++)
        EXPECT_EQ(kiv_windows_test_cascade_count(s), 0);
    kiv_windows_test_cascade_release(127); // no slot: nothing
}

TEST(Cascade, SlotsSitTwentyFivePixelsApart)
{
    // The position is the area's origin plus the left or top inset plus 25 times (slot + 1). Slot
    // 2 at 100, 30 gives 100 + 75 and 30 + 75; slot 0 with insets 4 and 22 gives 29 and 47.
    const struct {
        int slot, x, y, left, top, wantx, wanty;
    } cases[] = {
        {0, 0, 0, 0, 0, 25, 25},   {1, 0, 0, 0, 0, 50, 50},       {5, 0, 0, 0, 0, 150, 150},
        {2, 100, 30, 0, 0, 175, 105}, {0, 0, 0, 4, 22, 29, 47},
    };
    for (const auto &c : cases) {
        int x = 0, y = 0;
        kiv_windows_test_cascade_position(c.slot, c.x, c.y, c.left, c.top, &x, &y);
        EXPECT_EQ(x, c.wantx) << c.slot;
        EXPECT_EQ(y, c.wanty) << c.slot;
    }
}

TEST(Title, TheDirtyMarkAddsOneStarAndRemovesOnlyTheLast)
{
    // A dirty title gets a star even if the name already ends in one. A clean title is cut at its
    // last star, so "Note**" keeps its first star and "a*b" loses the "b" as well; a name without
    // a star stays whole.
    const struct {
        const char *name;
        int dirty;
        const char *want;
    } cases[] = {
        {"Untitled1", 1, "Untitled1*"}, {"Untitled1*", 0, "Untitled1"}, {"Note*", 1, "Note**"},
        {"Note**", 0, "Note*"},         {"plain", 0, "plain"},          {"", 1, "*"},
        {"a*b", 0, "a"},
    };
    for (const auto &c : cases) {
        char out[64] = "";
        kiv_windows_test_dirty_title(c.name, c.dirty, out, sizeof out);
        EXPECT_STREQ(out, c.want) << c.name << " " << c.dirty;
    }
}

TEST(Limits, ChromeRaisesTheMinimumByItsHeight)
{
    // The chrome is given as top, left, bottom, right, and the patcher keeps at least 50 x 50. In
    // the last case the width is 50 + 20 + 10 = 80 and the height 50 + 24 + 30 = 104.
    const struct {
        int chrome[4];
        int minw, minh;
    } cases[] = {
        {{0, 0, 0, 0}, 50, 50},
        {{24, 0, 0, 0}, 50, 74},       // the menu bar
        {{24 + 30, 0, 0, 0}, 50, 104}, // the menu bar and a top toolbar
        {{24, 20, 30, 10}, 80, 104},   // toolbars on every side
    };
    for (const auto &c : cases) {
        int w = 0, h = 0;
        kiv_windows_test_limits(c.chrome, &w, &h);
        EXPECT_EQ(w, c.minw);
        EXPECT_EQ(h, c.minh);
    }
}

TEST(OffDisplay, TheTitleBarIsBroughtBackOntoTheNearestArea)
{
    const int screen[] = {0, 0, 1280, 1024};
    // Each area is x, y, width and height; the second display begins where the first one ends, at
    // x 1280.
    const int two[] = {0, 0, 1280, 1024, 1280, 0, 1280, 1024};
    const int frame0[] = {0, 0, 0, 0};
    // dx and dy are the move to make, not the new place. A window from 1200 to 1600 on a 1280-wide
    // screen moves by -320. With its top at 5, a 20-pixel title bar starts at -15, so it moves
    // down by 15.
    const struct {
        int window[4];
        const int *areas;
        int n, dx, dy;
    } cases[] = {
        {{100, 100, 400, 300}, screen, 1, 0, 0},      // on screen
        {{1200, 100, 400, 300}, screen, 1, -320, 0},  // past the right edge
        {{-50, 100, 400, 300}, screen, 1, 50, 0},     // left of the area
        {{100, 5, 400, 300}, screen, 1, 0, 15},       // the title bar above the top
        {{100, 1100, 400, 300}, screen, 1, 0, -226},  // below: its bottom at the area's bottom less half the height
        {{1200, 100, 400, 300}, two, 2, 0, 0},        // across two displays: the union covers it
    };
    for (const auto &c : cases) {
        // 9 is no expected move, so a 0 must have been written by the call.
        int dx = 9, dy = 9;
        kiv_windows_test_shift(c.window, frame0, 20, c.areas, c.n, &dx, &dy);
        EXPECT_EQ(dx, c.dx) << c.window[0] << "," << c.window[1];
        EXPECT_EQ(dy, c.dy) << c.window[0] << "," << c.window[1];
    }
}

// ---- the menu-bar model ----

TEST(MenuModel, NamesAreTheInterfaceFilesMenuBar)
{
    load_interface();
    char names[16][64];
    const int n = kiv_windows_test_model_names(names, 16);
    // The count may exceed the room given, so the range is held to the 16 rows that exist.
    std::vector<std::string> got(names, names + std::min(n, 16));
    EXPECT_EQ(got, (std::vector<std::string>{"File", "Edit", "View", "Window", "Help"}));
}

TEST(MenuModel, AnIndexBeyondTheCountGivesAnEmptyMenuAndNoUpdate)
{
    load_interface();
    // The running number of menus built, compared before and after; its absolute value depends on
    // the tests run earlier.
    const int built = kiv_windows_test_model_menus_built();
    int ids[4], en[4];
    // The bar has five menus, so 5 is the first index past the end.
    EXPECT_EQ(kiv_windows_test_model_menu(5, ids, en, 4), 0);
    EXPECT_EQ(kiv_windows_test_model_menu(-1, ids, en, 4), 0);
    EXPECT_EQ(kiv_windows_test_model_menus_built(), built) << "no updatemenu";
    EXPECT_GT(kiv_windows_test_model_menu(0, ids, en, 4), 0);
    // A valid index builds its menu once, which shows that the counter does move.
    EXPECT_EQ(kiv_windows_test_model_menus_built(), built + 1);
}

TEST(MenuModel, UpdateWithoutAWindowTargetDisablesTheWindowCommands)
{
    TestCommand &t = test_command();
    (void)t;
    kiv_jcommand *close = jcommand_lookup(S("close"));
    ASSERT_NE(close, nullptr);
    kiv_jmenu *file = jmenu_lookup(S("file"));
    // Ids are looked up through the command; 0 means that no item was found.
    int closeid = 0;
    for (kiv_atom_long i = 0; i < jmenu_getitemcount(file); i++)
        if (jmenu_item_getcommand(jmenu_getitem(file, i)) == close)
            closeid = jmenu_item_getid(jmenu_getitem(file, i));
    ASSERT_NE(closeid, 0);
    Owner *owner = make_owner(); // not a window object
    // Both a missing target and an object that is no window must leave the window commands off.
    for (void *target : {static_cast<void *>(nullptr), static_cast<void *>(owner)}) {
        // Switched on again in each round, so a 0 afterwards is the work of menubar_update and not
        // left from the round before.
        jmenu_command_enable(S("close"), 1);
        jmenu_command_enable(S("copy"), 1);
        menubar_update(target, file);
        EXPECT_EQ(enabled_in_menu(0, closeid), 0) << (target ? "stand-in owner" : "no target");
        kiv_jcommand *copy = jcommand_lookup(S("copy"));
        kiv_jmenu *edit = jmenu_lookup(S("edit"));
        for (kiv_atom_long i = 0; i < jmenu_getitemcount(edit); i++) {
            if (jmenu_item_getcommand(jmenu_getitem(edit, i)) == copy) {
                EXPECT_EQ(jmenu_item_getenabled(jmenu_getitem(edit, i)), 0);
            }
        }
    }
    object_free(owner);
}

TEST(MenuModel, WhileAMenuIsTrackedSetstateRefuses)
{
    TestCommand &t = test_command();
    (void)t;
    // Stands for the bar being opened; until the matching call with 0, a command's state may not
    // be changed from outside.
    kiv_windows_test_model_activated(1);
    EXPECT_EQ(jmenu_command_setstate(S("wintest_do"), 1), -1);
    // Must be undone here, as the model is shared and later tests would find it still tracking.
    kiv_windows_test_model_activated(0);
    EXPECT_EQ(jmenu_command_setstate(S("wintest_do"), 0), 0);
}

TEST(MenuModel, ACommandDisabledWhileTheBarIsOpenShowsDisabledWhenItsMenuOpens)
{
    TestCommand &t = test_command();
    t.receiver->enabled = 1;
    // Establishes that the item starts enabled, so the 0 below comes from the change made while
    // the bar is open.
    EXPECT_EQ(enabled_in_menu(0, t.id), 1);
    kiv_windows_test_model_activated(1); // the bar is open: menus frozen
    t.receiver->enabled = 0;
    // Opening the menu asks the receiver again even though the menus are frozen, so the item shows
    // the new state.
    EXPECT_EQ(enabled_in_menu(0, t.id), 0);
    EXPECT_EQ(jmenu_getfrozen(), 1) << "the flag comes back after the update pass";
    kiv_windows_test_model_activated(0);
    // The receiver outlives this test, so its state is put back.
    t.receiver->enabled = 1;
}

TEST(MenuModel, AChoiceRunsTheCommandOnce)
{
    TestCommand &t = test_command();
    t.receiver->enabled = 1;
    // Drops what earlier tests made the receiver log, so the comparison below also proves that the
    // command ran just once.
    t.receiver->log->clear();
    kiv_windows_test_model_select(t.id);
    EXPECT_EQ(*t.receiver->log, (std::vector<std::string>{"wintest_do"}));
}

TEST(MenuModel, HighlightShowsTheCommandsHoverHelp)
{
    TestCommand &t = test_command();
    // The headline is left empty on purpose, to make the label "Do It" take its place.
    kiv_windows_test_clue_add("wintest_do", "", "Does it.");
    kiv_windows_test_model_highlight(t.id);
    const char *headline = nullptr, *text = nullptr;
    EXPECT_EQ(kiv_windows_test_clue_last(&headline, &text), 0);
    EXPECT_STREQ(headline, "Do It") << "the label stands in for an empty headline";
    EXPECT_STREQ(text, "Does it.");
    // a command without an entry clears the clue window
    kiv_jcommand *quit = jcommand_lookup(S("quit"));
    kiv_jmenu *file = jmenu_lookup(S("file"));
    for (kiv_atom_long i = 0; i < jmenu_getitemcount(file); i++)
        if (jmenu_item_getcommand(jmenu_getitem(file, i)) == quit)
            kiv_windows_test_model_highlight(jmenu_item_getid(jmenu_getitem(file, i)));
    // -1 means the last clue was a clear; the text is still written, as an empty string.
    EXPECT_EQ(kiv_windows_test_clue_last(&headline, &text), -1);
    EXPECT_STREQ(text, "");
    // closing the bar clears it
    kiv_windows_test_model_highlight(t.id);
    kiv_windows_test_model_activated(1);
    kiv_windows_test_model_activated(0);
    EXPECT_EQ(kiv_windows_test_clue_last(&headline, &text), -1);
}

TEST(MenuModel, ActiveWindowGettersReadTheReceiver)
{
    kivtest::ensure_kernel();
    // The application object is bound to the symbol "kiv"; the getters below read its two window
    // attributes.
    void *app = S("kiv")->thing;
    ASSERT_NE(app, nullptr);
    Owner *o = make_owner();
    object_attr_setobj(app, S("activewindow"), o);
    object_attr_setobj(app, S("activenonfloatingwindow"), o);
    EXPECT_EQ(kiv_getactivewindow(), o);
    EXPECT_EQ(kiv_getactivenonfloatingwindow(), o);
    // Both attributes are cleared before the owner is freed, or the application would keep
    // pointers to a freed object.
    object_attr_setobj(app, S("activewindow"), nullptr);
    object_attr_setobj(app, S("activenonfloatingwindow"), nullptr);
    EXPECT_EQ(kiv_getactivewindow(), nullptr);
    object_free(o);
}

TEST(MenuModel, TheReceiverAnswersUpdatecommand)
{
    kivtest::ensure_kernel();
    void *app = S("kiv")->thing;
    kiv_atom_long state = 0;
    // The method returns a number in a pointer-sized result, hence the cast: 1 for enabled, 0 for
    // disabled, -1 for a name it does not know. The state it may write is not looked at.
    auto ask = [&](const char *name) {
        return reinterpret_cast<kiv_atom_long>(object_method(app, S("updatecommand"), S(name), &state));
    };
    EXPECT_EQ(ask("newproj"), 1);
    EXPECT_EQ(ask("reference"), 1) << "no active window";
    EXPECT_EQ(ask("stopscheduler"), 1);
    EXPECT_EQ(ask("resume"), 0);
    EXPECT_EQ(ask("tracestep"), 0);
    EXPECT_EQ(ask("nothing_of_that_name"), -1);
}

} // namespace

namespace {

// ---- windows without a display (not on the desktop) ----

TEST(WindowLimits, TheMenuBarAndAToolbarRaiseTheMinimum)
{
    load_interface();
    // The minimum height is 50 of patcher plus the toolbar plus 24 for a menu bar: 30 with a menu
    // gives 104, 30 without one gives 80.
    const struct {
        int toolbar;
        int hasmenu;
        int minh;
    } cases[] = {{0, 0, 50}, {0, 1, 74}, {30, 1, 104}, {30, 0, 80}};
    for (const auto &c : cases) {
        Owner *o = make_owner();
        o->hasmenu = c.hasmenu;
        Window w("", c.toolbar, o);
        int minw = 0, minh = 0;
        kiv_windows_test_window_minsize(w.w, &minw, &minh);
        EXPECT_EQ(minw, 50);
        EXPECT_EQ(minh, c.minh) << "toolbar " << c.toolbar << " menu " << c.hasmenu;
        EXPECT_EQ(kiv_windows_test_window_menubar_height(w.w), c.hasmenu ? 24 : 0);
    }
}

TEST(WindowLimits, DraggingAnEdgeInwardStopsAtFiftyPixelsOfPatcher)
{
    load_interface();
    Window w("", 30); // a 30-pixel top toolbar, the 24-pixel bar
    // x, y, width and height as the window stands. The first case also counts on a width of 800:
    // 790 + 10 puts the dragged rectangle's right edge where it was.
    const std::vector<int> b = w.bounds();
    // The four flags name the dragged edges, and the opposite edge has to stay put. Dragging the
    // top down leaves the bottom at b[1] + b[3], so with the least height of 104 the new y is b[1]
    // + b[3] - 104.
    const struct {
        int r[4];
        int top, left, bottom, right;
        int want[4];
    } cases[] = {
        // the left edge dragged far right: the right edge stays, the patcher area is 50 wide
        {{b[0] + 790, b[1], 10, b[3]}, 0, 1, 0, 0, {b[0] + 800 - 50, b[1], 50, b[3]}},
        // the right edge dragged far left
        {{b[0], b[1], 5, b[3]}, 0, 0, 0, 1, {b[0], b[1], 50, b[3]}},
        // the bottom edge up: 50 of patcher below 24 + 30 of chrome
        {{b[0], b[1], b[2], 20}, 0, 0, 1, 0, {b[0], b[1], b[2], 104}},
        // the top edge down: the bottom stays
        {{b[0], b[1] + b[3] - 10, b[2], 10}, 1, 0, 0, 0, {b[0], b[1] + b[3] - 104, b[2], 104}},
        // nothing dragged: nothing clamped
        {{b[0], b[1], 300, 200}, 0, 0, 0, 0, {b[0], b[1], 300, 200}},
    };
    for (const auto &c : cases) {
        // The rectangle is corrected in place, so each case works on a copy.
        int r[4] = {c.r[0], c.r[1], c.r[2], c.r[3]};
        kiv_windows_test_window_constrain(w.w, r, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ(std::vector<int>(r, r + 4), std::vector<int>(c.want, c.want + 4))
            << c.top << c.left << c.bottom << c.right;
    }
}

TEST(WindowTitle, TheDirtyMarkFollowsTheContent)
{
    load_interface();
    // The name ends in a star of its own, so a mark that is added or removed can be told from the
    // name.
    Window w("Patch*");
    EXPECT_EQ(w.title(), "Patch*");
    w.view->dirty = 1;
    kiv_windows_test_window_update_dirty(w.w);
    EXPECT_EQ(w.title(), "Patch**");
    // The content is still dirty, but the mark is added on a change of state, not on each update.
    kiv_windows_test_window_update_dirty(w.w);
    EXPECT_EQ(w.title(), "Patch**") << "no change, no second mark";
    w.view->dirty = 0;
    kiv_windows_test_window_update_dirty(w.w);
    EXPECT_EQ(w.title(), "Patch*") << "only the last star goes";
    w.view->title = S("Other");
    w.view->dirty = 1;
    kiv_windows_test_window_update_dirty(w.w);
    // The new name is read while the window is dirty, so the title is rebuilt from it with one
    // mark.
    kiv_windows_test_window_update_title(w.w);
    EXPECT_EQ(w.title(), "Other*");
}

TEST(WindowClose, TheCloseBoxAsksTheOwnerOnlyWhenItMayClose)
{
    load_interface();
    for (int hasclose : {0, 1}) {
        Owner *o = make_owner();
        o->hasclose = hasclose;
        Window w("", 0, o);
        // The press only sends "close" to the owner, which logs it; the expected count is 1 when
        // the owner has a close box and 0 when not.
        kiv_windows_test_window_press_close(w.w);
        EXPECT_EQ(std::count(w.owner->log->begin(), w.owner->log->end(), "close"), hasclose) << hasclose;
    }
}

} // namespace

namespace {

// A device window object: its "devicerects" (any count) and "scalefactor".
struct Device {
    kiv_object ob;
    // How many of the rects the attribute gives out; the test lowers it to 7 without touching the
    // array.
    kiv_atom_long count;
    kiv_int32 rects[8]; // a "long" attribute keeps 32-bit values
    float scalefactor;
};

kiv_class *device_class()
{
    static kiv_class *c = [] {
        // No free function is given, because a Device holds no memory of its own.
        kiv_class *k = class_new("wintest_device", nullptr, nullptr, sizeof(Device), nullptr, 0);
        class_addattr(k, attr_offset_array_new("devicerects", S("long"), 8, 0, nullptr, nullptr,
                                               offsetof(Device, count), offsetof(Device, rects)));
        class_addattr(k, attr_offset_new("scalefactor", S("float32"), 0, nullptr, nullptr,
                                         offsetof(Device, scalefactor)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

TEST(DeviceComponent, EightDeviceRectsPlaceItAndSevenLeaveIt)
{
    load_interface();
    auto *dev = static_cast<Device *>(object_alloc(device_class()));
    View *assoc = make_view();
    void *d = kiv_windows_test_device_new(dev, assoc);
    // Bounds unlike any layout result, so an untouched component can be recognised.
    kiv_windows_test_device_setbounds(d, 1, 2, 3, 4);
    const kiv_int32 rects[] = {10, 20, 400, 300, 5, 6, 200, 100};
    dev->count = 7;
    // All eight numbers are in place in both rounds; only the count differs, so the count alone
    // decides whether the layout is applied.
    std::copy(rects, rects + 8, dev->rects);
    kiv_windows_test_device_layout(d);
    int r[4];
    kiv_windows_test_device_bounds(d, r);
    EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{1, 2, 3, 4})) << "seven numbers: unchanged";
    dev->count = 8;
    kiv_windows_test_device_layout(d);
    kiv_windows_test_device_bounds(d, r);
    // The two origins add up, 10 + 5 and 20 + 6, and the size is that of the second rectangle.
    EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{15, 26, 200, 100}));
    // The component goes first, while the device object and the view it was made with still exist.
    kiv_windows_test_device_free(d);
    // The frame has to be read out before the view that holds the pointer is freed; it is freed
    // after the view.
    void *frame = assoc->frame;
    object_free(assoc);
    kiv_windows_test_frame_free(frame);
    object_free(dev);
}

} // namespace
