// Patch cords: one kernel connection per cord through disabling and enabling;
// messages reach the inlets the cords name; refused records (a pin out of
// range, a missing box) make no cord; placeholders grow their pins; cords of
// a box bagged and restored; records naming boxes by scripting name or
// through the paste id map; the record's keys; renumbering; notifications;
// the point model; domain objects refusing a cycle; probes and watchpoints.
#include "document_test_util.h"

#include <kiv/kiv_console.h>
#include <kiv/kiv_multigraph.h>
#include <kiv/kiv_patcherdomain.h>

#include "patcher/cords/cord_private.h"

#include <cmath>
#include <utility>

using namespace dtest;
using kivtest::ConsoleMark;

namespace {

// The patcher p belongs to the fixture. A test that frees it early has to set p to null, or
// TearDown would free it a second time; a test that loads twice has to free the first patcher
// itself, since load overwrites p.
struct Cords : DocTest {
    void *p = nullptr;
    // The queue is serviced whether or not a patcher is left, and after the free, so that work the
    // free may have queued does not wait for the next test.
    void TearDown() override
    {
        if (p)
            freeobject(p);
        qelem_service();
    }
    void load(const std::vector<std::string> &boxes, const std::vector<std::string> &lines)
    {
        p = from_text(document_json(boxes, lines));
        ASSERT_NE(p, nullptr);
    }
    // A box and the object in it are separate: the tests connect boxes, while they send messages
    // to the object this returns.
    void *object(const char *id) { return jbox_get_object(box(p, id)); }
};

// The log lives as long as the program and is shared by the hearer classes, so a test clears it
// before the part it wants to compare.
std::vector<std::string> &update_log()
{
    static std::vector<std::string> log;
    return log;
}

void *first_cord(void *p)
{
    return jpatcher_get_firstline(p);
}

// The cord's record as the writer makes it.
kiv_dictionary *record_of(void *l)
{
    kiv_dictionary *d = dictionary_new();
    object_method(l, S("appendtodictionary"), d);
    return d;
}

std::vector<double> midpoints(void *l)
{
    std::vector<double> v(64);
    v.resize(size_t(object_attr_getdouble_array(l, S("midpoints"), 64, v.data())));
    return v;
}

TEST_F(Cords, EachCordMakesOneConnectionAlsoAfterDisableAndEnable)
{
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80)}, {line_json("obj-1", 0, "obj-2", 1)});
    void *out = jbox_getoutlet(box(p, "obj-1"), 0), *in = jbox_getinlet(box(p, "obj-2"), 1);
    void *l = first_cord(p);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(connections(out, in), 1);
    // Connecting a pair that already has its cord returns that cord, so the count below stays 1
    // and does not rise to 2.
    EXPECT_EQ(jpatcher_connect(p, box(p, "obj-1"), 0, box(p, "obj-2"), 1), l); // the same connection
    EXPECT_EQ(connections(out, in), 1);
    // Values repeat on purpose: a second 1 must not take away more than the first did, and a
    // second 0 must not add another connection. The list ends on 0, so the cord is connected when
    // it is freed and the free itself has to remove the connection.
    for (int v : {1, 1, 0, 0, 1, 0}) {
        object_attr_setlong(l, S("disabled"), v);
        EXPECT_EQ(connections(out, in), v ? 0 : 1) << v;
    }
    freeobject(l);
    EXPECT_EQ(connections(out, in), 0);
    EXPECT_EQ(first_cord(p), nullptr);
}

// Delivery goes depth first. The 5 enters a, whose outlet serves c before b because c lies further
// right; c passes it on to inlet 0 of d before b hears anything, and b then reaches inlet 1 of d.
// So d appears twice, once per path.
TEST_F(Cords, ANumberSentIntoALoadedGraphReachesTheRightInlets)
{
    load({box_json("obj-1", "dtest_rec a", 20, 20), box_json("obj-2", "dtest_rec b", 20, 80),
          box_json("obj-3", "dtest_rec c", 120, 80), box_json("obj-4", "dtest_rec d", 60, 140)},
         {line_json("obj-1", 0, "obj-2", 1), line_json("obj-1", 0, "obj-3", 0), line_json("obj-2", 0, "obj-4", 1),
          line_json("obj-3", 0, "obj-4", 0)});
    rec_log().clear();
    kiv_atom a;
    atom_setlong(&a, 5);
    object_method_typed(object("obj-1"), S("int"), 1, &a, nullptr);
    // right to left: c (x 120) before b (x 20)
    EXPECT_EQ(rec_log(), (std::vector<std::string>{"a:0 int 5", "c:0 int 5", "d:0 int 5", "b:1 int 5", "d:1 int 5"}));
}

TEST_F(Cords, RefusedRecordsMakeNoCord)
{
    // An empty posted text means the console is not checked for that case. For a missing box only
    // its id is looked for, in one posted line.
    struct Case {
        const char *name;
        std::string line;
        std::string posted;
    } cases[] = {
        {"outlet out of range", line_json("obj-1", 1, "obj-2", 0), "patchcord outlet out of range: deleting patchcord"},
        {"inlet out of range", line_json("obj-1", 0, "obj-2", 5), "patchcord inlet out of range: deleting patchcord"},
        {"source box missing", line_json("obj-9", 0, "obj-2", 0), "obj-9"},
        {"destination box missing", line_json("obj-1", 0, "obj-8", 0), "obj-8"},
        {"negative outlet", line_json("obj-1", -1, "obj-2", 0), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the load, because the records are refused while the document is being read.
        ConsoleMark mark;
        load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80)}, {c.line});
        EXPECT_EQ(line_count(p), 0);
        EXPECT_EQ(connections(jbox_getoutlet(box(p, "obj-1"), 0), jbox_getinlet(box(p, "obj-2"), 0)), 0);
        if (!c.posted.empty()) {
            EXPECT_EQ(mark.count(c.posted), 1) << ::testing::PrintToString(mark.lines());
        }
        freeobject(p);
        p = nullptr;
    }
}

