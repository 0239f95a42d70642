// Message text: binbuf text parsing and printing, atom_gettext, atom_setparse,
// atom_setformat and atom_getformat, atom buffers' text.
#include <gtest/gtest.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_callforms.h>

#include "buffers_support.h"
#include "kernel/buffers/binbuf_private.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace buftest;

namespace {

// One text, the atoms it must give, and the text printed from those atoms, which may differ from
// the input in its line breaks.
struct RoundTrip {
    const char *what;
    const char *in;
    std::vector<kiv_atom> atoms;
    const char *out;
};

TEST(BinbufText, RoundTrips)
{
    kivtest::ensure_kernel();
    const kiv_atom semi = T(KIV_A_SEMI), comma = T(KIV_A_COMMA);
    // Quotes and backslashes in the output are what keep a symbol a symbol: "12" without quotes
    // would come back as an integer, and a;b without the backslash as two messages. For the same
    // reason 1. keeps its point, since a bare 1 would read as an integer. A dollar atom takes a
    // single digit; $10 and $1x stay as dollar symbols with their text.
    const std::vector<RoundTrip> cases = {
        {"two messages", "foo 1 2; bar 3.5", {S("foo"), L(1), L(2), semi, S("bar"), F(3.5)}, "foo 1 2;\r\nbar 3.5"},
        {"CR LF kept after semicolons", "a 1;\r\nb 2;\r\n", {S("a"), L(1), semi, S("b"), L(2), semi}, "a 1;\r\nb 2;\r\n"},
        {"comma without blank before", "a, b", {S("a"), comma, S("b")}, "a, b"},
        {"quoted blank", "\"a b\" c", {S("a b"), S("c")}, "\"a b\" c"},
        {"number text quoted", "\"12\" \"-1.5\"", {S("12"), S("-1.5")}, "\"12\" \"-1.5\""},
        {"escaped separators", "a\\;b x\\,y", {S("a;b"), S("x,y")}, "a\\;b x\\,y"},
        {"escaped quote and backslash", "q\\\"r s\\\\t", {S("q\"r"), S("s\\t")}, "q\\\"r s\\\\t"},
        {"dollar arguments", "$1 $9", {T(KIV_A_DOLLAR, 1), T(KIV_A_DOLLAR, 9)}, "$1 $9"},
        {"$10 is a dollar symbol", "$10", {DS("10")}, "$10"},
        {"$1x is a dollar symbol", "$1x", {DS("1x")}, "$1x"},
        {"float tidied", "0.5 2.25 -3.125", {F(0.5), F(2.25), F(-3.125)}, "0.5 2.25 -3.125"},
        {"whole float keeps its point", "1.", {F(1.0)}, "1."},
        {"empty text", "", {}, ""},
    };
    kiv_binbuf *b = binbuf_new();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The same buffer serves all the cases, so each parse must also drop the atoms of the one
        // before.
        ASSERT_EQ(binbuf_text_ptr(b, c.in, kiv_atom_long(std::strlen(c.in))), 0);
        EXPECT_TRUE(same_atoms(atoms_of(b), c.atoms)) << text_of(atoms_of(b));
        const std::string out = bb_text(b);
        EXPECT_EQ(out, c.out);
        // the printed text reads back as the same atoms
        kiv_binbuf *again = binbuf_new();
        ASSERT_EQ(binbuf_text_ptr(again, out.c_str(), kiv_atom_long(out.size())), 0);
        EXPECT_TRUE(same_atoms(atoms_of(again), c.atoms)) << out;
        freeobject(again);
    }
    freeobject(b);
}

TEST(BinbufText, PrintsAtomsNotFromText)
{
    kivtest::ensure_kernel();
    kiv_binbuf *b = binbuf_new();
    // a float32 value prints without its binary artefact
    std::vector<kiv_atom> v = {F(double(100.1f)), S(""), S("-"), S("1e5"), DS("2 x"), S("$1x")};
    binbuf_grow(b, kiv_atom_long(v.size()), v.data(), false);
    EXPECT_EQ(bb_text(b), "100.1 \"\" - \"1e5\" $2\\ x \\$1x");
    freeobject(b);
}

