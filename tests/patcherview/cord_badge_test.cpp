// What decorates a cord on screen, without a window: the watchpoint badge's
// look, the channel badge's font, and the message dot's timeline on a fake
// clock.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>

#include "patcher/cords/cord_seams.h"
#include "patcherview/feedback_testing.h"
#include "patcherview/patcherview_testing.h"

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// The look comes back as one line of text, so a case compares fill, label, font, alpha and text
// colour at once. The string copies the buffer before it goes out of scope.
std::string look(int disabled, int watched, long id, long flags, int tracing, int locked, int hidden)
{
    char out[128];
    kiv_cordbadge_test_look(disabled, watched, id, flags, tracing, locked, hidden, out, sizeof out);
    return out;
}

TEST(Badge, TheLookTable)
{
    // Flags add up: 1 monitors, 2 breaks, 4 posts. So 5 is a monitor that posts, and 3 shows the
    // break inside the monitor's fill. A disabled cord overrides its flags and shows x. With
    // tracing off a badge fades to 0.4 when unlocked and vanishes when locked, unless the cord is
    // disabled; hidden counts only in a locked view.
    struct Case {
        const char *what;
        int disabled, watched;
        long id, flags;
        int tracing, locked, hidden;
        const char *expect;
    };
    const Case cases[] = {
        {"monitor and break", 0, 1, 1, 3, 1, 0, 0, "fill=monitor inner=break label=1 font=14 alpha=1.0 text=white"},
        {"monitor", 0, 1, 2, 1, 1, 0, 0, "fill=monitor label=2 font=14 alpha=1.0 text=white"},
        {"monitor that posts", 0, 1, 3, 5, 1, 0, 0, "fill=post label=3 font=14 alpha=1.0 text=white"},
        {"break", 0, 1, 4, 2, 1, 0, 0, "fill=break label=4 font=14 alpha=1.0 text=white"},
        {"break that posts", 0, 1, 5, 6, 1, 0, 0, "fill=break label=5 font=14 alpha=1.0 text=white"},
        {"neither", 0, 1, 6, 0, 1, 0, 0, "fill=disabled label=6 font=14 alpha=1.0 text=grey"},
        {"post alone", 0, 1, 7, 4, 1, 0, 0, "fill=disabled label=7 font=14 alpha=1.0 text=white"},
        {"a two-digit number", 0, 1, 12, 1, 1, 0, 0, "fill=monitor label=12 font=12 alpha=1.0 text=white"},
        {"no number", 0, 1, -1, 1, 1, 0, 0, "fill=monitor label= font=14 alpha=1.0 text=white"},
        {"a disabled cord", 1, 0, -1, 0, 1, 0, 0, "fill=break label=x font=14 alpha=1.0 text=white"},
        {"a disabled cord with flags 3", 1, 1, 8, 3, 1, 0, 0, "fill=break label=x font=14 alpha=1.0 text=white"},
        {"tracing off, unlocked", 0, 1, 1, 1, 0, 0, 0, "fill=monitor label=1 font=14 alpha=0.4 text=white"},
        {"tracing off, locked", 0, 1, 1, 1, 0, 1, 0, "none"},
        {"tracing off, locked, disabled", 1, 0, -1, 0, 0, 1, 0, "fill=break label=x font=14 alpha=0.4 text=white"},
        {"tracing on, locked", 0, 1, 1, 1, 1, 1, 0, "fill=monitor label=1 font=14 alpha=1.0 text=white"},
        {"hidden in a locked view", 1, 0, -1, 0, 1, 1, 1, "none"},
        {"hidden, unlocked", 0, 1, 1, 1, 1, 0, 1, "fill=monitor label=1 font=14 alpha=1.0 text=white"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(look(c.disabled, c.watched, c.id, c.flags, c.tracing, c.locked, c.hidden), c.expect) << c.what;
}

TEST(Badge, TheChannelBadgeFontShrinksWithTheLabel)
{
    // Two points less for each further character, down to a floor of 10: one gives 14, two 12,
    // three 10, and four stays at 10.
    EXPECT_EQ(kiv_cordbadge_test_infofont(1), 14.0);
    EXPECT_EQ(kiv_cordbadge_test_infofont(2), 12.0);
    EXPECT_EQ(kiv_cordbadge_test_infofont(3), 10.0);
    EXPECT_EQ(kiv_cordbadge_test_infofont(4), 10.0);
}

// Owns the patcher and the test's cord view t; l is borrowed from the patcher. The animation
// fields are a snapshot that state() fills, so they are stale until it is called again.
struct MessageDot : DocTest {
    void *p = nullptr, *l = nullptr;
    kiv_patchline_test *t = nullptr;
    double position = 0, from = 0, to = 0;
    int timer = 0, repeating = 0;
    void SetUp() override
    {
        DocTest::SetUp();
        // Time stands still at 10000 until a test moves it, so the times passed to at() are
        // absolute and a leg's age is their difference from its start.
        kiv_surface_test_clock(10000);
        p = from_text(document_json({box_json("src", "+ 1", 20, 20), box_json("dst", "+ 2", 20, 220)},
                                    {line_json("src", 0, "dst", 0)}));
        ASSERT_NE(p, nullptr);
        l = jpatcher_get_firstline(p);
        ASSERT_NE(l, nullptr);
        t = kiv_patchline_test_new(l, 1);
    }
    void TearDown() override
    {
        // Goes before the patcher, since t was made for a cord that the patcher owns.
        kiv_patchline_test_free(t);
        if (p)
            freeobject(p);
        kiv_surface_test_clock(-1);
    }
    // False means that no dot is running; the fields are then not worth reading, which is why the
    // tests assert the result first.
    bool state() { return kiv_patchline_test_animation(t, &position, &from, &to, &timer, &repeating) != 0; }
    void pulsate(int on)
    {
        object_method(l, S("pulsate"), reinterpret_cast<void *>(kiv_atom_long(on)));
        kiv_patchline_test_update_animation(t);
    }
    // Moves the clock and then ticks once by hand, so a step happens exactly at the time named and
    // no real timer is needed.
    void at(long ms)
    {
        kiv_surface_test_clock(ms);
        kiv_patchline_test_animation_tick(t);
    }
};

TEST_F(MessageDot, RunsToTheMiddleHoldsAndFinishesAtTheEnd)
{
    const double length = kiv_patchline_test_length(t);
    // On a cord this long the quarter, half and three-quarter points lie at least 25 apart, far
    // beyond the tolerance of 0.01.
    ASSERT_GT(length, 100);
    pulsate(1);
    ASSERT_TRUE(state());
    EXPECT_EQ(position, 0);
    EXPECT_NEAR(to, length / 2, 0.01);
    EXPECT_EQ(timer, 20);
    EXPECT_EQ(repeating, 1);
    // 125 of the 250 ms have passed, so the dot has covered half of its way to the middle, a
    // quarter of the cord.
    at(10125); // half way in 250 ms
    ASSERT_TRUE(state());
    EXPECT_NEAR(position, length / 4, 0.01);
    at(10250); // at the middle: held for 500 ms
    ASSERT_TRUE(state());
    EXPECT_NEAR(position, length / 2, 0.01);
    EXPECT_EQ(timer, 500);
    at(10750); // and again from the start
    ASSERT_TRUE(state());
    EXPECT_EQ(position, 0);
    EXPECT_EQ(timer, 20);
    // 10750 began the second round, and 250 ms later the dot is at the middle again. The hold
    // would last until 11500.
    at(11000);
    ASSERT_TRUE(state());
    EXPECT_EQ(timer, 500); // holding at the middle when the flag goes off
    // The finishing leg starts at once, at 11000, without waiting for the rest of the hold. It
    // runs from the middle to the end in 250 ms, which gives three quarters at 11125 and the end
    // at 11250.
    pulsate(0);
    ASSERT_TRUE(state());
    EXPECT_NEAR(from, length / 2, 0.01);
    EXPECT_NEAR(to, length, 0.01);
    EXPECT_EQ(repeating, 0);
    at(11125);
    ASSERT_TRUE(state());
    EXPECT_NEAR(position, length * 3 / 4, 0.01);
    at(11250); // at the end it is gone
    EXPECT_FALSE(state());
}

TEST_F(MessageDot, ACordWithABadgePulsesToTheBadge)
{
    // Leads the cord far out to x 400, down and back, so that its longest run lies off the middle
    // of its length. On a straight cord badge and middle would coincide and the test could not
    // tell them apart.
    double pts[4] = {400, 42, 400, 220};
    object_attr_setdouble_array(l, S("midpoints"), 4, pts);
    object_attr_setlong(l, S("disabled"), 1);
    // Must come before the pulse, because the dot's target is taken from the badge that exists
    // when the animation starts.
    kiv_patchline_test_updatebadge(t);
    ASSERT_EQ(kiv_patchline_test_badge(t), 2); // in the badge layer
    const double along = kiv_patchline_test_badge_along(t);
    const double length = kiv_patchline_test_length(t);
    ASSERT_GT(along, 0);
    EXPECT_GT(std::abs(along - length / 2), 1.0); // the longest run is not at half the length
    pulsate(1);
    ASSERT_TRUE(state());
    EXPECT_NEAR(to, along, 0.01);
    // turning it on again while it finishes makes it pulse once more
    pulsate(0);
    ASSERT_TRUE(state());
    EXPECT_EQ(repeating, 0);
    pulsate(1);
    ASSERT_TRUE(state());
    EXPECT_EQ(repeating, 1);
    EXPECT_EQ(position, 0);
    pulsate(0);
}

// A watchpoint of the tests' own: its number, flags and last message.
struct Tap {
    kiv_object ob;
    kiv_atom_long id, flags, count;
    kiv_atom last[8];
};

kiv_class *tap_class()
{
    // Built and registered once for the process; later tests get the same class.
    static kiv_class *c = [] {
        kiv_class *k = class_new("bdtest_tap", nullptr, nullptr, sizeof(Tap), nullptr, 0);
        class_addattr(k, attr_offset_new("id", gensym("long"), 0, nullptr, nullptr, offsetof(Tap, id)));
        class_addattr(k, attr_offset_new("flags", gensym("long"), 0, nullptr, nullptr, offsetof(Tap, flags)));
        // Ties the array to its count, so a reader of "lastmessage" gets just the words in use and
        // not all 8 places.
        class_addattr(k, attr_offset_array_new("lastmessage", gensym("atom"), 8, 0, nullptr, nullptr,
                                               offsetof(Tap, count), offsetof(Tap, last)));
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Lets a test reach the watchpoint that the cord asked for. It stays null until make_tap runs, so
// tests assert it before sending a message.
Tap *g_tap = nullptr;

void *make_tap(void *, kiv_uint32 *id, kiv_uint32 flags)
{
    g_tap = static_cast<Tap *>(object_alloc(tap_class()));
    g_tap->id = *id;
    g_tap->flags = flags;
    return g_tap;
}

struct WatchpointBubble : MessageDot {
    void SetUp() override
    {
        // The base comes first because it makes the cord. The maker has to be in place before a
        // test sends "addwiretap", or g_tap would not be set.
        MessageDot::SetUp();
        kiv_feedback_test_record(1);
        cord_set_wiretap_maker(make_tap);
    }
    void TearDown() override
    {
        // The watchpoint is removed while its cord still exists; the base TearDown then frees the
        // patcher. The check is for a SetUp that stopped before it found the cord.
        if (l)
            object_method(l, S("removewiretap"));
        cord_set_wiretap_maker(nullptr);
        MessageDot::TearDown();
        kiv_feedback_test_record(0);
        g_tap = nullptr;
    }
    // Takes at most 8 words, the room in the tap. The message is stored before the cord view is
    // told, as the notice itself carries no text.
    void message(std::vector<const char *> words)
    {
        g_tap->count = kiv_atom_long(words.size());
        for (size_t i = 0; i < words.size(); i++)
            atom_setsym(g_tap->last + i, S(words[i]));
        kiv_patchline_test_watchpoint_message(t);
    }
    std::string text()
    {
        char out[256] = {};
        return kiv_feedback_test_bubble_text(out, sizeof out) ? out : "(none)";
    }
};

TEST_F(WatchpointBubble, ShowsEachMessageBesideTheBadgeAndFadesAfterItsTime)
{
    object_method(l, S("addwiretap"), reinterpret_cast<void *>(kiv_atom_long(3)),
                  reinterpret_cast<void *>(kiv_atom_long(1)));
    ASSERT_NE(g_tap, nullptr);
    kiv_patchline_test_updatebadge(t);
    ASSERT_EQ(kiv_patchline_test_badge(t), 2);
    message({"set", "one"});
    EXPECT_EQ(kiv_feedback_test_bubbles(), 1);
    EXPECT_EQ(text(), "set one");
    // All begin at -1, so the zero expected for the fade in must really have been written.
    int in = -1, out = -1, shown = -1, indicator = -1;
    ASSERT_EQ(kiv_feedback_test_bubble_times(&in, &out, &shown, &indicator), 1);
    EXPECT_EQ(in, 0);
    EXPECT_EQ(out, 250);
    EXPECT_EQ(shown, 1500);
    EXPECT_EQ(indicator, 1);
    message({"two"}); // the same bubble takes the next message
    EXPECT_EQ(kiv_feedback_test_bubbles(), 1);
    EXPECT_EQ(text(), "two");
}

TEST_F(WatchpointBubble, AnEmptyMessageOrNoBadgeShowsNothing)
{
    object_method(l, S("addwiretap"), reinterpret_cast<void *>(kiv_atom_long(4)),
                  reinterpret_cast<void *>(kiv_atom_long(2)));
    ASSERT_NE(g_tap, nullptr);
    message({}); // no badge yet, and nothing to say
    EXPECT_EQ(kiv_feedback_test_bubbles(), 0);
    // With the badge now there, the empty message alone has to keep the bubble away. The message
    // "three" at the end shows that the same set-up does open one when there is something to say.
    kiv_patchline_test_updatebadge(t);
    message({});
    EXPECT_EQ(kiv_feedback_test_bubbles(), 0);
    message({"three"});
    EXPECT_EQ(text(), "three");
}

} // namespace
