// The JSON reader: what it accepts and builds, what it refuses and how it
// says so (message, line, character, excerpt).
#include "containers/dictionary_private.h"
#include "containers/linklist_private.h"
#include "kiv_test_env.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_json.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Tests compare the returned symbols by address, which works because gensym gives the same symbol
// for the same text.
kiv_symbol *S(const char *t)
{
    return gensym(t);
}

// The outcome of one parse. The fields start as a failure with a zeroed atom, and the message is a
// copy, so it outlives the parser's buffer. After a successful parse the test owns the object in
// result and must free it with object_free; nothing here does so on destruction.
struct Parsed {
    kiv_err err = -1;
    kiv_atom result{};
    std::string message;
};

Parsed parse(const std::string &text)
{
    Parsed p;
    char buf[KIV_JSON_ERRORSTRING_SIZE];
    // The length goes in explicitly, so text with a NUL in the middle reaches the reader whole
    // instead of being cut at the call.
    p.err = kiv_json_parse(text.data(), kiv_atom_long(text.size()), &p.result, buf);
    p.message = buf;
    return p;
}

// The atoms of a parsed top-level array.
std::pair<kiv_atom_long, kiv_atom *> items(const Parsed &p)
{
    // The cast to an atom array is unchecked. Call this only once err is known to be 0 and the
    // text has an array at top level, and use the atoms before the result is freed.
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<kiv_atomarray *>(p.result.w.o), &n, &av);
    return {n, av};
}

std::string string_of(const kiv_atom &a)
{
    // The type test must come first, since w.o is an object pointer only for an object atom. Any
    // other value yields a marker text, so a wrong kind shows up as a readable mismatch.
    if (a.type != KIV_A_OBJ || object_classname(a.w.o) != S("string"))
        return "<not a string object>";
    return string_getptr(reinterpret_cast<kiv_string *>(a.w.o));
}

// Runs the kernel setup before each test body, because even gensym and object creation depend on
// it.
class JsonReader : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
};

TEST_F(JsonReader, RefusalTable)
{
    // char is one past the byte that stopped the reader: in "{} x" the x is the fourth byte, so
    // char=5. When the text simply ends, it is the length plus one, as for "{" with char=2.
    // Truncated and wrong input are told apart: "[1," says a value is expected, while "[1,]" is a
    // syntax error. In the excerpt a run of white space shows as one space. LF, CR LF and a lone
    // CR each count as one line end, and char restarts on the new line.
    struct Case {
        const char *text;
        const char *expect; // the whole errorstring
    } const cases[] = {
        {"", "parsing object, possible missing initial '{' character: line=1, char=1, text='...'"},
        {"  \t", "parsing object, possible missing initial '{' character: line=1, char=4, text='... '"},
        {"\"abc\"", "syntax error in done: line=1, char=2, text='...\"'"},
        {"{} x", "syntax error in done: line=1, char=5, text='...{} x'"},
        {"{\"a\":1,}", "syntax error in key: line=1, char=9, text='...{\"a\":1,}'"},
        {"{\"a\" 1}", "syntax error in key: line=1, char=7, text='...{\"a\" 1'"},
        {"{\"a\":}", "syntax error in value for key 'a': line=1, char=7, text='...{\"a\":}'"},
        {"[1,]", "syntax error in array: line=1, char=5, text='...[1,]'"},
        {"[0e3]", "syntax error in array: line=1, char=4, text='...[0e'"},
        {"[01]", "syntax error in array: line=1, char=4, text='...[01'"},
        {"[\"a\tb\"]", "syntax error in array: line=1, char=5, text='...[\"a '"},
        {"[1}", "'}' character unexpected: line=1, char=4, text='...[1}'"},
        {"{\"a\":1]", "']' character unexpected: line=1, char=8, text='...{\"a\":1]'"},
        {"{},", "',' character unexpected: line=1, char=4, text='...{},'"},
        {"{", "parsing object: line=1, char=2, text='...{'"},
        {"[", "parsing array: line=1, char=2, text='...['"},
        {"{\"a", "parsing key, possible missing quote: line=1, char=4, text='...{\"a'"},
        {"[\"a", "parsing string, possible missing quote: line=1, char=4, text='...[\"a'"},
        {"[\"\\", "parsing string, possible missing quote: line=1, char=4, text='...[\"\\'"},
        {"[\"\\u00", "parsing unicode escape: line=1, char=7, text='...[\"\\u00'"},
        {"[1 ", "',' or ']' character expected in array: line=1, char=4, text='...[1 '"},
        {"{\"a\":1 ", "',' or '}' character expected after value for key 'a': line=1, char=8, text='...{\"a\":1 '"},
        {"[tru", "parsing boolean: line=1, char=5, text='...[tru'"},
        {"[fals", "parsing boolean: line=1, char=6, text='...[fals'"},
        {"[nul", "parsing null: line=1, char=5, text='...[nul'"},
        {"[1,2", "parsing number: line=1, char=5, text='...[1,2'"},
        {"[-", "parsing number: line=1, char=3, text='...[-'"},
        {"{\"a\"", "':' character expected after key: line=1, char=5, text='...{\"a\"'"},
        {"{\"a\":", "value expected for key 'a': line=1, char=6, text='...{\"a\":'"},
        {"[1,", "value expected in array, possible extra comma or missing ']': line=1, char=4, text='...[1,'"},
        {"{\"a\":1,", "key expected, possible extra comma or missing '}': line=1, char=8, text='...{\"a\":1,'"},
        {"{\n\"a\":1,\n}", "syntax error in key: line=3, char=2, text='...{ \"a\":1, }'"},
        {"{\r\n\"a\":1,\r\n}", "syntax error in key: line=3, char=2, text='...{ \"a\":1, }'"},
        {"{\r\"a\":1,\r}", "syntax error in key: line=3, char=2, text='...{ \"a\":1, }'"},
    };
    for (const Case &c : cases) {
        Parsed p = parse(c.text);
        EXPECT_EQ(p.err, -1) << c.text;
        EXPECT_EQ(p.message, c.expect) << c.text;
        // A refusal must leave the result atom empty, so a caller has nothing to free after an
        // error.
        EXPECT_EQ(p.result.type, 0) << c.text;
    }
}

