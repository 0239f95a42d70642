// The small boxes: abs, accum, active, bag, bangbang, change, closebang,
// int, float, stripnote and swap as their cases give them, and the obsolete
// stubs.
#include "objects_support.h"

#include <kiv/kiv_inlet.h>
#include <kiv/kiv_objects_obsolete.h>

using namespace objtest;

namespace {

// One table row. cls and args build the box, steps holds the messages to send, split at '|', and
// expected lists what must come out in order, written as outlet number, colon, message. A step may
// begin with an inlet number, as in "1:int 7"; without one it goes to the left inlet.
struct SmallCase {
    const char *cls;
    const char *args;
    const char *steps;
    // Order counts in this list: for "swap 3.5" the row wants "1:int 2" before "0:float 3.5f",
    // because the right outlet fires first. An empty list means the box must stay silent.
    Lines expected;
};

struct SmallObjects : ObjectsTest {};

} // namespace

// The argument picks the number type of several boxes: "accum" and "accum 5" work in whole
// numbers, while "accum 0." and "accum 1.5" work in floats. That is why "set 2.9" followed by a
// bang gives 2 in the first kind and 2.9 in the second.
TEST_F(SmallObjects, CaseTable)
{
    // Rounding differs by path. Whole-number accum rounds a computed result to the nearest, halves
    // away from zero, so 5 * 0.5 = 2.5 gives 3 and -5 * 0.5 gives -3, yet "set 2.9" truncates to
    // 2. Floats hold 24 significant bits, so 16777217 becomes 16777216, and float first cuts an
    // int to 32 bits: 4294967298 is 2^32 + 2 and gives 2. The lowest 64-bit int has no positive
    // counterpart, so abs returns it unchanged. In bag, the right inlet chooses adding (1) or
    // removing (0), bang dumps the newest first, and cut takes out the oldest.
    const SmallCase cases[] = {
        // abs
        {"abs", "0.5", "int -3", {"0:float 3f"}},
        {"abs", "", "float -2.7", {"0:int 2"}},
        {"abs", "", "int -9223372036854775808", {"0:int -9223372036854775808"}},
        {"abs", "0.5", "float -0.0", {"0:float 0f"}},
        {"abs", "0.5", "int 16777217", {"0:float 16777216f"}},
        {"abs", "", "float nan", {"0:int -9223372036854775808"}},
        // accum
        {"accum", "5", "in2 0.5|bang", {"0:int 3"}},
        {"accum", "-5", "in2 0.5|bang", {"0:int -3"}},
        {"accum", "", "2:float 0.5|bang", {"0:int 0"}},
        {"accum", "1", "1:int 2|bang", {"0:int 3"}},
        {"accum", "1.5", "1:float 2.25|bang", {"0:float 3.75f"}},
        {"accum", "1.5", "2:float 2|bang", {"0:float 3f"}},
        {"accum", "", "int 4", {"0:int 4"}},
        {"accum", "", "float 2.5", {"0:int 3"}},
        {"accum", "0.", "float 2.5", {"0:float 2.5f"}},
        {"accum", "3", "set 7|bang", {"0:int 7"}},
        {"accum", "3", "set|bang", {"0:int 3"}},
        {"accum", "3", "set 2.9|bang", {"0:int 2"}},
        {"accum", "0.", "set 2.9|bang", {"0:float 2.9f"}},
        // active
        {"active", "", "int 5", {"0:int 1"}},
        {"active", "", "int 0", {"0:int 0"}},
        // bag
        {"bag", "", "1:int 1|int 5|int 5|bang", {"0:int 5"}},
        {"bag", "dup", "1:int 1|int 5|int 5|bang", {"0:int 5", "0:int 5"}},
        {"bag", "", "1:int 1|int 5|1:int 0|int 5|bang", {}},
        {"bag", "", "1:int 1|int 1|int 2|int 3|bang", {"0:int 3", "0:int 2", "0:int 1"}},
        {"bag", "", "1:int 1|int 1|int 2|int 3|cut|bang", {"0:int 1", "0:int 3", "0:int 2"}},
        {"bag", "", "cut|length", {"0:int 0"}},
        {"bag", "", "1:int 1|int 1|int 2|length|clear|length", {"0:int 2", "0:int 0"}},
        {"bag", "", "1:int 1|float 2.9|bang", {"0:int 2"}},
        {"bag", "dup", "1:int 1|int 5|int 5|1:int 0|int 5|bang", {"0:int 5"}},
        // bangbang
        {"bangbang", "3", "bang", {"2:bang", "1:bang", "0:bang"}},
        {"bangbang", "", "int 4", {"1:bang", "0:bang"}},
        {"bangbang", "2", "foo 1 2", {"1:bang", "0:bang"}},
        {"bangbang", "2", "list 1 2", {"1:bang", "0:bang"}},
        // change
        {"change", "", "int 3", {"1:int 1", "0:int 3"}},
        {"change", "", "int 3|int 3", {"1:int 1", "0:int 3"}},
        {"change", "", "int 3|int 3|int 0", {"1:int 1", "0:int 3", "2:int 1", "0:int 0"}},
        {"change", "0 +", "int 1|int 5|int 2", {"1:int 1", "0:int 1", "0:int 1"}},
        {"change", "0 -", "int 5|int 2", {"1:int 1", "0:int -1"}},
        {"change", "2", "float 2.0", {}},
        {"change", "2.5", "float 2.5", {}},
        {"change", "2.5", "float 2.7", {"0:float 2.7f"}},
        {"change", "", "float 2.7", {"1:int 1", "0:int 2"}},
        {"change", "", "set 4|int 4", {}},
        {"change", "", "set 4|int 0", {"2:int 1", "0:int 0"}},
        {"change", "", "mode +|int 4|int 1", {"1:int 1", "0:int 1"}},
        {"change", "0.", "float nan", {}},
        // closebang
        {"closebang", "", "bang", {"0:bang"}},
        {"closebang", "", "closebang", {"0:bang"}},
        // int
        {"int", "5", "bang", {"0:int 5"}},
        {"int", "5", "float 2.9", {"0:int 2"}},
        {"int", "5", "1:int 7|bang", {"0:int 7"}},
        {"int", "5", "set 8|bang", {"0:int 8"}},
        {"int", "", "float -1e300", {"0:int -9223372036854775808"}},
        // float
        {"float", "2.5", "bang", {"0:float 2.5f"}},
        {"float", "", "int 4294967298", {"0:float 2f"}},
        {"float", "", "1:float 1.25|bang", {"0:float 1.25f"}},
        {"float", "", "1:int 3|bang", {"0:float 3f"}},
        {"float", "", "set 7.5", {}},
        // stripnote
        {"stripnote", "", "int 60", {}},
        {"stripnote", "", "1:int 64|int 60", {"1:int 64", "0:int 60"}},
        {"stripnote", "", "1:float 64.9|float 60.5", {"1:int 64", "0:int 60"}},
        {"stripnote", "", "1:int 64|1:int 0|int 60", {}},
        // swap and fswap
        {"swap", "3.5", "int 2", {"1:int 2", "0:float 3.5f"}},
        {"swap", "", "float 2.9", {"1:int 2", "0:int 0"}},
        {"swap", "4", "1:int 9|int 1", {"1:int 1", "0:int 9"}},
        {"swap", "4", "int 1|bang", {"1:int 1", "0:int 4", "1:int 1", "0:int 4"}},
        {"fswap", "", "float 1.5", {"1:float 1.5f", "0:int 0"}},
        {"fswap", "2.5", "int 3", {"1:float 3f", "0:float 2.5f"}},
    };
    // Every row gets a new box, so a value stored by one row cannot reach the next.
    for (const SmallCase &c : cases) {
        Box b(c.cls, c.args);
        // A box that was not created ends the whole test, since the steps below need it. A wrong
        // output is reported and the loop goes on to the next row.
        ASSERT_NE(b.x, nullptr) << c.cls << " " << c.args;
        EXPECT_EQ(b.run(c.steps), c.expected) << c.cls << " " << c.args << " <- " << c.steps;
    }
}

