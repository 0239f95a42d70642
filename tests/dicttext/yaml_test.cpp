// YAML files through the "yaml" class and the dictionary hook.
#include "kiv_test_env.h"
#include "../../outside/yaml/yaml_class.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

// Drives the YAML reader and writer from both ends, through files and through in-memory text, and
// checks the dictionaries that result. Most file tests put text under a temporary path, read it
// into a dictionary, query that by key and remove the file. Symbols come from gensym, so comparing
// two symbols compares pointers, and equal text must give the same pointer. Dictionaries and text
// handles that a call hands back are freed by the test that asked for them.
kiv_symbol *S(const char *t)
{
    return gensym(t);
}

std::string temp_path(const char *name)
{
    // The process id keeps test programs that run at once apart. Within one process the same name
    // gives the same path, so callers remove the file when done.
    return "/tmp/kiv_yaml_" + std::to_string(getpid()) + "_" + name;
}

void write_file(const std::string &path, const std::string &text)
{
    // The stream closes as it goes out of scope, so the text is on disk before a caller opens the
    // path again.
    std::ofstream f(path, std::ios::binary);
    f << text;
}

std::string read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    // A missing or empty file inserts nothing, and the result is then an empty string rather than
    // an error.
    ss << f.rdbuf();
    return ss.str();
}

class Yaml : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
};

TEST_F(Yaml, ReadsSmallDocument)
{
    // One value of each sort: plain text, integer, float, quoted digits, a mixed list and a nested
    // mapping whose list holds another mapping.
    const std::string doc = "name: synth\n"
                            "voices: 8\n"
                            "gain: -3.5\n"
                            "label: \"42\"\n"
                            "notes: [60, 64, 67.5, c]\n"
                            "env:\n"
                            "  attack: 10\n"
                            "  curve: [1, {k: v}]\n";
    std::string path = temp_path("small.yaml");
    write_file(path, doc);
    kiv_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_yaml_read(path.c_str(), 0, &d), 0);
    ASSERT_NE(d, nullptr);
    kiv_symbol *s = nullptr;
    kiv_atom_long l = 0;
    double f = 0;
    EXPECT_EQ(dictionary_getsym(d, S("name"), &s), 0);
    EXPECT_EQ(s, S("synth"));
    EXPECT_EQ(dictionary_getlong(d, S("voices"), &l), 0);
    EXPECT_EQ(l, 8);
    EXPECT_EQ(dictionary_getfloat(d, S("gain"), &f), 0);
    EXPECT_DOUBLE_EQ(f, -3.5);
    EXPECT_EQ(dictionary_getsym(d, S("label"), &s), 0); // quoted: stays text
    EXPECT_EQ(s, S("42"));
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("notes"), &ac, &av), 0);
    ASSERT_EQ(ac, 4);
    // Each list element gets its own type: 60 reads as a long, 67.5 as a float and c as a symbol.
    EXPECT_EQ(av[0].type, KIV_A_LONG);
    EXPECT_EQ(av[2].type, KIV_A_FLOAT);
    EXPECT_EQ(av[3].type, KIV_A_SYM);
    // The nested dictionary is only borrowed from d; freeing it here as well as d would release it
    // twice.
    void *env = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("env"), &env), 0);
    EXPECT_EQ(dictionary_getlong(static_cast<kiv_dictionary *>(env), S("attack"), &l), 0);
    EXPECT_EQ(l, 10);

    // Written and read back: the same keys, types and values.
    std::string out = temp_path("small-out.yaml");
    ASSERT_EQ(dictionary_yaml_write(d, out.c_str(), 0), 0);
    EXPECT_NE(read_file(out).find("name: synth"), std::string::npos);
    kiv_dictionary *back = nullptr;
    ASSERT_EQ(dictionary_yaml_read(out.c_str(), 0, &back), 0);
    // Comparing the JSON text also covers what the getters above skip, such as "curve", and makes
    // key order count.
    kiv_handle j1 = nullptr, j2 = nullptr;
    ASSERT_EQ(dictionary_tojson(d, &j1), 0);
    ASSERT_EQ(dictionary_tojson(back, &j2), 0);
    EXPECT_STREQ(j1->data, j2->data);
    sysmem_freehandle(j1);
    sysmem_freehandle(j2);
    object_free(back);
    object_free(d);
    std::remove(path.c_str());
    std::remove(out.c_str());
}

