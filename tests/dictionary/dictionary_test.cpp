// Dictionaries: appending and replacing, getters and their conversions, key
// paths, removal, cloning, box text, and a write-read-write fixpoint.
#include "containers/dictionary_private.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_json.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Interned symbols make pointer comparison enough: two calls with the same text give the same
// pointer, which is why the tests can hold keys[0] against S("x") with EXPECT_EQ.
kiv_symbol *S(const char *t)
{
    return gensym(t);
}

using kivtest::console_has;

// The JSON comes back in a handle that the caller has to free, so its text is copied into a
// std::string first. A refused write gives "<refused>", which is not JSON and so stands out when a
// comparison fails.
std::string to_json(kiv_dictionary *d)
{
    kiv_handle h = nullptr;
    if (dictionary_tojson(d, &h) != 0)
        return "<refused>";
    std::string s(h->data);
    sysmem_freehandle(h);
    return s;
}

// Each test gets an empty dictionary d, and TearDown frees it together with whatever it owns. A
// test therefore must not free an object it has stored with plain ownership. It must itself free
// those stored with KIV_DICT_NOFREE and those taken back out with dictionary_chuckentry.
class Dictionary : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        d = dictionary_new();
    }
    void TearDown() override { object_free(d); }
    kiv_dictionary *d = nullptr;
};

TEST_F(Dictionary, ClassesAreRegistered)
{
    for (const char *name : {"dictionary", "dictionary_entry", "jsonreader", "jsonwriter"})
        EXPECT_NE(class_getifloaded(S("nobox"), S(name)), nullptr) << name;
    void *x = object_new(S("nobox"), S("dictionary"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_classname(x), S("dictionary"));
    object_free(x);
}

// The key x is stored before y and then stored again with a long. The count stays 2 and x is still
// the first key, so a replacement reuses the old place instead of moving to the end. The test
// never frees sub, because the second store under x does that.
TEST_F(Dictionary, ReplacingKeepsPlaceAndFreesTheOldObject)
{
    kiv_dictionary *sub = dictionary_new();
    dictionary_appenddictionary(d, S("x"), sub);
    dictionary_appendlong(d, S("y"), 2);
    dictionary_appendlong(d, S("x"), 7);
    EXPECT_EQ(object_isnogood(sub), 1); // freed when replaced
    EXPECT_EQ(dictionary_getentrycount(d), 2);
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(keys[0], S("x"));
    // The key list belongs to the caller and goes back through dictionary_freekeys with the count
    // that came with it.
    dictionary_freekeys(d, n, keys);
    kiv_atom_long v = 0;
    dictionary_getlong(d, S("x"), &v);
    EXPECT_EQ(v, 7);
    // Three stores that have to be refused with -1: no atom, no dictionary, and an object that
    // exists but is of another class, for which the dictionary's own entry list serves.
    EXPECT_EQ(dictionary_appendatom(d, S("z"), nullptr), -1);
    EXPECT_EQ(dictionary_appenddictionary(d, S("z"), nullptr), -1);
    EXPECT_EQ(dictionary_appenddictionary(d, S("z"), d->list), -1);
}

TEST_F(Dictionary, StoringTheOwnedObjectAgainKeepsItAlive)
{
    kiv_dictionary *sub = dictionary_new();
    dictionary_appendlong(sub, S("k"), 1);
    ASSERT_EQ(dictionary_appenddictionary(d, S("s"), sub), 0);
    // The old value and the new one are the same pointer here. A replacement that released the old
    // value without comparing them would leave the entry holding a dead object, so sub is checked
    // to be alive, still reachable under its key, and still holding its one entry.
    ASSERT_EQ(dictionary_appenddictionary(d, S("s"), sub), 0);
    EXPECT_EQ(object_isnogood(sub), 0);
    void *out = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("s"), &out), 0);
    EXPECT_EQ(out, sub);
    EXPECT_EQ(dictionary_getentrycount(sub), 1);
}

// How a value was stored decides its form, not how many atoms it has: one atom through
// dictionary_appendatoms is still an atom array, while dictionary_appendlong stores a bare value.
// Readers need not care, since dictionary_getatoms answers both with a count of 1 and a pointer to
// the atom.
TEST_F(Dictionary, AtomsAreAlwaysAnArray)
{
    kiv_atom a;
    atom_setlong(&a, 5);
    dictionary_appendatoms(d, S("one"), 1, &a);
    EXPECT_EQ(dictionary_entryisatomarray(d, S("one")), 1);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("one"), &ac, &av), 0);
    EXPECT_EQ(ac, 1);
    void *arr = nullptr;
    dictionary_getatomarray(d, S("one"), &arr);
    kiv_atom_long n2 = 0;
    kiv_atom *own = nullptr;
    atomarray_getatoms(static_cast<kiv_atomarray *>(arr), &n2, &own);
    EXPECT_EQ(av, own); // the array's own storage
    dictionary_appendlong(d, S("bare"), 3);
    ASSERT_EQ(dictionary_getatoms(d, S("bare"), &ac, &av), 0);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av->w.l, 3);
    kiv_atom buf[4];
    // The count goes in as the room in buf, 4 atoms, and comes out as the number copied, 1.
    // Because bv is not null on entry, the copy lands in the caller's buffer and bv still points
    // there afterwards.
    kiv_atom_long bc = 4;
    kiv_atom *bv = buf;
    ASSERT_EQ(dictionary_copyatoms(d, S("one"), &bc, &bv), 0);
    EXPECT_EQ(bc, 1);
    EXPECT_EQ(bv, buf);
    EXPECT_EQ(buf[0].w.l, 5);
}