// Inlets and outlets are fixed when the box is made, and the arguments can change them. For
// bangbang, 7 gives seven outlets, 0 gives two, and 100 is held at 40.
TEST_F(SmallObjects, ShapesOfTheBoxes)
{
    const struct {
        const char *cls, *args;
        kiv_atom_long inlets, outlets;
        // Null stands for an outlet without a type, as in change, whose left outlet may send an
        // int or a float.
        const char *outlet0;
    } cases[] = {
        {"abs", "", 1, 1, "int"},        {"abs", "1.5", 1, 1, "float"},      {"accum", "", 3, 1, "int"},
        {"accum", "1.5", 3, 1, "float"}, {"active", "", 1, 1, "int"},        {"bag", "", 2, 1, "int"},
        {"bangbang", "0", 1, 2, "bang"}, {"bangbang", "100", 1, 40, "bang"}, {"bangbang", "7", 1, 7, "bang"},
        {"change", "", 1, 3, nullptr},   {"closebang", "", 1, 1, "bang"},    {"int", "", 2, 1, "int"},
        {"float", "", 2, 1, "float"},    {"stripnote", "", 2, 2, "int"},     {"swap", "", 2, 2, "int"},
        {"swap", "1.5", 2, 2, "float"},  {"fswap", "", 2, 2, "int"},
    };
    for (const auto &c : cases) {
        Box b(c.cls, c.args);
        ASSERT_NE(b.x, nullptr) << c.cls;
        // The count includes the left inlet, while inlet_nth and outlet_nth number from 0, so
        // accum's third inlet is index 2.
        EXPECT_EQ(inlet_count(b.x), c.inlets) << c.cls << " " << c.args;
        EXPECT_EQ(outlet_count(b.x), c.outlets) << c.cls << " " << c.args;
        // Types are compared as symbol pointers, which works because S returns the same symbol for
        // the same name.
        kiv_symbol *t = outlet_type(outlet_nth(b.x, 0));
        EXPECT_EQ(t, c.outlet0 ? S(c.outlet0) : nullptr) << c.cls << " " << c.args;
    }
    // typed inlets: accum's second inlet follows its mode, the third takes floats
    Box whole("accum", "");
    EXPECT_EQ(inlet_type(inlet_nth(whole.x, 1)), S("int"));
    EXPECT_EQ(inlet_type(inlet_nth(whole.x, 2)), S("float"));
    Box fl("accum", "0.5");
    EXPECT_EQ(inlet_type(inlet_nth(fl.x, 1)), S("float"));
    // The right inlet of swap follows the argument too: 1.5 makes it a float inlet.
    Box sw("swap", "1.5");
    EXPECT_EQ(inlet_type(inlet_nth(sw.x, 1)), S("float"));
}

