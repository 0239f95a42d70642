// The JSON writer: golden files byte for byte, value forms, refusals, and the
// layout against a plain writer over random trees and numbers.
#include "containers/dictionary_private.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_json.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

kiv_symbol *S(const char *t)
{
    return gensym(t);
}

std::string golden(const char *name)
{
    // Binary mode keeps the "\r\n" line ends as stored, which a byte for byte comparison needs. A
    // file that can't be opened yields an empty string, so the comparison in the test is what
    // fails.
    std::ifstream f(std::string(KIV_TEST_DATA) + "/json/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// Returns the written text without its closing zero byte. The handle's size counts that byte, so a
// size of 9 gives 8 characters. A refusal comes back as "<refused>", which can't equal a golden
// file, and the handle is freed here after the copy.
std::string to_json(kiv_dictionary *d)
{
    kiv_handle h = nullptr;
    if (dictionary_tojson(d, &h) != 0 || !h)
        return "<refused>";
    std::string s(h->data, size_t(h->size > 0 ? h->size - 1 : 0));
    EXPECT_EQ(h->data[h->size - 1], 0);
    sysmem_freehandle(h);
    return s;
}

// Writes a lone atom without a dictionary around it. The text is read up to its first zero byte,
// not by handle size as in to_json.
std::string atom_json(const kiv_atom &a)
{
    kiv_handle h = kiv_json_write_atom(&a);
    if (!h)
        return "<refused>";
    std::string s(h->data);
    sysmem_freehandle(h);
    return s;
}

using kivtest::console_has;

class JsonWriter : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
};

TEST_F(JsonWriter, NestedLayoutMatchesGolden)
{
    kiv_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("a"), 1);
    kiv_dictionary *b = dictionary_new();
    kiv_atom av[2];
    atom_setfloat(&av[0], 1.5);
    atom_setsym(&av[1], S("x"));
    dictionary_appendatoms(b, S("c"), 2, av);
    // From here d owns b, so the single object_free at the end releases both.
    dictionary_appenddictionary(d, S("b"), b);
    dictionary_appendlong(d, S("d"), 2);
    EXPECT_EQ(to_json(d), golden("nested.json"));
    object_free(d);
}

TEST_F(JsonWriter, EmptyContainersAndDictionaryInArray)
{
    kiv_dictionary *top = dictionary_new();
    // An empty dictionary still gets the line end that follows its last entry, which leaves a
    // blank line between the braces.
    EXPECT_EQ(to_json(top), "{\r\n\r\n}\r\n");
    dictionary_appenddictionary(top, S("empty"), dictionary_new());
    dictionary_appendatoms(top, S("none"), 0, nullptr);
    kiv_dictionary *k = dictionary_new();
    dictionary_appendlong(k, S("k"), 1);
    kiv_atom items[2];
    atom_setobj(&items[0], k);
    atom_setlong(&items[1], 2);
    // KIV_DICT_NOFREE leaves k with the test. It has to outlive the call to to_json and is freed
    // on its own after top.
    dictionary_appendatoms_flags(top, S("list"), 2, items, KIV_DICT_NOFREE);
    void *arr = nullptr;
    ASSERT_EQ(dictionary_getatomarray(top, S("list"), &arr), 0);
    EXPECT_EQ(to_json(top), golden("empty.json"));
    object_free(top);
    object_free(k); // the array only referred to it
}

