// Atoms: getters, setters, type tests, equality, arrays, text forms and
// argument substitution.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/symbols/atom_quick.h"
#include "kiv_test_atoms.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// Short aliases for the shared atom builders, so that a table row below reads as a value and its
// expected result.
constexpr auto L = kivtest::atom_long;
constexpr auto F = kivtest::atom_float;
constexpr auto S = kivtest::atom_sym;
constexpr auto O = kivtest::atom_obj;
// Builds an atom with whatever type code is given, even one such as 99 that no setter produces.
// The value goes in through the long member, and its default of zero keeps the payload defined for
// types that carry none.
kiv_atom T(int type, kiv_atom_long v = 0)
{
    kiv_atom a;
    a.type = int16_t(type);
    a.w.l = v;
    return a;
}

// The symbol is stored without its dollar sign: DS("1-x") holds the text 1-x, and atom_string
// shows it as $1-x.
kiv_atom DS(const char *t)
{
    kiv_atom a;
    a.type = KIV_A_DOLLSYM;
    a.w.s = gensym(t);
    return a;
}

std::string last_line(int *kind = nullptr)
{
    kiv_atom_long n = console_lines_count();
    if (n == 0)
        return "<none>";
    char text[4096];
    kiv_console_line line;
    // Lines are indexed from zero, so the newest is at n - 1. The text lands in the local buffer,
    // and the return copies it into a string before the buffer goes away.
    console_lines_get(n - 1, &line, text, sizeof text);
    if (kind)
        *kind = line.kind;
    return text;
}

} // namespace

// One atom is reused for all four setters, so each call has to replace the type along with the
// value left by the call before it.
TEST(Atom, SettersStoreTypeAndRefuseNull)
{
    kiv_atom a;
    EXPECT_EQ(atom_setlong(&a, -5), 0);
    EXPECT_EQ(atom_gettype(&a), KIV_A_LONG);
    EXPECT_EQ(a.w.l, -5);
    EXPECT_EQ(atom_setfloat(&a, 2.5), 0);
    EXPECT_EQ(atom_gettype(&a), KIV_A_FLOAT);
    EXPECT_EQ(atom_setsym(&a, gensym("x")), 0);
    EXPECT_EQ(atom_getsym(&a), gensym("x"));
    int dummy;
    EXPECT_EQ(atom_setobj(&a, &dummy), 0);
    EXPECT_EQ(atom_getobj(&a), &dummy);

    // A setter given no atom reports the error code instead of writing.
    EXPECT_EQ(atom_setlong(nullptr, 1), KIV_ERR_INVALID_PTR);
    EXPECT_EQ(atom_setfloat(nullptr, 1), KIV_ERR_INVALID_PTR);
    EXPECT_EQ(atom_setsym(nullptr, gensym("x")), KIV_ERR_INVALID_PTR);
    EXPECT_EQ(atom_setobj(nullptr, nullptr), KIV_ERR_INVALID_PTR);
}

// Without an atom each getter gives the zero value of its kind. For symbols that is the empty
// symbol, not a null pointer, so the name can still be read.
TEST(Atom, NullAtomGetters)
{
    EXPECT_EQ(atom_gettype(nullptr), 0);
    EXPECT_EQ(atom_getlong(nullptr), 0);
    EXPECT_EQ(atom_getfloat(nullptr), 0.0);
    EXPECT_EQ(atom_getsym(nullptr), gensym(""));
    EXPECT_EQ(atom_getobj(nullptr), nullptr);
    EXPECT_EQ(atom_getcharfix(nullptr), 0);
}

