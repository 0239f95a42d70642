// The box companions without a display: the movement watcher's one message
// per move with the view, nothing for an object without the method, only a
// post for a freed box; and the clipped component's windowless peer: its
// bounds, conversions, empty frame, focus, the wheel passed to the clipped
// component's parent, and no rendering engines outside a window.
#include "boxpeers_test_util.h"

using namespace boxtest;

namespace {

struct Watcher : ::testing::Test {
    void *component = nullptr;
    void *view = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        component = kiv_graphics_test_component_new(10, 10, 40, 20, 0);
        view = make_box(false); // any object stands for the view
    }
    void TearDown() override
    {
        kiv_graphics_test_component_free(component);
        object_free(view);
    }
};

} // namespace

TEST_F(Watcher, EachMoveSendsOneScreenRectMessageWithTheView)
{
    Box *box = make_box(true);
    void *w = kiv_boxpeers_test_watcher_new(component, box, view);
    const kiv_atom_long mark = console_lines_count();
    const int moves[][2] = {{11, 10}, {12, 10}, {12, 10}, {20, 30}};
    for (const auto &m : moves)
        kiv_boxpeers_test_component_move(component, m[0], m[1]);
    EXPECT_EQ(count(box, "boxscreenrectchanged"), 3u) << "one per move; staying put sends nothing";
    for (const Call &c : *box->calls)
        EXPECT_EQ(c.view, view);
    EXPECT_TRUE(lines_since(mark).empty());
    kiv_boxpeers_test_watcher_free(w);
    object_free(box);
}

TEST_F(Watcher, AnObjectWithoutTheMethodGetsNothingAndNothingIsPosted)
{
    Box *deaf = make_box(false);
    void *w = kiv_boxpeers_test_watcher_new(component, deaf, view);
    const kiv_atom_long mark = console_lines_count();
    kiv_boxpeers_test_component_move(component, 40, 40);
    EXPECT_TRUE(deaf->calls->empty());
    EXPECT_TRUE(lines_since(mark).empty());
    kiv_boxpeers_test_watcher_free(w);
    object_free(deaf);
}

TEST_F(Watcher, AFreedBoxGetsNoCallOnlyThePost)
{
    Box *box = make_box(true);
    void *w = kiv_boxpeers_test_watcher_new(component, box, view);
    object_free(box);
    // a new box, perhaps at the same address, is not taken for the freed one
    Box *next = make_box(true);
    const kiv_atom_long mark = console_lines_count();
    kiv_boxpeers_test_component_move(component, 70, 70);
    EXPECT_TRUE(next->calls->empty());
    const std::vector<std::string> posted = lines_since(mark);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], "zgetfn (boxscreenrectchanged): corrupt object");
    kiv_boxpeers_test_watcher_free(w);
    object_free(next);
}

TEST(ClippedPeer, AnswersForTheClippedComponent)
{
    kivtest::ensure_kernel();
    kiv_boxpeers_test_scene *s = kiv_boxpeers_test_scene_new(0);
    int o[22] = {};
    kiv_boxpeers_test_scene_state(s, o);
    ASSERT_EQ(o[21], 1) << "the holder's peer is ours";
    EXPECT_EQ(o[0], 1) << "no native handle";
    // the clipped component at 20, 30 of the content, in the viewport at 100, 100
    EXPECT_EQ(std::vector<int>(o + 1, o + 5), (std::vector<int>{120, 130, 120, 80}));
    EXPECT_EQ(o[17], 120);
    EXPECT_EQ(o[18], 130);
    EXPECT_EQ(o[5], 0) << "nothing has the focus";
    EXPECT_EQ(o[6], 0) << "in no window: no rendering engines";
    EXPECT_EQ(o[7], 100);
    EXPECT_EQ(std::vector<int>(o + 8, o + 12), (std::vector<int>{0, 0, 0, 0})) << "an empty frame";
    EXPECT_EQ(o[12], 0);
    EXPECT_EQ(o[13], 0);
    EXPECT_EQ(o[15], 1) << "on the desktop";
    EXPECT_EQ(o[16], 0) << "not among the visible desktop components";
    EXPECT_EQ(o[19], 1);
    EXPECT_EQ(o[20], 1) << "always on top answers success";
    kiv_boxpeers_test_scene_free(s);
}

TEST(ClippedPeer, TheWheelOverTheHolderScrollsTheClippedComponentsParent)
{
    kivtest::ensure_kernel();
    kiv_boxpeers_test_scene *s = kiv_boxpeers_test_scene_new(0);
    int before[22] = {}, after[22] = {};
    kiv_boxpeers_test_scene_state(s, before);
    EXPECT_EQ(before[14], 0);
    kiv_boxpeers_test_scene_wheel(s, -0.5f);
    kiv_boxpeers_test_scene_state(s, after);
    EXPECT_GT(after[14], 0) << "the viewport scrolled down";
    kiv_boxpeers_test_scene_free(s);
}