TEST_F(Dictionary, NumberConversions)
{
    // Expected results of reading each value as a long. Floats are cut toward zero, so 2.9 gives 2
    // and -2.9 gives -2. Values outside the 32-bit range, such as 3e9, and NaN give INT32_MIN,
    // while 2147483647.5 still fits once its fraction is cut. Symbols give their leading digits,
    // so "12abc" reads as 12.
    struct {
        const char *key;
        kiv_atom a;
        kiv_atom_long as_long;
    } cases[] = {
        {"f1", {}, 2}, {"f2", {}, -2}, {"f3", {}, INT32_MIN}, {"f4", {}, INT32_MIN},
        {"f5", {}, 2147483647}, {"s1", {}, 12}, {"s2", {}, 0},
    };
    atom_setfloat(&cases[0].a, 2.9);
    atom_setfloat(&cases[1].a, -2.9);
    atom_setfloat(&cases[2].a, 3e9);
    atom_setfloat(&cases[3].a, std::nan(""));
    atom_setfloat(&cases[4].a, 2147483647.5);
    atom_setsym(&cases[5].a, S("12abc"));
    atom_setsym(&cases[6].a, S("abc"));
    // Cleared before the loop so that the "bad number" line found afterwards can only come from
    // these conversions. The symbol "abc" still returns 0 as its error code and 0 as its value;
    // the console line is the sole sign that it held no number.
    console_lines_clear();
    for (auto &c : cases) {
        dictionary_appendatom(d, S(c.key), &c.a);
        // A start value that no row expects, so a getter that returned 0 without writing its
        // result would be caught.
        kiv_atom_long v = -99;
        EXPECT_EQ(dictionary_getlong(d, S(c.key), &v), 0) << c.key;
        EXPECT_EQ(v, c.as_long) << c.key;
    }
    EXPECT_TRUE(console_has("abc: bad number"));
    double f = 0;
    dictionary_appendsym(d, S("fs"), S("0.1"));
    dictionary_getfloat(d, S("fs"), &f);
    // Text is converted through single precision, so "0.1" comes back as the float nearest to 0.1
    // widened to double, about 0.10000000149. Comparing with the plain double 0.1 would fail.
    EXPECT_EQ(f, double(0.1f));
    dictionary_appendlong(d, S("l"), 4);
    dictionary_getfloat(d, S("l"), &f);
    EXPECT_EQ(f, 4.0);
    kiv_symbol *s = nullptr;
    // Two ways of failing that callers can tell apart. A key that is there but holds a number
    // makes dictionary_getsym return -1 and set the result to the empty symbol. An absent key
    // makes dictionary_getlong return -1 and leave the result alone, so a default put there
    // beforehand, here 5, survives.
    EXPECT_EQ(dictionary_getsym(d, S("l"), &s), -1);
    EXPECT_EQ(s, kiv_sym_empty());
    kiv_atom_long absent = 5;
    EXPECT_EQ(dictionary_getlong(d, S("absent"), &absent), -1);
    EXPECT_EQ(absent, 5);
}

// Asking for the symbol changes the entry itself: the string object is replaced by a symbol of the
// same text, so dictionary_entryisstring answers 1 before the read and 0 after it. Code that needs
// to know the stored kind has to ask before it calls dictionary_getsym.
TEST_F(Dictionary, StringsBecomeSymbolsOnFirstRead)
{
    dictionary_appendstring(d, S("s"), "hello");
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 1);
    kiv_symbol *s = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("s"), &s), 0);
    EXPECT_EQ(s, S("hello"));
    EXPECT_EQ(dictionary_entryisstring(d, S("s")), 0);
    kiv_atom a{};
    // Atoms of the separator types and how they read as text. A dollar atom carries its number in
    // w.l: 4 is written "$4", but 12 is written "$0". Each round stores under the same key, so the
    // loop also replaces the entry again and again.
    struct {
        int16_t type;
        kiv_atom_long n;
        const char *text;
    } const seps[] = {{KIV_A_SEMI, 0, ";"}, {KIV_A_COMMA, 0, ","}, {KIV_A_DOLLAR, 4, "$4"}, {KIV_A_DOLLAR, 12, "$0"}};
    for (auto sp : seps) {
        a.type = sp.type;
        a.w.l = sp.n;
        dictionary_appendatom(d, S("sep"), &a);
        const char *t = nullptr;
        dictionary_getstring(d, S("sep"), &t);
        EXPECT_STREQ(t, sp.text);
    }
    // This type carries a symbol rather than a number, and its text is a dollar sign followed by
    // the symbol's name.
    a.type = KIV_A_DOLLSYM;
    a.w.s = S("1x");
    dictionary_appendatom(d, S("sep"), &a);
    const char *t = nullptr;
    dictionary_getstring(d, S("sep"), &t);
    EXPECT_STREQ(t, "$1x");
}

// A read of atoms turns string objects (alone or in an array) into symbols
// only when asked, once; other objects stay as they are.
TEST_F(Dictionary, ReadingAtomsTurnsStringsOnlyWhenAsked)
{
    ASSERT_EQ(dictionary_parsejson(d, 0, R"({"one":"a","list":["b",1,{"x":1}],"dict":{"y":2}})"), 0);
    // Reads one key with or without conversion and spells out the kind of each atom, such as
    // "string 1 dictionary". The atoms belong to the dictionary, so nothing is freed here, and a
    // conversion done by one call stays visible to the next.
    auto kinds = [&](const char *key, long convert) {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (dictionary_getatoms_ext(d, S(key), convert, &ac, &av) != 0)
            return std::string("<refused>");
        std::string out;
        for (kiv_atom_long i = 0; i < ac; i++) {
            if (i)
                out += " ";
            if (av[i].type == KIV_A_SYM)
                out += std::string("sym:") + av[i].w.s->name;
            else if (av[i].type == KIV_A_OBJ)
                out += object_classname(av[i].w.o)->name;
            else
                out += std::to_string(atom_getlong(av + i));
        }
        return out;
    };
    // The order of the rows matters, because they all read the same dictionary. "one" is first a
    // string object, becomes a symbol in the row that converts, and is still a symbol in the next
    // row although that one does not ask for it. In "list" just the string element turns; the
    // number and the dictionary stay as they are.
    const struct {
        const char *key;
        long convert;
        const char *want;
    } steps[] = {
        {"one", 0, "string"},          {"list", 0, "string 1 dictionary"},
        {"dict", 1, "dictionary"},     {"one", 1, "sym:a"},
        {"one", 0, "sym:a"},           {"list", 1, "sym:b 1 dictionary"},
        {"list", 0, "sym:b 1 dictionary"}, {"absent", 1, "<refused>"},
    };
    for (const auto &st : steps)
        EXPECT_EQ(kinds(st.key, st.convert), st.want) << st.key << " " << st.convert;
}

// The value 0x1 is a marker that is compared but never dereferenced. A key that holds something
// else gives -1 and a null result, even for an empty atom array, while an absent key gives -1 and
// leaves the marker in place. A caller that reuses its variable has to look at the return value.
TEST_F(Dictionary, GetDictionaryClearsOutForOtherValues)
{
    dictionary_appendlong(d, S("n"), 1);
    dictionary_appendatoms(d, S("arr"), 0, nullptr);
    void *out = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(dictionary_getdictionary(d, S("n"), &out), -1);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(dictionary_getdictionary(d, S("arr"), &out), -1);
    EXPECT_EQ(out, nullptr);
    out = reinterpret_cast<void *>(0x1);
    EXPECT_EQ(dictionary_getdictionary(d, S("absent"), &out), -1);
    EXPECT_EQ(out, reinterpret_cast<void *>(0x1)); // untouched
}

