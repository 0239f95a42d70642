// The object palette's data: loading the object data over fixture folders,
// the categories, the filter and its order, the messages of "kiv" that change
// them, the element labels and "obc_objectinfo".
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_interfaces.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_refpage.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_attr.h>

#include "kiv_test_atoms.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "kiv_test_tempdir.h"
#include "ui/palette/objdata.h"
#include "ui/palette/palette_testing.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Symbols are interned, so two calls with the same text give the same pointer, and the tests can
// compare symbols with EXPECT_EQ on the pointers.
kiv_symbol *S(const char *t)
{
    return gensym(t);
}

// Each entry sets up one case: "zfoo" has a category after "Unlisted", "abd" names two categories
// that differ only in case, "empty" starts with a nameless category, and "plain" has a palette but
// no category. The expected lists, flags and the count of 11 filter calls below all depend on
// these entries, so a change here must be carried through them.
const char *kMain = R"({
  "zfoo" : { "category" : [ "Zuv tools", "Unlisted", "Other" ], "digest" : "z" },
  "Abc" : { "palette" : { "category" : [ "Audio" ], "action" : "act", "pic" : "p.svg" }, "digest" : "d" },
  "abd" : { "category" : [ "Audio", "audio" ] },
  "aaa" : { "category" : [ "Audio" ] },
  "Aab" : { "category" : [ "Audio" ] },
  "hidden" : { "category" : [ "Unlisted", "Basic" ] },
  "tor" : { "category" : [ "Torrel video" ] },
  "empty" : { "category" : [ "", "Basic" ] },
  "shared" : { "category" : [ "Basic" ], "digest" : "main" },
  "plain" : { "palette" : { "category" : [ ] } }
})";

// "shared" clashes with the main file's entry and must lose, digest and category alike; "extra" is
// new and must be added.
const char *kPackage = R"({
  "shared" : { "category" : [ "Pkgcat" ], "digest" : "package" },
  "extra" : { "category" : [ "Basic" ] }
})";

// The palette's data is global, while gtest makes a new fixture, and so a new folder, for each
// test. TearDown clears that data before the folder member is destroyed.
struct Fixture : ::testing::Test {
    kivtest::TempDir dir{"kivpalette"};
    kivtest::ConsoleMark mark;

    void SetUp() override { kivtest::ensure_kernel(); }
    void TearDown() override { kiv_palette_test_reset(); }

    // Writes the files first, then clears the old data, points the palette at the folders and
    // loads. The return value is that of objdata_init: 0 on success. With main null the interfaces
    // folder is there but holds no main file.
    kiv_err load(const char *main = kMain, bool packages = true)
    {
        if (main)
            dir.write("interfaces/obj-qlookup.json", main);
        else
            dir.sub("interfaces");
        dir.write("pkg/interfaces/mine-obj-qlookup.json", kPackage);
        // Cut off in the middle of the JSON: it must cost one console message and nothing else, as
        // load() still returns 0 and the entries of the package file beside it are listed.
        dir.write("pkg/interfaces/bad-obj-qlookup.json", "{ \"not\" : ");
        // Valid JSON whose name lacks the "obj-qlookup.json" ending, so "zzz" must not appear.
        dir.write("pkg/interfaces/unrelated.json", "{ \"zzz\" : { \"category\" : [ \"Basic\" ] } }");
        const short pk = dir.id("pkg/interfaces");
        kiv_palette_test_reset();
        kiv_palette_test_folders(dir.id("interfaces"), packages ? &pk : nullptr, packages ? 1 : 0);
        // A new mark replaces the one made with the fixture, so that counts cover just the
        // messages of the load that follows.
        mark = kivtest::ConsoleMark();
        return objdata_init();
    }
};

// Gives nullptr for a name that has no entry, which the "zzz" check relies on.
kiv_dictionary *entry(const char *name)
{
    void *d = nullptr;
    dictionary_getdictionary(objdata_get(), S(name), &d);
    return static_cast<kiv_dictionary *>(d);
}

kiv_atom_long flags_of(const char *name)
{
    // Starts at -1, which no row expects, so a lookup that leaves f alone cannot pass for the
    // flags 0 wanted of "hidden" and "shared".
    kiv_atom_long f = -1;
    dictionary_getlong(entry(name), S("flags"), &f);
    return f;
}