// A pin number is read whole (64 bits) and a cord naming one its box does
// not have is refused with one error, on a record and through the atoms.
TEST_F(Cords, PinNumbersOutOfRangeRefuseTheCordWithOneError)
{
    // The low 32 bits of this number are zero. A read cut to 32 bits would turn it into pin 0, and
    // big + 1 into pin 1, both of which the two boxes have, so the cord would be made instead of
    // refused.
    const kiv_atom_long big = kiv_atom_long(1) << 32;
    const struct {
        kiv_atom_long outlet, inlet;
        const char *posted;
    } cases[] = {
        {big, 0, "patchcord outlet out of range: deleting patchcord"},
        {big + 1, 0, "patchcord outlet out of range: deleting patchcord"},
        {-1, 0, "patchcord outlet out of range: deleting patchcord"},
        {1024, 0, "patchcord outlet out of range: deleting patchcord"},
        {0, big, "patchcord inlet out of range: deleting patchcord"},
        {0, big + 1, "patchcord inlet out of range: deleting patchcord"},
        {0, -1, "patchcord inlet out of range: deleting patchcord"},
        {0, 1024, "patchcord inlet out of range: deleting patchcord"},
    };
    for (const auto &k : cases)
        for (bool from_record : {true, false}) {
            SCOPED_TRACE(std::to_string(k.outlet) + " to " + std::to_string(k.inlet) +
                         (from_record ? ", record" : ", atoms"));
            load({box_json("obj-1", "trigger b b", 20, 20), box_json("obj-2", "dtest_rec b", 20, 80)}, {});
            kiv_atom av[5];
            atom_setobj(&av[0], p);
            kiv_dictionary *record = nullptr;
            // The constructor takes two forms: the patcher and a record (2 atoms), or the patcher,
            // source box, outlet, destination box and inlet (5 atoms).
            kiv_atom_long n = 5;
            if (from_record) {
                record = dictionary_new();
                kiv_atom end[2];
                atom_setsym(&end[0], S("obj-1"));
                atom_setlong(&end[1], k.outlet);
                dictionary_appendatoms(record, S("source"), 2, end);
                atom_setsym(&end[0], S("obj-2"));
                atom_setlong(&end[1], k.inlet);
                dictionary_appendatoms(record, S("destination"), 2, end);
                atom_setobj(&av[1], record);
                n = 2;
            } else {
                atom_setobj(&av[1], box(p, "obj-1"));
                atom_setlong(&av[2], k.outlet);
                atom_setobj(&av[3], box(p, "obj-2"));
                atom_setlong(&av[4], k.inlet);
            }
            // From here on only posts of the cord's making are counted, so exactly one line in
            // total proves that the refusal is not reported twice.
            ConsoleMark mark;
            rec_log().clear();
            EXPECT_EQ(object_new_typed(S("nobox"), S("jpatchline"), n, av), nullptr);
            EXPECT_EQ(line_count(p), 0);
            EXPECT_EQ(mark.lines().size(), 1u) << ::testing::PrintToString(mark.lines());
            EXPECT_EQ(mark.count(k.posted), 1);
            kiv_atom a;
            atom_setlong(&a, 5);
            object_method_typed(object("obj-1"), S("int"), 1, &a, nullptr);
            EXPECT_TRUE(rec_log().empty()) << "nothing is delivered";
            if (record)
                freeobject(record);
            freeobject(p);
            p = nullptr;
        }
}

// The box a cord record names is freed by a console listener hearing the
// "outlet out of range" post: the cord is refused by the range check itself,
// so it neither reads the freed box nor takes a box made in its place for it.
TEST_F(Cords, ABoxFreedWhileTheOutOfRangePostIsHeardIsNotTakenForLive)
{
    // freed only; freed, then a new box made at once (the freed slot is the
    // likeliest place for it): neither is taken for the cord's end
    for (bool remake : {false, true}) {
        SCOPED_TRACE(remake ? "freed and a box made" : "freed");
        load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80)}, {});
        // The listener is passed as a plain function, so the lambda can capture nothing and reads
        // its state from these statics, which are set again for each round.
        static void *doomed;
        static bool make_another;
        doomed = box(p, "obj-2");
        make_another = remake;
        console_lines_setlistener(
            [](void *patcher, const kiv_console_line *, const char *text) {
                if (doomed && std::string(text).find("outlet out of range") != std::string::npos) {
                    // The pointer is cleared before the free, so a further post heard during the
                    // free cannot free the box twice; null also tells the test later that the
                    // listener ran.
                    void *b = std::exchange(doomed, nullptr);
                    object_free(b);
                    if (make_another)
                        newobject_sprintf(patcher, "@kivclass newobj @text \"+ 3\" @patching_rect 20 140 40 22");
                }
            },
            p);
        kiv_dictionary *record = dictionary_new();
        kiv_atom end[2];
        atom_setsym(&end[0], S("obj-1"));
        // The source has only outlet 0, so naming outlet 1 makes the range check post while the
        // destination box is still alive.
        atom_setlong(&end[1], 1);
        dictionary_appendatoms(record, S("source"), 2, end);
        atom_setsym(&end[0], S("obj-2"));
        atom_setlong(&end[1], 0);
        dictionary_appendatoms(record, S("destination"), 2, end);
        kiv_atom args[2];
        atom_setobj(&args[0], p);
        atom_setobj(&args[1], record);
        ConsoleMark mark;
        void *l = object_new_typed(S("nobox"), S("jpatchline"), 2, args);
        console_lines_setlistener(nullptr, nullptr);
        EXPECT_EQ(doomed, nullptr); // the listener heard the post
        EXPECT_EQ(l, nullptr);
        EXPECT_EQ(mark.count("patchcord outlet out of range: deleting patchcord"), 1);
        EXPECT_EQ(mark.lines().size(), 1u) << ::testing::PrintToString(mark.lines());
        EXPECT_EQ(line_count(p), 0); // (a box made in its place takes its free id too)
        if (!remake) {
            EXPECT_EQ(box(p, "obj-2"), nullptr);
        }
        freeobject(record);
        freeobject(p);
        p = nullptr;
    }
}

TEST_F(Cords, APlaceholderGrowsThePinsItsCordsName)
{
    ConsoleMark mark;
    // The highest pin named decides the count: inlet 3 needs four inlets and outlet 4 needs five
    // outlets. Inlet 2000 is refused and leaves the count at 4, although it comes last and names
    // the same box.
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "nosuchclass", 20, 80),
          box_json("obj-3", "+ 3", 20, 140)},
         {line_json("obj-1", 0, "obj-2", 3), line_json("obj-2", 4, "obj-3", 1), line_json("obj-1", 0, "obj-2", 2000)});
    EXPECT_EQ(line_count(p), 2);
    EXPECT_EQ(jbox_countinlets(box(p, "obj-2")), 4);
    EXPECT_EQ(jbox_countoutlets(box(p, "obj-2")), 5);
    EXPECT_EQ(mark.count("patchcord inlet out of range: deleting patchcord"), 1); // past the cap
}