TEST_F(JsonReader, ExcerptIsTheLast64BytesUpToTheStop)
{
    // The x is byte 102 (one bracket, then 100 digits), hence char=103. The excerpt holds the 64
    // bytes before the stop plus the stopping byte itself; the bracket and the first 36 digits
    // fall away.
    std::string text = "[" + std::string(100, '1') + "x]";
    Parsed p = parse(text);
    EXPECT_EQ(p.message, "syntax error in array: line=1, char=103, text='..." + std::string(64, '1') + "x'");
}

TEST_F(JsonReader, AcceptedValuesAndTheirAtoms)
{
    // One text covers each mapping: null becomes an atom of type KIV_A_END, true and false become
    // the longs 1 and 0, and -0 becomes a plain long 0. A decimal point or an exponent makes a
    // float even when the value is whole, so "1." gives 1.0 and "1E+2" gives 100.0.
    Parsed p = parse(" [1, 2.5, \"s\", null, true, false, -0, 1., 0.5e3, 1E+2, -12] ");
    // An ASSERT rather than an EXPECT: the test has to stop here on failure, because items would
    // otherwise read a result that holds no array.
    ASSERT_EQ(p.err, 0) << p.message;
    EXPECT_EQ(p.message, "error: none");
    auto [n, av] = items(p);
    ASSERT_EQ(n, 11);
    EXPECT_EQ(av[0].type, KIV_A_LONG);
    EXPECT_EQ(av[0].w.l, 1);
    EXPECT_EQ(av[1].type, KIV_A_FLOAT);
    EXPECT_EQ(av[1].w.f, 2.5);
    EXPECT_EQ(string_of(av[2]), "s");
    EXPECT_EQ(av[3].type, KIV_A_END);
    EXPECT_EQ(av[4].type, KIV_A_LONG);
    EXPECT_EQ(av[4].w.l, 1);
    EXPECT_EQ(av[5].w.l, 0);
    EXPECT_EQ(av[6].type, KIV_A_LONG);
    EXPECT_EQ(av[6].w.l, 0);
    EXPECT_EQ(av[7].type, KIV_A_FLOAT);
    EXPECT_EQ(av[7].w.f, 1.0);
    EXPECT_EQ(av[8].type, KIV_A_FLOAT);
    EXPECT_EQ(av[8].w.f, 500.0);
    EXPECT_EQ(av[9].w.f, 100.0);
    EXPECT_EQ(av[10].w.l, -12);
    EXPECT_EQ(atomarray_getflags(reinterpret_cast<kiv_atomarray *>(p.result.w.o)), 1);
    object_free(p.result.w.o);
}

