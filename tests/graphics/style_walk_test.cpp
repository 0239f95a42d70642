// Where a styled attribute's value comes from (the object, its style and that
// style's parents, its patcher and the patcher's styles, the style-override
// object, the default style), and the setter's rules: equal values stay
// inherited, a reassigned style takes over, sets from other threads land on
// the main thread and never on a freed object.
#include "style_test_util.h"

#include <kiv/kiv_defer.h>
#include <kiv/kiv_sched.h>

#include <functional>
#include <thread>

using namespace styletest;

namespace {

// ---- the walk ----

struct WalkCase {
    // Printed by both tests that run the table, so a failing row can be told apart from its
    // neighbours.
    const char *what;
    // Sets up styles in the given World and returns the object to read. The tests do not free what
    // it returns.
    std::function<void *(World &)> build; // the box read
    const char *attr;
    // An empty optional means the read yields no value at all, which is a different outcome from
    // reaching the default style and getting kGlobalBg.
    std::optional<Colour> expected;
};

// Shared by the single-read test and the several-reads test, so a new row is checked both ways.
// Each row runs in a World of its own, which is why the names S, T, P and A can be reused with
// different contents.
const WalkCase kWalk[] = {
    {"a box's own value", [](World &w) {
         void *b = w.box();
         set(b, "bgcolor", kRed);
         return b;
     }, "bgcolor", kRed},
    {"box -> S -> T: T's value", [](World &w) {
         // S names T before T is defined, so this row also needs the parent to be found by name
         // after both exist.
         define(w.p, "S", "T");
         define(w.p, "T", nullptr, {{"bgcolor", kGreen}});
         void *b = w.box();
         set_style(b, "S");
         return b;
     }, "bgcolor", kGreen},
    {"box -> S -> T: S's value first", [](World &w) {
         // Both styles hold bgcolor; blue shows that the nearer one wins and green would mean the
         // walk had skipped S.
         define(w.p, "S", "T", {{"bgcolor", kBlue}});
         define(w.p, "T", nullptr, {{"bgcolor", kGreen}});
         void *b = w.box();
         set_style(b, "S");
         return b;
     }, "bgcolor", kBlue},
    {"box -> S -> T, none holds: no value, the patcher is not asked", [](World &w) {
         define(w.p, "S", "T");
         // T holds only textcolor, so neither style can answer for bgcolor. The red put on the
         // patcher is the decoy: a walk that went on from the box's styles to the patcher would
         // return kRed instead of nothing.
         define(w.p, "T", nullptr, {{"textcolor", kGreen}});
         set(w.p, "bgcolor", kRed);
         void *b = w.box();
         set_style(b, "S");
         return b;
     }, "bgcolor", std::nullopt},
    {"box without a style: the patcher's own value", [](World &w) {
         set(w.p, "bgcolor", kRed);
         return w.box();
     }, "bgcolor", kRed},
    {"box without a style: the patcher's style's parent", [](World &w) {
         // P holds nothing itself, so yellow can only come through its parent Q. The style is
         // assigned to the patcher, and the box stays without one.
         define(w.p, "P", "Q");
         define(w.p, "Q", nullptr, {{"bgcolor", kYellow}});
         set_style(w.p, "P");
         return w.box();
     }, "bgcolor", kYellow},
    {"box without a style: past the patcher's styles to the default style", [](World &w) {
         // The patcher's style lacks bgcolor, yet the walk goes on to the default style. A box's
         // own style that lacks the value ends the walk with nothing instead, as the S and T row
         // above shows.
         define(w.p, "P", nullptr, {{"textcolor", kYellow}});
         set_style(w.p, "P");
         return w.box();
     }, "bgcolor", kGlobalBg},
    {"box without a style: the style-override object", [](World &w) {
         // The override is a box without a patcher, found through the patcher's "styleoverride"
         // entry. Its own bgcolor is what the other box should read.
         void *over = new_box(nullptr, box_class("styletest_override"));
         w.boxes.push_back(over);
         object_obex_storeflags(w.p, S("styleoverride"), over, KIV_HT_NOTOBJ);
         set(over, "bgcolor", kBlue);
         return w.box();
     }, "bgcolor", kBlue},
    {"box without a style: the default style", [](World &w) { return w.box(); }, "bgcolor", kGlobalBg},
    {"a style whose parent no table holds", [](World &w) {
         // No style called "nosuch" is ever defined, so the chain breaks there and the read gives
         // nothing rather than the default style's colour.
         define(w.p, "S", "nosuch");
         void *b = w.box();
         set_style(b, "S");
         return b;
     }, "bgcolor", std::nullopt},
    {"a style based on \"global\"", [](World &w) {
         // "global" is not defined in this patcher either, but as a parent name it leads to the
         // default style, so the result is kGlobalBg and not an empty read.
         define(w.p, "S", "global");
         void *b = w.box();
         set_style(b, "S");
         return b;
     }, "bgcolor", kGlobalBg},
    {"an A <-> B cycle ends with no value", [](World &w) {
         // Neither style holds bgcolor, so only noticing the repeat can end this walk: A, B, then
         // A again.
         define(w.p, "A", "B");
         define(w.p, "B", "A");
         void *b = w.box();
         set_style(b, "A");
         return b;
     }, "bgcolor", std::nullopt},
    {"a style that names itself", [](World &w) {
         define(w.p, "A", "A");
         void *b = w.box();
         set_style(b, "A");
         return b;
     }, "bgcolor", std::nullopt},
    {"a style map reads the mapped name while inherited", [](World &w) {
         // The style holds both names with different colours so the result tells which was asked:
         // knobcolor is mapped to elementcolor, giving green, while red would mean the map was
         // ignored.
         define(w.p, "S", nullptr, {{"elementcolor", kGreen}, {"knobcolor", kRed}});
         void *b = w.box();
         set_style(b, "S");
         return b;
     }, "knobcolor", kGreen},
    {"a style map through to the default style", [](World &w) { return w.box(); }, "knobcolor", kGlobalElement},
};

TEST(StyleWalk, WhereTheValueComesFrom)
{
    for (const WalkCase &c : kWalk) {
        // Built inside the loop so that no style, override or patcher value from one row can
        // answer for the next.
        World w;
        void *b = c.build(w);
        EXPECT_EQ(read(b, c.attr), c.expected) << c.what;
    }
}

TEST(StyleWalk, AMultiStyleAnswersOnlyItsClasses)
{
    World w;
    // Built by hand and stored only after its multi flag, value and parent are set, so the
    // patcher's table receives it complete.
    kiv_style *s = style_new(S("M"));
    s->multi = 1;
    kiv_atom av[4];
    set_atoms(av, kRed);
    // The red is recorded for the class styletest_dial only; the knob box below is the one that
    // must not get it.
    style_setvalueof(s, S("textcolor"), S("styletest_dial"), 4, av);
    style_attr_setinherited_internal(s, S("textcolor"), nullptr, 1, 0);
    s->parentstyle = S("global");
    style_store(w.p, S("M"), s);
    void *dial = w.box(box_class("styletest_dial"));
    void *knob = w.box(box_class("styletest_knob"));
    set_style(dial, "M");
    set_style(knob, "M");
    EXPECT_EQ(read(dial, "textcolor"), kRed);
    // The multi style has no entry for the knob's class, so the read moves on to the parent
    // "global" and gets opaque black instead of red.
    EXPECT_EQ(read(knob, "textcolor"), (Colour{0, 0, 0, 1})) << "left to the next holder";
    kiv_atom_long ac = 4;
    kiv_atom buf[4], *bv = buf;
    // A marker value: after the refused read below, finding 77 still there shows that the caller's
    // buffer was not written.
    atom_setlong(buf, 77);
    EXPECT_EQ(style_getvalue(s, S("textcolor"), S("textcolor"), S("styletest_knob"), &ac, &bv, knob), -1);
    EXPECT_EQ(atom_getlong(buf), 77);
}

TEST(StyleWalk, ASingleClassStyleAnswersEveryClass)
{
    World w;
    // The multi flag is not set here, and that is the only difference that matters from the test
    // above: the value is again stored under styletest_dial but now answers for a knob too.
    kiv_style *s = define(w.p, "S", nullptr);
    kiv_atom av[4];
    set_atoms(av, kBlue);
    style_setvalueof(s, S("textcolor"), S("styletest_dial"), 4, av);
    style_attr_setinherited_internal(s, S("textcolor"), nullptr, 1, 0);
    void *knob = w.box(box_class("styletest_knob"));
    set_style(knob, "S");
    EXPECT_EQ(read(knob, "textcolor"), kBlue);
}

TEST(StyleWalk, AStyleMapSwitchesBetweenInheritedAndOwn)
{
    World w;
    define(w.p, "S", nullptr, {{"elementcolor", kGreen}, {"knobcolor", kRed}});
    void *b = w.box();
    set_style(b, "S");
    EXPECT_EQ(read(b, "knobcolor"), kGreen);
    set(b, "knobcolor", kBlue);
    // Setting the attribute gives the box a value of its own, and the map no longer applies: the
    // next read is blue, not the style's elementcolor.
    EXPECT_EQ(object_attr_getinherited(b, S("knobcolor")), 0);
    EXPECT_EQ(read(b, "knobcolor"), kBlue);
    // Giving up the own value brings the map back, so the read returns to green and not to the red
    // that the style holds under knobcolor.
    object_attr_setinherited(b, S("knobcolor"), 1, 0);
    EXPECT_EQ(read(b, "knobcolor"), kGreen);
    // The two lookups run in opposite directions and differ when there is no mapping: from
    // attribute to mapped name gives null, while from mapped name to attribute gives back the name
    // it was asked about.
    EXPECT_EQ(object_attr_stylemapname(b, S("knobcolor")), S("elementcolor"));
    EXPECT_EQ(object_attr_stylemapname(b, S("bgcolor")), nullptr);
    EXPECT_EQ(object_attr_attrname_forstylemap(b, S("elementcolor")), S("knobcolor"));
    EXPECT_EQ(object_attr_attrname_forstylemap(b, S("textcolor")), S("textcolor"));
}

TEST(StyleWalk, TwoPatchersEachResolveTheirOwnStyle)
{
    // Both patchers define a style with the same name, so each colour proves the name was resolved
    // in the box's own patcher and not in a table shared by the two.
    World one, two;
    define(one.p, "A", nullptr, {{"bgcolor", kRed}});
    define(two.p, "A", nullptr, {{"bgcolor", kBlue}});
    void *a = one.box(), *b = two.box();
    set_style(a, "A");
    set_style(b, "A");
    EXPECT_EQ(read(a, "bgcolor"), kRed);
    EXPECT_EQ(read(b, "bgcolor"), kBlue);
    // A was defined without a parent, which reads back as the empty symbol.
    EXPECT_EQ(object_attr_getsym(b, S("parentstyle")), S(""));
}

// Reads of several attributes at once answer as each read alone, into a
// buffer of the caller's and into one the getter makes.
void expect_several_as_alone(void *x, const std::vector<const char *> &names, const char *what)
{
    const int n = int(names.size());
    std::vector<kiv_symbol *> syms;
    for (const char *name : names)
        syms.push_back(S(name));
    // With 0 the getter has to make the buffer, 1 announces less room than a colour's four atoms,
    // and 4 fits a colour exactly.
    for (kiv_atom_long given : {0, 1, 4}) {
        // Slots are four atoms apart even when only one is announced, so a getter that writes a
        // whole colour cannot spill into the next name's slot.
        std::vector<kiv_atom> room(size_t(n) * 4);
        std::vector<kiv_atom_long> ac(size_t(n), given);
        std::vector<kiv_atom *> av(size_t(n), nullptr);
        // Starts at 99 so that an entry the call leaves unwritten shows up as a mismatch with the
        // single read.
        std::vector<kiv_err> err(size_t(n), 99);
        for (int i = 0; i < n && given; i++)
            av[size_t(i)] = &room[size_t(i) * 4];
        kiv::styles::attr_getvalueof_several(x, n, syms.data(), ac.data(), av.data(), err.data());
        for (int i = 0; i < n; i++) {
            kiv_atom alone_room[4];
            kiv_atom_long alone_ac = given;
            kiv_atom *alone_av = given ? alone_room : nullptr;
            // The single read is the reference: it gets the same announced size and the same kind
            // of buffer, so error, count and values can be compared one to one.
            const kiv_err alone = object_attr_getvalueof(x, syms[size_t(i)], &alone_ac, &alone_av);
            EXPECT_EQ(err[size_t(i)], alone) << what << ": " << names[size_t(i)];
            EXPECT_EQ(ac[size_t(i)], alone_ac) << what << ": " << names[size_t(i)];
            // a fill's getter may hand out a dictionary of its own each time
            for (kiv_atom_long k = 0; alone == 0 && k < alone_ac && k < ac[size_t(i)]; k++)
                EXPECT_TRUE(atom_gettype(alone_av + k) == KIV_A_OBJ
                                ? atom_gettype(av[size_t(i)] + k) == KIV_A_OBJ
                                : atom_equals(av[size_t(i)] + k, alone_av + k))
                    << what << ": " << names[size_t(i)];
            // A pointer that differs from the one passed in is a buffer the getter made, and the
            // caller has to free it. An unchanged pointer refers to the local array or to room and
            // must not reach sysmem_freeptr.
            if (alone_av != (given ? alone_room : nullptr))
                sysmem_freeptr(alone_av);
            if (av[size_t(i)] != (given ? &room[size_t(i) * 4] : nullptr))
                sysmem_freeptr(av[size_t(i)]);
        }
    }
}

TEST(StyleWalk, SeveralReadsAtOnceAnswerAsEachAlone)
{
    for (const WalkCase &c : kWalk) {
        World w;
        void *b = c.build(w);
        // Mixes a mapped, a plain, an unknown and a fill attribute in one call, and asks for
        // bgcolor twice so that a repeated name must be answered in both places.
        expect_several_as_alone(b, {"knobcolor", "bgcolor", "plain", "nosuch", "textcolor", "bgfillcolor", "bgcolor"},
                                c.what);
    }
    const std::vector<const char *> fonts{"fontname", "fontsize", "fontface", "textjustification", "rect", "nosuch"};
    World w;
    expect_several_as_alone(w.p, fonts, "a patcher's fonts from the default style");
    object_attr_setfloat(w.p, S("fontsize"), 17.0);
    object_attr_setsym(w.p, S("fontname"), S("Courier"));
    expect_several_as_alone(w.p, fonts, "a patcher's own fonts");
    define(w.p, "P", nullptr, {{"fontsize", {9}}, {"fontface", {1}}});
    set_style(w.p, "P");
    // Makes fontsize follow the style's 9, whatever became of the 17.0 set above.
    object_attr_setinherited(w.p, S("fontsize"), 1, 0);
    expect_several_as_alone(w.p, fonts, "a patcher's style");
    // Starting from 7 proves that a null object writes the error into each entry, not just the
    // first.
    kiv_err err[2] = {7, 7};
    kiv_symbol *two[2] = {S("fontname"), S("fontsize")};
    kiv_atom_long ac[2] = {};
    kiv_atom *av[2] = {};
    kiv::styles::attr_getvalueof_several(nullptr, 2, two, ac, av, err);
    EXPECT_EQ(err[0], KIV_ERR_GENERIC);
    EXPECT_EQ(err[1], KIV_ERR_GENERIC);
}

// ---- the setter ----

TEST(StyleSetter, AValueEqualToTheInheritedOneStaysInherited)
{
    World w;
    define(w.p, "S", nullptr, {{"bgcolor", kGreen}});
    void *b = w.box();
    set_style(b, "S");
    set(b, "bgcolor", kGreen);
    EXPECT_EQ(object_attr_getinherited(b, S("bgcolor")), 1);
    set(b, "bgcolor", kRed);
    // A value that differs from the style's becomes the box's own, unlike the equal one before it.
    EXPECT_EQ(object_attr_getinherited(b, S("bgcolor")), 0);
    EXPECT_EQ(read(b, "bgcolor"), kRed);
    // the own value stays own, even set back to what the style holds
    set(b, "bgcolor", kGreen);
    EXPECT_EQ(object_attr_getinherited(b, S("bgcolor")), 0);
}

TEST(StyleSetter, SetInheritedFollowsTheStyleAgainAndNotifies)
{
    World w;
    define(w.p, "S", nullptr, {{"bgcolor", kGreen}});
    void *b = w.box();
    set_style(b, "S");
    set(b, "bgcolor", kRed);
    // Attached after the red is set, so the counts cover only the calls that follow.
    Heard heard(b);
    EXPECT_EQ(object_attr_setinherited(b, S("bgcolor"), 1, 1), 0);
    EXPECT_EQ(read(b, "bgcolor"), kGreen);
    EXPECT_EQ(heard.counts["bgcolor"], 1);
    // Turns the attribute into an own one without setting a new value; passing 0 for notify must
    // leave the count at 1.
    EXPECT_EQ(object_attr_setinherited(b, S("bgcolor"), 0, 0), 0);
    EXPECT_EQ(object_attr_getinherited(b, S("bgcolor")), 0);
    EXPECT_EQ(heard.counts["bgcolor"], 1) << "without notify, nothing is sent";
    EXPECT_EQ(object_attr_setinherited(b, S("nosuch"), 1, 1), -1);
}

TEST(StyleSetter, AssigningAStyleTakesOverEveryStyledAttribute)
{
    World w;
    define(w.p, "S", nullptr, {{"bgcolor", kGreen}, {"textcolor", kBlue}});
    void *b = w.box();
    set(b, "bgcolor", kRed);
    set(b, "textcolor", kRed);
    // With own values for bgcolor and textcolor the answer is 0, which makes the 1 after the style
    // is assigned meaningful.
    EXPECT_EQ(style_object_noneinherited(b), 0);
    Heard heard(b);
    set_style(b, "S");
    EXPECT_EQ(read(b, "bgcolor"), kGreen);
    EXPECT_EQ(read(b, "textcolor"), kBlue);
    EXPECT_EQ(style_object_noneinherited(b), 1) << "only \"style\" is the box's own";
    EXPECT_EQ(object_attr_getinherited(b, S("style")), 0);
    // One assignment changes three attributes, and each is reported exactly once.
    EXPECT_EQ(heard.counts["bgcolor"], 1);
    EXPECT_EQ(heard.counts["textcolor"], 1);
    EXPECT_EQ(heard.counts["style"], 1);
    EXPECT_EQ(object_attr_getsym(b, S("style")), S("S"));
}

TEST(StyleSetter, TheEmptyStyleOnABoxWithoutOneSendsNothing)
{
    World w;
    void *b = w.box();
    Heard heard(b);
    set_style(b, "");
    EXPECT_EQ(heard.total(), 0);
    // An empty name on a box that has no style stores nothing, so "style" itself still counts as
    // inherited.
    EXPECT_EQ(object_attr_getinherited(b, S("style")), 1);
    // an unknown name is kept, and reads back as its own parent
    set_style(b, "nosuch");
    EXPECT_EQ(heard.counts["style"], 1);
    EXPECT_EQ(object_attr_getsym(b, S("parentstyle")), S("nosuch"));
    set_style(b, "");
    EXPECT_EQ(heard.counts["style"], 2) << "clearing a stored style is a change";
}

TEST(StyleSetter, QueriesOfStyledAttributes)
{
    World w;
    void *b = w.box();
    EXPECT_EQ(object_attr_isstyled(b, S("bgcolor")), 1);
    EXPECT_EQ(object_attr_isstyled(b, S("bgfillcolor")), 1);
    EXPECT_EQ(object_attr_isstyled(b, S("plain")), 0);
    // "style" is not itself a styled attribute, which fits style_object_noneinherited answering 1
    // for a box whose only own value is its style.
    EXPECT_EQ(object_attr_isstyled(b, S("style")), 0);
    EXPECT_EQ(object_attr_getfill(b, S("bgfillcolor")), 1);
    EXPECT_EQ(object_attr_getfill(b, S("bgcolor")), 0);
    EXPECT_EQ(style_object_noneinherited(b), 1);
    // Allocated directly rather than made as a box, so it has no table of inherited flags. The two
    // queries then differ: noneinherited answers 0, yet bgcolor alone reports as inherited.
    void *bare = object_alloc(box_class());
    EXPECT_EQ(style_object_noneinherited(bare), 0) << "no table";
    EXPECT_EQ(object_attr_getinherited(bare, S("bgcolor")), 1);
    object_free(bare);
}

TEST(StyleSetter, AStyleFromASavedRecord)
{
    World w;
    define(w.p, "S", nullptr, {{"bgcolor", kGreen}});
    void *b = w.box();
    // The record holds both a style and a red bgcolor of its own. The read must give the style's
    // green, so loading lets the style win over the saved colour.
    Dict d = json(R"({"style":"S","bgcolor":[1,0,0,1]})");
    object_attr_fromdictionary_entry(b, d.get());
    EXPECT_EQ(object_attr_getsym(b, S("style")), S("S"));
    EXPECT_EQ(read(b, "bgcolor"), kGreen);
}

// ---- sets from other threads ----

bool pump_until(const std::function<bool()> &done)
{
    // Bounded to 400 runs of the pump, so a set that never lands fails the test instead of hanging
    // it.
    for (int i = 0; i < 400 && !done(); ++i)
        mainthread_pump_run(5);
    // Asked once more because the last pump run may be the one that finished the work.
    return done();
}

void set_from_worker(void *x, const Colour &c)
{
    // The join keeps the references captured by the lambda valid, and means the set has been
    // issued, but not yet pumped, when this returns.
    std::thread t([&] { set(x, "bgcolor", c); });
    t.join();
}

TEST(StyleThreads, AWorkerSetLandsLaterOnTheMainThread)
{
    World w;
    void *b = w.box();
    // Work left by others may already be queued, so the tests wait for the count to fall back to
    // this level and not to zero.
    const kiv_atom_long pending = defer_pendingcount();
    set_from_worker(b, kRed);
    EXPECT_EQ(read(b, "bgcolor"), kGlobalBg) << "not applied on the worker";
    ASSERT_TRUE(pump_until([&] { return read(b, "bgcolor") == kRed && defer_pendingcount() <= pending; }));
    EXPECT_EQ(object_attr_getinherited(b, S("bgcolor")), 0);
}

TEST(StyleThreads, AWorkerSetIsDroppedWithItsBox)
{
    World w;
    const kiv_atom_long pending = defer_pendingcount();
    // Made without the World's box() because the test frees it itself.
    void *b = new_box(w.p);
    set_from_worker(b, kRed);
    object_free(b);
    void *fresh = w.box(); // may take the freed address: it must not get the colour
    // The queue must be drained before the check, or the test could pass merely because the
    // dropped set had not come up yet.
    ASSERT_TRUE(pump_until([&] { return defer_pendingcount() <= pending; }));
    EXPECT_EQ(object_attr_getinherited(fresh, S("bgcolor")), 1);
}

TEST(StyleThreads, AWorkerFillLandsAfterItsCallerFreedIt)
{
    World w;
    void *b = w.box();
    const kiv_atom_long pending = defer_pendingcount();
    std::thread t([&] {
        kiv_dictionary *d = dictionary_new();
        dictionary_parsejson(d, 0, R"({"type":"color","color":[0,0,1,1]})");
        kiv_atom a;
        atom_setobj(&a, d);
        object_attr_setvalueof(b, S("bgfillcolor"), 1, &a);
        // The set is still waiting for the main thread at this point, so it has to keep what it
        // needs from the dictionary before the worker returns.
        object_free(d); // at once
    });
    t.join();
    ASSERT_TRUE(pump_until([&] { return !object_attr_getinherited(b, S("bgfillcolor")) && defer_pendingcount() <= pending; }));
    kiv_atom four[4];
    kiv_atom_long ac = 4;
    kiv_atom *av = four;
    ASSERT_EQ(object_attr_getvalueof(b, S("bgfillcolor"), &ac, &av), 0);
    // The third atom is blue, the 1 in [0,0,1,1], so the colour outlived the dictionary it came
    // from.
    EXPECT_EQ(atom_getfloat(four + 2), 1.0);
}

} // namespace
