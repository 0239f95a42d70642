// Desktop windows kept off the desktop, with their fades' clock driven by
// the test: fades, showing and hiding at once, painting at the window's
// opacity, geometry, and the mouse and hit-test messages to the owner.
#include <gtest/gtest.h>

#include "input_test_util.h"

#include <cmath>
#include <limits>

namespace {

using inputtest::events_of;
using inputtest::make_owner;
using inputtest::Owner;
using inputtest::OwnerKind;
using inputtest::state_of;

// Each test gets a hidden 40 x 30 window with its own owner, and a clock that moves only when the
// test calls advance. Fade results therefore depend on the milliseconds passed and not on how fast
// the test runs.
struct DesktopTest : ::testing::Test {
    kiv_uint32 now = 100000;
    Owner *owner = nullptr;
    kiv_jdesktopui *w = nullptr;

    void SetUp() override
    {
        // These two hooks take no window, so what they set is not tied to one; TearDown has to put
        // both back for the tests that follow.
        kiv_graphics_test_desktopui_offdesktop(1);
        kiv_graphics_test_desktopui_clock(1, now);
        owner = make_owner();
        const kiv_rect r{10, 20, 40, 30};
        w = jdesktopui_new(owner, 0, &r);
    }
    void TearDown() override
    {
        // The window was given the owner's pointer, so it goes first and cannot be left pointing
        // at a freed object.
        jdesktopui_destroy(w);
        object_free(owner);
        kiv_graphics_test_desktopui_clock(0, 0);
        kiv_graphics_test_desktopui_offdesktop(0);
    }
    // Moves the clock on by ms, the timer ticking every 33 ms while it runs.
    void advance(kiv_uint32 ms)
    {
        // The last step is cut short so the clock stops exactly at the end: advance(100) moves by
        // 33, 33, 33 and 1.
        const kiv_uint32 end = now + ms;
        while (now != end) {
            now = std::min<kiv_uint32>(now + 33, end);
            kiv_graphics_test_desktopui_clock(1, now);
            // Asked anew at every step, so ticks stop as soon as one of them finishes the fade,
            // while the clock still runs to the end.
            if (state_of(w).fading)
                kiv_graphics_test_desktopui_tick(w);
        }
    }
    float opacity() { return state_of(w).opacity; }
    // Fades the window fully in with fade times (300, 200).
    void fadedIn()
    {
        jdesktopui_setfadetimes(w, 300, 200);
        jdesktopui_setvisible(w, 1);
        // Exactly the fade-in time, so the last tick brings the opacity to 1 and ends the fade.
        advance(300);
    }
    // A fade-out's end: opacity 0, hidden, the timer stopped.
    void expectFadedOut()
    {
        EXPECT_EQ(opacity(), 0.0f);
        EXPECT_FALSE(state_of(w).visible);
        EXPECT_FALSE(state_of(w).fading);
    }
    // Straight ARGB of a pixel of the window painted into a fresh image.
    kiv_uint32 painted(int x, int y)
    {
        // The image has the window's size, so x and y are window coordinates. A new one each time
        // keeps an earlier painting from showing through.
        kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 40, 30);
        kiv_graphics_test_desktopui_paint(w, img);
        const kiv_uint32 p = kiv_graphics_test_image_pixel(img, x, y);
        kiv_graphics_test_image_free(img);
        return p;
    }
};

TEST_F(DesktopTest, NewWindowIsHiddenAtFullOpacity)
{
    const auto s = state_of(w);
    EXPECT_FALSE(s.visible);
    EXPECT_FALSE(s.ondesktop);
    EXPECT_FALSE(s.fading);
    // Hidden and transparent are separate: a new window is hidden, yet its opacity is already 1.
    EXPECT_EQ(s.opacity, 1.0f);
}

TEST_F(DesktopTest, WithoutFadeTimesVisibilityChangesAtOnce)
{
    jdesktopui_setvisible(w, 1);
    EXPECT_TRUE(state_of(w).visible);
    EXPECT_FALSE(state_of(w).fading);
    // The owner's fill arrives unchanged at full opacity: opaque red.
    EXPECT_EQ(painted(5, 5), 0xFFFF0000u);
    jdesktopui_setvisible(w, 0);
    EXPECT_FALSE(state_of(w).visible);
    EXPECT_FALSE(state_of(w).fading);
}

