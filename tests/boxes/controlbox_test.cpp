// Control boxes for a box's attributes and messages: the class made for each
// name, its place 30 units above the box (the presentation rectangle in
// presentation), the cord into inlet 0, one undo step, and the editing the
// view is asked for, with the placeholders highlighted.
#include "../patcher/controller_test_util.h"

#include "boxes/controlbox.h"

#include <kiv/kiv_jbox.h>

using ctest::S;

namespace {

// ---- the object in the box: messages with 0, 2 and 7 argument types, an attribute ----

struct Thing {
    kiv_object ob;
    void *obex;
    kiv_atom_long level;
};

// The first call only registers the class and returns null without an object; calls after that
// allocate one with level 42. SetUp makes a call before load, so the class is known when the box
// is read.
void *thing_new()
{
    static kiv_class *c = nullptr;
    if (!c) {
        c = class_new("cbtest_thing", kmeth(thing_new), nullptr, sizeof(Thing), nullptr, 0);
        class_obexoffset_set(c, offsetof(Thing, obex));
        class_addmethod(c, kmeth(nullfn), "plain", 0);
        class_addmethod(c, kmeth(nullfn), "pair", KIV_A_LONG, KIV_A_LONG, 0);
        class_addmethod(c, kmeth(nullfn), "many", KIV_A_LONG, KIV_A_LONG, KIV_A_FLOAT, KIV_A_FLOAT, KIV_A_SYM,
                        KIV_A_SYM, KIV_A_LONG, 0);
        class_addmethod(c, kmeth(nullfn), "anything", KIV_A_GIMME, 0);
        class_addattr(c, attr_offset_new("level", S("atom_long"), 0, nullptr, nullptr, offsetof(Thing, level)));
        class_register(S("box"), c);
        return nullptr;
    }
    auto *x = static_cast<Thing *>(object_alloc(c));
    x->level = 42;
    return x;
}

// ---- a view that records the editing it is asked for ----

struct EView {
    kiv_object ob;
    void *obex;
    kiv_atom_long presentation, locked;
    void *patcher;
    // Held by pointer because object_alloc hands out plain memory and runs no constructor. SetUp
    // makes the vector and eview_free deletes it.
    std::vector<std::string> *log;
};

// One method serves all three editing messages, with the selector as the first word of the line.
// An object is written as "box" and other atoms as whole numbers, which gives lines such as
// "seteditboxhighlightedregion 5 5".
void *eview_note(EView *v, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string line = s->name;
    for (kiv_atom_long i = 0; i < ac; i++)
        line += av[i].type == KIV_A_OBJ ? " box" : " " + std::to_string(atom_getlong(av + i));
    v->log->push_back(line);
    return nullptr;
}

void eview_free(EView *v)
{
    delete v->log;
}

kiv_class *eview_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("cbtest_view", nullptr, kmeth(eview_free), sizeof(EView), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(EView, obex)));
        class_addattr(k, attr_offset_new("presentation", S("atom_long"), 0, nullptr, nullptr,
                                         offsetof(EView, presentation)));
        class_addattr(k, attr_offset_new("locked", S("atom_long"), 0, nullptr, nullptr, offsetof(EView, locked)));
        class_addattr(k, attr_offset_new("patcher", S("object"), 0, nullptr, nullptr, offsetof(EView, patcher)));
        for (const char *m : {"begineditbox", "seteditboxcaretposition", "seteditboxhighlightedregion"})
            class_addmethod(k, kmeth(eview_note), m, KIV_A_GIMME, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

struct ControlBoxTest : ctest::ControllerTest {
    EView *ev = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        thing_new();
        load({dtest::box_json("obj-1", "cbtest_thing", 100, 200)});
        ev = static_cast<EView *>(object_alloc(eview_class()));
        ev->log = new std::vector<std::string>;
        ev->patcher = p;
    }
    void TearDown() override
    {
        // The patcher side is taken down first, so the view that was passed to it outlives it.
        ControllerTest::TearDown();
        freeobject(ev);
    }
    kiv_jbox *target() { return static_cast<kiv_jbox *>(box("obj-1")); }
    // Walks the whole list and keeps the last box that is not the target, or null when there is no
    // other. It names the box just made because each test undoes one insertion before making the
    // next.
    void *newest()
    {
        void *last = nullptr;
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            if (b != target())
                last = b;
        return last;
    }
};

