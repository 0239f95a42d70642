// The atom text readers and the float-digit helpers.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_readatom.h>
#include <kiv/kiv_symbol.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Gives an atom as a kind tag and its value, so one string comparison checks both. The long 12 is
// "L:12" and the symbol 12 is "S:12", which is how the tables tell a number from quoted digits.
std::string describe(const kiv_atom &a)
{
    switch (a.type) {
    case KIV_A_LONG:
        return "L:" + std::to_string(a.w.l);
    case KIV_A_FLOAT: {
        char b[64];
        // %g keeps six significant digits, so this suits only the short numbers of the tables
        // (2.5e-1 gives "F:0.25"); exact() compares floats bit by bit.
        std::snprintf(b, sizeof b, "F:%g", a.w.f);
        return b;
    }
    case KIV_A_SYM:
        return std::string("S:") + a.w.s->name;
    case KIV_A_DOLLAR:
        return "$:" + std::to_string(a.w.l);
    case KIV_A_DOLLSYM:
        return std::string("$S:") + a.w.s->name;
    case KIV_A_SEMI:
        return ";";
    case KIV_A_COMMA:
        return ",";
    default:
        // An unexpected type shows as its number in the failure message, and the union is not
        // read.
        return "?" + std::to_string(a.type);
    }
}

// Every atom of the text, joined by " | ".
std::string read_all(const std::string &text, int flags = 0, bool legacy = false)
{
    // The reader's work space for one word, used again by each call.
    std::vector<char> word(KIV_READATOM_WORDSIZE);
    // The reader moves pos past what it took, so the same variable must go into each call.
    kiv_atom_long pos = 0;
    kiv_atom a;
    std::string out;
    // At most 100 atoms are read, so a reader that answers yes without moving pos fails the
    // comparison instead of looping for ever.
    for (int guard = 0; guard < 100; guard++) {
        int got = legacy ? readatom_legacy(word.data(), text.data(), &pos, kiv_atom_long(text.size()), &a, flags)
                         : readatom_flags(word.data(), text.data(), &pos, kiv_atom_long(text.size()), &a, flags);
        // Zero means no atom is left; a text that is empty or only white space therefore gives "".
        if (!got)
            break;
        if (!out.empty())
            out += " | ";
        out += describe(a);
    }
    return out;
}

} // namespace