TEST_F(JsonReader, WholeNumbersSaturate)
{
    // Whole numbers beyond 64 bits clamp to the nearest limit instead of wrapping or turning into
    // floats; the third value is the largest that fits exactly. Floats overflow to plus or minus
    // HUGE_VAL and underflow to 0.0, and none of this counts as an error.
    Parsed p = parse("[99999999999999999999, -99999999999999999999, 9223372036854775807, 1e999, -1e999, 1e-999]");
    ASSERT_EQ(p.err, 0) << p.message;
    auto [n, av] = items(p);
    ASSERT_EQ(n, 6);
    EXPECT_EQ(av[0].w.l, INT64_MAX);
    EXPECT_EQ(av[1].w.l, INT64_MIN);
    EXPECT_EQ(av[2].w.l, INT64_MAX);
    EXPECT_EQ(av[3].w.f, HUGE_VAL);
    EXPECT_EQ(av[4].w.f, -HUGE_VAL);
    EXPECT_EQ(av[5].w.f, 0.0);
    object_free(p.result.w.o);
}

TEST_F(JsonReader, StringAtomKinds)
{
    // A string that is just ";" or "," becomes a separator atom, but the same character written as
    // an escape stays a string. "$1" becomes a dollar atom holding 1, and "$1abc" a dollsym whose
    // symbol drops the dollar sign. "$10" also becomes a dollsym, while "$12", "$" and "$0" stay
    // ordinary strings.
    Parsed p = parse("[\";\", \",\", \"$1\", \"$1abc\", \"$12\", \"$10\", \"\\u003b\", \"$\", \"$0\", \"\\u00e9\"]");
    ASSERT_EQ(p.err, 0) << p.message;
    auto [n, av] = items(p);
    ASSERT_EQ(n, 10);
    EXPECT_EQ(av[0].type, KIV_A_SEMI);
    EXPECT_EQ(av[1].type, KIV_A_COMMA);
    EXPECT_EQ(av[2].type, KIV_A_DOLLAR);
    EXPECT_EQ(av[2].w.l, 1);
    EXPECT_EQ(av[3].type, KIV_A_DOLLSYM);
    EXPECT_EQ(av[3].w.s, S("1abc"));
    EXPECT_EQ(string_of(av[4]), "$12");
    EXPECT_EQ(av[5].type, KIV_A_DOLLSYM);
    EXPECT_EQ(av[5].w.s, S("10"));
    EXPECT_EQ(string_of(av[6]), ";");
    EXPECT_EQ(string_of(av[7]), "$");
    EXPECT_EQ(string_of(av[8]), "$0");
    EXPECT_EQ(string_of(av[9]), "\xc3\xa9");
    object_free(p.result.w.o);
}

// Strings of every short length (around the object's own text room) keep
// exactly their text; every value made is live under its serial, and a value
// made later at a freed one's address does not pass for it.
TEST_F(JsonReader, ShortStringsKeepTheirTextAndLiveness)
{
    std::string text = "[";
    // String number len has len copies of one letter that cycles through the alphabet, so 27 gives
    // 27 times 'b'. Neighbours differ in both length and letter, which exposes text that leaked
    // from one object into another.
    for (int len = 0; len <= 40; len++)
        text += std::string(len ? ", \"" : "\"") + std::string(size_t(len), char('a' + len % 26)) + "\"";
    text += ", [1, 2.5, \"x\"], {\"k\": \"abc\"}]";
    Parsed p = parse(text);
    ASSERT_EQ(p.err, 0) << p.message;
    auto [n, av] = items(p);
    // 41 strings for lengths 0 to 40, then one array and one dictionary.
    ASSERT_EQ(n, 43);
    std::vector<std::pair<void *, uint64_t>> made;
    for (int len = 0; len <= 40; len++) {
        EXPECT_EQ(string_of(av[len]), std::string(size_t(len), char('a' + len % 26))) << len;
        // The serial is taken while the object is alive. Address and serial together name one
        // object; the address alone could later belong to a different one.
        made.emplace_back(av[len].w.o, object_serial(av[len].w.o));
    }
    made.emplace_back(av[41].w.o, object_serial(av[41].w.o));
    made.emplace_back(av[42].w.o, object_serial(av[42].w.o));
    for (auto [x, serial] : made) {
        EXPECT_NE(serial, 0u);
        EXPECT_TRUE(object_islive(x, serial));
    }
    // Only the outer array is freed, yet all 43 recorded values must be dead afterwards, which
    // shows that the array owns what it holds.
    object_free(p.result.w.o);
    for (auto [x, serial] : made)
        EXPECT_FALSE(object_islive(x, serial));
    Parsed again = parse(text); // (takes the freed slots again)
    ASSERT_EQ(again.err, 0) << again.message;
    // Even where a new object sits at an old address, its serial differs, so the old pair must
    // still read as dead.
    for (auto [x, serial] : made)
        EXPECT_FALSE(object_islive(x, serial));
    object_free(again.result.w.o);
}

