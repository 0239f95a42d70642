// User gestures: a subscriber runs once, in its turn, when the gesture ends;
// without a gesture nothing is taken or run; each thread has its own; a
// gesture set aside by a newer one can be made current again and ended.
#include "app_test_util.h"

#include <kiv/kiv_usergesture.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Records in g_calls which gesture subscribers ran and in what order, and compares that list after
// gestures begin, end and are swapped. Each callback appends its argument's text, and note_again
// puts "again " in front, so an entry shows both the function and the argument. SetUp empties the
// list and requires that no gesture is current; TearDown ends gestures until none is left. The
// list has no lock, so the test with a second thread joins it before reading.
std::vector<std::string> g_calls;

void note(void *arg)
{
    g_calls.push_back(static_cast<const char *>(arg));
}

void note_again(void *arg)
{
    g_calls.push_back(std::string("again ") + static_cast<const char *>(arg));
}

char kA[] = "a", kB[] = "b";

struct Gestures : ::testing::Test {
    void SetUp() override
    {
        kivtest::ensure_kernel();
        g_calls.clear();
        ASSERT_EQ(usergesture_get(), nullptr);
    }
    void TearDown() override
    {
        // Ending a gesture here can still run its subscribers; what they append is cleared by the
        // next SetUp.
        while (usergesture_get())
            usergesture_end();
    }
};

TEST_F(Gestures, EachSubscriberRunsOnceInItsTurnWhenTheGestureEnds)
{
    kiv_usergesture *g = usergesture_begin(1);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(usergesture_get(), g);
    EXPECT_NE(usergesture_add_live_undo_subscriber(note, kA), nullptr);
    EXPECT_NE(usergesture_add_live_undo_subscriber(note, kB), nullptr);
    // A subscriber is known by its function and argument together: note with kA is refused with
    // null the second time, while note_again with kA is taken.
    EXPECT_EQ(usergesture_add_live_undo_subscriber(note, kA), nullptr) << "the same one again";
    EXPECT_NE(usergesture_add_live_undo_subscriber(note_again, kA), nullptr) << "another function";
    EXPECT_TRUE(g_calls.empty());
    usergesture_end();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a", "b", "again a"}));
    EXPECT_EQ(usergesture_get(), nullptr);
    usergesture_end(); // none: nothing
    EXPECT_EQ(g_calls.size(), 3u);
}

TEST_F(Gestures, WithoutAGestureNothingIsTakenOrRun)
{
    EXPECT_EQ(usergesture_add_live_undo_subscriber(note, kA), nullptr);
    usergesture_end();
    kiv_usergesture *g = usergesture_begin(2);
    usergesture_end();
    EXPECT_EQ(usergesture_add_live_undo_subscriber(note, kA), nullptr) << "ended";
    (void)g;
    // a gesture with no subscribers ends quietly
    usergesture_begin(3);
    usergesture_end();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(Gestures, EachThreadHasItsOwnGesture)
{
    kiv_usergesture *mine = usergesture_begin(1);
    usergesture_add_live_undo_subscriber(note, kA);
    // Both start with values that must not survive, this thread's gesture and a pointer that is
    // not null, so the nulls checked later can only have been written by the other thread.
    kiv_usergesture *seen = mine;
    void *added = reinterpret_cast<void *>(1);
    std::vector<std::string> there;
    std::thread([&] {
        seen = usergesture_get();
        added = usergesture_add_live_undo_subscriber(note, kB);
        kiv_usergesture *own = usergesture_begin(4);
        usergesture_add_live_undo_subscriber(note_again, kB);
        there.push_back(usergesture_get() == own ? "own" : "other");
        usergesture_end();
    }).join();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(added, nullptr);
    EXPECT_EQ(there, (std::vector<std::string>{"own"}));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"again b"}));
    EXPECT_EQ(usergesture_get(), mine) << "untouched by the other thread";
    usergesture_end();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"again b", "a"}));
}

TEST_F(Gestures, AGestureSetAsideCanBeMadeCurrentAgainAndEnded)
{
    kiv_usergesture *outer = usergesture_begin(1);
    usergesture_add_live_undo_subscriber(note, kA);
    kiv_usergesture *inner = usergesture_begin(2); // sets the outer one aside, not ended
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(usergesture_get(), inner);
    usergesture_add_live_undo_subscriber(note, kB);
    usergesture_end();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b"}));
    EXPECT_EQ(usergesture_get(), nullptr);
    // Ending the inner gesture left none current; the outer one does not come back by itself.
    // Whoever sets a gesture aside has to keep its pointer and set it again, or its subscribers do
    // not run.
    usergesture_set(outer);
    EXPECT_EQ(usergesture_get(), outer);
    usergesture_end();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b", "a"}));
    usergesture_set(nullptr);
    EXPECT_EQ(usergesture_get(), nullptr);
}

} // namespace