std::string sym_of(kiv_dictionary *d, const char *key)
{
    kiv_symbol *s = nullptr;
    return d && dictionary_getsym(d, S(key), &s) == 0 && s ? s->name : "<none>";
}

// Keeps the order of the category's list, so comparing the result also checks the sorting. A
// category that is missing and one that is empty both give an empty vector; an expected {} does
// not tell them apart.
std::vector<std::string> names_in(kiv_hashtab *table, const char *category)
{
    std::vector<std::string> out;
    void *v = nullptr;
    if (hashtab_lookup(table, S(category), &v) != 0 || !v)
        return out;
    auto *c = static_cast<kiv_objcategory *>(v);
    for (kiv_int32 i = 0; i < linklist_getsize(c->entries); i++)
        out.push_back(sym_of(static_cast<kiv_dictionary *>(linklist_getindex(c->entries, i)), "name"));
    return out;
}

using Names = std::vector<std::string>;

} // namespace

TEST_F(Fixture, LoadingListsEntriesFlagsAndCategories)
{
    ASSERT_EQ(load(), 0);
    // package files add only what the main file lacks
    EXPECT_EQ(sym_of(entry("shared"), "digest"), "main");
    EXPECT_NE(entry("extra"), nullptr);
    EXPECT_EQ(entry("zzz"), nullptr); // not a quick-lookup file
    // In these rows the 1 goes with having a "palette" dictionary: "plain" has just that and gives
    // 1, "abd" has none and gives 8, and "Abc" gives 8 + 1 = 9.
    const struct {
        const char *name;
        kiv_atom_long flags;
    } flags[] = {{"zfoo", 8}, {"Abc", 9}, {"abd", 8}, {"tor", 16}, {"hidden", 0}, {"shared", 0}, {"plain", 1}};
    for (const auto &f : flags)
        EXPECT_EQ(flags_of(f.name), f.flags) << f.name;
    EXPECT_EQ(sym_of(entry("Abc"), "palette_caption"), "Abc");
    EXPECT_EQ(sym_of(entry("Abc"), "palette_action"), "act");
    EXPECT_EQ(sym_of(entry("Abc"), "pic"), "p.svg");
    EXPECT_EQ(sym_of(entry("aaa"), "palette_caption"), "<none>");
    EXPECT_EQ(sym_of(entry("aaa"), "name"), "aaa");

    kiv_hashtab *cats = objdata_categories();
    EXPECT_EQ(hashtab_getslotcount(cats), 59);
    const struct {
        const char *category;
        Names names;
    } lists[] = {
        {"Audio", {"aaa", "Aab", "Abc", "abd"}}, // names compared as lower case
        {"audio", {"abd"}},
        {"Zuv tools", {"zfoo"}},
        {"Other", {}}, // after "Unlisted"
        {"Unlisted", {}},
        {"Basic", {"empty", "extra", "shared"}}, // "hidden" begins with "Unlisted"
        {"Pkgcat", {}},
    };
    for (const auto &l : lists)
        EXPECT_EQ(names_in(cats, l.category), l.names) << l.category;
    EXPECT_EQ(mark.count("empty has an empty category"), 1);
    EXPECT_EQ(mark.count("objdata_init: error reading dictionary bad-obj-qlookup.json"), 1);
    // Membership follows the same cut at "Unlisted" as the lists: "hidden" names "Basic" after it
    // and so is no member.
    EXPECT_EQ(objdata_ismemberofcategory(S("zfoo"), S("Zuv tools")), 1);
    EXPECT_EQ(objdata_ismemberofcategory(S("hidden"), S("Basic")), 0);
    EXPECT_EQ(objdata_ismemberofcategory(S("zfoo"), S("apptest_none")), 0);
    // published on their symbols
    EXPECT_EQ(reinterpret_cast<void *>(S("objdata_ismemberofcategory")->thing),
              reinterpret_cast<void *>(&objdata_ismemberofcategory));
    EXPECT_EQ(reinterpret_cast<void *>(S("objdata_getcategorybadge")->thing),
              reinterpret_cast<void *>(&objdata_getcategorybadge));
}

