// Typing into boxes of a real patcher view, with keys sent straight to the
// box's text editor: an object typed and committed with Return, retyped
// boxes keeping their place, Escape, Return and Tab by field, a paste typed
// one character at a time that ends the edit half way, the font at the
// view's zoom, and the view's clipboard commands on the text being edited
// and on the patcher (a paste at the press point).
#include "../patcher/document_test_util.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>

#include "kernel/builtin.h"
#include "patcher/clipboard_seams.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"
#include "patcherview/patcherview_testing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

using namespace dtest;

namespace {

// Tests name keys through this lookup instead of writing codes, so the numbers the editor receives
// come from the view's test seam and not from this file.
int key(int which)
{
    return kiv_surface_test_keycode(which);
}
// The position of each name is its value, handed unchanged to kiv_surface_test_keycode: Esc asks
// for 0, Ret for 2, Up for 6. Inserting or reordering names sends other keys with no compile
// error.
enum { Esc, Tab, Ret, Back, Del, Left, Up };

std::string comment_json(const std::string &id, const std::string &text, double x, double y)
{
    // The id and text are pasted in without escaping, so a quote or backslash in either would
    // break the JSON. The size is fixed at 100 by 22; std::to_string writes six decimals, so an x
    // of 50 becomes 50.000000.
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"comment\", \"patching_rect\" : [ " +
           std::to_string(x) + ", " + std::to_string(y) + ", 100.0, 22.0 ], \"text\" : \"" + text + "\" } }";
}

// A text box of no built-in class that writes down the event context its
// key filter and its "enter" run in.
struct FieldBox {
    // This must stay the first member: the same pointer serves as the FieldBox, as the kiv_jbox
    // and as the object handed to the attribute and method calls.
    kiv_jbox box;
};
// Each call of the matching method adds one entry, so the size counts the calls and the values
// tell where they ran. Both outlive a test, so one that reads them clears them first.
std::vector<kiv_uint32> g_filterContexts, g_enterContexts;

kiv_uint32 current_variant()
{
    // With no event under way there may be no context; 0 is recorded then, and the null pointer is
    // not followed.
    const kiv_eventcontext *e = eventcontext_get();
    return e ? e->variant : 0;
}

void *fieldbox_keyfilter(FieldBox *, void *, kiv_atom_long *, kiv_atom_long *, kiv_atom_long *)
{
    // The key arguments are left as they came and the answer is nonzero, which goes with the later
    // check that both typed letters arrive in the box.
    g_filterContexts.push_back(current_variant());
    return reinterpret_cast<void *>(1);
}

void *fieldbox_enter(FieldBox *)
{
    g_enterContexts.push_back(current_variant());
    return nullptr;
}

// Declared ahead because the two need each other: the class is built with this constructor, and
// the constructor asks fieldbox_class() for the class to allocate from.
void *fieldbox_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av);

void fieldbox_free(FieldBox *x)
{
    jbox_free(&x->box);
}