// Steps of a path are separated by "::", and a step may pick one array element with an index
// counted from 0. In the document below, "a::b[1]::c" goes to the second element of b, which is a
// dictionary, and gives its three atoms 7, 8 and 9; adding "[1]" to the last step gives just the
// 8.
TEST_F(Dictionary, KeyPaths)
{
    kiv_atom r{};
    const char *json = "{\"a\":{\"b\":[0,{\"c\":[7,8,9]},2],\"c\":[1,2,3],\"d\":4}}";
    ASSERT_EQ(kiv_json_parse(json, kiv_atom_long(strlen(json)), &r, nullptr), 0);
    // The parser hands the new dictionary over in the atom r, and from here on the test owns it,
    // hence the object_free(top) at the end.
    auto *top = reinterpret_cast<kiv_dictionary *>(r.w.o);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    char err[256] = "";
    ASSERT_EQ(dictionary_get_ex(top, S("a::b[1]::c"), &ac, &av, err), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[2].w.l, 9);
    ASSERT_EQ(dictionary_get_ex(top, S("a::b[1]::c[1]"), &ac, &av, err), 0);
    EXPECT_EQ(ac, 1);
    EXPECT_EQ(av->w.l, 8);
    // An index outside the array on the last step is not an error: the call returns 0 with a count
    // of 0 and a null pointer. Callers have to check the count before they touch av. The same
    // index on an earlier step is refused, as the table further down shows.
    ASSERT_EQ(dictionary_get_ex(top, S("a::c[5]"), &ac, &av, err), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    ASSERT_EQ(dictionary_get_ex(top, S("a::c[-1]"), &ac, &av, err), 0);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    // An absent last key leaves argc and argv alone.
    kiv_atom keep;
    ac = 42;
    av = &keep;
    EXPECT_EQ(dictionary_get_ex(top, S("a::zzz"), &ac, &av, err), 0);
    EXPECT_EQ(ac, 42);
    EXPECT_EQ(av, &keep);
    // Failures before the last step return -1 and write a message. The array b has three elements,
    // so 3 and -1 are out of range, and b[0] is the number 0, which cannot be stepped into. The
    // text is searched for rather than compared whole, so a message may have more around it.
    struct {
        const char *path;
        const char *message;
    } const refused[] = {
        {"a::b[3]::c", "index 3 out of range for dictionary named b"},
        {"a::b[-1]::c", "index -1 out of range for dictionary named b"},
        {"a::b[x]::c", "out of range for dictionary named b"},
        {"a::b[0]::c", "index 0 for dictionary named b is not itself a dictionary"},
        {"a::d::c", "no dictionary named d, cannot get value"},
        {"q::c", "no dictionary named q, cannot get value"},
    };
    for (auto c : refused) {
        err[0] = 0;
        EXPECT_EQ(dictionary_get_ex(top, S(c.path), &ac, &av, err), -1) << c.path;
        EXPECT_NE(std::string(err).find(c.message), std::string::npos) << c.path << ": " << err;
    }
    // The error buffer may be null; the call then just returns -1.
    EXPECT_EQ(dictionary_get_ex(top, S("a::b[9]::c"), &ac, &av, nullptr), -1);
    object_free(top);
}

// The number given to dictionary_new_flags is the slot count of the table. 497 is taken as it is,
// while 4 gives 5 slots. Clearing does not keep an earlier size: the table of 497 slots comes back
// with 59.
TEST_F(Dictionary, ClearDeleteAndChuck)
{
    kiv_dictionary *big = dictionary_new_flags(497);
    EXPECT_EQ(hashtab_getslotcount(big->table), 497);
    dictionary_appendlong(big, S("a"), 1);
    dictionary_clear(big);
    EXPECT_EQ(hashtab_getslotcount(big->table), 59);
    EXPECT_EQ(dictionary_getentrycount(big), 0);
    object_free(big);
    kiv_dictionary *even = dictionary_new_flags(4);
    EXPECT_EQ(hashtab_getslotcount(even->table), 5);
    object_free(even);

    // Two ways of removing an entry that differ in who ends up with the object.
    // dictionary_chuckentry takes the entry out and leaves the object alive for the caller, who
    // has to free it, as the last line does for kept. dictionary_deleteentry frees the object as
    // well. Deleting a key that is already gone returns -1.
    kiv_dictionary *kept = dictionary_new();
    kiv_dictionary *gone = dictionary_new();
    dictionary_appenddictionary(d, S("kept"), kept);
    dictionary_appenddictionary(d, S("gone"), gone);
    EXPECT_EQ(dictionary_chuckentry(d, S("kept")), 0);
    EXPECT_EQ(object_isnogood(kept), 0);
    EXPECT_EQ(dictionary_deleteentry(d, S("gone")), 0);
    EXPECT_EQ(object_isnogood(gone), 1);
    EXPECT_EQ(dictionary_hasentry(d, S("kept")), 0);
    EXPECT_EQ(dictionary_deleteentry(d, S("gone")), -1);
    EXPECT_EQ(dictionary_getentrycount(d), 0);
    object_free(kept);
}

TEST_F(Dictionary, CloneAndCloneFlag)
{
    kiv_dictionary *sub = dictionary_new();
    dictionary_appendlong(sub, S("k"), 1);
    dictionary_appenddictionary(d, S("sub"), sub);
    kiv_atom two[2];
    atom_setlong(&two[0], 1);
    atom_setsym(&two[1], S("x"));
    dictionary_appendatoms(d, S("arr"), 2, two);
    kiv_dictionary *other = dictionary_new();
    // Stored without ownership: the dictionary will not free other, and neither will a clone,
    // which is given the same pointer. The test keeps it and frees it at the end.
    dictionary_appendobject_flags(d, S("ref"), other, KIV_DICT_NOFREE);
    dictionary_appendfloat(d, S("f"), 0.5);

    kiv_dictionary *c = dictionary_clone(d);
    ASSERT_NE(c, nullptr);
    // Equal JSON shows that the clone has the same keys, order and values. The pointer checks that
    // follow show what the text cannot: the sub-dictionary and the atom array are objects of their
    // own, so freeing c leaves those of d alone.
    EXPECT_EQ(to_json(c), to_json(d));
    void *csub = nullptr, *cref = nullptr, *carr = nullptr, *darr = nullptr;
    dictionary_getdictionary(c, S("sub"), &csub);
    EXPECT_NE(csub, sub);
    dictionary_getatomarray(c, S("arr"), &carr);
    dictionary_getatomarray(d, S("arr"), &darr);
    EXPECT_NE(carr, darr);
    dictionary_getobject(c, S("ref"), &cref);
    EXPECT_EQ(cref, other); // referenced, not cloned
    object_free(c);
    EXPECT_EQ(object_isnogood(other), 0);

    // 0x2000: a clone is stored, the caller keeps the original.
    kiv_atom a;
    atom_setobj(&a, sub);
    ASSERT_EQ(dictionary_appendatom_flags(d, S("copy"), &a, KIV_DICT_CLONE), 0);
    void *copy = nullptr;
    dictionary_getdictionary(d, S("copy"), &copy);
    EXPECT_NE(copy, nullptr);
    EXPECT_NE(copy, sub);
    // An object without "object_clone" is stored itself, by reference.
    void *w = object_new(S("nobox"), S("jsonwriter"));
    atom_setobj(&a, w);
    ASSERT_EQ(dictionary_appendatom_flags(d, S("w"), &a, KIV_DICT_CLONE), 0);
    void *got = nullptr;
    dictionary_getobject(d, S("w"), &got);
    EXPECT_EQ(got, w);
    // Deleting the entry must leave w alive. Had the store taken ownership when it fell back to
    // the object itself, the object_free(w) below would be a second free.
    dictionary_deleteentry(d, S("w"));
    EXPECT_EQ(object_isnogood(w), 0);
    object_free(w);

    // dictionary_copyunique adds just the keys that m lacks, so f keeps its 9 and sub arrives.
    // dictionary_merge_to_existing then lets the source win, so f becomes 0.5. Both take their
    // target in different places: it is the first argument of the former and the second of the
    // latter.
    kiv_dictionary *m = dictionary_new();
    dictionary_appendlong(m, S("f"), 9);
    dictionary_appendlong(m, S("only"), 1);
    dictionary_copyunique(m, d);
    kiv_atom_long v = 0;
    dictionary_getlong(m, S("f"), &v);
    EXPECT_EQ(v, 9);
    EXPECT_EQ(dictionary_hasentry(m, S("sub")), 1);
    dictionary_merge_to_existing(d, m);
    double f = 0;
    dictionary_getfloat(m, S("f"), &f);
    EXPECT_EQ(f, 0.5);
    // The key list ends with a null pointer, which is how dictionary_copyentries finds its end
    // without a count.
    kiv_symbol *keys[] = {S("only"), S("f"), nullptr};
    kiv_dictionary *few = dictionary_new();
    dictionary_copyentries(m, few, keys);
    EXPECT_EQ(dictionary_getentrycount(few), 2);
    // Source and target are the same dictionary here, and the call is refused with -1.
    EXPECT_EQ(dictionary_clone_to_existing(few, few), -1);
    object_free(few);
    object_free(m);
    // The entry is taken out before other is freed, so d holds no pointer to a dead object when
    // TearDown frees it.
    dictionary_chuckentry(d, S("ref"));
    object_free(other);
}

// A size of 0 means that the text runs to its NUL. A successful parse replaces the contents, so
// "old" is gone afterwards. The text "[1]" is valid JSON but no dictionary: the call returns 0 and
// the contents stay. Text that breaks off, or a null pointer, returns -1.
TEST_F(Dictionary, ParseJsonReplacesTheContents)
{
    dictionary_appendlong(d, S("old"), 1);
    const char *json = "{\"new\":[1,2]}";
    EXPECT_EQ(dictionary_parsejson(d, 0, json), 0);
    EXPECT_EQ(dictionary_hasentry(d, S("old")), 0);
    EXPECT_EQ(dictionary_entryisatomarray(d, S("new")), 1);
    EXPECT_EQ(dictionary_parsejson(d, 0, "[1]"), 0); // not a dictionary: unchanged
    EXPECT_EQ(dictionary_hasentry(d, S("new")), 1);
    EXPECT_EQ(dictionary_parsejson(d, 0, "{"), -1);
    EXPECT_EQ(dictionary_parsejson(d, 0, nullptr), -1);
    EXPECT_EQ(dictionary_transaction_lock(d), 0);
    EXPECT_EQ(dictionary_transaction_unlock(d), 0);
}

// A size reads at most that many bytes: a block from outside need not end
// with a NUL, and bytes past the size are never read.
TEST_F(Dictionary, ParseJsonReadsAtMostTheSizeGiven)
{
    // The text is 11 bytes long and ends with its closing brace. That is why the row with trailing
    // junk passes 11 as its size, and why the first 10 bytes form a text that has to be refused.
    const std::string text = "{ \"a\" : 1 }";
    struct Row {
        std::string bytes;
        kiv_atom_long size; // -1: the bytes' own size
        kiv_err expect;
    } rows[] = {
        {text, -1, 0},                     // no NUL after the bytes
        {text + "trailing junk", 11, 0},   // the size ends the text
        {text + std::string(1, '\0'), -1, 0}, // a NUL inside the size ends it too
        {text.substr(0, 10), -1, -1},      // cut before its brace
        {"{ \"a\" : [ 1, 2", -1, -1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.bytes);
        // the bytes in a heap block of exactly their size
        std::vector<char> exact(row.bytes.begin(), row.bytes.end());
        kiv_dictionary *x = dictionary_new();
        const kiv_atom_long n = row.size < 0 ? kiv_atom_long(exact.size()) : row.size;
        EXPECT_EQ(dictionary_parsejson(x, n, exact.data()), row.expect);
        kiv_atom_long v = 0;
        if (row.expect == 0) {
            // A failed lookup is folded into -1, so this one check covers both that the key exists
            // and that its value is 1.
            EXPECT_EQ(dictionary_getlong(x, S("a"), &v) == 0 ? v : -1, 1);
        }
        object_free(x);
    }
    // through the dictionary's own "deserializeblob"
    std::vector<char> block(text.begin(), text.end());
    kiv_dictionary *x = dictionary_new();
    // object_method passes its arguments and its result as pointers, so the byte count is cast on
    // the way in and the error code is cast back to an integer on the way out.
    EXPECT_EQ(reinterpret_cast<kiv_ptr_int>(object_method(x, S("deserializeblob"),
                                                          reinterpret_cast<void *>(kiv_atom_long(block.size())),
                                                          block.data())),
              0);
    EXPECT_EQ(dictionary_hasentry(x, S("a")), 1);
    object_free(x);
}

TEST_F(Dictionary, BoxTextEscapesQuotesAndBackslashes)
{
    char out[4200];
    // Plain text is put in quotes, with a backslash before each quote and each backslash inside
    // it, so the @x stays part of the text. Text that already starts with newobj is taken as
    // written and gets neither quotes nor escapes, so there @text keeps its meaning as an
    // attribute.
    kiv_dict_boxtext_build("print \"a\\\" @x 1", out, sizeof out);
    EXPECT_STREQ(out, "@kivclass newobj @text \"print \\\"a\\\\\\\" @x 1\"");
    kiv_dict_boxtext_build("newobj @text hi", out, sizeof out);
    EXPECT_STREQ(out, "@kivclass newobj @text hi");

    const std::string head = "@kivclass newobj @text \"";
    // The cut at 4094 never splits an escape pair...
    std::string t = std::string(4093, 'a') + "\"\"";
    kiv_atom_long n = kiv_dict_boxtext_build(t.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), head + std::string(4093, 'a') + "\"");
    EXPECT_EQ(n, kiv_atom_long(head.size() + 4094));
    // ...nor a UTF-8 sequence.
    t = std::string(4092, 'a') + "\xe2\x82\xac";
    kiv_dict_boxtext_build(t.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), head + std::string(4092, 'a') + "\"");
    t = std::string(4091, 'a') + "\xe2\x82\xac";
    kiv_dict_boxtext_build(t.c_str(), out, sizeof out);
    EXPECT_EQ(std::string(out), head + t + "\"");
    // Text passed on as written has a limit of its own: the result is 4095 bytes long, although
    // out would have room for 4200.
    t = "newobj " + std::string(5000, 'b');
    n = kiv_dict_boxtext_build(t.c_str(), out, sizeof out);
    EXPECT_EQ(n, 4095);
    console_lines_clear();
    EXPECT_EQ(newobject_fromdictionary(nullptr, d), nullptr);
    EXPECT_TRUE(console_has("method newobject called on invalid object"));
}

