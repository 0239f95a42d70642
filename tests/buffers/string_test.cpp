// The string object, the bounded string helpers, version comparison and the
// UTF-8 / Mac Roman helpers.
#include <gtest/gtest.h>

#include <kiv/kiv_charset.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_strutil.h>

#include "buffers_support.h"
#include "kernel/symbols/string_replace.h"

#include <cstring>

using namespace buftest;

namespace {

// Reads the capacity out of the string object by laying a struct of the same shape over it. View
// has to follow the object's real layout: a field added or moved there would make this return some
// other value without any compile error.
kiv_int32 capacity_of(kiv_string *s)
{
    // the record after the object header: text pointer, then capacity
    struct View {
        kiv_object ob;
        char *text;
        kiv_int32 capacity;
    };
    return reinterpret_cast<View *>(s)->capacity;
}

// One replacement; a nonzero ignorecase makes the search treat upper and lower case alike.
struct ReplaceCase {
    const char *text, *find, *repl;
    int ignorecase;
    const char *expected;
};

TEST(StringReplace, EveryOccurrenceLeftToRightWithAndWithoutCase)
{
    // The scan goes on after each match and never looks at inserted text: "aaa" with "aa" to "b"
    // gives "ba", and replacing "." by ".." comes to an end. An empty search text changes nothing.
    // In the accented case both letters begin with the byte C3, yet only the whole pair C3 A9 may
    // match, so the capital stays.
    const ReplaceCase cases[] = {
        {"Aaa-aa", "a", "b", 1, "bbb-bb"},
        {"Aaa-aa", "a", "b", 0, "Abb-bb"},
        {"Hello HELLO hello", "hello", "x", 1, "x x x"},
        {"Hello HELLO hello", "hello", "x", 0, "Hello HELLO x"},
        {"\xc3\x89t\xc3\xa9", "\xc3\xa9", "e", 0, "\xc3\x89te"},
        {"aaa", "aa", "b", 0, "ba"},
        {"abc", "", "x", 1, "abc"},
        {"abc", "", "x", 0, "abc"},
        {"abc", "b", "", 0, "ac"},
        {"abc", "abcd", "x", 0, "abc"},
        {"", "a", "x", 0, ""},
        {"a.b.c", ".", "..", 0, "a..b..c"},
    };
    for (const ReplaceCase &c : cases) {
        // Both routines run over the same table, since they must agree, and each returns a new
        // block that the caller frees.
        char *r = string_replace_copy(c.text, c.find, c.repl, c.ignorecase);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r, c.expected) << c.text << " / " << c.find << " / " << c.ignorecase;
        sysmem_freeptr(r);
        char *t = string_substitute_text(c.text, c.find, c.repl, c.ignorecase);
        EXPECT_STREQ(t, c.expected);
        sysmem_freeptr(t);
    }
}

TEST(StringReplace, TheStringObjectSubstitutesThroughTheRoutine)
{
    kiv_string *s = string_new("\xc3\x89t\xc3\xa9 aaa");
    ASSERT_NE(s, nullptr);
    object_method(s, gensym("substitute"), const_cast<char *>("\xc3\xa9"), const_cast<char *>("e"), nullptr);
    EXPECT_STREQ(string_getptr(s), "\xc3\x89te aaa") << "whole characters, not bytes";
    // The flag travels as a pointer-sized argument: null above means exact case, 1 here ignores
    // it. "AA" then matches the first two letters of "aaa" and leaves the third.
    object_method(s, gensym("substitute"), const_cast<char *>("AA"), const_cast<char *>("b"),
                  reinterpret_cast<void *>(1));
    EXPECT_STREQ(string_getptr(s), "\xc3\x89te ba");
    object_free(s);
}

TEST(StringObject, AppendChopAndCapacity)
{
    kivtest::ensure_kernel();
    kiv_string *s = string_new("abc");
    ASSERT_NE(s, nullptr);
    // The capacity counts the closing zero: three characters and one.
    EXPECT_EQ(capacity_of(s), 4);
    EXPECT_NE(string_append(s, "de"), nullptr);
    EXPECT_STREQ(string_getptr(s), "abcde");
    // Growing adds 512 spare bytes to the old capacity and the length of the new text: 4 + 512 + 2
    // = 518.
    EXPECT_EQ(capacity_of(s), 4 + 512 + 2);
    freeobject(s);

    s = string_new("hello");
    // The result is the length that remains, 5 - 2 = 3. Chopping more than there is, as in the
    // next call, empties the text and gives 0.
    EXPECT_EQ(string_chop(s, 2), 3);
    EXPECT_STREQ(string_getptr(s), "hel");
    EXPECT_EQ(string_chop(s, 9), 0);
    EXPECT_STREQ(string_getptr(s), "");
    freeobject(s);

    // A string made from null has no text block at all, which is not the same as an empty text;
    // appending must still work from there.
    s = string_new(nullptr);
    EXPECT_EQ(string_getptr(s), nullptr);
    EXPECT_EQ(capacity_of(s), 0);
    string_append(s, "added");
    EXPECT_STREQ(string_getptr(s), "added");
    string_reserve(s, 2000);
    EXPECT_EQ(capacity_of(s), 2000);
    // A request below the present capacity must not shrink the block.
    string_reserve(s, 10);
    EXPECT_EQ(capacity_of(s), 2000);
    freeobject(s);
}