TEST_F(JsonReader, EscapesAndSurrogates)
{
    // A high and a low surrogate join into one code point: d83d with de00 gives U+1F600, four
    // bytes in UTF-8. A surrogate without its partner becomes U+FFFD (ef bf bd). In d83d d83d de00
    // the first is replaced and the second still pairs up. Some literals are split before "b"
    // because a hex escape would otherwise take the b as another digit.
    struct {
        const char *json;
        const char *bytes;
    } const cases[] = {
        {"[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]", "\"\\/\b\f\n\r\t"},
        {"[\"\\u0041\\u07FF\\uFFFF\"]", "A\xdf\xbf\xef\xbf\xbf"},
        {"[\"\\ud83d\\ude00\"]", "\xf0\x9f\x98\x80"},
        {"[\"\\ud83dx\"]", "\xef\xbf\xbdx"},
        {"[\"\\ude00\"]", "\xef\xbf\xbd"},
        {"[\"\\ud83d\"]", "\xef\xbf\xbd"},
        {"[\"\\ud83d\\ud83d\\ude00\"]", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
        {"[\"\\ud83d\\n\"]", "\xef\xbf\xbd\n"},
        {"[\"\\uD83D\\uDE00\"]", "\xf0\x9f\x98\x80"},
        // control byte 7 dropped inside strings and between tokens
        {"[\x07\"a\x07" "b\"\x07]", "ab"},
        // byte 160 is an ordinary byte inside a string, white outside
        {"[\xa0\"a\xa0" "b\"\xa0]", "a\xa0" "b"},
        {"[\"\xc2\xa0\"]", "\xc2\xa0"},
    };
    for (auto c : cases) {
        Parsed p = parse(c.json);
        ASSERT_EQ(p.err, 0) << c.json << ": " << p.message;
        auto [n, av] = items(p);
        ASSERT_EQ(n, 1) << c.json;
        EXPECT_EQ(string_of(av[0]), c.bytes) << c.json;
        object_free(p.result.w.o);
    }
    Parsed bad = parse("[\"\\x\"]");
    EXPECT_EQ(bad.err, -1);
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // position and excerpt open.
    EXPECT_EQ(bad.message.rfind("syntax error in array", 0), 0u);
    // The g is not a hex digit, so the escape is refused rather than read short.
    Parsed badhex = parse("[\"\\u00g0\"]");
    EXPECT_EQ(badhex.err, -1);
}

TEST_F(JsonReader, ObjectsDuplicatesAndReadOnlyResults)
{
    // Six pairs but five distinct keys, since "a" occurs twice. The empty array and the
    // one-element array check that neither collapses into something other than an atom array.
    Parsed p = parse("{\"a\":1,\"b\":{},\"c\":[],\"one\":[5],\"a\":3,\"s\":\"text\"}");
    ASSERT_EQ(p.err, 0) << p.message;
    ASSERT_EQ(object_classname(p.result.w.o), S("dictionary"));
    auto *d = reinterpret_cast<kiv_dictionary *>(p.result.w.o);
    EXPECT_EQ(dictionary_getentrycount(d), 5);
    kiv_atom_long count = 0;
    kiv_symbol **keys = nullptr;
    ASSERT_EQ(dictionary_getkeys_ordered(d, &count, &keys), 0);
    ASSERT_EQ(count, 5);
    EXPECT_EQ(keys[0], S("a")); // first position, second value
    EXPECT_EQ(keys[4], S("s"));
    // The key list is a separate allocation that must be given back with its count, after the last
    // read of keys.
    dictionary_freekeys(d, count, keys);
    kiv_atom_long v = 0;
    dictionary_getlong(d, S("a"), &v);
    EXPECT_EQ(v, 3);
    EXPECT_EQ(dictionary_entryisdictionary(d, S("b")), 1);
    EXPECT_EQ(dictionary_entryisatomarray(d, S("c")), 1);
    EXPECT_EQ(dictionary_entryisatomarray(d, S("one")), 1);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    dictionary_getatoms(d, S("one"), &ac, &av);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av[0].w.l, 5);
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 1);
    kiv_symbol *s = nullptr;
    // Asking for the symbol changes the entry: entryisstring answers 1 before this call and 0
    // after it. The two checks around it therefore depend on this order, and the change happens
    // even though the dictionary is marked read-only.
    EXPECT_EQ(dictionary_getsym(d, S("s"), &s), 0);
    EXPECT_EQ(s, S("text"));
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 0);
    EXPECT_EQ(d->list->readonly, 1u);
    object_free(d);
}

