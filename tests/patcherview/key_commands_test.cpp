// Key commands and key events through the application's own receiver: a
// "definecommand" that inserts a class makes its key insert a box at the
// mouse (grid-snapped with "gridsnap"), a command for a missing class lets
// the key go to the delegate, a view's key reaches the event notifier
// before the "key" boxes, and while the debugger holds execution keys
// remove, edit and report nothing.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_receiver.h>

#include "kernel/builtin.h"
#include "patcherview/patcherview_testing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// ---- a box for the commands to insert ----

struct Pad {
    // The box is the sole member, so a Pad and its kiv_jbox start at the same address.
    kiv_jbox box;
};

// Declared ahead because pad_class() needs this constructor's address and the constructor
// allocates from pad_class().
void *pad_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void pad_free(Pad *x)
{
    jbox_free(&x->box);
}

kiv_class *pad_class()
{
    // The static initialiser runs once, so the class is registered at the first call and later
    // calls return the same pointer; SetUp can call this before each test without registering
    // twice.
    static kiv_class *c = [] {
        kiv_class *k = class_new("kcmd_pad", kmeth(pad_new), kmeth(pad_free), sizeof(Pad), nullptr, KIV_A_GIMME, 0);
        k->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(k, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *pad_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Refused before anything is allocated, so this path has nothing to free. The first argument
    // has to be the dictionary that both jbox_new and the attributes below read.
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Pad *>(object_alloc(pad_class()));
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    // Last, once the box has its owner pointer and the attributes from the dictionary.
    jbox_ready(&x->box);
    return x;
}

// ---- a key delegate and a client of the event notifier, both writing to rec_log() ----

struct Hearer {
    kiv_object ob;
};

void *hearer_key(Hearer *, void *, kiv_atom_long code, kiv_atom_long, kiv_atom_long ch)
{
    rec_log().push_back("delegate key " + std::to_string(code) + " " + std::to_string(ch));
    // A non-null answer means the key is taken, which is what makes the test key call return 1
    // when no command applies.
    return reinterpret_cast<void *>(1);
}

void *hearer_notify(Hearer *, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    // The data is read as 32-bit integers for these two messages alone; for other messages its
    // layout is not assumed. Element 0 is the key code, so a 'q' is logged as "notify key 113".
    if (msg == S("key") || msg == S("keyup"))
        rec_log().push_back(std::string("notify ") + msg->name + " " +
                            std::to_string(static_cast<const kiv_int32 *>(data)[0]));
    return nullptr;
}

kiv_class *hearer_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("kcmd_hearer", nullptr, nullptr, sizeof(Hearer), nullptr, 0);
        class_addmethod(k, kmeth(hearer_key), "key", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(hearer_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Sends the words as symbols in one "definecommand". The first is the key and the second the
// context, then come the action and its arguments, as in K, patcher, insertobj, kcmd_pad.
void define(const std::vector<const char *> &words)
{
    std::vector<kiv_atom> a(words.size());
    for (size_t i = 0; i < words.size(); i++)
        atom_setsym(&a[i], S(words[i]));
    typedmess(S("kiv")->thing, S("definecommand"), kiv_atom_long(a.size()), a.data());
}

kiv_atomarray *lookup(const char *command)
{
    kiv_atom a[2], r;
    atom_setsym(a, S("patcher"));
    atom_setsym(a + 1, S(command));
    // The result starts as a symbol, so a lookup that writes no object into it makes this function
    // return null.
    atom_setsym(&r, S(""));
    object_method_typed(S("kiv")->thing, S("lookupcommand"), 2, a, &r);
    return r.type == KIV_A_OBJ ? reinterpret_cast<kiv_atomarray *>(r.w.o) : nullptr;
}

struct KeyCommands : DocTest {
    void *p = nullptr, *view = nullptr;
    kiv_surface_test *other = nullptr; // a second surface whose key-state change lets every held key up
    Hearer *hearer = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        pad_class();
        ASSERT_NE(S("kiv")->thing, nullptr);
        ASSERT_EQ(object_classname(S("kiv")->thing), S("kiv")) << "the application's own receiver";
        hearer = static_cast<Hearer *>(object_alloc(hearer_class()));
        // The matching detach in TearDown comes before the hearer is freed, so the notifier is not
        // left with a pointer to a dead client.
        object_attach_byptr(hearer, S("##eventnotifier##")->thing);
    }
    void TearDown() override
    {
        // the table is never emptied: the keys of these tests do nothing from now on
        for (const char *c : {"K", "J"})
            define({c, "patcher", "nothing"});
        // Execution is let go whatever state the test left, so that a held debugger does not carry
        // over into the next test.
        kernel_debuggerpaused_set(0);
        // Has to come before the second surface is freed, because the release is delivered through
        // that surface.
        release_keys();
        kiv_surface_test_reset_pointer();
        kiv_surface_test_input_reset();
        kiv_surface_test_free(other);
        if (view)
            freeobject(view);
        if (p)
            freeobject(p);
        object_detach_byptr(hearer, S("##eventnotifier##")->thing);
        freeobject(hearer);
    }
    // Gives the patcher a grid of 15 by 10, two different steps so that swapped axes would show,
    // then a real view on it with the hearer as key delegate.
    void open(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {})
    {
        p = from_text(document_json(boxes, lines, ", \"gridsize\" : [ 15.0, 10.0 ]"));
        ASSERT_NE(p, nullptr);
        kiv_atom va[2];
        atom_setobj(&va[0], p);
        atom_setsym(&va[1], S(""));
        view = object_new_typed(S("nobox"), S("patcherview"), 2, va);
        ASSERT_NE(view, nullptr);
        object_attr_setobj(view, S("keydelegate"), hearer);
        other = kiv_surface_test_new(p, 200, 200, 0, 0);
    }
    void release_keys()
    {
        // First the fake key state is emptied, then the surface is told to compare. Without a
        // surface yet, as when open() was not called, just the state is cleared.
        kiv_surface_test_input(0, 0, nullptr);
        if (other)
            kiv_surface_test_view_key_state(other);
    }
    // Collects the boxes whose object is of the kcmd_pad class. The test compares such lists
    // before and after a press to find the new box.
    std::vector<void *> pads()
    {
        std::vector<void *> r;
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == S("kcmd_pad"))
                r.push_back(b);
        return r;
    }
};

} // namespace

TEST_F(KeyCommands, AnInsertingCommandMakesItsBoxAtTheMouseSnappedWithGridsnap)
{
    open({});
    define({"K", "patcher", "insertobj", "kcmd_pad"});
    EXPECT_EQ(jcommand_lookup_insertobj(S("kcmd_pad")), S("K"));
    ASSERT_NE(lookup("K"), nullptr);
    EXPECT_EQ(keycommand_applies(lookup("K"), S("box")), 1);
    // the first press finds where the canvas puts the mouse; later ones follow it
    const struct Case {
        int gridsnap;
        int mouseX, mouseY;
        // With the first box 7 past a grid column and 4 past a row, the third case goes back by 7
        // and 4. In the fourth the mouse is 61 right and 28 up of the first: 7 + 61 = 68 rounds to
        // 75, which is 68 from the first box, and 4 - 28 = -24 rounds to -20, which is -24 from
        // it.
        double dx, dy; // from the first box, or where the grid takes it
    } cases[] = {
        {0, 137, 144, 0, 0},
        {0, 150, 151, 13, 7},
        {1, 137, 144, -7, -4},  // onto the grid of 15 by 10 ...
        {1, 198, 116, 68, -24}, // ... rounding to the nearest point
    };
    std::vector<void *> seen = pads();
    kiv_pt first{0, 0};
    for (const Case &c : cases) {
        object_attr_setlong(view, S("gridsnap"), c.gridsnap);
        kiv_surface_test_set_pointer(c.mouseX, c.mouseY);
        rec_log().clear();
        EXPECT_EQ(kiv_patcherview_test_key(view, 'k', 0, 'k'), 1) << "found as 'K'";
        void *made = nullptr;
        // The new box is the one not seen after an earlier press, so the search does not depend on
        // where in the patcher's order it was added.
        for (void *b : pads())
            if (std::find(seen.begin(), seen.end(), b) == seen.end())
                made = b;
        ASSERT_NE(made, nullptr) << c.mouseX;
        seen.push_back(made);
        kiv_rect r{0, 0, 0, 0};
        object_attr_get_rect(made, S("patching_rect"), &r);
        // Let up before the next case and ahead of the continue below, because a key still held
        // would count as a repeat and not look its command up again.
        release_keys();
        // The loop variable is a reference, so its address picks out the first case. That case
        // fixes the origin the others are measured from and is not checked itself.
        if (&c == cases) {
            first = {r.x, r.y};
            continue;
        }
        // Where the box would go without a grid: the first box's corner moved by as much as the
        // mouse moved. The snapped cases round this to the nearest multiple of 15 and 10.
        const double x = first.x + (c.mouseX - cases[0].mouseX), y = first.y + (c.mouseY - cases[0].mouseY);
        EXPECT_DOUBLE_EQ(r.x, c.gridsnap ? std::round(x / 15) * 15 : x) << c.mouseX;
        EXPECT_DOUBLE_EQ(r.y, c.gridsnap ? std::round(y / 10) * 10 : y) << c.mouseY;
        EXPECT_DOUBLE_EQ(r.x - first.x, c.dx) << c.mouseX;
        EXPECT_DOUBLE_EQ(r.y - first.y, c.dy) << c.mouseY;
        for (const std::string &h : rec_log())
            EXPECT_EQ(h.rfind("delegate", 0), std::string::npos) << "the command took the key: " << h;
    }
}

TEST_F(KeyCommands, ACommandForAMissingClassLeavesTheKeyToTheDelegate)
{
    open({});
    define({"J", "patcher", "insertobj", "kcmd_nosuchclass"});
    EXPECT_EQ(jcommand_lookup_insertobj(S("kcmd_nosuchclass")), S("J"));
    // The command is in the table, yet it does not apply, since its class cannot be made. Being
    // defined and being applicable are separate answers.
    EXPECT_EQ(keycommand_applies(lookup("J"), S("box")), 0);
    const long before = long(jpatcher_get_count(p));
    rec_log().clear();
    EXPECT_EQ(kiv_patcherview_test_key(view, 'J', 0, 'J'), 1) << "the delegate took it";
    EXPECT_EQ(long(jpatcher_get_count(p)), before);
    ASSERT_FALSE(rec_log().empty());
    // The delegate gets the key code in lower case, 106 for 'j', and the character as typed, 74
    // for 'J'. It is the first entry, so nobody was told of the key before it.
    EXPECT_EQ(rec_log().front(), "delegate key 106 74");
}

TEST_F(KeyCommands, AViewsKeyReachesTheNotifierBeforeTheKeyBoxes)
{
    open({box_json("keys", "key", 50, 50), box_json("ch", "dtest_rec ch", 50, 150),
          box_json("code", "dtest_rec code", 150, 150)},
         {line_json("keys", 0, "ch", 0), line_json("keys", 3, "code", 0)});
    // The hearer is also the delegate and would add its own line to the log, so it is taken off to
    // leave the notifier and the boxes.
    object_attr_setobj(view, S("keydelegate"), nullptr);
    rec_log().clear();
    kiv_patcherview_test_key(view, 'q', 0, 'q');
    // The notifier's line comes first, then the "key" box sends from right to left: outlet 3
    // before outlet 0, both with 113 for 'q'.
    EXPECT_EQ(rec_log(), (std::vector<std::string>{"notify key 113", "code:0 int 113", "ch:0 int 113"}));
}

TEST_F(KeyCommands, WhileTheDebuggerHoldsExecutionKeysRemoveNothingEditNothingAndReportNothing)
{
    open({box_json("a", "pack 1 2", 50, 50)});
    object_attr_setobj(view, S("keydelegate"), nullptr);
    auto edits = [&] {
        int state[10] = {0};
        kiv_surface_test_mouse_state(other, state, 10);
        // Read as a running count of edits begun, so the test compares the values before and after
        // a press and not the number itself.
        return state[9];
    };
    // Finds the box by its id at each call and selects it alone. It is called again before Delete
    // because Return may have put the box into editing.
    auto select_a = [&] {
        kiv_atom a;
        atom_setobj(&a, jpatcher_getboxbyid(p, S("a")));
        kiv_surface_test_select_boxes(other, 1, &a);
    };
    const int ret = kiv_surface_test_keycode(2), del = kiv_surface_test_keycode(4);
    // Held comes first because the pass that is not held deletes the box, which would leave
    // nothing to select afterwards.
    for (int paused : {1, 0}) {
        kernel_debuggerpaused_set(paused);
        EXPECT_EQ(kernel_debuggerpaused(), paused);
        rec_log().clear();
        select_a();
        const int before = edits();
        kiv_surface_test_view_key(other, ret, 0, 13);
        EXPECT_EQ(edits() - before, paused ? 0 : 1) << "Return edits the box unless held";
        release_keys();
        select_a();
        EXPECT_EQ(kiv_surface_test_view_key(other, del, 0, 127), 1) << "Delete is taken either way";
        EXPECT_EQ(jpatcher_getboxbyid(p, S("a")) != nullptr, paused != 0) << "removed only when not held";
        // The log was cleared at the top of the pass, so this covers both presses and the release
        // between them, and one line from the notifier is enough.
        const bool notified = std::any_of(rec_log().begin(), rec_log().end(),
                                          [](const std::string &h) { return h.rfind("notify", 0) == 0; });
        EXPECT_EQ(notified, paused == 0) << "no key events while held";
        release_keys();
    }
}
