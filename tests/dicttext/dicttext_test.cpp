// Dictionary text: conversion to JSON and to dictionaries, dictionaries back
// to atoms, the "parse" form, and key paths.
#include "containers/compressed_text.h"
#include "containers/dictobj_private.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives one symbol per text, so checks such as key against S("c") compare pointers.
kiv_symbol *S(const char *t)
{
    return gensym(t);
}

using kivtest::console_has;

// Conversion to JSON text has to succeed even for input without keys; refusing such text is left
// to the reader that takes the JSON afterwards. The reported length leaves out the closing NUL, as
// the check against s.size() shows.
std::string json_of(const char *text)
{
    kiv_int32 len = -1;
    char *out = nullptr;
    EXPECT_EQ(dictobj_jsonfromstring(&len, &out, text), 0);
    std::string s = out ? out : "";
    EXPECT_EQ(len, kiv_int32(s.size()));
    sysmem_freeptr(out);
    return s;
}

// The dictionary's JSON text, or "<none>".
std::string tojson(kiv_dictionary *d)
{
    kiv_handle h = nullptr;
    if (!d || dictionary_tojson(d, &h) != 0 || !h)
        return "<none>";
    std::string s = h->data;
    sysmem_freehandle(h);
    return s;
}

// The value of a key as text: "<type>:<value>" per atom.
std::string value_of(kiv_dictionary *d, const char *key)
{
    // The atoms are only read here and not freed, so the returned text is the part that may
    // outlive the dictionary.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms(d, S(key), &ac, &av) != 0)
        return "<absent>";
    std::string s;
    for (kiv_atom_long i = 0; i < ac; i++) {
        if (i)
            s += ' ';
        switch (av[i].type) {
        case KIV_A_LONG: s += "l:" + std::to_string(static_cast<long long>(av[i].w.l)); break;
        case KIV_A_FLOAT: {
            char b[64];
            // %g drops trailing zeros, so 1500.0 prints as "f:1500" and the token 1. as "f:1". The
            // prefix keeps them apart from whole numbers, which print as "l:".
            std::snprintf(b, sizeof b, "f:%g", av[i].w.f);
            s += b;
            break;
        }
        case KIV_A_SYM: s += std::string("s:") + av[i].w.s->name; break;
        case KIV_A_OBJ:
            // A string object prints with the same "s:" as a symbol, so the expected values don't
            // depend on which of the two the reader stored.
            if (atomisstring(&av[i]))
                s += std::string("s:") + string_getptr(reinterpret_cast<kiv_string *>(av[i].w.o));
            else
                s += atomisdictionary(&av[i]) ? "dict" : "obj";
            break;
        case KIV_A_COMMA: s += ","; break;
        case KIV_A_SEMI: s += ";"; break;
        default: s += "?"; break;
        }
    }
    return s;
}

// The 0 selects dictionary text with its bare "key : value" form, not JSON. Any error comes back
// as null, and a good result is the caller's to free.
kiv_dictionary *from_text(const char *text)
{
    kiv_dictionary *d = nullptr;
    kiv_err e = dictobj_dictionaryfromstring(&d, text, 0, nullptr);
    return e == 0 ? d : nullptr;
}

// Covers both directions: text through JSON to a dictionary, and dictionaries to atoms and back.
// Results are compared as value_of or tojson text, since two dictionaries with equal content are
// still different objects.
class DictText : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        console_lines_clear();
    }
};

