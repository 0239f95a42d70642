// Copying, pasting, duplicating, replacing, typing into boxes and box groups
// through the controller: each command and its undo leave the saved document
// as it was, redo as after the command; where pastes land; ids and groups
// kept by replacing and retyping; a typed edit restores only its own box.
#include "controller_test_util.h"

#include "kiv_test_console.h"

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cstring>
#include <functional>

using namespace dtest;

namespace {

// Reads the text through the box's text field rather than an attribute. A box without a text
// field, or whose field hands back no pointer, gives "", so summary() can call this on whatever
// box the list holds. The length in n is asked for since the message fills it, but the string is
// taken up to its terminating zero.
std::string text_of(void *b)
{
    void *tf = jbox_get_textfield(b);
    char *t = nullptr;
    kiv_int32 n = 0;
    if (tf)
        object_method(tf, S("gettextptr"), &t, &n);
    return t ? t : "";
}

// Member ids of the group holding the box ("" when none).
std::string group_of(void *p, const char *id)
{
    // A box that is not in the patcher and a box without a group both answer "", so a test
    // expecting "" does not show that the box exists.
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    void *b = jpatcher_getboxbyid(p, S(id));
    if (!b || jboxgroup_getgroupforbox(static_cast<kiv_jbox *>(b), &n, &av) != 0)
        return "";
    std::vector<std::string> ids;
    for (kiv_atom_long i = 0; i < n; i++)
        ids.push_back(jbox_get_id(atom_getobj(av + i))->name);
    // The array of members is the caller's to release; the ids were copied into strings first, so
    // nothing points into it afterwards.
    sysmem_freeptr(av);
    // Sorting makes the answer independent of the order in which the group lists its members:
    // obj-2, obj-1 gives "obj-1 obj-2". Tests that care about member order must compare saved()
    // instead. The sort is textual, so obj-10 would come before obj-2.
    std::sort(ids.begin(), ids.end());
    std::string s;
    for (const std::string &i : ids)
        s += (s.empty() ? "" : " ") + i;
    return s;
}

// A short account of the boxes (id, text, place), cords and groups, shown
// when two saved documents differ.
std::string summary(void *p)
{
    std::string s;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        kiv_rect r{};
        object_attr_get_rect(b, S("patching_rect"), &r);
        // Positions are cut to whole numbers, so 10.6 shows as 10. That is enough for a message,
        // but two documents with equal summaries can still differ; saved() decides.
        s += std::string(jbox_get_id(b)->name) + "[" + text_of(b) + " @" + std::to_string(int(r.x)) + "," +
             std::to_string(int(r.y)) + "] ";
    }
    s += "|";
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        s += std::string(" ") + jbox_get_id(jpatchline_get_box1(l))->name + ">" +
             jbox_get_id(jpatchline_get_box2(l))->name;
    s += " |";
    // The list may be null, in which case the groups section stays empty.
    if (auto *gl = static_cast<kiv_linklist *>(jboxgroup_getlist(p)))
        for (kiv_atom_long g = 0; g < linklist_getsize(gl); g++) {
            // Declared afresh for each group, so that when the members cannot be read the free
            // below does not get the array of the group before.
            kiv_atom_long n = 0;
            kiv_atom *av = nullptr;
            s += " (";
            if (jboxgroup_getboxes(linklist_getindex(gl, kiv_int32(g)), &n, &av) == 0)
                for (kiv_atom_long i = 0; i < n; i++)
                    s += std::string(jbox_get_id(atom_getobj(av + i))->name) + " ";
            sysmem_freeptr(av);
            s += ")";
        }
    return s;
}

// Compares the whole saved text but prints the short summaries, since EXPECT_EQ would print two
// complete documents. The expected summary has to be taken while the patcher is still in the
// expected state, as it cannot be worked out later from the saved text. The macro ends in a
// streamed message, so callers may append more with <<, and p is read again when the check fails.
#define EXPECT_SAME_DOC(p, expected, expected_summary)                                                            \
    EXPECT_TRUE(saved(p) == (expected)) << summary(p) << "\n  expected: " << (expected_summary)

// The table tests pass this fixture to their functions as Edit &, which is how a case reaches the
// controller c, the patcher p and the send helpers of the test that runs it.
struct Edit : ctest::ControllerTest {
    std::string top_undo() { return undomanager_topundoname(jpatchercontroller_getundomanager(c)); }
    // The box that is not among the ids.
    void *new_box(const std::vector<std::string> &old)
    {
        // Goes through the boxes in list order and answers the first whose id is not known. With
        // several new boxes the others go unnoticed, so callers add the found id to their list
        // before looking again. Null means that no box is new.
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            if (std::find(old.begin(), old.end(), jbox_get_id(b)->name) == old.end())
                return b;
        return nullptr;
    }
};

