// Creating, removing, connecting and layering through the controller: every
// command and its undo leaves the saved document as it was and redo as after
// the command; ids and order survive undo and redo; boxes come back before
// their cords and as they were when last removed; a box in use by the
// debugger blocks the whole removal; placement flags against a recording
// view; splicing a box into a selected cord.
#include "controller_test_util.h"

#include "kernel/flow/msgstack_private.h"
#include "kiv_test_console.h"

#include <kiv/kiv_preferences.h>

#include <cmath>
#include <functional>

using namespace dtest;
using ctest::S;

namespace {

// The boxes stand in one column at x 10 with obj-1 on top, so a cord from obj-1 to obj-3 runs
// downwards. The splice and mouse placement tests compare y values against this layout.
std::vector<std::string> three_boxes()
{
    return {box_json("obj-1", "+ 1", 10, 10), box_json("obj-2", "+ 2", 10, 100), box_json("obj-3", "+ 3", 10, 200)};
}

// A chain through obj-2: removing the middle box has to take both cords with it. The second cord
// ends in inlet 1, which leaves inlet 0 of obj-3 free for the connectobjects case.
std::vector<std::string> two_cords()
{
    return {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-3", 1)};
}

// {"box": {...}} for a new object box.
kiv_dictionary *descriptor(const char *text, double x, double y, const char *id = nullptr)
{
    // The id goes in as an empty text when the caller gave none; the entry is then taken out again
    // below, so the command sees a box without an id instead of one with an empty id.
    const std::string json = box_json(id ? id : "", text, x, y);
    kiv_dictionary *d = dictionary_new();
    EXPECT_EQ(dictionary_parsejson(d, kiv_atom_long(json.size()), json.c_str()), 0);
    if (!id) {
        void *inner = nullptr;
        dictionary_getdictionary(d, S("box"), &inner);
        dictionary_chuckentry(static_cast<kiv_dictionary *>(inner), S("id"));
    }
    return d;
}

kiv_atom obj(void *o)
{
    kiv_atom a;
    atom_setobj(&a, o);
    return a;
}

kiv_atom num(kiv_atom_long n)
{
    kiv_atom a;
    atom_setlong(&a, n);
    return a;
}

// Every element is cast to kiv_invocation, so pass only the dolist or undolist of an undo entry.
// The names come out in list order, which lets a test check what undo runs first.
std::vector<std::string> selectors(kiv_linklist *l)
{
    std::vector<std::string> v;
    for (kiv_int32 i = 0, n = linklist_getsize(l); i < n; i++)
        v.push_back(static_cast<kiv_invocation *>(linklist_getindex(l, i))->selector->name);
    return v;
}

struct Create : ctest::ControllerTest {
    // "newobjects" [flags, descriptors]: the descriptors are the test's.
    kiv_atom_long newobjects(kiv_atom_long flags, std::vector<kiv_dictionary *> ds)
    {
        // The message takes its flags as the first atom, then the descriptors as object atoms.
        std::vector<kiv_atom> av{num(flags)};
        for (kiv_dictionary *d : ds)
            av.push_back(obj(d));
        kiv_atom_long r = send_atoms("newobjects", av);
        // The descriptors are freed once the message has returned, so callers can build them
        // inside the call but must not use them afterwards.
        for (kiv_dictionary *d : ds)
            freeobject(d);
        return r;
    }
    // The ids of the boxes the last "newobjects" left selected... or made.
    std::vector<std::string> new_ids(const std::vector<std::string> &before)
    {
        // The result follows the patcher's box order, not the order of the descriptors. A test
        // that makes two boxes can't tell from the index which one it holds.
        std::vector<std::string> v;
        for (const std::string &id : ids_in_order(p))
            if (std::find(before.begin(), before.end(), id) == before.end())
                v.push_back(id);
        return v;
    }
    void *cord(const char *from, int outlet, const char *to, int inlet)
    {
        // Both boxes are looked up by id on each call, so this still works after an undo or redo
        // has made the boxes again and old pointers are stale.
        return jpatcher_findline(p, box(from), outlet, box(to), inlet);
    }
};

// Each case runs on a freshly loaded document. Comparing the saved text covers boxes, cords, order
// and attributes in one go, so a new command needs only a row in the table.
TEST_F(Create, EveryCommandUndoesToTheSavedDocumentAndRedoesToItsResult)
{
    // A case without a setup holds an empty function, which tests false in the loop. The lambdas
    // capture nothing and get the fixture as an argument.
    struct Case {
        const char *name;
        std::function<void(Create &)> run, setup = nullptr;
    };
    const Case cases[] = {
        {"newobjects one", [](Create &t) { t.newobjects(0, {descriptor("+ 4", 200, 20)}); }},
        {"newobjects two", [](Create &t) { t.newobjects(1, {descriptor("+ 4", 200, 20), descriptor("+ 5", 300, 20)}); }},
        {"createobject",
         [](Create &t) {
             kiv_dictionary *d = descriptor("+ 6", 250, 40);
             void *inner = nullptr;
             dictionary_getdictionary(d, S("box"), &inner);
             // The command takes the inner box dictionary, not the wrapper around it. Only the
             // wrapper is freed afterwards, because inner was reached through it.
             EXPECT_NE(jpatchercontroller_createobject(t.c, static_cast<kiv_dictionary *>(inner), 0), nullptr);
             freeobject(d);
         }},
        {"removeobjects, a box with two cords", [](Create &t) { t.send("removeobjects", {"obj-2"}); }},
        {"removeobjects, the newest cord's box", [](Create &t) { t.send("removeobjects", {"obj-3"}); }},
        {"removeobjects, two", [](Create &t) { t.send("removeobjects", {"obj-2", "obj-3"}); }},
        {"removelines", [](Create &t) { t.send_atoms("removelines", {obj(t.cord("obj-2", 0, "obj-3", 1))}); }},
        {"connectobjects", [](Create &t) { jpatchercontroller_connectobjects(t.c, t.box("obj-1"), 0, t.box("obj-3"), 0, nullptr); }},
        {"newlines",
         [](Create &t) {
             // This cord runs upwards, from the last box to the first, and doubles neither of the
             // loaded cords.
             const std::string json = line_json("obj-3", 0, "obj-1", 1);
             kiv_dictionary *d = dictionary_new();
             dictionary_parsejson(d, kiv_atom_long(json.size()), json.c_str());
             t.send_atoms("newlines", {obj(d)});
             freeobject(d);
         }},
        // loaded, the boxes stand obj-3, obj-2, obj-1 from back to front
        {"bringtofront", [](Create &t) { t.send("bringtofront", {"obj-3"}); }},
        {"sendtoback", [](Create &t) { t.send("sendtoback", {"obj-1", "obj-2"}); }},
        {"bringforward", [](Create &t) { t.send("bringforward", {"obj-3", "obj-2"}); }},
        {"sendbackward", [](Create &t) { t.send("sendbackward", {"obj-1"}); }},
        {"includebg", [](Create &t) { t.send("includebg", {"obj-1"}); }},
        {"excludebg", [](Create &t) { t.send("excludebg", {"obj-2"}); },
         [](Create &t) { t.send("includebg", {"obj-2"}); }},
        {"lineupconnections",
         [](Create &t) {
             // The boxes are passed as objects through the C function here, while the rows above
             // name them by id in a message.
             kiv_atom a[3] = {obj(t.box("obj-1")), obj(t.box("obj-2")), obj(t.box("obj-3"))};
             jpatchercontroller_lineupconnections(t.c, nullptr, 3, a);
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // The loaded column has its boxes at one x. Moving obj-2 to 40 and obj-3 to 90 puts the
        // cords at a slant, so that lineupconnections has something to change.
        load(three_boxes(), two_cords());
        set("obj-2", 40, 100, 60, 22);
        set("obj-3", 90, 200, 60, 22);
        if (k.setup)
            k.setup(*this);
        // The count is taken after the setup, since excludebg first needs an includebg that
        // records an entry of its own. The check below is therefore a difference and not a fixed
        // number.
        const kiv_int32 before_entries = entries();
        const std::string before = saved(p);
        k.run(*this);
        const std::string after = saved(p);
        // A command that did nothing would pass the undo and redo comparisons, so a change is
        // required first.
        EXPECT_NE(after, before);
        EXPECT_EQ(entries(), before_entries + 1) << "one entry per command";
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(saved(p), before);
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_EQ(saved(p), after);
        // The redo has to leave behind what the next undo needs. A redo that restored the result
        // but lost its undo data would show up only in this second undo.
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(saved(p), before) << "a second undo";
    }
}

TEST_F(Create, InsertUndoRedoGivesTheSameIdsInTheSameOrder)
{
    load(three_boxes());
    const std::vector<std::string> start = ids_in_order(p);
    // The three boxes go in with one message, so a single undo must take them out together.
    ASSERT_EQ(newobjects(0, {descriptor("+ 7", 200, 0), descriptor("+ 8", 200, 50), descriptor("+ 9", 200, 90)}), 0);
    const std::vector<std::string> made = new_ids(start), order = ids_in_order(p);
    ASSERT_EQ(made.size(), 3u);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(ids_in_order(p), start);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(ids_in_order(p), order);
    // The second round repeats the check on boxes that were themselves made by a redo, where newly
    // dealt ids or a drifting order would show.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(ids_in_order(p), order);
}

TEST_F(Create, ARemovedBoxComesBackBeforeItsCords)
{
    load(three_boxes(), two_cords());
    ASSERT_EQ(send("removeobjects", {"obj-2"}), 0);
    EXPECT_EQ(box("obj-2"), nullptr);
    // Both cords end at obj-2, one at its inlet and one at its outlet, so none is left.
    EXPECT_EQ(line_count(p), 0);
    ASSERT_EQ(entries(), 1);
    auto *entry = static_cast<kiv_undoable_command *>(linklist_getindex(manager()->undo, 0));
    // The order matters: newlines looks for boxes at both ends of a cord, so obj-2 has to exist
    // again before its cords are made.
    EXPECT_EQ(selectors(entry->undolist), (std::vector<std::string>{"newobjects", "newlines"}));
    EXPECT_EQ(selectors(entry->dolist), (std::vector<std::string>{"removeobjects"}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_NE(box("obj-2"), nullptr);
    EXPECT_NE(cord("obj-1", 0, "obj-2", 0), nullptr);
    EXPECT_NE(cord("obj-2", 0, "obj-3", 1), nullptr);
    // The box returns to the middle of the order. Appending it at either end would give a
    // different list even though the same three ids are there.
    EXPECT_EQ(ids_in_order(p), (std::vector<std::string>{"obj-3", "obj-2", "obj-1"})) << "in its place";
}

TEST_F(Create, UndoEditRedoUndoMakesTheBoxesAsTheyWereAtTheRedo)
{
    load(three_boxes(), two_cords());
    ASSERT_EQ(send("removeobjects", {"obj-2"}), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    set("obj-2", 123, 45, 60, 22); // an edit that leaves the stacks alone
    // The redo removes a box that has changed since the first removal, so the record for the next
    // undo must be taken anew. Undoing from the first record would put the box back at (10, 100)
    // instead of (123, 45).
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(box("obj-2"), nullptr);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    ASSERT_NE(box("obj-2"), nullptr);
    EXPECT_DOUBLE_EQ(rect("obj-2").x, 123);
    EXPECT_DOUBLE_EQ(rect("obj-2").y, 45);
    // a leading 0 keeps the record as it was
    load(three_boxes());
    // The number and the box object need send_atoms, as send turns its arguments into symbols. The
    // 0 is read as a switch and not as a box, so obj-2 is still removed.
    kiv_atom_long r = send_atoms("removeobjects", {num(0), obj(box("obj-2"))});
    EXPECT_EQ(r, 0);
    EXPECT_EQ(box("obj-2"), nullptr);
}

TEST_F(Create, AnObjectInUseByTheDebuggerBlocksTheWholeRemoval)
{
    load(three_boxes(), two_cords());
    const std::string before = saved(p);
    // The debugger's view of running messages is this stack. Putting a node on it by hand imitates
    // a message being handled by obj-3 without starting the debugger.
    auto *stack = static_cast<msg_stack *>(msg_stack_current());
    ASSERT_NE(stack, nullptr);
    msg_stack_node node{};
    node.destination = jbox_get_object(box("obj-3"));
    // The node lives in this function's frame, so the old base is kept and put back straight after
    // the command. Left in place, it would point to dead memory once the test returns.
    msg_stack_node *was = stack->base;
    stack->base = &node;
    kivtest::ConsoleMark mark;
    // The free box is named first on purpose: a removal that checked and deleted box by box would
    // have lost obj-1 before it met obj-3. The answer is 0 even though the removal was refused, so
    // the console and the saved text carry the proof.
    EXPECT_EQ(send("removeobjects", {"obj-1", "obj-3"}), 0);
    stack->base = was;
    EXPECT_TRUE(mark.has("object in use by debugger"));
    EXPECT_EQ(saved(p), before) << "nothing was removed";
    EXPECT_EQ(entries(), 0);
}

TEST_F(Create, ConnectingTwiceMakesOneCord)
{
    load(three_boxes());
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(jpatchercontroller_connectobjects(c, box("obj-1"), 0, box("obj-3"), 1, nullptr), 0);
    EXPECT_EQ(line_count(p), 1);
    EXPECT_EQ(entries(), 1) << "the second call records nothing";
    // Asked directly, the patcher answers a repeated connection with a cord and not with null, and
    // the count below shows that no second one was made.
    EXPECT_NE(jpatchercontroller_connectboxes(p, box("obj-1"), 0, box("obj-3"), 1), nullptr);
    EXPECT_EQ(line_count(p), 1);
}

TEST_F(Create, AutoconnectSplicesTheBoxIntoTheSelectedCordKeepingItsLook)
{
    // The extra text gives the cord a look that differs from a plain one, so that the two new
    // cords can be seen to have inherited it.
    load(three_boxes(), {line_json("obj-1", 0, "obj-3", 1,
                                   ", \"color\" : [ 0.2, 0.4, 0.6, 1.0 ], \"hidden\" : 1, \"disabled\" : 1")});
    with_view();
    void *old = cord("obj-1", 0, "obj-3", 1);
    ASSERT_NE(old, nullptr);
    // The selection is written straight into the view's list, which the selectedlines attribute
    // hands to the controller.
    view->lines->push_back(obj(old));
    const std::string before = saved(p);
    const std::vector<std::string> start = ids_in_order(p);
    // Flag 1024 asks for automatic connection. With a selected cord and no selected box, the new
    // box goes into that cord.
    ASSERT_EQ(newobjects(1024, {descriptor("+ 9", 300, 300)}), 0);
    const std::vector<std::string> made = new_ids(start);
    ASSERT_EQ(made.size(), 1u);
    const char *id = made[0].c_str();
    EXPECT_EQ(cord("obj-1", 0, "obj-3", 1), nullptr) << "the cord went";
    // The cord from obj-1 outlet 0 to obj-3 inlet 1 becomes two: outlet 0 to the new box's inlet
    // 0, and the new box's outlet 0 to inlet 1. The outer pins are kept.
    for (void *l : {cord("obj-1", 0, id, 0), cord(id, 0, "obj-3", 1)}) {
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(object_attr_getlong(l, S("hidden")), 1);
        EXPECT_EQ(object_attr_getlong(l, S("disabled")), 1);
        kiv_jrgba col{};
        object_attr_getcolor(l, S("patchlinecolor"), &col);
        // One channel is enough here, since 0.4 stands only in the green place of the loaded
        // colour.
        EXPECT_NEAR(col.green, 0.4, 1e-6);
    }
    const kiv_rect r = rect(id);
    // The descriptor asked for y 300, below obj-3 at 200. Ending up between 10 and 200 means the
    // splice moved the box.
    EXPECT_GT(r.y, rect("obj-1").y);
    EXPECT_LT(r.y, rect("obj-3").y) << "between the cord's ends";
    // Removing the old cord, making the box and making two cords count as one step for the user,
    // so one undo must bring back the whole document.
    EXPECT_EQ(entries(), 1);
    expect_undo_redo(before);
}

TEST_F(Create, ViewFlagsSelectKeepVisibleScrollAndConnect)
{
    load(three_boxes());
    with_view();
    // select (16) and scroll (2)
    std::vector<std::string> start = ids_in_order(p);
    ASSERT_EQ(newobjects(16 | 2, {descriptor("+ 4", 200, 20)}), 0);
    void *made = box(new_ids(start).at(0).c_str());
    // With flag 16 the selection is exactly the new box, and flag 2 makes the view log a scroll to
    // its corner at (200, 20).
    ASSERT_EQ(view->boxes->size(), 1u);
    EXPECT_EQ(atom_getobj(view->boxes->data()), made);
    EXPECT_EQ(view->log->back(), "scroll 200 20");
    // a locked view selects nothing
    view->boxes->clear();
    view->locked = 1;
    start = ids_in_order(p);
    ASSERT_EQ(newobjects(16, {descriptor("+ 4", 200, 60)}), 0);
    // The list was emptied beforehand, so a selection left from the step above can't hide one made
    // here.
    EXPECT_TRUE(view->boxes->empty());
    view->locked = 0;
    // keep visible (64): a box outside the visible area comes in at the paste
    // offset, which goes back to (15, 15) once it points outside the area
    view->visible = kiv_rect{100, 100, 300, 200};
    // The visible area spans x 100 to 400 and y 100 to 300. Offset 0 puts the box at its corner,
    // (100, 100). Offset 1000 would give (1100, 1100), which is outside, so the offset falls back
    // to 15 and the box lands at (115, 115).
    for (double offset : {0.0, 1000.0}) {
        auto *k = controller_cast(c);
        k->pasteoffset[0] = k->pasteoffset[1] = offset;
        start = ids_in_order(p);
        ASSERT_EQ(newobjects(64, {descriptor("+ 4", 900, 900)}), 0);
        const std::string kept = new_ids(start).at(0);
        EXPECT_DOUBLE_EQ(rect(kept.c_str()).x, offset == 0 ? 100 : 115);
        EXPECT_DOUBLE_EQ(rect(kept.c_str()).y, offset == 0 ? 100 : 115);
    }
    start = ids_in_order(p);
    // The point (150, 150) lies inside the visible area, so flag 64 leaves the box where its
    // descriptor put it.
    ASSERT_EQ(newobjects(64, {descriptor("+ 4", 150, 150)}), 0);
    EXPECT_DOUBLE_EQ(rect(new_ids(start).at(0).c_str()).x, 150) << "a visible box stays";
    // automatic connection (1024) with one selected box and no mouse placement
    preferences_setchar(S("autoconnectusesmouseposition"), 0);
    // Replacing the selection with obj-1, whose top is at y 10, puts it above the new box at y 50,
    // and that decides the direction of the cord.
    view->boxes->assign({obj(box("obj-1"))});
    start = ids_in_order(p);
    ASSERT_EQ(newobjects(1024, {descriptor("+ 4", 10, 50)}), 0);
    const std::string below = new_ids(start).at(0);
    EXPECT_NE(cord("obj-1", 0, below.c_str(), 0), nullptr) << "the selected box is above: it is the source";
    // with the mouse placement on, the mouse (at the canvas origin) lies above
    // the selected box: the new box goes above it, into its nearest inlet
    preferences_setchar(S("autoconnectusesmouseposition"), 1);
    view->boxes->assign({obj(box("obj-3"))});
    start = ids_in_order(p);
    // The descriptor's y of 300 is below obj-3 at 200. Judged by its own place the box would be
    // the destination, so a cord into obj-3 shows that the mouse position decided.
    ASSERT_EQ(newobjects(1024, {descriptor("+ 5", 300, 300)}), 0);
    const std::string above = new_ids(start).at(0);
    // The preference belongs to neither the patcher nor the view, so it is set back by hand,
    // before the checks.
    preferences_setchar(S("autoconnectusesmouseposition"), 0);
    EXPECT_NE(cord(above.c_str(), 0, "obj-3", 0), nullptr);
    EXPECT_LT(rect(above.c_str()).y, rect("obj-3").y);
}

TEST_F(Create, ClearingOverlapsShiftsRightAndGivesUpPast500)
{
    load({box_json("obj-1", "+ 1", 0, 0)});
    std::vector<std::string> start = ids_in_order(p);
    // Flag 32 clears overlaps. The box wanted at x 10 lies over obj-1, whose right edge is at 60,
    // and 60 + 3 gives 63.
    ASSERT_EQ(newobjects(32, {descriptor("+ 2", 10, 5)}), 0);
    const std::string moved = new_ids(start).at(0);
    EXPECT_DOUBLE_EQ(rect(moved.c_str()).x, 63) << "3 clear of the box it overlapped";
    EXPECT_DOUBLE_EQ(rect(moved.c_str()).y, 5);
    // a crowded row: every shift lands on the next box, past 500 it gives up
    std::vector<std::string> row;
    // The boxes stand edge to edge from x 0 to 720. Each shift ends 3 inside the next one: 63,
    // 123, 183 and so on to 483, then 543, which is past 500. The box then goes back to its wanted
    // x of 10, overlap and all.
    for (int i = 0; i < 12; i++)
        row.push_back(box_json("obj-" + std::to_string(i + 1), "+ 1", i * 60.0, 0));
    load(row);
    start = ids_in_order(p);
    ASSERT_EQ(newobjects(32, {descriptor("+ 2", 10, 5)}), 0);
    const std::string stuck = new_ids(start).at(0);
    EXPECT_DOUBLE_EQ(rect(stuck.c_str()).x, 10);
}

TEST_F(Create, UndoOfBringToFrontRestoresTheOrderThroughSetZOrder)
{
    load(three_boxes());
    const std::vector<std::string> order = ids_in_order(p);
    ASSERT_EQ(order, (std::vector<std::string>{"obj-3", "obj-2", "obj-1"}));
    // The lists run from back to front. The message names obj-2 before obj-3, but obj-3 was behind
    // obj-2 and stays so: the order of the arguments plays no part.
    const std::vector<std::string> fronted{"obj-1", "obj-3", "obj-2"};
    ASSERT_EQ(send("bringtofront", {"obj-2", "obj-3"}), 0);
    EXPECT_EQ(ids_in_order(p), fronted) << "in their own order, on top";
    auto *entry = static_cast<kiv_undoable_command *>(linklist_getindex(manager()->undo, 0));
    // The undo is a single message that sets the whole order, not one step for each moved box.
    EXPECT_EQ(selectors(entry->undolist), (std::vector<std::string>{"setzorder"}));
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(ids_in_order(p), order);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(ids_in_order(p), fronted);
    // the background takes its boxes below all others, and gives them back
    ASSERT_EQ(send("includebg", {"obj-2"}), 0);
    // The first id in the list is the rearmost box. obj-2 was frontmost a moment ago, so the undo
    // below has to restore both its flag and its old place in front.
    EXPECT_EQ(ids_in_order(p).front(), "obj-2");
    EXPECT_EQ(object_attr_getlong(box("obj-2"), S("background")), 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(object_attr_getlong(box("obj-2"), S("background")), 0);
    EXPECT_EQ(ids_in_order(p), fronted);
}

TEST_F(Create, LiningUpConnectionsMovesOnlyAlongCordsFromOrIntoPinZero)
{
    // Two separate pairs: obj-1 to obj-2 uses outlet 2 and inlet 1, so neither pin is zero, while
    // obj-3 to obj-4 leaves from outlet 0 and qualifies through that end.
    load({box_json("obj-1", "route a b", 0, 0), box_json("obj-2", "pack 1 2 3 4", 100, 100),
          box_json("obj-3", "+ 1", 200, 0), box_json("obj-4", "pack 1 2 3 4", 300, 100)},
         {line_json("obj-1", 2, "obj-2", 1), line_json("obj-3", 0, "obj-4", 3)});
    const kiv_rect r1 = rect("obj-1"), r2 = rect("obj-2"), r4 = rect("obj-4");
    kiv_atom a[4] = {obj(box("obj-1")), obj(box("obj-2")), obj(box("obj-3")), obj(box("obj-4"))};
    EXPECT_EQ(jpatchercontroller_lineupconnections(c, nullptr, 4, a), 0);
    EXPECT_DOUBLE_EQ(rect("obj-1").x, r1.x) << "outlet 2 to inlet 1 is left alone";
    EXPECT_DOUBLE_EQ(rect("obj-2").x, r2.x);
    EXPECT_DOUBLE_EQ(rect("obj-4").x, r4.x) << "the destination is the anchor";
    kiv_rect out{}, in{};
    // The last argument picks the side: 1 for an outlet, 0 for an inlet. The pin rectangles are
    // relative to their box, so a pin's centre is the box's x plus the pin's x plus half the pin's
    // width.
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(box("obj-3")), 0, &out, nullptr, 1);
    jbox_getinletoutletrect(static_cast<kiv_jbox *>(box("obj-4")), 3, &in, nullptr, 0);
    EXPECT_NEAR(rect("obj-3").x + out.x + out.width / 2, r4.x + in.x + in.width / 2, 1e-3)
        << "the source moved so its outlet sits over the inlet";
    EXPECT_DOUBLE_EQ(rect("obj-3").y, 0);
}

} // namespace

namespace {

TEST_F(Create, CompletingADraggedCordIsOneEntry)
{
    load(three_boxes());
    kiv_atom args[3] = {obj(p), obj(box("obj-1")), num(0)};
    // The cord is built with a patcher, a source box and an outlet but no destination, as it is
    // while the user still drags it.
    void *dragged = object_new_typed(S("nobox"), S("jpatchline"), 3, args);
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(send_atoms("completeconnection", {obj(dragged), obj(box("obj-3")), num(1)}), 0);
    // The dragged object itself becomes the cord; no new one is made in its place.
    EXPECT_EQ(cord("obj-1", 0, "obj-3", 1), dragged);
    EXPECT_EQ(entries(), 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(line_count(p), 0);
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    // After the redo the pointer is not compared with dragged, because the undo took that cord out
    // and the redo may have made another.
    EXPECT_NE(cord("obj-1", 0, "obj-3", 1), nullptr);
    EXPECT_EQ(line_count(p), 1);
}

TEST_F(Create, BadArgumentsChangeNothing)
{
    load(three_boxes(), two_cords());
    const std::string before = saved(p);
    // The helper presets the answer to -99, so -1 here means that the command ran and refused, not
    // that nobody answered.
    EXPECT_EQ(send_atoms("newobjects", {}), -1);
    EXPECT_EQ(send_atoms("removeobjects", {}), -1);
    EXPECT_EQ(send_atoms("completeconnection", {obj(box("obj-1")), num(0)}), -1);
    // An id that names no box is no error: the answer is 0, but nothing is recorded either.
    EXPECT_EQ(send("removeobjects", {"obj-99"}), 0) << "no such box";
    kiv_dictionary *d = descriptor("+ 1", 0, 0);
    void *inner = nullptr;
    dictionary_getdictionary(d, S("box"), &inner);
    EXPECT_EQ(jpatchercontroller_createobject(nullptr, static_cast<kiv_dictionary *>(inner), 0), nullptr);
    freeobject(d);
    EXPECT_EQ(saved(p), before);
    EXPECT_EQ(entries(), 0);
}

} // namespace

namespace {

TEST_F(Create, PlacementAtThePastePointOrTheCreationLocationAndFittingTheWidth)
{
    load(three_boxes());
    with_view();
    auto *pp = static_cast<kiv_patcher *>(p);
    // The paste point belongs to the patcher and the creation location to the controller. They get
    // different values so that a mix-up of the two flags shows.
    pp->pastepoint[0] = 300, pp->pastepoint[1] = 40;
    controller_cast(c)->creationlocation[0] = 500;
    controller_cast(c)->creationlocation[1] = 7;
    struct Case {
        kiv_atom_long flags;
        double x, y;
    };
    // The two descriptors have their common corner at (20, 30). Flag 4 moves that corner to the
    // paste point, so the boxes go to (300, 40) and (340, 90). Flag 256 uses the creation
    // location, and 0 leaves them where they are.
    for (const Case &k : {Case{4, 300, 40}, Case{256, 500, 7}, Case{0, 20, 30}}) {
        SCOPED_TRACE(k.flags);
        const std::vector<std::string> start = ids_in_order(p);
        ASSERT_EQ(newobjects(k.flags, {descriptor("+ 4", 20, 30), descriptor("+ 5", 60, 80)}), 0);
        const std::vector<std::string> made = new_ids(start);
        ASSERT_EQ(made.size(), 2u);
        const kiv_rect a = rect(made[0].c_str()), b = rect(made[1].c_str());
        // Which of the two boxes is a and which is b depends on the box order, hence the minimum
        // for the corner and absolute values for the distances.
        EXPECT_DOUBLE_EQ(std::min(a.x, b.x), k.x) << "the bounds' corner goes there";
        EXPECT_DOUBLE_EQ(std::min(a.y, b.y), k.y);
        EXPECT_DOUBLE_EQ(std::abs(a.x - b.x), 40) << "the boxes keep their places";
        EXPECT_DOUBLE_EQ(std::abs(a.y - b.y), 50);
    }
    const std::vector<std::string> start = ids_in_order(p);
    ASSERT_EQ(newobjects(8, {descriptor("+ 4", 20, 30)}), 0);
    EXPECT_LT(rect(new_ids(start).at(0).c_str()).width, 60) << "fitted to its text";
}

} // namespace