TEST_F(DictText, JsonLayout)
{
    EXPECT_EQ(json_of("a : 1 b : hello"), "{\n\t\"a\" : 1,\n\t\"b\" : \"hello\"\n}\n");
    EXPECT_EQ(json_of("l : 1 2 x"), "{\n\t\"l\" : [ \t1, \t2, \t\"x\" ]\n}\n");
    // A key without a value gets "*", which keeps the JSON readable and comes back as an ordinary
    // symbol.
    EXPECT_EQ(json_of("a :"), "{\n\t\"a\" : \"*\"\n}\n");
    EXPECT_EQ(json_of("d : { x : 1 }"), "{\n\t\"d\" : {\n\t\"x\" : \t1 \n}\n\n}\n");
    // The opening brace is written only once a key is found, so text without one leaves a lone
    // closing brace. This is what makes the reader refuse "just words" in a later test.
    EXPECT_EQ(json_of("no keys here"), "\n}\n");
    EXPECT_EQ(json_of(""), "\n}\n");
}

// Each row names the text, the key to look up and the expected atoms. A token becomes a number
// only if JSON would read it as one: 007 and .5 stay symbols. An exponent alone isn't enough
// either: 1e5 stays text, while 1.5e3 becomes 1500. After the quoted "{", m and its colon belong
// to the value, so k holds four atoms. A backslash doesn't protect a quote: "x\" ends there and y
// is a second atom.
TEST_F(DictText, ValuesAndTheirTypes)
{
    struct Case {
        const char *text;
        const char *key;
        const char *value;
    } cases[] = {
        {"a : 1 b : 2.5 c : hello", "a", "l:1"},
        {"a : 1 b : 2.5 c : hello", "b", "f:2.5"},
        {"a : 1 b : 2.5 c : hello", "c", "s:hello"},
        {"a :", "a", "s:*"},
        {"list : 1 2 three", "list", "l:1 l:2 s:three"},
        {"v : 1e5 2", "v", "s:1e5 l:2"},
        {"v : 1e5", "v", "s:1e5"},
        {"n : -5", "n", "l:-5"},
        {"n : -", "n", "s:-"},
        {"n : 1.2.3", "n", "s:1.2.3"},
        {"n : 1.", "n", "f:1"},
        {"q : \"hello  world\"", "q", "s:hello  world"},
        {"k : \"{\" m : 2", "k", "s:{ s:m s:: l:2"},
        // Tokens the number tests let through but the reader would refuse.
        {"n : .", "n", "s:."},
        {"n : 007", "n", "s:007"},
        {"n : .5", "n", "s:.5"},
        {"n : -.5", "n", "s:-.5"},
        {"n : 00", "n", "s:00"},
        {"arr : 1.5abc 2", "arr", "s:1.5abc l:2"},
        {"arr : 007 .5 -3 2.25 1.5e3 0e3", "arr", "s:007 s:.5 l:-3 f:2.25 f:1500 s:0e3"},
        // Backslashes and control bytes are escaped, quotes cannot break out.
        {"p : back\\slash end\\", "p", "s:back\\slash s:end\\"},
        {"p : \"x\\\" y\"", "p", "s:x\\ s:y"},
        {"t : \"tab\there\"", "t", "s:tab\there"},
        {"c : \"a\x01z\"", "c", "s:a\x01z"},
        {"k\\ : 1", "k\\", "l:1"},
    };
    for (const Case &c : cases) {
        kiv_dictionary *d = from_text(c.text);
        ASSERT_NE(d, nullptr) << c.text << "\n" << json_of(c.text);
        // The generated JSON is printed with a mismatch, which shows whether the conversion or the
        // reader went wrong.
        EXPECT_EQ(value_of(d, c.key), c.value) << c.text << "\n" << json_of(c.text);
        object_free(d);
    }
}