// Feeds each text to the flags reader and compares the joined atoms. Flag 1 makes the comma an
// ordinary character and flag 2 the semicolon: "a,b;" reads as "S:a,b | ;" with 1 and as "S:a | ,
// | S:b;" with 2.
TEST(ReadAtom, WordTable)
{
    // The rows pin the borders between kinds. A decimal too large for 64 bits stops at the limit,
    // while 0xffffffffffffffff fills all bits and reads as -1. Hex needs a lower-case x and no
    // sign. Quotes or a backslash take away a character's special meaning, so "12" in quotes is a
    // symbol and \$1 is no dollar atom.
    struct Case {
        const char *text;
        int flags;
        const char *want;
    } cases[] = {
        {"-3", 0, "L:-3"},
        {"007", 0, "L:7"},
        {"0x1f", 0, "L:31"},
        {"0x1F", 0, "L:31"},
        {"0X1f", 0, "S:0X1f"},
        {"-0x1f", 0, "S:-0x1f"},
        {"0x", 0, "S:0x"},
        {"0xffffffffffffffff", 0, "L:-1"},
        {"99999999999999999999", 0, "L:9223372036854775807"},
        {"-99999999999999999999", 0, "L:-9223372036854775808"},
        {"1.", 0, "F:1"},
        {".5", 0, "F:0.5"},
        {"-.5", 0, "F:-0.5"},
        {".", 0, "S:."},
        {"-", 0, "S:-"},
        {"-.", 0, "S:-."},
        {"1.2.3", 0, "S:1.2.3"},
        {"1e5", 0, "S:1e5"},
        {"12abc", 0, "S:12abc"},
        {"\"a b\"", 0, "S:a b"},
        {"\"12\"", 0, "S:12"},
        {"\"\"", 0, "S:"},
        {"\"a;b,c\"", 0, "S:a;b,c"},
        {"ab\"cd ef\"gh", 0, "S:abcd efgh"},
        {"$1", 0, "$:1"},
        {"$0", 0, "$:0"},
        {"$1x", 0, "$S:1x"},
        {"$1-name", 0, "$S:1-name"},
        {"$10", 0, "$S:10"},
        {"$12", 0, "S:$12"},
        {"$", 0, "S:$"},
        {"$x", 0, "S:$x"},
        {"\"$1\"", 0, "S:$1"},
        {"\\$1", 0, "S:$1"},
        {"\\$1x", 0, "S:$1x"},
        {"\\$0", 0, "S:$0"},
        {"a\\;b", 0, "S:a;b"},
        {"x\\ y", 0, "S:x y"},
        {"\\\"q", 0, "S:\"q"},
        {"a\\", 0, "S:a"},
        {"\\", 0, ""},
        {"a;b", 0, "S:a | ; | S:b"},
        {"a,b", 0, "S:a | , | S:b"},
        {";", 0, ";"},
        {";", 2, "S:;"},
        {"a;b", 2, "S:a;b"},
        {"a,b;", 2, "S:a | , | S:b;"},
        {",", 1, "S:,"},
        {"a,b;", 1, "S:a,b | ;"},
        {"  \t\r\n ", 0, ""},
        {"", 0, ""},
        {"1 2.5 foo", 0, "L:1 | F:2.5 | S:foo"},
        {"set 1, 2;", 0, "S:set | L:1 | , | L:2 | ;"},
    };
    // All rows share this one check, so the message must name the text and flags to tell which row
    // failed.
    for (const Case &c : cases)
        EXPECT_EQ(read_all(c.text, c.flags), c.want) << "text: " << c.text << " flags " << c.flags;
}

// The word 1e5, a symbol to the flags reader, is a float here.
TEST(ReadAtom, LegacyReaderAlsoTakesExponents)
{
    EXPECT_EQ(read_all("1e5 2.5e-1 -3E2", 0, true), "F:100000 | F:0.25 | F:-300");
    // An exponent needs a whole number before it and digits after it; otherwise the word stays a
    // symbol.
    EXPECT_EQ(read_all("1e 1e+ e5 1.2.3e4", 0, true), "S:1e | S:1e+ | S:e5 | S:1.2.3e4");
    EXPECT_EQ(read_all("-3 0x10 1. \"4\" $1 a;b", 0, true), "L:-3 | L:16 | F:1 | S:4 | $:1 | S:a | ; | S:b");
}

TEST(ReadAtom, BoundsAreRespected)
{
    std::vector<char> word(KIV_READATOM_WORDSIZE);
    kiv_atom a;
    kiv_atom_long pos = 0;
    const char *text = "12345 tail";
    // The size of 2 cuts the word in the middle: only "12" is seen, and pos stops at the bound,
    // not at the word's end.
    ASSERT_TRUE(readatom_flags(word.data(), text, &pos, 2, &a, 0));
    EXPECT_EQ(describe(a), "L:12");
    EXPECT_EQ(pos, 2);
    // With pos already at the bound there is nothing to read, though the text goes on in memory.
    EXPECT_FALSE(readatom_flags(word.data(), text, &pos, 2, &a, 0));

    // A zero byte ends the text even inside the given size of 5, so "cd" is never reached.
    const char withnul[] = {'a', 'b', '\0', 'c', 'd'};
    pos = 0;
    ASSERT_TRUE(readatom_flags(word.data(), withnul, &pos, 5, &a, 0));
    EXPECT_EQ(describe(a), "S:ab");
    EXPECT_FALSE(readatom_flags(word.data(), withnul, &pos, 5, &a, 0));

    // pos goes back to 0 so that the refusals below come from the null argument and not from being
    // at the end.
    pos = 0;
    EXPECT_FALSE(readatom_flags(nullptr, text, &pos, 10, &a, 0));
    EXPECT_FALSE(readatom_flags(word.data(), nullptr, &pos, 10, &a, 0));
    EXPECT_FALSE(readatom_flags(word.data(), text, nullptr, 10, &a, 0));
}