TEST_F(SmallObjects, AliasesAreRegistered)
{
    for (const char *name : {"b", "i", "f"})
        EXPECT_NE(class_findbyname(S("box"), S(name)), nullptr) << name;
    // Finding a name in the registry does not show that it can build a box with its argument, so
    // one is made and its outlets are counted.
    Box b("b", "3");
    EXPECT_EQ(outlet_count(b.x), 3);
}

TEST_F(SmallObjects, AccumRefusesOtherArguments)
{
    // The mark has to exist before the call under test, because it sees the console lines posted
    // after it was made.
    kivtest::ConsoleMark mark;
    // A refused argument yields null rather than a box with default values, so there is nothing to
    // free.
    EXPECT_EQ(make_object("accum", "foo"), nullptr);
    EXPECT_TRUE(mark.has("accum: bad input arg"));
}

TEST_F(SmallObjects, BagSendsToABoundObject)
{
    Box b("bag", "");
    // The 1 in the right inlet stays in force for both numbers, so 4 and 9 are both added.
    b.run("1:int 1|int 4|int 9");
    Sink *r = make_sink(7);
    // Binding means pointing the symbol's thing at the receiver. The box looks the name up at the
    // time of each send, which is why the same box later finds nobody under it.
    S("objtest_bagdest")->thing = &r->ob;
    // The sink marks what it receives with its own number, 7, so these lines came through the
    // symbol and not through outlet 0. The order is newest first, as with bang.
    EXPECT_EQ(b.send("send objtest_bagdest"), (Lines{"7:int 9", "7:int 4"}));
    // A word after the name picks what is sent: "length" sends the item count, and the unknown
    // word in the next check sends nothing.
    EXPECT_EQ(b.send("send objtest_bagdest length"), Lines{"7:int 2"});
    EXPECT_EQ(b.send("send objtest_bagdest other"), Lines{});
    // The symbol must be cleared before the sink is freed. Otherwise the send below would follow a
    // pointer to released memory.
    S("objtest_bagdest")->thing = nullptr;
    freeobject(r);
    EXPECT_EQ(b.send("send objtest_bagdest"), Lines{});
    kivtest::ConsoleMark mark;
    // The first argument has to be a symbol, so a number is refused with a console message.
    b.send("send 3");
    EXPECT_TRUE(mark.has("missing or incorrect arguments to send"));
}