TEST_F(Fixture, MissingFilesAndFolders)
{
    const struct {
        const char *what;
        short folder; // -1: the fixture's (with the main file below), 0: none
        const char *main;
        // Serves only as a yes or no: when set, the message is counted once by the literal in the
        // loop; when null, the console must stay silent.
        const char *post;
    } cases[] = {
        {"no interfaces folder", 0, nullptr, nullptr},
        {"no main file", -1, nullptr, "no obj-qlookup.json in your interfaces folder\n"},
        {"unreadable main file", -1, "{ \"x\" : [ 1, ", "no obj-qlookup.json in your interfaces folder\n"},
    };
    for (const auto &c : cases) {
        // Each case gets a folder of its own, so no main file is left over from the case before.
        kivtest::TempDir d{"kivpalette"};
        if (c.main)
            d.write("interfaces/obj-qlookup.json", c.main);
        else
            d.sub("interfaces");
        kiv_palette_test_reset();
        kiv_palette_test_folders(c.folder ? d.id("interfaces") : 0, nullptr, 0);
        kivtest::ConsoleMark m;
        EXPECT_EQ(objdata_init(), -1) << c.what;
        // A failed load leaves no dictionary at all, not even a partly read one for the file that
        // breaks off.
        EXPECT_EQ(objdata_get(), nullptr) << c.what;
        if (c.post)
            EXPECT_EQ(m.count("no obj-qlookup.json in your interfaces folder"), 1) << c.what;
        else
            EXPECT_TRUE(m.lines().empty()) << c.what;
        // Without data the filter answers nullptr and not an empty table, so callers must check
        // before they look anything up.
        EXPECT_EQ(objdata_filtercategories(+[](void *, kiv_symbol *, kiv_symbol *, kiv_atom_long, kiv_symbol *) -> long { return 1; },
                                           nullptr, 0, 0, nullptr),
                  nullptr);
    }
}

TEST_F(Fixture, TheFilterAndTheCategoryOrder)
{
    ASSERT_EQ(load(), 0);
    struct Seen {
        std::vector<std::string> names;
        std::string reject;
    } seen{{}, "abd"};
    // A nonzero answer keeps the object. The comparison is of a std::string with a C string, so it
    // goes by content.
    auto fn = +[](void *ctx, kiv_symbol *name, kiv_symbol *, kiv_atom_long, kiv_symbol *kind) -> long {
        auto *s = static_cast<Seen *>(ctx);
        s->names.push_back(std::string(name->name) + "/" + kind->name);
        return s->reject != name->name;
    };
    kiv_hashtab *t = objdata_filtercategories(fn, &seen, 0, 0, nullptr);
    ASSERT_NE(t, nullptr);
    // Ten entries from the main file plus "extra" make 11: the filter is asked once per object,
    // even for "abd" with two categories and "plain" with none.
    EXPECT_EQ(seen.names.size(), 11u);
    EXPECT_EQ(seen.names.front(), "zfoo/object");
    EXPECT_EQ(names_in(t, "Audio"), (Names{"aaa", "Aab", "Abc"}));
    EXPECT_EQ(names_in(t, "Other"), (Names{"zfoo"})); // filtering skips "Unlisted" and goes on
    EXPECT_EQ(names_in(t, "Basic"), (Names{"empty", "extra", "hidden", "shared"}));
    EXPECT_EQ(names_in(t, "audio"), Names{});

    std::vector<kiv_objcategory *> cats;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(t, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        void *v = nullptr;
        hashtab_lookup(t, keys[i], &v);
        cats.push_back(static_cast<kiv_objcategory *>(v));
    }
    // The caller frees the key array, but the categories collected above still belong to the
    // table, which is why it is freed only at the end of the test.
    sysmem_freeptr(keys);
    // std::sort needs a strict order, so a category compared with itself must give 0; the loop
    // after the sort checks that for each one.
    std::sort(cats.begin(), cats.end(), [](auto *a, auto *b) { return objdata_categoryorder(a, b) != 0; });
    std::vector<std::string> order;
    for (auto *c : cats)
        order.push_back(c->name->name);
    EXPECT_EQ(order, (Names{"Basic", "Audio", "Other", "Torrel video", "Zuv tools"}));
    for (auto *c : cats)
        EXPECT_EQ(objdata_categoryorder(c, c), 0) << c->name->name; // strict: never before itself
    // Made with a name and nothing else, so the order has to be decided by names alone: "Basic"
    // comes first whatever the other is, and upper case comes before lower.
    kiv_objcategory lower{S("audio"), nullptr}, upper{S("Audio"), nullptr}, basic{S("Basic"), nullptr};
    EXPECT_EQ(objdata_categoryorder(&upper, &lower), 1);
    EXPECT_EQ(objdata_categoryorder(&lower, &upper), 0);
    EXPECT_EQ(objdata_categoryorder(&basic, &upper), 1);
    EXPECT_EQ(objdata_categoryorder(&lower, &basic), 0);
    objdata_freecategories(t);
}