TEST_F(Cords, OneEndedCordsComeOnlyFromAtoms)
{
    load({box_json("obj-1", "+ 1", 20, 20)}, {});
    // Three atoms, the patcher, a box and an outlet, make a pending cord: it knows its outlet but
    // has no destination yet and is not on the outlet's list of connections.
    kiv_atom av[3];
    atom_setobj(&av[0], p);
    atom_setobj(&av[1], box(p, "obj-1"));
    atom_setlong(&av[2], 0);
    void *l = object_new_typed(S("nobox"), S("jpatchline"), 3, av);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(jpatchline_get_pending(l), 1);
    void *out = jbox_getoutlet(box(p, "obj-1"), 0);
    EXPECT_EQ(object_attr_getobj(l, S("outlet")), out);
    EXPECT_EQ(static_cast<kiv_outlet *>(out)->head.load(), nullptr); // not connected
    // a record with a box missing gives none
    kiv_dictionary *rec = dictionary_sprintf("@source obj-1 0 @destination obj-5 0");
    // The same atom array is used again with a count of 2, so the outlet number still in av[2] is
    // not read.
    atom_setobj(&av[1], rec);
    ConsoleMark mark;
    EXPECT_EQ(object_new_typed(S("nobox"), S("jpatchline"), 2, av), nullptr);
    EXPECT_TRUE(mark.has("obj-5"));
    freeobject(rec);
    // nor does a record whose end names no box: one missing, short, or a number
    for (const char *text : {"@source obj-1 0", "@destination obj-1 0", "@source obj-1 0 @destination obj-1",
                             "@source 5 0 @destination obj-1 0", "@source obj-1 0 @destination 1.5 0"}) {
        SCOPED_TRACE(text);
        kiv_dictionary *r = dictionary_sprintf(text);
        atom_setobj(&av[1], r);
        ConsoleMark m;
        EXPECT_EQ(object_new_typed(S("nobox"), S("jpatchline"), 2, av), nullptr);
        EXPECT_TRUE(m.has("names no box: deleting patchcord")) << ::testing::PrintToString(m.lines());
        freeobject(r);
    }
    EXPECT_EQ(line_count(p), 1); // (the one from atoms)
    // completing it connects it once; a second completion is refused
    void *other = newobject_sprintf(p, "@kivclass newobj @text \"+ 2\" @patching_rect 20 80 40 22");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(jpatchline_completeconnection(l, other, 1, 0), 0);
    EXPECT_EQ(connections(jbox_getoutlet(box(p, "obj-1"), 0), jbox_getinlet(static_cast<kiv_jbox *>(other), 1)), 1);
    // The refusal comes from the cord being complete already, as the post checked next shows, and
    // not from the null box.
    EXPECT_EQ(jpatchline_completeconnection(l, nullptr, 0, 0), KIV_ERR_GENERIC);
    EXPECT_TRUE(mark.has("jpatchline_completeconnection: connection already completed."));
}

TEST_F(Cords, BaggedCordsComeBackWithRestorelines)
{
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80), box_json("obj-3", "+ 3", 20, 140)},
         {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-3", 1)});
    kiv_atom_long n = 0;
    kiv_atom *bags = nullptr;
    // Both cords touch obj-2, one as destination and one as source, so two records come back. The
    // caller owns the array and the objects in it and frees both at the end.
    ASSERT_EQ(object_method(p, S("baglines"), box(p, "obj-2"), &n, &bags), nullptr);
    ASSERT_EQ(n, 2);
    while (void *l = first_cord(p))
        freeobject(l);
    EXPECT_EQ(connections(jbox_getoutlet(box(p, "obj-2"), 0), jbox_getinlet(box(p, "obj-3"), 1)), 0);
    // The count is passed as a pointer-sized argument, since the untyped call takes its arguments
    // as pointers.
    object_method(p, S("restorelines"), reinterpret_cast<void *>(n), bags);
    EXPECT_EQ(line_count(p), 2);
    EXPECT_EQ(connections(jbox_getoutlet(box(p, "obj-1"), 0), jbox_getinlet(box(p, "obj-2"), 0)), 1);
    EXPECT_EQ(connections(jbox_getoutlet(box(p, "obj-2"), 0), jbox_getinlet(box(p, "obj-3"), 1)), 1);
    for (kiv_atom_long i = 0; i < n; i++)
        freeobject(atom_getobj(bags + i));
    sysmem_freeptr(bags);
}

TEST_F(Cords, RecordsNameBoxesByScriptingNameAndThroughThePasteMap)
{
    load({box_json("obj-1", "+ 1", 20, 20, ", \"varname\" : \"first\""), box_json("obj-2", "+ 2", 20, 80),
          box_json("obj-7", "+ 7", 120, 80)},
         {line_json("first", 0, "obj-2", 0)});
    EXPECT_EQ(jpatchline_get_box1(first_cord(p)), box(p, "obj-1"));
    jpatcher_beginboxidmap(p);
    // While the map is open, obj-2 in a record means obj-7. The source obj-1 has no entry and
    // keeps its own id.
    jpatcher_setboxidmapping(p, S("obj-2"), S("obj-7"));
    kiv_dictionary *outer = dictionary_new();
    // The outer dictionary takes over the inner one, so only the outer is freed.
    dictionary_appenddictionary(outer, S("patchline"), dictionary_sprintf("@source obj-1 0 @destination obj-2 1"));
    kiv_atom a, rv;
    atom_setobj(&a, outer);
    ASSERT_EQ(object_method_typed(p, S("newpatchline"), 1, &a, &rv), 0);
    jpatcher_endboxidmap(p);
    ASSERT_EQ(rv.type, KIV_A_OBJ);
    EXPECT_EQ(jpatchline_get_box2(rv.w.o), box(p, "obj-7"));
    freeobject(outer);
}

TEST_F(Cords, TheRecordWritesWhatDiffersAndTheOrderOfSharedOutlets)
{
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80), box_json("obj-3", "+ 3", 120, 80)},
         {line_json("obj-1", 0, "obj-2", 0)});
    void *l = first_cord(p);
    kiv_dictionary *d = record_of(l);
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    std::vector<std::string> names;
    for (kiv_atom_long i = 0; i < n; i++)
        names.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    // A plain cord writes just its two ends; values that match their defaults are left out.
    EXPECT_EQ(names, (std::vector<std::string>{"source", "destination"}));
    freeobject(d);

    // a colour of three values takes alpha 1; two values are refused
    kiv_atom c[3];
    for (int i = 0; i < 3; i++)
        atom_setfloat(c + i, 0.5);
    EXPECT_NE(object_attr_setvalueof(l, S("patchlinecolor"), 2, c), 0);
    ASSERT_EQ(object_attr_setvalueof(l, S("patchlinecolor"), 3, c), 0);
    double rgba[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(l, S("patchlinecolor"), 4, rgba), 4);
    EXPECT_EQ(rgba[3], 1.0);
    d = record_of(l);
    EXPECT_TRUE(dictionary_hasentry(d, S("color")));
    freeobject(d);
    // back to the default colour: not written again
    double def[4] = {};
    object_attr_getdouble_array(p, S("default_plcolor"), 4, def);
    // The colour is set here explicitly, yet the key goes away: the writer compares the value with
    // the patcher's default and does not ask whether it was set.
    object_attr_setdouble_array(l, S("patchlinecolor"), 4, def);
    d = record_of(l);
    EXPECT_FALSE(dictionary_hasentry(d, S("color")));
    EXPECT_FALSE(dictionary_hasentry(d, S("order")));
    freeobject(d);

    // two cords from one outlet: the right one serves first
    void *l2 = jpatcher_connect(p, box(p, "obj-1"), 0, box(p, "obj-3"), 0);
    ASSERT_NE(l2, nullptr);
    kiv_atom_long o1 = -1, o2 = -1;
    d = record_of(l);
    dictionary_getlong(d, S("order"), &o1);
    freeobject(d);
    d = record_of(l2);
    dictionary_getlong(d, S("order"), &o2);
    freeobject(d);
    // obj-3 at x 120 lies right of obj-2 at x 20, so its cord has order 0 and the older cord moves
    // to 1, though it was made first. With one cord on the outlet no order is written.
    EXPECT_EQ(o2, 0);
    EXPECT_EQ(o1, 1);
}

