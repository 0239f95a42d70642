// The operator boxes: the class an argument chooses, the arithmetic of both
// classes, divisors that are never 0, shift masking, IEEE comparisons, the
// integer-indefinite conversion, the wrapping and trapping cases, outlet
// types, tooltips and the name-table entries.
#include "objects_support.h"

#include <kiv/kiv_console.h>
#include <kiv/kiv_inlet.h>

#include <kiv/kiv_receiver.h>

#include <cmath>

using namespace objtest;

namespace {

struct OpCase {
    const char *op;
    const char *args;
    const char *steps;
    Lines expected;
};

struct Operators : ObjectsTest {};

} // namespace

TEST_F(Operators, CaseTable)
{
    const OpCase cases[] = {
        // the class chosen by the argument
        {"+", "", "int 5", {"0:int 5"}},
        {"+", "1.5", "int 2", {"0:float 3.5f"}},
        {"-", "3", "float 7.9", {"0:int 4"}},
        {"+", "foo", "int 3", {"0:int 3"}},
        {"*", "2.5", "float 2", {"0:float 5f"}},
        // 0 stored as 1 by / and %
        {"/", "0", "int 7", {"0:int 7"}},
        {"/", "5", "1:int 0|int 7", {"0:int 7"}},
        {"%", "0", "int 7", {"0:int 0"}},
        {"%", "4", "1:int 0|int 7", {"0:int 0"}},
        {"/", "2", "int -7", {"0:int -3"}},
        {"%", "3", "int -7", {"0:int -1"}},
        // float division by the stored reciprocal, +inf for 0.
        {"/", "4.", "int 1", {"0:float 0.25f"}},
        {"/", "0.", "int 5", {"0:float inff"}},
        {"/", "0.", "int 0", {"0:float nanf"}},
        {"/", "2.", "1:float 8|int 4", {"0:float 0.5f"}},
        // float %: the remainder with the sign of the dividend, through an "int" outlet
        {"%", "2.5", "float -7.5", {"0:float -0f"}},
        {"%", "2.", "float 7.5", {"0:float 1.5f"}},
        {"%", "0.", "float 1", {"0:float nanf"}},
        // shifts by the low six bits
        {">>", "65", "int 8", {"0:int 4"}},
        {">>", "1", "int -8", {"0:int -4"}},
        {"<<", "65", "int 1", {"0:int 2"}},
        {"<<", "63", "int 1", {"0:int -9223372036854775808"}},
        // logic and bits
        {"&&", "1", "int 2", {"0:int 1"}},
        {"&&", "0", "int 2", {"0:int 0"}},
        {"||", "0", "int 0", {"0:int 0"}},
        {"||", "0", "int -3", {"0:int 1"}},
        {"&", "6", "int 3", {"0:int 2"}},
        {"|", "6", "int 3", {"0:int 7"}},
        // comparisons in both classes send whole numbers
        {">", "2", "int 3", {"0:int 1"}},
        {">=", "2.5", "float 2.5", {"0:int 1"}},
        {"<", "2.5", "int 2", {"0:int 1"}},
        {"<=", "2", "int 3", {"0:int 0"}},
        {"==", "3", "float 3.9", {"0:int 1"}},
        {"!=", "3.", "float 3.5", {"0:int 1"}},
        // NaN comparisons
        {"==", "1.5", "float nan", {"0:int 0"}},
        {"!=", "1.5", "float nan", {"0:int 1"}},
        {"<", "1.5", "float nan", {"0:int 0"}},
        {">=", "1.5", "float nan", {"0:int 0"}},
        // NaN, infinities and out-of-range floats into an integer class
        {"+", "", "float nan", {"0:int -9223372036854775808"}},
        {"+", "", "float inf", {"0:int -9223372036854775808"}},
        {"+", "", "float -inf", {"0:int -9223372036854775808"}},
        {"+", "", "float 1e300", {"0:int -9223372036854775808"}},
        {"+", "", "float -9.3e18", {"0:int -9223372036854775808"}},
        {"+", "", "float -2.9", {"0:int -2"}},
        // wrapping, and the quotient and remainder that trap in hardware
        {"+", "1", "int 9223372036854775807", {"0:int -9223372036854775808"}},
        {"-", "1", "int -9223372036854775808", {"0:int 9223372036854775807"}},
        {"*", "2", "int 9223372036854775807", {"0:int -2"}},
        {"/", "-1", "int -9223372036854775808", {"0:int -9223372036854775808"}},
        {"%", "-1", "int -9223372036854775808", {"0:int 0"}},
        {"/", "-1", "float nan", {"0:int -9223372036854775808"}},
        {"%", "-1", "float nan", {"0:int 0"}},
        // set stores without output; bang sends the stored operands
        {"-", "2", "set 9", {}},
        {"-", "2", "set 9|bang", {"0:int 7"}},
        {"-", "2.5", "set 9|bang", {"0:float 6.5f"}},
        {"*", "", "1:int 4|bang", {"0:int 0"}},
        // the right inlet converts what it gets to its type
        {"+", "", "1:float 2.9|int 1", {"0:int 3"}},
        {"+", "0.5", "1:int 2|int 1", {"0:float 3f"}},
    };
    for (const OpCase &c : cases) {
        Box b(c.op, c.args);
        ASSERT_NE(b.x, nullptr) << c.op << " " << c.args;
        EXPECT_EQ(b.run(c.steps), c.expected) << c.op << " " << c.args << " <- " << c.steps;
    }
}

