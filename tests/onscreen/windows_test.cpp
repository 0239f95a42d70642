// Top-level windows on a real display (no window manager, so no frame and
// no title bar): the menu bar and the content below it, the shortcuts, the
// cascade, recreation, the close box, activation, the scheduler following
// the program's focus, and menus staying open in a window of ours.
#include <gtest/gtest.h>

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_jpopupmenu.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_sysmenu.h>

#include "../windows/windows_test_util.h"
#include "graphics/context/jgraphics_shared.h"
#include "graphics/graphics_testing.h"
#include "kiv_test_console.h"
#include "x11_session.h"

#include <algorithm>

using namespace wintest;

namespace {

// Each test makes a change through the kiv_windows_test_* hooks and reads the outcome back, while
// xsession supplies keys, pointer, focus and foreign windows over an X connection of its own.
// Mapping, focus and menus follow asynchronously, so a step that depends on them pumps the main
// loop with xsession::run_until before anything is asserted. The Screen fixture gives its tests an
// open display and a loaded interface. Owners, views and the test command's receiver keep a log of
// the calls they get; a test clears it where earlier entries would confuse the check.
constexpr int kCtrl = KIV_SHORTCUT_CONTROL;

struct Screen : ::testing::Test {
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so without a display no window
        // is touched.
        ASSERT_TRUE(xsession::open());
        load_interface();
    }
    // Shows the window and waits until it is mapped and active.
    static void show(Window &w)
    {
        // Being mapped and being active are two separate states: the first is asked of the X
        // server, the second of the program, and tests that send keys need both.
        kiv_windows_test_window_show(w.w);
        ASSERT_TRUE(xsession::run_until([&] { return xsession::viewable(kiv_windows_test_window_handle(w.w)); }));
        ASSERT_TRUE(xsession::run_until([&] { return kiv_windows_test_window_is_active(w.w) == 1; }));
    }
    // Compares whole entries, so an argument belongs to the text: "activate -1" does not match a
    // plain "activate".
    static bool logged(const std::vector<std::string> &log, const std::string &what)
    {
        return std::find(log.begin(), log.end(), what) != log.end();
    }
};

TEST_F(Screen, AWindowOpensWithTheMenuBarAndItsContentBelowIt)
{
    Window w("Patch");
    show(w);
    EXPECT_EQ(kiv_windows_test_window_menubar_height(w.w), 24);
    const std::vector<int> b = w.bounds(), c = w.content();
    EXPECT_EQ(c[1], b[1] + 24) << "the content starts below the bar";
    EXPECT_EQ(c[2], 800);
    EXPECT_EQ(c[3], 600) << "the bar grew the window, not shrank the content";
    // Here 24 stands without the window's own top added, so the frame is measured inside the
    // window, while content() above gives its place on the screen.
    int fr[4];
    kiv_windows_test_frame_bounds(w.view->frame, fr);
    EXPECT_EQ(fr[1], 24);
    EXPECT_EQ(w.title(), "Patch");
    EXPECT_EQ(kiv_windows_test_frame_has_focus(w.view->frame), 1) << "the content takes the focus";
}

TEST_F(Screen, ConsecutiveWindowsSitTwentyFivePixelsApartAndTheSeventhOnTheFirst)
{
    // Held by pointer so that all seven windows are alive together, keeping their slots taken, and
    // one can still be destroyed on its own further down.
    std::vector<std::unique_ptr<Window>> ws;
    for (int i = 0; i < 7; i++)
        ws.push_back(std::make_unique<Window>());
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(kiv_windows_test_window_slot(ws[size_t(i)]->w), i);
    // Window i lies 25 * i pixels from the first on both axes, up to 125 for i = 5. The seventh
    // starts over at offset 0 instead of going on to 150.
    for (int i = 1; i < 6; i++) {
        EXPECT_EQ(ws[size_t(i)]->bounds()[0] - ws[size_t(i - 1)]->bounds()[0], 25);
        EXPECT_EQ(ws[size_t(i)]->bounds()[1] - ws[size_t(i - 1)]->bounds()[1], 25);
    }
    EXPECT_EQ(ws[6]->bounds()[0], ws[0]->bounds()[0]);
    EXPECT_EQ(ws[6]->bounds()[1], ws[0]->bounds()[1]);
    // moving the first frees its slot: the next opens at the slot-0 place
    const int x0 = ws[0]->bounds()[0], y0 = ws[0]->bounds()[1];
    // The slot-0 place is read before this call, since afterwards ws[0] no longer stands there.
    // Its slot then reads 127, outside the 0 to 5 that the cascade handed out.
    kiv_windows_test_window_setbounds(ws[0]->w, 300, 300, 400, 300);
    EXPECT_EQ(kiv_windows_test_window_slot(ws[0]->w), 127);
    ws.pop_back(); // the seventh goes too: slot 0 is free
    Window next;
    EXPECT_EQ(kiv_windows_test_window_slot(next.w), 0);
    EXPECT_EQ(next.bounds()[0], x0);
    EXPECT_EQ(next.bounds()[1], y0);
}

