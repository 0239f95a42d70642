// Character-set conversion, UTF-8 walks, percent-encoding and the set guess.
#include <gtest/gtest.h>

#include <kiv/kiv_charset.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "console_lines.h"
#include "kernel/services/charset_internal.h"
#include "kiv_test_env.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Feeds known byte sequences to the character-set functions and compares the results byte for
// byte. Most conversion tests go through convert(), which makes the symbols, checks the final NUL,
// frees the result and hands back a plain string. The later tests call the UTF-8 walks, the
// percent-encoder, the set guess and the UTF-16 functions directly, because there the offsets,
// counts and pointers matter as much as the text. Test strings with zero bytes inside are built
// with an explicit length, since a bare literal would be cut at the first zero.
class Charset : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
};

// Converts and returns the bytes without the final NUL that charset_convert adds.
std::string convert(const char *from, const std::string &text, const char *to, kiv_err *result = nullptr)
{
    char *out = nullptr;
    kiv_int32 n = -1;
    const kiv_err r = charset_convert(gensym(from), text.data(), kiv_int32(text.size()), gensym(to), &out, &n);
    if (result)
        *result = r;
    // On failure there is no result to free; the marker text makes the comparison in the caller
    // fail visibly.
    if (r != 0)
        return "<fail>";
    // The length counts the final NUL, so it is at least 1 on success and out[n - 1] must be zero.
    EXPECT_GT(n, 0);
    EXPECT_EQ(out[n - 1], 0);
    std::string s(out, size_t(n));
    sysmem_freeptr(out);
    // Takes off one zero byte at most, so zero bytes inside UTF-16 text survive.
    if (!s.empty() && s.back() == 0)
        s.pop_back();
    return s;
}

struct RoundTrip {
    const char *set;
    std::string utf8;
    std::string encoded;
};

