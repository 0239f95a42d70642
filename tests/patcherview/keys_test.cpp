// The keys of the editing surface without a window: presses made by the
// test driver and sent to the content component's handler, held keys from
// a fake key state. Nudges, neighbour and cord walks, the mapping Tab order,
// delete, key commands found with either case, the key delegate and the
// "key" and "keyup" notifications.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>

#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"
#include "patcherview/patcherview_testing.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

using namespace dtest;

namespace {

std::vector<std::string> g_heard; // what the delegate, the notifier and the receiver heard

// ---- a box that may be a parameter ----

struct Knob {
    kiv_jbox box;
    // Written through the "parameter_enable" attribute, which is bound to this byte's offset and
    // declared as "char", so type and declaration have to change together.
    char parameter;
};

void *knob_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void knob_free(Knob *x)
{
    jbox_free(&x->box);
}

// Built and registered once, at the first call, and shared afterwards. SetUp calls it so that the
// class exists before a document or a key command names it.
kiv_class *knob_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ktest_knob", kmeth(knob_new), kmeth(knob_free), sizeof(Knob), nullptr, KIV_A_GIMME, 0);
        k->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(k, 0);
        class_addattr(k, attr_offset_new("parameter_enable", gensym("char"), 0, nullptr, nullptr,
                                         kiv_uint32(offsetof(Knob, parameter))));
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *knob_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Knob *>(object_alloc(knob_class()));
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    outlet_new(x, nullptr);
    // Sets the parameter byte from the document's "parameter_enable", so it has to run before the
    // box is made ready.
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

// Writes one box of 40 by 20 as document text. The buffer holds the end of the rectangle and the
// parameter flag; for 100, 50 and 1 it reads 100, 50, 40, 20, the closing bracket and then the
// flag 1.
std::string knob(const std::string &id, double x, double y, int parameter = 0)
{
    char r[160];
    std::snprintf(r, sizeof r, "%g, %g, 40, 20 ], \"parameter_enable\" : %d", x, y, parameter);
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"ktest_knob\", \"patching_rect\" : [ " + r + " } }";
}

// ---- a key delegate, a notifier client and an application receiver ----

struct Listener {
    kiv_object ob;
    // Zero lets the key go on to the notifier, and any other value takes it.
    long answer; // what "key" answers
};

kiv_uint32 g_keyContext = 0; // the event context's variant the delegate's "key" ran in

void *listener_key(Listener *x, void *, kiv_atom_long code, kiv_atom_long, kiv_atom_long ch)
{
    kiv_eventcontext *e = eventcontext_get();
    // Stays 0 when the key arrives outside an event context, so the test can tell that case from a
    // keyboard context.
    g_keyContext = e ? e->variant : 0;
    g_heard.push_back("delegate key " + std::to_string(code) + " " + std::to_string(ch));
    return x->answer ? reinterpret_cast<void *>(1) : nullptr;
}

void *listener_keyup(Listener *, void *, kiv_atom_long code, kiv_atom_long, kiv_atom_long)
{
    g_heard.push_back("delegate keyup " + std::to_string(code));
    return nullptr;
}

void *listener_notify(Listener *, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    if (msg == S("key") || msg == S("keyup")) {
        // Cast inside the branch because the data is known to be integers for key messages only;
        // element 0 is the key code.
        const auto *v = static_cast<const kiv_int32 *>(data);
        g_heard.push_back(std::string("notify ") + msg->name + " " + std::to_string(v[0]));
    }
    return nullptr;
}

// The receiver's command table: 'K' (upper case only) inserts a class.
std::string g_commandClass = "ktest_knob";
// Counts each request, including those that find nothing. A lower-case press that is retried in
// upper case therefore adds two.
long g_lookups = 0;

kiv_err receiver_lookup(Listener *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    g_lookups++;
    // The answer is a null object until a match is found, so each early return reports that there
    // is no command.
    atom_setobj(rv, nullptr);
    // Just the symbol "K" matches. A 'k' misses here at first and is found when the caller asks
    // again with the case flipped.
    if (ac < 2 || atom_getsym(av + 1) != S("K"))
        return 0;
    kiv_atom cmd[4];
    atom_setlong(cmd, 7);
    atom_setsym(cmd + 1, S("patcher"));
    atom_setsym(cmd + 2, S("insertobj"));
    atom_setsym(cmd + 3, S(g_commandClass.c_str()));
    // The array handed out stays owned by this function and is freed at the next match, so a
    // caller may use it only until then. The last one is kept when the tests end.
    static kiv_atomarray *kept = nullptr;
    if (kept)
        freeobject(kept);
    kept = atomarray_new(4, cmd);
    atom_setobj(rv, kept);
    return 0;
}

kiv_err receiver_docintro(Listener *, kiv_symbol *, kiv_atom_long, kiv_atom *, kiv_atom *)
{
    g_heard.push_back("docintro");
    return 0;
}

kiv_class *listener_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ktest_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(k, kmeth(listener_key), "key", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(listener_keyup), "keyup", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(listener_notify), "notify", KIV_A_CANT, 0);
        // The same class serves as delegate, notifier client and application receiver; which of
        // its methods are called depends on where an instance is attached.
        class_addmethod(k, kmeth(receiver_lookup), "lookupcommand", KIV_A_GIMMEBACK, 0);
        class_addmethod(k, kmeth(receiver_docintro), "docintro", KIV_A_GIMMEBACK, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// The caller owns the result and has to free it, after detaching it from wherever it was attached.
Listener *new_listener(long answer = 0)
{
    auto *x = static_cast<Listener *>(object_alloc(listener_class()));
    x->answer = answer;
    return x;
}

kiv_rect rect_of(void *b)
{
    kiv_rect r{0, 0, 0, 0};
    object_attr_get_rect(b, S("patching_rect"), &r);
    return r;
}

int key(int which)
{
    return kiv_surface_test_keycode(which);
}
// The order matters, because key() passes these values as indexes to the test driver, which turns
// each into a key code.
enum { Esc, Tab, Ret, Back, Del, Left, Up, Right, Down, F1 };

struct Keys : DocTest {
    void *p = nullptr;
    kiv_surface_test *s = nullptr;
    Listener *client = nullptr, *app = nullptr;
    // The receiver found at the start, put back in TearDown. Until then the tests' own listener
    // answers "lookupcommand" and "docintro".
    void *oldReceiver = nullptr;
    void SetUp() override
    {
        DocTest::SetUp();
        knob_class();
        g_heard.clear();
        g_lookups = 0;
        client = new_listener();
        // The notifier may not exist. TearDown makes the same check, so attach and detach stay
        // paired.
        if (void *n = S("##eventnotifier##")->thing)
            object_attach_byptr(client, n);
        app = new_listener();
        oldReceiver = S("kiv")->thing;
        S("kiv")->thing = &app->ob;
    }
    void TearDown() override
    {
        // every key the tests pressed comes up
        kiv_surface_test_input(0, 0, nullptr);
        if (s)
            kiv_surface_test_view_key_state(s);
        kiv_surface_test_free(s);
        if (p)
            freeobject(p);
        kiv_surface_test_input_reset();
        if (void *n = S("##eventnotifier##")->thing)
            object_detach_byptr(client, n);
        // Restored before the listener is freed, so the symbol does not point at a dead object.
        S("kiv")->thing = static_cast<kiv_object *>(oldReceiver);
        freeobject(client);
        freeobject(app);
        preferences_setlong(S("autoboxedit_patching"), 0);
    }
    // The patcher must load before a surface is made on it. A nonzero locked gives a surface on
    // which arrow keys no longer edit.
    void open(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {}, int locked = 0)
    {
        p = from_text(document_json(boxes, lines, ", \"gridsize\" : [ 15.0, 10.0 ]"));
        ASSERT_NE(p, nullptr);
        s = kiv_surface_test_new(p, 600, 500, locked, 0);
    }
    // Looked up at each use and null once the box is gone, which is how the tests check a
    // deletion; after an undo it finds the box that came back.
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    void *view() { return kiv_surface_test_view(s); }
    // Replaces the selection with the boxes of these ids, each of which has to exist.
    void select(const std::vector<const char *> &ids)
    {
        std::vector<kiv_atom> a(ids.size());
        for (size_t i = 0; i < ids.size(); i++)
            atom_setobj(&a[i], box(ids[i]));
        kiv_surface_test_select_boxes(s, kiv_atom_long(a.size()), a.data());
    }
    // Returns 1 when the surface took the key and 0 when it left it alone.
    int press(int code, int mods = 0, int ch = 0) { return kiv_surface_test_view_key(s, code, mods, ch); }
    std::vector<void *> cords()
    {
        std::vector<void *> r;
        for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
            r.push_back(l);
        return r;
    }
    // The cords, "from:outlet>to:inlet", sorted.
    std::vector<std::string> joined()
    {
        std::vector<std::string> v;
        for (void *l : cords())
            v.push_back(std::string(jbox_get_id(jpatchline_get_box1(l))->name) + ":" +
                        std::to_string(jpatchline_get_outletnum(l)) + ">" + jbox_get_id(jpatchline_get_box2(l))->name +
                        ":" + std::to_string(jpatchline_get_inletnum(l)));
        // Sorted so that a comparison does not depend on the order in which the patcher keeps its
        // cords, which can differ after an undo.
        std::sort(v.begin(), v.end());
        return v;
    }
    // The cord leaving the box of that id.
    void *cord_from(const char *id)
    {
        for (void *l : cords())
            if (jpatchline_get_box1(l) == box(id))
                return l;
        return nullptr;
    }
    // The length of the undo list. The tests compare it before and after a press, so an edit that
    // made two steps would show.
    long undo_steps() { return long(linklist_getsize(jpatchercontroller_getundomanager(jpatcher_get_controller(p))->undo)); }
};

} // namespace

TEST_F(Keys, ArrowsNudgeByOneOrTheGridEachAnUndoStep)
{
    struct Case {
        const char *name;
        int gridsnap, mods, which;
        double dx, dy;
    } cases[] = {
        {"right by one", 0, 0, Right, 1, 0},
        {"shift: the grid", 0, KIV_MOD_SHIFT, Right, 15, 0},
        {"gridsnap: the grid", 1, 0, Down, 0, 10},
        {"gridsnap and shift: one", 1, KIV_MOD_SHIFT, Left, -1, 0},
        {"up by one", 0, 0, Up, 0, -1},
    };
    open({knob("a", 100, 100)});
    // The box is not put back between cases, so only differences are checked. Its x goes 100, 101,
    // 116 and its y from 100 to 110, then x to 115 and y to 109. The step from 101 to 116 shows
    // that shift adds a grid width and does not snap to a multiple of 15.
    for (const Case &c : cases) {
        object_attr_setlong(view(), S("gridsnap"), c.gridsnap);
        select({"a"});
        const kiv_rect before = rect_of(box("a"));
        const long steps = undo_steps();
        EXPECT_EQ(press(key(c.which), c.mods), 1) << c.name;
        const kiv_rect after = rect_of(box("a"));
        EXPECT_DOUBLE_EQ(after.x - before.x, c.dx) << c.name;
        EXPECT_DOUBLE_EQ(after.y - before.y, c.dy) << c.name;
        EXPECT_EQ(undo_steps(), steps + 1) << c.name << ": one undo step";
        // Lets the arrow up, so that the next case starts with a fresh press and not with a
        // repeat.
        kiv_surface_test_input(0, 0, nullptr);
        kiv_surface_test_view_key_state(s);
    }
}

TEST_F(Keys, CtrlArrowSelectsTheNeighbourAndDeleteRemovesTheSelection)
{
    // One box lies to the right and one below, each slightly off the axis (10 in y, 10 in x), so a
    // neighbour does not have to line up exactly.
    open({knob("a", 100, 100), knob("right", 300, 110), knob("below", 110, 300)});
    select({"a"});
    EXPECT_EQ(press(key(Right), KIV_MOD_CONTROL), 1);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("right")), 1);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 0);
    EXPECT_EQ(press(key(Right), KIV_MOD_CONTROL), 0) << "nothing further right";
    // The selection had moved to "right", so the walk down has to begin at "a" again.
    select({"a"});
    EXPECT_EQ(press(key(Down), KIV_MOD_CONTROL), 1);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("below")), 1);
    EXPECT_EQ(press('x', KIV_MOD_CONTROL, 'x'), 0) << "control with another key is not taken";
    // The selection is still "below", since the refused control key did not change it, so that box
    // goes and "a" stays.
    EXPECT_EQ(press(key(Del)), 1);
    EXPECT_EQ(box("below"), nullptr);
    EXPECT_NE(box("a"), nullptr);
}