// Gives three boxes: obj-1 and obj-2 joined by a cord, and obj-3 without one, which the cases use
// as a source for copies and as a box outside the group. What lines held before is replaced.
std::vector<std::string> two_boxes_and_cord(std::vector<std::string> *lines)
{
    *lines = {line_json("obj-1", 0, "obj-2", 0)};
    return {box_json("obj-1", "+ 1", 10, 10), box_json("obj-2", "+ 2", 100, 50), box_json("obj-3", "+ 3", 40, 90)};
}

// Starts with a comma because it is appended to the entries of a document that already has its
// boxes and cords. It fits documents that have both obj-1 and obj-2.
const char *kGroup12 = ", \"boxgroups\" : [ { \"boxes\" : [ \"obj-1\", \"obj-2\" ] } ]";

// ---- the command table ----

TEST_F(Edit, EveryCommandUndoesToTheSavedDocumentAndRedoesToItsResult)
{
    // run answers the command's own result, where 0 is success; grouped chooses whether the
    // document is loaded with obj-1 and obj-2 in a group.
    struct Case {
        const char *name;
        bool grouped;
        std::function<kiv_atom_long(Edit &)> run;
    };
    // The grouped cases are picked to cross the group's edge: "cut grouped" takes one member and
    // one box outside, and "boxgroup_append" names a member first and then the newcomer obj-3.
    const Case cases[] = {
        {"cut", false, [](Edit &t) { return t.send("cut", {"obj-1", "obj-2"}); }},
        {"cut grouped", true, [](Edit &t) { return t.send("cut", {"obj-2", "obj-3"}); }},
        {"paste", false,
         [](Edit &t) {
             // Copying happens inside the case, after the document was saved and before the
             // entries are counted. The test therefore also requires that a copy makes no undo
             // entry of its own; otherwise the count would be 2.
             jpatchercontroller_copy(t.c, 2, syms({"obj-1", "obj-2"}).data(), 0);
             return t.send("paste", std::vector<std::string>{});
         }},
        {"paste compressed", false,
         [](Edit &t) {
             jpatchercontroller_copy(t.c, 3, syms({"obj-1", "obj-2", "obj-3"}).data(), 1);
             return t.send("paste", std::vector<std::string>{});
         }},
        {"paste grouped", true,
         [](Edit &t) {
             jpatchercontroller_copy(t.c, 2, syms({"obj-1", "obj-2"}).data(), 0);
             return t.send("paste", std::vector<std::string>{});
         }},
        {"pasteat", false,
         [](Edit &t) {
             jpatchercontroller_copy(t.c, 1, syms({"obj-3"}).data(), 0);
             return jpatchercontroller_pasteat(t.c, 200, 300);
         }},
        {"duplicate", true, [](Edit &t) { return t.send("duplicate", {"obj-1", "obj-2", "obj-3"}); }},
        {"pastereplace", false,
         [](Edit &t) {
             // The copy of obj-3 takes the place of obj-1, a box with a cord, so undo has to bring
             // back the cord as well as the box.
             jpatchercontroller_copy(t.c, 1, syms({"obj-3"}).data(), 0);
             return t.send("pastereplace", {"obj-1"});
         }},
        {"pastereplace grouped", true,
         [](Edit &t) {
             jpatchercontroller_copy(t.c, 1, syms({"obj-3"}).data(), 0);
             return t.send("pastereplace", {"obj-2"});
         }},
        {"retype object box", false,
         [](Edit &t) { return t.send("entertext", {"obj-2", "0", "* 7"}); }},
        {"retype grouped box", true,
         [](Edit &t) { return t.send("entertext", {"obj-1", "0", "- 4"}); }},
        {"boxgroup_create", false, [](Edit &t) { return t.send("boxgroup_create", {"obj-1", "obj-3"}); }},
        {"boxgroup_delete", true, [](Edit &t) { return t.send("boxgroup_delete", {"obj-1"}); }},
        {"boxgroup_append", true, [](Edit &t) { return t.send("boxgroup_append", {"obj-1", "obj-3"}); }},
        {"boxgroup_remove", true, [](Edit &t) { return t.send("boxgroup_remove", {"obj-2"}); }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::string> lines;
        std::vector<std::string> boxes = two_boxes_and_cord(&lines);
        // The document is chosen by the case's name, so renaming one of these two cases also
        // changes what it is run on. The group lists obj-4, an id that no box here has; whatever
        // loading makes of it is already in the text saved as before.
        if (std::string(k.name) == "boxgroup_append" || std::string(k.name) == "boxgroup_remove")
            load(boxes, lines, ", \"boxgroups\" : [ { \"boxes\" : [ \"obj-1\", \"obj-2\", \"obj-4\" ] } ]");
        else
            load(boxes, lines, k.grouped ? kGroup12 : "");
        // Taken from the loaded patcher, not from the text it was loaded from, so that both sides
        // of the comparison went through the same saving.
        const std::string before = saved(p), sb = summary(p);
        ASSERT_EQ(k.run(*this), 0);
        const std::string after = saved(p), sa = summary(p);
        // Without this a command that does nothing would pass, because undo and redo would then
        // trivially give equal documents.
        EXPECT_NE(after, before);
        // Expects load() to start each case with an empty undo history; entries left by the case
        // before would be counted too.
        EXPECT_EQ(entries(), 1) << "one entry per command";
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_SAME_DOC(p, before, sb);
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_SAME_DOC(p, after, sa);
        // The second undo runs on the state that redo built, with boxes and cords made anew. It
        // fails if the entry still refers to the objects that the first undo removed.
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_SAME_DOC(p, before, sb) << " (undo after redo)";
    }
}

// ---- where pastes land ----

TEST_F(Edit, PastesOfOneCopyStepDownByFifteenAndTheOffsetEndsAtSixty)
{
    load({box_json("obj-1", "+ 1", 10, 20)});
    jpatchercontroller_copy(c, 1, syms({"obj-1"}).data(), 0);
    std::vector<std::string> known = {"obj-1"};
    // One copy is pasted three times without copying again. From (10, 20) the pasted boxes land at
    // (25, 35), (40, 50) and (55, 65).
    for (double step : {15.0, 30.0, 45.0}) {
        ASSERT_EQ(send("paste", std::vector<std::string>{}), 0);
        void *b = new_box(known);
        ASSERT_NE(b, nullptr);
        kiv_rect r{};
        object_attr_get_rect(b, S("patching_rect"), &r);
        EXPECT_DOUBLE_EQ(r.x, 10 + step);
        EXPECT_DOUBLE_EQ(r.y, 20 + step);
        known.push_back(jbox_get_id(b)->name);
        // Starting from -1 shows that the 0 below was written by the call and was not simply left
        // there.
        double px = -1, py = -1;
        jpatcher_getpastepoint(p, &px, &py);
        EXPECT_EQ(px, 0) << "the paste point is cleared after each paste";
    }
    auto *ctl = controller_cast(c);
    // The stored offset is the one the next paste would use: the third paste used 45, and 45 + 15
    // = 60.
    EXPECT_DOUBLE_EQ(ctl->pasteoffset[0], 60);
    EXPECT_DOUBLE_EQ(ctl->pasteoffset[1], 60);
    EXPECT_EQ(entries(), 3);
}

TEST_F(Edit, CutThenPasteLandsInPlaceWithItsIdsAndTheNextPasteFifteenOn)
{
    std::vector<std::string> lines;
    load(two_boxes_and_cord(&lines), lines);
    ASSERT_EQ(send("cut", {"obj-1", "obj-2"}), 0);
    // The cut took both ends of the cord, and the cord with them, so the count of cords is 0
    // before the paste.
    EXPECT_EQ(ids_in_order(p), (std::vector<std::string>{"obj-3"}));
    EXPECT_EQ(line_count(p), 0);
    ASSERT_EQ(send("paste", std::vector<std::string>{}), 0);
    std::vector<std::string> ids = ids_in_order(p);
    // Pasted boxes need not return to their old places in the list, so the ids are sorted and
    // compared as a set.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"obj-1", "obj-2", "obj-3"}));
    EXPECT_DOUBLE_EQ(rect("obj-1").x, 10);
    EXPECT_DOUBLE_EQ(rect("obj-2").y, 50);
    EXPECT_EQ(line_count(p), 1) << "the cord between the cut boxes comes with them";
    ASSERT_EQ(send("paste", std::vector<std::string>{}), 0);
    // The ids of the cut boxes were free for the first paste but are taken now, so the second
    // paste adds two boxes under new ids: 3 + 2 = 5.
    EXPECT_EQ(ids_in_order(p).size(), 5u);
    bool found = false;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b)) {
        kiv_rect r{};
        object_attr_get_rect(b, S("patching_rect"), &r);
        // The new ids are not assumed, so the box is found by text and place. The first paste
        // after a cut is not shifted; the second moves obj-1 from (10, 10) to (25, 25). The box
        // now called obj-1 is left out of the search.
        found |= b != jpatcher_getboxbyid(p, S("obj-1")) && text_of(b) == "+ 1" && r.x == 25 && r.y == 25;
    }
    EXPECT_TRUE(found) << summary(p);
}

