// The "if" box: then and else messages, "out2" and "send", the typed slots and
// their conflicts, 32-bit whole-number inlets, and the bit-pattern test of
// the condition.
#include "objects_support.h"

#include <kiv/kiv_inlet.h>

using namespace objtest;

namespace {

struct If : ObjectsTest {};

} // namespace

TEST_F(If, ThenOnly)
{
    // The inlet count follows the highest slot number used, here 1. Without an else part a false
    // condition sends nothing, and bang evaluates again with the 3 kept from the previous message.
    Box b("if", "$i1 > 5 then bang");
    ASSERT_NE(b.x, nullptr);
    EXPECT_EQ(outlet_count(b.x), 1);
    EXPECT_EQ(inlet_count(b.x), 1);
    EXPECT_EQ(b.send("int 7"), Lines{"0:bang"});
    EXPECT_EQ(b.send("int 3"), Lines{});
    EXPECT_EQ(b.send("bang"), Lines{});
}

TEST_F(If, Out2AndElse)
{
    // "out2" sends its message to the second outlet, index 1; a message without it goes to index
    // 0.
    Box b("if", "$i1 == $i2 then out2 same else different");
    ASSERT_NE(b.x, nullptr);
    EXPECT_EQ(inlet_count(b.x), 2);
    EXPECT_EQ(outlet_count(b.x), 2);
    // Steps are separated by bars. The right inlet only stores its 4, and the left inlet stores
    // and evaluates, so a single line comes out.
    EXPECT_EQ(b.run("1:int 4|int 4"), Lines{"1:same"});
    EXPECT_EQ(b.send("int 5"), Lines{"0:different"});
}

TEST_F(If, FloatSlotAndArguments)
{
    Box b("if", "$f1 > 0.5 then $f1");
    EXPECT_EQ(b.send("float 0.7"), Lines{"0:float 0.7f"});
    EXPECT_EQ(b.send("int 1"), Lines{"0:float 1f"}) << "an integer into a float slot is stored as a float";
    Box c("if", "$i1 > 1 then $i1");
    // 2.9 is truncated on its way into the whole-number slot, and the message sends the stored 2.
    EXPECT_EQ(c.send("float 2.9"), Lines{"0:int 2"});
}

// A message that goes to a named receiver needs no outlet, so the box has none.
TEST_F(If, SendToANamedReceiver)
{
    Box b("if", "$i1 then send objtest_foo $i1");
    ASSERT_NE(b.x, nullptr);
    EXPECT_EQ(outlet_count(b.x), 0);
    Sink *r = make_sink(9);
    // The receiver is bound after the box was made, so the name must be resolved when the message
    // is sent. It is unbound again before the sink is freed.
    S("objtest_foo")->thing = &r->ob;
    EXPECT_EQ(b.send("int 3"), Lines{"9:int 3"});
    EXPECT_EQ(b.send("int 0"), Lines{});
    S("objtest_foo")->thing = nullptr;
    freeobject(r);
}

TEST_F(If, WholeNumberInletsTakeThirtyTwoBits)
{
    // 3000000000 does not fit 32 signed bits and wraps to 3000000000 - 4294967296, or -1294967296,
    // which equals the other inlet.
    Box b("if", "$i1 == $i2 then $i2");
    EXPECT_EQ(b.run("1:int 3000000000|int -1294967296"), Lines{"0:int -1294967296"});
    // a float outside 32 bits stored into a whole-number slot is the lowest value
    Box f("if", "$i1 == -2147483648 then yes");
    // "set" stores without evaluating; the one line comes from the bang.
    EXPECT_EQ(f.run("set 3000000000.5|bang"), Lines{"0:yes"});
    EXPECT_EQ(f.send("float 1e300"), Lines{"0:yes"});
    EXPECT_EQ(f.send("float nan"), Lines{"0:yes"});
}

// A symbol cannot go into a whole-number slot: the box posts a conflict and keeps the old value.
TEST_F(If, TypeConflict)
{
    Box b("if", "$i1 then yes");
    kivtest::ConsoleMark mark;
    EXPECT_EQ(b.send("set foo"), Lines{});
    EXPECT_TRUE(mark.has("type conflict, 0, if 1, in 3"));
    EXPECT_EQ(b.send("bang"), Lines{}) << "the slot kept 0";
    // the following atoms are still stored
    Box c("if", "$i1 + $i2 then $i2");
    // foo is refused for slot 1 but 5 still reaches slot 2, so the later bang finds 0 + 5, which
    // is true.
    c.send("set foo 5");
    EXPECT_EQ(c.send("bang"), Lines{"0:int 5"});
    // numbers at the left inlet leave a symbol slot alone, silently
    Box d("if", "size(\"$s1\") == 0 then empty");
    kivtest::ConsoleMark quiet;
    // The number is not stored, yet the left inlet still evaluates.
    EXPECT_EQ(d.send("int 3"), Lines{"0:empty"});
    EXPECT_EQ(d.send("float 3.5"), Lines{"0:empty"});
    EXPECT_TRUE(quiet.lines().empty());
}