// Delete and Backspace clear the selection as the delete command does: a
// Shift press on the one selected box of a chain takes it out and joins its
// neighbours, and boxes with cords go in one step "delete"; each undoes.
TEST_F(Keys, DeleteKeysClearTheSelectionAndShiftExtractsTheBoxOfAChain)
{
    struct Case {
        const char *name;
        int which, mods;
        bool withCord; // the cord into the box selected too
        std::vector<std::string> after;
        // An empty name is not compared with the undo list; for that case the test checks only
        // that the step is not "extract".
        const char *undoName; // "" for the controller's own
    } cases[] = {
        {"shift delete", Del, KIV_MOD_SHIFT, false, {"s:0>d:0"}, "extract"},
        {"shift backspace", Back, KIV_MOD_SHIFT, false, {"s:0>d:0"}, "extract"},
        {"delete", Del, 0, false, {}, ""},
        {"box and cord", Back, 0, true, {}, "delete"},
        {"shift with a cord too", Del, KIV_MOD_SHIFT, true, {}, "delete"},
    };
    // A chain s to m to d. Taking m out with its cords leaves no cord at all, while extracting it
    // leaves the single cord "s:0>d:0".
    open({box_json("s", "pack 0 0", 100, 50), box_json("m", "pack 0 0", 100, 150),
          box_json("d", "pack 0 0", 100, 300)},
         {line_json("s", 0, "m", 0), line_json("m", 0, "d", 0)});
    void *c = jpatcher_get_controller(p);
    const std::vector<std::string> chain{"m:0>d:0", "s:0>m:0"};
    ASSERT_EQ(joined(), chain);
    for (const Case &k : cases) {
        std::vector<kiv_atom> picked(1);
        atom_setobj(&picked[0], box("m"));
        // With the cord from s selected as well, m is no longer the only thing selected, so even
        // with shift the press deletes and does not extract.
        if (k.withCord) {
            picked.emplace_back();
            atom_setobj(&picked[1], cord_from("s"));
        }
        ASSERT_EQ(kiv_patcherview_test_select(view(), kiv_atom_long(picked.size()), picked.data()), 0);
        // The modifiers are set in the fake key state as well as passed with the press, so both
        // ways of asking for them agree.
        kiv_surface_test_input(k.mods, 0, nullptr);
        const long steps = undo_steps();
        EXPECT_EQ(press(key(k.which), k.mods), 1) << k.name;
        kiv_surface_test_input(0, 0, nullptr);
        kiv_surface_test_view_key_state(s);
        EXPECT_EQ(box("m"), nullptr) << k.name;
        EXPECT_EQ(joined(), k.after) << k.name;
        EXPECT_EQ(undo_steps(), steps + 1) << k.name << ": one undo step";
        const char *top = undomanager_topundoname(jpatchercontroller_getundomanager(c));
        if (*k.undoName)
            EXPECT_STREQ(top ? top : "", k.undoName) << k.name;
        else
            EXPECT_STRNE(top ? top : "", "extract") << k.name;
        // Besides testing the undo, this rebuilds the chain that the next case starts from.
        jpatchercontroller_undo(c);
        EXPECT_NE(box("m"), nullptr) << k.name << ": undone";
        EXPECT_EQ(joined(), chain) << k.name << ": undone";
    }
}