TEST(StringObject, Methods)
{
    kivtest::ensure_kernel();
    kiv_string *s = string_new("x");
    std::vector<kiv_atom> v = {L(1), S("foo")};
    // The count is passed as a pointer-sized value because object_method takes its arguments in
    // that form.
    object_method(s, gensym("setvalueof"), reinterpret_cast<void *>(2), v.data());
    EXPECT_STREQ(string_getptr(s), "1 foo");
    // A count of 0 with a null pointer asks the object to allocate the atoms, which the caller
    // then frees.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_method(s, gensym("getvalueof"), &ac, &av);
    EXPECT_TRUE(same_atoms(std::vector<kiv_atom>(av, av + ac), v));
    sysmem_freeptr(av);

    object_method(s, gensym("setvaluetext"), const_cast<char *>("hello"));
    // With room given, the text is cut to fit: size 3 holds two characters and the closing zero.
    char buf[3];
    char *p = buf;
    kiv_atom_long size = 3;
    object_method(s, gensym("getvaluetext"), &size, &p);
    EXPECT_STREQ(buf, "he");
    // With no room given the object allocates the text and reports its size with the closing zero,
    // so "hello" gives 6.
    size = 0;
    p = nullptr;
    object_method(s, gensym("getvaluetext"), &size, &p);
    EXPECT_STREQ(p, "hello");
    EXPECT_EQ(size, 6);
    sysmem_freeptr(p);

    kiv_atom a;
    atom_setobj(&a, s);
    EXPECT_EQ(text_of({a}), "hello") << "atom_gettext asks the object for its text";
    EXPECT_EQ(atom_getsym(&a), gensym("hello"));

    // The size includes the place of the closing zero, so 4 bytes of "hello" leave "hel" in a
    // block of 4.
    object_method(s, gensym("deserializeblob"), reinterpret_cast<void *>(4), const_cast<char *>("hello"));
    EXPECT_STREQ(string_getptr(s), "hel");
    EXPECT_EQ(capacity_of(s), 4);
    // A blob of size 0 is refused with -1, and the old text is gone afterwards.
    EXPECT_EQ(object_method(s, gensym("deserializeblob"), nullptr, const_cast<char *>("x")),
              reinterpret_cast<void *>(intptr_t(-1)));
    EXPECT_EQ(string_getptr(s), nullptr);

    object_method(s, gensym("replace"), const_cast<char *>("Aaa-aa"));
    object_method(s, gensym("substitute"), const_cast<char *>("a"), const_cast<char *>("b"), reinterpret_cast<void *>(1));
    EXPECT_STREQ(string_getptr(s), "bbb-bb");
    kiv_handle h = nullptr;
    EXPECT_EQ(object_method(s, gensym("serializeblob"), &h), nullptr);
    ASSERT_NE(h, nullptr);
    // Six characters and the closing zero are stored in the handle.
    EXPECT_EQ(sysmem_handlesize(h), 7);
    EXPECT_STREQ(h->data, "bbb-bb");
    sysmem_freehandle(h);

    auto *c = static_cast<kiv_string *>(object_method(s, gensym("object_clone")));
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(string_getptr(c), "bbb-bb");
    // The clone needs a text block of its own; the clear that follows would otherwise empty both
    // strings.
    EXPECT_NE(string_getptr(c), string_getptr(s));
    object_method(s, gensym("clear"));
    EXPECT_STREQ(string_getptr(s), "");
    EXPECT_STREQ(string_getptr(c), "bbb-bb");

    // setptr keeps this very block and does not copy it, so the test must not free it after the
    // call.
    char *block = sysmem_strdup("taken");
    object_method(c, gensym("setptr"), block);
    EXPECT_EQ(string_getptr(c), block);
    EXPECT_EQ(capacity_of(c), 6);
    freeobject(c);
    freeobject(s);
}

