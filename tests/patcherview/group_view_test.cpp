// Box groups on screen: one frame per group in every view, a click on a
// member selecting the group, the squares of grouped boxes, a group ending
// below two members and coming back on undo, members freed behind the
// controller's back, the lock's fade, and the group commands' undo.
#include "../patcher/controller_test_util.h"
#include "new_view.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_patcher.h>

#include "patcherview/sizing_testing.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace dtest;

namespace {

using vtest::new_view;

// "a b" for the members of the box's group, "" without one.
std::string group_of(void *p, const char *id)
{
    // Both start empty because the box may have no group: the call then returns something other
    // than 0, the loop is skipped and the answer is "".
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    std::string s;
    if (jboxgroup_getgroupforbox(box(p, id), &n, &av) == 0)
        for (kiv_atom_long i = 0; i < n; i++)
            s += (i ? " " : "") + std::string(jbox_get_id(atom_getobj(av + i))->name);
    sysmem_freeptr(av);
    return s;
}

long group_count(void *p)
{
    // A patcher may answer no list at all, which counts as no groups.
    auto *l = static_cast<kiv_linklist *>(jboxgroup_getlist(p));
    return l ? long(linklist_getsize(l)) : 0;
}

// The ids come in the view's own order, so callers sort both sides before comparing.
std::vector<std::string> selected(void *view)
{
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    std::vector<std::string> ids;
    if (object_attr_getvalueof(view, S("selectedboxes"), &n, &av) == 0)
        for (kiv_atom_long i = 0; i < n; i++)
            if (void *b = atom_getobj(av + i))
                ids.push_back(jbox_get_id(b)->name);
    sysmem_freeptr(av);
    return ids;
}

// Extra members for the document: a and b form the first group, c, d and e the second, while f and
// g stay ungrouped. The sizes matter: taking one box from the first group ends it, and the second
// needs to lose two.
const char *const kTwoGroups =
    ", \"boxgroups\" : [ { \"boxes\" : [ \"a\", \"b\" ] }, { \"boxes\" : [ \"c\", \"d\", \"e\" ] } ]";

// Adds to the controller fixture a number of views on the same patcher, so that a test can check
// that a change reaches all of them.
struct GroupViews : ctest::ControllerTest {
    std::vector<void *> views;
    void SetUp() override
    {
        ctest::ControllerTest::SetUp();
        kiv_surface_test_set_fadetime(0);
    }
    void TearDown() override
    {
        // The views go before the base class takes down what they show.
        close_views();
        ctest::ControllerTest::TearDown();
        kiv_surface_test_set_fadetime(0);
    }
    void close_views()
    {
        // The index is tested before it is lowered, so an unsigned i works down to 0: with two
        // views the body runs with 1 and then 0.
        for (size_t i = views.size(); i-- > 0;)
            freeobject(views[i]);
        views.clear();
    }
    void open(const std::string &groups, int count = 2)
    {
        // A test may call open several times, and the views of the previous document have to be
        // gone before the next one is loaded.
        close_views();
        load({box_json("a", "+ 1", 20, 20), box_json("b", "+ 2", 100, 20), box_json("c", "+ 3", 20, 100),
              box_json("d", "+ 4", 100, 100), box_json("e", "+ 5", 180, 100), box_json("f", "+ 6", 300, 300),
              box_json("g", "+ 7", 400, 300)},
             {}, groups);
        for (int i = 0; i < count; i++) {
            views.push_back(new_view(p));
            ASSERT_NE(views.back(), nullptr);
        }
    }
    void *group(const char *id) { return jboxgroup_ofbox(static_cast<kiv_jbox *>(box(id))); }
    // Returns the number of frames in the view v, for the group g or, when it is null, for all
    // groups. The optional outputs tell the layer and whether the frame holds the box given as
    // holding.
    int frames(void *v, void *g = nullptr, void *holding = nullptr, int *where = nullptr, int *holds = nullptr)
    {
        int h = 0;
        const int n = kiv_groupframe_test_in_view(v, g, holding, where, &h);
        if (holds)
            *holds = h;
        return n;
    }
};

TEST_F(GroupViews, EveryViewHasOneFramePerGroupAndTheGroupsOfBoxesAreFound)
{
    open(kTwoGroups);
    void *g1 = group("a"), *g2 = group("c");
    ASSERT_NE(g1, nullptr);
    ASSERT_NE(g2, nullptr);
    for (void *v : views) {
        int where = 0;
        EXPECT_EQ(frames(v, nullptr, nullptr, &where), 2);
        EXPECT_EQ(where, 2) << "lowered while none of their boxes is selected";
        EXPECT_EQ(frames(v, g1), 1);
        EXPECT_EQ(frames(v, g2), 1);
    }
    // a third view made later gets its own
    views.push_back(new_view(p));
    // The groups existed before this view did, so it has to make its frames on opening and not
    // just when a group changes.
    EXPECT_EQ(frames(views.back()), 2);

    const struct {
        std::vector<const char *> boxes;
        std::vector<void *> groups;
    } rows[] = {
        {{"a", "d"}, {g2, g1}}, // last group first
        {{"b", "a"}, {g1}},     // each group once
        {{"f"}, {}},            // none: no list
    };
    for (const auto &r : rows) {
        std::vector<kiv_atom> av(r.boxes.size());
        for (size_t i = 0; i < r.boxes.size(); i++)
            atom_setobj(&av[i], box(r.boxes[i]));
        auto *l = static_cast<kiv_linklist *>(
            jboxgroup_getgroupsforboxes(views[0], kiv_atom_long(av.size()), av.data()));
        // A null list is read as length 0, which is how the ungrouped box f gives an empty result.
        std::vector<void *> got;
        for (kiv_atom_long i = 0, n = l ? linklist_getsize(l) : 0; i < n; i++)
            got.push_back(linklist_getindex(l, kiv_int32(i)));
        EXPECT_EQ(got, r.groups) << r.boxes.front();
        if (l)
            freeobject(l);
    }
    // Checked after the found lists have been freed: had they owned their entries, the patcher's
    // groups would have gone with them.
    EXPECT_EQ(group_count(p), 2) << "the found list does not own the groups";
}

// The frames follow their members' moves and the switch to presentation.
TEST_F(GroupViews, TheFramesFollowMovesAndPresentation)
{
    open(kTwoGroups);
    int before[4] = {0}, after[4] = {0};
    ASSERT_EQ(kiv_groupframe_test_view_bounds(views[1], group("a"), before), 1);
    set("b", 200, 20, 60, 22);
    for (void *v : views) {
        ASSERT_EQ(kiv_groupframe_test_view_bounds(v, group("a"), after), 1);
        EXPECT_EQ(after[0], before[0]);
        // The frame's left edge is set by a, which stays, so moving b from 100 to 200 widens the
        // frame by 100 and leaves its left edge in place.
        EXPECT_EQ(after[2], before[2] + 100) << "b moved 100 to the right";
    }
    // in presentation the frame goes round the presentation rectangles
    for (const char *id : {"a", "b"}) {
        object_attr_setlong(box(id), S("presentation"), 1);
        // Box a runs from 10 to 40 and b from 50 to 80, which makes the span of 70.
        kiv_rect r{10, 10, 30, 30};
        if (id[0] == 'b')
            r.x = 50;
        object_attr_set_rect(box(id), S("presentation_rect"), &r);
    }
    object_attr_setlong(views[0], S("presentation"), 1);
    ASSERT_EQ(kiv_groupframe_test_view_bounds(views[0], group("a"), after), 1);
    EXPECT_LT(after[2], before[2]) << "the presentation rectangles span 70, the patching ones 240";
}

TEST_F(GroupViews, AClickOnAMemberSelectsItsGroupAndRaisesItsFrame)
{
    open(kTwoGroups, 1);
    void *v = views[0];
    const struct {
        const char *click;
        int modifiers;
        std::vector<std::string> selection;
        int raisedOfFirst; // where the frame of a and b is: 1 raised, 2 lowered
    } rows[] = {
        {"a", 0, {"a", "b"}, 1},
        {"f", 0, {"f"}, 2},
        {"d", 0, {"c", "d", "e"}, 2},
        {"b", KIV_MOD_SHIFT, {"c", "d", "e", "a", "b"}, 1}, // Shift adds the whole group
    };
    // The rows share one view and build on each other. The last needs the selection c, d, e left
    // by the row before it, to which the Shift click adds a and b.
    for (const auto &r : rows) {
        SCOPED_TRACE(r.click);
        kiv_surface_test_view_click(v, box(r.click), 1, rect(r.click).x + 5, rect(r.click).y + 5, r.modifiers, 1);
        std::vector<std::string> got = selected(v);
        std::vector<std::string> want = r.selection;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        int where = 0;
        frames(v, group("a"), nullptr, &where);
        EXPECT_EQ(where, r.raisedOfFirst);
    }
}

TEST_F(GroupViews, SelectedGroupedBoxesGetSquaresWithoutBeingTheSizingTarget)
{
    load({box_json("a", "+ 1", 20, 20), box_json("b", "+ 2", 100, 20), box_json("f", "+ 6", 300, 300)}, {},
         ", \"boxgroups\" : [ { \"boxes\" : [ \"a\", \"b\" ] } ]");
    kiv_surface_test *s = kiv_surface_test_new(p, 800, 600, 0, 0);
    std::vector<kiv_atom> av(3);
    atom_setobj(&av[0], box("a"));
    atom_setobj(&av[1], box("b"));
    atom_setobj(&av[2], box("f"));
    // All three boxes are selected alike, so a difference in their squares can come only from the
    // grouping of a and b.
    kiv_surface_test_select_boxes(s, 3, av.data());
    EXPECT_EQ(kiv_sizing_test_squares(s, box("a"), 0, nullptr, nullptr), 4);
    EXPECT_EQ(kiv_sizing_test_squares(s, box("b"), 0, nullptr, nullptr), 4);
    EXPECT_EQ(kiv_sizing_test_squares(s, box("f"), 0, nullptr, nullptr), 0) << "not grouped, never pressed";
    kiv_surface_test_free(s);
}

// Removing a member (by the command or by deleting the box) down to one
// ends the group and its frames; undo brings back the same document, the
// group at its place, and the frames; the other group is the same object.
TEST_F(GroupViews, AGroupOfOneEndsWithItsFramesAndUndoBringsItBackAtItsPlace)
{
    // Three ways to bring a group down to one member: taking b out of it, deleting b itself, and
    // deleting e and d together, which leaves c alone.
    const struct {
        const char *name;
        std::function<kiv_atom_long(GroupViews &)> run;
    } cases[] = {
        {"boxgroup_remove", [](GroupViews &t) { return t.send("boxgroup_remove", {"b"}); }},
        {"removeobjects", [](GroupViews &t) { return t.send("removeobjects", {"b"}); }},
        {"removeobjects of the last group's", [](GroupViews &t) { return t.send("removeobjects", {"e", "d"}); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        open(kTwoGroups);
        // The case's name decides which group is expected to end, so a renamed case must keep
        // "last" in it if, and only if, it shrinks the second group.
        const bool first = std::string(k.name).find("last") == std::string::npos;
        void *other = first ? group("c") : group("a");
        const std::string before = saved(p);
        ASSERT_EQ(k.run(*this), 0);
        const std::string after = saved(p);
        EXPECT_EQ(group_count(p), 1);
        EXPECT_EQ(group_of(p, first ? "a" : "c"), "");
        // Compares addresses, so a group rebuilt with the same members would fail here.
        EXPECT_EQ(first ? group("c") : group("a"), other) << "the other group is untouched";
        for (void *v : views)
            EXPECT_EQ(frames(v), 1);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(saved(p), before);
        EXPECT_EQ(group_of(p, "a"), "a b");
        EXPECT_EQ(group_of(p, "c"), "c d e");
        EXPECT_EQ(first ? group("c") : group("a"), other);
        for (void *v : views)
            EXPECT_EQ(frames(v), 2);
        // Redo has to give the same document as the first run, and the undo after it shows that
        // the step can be taken back more than once.
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_EQ(saved(p), after);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(saved(p), before) << "undo after redo";
    }
}

TEST_F(GroupViews, AMemberFreedOutsideTheControllerLeavesNoFrameHoldingIt)
{
    open(kTwoGroups);
    // The box is fetched first because it can no longer be looked up by its id once freed; the
    // address is what the frames are then asked about.
    void *e = box("e");
    freeobject(e);
    EXPECT_EQ(group_of(p, "c"), "c d");
    for (void *v : views) {
        int holds = -1;
        EXPECT_EQ(frames(v, group("c"), e, nullptr, &holds), 1);
        EXPECT_EQ(holds, 0);
        // the frame still follows its two members
        frames(v, group("c"), box("d"), nullptr, &holds);
        EXPECT_EQ(holds, 1);
    }
    // The group had three members: losing e left c and d, and losing d as well leaves c alone,
    // which ends it.
    freeobject(box("d"));
    EXPECT_EQ(group_of(p, "c"), "") << "a group of one ends";
    EXPECT_EQ(group_count(p), 1);
    for (void *v : views)
        EXPECT_EQ(frames(v), 1);
}

TEST_F(GroupViews, LockingMidFadeThenClosingTheViewIsClean)
{
    open(kTwoGroups);
    kiv_surface_test_set_fadetime(200);
    patcherview_set_locked(views[0], 1);
    // 50 of the 200 has passed, so the view is freed while its frames are still fading.
    kiv_groupframe_test_pump(50);
    freeobject(views[0]);
    // Dropped from the list so that close_views does not free it a second time. What was views[1]
    // is views[0] from here on.
    views.erase(views.begin());
    kiv_groupframe_test_pump(300);
    EXPECT_EQ(frames(views[0]), 2) << "the other view keeps its frames";
    patcherview_set_locked(views[0], 1);
    kiv_groupframe_test_pump(300);
    EXPECT_EQ(frames(views[0]), 0) << "faded out and removed";
    patcherview_set_locked(views[0], 0);
    EXPECT_EQ(frames(views[0]), 2) << "shown again unlocked";
    // the group goes while its frame fades
    patcherview_set_locked(views[0], 1);
    // The group is deleted by naming one of its members, while the frames of the locked view have
    // begun to fade.
    ASSERT_EQ(send("boxgroup_delete", {"a"}), 0);
    kiv_groupframe_test_pump(300);
    patcherview_set_locked(views[0], 0);
    // One frame, for c, d and e: unlocking must not bring back the frame of the deleted group.
    EXPECT_EQ(frames(views[0]), 1);
}

// Each group command is one undo step that gives back the document exactly,
// and the frames of every view follow the groups.
TEST_F(GroupViews, TheGroupCommandsUndoExactlyAndTheFramesFollow)
{
    // Starting from two groups, creating one from f and g makes three, and adding f to the group
    // of a keeps two. Removing c leaves d and e, still a group, while removing a leaves b alone
    // and so ends the group. Deleting takes any member as the group's name, here d.
    const struct {
        const char *name;
        std::vector<std::string> args;
        long groups_after;
    } cases[] = {
        {"boxgroup_create", {"f", "g"}, 3},
        {"boxgroup_append", {"a", "f"}, 2},
        {"boxgroup_remove", {"c"}, 2},
        {"boxgroup_remove", {"a"}, 1},
        {"boxgroup_delete", {"d"}, 1},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.name) + " " + k.args.front());
        open(kTwoGroups);
        const std::string before = saved(p);
        ASSERT_EQ(send(k.name, k.args), 0);
        const std::string after = saved(p);
        // Without this a command that did nothing would pass the undo check below, since before
        // and after would be equal anyway.
        EXPECT_NE(after, before);
        EXPECT_EQ(group_count(p), k.groups_after);
        for (void *v : views)
            EXPECT_EQ(frames(v), k.groups_after);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(saved(p), before);
        for (void *v : views)
            EXPECT_EQ(frames(v), 2);
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_EQ(saved(p), after);
        for (void *v : views)
            EXPECT_EQ(frames(v), k.groups_after);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(saved(p), before) << "undo after redo";
    }
}

} // namespace