TEST_F(Edit, PasteAtPutsTheTopLeftOfTheCopyAtThePoint)
{
    load({box_json("obj-1", "+ 1", 10, 20), box_json("obj-2", "+ 2", 50, 80)});
    with_view(); // placing at a point is the view's
    jpatchercontroller_copy(c, 2, syms({"obj-1", "obj-2"}).data(), 0);
    ASSERT_EQ(jpatchercontroller_pasteat(c, 300, 400), 0);
    const std::vector<std::string> ids = ids_in_order(p);
    ASSERT_EQ(ids.size(), 4u);
    // The copied boxes move together: the top left corner (10, 20) goes to (300, 400), a shift of
    // 290 and 380, which takes the second box from (50, 80) to (340, 460). The test relies on the
    // new ids being given in the order of the copy.
    EXPECT_DOUBLE_EQ(rect("obj-3").x, 300);
    EXPECT_DOUBLE_EQ(rect("obj-3").y, 400);
    EXPECT_DOUBLE_EQ(rect("obj-4").x, 340);
    EXPECT_DOUBLE_EQ(rect("obj-4").y, 460);
}

// ---- groups ----

TEST_F(Edit, AGroupEntryPastesItsBoxesAsOneGroup)
{
    load({box_json("obj-1", "+ 1", 10, 20)});
    const std::string inner = patcher_json({box_json("obj-8", "+ 8", 0, 0), box_json("obj-9", "+ 9", 30, 0)}, {});
    kiv_dictionary *d = dictionary_new();
    // The "group" entry holds a whole patcher of its own, whose boxes are to become members of one
    // group in p. Their ids are not in use there, so they are kept.
    const std::string json = "{ \"group\" : " + inner + " }";
    ASSERT_EQ(dictionary_parsejson(d, kiv_atom_long(json.size()), json.c_str()), 0);
    ASSERT_EQ(jpatchercontroller_pastefromdictionary(c, d, 0), 0);
    // Freed before undo and redo, so the redo below has to work from what the controller kept for
    // itself.
    freeobject(d);
    EXPECT_EQ(group_of(p, "obj-8"), "obj-8 obj-9");
    EXPECT_EQ(group_of(p, "obj-1"), "");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(ids_in_order(p), (std::vector<std::string>{"obj-1"}));
    ASSERT_EQ(jpatchercontroller_redo(c), 0);
    EXPECT_EQ(group_of(p, "obj-9"), "obj-8 obj-9");
}

