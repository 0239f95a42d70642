// The editing commands of a real patcher view on its selection, read from
// the document and the undo list: delete and Shift-delete (extract), the
// duplicate that repeats the user's own offset, cut then paste, and the
// selection summary the menus read.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_patcher.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"
#include "patcherview/patcherview_testing.h"

#include <string>
#include <vector>

using namespace dtest;

namespace {

// Works on a real patcherview object v made for the patcher p. Commands change the document, and
// the tests then read boxes, cords and undo names back from p.
struct SelectionCommands : DocTest {
    void *p = nullptr, *v = nullptr;
    void TearDown() override
    {
        // The Shift test leaves a modifier held, which must not reach the next test. The view goes
        // before the patcher it was made on.
        kiv_surface_test_input_reset();
        if (v)
            freeobject(v);
        if (p)
            freeobject(p);
    }
    void open(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {})
    {
        p = from_text(document_json(boxes, lines));
        ASSERT_NE(p, nullptr);
        kiv_atom a[2];
        atom_setobj(&a[0], p);
        atom_setsym(&a[1], S(""));
        v = object_new_typed(S("nobox"), S("patcherview"), 2, a);
        ASSERT_NE(v, nullptr);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    // Takes objects and not ids, so that cords, which the tests find by walking the list, can be
    // selected together with boxes.
    void select(const std::vector<void *> &objects)
    {
        std::vector<kiv_atom> a(objects.size());
        for (size_t i = 0; i < objects.size(); i++)
            atom_setobj(&a[i], objects[i]);
        kiv_patcherview_test_select(v, kiv_atom_long(a.size()), a.data());
    }
    void command(const char *name)
    {
        kiv_atom a;
        atom_setsym(&a, S(name));
        object_method_typed(v, S("command"), 1, &a, nullptr);
    }
    std::string undo_name()
    {
        const char *n = undomanager_topundoname(jpatchercontroller_getundomanager(jpatcher_get_controller(p)));
        return n ? n : "";
    }
    std::vector<void *> cords()
    {
        // The list is built anew at each call. Pointers from an earlier call may be dangling after
        // a delete, so tests call this again after a command.
        std::vector<void *> r;
        for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
            r.push_back(l);
        return r;
    }
    // Follows the patcher's own order. The duplicate test relies on a new copy being the last
    // entry.
    std::vector<void *> boxes()
    {
        std::vector<void *> r;
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            r.push_back(b);
        return r;
    }
    kiv_rect rect(void *b)
    {
        kiv_rect r{0, 0, 0, 0};
        object_attr_get_rect(b, S("patching_rect"), &r);
        return r;
    }
};

} // namespace

TEST_F(SelectionCommands, DeleteOfBoxesAndCordsIsOneStepNamedDelete)
{
    open({box_json("a", "pack 1 2", 50, 50), box_json("b", "pack 1 2", 50, 150), box_json("c", "pack 1 2", 200, 50)},
         {line_json("a", 0, "b", 0)});
    // Box c has no cord, and the cord joins a and b, so neither deletion could follow from the
    // other.
    select({box("c"), cords()[0]});
    command("clr");
    EXPECT_EQ(box("c"), nullptr);
    EXPECT_TRUE(cords().empty());
    EXPECT_EQ(undo_name(), "delete") << "boxes and cords: one step";
    select({box("a")});
    command("clr");
    EXPECT_EQ(box("a"), nullptr);
    EXPECT_NE(undo_name(), "delete") << "boxes only: the controller's own step";
    EXPECT_NE(undo_name(), "");
}

TEST_F(SelectionCommands, ShiftDeleteTakesABoxOutOfItsCordsAsOneStep)
{
    open({box_json("top", "pack 1 2", 50, 50), box_json("mid", "pack 1 2", 50, 120),
          box_json("end", "pack 1 2", 50, 200)},
         {line_json("top", 0, "mid", 0), line_json("mid", 0, "end", 0)});
    select({box("mid")});
    // The command message carries no modifiers; Shift is taken from the input state, which must be
    // set before the command runs.
    kiv_surface_test_input(KIV_MOD_SHIFT, 0, nullptr);
    command("clr");
    EXPECT_EQ(box("mid"), nullptr);
    EXPECT_EQ(undo_name(), "extract");
    // Two cords become one: the outlet that fed mid now feeds the box that mid fed.
    ASSERT_EQ(cords().size(), 1u);
    EXPECT_EQ(jpatchline_get_box1(cords()[0]), box("top"));
    EXPECT_EQ(jpatchline_get_box2(cords()[0]), box("end"));
}

TEST_F(SelectionCommands, DuplicateRepeatsTheUsersOwnOffset)
{
    open({box_json("a", "pack 1 2", 50, 50)});
    select({box("a")});
    command("dup");
    ASSERT_EQ(boxes().size(), 2u);
    void *copy = boxes().back();
    const kiv_rect a = rect(box("a")), c1 = rect(copy);
    EXPECT_DOUBLE_EQ(c1.x - a.x, 15) << "the first copy: the controller's offset";
    EXPECT_DOUBLE_EQ(c1.y - a.y, 15);
    // the user moves the copy by (30, 0) and duplicates it
    kiv_rect moved = c1;
    moved.x += 30;
    object_attr_set_rect(copy, S("patching_rect"), &moved);
    // The moved copy itself has to be duplicated for its offset to count. It stands 15 + 30 = 45
    // right of a and 15 below, and the next copy repeats exactly that distance.
    select({copy});
    command("dup");
    ASSERT_EQ(boxes().size(), 3u);
    const kiv_rect c2 = rect(boxes().back());
    EXPECT_DOUBLE_EQ(c2.x - moved.x, 45) << "30 further right than the plain offset";
    EXPECT_DOUBLE_EQ(c2.y - moved.y, 15);
}

TEST_F(SelectionCommands, TheSummaryCountsTheSelectionAndLeavesPlaceEight)
{
    open({box_json("a", "pack 1 2", 50, 50), box_json("b", "pack 1 2", 50, 150)}, {line_json("a", 0, "b", 0)});
    object_attr_setlong(box("b"), S("hidden"), 1);
    object_attr_setlong(box("a"), S("presentation"), 1);
    select({box("a"), box("b"), cords()[0]});
    kiv_int32 r[23];
    // Filling with -5, a value that is not expected anywhere, makes a place the summary failed to
    // write show up as a mismatch.
    for (kiv_int32 &x : r)
        x = -5;
    // Place 8 gets a mark of its own, which has to survive the call because the summary leaves
    // that place to its caller.
    r[8] = 77;
    ASSERT_EQ(kiv_patcherview_test_summary(v, r), 0);
    struct Place {
        int place;
        kiv_int32 value;
    } expect[] = {{0, 2}, {1, 1}, {2, 1}, {3, 0}, {4, 2}, {8, 77}, {12, 1}, {13, 0}, {17, 1}, {18, 0}, {19, 0},
                  {20, 0}};
    for (const Place &e : expect)
        EXPECT_EQ(r[e.place], e.value) << "place " << e.place;
    select({box("a")});
    // The array is not cleared in between, so place 1 falling from 1 to 0 shows that zeros are
    // written too.
    ASSERT_EQ(kiv_patcherview_test_summary(v, r), 0);
    EXPECT_EQ(r[17], 1) << "a single box is of one class";
    EXPECT_EQ(r[1], 0);
}