TEST_F(JsonReader, AnEmptyKeyIsTheEmptySymbol)
{
    // the key's bytes end at a quote, not a NUL: it is still the one empty symbol
    for (const char *text : {"{\"\":5}", "{ \"\" : 5, \"x\" : 1 }", "{\"a\":1,\"\":5}"}) {
        Parsed p = parse(text);
        ASSERT_EQ(p.err, 0) << p.message;
        auto *d = reinterpret_cast<kiv_dictionary *>(p.result.w.o);
        kiv_atom_long count = 0;
        kiv_symbol **keys = nullptr;
        ASSERT_EQ(dictionary_getkeys_ordered(d, &count, &keys), 0);
        // Keys are compared by address, so a second symbol that merely had empty text would not be
        // found here, nor by the lookup below.
        bool found = false;
        for (kiv_atom_long i = 0; i < count; i++)
            found = found || keys[i] == S("");
        dictionary_freekeys(d, count, keys);
        EXPECT_TRUE(found) << text;
        kiv_atom_long v = 0;
        EXPECT_EQ(dictionary_getlong(d, S(""), &v), 0) << text;
        EXPECT_EQ(v, 5) << text;
        object_free(d);
    }
}

TEST_F(JsonReader, NestingLimit)
{
    // Exactly the allowed number of open arrays must still parse.
    std::string ok = std::string(KIV_JSON_MAXDEPTH, '[') + std::string(KIV_JSON_MAXDEPTH, ']');
    Parsed p = parse(ok);
    ASSERT_EQ(p.err, 0) << p.message;
    object_free(p.result.w.o);
    std::string deep = std::string(KIV_JSON_MAXDEPTH + 1, '[') + std::string(KIV_JSON_MAXDEPTH + 1, ']');
    Parsed q = parse(deep);
    EXPECT_EQ(q.err, -1);
    // The bracket that goes one level too deep is byte 1025, so char is 1026. The text spells out
    // 1024, so changing KIV_JSON_MAXDEPTH means changing this line too.
    EXPECT_EQ(q.message.rfind("nesting deeper than 1024 levels: line=1, char=1026", 0), 0u) << q.message;
    std::string objs;
    // The <= makes one level more than allowed. These dictionaries are never closed, so the depth
    // message also shows that the limit is reported before the end of the text is reached.
    for (int i = 0; i <= KIV_JSON_MAXDEPTH; i++)
        objs += "{\"k\":";
    Parsed r = parse(objs);
    EXPECT_EQ(r.err, -1);
    EXPECT_EQ(r.message.rfind("nesting deeper than 1024 levels", 0), 0u) << r.message;
}