TEST(ReadAtom, LongWordKeeps32767Characters)
{
    // The quotes make one word of 40002 characters, the space and x included, which is more than a
    // symbol keeps.
    std::string text = "\"" + std::string(40000, 'w') + " x\" next";
    EXPECT_EQ(read_all(text).substr(0, 3), "S:w");
    std::vector<char> word(KIV_READATOM_WORDSIZE);
    kiv_atom a;
    kiv_atom_long pos = 0;
    ASSERT_TRUE(readatom_flags(word.data(), text.data(), &pos, kiv_atom_long(text.size()), &a, 0));
    EXPECT_EQ(std::strlen(a.w.s->name), 32767u);
    // The part of the long word that was not kept must still be consumed, or this read would give
    // leftover characters instead of "next".
    ASSERT_TRUE(readatom_flags(word.data(), text.data(), &pos, kiv_atom_long(text.size()), &a, 0));
    EXPECT_EQ(describe(a), "S:next");
}

// The switch is one setting for the whole process, and setting it answers the value it had before:
// 0 on the first call here, 1 on the second. The test has to leave it at 0, since the later tests
// share it.
TEST(ReadAtom, SwitchSelectsTheReader)
{
    EXPECT_EQ(readatom_setlegacy(1), 0);
    EXPECT_EQ(readatom_getlegacy(), 1);
    std::vector<char> word(KIV_READATOM_WORDSIZE);
    const char *text = "1e2 x";
    kiv_atom a;
    kiv_atom_long pos = 0;
    ASSERT_TRUE(readatom(word.data(), &text, &pos, 5, &a));
    EXPECT_EQ(describe(a), "F:100");
    kiv_atom av[4];
    kiv_atom_long ac = 0;
    // The list reader follows the same switch: 2e1 is the float 20 only because the legacy reader
    // is on.
    atoms_fromtext_sized("2e1", 4, &ac, av);
    EXPECT_EQ(describe(av[0]), "F:20");

    EXPECT_EQ(readatom_setlegacy(0), 1);
    // Reading the same text again from 0 shows that the switch alone turns 1e2 from a float into a
    // symbol.
    pos = 0;
    ASSERT_TRUE(readatom(word.data(), &text, &pos, 5, &a));
    EXPECT_EQ(describe(a), "S:1e2");
    ASSERT_TRUE(readatom(word.data(), &text, &pos, 5, &a));
    EXPECT_EQ(describe(a), "S:x");
    EXPECT_FALSE(readatom(word.data(), &text, &pos, 5, &a));
    EXPECT_FALSE(readatom(word.data(), nullptr, &pos, 5, &a));
}