// A message buffer is stored as its atoms, the semicolon included, so "a 1 ;" gives three of them.
// The buffer still belongs to the test, which resets and frees it. An empty buffer has no atoms to
// store and is refused with -1.
TEST_F(Dictionary, BinbufAndPoundArgs)
{
    kiv_binbuf *b = binbuf_new();
    binbuf_text_ptr(b, "a 1 ;", 5);
    ASSERT_EQ(dictionary_appendbinbuf(d, S("msg"), b), 0);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("msg"), &ac, &av), 0);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(av[0].w.s, S("a"));
    EXPECT_EQ(av[2].type, KIV_A_SEMI);
    binbuf_reset(b);
    EXPECT_EQ(dictionary_appendbinbuf(d, S("none"), b), -1);
    freeobject(b);

    kiv_atom v[2];
    atom_setsym(&v[0], S("#1"));
    atom_setlong(&v[1], 5);
    dictionary_appendatoms(d, S("p"), 2, v);
    kiv_atom args[2];
    atom_setsym(&args[0], S("foo"));
    atom_setsym(&args[1], S("bar"));
    kiv_atom_long oc = -1;
    kiv_atom *ov = nullptr;
    // The symbol "#1" is replaced inside the entry by means of the arguments. A return of 1 says
    // that something changed, and the former atoms come back as a block that the caller has to
    // free with sysmem_freeptr. An absent key returns 0.
    ASSERT_EQ(dictionary_getatoms_poundargs(d, S("p"), 2, args, nullptr, nullptr, &oc, &ov), 1);
    ASSERT_EQ(oc, 2);
    EXPECT_EQ(ov[0].w.s, S("#1")); // the former atoms
    dictionary_getatoms(d, S("p"), &ac, &av);
    EXPECT_NE(av[0].w.s, S("#1"));
    sysmem_freeptr(ov);
    EXPECT_EQ(dictionary_getatoms_poundargs(d, S("absent"), 2, args, nullptr, nullptr, &oc, &ov), 0);
}