TEST(StringObject, RegisteredAsNobox)
{
    kivtest::ensure_kernel();
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("string")), nullptr);
    EXPECT_NE(class_findbyname(gensym("nobox"), gensym("atomarray")), nullptr);
}

TEST(StringUtilities, BoundedCopies)
{
    char buf[8];
    // The filler makes any byte written beyond the given size visible.
    std::memset(buf, 'z', sizeof buf);
    EXPECT_EQ(strncpy_zero(buf, "hello", 3), buf);
    EXPECT_STREQ(buf, "he");
    EXPECT_EQ(buf[3], 'z') << "nothing written past the size";
    EXPECT_EQ(strncpy_zero(buf, "x", 0), nullptr);
    EXPECT_EQ(strncpy_zero(nullptr, "x", 4), nullptr);

    std::memset(buf, 'z', sizeof buf);
    std::strcpy(buf, "abc");
    // The size is that of the whole buffer and not of the room left: "abc", four more characters
    // and the zero fill all 8 bytes, so the h is dropped.
    EXPECT_EQ(strncat_zero(buf, "defgh", 8), buf);
    EXPECT_STREQ(buf, "abcdefg");
    EXPECT_EQ(strncat_zero(buf, "x", 8), nullptr) << "already full";
    EXPECT_EQ(strncat_zero(buf, "x", 0), nullptr);

    char small[4];
    std::memset(small, 'z', sizeof small);
    // The return value is the length the full text would have had, which lets a caller notice that
    // it was cut.
    EXPECT_EQ(snprintf_zero(small, 4, "%d", 12345), 5);
    EXPECT_STREQ(small, "123");
    // With size 0 the result is 0, whereas the standard snprintf would return 1 here.
    EXPECT_EQ(snprintf_zero(small, 0, "%d", 1), 0);
    char f[16];
    snprintf_zero(f, sizeof f, "%.1f", 0.5);
    EXPECT_STREQ(f, "0.5");

    char *d = sysmem_strdup("dup");
    EXPECT_STREQ(d, "dup");
    sysmem_freeptr(d);
}