kiv_class *fieldbox_class()
{
    // The static initialiser runs once, at the first call, so the class is registered a single
    // time however many boxes are made.
    static kiv_class *c = [] {
        kiv_class *k = class_new("tftest_field", kmeth(fieldbox_new), kmeth(fieldbox_free), sizeof(FieldBox), nullptr,
                                 KIV_A_GIMME, 0);
        // This goes with the constructor below, which takes the box's description as a dictionary
        // in its first argument and refuses anything else.
        k->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(k, KIV_JBOX_OPT_TEXTFIELD | KIV_JBOX_OPT_FONTATTR);
        class_addmethod(k, kmeth(fieldbox_keyfilter), "keyfilter", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(fieldbox_enter), "enter", KIV_A_CANT, 0);
        // The "box" namespace is what lets a document name this class as a box's kivclass; the
        // registration has to come before such a document is loaded.
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *fieldbox_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // The refusal comes before the allocation, so there is nothing to release on this path.
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    // The order matters: the box part is set up from the arguments first, b_object then points
    // back at the whole object, the dictionary's attributes are applied to it, and jbox_ready
    // comes last, when all of that is in place.
    auto *x = static_cast<FieldBox *>(object_alloc(fieldbox_class()));
    jbox_new(&x->box, KIV_JBOX_TEXTFIELD, ac, av);
    x->box.b_object = x;
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

// The fixture owns one patcher, p, and one view on it, v. Tests that go through several documents
// free both inside the loop and set them to null, since TearDown frees whatever is still set.
struct TextEditing : DocTest {
    void *p = nullptr, *v = nullptr;
    void TearDown() override
    {
        // Input state goes first, then the view, then the patcher, because the view was made on
        // the patcher and must not outlive it.
        kiv_surface_test_input_reset();
        if (v)
            freeobject(v);
        if (p)
            freeobject(p);
    }
    // The usual start. A test that has to change a text field before a view exists calls load()
    // and make_view() itself, with the change between them.
    void open(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {})
    {
        load(boxes, lines);
        make_view();
    }
    void load(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {})
    {
        p = from_text(document_json(boxes, lines));
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on, with p
        // null.
        ASSERT_NE(p, nullptr);
    }
    void make_view()
    {
        kiv_atom a[2];
        atom_setobj(&a[0], p);
        atom_setsym(&a[1], S(""));
        v = object_new_typed(S("nobox"), S("patcherview"), 2, a);
        ASSERT_NE(v, nullptr);
    }
    // The box is looked up again at each call because ending an edit can replace it: a pointer
    // kept from before Return may name a freed object, while the id still finds the new one.
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    // The list given becomes the whole selection. An empty vector sends a count of 0, which the
    // enabler test uses to have nothing selected.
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
    // Each character as the toolkit's key press of it.
    void type(void *b, const std::string &text)
    {
        // The key code is the upper-case letter and the character is the text itself: 'p' goes out
        // as code 'P' with character 'p'. The cast to unsigned char is needed because toupper is
        // undefined for negative values.
        for (char c : text)
            kiv_textfield_test_key(v, b, std::toupper(static_cast<unsigned char>(c)), 0, c);
    }
    // Reads the open editor, where box_text() reads the box's own field, so comparing the two
    // shows whether an edit has reached the box. A nonzero answer gives "(closed)", which no
    // expected text here equals, so a mismatch reads clearly.
    std::string editor_text(void *b)
    {
        char out[256] = {0};
        return kiv_textfield_test_text(v, b, out, sizeof out) == 0 ? out : "(closed)";
    }
    static std::string box_text(void *b)
    {
        void *tf = jbox_get_textfield(b);
        // A box without a text field and a field without text both come back as an empty string,
        // so a caller that must tell them apart has to check the field itself.
        const char *t = tf ? static_cast<const char *>(object_method(tf, S("getptr"))) : nullptr;
        return t ? t : "";
    }
    // This is the length of the controller's undo list. Tests take it before and after and compare
    // the difference, so steps already there do not matter.
    long undo_steps()
    {
        return long(linklist_getsize(jpatchercontroller_getundomanager(jpatcher_get_controller(p))->undo));
    }
    // A snapshot in the patcher's own order, first to last. It holds bare pointers, so it has to
    // be taken again after anything that replaces or removes boxes.
    std::vector<void *> boxes()
    {
        std::vector<void *> r;
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            r.push_back(b);
        return r;
    }
};

} // namespace

TEST_F(TextEditing, TypingAnObjectAndReturnMakesOneBoxWithItsPinsAsOneUndoStep)
{
    open({box_json("a", "", 100, 100)});
    select({box("a")});
    ASSERT_EQ(kiv_patcherview_test_key(v, key(Ret), 0, 0), 1) << "Return starts the edit";
    ASSERT_EQ(kiv_textfield_test_editing(v, box("a")), 1);
    // Counted with the editor already open, so the difference below covers just the typing and the
    // commit. Eight characters are typed, and one step is expected.
    const long before = undo_steps();
    type(box("a"), "pack 1 2");
    EXPECT_EQ(editor_text(box("a")), "pack 1 2");
    EXPECT_EQ(box_text(box("a")), "pack 1 2") << "every change reaches the box at once";
    EXPECT_EQ(kiv_textfield_test_key(v, box("a"), key(Ret), 0, 0), 1);

    ASSERT_EQ(boxes().size(), 1u);
    // Taken from the patcher's list after Return and not from before it, because the commit puts a
    // new object in the place of the empty box.
    void *made = boxes()[0];
    EXPECT_EQ(object_classname(made), S("newobj"));
    EXPECT_EQ(box_text(made), "pack 1 2");
    void *inner = jbox_get_object(made);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(object_classname(inner), S("pack"));
    // The two arguments 1 and 2 give pack two inlets, which shows that the typed arguments reached
    // the new object and not just its name.
    EXPECT_EQ(inlet_count(inner), 2);
    EXPECT_EQ(outlet_count(inner), 1);
    EXPECT_EQ(undo_steps(), before + 1) << "the whole edit is one undo step";
    EXPECT_EQ(kiv_textfield_test_editing(v, made), 0);
    // The helper gets no length, so the array has to be large enough for everything it writes.
    // Just slots 0 and 18 are read here.
    kiv_int32 summary[23] = {0};
    kiv_patcherview_test_summary(v, summary);
    EXPECT_EQ(summary[0], 1) << "the new box is selected after Return";
    EXPECT_EQ(summary[18], 0) << "no box is being edited";
}

TEST_F(TextEditing, RetypingTheFirstAMiddleAndTheLastBoxKeepsTheirOrder)
{
    // The position in the list is what varies: a replacement put at the front or the back would
    // pass for one of the end boxes but not for the others. Each pass starts from a fresh
    // document.
    for (const char *id : {"a", "b", "c"}) {
        open({box_json("a", "pack 1", 20, 20), box_json("b", "pack 2", 20, 80), box_json("c", "pack 3", 20, 140)});
        const std::vector<std::string> order = ids_in_order(p);
        ASSERT_TRUE(kiv_textfield_test_start(v, box(id)) == 1) << id;
        // The expected digit comes from the id: for "b", 'b' - 'a' is 1 and '1' + 1 is '2', so the
        // editor should open on "pack 2".
        EXPECT_EQ(editor_text(box(id)), std::string("pack ") + char('1' + (id[0] - 'a')));
        type(box(id), "pack 7 8"); // the whole text was highlighted: typing replaces it
        kiv_textfield_test_key(v, box(id), key(Ret), 0, 0);
        EXPECT_EQ(ids_in_order(p), order) << "retyped " << id;
        // Finding the box by the old id shows that the id moved over to the replacement.
        ASSERT_NE(box(id), nullptr);
        EXPECT_EQ(box_text(box(id)), "pack 7 8") << id;
        EXPECT_EQ(inlet_count(jbox_get_object(box(id))), 2) << id;
        // Freed here because the next pass makes new ones, and set to null so that TearDown does
        // not free them again.
        freeobject(v);
        freeobject(p);
        v = p = nullptr;
    }
}

TEST_F(TextEditing, EscapeChangesNothingAndAnUnchangedEndRecordsNothing)
{
    open({box_json("a", "pack 1 2", 100, 100)});
    const long before = undo_steps();
    ASSERT_EQ(kiv_textfield_test_start(v, box("a")), 1);
    EXPECT_EQ(kiv_textfield_test_key(v, box("a"), key(Esc), 0, 0), 1);
    EXPECT_EQ(kiv_textfield_test_editing(v, box("a")), 1) << "Escape does not end the edit";
    EXPECT_EQ(editor_text(box("a")), "pack 1 2");
    EXPECT_EQ(box_text(box("a")), "pack 1 2");
    // Kept for its address alone. If Return made the box anew, the lookup below would give another
    // object even though the text is the same.
    void *same = box("a");
    kiv_textfield_test_key(v, box("a"), key(Ret), 0, 0);
    EXPECT_EQ(kiv_textfield_test_editing(v, box("a")), 0);
    EXPECT_EQ(box("a"), same) << "an unchanged box is not made again";
    EXPECT_EQ(undo_steps(), before);
}

// A paste typed into the editor inside a key event: its Return ends the
// edit, which replaces the box; the rest of the text goes nowhere, and
// nothing of the old editor, field or box is touched (AddressSanitizer).
TEST_F(TextEditing, APasteWhoseReturnReplacesTheBoxStopsThere)
{
    open({box_json("a", "", 100, 100), box_json("b", "pack 5", 100, 200)});
    const std::vector<std::string> order = ids_in_order(p);
    ASSERT_EQ(kiv_textfield_test_start(v, box("a")), 1);
    // The last argument 1 puts the insertion inside a key event, so the line break acts as Return:
    // "pack 3 4" is committed and "not typed" is dropped. The break has to sit in the middle for
    // the dropped part to be tested.
    ASSERT_EQ(kiv_textfield_test_insert(v, box("a"), "pack 3 4\nnot typed", 1), 0);
    ASSERT_NE(box("a"), nullptr);
    EXPECT_EQ(box_text(box("a")), "pack 3 4");
    EXPECT_EQ(object_classname(jbox_get_object(box("a"))), S("pack"));
    EXPECT_EQ(kiv_textfield_test_editing(v, box("a")), 0);
    EXPECT_EQ(ids_in_order(p), order);
    // outside a key event the same text lands as it is
    ASSERT_EQ(kiv_textfield_test_start(v, box("b")), 1);
    // Starting the edit highlights the whole text, so without this the insertion would replace it.
    // With the caret at 0, "x\ny" lands in front of "pack 5".
    kiv_textfield_test_select(v, box("b"), 0, 0);
    kiv_textfield_test_insert(v, box("b"), "x\ny", 0);
    EXPECT_EQ(kiv_textfield_test_editing(v, box("b")), 1);
    EXPECT_EQ(box_text(box("b")), "x\nypack 5");
}

TEST_F(TextEditing, ReturnAndTabEndTheEditOnlyWhereTheFieldDoesNotWantThem)
{
    // Each row sends one key to a box holding "note" and says whether the editor stays open. Rows
    // that end the edit carry an empty text, which is not compared.
    struct Case {
        const char *name;
        bool comment;
        int wantsreturn; // -1: the field's own
        int which, mods, ch;
        bool editing;
        const char *text; // the editor's text after the key, when still editing
    } cases[] = {
        {"comment: Return is a line break", true, -1, Ret, 0, '\r', true, "note\n"},
        {"comment: Shift-Return ends", true, -1, Ret, KIV_MOD_SHIFT, '\r', false, ""},
        {"comment: Tab ends", true, -1, Tab, 0, '\t', false, ""},
        {"comment: Ctrl-Tab reaches the editor", true, -1, Tab, KIV_MOD_CONTROL, '\t', true, "note\t"},
        {"object: Return ends", false, -1, Ret, 0, '\r', false, ""},
        {"object: Shift-Return ends", false, -1, Ret, KIV_MOD_SHIFT, '\r', false, ""},
        {"object wanting Return: Shift-Return is a line break", false, 1, Ret, KIV_MOD_SHIFT, '\r', true,
         "note\n"},
        {"object: Tab ends", false, -1, Tab, 0, '\t', false, ""},
    };
    for (const Case &c : cases) {
        // Loaded without a view, so that the field's settings below are in place before the view
        // and its editor first read them.
        load({c.comment ? comment_json("a", "note", 50, 50) : box_json("a", "note", 50, 50)});
        void *tf = jbox_get_textfield(box("a"));
        if (c.comment) // (a comment's text is its definition, edited in an unlocked view)
            object_attr_setchar(tf, S("editwhenunlocked"), 1);
        if (c.wantsreturn >= 0)
            textfield_set_wantsreturn(tf, char(c.wantsreturn));
        make_view();
        ASSERT_EQ(kiv_textfield_test_start(v, box("a")), 1) << c.name;
        // "note" has four characters. Left highlighted, it would be replaced by the line break or
        // tab, giving "\n" where "note\n" is expected.
        kiv_textfield_test_select(v, box("a"), 4, 0); // the caret at the end
        kiv_textfield_test_key(v, box("a"), key(c.which), c.mods, c.ch);
        EXPECT_EQ(kiv_textfield_test_editing(v, box("a")) == 1, c.editing) << c.name;
        if (c.editing) {
            EXPECT_EQ(editor_text(box("a")), c.text) << c.name;
        }
        freeobject(v);
        freeobject(p);
        v = p = nullptr;
    }
}

TEST_F(TextEditing, TheEditorsFontIsTheBoxsFontAtTheViewsZoom)
{
    // The expected height is size times zoom times the global font scale: 10.5 at zoom 2 is 21
    // before the scale, and 16 at zoom 0.5 is 8. The face number is expected back unchanged as the
    // editor's style.
    struct Case {
        double zoom, size;
        int face, style;
    } cases[] = {{1.0, 12.0, 0, 0}, {2.0, 12.0, 1, 1}, {2.0, 10.5, 3, 3}, {0.5, 16.0, 2, 2}};
    for (const Case &c : cases) {
        open({box_json("a", "pack", 50, 50,
                       ", \"fontsize\" : " + std::to_string(c.size) + ", \"fontface\" : " + std::to_string(c.face))});
        // Set before the edit starts, so the editor is opened at this zoom and not resized while
        // open.
        patcherview_set_zoomfactor(v, c.zoom);
        ASSERT_EQ(kiv_textfield_test_start(v, box("a")), 1);
        double height = 0;
        // Starts at a value no row expects, so a helper that leaves it unwritten fails the
        // comparison.
        int style = -1;
        ASSERT_EQ(kiv_textfield_test_font(v, box("a"), &height, &style), 0);
        EXPECT_NEAR(height, c.size * c.zoom * jgraphics_getfontscale(), 1e-3) << "zoom " << c.zoom;
        EXPECT_EQ(style, c.style) << "face " << c.face;
        double x = 0, y = 0, w = 0, h = 0;
        kiv_textfield_test_rect(v, box("a"), &x, &y, &w, &h);
        double l = 0, t = 0, r = 0, b = 0;
        // The editor's corner is the box's corner at 50, 50 plus the left and top margins. No zoom
        // enters the sum, even in the rows at 2 and 0.5.
        textfield_get_textmargins(jbox_get_textfield(box("a")), &l, &t, &r, &b);
        EXPECT_DOUBLE_EQ(x, 50 + l);
        EXPECT_DOUBLE_EQ(y, 50 + t);
        freeobject(v);
        freeobject(p);
        v = p = nullptr;
    }
}

TEST_F(TextEditing, TheViewsClipboardCommandsGoToTheOpenEditor)
{
    open({box_json("a", "pack 1 2", 100, 100)});
    ASSERT_EQ(kiv_textfield_test_start(v, box("a")), 1);
    // Taken before the commands, since each of them could also act on the box itself; an equal
    // count at the end shows that none did.
    const size_t count = boxes().size();
    // The arguments are a start and a length: 0 and 4 cover "pack". "copy" leaves this highlight
    // alone, so "cut" then takes the same four characters.
    kiv_textfield_test_select(v, box("a"), 0, 4);
    command("copy");
    std::string clip;
    ASSERT_TRUE(clipboard_fetch_seam(clip));
    EXPECT_EQ(clip, "pack") << "the highlighted text, not the box";
    command("cut");
    EXPECT_EQ(editor_text(box("a")), " 1 2");
    kiv_textfield_test_select(v, box("a"), 0, 0);
    command("paste");
    EXPECT_EQ(editor_text(box("a")), "pack 1 2");
    EXPECT_EQ(box_text(box("a")), "pack 1 2");
    // Start 4 and length 2 cover the space and the 1 of "pack 1 2"; removing them leaves "pack"
    // and " 2", which is "pack 2".
    kiv_textfield_test_select(v, box("a"), 4, 2);
    command("clr");
    EXPECT_EQ(editor_text(box("a")), "pack 2") << "one press of Delete";
    EXPECT_EQ(boxes().size(), count) << "the patcher is not edited";
    EXPECT_EQ(kiv_textfield_test_editing(v, box("a")), 1);
}

TEST_F(TextEditing, CutThenPasteAtThePressPoint)
{
    open({box_json("a", "pack 1", 100, 100), box_json("b", "pack 2", 200, 140)});
    select({box("a"), box("b")});
    command("cut");
    ASSERT_TRUE(boxes().empty());
    // The press point has to be set before the command, which takes the place for the paste from
    // it.
    kiv_textfield_test_press_at(v, 300, 250);
    command("contextualpaste");
    ASSERT_EQ(boxes().size(), 2u);
    kiv_rect r[2];
    for (int i = 0; i < 2; i++)
        object_attr_get_rect(boxes()[size_t(i)], S("patching_rect"), &r[i]);
    // The group's top left corner goes to the press point: boxes from 100, 100 and 200, 140 should
    // land at 300, 250 and 400, 290. The minimum and the absolute difference keep the check free
    // of the order in which the boxes are pasted.
    EXPECT_DOUBLE_EQ(std::min(r[0].x, r[1].x), 300);
    EXPECT_DOUBLE_EQ(std::min(r[0].y, r[1].y), 250);
    EXPECT_DOUBLE_EQ(std::fabs(r[1].x - r[0].x), 100) << "the boxes keep their places to each other";
    EXPECT_DOUBLE_EQ(std::fabs(r[1].y - r[0].y), 40);
    // a plain paste keeps the controller's own place
    command("paste");
    EXPECT_EQ(boxes().size(), 4u);
}

// The box's text and the completion's refilter wait while a paste is typed:
// one change before each line end of the paste and one at its end, then one
// per typed key; the popup is offered the typed keys and takes Up.
TEST_F(TextEditing, APasteTellsTheBoxAndTheCompletionAtItsLineEndsAndItsEnd)
{
    // Switched on before the edit starts so that the whole paste is counted, and off again at the
    // end because the watch is not part of the fixture.
    kiv_textfield_test_watch_completion(1);
    load({comment_json("a", "", 50, 50)});
    object_attr_setchar(jbox_get_textfield(box("a")), S("editwhenunlocked"), 1);
    make_view();
    ASSERT_EQ(kiv_textfield_test_start(v, box("a")), 1);
    kiv_textfield_test_insert(v, box("a"), "one two\r\nthree", 1);
    long changes = 0, keys = 0;
    kiv_textfield_test_completion_heard(&changes, &keys);
    EXPECT_EQ(changes, 2) << "held: once before the line end (it may end the edit), once at the end";
    EXPECT_EQ(keys, 1) << "of the paste, only its line end";
    EXPECT_EQ(box_text(box("a")), "one two\nthree") << "a CR LF pair is one line end";
    type(box("a"), "ab");
    // The counts are running totals: the two typed letters take changes from 2 to 4 and keys from
    // 1 to 3.
    kiv_textfield_test_completion_heard(&changes, &keys);
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(keys, 3);
    kiv_textfield_test_select(v, box("a"), 0, 0);
    EXPECT_EQ(kiv_textfield_test_key(v, box("a"), key(Up), 0, 0), 1);
    EXPECT_EQ(editor_text(box("a")), "one two\nthreeab") << "the popup took Up";
    kiv_textfield_test_watch_completion(0);
}

// Keys to the editor run inside a key event (768); the commit of a box
// whose text is its definition runs inside the controller's text entry
// (769), once, from the controller.
TEST_F(TextEditing, KeysRunInAKeyEventAndTheCommitInTheTextEntry)
{
    // The document below names this class, so it has to be registered before the load.
    fieldbox_class();
    g_filterContexts.clear();
    g_enterContexts.clear();
    load({"{ \"box\" : { \"id\" : \"f\", \"kivclass\" : \"tftest_field\", \"patching_rect\" : [ 40.0, 40.0, "
          "80.0, 22.0 ] } }"});
    ASSERT_NE(box("f"), nullptr);
    object_attr_setchar(jbox_get_textfield(box("f")), S("editwhenunlocked"), 1);
    make_view();
    ASSERT_EQ(kiv_textfield_test_start(v, box("f")), 1);
    type(box("f"), "hi");
    // Checked before Tab is sent, so the count is just the two letters of "hi". It is an ASSERT
    // because the loop below would pass without checking anything on an empty list.
    ASSERT_EQ(g_filterContexts.size(), 2u);
    for (kiv_uint32 variant : g_filterContexts)
        EXPECT_EQ(variant, kiv_uint32(KIV_EVENTVARIANT_KEYBOARD));
    EXPECT_EQ(box_text(box("f")), "hi");
    kiv_textfield_test_key(v, box("f"), key(Tab), 0, '\t');
    EXPECT_EQ(kiv_textfield_test_editing(v, box("f")), 0);
    ASSERT_EQ(g_enterContexts.size(), 1u) << "one commit";
    EXPECT_EQ(g_enterContexts[0], kiv_uint32(KIV_EVENTVARIANT_ENTERTEXT));
}

// The clipboard commands' enablers: while a box's text is edited they follow
// the editor's highlighted text and the clipboard's plain text; without an
// edit, the selection and patcher data; "cut" and "clr" are off while the
// debugger holds execution, "copy" is not.
TEST_F(TextEditing, TheClipboardEnablersFollowTheEditedTextTheClipboardAndTheDebugger)
{
    open({box_json("a", "pack 1 2", 100, 100), box_json("b", "pack 3", 100, 200)});
    const char *commands[] = {"copy", "cut", "copycompressed", "clr", "paste", "dup"};
    const std::string patcher_json = "{ \"boxes\" : [ ] }";
    // During an edit, "copy", "cut" and "copycompressed" need highlighted text, while "clr" is on
    // even without any, as it works like a press of Delete. "dup" follows the selected boxes and
    // so stays off while text is edited.
    struct Row {
        bool edit;
        int selstart, sellength; // the editor's highlighted text
        bool selectbox;           // without an edit: box "b" selected
        const char *clip;
        int paused;
        int enabled[6]; // in the order of commands
    } rows[] = {
        {true, 0, 0, false, "hello", 0, {0, 0, 0, 1, 1, 0}},
        {true, 0, 4, false, "hello", 0, {1, 1, 1, 1, 1, 0}},
        {true, 0, 4, false, nullptr, 0, {1, 1, 1, 1, 0, 0}},
        {true, 0, 4, false, "JSON", 0, {1, 1, 1, 1, 0, 0}},
        {true, 0, 4, false, "hello", 1, {1, 0, 1, 0, 1, 0}},
        {false, 0, 0, true, "hello", 0, {1, 1, 1, 1, 0, 1}},
        {false, 0, 0, true, "JSON", 0, {1, 1, 1, 1, 1, 1}},
        {false, 0, 0, true, "kiv v2;", 0, {1, 1, 1, 1, 1, 1}},
        {false, 0, 0, true, "JSON", 1, {1, 0, 1, 0, 1, 1}},
        {false, 0, 0, false, "JSON", 0, {0, 0, 0, 0, 1, 0}},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(testing::Message() << "edit " << r.edit << " selection " << r.sellength << " box " << r.selectbox
                                        << " clip " << (r.clip ? r.clip : "(none)") << " paused " << r.paused);
        if (r.clip) {
            // "JSON" in a row stands for the patcher data above; other texts are stored as
            // written. A null clip stores nothing with length 0, which leaves the clipboard empty.
            const std::string text = std::string(r.clip) == "JSON" ? patcher_json : r.clip;
            clipboard_store_seam(text.c_str(), text.size());
        } else {
            clipboard_store_seam(nullptr, 0);
        }
        if (r.edit) {
            ASSERT_EQ(kiv_textfield_test_start(v, box("a")), 1);
            kiv_textfield_test_select(v, box("a"), r.selstart, r.sellength);
        } else {
            // An earlier row may have left the editor open. It is closed before the selection is
            // made, so that the enablers see the boxes and not the text.
            object_method(v, S("endeditbox"));
            ASSERT_EQ(kiv_textfield_test_editing(v, box("a")), 0);
            select(r.selectbox ? std::vector<void *>{box("b")} : std::vector<void *>{});
        }
        // The hold covers just the queries: the edit and the selection are prepared before it,
        // because starting an edit does nothing while it is on.
        kernel_debuggerpaused_set(r.paused);
        for (size_t i = 0; i < std::size(commands); i++)
            EXPECT_EQ(object_commandenabled(v, S(commands[i])), r.enabled[i]) << commands[i];
        kernel_debuggerpaused_set(0);
    }
    clipboard_store_seam(nullptr, 0);
}

// "begineditbox" and "insertboxtext" start nothing while the debugger holds
// execution, and leave the selection as it was.
TEST_F(TextEditing, TheEditMessagesDoNothingWhileTheDebuggerHoldsExecution)
{
    open({box_json("a", "pack 1 2", 100, 100), box_json("b", "pack 3", 100, 200)});
    // The held pass comes first; the second pass sends the same messages without the hold, which
    // proves that they do start an edit and that the first pass was not passing for some other
    // reason.
    for (int paused : {1, 0}) {
        SCOPED_TRACE(paused);
        // The three forms are "begineditbox" with the box's id, "begineditbox" with the box
        // object, and "insertboxtext" with text to put in.
        for (int form = 0; form < 3; form++) {
            SCOPED_TRACE(form);
            object_method(v, S("endeditbox"));
            // Box "b" is selected and "a" is the one edited, so a message that got through would
            // show as a lost selection: 1 while held, 0 once the edit has started.
            select({box("b")});
            kernel_debuggerpaused_set(paused);
            kiv_atom a;
            if (form == 0) {
                atom_setsym(&a, S("a"));
                object_method_typed(v, S("begineditbox"), 1, &a, nullptr);
            } else if (form == 1) {
                atom_setobj(&a, box("a"));
                object_method_typed(v, S("begineditbox"), 1, &a, nullptr);
            } else {
                static char text[] = "zz ";
                object_method(v, S("insertboxtext"), box("a"), text);
            }
            kernel_debuggerpaused_set(0);
            EXPECT_EQ(kiv_textfield_test_editing(v, box("a")), paused ? 0 : 1);
            EXPECT_EQ(object_attr_getobj(v, S("editbox")) != nullptr, !paused);
            kiv_atom_long selected = 0;
            // With a count of 0 and a null pointer the call allocates the atoms, and the caller
            // has to free them. Just the count is used afterwards.
            kiv_atom *av = nullptr;
            object_attr_getvalueof(v, S("selectedboxes"), &selected, &av);
            sysmem_freeptr(av);
            EXPECT_EQ(selected, paused ? 1 : 0) << "the selection";
            if (form == 2) {
                EXPECT_EQ(editor_text(box("a")).find("zz") != std::string::npos, !paused) << editor_text(box("a"));
            }
        }
    }
}