TEST_F(Keys, AltArrowsWalkTheCordsAndHoldAtTheEnds)
{
    open({box_json("src", "pack 1 2", 100, 50), box_json("d1", "pack 1 2", 50, 200),
          box_json("d2", "pack 1 2", 150, 200), box_json("d3", "pack 1 2", 250, 200)},
         {line_json("src", 0, "d1", 0), line_json("src", 0, "d2", 0), line_json("src", 0, "d3", 0)});
    // Taken once, in the patcher's own order, and used as fixed references; the walk changes the
    // selection and not the cords, so the pointers stay good.
    const std::vector<void *> c = cords();
    ASSERT_EQ(c.size(), 3u);
    select({"src"});
    EXPECT_EQ(press(key(Down), KIV_MOD_ALT), 1);
    EXPECT_EQ(kiv_surface_test_cord_selected(s, c[0]), 1) << "the first leaving cord in cord order";
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("src")), 0);
    const int walk[] = {Right, Right, Right, Left};
    // Indexes into the cords after each press, starting from cord 0: right to 1, right to 2, right
    // again stays at 2, left back to 1.
    const int expect[] = {1, 2, 2, 1}; // held at the last
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(press(key(walk[i]), KIV_MOD_ALT), 1);
        for (int j = 0; j < 3; j++)
            EXPECT_EQ(kiv_surface_test_cord_selected(s, c[size_t(j)]), j == expect[i] ? 1 : 0) << i << " " << j;
    }
    EXPECT_EQ(press(key(Down), KIV_MOD_ALT), 1);
    // The walk stopped on cord 1, which goes to d2, so down selects that box and not d1.
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("d2")), 1) << "down: the cord's destination";
}