// A list gives the item first and then the add or remove flag: "5 1" adds 5 and "5 0" takes it out
// again, leaving 6.
TEST_F(SmallObjects, BagListAddsAndRemoves)
{
    Box b("bag", "");
    b.send_list("5 1");
    b.send_list("6 1");
    b.send_list("5 0");
    EXPECT_EQ(b.send("bang"), Lines{"0:int 6"});
}

TEST_F(SmallObjects, IntAndFloatSendToBoundObjects)
{
    Sink *r = make_sink(3);
    S("objtest_dest")->thing = &r->ob;
    Box i("int", "5");
    // The number is stored as well as sent. The bang that follows gives 9 in place of the initial
    // 5.
    EXPECT_EQ(i.send("send objtest_dest 9"), Lines{"3:int 9"});
    EXPECT_EQ(i.send("bang"), Lines{"0:int 9"});
    Box f("float", "");
    // The value is narrowed to a float before it is delivered, so the receiver gets 16777216.
    EXPECT_EQ(f.send("send objtest_dest 16777217"), Lines{"3:float 16777216f"});
    EXPECT_EQ(f.send("send objtest_dest 2.5"), Lines{"3:float 2.5f"});
    // Both boxes keep using this name below, so it must be unbound before the sink goes away.
    S("objtest_dest")->thing = nullptr;
    freeobject(r);
    // unbound: int changes nothing, float still stores the number
    EXPECT_EQ(i.send("send objtest_dest 4"), Lines{});
    EXPECT_EQ(i.send("bang"), Lines{"0:int 9"});
    EXPECT_EQ(f.send("send objtest_dest 7"), Lines{});
    EXPECT_EQ(f.send("bang"), Lines{"0:float 7f"});
    kivtest::ConsoleMark mark;
    // Two forms are refused, a number where the name belongs and no argument at all, and each
    // posts the message once.
    i.send("send 1");
    f.send("send");
    EXPECT_EQ(mark.count("missing or incorrect arguments to send"), 2);
}

TEST_F(SmallObjects, SwapWarnsAboutExtraArguments)
{
    // The warning is posted while the box is being built, so the mark comes first.
    kivtest::ConsoleMark mark;
    Box b("swap", "1 2");
    EXPECT_TRUE(mark.has("swap: too many arguments"));
    // The extra argument does not stop creation. The first one is kept as the stored value and
    // leaves by the left outlet after the 5 on the right.
    EXPECT_EQ(b.send("int 5"), (Lines{"1:int 5", "0:int 1"}));
}