// A class has one prototype dictionary, and asking again gives the same pointer. Applying it fills
// in just what is missing: color arrives with 3, while size keeps the 9 that d already had. The
// prototype outlives the test, so it is emptied at the end rather than freed.
TEST_F(Dictionary, ClassPrototypes)
{
    kiv_class *c = class_getifloaded(S("nobox"), S("jsonreader"));
    ASSERT_NE(c, nullptr);
    kiv_dictionary *proto = dictionary_prototypefromclass(c);
    ASSERT_NE(proto, nullptr);
    EXPECT_EQ(dictionary_prototypefromclass(c), proto);
    dictionary_appendlong(proto, S("color"), 3);
    dictionary_appendlong(proto, S("size"), 4);
    dictionary_appendlong(d, S("size"), 9);
    dictionary_applyclassprototype(d, c);
    kiv_atom_long v = 0;
    dictionary_getlong(d, S("color"), &v);
    EXPECT_EQ(v, 3);
    dictionary_getlong(d, S("size"), &v);
    EXPECT_EQ(v, 9);
    dictionary_clear(proto);
}

TEST_F(Dictionary, DumpPostsOneLinePerEntry)
{
    dictionary_appendlong(d, S("n"), 3);
    kiv_dictionary *sub = dictionary_new();
    dictionary_appendsym(sub, S("s"), S("v"));
    dictionary_appenddictionary(d, S("sub"), sub);
    // Cleared so that the lines found below come from this dump. The nested dictionary has its own
    // entries posted too, along with a begin and an end line.
    console_lines_clear();
    dictionary_dump(d, 1, 0);
    EXPECT_TRUE(console_has("key: n, type 1, value 3"));
    EXPECT_TRUE(console_has("--begin--"));
    EXPECT_TRUE(console_has("key: s, type 3, value v"));
    EXPECT_TRUE(console_has("--end--"));
}

