// Arranging boxes through the controller: every command and its undo leaves
// the saved document as it was, redo as after the command; centres, negative
// gaps, sorting by x, lining up; a mode outside the six and contradictory
// order pairs change nothing and answer -1.
#include "controller_test_util.h"

using namespace dtest;
using ctest::S;

namespace {


// The patcher p and the controller c come from the base fixture; load, set, send, rect and entries
// work on them.
struct Arrange : ctest::ControllerTest {};

std::vector<std::string> three_boxes()
{
    // By x the order is obj-1, obj-3, obj-2, but by y it is obj-1, obj-2, obj-3, so the two axes
    // sort differently.
    return {box_json("obj-1", "+ 1", 10, 10), box_json("obj-2", "+ 2", 100, 50), box_json("obj-3", "+ 3", 40, 90)};
}

TEST_F(Arrange, EveryCommandUndoesToTheSavedDocumentAndRedoesToItsResult)
{
    // The arguments are the rectangle attribute, then the mode, then the box ids. "alignboxes"
    // takes no mode, so its ids start at once.
    struct Case {
        const char *selector;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"alignboxes_specific", {"patching_rect", "align_left", "obj-1", "obj-2", "obj-3"}},
        {"alignboxes_specific", {"patching_rect", "align_center", "obj-1", "obj-2", "obj-3"}},
        {"alignboxes_specific", {"patching_rect", "align_right", "obj-1", "obj-2"}},
        {"alignboxes_specific", {"patching_rect", "align_top", "obj-2", "obj-3"}},
        {"alignboxes_specific", {"patching_rect", "align_middle", "obj-1", "obj-2", "obj-3"}},
        {"alignboxes_specific", {"patching_rect", "align_bottom", "obj-1", "obj-3"}},
        {"distribute", {"patching_rect", "distribute_horizontally", "obj-1", "obj-2", "obj-3"}},
        {"distribute", {"patching_rect", "distribute_vertically", "obj-3", "obj-1", "obj-2"}},
        {"alignboxes", {"patching_rect", "obj-1", "obj-2", "obj-3"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.selector) + " " + k.args[1]);
        // Each case starts from a newly loaded document, so the single undo entry expected below
        // can only come from its own command.
        load(three_boxes());
        set("obj-2", 100, 50, 80, 30);
        // Taken after obj-2 has been resized, because undo must return to this state and not to
        // the loaded one.
        const std::string before = saved(p);
        ASSERT_EQ(send(k.selector, k.args), 0);
        const std::string after = saved(p);
        // Without this, a command that moved nothing would pass both the undo and the redo
        // comparison.
        EXPECT_NE(after, before);
        EXPECT_EQ(entries(), 1) << "one entry per command";
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(saved(p), before);
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_EQ(saved(p), after);
        freeobject(p);
        // p belongs to the fixture and outlives this pass of the loop, so it must not keep the
        // freed address.
        p = nullptr;
    }
}

TEST_F(Arrange, AlignCenterPutsEveryCentreOnTheMiddleOfTheBounds)
{
    load(three_boxes());
    set("obj-1", 10, 10, 20, 10);
    set("obj-2", 100, 50, 80, 10);
    set("obj-3", 40, 90, 50, 10);
    // The bounds run from 10 to 180, the right edge of obj-2, so the middle is 95. The boxes land
    // at x 85, 55 and 70 for widths of 20, 80 and 50.
    ASSERT_EQ(send("alignboxes_specific", {"patching_rect", "align_center", "obj-1", "obj-2", "obj-3"}), 0);
    for (const char *id : {"obj-1", "obj-2", "obj-3"}) {
        const kiv_rect r = rect(id);
        EXPECT_DOUBLE_EQ(r.x + r.width * 0.5, 95) << id;
    }
    EXPECT_DOUBLE_EQ(rect("obj-2").y, 50) << "only x changes";
}

TEST_F(Arrange, DistributeSortsByXAndPacksOverlappingBoxesEdgeToEdge)
{
    load(three_boxes());
    // given in reverse; 1 and 2 overlap, so the gap is negative and 0 is used
    set("obj-1", 0, 0, 50, 10);
    set("obj-2", 30, 0, 50, 10);
    set("obj-3", 90, 0, 10, 10);
    // The span is 100 and the widths add up to 110, so the gap would be (100 - 110) / 2 = -5. With
    // 0 in its place the boxes touch, and the last one is pushed from 90 to 100.
    ASSERT_EQ(send("distribute", {"patching_rect", "distribute_horizontally", "obj-3", "obj-2", "obj-1"}), 0);
    EXPECT_DOUBLE_EQ(rect("obj-1").x, 0);
    EXPECT_DOUBLE_EQ(rect("obj-2").x, 50);
    EXPECT_DOUBLE_EQ(rect("obj-3").x, 100);
}