// Long atoms keep all 64 bits, but floats are cut toward zero and must then fit in 32 bits.
// 2147483647.9 cuts to 2147483647 and fits, while 2147483648.0 does not and gives -2147483648, as
// do NaN, infinity and large values of either sign. Symbols are read as leading decimal text: "
// -17xyz" gives -17, and too many digits stop at INT64_MAX.
TEST(Atom, GetLongTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        kiv_atom a;
        kiv_atom_long want;
    } cases[] = {
        {L(7), 7},
        {L(INT64_MAX), INT64_MAX},
        {F(3.9), 3},
        {F(-3.9), -3},
        {F(3e10), -2147483648LL},
        {F(-3e10), -2147483648LL},
        {F(nan), -2147483648LL},
        {F(inf), -2147483648LL},
        {F(2147483647.9), 2147483647},
        {F(-2147483648.9), -2147483648LL},
        {F(2147483648.0), -2147483648LL},
        {S("42"), 42},
        {S("  -17xyz"), -17},
        {S("+8"), 8},
        {S("1.9"), 1},
        {S("99999999999999999999"), INT64_MAX},
        {O(nullptr), 0},
        {T(KIV_A_SEMI), 0},
        {T(KIV_A_DOLLAR, 3), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(atom_getlong(&c.a), c.want) << atom_string(&c.a);
}

// Text is read at single precision: "0.1" gives double(0.1f), which differs from the double 0.1.
// The rows 2.5 and 1000 can't show this, because both are exact at either precision.
TEST(Atom, GetFloatTable)
{
    struct Case {
        kiv_atom a;
        double want;
    } cases[] = {
        {F(2.25), 2.25}, {L(-4), -4.0},        {S("2.5"), 2.5}, {S(" 1e3"), 1000.0},
        {S("0.1"), double(0.1f)}, {O(nullptr), 0.0}, {T(KIV_A_COMMA), 0.0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(atom_getfloat(&c.a), c.want) << atom_string(&c.a);
}

// Text with no leading number reads as zero, and the getter also posts a line of kind 2 that
// quotes the text.
TEST(Atom, BadNumberPostsWarningWithTheText)
{
    kiv_atom a = S("abc");
    // Old lines are cleared so that the newest one can only come from the getter under test.
    console_lines_clear();
    EXPECT_EQ(atom_getfloat(&a), 0.0);
    // Starts at a value that isn't a line kind expected here, so the check on kind fails if
    // last_line finds nothing to report.
    int kind = -1;
    EXPECT_EQ(last_line(&kind), "abc: bad number");
    EXPECT_EQ(kind, 2);

    kiv_atom b = S("nope");
    EXPECT_EQ(atom_getlong(&b), 0);
    EXPECT_EQ(last_line(&kind), "nope: bad number");
    EXPECT_EQ(kind, 2);
}

// Asking an atom for a kind it does not hold gives the empty symbol or a null pointer. No
// conversion is tried, so the long 1 does not become the text "1".
TEST(Atom, GetSymAndObj)
{
    kiv_atom l = L(1), o = O(nullptr);
    EXPECT_EQ(atom_getsym(&l), gensym(""));
    EXPECT_EQ(atom_getsym(&o), gensym(""));
    int x;
    kiv_atom ox = O(&x);
    EXPECT_EQ(atom_getobj(&ox), &x);
    EXPECT_EQ(atom_getobj(&l), nullptr);
}

// Longs are clamped to 0..255 as they stand, while floats are taken as 0..1 and scaled by 255
// first. So L(100) stays 100, but F(0.5) becomes 127.5 and is cut to 127. NaN gives 0, and so does
// a symbol, even one that spells a number.
TEST(Atom, CharFixClamps)
{
    struct Case {
        kiv_atom a;
        int want;
    } cases[] = {
        {L(-3), 0},   {L(100), 100}, {L(300), 255},   {F(0.5), 127},  {F(1.0), 255},
        {F(2.0), 255}, {F(-1.0), 0},  {F(std::nan("")), 0}, {S("12"), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(atom_getcharfix(&c.a), c.want) << atom_string(&c.a);
}

// The index has to lie in 0..count-1. The outputs start at -99 so that a successful call visibly
// replaces them.
TEST(Atom, ArgGettersCheckIndexAndLeaveOutputAlone)
{
    kiv_atom av[3] = {L(5), F(1.5), S("s")};
    kiv_atom_long l = -99;
    double d = -99;
    float f = -99;
    kiv_symbol *s = nullptr;
    EXPECT_EQ(atom_arg_getlong(&l, 0, 3, av), 0);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(atom_arg_getdouble(&d, 1, 3, av), 0);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(atom_arg_getfloat(&f, 1, 3, av), 0);
    EXPECT_EQ(f, 1.5f);
    EXPECT_EQ(atom_arg_getsym(&s, 2, 3, av), 0);
    EXPECT_EQ(s, gensym("s"));

    // The first call left 5 here. Putting -99 back lets the check after the refused calls show
    // that none of them wrote to the output.
    l = -99;
    EXPECT_EQ(atom_arg_getlong(&l, 3, 3, av), -1);
    EXPECT_EQ(l, -99);
    EXPECT_EQ(atom_arg_getlong(&l, -1, 3, av), -1);
    EXPECT_EQ(atom_arg_getlong(&l, 0, 0, av), -1);
    EXPECT_EQ(atom_arg_getlong(&l, 0, 3, nullptr), -1);
    EXPECT_EQ(atom_arg_getlong(nullptr, 0, 3, av), -1);
    EXPECT_EQ(atom_arg_getdouble(&d, 5, 3, av), -1);
    EXPECT_EQ(atom_arg_getfloat(&f, 5, 3, av), -1);
    EXPECT_EQ(atom_arg_getsym(&s, 5, 3, av), -1);
    EXPECT_EQ(l, -99);
}

// The symbol "string" only names a class, and O(&x) is a non-null pointer to a plain int. The
// tests have to answer 0 for both, as for a null object.
TEST(Atom, TypeTestsRefuseNonObjects)
{
    int x = 0;
    kiv_atom cases[] = {L(1), S("string"), O(nullptr), O(&x)};
    EXPECT_EQ(atomisstring(nullptr), 0);
    EXPECT_EQ(atomisdictionary(nullptr), 0);
    EXPECT_EQ(atomisatomarray(nullptr), 0);
    for (const kiv_atom &a : cases) {
        EXPECT_EQ(atomisstring(&a), 0);
        EXPECT_EQ(atomisdictionary(&a), 0);
        EXPECT_EQ(atomisatomarray(&a), 0);
    }
}

TEST(Atom, EqualsTable)
{
    int x;
    struct Case {
        kiv_atom a, b;
        int want;
    } cases[] = {
        {L(3), F(3.0005), 1},   {F(3.0005), L(3), 1},   {L(3), F(3.002), 0},   {L(3), F(2.9999), 0},
        {L(-3), F(-3.0005), 1}, {L(3), L(3), 1},        {L(3), L(4), 0},       {F(1.5), F(1.5), 1},
        {F(1.5), F(1.25), 0},   {S("a"), S("a"), 1},    {S("a"), S("b"), 0},   {S("3"), L(3), 0},
        {O(&x), O(&x), 0},      {T(KIV_A_SEMI), T(KIV_A_SEMI), 0},             {F(std::nan("")), F(std::nan("")), 0},
        {L(0), F(std::nan("")), 0}, {L(INT64_MAX), F(1e300), 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(atom_equals(&c.a, &c.b), c.want) << atom_string(&c.a) << " vs " << atom_string(&c.b);
    kiv_atom a = L(1);
    EXPECT_EQ(atom_equals(&a, nullptr), 0);
    // Two null pointers do not count as equal either.
    EXPECT_EQ(atom_equals(nullptr, nullptr), 0);
}

// A caller's array with a nonzero count is used as it is. An empty one makes atom_alloc create a
// single atom. The alloc flag reports which happened and so who has to free the array.
TEST(AtomArray, AllocUsesCallerArrayOrMakesOne)
{
    kiv_atom stack[4] = {};
    kiv_atom_long ac = 4;
    kiv_atom *av = stack;
    // 7 is neither answer the flag can take here, so the check for 0 shows that the call wrote it.
    char alloc = 7;
    EXPECT_EQ(atom_alloc(&ac, &av, &alloc), 0);
    EXPECT_EQ(av, stack);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(alloc, 0);

    ac = 0;
    av = nullptr;
    EXPECT_EQ(atom_alloc(&ac, &av, &alloc), 0);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(alloc, 1);
    // With alloc set to 1 the array belongs to the caller, who releases it through sysmem.
    sysmem_freeptr(av);
    EXPECT_EQ(atom_alloc(nullptr, &av, &alloc), KIV_ERR_INVALID_PTR);
}

// A caller's array is never swapped for a bigger one: asking for 5 with room for 4 fails and
// leaves the count at 4. A request that fits lowers the count to the number asked for, here from 4
// to 3.
TEST(AtomArray, AllocArray)
{
    kiv_atom stack[4] = {};
    kiv_atom_long ac = 4;
    kiv_atom *av = stack;
    char alloc = 7;
    EXPECT_EQ(atom_alloc_array(5, &ac, &av, &alloc), -1);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(atom_alloc_array(3, &ac, &av, &alloc), 0);
    EXPECT_EQ(ac, 3);
    EXPECT_EQ(av, stack);
    EXPECT_EQ(alloc, 0);

    ac = 0;
    av = nullptr;
    EXPECT_EQ(atom_alloc_array(6, &ac, &av, &alloc), 0);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(ac, 6);
    EXPECT_EQ(alloc, 1);
    // The block may be larger than asked, so the size is checked as a lower bound.
    EXPECT_GE(sysmem_ptrsize(av), kiv_atom_long(6 * sizeof(kiv_atom)));
    sysmem_freeptr(av);
}

// With an array supplied, the copy is cut to its room and still succeeds: three atoms into two
// places gives a count of 2. With none supplied, a block for all three is made and the caller
// frees it.
TEST(AtomArray, CopyAlloc)
{
    kiv_atom src[3] = {L(1), L(2), L(3)};
    kiv_atom dst[2];
    kiv_atom_long ac = 2;
    kiv_atom *av = dst;
    EXPECT_EQ(atoms_copy_alloc(3, src, &ac, &av), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(dst[1].w.l, 2);

    ac = 0;
    av = nullptr;
    EXPECT_EQ(atoms_copy_alloc(3, src, &ac, &av), 0);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(ac, 3);
    EXPECT_EQ(av[2].w.l, 3);
    sysmem_freeptr(av);
    EXPECT_EQ(atoms_copy_alloc(3, src, nullptr, &av), -1);
}

// The stack array serves up to and including its own size, so 8 of 8 stays on the stack and 9
// moves to a new block.
TEST(AtomArray, DynamicStartAndEnd)
{
    kiv_atom stack[8] = {};
    EXPECT_EQ(atom_dynamic_start(stack, 8, 8), stack);
    EXPECT_EQ(atom_dynamic_start(stack, 8, 0), stack);
    kiv_atom *big = atom_dynamic_start(stack, 8, 9);
    ASSERT_NE(big, stack);
    ASSERT_NE(big, nullptr);
    // Index 8 is the ninth atom, one past the end of the stack array, so this write needs the
    // larger block.
    big[8] = L(1);
    // Counted after the block was made, so that freeing it lowers the count by exactly one.
    kiv_atom_long before = sysmem_blockcount();
    atom_dynamic_end(stack, big);
    EXPECT_EQ(sysmem_blockcount(), before - 1);
    atom_dynamic_end(stack, stack); // not freed
}

// Floats are shown with two decimals here. Type codes without a text form give "?", and a null
// atom reads like the end marker.
TEST(AtomText, AtomStringTable)
{
    struct Case {
        kiv_atom a;
        const char *want;
    } cases[] = {
        {T(KIV_A_SEMI), ";"},     {T(KIV_A_COMMA), ","},      {S("hello"), "hello"},   {O(nullptr), "NULL"},
        {L(-12), "-12"},          {L(INT64_MIN), "-9223372036854775808"},              {F(1.0), "1.00"},
        {F(-2.345), "-2.35"},     {T(KIV_A_DOLLAR, 3), "$3"}, {DS("1-x"), "$1-x"},    {T(KIV_A_END), "(end)"},
        {T(KIV_A_GIMME), "?"},    {T(99), "?"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(atom_string(&c.a), c.want);
    EXPECT_STREQ(atom_string(nullptr), "(end)");
}

// The second argument is the address of the value, so a symbol is passed as the address of the
// symbol pointer. Punctuation needs no value, while a long without one gives "?", as does the
// float type even with a value.
TEST(AtomText, ByType)
{
    kiv_atom_long l = 123456789012LL;
    kiv_symbol *s = gensym("sym");
    double d = 1.5;
    void *o = nullptr;
    EXPECT_STREQ(atom_text_bytype(KIV_A_LONG, &l), "123456789012");
    EXPECT_STREQ(atom_text_bytype(KIV_A_DOLLAR, &l), "$123456789012");
    EXPECT_STREQ(atom_text_bytype(KIV_A_SYM, &s), "sym");
    EXPECT_STREQ(atom_text_bytype(KIV_A_DOLLSYM, &s), "$sym");
    EXPECT_STREQ(atom_text_bytype(KIV_A_OBJ, &o), "NULL");
    EXPECT_STREQ(atom_text_bytype(KIV_A_FLOAT, &d), "?");
    EXPECT_STREQ(atom_text_bytype(KIV_A_SEMI, nullptr), ";");
    EXPECT_STREQ(atom_text_bytype(KIV_A_LONG, nullptr), "?");
}

// Text already in the buffer is kept and the first atom joins it directly, with blanks between
// later atoms. The closing semicolon adds no text, and the result ends without a blank. Floats
// have six decimals here, not the two of atom_string.
TEST(AtomText, PostAtomImpAppends)
{
    char buf[64] = "x=";
    kiv_atom cases[] = {S("a"), L(2), F(0.5), T(KIV_A_DOLLAR, 1), DS("2b"), T(KIV_A_SEMI)};
    size_t len = 0;
    // The return value is the length of the whole buffer text, so the last one is kept instead of
    // a sum.
    for (const kiv_atom &a : cases)
        len = postatom_imp_sized(&a, buf, sizeof buf);
    EXPECT_STREQ(buf, "x=a 2 0.500000 $1 $2b");
    EXPECT_EQ(len, std::string(buf).size());

    // Six bytes hold five characters and the terminator, so "abcdefgh" is cut to "abcde" and the
    // length returned is that of the cut text.
    char small[6] = "";
    kiv_atom s = S("abcdefgh");
    EXPECT_EQ(postatom_imp_sized(&s, small, sizeof small), 5u);
    EXPECT_STREQ(small, "abcde");
}

// The count returned leaves out the terminator: 14 characters when all fits, and 7 in an 8-byte
// buffer, where the float is cut after its first digit.
TEST(AtomText, ToTextRemovesOneTrailingBlankAndCuts)
{
    kiv_atom av[] = {S("set"), L(1), F(2.5)};
    char buf[64];
    EXPECT_EQ(atoms_totext_sized(buf, sizeof buf, 3, av), 14);
    EXPECT_STREQ(buf, "set 1 2.500000");
    char small[8];
    EXPECT_EQ(atoms_totext_sized(small, sizeof small, 3, av), 7);
    EXPECT_STREQ(small, "set 1 2");
    // With no atoms the buffer still gets a terminator, which replaces the text left from the
    // first call.
    EXPECT_EQ(atoms_totext_sized(buf, sizeof buf, 0, av), 0);
    EXPECT_STREQ(buf, "");
}

// The text holds five atoms, since the semicolon counts as one. With room for four, reading stops
// before $1 and still reports success through the count.
TEST(AtomText, FromTextReadsUpToTheRoom)
{
    kiv_atom av[4];
    kiv_atom_long ac = -1;
    EXPECT_EQ(atoms_fromtext_sized("a 1 2.5; $1", 4, &ac, av), 4);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(av[0].w.s, gensym("a"));
    EXPECT_EQ(av[1].w.l, 1);
    EXPECT_EQ(av[2].w.f, 2.5);
    EXPECT_EQ(av[3].type, KIV_A_SEMI);
    EXPECT_EQ(atoms_fromtext_sized("a b c", 2, &ac, av), 2);
    EXPECT_EQ(atoms_fromtext_sized("", 4, &ac, av), 0);
    EXPECT_EQ(ac, 0);
}

// Argument numbers start at zero, so #1 takes "foo". An atom that is wholly a reference takes the
// argument's type, while one with more text becomes a symbol, as #2x gives 1.50x. For a number out
// of range, keep leaves the reference, with dollar atoms turned into # symbols, and otherwise 0
// stands in for the argument.
TEST(AtomSubstitute, PoundAndDollarTable)
{
    kiv_atom args[] = {L(10), S("foo"), F(1.5)};
    struct Case {
        kiv_atom in;
        char marker;
        int keep;
        // Expected return value: 1 when the atom holds a reference for this marker, even if its
        // number is out of range, and 0 when there was nothing to replace.
        int candidate;
        kiv_atom want;
    } cases[] = {
        {S("#1"), '#', 0, 1, S("foo")},
        {S("#0"), '#', 0, 1, L(10)},
        {S("#5"), '#', 1, 1, S("#5")},
        {S("#5"), '#', 0, 1, L(0)},
        {S("#1-bar"), '#', 0, 1, S("foo-bar")},
        {S("#2x"), '#', 0, 1, S("1.50x")},
        {S("#7-bar"), '#', 1, 1, S("#7-bar")},
        {S("#7-bar"), '#', 0, 1, S("0-bar")},
        {S("$1"), '$', 0, 1, S("foo")},
        {S("#x"), '#', 0, 0, S("#x")},
        {S("plain"), '#', 0, 0, S("plain")},
        {S("#1"), '$', 0, 0, S("#1")},
        {T(KIV_A_DOLLAR, 2), '$', 0, 1, F(1.5)},
        {T(KIV_A_DOLLAR, 3), '$', 1, 1, S("#3")},
        {T(KIV_A_DOLLAR, 3), '$', 0, 1, L(0)},
        {T(KIV_A_DOLLAR, -1), '$', 0, 1, L(0)},
        {T(KIV_A_DOLLAR, 1), '#', 0, 0, T(KIV_A_DOLLAR, 1)},
        {DS("1-name"), '$', 0, 1, S("foo-name")},
        {DS("9-name"), '$', 1, 1, S("#9-name")},
        {DS("9-name"), '$', 0, 1, S("0-name")},
        {DS("x"), '$', 0, 0, DS("x")},
        {L(4), '#', 0, 0, L(4)},
    };
    for (const Case &c : cases) {
        // Substitution rewrites the atom in place, so it works on a copy and c.in stays readable
        // for the label.
        kiv_atom a = c.in;
        std::string label = std::string(atom_string(&c.in)) + " " + c.marker;
        EXPECT_EQ(atom_substitute_arg(&a, 3, args, c.marker, c.keep, 0), c.candidate) << label;
        EXPECT_EQ(a.type, c.want.type) << label;
        // Comparing the long member compares the payload whatever the type. This works for symbols
        // because gensym returns the same pointer for the same text.
        EXPECT_EQ(a.w.l, c.want.w.l) << label << " -> " << atom_string(&a);
    }
    EXPECT_EQ(atom_substitute_arg(nullptr, 3, args, '#', 0, 0), 0);
}

// The 40000 characters of the argument alone exceed the limit, so the result stops at 32767 and
// the tail is lost. The call still reports a replacement.
TEST(AtomSubstitute, LongResultIsCut)
{
    std::string big(40000, 'z');
    kiv_atom args[] = {S(big.c_str())};
    kiv_atom a = S("#0-tail");
    EXPECT_EQ(atom_substitute_arg(&a, 1, args, '#', 0, 0), 1);
    EXPECT_EQ(std::string(a.w.s->name).size(), 32767u);
}

// The quick readers never parse text, so the symbol "5" gives 0 where atom_getlong would give 5.
// An oversized float stops at INT64_MAX instead of falling to the 32-bit minimum.
TEST(AtomQuick, NumbersOnly)
{
    kiv_atom l = L(-9), f = F(-2.7), s = S("5"), huge = F(1e300), nan = F(std::nan(""));
    EXPECT_EQ(kiv_atom_quicklong(&l), -9);
    EXPECT_EQ(kiv_atom_quicklong(&f), -2);
    EXPECT_EQ(kiv_atom_quicklong(&s), 0);
    EXPECT_EQ(kiv_atom_quicklong(&huge), INT64_MAX);
    EXPECT_EQ(kiv_atom_quicklong(&nan), 0);
    EXPECT_EQ(kiv_atom_quicklong(nullptr), 0);
    EXPECT_EQ(kiv_atom_quickfloat(&l), -9.0);
    EXPECT_EQ(kiv_atom_quickfloat(&f), -2.7);
    EXPECT_EQ(kiv_atom_quickfloat(&s), 0.0);
}