TEST_F(Keys, MappingTabWalksParameterBoxesInReadingOrderAndWraps)
{
    // equal tops read left to right; the box that is no parameter is skipped
    open({knob("c", 200, 100, 1), knob("a", 50, 50, 1), knob("b", 100, 100, 1), knob("plain", 10, 10, 0)});
    object_attr_setlong(view(), S("ismappingenabled"), 1);
    // The second "a" is the wrap after the last box. The focus is then on the first box, from
    // which shift steps back to "c".
    const char *order[] = {"a", "b", "c", "a"};
    for (const char *id : order) {
        EXPECT_EQ(press(key(Tab)), 1);
        EXPECT_EQ(kiv_surface_test_learning_focus(s), box(id)) << id;
    }
    EXPECT_EQ(press(key(Tab), KIV_MOD_SHIFT), 1);
    EXPECT_EQ(kiv_surface_test_learning_focus(s), box("c")) << "shift steps back, off the start to the last";
    g_heard.clear();
    EXPECT_EQ(press('q', 0, 'q'), 1) << "other keys only go to the notifier";
    EXPECT_EQ(g_heard, (std::vector<std::string>{"notify key 113"}));
    EXPECT_EQ(press('q', KIV_MOD_CONTROL, 'q'), 0);
}

TEST_F(Keys, HeldKeysNotifyOnceAndTheDelegateHearsKeyAndKeyup)
{
    open({knob("a", 100, 100)});
    // Answers 0, so the delegate hears each key without taking it and the notifier is still told.
    Listener *d = new_listener(0);
    object_attr_setobj(view(), S("keydelegate"), d);
    const int held[] = {'a'};
    // Keeps 'a' down in the fake state, so the first key-state check below finds nothing released
    // and reports no keyup.
    kiv_surface_test_input(0, 1, held);
    press('a', 0, 'a');
    press('a', 0, 'a'); // the auto-repeat of a held key
    EXPECT_EQ(kiv_surface_test_held_keys(), 1);
    kiv_surface_test_view_key_state(s);
    EXPECT_EQ(kiv_surface_test_held_keys(), 1) << "still down";
    kiv_surface_test_input(0, 0, nullptr);
    kiv_surface_test_view_key_state(s);
    EXPECT_EQ(kiv_surface_test_held_keys(), 0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"delegate key 97 97", "notify key 97", "delegate key 97 97",
                                                 "notify keyup 97", "delegate keyup 97"}))
        << "one key notification for the held key, the delegate asked each press";
    EXPECT_EQ(g_keyContext, kiv_uint32(KIV_EVENTVARIANT_KEYBOARD)) << "keys run inside a keyboard event context";
    // The first press asks for 'a' and then for 'A', which makes two; the second press finds the
    // key already held and asks for neither.
    EXPECT_EQ(g_lookups, 2) << "the repeat skipped the command lookup (and 'a' has no upper-case retry answer)";
    // a freed delegate is never called again
    freeobject(d);
    g_heard.clear();
    press('b', 0, 'b');
    EXPECT_EQ(g_heard, (std::vector<std::string>{"notify key 98"}));
}