TEST_F(DictText, NestedAndRefused)
{
    kiv_dictionary *d = from_text("d : { x : 1 y : { z : 2 } } after : 3");
    ASSERT_NE(d, nullptr) << json_of("d : { x : 1 y : { z : 2 } } after : 3");
    // Both are pointers into d, so only d is freed, and only after the last look at them.
    void *sub = nullptr, *subsub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("d"), &sub), 0);
    EXPECT_EQ(value_of(static_cast<kiv_dictionary *>(sub), "x"), "l:1");
    ASSERT_EQ(dictionary_getdictionary(static_cast<kiv_dictionary *>(sub), S("y"), &subsub), 0);
    EXPECT_EQ(value_of(static_cast<kiv_dictionary *>(subsub), "z"), "l:2");
    EXPECT_EQ(value_of(d, "after"), "l:3");
    object_free(d);

    // No key at all, or an empty pair of braces as a value: the reader refuses.
    for (const char *text : {"just words", "a : { }"}) {
        console_lines_clear();
        kiv_dictionary *r = nullptr;
        EXPECT_NE(dictobj_dictionaryfromstring(&r, text, 0, nullptr), 0) << text;
        EXPECT_EQ(r, nullptr);
        kiv_atom err{};
        // When an error atom is passed in, it receives the message as a symbol; with null, as in
        // the call above, only the return code tells. Both texts must fail either way and leave r
        // null.
        EXPECT_NE(dictobj_dictionaryfromstring(&r, text, 0, &err), 0);
        ASSERT_EQ(err.type, KIV_A_SYM);
        EXPECT_NE(std::string(err.w.s->name), "");
    }
    EXPECT_EQ(dictobj_dictionaryfromstring(nullptr, "a : 1", 0, nullptr), -2);
    // A dictionary already in the out pointer is freed first.
    kiv_dictionary *r = dictionary_new();
    EXPECT_EQ(dictobj_dictionaryfromstring(&r, "{ \"k\" : 1 }", 1, nullptr), 0);
    EXPECT_EQ(value_of(r, "k"), "l:1");
    object_free(r);
}

TEST_F(DictText, DictionaryToAtomsRoundTrips)
{
    const char *text = "name : synth voices : 8 gain : -3.5 notes : 60 64 67 "
                       "env : { attack : 10 curve : { k : v } } label : \"two words\"";
    kiv_dictionary *d = from_text(text);
    ASSERT_NE(d, nullptr) << json_of(text);
    // A count of 0 and a null pointer ask the function to allocate the block, which the caller
    // then frees with sysmem_freeptr.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(dictobj_dictionarytoatoms(d, &ac, &av), 0);
    kiv_atom_long size = 0;
    char *t = nullptr;
    ASSERT_EQ(atom_gettext(ac, av, &size, &t, 0), 0);
    EXPECT_STREQ(t, "name : synth voices : 8 gain : -3.5 notes : 60 64 67 env : { attack : 10 curve : { k : v } } "
                    "label : \"two words\"");
    sysmem_freeptr(t);
    // Back to a dictionary: the same JSON.
    kiv_dictionary *back = nullptr;
    ASSERT_EQ(dictobj_dictionaryfromatoms(&back, ac, av), 0);
    // Compared as JSON text, so order, types and nesting all have to survive the way through the
    // atoms.
    EXPECT_EQ(tojson(back), tojson(d));
    object_free(back);

    // The caller's block is reused (and grown when needed).
    kiv_atom_long n = 2;
    auto *block = static_cast<kiv_atom *>(sysmem_newptr(2 * kiv_atom_long(sizeof(kiv_atom))));
    // The block is passed by address because growing it can move it; a copy of the old pointer
    // must not be used after this call.
    ASSERT_EQ(dictobj_dictionarytoatoms(d, &n, &block), 0);
    EXPECT_EQ(n, ac);
    for (kiv_atom_long i = 0; i < n; i++)
        EXPECT_TRUE(atom_equals(&block[i], &av[i])) << i;
    sysmem_freeptr(block);
    sysmem_freeptr(av);
    object_free(d);

    // Empty values are skipped; an empty sub-dictionary writes nothing after ":".
    kiv_dictionary *e = dictionary_new();
    // The inner dictionary belongs to e from here on and isn't freed separately.
    dictionary_appenddictionary(e, S("sub"), dictionary_new());
    dictionary_appendatoms(e, S("none"), 0, nullptr);
    dictionary_appendlong(e, S("x"), 1);
    ac = 0;
    av = nullptr;
    ASSERT_EQ(dictobj_dictionarytoatoms(e, &ac, &av), 0);
    t = nullptr;
    size = 0;
    atom_gettext(ac, av, &size, &t, 0);
    EXPECT_STREQ(t, "sub : x : 1");
    sysmem_freeptr(t);
    sysmem_freeptr(av);
    object_free(e);

    kiv_dictionary *empty = dictionary_new();
    ac = 0;
    av = nullptr;
    // An empty dictionary gives -1 and leaves both outputs as they were, so there is no block to
    // free.
    EXPECT_EQ(dictobj_dictionarytoatoms(empty, &ac, &av), -1);
    EXPECT_EQ(av, nullptr);
    EXPECT_EQ(ac, 0);
    object_free(empty);
}