TEST_F(Edit, ReplacingAGroupedBoxKeepsItsIdPlaceCordsAndGroup)
{
    std::vector<std::string> lines;
    load(two_boxes_and_cord(&lines), lines, kGroup12);
    const std::vector<std::string> order = ids_in_order(p);
    // The replacement comes with an id and a place of its own, obj-77 at (500, 500); the checks
    // below show that neither gets into the patcher.
    const std::string doc = patcher_json({box_json("obj-77", "* 3", 500, 500)}, {});
    kiv_dictionary *d = dictionary_new();
    ASSERT_EQ(dictionary_parsejson(d, kiv_atom_long(doc.size()), doc.c_str()), 0);
    // The test opens and closes the transaction around the bare "replace" message itself.
    jpatchercontroller_begintransactionname(c, "replace");
    std::vector<kiv_atom> av(3);
    atom_setlong(&av[0], 0);
    atom_setobj(&av[1], d);
    // The box to replace is named by its id, which still finds it after the old box is gone.
    atom_setsym(&av[2], S("obj-2"));
    EXPECT_EQ(send_atoms("replace", av), 0);
    jpatchercontroller_endtransaction(c);
    freeobject(d);
    EXPECT_EQ(ids_in_order(p), order) << "same ids in the same order";
    EXPECT_EQ(text_of(jpatcher_getboxbyid(p, S("obj-2"))), "* 3");
    EXPECT_DOUBLE_EQ(rect("obj-2").x, 100) << "the new box takes the old one's place";
    EXPECT_EQ(group_of(p, "obj-2"), "obj-1 obj-2");
    EXPECT_EQ(line_count(p), 1);
    // The count of cords would also be 1 if the cord led elsewhere; this looks for it between
    // obj-1 and the box that now answers to obj-2.
    EXPECT_EQ(jpatcher_findline(p, jpatcher_getboxbyid(p, S("obj-1")), 0, jpatcher_getboxbyid(p, S("obj-2")), 0) !=
                  nullptr,
              true);
}