TEST_F(ControlBoxTest, ABoxForEachNameConnectedAboveInOneStep)
{
    // A null text is not compared. For edits, "" demands that the view is asked for nothing, while
    // null checks only that the first request is "begineditbox box".
    struct Row {
        const char *name, *kivclass, *text, *edits;
    };
    // The caret goes to the end of the text and the region is a start and a length. "pair $1 $2"
    // has 10 characters with "$1 $2" at 5, length 5. "many" has seven argument types but gets only
    // five placeholders, so 5 + 14 = 19. "anything" leaves its name out and keeps the space before
    // "$1". For "level" the 8 equals the length of "level 42", the value set in thing_new.
    const Row rows[] = {
        {"bang", "button", nullptr, ""},
        {"int", "number", nullptr, ""},
        {"float", "flonum", nullptr, ""},
        {"level", "attrui", nullptr, "begineditbox box|seteditboxcaretposition 8|seteditboxhighlightedregion 8 0"},
        {"patching_rect", "attrui", nullptr, nullptr}, // a box attribute: "sendbox patching_rect ..."
        {"pair", "message", "pair $1 $2",
         "begineditbox box|seteditboxcaretposition 10|seteditboxhighlightedregion 5 5"},
        {"many", "message", "many $1 $2 $3 $4 $5",
         "begineditbox box|seteditboxcaretposition 19|seteditboxhighlightedregion 5 14"},
        {"plain", "message", "plain", ""},
        {"anything", "message", " $1", "begineditbox box|seteditboxcaretposition 3|seteditboxhighlightedregion 1 2"},
        {"zork", "message", "zork $1", "begineditbox box|seteditboxcaretposition 7|seteditboxhighlightedregion 5 2"},
        {"say\"hi \\ there", "message", "say\"hi \\ there $1",
         "begineditbox box|seteditboxcaretposition 17|seteditboxhighlightedregion 15 2"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The saved text and the number of undo entries are taken before the insertion. One undo
        // must bring back exactly this text, which proves that box and cord form a single step and
        // also clears the patcher for the next row.
        const std::string before = dtest::saved(p);
        const kiv_int32 steps = entries();
        ev->log->clear();
        jbox_insertcontrolbox(target(), ev, 0, S(r.name));
        void *made = newest();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(object_classname(made), S(r.kivclass));
        kiv_rect rr{};
        object_attr_get_rect(made, S("patching_rect"), &rr);
        EXPECT_EQ(rr.x, 100);
        EXPECT_EQ(rr.y, 170);
        if (r.text) {
            EXPECT_EQ(object_attr_getsym(made, S("text")), S(r.text));
        }
        if (std::string(r.kivclass) == "attrui") {
            EXPECT_EQ(object_attr_getsym(made, S("attr")), S(r.name));
        }
        // A cord is written as source id and outlet, ">", then target id and inlet, so this asks
        // for outlet 0 of the new box into inlet 0 of the target.
        const std::string cord = std::string(jbox_get_id(made)->name) + ":0>obj-1:0";
        EXPECT_EQ(dtest::cords_in_order(p), std::vector<std::string>{cord});
        std::string edits;
        for (const std::string &l : *ev->log)
            edits += (edits.empty() ? "" : "|") + l;
        if (r.edits) {
            EXPECT_EQ(edits, r.edits);
        } else {
            EXPECT_EQ(ev->log->front(), "begineditbox box");
        }
        EXPECT_EQ(entries(), steps + 1);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(dtest::saved(p), before);
    }
}

TEST_F(ControlBoxTest, ALongNameIsCutOnACharacterBoundary)
{
    // 600 characters of two bytes make 1200 bytes. The expected 1022 bytes hold 511 whole
    // characters, while one byte more would split the 512th. The closing quote and the placeholder
    // lie beyond the cut and do not appear.
    std::string name;
    for (int i = 0; i < 600; i++)
        name += "\xc3\xa9"; // two bytes each
    name += "\"";
    jbox_insertcontrolbox(target(), ev, 0, S(name.c_str()));
    void *made = newest();
    ASSERT_NE(made, nullptr);
    const std::string text = object_attr_getsym(made, S("text"))->name;
    EXPECT_EQ(text.size(), 1022u);
    EXPECT_EQ(text, name.substr(0, 1022));
}

TEST_F(ControlBoxTest, PresentationPlacesByThePresentationRectangle)
{
    kiv_rect pr{300, 50, 40, 20};
    // Both the box and the view are set to presentation. The new y is then 50 - 30 = 20, taken
    // from this rectangle, although it is read back from the new box's patching_rect.
    object_attr_setlong(target(), S("presentation"), 1);
    object_attr_set_rect(target(), S("presentation_rect"), &pr);
    ev->presentation = 1;
    jbox_insertcontrolbox(target(), ev, 0, S("bang"));
    void *made = newest();
    ASSERT_NE(made, nullptr);
    kiv_rect rr{};
    object_attr_get_rect(made, S("patching_rect"), &rr);
    EXPECT_EQ(rr.x, 300);
    EXPECT_EQ(rr.y, 20);
    // no view: placed by the patching rectangle, nothing edited
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    // Without a view the target's own presentation setting does not count: y is 200 - 30 = 170
    // again.
    jbox_insertcontrolbox(target(), nullptr, 0, S("pair"));
    ASSERT_NE(newest(), nullptr);
    EXPECT_EQ(object_attr_getsym(newest(), S("text")), S("pair $1 $2"));
    object_attr_get_rect(newest(), S("patching_rect"), &rr);
    EXPECT_EQ(rr.x, 100);
    EXPECT_EQ(rr.y, 170);
}

} // namespace