TEST_F(Screen, ADisabledShortcutIsNotConsumed)
{
    TestCommand &t = test_command();
    Window w;
    show(w);
    // Showing the window may already have made entries, so the log is emptied just before the key
    // is sent.
    t.receiver->log->clear();
    t.receiver->enabled = 0;
    EXPECT_EQ(kiv_windows_test_window_key(w.w, 'j', kCtrl, 'j'), 0);
    EXPECT_FALSE(logged(*t.receiver->log, "wintest_do"));
    int code = 0;
    // The 0 returned above says the window did not use the key; this checks that it then went on
    // to the focused component, with code giving back the same 'j'.
    EXPECT_GE(kiv_windows_test_frame_keys(w.view->frame, &code), 1) << "the focused component had the key";
    EXPECT_EQ(code, 'j');
    // test_command() hands out a reference to shared state that other tests use too, so the
    // command is switched on again.
    t.receiver->enabled = 1;
}

TEST_F(Screen, AShortcutRunsItsCommandOnceWithoutBuildingMenus)
{
    TestCommand &t = test_command();
    Window w;
    show(w);
    t.receiver->log->clear();
    t.receiver->enabled = 1;
    // Read after show(), so menus built while opening the window are not counted; the check is for
    // no increase from the key alone.
    const int built = kiv_windows_test_model_menus_built();
    EXPECT_EQ(kiv_windows_test_window_key(w.w, 'j', kCtrl, 'j'), 1);
    EXPECT_EQ(std::count(t.receiver->log->begin(), t.receiver->log->end(), "wintest_do"), 1);
    EXPECT_EQ(kiv_windows_test_model_menus_built(), built) << "no top-level menu was rebuilt";
    EXPECT_EQ(t.receiver->owner, w.owner) << "performed for the window the key came from";
    // window commands are off while the owner is no window object
    EXPECT_EQ(kiv_windows_test_window_key(w.w, 'w', kCtrl, 'w'), 0);
    EXPECT_FALSE(logged(*w.owner->log, "close"));
}

TEST_F(Screen, CtrlCInATextEditorStaysWithTheEditor)
{
    Window w;
    show(w);
    kiv_windows_test_frame_focus_editor(w.view->frame, "hello");
    // The focus has to arrive before the key is sent, or the key would be judged against the
    // component that had it before.
    ASSERT_TRUE(xsession::run_until([&] { return kiv_windows_test_frame_editor_has_focus(w.view->frame) == 1; }));
    w.owner->log->clear();
    // The 1 only says that something used the key, the editor or a command. The owner's log tells
    // which: no "copy" entry means the editor kept it.
    EXPECT_EQ(kiv_windows_test_window_key(w.w, 'c', kCtrl, 'c'), 1);
    EXPECT_FALSE(logged(*w.owner->log, "copy")) << "the window's copy command did not run";
}

TEST_F(Screen, FloatingAndTitleBarChangedInOneBatchRecreateOnce)
{
    Window w;
    show(w);
    const int peers = kiv_windows_test_window_peers(w.w);
    const std::vector<int> before = w.bounds();
    // While the hold is on, requests to recreate are only noted, so the peer count stands still.
    // Releasing it carries out both at once: two requests raise the count by 1, not by 2.
    kiv_windows_test_window_hold(w.w, 1);
    w.owner->floating = 1;
    kiv_windows_test_window_recreate(w.w);
    w.owner->hastitlebar = 0;
    kiv_windows_test_window_recreate(w.w);
    EXPECT_EQ(kiv_windows_test_window_peers(w.w), peers) << "held";
    kiv_windows_test_window_hold(w.w, 0);
    EXPECT_EQ(kiv_windows_test_window_peers(w.w), peers + 1);
    EXPECT_EQ(kiv_windows_test_window_menubar_height(w.w), 0) << "floating windows have no bar";
    const std::vector<int> after = w.bounds();
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[1], before[1]);
    // With floating on and the title bar off the style bits come to 0x1800. The desktop flags are
    // read separately because the 0x800 bit must not turn up there.
    EXPECT_EQ(kiv_windows_test_window_stylebits(w.w), 0x800 | 0x1000);
    EXPECT_EQ(kiv_windows_test_window_deskflags(w.w) & 0x800, 0) << "the style bits are no desktop flags";
    // The whole log is compared and was not cleared, so a second recreation, the reverse order or
    // an entry made while showing the window would fail here.
    EXPECT_EQ(*w.view->log, (std::vector<std::string>{"recreate_invis", "recreate_vis"}));
}