TEST_F(Edit, AppendingBoxesOfTwoGroupsFailsAndLeavesNoEntry)
{
    load({box_json("obj-1", "+ 1", 0, 0), box_json("obj-2", "+ 2", 0, 40), box_json("obj-3", "+ 3", 0, 80),
          box_json("obj-4", "+ 4", 0, 120)},
         {}, ", \"boxgroups\" : [ { \"boxes\" : [ \"obj-1\", \"obj-2\" ] }, { \"boxes\" : [ \"obj-3\", \"obj-4\" ] } ]");
    const std::string before = saved(p);
    // obj-1 and obj-3 belong to different groups, so there is no single group to append to. The
    // refusal must come without an undo entry, or the next undo would appear to do nothing.
    EXPECT_EQ(send("boxgroup_append", {"obj-1", "obj-3"}), -1);
    EXPECT_EQ(entries(), 0);
    EXPECT_EQ(saved(p), before);
    EXPECT_EQ(send("boxgroup_create", {"obj-1"}), -1) << "a group needs two boxes";
    EXPECT_EQ(send("boxgroup_remove", std::vector<std::string>{}), -1);
}

TEST_F(Edit, UndoOfTakingOneBoxOutOfAGroupOfThreePutsItBack)
{
    load({box_json("obj-1", "+ 1", 0, 0), box_json("obj-2", "+ 2", 0, 40), box_json("obj-3", "+ 3", 0, 80)}, {},
         ", \"boxgroups\" : [ { \"boxes\" : [ \"obj-1\", \"obj-2\", \"obj-3\" ] } ]");
    ASSERT_EQ(send("boxgroup_remove", {"obj-2"}), 0);
    EXPECT_EQ(group_of(p, "obj-1"), "obj-1 obj-3");
    EXPECT_EQ(group_of(p, "obj-2"), "");
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(group_of(p, "obj-2"), "obj-1 obj-2 obj-3");
    // group_of() looks at one group of the box, so it would not notice if undo had made a second
    // group beside the shrunken one. The length of the list shows that there is still one.
    EXPECT_EQ(linklist_getsize(static_cast<kiv_linklist *>(jboxgroup_getlist(p))), 1);
}

// Removing takes boxes out of their groups; undo puts them back in their
// places, the groups in theirs, also when a group lost every member.
TEST_F(Edit, UndoOfRemovingOrCuttingGroupedBoxesPutsThemBackInTheirGroups)
{
    // One member of a group of three, a complete group, and one member from each of two groups.
    // obj-2 is in all three lists, which is why its group can be checked after undo in each case.
    const std::vector<std::vector<std::string>> removed = {{"obj-2"}, {"obj-1", "obj-2", "obj-3"}, {"obj-2", "obj-4"}};
    for (const char *command : {"removeobjects", "cut"})
        for (const std::vector<std::string> &ids : removed) {
            SCOPED_TRACE(std::string(command) + " " + ids.front() + " (" + std::to_string(ids.size()) + ")");
            load({box_json("obj-1", "+ 1", 0, 0), box_json("obj-2", "+ 2", 0, 40), box_json("obj-3", "+ 3", 0, 80),
                  box_json("obj-4", "+ 4", 90, 0), box_json("obj-5", "+ 5", 90, 40)},
                 {line_json("obj-1", 0, "obj-2", 0)},
                 ", \"boxgroups\" : [ { \"boxes\" : [ \"obj-1\", \"obj-2\", \"obj-3\" ] }, "
                 "{ \"boxes\" : [ \"obj-4\", \"obj-5\" ] } ]");
            const std::string before = saved(p), before_summary = summary(p);
            ASSERT_EQ(send(command, ids), 0);
            const std::string after = saved(p), after_summary = summary(p);
            EXPECT_EQ(entries(), 1);
            // Applies to the list holding just obj-2; when all three members are removed there is
            // no obj-1 left to ask about.
            if (ids.size() == 1) {
                EXPECT_EQ(group_of(p, "obj-1"), "obj-1 obj-3") << "the others stay grouped";
            }
            ASSERT_EQ(jpatchercontroller_undo(c), 0);
            EXPECT_SAME_DOC(p, before, before_summary);
            EXPECT_EQ(group_of(p, "obj-2"), "obj-1 obj-2 obj-3");
            ASSERT_EQ(jpatchercontroller_redo(c), 0);
            EXPECT_SAME_DOC(p, after, after_summary);
            ASSERT_EQ(jpatchercontroller_undo(c), 0);
            // The note is added to the expected summary, so it appears in the failure message and
            // plays no part in the comparison.
            EXPECT_SAME_DOC(p, before, before_summary + " (undo after redo)");
        }
}

