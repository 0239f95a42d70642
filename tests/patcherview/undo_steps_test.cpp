// Undo steps of a real patcher view: a box placed at a point and its name
// typed into it are one step, whatever came before or after; the view's
// "undo" and "redo" commands step through the patcher's history.
#include "../patcher/document_test_util.h"
#include "new_view.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_patcher.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"
#include "patcherview/patcherview_testing.h"

#include <cctype>
#include <string>
#include <vector>

using namespace dtest;

extern "C" void *kiv_patcherview_test_newobjectat(void *view, double x, double y, int shift);

namespace {

enum { Esc, Tab, Ret, Back, Del, Left, Up, Right };

int key(int which)
{
    return kiv_surface_test_keycode(which);
}

struct UndoSteps : DocTest {
    void *p = nullptr, *v = nullptr;
    void TearDown() override
    {
        kiv_surface_test_input_reset();
        if (v)
            freeobject(v);
        if (p)
            freeobject(p);
    }
    void open(const std::vector<std::string> &boxes)
    {
        p = from_text(document_json(boxes, {}));
        ASSERT_NE(p, nullptr);
        v = vtest::new_view(p);
        ASSERT_NE(v, nullptr);
    }
    void *controller() { return jpatcher_get_controller(p); }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    std::vector<void *> boxes()
    {
        std::vector<void *> r;
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            r.push_back(b);
        return r;
    }
    // The box a double click at the point places, its editor open.
    void *place(double x, double y)
    {
        const std::vector<void *> before = boxes();
        if (!kiv_patcherview_test_newobjectat(v, x, y, 0))
            return nullptr;
        for (void *b : boxes())
            if (std::find(before.begin(), before.end(), b) == before.end())
                return kiv_textfield_test_editing(v, b) == 1 ? b : nullptr;
        return nullptr;
    }
    void type(void *b, const std::string &text)
    {
        for (char c : text)
            kiv_textfield_test_key(v, b, std::toupper(static_cast<unsigned char>(c)), 0, c);
    }
    // Typed and ended with Return.
    void enter(void *b, const std::string &text)
    {
        type(b, text);
        kiv_textfield_test_key(v, b, key(Ret), 0, 0);
    }
    long steps() { return long(linklist_getsize(jpatchercontroller_getundomanager(controller())->undo)); }
    std::string texts()
    {
        std::string out;
        for (void *b : boxes()) {
            void *tf = jbox_get_textfield(b);
            const char *t = tf ? static_cast<const char *>(object_method(tf, S("getptr"))) : nullptr;
            out += std::string(out.empty() ? "" : "|") + (t ? t : "");
        }
        return out;
    }
    void command(const char *name)
    {
        kiv_atom a;
        atom_setsym(&a, S(name));
        object_method_typed(v, S("command"), 1, &a, nullptr);
    }
    bool enabled(const char *name)
    {
        kiv_atom_long handled = 0;
        return object_method(v, S("updatecommand"), S(name), &handled) != nullptr;
    }
};

} // namespace

// Placed, then typed: the texts after each undo, back to the document as
// opened, and the same again forward by redo.
TEST_F(UndoSteps, APlacedBoxAndTheNameTypedIntoItAreOneStep)
{
    struct Case {
        const char *name;
        // what follows the placing, on the placed box
        std::vector<std::string> typed;
        long steps;
        std::vector<std::string> undone; // the texts after each undo, newest first
    } cases[] = {
        {"typed", {"pack 1 2"}, 1, {"a"}},
        {"typed nothing", {""}, 1, {"a"}},
        {"typed, then retyped", {"+ 1", "+ 2"}, 2, {"a|+ 1", "a"}},
    };
    for (const Case &k : cases) {
        open({box_json("a", "a", 20, 20)});
        void *b = place(200, 150);
        ASSERT_NE(b, nullptr) << k.name;
        for (size_t i = 0; i < k.typed.size(); i++) {
            if (i > 0) {
                b = boxes().back();
                ASSERT_EQ(kiv_textfield_test_start(v, b), 1) << k.name;
            }
            enter(b, k.typed[i]);
        }
        EXPECT_EQ(steps(), k.steps) << k.name;
        const std::string done = texts();
        for (const std::string &expected : k.undone) {
            command("undo");
            EXPECT_EQ(texts(), expected) << k.name;
        }
        EXPECT_EQ(jpatchercontroller_topserialnumber(controller()), 0) << k.name << ": back where it was opened";
        for (size_t i = 0; i < k.undone.size(); i++)
            command("redo");
        EXPECT_EQ(texts(), done) << k.name;
        if (k.typed[0] == "pack 1 2") {
            EXPECT_EQ(object_classname(jbox_get_object(boxes().back())), S("pack"));
        }
        freeobject(v);
        freeobject(p);
        v = p = nullptr;
    }
}

// An edit between the placing and the typing keeps them two steps; so does
// typing into a box that was not just placed.
TEST_F(UndoSteps, AStepBetweenThePlacingAndTheTypingKeepsThemApart)
{
    open({box_json("a", "a", 20, 20)});
    void *b = place(200, 150);
    ASSERT_NE(b, nullptr);
    kiv_textfield_test_key(v, b, key(Ret), 0, 0);
    ASSERT_EQ(steps(), 1);
    kiv_atom a;
    atom_setobj(&a, box("a"));
    kiv_patcherview_test_select(v, 1, &a);
    ASSERT_EQ(kiv_patcherview_test_key(v, key(Right), 0, 0), 1);
    ASSERT_EQ(steps(), 2) << "the nudge";
    b = boxes().back();
    ASSERT_EQ(kiv_textfield_test_start(v, b), 1);
    enter(b, "+ 1");
    EXPECT_EQ(steps(), 3);
    command("undo");
    EXPECT_EQ(texts(), "a|") << "only the typing undone";

    ASSERT_EQ(kiv_textfield_test_start(v, box("a")), 1);
    const long n = steps();
    enter(box("a"), "+ 5");
    EXPECT_EQ(steps(), n + 1);
    command("undo");
    EXPECT_EQ(texts(), "a|");
}

// "undo" and "redo" as the view's commands: enabled by what the history
// holds, each one step of the patcher's controller.
TEST_F(UndoSteps, TheViewsUndoAndRedoCommandsStepThroughTheHistory)
{
    open({box_json("a", "a", 20, 20)});
    EXPECT_FALSE(enabled("undo"));
    EXPECT_FALSE(enabled("redo"));
    void *b = place(200, 150);
    ASSERT_NE(b, nullptr);
    enter(b, "+ 1");
    ASSERT_EQ(texts(), "a|+ 1");
    EXPECT_TRUE(enabled("undo"));
    EXPECT_FALSE(enabled("redo"));
    command("undo");
    EXPECT_EQ(texts(), "a");
    EXPECT_FALSE(enabled("undo"));
    EXPECT_TRUE(enabled("redo"));
    command("redo");
    EXPECT_EQ(texts(), "a|+ 1");
    command("redo");
    EXPECT_EQ(texts(), "a|+ 1") << "nothing left to redo";
}