TEST_F(JsonReader, ErrorsFreeWhatWasBuilt)
{
    kiv_atom_long before = 0;
    for (int round = 0; round < 2; round++) {
        // Symbols made for new keys stay allocated, so the first round would look like a leak. The
        // baseline is taken after it, and the second round must then return to exactly that count.
        if (round == 1)
            before = sysmem_blockcount(); // symbols made in round 0
        // The first text breaks off inside nested containers, and the second meets a stray x after
        // several finished values. Both leave partly built trees that the reader has to release
        // itself.
        for (const char *t : {"{\"a\":[1,{\"b\":\"x\"},[\"y\"]],\"c\":{\"d\":\"e\"", "[{\"a\":\"b\"},\"s\",[1]x]"}) {
            Parsed p = parse(t);
            EXPECT_EQ(p.err, -1);
        }
    }
    EXPECT_EQ(sysmem_blockcount(), before);
}

TEST_F(JsonReader, NulStopsReadingAndTrailingNulIsNotCounted)
{
    // The explicit length of 11 keeps the NUL and the bytes after it in the string. Without a stop
    // at the NUL, the trailing letters would be refused like any text after the top-level value.
    std::string t("[1]\0garbage", 11);
    Parsed p = parse(t);
    ASSERT_EQ(p.err, 0) << p.message;
    object_free(p.result.w.o);
    void *r = object_new(S("nobox"), S("jsonreader"));
    ASSERT_NE(r, nullptr);
    kiv_atom a{};
    // The same reader used as an object: parse takes NUL-terminated text and returns 0 or -1 as a
    // pointer-sized value, hence the cast.
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(r, S("parse"), (void *)"{\"k\":1}", &a)), 0);
    char buf[KIV_JSON_ERRORSTRING_SIZE];
    object_method(r, S("errorstring"), nullptr, buf);
    EXPECT_STREQ(buf, "error: none");
    // The parsed value belongs to the caller, not to the reader, and is freed before the same atom
    // is passed in again.
    object_free(a.w.o);
    // Null text is reported as an error instead of being read.
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(r, S("parse"), nullptr, &a)), -1);
    object_free(r);
}

TEST_F(JsonReader, LargeTextsUseSizedTables)
{
    std::string t = "{";
    for (int i = 0; i < 20000; i++)
        t += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    t += "}";
    // Guards the premise of the test: the text must be long enough for the reader to choose table
    // sizes from it. With 20000 keys it comes to about 278000 bytes.
    ASSERT_GE(t.size(), 250000u);
    Parsed p = parse(t);
    ASSERT_EQ(p.err, 0) << p.message;
    auto *d = reinterpret_cast<kiv_dictionary *>(p.result.w.o);
    EXPECT_EQ(hashtab_getslotcount(d->table), 557);
    EXPECT_EQ(dictionary_getentrycount(d), 20000);
    object_free(d);
}

// The texts below are long enough for sized tables; helpers for them.
std::string keys_text(int n, const char *value)
{
    // The value is pasted in as raw JSON, so a string value must bring its own quotes.
    // keys_text(2, "1") gives {"k0":1,"k1":1}.
    std::string t = "{";
    for (int i = 0; i < n; i++)
        t += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + value;
    return t + "}";
}

std::string deep_text(int levels)
{
    // deep_text(2) gives {"a":{"a":0}}: one dictionary per level, with a 0 in the innermost.
    std::string t;
    for (int i = 0; i < levels; i++)
        t += "{\"a\":";
    t += "0";
    for (int i = 0; i < levels; i++)
        t += "}";
    return t;
}

std::string padding()
{
    // One long string that lifts a text over the length for sized tables. It contains no colon, so
    // it does not disturb the counts the tests rely on.
    return "\"" + std::string(250000, 'x') + "\"";
}

kiv_atom_long small_slots()
{
    // Measures the default on a fresh dictionary instead of fixing a number, so the tests keep
    // working if the default size changes.
    kiv_dictionary *d = dictionary_new();
    const kiv_atom_long n = hashtab_getslotcount(d->table);
    object_free(d);
    return n;
}

kiv_dictionary *item_dict(const Parsed &p, kiv_atom_long i)
{
    // Unchecked like items: the top level must be an array and item i a dictionary. The pointer is
    // borrowed from the parse result and dies with it.
    return reinterpret_cast<kiv_dictionary *>(items(p).second[i].w.o);
}