// A document of the shape the patcher saves.
kiv_dictionary *make_patcher(int boxes)
{
    // Each child is handed to its parent as soon as it is filled, so the caller gets one object
    // and frees the whole tree with one object_free. The nesting is patcher, then the boxes array,
    // then a wrapper dictionary for each element, then box.
    kiv_dictionary *top = dictionary_new();
    kiv_dictionary *p = dictionary_new();
    dictionary_appendlong(p, S("fileversion"), 1);
    kiv_dictionary *app = dictionary_new();
    dictionary_appendlong(app, S("major"), 8);
    dictionary_appendsym(app, S("architecture"), S("x64"));
    dictionary_appenddictionary(p, S("appversion"), app);
    // The values 0.25, 100.25, 200.25 and 300.25 are exact in binary, so writing and reading them
    // back loses nothing.
    kiv_atom rect[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(&rect[i], 100.0 * i + 0.25);
    dictionary_appendatoms(p, S("rect"), 4, rect);
    kiv_atom *items = static_cast<kiv_atom *>(sysmem_newptr(boxes * kiv_atom_long(sizeof(kiv_atom))));
    for (int i = 0; i < boxes; i++) {
        kiv_dictionary *wrap = dictionary_new();
        kiv_dictionary *box = dictionary_new();
        std::string id = "obj-" + std::to_string(i);
        dictionary_appendsym(box, S("id"), S(id.c_str()));
        dictionary_appendsym(box, S("maxclass"), S("newobj"));
        dictionary_appendlong(box, S("numinlets"), 2);
        kiv_atom out[2];
        atom_setsym(&out[0], S("bang"));
        atom_setsym(&out[1], S(""));
        dictionary_appendatoms(box, S("outlettype"), 2, out);
        dictionary_appendatoms(box, S("patching_rect"), 4, rect);
        // The quotes inside this string have to be escaped by the writer and restored by the
        // reader, which makes the round trip cover more than plain letters.
        dictionary_appendstring(box, S("text"), "metro 100 @active 1 \"quoted\" $1 ;");
        dictionary_appenddictionary(wrap, S("box"), box);
        atom_setobj(&items[i], wrap);
    }
    dictionary_appendatoms(p, S("boxes"), boxes, items);
    // The stored array has its own copy of the atoms, so the block they were built in can go. The
    // wrapper dictionaries they point to now belong to the array and must not be freed here.
    sysmem_freeptr(items);
    dictionary_appenddictionary(top, S("patcher"), p);
    return top;
}

// The first text is parsed and written again, and both texts have to match byte for byte, which
// covers key order, number format and escapes at once. The path lookup then checks the parsed tree
// itself: element 3 of boxes holds the box whose id is "obj-3".
TEST_F(Dictionary, WriteReadWriteIsAFixpoint)
{
    kiv_dictionary *doc = make_patcher(50);
    std::string first = to_json(doc);
    kiv_atom r{};
    char err[KIV_JSON_ERRORSTRING_SIZE];
    ASSERT_EQ(kiv_json_parse(first.c_str(), kiv_atom_long(first.size()), &r, err), 0) << err;
    auto *back = reinterpret_cast<kiv_dictionary *>(r.w.o);
    EXPECT_EQ(to_json(back), first);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(dictionary_get_ex(back, S("patcher::boxes[3]::box::id"), &ac, &av, err), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av->w.s, S("obj-3"));
    object_free(back);
    object_free(doc);
}

} // namespace

TEST(DictionarySprintf, AttributeArgumentsBecomeEntries)
{
    kivtest::ensure_kernel();
    kiv_dictionary *d = dictionary_sprintf("@width %d @name %s @empty", 42, "kiv");
    ASSERT_NE(d, nullptr);
    kiv_atom_long w = 0;
    kiv_symbol *name = nullptr;
    EXPECT_EQ(dictionary_getlong(d, gensym("width"), &w), 0);
    EXPECT_EQ(w, 42);
    EXPECT_EQ(dictionary_getsym(d, gensym("name"), &name), 0);
    EXPECT_EQ(name, gensym("kiv"));
    object_free(d);

    // A format that yields no text may give either a null pointer or a dictionary without entries.
    // Both are accepted, so callers have to check for null before they use the result.
    kiv_dictionary *none = dictionary_sprintf("%s", "");
    if (none) {
        EXPECT_EQ(dictionary_getentrycount(none), 0);
        object_free(none);
    }
}

TEST(PostDictionary, PostsTheDictionaryText)
{
    kivtest::ensure_kernel();
    kiv_dictionary *d = dictionary_new();
    ASSERT_NE(d, nullptr);
    dictionary_appendlong(d, gensym("postedkey"), 314);
    console_lines_clear();
    post_dictionary(nullptr, d);
    EXPECT_TRUE(console_has("postedkey"));
    EXPECT_TRUE(console_has("314"));
    object_free(d);
}

namespace {

// One value of each kind a getter may meet, in a dictionary of its own; the
// string objects it holds, to be asked after the getter whether they still live.
struct Held {
    kiv_dictionary *d = nullptr;
    // Each string object with the serial it had while alive. object_islive needs both to answer
    // for an object that may have been freed since.
    std::vector<std::pair<void *, uint64_t>> strings;
    void *lent = nullptr; // freed at the end by the test (not the dictionary's)
};

// Notes a string object and returns it, so the call can stand inside the store that uses it. The
// object has to be alive at this point because its serial is read from it, which is why the
// "freed" kind below does not go through here.
void *watched(Held &h, void *s)
{
    h.strings.push_back({s, object_serial(s)});
    return s;
}

Held hold(const char *kind)
{
    Held h;
    h.d = dictionary_new();
    kiv_symbol *k = S("v");
    const std::string kd = kind;
    kiv_atom a{};
    if (kd == "long") {
        dictionary_appendlong(h.d, k, 5);
    } else if (kd == "sym") {
        dictionary_appendsym(h.d, k, S("a"));
    } else if (kd == "string") {
        dictionary_appendobject(h.d, k, watched(h, string_new("txt")));
    } else if (kd == "lent string") {
        h.lent = watched(h, string_new("txt"));
        dictionary_appendobject_flags(h.d, k, h.lent, KIV_DICT_NOFREE);
    } else if (kd == "read list") {
        // Parsing JSON gives real string objects inside the array. The first element is looked up
        // through dictionary_getatomarray, which leaves the elements as they are; a converting
        // read would turn the string into a symbol before it could be noted.
        dictionary_parsejson(h.d, 0, R"({"v":["b",1,{"x":1}]})");
        kiv_atom *av = nullptr;
        void *arr = nullptr;
        dictionary_getatomarray(h.d, k, &arr);
        kiv_atom_long n = 0;
        atomarray_getatoms(static_cast<kiv_atomarray *>(arr), &n, &av);
        watched(h, av[0].w.o);
    } else if (kd == "list of lent") {
        // The lent string sits inside an array that the dictionary owns. Neither the array nor a
        // conversion may free it, since the test does so once the dictionary is gone.
        h.lent = watched(h, string_new("c"));
        atom_setobj(&a, h.lent);
        dictionary_appendobject(h.d, k, atomarray_new(1, &a));
    } else if (kd == "dictionary") {
        dictionary_appenddictionary(h.d, k, dictionary_new());
    } else if (kd == "freed") {
        // The entry points to an object that is already dead. KIV_DICT_NOFREE keeps the dictionary
        // from freeing it a second time.
        void *s = string_new("gone");
        object_free(s);
        dictionary_appendobject_flags(h.d, k, s, KIV_DICT_NOFREE);
    } else if (kd == "null") {
        dictionary_appendobject_flags(h.d, k, nullptr, KIV_DICT_NOFREE);
    }
    return h;
}

// Spells out atoms without changing them. The null check comes before object_isnogood, and that
// comes before object_classname, so a class name is asked just of an object that is there and
// still alive.
std::string describe(kiv_atom_long ac, const kiv_atom *av)
{
    std::string out;
    for (kiv_atom_long i = 0; i < ac; i++) {
        const kiv_atom &a = av[i];
        out += i ? " " : "";
        if (a.type == KIV_A_SYM)
            out += std::string("sym:") + a.w.s->name;
        else if (a.type == KIV_A_LONG)
            out += std::to_string(a.w.l);
        else if (a.type == KIV_A_OBJ && !a.w.o)
            out += "null";
        else if (a.type == KIV_A_OBJ)
            out += object_isnogood(a.w.o) ? "dead" : object_classname(a.w.o)->name;
        else
            out += "?";
    }
    return out;
}

// What one getter answers of the key "v".
std::string ask(kiv_dictionary *d, const std::string &getter)
{
    // The answer holds the error and what the getter left in its result: "err:" is put in front of
    // the value, and "-" stands for a null pointer. So "err:null" means a failure that cleared the
    // result. The two atom reads differ in conversion, which "atoms" asks for and "atoms0" does
    // not, and they report a failure as plain "err".
    kiv_symbol *k = S("v");
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (getter == "atoms" || getter == "atoms0") {
        kiv_err err = dictionary_getatoms_ext(d, k, getter == "atoms", &ac, &av);
        return err ? "err" : describe(ac, av);
    }
    if (getter == "sym") {
        kiv_symbol *s = nullptr;
        kiv_err err = dictionary_getsym(d, k, &s);
        return std::string(err ? "err:" : "").append(s ? s->name : "-");
    }
    if (getter == "string") {
        const char *t = nullptr;
        kiv_err err = dictionary_getstring(d, k, &t);
        return std::string(err ? "err:" : "").append(t ? t : "-");
    }
    if (getter == "dict" || getter == "array" || getter == "object") {
        // The marker has to be gone by the time describe looks at the object, as it would treat
        // 0x1 as a real pointer. This holds because the key is present for each kind, and these
        // getters write their result for a present key even when they fail.
        void *out = reinterpret_cast<void *>(0x1);
        kiv_err err = getter == "dict"    ? dictionary_getdictionary(d, k, &out)
                      : getter == "array" ? dictionary_getatomarray(d, k, &out)
                                          : dictionary_getobject(d, k, &out);
        kiv_atom o{};
        atom_setobj(&o, out);
        return std::string(err ? "err:" : "").append(describe(1, &o));
    }
    if (getter == "is") { // (the string question first: the others turn a string into a symbol)
        const std::string str = std::to_string(dictionary_entryisstring(d, k));
        const std::string dict = std::to_string(dictionary_entryisdictionary(d, k));
        return dict + std::to_string(dictionary_entryisatomarray(d, k)) + str;
    }
    return "?";
}

} // namespace