// A patcher that saves every value ("imprint") gets each cord's colour
// written, default or not; only while the attribute is there and set.
TEST_F(Cords, AnImprintingPatcherWritesEveryCordsColour)
{
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80)}, {line_json("obj-1", 0, "obj-2", 0)});
    void *l = first_cord(p);
    ASSERT_NE(l, nullptr);
    auto writes_colour = [&] {
        kiv_dictionary *d = record_of(l);
        const bool has = dictionary_hasentry(d, S("color"));
        freeobject(d);
        return has;
    };
    EXPECT_FALSE(writes_colour());
    void *a = attribute_new("imprint", S("long"), 0, nullptr, nullptr);
    ASSERT_EQ(object_addattr(p, a), 0);
    EXPECT_FALSE(writes_colour()); // there, but 0
    object_attr_setlong(p, S("imprint"), 1);
    EXPECT_TRUE(writes_colour());
    object_attr_setlong(p, S("imprint"), 0);
    EXPECT_FALSE(writes_colour());
    object_attr_setlong(p, S("imprint"), 1);
    // The attribute is deleted while its value is 1, so a writer that kept the value from an
    // earlier look would still write the colour.
    ASSERT_EQ(object_deleteattr(p, S("imprint")), 0);
    EXPECT_FALSE(writes_colour());
}

// A cord without a colour of its own shows its patcher's cord colour as it
// is now; a key its record lacks comes from the cord class's prototype.
TEST_F(Cords, TheColourFollowsThePatcherAndMissingRecordKeysComeFromThePrototype)
{
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80)},
         {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-1", 1, ", \"hidden\" : 0")});
    void *l = first_cord(p);
    ASSERT_NE(l, nullptr);
    const double colour[4] = {0.1, 0.2, 0.3, 0.4};
    // The colour is set after the cord was made and without touching the cord, so the values read
    // below must be looked up in the patcher.
    ASSERT_EQ(object_attr_setdouble_array(p, S("patchlinecolor"), 4, const_cast<double *>(colour)), 0);
    double rgba[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(l, S("patchlinecolor"), 4, rgba), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_DOUBLE_EQ(rgba[i], colour[i]);

    // The prototype belongs to the class and is not freed here. It is changed before the second
    // load, because records are filled up from it as cords are made, and the entry is deleted
    // right after that load so that cords of later tests do not become hidden.
    kiv_dictionary *proto = dictionary_prototypefromclass(object_class(l));
    ASSERT_NE(proto, nullptr);
    dictionary_appendlong(proto, S("hidden"), 1);
    freeobject(p);
    p = nullptr;
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80)},
         {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-1", 1, ", \"hidden\" : 0")});
    dictionary_deleteentry(proto, S("hidden"));
    int hidden_cords = 0, cords = 0;
    for (void *c = first_cord(p); c; c = jpatchline_get_nextline(c), cords++)
        hidden_cords += object_attr_getlong(c, S("hidden")) != 0;
    EXPECT_EQ(cords, 2);
    EXPECT_EQ(hidden_cords, 1); // the record saying 0 keeps its own value
}

// Without a prototype, each key a record holds beside its two ends is read.
TEST_F(Cords, EveryKeyBesideTheEndsIsRead)
{
    struct Case {
        const char *extra;
        const char *attr;
        kiv_atom_long value;
    } cases[] = {
        {", \"hidden\" : 1", "hidden", 1},
        {", \"disabled\" : 1", "disabled", 1},
        {"", "hidden", 0},
    };
    for (const Case &c : cases) {
        load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80)},
             {line_json("obj-1", 0, "obj-2", 0, c.extra)});
        void *l = first_cord(p);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(object_attr_getlong(l, S(c.attr)), c.value) << c.extra;
        double rgba[4] = {};
        ASSERT_EQ(object_attr_getdouble_array(l, S("patchlinecolor"), 4, rgba), 4);
        freeobject(p);
        p = nullptr;
    }
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80)},
         {line_json("obj-1", 0, "obj-2", 0, ", \"color\" : [ 0.5, 0.25, 0.125, 1.0 ]")});
    double rgba[4] = {};
    ASSERT_EQ(object_attr_getdouble_array(first_cord(p), S("patchlinecolor"), 4, rgba), 4);
    EXPECT_DOUBLE_EQ(rgba[0], 0.5);
    EXPECT_DOUBLE_EQ(rgba[1], 0.25);
    EXPECT_DOUBLE_EQ(rgba[2], 0.125);
}

TEST_F(Cords, ViewsHearTheCordsLife)
{
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80)}, {});
    // The view is made after the boxes and before the cord, so the cord's notifications are the
    // ones to look for. On connecting and freeing only their presence is checked, on a change the
    // whole log.
    ptest::View *v = ptest::make_view(p);
    void *l = jpatcher_connect(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0);
    ASSERT_NE(l, nullptr);
    auto has = [&](const std::string &s) {
        return std::find(v->log->begin(), v->log->end(), s) != v->log->end();
    };
    EXPECT_TRUE(has("linenotify lineconnected"));
    EXPECT_TRUE(has("linenotify newobject"));
    v->log->clear();
    jpatchline_changed(l, nullptr);
    EXPECT_EQ(*v->log, (std::vector<std::string>{"linenotify linechanged"}));
    v->log->clear();
    freeobject(l);
    EXPECT_TRUE(has("linenotify linedisconnected"));
    EXPECT_TRUE(has("linenotify free"));
    // The view is freed before TearDown frees the patcher it looks at.
    freeobject(v);
}

TEST_F(Cords, InletNumbersFollowTheSubpatchersPortOrder)
{
    const std::string sub =
        patcher_json({"{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"inlet\", \"patching_rect\" : [ 20.0, 20.0, 30.0, 30.0 ] } }",
                      "{ \"box\" : { \"id\" : \"obj-2\", \"kivclass\" : \"inlet\", \"patching_rect\" : [ 100.0, 20.0, 30.0, 30.0 ] } }"},
                     {});
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "p two", 20, 80, ", \"patcher\" : " + sub)},
         {line_json("obj-1", 0, "obj-2", 1)});
    void *l = first_cord(p);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(jpatchline_get_inletnum(l), 1);
    void *inner = object("obj-2");
    // The subpatcher's inlets are numbered from left to right. At x 100 obj-2 comes after obj-1 at
    // x 20 and is inlet 1; moved to x 0 it becomes inlet 0. The cord stays on the same inlet, so
    // its number has to follow the move and not keep the value it had when the cord was made.
    kiv_rect r{0, 20, 30, 30};
    jbox_set_patching_rect(jpatcher_getboxbyid(inner, S("obj-2")), &r); // now leftmost
    EXPECT_EQ(jpatchline_get_inletnum(l), 0);
}