TEST(StringUtilities, Quoting)
{
    // Text that needs no quotes, or already has them, comes back as the same pointer, so these
    // checks compare addresses and not contents.
    const char *plain = "nospace";
    EXPECT_EQ(quotestring(plain), plain);
    EXPECT_STREQ(quotestring("a b"), "\"a b\"");
    const char *q = "\"a b\"";
    EXPECT_EQ(quotestring(q), q);
    // The blank at position 10 forces quoting. The result is cut at 2047 characters, but its last
    // one must still be the closing quote.
    std::string longtext(3000, 'x');
    longtext[10] = ' ';
    const char *r = quotestring(longtext.c_str());
    EXPECT_EQ(std::strlen(r), 2047u);
    EXPECT_EQ(r[2046], '"');

    // Flag 0 quotes only text with a blank. Flag 1 adds quotes in any case, and escapes those that
    // the blank has already brought in, so "a b" ends up with two pairs.
    const struct {
        const char *text;
        int flag;
        const char *out;
    } cases[] = {
        {"ab", 0, "ab"},
        {"ab", 1, "\"ab\""},
        {"a b", 0, "\"a b\""},
        {"a b", 1, "\"\\\"a b\\\"\""},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(string_quote_tostatic(c.text, 0, c.flag), c.out) << c.text << " " << c.flag;
    EXPECT_EQ(std::strlen(string_quote_tostatic(longtext.c_str(), 0, 1)), 2047u);
}

TEST(StringUtilities, SymbolsSortAndUnquote)
{
    kivtest::ensure_kernel();
    // The order is by character code, so the capital B comes before a, and a text comes before a
    // longer one that starts with it.
    kiv_symbol *v[] = {gensym("b"), gensym("B"), gensym("a"), gensym("ab")};
    ASSERT_EQ(symbolarray_sort(4, v), 0);
    EXPECT_STREQ(v[0]->name, "B");
    EXPECT_STREQ(v[1]->name, "a");
    EXPECT_STREQ(v[2]->name, "ab");
    EXPECT_STREQ(v[3]->name, "b");
    // gensym gives the same pointer for the same text, so comparing pointers compares names.
    EXPECT_EQ(symbol_unquote(gensym("\"q r\"")), gensym("q r"));
    EXPECT_EQ(symbol_unquote(gensym("\"")), gensym(""));
    EXPECT_EQ(symbol_unquote(gensym("plain")), gensym("plain"));
}

TEST(StringUtilities, SemverComparisons)
{
    // The result is 1 when the second version is newer, -1 when the first is, and 0 when they are
    // equal or one cannot be read. Numbers compare by value, so 1.10.0 is newer than 1.2.3 and
    // beta.11 newer than beta.2. A build part counts only when both versions have one.
    const struct {
        const char *a, *b;
        int result;
    } cases[] = {
        {"1.2.3", "1.10.0", 1},
        {"1.2.3", "1.2.3", 0},
        {"1.2.3", "not a version", 0},
        {"garbage", "1.0.0", 0},
        {"2.0.0", "1.9.9", -1},
        {"1.0.0", "1.0.1", 1},
        {"1.0.0-beta", "1.0.0", 1},
        {"1.0.0", "1.0.0-beta", -1},
        {"1.0.0-alpha", "1.0.0-beta", 1},
        {"1.0.0-beta.2", "1.0.0-beta.11", 1},
        {"1.0.0-beta.2", "1.0.0-beta.2", 0},
        {"1.0.0+a", "1.0.0+b", 1},
        {"1.0.0+a", "1.0.0", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(semver_checknewer(c.a, c.b), c.result) << c.a << " vs " << c.b;
}

// One version parser: every text it refuses compares as 0 against a good one.
TEST(StringUtilities, SemverRefusesWhatTheVersionParserRefuses)
{
    const char *const refused[] = {
        "1.0.2222222220", "99999999999.0.0", "1.0", "1.0.0.0", "1.0.0-", "1.0.0+", "1.0.0-a b", "-1.0.0",
        "1..0", "", "1.0.0-a+b+c", "1.0.x",
    };
    for (const char *t : refused) {
        kiv_semver v;
        EXPECT_NE(semver_parse(t, &v), 0) << t;
        // The refused text is tried on both sides, because a good version on the other side must
        // not win by default.
        EXPECT_EQ(semver_checknewer(t, "1.0.0"), 0) << t;
        EXPECT_EQ(semver_checknewer("1.0.0", t), 0) << t;
    }
    EXPECT_EQ(semver_checknewer(nullptr, "1.0.0"), 0);
}

TEST(Charset, ValidUtf8)
{
    // A length of -1 reads up to the zero byte. A counted zero is accepted at the end but not with
    // more text after it. The two results are independent: "abc", a zero and "d" is not valid,
    // though it is ASCII. With length 0 the bad byte is never looked at.
    const struct {
        const char *what;
        const char *text;
        kiv_int32 len;
        int valid, ascii;
    } cases[] = {
        {"abc, length 3", "abc", 3, 1, 1},
        {"abc, NUL counted", "abc", 4, 1, 1},
        {"abc, NUL and more", "abc\0d", 5, 0, 1},
        {"up to the NUL", "abc", -1, 1, 1},
        {"length 0", "\xC0", 0, 1, 1},
        {"overlong C0 AF", "\xC0\xAF", 2, 0, 0},
        {"two bytes", "\xC3\xA9", 2, 1, 0},
        {"cut sequence", "\xE2\x82", 2, 0, 0},
        {"bad continuation", "\xE2\x28\xA1", 3, 0, 0},
        {"four bytes", "\xF0\x9F\x98\x80", -1, 1, 0},
        {"F5 refused", "\xF5\x80\x80\x80", 4, 0, 0},
    };
    for (const auto &c : cases) {
        // Starting from -1 shows that the flag is really written in each case.
        int ascii = -1;
        EXPECT_EQ(charset_isvalidutf8(c.text, c.len, &ascii), c.valid) << c.what;
        EXPECT_EQ(ascii, c.ascii) << c.what;
    }
    // A null text returns 0 and leaves the flag as it was.
    int flag = 7;
    EXPECT_EQ(charset_isvalidutf8(nullptr, 3, &flag), 0);
    EXPECT_EQ(flag, 7);
}

TEST(Charset, MacRoman)
{
    kivtest::ensure_kernel();
    kiv_int32 n = 0;
    char *t = charset_macromantoutf8("\x8E", 1, &n);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t, size_t(n)), "\xC3\xA9");
    sysmem_freeptr(t);
    t = charset_macromantoutf8("a\xD5\xDB", -1, &n);
    EXPECT_STREQ(t, "a\xE2\x80\x99\xE2\x82\xAC");
    // One byte for a, three for the curly quote, three for the euro sign and one for the zero make
    // 8.
    EXPECT_EQ(n, 8) << "the NUL is part of the input";
    sysmem_freeptr(t);
    kiv_symbol *s = gensym("plain");
    // A name that is all ASCII needs no conversion, so the same symbol comes back.
    EXPECT_EQ(charset_symbol_macromantoutf8(s), s);
    EXPECT_EQ(charset_symbol_macromantoutf8(gensym("caf\x8E")), gensym("caf\xC3\xA9"));
}

} // namespace
