// The "expr" box and the exported interface: inlets by declared slot type,
// the slot messages and their refusals, lists, the text cap, and the slots
// that expr_eval makes whole.
#include "objects_support.h"

#include <kiv/kiv_expr.h>
#include <kiv/kiv_inlet.h>

#include <string>

using namespace objtest;

namespace {

struct ExprBox : ObjectsTest {};

// Puts the type in front of the value, so a whole 3 and a float 3 don't compare equal.
std::string text_of(const kiv_atom &a)
{
    return a.type == KIV_A_LONG ? "W " + std::to_string(a.w.l) : a.type == KIV_A_FLOAT ? "F " + word(a) : "?";
}

} // namespace

// In the steps, a number before the colon picks the inlet, and a step without one goes to the left
// inlet. The right inlet only stores its 3; the left one stores 4 and evaluates. A later bang uses
// both stored values again.
TEST_F(ExprBox, TwoInletsAndStoredSlots)
{
    Box b("expr", "$i1 + $i2");
    ASSERT_NE(b.x, nullptr);
    EXPECT_EQ(inlet_count(b.x), 2);
    EXPECT_EQ(b.run("1:int 3|int 4"), Lines{"0:int 7"});
    EXPECT_EQ(b.send("bang"), Lines{"0:int 7"});
}

// The elements fill the slots from the left. A single output line shows that the second element
// didn't cause another evaluation.
TEST_F(ExprBox, ListSetsAllInputsAndEvaluatesOnce)
{
    Box b("expr", "$i1 + $i2");
    EXPECT_EQ(b.send_list("3 4"), Lines{"0:int 7"});
}

// The highest slot number decides how many inlets there are, so $f3 alone gives three. The 5 sent
// to the unused second slot changes nothing: 1.5 * 2 = 3.
TEST_F(ExprBox, UnusedSlotBetweenVariablesGetsAnIgnoringIntInlet)
{
    Box b("expr", "$f3 * 2");
    ASSERT_NE(b.x, nullptr);
    ASSERT_EQ(inlet_count(b.x), 3);
    EXPECT_EQ(inlet_type(inlet_nth(b.x, 1)), S("int"));
    EXPECT_EQ(inlet_type(inlet_nth(b.x, 2)), S("float"));
    kivtest::ConsoleMark mark;
    EXPECT_EQ(b.run("1:int 5|2:float 1.5|bang"), Lines{"0:float 3f"});
    EXPECT_TRUE(mark.lines().empty()) << "numbers for an undeclared slot are ignored silently";
}

// The slot's declared type decides how a number is stored. 7.9 becomes 7, and 7 / 2 is a whole
// division giving 3; in the other direction 3 becomes 3.0, so the result is a float.
TEST_F(ExprBox, FloatIntoWholeSlotIsTruncated)
{
    Box b("expr", "$i1 / 2");
    EXPECT_EQ(b.send("float 7.9"), Lines{"0:int 3"});
    Box c("expr", "$f1 * 2");
    EXPECT_EQ(c.send("int 3"), Lines{"0:float 6f"});
    Box d("expr", "$i1 + 1");
    // NaN is stored as the smallest 64-bit whole number, -9223372036854775808, and adding 1 gives
    // the value expected here.
    EXPECT_EQ(d.send("float nan"), Lines{"0:int -9223372036854775807"});
}

// A slot counts as declared even inside the quoted table name. The outlet has no fixed type, since
// the result may be a whole number or a float.
TEST_F(ExprBox, InletTypesFollowTheSlots)
{
    Box b("expr", "$i1 + $f2 + size(\"$s3\")");
    ASSERT_EQ(inlet_count(b.x), 3);
    EXPECT_EQ(inlet_type(inlet_nth(b.x, 1)), S("float"));
    EXPECT_EQ(inlet_type(inlet_nth(b.x, 2)), S("symbol"));
    EXPECT_EQ(outlet_count(b.x), 1);
    EXPECT_EQ(outlet_type(outlet_nth(b.x, 0)), nullptr);
}