TEST_F(Screen, TheCloseBoxOfAWindowWithoutCloseDoesNothing)
{
    for (int hasclose : {0, 1}) {
        // A new owner for each round, with hasclose set before the window is built around it.
        Owner *o = make_owner();
        o->hasclose = hasclose;
        Window w("", 0, o);
        kiv_windows_test_window_press_close(w.w);
        EXPECT_EQ(logged(*w.owner->log, "close"), hasclose == 1) << hasclose;
    }
}

TEST_F(Screen, TheFirstWindowShownMakesHighDpiChangesNeedARestart)
{
    const kiv_int32 was = jgraphics_get_highdpi();
    kivtest::ConsoleMark m;
    // Changing the setting and changing it back leaves it as it was, and both happen before
    // show(), when a change is still expected to pass without a notice.
    jgraphics_set_highdpi(!was);
    jgraphics_set_highdpi(was);
    EXPECT_EQ(m.count("restart Kiv for High DPI"), 0) << "no window yet";
    Window w;
    show(w);
    jgraphics_set_highdpi(!was);
    EXPECT_EQ(m.count("restart Kiv for High DPI"), 1);
    // The setting already has this value from the step before, so the count stays at 1. The
    // original value is restored after the last count, where another notice no longer matters.
    jgraphics_set_highdpi(!was);
    EXPECT_EQ(m.count("restart Kiv for High DPI"), 1) << "no change, no notice";
    jgraphics_set_highdpi(was);
}

TEST_F(Screen, FocusingAWindowMakesItTheActiveWindow)
{
    Window a, b;
    // The owner is its own command target, so what the target is told ends up in b's log, where it
    // is looked for below.
    b.owner->commandtarget = b.owner;
    show(a);
    show(b);
    // b is already active after show(b). Going to a first makes the return to b a real change of
    // the active window.
    kiv_windows_test_window_tofront(a.w);
    ASSERT_TRUE(xsession::run_until([&] { return kiv_getactivewindow() == a.owner; }));
    kiv_windows_test_window_tofront(b.w);
    ASSERT_TRUE(xsession::run_until([&] { return kiv_getactivewindow() == b.owner; }));
    EXPECT_EQ(kiv_getactivenonfloatingwindow(), b.owner);
    EXPECT_TRUE(logged(*b.owner->log, "activate -1")) << "the command target was told";
    // a floating window becomes active, never the active non-floating one
    Owner *fo = make_owner();
    fo->floating = 1;
    Window f("", 0, fo);
    show(f);
    ASSERT_TRUE(xsession::run_until([&] { return kiv_getactivewindow() == f.owner; }));
    EXPECT_EQ(kiv_getactivenonfloatingwindow(), b.owner);
}

TEST_F(Screen, AForeignWindowTakingTheFocusSuspendsTheScheduler)
{
    Window w;
    show(w);
    ASSERT_TRUE(xsession::run_until([] { return kiv_windows_test_activation_state() == 1; }));
    EXPECT_EQ(sched_issuspended(), 0);
    // This window belongs to the session's own connection, so to the toolkit the focus has gone to
    // another program.
    const unsigned long foreign = xsession::foreign_window_focused();
    ASSERT_TRUE(xsession::run_until([] { return kiv_windows_test_activation_state() == 0; }));
    EXPECT_EQ(sched_issuspended(), 1);
    // No window manager hands the focus back, so the test does it explicitly; the scheduler is
    // checked only after the program has noticed.
    xsession::focus(kiv_windows_test_window_handle(w.w));
    ASSERT_TRUE(xsession::run_until([] { return kiv_windows_test_activation_state() == 1; }));
    EXPECT_EQ(sched_issuspended(), 0);
    xsession::destroy_window(foreign);
}