TEST_F(Keys, OfTwoHeldKeysOnlyTheReleasedOneIsReportedAndRemoved)
{
    open({knob("a", 100, 100)});
    Listener *d = new_listener(0);
    object_attr_setobj(view(), S("keydelegate"), d);
    const int both[] = {'a', 'b'}, onlyB[] = {'b'};
    kiv_surface_test_input(0, 2, both);
    press('a', 0, 'a');
    press('b', 0, 'b');
    ASSERT_EQ(kiv_surface_test_held_keys(), 2);
    // Drops what the two presses reported, so that only releases are compared from here on.
    g_heard.clear();
    // Only 'b' is still down, so the comparison with the held list finds 'a' released and removes
    // that one entry.
    kiv_surface_test_input(0, 1, onlyB);
    kiv_surface_test_view_key_state(s);
    EXPECT_EQ(kiv_surface_test_held_keys(), 1);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"notify keyup 97", "delegate keyup 97"}));
    g_heard.clear();
    kiv_surface_test_input(0, 0, nullptr);
    kiv_surface_test_view_key_state(s);
    EXPECT_EQ(kiv_surface_test_held_keys(), 0);
    EXPECT_EQ(g_heard, (std::vector<std::string>{"notify keyup 98", "delegate keyup 98"})) << "b stayed until now";
    // Cleared before the delegate is freed, so TearDown's key release has no delegate to call.
    object_attr_setobj(view(), S("keydelegate"), nullptr);
    freeobject(d);
}