TEST(BinbufText, SymbolsThatReadAsNumbersAreQuoted)
{
    kivtest::ensure_kernel();
    struct Case {
        const char *word;
        bool quoted;
    } const cases[] = {
        {"12", true},     {"-3", true},    {"0x1f", true},  {"0xAB", true},  {"1.5", true},  {"1.", true},
        {".5", true},     {"-.5", true},   {"1e5", true},   {"1E-3", true},  {"2.5e+7", true}, {"0x", false},
        {"0x1g", false},  {"1.2.3", false}, {"1e", false},  {"1e+", false},  {"-", false},  {"--1", false},
        {".", false},     {"1x", false},   {"e5", false},   {"1e5x", false},
    };
    for (const Case &c : cases) {
        kiv_binbuf *b = binbuf_new();
        kiv_atom a = S(c.word);
        binbuf_grow(b, 1, &a, false);
        const std::string want = c.quoted ? std::string("\"") + c.word + "\"" : std::string(c.word);
        EXPECT_EQ(bb_text(b), want) << c.word;
        freeobject(b);
    }
}

TEST(BinbufText, NumbersIgnoreTheLocale)
{
    kivtest::ensure_kernel();
    // The old locale name is kept because the setting belongs to the whole process and would
    // change number formatting in later tests.
    const std::string saved = kivtest::use_decimal_comma_locale();
    ASSERT_FALSE(saved.empty()) << "no locale with a decimal comma could be made";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale is in force";
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "0.5", 3);
    // Both texts are made while the comma locale is in force and compared only after it is
    // restored, so a failing check cannot leave it behind.
    const std::string out = bb_text(b);
    std::vector<kiv_atom> v = {F(0.5)};
    const std::string t = text_of(v, 0);
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(out, "0.5");
    EXPECT_EQ(t, "0.5");
    freeobject(b);
}

TEST(BinbufText, MacRomanTextIsConverted)
{
    kivtest::ensure_kernel();
    kiv_binbuf *b = binbuf_new();
    // 0x8E is e acute in Mac Roman; 0xD4 0xD5 are curly single quotes
    const char text[] = "caf\x8E \xD4" "a b\xD5";
    ASSERT_EQ(binbuf_text_ptr(b, text, kiv_atom_long(sizeof text - 1)), 0);
    const auto v = atoms_of(b);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_STREQ(v[0].w.s->name, "caf\xC3\xA9");
    EXPECT_STREQ(v[1].w.s->name, "a b");
    freeobject(b);
}

TEST(BinbufText, AddtextKeepsSeparatorsAsSymbols)
{
    kivtest::ensure_kernel();
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "x", 1);
    ASSERT_EQ(binbuf_addtext_ptr(b, "a; b, c", 7), 0);
    const auto v = atoms_of(b);
    // The x from before, then a, the semicolon, b, the comma and c.
    ASSERT_EQ(v.size(), 6u);
    EXPECT_EQ(v[2].type, KIV_A_SYM);
    EXPECT_STREQ(v[2].w.s->name, ";");
    EXPECT_STREQ(v[4].w.s->name, ",");
    freeobject(b);
}

TEST(BinbufText, TheHandleFormsReadTheTextTheHandleHolds)
{
    kivtest::ensure_kernel();
    const char text[] = "foo 1 2; bar 3.5";
    // The handle starts empty and the text is added without its closing zero, so the length passed
    // along is all that marks its end.
    kiv_handle h = sysmem_newhandle(0);
    ASSERT_EQ(sysmem_ptrandhand(text, h, kiv_atom_long(sizeof text - 1)), 0);
    kiv_binbuf *b = binbuf_new();
    // Casting the handle gives the same address as &h->data used below only while data is the
    // first member of the handle's record.
    ASSERT_EQ(binbuf_text(b, reinterpret_cast<char **>(h), kiv_atom_long(sizeof text - 1)), 0);
    EXPECT_TRUE(same_atoms(atoms_of(b), {S("foo"), L(1), L(2), T(KIV_A_SEMI), S("bar"), F(3.5)}));
    // only len bytes count, and addtext turns separators into symbols
    ASSERT_EQ(binbuf_addtext(b, &h->data, 5), 0);
    EXPECT_TRUE(same_atoms(atoms_of(b), {S("foo"), L(1), L(2), T(KIV_A_SEMI), S("bar"), F(3.5), S("foo"), L(1)}));
    // a null handle, or one holding nothing, reads as empty text
    EXPECT_EQ(binbuf_text(b, nullptr, 4), 0);
    EXPECT_TRUE(atoms_of(b).empty());
    char *none = nullptr;
    EXPECT_EQ(binbuf_addtext(b, &none, 4), 0);
    EXPECT_TRUE(atoms_of(b).empty());
    sysmem_freehandle(h);
    freeobject(b);
}