TEST_F(Arrange, DistributeKeepsTheLastBoxWhereItWasWithAPositiveGap)
{
    load(three_boxes());
    set("obj-1", 0, 0, 10, 10);
    set("obj-2", 15, 0, 10, 10);
    set("obj-3", 100, 0, 20, 10);
    // The call takes no count, so the array must hold exactly the three boxes it will read.
    kiv_atom boxes[3];
    atom_setsym(boxes, S("obj-3"));
    atom_setsym(boxes + 1, S("obj-1"));
    atom_setsym(boxes + 2, S("obj-2"));
    ASSERT_EQ(jpatchercontroller_distributethree(c, S("patching_rect"), S("distribute_horizontally"), nullptr, boxes),
              0);
    // The span is 120 and the widths add up to 40, which leaves two gaps of 40. obj-2 goes to 0 +
    // 10 + 40 = 50, and obj-3 to 50 + 10 + 40 = 100, where it already was.
    EXPECT_DOUBLE_EQ(rect("obj-2").x, 50);
    EXPECT_DOUBLE_EQ(rect("obj-3").x, 100);
}

TEST_F(Arrange, LineUpMakesARowOrOnATieAColumn)
{
    load(three_boxes());
    set("obj-1", 50, 7, 10, 10);
    set("obj-2", 0, 12, 10, 10);
    set("obj-3", 200, 30, 10, 10);
    // The x positions spread over 200 and the y positions over 23, so the boxes form a row. obj-2
    // is leftmost and gives its y; x stays as it was.
    ASSERT_EQ(send("alignboxes", {"patching_rect", "obj-1", "obj-2", "obj-3"}), 0);
    for (const char *id : {"obj-1", "obj-2", "obj-3"})
        EXPECT_DOUBLE_EQ(rect(id).y, 12) << "the leftmost box's y: " << id;
    EXPECT_DOUBLE_EQ(rect("obj-1").x, 50);
    load(three_boxes());
    set("obj-1", 10, 20, 10, 10);
    set("obj-2", 30, 0, 10, 10);
    // Both spreads are 20, and the tie goes to the column. obj-2 is topmost with y 0, so obj-1
    // takes its x of 30.
    ASSERT_EQ(send("alignboxes", {"patching_rect", "obj-1", "obj-2"}), 0);
    EXPECT_DOUBLE_EQ(rect("obj-1").x, 30) << "equal spreads: the topmost box's x";
}

TEST_F(Arrange, BelowTheMinimumOrOutsideTheModesNothingChanges)
{
    load(three_boxes());
    const std::string before = saved(p);
    // Aligning and lining up need two boxes and distributing needs three. One box fewer is not an
    // error: the answer is 0 and nothing moves.
    EXPECT_EQ(send("alignboxes_specific", {"patching_rect", "align_left", "obj-1"}), 0);
    EXPECT_EQ(send("distribute", {"patching_rect", "distribute_vertically", "obj-1", "obj-2"}), 0);
    EXPECT_EQ(send("alignboxes", {"patching_rect", "obj-1"}), 0);
    // There are enough boxes here, so the -1 comes from the unknown mode alone.
    EXPECT_EQ(send("alignboxes_specific", {"patching_rect", "align_sideways", "obj-1", "obj-2"}), -1);
    EXPECT_EQ(saved(p), before);
    EXPECT_EQ(entries(), 0) << "no transaction was opened";
}

TEST_F(Arrange, SetZOrderRestoresSuccessorsAndGivesUpOnContradictions)
{
    load(three_boxes());
    const std::vector<std::string> order = ids_in_order(p);
    ASSERT_EQ(order.size(), 3u);
    // the pairs a saved order gives: each box and the one after it
    std::vector<std::string> pairs;
    // Every box adds two strings, the last one too although nothing follows it, so the count stays
    // even as setzorder requires.
    for (size_t i = 0; i < order.size(); i++) {
        pairs.push_back(order[i]);
        pairs.push_back(i + 1 < order.size() ? order[i + 1] : "");
    }
    object_method(jpatcher_getboxbyid(p, S(order[0].c_str())), S("bringtofront"));
    // Makes sure the order was really disturbed; otherwise the restore below would pass without
    // doing any work.
    ASSERT_NE(ids_in_order(p), order);
    EXPECT_EQ(send("setzorder", pairs), 0);
    EXPECT_EQ(ids_in_order(p), order);
    EXPECT_EQ(send("setzorder", {"obj-1"}), -1) << "an odd count";
    // a before b and b before a at once cannot hold
    EXPECT_EQ(send("setzorder", {"obj-1", "obj-2", "obj-2", "obj-1"}), -1);
}

} // namespace