TEST_F(Keys, AKeyCommandInsertsItsClassAtTheMouseFoundWithTheCaseFlipped)
{
    open({knob("a", 100, 100)});
    // a real view: its own "insertobj" makes the box
    kiv_atom va[2];
    atom_setobj(&va[0], p);
    atom_setsym(&va[1], S(""));
    void *v = object_new_typed(S("nobox"), S("patcherview"), 2, va);
    ASSERT_NE(v, nullptr);
    // This delegate would take the key and log it if it were asked, so its silence shows that the
    // command was used first.
    Listener *d = new_listener(1);
    object_attr_setobj(v, S("keydelegate"), d);
    object_attr_setlong(v, S("gridsnap"), 1);
    const long before = long(jpatcher_get_count(p));
    EXPECT_EQ(kiv_patcherview_test_key(v, 'k', 0, 'k'), 1);
    EXPECT_EQ(g_lookups, 2) << "'k' then 'K'";
    EXPECT_EQ(long(jpatcher_get_count(p)), before + 1) << "the command made a box";
    void *made = nullptr;
    // The patcher held only "a", so whichever other box turns up was made by the command.
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        if (b != box("a"))
            made = b;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object_classname(jbox_get_object(made)), S("ktest_knob"));
    const kiv_rect r = rect_of(made);
    // The cast drops the fraction, so both sides agree only for a whole multiple: 135 / 15 is 9,
    // while 137 / 15 is 9.13 against 9.
    EXPECT_DOUBLE_EQ(r.x / 15, double(long(r.x / 15))) << "snapped to the grid";
    EXPECT_DOUBLE_EQ(r.y / 10, double(long(r.y / 10)));
    for (const std::string &h : g_heard)
        EXPECT_EQ(h.rfind("delegate", 0), std::string::npos) << "the delegate was not asked: " << h;
    // a class that does not exist: the command does not apply, the delegate takes the key
    g_commandClass = "ktest_nosuchclass";
    g_heard.clear();
    // The code is 'j' and the character 'K', so the command is found by the character. A different
    // code also keeps this from being a repeat of the 'k' that is still held.
    EXPECT_EQ(kiv_patcherview_test_key(v, 'j', 0, 'K'), 1);
    EXPECT_EQ(long(jpatcher_get_count(p)), before + 1);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.front(), "delegate key 106 75");
    // SetUp does not reset this global, so it is put back here for later tests.
    g_commandClass = "ktest_knob";
    kiv_surface_test_input(0, 0, nullptr);
    kiv_surface_test_view_key_state(s); // the keys held in the other view come up
    // The view goes before its delegate, so it is never left with a freed one.
    freeobject(v);
    freeobject(d);
}