TEST(BinbufText, AppendConvertsSymbolsAndInsertConvertsPlaceholders)
{
    kivtest::ensure_kernel();
    kiv_binbuf *b = binbuf_new();
    // Symbols spelled like separators or dollar arguments become those atoms, and the escaped
    // blank loses its backslash. $0 is not converted and stays a symbol.
    std::vector<kiv_atom> v = {S(";"), S(","), S("$3"), S("$2x"), S("a\\ b"), S("$0")};
    ASSERT_EQ(binbuf_append(b, nullptr, kiv_atom_long(v.size()), v.data()), 0);
    auto got = atoms_of(b);
    const std::vector<kiv_atom> want = {T(KIV_A_SEMI), T(KIV_A_COMMA), T(KIV_A_DOLLAR, 3), DS("2x"), S("a b"), S("$0")};
    EXPECT_TRUE(same_atoms(got, want)) << text_of(got);

    binbuf_reset(b);
    // Only # with a single digit is a placeholder, alone or with text after the digit, so #12 is
    // kept as it is. binbuf_insert also closes the message with a semicolon, which append does not
    // do.
    std::vector<kiv_atom> m = {S("#1"), S("#2y"), S("#12"), L(4)};
    binbuf_insert(b, nullptr, kiv_atom_long(m.size()), m.data());
    got = atoms_of(b);
    const std::vector<kiv_atom> want2 = {T(KIV_A_DOLLAR, 1), DS("2y"), S("#12"), L(4), T(KIV_A_SEMI)};
    EXPECT_TRUE(same_atoms(got, want2)) << text_of(got);

    // more than 4096 atoms: cut, with the warning
    Console con;
    std::vector<kiv_atom> big(5000, L(1));
    binbuf_reset(b);
    binbuf_insert(b, nullptr, kiv_atom_long(big.size()), big.data());
    // The cut keeps 4096 atoms, and the closing semicolon makes 4097.
    EXPECT_EQ(binbuf_getnatom(b), 4097);
    EXPECT_TRUE(con.has("message too long"));

    binbuf_reset(b);
    // The codes l, f, s and o each take one argument. x takes none and adds no atom, so the fifth
    // atom is the one that closes the message.
    binbuf_vinsert(b, "lfsox", 3, 2.5, gensym("s"), b);
    got = atoms_of(b);
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].w.l, 3);
    EXPECT_EQ(got[1].w.f, 2.5);
    EXPECT_EQ(got[2].w.s, gensym("s"));
    EXPECT_EQ(got[3].type, KIV_A_OBJ);

    // a format longer than the stack block grows; past 4096 atoms it is cut
    std::string fmt(40, 's');
    binbuf_reset(b);
    binbuf_vinsert(b, fmt.c_str(), gensym("a0"), gensym("a1"), gensym("a2"), gensym("a3"), gensym("a4"),
                   gensym("a5"), gensym("a6"), gensym("a7"), gensym("a8"), gensym("a9"), gensym("b0"), gensym("b1"),
                   gensym("b2"), gensym("b3"), gensym("b4"), gensym("b5"), gensym("b6"), gensym("b7"), gensym("b8"),
                   gensym("b9"), gensym("c0"), gensym("c1"), gensym("c2"), gensym("c3"), gensym("c4"), gensym("c5"),
                   gensym("c6"), gensym("c7"), gensym("c8"), gensym("c9"), gensym("d0"), gensym("d1"), gensym("d2"),
                   gensym("d3"), gensym("d4"), gensym("d5"), gensym("d6"), gensym("d7"), gensym("d8"), gensym("d9"));
    got = atoms_of(b);
    ASSERT_EQ(got.size(), 41u);
    // The last argument must sit in the last place before the closing atom, which shows that none
    // was lost when the block grew.
    EXPECT_EQ(got[39].w.s, gensym("d9"));
    freeobject(b);
}

