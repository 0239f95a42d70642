// The drag state and drops on a box: items and roles, the content key, the
// token that names the state, placement of the boxes a drop makes, the
// choice among actions (through the popup-answer seam), the offers of the
// box base and their handlers, each one undo step, and actions that free the
// box they were sent to.
#include "../patcher/controller_test_util.h"

#include "boxes/box_seams.h"
#include "boxes/jdrag.h"
#include "graphics/graphics_testing.h"
#include "kiv_test_console.h"
#include "ui/drop/drop_choice.h"

#include <kiv/kiv_jbox.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_path.h>

#include <algorithm>
#include <cstdio>

using ctest::S;

namespace {

// ---- a target box: colour attributes, "gain", "bang", and messages that free it ----

struct Target {
    // The box comes first, since the tests pass the same pointer around both as a kiv_jbox and as
    // a Target.
    kiv_jbox box;
    double bgcolor[4], bordercolor[4], accent[4];
    kiv_atom_long gain;
    kiv_symbol *droprole_locked;
};

// Kept outside the boxes because some handlers free the box they were sent to, and the tests read
// the log after that. SetUp empties it.
std::vector<std::string> &target_log()
{
    static std::vector<std::string> log;
    return log;
}

// Declared early because target_new allocates from this class while the class definition names
// target_new as its constructor.
kiv_class *target_class();

void *target_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // A box can only be made from a dictionary as its first argument; anything else gives null
    // before memory is allocated.
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<Target *>(object_alloc(target_class()));
    jbox_new(&x->box, KIV_JBOX_DRAWFIRSTIN, ac, av);
    x->box.b_object = x;
    // Set before the dictionary is processed, so a value saved with the box could still replace
    // this default. jbox_ready comes last, when the attributes have their values.
    x->droprole_locked = S("locked_role");
    outlet_new(x, nullptr);
    attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

void target_free(Target *x)
{
    jbox_free(&x->box);
}

void *target_bang(Target *)
{
    target_log().push_back("bang");
    return nullptr;
}

// Typed: frees the box it was sent to.
void *target_zap(Target *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    target_log().push_back(std::string("zap ") + (ac > 0 ? atom_getsym(av)->name : ""));
    (void)s;
    // x is gone after this line, so the log entry is written first and nothing below may touch the
    // box.
    freeobject(x);
    return nullptr;
}

// A drop handler that frees the box it was sent to.
void *target_dragzap(Target *x, kiv_jdrag *, void *counter, void *, void *)
{
    // The index of the dropped item arrives as an integer in a pointer argument, so the first item
    // is logged as "dragzap 0".
    target_log().push_back("dragzap " + std::to_string(reinterpret_cast<kiv_ptr_int>(counter)));
    freeobject(x);
    return nullptr;
}

void *target_note(Target *, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    target_log().push_back(std::string("note ") + (ac > 0 ? atom_getsym(av)->name : ""));
    return nullptr;
}

void *target_acceptslocked(Target *, kiv_jdrag *, void *)
{
    target_log().push_back("acceptsdrag_locked");
    // 7 differs from the 0 and 1 that the other tests get from "acceptsdrag", so finding it in
    // accepts() shows that the object's own answer came through unchanged.
    return reinterpret_cast<void *>(7);
}

kiv_class *target_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("dragtest_target", kmeth(target_new), kmeth(target_free), sizeof(Target), nullptr,
                                 KIV_A_GIMME, 0);
        // Goes with target_new, which refuses to build a box without a dictionary.
        k->c_flags |= KIV_CLASS_DICTIONARY;
        jbox_initclass(k, 0);
        kiv_symbol *f64 = S("float64");
        // Registers four doubles as one attribute with the style "rgba", by which the colour
        // offers find it. The three uses cover the cases: bgcolor has a label that the menu shows,
        // accentcolor has none and appears under its own name, and bordercolor is invisible and
        // must not be offered.
        auto colour = [&](const char *name, size_t off, const char *label, bool invisible) {
            class_addattr(k, attr_offset_array_new(name, f64, 4, 0, nullptr, nullptr, 0, kiv_uint32(off)));
            class_attr_addattr_parse(k, name, "style", S("symbol"), 0, "rgba");
            if (label)
                class_attr_addattr_format(k, name, "label", S("symbol"), 0, "s", S(label));
            if (invisible)
                class_attr_addattr_parse(k, name, "invisible", S("long"), 0, "1");
        };
        colour("bgcolor", offsetof(Target, bgcolor), "Background Color", false);
        colour("accentcolor", offsetof(Target, accent), nullptr, false);
        colour("bordercolor", offsetof(Target, bordercolor), "Border Color", true);
        class_addattr(k, attr_offset_new("gain", S("atom_long"), 0, nullptr, nullptr, offsetof(Target, gain)));
        class_addattr(k, attr_offset_new("droprole_locked", S("symbol"), 0, nullptr, nullptr,
                                         offsetof(Target, droprole_locked)));
        class_addmethod(k, kmeth(target_bang), "bang", 0);
        class_addmethod(k, kmeth(target_zap), "zap", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(target_note), "note", KIV_A_GIMME, 0);
        // KIV_A_CANT is used for the two handlers that take C pointers, such as the drag, instead
        // of a list of atoms.
        class_addmethod(k, kmeth(target_dragzap), "drag_zap", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(target_acceptslocked), "acceptsdrag_locked", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// ---- a view of the patcher: locked, presentation, its patcher, a selection ----

struct DView {
    kiv_object ob;
    void *obex;
    kiv_atom_long locked, presentation;
    void *patcher;
    // A pointer, since object_alloc runs no constructor; the fixture makes the vector and
    // dview_free deletes it. It stands for the view's selection, which a drop changes through
    // "selectedboxes".
    std::vector<kiv_atom> *boxes;
};

kiv_err dview_boxes_get(DView *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return ctest::list_get(v->boxes, ac, av);
}

kiv_err dview_boxes_set(DView *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    // A null list counts as empty whatever ac says, so the selection is then cleared.
    v->boxes->assign(av, av + (av ? ac : 0));
    return 0;
}

void dview_free(DView *v)
{
    delete v->boxes;
}

kiv_class *dview_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("dragtest_view", nullptr, kmeth(dview_free), sizeof(DView), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(DView, obex)));
        class_addattr(k, attr_offset_new("locked", S("atom_long"), 0, nullptr, nullptr, offsetof(DView, locked)));
        class_addattr(k, attr_offset_new("presentation", S("atom_long"), 0, nullptr, nullptr,
                                         offsetof(DView, presentation)));
        class_addattr(k, attr_offset_new("patcher", S("object"), 0, nullptr, nullptr, offsetof(DView, patcher)));
        class_addattr(k, attribute_new("selectedboxes", S("atom"), 0, kmeth(dview_boxes_get), kmeth(dview_boxes_set)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// ---- the choice: Alt as the test says, the toolkit's menu through the answer seam ----

struct Choice final : kiv::boxes::DropChoice {
    // Stands in for the Alt key, so each test decides whether a drop sees it held.
    bool alt = false;
    std::vector<std::string> log;
    bool alt_held() override { return alt; }
    void raise_first_window() override { log.push_back("raise"); }
    int choose(const std::vector<kiv::boxes::DropChoiceItem> &items, int x, int y) override
    {
        log.push_back("menu " + std::to_string(items.size()));
        // The request is logged and then goes to the toolkit's own menu, which gets its answer
        // from answer_fn. That way the items pass through the real menu code without anyone
        // clicking.
        return toolkit_drop_choice().choose(items, x, y);
    }
};

struct Answer {
    // The number of the chosen item, counted from 1; 0 means that the menu was dismissed.
    kiv_atom_long id = 0;
    std::vector<std::string> texts;
    std::vector<int> icons;
};

// arg is the fixture's Answer, registered in SetUp. Texts and icons are appended, so a test that
// opens several menus has to clear the lists in between, as ChoiceAmongActions does for texts.
kiv_atom_long answer_fn(const kiv_graphics_test_popup_item *items, int count, const kiv_rect *, void *arg)
{
    auto *a = static_cast<Answer *>(arg);
    for (int i = 0; i < count; i++) {
        a->texts.push_back(items[i].text);
        a->icons.push_back(items[i].icon);
    }
    return a->id;
}

// The background starts white so that a dropped blue shows as a change. The finished text has to
// fit the 256 bytes, since snprintf would cut a longer one and leave broken JSON.
std::string box_json(const char *id, double x, double y, double w = 20)
{
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "{ \"box\" : { \"id\" : \"%s\", \"kivclass\" : \"dragtest_target\", \"patching_rect\" : [ %g, %g, "
                  "%g, 22.0 ], \"bgcolor\" : [ 1.0, 1.0, 1.0, 1.0 ] } }",
                  id, x, y, w);
    return buf;
}

struct DragTest : ctest::ControllerTest {
    DView *dv = nullptr;
    Choice choice;
    Answer answer;
    kiv_jdrag *drag = nullptr;

    void SetUp() override
    {
        kivtest::ensure_kernel();
        target_class();
        load({box_json("obj-1", 100, 200)});
        dv = static_cast<DView *>(object_alloc(dview_class()));
        dv->boxes = new std::vector<kiv_atom>;
        dv->patcher = p;
        kiv::boxes::set_drop_choice(&choice);
        kiv_graphics_test_popup_answer(answer_fn, &answer);
        // Later resets hand back this same drag, so the pointer stays good throughout a test. A
        // reset keeps the drop location, so the fields a former test may have left behind are set
        // by hand below.
        drag = jdrag_reset();
        drag->selectDropped = 0;
        drag->boxLocation = nullptr;
        drag->locationX = drag->locationY = 0;
        target_log().clear();
    }
    void TearDown() override
    {
        // The answer function and the choice point into this fixture and must be taken out before
        // it is destroyed. The drag is reset while the patcher still exists, because its actions
        // refer to boxes in it.
        kiv_graphics_test_popup_answer(nullptr, nullptr);
        kiv::boxes::set_drop_choice(&toolkit_drop_choice());
        jdrag_reset();
        ControllerTest::TearDown();
        if (dv)
            freeobject(dv);
    }
    kiv_jbox *target() { return static_cast<kiv_jbox *>(box("obj-1")); }
    void add_file(const char *name, const char *role = "file")
    {
        jdrag_additem(drag, jdrag_newfiledrag(S(name), S(role), nullptr), 0);
    }
    // Sending "acceptsdrag" does two things: it fills drag->actions with the offers and returns
    // the answer as an integer in a pointer. selectors() and drop() work on the offers left by it.
    kiv_atom_long accepts() { return kiv_atom_long(reinterpret_cast<kiv_ptr_int>(object_method(target(), S("acceptsdrag"), drag, dv))); }
    std::vector<std::string> selectors()
    {
        std::vector<std::string> v;
        for (kiv_int32 i = 0; i < linklist_getsize(drag->actions); i++)
            v.push_back(static_cast<kiv_dropaction *>(linklist_getindex(drag->actions, i))->selector->name);
        return v;
    }
    // 10 and 20 are the drop position, which ends up in the drag's locationX and locationY.
    void drop() { object_method(target(), S("dragdrop"), drag, dv, nullptr, reinterpret_cast<void *>(10), reinterpret_cast<void *>(20)); }
    std::vector<kiv_jbox *> boxes_of(const char *cls)
    {
        std::vector<kiv_jbox *> v;
        for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
            if (object_classname_compare(b, S(cls)))
                v.push_back(static_cast<kiv_jbox *>(b));
        return v;
    }
};

// ---- the model ----

TEST_F(DragTest, ItemsRolesKeyAndReset)
{
    struct Row {
        const char *text, *role, *name;
    };
    // Only the "object:" prefix gives the role "object" and a name. A web address and a bare word
    // both become "url" with an empty name.
    for (const Row &r : {Row{"object:metro", "object", "metro"}, Row{"http://example.org/x", "url", ""},
                         Row{"metro", "url", ""}}) {
        SCOPED_TRACE(r.text);
        kiv_jdrag *d = jdrag_fromstring(jdrag_fortext(r.text));
        ASSERT_EQ(d, drag);
        ASSERT_EQ(jdrag_itemcount(d), 1);
        void *item = jdrag_getobject(d, 0);
        EXPECT_TRUE(object_classname_compare(item, S("urldrag")));
        EXPECT_EQ(object_attr_getsym(item, S("dragrole")), S(r.role));
        EXPECT_STREQ(jdrag_getitemstring(d, 0, 0, 0), r.name);
    }
    // roles of a "file" and a "folder" item; no items
    jdrag_reset();
    EXPECT_EQ(jdrag_matchdragrole(drag, S("file"), 0), 0);
    EXPECT_EQ(jdrag_matchdragrole(drag, S("file"), 1), 0);
    add_file("a.txt");
    add_file("b", "folder");
    // With one file and one folder, asking for "file" gives 0 when the last argument is 0 and 1
    // when it is 1. "color" fits neither item and stays 0 even with 1.
    EXPECT_EQ(jdrag_matchdragrole(drag, S("file"), 0), 0);
    EXPECT_EQ(jdrag_matchdragrole(drag, S("file"), 1), 1);
    EXPECT_EQ(jdrag_matchdragrole(drag, S("color"), 1), 0);
    // the content key: RFC 1321's vectors, 32 lower-case hex digits
    EXPECT_EQ(jdrag_md5hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(jdrag_md5hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    kiv_symbol *key = nullptr;
    // Starts at a value that is neither 0 nor 1, so a flag that was never written would show.
    unsigned char changed = 9;
    jdrag_forfiles({"a", "bc"}, &key, &changed);
    EXPECT_EQ(key, S("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(changed, 1);
    add_file("abc");
    // The key is made from the names joined together: "a" + "bc" and "ab" + "c" both give "abc",
    // so the key is the same, changed is 0 and the item added in between stays.
    jdrag_forfiles({"ab", "c"}, &key, &changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(jdrag_itemcount(drag), 1);
    const std::string hex = key->name;
    EXPECT_EQ(hex.size(), 32u);
    EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos);
    // a reset clears the key and forcemenu, keeps the positions
    drag->forcemenu = 1;
    object_method(drag, S("setglobalcoords"), reinterpret_cast<void *>(300), reinterpret_cast<void *>(400));
    drag->locationX = 5;
    drag->locationY = 6;
    jdrag_reset();
    EXPECT_EQ(drag->contentKey, nullptr);
    EXPECT_EQ(drag->forcemenu, 0);
    EXPECT_EQ(jdrag_itemcount(drag), 0);
    EXPECT_EQ(drag->globalX, 300);
    EXPECT_EQ(drag->globalY, 400);
    double x = 0, y = 0;
    jdrag_getlocation(drag, nullptr, &x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

TEST_F(DragTest, TokenNamesOnlyTheCurrentState)
{
    const std::string old = jdrag_describe(drag);
    EXPECT_EQ(jdrag_fromstring(old.c_str()), drag);
    // the reuse paths keep it
    jdrag_urldragitem("object:metro");
    const std::string now = jdrag_describe(drag);
    EXPECT_NE(now, old);
    EXPECT_EQ(jdrag_urldragitem("object:metro"), now);
    EXPECT_EQ(jdrag_fromstring(now.c_str()), drag);
    char printed[64];
    // The printed address is the drag's own, and it must still be refused: only the current token
    // leads back to the drag. The old token is refused too, since the state has moved on.
    std::snprintf(printed, sizeof printed, "%p", static_cast<void *>(drag));
    for (const char *text : std::vector<const char *>{old.c_str(), printed, "0x1", "garbage", "", "jdrag:"})
        EXPECT_EQ(jdrag_fromstring(text), nullptr) << text;
    EXPECT_EQ(jdrag_fromstring(nullptr), nullptr);
}

TEST_F(DragTest, FileNamesAsAtomsAndResolvedOnTheSearchPath)
{
    kiv_atom_long ac = -1;
    kiv_atom *av = nullptr;
    jdrag_filestoatoms({}, &ac, &av);
    EXPECT_EQ(ac, -1); // nothing written
    EXPECT_EQ(av, nullptr);
    // The first name spells é as e and a combining accent and must come back as the single
    // character. The second has 3005 bytes and is cut to 2047.
    const std::string decomposed = "/tmp/cafe\xcc\x81.txt", longname = "/tmp/" + std::string(3000, 'n');
    jdrag_filestoatoms({"/tmp/plain.txt", decomposed, longname}, &ac, &av);
    ASSERT_EQ(ac, 3);
    EXPECT_STREQ(atom_getsym(av)->name, "/tmp/plain.txt");
    EXPECT_STREQ(atom_getsym(av + 1)->name, "/tmp/caf\xc3\xa9.txt"); // composed
    EXPECT_EQ(std::string(atom_getsym(av + 2)->name).size(), 2047u);
    sysmem_freeptr(av);
    // a file the search path finds in its own folder is carried by its bare name
    dtest::Folder folder;
    const std::string full = folder.write("dragtest_found.txt", "x");
    ASSERT_EQ(path_addpath(folder.id, 0, 0), 0);
    // This item and the later one are never added to the drag, so the test frees them itself.
    void *found = jdrag_newfiledrag(S(full.c_str()), S("file"), nullptr);
    jdrag_resolvefilename(found);
    // A null drag gives the empty symbol and not a null pointer, so the name can be read without a
    // check.
    EXPECT_STREQ(jdrag_getitembasename(nullptr, 0)->name, "");
    kiv_symbol *name = nullptr;
    object_method(found, S("getname"), &name);
    EXPECT_EQ(name, S("dragtest_found.txt"));
    // one the search path does not find keeps its full name
    const std::string other = folder.write("dragtest_elsewhere.txt", "x");
    // The file still exists, but its folder has left the search path, so the bare name would no
    // longer lead to it and the full one has to stay.
    path_removefromsearchpath(nullptr, folder.id, 0);
    void *missing = jdrag_newfiledrag(S(other.c_str()), S("file"), nullptr);
    jdrag_resolvefilename(missing);
    object_method(missing, S("getname"), &name);
    EXPECT_EQ(name, S(other.c_str()));
    freeobject(found);
    freeobject(missing);
    // quoting of item names
    jdrag_reset();
    add_file("two words");
    add_file("one");
    // The third argument adds quotes only where the name needs them, so "one" stays bare. The
    // fourth wraps the result in another pair and escapes the quotes already inside. An index past
    // the last item gives an empty string.
    EXPECT_STREQ(jdrag_getitemstring(drag, 0, 0, 0), "two words");
    EXPECT_STREQ(jdrag_getitemstring(drag, 0, 1, 0), "\"two words\"");
    EXPECT_STREQ(jdrag_getitemstring(drag, 0, 1, 1), "\"\\\"two words\\\"\"");
    EXPECT_STREQ(jdrag_getitemstring(drag, 1, 1, 0), "one");
    EXPECT_STREQ(jdrag_getitemstring(drag, 1, 1, 1), "\"one\"");
    EXPECT_STREQ(jdrag_getitemstring(drag, 5, 1, 1), "");
    EXPECT_EQ(jdrag_getitembasename(drag, 0), S("two words"));
}

// ---- placement ----

TEST_F(DragTest, PlacementBesideABoxOrAtTheDrop)
{
    struct Row {
        bool location, select;
        kiv_atom_long index;
        double x, y;
    };
    // With a box location the start is the target's x and 40 above its y, 200 - 40 = 160; without
    // one it is the drop point 30, 40. Each index adds 25 to both: index 2 gives 150, 210 beside
    // the box and 80, 90 at the drop.
    const Row rows[] = {{true, false, 0, 100, 160},  {true, false, 2, 150, 210}, {true, true, 1, 125, 185},
                        {false, false, 0, 30, 40},   {false, false, 2, 80, 90},  {false, true, 1, 55, 65}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.location) + " " + std::to_string(r.select) + " " + std::to_string(r.index));
        // Everything that decides the place is set again for each row, and the selection is
        // emptied so that its size counts only the box made in this row.
        drag->locationX = 30;
        drag->locationY = 40;
        drag->selectDropped = r.select;
        dv->boxes->clear();
        if (r.location)
            jdrag_setboxlocation(drag, target());
        kiv_atom a;
        atom_setsym(&a, S("x"));
        void *made = jdrag_createmessage(drag, dv, S("set"), 1, &a, r.index);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(drag->boxLocation, nullptr); // used once
        kiv_rect rr{};
        object_attr_get_rect(made, S("patching_rect"), &rr);
        EXPECT_EQ(rr.x, r.x);
        EXPECT_EQ(rr.y, r.y);
        EXPECT_EQ(object_attr_getsym(made, S("text")), S("set x"));
        // 2064 selects what the drop made
        EXPECT_EQ(dv->boxes->size(), r.select ? 1u : 0u);
    }
    // a box location whose box is gone counts as unset
    load({box_json("obj-1", 100, 200), box_json("obj-2", 300, 300)});
    // load has put another patcher into p, so the view must be pointed at it before anything is
    // created through it.
    dv->patcher = p;
    drag->selectDropped = 0;
    jdrag_setboxlocation(drag, box("obj-2"));
    // The drag still holds this box as its location. Creating the message has to notice that the
    // box is gone, fall back to the drop point 30, 40 left by the rows above, and forget the
    // location.
    object_free(box("obj-2"));
    void *made = jdrag_createmessage(drag, dv, S("a"), 0, nullptr, 0);
    ASSERT_NE(made, nullptr);
    kiv_rect rr{};
    object_attr_get_rect(made, S("patching_rect"), &rr);
    EXPECT_EQ(rr.x, 30);
    EXPECT_EQ(rr.y, 40);
    EXPECT_EQ(drag->boxLocation, nullptr);
}

// ---- the choice ----

TEST_F(DragTest, ChoiceAmongActions)
{
    struct Row {
        int actions;
        bool alt, forcemenu;
        kiv_atom_long answer;
        const char *seen;  // what the choice was asked
        const char *heard; // what the box heard
    };
    // An answer of 2 picks the second action, so the box hears "note bang". Where no menu is
    // opened the answer is not used and the first action runs.
    const Row rows[] = {
        {1, true, false, 0, "raise", "bang"},            // one action: no menu, even with Alt
        {3, false, true, 0, "menu 3", ""},               // forcemenu, dismissed: nothing runs
        {3, false, false, 0, "", "bang"},                // no Alt, no forcemenu: the first
        {2, true, false, 2, "raise menu 2", "note bang"}, // Alt: the window first, then the menu
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.seen);
        jdrag_reset();
        add_file("bang");
        // Only the second action carries a message name, "note", and sends it with the item's name
        // as argument. The others have none, so the item's name "bang" is itself the message sent.
        for (int i = 0; i < r.actions; i++)
            jdrag_add(drag, target(), S("drag_jbox_message"), i == 1 ? "note %s" : "one %s",
                      i == 1 ? S("note") : nullptr);
        drag->forcemenu = r.forcemenu;
        choice.alt = r.alt;
        choice.log.clear();
        answer.id = r.answer;
        answer.texts.clear();
        target_log().clear();
        drop();
        std::string seen, heard;
        for (const std::string &s : choice.log)
            seen += (seen.empty() ? "" : " ") + s;
        for (const std::string &s : target_log())
            heard += (heard.empty() ? "" : " ") + s;
        EXPECT_EQ(seen, r.seen);
        EXPECT_EQ(heard, r.heard);
        // The hover marks must be gone after each drop, also when the menu was dismissed and
        // nothing ran.
        EXPECT_EQ(target()->b_drophover, 0);
        EXPECT_EQ(target()->b_dropview, nullptr);
        if (std::string(r.seen).find("menu") != std::string::npos) {
            ASSERT_EQ(answer.texts.size(), size_t(r.actions));
            EXPECT_EQ(answer.texts[0], "one bang"); // "%s" is the first item's name
            EXPECT_EQ(answer.texts[1], "note bang");
        }
    }
    EXPECT_EQ(drag->locationX, 10);
    EXPECT_EQ(drag->locationY, 20);
}

// ---- offers of the box base ----

TEST_F(DragTest, NamesOfferAttributeOrMessageConnections)
{
    struct Row {
        const char *name, *role;
        kiv_atom_long accepted;
        const char *selector;
    };
    // "patching_rect" arrives with the role "message" but is an attribute of the box, so it gets
    // the attribute handler. "zork" is neither, so nothing is offered and the answer is 0.
    for (const Row &r : {Row{"gain", "attribute", 1, "drag_attr_connectmessage"},
                         Row{"patching_rect", "message", 1, "drag_attr_connectmessage"},
                         Row{"bang", "message", 1, "drag_connectmessage"}, Row{"zork", "message", 0, ""}}) {
        SCOPED_TRACE(r.name);
        jdrag_reset();
        add_file(r.name, r.role);
        EXPECT_EQ(accepts(), r.accepted);
        const std::vector<std::string> s = selectors();
        EXPECT_EQ(s.empty() ? std::string() : s[0], r.selector);
        EXPECT_LE(s.size(), 1u);
    }
    // the handlers: the patcher's box for the name, connected to inlet 0, one undo step each
    struct Made {
        const char *name, *role, *kivclass;
    };
    for (const Made &m : {Made{"gain", "attribute", "attrui"}, Made{"bang", "message", "button"},
                          Made{"int", "message", "number"}, Made{"set", "message", "message"}}) {
        SCOPED_TRACE(m.name);
        load({box_json("obj-1", 100, 200)});
        dv->patcher = p;
        // The target class lacks these two messages, and a name that the box does not understand
        // gets no offer, so they are added just before they are needed.
        if (std::string(m.name) == "int" || std::string(m.name) == "set")
            class_addmethod(target_class(), kmeth(target_bang), m.name, 0);
        const std::string before = dtest::saved(p);
        jdrag_reset();
        add_file(m.name, m.role);
        ASSERT_EQ(accepts(), 1);
        const kiv_int32 steps = entries();
        drop();
        std::vector<kiv_jbox *> made = boxes_of(m.kivclass);
        ASSERT_EQ(made.size(), 1u);
        // 40 above the target's y of 200, the same offset as in the placement test.
        EXPECT_EQ(made[0]->b_patching_rect.y, 160); // beside the box
        if (std::string(m.kivclass) == "attrui") {
            EXPECT_EQ(object_attr_getsym(made[0], S("attr")), S("gain"));
        }
        if (std::string(m.kivclass) == "message") {
            EXPECT_EQ(object_attr_getsym(made[0], S("text")), S("set"));
        }
        ASSERT_EQ(dtest::cords_in_order(p).size(), 1u);
        EXPECT_NE(dtest::cords_in_order(p)[0].find(">obj-1:0"), std::string::npos);
        EXPECT_EQ(entries(), steps + 1);
        // Box and cord must go together in this single undo, leaving the saved text as it was
        // before the drop.
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(dtest::saved(p), before);
    }
}

TEST_F(DragTest, ColourLabelledIsFirstUnlabelledForcesTheMenu)
{
    const std::string before = dtest::saved(p);
    // The checks below expect red 0 and blue 1, so the first pair of digits is not red.
    jdrag_fortext("color: ff0000ff"); // opaque blue
    void *item = jdrag_getobject(drag, 0);
    double rgba[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(item, S("color"), 4, rgba), 4);
    EXPECT_EQ(rgba[2], 1.0);
    EXPECT_EQ(rgba[0], 0.0);
    // labelled "bgcolor": offered first, no forced menu; a plain drop sets it
    jdrag_colordragitem(S("bgcolor"), 0, 0, 1, 1);
    EXPECT_EQ(jdrag_itemcount(drag), 1); // same colour: the item stays, the label changes
    EXPECT_EQ(object_attr_getsym(jdrag_getobject(drag, 0), S("label")), S("bgcolor"));
    EXPECT_EQ(accepts(), 1);
    // Two offers for three colour attributes, because bordercolor is invisible. The label puts
    // bgcolor first, and with forcemenu at 0 the drop takes that one without asking.
    EXPECT_EQ(selectors(), (std::vector<std::string>{"drag_applycolor", "drag_applycolor"}));
    EXPECT_EQ(drag->forcemenu, 0);
    EXPECT_STREQ(static_cast<kiv_dropaction *>(linklist_getindex(drag->actions, 0))->description,
                 "Set Background Color");
    const kiv_int32 steps = entries();
    drop();
    double bg[4] = {};
    object_attr_getdouble_array(target(), S("bgcolor"), 4, bg);
    EXPECT_EQ(bg[0], 0.0);
    EXPECT_EQ(bg[2], 1.0);
    EXPECT_EQ(entries(), steps + 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(dtest::saved(p), before);
    // unlabelled: the menu lists every visible colour attribute; dismissed, nothing set
    jdrag_resetactions(drag);
    jdrag_colordragitem(S(""), 0, 1, 0, 1);
    EXPECT_EQ(accepts(), 1);
    EXPECT_EQ(drag->forcemenu, 1);
    answer.id = 0;
    drop();
    // Sorting makes the comparison independent of the order in which the class lists its
    // attributes. The capital B sorts before the small a.
    std::sort(answer.texts.begin(), answer.texts.end()); // the attributes' own order
    EXPECT_EQ(answer.texts, (std::vector<std::string>{"Set Background Color", "Set accentcolor"}));
    EXPECT_EQ(answer.icons, (std::vector<int>{1, 1}));
    EXPECT_EQ(dtest::saved(p), before);
}

TEST_F(DragTest, TwoFilesMakeTwoConnectedMessageBoxesInOneStep)
{
    load({box_json("obj-1", 100, 200, 20)});
    dv->patcher = p;
    const std::string before = dtest::saved(p);
    jdrag_reset();
    add_file("a.txt");
    add_file("b.txt");
    // One call adds two actions: sending the message to the box, and connecting a message box that
    // contains it. The answer 2 below picks the second, and forcemenu makes sure that the menu is
    // asked at all.
    jdrag_box_add(drag, target(), S("read"));
    ASSERT_EQ(selectors(), (std::vector<std::string>{"drag_jbox_message", "drag_jbox_connect"}));
    drag->forcemenu = 1;
    answer.id = 2;
    const kiv_int32 steps = entries();
    drop();
    // The description names only the first item, although the action makes a box for each of the
    // two.
    EXPECT_EQ(answer.texts[1], "Connect a message box containing read a.txt to this object");
    std::vector<kiv_jbox *> made = boxes_of("message");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->b_patching_rect.x, 100);
    EXPECT_EQ(made[0]->b_patching_rect.y, 160);
    // The second box has index 1 and so lies 25 further right and down, which keeps it from
    // covering the first.
    EXPECT_EQ(made[1]->b_patching_rect.x - made[0]->b_patching_rect.x, 25);
    EXPECT_EQ(made[1]->b_patching_rect.y - made[0]->b_patching_rect.y, 25);
    EXPECT_EQ(object_attr_getsym(made[1], S("text")), S("read b.txt"));
    EXPECT_EQ(dtest::cords_in_order(p).size(), 2u);
    for (const std::string &cord : dtest::cords_in_order(p))
        EXPECT_NE(cord.find(">obj-1:0"), std::string::npos) << cord;
    // Two boxes and two cords still count as one entry, so the single undo below has to remove all
    // four.
    EXPECT_EQ(entries(), steps + 1);
    ASSERT_EQ(jpatchercontroller_undo(c), 0);
    EXPECT_EQ(dtest::saved(p), before);
}

TEST_F(DragTest, LockedAsksOnlyTheObjectAndDroprole)
{
    jdrag_fortext("color: ff0000ff");
    dv->locked = 1;
    // Unlocked, this colour would bring offers for the colour attributes. With the view locked
    // only the object's "acceptsdrag_locked" is asked, its 7 is passed on, and no action is added.
    EXPECT_EQ(accepts(), 7);
    EXPECT_EQ(target_log(), (std::vector<std::string>{"acceptsdrag_locked"}));
    EXPECT_TRUE(selectors().empty());
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // unlocked: "box" first
    ASSERT_EQ(object_attr_getvalueof(target(), S("droprole"), &ac, &av), 0);
    ASSERT_GE(ac, 1);
    EXPECT_EQ(atom_getsym(av), S("box"));
    sysmem_freeptr(av);
    // locked: the object's "droprole_locked" alone
    jpatcher_set_locked(p, 1);
    // av was just released, so both are cleared before the getter is called again.
    ac = 0;
    av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(target(), S("droprole"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getsym(av), S("locked_role"));
    sysmem_freeptr(av);
}

TEST_F(DragTest, AnActionThatFreesTheBoxEndsTheDrop)
{
    kivtest::ConsoleMark console;
    jdrag_reset();
    add_file("a");
    add_file("b");
    // The final 1 asks for one call per item, which would make two for "a" and "b". The first call
    // frees the box, so the handler logs only "dragzap 0" and the second call leaves one line in
    // the console.
    dropaction_new(drag, "zap", S("drag_zap"), target(), nullptr, 1); // per item
    drop();
    EXPECT_EQ(target_log(), (std::vector<std::string>{"dragzap 0"}));
    EXPECT_EQ(box("obj-1"), nullptr);
    EXPECT_EQ(console.count("method drag_zap called on invalid object"), 1);
    // a two-item "drag_jbox_message" whose first message frees the box sends no second
    load({box_json("obj-1", 100, 200)});
    dv->patcher = p;
    target_log().clear();
    // The old action refers to the box that was freed, so it has to go. The items "a" and "b" stay
    // and serve the second half, which therefore logs "zap a".
    jdrag_resetactions(drag);
    jdrag_add(drag, target(), S("drag_jbox_message"), "read", S("zap"));
    drop();
    EXPECT_EQ(target_log(), (std::vector<std::string>{"zap a"}));
    EXPECT_EQ(console.count("method zap called on invalid object"), 1);
}

} // namespace