// Three ways to fail: no arguments, a text that doesn't compile, and an empty text given straight
// to expr_new. The last check compares all posted lines, and the text after "bad expression " is
// empty.
TEST_F(ExprBox, CreationFailures)
{
    {
        kivtest::ConsoleMark mark;
        EXPECT_EQ(make_object("expr", ""), nullptr);
        EXPECT_TRUE(mark.has("missing an expression"));
    }
    {
        kivtest::ConsoleMark mark;
        EXPECT_EQ(make_object("expr", "3 4"), nullptr);
        EXPECT_TRUE(mark.has("missing operation"));
    }
    {
        kivtest::ConsoleMark mark;
        EXPECT_EQ(expr_new(0, nullptr, nullptr), nullptr);
        EXPECT_EQ(mark.lines(), Lines{"bad expression "}) << "an empty text fails without a compiler message";
    }
}

TEST_F(ExprBox, LongTextIsCutAt255Characters)
{
    // 150 atoms "1" and "+" make a 300-character text.
    std::string args;
    // Each round adds two atoms and four characters, the blanks included.
    for (int i = 0; i < 75; i++)
        args += "1 + ";
    kivtest::ConsoleMark mark;
    void *x = make_object("expr", args.c_str());
    EXPECT_TRUE(mark.has("expr: args truncated"));
    // Whether the shortened text still compiles is left open, so the object is freed only if there
    // is one.
    if (x)
        freeobject(x);
}

// Written out, 1e300 has 301 digits before its point. The cut at 255 characters drops the point
// and the "+" after it, so what is left reads as a whole number.
TEST_F(ExprBox, HugeFloatAtomIsCutWithinTheText)
{
    kiv_atom a[2];
    atom_setfloat(&a[0], 1e300);
    atom_setsym(&a[1], S("+"));
    kivtest::ConsoleMark mark;
    kiv_atom types[9];
    void *x = expr_new(2, a, types);
    EXPECT_TRUE(mark.has("expr: args truncated"));
    ASSERT_NE(x, nullptr) << "255 digits still compile";
    kiv_atom r{};
    EXPECT_EQ(expr_eval(x, 0, nullptr, &r), 1);
    EXPECT_EQ(r.type, KIV_A_LONG) << "the cut removed the point";
    freeobject(x);
}

// The atoms join to "2 * 1.5 +1", which gives 4; the KIV_A_END atom in between adds nothing to the
// text. Passing no array for the slot types is allowed.
TEST_F(ExprBox, AtomsToText)
{
    kiv_atom a[5];
    atom_setlong(&a[0], 2);
    atom_setsym(&a[1], S("*"));
    atom_setfloat(&a[2], 1.5);
    a[3].type = KIV_A_END;
    a[3].w.l = 0;
    atom_setsym(&a[4], S("+1"));
    void *x = expr_new(5, a, nullptr);
    ASSERT_NE(x, nullptr);
    kiv_atom r{};
    EXPECT_EQ(expr_eval(x, 0, nullptr, &r), 1);
    EXPECT_EQ(text_of(r), "F 4f");
    freeobject(x);
    kiv_atom bad[2];
    atom_setlong(&bad[0], 1);
    // An object atom can't be turned into text. It is reported, and the 1 before it is still
    // enough to make an object.
    atom_setobj(&bad[1], nullptr);
    kivtest::ConsoleMark mark;
    x = expr_new(2, bad, nullptr);
    EXPECT_TRUE(mark.has("argstostr: wrong type 4"));
    ASSERT_NE(x, nullptr);
    freeobject(x);
}