TEST_F(DesktopTest, FadesInAndOut)
{
    jdesktopui_setfadetimes(w, 300, 200);
    jdesktopui_setvisible(w, 1);
    EXPECT_TRUE(state_of(w).visible);
    EXPECT_TRUE(state_of(w).fading);
    // A fade-in starts from 0 as soon as it is asked for, before the first tick, so the window
    // does not flash at full opacity.
    EXPECT_EQ(opacity(), 0.0f);
    float last = 0;
    // Each step must raise the opacity, and after nine of them it stands at 297 / 300 = 0.99, just
    // short of the end.
    for (int i = 0; i < 9; i++) { // 297 ms
        advance(33);
        EXPECT_GT(opacity(), last) << i;
        last = opacity();
    }
    EXPECT_LT(opacity(), 1.0f);
    EXPECT_NEAR(opacity(), 297.0 / 300.0, 1e-6);
    // The missing 3 ms complete the 300, and the tick that reaches full opacity also stops the
    // fade.
    advance(3);
    EXPECT_EQ(opacity(), 1.0f);
    EXPECT_FALSE(state_of(w).fading);

    jdesktopui_setvisible(w, 0);
    EXPECT_TRUE(state_of(w).fading);
    // Half of the 200 ms fade-out. The window must stay visible meanwhile, since a hidden one
    // could not show the fade.
    advance(100);
    EXPECT_NEAR(opacity(), 0.5, 1e-6);
    EXPECT_TRUE(state_of(w).visible);
    // At 199 of 200 ms about 0.005 is left, so the window may not be hidden yet; the next
    // millisecond ends it.
    advance(99);
    EXPECT_TRUE(state_of(w).visible);
    EXPECT_GT(opacity(), 0.0f);
    advance(1);
    expectFadedOut();
}

TEST_F(DesktopTest, FadeInFromHalfLastsHalf)
{
    fadedIn();
    jdesktopui_setvisible(w, 0);
    advance(100);
    ASSERT_NEAR(opacity(), 0.5, 1e-6);
    jdesktopui_setvisible(w, 1);
    // A tick with no time passed, so the opacity must still be the one the fade-out had reached.
    kiv_graphics_test_desktopui_tick(w);
    EXPECT_NEAR(opacity(), 0.5, 1e-6); // it goes on from where the fade-out was
    // Going from 0.5 to 1 takes half of 300 ms, which is 150. After 149 ms the opacity is about
    // 0.997 and the fade still runs.
    advance(149);
    EXPECT_LT(opacity(), 1.0f);
    EXPECT_TRUE(state_of(w).fading);
    advance(1);
    EXPECT_EQ(opacity(), 1.0f);
    EXPECT_FALSE(state_of(w).fading);
}

TEST_F(DesktopTest, FadeInWhenFullyVisibleDoesNothing)
{
    // Shown while the fade times are still 0, so the window is at full opacity before the times
    // are set.
    jdesktopui_setvisible(w, 1);
    jdesktopui_setfadetimes(w, 300, 200);
    jdesktopui_setvisible(w, 1);
    EXPECT_FALSE(state_of(w).fading);
    EXPECT_EQ(opacity(), 1.0f);
}

// Setting the times to 0 during a fade: each fade keeps its own time, so it
// ends on time instead of dividing by 0.
TEST_F(DesktopTest, FadeTimesSetToZeroMidFade)
{
    jdesktopui_setfadetimes(w, 300, 200);
    jdesktopui_setvisible(w, 1);
    advance(99);
    jdesktopui_setfadetimes(w, 0, 0);
    // 199 of the original 300 ms have passed. Had the new time of 0 been taken up, the fade would
    // be over by now.
    advance(100);
    EXPECT_FALSE(std::isnan(opacity()));
    EXPECT_TRUE(state_of(w).fading);
    // Completes the 300 ms that were in force when the fade began.
    advance(101);
    EXPECT_EQ(opacity(), 1.0f);
    EXPECT_FALSE(state_of(w).fading);

    jdesktopui_setfadetimes(w, 300, 200);
    jdesktopui_setvisible(w, 0);
    advance(66);
    jdesktopui_setfadetimes(w, 0, 0);
    // 66 + 134 makes the 200 ms this fade-out started with.
    advance(134);
    expectFadedOut();
}