TEST_F(Fixture, TheReceiverAddsToCategoriesAndKeepsTheBadges)
{
    ASSERT_EQ(load(), 0);
    // Splits the words into atoms and sends them to the object bound to the symbol "kiv", the way
    // a message typed by a user would arrive.
    auto send = [](const char *sel, const char *words) {
        kivtest::Atoms a(words);
        typedmess(S("kiv")->thing, S(sel), a.count(), a.data());
    };
    send("addobjecttocategory", "tor Basic");
    send("addobjecttocategory", "Abc Basic");
    // Neither an unknown object nor an unknown category is created by the message; both requests
    // must leave no membership behind.
    send("addobjecttocategory", "nosuchobject Basic");
    send("addobjecttocategory", "tor nosuchcategory");
    EXPECT_EQ(objdata_ismemberofcategory(S("tor"), S("Basic")), 1);
    EXPECT_EQ(objdata_ismemberofcategory(S("nosuchobject"), S("Basic")), 0);
    EXPECT_EQ(objdata_ismemberofcategory(S("tor"), S("nosuchcategory")), 0);
    // "tor" was added before "Abc" yet stands last, so an added object goes to its sorted place
    // and not to the end.
    EXPECT_EQ(names_in(objdata_categories(), "Basic"), (Names{"Abc", "empty", "extra", "shared", "tor"}));
    // the palette's own list names the new category
    void *palette = nullptr, *array = nullptr;
    dictionary_getdictionary(entry("Abc"), S("palette"), &palette);
    dictionary_getatomarray(static_cast<kiv_dictionary *>(palette), S("category"), &array);
    // "Abc" began with "Audio" alone; the added "Basic" makes two.
    ASSERT_EQ(atomarray_getsize(static_cast<kiv_atomarray *>(array)), 2);

    send("setbadgeforcategory", "Audio palettetest_badge");
    // The second badge for the same category replaces the first.
    send("setbadgeforcategory", "Audio palettetest_badge2");
    EXPECT_EQ(objdata_getcategorybadge(S("Audio")), S("palettetest_badge2"));
    EXPECT_EQ(objdata_getcategorybadge(S("palettetest_none")), nullptr);
}

TEST_F(Fixture, ElementLabelsFromTheFile)
{
    // Good and malformed items are mixed on purpose: a bad element or class must be passed over
    // without stopping the read, so "Monday", which follows a class with no usable elements, is
    // still found.
    dir.write("interfaces/kivelements.json", R"({ "kivelements" : [
        { "class" : "transactions", "elements" : [
            { "id" : "palettetest_cut", "label" : "Cut Away" },
            { "id" : "palettetest_nolabel" },
            { "label" : "no id" },
            5 ] },
        { "class" : "things", "elements" : "not an array" },
        { "class" : "datenames", "elements" : [ { "id" : "mon", "label" : "Monday" } ] },
        "not a dictionary" ] })");
    kiv_palette_test_folders(dir.id("interfaces"), nullptr, 0);
    // Starting the kernel in SetUp comes before this file is written, so the labels have to be
    // read again.
    ASSERT_EQ(kiv_palette_test_elements_reread(), 0);
    const struct {
        const char *category, *element, *text;
        long result;
    } cases[] = {
        {"transactions", "palettetest_cut", "Cut Away", 0},
        {"datenames", "mon", "Monday", 0},
        {"transactions", "palettetest_nolabel", "palettetest_nolabel", -1},
        {"transactions", "palettetest_unknown", "palettetest_unknown", -1},
        {"things", "mon", "mon", -1},
        {"palettetest_noclass", "palettetest_cut", "palettetest_cut", -1},
    };
    for (const auto &c : cases) {
        // On a miss the result is -1 and the text is the element's own name, so there is something
        // to show either way. Lookup is by class: "mon" is known in "datenames" but not in
        // "things".
        const char *text = nullptr;
        EXPECT_EQ(interfaces_lookup(S(c.category), S(c.element), &text), c.result) << c.category << " " << c.element;
        EXPECT_STREQ(text, c.text);
    }
}

