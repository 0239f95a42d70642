// The editor end to end, as a person uses it: the real program on a
// fixture, driven by pointer and keys, with the document's JSON and the undo
// names as the oracle. Key bindings come from the interface definition.
#include <gtest/gtest.h>

#include "editor_harness.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using editor::Editor;
using editor::Rect;

// Two pairs of boxes, a chain of three with cords (for extract) and a lone
// box; boxes appear at once.
const char *const kFixture = R"({ "patcher" : { "rect" : [ 0.0, 0.0, 1024.0, 768.0 ], "boxanimatetime" : 0,
  "boxes" : [
    { "box" : { "id" : "obj-1", "kivclass" : "newobj", "numinlets" : 2, "numoutlets" : 1,
                "patching_rect" : [ 40.0, 40.0, 40.0, 22.0 ], "text" : "+ 1" } },
    { "box" : { "id" : "obj-2", "kivclass" : "newobj", "numinlets" : 1, "numoutlets" : 0,
                "patching_rect" : [ 40.0, 160.0, 40.0, 22.0 ], "text" : "print" } },
    { "box" : { "id" : "obj-3", "kivclass" : "newobj", "numinlets" : 2, "numoutlets" : 1,
                "patching_rect" : [ 200.0, 40.0, 40.0, 22.0 ], "text" : "- 1" } },
    { "box" : { "id" : "obj-4", "kivclass" : "newobj", "numinlets" : 1, "numoutlets" : 0,
                "patching_rect" : [ 200.0, 160.0, 40.0, 22.0 ], "text" : "print" } },
    { "box" : { "id" : "obj-5", "kivclass" : "newobj", "numinlets" : 2, "numoutlets" : 1,
                "patching_rect" : [ 360.0, 40.0, 40.0, 22.0 ], "text" : "+ 2" } },
    { "box" : { "id" : "obj-6", "kivclass" : "newobj", "numinlets" : 2, "numoutlets" : 1,
                "patching_rect" : [ 360.0, 100.0, 40.0, 22.0 ], "text" : "* 2" } },
    { "box" : { "id" : "obj-7", "kivclass" : "newobj", "numinlets" : 1, "numoutlets" : 0,
                "patching_rect" : [ 360.0, 160.0, 40.0, 22.0 ], "text" : "print" } } ],
  "lines" : [
    { "patchline" : { "source" : [ "obj-5", 0 ], "destination" : [ "obj-6", 0 ] } },
    { "patchline" : { "source" : [ "obj-6", 0 ], "destination" : [ "obj-7", 0 ] } } ] } })";