TEST_F(Yaml, WritesNumberLikeSymbolsQuoted)
{
    // Written bare, 1e5 and 007 could come back as numbers and the empty symbol as no text at all,
    // so the text must keep them marked as strings. The float 2.0 has the opposite risk: written
    // as 2 it would return as a long, which is why its type is checked below.
    kiv_dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("a"), S("1e5"));
    dictionary_appendsym(d, S("b"), S("007"));
    dictionary_appendsym(d, S("c"), S(""));
    dictionary_appendfloat(d, S("f"), 2.0);
    kiv_handle h = nullptr;
    ASSERT_EQ(yaml_dictionary_totext(d, &h), 0);
    kiv_dictionary *back = nullptr;
    ASSERT_EQ(yaml_text_todictionary(h->data, h->size, &back), 0);
    kiv_symbol *s = nullptr;
    EXPECT_EQ(dictionary_getsym(back, S("a"), &s), 0);
    EXPECT_EQ(s, S("1e5"));
    EXPECT_EQ(dictionary_getsym(back, S("b"), &s), 0);
    EXPECT_EQ(s, S("007"));
    EXPECT_EQ(dictionary_getsym(back, S("c"), &s), 0);
    EXPECT_EQ(s, S(""));
    kiv_atom a{};
    ASSERT_EQ(dictionary_getatom(back, S("f"), &a), 0);
    EXPECT_EQ(a.type, KIV_A_FLOAT);
    sysmem_freehandle(h);
    object_free(back);
    object_free(d);
}

TEST_F(Yaml, AliasBombAndDeepNestingAreRefused)
{
    // Nine levels of ten aliases each: 10^9 values once expanded.
    std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x, x]\n";
    // Each level lists the one before it ten times. For i = 1 the line is "a1: &a1 [*a0, *a0,
    // ...]", which stands for 100 values. The text grows by one short line per level while the
    // expanded size grows tenfold.
    for (int i = 1; i <= 9; i++) {
        std::string p = "*a" + std::to_string(i - 1);
        bomb += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + p;
        for (int k = 1; k < 10; k++)
            bomb += ", " + p;
        bomb += "]\n";
    }
    std::string deep(2000, '[');
    deep = "k: " + deep + std::string(2000, ']') + "\n";
    // Shallow text, deep once an alias expands: 600 levels used twice.
    std::string half = "k: &h " + std::string(600, '[') + std::string(600, ']') + "\n";
    // Neither line nests more than 600 lists as written, but m reaches 1200 once *h is replaced by
    // its own 600.
    half += "m: " + std::string(600, '[') + "*h" + std::string(600, ']') + "\n";
    struct Case {
        const char *what;
        std::string text;
        kiv_err code;
    } cases[] = {
        {"alias bomb", bomb, kiv::yaml::kErrAliasSize},
        {"deep nesting", deep, kiv::yaml::kErrDepth},
        {"deep through an alias", half, kiv::yaml::kErrDepth},
        {"unknown alias", "a: *nothing\n", kiv::yaml::kErrSyntax},
        {"alias to its own ancestor", "a: &r [1, *r]\n", kiv::yaml::kErrSyntax},
        {"syntax error", "a: [1, 2\n", kiv::yaml::kErrSyntax},
        {"not a mapping", "- 1\n- 2\n", kiv::yaml::kErrShape},
    };
    for (const Case &c : cases) {
        std::string path = temp_path("bad.yaml");
        write_file(path, c.text);
        // Starts null for each case, so the check after the read shows that a refused document
        // leaves no dictionary behind.
        kiv_dictionary *d = nullptr;
        EXPECT_EQ(dictionary_yaml_read(path.c_str(), 0, &d), c.code) << c.what;
        EXPECT_EQ(d, nullptr) << c.what;
        std::remove(path.c_str());
    }
    // A small alias is fine and expands.
    kiv_dictionary *d = nullptr;
    const char *ok = "base: &b {x: 1}\ncopy: *b\n";
    ASSERT_EQ(yaml_text_todictionary(ok, kiv_atom_long(std::strlen(ok)), &d), 0);
    void *copy = nullptr;
    // The alias yields a dictionary under "copy", not a symbol holding the text "*b".
    EXPECT_EQ(dictionary_getdictionary(d, S("copy"), &copy), 0);
    object_free(d);
}

TEST_F(Yaml, WriteRefusesTooDeepAndMissingFileFails)
{
    kiv_dictionary *top = dictionary_new();
    kiv_dictionary *cur = top;
    // Each new dictionary goes inside the last one, giving a chain 1100 levels below top. Freeing
    // top alone releases the chain.
    for (int i = 0; i < 1100; i++) {
        kiv_dictionary *n = dictionary_new();
        dictionary_appenddictionary(cur, S("d"), n);
        cur = n;
    }
    std::string out = temp_path("deep.yaml");
    // Any nonzero result passes; the exact error is left open.
    EXPECT_NE(dictionary_yaml_write(top, out.c_str(), 0), 0);
    object_free(top);
    kiv_dictionary *d = nullptr;
    EXPECT_NE(dictionary_yaml_read("/nonexistent/dir/none.yaml", 0, &d), 0);
    EXPECT_EQ(d, nullptr);
    // Clears up whatever the refused write may have left; if there is no file, the call just
    // fails.
    std::remove(out.c_str());
}

} // namespace