TEST_F(Operators, FloatDivisionIsLeftTimesTheReciprocal)
{
    const double left = 5.0, right = 3.0;
    ASSERT_NE(left / right, left * (1.0 / right)) << "the case must tell the two apart";
    Box b("/", "3.");
    b.send("int 5");
    EXPECT_EQ(last_float(), left * (1.0 / right));
    b.send("1:float 3");
    b.send("float 5");
    EXPECT_EQ(last_float(), left * (1.0 / right));
}

TEST_F(Operators, FloatArgumentIsRefusedWhereThereIsNoFloatClass)
{
    for (const char *op : {"&&", "||", "&", "|", "<<", ">>"}) {
        kivtest::ConsoleMark mark;
        EXPECT_EQ(make_object(op, "2.5"), nullptr) << op;
        EXPECT_EQ(mark.count("int only"), 1) << op;
    }
    kivtest::ConsoleMark mark;
    Box b("+", "foo");
    EXPECT_NE(b.x, nullptr);
    EXPECT_TRUE(mark.lines().empty()) << "a symbol argument posts nothing";
}

TEST_F(Operators, EveryOperatorIsRegisteredWithItsNameTableEntry)
{
    const struct {
        const char *op, *alias;
        bool has_float;
    } ops[] = {{"+", "plus", true},          {"-", "minus", true},         {"*", "times", true},
               {"/", "div", true},           {"%", "modulo", true},        {">", "greaterthan", true},
               {">=", "greaterthaneq", true}, {"<", "lessthan", true},      {"<=", "lessthaneq", true},
               {"==", "equals", true},       {"!=", "notequals", true},    {"&&", "logand", false},
               {"||", "logor", false},       {"&", "bitand", false},       {"|", "bitor", false},
               {"<<", "shiftleft", false},   {">>", "shiftright", false}};
    for (const auto &o : ops) {
        EXPECT_NE(class_findbyname(S("box"), S(o.op)), nullptr) << o.op;
        char file[512], help[256];
        ASSERT_EQ(nametab_filename(file, S(o.op)), 1) << o.op;
        EXPECT_STREQ(file, o.alias) << o.op;
        ASSERT_EQ(nametab_lookup(help, S(o.op)), 1) << o.op;
        EXPECT_STREQ(help, o.alias) << "an empty help name means the file name";
        // Both classes come from one constructor, whichever the registry gives.
        Box whole(o.op, "1");
        ASSERT_NE(whole.x, nullptr);
        EXPECT_EQ(object_classname(whole.x), S(o.op));
        EXPECT_EQ(inlet_count(whole.x), 2);
        EXPECT_EQ(outlet_type(outlet_nth(whole.x, 0)), S("int"));
        if (o.has_float) {
            Box fl(o.op, "1.5");
            ASSERT_NE(fl.x, nullptr) << o.op;
            EXPECT_EQ(object_classname(fl.x), S(o.op));
            EXPECT_NE(object_class(fl.x), object_class(whole.x)) << o.op;
        }
    }
}

TEST_F(Operators, OutletTypesOfTheFloatClasses)
{
    const struct {
        const char *op, *type;
    } cases[] = {{"+", "float"}, {"-", "float"}, {"*", "float"}, {"/", "float"}, {"%", "int"},
                 {">", "int"},   {"==", "int"},  {"!=", "int"},  {"<=", "int"}};
    for (const auto &c : cases) {
        Box b(c.op, "1.5");
        EXPECT_EQ(outlet_type(outlet_nth(b.x, 0)), S(c.type)) << c.op;
        EXPECT_EQ(inlet_type(inlet_nth(b.x, 1)), S("float")) << c.op;
    }
}

TEST_F(Operators, TooltipsAndColdInlet)
{
    for (const char *args : {"", "1.5"}) {
        Box b("+", args);
        EXPECT_EQ(b.assist(1, 0), "Set Left Operand, Trigger the Calculation");
        EXPECT_EQ(b.assist(1, 1), "Set Right Operand");
        EXPECT_EQ(b.assist(1, 2), "");
        // Without a box there is no typed name: "opname" fails.
        EXPECT_EQ(b.assist(2, 0), "Result");
        char name[64] = "";
        EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(b.x, S("opname"), name)), -1);
        EXPECT_EQ(b.inletinfo(0), 0);
        EXPECT_EQ(b.inletinfo(1), 1);
    }
}