TEST_F(Charset, RoundTripsThroughEverySet)
{
    // The note U+1F3B5 lies beyond 16 bits and becomes the pair D83C DFB5, stored low byte first
    // in utf-16le and high byte first in utf-16be. Plain utf-16 gives the big-endian order with no
    // byte order mark.
    const RoundTrip cases[] = {
        {"utf-8", "h\xC3\xA9 \xE2\x82\xAC", "h\xC3\xA9 \xE2\x82\xAC"},
        {"utf-16le", "h\xC3\xA9\xF0\x9F\x8E\xB5", std::string("h\0\xE9\0\x3C\xD8\xB5\xDF", 8)},
        {"utf-16be", "h\xC3\xA9\xF0\x9F\x8E\xB5", std::string("\0h\0\xE9\xD8\x3C\xDF\xB5", 8)},
        {"utf-16", "h\xC3\xA9", std::string("\0h\0\xE9", 4)},
        {"iso-8859-1", "caf\xC3\xA9", "caf\xE9"},
        {"macroman", "caf\xC3\xA9 \xE2\x84\xA2", "caf\x8E \xAA"},
        {"ms-ansi", "\xE2\x82\xAC 5", "\x80 5"},
        {"shift_jis", "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},
        {"us-ascii", "plain", "plain"},
    };
    for (const RoundTrip &c : cases) {
        SCOPED_TRACE(c.set);
        const std::string there = convert("utf-8", c.utf8, c.set);
        // a UTF-16 result that ends in a zero byte gets no extra NUL; compare what matters
        EXPECT_EQ(there.substr(0, c.encoded.size()), c.encoded);
        // The way back starts from the expected bytes, not from the first result, so each
        // direction is tested by itself.
        EXPECT_EQ(convert(c.set, c.encoded, "utf-8"), c.utf8);
    }
}

TEST_F(Charset, MacRomanE9AndTheNulInTheLength)
{
    // Callers may count the input's NUL or leave it out. Either way the result is C3 A9 00 with n
    // = 3: a NUL already there is not doubled.
    for (kiv_int32 len : {1, 2}) {
        char *out = nullptr;
        kiv_int32 n = 0;
        ASSERT_EQ(charset_convert(gensym("macroman"), "\x8E", len, gensym("utf-8"), &out, &n), 0);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(std::string(out, 3), std::string("\xC3\xA9\0", 3));
        sysmem_freeptr(out);
    }
}

TEST_F(Charset, InvalidInputIsReplacedNotRefused)
{
    // EF BF BD is the replacement character U+FFFD. The two bytes of the overlong form give two of
    // them and the encoded surrogate gives three, while a sequence cut off at the end gives just
    // one. A target set that lacks the character gets a question mark instead. The literals are
    // split before "b" because b is a hex digit and would be drawn into the escape.
    const struct {
        const char *from;
        std::string in;
        const char *to;
        std::string out;
    } cases[] = {
        {"utf-8", "a\xC0\xAF" "b", "utf-8", "a\xEF\xBF\xBD\xEF\xBF\xBD" "b"},     // overlong form
        {"utf-8", "a\xED\xA0\x80" "b", "utf-8", "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "b"}, // encoded surrogate
        {"utf-8", "a\xE2\x82", "utf-8", "a\xEF\xBF\xBD"},                          // cut sequence
        {"utf-16le", std::string("a\0\x00\xD8", 4), "utf-8", "a\xEF\xBF\xBD"},     // lone surrogate
        {"utf-16le", std::string("a\0b", 3), "utf-8", "a\xEF\xBF\xBD"},            // odd byte
        {"shift_jis", "x\x93", "utf-8", "x\xEF\xBF\xBD"},                          // cut double byte
        {"utf-8", "\xE6\x97\xA5", "iso-8859-1", "?"},                              // missing character
        {"utf-8", "\xC3\xA9", "us-ascii", "?"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from + std::string(" -> ") + c.to);
        EXPECT_EQ(convert(c.from, c.in, c.to), c.out);
    }
}

TEST_F(Charset, BadNamesAreRefused)
{
    // "binary" is a name charset_detect can return, so its answer cannot always be passed on to
    // charset_convert.
    for (const char *bad : {"binary", "ebcdic"}) {
        console_lines_clear();
        // Neither null nor zero to begin with, so the checks below prove that a failure resets
        // both outputs.
        char *out = reinterpret_cast<char *>(1);
        kiv_int32 n = 7;
        EXPECT_EQ(charset_convert(gensym(bad), "abc", 3, gensym("utf-8"), &out, &n), -1);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(n, 0);
        EXPECT_TRUE(tablestest::was_posted("charset: could not create new converter (bad or no character set supplied)"));
        EXPECT_EQ(charset_convert(gensym("utf-8"), "abc", 3, gensym(bad), &out, &n), -1);
    }
    char *out = nullptr;
    kiv_int32 n = 0;
    // An empty input and a missing length pointer are errors, not empty results.
    EXPECT_EQ(charset_convert(gensym("utf-8"), "abc", 0, gensym("utf-8"), &out, &n), -1);
    EXPECT_EQ(charset_convert(gensym("utf-8"), "abc", 3, gensym("utf-8"), &out, nullptr), -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(charset_codepage(gensym("utf-16")), charset_codepage(gensym("utf-16be")));
    EXPECT_EQ(charset_codepage(gensym("binary")), 0);
}

TEST_F(Charset, ValidationStaysStructural)
{
    int ascii = -1;
    EXPECT_EQ(charset_isvalidutf8("abc", 3, &ascii), 1);
    EXPECT_EQ(ascii, 1);
    // A length of 4 takes in the final NUL, which is accepted; a NUL with more text after it, as
    // on the next line, is not.
    EXPECT_EQ(charset_isvalidutf8("abc", 4, nullptr), 1);
    EXPECT_EQ(charset_isvalidutf8("abc\0d", 5, nullptr), 0);
    EXPECT_EQ(charset_isvalidutf8("\xC0\xAF", 2, nullptr), 0);
    EXPECT_EQ(charset_isvalidutf8("", 0, &ascii), 1);
    // stored texts with these forms load as UTF-8 today, so they still pass
    EXPECT_EQ(charset_isvalidutf8("\xE0\x80\x80", 3, &ascii), 1);
    EXPECT_EQ(ascii, 0);
    // This check is looser than the converter: the same three bytes count as valid here, yet
    // charset_convert replaces each of them.
    EXPECT_EQ(charset_isvalidutf8("\xED\xA0\x80", 3, nullptr), 1);
}

TEST_F(Charset, CountsAndOffsets)
{
    kiv_atom_long bytes = -1;
    // The result counts characters, the second output counts bytes without the NUL.
    EXPECT_EQ(charset_utf8_count("\xE0\xA4\x85", &bytes), 1);
    EXPECT_EQ(bytes, 3);
    EXPECT_EQ(charset_utf8_count("", &bytes), 0);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(charset_utf8_count(nullptr, &bytes), 0);
    EXPECT_EQ(charset_utf8_count("a\xE2\x82", &bytes), 2); // cut by the NUL
    EXPECT_EQ(bytes, 3);

    // Three characters in 1 + 2 + 4 = 7 bytes.
    char text[] = "a\xC3\xA9\xF0\x9F\x8E\xB5";
    kiv_atom_long off = 0;
    // Five steps are asked for but only three characters exist, so the walk stops on the NUL at
    // offset 7.
    char *end = charset_utf8_offset(text, 5, &off);
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(off, 7);
    // One step back from the end passes the whole four-byte character and lands at text + 3;
    // offsets are negative when walking back.
    char *back = charset_utf8_offset(end, -1, &off);
    EXPECT_EQ(off, -4);
    EXPECT_EQ(back, text + 3);
    EXPECT_EQ(charset_utf8_offset(text, 0, &off), text);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(charset_utf8_offset(nullptr, 2, &off), nullptr);
}

// Stray continuation bytes: each counts as a character, and a step back takes
// at most three of them after its first byte.
TEST_F(Charset, BackwardStepsOnMalformedText)
{
    char run[] = "ab\x80\x80\x80\x80";
    kiv_atom_long off = 0;
    EXPECT_EQ(charset_utf8_count(run, nullptr), 6);
    // Counting sees four characters in the stray bytes, but a single step back takes all four: the
    // first byte and three more. Forward and backward steps therefore do not cancel out on
    // malformed text.
    EXPECT_EQ(charset_utf8_offset(run + 6, -1, &off), run + 2);
    EXPECT_EQ(off, -4);
    EXPECT_EQ(charset_utf8_offset_bounded(run, run + 6, -1, &off), run + 2);

    // a heap text that starts with stray bytes: the bounded walk stops at its start
    const unsigned char bytes[] = {0x80, 0x80, 0x41, 0x00};
    // A heap block of exactly this size lets a memory checker report any read before the first
    // byte.
    std::vector<char> heap(bytes, bytes + sizeof bytes);
    char *start = heap.data();
    ASSERT_EQ(charset_utf8_count(start, nullptr), 3);
    // INT32_MIN has no positive counterpart in 32 bits, so the walk must not simply negate n; the
    // other large counts must stop at the start.
    for (kiv_int32 n : {-1, -2, -3, -4, -1000000, INT32_MIN}) {
        char *p = charset_utf8_offset_bounded(start, start + 3, n, &off);
        EXPECT_GE(p, start) << n;
        // The offset must report the distance really moved, not the one asked for.
        EXPECT_EQ(off, p - (start + 3)) << n;
    }
    EXPECT_EQ(charset_utf8_offset_bounded(start, start + 3, -1, &off), start + 2);
    EXPECT_EQ(charset_utf8_offset_bounded(start, start + 3, -3, &off), start);
    // forward and null starts behave as the plain walk
    EXPECT_EQ(charset_utf8_offset_bounded(nullptr, start, 2, &off), start + 2);
    // With no start known, a backward walk has no bound and stays where it is.
    EXPECT_EQ(charset_utf8_offset_bounded(nullptr, start, -1, &off), start);
    EXPECT_EQ(off, 0);
    EXPECT_EQ(charset_utf8_offset_bounded(start, nullptr, -1, &off), nullptr);
}

TEST_F(Charset, UrlEncoding)
{
    // The long case below just fits: 15 characters kept and 16 escaped ones of three bytes each
    // make 63, and the NUL makes 64. A longer test text needs a larger buffer, as this form takes
    // no size.
    char out[64];
    EXPECT_EQ(charset_urlencode("a b~", out), 0);
    EXPECT_STREQ(out, "a%20b%7E");
    // Works byte by byte without looking at the character set, so a lone E9 is simply escaped.
    EXPECT_EQ(charset_urlencode("\xE9", out), 0);
    EXPECT_STREQ(out, "%E9");
    EXPECT_EQ(charset_urlencode("!$&*+,-./;=?@_`\"#%'():<>[]^{|}\\", out), 0);
    EXPECT_STREQ(out, "!$&*+,-./;=?@_`%22%23%25%27%28%29%3A%3C%3E%5B%5D%5E%7B%7C%7D%5C");
    EXPECT_EQ(charset_urlencode(nullptr, out), -1);
    EXPECT_EQ(charset_urlencode("x", nullptr), -1);
    // the sized form refuses what does not fit instead of writing past the end
    char small[6];
    // "ab%20c" needs six characters and a NUL, one more than the buffer holds. The buffer is left
    // as an empty string, not as a cut result.
    EXPECT_EQ(charset_urlencode_sized("ab c", small, sizeof small), -1);
    EXPECT_STREQ(small, "");
    // The size includes the NUL: "ab" fits in 3 and is refused in 2.
    EXPECT_EQ(charset_urlencode_sized("ab", small, 3), 0);
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(charset_urlencode_sized("ab", small, 2), -1);
}

TEST_F(Charset, DetectGuessesTheSet)
{
    std::string hi;
    // 120 bytes of UTF-16 text without a byte order mark. With every second byte zero the guess is
    // binary; only the mark makes it a UTF-16 set.
    for (int i = 0; i < 30; i++)
        hi += std::string("h\0i\0", 4);
    const struct {
        std::string buf;
        const char *set;
    } cases[] = {
        {hi, "binary"},
        {"plain text", "utf-8"},
        {std::string("\xFF\xFEh\0i\0", 6), "utf-16le"},
        {std::string("\xFE\xFF\0h\0i", 6), "utf-16be"},
        {"\xE9", "macroman"},
        {"caf\xE9 au lait", "macroman"},
        {std::string("ab\0\0cd\xE9", 7), "binary"},
        {"", "utf-8"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(charset_detect(c.buf.data(), kiv_atom_long(c.buf.size()))->name, c.set) << c.buf.size();
}

TEST_F(Charset, MacRomanSymbols)
{
    kiv_symbol *plain = gensym("plain");
    // Plain ASCII comes back as the very same symbol, so the pointers are compared and not the
    // names.
    EXPECT_EQ(charset_symbol_macromantoutf8(plain), plain);
    EXPECT_STREQ(charset_symbol_macromantoutf8(gensym("caf\x8E"))->name, "caf\xC3\xA9");
}

TEST_F(Charset, Utf16Conversions)
{
    kiv_int32 n = -1;
    uint16_t *u = charset_utf8tounicode("a\xC3\xA9\xF0\x9F\x8E\xB5", &n);
    ASSERT_NE(u, nullptr);
    // Four 16-bit units, the last two being the surrogate pair; the closing zero in u[4] is not
    // counted.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(u[0], 'a');
    EXPECT_EQ(u[1], 0xE9);
    EXPECT_EQ(u[2], 0xD83C);
    EXPECT_EQ(u[3], 0xDFB5);
    EXPECT_EQ(u[4], 0);
    // A length of 0 means to read up to the zero unit.
    char *back = charset_unicodetoutf8(u, 0, &n);
    EXPECT_STREQ(back, "a\xC3\xA9\xF0\x9F\x8E\xB5");
    EXPECT_EQ(n, 8); // normalised: bytes with the NUL
    sysmem_freeptr(back);
    sysmem_freeptr(u);
    // a decomposed e-acute comes back composed
    const uint16_t decomposed[] = {'e', 0x0301, 'x'};
    // The length of 2 leaves out the x. The e and the combining accent U+0301 join into the single
    // character U+00E9.
    back = charset_unicodetoutf8(decomposed, 2, &n);
    EXPECT_STREQ(back, "\xC3\xA9");
    sysmem_freeptr(back);
    const uint16_t ascii[] = {'o', 'k', 0};
    back = charset_unicodetoutf8(ascii, 0, &n);
    EXPECT_STREQ(back, "ok");
    // For plain ASCII text the count is 0 although the text is returned, so n cannot serve as its
    // length; use the NUL.
    EXPECT_EQ(n, 0);
    sysmem_freeptr(back);
    EXPECT_EQ(charset_utf8tounicode(nullptr, &n), nullptr);
    EXPECT_EQ(charset_unicodetoutf8(nullptr, 0, &n), nullptr);
}

} // namespace