TEST_F(SmallObjects, Tooltips)
{
    const struct {
        const char *cls, *args;
        // kind is 1 for an inlet and 2 for an outlet; index counts from 0 at the left.
        kiv_atom_long kind, index;
        const char *text;
    } cases[] = {
        {"abs", "", 1, 0, " Input for Absolute Value"},
        {"abs", "", 2, 0, " Absolute Value of Input"},
        {"accum", "", 1, 0, " int Sets and Outputs Value, bang Outputs Value"},
        {"accum", "", 1, 1, " Add Input to Current Value"},
        {"accum", "", 1, 2, " Multiplies Current Value by Input"},
        {"accum", "", 2, 0, " Accumulator Output"},
        {"active", "", 1, 0, " 1 When Window Active, O When Window Inactive"},
        {"active", "", 2, 0, " 1 When Window Active, O When Window Inactive"},
        {"bag", "", 1, 0, " list Adds Items, bang Dumps Items"},
        {"bag", "", 1, 1, " Item Value in List"},
        {"bag", "", 2, 0, " Output for Items When bang is Received"},
        {"bangbang", "3", 1, 0, "Any Message, Repeated as One or More bangs"},
        {"bangbang", "3", 2, 2, "First bang Output"},
        {"bangbang", "3", 2, 1, "bang Output After Right Outlet"},
        {"bangbang", "3", 2, 0, "Last bang Output"},
        {"change", "", 1, 0, " Repeated to Output if Number Changes"},
        {"change", "", 2, 0, " Number if it Changes"},
        {"change", "", 2, 1, " 1 for Logical Transition from 0 to Non-Zero"},
        {"change", "", 2, 2, " 1 for Logical Transition from Non-Zero to 0"},
        {"closebang", "", 1, 0, " Sends bang When Patcher Window Is Closed"},
        {"closebang", "", 2, 0, " Sends bang When Patcher Window Is Closed"},
        {"int", "", 1, 0, " bang Outputs Value, int Sets and Outputs Value"},
        {"int", "", 1, 1, " Set Value Without Output"},
        {"int", "", 2, 0, " Value"},
        {"float", "", 1, 1, " Set Value Without Output"},
        {"stripnote", "", 1, 0, " Pitch (from notein Left Outlet)"},
        {"stripnote", "", 1, 1, " Velocity (from notein Velocity Outlet)"},
        {"stripnote", "", 2, 0, " Pitch"},
        {"stripnote", "", 2, 1, " Velocity if Note-on Message"},
        {"swap", "", 1, 0, " Sets Value for Right Outlet, Causes Output"},
        {"swap", "", 1, 1, " Sets Value for Left Outlet"},
        {"swap", "", 2, 0, " Value From Right Inlet"},
        {"swap", "", 2, 1, " Value From Left Inlet"},
    };
    // The texts are compared exactly, including the leading space that many of them carry. The
    // bangbang texts depend on position: with three outlets, index 2 is the first to fire and
    // index 0 the last.
    for (const auto &c : cases) {
        Box b(c.cls, c.args);
        EXPECT_EQ(b.assist(c.kind, c.index), c.text) << c.cls << " " << c.kind << " " << c.index;
    }
    // The answer is 0 for the left inlet, which causes output, and 1 for the second, which stores
    // its value until the left one is used.
    for (const char *cls : {"accum", "bag", "int", "float", "stripnote", "swap"}) {
        Box b(cls, "");
        EXPECT_EQ(b.inletinfo(0), 0) << cls;
        EXPECT_EQ(b.inletinfo(1), 1) << cls;
    }
}

TEST_F(SmallObjects, ObsoleteStubsSayTheyAreNotSupported)
{
    kivtest::ConsoleMark mark;
    // Null is enough for these calls, which report themselves and hand back no object.
    EXPECT_EQ(patchbox(nullptr), nullptr);
    EXPECT_EQ(ed_new(nullptr), nullptr);
    ed_vis(nullptr);
    ed_settext(nullptr, nullptr, 0);
    // The full list is compared, so an extra line, a missing one or a changed order fails. The
    // first message ends in an exclamation mark and the others do not.
    EXPECT_EQ(mark.lines(), (Lines{"patchbox: no longer supported!", "ed_new: no longer supported",
                                   "ed_vis: no longer supported", "ed_settext: no longer supported"}));
}