TEST(BinbufText, DeleteAndHandles)
{
    kivtest::ensure_kernel();
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "table 1 2 3 x", 13);
    kiv_handle h = nullptr;
    kiv_atom_long n = 0;
    Console con;
    // Counting starts after the name and stops at the first atom that is not an integer; x is such
    // an atom and only causes a warning, not a failure.
    ASSERT_EQ(binbuf_gethandle(b, &h, &n, gensym("table")), 0);
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(con.has("extra baggage after table"));
    int32_t vals[3];
    std::memcpy(vals, h->data, 12);
    EXPECT_EQ(vals[2], 3);
    // Asking for another name returns 1 and leaves h as it was, so it can still be used further
    // down.
    EXPECT_EQ(binbuf_gethandle(b, &h, &n, gensym("other")), 1);
    EXPECT_EQ(binbuf_isdocument(b), 1);

    // delete "1 2": type indices 1..3, value offsets 8..24
    ASSERT_EQ(binbuf_delete(b, 1, 3, 8, 24), 0);
    EXPECT_EQ(bb_text(b), "table 3 x");
    // Three atoms are left, so a range that ends at 9 is refused.
    EXPECT_NE(binbuf_delete(b, 0, 9, 0, 0), 0);

    binbuf_reset(b);
    // The handle holds bare 32-bit integers, so the name does not come back with them.
    binbuf_inshandle(b, h, 3);
    EXPECT_EQ(bb_text(b), "1 2 3");
    sysmem_freehandle(h);
    freeobject(b);
}

// One call of atom_gettext; flags is a sum of the bits named in the cases.
struct GetText {
    const char *what;
    std::vector<kiv_atom> atoms;
    kiv_atom_long flags;
    const char *out;
};