// Atoms read as the tokens their text stands for: no escape of the text form
// is kept, empty texts count, and a sub-dictionary keeps its quoted tokens.
TEST_F(DictText, AtomsReadBackAsWritten)
{
    // Raw strings, so the backslashes in them are JSON escapes. The values hold characters with a
    // meaning in atom text or dictionary text, such as commas, semicolons, colons, quotes and
    // spaces, which must come back as plain content.
    const char *docs[] = {
        R"({ "price" : "x$1", "q" : "say \"hi\"", "path" : "a\\b", "list" : [ "a,b", "c;d", 2 ] })",
        R"({ "" : "", "blank" : "", "two words" : "and more words" })",
        R"({ "d" : { "inner" : "x$y", "e" : "", "deep" : { "k" : "a b:c" } }, "after" : 1 })",
        R"({ "n" : 1.5, "m" : -3, "s" : "minus-", "t" : "dash-in-text" })",
    };
    for (const char *doc : docs) {
        kiv_dictionary *d = nullptr;
        ASSERT_EQ(dictobj_dictionaryfromstring(&d, doc, 1, nullptr), 0) << doc;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        ASSERT_EQ(dictobj_dictionarytoatoms(d, &ac, &av), 0) << doc;
        kiv_dictionary *back = nullptr;
        ASSERT_EQ(dictobj_dictionaryfromatoms(&back, ac, av), 0) << doc;
        EXPECT_EQ(tojson(back), tojson(d)) << doc;
        sysmem_freeptr(av);
        object_free(back);
        object_free(d);
    }

    // Separators are tokens of their own, not part of the word before them,
    // and read back as separators.
    kiv_atom a[5];
    atom_setsym(&a[0], S("k"));
    atom_setsym(&a[1], S(":"));
    atom_setlong(&a[2], 1);
    // The comma is an atom type of its own with no text. It must stay a separate item between 1
    // and 2, so k ends up with three atoms.
    a[3].type = KIV_A_COMMA;
    a[3].w.l = 0;
    atom_setlong(&a[4], 2);
    kiv_dictionary *d = nullptr;
    ASSERT_EQ(dictobj_dictionaryfromatoms(&d, 5, a), 0);
    EXPECT_EQ(value_of(d, "k"), "l:1 , l:2");
    object_free(d);

    // Symbols still split at structure, as typed: "a:" is a key, "{x" opens.
    const char *words[] = {"a:", "1", "sub:", "{x:", "2}"};
    kiv_atom w[5];
    for (int i = 0; i < 5; i++)
        atom_setsym(&w[i], S(words[i]));
    // d was freed just above. Without the reset the next call would take the old pointer for a
    // dictionary to free first.
    d = nullptr;
    ASSERT_EQ(dictobj_dictionaryfromatoms(&d, 5, w), 0);
    EXPECT_EQ(value_of(d, "a"), "l:1");
    void *sub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("sub"), &sub), 0);
    EXPECT_EQ(value_of(static_cast<kiv_dictionary *>(sub), "x"), "l:2");
    object_free(d);

    // In dictionary text, a quoted token inside braces stays one token.
    kiv_dictionary *q = from_text("d : { \"a:b\" : 1 e : \"\" }");
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(dictionary_getdictionary(q, S("d"), &sub), 0);
    EXPECT_EQ(value_of(static_cast<kiv_dictionary *>(sub), "a:b"), "l:1");
    // "s:" is a value that is there and empty; a lost key would give "<absent>".
    EXPECT_EQ(value_of(static_cast<kiv_dictionary *>(sub), "e"), "s:");
    object_free(q);
}