size_t count(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Whether the document's JSON holds a cord from outlet 0 of one box to
// inlet 0 of another.
bool has_cord(const std::string &json, const std::string &from, const std::string &to)
{
    std::string bare;
    for (char c : json)
        if (c != ' ' && c != '\t')
            bare += c;
    return bare.find("\"source\":[\"" + from + "\",0],\"destination\":[\"" + to + "\",0]") != std::string::npos;
}

// The top undo name of an "undo" answer (the redo name follows a tab).
std::string top_undo(const std::string &names)
{
    return names.substr(0, names.find('\t'));
}

int visible_windows(Editor &e)
{
    const std::string w = e.ask("windows");
    return w.empty() ? 0 : int(count(w, "|")) + 1;
}

// Every edit a step makes, then undone all the way back and redone all
// the way forward, the document's JSON equal to the one kept at each step.
TEST(EditorEndToEnd, EditsUndoneAndRedoneStepByStep)
{
    ASSERT_TRUE(xsession::open());
    Editor e("e2e-edits.kivpat", kFixture);
    ASSERT_TRUE(e.ready()) << e.errors();
    std::vector<std::string> states{e.ask("json")};
    std::vector<std::string> names{e.ask("undo")};
    ASSERT_NE(states[0], "none");
    ASSERT_EQ(count(states[0], "patchline"), 2u) << states[0];
    auto kept = [&](const char *what) {
        states.push_back(e.ask("json"));
        names.push_back(e.ask("undo"));
        EXPECT_NE(states.back(), states[states.size() - 2]) << what << ": the document did not change";
    };

    // 1. a new object: a double click on the empty canvas, "pack 1 2"
    // typed, the completion list up after two letters. The name table
    // learns "pack" as a start-up mapping file teaches it; the pointer then
    // leaves the new box, whose first inlet lies under it (resting there
    // brings up the inlet's help bubble, a window of its own).
    ASSERT_EQ(e.ask("kiv objectfile pack pack"), "ok");
    int sx = 0, sy = 0;
    e.canvas(560, 300, sx, sy);
    const std::string shownBefore = e.ask("windows");
    const int before = visible_windows(e);
    e.click(sx, sy, 2);
    ASSERT_TRUE(editor::wait_for([&] { return !e.ask("editbox").empty(); }, 5000)) << "no box being edited";
    xsession::move_pointer(sx + 200, sy + 160);
    EXPECT_TRUE(editor::wait_for([&] { return visible_windows(e) == before; }, 3000)) << e.ask("windows");
    e.type("p");
    const std::string shownAfterOne = e.ask("windows");
    const int afterOne = visible_windows(e);
    e.type("a");
    EXPECT_TRUE(editor::wait_for([&] { return visible_windows(e) > before; }, 3000))
        << "no completion list after two letters: " << e.ask("windows");
    EXPECT_EQ(afterOne, before) << "a list after one letter: " << shownAfterOne << " (before: " << shownBefore << ")";
    e.type("ck 1 2");
    e.canvas(150, 420, sx, sy);
    e.click(sx, sy);
    ASSERT_TRUE(editor::wait_for([&] { return e.ask("editbox").empty(); }, 5000));
    kept("new object");
    EXPECT_EQ(count(states.back(), "\"pack 1 2\""), 1u) << states.back();

    // 2. a move by (30, 24) in six steps
    const Rect m0 = e.box("obj-3");
    e.drag(m0.cx(), m0.cy(), m0.cx() + 30, m0.cy() + 24, 6);
    const Rect m1 = e.box("obj-3");
    EXPECT_EQ(m1.x - m0.x, 30);
    EXPECT_EQ(m1.y - m0.y, 24);
    kept("move");

    // 3. the same with Shift held once the move runs: the small offset locks
    e.drag(m1.cx(), m1.cy(), m1.cx() + 48, m1.cy() + 6, 6, {}, [&](int step) {
        if (step == 1)
            xsession::key(XK_Shift_L, true);
    });
    xsession::key(XK_Shift_L, false);
    const Rect m2 = e.box("obj-3");
    EXPECT_EQ(m2.x - m1.x, 48);
    EXPECT_EQ(m2.y - m1.y, 0) << "the vertical offset under 10 locks to 0";
    kept("axis-locked move");

    // 4. a nudge right and one down
    e.key("Right");
    kept("nudge right");
    e.key("Down");
    kept("nudge down");
    const Rect m3 = e.box("obj-3");
    EXPECT_EQ(m3.x - m2.x, 1);
    EXPECT_EQ(m3.y - m2.y, 1);

    // 5. selection: a click, a lasso, a Shift-lasso adding to it
    const std::string unchanged = e.ask("json");
    const Rect one = e.box("obj-1");
    e.click(one.cx(), one.cy());
    EXPECT_EQ(e.words("selection"), std::vector<std::string>{"obj-1"});
    int lx0 = 0, ly0 = 0, lx1 = 0, ly1 = 0;
    e.canvas(20, 25, lx0, ly0);
    e.canvas(110, 200, lx1, ly1);
    e.drag(lx0, ly0, lx1, ly1, 6);
    EXPECT_EQ(sorted(e.words("selection")), (std::vector<std::string>{"obj-1", "obj-2"}));
    e.canvas(180, 145, lx0, ly0);
    e.canvas(260, 200, lx1, ly1);
    e.drag(lx0, ly0, lx1, ly1, 6, {XK_Shift_L});
    EXPECT_EQ(sorted(e.words("selection")), (std::vector<std::string>{"obj-1", "obj-2", "obj-4"}));
    EXPECT_EQ(e.ask("json"), unchanged) << "selecting changes nothing";

    // 6. delete: "print" of the second pair selected and deleted
    const Rect del = e.box("obj-4");
    e.canvas(150, 420, sx, sy);
    e.click(sx, sy);
    e.click(del.cx(), del.cy());
    e.key("Delete");
    EXPECT_EQ(e.ask("box obj-4"), "none");
    kept("delete");

    // 7. undo all the way back, then redo all the way forward, by the
    // interface's keys
    // (each key's effect waited for a little, for a loaded machine)
    auto reaches = [&](const std::string &state) {
        return editor::wait_for([&] { return e.ask("json") == state; }, 3000);
    };
    for (size_t k = states.size() - 1; k > 0; k--) {
        ASSERT_TRUE(e.command("undo"));
        EXPECT_TRUE(reaches(states[k - 1])) << "after undoing step " << k << " (" << names[k] << ")";
        EXPECT_EQ(e.ask("json"), states[k - 1]) << "after undoing step " << k << " (" << names[k] << ")";
        EXPECT_EQ(top_undo(e.ask("undo")), top_undo(names[k - 1])) << k;
    }
    EXPECT_EQ(e.ask("json"), states[0]);
    EXPECT_EQ(top_undo(e.ask("undo")), "");
    for (size_t k = 1; k < states.size(); k++) {
        ASSERT_TRUE(e.command("redo"));
        EXPECT_TRUE(reaches(states[k])) << "after redoing step " << k << " (" << names[k] << ")";
        EXPECT_EQ(e.ask("json"), states[k]) << "after redoing step " << k << " (" << names[k] << ")";
        EXPECT_EQ(top_undo(e.ask("undo")), top_undo(names[k])) << k;
    }
}

// A cord made by a drag and a box extracted from its chain.
TEST(EditorEndToEnd, ConnectByDragAndExtract)
{
    ASSERT_TRUE(xsession::open());
    Editor e("e2e-cords.kivpat", kFixture);
    ASSERT_TRUE(e.ready()) << e.errors();
    std::vector<std::string> states{e.ask("json")};
    std::vector<std::string> names{e.ask("undo")};
    auto kept = [&](const char *what) {
        states.push_back(e.ask("json"));
        names.push_back(e.ask("undo"));
        EXPECT_NE(states.back(), states[states.size() - 2]) << what << ": the document did not change";
    };
    // a cord from the outlet of "+ 1" to the inlet of "print", dragged in
    // eight steps; the clue asks for the release once over the inlet. The
    // press is on an unselected box: a selected one has a sizing handle on
    // its bottom-left corner. A one-outlet box in a patcher with no inlet
    // width of its own has its outlet's hit zone at the left edge, 2 units
    // either side of x = 0 (the painted pin covers it).
    const Rect a = e.box("obj-1"), b = e.box("obj-2");
    ASSERT_TRUE(a.valid && b.valid);
    ASSERT_TRUE(e.words("selection").empty());
    const int ox = a.x + 1, oy = a.y + a.h - 2;
    xsession::move_pointer(ox, oy);
    usleep(300000);
    e.idle();
    EXPECT_EQ(e.ask("clue"), "Click and drag to connect from the outlet") << "the outlet is hovered before the press";
    std::string clue;
    e.drag(ox, oy, b.x + 5, b.y + 2, 8, {}, [&](int step) {
        if (step == 8) {
            usleep(150000);
            e.idle();
            clue = e.ask("clue");
        }
    });
    EXPECT_EQ(clue, "Release mouse button to connect to highlighted inlet");
    kept("cord");
    EXPECT_EQ(count(states.back(), "patchline"), 3u) << states.back();
    EXPECT_TRUE(has_cord(states.back(), "obj-1", "obj-2")) << states.back();

    // extract: "* 2" taken out of its chain by Shift and the delete key, the
    // chain joined again in one undo step
    const Rect mid = e.box("obj-6");
    e.click(mid.cx(), mid.cy());
    ASSERT_EQ(e.words("selection"), std::vector<std::string>{"obj-6"});
    // (the interface gives the delete command no key: Delete is the surface's own)
    ASSERT_EQ(e.words("key clear").at(0), "0") << e.ask("key clear");
    e.key("Delete", {XK_Shift_L});
    EXPECT_EQ(e.ask("box obj-6"), "none");
    kept("extract");
    EXPECT_EQ(top_undo(names.back()), "extract");
    EXPECT_EQ(count(states.back(), "patchline"), 2u) << states.back();
    EXPECT_TRUE(has_cord(states.back(), "obj-5", "obj-7")) << states.back();
    ASSERT_EQ(e.ask("controller undo"), "ok");
    e.idle();
    EXPECT_EQ(e.ask("json"), states[1]) << "the extract undone in one step";
}

// Placing an object by a double click and typing its text is one step,
// undone by the interface's key; the window stands where the test mode puts it.
TEST(EditorEndToEnd, PlacedObjectIsOneUndoStep)
{
    ASSERT_TRUE(xsession::open());
    Editor e("e2e-place.kivpat", kFixture);
    ASSERT_TRUE(e.ready()) << e.errors();
    EXPECT_EQ(e.ask("window"), "0 0 1024 768");
    const std::string before = e.ask("json");
    int sx = 0, sy = 0;
    e.canvas(560, 300, sx, sy);
    e.click(sx, sy, 2);
    ASSERT_TRUE(editor::wait_for([&] { return !e.ask("editbox").empty(); }, 5000));
    e.type("pack 1 2");
    e.canvas(150, 420, sx, sy);
    e.click(sx, sy);
    ASSERT_TRUE(editor::wait_for([&] { return e.ask("editbox").empty(); }, 5000));
    const std::string placed = e.ask("json");
    ASSERT_NE(placed, before);
    EXPECT_EQ(count(placed, "\"pack 1 2\""), 1u) << placed;
    ASSERT_TRUE(e.command("undo"));
    EXPECT_TRUE(editor::wait_for([&] { return e.ask("json") == before; }, 3000)) << "one undo takes it all back";
    EXPECT_EQ(top_undo(e.ask("undo")), "");
    ASSERT_TRUE(e.command("redo"));
    EXPECT_TRUE(editor::wait_for([&] { return e.ask("json") == placed; }, 3000));
}

// Find "print", Next twice, Select All, Escape.
TEST(EditorEndToEnd, FindNextSelectAllEscape)
{
    ASSERT_TRUE(xsession::open());
    Editor e("e2e-find.kivpat", kFixture);
    ASSERT_TRUE(e.ready()) << e.errors();
    const std::string document = e.ask("json");
    // the interface's key opens the bar, its field taking the typing
    ASSERT_TRUE(e.command("find"));
    e.type("print");
    const std::vector<std::string> prints{"obj-2", "obj-4", "obj-7"};
    std::vector<std::string> seen;
    for (int i = 0; i < 2; i++) {
        ASSERT_EQ(e.ask("send findnextclicked"), "ok");
        e.idle();
        const std::vector<std::string> s = e.words("selection");
        ASSERT_EQ(s.size(), 1u);
        EXPECT_NE(std::find(prints.begin(), prints.end(), s[0]), prints.end()) << s[0];
        seen.push_back(s[0]);
    }
    EXPECT_NE(seen[0], seen[1]) << "Next moves to another match";
    ASSERT_EQ(e.ask("send findselectallclicked"), "ok");
    e.idle();
    EXPECT_EQ(sorted(e.words("selection")), prints);
    e.key("Escape");
    EXPECT_EQ(sorted(e.words("selection")), prints) << "Escape keeps the found selection";
    EXPECT_EQ(e.ask("json"), document);
}

// Zooming to 2 and back runs in the toolbar's end-to-end case, through
// the window's zoom menu.

} // namespace