TEST_F(DesktopTest, ShownAtOnceAfterAFadeOut)
{
    fadedIn();
    jdesktopui_setvisible(w, 0);
    advance(200);
    ASSERT_FALSE(state_of(w).visible);
    jdesktopui_setfadetimes(w, 0, 0);
    // The fade-out left the opacity at 0, so showing at once has to set it back to 1; otherwise
    // the window would count as visible but paint nothing.
    jdesktopui_setvisible(w, 1);
    EXPECT_TRUE(state_of(w).visible);
    EXPECT_EQ(opacity(), 1.0f);
    EXPECT_FALSE(state_of(w).fading);
    EXPECT_EQ(painted(5, 5), 0xFFFF0000u);
}

TEST_F(DesktopTest, HideThenShowBeforeATick)
{
    // a fade-out that has not ticked yet is ended by a fade-in
    fadedIn();
    jdesktopui_setvisible(w, 0);
    // No tick has come between the two calls, so the opacity is still 1 and there is nothing to
    // fade in.
    jdesktopui_setvisible(w, 1);
    EXPECT_FALSE(state_of(w).fading);
    // Longer than either fade, so a fade-out left running would have hidden the window by now.
    advance(400);
    EXPECT_TRUE(state_of(w).visible);
    EXPECT_EQ(opacity(), 1.0f);

    // and by showing at once
    jdesktopui_setfadetimes(w, 0, 200);
    jdesktopui_setvisible(w, 0);
    // This time the fade-out has begun, to about 0.835 after 33 of 200 ms, so the opacity must be
    // put back as well as the fade ended.
    advance(33);
    jdesktopui_setvisible(w, 1);
    EXPECT_FALSE(state_of(w).fading);
    EXPECT_EQ(opacity(), 1.0f);
    advance(400);
    EXPECT_TRUE(state_of(w).visible);
}

TEST_F(DesktopTest, HidingAtOnceEndsAFadeIn)
{
    jdesktopui_setfadetimes(w, 300, 0);
    jdesktopui_setvisible(w, 1);
    advance(99);
    // The fade-out time is 0, so the window is hidden at once, in the middle of its fade-in at
    // 0.33.
    jdesktopui_setvisible(w, 0);
    EXPECT_FALSE(state_of(w).visible);
    EXPECT_FALSE(state_of(w).fading);
    // the next fade-in starts from 0
    jdesktopui_setvisible(w, 1);
    // It must not go on from the 0.33 at which the last fade-in was cut off.
    EXPECT_EQ(opacity(), 0.0f);
}

TEST_F(DesktopTest, PaintsAtTheWindowsOpacity)
{
    jdesktopui_setvisible(w, 1);
    EXPECT_EQ(painted(0, 0), 0xFFFF0000u);
    EXPECT_EQ(painted(38, 28), 0xFFFF0000u); // the last column is the path fill's edge
    // Hidden before the fade times are set, so this happens at once and the next show is a real
    // fade-in from 0.
    jdesktopui_setvisible(w, 0);
    jdesktopui_setfadetimes(w, 300, 200);
    jdesktopui_setvisible(w, 1);
    advance(150);
    ASSERT_NEAR(opacity(), 0.5, 1e-6);
    const kiv_uint32 p = painted(5, 5);
    // 255 x 0.5 is 127.5, and the tolerance of 1 admits either way of rounding it.
    EXPECT_NEAR(double(p >> 24), 127.5, 1.0);
    // The pixel is straight ARGB, so half opacity lowers the alpha alone and red stays at FF.
    EXPECT_EQ(p & 0x00FFFFFFu, 0x00FF0000u);
    // the owner's own alpha is halved too
    owner->colour = kiv_jrgba{0, 0, 1, 0.5};
    // The two opacities multiply: 255 x 0.5 x 0.5 = 63.75.
    EXPECT_NEAR(double(painted(5, 5) >> 24), 63.75, 1.0);
    EXPECT_GE(owner->paints, 2);
    EXPECT_TRUE(owner->contextInPaint);
}