// ---- the point model ----

struct Points : Cords {
    // The ends are worked out once in SetUp and do not follow later changes; a test that loads
    // other boxes has to fetch l and the four coordinates again.
    void *l = nullptr;
    double sx = 0, sy = 0, ex = 0, ey = 0;
    void SetUp() override
    {
        Cords::SetUp();
        load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 220, 220)}, {line_json("obj-1", 0, "obj-2", 0)});
        l = first_cord(p);
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(jpatchline_calcstartpoint(l, &sx, &sy), 0);
        ASSERT_EQ(jpatchline_calcendpoint(l, &ex, &ey), 0);
    }
    // Takes a flat list of x and y values. It goes through the attribute, so points near a
    // straight line are snapped unless straightthresh is 0.
    void set(std::vector<double> v)
    {
        std::vector<kiv_atom> a(v.size());
        for (size_t i = 0; i < v.size(); i++)
            atom_setfloat(&a[i], v[i]);
        object_attr_setvalueof(l, S("midpoints"), kiv_atom_long(a.size()), a.data());
    }
};

TEST_F(Points, InsertAndRemoveClampTheirIndex)
{
    // The points lie only 1 apart in x, near enough to be pulled into line without this.
    object_attr_setlong(l, S("straightthresh"), 0); // no snapping here
    for (int i = 0; i < 3; i++)
        jpatchline_insertmidpoint(l, -1, 100 + i, 100 + 10 * i);
    EXPECT_EQ(midpoints(l), (std::vector<double>{100, 100, 101, 110, 102, 120}));
    kiv_atom a;
    // An index past the end is brought back to the last point, which is 102, 120.
    atom_setlong(&a, 99);
    object_method_typed(l, S("removesegment"), 1, &a, nullptr);
    EXPECT_EQ(midpoints(l), (std::vector<double>{100, 100, 101, 110}));
    for (int i = 0; i < 30; i++) // grows past its first room
        jpatchline_insertmidpoint(l, 0, i, i);
    EXPECT_EQ(jpatchline_get_nummidpoints(l), 32);
}

TEST_F(Points, SettingAPointSnapsOnlyTowardsALine)
{
    set({sx + 50, sy + 50});
    kiv_atom a[3];
    atom_setlong(&a[0], 0);
    // An x of sx + 4 is near enough to be pulled to sx. The second call puts y as near to the
    // outlet and leaves x 80 away, and neither value is changed.
    atom_setfloat(&a[1], sx + 4);
    atom_setfloat(&a[2], sy + 80);
    object_method_typed(l, S("setmidpoint"), 3, a, nullptr);
    EXPECT_EQ(midpoints(l)[0], sx); // vertical from the outlet
    atom_setfloat(&a[1], sx + 80);
    atom_setfloat(&a[2], sy + 4);
    object_method_typed(l, S("setmidpoint"), 3, a, nullptr);
    EXPECT_EQ(midpoints(l), (std::vector<double>{sx + 80, sy + 4})); // never level with the outlet
}

TEST_F(Points, AVerticalSegmentMovesOnlySideways)
{
    object_attr_setlong(l, S("straightthresh"), 0);
    set({100, 100, 100, 150});
    kiv_atom a[4], rv;
    // Segment 0 runs from the outlet to the first point, so segment 1 joins the two midpoints at x
    // 100. It is vertical, so the move by 5 and 10 changes x to 105 and drops the 10.
    atom_setlong(&a[0], 1);
    atom_setfloat(&a[1], 5);
    atom_setfloat(&a[2], 10);
    object_method_typed(l, S("movesegment"), 3, a, &rv);
    EXPECT_EQ(midpoints(l), (std::vector<double>{105, 100, 105, 150}));
    // With a fourth argument of 1 both parts of the move apply: x goes from 105 to 110, and y from
    // 100 and 150 to 110 and 160.
    atom_setlong(&a[3], 1);
    object_method_typed(l, S("movesegment"), 4, a, &rv);
    EXPECT_EQ(midpoints(l), (std::vector<double>{110, 110, 110, 160}));
}

TEST_F(Points, LineupAboveTheSourceGoesRoundWithFourPoints)
{
    object_method(l, S("lineup"));
    EXPECT_EQ(midpoints(l).size(), 4u); // the destination lies below: two points
    // a destination above its source
    freeobject(p);
    p = nullptr;
    load({box_json("obj-1", "+ 1", 20, 220), box_json("obj-2", "+ 2", 220, 20)}, {line_json("obj-1", 0, "obj-2", 0)});
    l = first_cord(p);
    jpatchline_calcstartpoint(l, &sx, &sy);
    jpatchline_calcendpoint(l, &ex, &ey);
    object_method(l, S("lineup"));
    // The points come back rounded to single precision, so the expected values take the same
    // rounding. The path goes 10 below the outlet, across to the middle, up to 10 above the inlet
    // and across to it.
    const double mx = double(float((sx + ex) / 2));
    EXPECT_EQ(midpoints(l), (std::vector<double>{double(float(sx)), double(float(sy + 10)), mx, double(float(sy + 10)),
                                                 mx, double(float(ey - 10)), double(float(ex)), double(float(ey - 10))}));
}

TEST_F(Points, MidpointsReadFromARecordAreSnapped)
{
    set({sx + 5, 150, 300, 153});
    std::vector<double> m = midpoints(l);
    ASSERT_EQ(m.size(), 4u);
    EXPECT_EQ(m[0], sx);  // vertical from the outlet
    EXPECT_EQ(m[3], 150); // level with the point before
    EXPECT_EQ(jpatchline_get_straightstart(l), 1);
}

// ---- domain objects ----

struct DomainObj {
    // The node is made in dom_new and released in dom_free; graph is filled in by the same call
    // that makes the node. The kernel finds obex through the offset given to the class.
    kiv_object ob;
    void *obex;
    void *out;
    kiv_multinode *node;
    kiv_multigraph *graph;
};

// Only the address matters: it is compared to tell one domain from another and is not read through
// here. Since every DomainObj reports it, all of them share one domain.
void *g_domain = reinterpret_cast<void *>(intptr_t(0xD1));

void *dom_getdomain(DomainObj *, void *, void *)
{
    return g_domain;
}

void *dom_getmultinode(DomainObj *x, void *domain, void *, void *)
{
    return domain == g_domain ? x->node : nullptr;
}