// Undo gives back the saved document byte for byte, redo the one after the
// command, when the command took cords that are not the newest or a box from
// the middle of its group: three boxes in one group, four cords.
TEST_F(Edit, UndoPutsCordsAndGroupMembersBackInTheirPlaces)
{
    const struct {
        const char *name;
        std::function<kiv_atom_long(Edit &)> run;
    } cases[] = {
        {"removeobjects of the box with the oldest cords",
         [](Edit &t) { return t.send("removeobjects", {"obj-2"}); }},
        {"removelines of the oldest cord",
         [](Edit &t) {
             // The message takes the cord object itself. It is looked up when the case runs,
             // because load() makes new cords for each case and a pointer taken earlier would be
             // stale.
             std::vector<kiv_atom> cord(1);
             atom_setobj(&cord[0], jpatcher_findline(t.p, t.box("obj-1"), 0, t.box("obj-2"), 0));
             return t.send_atoms("removelines", cord);
         }},
        {"removelines of two older cords",
         [](Edit &t) {
             // The cords are named in the opposite order to the one they have in the document, so
             // putting them back in the order of the message would not give the saved text again.
             std::vector<kiv_atom> cords(2);
             atom_setobj(&cords[0], jpatcher_findline(t.p, t.box("obj-2"), 0, t.box("obj-3"), 0));
             atom_setobj(&cords[1], jpatcher_findline(t.p, t.box("obj-1"), 0, t.box("obj-2"), 0));
             return t.send_atoms("removelines", cords);
         }},
        {"boxgroup_remove of the middle member", [](Edit &t) { return t.send("boxgroup_remove", {"obj-2"}); }},
        {"boxgroup_remove of the first member", [](Edit &t) { return t.send("boxgroup_remove", {"obj-1"}); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // The triggers supply the outlets that the cords need: obj-1 is used at outlets 0, 1 and
        // 2. The first two cords both touch obj-2, so removing that box leaves the two newer ones,
        // and undo must put the old ones in front of them instead of at the end.
        load({box_json("obj-1", "trigger b b b", 10, 10), box_json("obj-2", "trigger b b", 10, 60),
              box_json("obj-3", "+ 3", 10, 110)},
             {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-3", 0), line_json("obj-1", 1, "obj-3", 0),
              line_json("obj-1", 2, "obj-3", 1)},
             ", \"boxgroups\" : [ { \"boxes\" : [ \"obj-1\", \"obj-2\", \"obj-3\" ] } ]");
        const std::string before = saved(p), sb = summary(p);
        ASSERT_EQ(k.run(*this), 0);
        const std::string after = saved(p), sa = summary(p);
        EXPECT_NE(after, before);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_SAME_DOC(p, before, sb);
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_SAME_DOC(p, after, sa);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_SAME_DOC(p, before, sb) << " (undo after redo)";
    }
}

// A paste with automatic connection (Shift+duplicate) joins the one selected
// box to the first pasted box; undo takes both away, redo brings both back.
TEST_F(Edit, PastingWithAutomaticConnectionJoinsTheOneSelectedBox)
{
    load({box_json("obj-1", "+ 1", 10, 10)});
    with_view();
    kiv_atom sel;
    atom_setobj(&sel, box("obj-1"));
    // The selection is written straight into the view. It has to hold exactly one box, as that is
    // the box the pasted one is joined to.
    view->boxes->assign({sel});
    const std::string before = saved(p);
    kiv_dictionary *d = jpatchercontroller_copytodictionary(c, 1, syms({"obj-1"}).data());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(jpatchercontroller_pastefromdictionary(c, d, 1041), 0);
    freeobject(d);
    ASSERT_NE(box("obj-2"), nullptr);
    EXPECT_NE(jpatcher_findline(p, box("obj-1"), 0, box("obj-2"), 0), nullptr) << summary(p);
    EXPECT_EQ(line_count(p), 1);
    EXPECT_EQ(entries(), 1);
    // The document is in the redone state after this, which the count of cords below depends on.
    expect_undo_redo(before);
    EXPECT_EQ(line_count(p), 1) << "the replayed creation makes the cord again, once";
}

// ---- typing ----

TEST_F(Edit, RetypingAnObjectBoxIsOneTypingEntryThatBringsBackTheOldBox)
{
    std::vector<std::string> lines;
    load(two_boxes_and_cord(&lines), lines, kGroup12);
    const std::string before = saved(p);
    // The edit is begun and ended by id, not by pointer, since retyping puts another box in the
    // place of the first. For the same reason the box is looked up again below.
    kiv_atom box;
    atom_setsym(&box, S("obj-1"));
    jpatchercontroller_beginboxedit(c, &box);
    object_method(jpatcher_getboxbyid(p, S("obj-1")), S("settext"), const_cast<char *>("* 9"));
    ASSERT_EQ(jpatchercontroller_endboxedit(c, &box, 0), 0);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(top_undo(), "typing");
    void *nb = jpatcher_getboxbyid(p, S("obj-1"));
    ASSERT_NE(nb, nullptr);
    EXPECT_EQ(text_of(nb), "* 9");
    // The text alone could change without the object inside; the class shows that a new object was
    // made.
    EXPECT_EQ(object_classname(jbox_get_object(nb)), S("*"));
    EXPECT_EQ(group_of(p, "obj-1"), "obj-1 obj-2");
    EXPECT_EQ(line_count(p), 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(saved(p), before) << "old object, text, size, cords and group";
    EXPECT_EQ(object_classname(jbox_get_object(jpatcher_getboxbyid(p, S("obj-1")))), S("+"));
}

// A retyped box is made again in its place in the box order: the first,
// a middle and the last of five boxes keep their index, also after undo and
// redo.
TEST_F(Edit, RetypingABoxKeepsItsPlaceInTheBoxOrder)
{
    for (size_t k : {size_t(0), size_t(2), size_t(4)}) {
        SCOPED_TRACE("index " + std::to_string(k));
        std::vector<std::string> boxes;
        for (int i = 1; i <= 5; i++)
            boxes.push_back(box_json("obj-" + std::to_string(i), "trigger b b b", 20.0 * i, 10));
        load(boxes, {line_json("obj-1", 0, "obj-2", 0), line_json("obj-4", 2, "obj-5", 0)});
        // Which box has index 0, 2 or 4 is read from the patcher, because the list need not follow
        // the order in which the document names its boxes.
        const std::vector<std::string> order = ids_in_order(p);
        ASSERT_EQ(order.size(), 5u);
        ASSERT_EQ(send("entertext", {order[k], "0", "unpack 0 0"}), 0);
        EXPECT_EQ(object_classname(jbox_get_object(box(order[k].c_str()))), S("unpack"));
        EXPECT_EQ(ids_in_order(p), order) << "retyped";
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(ids_in_order(p), order) << "undone";
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_EQ(ids_in_order(p), order) << "redone";
        // The order is the same before and after retyping, so it cannot show whether redo did
        // something; the class can.
        EXPECT_EQ(object_classname(jbox_get_object(box(order[k].c_str()))), S("unpack"));
    }
}

// The records of an edit begun on another box must not be used.
TEST_F(Edit, ScriptedEntertextWithoutItsOwnBegunEditRestoresThatBoxOnly)
{
    std::vector<std::string> lines;
    load(two_boxes_and_cord(&lines), lines);
    kiv_atom other;
    atom_setsym(&other, S("obj-3"));
    // This edit is begun and left open, so its record has obj-3 at (40, 90). The box is then moved
    // to (300, 300). If retyping obj-2 used that record, its undo would pull obj-3 back to (40,
    // 90).
    jpatchercontroller_beginboxedit(c, &other);
    kiv_rect moved{300, 300, 60, 22};
    object_attr_set_rect(jpatcher_getboxbyid(p, S("obj-3")), S("patching_rect"), &moved);
    // Saved after the move, so undoing the typing must not undo the move.
    const std::string before = saved(p);
    ASSERT_EQ(send("entertext", {"obj-2", "0", "* 5"}), 0);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(saved(p), before);
    EXPECT_DOUBLE_EQ(rect("obj-3").x, 300) << "the other box is left as it is";
}

TEST_F(Edit, EntertextInsideAnOpenTransactionAddsToIt)
{
    load({box_json("obj-1", "+ 1", 10, 20)});
    jpatchercontroller_begintransactionname(c, "outer");
    ASSERT_EQ(send("entertext", {"obj-1", "0", "+ 2"}), 0);
    jpatchercontroller_endtransaction(c);
    EXPECT_EQ(entries(), 1);
    // The open transaction's name stays; a typing entry of its own would have shown "typing", as
    // in the tests above.
    EXPECT_EQ(top_undo(), "outer");
    // No box has this id, so the command fails.
    EXPECT_EQ(send("entertext", {"obj-404", "0"}), -1);
}

// ---- files, dictionaries, buffers, prototypes ----

TEST_F(Edit, PastingAFileThatCannotBeFoundChangesNothingAndNamesTheFile)
{
    load({box_json("obj-1", "+ 1", 10, 20)});
    const std::string before = saved(p);
    kivtest::ConsoleMark mark;
    // The answer is 0 although nothing was pasted, so the result does not tell a caller that the
    // file was not found. The console message does.
    EXPECT_EQ(jpatchercontroller_pastefileat(c, "no-such-patcher-here.json", 5, 5), 0);
    EXPECT_EQ(saved(p), before);
    EXPECT_EQ(entries(), 0);
    EXPECT_TRUE(mark.has("no-such-patcher-here.json"));
}

TEST_F(Edit, PastingAFileAndANamedDictionaryPlacesThemAtThePoint)
{
    load({box_json("obj-1", "+ 1", 10, 20)});
    with_view();
    // The file's box uses the id obj-1, which p already has, so it is entered as obj-2. Its own
    // place (70, 70) gives way to the point asked for.
    folder.write("pasted.json", document_json({box_json("obj-1", "+ 5", 70, 70)}, {}));
    short path = folder.id;
    (void)path;
    char name[KIV_PATH_MAX];
    std::snprintf(name, sizeof name, "%s/pasted.json", folder.tmp.dir().c_str());
    EXPECT_EQ(jpatchercontroller_pastefileat(c, name, 200, 100), 0);
    const std::vector<std::string> ids = ids_in_order(p);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_DOUBLE_EQ(rect("obj-2").x, 200);
    EXPECT_DOUBLE_EQ(rect("obj-2").y, 100);

    kivtest::ConsoleMark mark;
    // Unlike a file that cannot be found, an unknown dictionary name is answered with -1.
    EXPECT_EQ(jpatchercontroller_pastedictionaryat(c, S("no_such_dict_here"), 0, 0), -1);
    EXPECT_TRUE(mark.has("no dict for no_such_dict_here"));
}

TEST_F(Edit, ALegacyBufferPastesItsBoxesAndCords)
{
    load({});
    kiv_binbuf *b = binbuf_new();
    // Boxes in this format have no ids; the connect line names them by their position, counted
    // from 0, so it joins the first box to the second and has to follow both.
    const char *text = "#P newex 10 10 40 196617 + 1; #P newex 10 60 40 196617 + 2; #P connect 0 0 1 0;";
    ASSERT_EQ(binbuf_text_ptr(b, text, kiv_atom_long(std::strlen(text))), 0);
    EXPECT_EQ(jpatchercontroller_pastefrombinbuf(c, b, 1, 0), 0);
    freeobject(b);
    EXPECT_EQ(ids_in_order(p).size(), 2u);
    EXPECT_EQ(line_count(p), 1);
    // A single undo takes away both boxes and the cord, so the whole buffer was pasted as one
    // entry.
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(ids_in_order(p).size(), 0u);
    EXPECT_EQ(line_count(p), 0);
}

TEST_F(Edit, ApplyingAPrototypeAlwaysAnswersMinusOne)
{
    load({box_json("obj-1", "+ 1", 10, 20)});
    // A real box and a null one are refused alike, and neither call leaves an undo entry.
    EXPECT_EQ(jpatchercontroller_applyprototype(c, jpatcher_getboxbyid(p, S("obj-1")), S("anything")), -1);
    EXPECT_EQ(jpatchercontroller_applyprototype(c, nullptr, S("anything")), -1);
    EXPECT_EQ(entries(), 0);
}

TEST_F(Edit, TheClipboardAnswersWhatItHolds)
{
    load({box_json("obj-1", "+ 1", 10, 20)});
    void *clip = object_new(S("nobox"), S("clipboard"));
    ASSERT_NE(clip, nullptr);
    // The clipboard object was made before this copy and still answers for it below, so it reads
    // the current contents and not those from when it was made.
    jpatchercontroller_copy(c, 1, syms({"obj-1"}).data(), 1);
    EXPECT_TRUE(object_method(clip, S("hasdatatype"), reinterpret_cast<void *>(4)));
    EXPECT_FALSE(object_method(clip, S("hasdatatype"), reinterpret_cast<void *>(2)));
    kiv_dictionary *d = nullptr;
    // The message itself returns null also when it succeeds; the result comes through d, and the
    // caller has to free it.
    EXPECT_EQ(object_method(clip, S("todictionary"), &d), nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(dictionary_hasentry(d, S("boxes")));
    EXPECT_TRUE(dictionary_hasentry(d, S("appversion")));
    EXPECT_TRUE(dictionary_hasentry(d, S("classnamespace")));
    freeobject(d);
    freeobject(clip);
    EXPECT_EQ(jpatchercontroller_copy(c, 0, nullptr, 0), -1);
}

TEST_F(Edit, DependenciesMappingsAndSnapshotsChangeNothingWithoutTheirParts)
{
    load({box_json("obj-1", "+ 1", 10, 20)});
    EXPECT_EQ(jpatchercontroller_removedependency(c, 0), -1);
    EXPECT_EQ(send("adddependency", {"x"}), -1);
    EXPECT_EQ(send("setparameterbanks_state", {"x"}), -1);
    EXPECT_EQ(send("mapping_state", {"x"}), -1);
    // This one answers 0 while the calls above answer -1: the box exists and there is simply
    // nothing to delete. It must still not leave an undo entry.
    EXPECT_EQ(send("deletesnapshot", {"obj-1", "snap-1", "0"}), 0) << "a box without snapshots";
    EXPECT_EQ(entries(), 0);
}

} // namespace