TEST_F(JsonReader, ColonsInsideStringsCountForTheTableSize)
{
    // 300 keys, each value holding a colon: 600 colons at the dictionary's level.
    std::string t = keys_text(300, "\"a:b\"");
    // Inserting before the last character puts the extra pair inside the closing brace, which
    // makes 301 entries.
    t.insert(t.size() - 1, ",\"pad\":" + padding());
    Parsed p = parse(t);
    ASSERT_EQ(p.err, 0) << p.message;
    auto *d = reinterpret_cast<kiv_dictionary *>(p.result.w.o);
    EXPECT_EQ(dictionary_getentrycount(d), 301);
    // The same 113 slots that 600 plain keys get in the tests below, although there are only about
    // half as many keys here.
    EXPECT_EQ(hashtab_getslotcount(d->table), 113);
    object_free(d);
}

TEST_F(JsonReader, DeepNestingInAnEarlierDictionaryLeavesLaterTablesSmall)
{
    // Eleven nested dictionaries come first, and the 600 keys after them then get a table of
    // default size. All entries must still be there: the depth affects the table, not the content.
    Parsed p = parse("[" + deep_text(11) + "," + keys_text(600, "1") + "," + padding() + "]");
    ASSERT_EQ(p.err, 0) << p.message;
    EXPECT_EQ(items(p).first, 3);
    EXPECT_EQ(dictionary_getentrycount(item_dict(p, 1)), 600);
    EXPECT_EQ(hashtab_getslotcount(item_dict(p, 1)->table), small_slots());
    object_free(p.result.w.o);

    // Ten levels are not deep.
    p = parse("[" + deep_text(10) + "," + keys_text(600, "1") + "," + padding() + "]");
    ASSERT_EQ(p.err, 0) << p.message;
    EXPECT_EQ(hashtab_getslotcount(item_dict(p, 1)->table), 113);
    object_free(p.result.w.o);
}

TEST_F(JsonReader, DeepNestingLaterInTheSameParentLeavesTheTableSmall)
{
    // Ten levels inside a parent dictionary make eleven in all, which is deep. The deep value
    // comes after "big" in the text, yet "big" still gets the small table, so within one outer
    // dictionary the effect also reaches backwards.
    Parsed p = parse("{\"big\":" + keys_text(600, "1") + ",\"deep\":" + deep_text(10) + ",\"pad\":" + padding() + "}");
    ASSERT_EQ(p.err, 0) << p.message;
    auto *d = reinterpret_cast<kiv_dictionary *>(p.result.w.o);
    kiv_dictionary *big = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("big"), reinterpret_cast<void **>(&big)), 0);
    EXPECT_EQ(dictionary_getentrycount(big), 600);
    EXPECT_EQ(hashtab_getslotcount(big->table), small_slots());
    object_free(d);
}

TEST_F(JsonReader, DeepNestingAfterADictionaryKeepsItsTable)
{
    Parsed p = parse("[" + keys_text(600, "1") + "," + deep_text(11) + "," + keys_text(600, "1") + "," + padding() + "]");
    ASSERT_EQ(p.err, 0) << p.message;
    // Items of an array are separate in this respect: the dictionary before the deep one keeps its
    // sized table, and only the one after it is small.
    EXPECT_EQ(hashtab_getslotcount(item_dict(p, 0)->table), 113);
    EXPECT_EQ(hashtab_getslotcount(item_dict(p, 2)->table), small_slots());
    object_free(p.result.w.o);
}