TEST_F(JsonWriter, ValuesMatchGolden)
{
    kiv_dictionary *d = dictionary_new();
    struct {
        const char *key;
        double v;
    } const floats[] = {{"half", 0.5},   {"two", 2.0},        {"quarter", 100.25},
                        {"tiny", 1e-20}, {"negzero", -0.0},   {"three", 3.0},
                        {"third", 1.0 / 3.0}, {"big", 123456.0},
                        {"inf", std::numeric_limits<double>::infinity()},
                        {"nan", std::numeric_limits<double>::quiet_NaN()}};
    // Clearing first means the message looked for below must come from this test and not from an
    // earlier one.
    console_lines_clear();
    for (auto f : floats)
        dictionary_appendfloat(d, S(f.key), f.v);
    dictionary_appendsym(d, S("dollar"), S("$"));
    dictionary_appendsym(d, S("comma"), S(","));
    dictionary_appendsym(d, S("semi"), S(";"));
    // One atom is reused for the special types: semicolon and comma need only the type, while the
    // dollar forms also carry a number or a symbol. The last two stand for $3 and $1abc.
    kiv_atom a{};
    a.type = KIV_A_SEMI;
    dictionary_appendatom(d, S("semiatom"), &a);
    a.type = KIV_A_COMMA;
    dictionary_appendatom(d, S("commaatom"), &a);
    a.type = KIV_A_DOLLAR;
    a.w.l = 3;
    dictionary_appendatom(d, S("dollararg"), &a);
    a.type = KIV_A_DOLLSYM;
    a.w.s = S("1abc");
    dictionary_appendatom(d, S("dollarsym"), &a);
    // The space after \x0c is needed: a hex escape takes as many hex digits as follow, so the "e"
    // of "end" would otherwise join it.
    dictionary_appendstring(d, S("text"), "say \"hi\"\n\t\\ \x01\x1f\b\r\x0b\x0c end");
    kiv_atom none{};
    dictionary_appendatom(d, S("nothing"), &none);
    dictionary_appendlong(d, S("neg"), -42);
    dictionary_appendlong(d, S("max"), INT64_MAX);
    dictionary_appendsym(d, S("multi"), S("caf\xc3\xa9"));
    // Keys need the same escaping as values, here for quotes and a line feed.
    dictionary_appendlong(d, S("key \"q\"\n"), 1);
    EXPECT_EQ(to_json(d), golden("values.json"));
    EXPECT_TRUE(console_has("detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0"));
    object_free(d);
}

TEST_F(JsonWriter, AtomForms)
{
    kiv_atom a;
    atom_setsym(&a, nullptr);
    // Set directly, so that the pointer is null whatever atom_setsym stores for a null argument.
    a.w.s = nullptr;
    EXPECT_EQ(atom_json(a), "\"\"");
    atom_setobj(&a, nullptr);
    EXPECT_EQ(atom_json(a), "\"\"");
    kiv_dictionary *d = dictionary_new();
    kiv_handle h = nullptr;
    dictionary_tojson(d, &h);
    // Another object is written as its class name.
    void *w = object_new(S("nobox"), S("jsonwriter"));
    ASSERT_NE(w, nullptr);
    atom_setobj(&a, w);
    EXPECT_EQ(atom_json(a), "\"jsonwriter\"");
    object_free(w);
    sysmem_freehandle(h);
    object_free(d);
    // The value part still holds the address of the object freed above, so an unknown type has to
    // be settled from the type field alone.
    a.type = 42;
    console_lines_clear();
    EXPECT_EQ(atom_json(a), "null");
    EXPECT_TRUE(console_has("jsonwriter_writeatom: unsupported atom type: 42"));
    atom_setfloat(&a, 1e300);
    std::string big = atom_json(a);
    EXPECT_EQ(big.substr(big.size() - 2), ".0");
    // 1e300 has 301 digits before the point, and ".0" makes 303. No exponent form is used.
    EXPECT_EQ(big.size(), 303u);
}

TEST_F(JsonWriter, NumbersIgnoreTheLocale)
{
    // Returns the name of the previous locale for restoring later; an empty string means that no
    // suitable locale was available.
    const std::string saved = kivtest::use_decimal_comma_locale();
    ASSERT_FALSE(saved.empty()) << "no locale with a decimal comma could be made";
    char probe[16];
    // Shows that printf really writes a comma now. Without this check the test could pass under a
    // locale that changes nothing.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale is in force";
    kiv_atom a;
    atom_setfloat(&a, 2.5);
    EXPECT_EQ(atom_json(a), "2.5");
    kiv_atom r{};
    char err[KIV_JSON_ERRORSTRING_SIZE];
    // The length 6 counts the characters of "[0.25]" without the closing zero. The parsed array
    // arrives in r and is freed through r.w.o.
    ASSERT_EQ(kiv_json_parse("[0.25]", 6, &r, err), 0);
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<kiv_atomarray *>(r.w.o), &n, &av);
    EXPECT_DOUBLE_EQ(av[0].w.f, 0.25);
    object_free(r.w.o);
    // The setting holds for the whole process, and NumbersMatchPrintf builds its expected text
    // with snprintf, which follows it.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST_F(JsonWriter, IndentStopsAt511Tabs)
{
    kiv_dictionary *top = dictionary_new();
    kiv_dictionary *cur = top;
    for (int i = 0; i < 600; i++) {
        kiv_dictionary *sub = dictionary_new();
        dictionary_appenddictionary(cur, S("n"), sub);
        cur = sub;
    }
    std::string s = to_json(top);
    // A key at depth 511 has exactly 511 tabs, and deeper ones keep that count, so a run of 512
    // must not turn up although the chain goes down 600 levels.
    EXPECT_NE(s.find(std::string(511, '\t') + "\"n\""), std::string::npos);
    EXPECT_EQ(s.find(std::string(512, '\t')), std::string::npos);
    object_free(top);
}