TEST_F(Keys, TabEmptiesTheSelectionF1AsksForTheIntroductionEscapeIsNotTaken)
{
    open({knob("a", 100, 100), knob("b", 200, 100)});
    select({"a", "b"});
    // With mapping off, Tab clears the selection and does not walk the boxes. That also sets up
    // F1, which asks for the introduction when there is no single selected box.
    EXPECT_EQ(press(key(Tab)), 1);
    EXPECT_EQ(kiv_surface_test_box_selected(s, box("a")), 0);
    g_heard.clear();
    EXPECT_EQ(press(key(F1)), 1);
    ASSERT_FALSE(g_heard.empty());
    EXPECT_EQ(g_heard.front(), "docintro") << "no single box selected";
    EXPECT_EQ(press(key(Esc), 0, 27), 0);
    // locked: the keys go to the delegate only
    kiv_surface_test_free(s);
    s = kiv_surface_test_new(p, 600, 500, 1, 0);
    select({"a"});
    const kiv_rect before = rect_of(box("a"));
    // The box is selected, so on an unlocked surface this press would have moved it by one.
    EXPECT_EQ(press(key(Right)), 0);
    EXPECT_DOUBLE_EQ(rect_of(box("a")).x, before.x);
}

TEST_F(Keys, ReadingOrderIsAtOrAfterAndOnlyZoomKeysPassThrough)
{
    open({knob("a", 50, 50), knob("same", 50, 50), knob("right", 90, 50), knob("below", 10, 80)});
    struct Case {
        const char *first, *second;
        // 1 when the second box is at or after the first. Equal positions give 1 both ways. The
        // top decides before the left edge: "below" is further left at 10 but lower at 80, so it
        // comes after "a" and "right" does not come after it.
        int answer;
    } cases[] = {{"a", "same", 1}, {"same", "a", 1}, {"a", "right", 1}, {"right", "a", 0}, {"a", "below", 1},
                 {"below", "right", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(kiv_surface_test_reading_order(view(), box(c.first), box(c.second)), c.answer)
            << c.first << " then " << c.second;
    for (int ch : {'H', 'Z', 'h', 'z'})
        EXPECT_EQ(kiv_surface_test_passthrough(ch), 1) << char(ch);
    // Includes 'Y', the letter next to 'Z', and a space, so neither a range of letters nor upper
    // case alone would pass this check.
    for (int ch : {'a', 'x', ' ', 'Y'})
        EXPECT_EQ(kiv_surface_test_passthrough(ch), 0) << char(ch);
}