// Every getter meets each kind of value (plain values, strings owned or
// lent, lists of them, a dictionary, a freed or null object held but not
// owned): its answer, the value the entry holds after it, and which of the
// string objects still live (those the entry owned go when turned into
// symbols; lent ones stay).
TEST(DictionaryGetters, EachGetterAnswersEachKindOfValue)
{
    kivtest::ensure_kernel();
    const char *getters[] = {"atoms", "atoms0", "sym", "string", "dict", "array", "object", "is"};
    // The answers stand in the order of getters above. For "string" asked with "sym",
    // "txt|sym:txt|0" says that the getter gave txt, that the entry now holds a symbol, and that
    // the string object it owned is gone. For "lent string" the same read ends in 1, because the
    // object was not the dictionary's to free. The last part is empty for kinds without a noted
    // string.
    const struct {
        const char *kind;
        const char *want[8]; // per getter: "answer | value after | strings live"
    } cases[] = {
        {"long",
         {"5|5|", "5|5|", "err:|5|", "|5|", "err:null|5|", "err:null|5|", "err:null|5|", "000|5|"}},
        {"sym",
         {"sym:a|sym:a|", "sym:a|sym:a|", "a|sym:a|", "a|sym:a|", "err:null|sym:a|", "err:null|sym:a|",
          "err:null|sym:a|", "000|sym:a|"}},
        {"string",
         {"sym:txt|sym:txt|0", "string|string|1", "txt|sym:txt|0", "txt|sym:txt|0", "err:null|sym:txt|0",
          "err:null|sym:txt|0", "err:null|sym:txt|0", "001|sym:txt|0"}},
        {"lent string",
         {"sym:txt|sym:txt|1", "string|string|1", "txt|sym:txt|1", "txt|sym:txt|1", "err:null|sym:txt|1",
          "err:null|sym:txt|1", "err:null|sym:txt|1", "001|sym:txt|1"}},
        {"read list",
         {"sym:b 1 dictionary|atomarray|0", "string 1 dictionary|atomarray|1", "err:|atomarray|1",
          "|atomarray|1", "err:null|atomarray|1", "atomarray|atomarray|1", "atomarray|atomarray|1",
          "010|atomarray|1"}},
        {"list of lent",
         {"sym:c|atomarray|1", "string|atomarray|1", "err:|atomarray|1", "|atomarray|1", "err:null|atomarray|1",
          "atomarray|atomarray|1", "atomarray|atomarray|1", "010|atomarray|1"}},
        {"dictionary",
         {"dictionary|dictionary|", "dictionary|dictionary|", "err:|dictionary|", "|dictionary|",
          "dictionary|dictionary|", "err:null|dictionary|", "dictionary|dictionary|", "100|dictionary|"}},
        {"freed",
         {"dead|dead|", "dead|dead|", "err:|dead|", "|dead|", "err:null|dead|", "err:null|dead|", "dead|dead|",
          "000|dead|"}},
        {"null",
         {"err|null|", "err|null|", "err:|null|", "|null|", "err:null|null|", "err:null|null|", "null|null|",
          "000|null|"}},
    };
    for (const auto &c : cases) {
        // The bound, the size of want and the length of getters have to stay the same when a
        // getter is added.
        for (int g = 0; g < 8; g++) {
            // A fresh dictionary for each getter, since a read may turn the stored string into a
            // symbol and would otherwise change what the next getter meets.
            Held h = hold(c.kind);
            std::string got = ask(h.d, getters[g]);
            kiv_atom v{}; // (read as it lies: no string turned)
            dictionary_funall(
                h.d,
                [](kiv_dictionary_entry *e, void *to) -> kiv_atom_long {
                    dictionary_entry_getvalue(e, static_cast<kiv_atom *>(to));
                    return 0;
                },
                &v);
            got.append("|").append(describe(1, &v)).append("|");
            // Asked before the dictionary is freed, because that also frees the strings it still
            // owns and the digits would then say nothing about the getter.
            for (auto &[s, serial] : h.strings)
                got += object_islive(s, serial) ? "1" : "0";
            // The dictionary goes first, while the lent string it may still point to is alive; the
            // string is freed after it.
            object_free(h.d);
            if (h.lent)
                object_free(h.lent);
            EXPECT_EQ(got, c.want[g]) << c.kind << " / " << getters[g];
        }
    }
}