TEST_F(JsonWriter, RefusesTooDeepNestingAndCycles)
{
    // Counts top as the first level: chain(1) is one empty dictionary, and chain(3) is top with
    // two more nested inside. The two calls below therefore sit exactly on the limit and one past
    // it.
    auto chain = [](int levels) {
        kiv_dictionary *top = dictionary_new();
        kiv_dictionary *cur = top;
        for (int i = 1; i < levels; i++) {
            kiv_dictionary *sub = dictionary_new();
            dictionary_appenddictionary(cur, S("n"), sub);
            cur = sub;
        }
        return top;
    };
    kiv_dictionary *ok = chain(KIV_JSON_MAXDEPTH);
    kiv_handle h = nullptr;
    EXPECT_EQ(dictionary_tojson(ok, &h), 0);
    sysmem_freehandle(h);
    object_free(ok);

    kiv_dictionary *deep = chain(KIV_JSON_MAXDEPTH + 1);
    // The old handle was freed above. Starting from null lets the check below show that a refusal
    // hands back no text.
    h = nullptr;
    console_lines_clear();
    EXPECT_EQ(dictionary_tojson(deep, &h), -1);
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(console_has("nesting deeper than 1024 levels"));
    object_free(deep);

    // A dictionary that holds itself (through an array), by reference.
    kiv_dictionary *self = dictionary_new();
    kiv_atom a;
    atom_setobj(&a, self);
    // Stored by reference, so freeing self doesn't reach itself again through the array.
    dictionary_appendatoms_flags(self, S("me"), 1, &a, KIV_DICT_NOFREE);
    console_lines_clear();
    EXPECT_EQ(dictionary_tojson(self, &h), -1);
    EXPECT_TRUE(console_has("contains itself"));
    void *w = object_new(S("nobox"), S("jsonwriter"));
    // The writer object's own method must refuse the cycle too. Its result comes back as a
    // pointer-sized value, hence the cast before comparing with -1.
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(w, S("writedictionary"), self)), -1);
    object_free(w);
    object_free(self);
}

// Control bytes and byte 160 come back byte for byte.
TEST_F(JsonWriter, EveryByteReadsBack)
{
    std::string all;
    // Starts at 1 because a zero byte would end the C string. The 255 bytes serve both as a value
    // and as a key, so both quoting paths are covered.
    for (int c = 1; c < 256; c++)
        all.push_back(char(c));
    kiv_dictionary *d = dictionary_new();
    dictionary_appendstring(d, S("all"), all.c_str());
    dictionary_appendsym(d, S(all.c_str()), S("k"));
    std::string text = to_json(d);
    kiv_atom r{};
    char err[KIV_JSON_ERRORSTRING_SIZE];
    ASSERT_EQ(kiv_json_parse(text.c_str(), kiv_atom_long(text.size()), &r, err), 0) << err;
    auto *back = reinterpret_cast<kiv_dictionary *>(r.w.o);
    const char *t = nullptr;
    ASSERT_EQ(dictionary_getstring(back, S("all"), &t), 0);
    EXPECT_EQ(std::string(t), all);
    EXPECT_EQ(dictionary_hasentry(back, S(all.c_str())), 1);
    object_free(back);
    object_free(d);
}

// ---- against a plain writer of the same layout ----
//
// The plain writer is kept here as the layout stands (one byte at a time, no
// tables or caches); over random trees and a large table of numbers the
// output must be the same byte for byte.

// ---- the plain writer ----

struct Plain {
    // Output is only ever appended, and the mutually recursive atom, object and dictionary share
    // this string and depth. One Plain therefore serves for one document.
    std::string out;
    // Counts open arrays as well as dictionaries. An array stays on one line, but a dictionary
    // inside it is indented one level further.
    int depth = 0;

