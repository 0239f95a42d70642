// The expression language: what the compiler refuses and why, the program it
// makes, the value and type rules of evaluation, the function library, and
// table reads and writes against a small "tabledata" fixture.
#include "objects_support.h"

#include <kiv/kiv_expr.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_table.h>

#include "objects/expr/expr_internal.h"

#include <cmath>

using namespace objtest;

namespace {

// A one-atom expression: the text reaches the compiler as it is written.
kiv_atom text_atom(const char *text)
{
    // The whole text becomes one symbol, so spaces, commas and numbers inside it are left for the
    // expression compiler to split.
    kiv_atom a;
    atom_setsym(&a, gensym(text));
    return a;
}

// Builds an "expr" box by calling the class's constructor directly, so a refused text shows up as
// a null return. The class must already be registered, because the lookup result is used
// unchecked. The caller frees the object.
void *box_expr(const char *text)
{
    kiv_class *c = class_findbyname(S("box"), S("expr"));
    kiv_atom a = text_atom(text);
    using Gimme = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    return fn_as<Gimme>(c->c_newmess.m_fun)(S("expr"), 1, &a);
}

// "W 3", "F 3.5", "S name", or "fail".
std::string eval_text(const char *text, std::vector<kiv_atom> slots = {})
{
    // Compiles, evaluates, formats and frees in one go, so each call starts from a new object and
    // no slot value carries over. The types array has nine entries because the language has the
    // inlets 1 to 9.
    kiv_atom a = text_atom(text);
    kiv_atom types[9] = {};
    void *x = expr_new(1, &a, types);
    if (!x)
        return "no object";
    kiv_atom r{};
    std::string out;
    // A zero return means the evaluation itself failed, and r is not read then. Many bad arguments
    // do not end here: size(3) posts a message and still yields "W 0".
    if (!expr_eval(x, kiv_atom_long(slots.size()), slots.empty() ? nullptr : slots.data(), &r))
        out = "fail";
    else if (r.type == KIV_A_LONG)
        out = "W " + std::to_string(r.w.l);
    else if (r.type == KIV_A_FLOAT)
        out = "F " + word(r);
    else if (r.type == KIV_A_SYM)
        out = std::string("S ") + r.w.s->name;
    else
        out = "type " + std::to_string(r.type);
    freeobject(x);
    return out;
}

struct Expr : ObjectsTest {};

} // namespace

// Each text goes through the box constructor, which must both return null and post the reason.
// Checking only the null would let a text be refused for the wrong cause.
TEST_F(Expr, CompileErrors)
{
    // A few rows show the less obvious rules. "$i1 + $f1" gives inlet 1 two types, and the message
    // names the second use. Numbers have no exponent form, so "1e5" is refused. A unary operator
    // cannot follow another, hence "!-$i1" fails, while "!(-1)" is accepted in EvaluationTable. A
    // comma counts only directly inside a function's own parentheses, so the inner pair in
    // "max(($i1, $i2), 3)" makes it illegal.
    const struct {
        const char *text, *message;
    } cases[] = {
        {"$i1 + $f1", "inlets can only have one type: $f1"},
        {"$i0", "inlet out of range: $i0"},
        {"$i10", "inlet out of range: $i10"},
        {"$i", "inlet out of range: $i"},
        {"$x1", "syntax error $x1"},
        {"$i1.5", "syntax error $i1.5"},
        {"1e5", "expr: syntax error 1e5"},
        {"3a", "expr: syntax error 3a"},
        {"1.2.3", "expr: syntax error 1.2.3"},
        {"0x1.5", "expr: syntax error 0x1.5"},
        {"@", "syntax error @"},
        {"max(1)", "function \"max\" needs 2 arguments"},
        {"Sum(\"t\", 1)", "function \"Sum\" needs 3 arguments"},
        {"max()", "missing argument"},
        {"foo(1)", "function foo not found"},
        {"Sin(1)", "function Sin not found"},
        {"sin 1", "bad string \"sin\""},
        {"1 , 2", "illegal comma"},
        {"max(,1)", "illegal comma"},
        {"max(($i1, $i2), 3)", "illegal comma"},
        {"3 4", "missing operation"},
        {"1 ~ 2", "missing operation"},
        {"3 +", "missing operand"},
        {"1 + * 2", "not a uniary operator"},
        {"!-$i1", "missing operand"},
        {"- -$i1", "missing operand"},
        {"+ 3", "not a uniary operator"},
        {"(1 + 2", "open parenthesis not matched"},
        {"t[1 + 2", "open bracket not matched"},
        {"(1 + 2]", "parenthesis or brackets not matched"},
        {"1 + 2)", "parenthesis or brackets not matched"},
        {"\"t\" + 1", "symbols allowed for functions only"},
        {"size((\"t\"))", "symbols allowed for functions only"},
        {"$s1 + 1", "tables need left bracket"},
        {"()", "empty \"()\""},
        {"t[]", "empty \"[]\""},
        {"a = 1", " ="},
        {"1 ; 2", "expr: ';' not implemented"},
        {"\"\" + 1", "empty symbol: \"\" + 1"},
        {"size(\"+\")", "bad symbol name: \"+\")"},
        {"size(\"t)", "missing '\"'"},
        {"size(\"$i1\")", "bad symbol name: \"$i1\")"},
    };
    for (const auto &c : cases) {
        // The mark is made anew for each row, so a message posted by an earlier row cannot satisfy
        // this one; several rows share the same text.
        kivtest::ConsoleMark mark;
        void *x = box_expr(c.text);
        EXPECT_EQ(x, nullptr) << c.text;
        if (x)
            freeobject(x);
        EXPECT_TRUE(mark.has(c.message)) << c.text << " should post " << c.message;
    }
}