// A record read keeps its keys in first-store order as entries are added
// (the first into the room its block keeps, later ones into runs of their
// own), replaced and removed, and writes them in that order.
TEST_F(Dictionary, ARecordReadKeepsFirstStoreOrderAsItChanges)
{
    ASSERT_EQ(dictionary_parsejson(d, 0, R"({"box":{"id":"obj-1","numinlets":2,"text":"t"}})"), 0);
    void *sub = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, S("box"), &sub), 0);
    // The nested dictionary still belongs to d, so it is changed in place and not freed here.
    auto *r = static_cast<kiv_dictionary *>(sub);
    auto keys = [&] {
        kiv_atom_long n = 0;
        kiv_symbol **k = nullptr;
        dictionary_getkeys_ordered(r, &n, &k);
        std::string out;
        for (kiv_atom_long i = 0; i < n; i++)
            out.append(i ? " " : "").append(k[i]->name);
        dictionary_freekeys(r, n, k);
        return out;
    };
    dictionary_appendlong(r, S("first"), 1);
    dictionary_appendlong(r, S("second"), 2);
    // This key is already there, so its value changes while its place does not: numinlets stays
    // between id and text in the list below.
    dictionary_appendlong(r, S("numinlets"), 3);
    EXPECT_EQ(keys(), "id numinlets text first second");
    dictionary_deleteentry(r, S("first"));
    dictionary_deleteentry(r, S("id"));
    // Two entries have just been removed, yet the new one goes to the end and not into a place
    // they left. The order is therefore numinlets, text, second, third.
    dictionary_appendlong(r, S("third"), 4);
    EXPECT_EQ(keys(), "numinlets text second third");
    EXPECT_EQ(dictionary_getentrycount(r), 4);
    const std::string j = to_json(r);
    EXPECT_LT(j.find("\"numinlets\""), j.find("\"text\""));
    EXPECT_LT(j.find("\"text\""), j.find("\"second\""));
    EXPECT_LT(j.find("\"second\""), j.find("\"third\""));
    EXPECT_EQ(j.find("\"id\""), std::string::npos);
    kiv_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(r, S("third"), &v), 0);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(dictionary_hasentry(r, S("first")), 0);
}

TEST_F(Dictionary, EntriesAndBlocksFollowEveryStoreSizeUpToItsFree)
{
    // From a scan of a few entries to an index and runs too large for the
    // kernel's small blocks: every key answers, removals and replacements
    // keep the rest, and the free gives back every block it took.
    std::vector<kiv_symbol *> keys; // (symbols made first: they stay)
    for (int i = 0; i < 2500; i++)
        keys.push_back(S(("entry" + std::to_string(i)).c_str()));
    for (int n : {3, 9, 40, 300, 2500}) {
        // Taken before the dictionary exists, so the comparison after the free covers the
        // dictionary itself as well as its entries, tables and string objects.
        const kiv_atom_long before = sysmem_blockcount();
        kiv_dictionary *x = dictionary_new();
        for (int i = 0; i < n; i++) {
            dictionary_appendlong(x, keys[i], i);
            // Every seventh key, from 0 on, is stored as a long and then at once replaced by a
            // string, so the count must not grow and the key must answer with the later value.
            if (i % 7 == 0)
                dictionary_appendstring(x, keys[i], "replaced");
        }
        for (int i = 0; i < n; i += 3)
            ASSERT_EQ(dictionary_deleteentry(x, keys[i]), 0) << n << " " << i;
        kiv_atom_long count = 0;
        for (int i = 0; i < n; i++) {
            kiv_atom_long v = -1;
            const char *t = nullptr;
            // Removal is tested first because some keys, such as 0 and 21, were both replaced and
            // deleted. With n = 9, the keys 0, 3 and 6 are gone, key 7 reads "replaced", and 1, 2,
            // 4, 5 and 8 still hold their own number, so the count is 6.
            if (i % 3 == 0) {
                EXPECT_EQ(dictionary_hasentry(x, keys[i]), 0) << n << " " << i;
            } else if (i % 7 == 0) {
                EXPECT_EQ(dictionary_getstring(x, keys[i], &t), 0);
                EXPECT_STREQ(t, "replaced") << n << " " << i;
                count++;
            } else {
                EXPECT_EQ(dictionary_getlong(x, keys[i], &v), 0);
                EXPECT_EQ(v, i) << n;
                count++;
            }
        }
        EXPECT_EQ(dictionary_getentrycount(x), count) << n;
        object_free(x);
        EXPECT_EQ(sysmem_blockcount(), before) << n;
    }
}

// "Has any of these keys" answers as asking each key, over few entries (one
// pass) and many (a lookup per key), with entries removed and read-only.
TEST(DictionaryKeys, HasAnyEntryAnswersAsAskingEachKey)
{
    kivtest::ensure_kernel();
    std::vector<kiv_symbol *> pool;
    // The largest dictionary takes 60 of these 64 keys, so the last four are never stored and each
    // size has some keys that miss.
    for (int i = 0; i < 64; i++)
        pool.push_back(gensym(("hasany_" + std::to_string(i)).c_str()));
    for (int size : {0, 1, 5, 12, 30, 60}) {
        for (bool readonly : {false, true}) {
            kiv_dictionary *d = dictionary_new();
            ASSERT_NE(d, nullptr);
            for (int i = 0; i < size; i++)
                dictionary_appendlong(d, pool[size_t(i)], i);
            // Every third key is removed again, so a key that was once stored also has to count as
            // absent. With 5 entries, 1, 2 and 4 remain: asking for key 0 alone gives false, while
            // asking for keys 0 to 3 gives true.
            for (int i = 0; i < size; i += 3)
                dictionary_deleteentry(d, pool[size_t(i)]);
            // Set after the stores and removals, so both variants hold the same entries and differ
            // just in this state.
            if (readonly)
                dictionary_readonly(d, 1);
            // Runs of 1, 4 and 11 neighbouring keys slide over the pool in steps of 5. Some lie
            // within the stored keys, some straddle their end and some lie wholly beyond it; the
            // loop condition keeps each run inside the 64.
            for (int n : {1, 4, 11}) {
                for (int from = 0; from + n <= 64; from += 5) {
                    SCOPED_TRACE(std::to_string(size) + " entries, keys " + std::to_string(from) + "+" +
                                 std::to_string(n) + (readonly ? ", read-only" : ""));
                    bool any = false;
                    // The expected answer comes from asking dictionary_hasentry for each key of
                    // the run, so the combined query is held to the single lookup and not to a
                    // second list of what was stored.
                    for (int i = from; i < from + n; i++)
                        any |= dictionary_hasentry(d, pool[size_t(i)]) != 0;
                    EXPECT_EQ(kiv::dict::has_any_entry(d, pool.data() + from, n), any);
                }
            }
            freeobject(d);
        }
    }
}