TEST(AtomGettext, Flags)
{
    kivtest::ensure_kernel();
    const kiv_atom comma = T(KIV_A_COMMA);
    // Unlike a printed buffer, a semicolon here brings no line break, and an empty symbol prints
    // as nothing, which leaves the blank at the start of " <unknown> 7". With flag 2 the symbols
    // print raw, so such text may not read back as the same atoms. Flag 16 keeps the trailing
    // zeros that are otherwise dropped up to the point, as in 3.000000 against 3.
    const std::vector<GetText> cases = {
        {"plain list", {L(1), F(2.5), S("foo"), S("a b")}, 0, "1 2.5 foo \"a b\""},
        {"escapes", {S("a,b"), S("x;y"), S("$z"), S("q\"")}, 0, "a\\,b x\\;y \\$z q\\\""},
        {"raw symbols (2)", {S("a,b"), S("a b")}, 2, "a,b a b"},
        {"all quoted (4 wins over 2)", {S("a"), S("b\"")}, 4 | 2, "\"a\" \"b\\\"\""},
        {"comma separated (8)", {L(1), L(2), S("x")}, 8, "1, 2, x"},
        {"no separator before a comma", {S("a"), comma, S("b")}, 0, "a, b"},
        {"floats tidied", {F(1.0), F(0.5), F(0.0), F(3.0)}, 0, "1. 0.5 0. 3."},
        {"keep zeros (16)", {F(3.0)}, 16, "3.000000"},
        {"12 digits (32)", {F(0.25)}, 32, "0.25"},
        {"12 digits kept (32|16)", {F(0.25)}, 32 | 16, "0.250000000000"},
        {"2 digits (64)", {F(3.0)}, 64, "3."},
        {"2 digits kept (64|16)", {F(3.0)}, 64 | 16, "3.00"},
        {"separators and dollars", {S("a"), T(KIV_A_SEMI), T(KIV_A_DOLLAR, 3), DS("1x")}, 0, "a ; $3 $1x"},
        {"quoted dollar symbol", {DS("a b")}, 0, "\"$a b\""},
        {"empty and null symbols", {S(""), T(KIV_A_SYM, 0), L(7)}, 0, " <unknown> 7"},
        {"unknown type", {T(99)}, 0, "<unknown>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text_of(c.atoms, c.flags), c.out);
    }
}

TEST(AtomGettext, BuffersAndObjects)
{
    kivtest::ensure_kernel();
    std::vector<kiv_atom> v = {L(12345)};
    // Room for four characters gives three digits and the closing zero. Cutting the text is not an
    // error, so the call still returns 0.
    char buf[4];
    char *p = buf;
    kiv_atom_long size = 4;
    ASSERT_EQ(atom_gettext(1, v.data(), &size, &p, 0), 0);
    EXPECT_STREQ(buf, "123");

    // No atoms still give an allocated empty text that the caller frees, though the size reported
    // is 0.
    size = 0;
    char *t = nullptr;
    ASSERT_EQ(atom_gettext(0, nullptr, &size, &t, 0), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t, "");
    EXPECT_EQ(size, 0);
    sysmem_freeptr(t);
    EXPECT_EQ(atom_gettext(-1, v.data(), &size, &t, 0), -1);

    kiv_atomarray *arr = atomarray_new(0, nullptr);
    kiv_atom o;
    atom_setobj(&o, arr);
    EXPECT_EQ(text_of({o}), "atomarray");
    // This address belongs to no object, so the result has to be the marker text and not a class
    // name.
    atom_setobj(&o, reinterpret_cast<void *>(uintptr_t(0x1000)));
    EXPECT_EQ(text_of({o}), "<nogood_object>");
    freeobject(arr);
}

TEST(AtomGettext, WholeNumbersAtTheirLimits)
{
    kivtest::ensure_kernel();
    // The smallest value needs a case of its own: its magnitude is one more than the largest
    // positive value, so code that negates it before printing would overflow.
    const kiv_atom_long lo = std::numeric_limits<kiv_atom_long>::min();
    const kiv_atom_long hi = std::numeric_limits<kiv_atom_long>::max();
    EXPECT_EQ(text_of({L(0), L(-1), L(lo), L(hi), T(KIV_A_DOLLAR, -2)}),
              "0 -1 -9223372036854775808 9223372036854775807 $-2");
}

TEST(AtomSetparse, CountsAndBounds)
{
    kivtest::ensure_kernel();
    // A count of 0 with a null pointer asks for an allocated array. The caller frees it with
    // sysmem_freeptr.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(atom_setparse(&ac, &av, "1 2.5 foo \"a b\""), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(text_of(std::vector<kiv_atom>(av, av + ac), 0), "1 2.5 foo \"a b\"");
    sysmem_freeptr(av);

    ac = 0;
    av = nullptr;
    ASSERT_EQ(atom_setparse(&ac, &av, ""), 0);
    EXPECT_EQ(ac, 0);
    // With no atoms nothing is allocated, so there is nothing to free.
    EXPECT_EQ(av, nullptr);

    // The array has one slot more than the count of 2 admits; that last slot shows whether the
    // parser keeps to the count. The remaining words are dropped and the call still succeeds.
    kiv_atom room[3];
    room[2] = S("untouched");
    ac = 2;
    av = room;
    ASSERT_EQ(atom_setparse(&ac, &av, "a b c d"), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(room[2].w.s, gensym("untouched"));
}

TEST(AtomSetformat, Codes)
{
    kivtest::ensure_kernel();
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(atom_setformat(&ac, &av, "lsf", 3, gensym("a"), 2.0), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(text_of(std::vector<kiv_atom>(av, av + ac)), "3 a 2.");
    sysmem_freeptr(av);

    // 1LL << 40 is 1099511627776, too large for 32 bits, so it comes through only if X reads
    // 64-bit integers.
    const kiv_atom_long xs[2] = {1LL << 40, -2};
    const unsigned char cs[2] = {200, 7};
    const float fs[1] = {0.5f};
    const char *zs[2] = {"p", nullptr};
    kiv_atom one = S("at");
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "bb 9", 4);
    ac = 0;
    av = nullptr;
    // Small letters take one value, capitals a count and then an array. The arguments must match
    // the codes in width, because a variadic call cannot check them; hence the LL and the casts on
    // the null pointers. A null string gives <NULL> and a null atom gives 0. b adds the atoms of a
    // buffer, and p adds those parsed from a text.
    ASSERT_EQ(atom_setformat(&ac, &av, "x z z a a X C F Z b p", -5LL, "zz", static_cast<const char *>(nullptr), &one,
                             static_cast<kiv_atom *>(nullptr), 2, xs, 2, cs, 1, fs, 2, zs, b, "q r"),
              0);
    EXPECT_EQ(text_of(std::vector<kiv_atom>(av, av + ac)),
              "-5 zz <NULL> at 0 1099511627776 -2 200 7 0.5 p <NULL> bb 9 q r");
    sysmem_freeptr(av);
    freeobject(b);

    // the caller's room is never overrun
    kiv_atom room[3];
    room[2] = S("untouched");
    ac = 2;
    av = room;
    ASSERT_EQ(atom_setformat(&ac, &av, "lll", 1, 2, 3), 0);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(room[2].w.s, gensym("untouched"));

    Console con;
    const kiv_int32 ls[1] = {-4};
    ac = 0;
    av = nullptr;
    // The warning does not stop the call: the array is read as 32-bit integers and -4 comes out.
    atom_setformat(&ac, &av, "L", 1, ls);
    EXPECT_TRUE(con.has("atom_setformat: warning! 'L' is ambiguous!"));
    EXPECT_EQ(text_of(std::vector<kiv_atom>(av, av + ac)), "-4");
    sysmem_freeptr(av);
}

TEST(AtomGetformat, Codes)
{
    kivtest::ensure_kernel();
    std::vector<kiv_atom> v = {L(300), F(1.5), S("s"), L(70000)};
    unsigned char c = 0;
    double d = 0;
    kiv_symbol *s = nullptr;
    kiv_int32 l = 0;
    ASSERT_EQ(atom_getformat(4, v.data(), "cdsl", &c, &d, &s, &l), 0);
    // The integer is cut to one byte: 300 - 256 = 44.
    EXPECT_EQ(c, 300 % 256);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(s, gensym("s"));
    EXPECT_EQ(l, 70000);

    kiv_int32 i = 0;
    // X offers five places but only one atom is left for it, so one place is filled and the others
    // keep their 0.
    kiv_atom_long arr[5] = {0, 0, 0, 0, 0};
    std::vector<kiv_atom> two = {L(4), L(5)};
    ASSERT_EQ(atom_getformat(2, two.data(), "lX", &i, 5, arr), 0);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(arr[0], 5);
    EXPECT_EQ(arr[1], 0);

    // a null pointer skips its atom
    float f = 0;
    // The second atom is the integer 5, which f receives converted. Had the null pointer not used
    // up its atom, f would be 4.
    ASSERT_EQ(atom_getformat(2, two.data(), "lf", static_cast<kiv_int32 *>(nullptr), &f), 0);
    EXPECT_EQ(f, 5.0f);
}

TEST(Atombuf, TextAndSave)
{
    kivtest::ensure_kernel();
    // atombuf_text takes the address of the pointer because it may put a new buffer there;
    // starting from null it makes the first one.
    kiv_atombuf *x = nullptr;
    ASSERT_EQ(atombuf_text(&x, "patcher foo; bar", 16), 0);
    // The semicolon counts as an atom: patcher, foo, the separator and bar.
    ASSERT_EQ(atombuf_count(x), 4);
    EXPECT_EQ(atombuf_misc(x), 3);

    kiv_handle h = sysmem_newhandle(0);
    kiv_atom_long n = 0;
    ASSERT_EQ(atombuf_totext(x, h, &n), 0);
    EXPECT_EQ(std::string(h->data, size_t(n)), "patcher foo;\r\nbar");
    sysmem_freehandle(h);

    // more than 4096 atoms are all kept
    std::string big;
    for (int k = 0; k < 5000; k++)
        big += std::to_string(k) + " ";
    ASSERT_EQ(atombuf_text(&x, big.c_str(), kiv_atom_long(big.size())), 0);
    ASSERT_EQ(atombuf_count(x), 5000);
    EXPECT_EQ(x->a_argv[0].w.l, 0);
    EXPECT_EQ(x->a_argv[4999].w.l, 4999);

    std::vector<kiv_atom> v = {S("a b"), T(KIV_A_SEMI), T(KIV_A_COMMA), T(KIV_A_DOLLAR, 2), DS("1x"), L(3), T(KIV_A_OBJ)};
    atombuf_free(x);
    x = atombuf_new(kiv_atom_long(v.size()), v.data());
    // Each slot is filled beforehand, so one that the save passes over can be recognised. That
    // happens to the object atom: its slot still says slot, although it is included in the
    // returned count.
    std::vector<kiv_atom> out(v.size(), S("slot"));
    EXPECT_EQ(atombuf_save(x, out.data(), kiv_atom_long(out.size())), kiv_atom_long(v.size()));
    EXPECT_EQ(text_of(out), "\"a b\" ; , $2 $1x 3 slot");
    atombuf_free(x);
}

// One buffer read again and again holds each time exactly the atoms of the
// last text, growing and shrinking (read by the parser for comparison).
TEST(Atombuf, ABufferReadAgainHoldsOnlyTheLastTextsAtoms)
{
    kivtest::ensure_kernel();
    kiv_atombuf *x = atombuf_new(0, nullptr);
    // Long, short and empty texts alternate, so atoms left from a longer text would show up as a
    // wrong count or a wrong value.
    for (const char *text : {"a b c", "1 2", "x 2.5 z w", "q", "", "p 1 2 3 4 5 6", "r; s", "", "t u v"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(atombuf_text(&x, text, kiv_atom_long(std::strlen(text))), 0);
        ASSERT_NE(x, nullptr);
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        ASSERT_EQ(atom_setparse(&ac, &av, text), 0);
        ASSERT_EQ(atombuf_count(x), ac);
        for (kiv_atom_long k = 0; k < ac; k++) {
            EXPECT_EQ(x->a_argv[k].type, av[k].type) << k;
            // The value word is compared whatever the type is. For symbols this works because
            // equal names share one pointer.
            EXPECT_EQ(x->a_argv[k].w.l, av[k].w.l) << k;
        }
        sysmem_freeptr(av);
    }
    atombuf_free(x);
}

// Texts around the number of atoms read without an allocation keep every
// atom in order, of every kind.
TEST(Atombuf, TextsOfEveryLengthKeepEachAtom)
{
    kivtest::ensure_kernel();
    // The sizes sit just below, at and just above 32 and 64, with 0 and 200 as the far ends.
    for (int n : {0, 1, 2, 31, 32, 33, 64, 65, 200}) {
        SCOPED_TRACE(n);
        std::string text;
        // The kind changes with k modulo 3: 0 and 3 are integers, w1 and w4 symbols, 2.5 and 5.5
        // floats. An atom that is lost or moved by one place then shows up as a wrong type. Halves
        // are exact in binary, so the floats can be compared with ==.
        for (int k = 0; k < n; k++)
            text += (k % 3 == 0 ? std::to_string(k) : k % 3 == 1 ? "w" + std::to_string(k) : std::to_string(k) + ".5") +
                    ' ';
        kiv_atombuf *x = atombuf_new(0, nullptr);
        ASSERT_EQ(atombuf_text(&x, text.c_str(), kiv_atom_long(text.size())), 0);
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(atombuf_count(x), n);
        for (int k = 0; k < n; k++) {
            const kiv_atom &a = x->a_argv[k];
            if (k % 3 == 0) {
                ASSERT_EQ(a.type, KIV_A_LONG) << k;
                EXPECT_EQ(a.w.l, k);
            } else if (k % 3 == 1) {
                ASSERT_EQ(a.type, KIV_A_SYM) << k;
                EXPECT_EQ(a.w.s, gensym(("w" + std::to_string(k)).c_str()));
            } else {
                ASSERT_EQ(a.type, KIV_A_FLOAT) << k;
                EXPECT_EQ(a.w.f, k + 0.5);
            }
        }
        atombuf_free(x);
    }
}

// Buffers on both sides of the largest slot block are cleared past their
// atoms, sized, resized and freed as sysmem blocks.
TEST(Atombuf, BuffersAroundTheSlotLimitAreSysmemBlocks)
{
    kivtest::ensure_kernel();
    // The sizes lie around 255, with 0 for the smallest buffer and 300 well past the limit.
    for (kiv_atom_long n : {0, 1, 254, 255, 256, 300}) {
        SCOPED_TRACE(n);
        std::vector<kiv_atom> v(static_cast<size_t>(n));
        for (kiv_atom_long k = 0; k < n; k++)
            atom_setlong(&v[size_t(k)], k + 1);
        kiv_atombuf *x = atombuf_new(n, n ? v.data() : nullptr);
        ASSERT_NE(x, nullptr);
        // An empty buffer still gets room for four atoms, so its block is 8 + 4 atoms long. With n
        // at 1 or more there is no spare room, and the check of cleared slots has work to do only
        // for n = 0.
        const kiv_atom_long room = n < 1 ? 4 : n;
        EXPECT_EQ(sysmem_ptrsize(x), 8 + room * kiv_atom_long(sizeof(kiv_atom)));
        EXPECT_EQ(atombuf_count(x), n);
        for (kiv_atom_long k = n; k < room; k++)
            EXPECT_EQ(x->a_argv[k].type, 0) << k;
        for (kiv_atom_long k = 0; k < n; k++)
            ASSERT_EQ(x->a_argv[k].w.l, k + 1) << k;
        // The block may move when it is resized, so from here on only y is valid. Count and last
        // atom are read through y to show that they moved with it.
        auto *y = static_cast<kiv_atombuf *>(sysmem_resizeptr(x, 8 + (room + 1) * kiv_atom_long(sizeof(kiv_atom))));
        ASSERT_NE(y, nullptr);
        EXPECT_EQ(atombuf_count(y), n);
        if (n) {
            EXPECT_EQ(y->a_argv[n - 1].w.l, n);
        }
        // The count is taken right before the free, so the difference is this one block and
        // nothing else.
        const kiv_atom_long blocks = sysmem_blockcount();
        atombuf_free(y);
        EXPECT_EQ(sysmem_blockcount(), blocks - 1);
    }
}

TEST(Atombuf, EditsAndIteration)
{
    kivtest::ensure_kernel();
    std::vector<kiv_atom> v = {S("a"), S(";"), S("$1")};
    // The buffer starts with the first atom alone; the other two follow through atombuf_append,
    // which turns the symbols ; and $1 into separator and dollar atoms.
    kiv_atombuf *x = atombuf_new(1, v.data());
    ASSERT_EQ(atombuf_append(&x, nullptr, 2, v.data() + 1), 0);
    ASSERT_EQ(atombuf_count(x), 3);
    EXPECT_EQ(x->a_argv[1].type, KIV_A_SEMI);
    EXPECT_EQ(x->a_argv[2].type, KIV_A_DOLLAR);
    std::vector<kiv_atom> f = {S("first")};
    ASSERT_EQ(atombuf_prepend(&x, nullptr, 1, f.data()), 0);
    EXPECT_EQ(x->a_argv[0].w.s, gensym("first"));

    // subst needs an index below the count
    kiv_atom z = L(9);
    EXPECT_EQ(atombuf_subst(x, &z, 3), 0);
    EXPECT_EQ(x->a_argv[3].w.l, 9);
    // The buffer has four atoms, so 3 is the last index accepted; 4 and -1 are refused.
    EXPECT_EQ(atombuf_subst(x, &z, 4), -1);
    EXPECT_EQ(atombuf_subst(x, &z, -1), -1);

    kiv_atom a;
    ASSERT_EQ(atombuf_firstatom(x, &a), 0);
    // atombuf_firstatom has already given atom 0, so seen starts at 1. Each atombuf_next moves on
    // by one and returns nonzero at the end: three more atoms make 4.
    kiv_atom_long i = 0;
    int seen = 1;
    while (!atombuf_next(x, &i, &a))
        seen++;
    EXPECT_EQ(seen, 4);

    std::vector<kiv_atom> r = {S("#1"), S("#2")};
    ASSERT_EQ(atombuf_replace(&x, nullptr, 2, r.data()), 0);
    std::vector<kiv_atom> args = {L(5)};
    // One argument is given for two placeholders: #1 becomes 5, and #2, which has no argument,
    // becomes 0.
    EXPECT_EQ(atombuf_replacepoundargs(x, 1, args.data()), 1);
    EXPECT_EQ(text_of(std::vector<kiv_atom>(x->a_argv, x->a_argv + 2)), "5 0");
    atombuf_free(x);
}

} // namespace