TEST_F(DictText, ParseForm)
{
    // Takes the atoms by value, as the function wants a non-const pointer. The symbol "parse"
    // selects the form under test, which looks at the content itself to tell JSON, dictionary text
    // and compressed text apart.
    auto parse = [](std::vector<kiv_atom> atoms, kiv_dictionary **out) {
        return dictobj_dictionaryfromatoms_extended(out, S("parse"), kiv_atom_long(atoms.size()), atoms.data());
    };
    kiv_atom a[4];
    kiv_dictionary *d = nullptr;
    // JSON text as one symbol.
    atom_setsym(&a[0], S("{ \"k\" : [ 1, 2 ] }"));
    EXPECT_EQ(parse({a[0]}, &d), 0);
    EXPECT_EQ(value_of(d, "k"), "l:1 l:2");
    object_free(d);
    // Reset after each free for the same reason as in the test above: a pointer left in d would be
    // freed again by the next parse.
    d = nullptr;
    // Bad JSON: 0, nothing made.
    atom_setsym(&a[0], S("{ \"k\" : "));
    // Broken JSON still returns 0, so callers of this form have to test the dictionary pointer and
    // can't go by the return code alone.
    EXPECT_EQ(parse({a[0]}, &d), 0);
    EXPECT_EQ(d, nullptr);
    // Dictionary text as one symbol, and as several atoms.
    atom_setsym(&a[0], S("k : 1 2 j : x"));
    EXPECT_EQ(parse({a[0]}, &d), 0);
    EXPECT_EQ(value_of(d, "k"), "l:1 l:2");
    object_free(d);
    d = nullptr;
    kiv_string *str = string_new("k");
    atom_setobj(&a[0], str);
    atom_setsym(&a[1], S(":"));
    atom_setlong(&a[2], 7);
    EXPECT_EQ(parse({a[0], a[1], a[2]}, &d), 0);
    EXPECT_EQ(value_of(d, "k"), "l:7");
    object_free(d);
    d = nullptr;
    freeobject(str);
    // Compressed headless text of a JSON document.
    const char *json = "{ \"packed\" : 42 }";
    kiv_handle h = sysmem_newhandle(0);
    ASSERT_EQ(compression_compressjson_headless(json, kiv_atom_long(std::strlen(json)), h), 0);
    // The symbol is made from the compressed text while the handle is still alive; the parse below
    // works from the symbol.
    atom_setsym(&a[0], S(h->data));
    sysmem_freehandle(h);
    EXPECT_EQ(parse({a[0]}, &d), 0);
    EXPECT_EQ(value_of(d, "packed"), "l:42");
    object_free(d);
    d = nullptr;
    // Dictionary text starting with a digit is not taken for compressed text.
    console_lines_clear();
    // Compressed headless text also begins with digits, its byte count, but there a '.' follows
    // them. Here a space follows the 1, so the text must be read as the key 1, without a complaint
    // about compression on the console.
    atom_setsym(&a[0], S("1 : 2"));
    EXPECT_EQ(parse({a[0]}, &d), 0);
    EXPECT_EQ(value_of(d, "1"), "l:2");
    EXPECT_FALSE(console_has("compression"));
    object_free(d);
    d = nullptr;
    // Nothing to read.
    EXPECT_EQ(dictobj_dictionaryfromatoms_extended(&d, S("parse"), 0, nullptr), -1);
    // A lone number is neither text nor a key with a value. It gives -1, like having no atoms, and
    // not the 0 that broken JSON returns.
    atom_setlong(&a[0], 5);
    EXPECT_EQ(parse({a[0]}, &d), -1);
    EXPECT_EQ(d, nullptr);
}