TEST_F(JsonReader, ARecordFetchedFromItsHolderKeepsItsValues)
{
    Parsed p = parse("[{\"box\":{\"id\":\"obj-1\",\"rect\":[1.0,2.0,3.0,4.0],\"text\":\"+ 1\",\"sub\":{\"k\":[5,6]},"
                     "\"none\":[],\"n\":7}},{\"box\":{\"id\":\"obj-2\"}}]");
    ASSERT_EQ(p.err, 0) << p.message;
    auto [n, av] = items(p);
    ASSERT_EQ(n, 2);
    ASSERT_EQ(atomisdictionary(&av[0]), 1);
    auto *outer = reinterpret_cast<kiv_dictionary *>(av[0].w.o);
    // record, and sub further down, are borrowed from the tree; the single object_free on the
    // top-level array ends them all.
    kiv_dictionary *record = nullptr;
    ASSERT_EQ(dictionary_getdictionary(outer, S("box"), reinterpret_cast<void **>(&record)), 0);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(dictionary_getentrycount(record), 6);
    kiv_atom_long ac = 0;
    kiv_atom *rect = nullptr;
    ASSERT_EQ(dictionary_getatoms(record, S("rect"), &ac, &rect), 0);
    ASSERT_EQ(ac, 4);
    EXPECT_EQ(rect[3].w.f, 4.0);
    kiv_dictionary *sub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(record, S("sub"), reinterpret_cast<void **>(&sub)), 0);
    // Reuses ac and rect, so from here on rect points at the two atoms of "k" and no longer at the
    // rectangle.
    ASSERT_EQ(dictionary_getatoms(sub, S("k"), &ac, &rect), 0);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(rect[1].w.l, 6);
    EXPECT_EQ(dictionary_entryisatomarray(record, S("none")), 1);
    kiv_symbol *text = nullptr;
    EXPECT_EQ(dictionary_getsym(record, S("text"), &text), 0);
    EXPECT_EQ(text, S("+ 1"));
    // Starts as a non-null dummy so the test can see that a failed fetch writes null instead of
    // leaving the old pointer. The entry "n" holds a number, so the fetch has to fail.
    void *not_dict = reinterpret_cast<void *>(1);
    EXPECT_NE(dictionary_getdictionary(record, S("n"), &not_dict), 0);
    EXPECT_EQ(not_dict, nullptr);
    ASSERT_EQ(atomisdictionary(&av[1]), 1);
    object_free(p.result.w.o);
}

TEST_F(JsonReader, ARecordWhoseObjectValueWasFreedIsStillAsked)
{
    // a read-only record holding, beside many others, an object freed behind it
    Parsed p = parse("{\"r\":{\"a\":[1],\"b\":{},\"c\":\"s\"}}");
    ASSERT_EQ(p.err, 0) << p.message;
    auto *d = reinterpret_cast<kiv_dictionary *>(p.result.w.o);
    kiv_dictionary *r = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("r"), reinterpret_cast<void **>(&r)), 0);
    for (int i = 0; i < 12; i++) {
        kiv_dictionary *x = dictionary_new();
        std::string key = "x";
        key += std::to_string(i);
        // KIV_DICT_NOFREE leaves ownership with the test, which frees x at once. The record then
        // has twelve entries whose objects are gone.
        dictionary_appendobject_flags(r, gensym(key.c_str()), x, KIV_DICT_NOFREE);
        object_free(x);
    }
    kiv_dictionary *again = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("r"), reinterpret_cast<void **>(&again)), 0);
    EXPECT_EQ(again, r);
    void *gone = reinterpret_cast<void *>(1);
    EXPECT_NE(dictionary_getdictionary(r, S("x0"), &gone), 0);
    EXPECT_EQ(gone, nullptr);
    // Three parsed entries plus the twelve dead ones: a freed value makes its own lookup fail but
    // does not remove the entry.
    EXPECT_EQ(dictionary_getentrycount(r), 15);
    object_free(d);
}

TEST_F(JsonReader, FreeingARecordOfManyObjectsFreesThemAll)
{
    // many object values in one record, found through its index
    std::string t = "{";
    for (int i = 0; i < 40; i++) {
        if (i)
            t += ",";
        t += "\"k";
        t += std::to_string(i);
        t += "\":";
        // Rotates through arrays, dictionaries that hold an array, and strings: 14, 13 and 13 of
        // them. A kind that was skipped on freeing would show up in the block count.
        t += i % 3 == 0 ? "[1,2]" : i % 3 == 1 ? "{\"z\":[3]}" : "\"t\"";
    }
    t += "}";
    kiv_atom_long before = 0;
    for (int round = 0; round < 2; round++) {
        if (round == 1)
            before = sysmem_blockcount(); // symbols made in round 0
        Parsed p = parse(t);
        ASSERT_EQ(p.err, 0) << p.message;
        EXPECT_EQ(dictionary_getentrycount(reinterpret_cast<kiv_dictionary *>(p.result.w.o)), 40);
        object_free(p.result.w.o);
    }
    EXPECT_EQ(sysmem_blockcount(), before);
}

} // namespace