TEST_F(Expr, ParserShowsTheTokensWhereItFailed)
{
    kivtest::ConsoleMark mark;
    EXPECT_EQ(box_expr("3 4"), nullptr);
    const Lines lines = mark.lines();
    // This has to be an ASSERT, since the next lines index into the list. The tokens start at
    // lines[1], one post for each, with a trailing space.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], "3 ");
    EXPECT_EQ(lines[2], "4 ");
}

// Multiplication binds tighter than addition, so "$i1 + $f2 * 3" is stored as add, $i1, multiply,
// $f2, 3, end. Each operator comes before its operands, and the whole product is the second
// operand of the addition.
TEST_F(Expr, ProgramInPrefixOrderAndDeclaredSlots)
{
    kiv_atom a = text_atom("$i1 + $f2 * 3");
    // Filled with a value that is no expected slot type, so the checks below prove that expr_new
    // writes all nine entries, including the seven for inlets the text does not use.
    kiv_atom types[9];
    for (kiv_atom &t : types)
        t.type = 99;
    auto *x = static_cast<kivexpr::Expr *>(expr_new(1, &a, types));
    ASSERT_NE(x, nullptr);
    const kivexpr::Node *p = x->program;
    EXPECT_EQ(p[0].type, kivexpr::kOp);
    EXPECT_EQ(p[0].v.op, kivexpr::kOpAdd);
    EXPECT_EQ(p[1].type, kivexpr::kIVar);
    // Slots count from 0 while the text counts from 1: $i1 is slot 0 and $f2 is slot 1.
    EXPECT_EQ(p[1].v.slot, 0);
    EXPECT_EQ(p[2].type, kivexpr::kOp);
    EXPECT_EQ(p[2].v.op, kivexpr::kOpMul);
    EXPECT_EQ(p[3].type, kivexpr::kFVar);
    EXPECT_EQ(p[3].v.slot, 1);
    EXPECT_EQ(p[4].type, kivexpr::kInt);
    EXPECT_EQ(p[4].v.l, 3);
    EXPECT_EQ(p[5].type, kivexpr::kEnd);
    EXPECT_EQ(types[0].type, KIV_EXPR_SLOT_INT);
    EXPECT_EQ(types[1].type, KIV_EXPR_SLOT_FLOAT);
    for (int k = 2; k < 9; k++)
        EXPECT_EQ(types[k].type, KIV_EXPR_SLOT_NONE);
    freeobject(x);
}