    void indent()
    {
        out.append(size_t(std::min(depth, 511)), '\t');
    }

    void quoted(const char *t)
    {
        // Bytes with a two-character escape, and their letters.
        static const std::string escaped = "\"\\\n\b\r\t", letters = "\"\\nbrt";
        out += '"';
        for (; *t; t++) {
            // The position in escaped picks the letter at the same position in letters: a line
            // feed is at index 2, where letters has "n". The two strings must stay in step.
            const size_t k = escaped.find(*t);
            if (k != std::string::npos) {
                out += '\\';
                out += letters[k];
            } else if (static_cast<unsigned char>(*t) < 32) {
                char e[8];
                std::snprintf(e, sizeof e, "\\u%04x", unsigned(static_cast<unsigned char>(*t)));
                out += e;
            } else {
                // Bytes from 32 up, including 127 and the parts of UTF-8 sequences, pass through
                // unchanged.
                out += *t;
            }
        }
        out += '"';
    }

    void number(double f)
    {
        if (!std::isfinite(f)) {
            // Infinity and nan become "0." with no digit after the point, unlike a real zero,
            // which gives "0.0".
            out += "0.";
            return;
        }
        // The largest finite double has 309 digits before the point; with sign, point and fifteen
        // places that is 326 characters, so it fits.
        char buf[400];
        // to_chars always writes a point, whatever the locale.
        auto r = std::to_chars(buf, buf + sizeof buf, f, std::chars_format::fixed, 15);
        std::string s(buf, r.ptr);
        // Drops trailing zeros but keeps one digit after the point: 100.250000000000000 becomes
        // 100.25, and 2.000000000000000 becomes 2.0.
        while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.')
            s.pop_back();
        out += s;
    }

    void symbol(kiv_symbol *s)
    {
        if (!s || !s->name) {
            out += "\"\"";
        } else if (std::strcmp(s->name, "$") == 0) {
            out += "\"\\u0024\"";
        } else if (std::strcmp(s->name, ",") == 0) {
            out += "\"\\u002c\"";
        } else if (std::strcmp(s->name, ";") == 0) {
            out += "\"\\u003b\"";
        } else {
            quoted(s->name);
        }
    }

    // Dollar atoms become strings with "$" in front: the number 3 gives "$3", the symbol 1abc
    // gives "$1abc". A type without a case here becomes an unquoted null.
    void atom(const kiv_atom &a)
    {
        switch (a.type) {
        case KIV_A_LONG: out += std::to_string(a.w.l); break;
        case KIV_A_FLOAT: number(a.w.f); break;
        case KIV_A_SYM: symbol(a.w.s); break;
        case KIV_A_SEMI: quoted(";"); break;
        case KIV_A_COMMA: quoted(","); break;
        case KIV_A_DOLLAR: quoted(("$" + std::to_string(a.w.l)).c_str()); break;
        case KIV_A_DOLLSYM: quoted(("$" + std::string(a.w.s ? a.w.s->name : "")).c_str()); break;
        case KIV_A_OBJ: object(a.w.o); break;
        default: out += "null";
        }
    }

    // Picks the form by class, comparing symbol pointers, which relies on gensym returning the
    // same symbol for the same text. A class without a form of its own is written as its quoted
    // name, and a null object as an empty string.
    void object(void *o)
    {
        kiv_symbol *cn = o ? object_classname(o) : nullptr;
        if (!cn) {
            out += "\"\"";
        } else if (cn == gensym("dictionary")) {
            dictionary(static_cast<kiv_dictionary *>(o));
        } else if (cn == gensym("atomarray")) {
            kiv_atom_long n = 0;
            kiv_atom *av = nullptr;
            atomarray_getatoms(static_cast<kiv_atomarray *>(o), &n, &av);
            // The inner spaces are written even when there are no elements, so an empty array is
            // "[  ]" with two spaces.
            out += "[ ";
            depth++;
            for (kiv_atom_long i = 0; i < n; i++) {
                if (i)
                    out += ", ";
                atom(av[i]);
            }
            depth--;
            out += " ]";
        } else if (cn == gensym("string")) {
            const char *t = string_getptr(static_cast<kiv_string *>(o));
            quoted(t ? t : "");
        } else {
            quoted(cn->name);
        }
    }

