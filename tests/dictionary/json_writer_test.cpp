// The JSON writer: golden files byte for byte, value forms, and refusals.
#include "containers/dictionary_private.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_json.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

namespace {

kiv_symbol *S(const char *t)
{
    return gensym(t);
}

std::string golden(const char *name)
{
    std::ifstream f(std::string(KIV_TEST_DATA) + "/json/" + name, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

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
    dictionary_appenddictionary(d, S("b"), b);
    dictionary_appendlong(d, S("d"), 2);
    EXPECT_EQ(to_json(d), golden("nested.json"));
    object_free(d);
}

TEST_F(JsonWriter, EmptyContainersAndDictionaryInArray)
{
    kiv_dictionary *top = dictionary_new();
    EXPECT_EQ(to_json(top), "{\r\n\r\n}\r\n");
    dictionary_appenddictionary(top, S("empty"), dictionary_new());
    dictionary_appendatoms(top, S("none"), 0, nullptr);
    kiv_dictionary *k = dictionary_new();
    dictionary_appendlong(k, S("k"), 1);
    kiv_atom items[2];
    atom_setobj(&items[0], k);
    atom_setlong(&items[1], 2);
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
    console_lines_clear();
    for (auto f : floats)
        dictionary_appendfloat(d, S(f.key), f.v);
    dictionary_appendsym(d, S("dollar"), S("$"));
    dictionary_appendsym(d, S("comma"), S(","));
    dictionary_appendsym(d, S("semi"), S(";"));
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
    dictionary_appendstring(d, S("text"), "say \"hi\"\n\t\\ \x01\x1f\b\r\x0b\x0c end");
    kiv_atom none{};
    dictionary_appendatom(d, S("nothing"), &none);
    dictionary_appendlong(d, S("neg"), -42);
    dictionary_appendlong(d, S("max"), INT64_MAX);
    dictionary_appendsym(d, S("multi"), S("caf\xc3\xa9"));
    dictionary_appendlong(d, S("key \"q\"\n"), 1);
    EXPECT_EQ(to_json(d), golden("values.json"));
    EXPECT_TRUE(console_has("detected out-of-range float value (inf or nan) when writing JSON file, replacing with 0"));
    object_free(d);
}

TEST_F(JsonWriter, AtomForms)
{
    kiv_atom a;
    atom_setsym(&a, nullptr);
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
    a.type = 42;
    console_lines_clear();
    EXPECT_EQ(atom_json(a), "null");
    EXPECT_TRUE(console_has("jsonwriter_writeatom: unsupported atom type: 42"));
    atom_setfloat(&a, 1e300);
    std::string big = atom_json(a);
    EXPECT_EQ(big.substr(big.size() - 2), ".0");
    EXPECT_EQ(big.size(), 303u);
}

TEST_F(JsonWriter, NumbersIgnoreTheLocale)
{
    const std::string saved = kivtest::use_decimal_comma_locale();
    ASSERT_FALSE(saved.empty()) << "no locale with a decimal comma could be made";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale is in force";
    kiv_atom a;
    atom_setfloat(&a, 2.5);
    EXPECT_EQ(atom_json(a), "2.5");
    kiv_atom r{};
    char err[KIV_JSON_ERRORSTRING_SIZE];
    ASSERT_EQ(kiv_json_parse("[0.25]", 6, &r, err), 0);
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(reinterpret_cast<kiv_atomarray *>(r.w.o), &n, &av);
    EXPECT_DOUBLE_EQ(av[0].w.f, 0.25);
    object_free(r.w.o);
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
    EXPECT_NE(s.find(std::string(511, '\t') + "\"n\""), std::string::npos);
    EXPECT_EQ(s.find(std::string(512, '\t')), std::string::npos);
    object_free(top);
}

TEST_F(JsonWriter, RefusesTooDeepNestingAndCycles)
{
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
    dictionary_appendatoms_flags(self, S("me"), 1, &a, KIV_DICT_NOFREE);
    console_lines_clear();
    EXPECT_EQ(dictionary_tojson(self, &h), -1);
    EXPECT_TRUE(console_has("contains itself"));
    void *w = object_new(S("nobox"), S("jsonwriter"));
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(w, S("writedictionary"), self)), -1);
    object_free(w);
    object_free(self);
}

// Control bytes and byte 160 come back byte for byte.
TEST_F(JsonWriter, EveryByteReadsBack)
{
    std::string all;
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

} // namespace