TEST_F(DictText, KeyPaths)
{
    kiv_dictionary *d = dictionary_new();
    kiv_dictionary *target = nullptr;
    kiv_symbol *key = nullptr;
    kiv_atom k;
    // "::" separates the parts. All but the last name dictionaries to walk through; the last is
    // the key, which is handed back together with the dictionary it belongs in.
    atom_setsym(&k, S("a::b::c"));
    // Without create: the missing part is reported.
    EXPECT_EQ(dictobj_key_parse(nullptr, d, &k, 0, &target, &key, nullptr), -1);
    EXPECT_TRUE(console_has("no dictionary named a, cannot access values"));
    console_lines_clear();
    // The final 1 keeps the console quiet while the result stays -1, for callers that only want to
    // know whether the path exists.
    EXPECT_EQ(dictobj_key_parse_ex(nullptr, d, &k, 0, &target, &key, nullptr, 1), -1);
    EXPECT_FALSE(console_has("cannot access values"));
    // With create: a and a::b are made.
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 1, &target, &key, nullptr), 0);
    EXPECT_EQ(key, S("c"));
    void *a = nullptr, *b = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("a"), &a), 0);
    ASSERT_EQ(dictionary_getdictionary(static_cast<kiv_dictionary *>(a), S("b"), &b), 0);
    EXPECT_EQ(target, b);
    // The walk is found again without create.
    kiv_dictionary *again = nullptr;
    // The same pointer must come back, which shows that the first walk stored the new dictionaries
    // in d and didn't just return loose ones.
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 0, &again, &key, nullptr), 0);
    EXPECT_EQ(again, b);

    // Index selection.
    kiv_int32 index = -1;
    atom_setsym(&k, S("list[3]"));
    // Succeeds although d has no key "list", because the last part is split but not looked up. The
    // brackets are only taken off when the caller passes an index pointer; with null, as in the
    // next call, they stay part of the key.
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 0, &target, &key, &index), 0);
    EXPECT_EQ(key, S("list"));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(target, d);
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 0, &target, &key, nullptr), 0);
    EXPECT_EQ(key, S("list[3]"));
    // Set back so that the 3 from the earlier call can't be mistaken for a result; a key without
    // brackets must give -1.
    index = -1;
    atom_setsym(&k, S("plain"));
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 0, &target, &key, &index), 0);
    EXPECT_EQ(index, -1);

    // An item of an array value as a path part.
    kiv_dictionary *item = dictionary_new();
    dictionary_appendlong(item, S("v"), 9);
    kiv_atom arr[2];
    atom_setlong(&arr[0], 1);
    atom_setobj(&arr[1], item);
    dictionary_appendatoms(d, S("arr"), 2, arr);
    // Inside a path the index is followed even when no index pointer is passed. It counts from 0,
    // so [1] picks the second atom, the dictionary item, and skips the number before it.
    atom_setsym(&k, S("arr[1]::v"));
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 0, &target, &key, nullptr), 0);
    EXPECT_EQ(key, S("v"));
    EXPECT_EQ(value_of(target, "v"), "l:9");

    // Whole-number and string-object keys; other atoms are refused.
    atom_setlong(&k, 42);
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 0, &target, &key, nullptr), 0);
    EXPECT_EQ(key, S("42"));
    kiv_string *s = string_new("a::b::z");
    atom_setobj(&k, s);
    ASSERT_EQ(dictobj_key_parse(nullptr, d, &k, 0, &target, &key, nullptr), 0);
    EXPECT_EQ(target, b);
    EXPECT_EQ(key, S("z"));
    freeobject(s);
    atom_setfloat(&k, 1.5);
    EXPECT_EQ(dictobj_key_parse(nullptr, d, &k, 0, &target, &key, nullptr), -1);
    object_free(d);
}

} // namespace