TEST_F(DesktopTest, ContextOnlyWhilePainting)
{
    // Outside a paint there is no context to hand out, so code that asks must be ready for null.
    // The same is checked again after a paint and for a null window.
    EXPECT_EQ(jdesktopui_get_jgraphics(w), nullptr);
    jdesktopui_setvisible(w, 1);
    painted(0, 0);
    EXPECT_EQ(owner->paints, 1);
    EXPECT_TRUE(owner->contextInPaint);
    EXPECT_EQ(jdesktopui_get_jgraphics(w), nullptr);
    EXPECT_EQ(jdesktopui_get_jgraphics(nullptr), nullptr);
}

TEST_F(DesktopTest, OwnerLeavingSavesOpen)
{
    // The owner leaves this many saves open in its paint, and the window's opacity must be applied
    // all the same.
    owner->openSaves = 3;
    jdesktopui_setfadetimes(w, 300, 200);
    jdesktopui_setvisible(w, 1);
    advance(150);
    EXPECT_NEAR(double(painted(5, 5) >> 24), 127.5, 1.0);
    // Painted a second time because saves left over from the first paint must not change the next
    // one.
    EXPECT_NEAR(double(painted(5, 5) >> 24), 127.5, 1.0);
}

TEST_F(DesktopTest, OwnerWithoutPaintDrawsNothing)
{
    Owner *silent = make_owner(OwnerKind::Silent);
    const kiv_rect r{0, 0, 40, 30};
    kiv_jdesktopui *quiet = jdesktopui_new(silent, 0, &r);
    jdesktopui_setvisible(quiet, 1);
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 40, 30);
    kiv_graphics_test_desktopui_paint(quiet, img);
    // A pixel of 0 is still fully transparent: the window adds no background of its own.
    EXPECT_EQ(kiv_graphics_test_image_pixel(img, 5, 5), 0u);
    kiv_graphics_test_image_free(img);
    // and takes mouse events without answering them
    kiv_graphics_test_desktopui_mouse(quiet, "down", 1, 1, 0, 0, 0);
    kiv_graphics_test_desktopui_mouse(quiet, "wheel", 1, 1, 0, 0, 1);
    EXPECT_TRUE(silent->events->empty());
    jdesktopui_destroy(quiet);
    object_free(silent);
}

TEST_F(DesktopTest, OwnerWithMouseMethodsButNoPaintDrawsNothingAndGetsEveryMessage)
{
    Owner *mouse = make_owner(OwnerKind::MouseOnly);
    const kiv_rect r{0, 0, 40, 30};
    kiv_jdesktopui *blank = jdesktopui_new(mouse, 0, &r);
    jdesktopui_setvisible(blank, 1);
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 40, 30);
    kiv_graphics_test_desktopui_paint(blank, img);
    // Samples every seventh pixel across the whole window, so a border or partial fill of some
    // width would show as well as a full one.
    for (int y = 0; y < 30; y += 7)
        for (int x = 0; x < 40; x += 7)
            EXPECT_EQ(kiv_graphics_test_image_pixel(img, x, y), 0u) << x << ", " << y;
    kiv_graphics_test_image_free(img);
    EXPECT_EQ(mouse->paints, 0);

    const struct {
        const char *event, *message;
    } kinds[] = {{"move", "mousemove"}, {"enter", "mouseenter"},   {"exit", "mouseleave"},
                 {"down", "mousedown"}, {"drag", "mousedrag"},     {"up", "mouseup"},
                 {"doubleclick", "mousedoubleclick"},                {"wheel", "mousewheel"}};
    for (const auto &k : kinds) {
        // Emptied for each kind, so the count of 1 below belongs to this event alone.
        mouse->events->clear();
        kiv_graphics_test_desktopui_mouse(blank, k.event, 3, 4, 0, 0.5, 0.5);
        ASSERT_EQ(events_of(mouse, k.message).size(), 1u) << k.event;
        // Together with the check above this means the expected message came once and no other
        // came with it.
        EXPECT_EQ(mouse->events->size(), 1u) << k.event;
        EXPECT_EQ(mouse->events->front().x, 3);
        EXPECT_EQ(mouse->events->front().y, 4);
    }
    jdesktopui_destroy(blank);
    object_free(mouse);
}