// The function shortens a run of decimals in place, dropping a tail of nearly all nines or zeros:
// "29999" becomes "3" and "30012" becomes "3". Texts of three or four digits stay whole.
TEST(FloatText, RoundArtefactTable)
{
    // A carry of 1 says the rounding ran over the first digit: "99999" leaves "0" and the caller
    // has to add one to the whole part.
    struct Case {
        const char *in;
        const char *out;
        int carry;
    } cases[] = {
        {"29999", "3", 0},     {"31989", "32", 0},   {"31999", "32", 0},   {"30012", "3", 0},
        {"99999", "0", 1},     {"31002", "31", 0},   {"00012", "", 0},     {"01002", "01", 0},
        {"12345", "12345", 0}, {"1234", "1234", 0},  {"999", "999", 0},    {"", "", 0},
        {"5999990", "6", 0},   {"12987", "13", 0},
    };
    for (const Case &c : cases) {
        char buf[32];
        // The digits are edited in place, so each row works on a writable copy of its literal.
        std::strcpy(buf, c.in);
        EXPECT_EQ(float_text_roundartefact(buf), c.carry) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    EXPECT_EQ(float_text_roundartefact(nullptr), 0);
}

// Steps the whole part of a number text by one in the direction of sign and leaves the fraction
// alone: "129.5" gives "130.5". A text without digits answers -1 and stays unchanged.
TEST(FloatText, IncrementIntTable)
{
    struct Case {
        const char *in;
        int sign;
        kiv_err result;
        const char *out;
    } cases[] = {
        {"129.5", 1, 0, "130.5"}, {"-99", -1, 0, "-100"}, {"0", 1, 0, "1"},   {"-0", -1, 0, "-1"},
        {"9.99", 1, 0, "10.99"},  {"199", 1, 0, "200"},   {"abc", 1, -1, "abc"}, {"-", -1, -1, "-"},
    };
    for (const Case &c : cases) {
        char buf[32];
        std::strcpy(buf, c.in);
        EXPECT_EQ(float_text_incrementint_sized(buf, sizeof buf, c.sign), c.result) << c.in;
        EXPECT_STREQ(buf, c.out) << c.in;
    }
    // "99" and its zero byte fill these 3 bytes and "100" would need 4, so the call must refuse
    // and leave the text as it was.
    char tight[3] = "99";
    EXPECT_EQ(float_text_incrementint_sized(tight, sizeof tight, 1), -1);
    EXPECT_STREQ(tight, "99");
    // One byte more is exactly enough for "100" and its zero byte.
    char fits[4] = "99";
    EXPECT_EQ(float_text_incrementint_sized(fits, sizeof fits, 1), 0);
    EXPECT_STREQ(fits, "100");
    // the form without a size: room for one more character
    char grown[6] = "-999";
    // This form is told no size, so the caller must provide the room: "-1000" with its zero byte
    // takes all 6 bytes of the array.
    EXPECT_EQ(float_text_incrementint(grown, -1), 0);
    EXPECT_STREQ(grown, "-1000");
}

namespace {

// The atoms of text as one buffer read (atombuf_text), or as readatom calls
// one by one from the start, each atom's type and its 8 bytes exactly.
std::vector<std::pair<int, uint64_t>> exact(kiv_atom_long n, const kiv_atom *av)
{
    // Type and raw bits are compared instead of describe() texts, so -0.0 differs from 0.0, and
    // symbols match only when both readers gave the same symbol pointer.
    std::vector<std::pair<int, uint64_t>> out;
    for (kiv_atom_long i = 0; i < n; i++) {
        uint64_t bits = 0;
        std::memcpy(&bits, &av[i].w, sizeof bits);
        out.emplace_back(av[i].type, bits);
    }
    return out;
}

// Takes no reader argument: the buffer read follows the process-wide switch, which the caller must
// set first.
std::vector<std::pair<int, uint64_t>> read_whole(const std::string &text)
{
    kiv_atombuf *b = atombuf_new(0, nullptr);
    EXPECT_EQ(atombuf_text(&b, text.data(), kiv_atom_long(text.size())), 0);
    // The decltype only names the vector type and calls nothing; without a buffer the result is an
    // empty list.
    auto out = b ? exact(atombuf_count(b), b->a_argv) : decltype(exact(0, nullptr)){};
    atombuf_free(b);
    return out;
}

// Names its reader directly, so it does not depend on the switch. The length is passed along,
// which lets texts with a zero byte inside go in whole.
std::vector<std::pair<int, uint64_t>> read_one_by_one(const std::string &text, bool legacy)
{
    std::vector<char> word(KIV_READATOM_WORDSIZE);
    std::vector<kiv_atom> atoms;
    kiv_atom_long pos = 0;
    kiv_atom a;
    const kiv_atom_long len = kiv_atom_long(text.size());
    while (legacy ? readatom_legacy(word.data(), text.data(), &pos, len, &a, 0)
                  : readatom_flags(word.data(), text.data(), &pos, len, &a, 0))
        atoms.push_back(a);
    return exact(kiv_atom_long(atoms.size()), atoms.data());
}

} // namespace

// Runs two independent paths over the same texts and wants the same atoms from both, so no
// expected values need to be written down.
TEST(ReadAtom, AWholeTextReadsAsTheReaderCalledWordByWord)
{
    std::string many;
    // Gives "-900, w-893 w-886 -879 " and so on up to 1193: every third word is a bare number, and
    // every fifth is followed by a comma.
    for (int i = 0; i < 300; i++)
        many += (i % 3 ? "w" : "") + std::to_string(i * 7 - 900) + (i % 5 ? " " : ", ");
    // The largest number of 18 digits; a 1 put before it makes 19 digits that still fit in 64
    // bits.
    const std::string nines(18, '9');
    const std::string texts[] = {
        "",
        " ",
        "+ 5",
        "btest_counter 2",
        "  lead and  trail  \t\n\r\v\f",
        "a,b;c , ; ,, ;;",
        ",",
        "\"\"",
        "\"quoted words\" \"a\\\"b\" x\"y z\"w",
        "esc\\ aped \\, \\; back\\\\slash trailing\\",
        "\\",
        "$1 $9 $0 $10 $1abc $a $ a$1 \\$1 $1, $2;",
        "007 -0 +1 -007 1.50 1. .5 -.5 - -- --1 1.2.3 0x1F 0X1f 0x 0xg 1e3 1E-2 2.5e+1 1e e5",
        "99999999999999999999 -99999999999999999999 0xFFFFFFFFFFFFFFFFFF 123456789012345678",
        "3.14159265358979323846 0.1 1e308 1e999 -1e-999",
        "\xc3\xa9t\xc3\xa9 \x80\xff",
        std::string("nul\0after", 9),
        many,
        std::string(40000, 'w') + " after",
        "\"" + std::string(40000, 'q') + "\" after",
        // a short name the reader met, then longer words that may meet it again
        "+ +" + std::string(63, 'x') + "+ t t" + std::string(64, 't') + " list l" + std::string(70, 't'),
        // whole numbers around the 18 digits read in place, and words that start like numbers
        "- 17 -17 -0 0 00 007 -007 1 -1 9 -9",
        nines + " -" + nines + " 1" + nines + " -1" + nines,
        "123456789012345678 -123456789012345678 1234567890123456789 -1234567890123456789",
        "9223372036854775807 -9223372036854775808 9223372036854775808 -9223372036854775809",
        "000000000000000000000017 -000000000000000000000017",
        "1- 1-2 --1 -- - 12a a12 -a 1.5 -1.5 .5 -.5 . -. 1. 0x10 -0x10 1e3 -1e3 1e+3 1E-3",
        "*17 /2 !3 ~4 =5 <6 >7 &8 |9 %10 ^11 @12 #13 ?14 :15 'a' `b` [c] {d} (e)",
    };
    const int was = readatom_setlegacy(0);
    for (const bool legacy : {false, true}) {
        // Must match the legacy argument below, or the two sides would use different readers and
        // disagree on words such as 1e3.
        readatom_setlegacy(legacy ? 1 : 0);
        for (const std::string &t : texts)
            EXPECT_EQ(read_whole(t), read_one_by_one(t, legacy))
                << (legacy ? "legacy: " : "") << t.substr(0, 80);
    }
    // Puts back the setting found at the start, for the tests that run after this one.
    readatom_setlegacy(was);
    // the long text spills past the buffer's first room and keeps every atom
    EXPECT_GT(read_whole(many).size(), 300u);
    // and a box text reads as its words say
    const auto plus17 = read_whole("+ 17 -" + nines);
    // The elements are indexed next, so a wrong count has to end the test here.
    ASSERT_EQ(plus17.size(), 3u);
    EXPECT_EQ(plus17[0].first, KIV_A_SYM);
    EXPECT_EQ(plus17[1], (std::pair<int, uint64_t>{KIV_A_LONG, 17}));
    // exact() keeps the bits as unsigned, so the negative long is converted the same way before
    // comparing.
    EXPECT_EQ(plus17[2], (std::pair<int, uint64_t>{KIV_A_LONG, uint64_t(-999999999999999999LL)}));
}