void *dom_getmultigraph(DomainObj *x, void *domain)
{
    return domain == g_domain ? x->graph : nullptr;
}

void *dom_accept(DomainObj *src, DomainObj *dst, kiv_atom_long outlet, kiv_atom_long inlet, void *, void *)
{
    return reinterpret_cast<void *>(patcherdomain_simple_connectionaccept(src, dst, outlet, inlet));
}

kiv_atom_long dom_update(DomainObj *x, void *line, kiv_atom_long action, void *src, kiv_atom_long outlet, void *dst,
                         kiv_atom_long inlet)
{
    return patcherdomain_simple_patchlineupdate(x, line, action, src, outlet, dst, inlet);
}

// Declared ahead because dom_new allocates from the class while the class is built with dom_new.
kiv_class *domain_class();

void *dom_new()
{
    auto *x = static_cast<DomainObj *>(object_alloc(domain_class()));
    x->out = outlet_new(x, nullptr);
    x->node = patcherdomain_node_new(x, S("dtest_graph"), 1, 1, &x->graph);
    return x;
}

void dom_free(DomainObj *x)
{
    patcherdomain_node_free(x, S("dtest_graph"), x->node);
}

kiv_class *domain_class()
{
    // The class is built once, at the first call. The constructor asks for the class again, which
    // works because objects are made only after this initialiser has finished.
    static kiv_class *c = [] {
        kiv_class *k = class_new("dtest_domain", kmeth(dom_new), kmeth(dom_free), sizeof(DomainObj), nullptr, 0);
        class_obexoffset_set(k, offsetof(DomainObj, obex));
        class_addmethod(k, kmeth(dom_getdomain), "patcherdomain_getdomain", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(dom_getmultinode), "patcherdomain_getmultinode", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(dom_getmultigraph), "patcherdomain_getmultigraph", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(dom_accept), "connectionaccept", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(dom_update), "patchlineupdate", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

TEST_F(Cords, DomainObjectsHearTheirCordsAndRefuseACycle)
{
    domain_class();
    load({box_json("obj-1", "dtest_domain", 20, 20), box_json("obj-2", "dtest_domain", 20, 80),
          box_json("obj-3", "dtest_domain", 20, 140)},
         {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-3", 0)});
    auto *a = static_cast<DomainObj *>(object("obj-1"));
    auto *c = static_cast<DomainObj *>(object("obj-3"));
    EXPECT_TRUE(multinode_hasdescendant(a->node, c->node)); // the cords reached the graph
    // the box layer asks before a cord is made
    EXPECT_FALSE(jbox_canconnect(box(p, "obj-1"), box(p, "obj-3"), 0, 0));
    // The answer is 0 for a cord that closes no loop and 1 for one that does: obj-3 to obj-1 would
    // close the loop 1, 2, 3, 1.
    EXPECT_TRUE(jbox_canconnect(box(p, "obj-3"), box(p, "obj-1"), 0, 0) == 1);
    ConsoleMark mark;
    void *l = jpatcher_connect(p, box(p, "obj-3"), 0, box(p, "obj-1"), 0);
    // The cord object is made all the same; the loop shows as a post, and the test frees the cord
    // itself.
    EXPECT_NE(l, nullptr);
    EXPECT_EQ(mark.count("infinite loop connecting outlet 0 to (dtest_domain) inlet 0"), 1);
    freeobject(l);
    // freeing a cord takes it out of the graph
    freeobject(jpatcher_findline(p, box(p, "obj-2"), 0, box(p, "obj-3"), 0));
    // Only the cord from obj-1 to obj-2 is left, so no path reaches obj-3.
    EXPECT_FALSE(multinode_hasdescendant(a->node, c->node));
}

// A class taught "patchlineupdate" after cords of it were made: the ends of
// the next cord hear it.
struct Hearer {
    kiv_object ob;
    // Taken from the optional symbol in the box text, so the log can tell two hearers of one class
    // apart.
    kiv_symbol *name;
    void *out;
};

// When set, the first "patchlineupdate" a hearer hears opens a view on the
// cord's patcher.
bool &open_view_on_update()
{
    static bool open = false;
    return open;
}

ptest::View *&opened_view()
{
    static ptest::View *v = nullptr;
    return v;
}

// The kernel's newest object as each "patchlineupdate" finds it.
std::vector<void *> &newest_at_update()
{
    static std::vector<void *> v;
    return v;
}

kiv_atom_long hearer_update(Hearer *x, void *line, kiv_atom_long action, void *, kiv_atom_long, void *, kiv_atom_long)
{
    update_log().push_back(std::string(x->name->name) + " " + std::to_string(action));
    // The symbol's thing holds the address of a variable, so it is read through once more to get
    // the object pointer. That happens at the moment of the update, before the cord being
    // connected has become the newest object.
    newest_at_update().push_back(*reinterpret_cast<void **>(S("g_kiv_newest")->thing));
    // Once a view is stored here no second one is made, so the destination's update that follows
    // the source's does not open another.
    if (open_view_on_update() && !opened_view())
        opened_view() = ptest::make_view(static_cast<kiv_jpatchline *>(line)->patcher);
    return 0;
}

// A box class of hearers named name (one class per K), with "update" as its
// "patchlineupdate" when given.
template <int K>
kiv_class *hearer_class_of(const char *name, kiv_method update = nullptr)
{
    // Each K has its own static, so each K is one class. The constructor lambda can use c without
    // capturing it, because it is static. Name and update count only at the first call for a K;
    // later calls return the class as it is.
    static kiv_class *c = nullptr;
    if (!c) {
        auto ctor = [](kiv_symbol *n) -> void * {
            auto *x = static_cast<Hearer *>(object_alloc(c));
            if (x) {
                x->name = n;
                x->out = outlet_new(x, nullptr);
            }
            return x;
        };
        auto on_int = [](Hearer *, kiv_atom_long) -> void * { return nullptr; };
        c = class_new(name, kmeth(+ctor), nullptr, sizeof(Hearer), nullptr, KIV_A_OPTSYM, 0);
        class_addmethod(c, kmeth(+on_int), "int", KIV_A_LONG, 0);
        if (update)
            class_addmethod(c, update, "patchlineupdate", KIV_A_CANT, 0);
        class_register(S("box"), c);
    }
    return c;
}

kiv_class *hearer_class()
{
    return hearer_class_of<0>("dtest_hearer");
}

void teach_hearer_update()
{
    // The class lives on between tests, so the method may be there already and is added once.
    if (!class_getmethod_object(hearer_class(), S("patchlineupdate")))
        class_addmethod(hearer_class(), kmeth(hearer_update), "patchlineupdate", KIV_A_CANT, 0);
}

TEST_F(Cords, AnUpdateMethodTaughtLaterIsHeardByTheNextCordsEnds)
{
    hearer_class();
    load({box_json("obj-1", "dtest_hearer one", 20, 20), box_json("obj-2", "dtest_hearer two", 20, 80)},
         {line_json("obj-1", 0, "obj-2", 0)});
    // If another test has taught the class already, the loaded cord is logged too; clearing after
    // the load leaves only the next cord in the log.
    update_log().clear();
    teach_hearer_update();
    void *l = jpatcher_connect(p, box(p, "obj-2"), 0, box(p, "obj-1"), 0);
    ASSERT_NE(l, nullptr);
    // source, then destination; 1: connected
    EXPECT_EQ(update_log(), (std::vector<std::string>{"two 1", "one 1"}));
}

// Cords made from a document's records are made as any object is: each is
// the kernel's newest object once made, so the next cord's ends find it so.
TEST_F(Cords, EachCordFromARecordIsTheNewestObjectOnceMade)
{
    hearer_class();
    teach_hearer_update();
    update_log().clear();
    newest_at_update().clear();
    load({box_json("obj-1", "dtest_hearer one", 20, 20), box_json("obj-2", "dtest_hearer two", 20, 80),
          box_json("obj-3", "dtest_hearer three", 20, 140)},
         {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-3", 0), line_json("obj-3", 0, "obj-1", 0)});
    EXPECT_EQ(update_log(), (std::vector<std::string>{"one 1", "two 1", "two 1", "three 1", "three 1", "one 1"}));
    void *first = jpatcher_findline(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0);
    void *second = jpatcher_findline(p, box(p, "obj-2"), 0, box(p, "obj-3"), 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(newest_at_update().size(), 6u);
    // Each cord makes two entries, source then destination. Entries 2 and 3 belong to the second
    // cord and find the first, entries 4 and 5 to the third and find the second. Entries 0 and 1
    // come before any of the cords is finished and are not compared.
    EXPECT_EQ(newest_at_update()[2], first);
    EXPECT_EQ(newest_at_update()[3], first);
    EXPECT_EQ(newest_at_update()[4], second);
    EXPECT_EQ(newest_at_update()[5], second);
}

// An end whose "patchlineupdate" opens a view on the cord's patcher: the
// cord's notifications after it ("lineconnected", then "newobject") reach
// that view, on load and on connecting.
TEST_F(Cords, AViewOpenedByAnEndsUpdateHearsTheRestOfTheCordsNotifications)
{
    hearer_class();
    teach_hearer_update();
    open_view_on_update() = true;
    const std::vector<std::string> heard{"linenotify lineconnected", "linenotify newobject"};
    for (bool loading : {true, false}) {
        SCOPED_TRACE(loading ? "loading" : "connecting");
        opened_view() = nullptr;
        // In the first round the cord comes from the document; in the second the document has no
        // cords, so no view may be open until the explicit connect.
        load({box_json("obj-1", "dtest_hearer one", 20, 20), box_json("obj-2", "dtest_hearer two", 20, 80)},
             loading ? std::vector<std::string>{line_json("obj-1", 0, "obj-2", 0)} : std::vector<std::string>{});
        if (!loading) {
            ASSERT_EQ(opened_view(), nullptr);
            ASSERT_NE(jpatcher_connect(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0), nullptr);
        }
        ASSERT_NE(opened_view(), nullptr);
        // The whole log is compared, so the view hears these two in this order and nothing from
        // before it was opened.
        EXPECT_EQ(*opened_view()->log, heard);
        freeobject(opened_view());
        freeobject(p);
        p = nullptr;
    }
    // The flag is shared by all tests with this hearer and would open views in them too.
    open_view_on_update() = false;
}


// The next "patchlineupdate" a hearer hears frees the hearer's box when set.
bool &free_box_on_update()
{
    static bool on = false;
    return on;
}

kiv_atom_long vanishing_update(Hearer *x, void *, kiv_atom_long action, void *, kiv_atom_long, void *, kiv_atom_long)
{
    // Logged before the free, since x may be gone once its box is freed; after the free nothing
    // reads x.
    update_log().push_back(std::string(x->name->name) + " " + std::to_string(action));
    // The exchange switches the flag off first, so only one update frees a box.
    if (std::exchange(free_box_on_update(), false))
        object_free(jpatcher_objectbox(x));
    return 0;
}

// A cord from a box's outlet to its own inlet, whose object frees its box
// when it hears the cord as its source: it is not told again as the
// destination (nor is what may take its place).
TEST_F(Cords, AnEndFreedByItsUpdateAsTheSourceIsNotToldAsTheDestination)
{
    // Another K gives a class of its own, with the freeing method from the start, so the ordinary
    // hearer class is left as it is.
    hearer_class_of<1>("dtest_vanishing_hearer", kmeth(vanishing_update));
    update_log().clear();
    free_box_on_update() = true;
    ConsoleMark mark;
    load({box_json("obj-1", "dtest_vanishing_hearer one", 20, 20), box_json("obj-2", "+ 2", 20, 80)},
         {line_json("obj-1", 0, "obj-1", 0)});
    free_box_on_update() = false;
    // Source and destination are the same object, so telling both ends blindly would log the line
    // twice.
    EXPECT_EQ(update_log(), (std::vector<std::string>{"one 1"}));
    EXPECT_EQ(mark.count("corrupt object"), 0) << ::testing::PrintToString(mark.lines());
    EXPECT_EQ(box(p, "obj-1"), nullptr);
    ASSERT_NE(box(p, "obj-2"), nullptr);
}

// A destination whose "checkin" frees its own box (and a box that hears its
// cords is made at once, likely in the freed box's place) while a
// document's cord connects to it: the cord asks again whether its boxes are
// live once the check ran (it neither reads the freed box nor tells the box
// made in its place).
struct Checker {
    kiv_object ob;
};

// Takes both kinds of entry: the type symbol of a check-in, and the word update with its action.
// An update entry would show that the freed object was told.
std::vector<std::string> &checkin_log()
{
    static std::vector<std::string> log;
    return log;
}

kiv_class *checker_class()
{
    static kiv_class *c = nullptr;
    if (!c) {
        auto ctor = []() -> void * { return object_alloc(c); };
        auto on_int = [](Checker *, kiv_atom_long) -> void * { return nullptr; };
        auto checkin = [](Checker *x, kiv_symbol *type) -> void * {
            checkin_log().push_back(type ? type->name : "");
            void *b = jpatcher_objectbox(x);
            // The patcher is fetched first, because after the free neither the box nor x may be
            // read.
            void *patcher = jbox_get_patcher(b);
            object_free(b);
            // The new box is a hearer, so if the cord took it for its destination the mistake
            // would appear in the update log.
            newobject_sprintf(patcher, "@kivclass newobj @text \"dtest_hearer new\" @patching_rect 20 200 40 22");
            return nullptr; // accepted
        };
        auto update = [](Checker *, void *, kiv_atom_long action, void *, kiv_atom_long, void *,
                         kiv_atom_long) -> kiv_atom_long {
            checkin_log().push_back("update " + std::to_string(action));
            return 0;
        };
        c = class_new("dtest_checker", kmeth(+ctor), nullptr, sizeof(Checker), nullptr, 0);
        class_addmethod(c, kmeth(+on_int), "int", KIV_A_LONG, 0);
        class_addmethod(c, kmeth(+checkin), "checkin", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(+update), "patchlineupdate", KIV_A_CANT, 0);
        class_register(S("box"), c);
    }
    return c;
}

TEST_F(Cords, ABoxFreedByItsObjectsCheckinWhileACordConnectsIsNotTakenForLive)
{
    checker_class();
    hearer_class();
    teach_hearer_update();
    checkin_log().clear();
    update_log().clear();
    // The outlet of obj-1 has two cords, one to the box that frees itself and one to a plain box,
    // so the test sees whether the first harms the second.
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "dtest_checker", 20, 80),
          box_json("obj-3", "+ 3", 20, 140)},
         {line_json("obj-1", 0, "obj-2", 0), line_json("obj-1", 0, "obj-3", 0)});
    // One check-in and no update entry: the freed object was asked once and not told of the cord.
    EXPECT_EQ(checkin_log(), (std::vector<std::string>{"int"}));
    EXPECT_EQ(update_log(), std::vector<std::string>{}); // (the new box is no cord's end)
    // the other cord of the outlet is made and carries messages
    void *other = jpatcher_findline(p, box(p, "obj-1"), 0, box(p, "obj-3"), 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(connections(jbox_getoutlet(box(p, "obj-1"), 0), jbox_getinlet(box(p, "obj-3"), 0)), 1);
    // a cord left to the freed box writes no destination id
    for (void *l = first_cord(p); l; l = jpatchline_get_nextline(l)) {
        if (l == other)
            continue;
        kiv_dictionary *d = record_of(l);
        kiv_atom_long n = 0;
        kiv_atom *a = nullptr;
        ASSERT_EQ(dictionary_getatoms(d, S("destination"), &n, &a), 0);
        ASSERT_EQ(n, 2);
        EXPECT_EQ(atom_getsym(a), S(""));
        freeobject(d);
    }
}


// ---- probes and watchpoints ----

struct Signal {
    kiv_object ob;
    void *out;
};

std::vector<std::string> &probe_log()
{
    static std::vector<std::string> log;
    return log;
}

kiv_atom_long sig_startprobe(Signal *, kiv_atom_long index)
{
    probe_log().push_back("start " + std::to_string(index));
    // The test expects this same 2 back from the cord, which shows that the object's answer is
    // passed on.
    return 2;
}

void *sig_channels(Signal *, kiv_atom_long, kiv_atom_long *n)
{
    *n = 4;
    return nullptr;
}

kiv_class *signal_class()
{
    static kiv_class *c = [] {
        auto ctor = []() -> void * {
            auto *x = static_cast<Signal *>(object_alloc(signal_class()));
            x->out = outlet_new(x, "signal");
            return x;
        };
        kiv_class *k = class_new("dtest_signal", kmeth(+ctor), nullptr, sizeof(Signal), nullptr, 0);
        class_addmethod(k, kmeth(sig_startprobe), "signal_startprobe", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(sig_channels), "signal_probechannels", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

TEST_F(Cords, ProbesAskTheObjectThatReallyFeedsTheCord)
{
    signal_class();
    probe_log().clear();
    const std::string sub = patcher_json(
        {"{ \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"inlet\", \"patching_rect\" : [ 20.0, 20.0, 30.0, 30.0 ] } }",
         box_json("obj-2", "+ 1", 20, 80), box_json("obj-3", "+ 2", 20, 140)},
        {line_json("obj-1", 0, "obj-2", 0), line_json("obj-2", 0, "obj-3", 0)});
    load({box_json("obj-1", "dtest_signal", 20, 20), box_json("obj-2", "p feed", 20, 80, ", \"patcher\" : " + sub)},
         {line_json("obj-1", 0, "obj-2", 0)});
    // The object of this box is the subpatcher itself, so the ids used with it are the inner ones
    // and do not clash with the outer obj-1 and obj-2.
    void *inner = object("obj-2");
    void *l = jpatcher_findline(inner, box(inner, "obj-1"), 0, box(inner, "obj-2"), 0);
    void *msg = jpatcher_findline(inner, box(inner, "obj-2"), 0, box(inner, "obj-3"), 0);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(msg, nullptr);
    // Inside the subpatcher the cord's source is an inlet object, which makes no signal. The
    // answer has to be found one level up, at outlet 0 of dtest_signal, whose cord leads into that
    // inlet.
    EXPECT_EQ(jpatchline_isfedby(l, S("signal")), 1);
    EXPECT_EQ(jpatchline_isfedby(l, S("multichannelsignal")), 0);
    kiv_atom_long r = 0;
    // The answer comes back through r, and the 0 in the log is the outlet of the outer object that
    // was asked.
    object_method(l, S("startprobe"), &r);
    EXPECT_EQ(r, 2);
    EXPECT_EQ(probe_log(), (std::vector<std::string>{"start 0"}));
    EXPECT_EQ(object_attr_getlong(l, S("channels")), 4);
    object_method(l, S("endprobe"));
    object_method(l, S("endprobe")); // without a probe: nothing
    // a message cord has one channel
    EXPECT_EQ(jpatchline_isfedby(msg, S("signal")), 0);
    // The inner + 1 stands between this cord and the signal outlet, so the search does not go past
    // it.
    EXPECT_EQ(object_attr_getlong(msg, S("channels")), 1);
}

TEST_F(Cords, AWatchpointIsKeptWrittenAndRemoved)
{
    load({box_json("obj-1", "+ 1", 20, 20), box_json("obj-2", "+ 2", 20, 80)},
         {line_json("obj-1", 0, "obj-2", 0, ", \"watchpoint_id\" : 3, \"watchpoint_flags\" : 1")});
    void *l = first_cord(p);
    kiv_atom_long info[2] = {};
    ASSERT_EQ(object_attr_getlong_array(l, S("wiretap_info"), 2, info), 2);
    EXPECT_EQ(info[0], 3);
    EXPECT_EQ(info[1], 1);
    kiv_dictionary *d = record_of(l);
    kiv_atom_long id = 0;
    EXPECT_EQ(dictionary_getlong(d, S("watchpoint_id"), &id), 0);
    EXPECT_EQ(id, 3);
    freeobject(d);
    const kiv_atom_long zero[2] = {0, 0};
    // An id of 0 means no watchpoint, so setting 0, 0 removes it and the record no longer has the
    // key.
    object_attr_setlong_array(l, S("wiretap_info"), 2, zero);
    d = record_of(l);
    EXPECT_FALSE(dictionary_hasentry(d, S("watchpoint_id")));
    freeobject(d);
}

} // namespace