    // The indent comes before the brace even after a key, so a dictionary under a top-level key
    // "b" reads: tab, "b" : , tab, brace. The closing brace brings its own line end, which puts
    // the comma after a nested dictionary on a line of its own.
    void dictionary(kiv_dictionary *d)
    {
        indent();
        out += "{\r\n";
        depth++;
        // A flag and not the index decides on the comma, because slots without a keyword are
        // skipped and the first live entry may not be at index 0.
        bool first = true;
        // (the entry runs read as they stand: nothing else runs meanwhile)
        for (kiv_dict_run *r = d->entries.first; r; r = r->next)
            for (kiv_uint32 i = 0; i < r->used; i++) {
                const kiv_dictionary_entry &e = r->entries()[i];
                if (!e.keyword)
                    continue;
                if (!first)
                    out += ",\r\n";
                first = false;
                indent();
                quoted(e.key()->name);
                out += " : ";
                atom(e.value);
            }
        depth--;
        out += "\r\n";
        indent();
        out += "}\r\n";
    }
};

// Nothing here checks depth or cycles, so d must be a finite tree.
std::string plain(kiv_dictionary *d)
{
    Plain p;
    p.dictionary(d);
    return p.out;
}

// ---- random values ----

struct Random {
    // The sequence for a seed is fixed, so the seed printed on failure replays the case. Adding or
    // moving a draw changes the values after it.
    std::mt19937_64 g;
    explicit Random(uint64_t seed) : g(seed) {}
    uint64_t bits() { return g(); }
    // n must not be zero, as it is the divisor. The result runs from 0 to n - 1.
    uint64_t below(uint64_t n) { return g() % n; }
    bool chance(unsigned percent) { return below(100) < percent; }

    // Numbers of every shape the writer treats apart: few binary places,
    // whole, huge, tiny, at rounding ties of the fifteenth place, any bits.
    double number()
    {
        switch (below(9)) {
        // At most ten binary places, so the decimal form is exact within fifteen places.
        case 0: return double(int64_t(bits() % 2000001) - 1000000) / 1024.0;
        // Shifting by 11 leaves 53 bits, which a double holds exactly.
        case 1: return double(int64_t(bits() >> 11)) * (chance(50) ? 1 : -1);
        case 2: return std::ldexp(double(bits() >> 11), int(below(80)) - 40);
        case 3: return double(int64_t(bits() % 20000001) - 10000000) * 1e-15 + 0.5e-15;
        case 4: {
            double f;
            uint64_t b = bits();
            std::memcpy(&f, &b, sizeof f);
            // Random bits can spell infinity or nan; those are swapped for 1.0, so this generator
            // yields finite numbers only.
            return std::isfinite(f) ? f : 1.0;
        }
        case 5: return chance(50) ? -0.0 : 0.0;
        // The constant is 2 to the 52nd, where the spacing of doubles changes. The neighbour below
        // is 4503599627370495.5, the last size with a fraction, and the one above is a whole
        // number.
        case 6: return std::nextafter(4503599627370496.0, below(2) ? 0.0 : 1e300) * (chance(50) ? 1 : -1);
        case 7: return double(below(100000)) * 0.37;
        default: return std::ldexp(double(bits() % 1048576), -int(below(30)));
        }
    }

    std::string text()
    {
        static const char *const parts[] = {
            "a", "patching_rect", "obj-", "\"", "\\", "\n", "\r", "\t", "\b", "\f", "\x01", "\x1f", " ", "$",
            ",", ";", "\xc3\xa9", "\xe2\x82\xac", "\x7f", "\xff", "0123456789abcdef", "{}[]:"};
        std::string s;
        // One text in ten has 20 to 79 parts. The others have 0 to 4, so empty texts, and empty
        // keys through key(), do occur.
        const uint64_t n = chance(10) ? 20 + below(60) : below(5);
        for (uint64_t i = 0; i < n; i++)
            s += parts[below(sizeof parts / sizeof parts[0])];
        return s;
    }

    kiv_symbol *key()
    {
        // Mostly from a small set, so keys repeat (and collide) often.
        if (chance(80))
            return S(("k" + std::to_string(below(300))).c_str());
        return S(text().c_str());
    }

