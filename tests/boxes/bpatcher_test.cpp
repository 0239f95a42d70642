// The embedded patcher box: loading by name and from its record, the
// arguments it hands on, embedding and extraction, its cords across a
// reload, saving, and the views it asks for.
#include "../patcher/document_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_patcher.h>

#include "boxes/bpatcher.h"
#include "boxes/jdrag.h"
#include "patcher/controller/jpatchercontroller.h"
#include "kiv_test_console.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace dtest;
using kivtest::ConsoleMark;

namespace {

// An inner patcher: inlet -> "+ #1" -> outlet.
std::string adder_json()
{
    // The box "+ #1" makes the box's arguments audible in the output: with args [ 7 ] an int 1
    // leaves as 8, and with no args an int 2 leaves as 2.
    return document_json(
        {"{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"inlet\", \"patching_rect\" : [ 20.0, 20.0, 30.0, 30.0 ] } }",
         box_json("obj-2", "+ #1", 20, 60),
         "{ \"box\" : { \"id\" : \"obj-3\", \"kivclass\" : \"outlet\", \"patching_rect\" : [ 20.0, 120.0, 30.0, 30.0 ] } }"},
        {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-3", 0)});
}

// The extra text is pasted straight after the rectangle, inside the box's braces, so it must be
// empty or begin with a comma, as in ", \"embed\" : 1".
std::string bp_json(const std::string &id, const std::string &extra)
{
    return "{ \"box\" : { \"id\" : \"" + id +
           "\", \"kivclass\" : \"bpatcher\", \"patching_rect\" : [ 10.0, 60.0, 120.0, 90.0 ]" + extra + " } }";
}

// The cast checks nothing, so the id must name a bpatcher box. With another class the fields read
// through the result would be meaningless.
kiv_bpatcher *bp(void *p, const char *id)
{
    return reinterpret_cast<kiv_bpatcher *>(box(p, id));
}

// The views of a patcher: how many, and how many are shown.
std::pair<long, long> views_of(void *patcher)
{
    // A patcher without a view list counts as having no views.
    kiv_linklist *l = jpatcher_viewlist(patcher);
    long n = l ? long(linklist_getsize(l)) : 0, shown = 0;
    for (long i = 0; i < n; i++)
        if (patcherview_get_visible(linklist_getindex(l, i)))
            shown++;
    return {n, shown};
}

// Fixture for boxes that load patchers by bare name: its folder joins the search path and holds
// bptestadder.kivpat before a test body runs. Patchers passed through keep are freed in TearDown,
// so tests do not free them.
struct Bpatcher : DocTest {
    std::vector<void *> made;
    void SetUp() override
    {
        DocTest::SetUp();
        ASSERT_EQ(path_addpath(folder.id, 0, 0), 0);
        folder.write("bptestadder.kivpat", adder_json());
    }
    void TearDown() override
    {
        // A failed load leaves a null in the list, and an object that is no longer valid is
        // skipped rather than freed twice.
        for (void *x : made)
            if (x && !object_isnogood(x))
                freeobject(x);
        // Taken off the path again so that later tests do not find this folder's files by name.
        path_removefromsearchpath(nullptr, folder.id, 0);
        qelem_service();
    }
    // Returns what it was given, so a load can be wrapped in place. Null is accepted, and the test
    // then asserts on it.
    void *keep(void *p)
    {
        made.push_back(p);
        return p;
    }
    void *parent_with(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {})
    {
        return keep(from_text(document_json(boxes, lines)));
    }
};

// An atom that is not a whole number turns into -1, so a slot left untyped or holding a float
// cannot pass for the expected 0.
std::vector<kiv_atom_long> longs(const kiv_atom *av, int n)
{
    std::vector<kiv_atom_long> v;
    for (int i = 0; i < n; i++)
        v.push_back(av[i].type == KIV_A_LONG ? atom_getlong(av + i) : -1);
    return v;
}

} // namespace

// The vector has a fixed shape whatever the box was given: slot 0 is an instance number, slots 1
// to 9 are the first nine arguments, and missing ones are filled with whole-number zeros. The
// stored count is separate and stops at 256, so 300 arguments keep 256 while the vector still
// shows 1 to 9.
TEST_F(Bpatcher, TheArgumentVectorIsTenAtoms)
{
    void *p = parent_with({bp_json("obj-1", "")});
    kiv_bpatcher *x = bp(p, "obj-1");
    ASSERT_NE(x, nullptr);
    struct Row {
        const char *what;
        int given;              // whole numbers 1, 2, ... given to "args"
        bool nothing;           // one atom of no type instead
        kiv_uint32 kept;        // argc afterwards
        std::vector<kiv_atom_long> after_instance; // atoms 1..9
    };
    const std::vector<kiv_atom_long> zeros(9, 0);
    const Row rows[] = {
        {"none", 0, false, 0, zeros},
        {"twelve", 12, false, 12, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"three hundred", 300, false, 256, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"two", 2, false, 2, {1, 2, 0, 0, 0, 0, 0, 0, 0}},
        {"one atom of no type", 0, true, 1, zeros},
    };
    kiv_atom_long last = 0;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        // At least one atom is allocated, because the row with the untyped atom has given 0 but
        // still passes one.
        std::vector<kiv_atom> in(std::max(r.given, 1));
        for (int i = 0; i < r.given; i++)
            atom_setlong(&in[i], i + 1);
        // An untyped atom is counted in argc, yet comes out of the vector as a zero, like an
        // argument that was not given.
        if (r.nothing)
            in[0].type = KIV_A_END;
        const kiv_atom_long n = r.nothing ? 1 : r.given;
        x->ready = 0; // no reload while the table is read
        object_attr_setvalueof(x, S("args"), n, in.data());
        x->ready = 1;
        EXPECT_EQ(x->argc, r.kept);
        kiv_atom out[10];
        bpatcher_argvector(x, out);
        ASSERT_EQ(out[0].type, KIV_A_LONG);
        // Compared with the previous row's number, so each call must give a strictly larger one,
        // starting above 0.
        EXPECT_GT(atom_getlong(out), last); // the running instance number
        last = atom_getlong(out);
        EXPECT_EQ(longs(out + 1, 9), r.after_instance);
    }
}

// Follows one int through the whole chain: src logs 1 and sends it on, the cord enters the
// bpatcher's inlet, "+ 7" makes 8, and the box's outlet passes it to sink.
TEST_F(Bpatcher, ALoadedPatcherTakesTheArgumentsAndItsPinsAreTheBoxs)
{
    void *p = parent_with({box_json("obj-1", "dtest_rec src", 10, 10), bp_json("obj-2", ", \"name\" : \"bptestadder.kivpat\", \"args\" : [ 7 ]"),
                           box_json("obj-3", "dtest_rec sink", 10, 200)},
                          {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-3", 0)});
    kiv_bpatcher *x = bp(p, "obj-2");
    ASSERT_NE(x, nullptr);
    ASSERT_TRUE(x->has_patcher);
    // A loaded box answers with the inner patcher as its object, not with itself. An empty box
    // points at itself instead, as the test of failing names shows.
    EXPECT_EQ(jbox_get_object(&x->box), x->contained);
    EXPECT_EQ(x->loaded_from_file, 1);
    EXPECT_EQ(x->filetype, KIV_TYPE_JSON);
    // Both cords are in the parent's record, so they can be made only if the box already has its
    // inlet and outlet when the lines are read.
    EXPECT_EQ(line_count(p), 2);
    // Cleared so that only what the int below causes is compared.
    rec_log().clear();
    kiv_atom a;
    atom_setlong(&a, 1);
    object_method_typed(jbox_get_object(box(p, "obj-1")), S("int"), 1, &a, nullptr);
    EXPECT_EQ(rec_log(), (std::vector<std::string>{"src:0 int 1", "sink:0 int 8"}));
}

// The record asks for the .txt file, but a .kivpat with the same stem lies in the same folder and
// is loaded in its place. The box's name then changes to the file really used.
TEST_F(Bpatcher, ANewFormatDocumentBesideAnOldOneWins)
{
    folder.write("bptestdup.txt", "max v2;\n#N vpatcher 10 10 100 100;\n#P pop;\n");
    folder.write("bptestdup.kivpat", adder_json());
    void *p = parent_with({bp_json("obj-1", ", \"name\" : \"bptestdup.txt\"")});
    kiv_bpatcher *x = bp(p, "obj-1");
    ASSERT_TRUE(x->has_patcher);
    EXPECT_EQ(x->filetype, KIV_TYPE_JSON);
    EXPECT_STREQ(x->name->name, "bptestdup.kivpat");
}

TEST_F(Bpatcher, NamesThatEmptyTheBoxOrFail)
{
    void *p = parent_with({bp_json("obj-1", ", \"name\" : \"bptestadder.kivpat\"")});
    kiv_bpatcher *x = bp(p, "obj-1");
    ASSERT_TRUE(x->has_patcher);
    {
        ConsoleMark mark;
        object_attr_setsym(x, S("name"), S("bptestmissing.kivpat"));
        EXPECT_TRUE(mark.has("bpatcher: error loading patcher bptestmissing.kivpat"));
        EXPECT_FALSE(x->has_patcher);
        // An empty box becomes its own object and is marked as a placeholder, so code that follows
        // b_object still finds something valid.
        EXPECT_EQ(x->box.b_object, &x->box);
        EXPECT_EQ(x->box.b_placeholder, 1);
        EXPECT_EQ(object_attr_getsym(x, S("name")), S("bptestmissing.kivpat"));
    }
    // Loads a good file again, so that the next step empties a full box rather than one that is
    // already empty.
    object_attr_setsym(x, S("name"), S("bptestadder.kivpat"));
    ASSERT_TRUE(x->has_patcher);
    object_attr_setsym(x, S("name"), S(""));
    EXPECT_EQ(object_attr_getsym(x, S("name")), S("<none>"));
    EXPECT_FALSE(x->has_patcher);
    {
        ConsoleMark mark;
        kiv_dictionary *notpatcher = dictionary_new();
        object_method(x, S("setpatcher"), notpatcher);
        EXPECT_TRUE(mark.has("what was loaded is not a patcher!"));
        EXPECT_FALSE(x->has_patcher);
        // The refused dictionary was not taken over by the box, so the test frees it.
        freeobject(notpatcher);
    }
}

// A full path is enough to load a file from anywhere, and the console then says that its folder is
// not in the search path.
TEST_F(Bpatcher, AFileOutsideTheSearchPathWarnsAndLoads)
{
    kivtest::TempDir away("bpaway");
    const std::string full = away.write("bptestaway.kivpat", adder_json());
    ConsoleMark mark;
    void *p = parent_with({bp_json("obj-1", ", \"name\" : \"" + full + "\"")});
    kiv_bpatcher *x = bp(p, "obj-1");
    EXPECT_TRUE(x->has_patcher);
    EXPECT_TRUE(mark.has("bptestaway.kivpat: patcher is not in the search path"));
    // A second mark is set after the first load, so the warning from that load is not found again
    // here.
    ConsoleMark none;
    object_attr_setsym(x, S("name"), S("bptestadder.kivpat"));
    EXPECT_TRUE(x->has_patcher);
    EXPECT_FALSE(none.has("not in the search path"));
}

// Turning embed on adopts the patcher already loaded, with no reload, and from then on its boxes
// are written into the parent's save. Turning it off goes back to the named file: a new patcher is
// loaded and the parent's save no longer holds the contents.
TEST_F(Bpatcher, EmbeddingKeepsTheContentsAndSavesThemInTheParent)
{
    void *p = parent_with({bp_json("obj-1", ", \"name\" : \"bptestadder.kivpat\"")});
    kiv_bpatcher *x = bp(p, "obj-1");
    void *before = x->contained;
    ASSERT_NE(before, nullptr);
    // (an embedded copy saves its boxes' texts with the arguments put in)
    EXPECT_EQ(saved(p).find("\"+ "), std::string::npos); // a file's contents stay in the file
    object_attr_setchar(x, S("embed"), 1);
    // The same pointer shows that the contents were kept and not loaded anew.
    EXPECT_EQ(x->contained, before);
    EXPECT_EQ(x->loaded_from_file, 0);
    // While the contents are embedded the name does not decide what is shown, so the attribute is
    // disabled.
    EXPECT_EQ(object_attr_getdisabled(x, S("name")), 1);
    EXPECT_NE(saved(p).find("\"+ "), std::string::npos);
    // an embedded copy is changed in place: a new argument waits for a reload
    {
        ConsoleMark mark;
        kiv_atom a;
        atom_setlong(&a, 3);
        // Without embed new arguments would cause a reload, which here would throw away the
        // embedded contents. The box only prints a message and keeps its patcher.
        object_attr_setvalueof(x, S("args"), 1, &a);
        EXPECT_TRUE(mark.has("args will be updated when patcher is reloaded"));
        EXPECT_EQ(x->contained, before);
    }
    object_attr_setchar(x, S("embed"), 0);
    EXPECT_NE(x->contained, nullptr);
    EXPECT_NE(x->contained, before);
    EXPECT_EQ(x->loaded_from_file, 1);
    EXPECT_EQ(saved(p).find("\"+ "), std::string::npos);
}

// Compares the first save with a save made after loading that first save, not with the handwritten
// text, whose layout need not match what the writer produces.
TEST_F(Bpatcher, LoadSaveLoadIsAFixedPointAndAnEmbeddedCopyComesBack)
{
    folder.write("bptestparent.kivpat",
                 document_json({bp_json("obj-1", ", \"name\" : \"bptestadder.kivpat\", \"args\" : [ 4, 5 ]"),
                                bp_json("obj-2", ", \"embed\" : 1, \"patcher\" : " +
                                                     patcher_json({box_json("obj-1", "+ 11", 10, 10)}, {})),
                                box_json("obj-3", "dtest_rec sink", 10, 200)},
                               {line_json("obj-1", 0, "obj-3", 0)}));
    void *p = keep(folder.load("bptestparent.kivpat"));
    ASSERT_NE(p, nullptr);
    // obj-2 has no file name, so its contents can come only from the "patcher" entry in its
    // record.
    EXPECT_TRUE(bp(p, "obj-2")->has_patcher);
    EXPECT_EQ(bp(p, "obj-2")->embed, 1);
    // (each file names itself in "filepath")
    auto unnamed = [](std::string text) {
        const size_t at = text.find("\"filepath\"");
        // Cuts from the key to the end of its line, leaving the newline. The two saves have
        // different file names, so this entry would differ even when all else is equal.
        return at == std::string::npos ? text : text.erase(at, text.find('\n', at) - at);
    };
    const std::string first = unnamed(folder.save(p, "bptestone.kivpat"));
    void *q = keep(folder.load("bptestone.kivpat"));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(unnamed(folder.save(q, "bptesttwo.kivpat")), first);
    EXPECT_NE(first.find("+ 11"), std::string::npos);
    // The cord from the bpatcher's outlet to sink is still there after the second load, so the
    // pins existed again before the cords were made.
    EXPECT_EQ(line_count(q), 1);
}

// The named file holds one embedded bpatcher, and with extract set the box shows that inner
// patcher directly. The outer one stays reachable through extracted_outer.
TEST_F(Bpatcher, ExtractionTakesTheInnerEmbeddedContentsAndSize)
{
    folder.write("bptestouter.kivpat",
                 document_json({"{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"bpatcher\", \"patching_rect\" : [ 5.0, 5.0, 333.0, 222.0 ], "
                                "\"embed\" : 1, \"patcher\" : " +
                                patcher_json({box_json("obj-1", "+ 21", 10, 10)}, {}) + " } }"},
                               {}));
    void *p = parent_with({bp_json("obj-1", ", \"name\" : \"bptestouter.kivpat\", \"extract\" : 1")});
    kiv_bpatcher *x = bp(p, "obj-1");
    ASSERT_TRUE(x->has_patcher);
    EXPECT_NE(x->extracted_outer, nullptr);
    EXPECT_NE(x->contained, x->extracted_outer);
    // Only the size comes from the inner box, 333 by 222. The position stays the parent's own, x
    // 10 and not the inner box's 5.
    EXPECT_DOUBLE_EQ(x->box.b_patching_rect.x, 10.0);
    EXPECT_DOUBLE_EQ(x->box.b_patching_rect.width, 333.0);
    EXPECT_DOUBLE_EQ(x->box.b_patching_rect.height, 222.0);
    kiv_dictionary *d = dictionary_new();
    object_method(x->contained, S("appendtodictionary"), d);
    kiv_handle h = nullptr;
    dictionary_tojson(d, &h);
    // Reads the contents of the contained patcher to prove it is the inner one, since "+ 21"
    // stands only there. A failed conversion gives an empty text, so the check fails instead of
    // reading through null.
    EXPECT_NE(std::string(h && h->data ? h->data : "").find("+ 21"), std::string::npos);
    sysmem_freehandle(h);
    freeobject(d);
}

// The file's only box names the file itself, so loading without a stop would never end. The
// document still opens, and the box inside it stays empty with a message in the console.
TEST_F(Bpatcher, ADocumentThatHoldsItselfThroughABpatcherStops)
{
    folder.write("bptestselfy.kivpat", document_json({bp_json("obj-1", ", \"name\" : \"bptestselfy.kivpat\"")}, {}));
    ConsoleMark mark;
    void *p = keep(folder.load("bptestselfy.kivpat"));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(mark.has("is not loaded inside itself"));
    kiv_bpatcher *x = bp(p, "obj-1");
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(x->has_patcher);
    EXPECT_EQ(x->box.b_placeholder, 1);
}

// A reload replaces the inner patcher and its pins, yet cords in the parent stay wherever a pin
// with the same place exists afterwards. First both pins return, then only the inlet does.
TEST_F(Bpatcher, CordsToPinsThatStillExistSurviveAReload)
{
    void *p = parent_with({box_json("obj-1", "dtest_rec src", 10, 10), bp_json("obj-2", ", \"name\" : \"bptestadder.kivpat\""),
                           box_json("obj-3", "dtest_rec sink", 10, 200)},
                          {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-3", 0)});
    kiv_bpatcher *x = bp(p, "obj-2");
    void *before = x->contained;
    // Asks for the named file to be loaded again; the pointer compared below shows that a new
    // patcher took the old one's place.
    object_method(x, S("pupdate"));
    ASSERT_TRUE(x->has_patcher);
    EXPECT_NE(x->contained, before);
    EXPECT_EQ(cords_in_order(p).size(), 2u);
    rec_log().clear();
    kiv_atom a;
    atom_setlong(&a, 2);
    object_method_typed(jbox_get_object(box(p, "obj-1")), S("int"), 1, &a, nullptr);
    // The box has no args here, so "#1" adds nothing and the int 2 arrives as 2.
    EXPECT_EQ(rec_log(), (std::vector<std::string>{"src:0 int 2", "sink:0 int 2"}));
    // a patcher without an outlet keeps only the cord into the box
    folder.write("bptestsink.kivpat",
                 document_json({"{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"inlet\", \"patching_rect\" : [ 20.0, 20.0, 30.0, 30.0 ] } }"}, {}));
    // The new file has an inlet and no outlet, so the cord from obj-1 stays and the one to obj-3
    // goes.
    object_method(x, S("replace"), S("bptestsink.kivpat"));
    EXPECT_EQ(cords_in_order(p), (std::vector<std::string>{"obj-1:0>obj-2:0"}));
}

// The two requests differ in what they leave behind: getboxview hands back a view that is listed
// but not visible and that the caller frees, while editobject opens a visible one.
TEST_F(Bpatcher, ViewsOfTheContainedPatcherAreMadeThroughThePatcherViewClass)
{
    void *p = parent_with({bp_json("obj-1", ", \"name\" : \"bptestadder.kivpat\"")});
    kiv_bpatcher *x = bp(p, "obj-1");
    void *v = object_method(x, S("getboxview"));
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(object_classname_compare(v, S("patcherview")));
    EXPECT_EQ(patcherview_get_patcher(v), x->contained);
    // Pairs are views listed and views visible, so this means one view that is not shown.
    EXPECT_EQ(views_of(x->contained), std::make_pair(1L, 0L));
    freeobject(v);
    // Freeing the view also takes it out of the patcher's list, so the counts below start from
    // zero.
    EXPECT_EQ(views_of(x->contained), std::make_pair(0L, 0L));
    object_method(x, S("editobject"));
    EXPECT_EQ(views_of(x->contained), std::make_pair(1L, 1L));
    // the context menu: two labels, item 2 opens a view
    kiv_atom_long n = 0;
    kiv_symbol *labels[2] = {nullptr, nullptr};
    // The count works both ways: 0 going in asks for the labels and comes back as their number,
    // while 2 going in carries out the second item.
    object_method(x, S("contextmenu"), &n, labels);
    ASSERT_EQ(n, 2);
    EXPECT_STREQ(labels[0]->name, "Open Original bptestadder.kivpat");
    EXPECT_STREQ(labels[1]->name, "New View of bptestadder.kivpat");
    n = 2;
    object_method(x, S("contextmenu"), &n, labels);
    // The view opened by editobject is still there, so the menu item brings both counts to 2.
    EXPECT_EQ(views_of(x->contained), std::make_pair(2L, 2L));
    // With the contents embedded the labels no longer mention the file, since the box has its own
    // copy.
    object_attr_setchar(x, S("embed"), 1);
    n = 0;
    object_method(x, S("contextmenu"), &n, labels);
    EXPECT_STREQ(labels[0]->name, "New Patcher With Contents of Embedded Patcher");
    EXPECT_STREQ(labels[1]->name, "New View of Embedded Patcher");
    // an empty box shows no view
    object_attr_setsym(x, S("name"), S(""));
    object_attr_setchar(x, S("embed"), 0);
    object_attr_setsym(x, S("name"), S(""));
    EXPECT_EQ(object_method(x, S("getboxview")), nullptr);
}

// An empty box must take clicks as well as a full one, so hittest is asked both before and after
// the load and answers 1 each time.
TEST_F(Bpatcher, ReplaceLoadsByNameAndTheBoxTakesClicks)
{
    void *p = parent_with({bp_json("obj-1", "")});
    kiv_bpatcher *x = bp(p, "obj-1");
    EXPECT_FALSE(x->has_patcher);
    EXPECT_EQ(object_method(x, S("hittest"), nullptr), reinterpret_cast<void *>(1));
    object_method(x, S("replace"), S("bptestadder.kivpat"));
    EXPECT_TRUE(x->has_patcher);
    EXPECT_EQ(object_method(x, S("hittest"), nullptr), reinterpret_cast<void *>(1));
}

// Plays a drop in its two stages: acceptsdrag_unlocked only offers an action and changes nothing,
// and drag_replace, the selector named in that action, sets the name.
TEST_F(Bpatcher, ADraggedPatcherFileSetsTheNameInOneUndoableStep)
{
    void *p = parent_with({bp_json("obj-1", "")});
    kiv_bpatcher *x = bp(p, "obj-1");
    ASSERT_FALSE(x->has_patcher);
    struct Row {
        const char *role;
        void *accepted;
    } rows[] = {{"patcher", reinterpret_cast<void *>(1)}, {"helpfile", reinterpret_cast<void *>(1)}, {"file", nullptr}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.role);
        // Starts each row with an empty drag, so an action offered for the row before is not
        // counted.
        kiv_jdrag *drag = jdrag_reset();
        jdrag_additem(drag, jdrag_newfiledrag(S("bptestadder.kivpat"), S(r.role), nullptr), 0);
        EXPECT_EQ(object_method(x, S("acceptsdrag_unlocked"), drag), r.accepted);
        if (!r.accepted) {
            // A refused role must leave no action behind, or the drop could still be offered.
            EXPECT_EQ(linklist_getsize(drag->actions), 0);
            continue;
        }
        ASSERT_EQ(linklist_getsize(drag->actions), 1);
        auto *action = static_cast<kiv_dropaction *>(linklist_getindex(drag->actions, 0));
        EXPECT_EQ(action->selector, S("drag_replace"));
        EXPECT_STREQ(action->description, "Set Patcher");
    }
    kiv_jdrag *drag = jdrag_reset();
    jdrag_additem(drag, jdrag_newfiledrag(S("bptestadder.kivpat"), S("patcher"), nullptr), 0);
    // Sent directly, as the action's selector would be. The drag was reset and filled again,
    // because the loop's last row left a refused item in it.
    object_method(x, S("drag_replace"), drag, nullptr);
    EXPECT_EQ(object_attr_getsym(x, S("name")), S("bptestadder.kivpat"));
    EXPECT_TRUE(x->has_patcher);
    // one step: undoing it gives the old name back and empties the box
    jpatchercontroller_undo(jpatcher_get_controller(p));
    // A single undo must bring back both the name and the empty state. If the drop were recorded
    // as several steps, one of them would still be in place.
    EXPECT_EQ(object_attr_getsym(x, S("name")), S("<none>"));
    EXPECT_FALSE(x->has_patcher);
    // Leaves no dragged item behind for the tests that follow.
    jdrag_reset();
}