// The digit in in, ft and sm counts inlets from 0, while the messages count from 1: in9 is
// reported as inlet 10, just past the nine slots. In a "set" message the tenth atom reaches the
// same limit.
TEST_F(ExprBox, SlotMessageRefusals)
{
    const struct {
        const char *args, *steps, *message;
    } cases[] = {
        {"$i1", "in9 1", "expr_integer: inlet out of range 10"},
        {"$i1", "ft9 1.5", "expr_flt: inlet out of range 10"},
        {"$i1", "sm9 x", "list: inlet out of range 10"},
        {"$i1 + $s2[0]", "in1 5", "expr_integer: bad type for inlet 2"},
        {"$i1 + $s2[0]", "ft1 1.5", "expr_flt: bad type for inlet 2"},
        {"$i1 + $s2[0]", "sm1 5", "list: inlet 2 expects a symbol"},
        {"$i1 + $i2", "sm1 x", "list: bad type for inlet 2"},
        {"$s1[0]", "symbol 5", "list: inlet 1 expects a symbol"},
        {"$i1", "symbol foo", "set: bad type for inlet 1"},
        {"$i1 + $s2[0]", "set 1 2", "expr_integer: bad type for inlet 2"},
        {"$i1 + $s2[0]", "set 1 2.5", "expr_flt: bad type for inlet 2"},
        {"$i1 + $i2", "set 1 x", "list: bad type for inlet 2"},
        {"$i1 + $i2", "set x", "set: bad type for inlet 1"},
        {"$i1", "set 0 0 0 0 0 0 0 0 0 7", "expr_integer: inlet out of range 10"},
        {"$i1", "set 0 0 0 0 0 0 0 0 0 7.5", "expr_flt: inlet out of range 10"},
        {"$i1", "set 0 0 0 0 0 0 0 0 0 x", "list: inlet out of range 10"},
    };
    for (const auto &c : cases) {
        // A new box for each row, so no stored value carries over. The mark is taken after the box
        // is made, so only lines posted by the steps can match.
        Box b("expr", c.args);
        ASSERT_NE(b.x, nullptr) << c.args;
        kivtest::ConsoleMark mark;
        b.run(c.steps);
        EXPECT_TRUE(mark.has(c.message)) << c.args << " <- " << c.steps;
    }
}

// Unlike a list, "set" stores without evaluating; the bang then gives 1 + 2 * 1.5 = 4. In the
// second box slot 2 is undeclared, so x is dropped and the 2 still reaches slot 3: 1 + 2 = 3.
TEST_F(ExprBox, SetStoresEverySlotWithoutOutput)
{
    Box b("expr", "$i1 + $i2 * $f3");
    EXPECT_EQ(b.send("set 1 2 1.5"), Lines{});
    EXPECT_EQ(b.send("bang"), Lines{"0:float 4f"});
    // a symbol into a slot with no declared type is skipped silently
    kivtest::ConsoleMark mark;
    Box c("expr", "$i1 + $i3");
    c.send("set 1 x 2");
    EXPECT_TRUE(mark.lines().empty());
    EXPECT_EQ(c.send("bang"), Lines{"0:int 3"});
}

// With nothing to store, "set" and "sm1" do nothing, while "symbol" at the left inlet evaluates
// the untouched slots to 0.
TEST_F(ExprBox, MessagesWithNoAtomsStoreAndPostNothing)
{
    Box b("expr", "$i1 + size(\"$s2\")");
    kivtest::ConsoleMark mark;
    EXPECT_EQ(b.send("set"), Lines{});
    EXPECT_EQ(b.send("sm1"), Lines{});
    EXPECT_EQ(b.send("symbol"), Lines{"0:int 0"}) << "still evaluates";
    EXPECT_TRUE(mark.lines().empty());
    Box s("expr", "size(\"$s1\")");
    s.send("symbol");
    EXPECT_TRUE(mark.lines().empty());
}

// The symbol is stored as the table's name and looked up at the next evaluation. No such table
// exists, so its size counts as 0 and the result is 2 + 0.
TEST_F(ExprBox, SymbolInletsNameTables)
{
    Box b("expr", "$i1 + size(\"$s2\")");
    b.send("symbol objtest_none", 1);
    EXPECT_EQ(b.send("int 2"), Lines{"0:int 2"});
}

// The evaluation succeeds, but its result is neither a whole number nor a float. The box reports
// the result's type and sends nothing.
TEST_F(ExprBox, SymbolResultIsNotSent)
{
    Table t("objtest_symres", {1});
    Box b("expr", "objtest_symres[-1]");
    kivtest::ConsoleMark mark;
    EXPECT_EQ(b.send("bang"), Lines{});
    EXPECT_TRUE(mark.has("bang: unrecognized result 7"));
}