    kiv_atom scalar()
    {
        kiv_atom a;
        switch (below(9)) {
        case 0: atom_setlong(&a, int64_t(bits())); break;
        case 1: atom_setlong(&a, int64_t(below(2001)) - 1000); break;
        case 2:
        case 3: atom_setfloat(&a, number()); break;
        case 4: atom_setsym(&a, S(text().c_str())); break;
        case 5: atom_setsym(&a, S(below(2) ? "$" : below(2) ? "," : ";")); break;
        case 6:
            a.type = KIV_A_DOLLAR;
            a.w.l = int64_t(below(20));
            break;
        case 7:
            a.type = KIV_A_DOLLSYM;
            a.w.s = S(text().c_str());
            break;
        default: a.type = below(2) ? KIV_A_SEMI : KIV_A_COMMA; a.w.l = 0;
        }
        return a;
    }
};

// A random tree of about size values; referred holds dictionaries stored
// without being owned (the caller frees them after the tree).
kiv_dictionary *tree(Random &r, int size, int depth, std::vector<kiv_dictionary *> &referred)
{
    kiv_dictionary *d = dictionary_new();
    // A size of 1 or less still allows 0 to 2 entries, so empty dictionaries turn up. Larger sizes
    // give between 1 and 40.
    const int n = size <= 1 ? int(r.below(3)) : 1 + int(r.below(uint64_t(std::min(size, 40))));
    for (int i = 0; i < n; i++) {
        kiv_symbol *k = r.key();
        // Splits the size among the entries: 4000 with 39 entries leaves 100 for each subtree. The
        // shrinking size and the depth limit of 30 below, past which entries are scalars only, end
        // the recursion.
        const int sub = size / (n + 1);
        switch (depth < 30 ? r.below(10) : 0) {
        case 0:
        case 1:
        case 2: {
            kiv_atom a = r.scalar();
            dictionary_appendatom(d, k, &a);
            break;
        }
        case 3: dictionary_appendstring(d, k, r.text().c_str()); break;
        case 4:
        case 5: dictionary_appenddictionary(d, k, tree(r, sub, depth + 1, referred)); break;
        case 6:
        case 7: {
            std::vector<kiv_atom> av(r.below(12));
            for (auto &a : av) {
                if (r.chance(15))
                    atom_setobj(&a, tree(r, sub / 4, depth + 1, referred));
                else
                    a = r.scalar();
            }
            dictionary_appendatoms(d, k, kiv_atom_long(av.size()), av.data());
            break;
        }
        case 8: {
            kiv_dictionary *other = tree(r, 2, depth + 1, referred);
            // The parent won't free this one, so it is recorded for the caller. Dictionaries made
            // by the other cases belong to their parent.
            referred.push_back(other);
            dictionary_appendobject_flags(d, k, other, KIV_DICT_NOFREE);
            break;
        }
        default: dictionary_appendfloat(d, k, r.number());
        }
    }
    return d;
}

// Small and large trees (long texts reuse written keys), deep ones (more
// than sixteen tabs), every value form, owned and referred objects.
TEST_F(JsonWriter, RandomTreesMatchThePlainWriter)
{
    for (uint64_t seed = 1; seed <= 300; seed++) {
        Random r(seed);
        std::vector<kiv_dictionary *> referred;
        // Every tenth seed builds a large tree; the rest start from a size between 0 and 299.
        const int size = seed % 10 == 0 ? 4000 : int(r.below(300));
        kiv_dictionary *d = tree(r, size, 0, referred);
        const std::string ours = to_json(d), theirs = plain(d);
        // Equal sizes have to be settled first, because std::mismatch below gets no end for the
        // second string and would read past a shorter one.
        ASSERT_EQ(ours.size(), theirs.size()) << "seed " << seed;
        ASSERT_TRUE(ours == theirs) << "seed " << seed << " first difference at "
                                    << std::mismatch(ours.begin(), ours.end(), theirs.begin()).first - ours.begin();
        // The tree goes first, since it still refers to the dictionaries freed after it.
        object_free(d);
        for (kiv_dictionary *o : referred)
            object_free(o);
    }
}