TEST_F(DesktopTest, Geometry)
{
    // Filled with 9s, so a field that getrect failed to write would be noticed.
    kiv_rect r{9, 9, 9, 9};
    jdesktopui_getrect(w, &r);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.width, 40);
    EXPECT_EQ(r.height, 30);
    // Coordinates are rounded to the nearest whole number, 100.5 to 101 and -7.4 to -7, and a move
    // leaves the size alone.
    const kiv_pt pt{100.5, -7.4};
    jdesktopui_setposition(w, &pt);
    jdesktopui_getrect(w, &r);
    EXPECT_EQ(r.x, 101);
    EXPECT_EQ(r.y, -7);
    EXPECT_EQ(r.width, 40);
    EXPECT_EQ(r.height, 30);
    // Halves go upwards on both sides of zero: 2.5 becomes 3 and -2.5 becomes -2. Sizes round the
    // same way, 10.49 to 10 and 20.5 to 21.
    const kiv_rect odd{2.5, -2.5, 10.49, 20.5};
    jdesktopui_setrect(w, &odd);
    jdesktopui_getrect(w, &r);
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, -2);
    EXPECT_EQ(r.width, 10);
    EXPECT_EQ(r.height, 21);
    kiv_rect none{9, 9, 9, 9};
    // For a null window the rectangle is still written, with zeros, so the caller does not read
    // stale values.
    jdesktopui_getrect(nullptr, &none);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    jdesktopui_getrect(w, nullptr);
}

TEST_F(DesktopTest, CallersNumbersAreMadeWhole)
{
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // NaN becomes 0 and a negative size becomes 0. Huge and infinite values are tested only for
    // being large, so the exact limit may change without breaking this test.
    const kiv_rect wild{nan, 1e300, -5, inf};
    jdesktopui_setrect(w, &wild);
    kiv_rect r{};
    jdesktopui_getrect(w, &r);
    EXPECT_EQ(r.x, 0);
    EXPECT_GT(r.y, 1e6);
    EXPECT_EQ(r.width, 0);
    EXPECT_GT(r.height, 1e6);
    const kiv_pt far{-1e300, nan};
    jdesktopui_setposition(w, &far);
    jdesktopui_getrect(w, &r);
    EXPECT_LT(r.x, -1e6);
    EXPECT_EQ(r.y, 0);
    // Creation and redrawing take rectangles from callers too, so they must cope with the same
    // values.
    kiv_jdesktopui *odd = jdesktopui_new(owner, 7, &wild);
    jdesktopui_redrawrect(odd, &wild);
    jdesktopui_destroy(odd);
}

TEST_F(DesktopTest, NullWindowsAreIgnored)
{
    const kiv_rect r{0, 0, 1, 1};
    const kiv_pt pt{0, 0};
    jdesktopui_destroy(nullptr);
    jdesktopui_setvisible(nullptr, 1);
    jdesktopui_setalwaysontop(nullptr, 1);
    jdesktopui_setrect(nullptr, &r);
    jdesktopui_setposition(nullptr, &pt);
    jdesktopui_setfadetimes(nullptr, 1, 1);
    jdesktopui_redraw(nullptr);
    jdesktopui_redrawrect(nullptr, &r);
    // The other way round: the window exists, but the rectangle or point is null.
    jdesktopui_setrect(w, nullptr);
    jdesktopui_setposition(w, nullptr);
    jdesktopui_redraw(w);
    jdesktopui_redrawrect(w, &r);
    jdesktopui_setalwaysontop(w, 1);
    EXPECT_TRUE(state_of(w).alwaysontop);
    jdesktopui_setalwaysontop(w, 0);
    EXPECT_FALSE(state_of(w).alwaysontop);
}