TEST_F(If, SymbolSlotStartsAsTheEmptySymbol)
{
    Box b("if", "size(\"$s1\") == 0 then empty $s1");
    ASSERT_NE(b.x, nullptr);
    EXPECT_EQ(b.send("bang"), Lines{"0:empty "});
    // No table has this name, so size gives 0 and the condition stays true while $s1 now prints
    // the name.
    EXPECT_EQ(b.send("symbol objtest_nosuch"), Lines{"0:empty objtest_nosuch"});
}

TEST_F(If, EmptyThenPart)
{
    // An empty then part is valid and sends nothing. The else part begins with a number, so it
    // goes out as an int message.
    Box b("if", "$i1 then else 1");
    EXPECT_EQ(b.send("int 1"), Lines{});
    EXPECT_EQ(b.send("int 0"), Lines{"0:int 1"});
}

TEST_F(If, NegativeZeroIsTrue)
{
    Box b("if", "$f1 then yes else no");
    // Negative zero has its sign bit set, so its bit pattern is not zero, although it compares
    // equal to 0.0.
    EXPECT_EQ(b.send("float -0.0"), Lines{"0:yes"});
    EXPECT_EQ(b.send("float 0.0"), Lines{"0:no"});
}

TEST_F(If, MessagesRaiseTheInletCountAndTypeUntypedSlots)
{
    // $f3 appears only in the message but still creates the third inlet. Slot 2 is mentioned
    // nowhere and becomes an int.
    Box b("if", "$i1 then $f3 $s12");
    ASSERT_NE(b.x, nullptr);
    ASSERT_EQ(inlet_count(b.x), 3);
    EXPECT_EQ(inlet_type(inlet_nth(b.x, 1)), S("int"));
    EXPECT_EQ(inlet_type(inlet_nth(b.x, 2)), S("float"));
    // "$s12" refers to argument 1; the slot keeps its type from the condition
    EXPECT_EQ(b.run("2:float 2.5|int 7"), Lines{"0:list 2.5f 7"});
}

TEST_F(If, MissingThen)
{
    // The keyword is missing, or nothing usable stands before it; each form ends in the same
    // message, posted once.
    for (const char *args : {"", "$i1 > 2", "then bang"}) {
        kivtest::ConsoleMark mark;
        EXPECT_EQ(make_object("if", args), nullptr) << args;
        EXPECT_EQ(mark.count("if: missing then"), 1) << args;
    }
    kivtest::ConsoleMark mark;
    // Here "then" is present, so the condition reaches the expression compiler, which gives its
    // own reason.
    EXPECT_EQ(make_object("if", "3 4 then bang"), nullptr);
    EXPECT_TRUE(mark.has("missing operation"));
}

TEST_F(If, NinthInletMessagesAddressNoSlot)
{
    // One message for each slot type is sent to number 9. None may post anything, and the box must
    // work as before afterwards.
    Box b("if", "$i1 then $i1");
    kivtest::ConsoleMark mark;
    b.send("in9 5");
    b.send("ft9 5.5");
    b.send("sm9 x");
    EXPECT_TRUE(mark.lines().empty());
    EXPECT_EQ(b.send("int 1"), Lines{"0:int 1"});
}

TEST_F(If, Tooltips)
{
    Box b("if", "$i1 == $i2 then out2 same else different");
    // The first argument picks inlets (1) or outlets (2), and the second counts from 0, so inlet 1
    // is described as $i2.
    EXPECT_EQ(b.assist(1, 1), "int = $i2, float = $f2");
    EXPECT_EQ(b.assist(2, 0), " Message Following \"then\" or \"else\"");
    EXPECT_EQ(b.assist(2, 1), " Message if \"out2\" Follows then or else");
    // Index 2 is past the last of the two outlets, and the text buffer is left alone.
    EXPECT_EQ(b.assist(2, 2), "(untouched)");
    EXPECT_EQ(b.inletinfo(1), 1);
}