// A chain of dictionaries deeper than the indent table's fast length.
TEST_F(JsonWriter, DeepChainMatchesThePlainWriter)
{
    kiv_dictionary *top = dictionary_new();
    kiv_dictionary *d = top;
    for (int i = 0; i < 40; i++) {
        dictionary_appendlong(d, S("n"), i);
        kiv_dictionary *sub = dictionary_new();
        dictionary_appenddictionary(d, S("sub"), sub);
        kiv_atom av[2];
        atom_setfloat(&av[0], i * 0.25);
        // An empty dictionary inside an array at each level also checks the extra indent that an
        // array adds.
        atom_setobj(&av[1], dictionary_new());
        dictionary_appendatoms(d, S("list"), 2, av);
        d = sub;
    }
    EXPECT_EQ(to_json(top), plain(top));
    object_free(top);
}

// A million numbers of every shape, written as arrays, against the plain
// "%0.15f" form with its trailing zeros trimmed to one place.
TEST_F(JsonWriter, NumberTableMatchesThePlainForm)
{
    Random r(20);
    std::vector<kiv_atom> av(50000);
    for (int round = 0; round < 20; round++) {
        for (auto &a : av) {
            // Shifting by 0 to 63 places varies the number of digits, and the sign survives the
            // shift.
            if (r.chance(10))
                atom_setlong(&a, int64_t(r.bits()) >> r.below(64));
            else
                atom_setfloat(&a, r.number());
        }
        kiv_atomarray *arr = atomarray_new(kiv_atom_long(av.size()), av.data());
        kiv_atom a;
        atom_setobj(&a, arr);
        Plain p;
        p.atom(a);
        // Compared inside ASSERT_TRUE, so a mismatch doesn't print two texts of 50000 numbers
        // each.
        ASSERT_TRUE(atom_json(a) == p.out) << "round " << round;
        object_free(arr);
    }
}

// Values at the edges of exact formatting (halfway cases of the fifteenth
// place, the largest sizes, the smallest) against printf's own "%.15f".
TEST_F(JsonWriter, NumbersMatchPrintf)
{
    // 1.0 / 65536 is exactly 0.0000152587890625, sixteen places ending in 5, so rounding to
    // fifteen is a true halfway case. A literal such as 0.5e-15 only lies near one.
    std::vector<double> values = {1.0 / 65536, 3.0 / 65536, 5.0 / 131072, 1.0 / 131072, 0.5e-15, 1.5e-15,
                                  2.5e-15, 0.1, 0.2, 0.3, 1e-16, -1e-16, -0.0, 123456.000000000000001,
                                  4503599627370495.5, 9007199254740993.0, 18446744073709549568.0,
                                  18446744073709551616.0, 1e19, -1e19, 1e20, 5e-324, -5e-324, 2.2250738585072014e-308,
                                  0.000000000000000499, 0.0000000000000005, 0.9999999999999995, 0.9999999999999994,
                                  99.9999999999999995, std::ldexp(1.0, -52), std::ldexp(1.0, -53), std::ldexp(3.0, -54)};
    Random r(7);
    for (int i = 0; i < 200000; i++) {
        // A 53-bit number scaled by an exponent from -110 to 9: the largest reach about 2 to the
        // 62nd, and the smallest round to zero at fifteen places, some with a minus sign.
        const double f = std::ldexp(double(r.bits() >> 11), int(r.below(120)) - 110);
        values.push_back(r.chance(50) ? f : -f);
    }
    std::vector<kiv_atom> av(values.size());
    // Built with the array's own punctuation, so that all values can be checked through one
    // atom_json call.
    std::string expected = "[ ";
    for (size_t i = 0; i < values.size(); i++) {
        atom_setfloat(&av[i], values[i]);
        char buf[400];
        std::snprintf(buf, sizeof buf, "%.15f", values[i]);
        std::string t = buf;
        // The same trimming as in Plain::number, applied to printf's digits, so the expected
        // rounding doesn't depend on to_chars.
        while (t.size() > 1 && t.back() == '0' && t[t.size() - 2] != '.')
            t.pop_back();
        expected += (i ? ", " : "") + t;
    }
    expected += " ]";
    kiv_atomarray *arr = atomarray_new(kiv_atom_long(av.size()), av.data());
    kiv_atom a;
    atom_setobj(&a, arr);
    const std::string ours = atom_json(a);
    ASSERT_EQ(ours.size(), expected.size());
    EXPECT_TRUE(ours == expected) << "first difference at "
                                  << std::mismatch(ours.begin(), ours.end(), expected.begin()).first - ours.begin();
    object_free(arr);
}

} // namespace