TEST_F(DesktopTest, MouseMessages)
{
    // The toolkit's flags are looked up by name, so the test does not depend on their numeric
    // values.
    const int right = kiv_graphics_test_toolkit_modifier("rightButtonModifier");
    const int shift = kiv_graphics_test_toolkit_modifier("shiftModifier");
    const int left = kiv_graphics_test_toolkit_modifier("leftButtonModifier");
    const struct {
        const char *event, *message;
    } kinds[] = {{"move", "mousemove"}, {"enter", "mouseenter"}, {"exit", "mouseleave"},
                 {"down", "mousedown"}, {"drag", "mousedrag"},   {"up", "mouseup"},
                 {"doubleclick", "mousedoubleclick"}};
    for (const auto &k : kinds) {
        owner->events->clear();
        kiv_graphics_test_desktopui_mouse(w, k.event, 5, 6, shift | left, 0, 0);
        ASSERT_EQ(owner->events->size(), 1u) << k.event;
        const inputtest::Event &e = owner->events->front();
        EXPECT_EQ(e.what, k.message);
        EXPECT_EQ(e.x, 5);
        EXPECT_EQ(e.y, 6);
        // Caps lock is masked out so that its state cannot alter the result. Shift and the left
        // button arrive translated into the window's own flags, which together make 18.
        EXPECT_EQ(e.modifiers & ~KIV_MOD_CAPSLOCK, 18) << k.event;
    }
    owner->events->clear();
    kiv_graphics_test_desktopui_mouse(w, "down", 7, 8, right, 0, 0);
    // The right button sets two flags in the message, not one.
    EXPECT_EQ(owner->events->at(0).modifiers & ~KIV_MOD_CAPSLOCK, 32 | 128);
    owner->events->clear();
    // The deltas are passed on unscaled and with their signs.
    kiv_graphics_test_desktopui_mouse(w, "wheel", 1, 2, 0, 0.25, -0.5);
    ASSERT_EQ(events_of(owner, "mousewheel").size(), 1u);
    EXPECT_EQ(owner->events->at(0).dx, 0.25);
    EXPECT_EQ(owner->events->at(0).dy, -0.5);
}

TEST_F(DesktopTest, HitTest)
{
    // without a "hittest" method every point is the window's
    EXPECT_TRUE(kiv_graphics_test_desktopui_hittest(w, 1, 1));
    Owner *hit = make_owner(OwnerKind::HitTesting);
    // Points left of x = 20 are not the window's, so x = 5 misses and x = 25 hits.
    hit->hitLeft = 20;
    const kiv_rect r{0, 0, 40, 30};
    kiv_jdesktopui *half = jdesktopui_new(hit, 0, &r);
    EXPECT_FALSE(kiv_graphics_test_desktopui_hittest(half, 5, 5));
    EXPECT_TRUE(kiv_graphics_test_desktopui_hittest(half, 25, 5));
    // Both questions reached the owner, so neither answer was decided without it.
    EXPECT_EQ(events_of(hit, "hittest").size(), 2u);
    jdesktopui_destroy(half);
    object_free(hit);
}

TEST_F(DesktopTest, OwnerDestroysItInMouseUp)
{
    Owner *o = make_owner();
    const kiv_rect r{0, 0, 40, 30};
    // The owner needs the pointer because it destroys the window itself, from inside its mouse-up
    // method.
    o->window = jdesktopui_new(o, 0, &r);
    o->destroyOnMouseUp = true;
    // The window is gone by the time the owner's method returns, so the code that sent the message
    // must not use it afterwards.
    kiv_graphics_test_desktopui_mouse(o->window, "up", 1, 1, 0, 0, 0);
    EXPECT_EQ(o->window, nullptr);
    EXPECT_EQ(events_of(o, "mouseup").size(), 1u);
    object_free(o);
}

TEST_F(DesktopTest, WindowWithoutOwner)
{
    const kiv_rect r{0, 0, 10, 10};
    // With no owner there is nobody to paint, answer or receive messages. The calls below must all
    // return normally, and every point still counts as the window's.
    kiv_jdesktopui *orphan = jdesktopui_new(nullptr, 0, &r);
    jdesktopui_setvisible(orphan, 1);
    kiv_graphics_test_desktopui_mouse(orphan, "wheel", 1, 1, 0, 1, 1);
    kiv_graphics_test_desktopui_mouse(orphan, "down", 1, 1, 0, 0, 0);
    EXPECT_TRUE(kiv_graphics_test_desktopui_hittest(orphan, 1, 1));
    kiv_graphics_test_image *img = kiv_graphics_test_image_new(KIV_JGRAPHICS_FORMAT_ARGB32, 10, 10);
    kiv_graphics_test_desktopui_paint(orphan, img);
    kiv_graphics_test_image_free(img);
    jdesktopui_destroy(orphan);
}

} // namespace