// The first argument is 1 for inlets and 2 for outlets, and the second counts from 0, so inlet 1
// is described by slot 2. inletinfo gives 1 for the inlet that only stores and 0 for the left one,
// which evaluates.
TEST_F(ExprBox, Tooltips)
{
    Box b("expr", "$i1 + $i2");
    EXPECT_EQ(b.assist(1, 0), " Evaluate Expression, int $i1, float $f1, table $s1");
    EXPECT_EQ(b.assist(1, 1), "int $i2, float $f2, table $s2");
    EXPECT_EQ(b.assist(2, 0), " Expression Result");
    EXPECT_EQ(b.inletinfo(1), 1);
    EXPECT_EQ(b.inletinfo(0), 0);
}

// The evaluations share one object and depend on their order: each may change how a slot takes its
// next value.
TEST_F(ExprBox, ExportedInterfaceAndStickyWholeSlot)
{
    kiv_atom args[3];
    atom_setsym(&args[0], S("$i1"));
    atom_setsym(&args[1], S("+"));
    atom_setsym(&args[2], S("$f2"));
    // One entry for each of the nine possible slots; those the expression doesn't use are marked
    // KIV_EXPR_SLOT_NONE.
    kiv_atom types[9];
    void *x = expr_new(3, args, types);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(types[0].type, KIV_EXPR_SLOT_INT);
    EXPECT_EQ(types[1].type, KIV_EXPR_SLOT_FLOAT);
    EXPECT_EQ(types[2].type, KIV_EXPR_SLOT_NONE);
    kiv_atom in[2], r{};
    atom_setlong(&in[0], 3);
    atom_setfloat(&in[1], 1.5);
    EXPECT_EQ(expr_eval(x, 2, in, &r), 1);
    EXPECT_EQ(text_of(r), "F 4.5f");
    // count 1: slot 1 becomes the whole number 0 and takes whole numbers only
    EXPECT_EQ(expr_eval(x, 1, in, &r), 1);
    EXPECT_EQ(text_of(r), "F 3f");
    EXPECT_EQ(expr_eval(x, 2, in, &r), 1);
    EXPECT_EQ(text_of(r), "F 3f") << "1.5 is ignored; slot 1 reads as a float from the bits of 0";
    kiv_atom whole[2];
    atom_setlong(&whole[0], 3);
    // Read as a double, this pattern is 1.0, so the sum is 3 + 1 = 4.
    atom_setlong(&whole[1], 4607182418800017408); // the bits of 1.0
    EXPECT_EQ(expr_eval(x, 2, whole, &r), 1);
    EXPECT_EQ(text_of(r), "F 4f") << "a whole number is stored as it is, and read as a float";
    freeobject(x);
}

// An object of another class and a null pointer are both refused with 0 and one message each.
TEST_F(ExprBox, ExprEvalRefusesOtherObjects)
{
    Sink *other = make_sink(0);
    kivtest::ConsoleMark mark;
    kiv_atom r{};
    EXPECT_EQ(expr_eval(other, 0, nullptr, &r), 0);
    EXPECT_EQ(expr_eval(nullptr, 0, nullptr, &r), 0);
    EXPECT_EQ(mark.count("invalid object for expr_eval"), 2);
    freeobject(other);
}

// A missing table is found out when evaluating, not when compiling: the box is made, but each
// evaluation fails. expr_eval reports this by returning 0.
TEST_F(ExprBox, FailedEvaluationOutputsNothing)
{
    Box b("expr", "$i1 + objtest_nothing[0]");
    kivtest::ConsoleMark mark;
    EXPECT_EQ(b.send("int 1"), Lines{});
    EXPECT_TRUE(mark.has("no such table \"objtest_nothing\""));
    kiv_atom a;
    atom_setsym(&a, S("objtest_nothing[0]"));
    void *x = expr_new(1, &a, nullptr);
    kiv_atom r{};
    EXPECT_EQ(expr_eval(x, 0, nullptr, &r), 0);
    freeobject(x);
}