TEST_F(Screen, ABarMenuStaysOpenInAWindowOfOursAndClosesWithoutFocus)
{
    Window w;
    show(w);
    // the pointer rests off the window, as a pointer that never moved over
    // a window of ours makes the toolkit close the menu at once
    xsession::move_pointer(1270, 1010);
    // The condition is never true, so this just runs the loop for 300 ms, and the false it returns
    // is ignored.
    xsession::run_until([] { return false; }, 300);
    kiv_windows_test_window_showmenu(w.w, 0);
    ASSERT_TRUE(xsession::run_until([] { return kiv_windows_test_open_menus() > 0; }));
    // Opening is not enough: the loop runs another 400 ms, giving whatever might close the menu
    // time to do so before it is counted again.
    xsession::run_until([] { return false; }, 400);
    EXPECT_GT(kiv_windows_test_open_menus(), 0) << "still open";
    kiv_windows_test_dismiss_menus();
    ASSERT_TRUE(xsession::run_until([] { return kiv_windows_test_open_menus() == 0; }));
    xsession::run_until([] { return false; }, 300); // the window has its focus back
    // a foreign window takes the focus: a menu opened then closes
    const unsigned long foreign = xsession::foreign_window_focused();
    ASSERT_TRUE(xsession::run_until([] { return kiv_windows_test_activation_state() == 0; }));
    kiv_windows_test_window_showmenu(w.w, 0);
    EXPECT_TRUE(xsession::run_until([] { return kiv_windows_test_open_menus() == 0; }, 2000));
    xsession::destroy_window(foreign);
}

TEST_F(Screen, APopupMenuOpenedFromOurWindowStaysOpenUntilAKeyAnswers)
{
    Window w;
    show(w); // no focus set by the test: the window took it
    // the pointer rests off the window (a pointer that never moved, over a
    // window of ours, makes the toolkit close the menu at once)
    xsession::move_pointer(1270, 1010);
    xsession::run_until([] { return false; }, 300);
    kiv_jpopupmenu *m = jpopupmenu_create();
    for (int i = 1; i <= 3; i++)
        jpopupmenu_additem(m, i, ("Item " + std::to_string(i)).c_str(), nullptr, 0, 0, nullptr);
    // Arranged before the menu opens, because jpopupmenu_popup returns only with the answer, here
    // 2, the number of the chosen item.
    kiv_graphics_test_popup_keys("ddr", 500); // half a second later
    EXPECT_EQ(jpopupmenu_popup(m, kiv_pt{200, 200}, 0), 2);
    jpopupmenu_destroy(m);
}

TEST(PhysicalKeys, TheKeyStateIsReadFromTheServer)
{
    ASSERT_TRUE(xsession::open());
    const struct {
        unsigned long keysym;
        short (*call)(void);
        short code; // IsKeyDown's code
    } cases[] = {{0xffe3, CmdKeyDown, 55}, {0xffe1, ShiftKeyDown, 56}, {0xffe9, OptionKeyDown, 58}};
    for (const auto &c : cases) {
        EXPECT_EQ(c.call(), 0) << std::hex << c.keysym;
        // The key is pressed in the server and the main loop is not run before the state is read,
        // so an answer built from handled events would still say 0.
        xsession::key(c.keysym, true);
        // A pressed key reads as the top bit alone, which in a short is -32768; a comparison with
        // 1 or with "greater than 0" would miss it.
        EXPECT_EQ(c.call(), short(0x8000)) << std::hex << c.keysym;
        EXPECT_EQ(IsKeyDown(c.code), short(0x8000)) << c.code;
        // Released again both to check the way back to 0 and to keep the key from staying down for
        // whatever runs next.
        xsession::key(c.keysym, false);
        EXPECT_EQ(c.call(), 0) << std::hex << c.keysym;
    }
}

TEST_F(Screen, FullScreenIsToldToTheContent)
{
    Window w;
    show(w);
    // the content hears its own notifications
    ASSERT_EQ(object_attach_byptr_register(w.view, w.view, S("nobox")), 0);
    kiv_windows_test_window_fullscreen(w.w, 1);
    // The change takes effect while the loop runs, so the state is asked for only once the
    // notification is in the log.
    ASSERT_TRUE(xsession::run_until([&] { return logged(*w.view->log, "fullscreen_entered"); }));
    EXPECT_EQ(kiv_windows_test_window_is_fullscreen(w.w), 1);
    kiv_windows_test_window_fullscreen(w.w, 0);
    ASSERT_TRUE(xsession::run_until([&] { return logged(*w.view->log, "fullscreen_exited"); }));
    EXPECT_EQ(kiv_windows_test_window_is_fullscreen(w.w), 0);
    // The view was attached and registered by this test, so both are undone, in reverse order,
    // before w is destroyed.
    object_detach_byptr(w.view, w.view);
    object_unregister(w.view);
}

} // namespace