// The object category box filters this data: its five query arguments are the
// filter's, its categories come in the category order, each with its entries.
TEST_F(Fixture, TheCategoryBoxShowsTheFilteredCategoriesInOrder)
{
    ASSERT_EQ(load(), 0);
    void *p = kivtest::new_patcher();
    kiv_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, S("box"), dictionary_sprintf("@kivclass obc"));
    void *box = newobject_fromdictionary(p, outer);
    freeobject(outer);
    ASSERT_NE(box, nullptr);
    auto fn = +[](void *ctx, kiv_symbol *name, kiv_symbol *, kiv_atom_long, kiv_symbol *) -> long {
        return std::strcmp(name->name, static_cast<const char *>(ctx)) != 0;
    };
    // The filter and its context take the first two of the five arguments. The const_cast is there
    // because the context is a plain void pointer; the filter only reads it.
    object_method(box, S("performfilter"), reinterpret_cast<void *>(fn),
                  const_cast<char *>("zfoo"), nullptr, nullptr, nullptr);
    kiv_atom_long count = 0;
    kiv_symbol **names = nullptr;
    object_method(box, S("getcategories"), &count, &names);
    Names order;
    for (kiv_atom_long i = 0; i < count; i++)
        order.push_back(names[i]->name);
    if (names)
        sysmem_freeptr(names);
    // "zfoo" rejected: "Other" and "Zuv tools" go
    EXPECT_EQ(order, (Names{"Basic", "Audio", "Torrel video", "audio"}));
    freeobject(p);
}

TEST_F(Fixture, ObjectInfoNamesItselfAndCutsItsReferencePageName)
{
    const std::string longname(2000, 'q');
    for (const std::string &name : {std::string("Abc"), longname}) {
        kiv_dictionary *e = dictionary_new();
        dictionary_appendsym(e, S("name"), S(name.c_str()));
        void *x = obc_objectinfo_new(e, nullptr);
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(object_classname(x), S("obc_objectinfo"));
        kiv_symbol *out = nullptr;
        EXPECT_EQ(object_method(x, S("getname"), &out), S(name.c_str()));
        EXPECT_EQ(out, S(name.c_str()));
        out = nullptr;
        EXPECT_EQ(object_method(x, S("getmsgname"), &out), S(name.c_str()));
        EXPECT_EQ(object_attr_getsym(x, S("dragrole")), S("object"));
        // Filled with a marker and longer than the 1024 bytes the call may write, so that a write
        // past them shows. For the 2000-character name, 1023 characters and the terminator fill
        // indexes 0 to 1023, and 1024 to 1099 must still hold 'Z'.
        std::vector<char> buf(1100, 'Z');
        EXPECT_NE(object_refpage_getrefpagename(x, buf.data()), 0);
        const size_t want = std::min<size_t>(name.size(), 1023);
        EXPECT_EQ(std::strlen(buf.data()), want);
        EXPECT_EQ(std::string(buf.data()), name.substr(0, want));
        for (size_t i = 1024; i < buf.size(); i++)
            ASSERT_EQ(buf[i], 'Z') << i;
        // The info object was made from the dictionary, so it is freed first.
        object_free(x);
        object_free(e);
    }
}

TEST_F(Fixture, TheShippedFileLoads)
{
    kiv_palette_test_reset();
    kiv_palette_test_folder_name(KIV_RESOURCES_DIR "/interfaces");
    kivtest::ConsoleMark m;
    ASSERT_EQ(objdata_init(), 0);
    // The shipped data must load without a single message, so an empty category name or a syntax
    // error in it fails here.
    EXPECT_TRUE(m.lines().empty());
    EXPECT_EQ(objdata_ismemberofcategory(S("+"), S("Basic")), 1);
    EXPECT_EQ(flags_of("button"), 1);
    kiv_palette_test_folder_name(nullptr);
}