// Results carry their type: "W" is a whole number, "F" a float. Two whole operands stay whole, so
// 7 / 2 is 3, and one float operand makes arithmetic and comparisons float, so 3 < 4.5 is "F 1f".
// Logical and bitwise operators give whole numbers whatever they are fed.
TEST_F(Expr, EvaluationTable)
{
    // Shift counts wrap at 64, so 1 << 65 shifts by 1 and gives 2. Bitwise operators truncate
    // first: ~2.5 is ~2, or -3. min and max return the chosen argument with its own type, and
    // max(2, 2.0) shows that a tie goes to the second. pow(10, 10) does not fit 32 bits and
    // becomes the lowest 32-bit value. A zero divisor acts as 1, so 5 / 0 is 5 and 5 % 0 is 0. For
    // sqrt(-1) % 3 the dividend becomes -9223372036854775808, whose remainder is -2.
    const struct {
        const char *text, *result;
    } cases[] = {
        {"7 / 2", "W 3"},
        {"7 / 2.", "F 3.5f"},
        {"-7 / 2", "W -3"},
        {"-7 % 3", "W -1"},
        {"1 + 2 * 3", "W 7"},
        {"[1 + 2] * 2", "W 6"},
        {"-2 * 3", "W -6"},
        {"2 * -3", "W -6"},
        {"!(-1)", "W 0"},
        {"0x1F", "W 31"},
        {"0Xa", "W 10"},
        {".5", "F 0.5f"},
        {"3 < 4", "W 1"},
        {"3 < 4.5", "F 1f"},
        {"0.5 && 1", "W 0"},
        {"2.7 | 0", "W 2"},
        {"6 ^ 3", "W 5"},
        {"1 << 65", "W 2"},
        {"-8 >> 1", "W -4"},
        {"~5", "W -6"},
        {"~2.5", "W -3"},
        {"!0.", "W 1"},
        {"!2", "W 0"},
        {"-(2.5)", "F -2.5f"},
        {"max(2, 2.0)", "F 2f"},
        {"min(1, 2.5)", "W 1"},
        {"max(3, 1)", "W 3"},
        {"pow(2, 10)", "W 1024"},
        {"pow(2, 0.5)", "F 1.414213562f"},
        {"pow(10, 10)", "W -2147483648"},
        {"fact(0)", "W 0"},
        {"fact(5)", "W 120"},
        {"fact(20)", "W 2432902008176640000"},
        {"fact(-3)", "W 0"},
        {"fact(100)", "W 0"},
        {"fact(2147483647)", "W 0"},
        {"int(3.9)", "W 3"},
        {"int(-3.9)", "W -3"},
        {"int(10000000000.)", "W -2147483648"},
        {"float(3)", "F 3f"},
        {"abs(-3)", "W 3"},
        {"abs(-2.5)", "F 2.5f"},
        {"abs(-9223372036854775807 - 1)", "W -9223372036854775808"},
        {"sqrt(16)", "F 4f"},
        {"ln(1)", "F 0f"},
        {"log10(100)", "F 2f"},
        {"atan2(1, 1) * 4", "F 3.141592654f"},
        {"ceil(1.2)", "F 2f"},
        {"floor(-1.2)", "F -2f"},
        {"round(2.5)", "F 3f"},
        {"bitfill(3)", "W 127"},
        {"bitfill(2)", "W 0"},
        {"random(5, 5)", "W 5"},
        {"random(0, 1)", "W 0"},
        // decimal literals wrap in 64 bits
        {"9223372036854775808", "W -9223372036854775808"},
        {"9223372036854775807 + 1", "W -9223372036854775808"},
        {"-9223372036854775808 * -1", "W -9223372036854775808"},
        // the quotient and remainder that trap in hardware
        {"-9223372036854775808 / -1", "W -9223372036854775808"},
        {"-9223372036854775808 % -1", "W 0"},
        // a NaN dividend truncates to the lowest 64-bit value
        {"sqrt(-1) % -1", "W 0"},
        {"sqrt(-1) % 3", "W -2"},
        {"int(sqrt(-1))", "W -2147483648"},
        {"sqrt(-1) == sqrt(-1)", "F 0f"},
        {"sqrt(-1) != sqrt(-1)", "F 1f"},
        {"sqrt(-1) < 1", "F 0f"},
        // division by zero
        {"5 / 0", "W 5"},
        {"5. / 0", "F 5f"},
        {"5 / 0.", "F 5f"},
        {"5 % 0.5", "W 0"},
        {"5 % 0", "W 0"},
        {"checksum(1, 2, 3)", "W 0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval_text(c.text), c.result) << c.text;
}

// For division the dividend's type decides: 5 / 0. posts, 5. / 0 stays silent, though both yield
// 5. Modulo truncates both sides first, so 5.5 % 0.9 becomes 5 % 0 and posts even with a float
// dividend.
TEST_F(Expr, DivisionByZeroMessage)
{
    const struct {
        const char *text;
        int posts;
    } cases[] = {{"5 / 0", 1}, {"5. / 0", 0}, {"5 / 0.", 1}, {"5. / 0.", 0}, {"5 % 0.5", 1}, {"5 % 0", 1},
                 {"5.5 % 0.9", 1}, {"5 % 1", 0}};
    for (const auto &c : cases) {
        kivtest::ConsoleMark mark;
        eval_text(c.text);
        // An exact count catches a message posted twice as well as one that is missing.
        EXPECT_EQ(mark.count("divide by zero detected"), c.posts) << c.text;
    }
}

TEST_F(Expr, FactorialWrapsIn64Bits)
{
    // The reference product is unsigned because unsigned overflow is defined to wrap, which signed
    // overflow is not. The cast to int64_t then gives the signed reading of the same bits.
    uint64_t v = 1;
    for (uint64_t k = 2; k <= 25; k++)
        v *= k;
    EXPECT_EQ(eval_text("fact(25)"), "W " + std::to_string(int64_t(v)));
    // from 66 on the product holds 64 factors of two
    v = 1;
    for (uint64_t k = 2; k <= 65; k++)
        v *= k;
    // 65! holds 63 factors of two (32+16+8+4+2+1), so only the top bit of the 64 survives. This
    // check makes sure that the reference is not already zero, which would blur the step from 65
    // to 66.
    EXPECT_NE(v, 0u);
    EXPECT_EQ(eval_text("fact(65)"), "W " + std::to_string(int64_t(v)));
    EXPECT_EQ(eval_text("fact(66)"), "W 0");
}

// The values cannot be predicted, so the test checks only the range over 200 draws. The lower
// bound is included and the upper one is not: random(-10, 10) may give -10 to 9.
TEST_F(Expr, RandomStaysInItsRange)
{
    for (int i = 0; i < 200; i++) {
        const std::string r = eval_text("random(-10, 10)");
        // Stops the test before std::stol, which would throw on a result such as "fail".
        ASSERT_EQ(r.substr(0, 2), "W ");
        const long v = std::stol(r.substr(2));
        EXPECT_GE(v, -10);
        EXPECT_LT(v, 10);
    }
}

// Values are picked so that the grouping shows. (10 - 3) - 2 is 5, where grouping from the right
// gives 9; (10 / 3) / 2 is 1 in whole numbers, where the other way gives 10.
TEST_F(Expr, SlotsAndLeftAssociativity)
{
    kiv_atom s[3];
    atom_setlong(&s[0], 10);
    atom_setlong(&s[1], 3);
    atom_setlong(&s[2], 2);
    EXPECT_EQ(eval_text("$i1 - $i2 - $i3", {s[0], s[1], s[2]}), "W 5");
    EXPECT_EQ(eval_text("$i1 / $i2 / $i3", {s[0], s[1], s[2]}), "W 1");
}

TEST_F(Expr, ChecksumAsksTheBoundObject)
{
    struct Holder {
        kiv_object ob;
    };
    // Static, so the class is created and registered just once per process even if the test is
    // repeated.
    static kiv_class *c = [] {
        kiv_class *k = class_new("objtest_sxformat", nullptr, nullptr, sizeof(Holder), nullptr, 0);
        auto fn = [](void *, kiv_atom_long a, kiv_atom_long b, kiv_atom_long cc, kiv_atom_long *r) -> void * {
            *r = a * 100 + b * 10 + cc;
            return nullptr;
        };
        // The plus sign turns the captureless lambda into a plain function pointer, which is what
        // the method table needs.
        class_addmethod(k, kmeth(+fn), "checksum", KIV_A_CANT, 0);
        class_register(nullptr, k);
        return k;
    }();
    void *h = object_alloc(c);
    S("__sxformat__")->thing = static_cast<kiv_object *>(h);
    // 3.9 reaches the method as 3: 1 * 100 + 2 * 10 + 3 is 123.
    EXPECT_EQ(eval_text("checksum(1, 2, 3.9)"), "W 123");
    // Unbind before freeing, or the symbol would keep pointing at a dead object. The second half
    // of the test also depends on the symbol having no object: the result is then 0 with a
    // message, not a failed evaluation.
    S("__sxformat__")->thing = nullptr;
    freeobject(h);
    kivtest::ConsoleMark mark;
    EXPECT_EQ(eval_text("checksum(1, 2, 3)"), "W 0");
    EXPECT_TRUE(mark.has("checksum: no current object"));
}

// Indexes wrap at the table's size, fractions interpolate, and the range functions clip their
// bounds.
TEST_F(Expr, TableReads)
{
    // With elements 0 and 10, index 0.5 gives 0 + 0.5 * 10, or 5. Index 1.5 has no next element
    // and gives the last one, 10. Index 3 wraps to 3 modulo 2, element 1. Index -1 yields the
    // table's name as a symbol, so using that result as an index fails. The end of a range is
    // excluded: Sum from -5 to 1 covers element 0 only. An end of -1 means the whole table for
    // Sum, but gives 0 for Avg.
    Table t("objtest_t", {0, 10});
    const struct {
        const char *text, *result;
    } cases[] = {
        {"objtest_t[0]", "W 0"},
        {"objtest_t[1]", "W 10"},
        {"objtest_t[0.5]", "W 5"},
        {"objtest_t[1.5]", "W 10"},
        {"objtest_t[-1]", "S objtest_t"},
        {"objtest_t[2]", "W 0"},
        {"objtest_t[3]", "W 10"},
        {"objtest_t[-2]", "W 0"},
        {"objtest_t[-0.5]", "W -5"}, // element 0 plus a negative step
        {"objtest_t[sqrt(-1)]", "W -9223372036854775808"},
        {"objtest_t[objtest_t[-1]]", "fail"},
        {"objtest_missing[0]", "fail"},
        {"size(\"objtest_t\")", "W 2"},
        {"sum(\"objtest_t\")", "W 10"},
        {"Sum(\"objtest_t\", 0, -1)", "W 10"},
        {"Sum(\"objtest_t\", -5, 1)", "W 0"},
        {"Sum(\"objtest_t\", 1, 99)", "W 10"},
        {"avg(\"objtest_t\")", "W 5"},
        {"Avg(\"objtest_t\", 0, 2)", "W 5"},
        {"Avg(\"objtest_t\", 0, -1)", "W 0"},
        {"Avg(\"objtest_t\", 1, 1)", "W 0"},
        {"size(\"objtest_missing\")", "W 0"},
        {"sum(\"objtest_missing\")", "W 0"},
        {"avg(\"objtest_missing\")", "W 0"},
        {"size(3)", "W 0"},
        {"Sum(\"objtest_t\", 0.5, 1)", "W 0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval_text(c.text), c.result) << c.text;

    // Made after the loop, which has already posted these same messages. Only the evaluations
    // repeated below can satisfy the checks.
    kivtest::ConsoleMark mark;
    eval_text("objtest_missing[0]");
    EXPECT_TRUE(mark.has("no such table \"objtest_missing\""));
    eval_text("objtest_t[objtest_t[-1]]");
    EXPECT_TRUE(mark.has("bad argument for table \"objtest_t\""));
    eval_text("size(3)");
    EXPECT_TRUE(mark.has("size: need a table name"));
    eval_text("Sum(\"objtest_t\", 0.5, 1)");
    EXPECT_TRUE(mark.has("Sum: boundries have to be int values"));
    eval_text("Avg(\"objtest_t\", 0, 1.5)");
    EXPECT_TRUE(mark.has("Avg: boundries have to be int values"));
    eval_text("avg(1)");
    EXPECT_TRUE(mark.has("avg: need a table name"));
}

// Table elements are 32 bits wide, and sum wraps at that width too: 2147483647 + 1 gives
// -2147483648, although a whole result could hold 64 bits.
TEST_F(Expr, TableArithmeticIs32Bit)
{
    Table wrap("objtest_wrap", {2147483647, 1});
    EXPECT_EQ(eval_text("sum(\"objtest_wrap\")"), "W -2147483648");
    // the step between elements is rounded to single precision first
    Table step("objtest_step", {0, 33554435});
    // Floats near 33554435 are 4 apart, so the step rounds to 33554436 and half of it is 16777218.
    // Exact arithmetic would give 16777217.5, truncated to 16777217.
    EXPECT_EQ(eval_text("objtest_step[0.5]"), "W 16777218");
    // The step here is 4294967295, rounded to 4294967296, and half of that added to the lowest
    // value is exactly 0. A step wrapped to 32 bits would be -1 and could not give 0.
    Table extremes("objtest_extremes", {-2147483647 - 1, 2147483647});
    EXPECT_EQ(eval_text("objtest_extremes[0.5]"), "W 0");
    // A length of 0 leaves nothing to take the index modulo, so the read has to handle it
    // separately and yields 0.
    Table empty("objtest_empty", {});
    EXPECT_EQ(eval_text("objtest_empty[3]"), "W 0");
    EXPECT_EQ(eval_text("size(\"objtest_empty\")"), "W 0");
}

// store returns the value it was given, not what ends up in the table: 4294967297 comes back whole
// while the element holds 1.
TEST_F(Expr, StoreWritesAndNotifiesOnce)
{
    Table t("objtest_store", {1, 2, 3});
    auto *w = static_cast<Watcher *>(object_alloc(watcher_class()));
    // The watcher counts the table's change notifications. If attaching failed, every count below
    // would be meaningless, hence the ASSERT.
    ASSERT_EQ(object_attach_byptr_register(w, t.x, S("nobox")), 0);
    EXPECT_EQ(eval_text("store(\"objtest_store\", 1, 42)"), "W 42");
    EXPECT_EQ(t.values[1], 42);
    EXPECT_EQ(w->modified, 1);
    EXPECT_EQ(eval_text("store(\"objtest_store\", 4, 7)"), "W 7");
    EXPECT_EQ(t.values[1], 7) << "4 modulo 3";
    EXPECT_EQ(eval_text("store(\"objtest_store\", -5, 9)"), "W 9");
    EXPECT_EQ(t.values[0], 9) << "a negative index writes element 0";
    EXPECT_EQ(eval_text("store(\"objtest_store\", 2, 4294967297)"), "W 4294967297");
    EXPECT_EQ(t.values[2], 1) << "the low 32 bits";
    // Four writes so far and four notifications, one for each.
    EXPECT_EQ(w->modified, 4);
    kivtest::ConsoleMark mark;
    EXPECT_EQ(eval_text("store(\"objtest_store\", 1.5, 7)"), "W 0");
    EXPECT_TRUE(mark.has("store: arguments have to be integer"));
    // Storing into a table that does not exist still returns the value. The unchanged count below
    // covers this call and the refused 1.5 index before it.
    EXPECT_EQ(eval_text("store(\"objtest_nothing\", 1, 7)"), "W 7");
    EXPECT_EQ(w->modified, 4);
    // Detach while both objects are alive; the table must not keep a freed watcher as a client.
    object_detach_byptr(w, t.x);
    freeobject(w);
}

TEST_F(Expr, TableNamedBySymbolSlot)
{
    Table t("objtest_named", {4, 5, 6});
    kiv_atom name;
    atom_setsym(&name, S("objtest_named"));
    // The table is looked up through the symbol in slot 0 at evaluation time, so one compiled
    // expression can read different tables. Quotes around $s1 are accepted, while quoted $i1 is a
    // compile error.
    EXPECT_EQ(eval_text("$s1[2]", {name}), "W 6");
    EXPECT_EQ(eval_text("size(\"$s1\")", {name}), "W 3");
    kivtest::ConsoleMark mark;
    kiv_atom number;
    atom_setlong(&number, 3);
    EXPECT_EQ(eval_text("$s1[2]", {number}), "fail") << "a whole number does not fill a symbol slot";
    // The message counts inlets from 0, so $s1 is reported as inlet 0.
    EXPECT_TRUE(mark.has("no string for inlet 0"));
}

TEST_F(Expr, TableAccessFunctions)
{
    // Both outputs start with recognisable junk, so a failed table_get that overwrites the size
    // shows up. The pointer is not a real address and must not be followed until a call has
    // succeeded.
    kiv_int32 **h = reinterpret_cast<kiv_int32 **>(intptr_t(1));
    kiv_atom_long n = 77;
    EXPECT_EQ(table_get(S("objtest_unbound"), &h, &n), -1);
    EXPECT_EQ(n, 77) << "untouched";
    EXPECT_EQ(table_dirty(S("objtest_unbound")), -1);
    // bound to an object of another class
    Sink *other = make_sink(0);
    // The symbol is bound, but not to a table. Both functions must check the class of the object
    // and not just that one is there.
    S("objtest_other")->thing = &other->ob;
    EXPECT_EQ(table_get(S("objtest_other"), &h, &n), -1);
    EXPECT_EQ(table_dirty(S("objtest_other")), -1);
    S("objtest_other")->thing = nullptr;
    freeobject(other);
    Table t("objtest_get", {8, 9});
    EXPECT_EQ(table_get(S("objtest_get"), &h, &n), 0);
    EXPECT_EQ(n, 2);
    // The handle is a pointer to the data pointer, so it takes one dereference to reach the
    // elements.
    EXPECT_EQ((*h)[1], 9);
    EXPECT_EQ(table_dirty(S("objtest_get")), 0);
    EXPECT_EQ(table_get(nullptr, &h, &n), -1);
    EXPECT_EQ(tabfromhandle(nullptr), 0);
}
