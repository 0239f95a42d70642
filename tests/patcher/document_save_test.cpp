// Saving a document writes its boxes' and cords' records as it gathers them:
// the bytes written are those of the record dictionary the patcher's
// "appendtodictionary" gives, for every fixture, every example and large
// flat and nested documents; records of classes that write their own (or
// that read the record they are given) are written as they make them.
#include "document_test_util.h"

#include "kiv_test_atoms.h"
#include "kiv_test_save.h"

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_style.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <unistd.h>
#include <utility>

using namespace dtest;

namespace {

// The bytes the record dictionary writes and the bytes a save writes, each
// through its own file (the save over the document's own, so that the
// document's path stays as it is).
void expect_same_files(const Folder &folder, void *p, const std::string &name)
{
    kiv_dictionary *doc = dictionary_new();
    kiv_dictionary *sub = dictionary_new();
    object_method(p, S("appendtodictionary"), sub);
    dictionary_appenddictionary(doc, S("patcher"), sub);
    EXPECT_EQ(dictionary_write(doc, (name + ".record").c_str(), folder.id), 0);
    freeobject(doc);
    const std::string saved = folder.save(p, name);
    EXPECT_FALSE(saved.empty());
    EXPECT_EQ(saved, folder.bytes(name + ".record"));
}

// The document text loaded from a file of that name: saved both ways.
void expect_document_saves_alike(const Folder &folder, const std::string &name, const std::string &text)
{
    SCOPED_TRACE(name);
    folder.write(name, text);
    void *p = folder.load(name);
    ASSERT_NE(p, nullptr);
    kivtest::expect_saves_alike(p);
    expect_same_files(folder, p, name);
    freeobject(p);
}

std::vector<std::string> documents_in(const std::filesystem::path &dir)
{
    std::vector<std::string> v;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".kivpat")
            v.push_back(e.path().string());
    std::sort(v.begin(), v.end());
    return v;
}

// n arithmetic boxes in a ring of cords through both inlets (as the
// benchmarks make them); with sub, one more box holding it as its subpatcher.
std::string ring(int n, const std::string &sub)
{
    std::vector<std::string> boxes, lines;
    for (int i = 1; i <= n; i++)
        boxes.push_back(box_json("obj-" + std::to_string(i), "+ " + std::to_string(i), 20 + (i % 10) * 70,
                                 20 + (i / 10) * 40));
    if (!sub.empty())
        boxes.push_back(box_json("obj-" + std::to_string(n + 1), "p deeper", 10, 10, ", \"patcher\" : " + sub));
    for (int i = 1; i <= n; i++)
        lines.push_back(line_json("obj-" + std::to_string(i), 0, "obj-" + std::to_string(i % n + 1), i % 2));
    return patcher_json(boxes, lines, ", \"rect\" : [ 10.0, 10.0, 800.0, 600.0 ]");
}

// ---- an inner object that saves state and reads the record it is given ----

struct Keeper {
    kiv_object ob;
    void *obex;
};

kiv_class *g_keeper = nullptr;

// A box class of objects laid out as a Keeper, with these methods ("cant"),
// kept in slot for its maker.
kiv_class *keeper_like(const char *name, kiv_method make, kiv_class *&slot,
                       std::initializer_list<std::pair<kiv_method, const char *>> methods)
{
    kiv_class *k = class_new(name, make, nullptr, sizeof(Keeper), nullptr, 0);
    class_obexoffset_set(k, offsetof(Keeper, obex));
    for (const auto &[m, sel] : methods)
        class_addmethod(k, m, sel, KIV_A_CANT, 0);
    slot = k;
    class_register(S("box"), k);
    return k;
}

void *keeper_new()
{
    return object_alloc(g_keeper);
}

void *keeper_save(Keeper *, kiv_binbuf *b)
{
    binbuf_vinsert(b, "ssl", gensym("#X"), gensym("restore"), kiv_atom_long(3));
    return nullptr;
}

void *keeper_save2(Keeper *, kiv_binbuf *b)
{
    binbuf_vinsert(b, "sf", gensym("kept"), 2.5);
    return nullptr;
}

// Sees the entries written before it and gives one of them a new value.
void *keeper_append(Keeper *, kiv_dictionary *d)
{
    kiv_symbol *cls = nullptr;
    dictionary_getsym(d, S("kivclass"), &cls);
    dictionary_appendsym(d, S("seen_class"), cls ? cls : S("none"));
    dictionary_appendlong(d, S("seen_entries"), dictionary_getentrycount(d));
    kiv_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(&r[i], 5.0 * (i + 1));
    dictionary_appendatoms(d, S("patching_rect"), 4, r);
    return nullptr;
}

kiv_class *keeper_class()
{
    static kiv_class *c = keeper_like("wtest_keeper", kmeth(keeper_new), g_keeper,
                                      {{kmeth(keeper_save), "save"},
                                       {kmeth(keeper_save2), "save2"},
                                       {kmeth(keeper_append), "appendtodictionary"}});
    return c;
}

// An inner object whose class gains its writers only later.
kiv_class *g_late = nullptr;

void *late_new()
{
    return object_alloc(g_late);
}

kiv_class *late_class()
{
    static kiv_class *c = keeper_like("wtest_late", kmeth(late_new), g_late, {});
    return c;
}

// A box's (a cord's) own record writer: the class's, then one more entry.
void *own_box_record(void *x, kiv_dictionary *d)
{
    kiv_method base = class_method(object_class(x), S("appendtodictionary"));
    reinterpret_cast<void *(*)(void *, kiv_dictionary *)>(reinterpret_cast<void (*)(void)>(base))(x, d);
    dictionary_appendsym(d, S("written_by"), S("itself"));
    return nullptr;
}

bool has(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

struct DocumentSave : DocTest {};

} // namespace

TEST_F(DocumentSave, EveryFixtureAndExampleSavesAsItsRecordReads)
{
    const std::filesystem::path data = std::string(KIV_TEST_DATA) + "/patchers";
    std::vector<std::string> docs = documents_in(data);
    const std::vector<std::string> examples = documents_in(data / ".." / ".." / ".." / "examples");
    docs.insert(docs.end(), examples.begin(), examples.end());
    ASSERT_GE(docs.size(), 8u);
    for (const std::string &file : docs)
        expect_document_saves_alike(folder, std::filesystem::path(file).filename().string(), ptest::slurp(file));
}

TEST_F(DocumentSave, LargeFlatAndNestedDocumentsSaveAsTheirRecordsRead)
{
    std::string tree;
    for (int depth = 0; depth < 10; depth++)
        tree = ring(30, tree);
    const std::pair<const char *, std::string> docs[] = {{"flat.kivpat", "{ \"patcher\" : " + ring(600, "") + " }"},
                                                         {"tree.kivpat", "{ \"patcher\" : " + tree + " }"}};
    for (const auto &[name, text] : docs)
        expect_document_saves_alike(folder, name, text);
}

// An inner object's own record writer reads the entries written before it
// and replaces one: it is given the record as a dictionary holding them.
TEST_F(DocumentSave, AnInnerObjectReadingTheRecordSeesWhatWasWritten)
{
    keeper_class();
    void *p = from_text(document_json({box_json("obj-1", "wtest_keeper", 40, 50), box_json("obj-2", "+ 1", 90, 50)},
                                      {line_json("obj-2", 0, "obj-2", 1)}));
    ASSERT_NE(p, nullptr);
    const std::string text = kivtest::saved_document_text(p);
    kivtest::expect_saves_alike(p);
    expect_same_files(folder, p, "keeper.kivpat");
    EXPECT_TRUE(has(text, "\"seen_class\" : \"newobj\"")) << text;
    EXPECT_TRUE(has(text, "\"patching_rect\" : [ 5.0, 10.0, 15.0, 20.0 ]")) << text;
    EXPECT_FALSE(has(text, "\"seen_entries\" : 0")) << text;
    EXPECT_TRUE(has(text, "\"save\" : [ \"#X\", \"restore\", 3, \";\" ]")) << text;
    EXPECT_TRUE(has(text, "\"save2\" : [ \"kept\", 2.5, \";\" ]")) << text;
    // the replaced entry keeps its place: before "id", as the record has it
    EXPECT_LT(text.find("\"patching_rect\" : [ 5.0"), text.find("\"id\" : \"obj-1\"")) << text;
    freeobject(p);
}

// A box or cord answering "appendtodictionary" with a writer of its own has
// its record written as that writer makes it.
TEST_F(DocumentSave, RecordsOfOwnWritersAreWrittenAsTheyMakeThem)
{
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 40, 50), box_json("obj-2", "+ 2", 90, 50)},
                                      {line_json("obj-1", 0, "obj-2", 1), line_json("obj-2", 0, "obj-1", 0)}));
    ASSERT_NE(p, nullptr);
    const std::string before = kivtest::saved_document_text(p);
    ASSERT_EQ(object_addmethod(box(p, "obj-2"), kmeth(own_box_record), "appendtodictionary", KIV_A_CANT, 0), 0);
    ASSERT_EQ(object_addmethod(jpatcher_get_firstline(p), kmeth(own_box_record), "appendtodictionary", KIV_A_CANT, 0),
              0);
    const std::string text = kivtest::saved_document_text(p);
    kivtest::expect_saves_alike(p);
    expect_same_files(folder, p, "own.kivpat");
    EXPECT_FALSE(has(before, "written_by")) << before;
    // one box and one cord
    const size_t first = text.find("\"written_by\" : \"itself\"");
    ASSERT_NE(first, std::string::npos) << text;
    const size_t second = text.find("\"written_by\" : \"itself\"", first + 1);
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_EQ(text.find("\"written_by\" : \"itself\"", second + 1), std::string::npos) << text;
    EXPECT_LT(first, text.find("\"lines\"")) << text;
    EXPECT_GT(second, text.find("\"lines\"")) << text;
    freeobject(p);
}

namespace {

// The box's record as its "appendtodictionary" gives it.
kiv_dictionary *record_of(void *b)
{
    kiv_dictionary *d = dictionary_new();
    object_method(b, S("appendtodictionary"), d);
    return d;
}

// Each of the names is in the box's record exactly when the box's value of it
// does not pass the default test asked one attribute at a time.
void expect_record_follows_default_tests(void *b, const std::vector<const char *> &names)
{
    kiv_dictionary *d = record_of(b);
    for (const char *n : names)
        EXPECT_EQ(dictionary_hasentry(d, S(n)) != 0, jbox_isdefaultattribute(b, S(n)) == 0) << n;
    freeobject(d);
    kivtest::expect_saves_alike(jbox_get_patcher(b));
}

} // namespace

// The styled attributes a box takes from its style are left out of its record
// unread; what makes one of them the box's own (an own value, a getter that no
// longer reads the style) puts it back, as the one-by-one default test says.
TEST_F(DocumentSave, StyledAttributesAreWrittenExactlyWhenNotTakenFromTheStyle)
{
    const std::vector<const char *> styled = {"color",    "textcolor", "bgcolor",          "fontname",
                                              "fontsize", "fontface",  "textjustification"};
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 40, 50), box_json("obj-2", "+ 2", 90, 50)}, {}));
    ASSERT_NE(p, nullptr);
    kiv_jbox *b = box(p, "obj-1");
    {
        SCOPED_TRACE("as loaded");
        expect_record_follows_default_tests(b, styled);
        kiv_dictionary *d = record_of(b);
        for (const char *n : styled)
            EXPECT_FALSE(dictionary_hasentry(d, S(n))) << n;
        freeobject(d);
    }
    {
        SCOPED_TRACE("own values");
        ASSERT_EQ(object_attr_setparse(b, S("textcolor"), "1. 0. 0. 1."), 0);
        ASSERT_EQ(object_attr_setfloat(b, S("fontsize"), 19.), 0);
        expect_record_follows_default_tests(b, styled);
        kiv_dictionary *d = record_of(b);
        EXPECT_TRUE(dictionary_hasentry(d, S("textcolor")));
        EXPECT_TRUE(dictionary_hasentry(d, S("fontsize")));
        freeobject(d);
    }
    {
        SCOPED_TRACE("own values given back to the style");
        object_attr_setinherited(b, S("textcolor"), 1, 0);
        object_attr_setinherited(b, S("fontsize"), 1, 0);
        expect_record_follows_default_tests(b, styled);
        kiv_dictionary *d = record_of(b);
        EXPECT_FALSE(dictionary_hasentry(d, S("textcolor")));
        freeobject(d);
    }
    {
        SCOPED_TRACE("the class's getter replaced by one that reads the box");
        // a box holding no own value: its field holds what the box was made with
        kiv_jbox *other = box(p, "obj-2");
        void *attr = class_attr_get(object_class(other), S("bgcolor"));
        ASSERT_NE(attr, nullptr);
        const kiv_method styled_get = static_cast<kiv_attr *>(attr)->get;
        object_method(attr, S("setmethod"), S("get"), nullptr);
        ASSERT_NE(static_cast<kiv_attr *>(attr)->get, styled_get);
        expect_record_follows_default_tests(other, styled);
        EXPECT_EQ(jbox_isdefaultattribute(other, S("bgcolor")), 0);
        object_method(attr, S("setmethod"), S("get"), reinterpret_cast<void *>(styled_get));
        ASSERT_EQ(static_cast<kiv_attr *>(attr)->get, styled_get);
        expect_record_follows_default_tests(other, styled);
    }
    freeobject(p);
}

namespace {

// A getter of one whole number that always answers 1.
kiv_err answers_one(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return kivtest::answer_atom(ac, av, kivtest::atom_long(1));
}

} // namespace

// The whole numbers a box keeps in itself with a default of their own are
// written exactly when not at that default, as the one-by-one default test
// says; a getter that no longer reads the box's field is asked.
TEST_F(DocumentSave, WholeNumbersKeptInTheBoxAreWrittenExactlyWhenNotAtTheirDefault)
{
    const std::vector<const char *> kept = {"hidden", "background", "ignoreclick", "presentation"};
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 40, 50), box_json("obj-2", "+ 2", 90, 50)}, {}));
    ASSERT_NE(p, nullptr);
    kiv_jbox *b = box(p, "obj-1");
    auto in_record = [&](const char *n) {
        kiv_dictionary *d = record_of(b);
        const bool there = dictionary_hasentry(d, S(n)) != 0;
        freeobject(d);
        return there;
    };
    {
        SCOPED_TRACE("as loaded");
        expect_record_follows_default_tests(b, kept);
        for (const char *n : kept)
            EXPECT_FALSE(in_record(n)) << n;
    }
    for (const char *n : kept) {
        SCOPED_TRACE(n);
        ASSERT_EQ(object_attr_setlong(b, S(n), 1), 0);
        expect_record_follows_default_tests(b, kept);
        EXPECT_TRUE(in_record(n));
        ASSERT_EQ(object_attr_setlong(b, S(n), 0), 0);
        expect_record_follows_default_tests(b, kept);
        EXPECT_FALSE(in_record(n));
    }
    {
        SCOPED_TRACE("the class's getter replaced by one that does not read the field");
        void *attr = class_attr_get(object_class(b), S("hidden"));
        ASSERT_NE(attr, nullptr);
        const kiv_method field_get = static_cast<kiv_attr *>(attr)->get;
        object_method(attr, S("setmethod"), S("get"), reinterpret_cast<void *>(answers_one));
        EXPECT_EQ(jbox_isdefaultattribute(b, S("hidden")), 0);
        expect_record_follows_default_tests(b, kept);
        EXPECT_TRUE(in_record("hidden"));
        object_method(attr, S("setmethod"), S("get"), reinterpret_cast<void *>(field_get));
        ASSERT_EQ(static_cast<kiv_attr *>(attr)->get, field_get);
        expect_record_follows_default_tests(b, kept);
        EXPECT_FALSE(in_record("hidden"));
    }
    freeobject(p);
}

// What an inner object's record holds follows its class's writers and its
// attributes as they are at each save: a writer added to the class, and an
// attribute of the object's own flagged for saving, are written the next time.
TEST_F(DocumentSave, AnInnerObjectsLaterWritersAndOwnAttributesAreSavedNextTime)
{
    kiv_class *c = late_class();
    // one box only: nothing else is saved between its saves
    void *p = from_text(document_json({box_json("obj-1", "wtest_late", 40, 50)}, {}));
    ASSERT_NE(p, nullptr);
    const std::string before = kivtest::saved_document_text(p);
    EXPECT_FALSE(has(before, "\"save\"")) << before;
    EXPECT_FALSE(has(before, "saved_object_attributes")) << before;
    ASSERT_EQ(class_addmethod(c, kmeth(keeper_save), "save", KIV_A_CANT, 0), 0);
    const std::string later = kivtest::saved_document_text(p);
    kivtest::expect_saves_alike(p);
    EXPECT_TRUE(has(later, "\"save\" : [ \"#X\", \"restore\", 3, \";\" ]")) << later;
    void *inner = jbox_get_object(box(p, "obj-1"));
    ASSERT_NE(inner, nullptr);
    void *a = attribute_new_parse("keepme", S("long"), 0, "7");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(object_addattr(inner, a), 0);
    object_attr_addattr_parse(inner, "keepme", "save", S("long"), 0, "1");
    const std::string own = kivtest::saved_document_text(p);
    kivtest::expect_saves_alike(p);
    EXPECT_TRUE(has(own, "\"saved_object_attributes\"")) << own;
    EXPECT_TRUE(has(own, "\"keepme\" : 7")) << own;
    freeobject(p);
}

namespace {

// An inner object whose record writer, the first time it runs, makes the
// patcher it is given save every value.
void *g_imprint_target = nullptr;
kiv_class *g_imprinter = nullptr;

void *imprinter_new()
{
    return object_alloc(g_imprinter);
}

void *imprinter_append(Keeper *, kiv_dictionary *)
{
    if (void *p = g_imprint_target) {
        g_imprint_target = nullptr;
        void *a = attribute_new_parse("imprint", S("char"), 0, "1");
        if (a)
            object_addattr(p, a);
    }
    return nullptr;
}

kiv_class *imprinter_class()
{
    static kiv_class *c = keeper_like("wtest_imprinter", kmeth(imprinter_new), g_imprinter,
                                      {{kmeth(imprinter_append), "appendtodictionary"}});
    return c;
}

// The text of the box record holding that id.
std::string box_record_text(const std::string &text, const std::string &id)
{
    const size_t at = text.find("\"id\" : \"" + id + "\"");
    if (at == std::string::npos)
        return "";
    const size_t from = text.rfind("\"box\" :", at);
    const size_t to = text.find("\"box\" :", at);
    return text.substr(from, (to == std::string::npos ? text.find("\"lines\"") : to) - from);
}

} // namespace

// A patcher that gains "imprint" while it is saved has every value saved
// from then on in that same save (the boxes after, every cord); once the
// attribute is gone, the defaults are left out again.
TEST_F(DocumentSave, ImprintGainedDuringTheSaveHoldsForWhatIsWrittenAfter)
{
    imprinter_class();
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 40, 50), box_json("obj-2", "wtest_imprinter", 90, 50),
                                       box_json("obj-3", "+ 3", 140, 50)},
                                      {line_json("obj-1", 0, "obj-3", 1)}));
    ASSERT_NE(p, nullptr);
    const std::string plain = kivtest::saved_document_text(p);
    EXPECT_FALSE(has(plain, "\"textcolor\"")) << plain;
    g_imprint_target = p;
    const std::string text = kivtest::saved_document_text(p);
    ASSERT_EQ(g_imprint_target, nullptr);
    EXPECT_FALSE(has(box_record_text(text, "obj-1"), "\"textcolor\"")) << text;
    EXPECT_TRUE(has(box_record_text(text, "obj-3"), "\"textcolor\"")) << text;
    EXPECT_TRUE(has(text.substr(text.find("\"lines\"")), "\"color\"")) << text;
    kivtest::expect_saves_alike(p);
    ASSERT_EQ(object_deleteattr(p, S("imprint")), 0);
    const std::string after = kivtest::saved_document_text(p);
    EXPECT_EQ(after, plain);
    expect_same_files(folder, p, "imprint.kivpat");
    freeobject(p);
}

namespace {

// What a Save does with nothing but the patcher: the file its "savefilepath"
// names (an empty name: there is nowhere to save without asking).
kiv_err save_where_it_says(void *p)
{
    kiv_symbol *full = object_attr_getsym(p, S("savefilepath"));
    if (!full || !full->name[0])
        return KIV_ERR_GENERIC;
    char name[KIV_PATH_MAX];
    short path = 0;
    if (path_frompathname(full->name, &path, name) != 0)
        return KIV_ERR_GENERIC;
    return jpatcher_saveto(p, nullptr, name, path);
}

} // namespace

// A "filename" in a document's record names no place to save: the record
// keeps it as an attribute, but the paths a patcher answers and saves to are
// the file it was opened from or one the program chose, or none.
TEST_F(DocumentSave, AFileNameInTheRecordDecidesNoPath)
{
    const std::string victim = folder.write("victim.txt", "keep me");
    const std::string record = ", \"filename\" : \"" + victim + "\"";
    const std::string text = document_json({box_json("obj-1", "+ 1", 10, 10)}, {}, record);

    // made from the record alone: no file of its own
    void *made = from_text(text);
    ASSERT_NE(made, nullptr);
    auto text_of = [](void *x, const char *attr) { return std::string(object_attr_getsym(x, S(attr))->name); };
    EXPECT_EQ(text_of(made, "filename"), victim) << "still readable";
    EXPECT_EQ(text_of(made, "filepath"), "");
    EXPECT_EQ(text_of(made, "savefilepath"), "");
    EXPECT_NE(save_where_it_says(made), 0);
    EXPECT_TRUE(folder.bytes("victim.txt") == "keep me") << "the file the record names is written";
    // the program names its file: that one is written
    object_method(made, S("filename"), const_cast<char *>("chosen.kivpat"), reinterpret_cast<void *>(long(folder.id)));
    EXPECT_EQ(text_of(made, "filepath"), folder.tmp.dir() + "/chosen.kivpat");
    EXPECT_EQ(save_where_it_says(made), 0);
    EXPECT_FALSE(folder.bytes("chosen.kivpat").empty());
    freeobject(made);

    // opened from a file: that file is written, also after the attribute is set
    folder.write("opened.kivpat", text);
    void *opened = folder.load("opened.kivpat");
    ASSERT_NE(opened, nullptr);
    const std::string before = folder.bytes("opened.kivpat");
    object_attr_setsym(opened, S("filename"), S(victim.c_str()));
    EXPECT_EQ(text_of(opened, "savefilepath"), folder.tmp.dir() + "/opened.kivpat");
    EXPECT_EQ(save_where_it_says(opened), 0);
    EXPECT_TRUE(folder.bytes("opened.kivpat") != before) << "the opened file is written";
    EXPECT_TRUE(folder.bytes("victim.txt") == "keep me") << "the file the record names is written";
    freeobject(opened);
}

// The preference "savesingletons" (on at start) adds each document saved
// into a search-path folder to the path cache, so it is found by name at
// once; off, it is found only after the folder is read again.
TEST_F(DocumentSave, SavedDocumentsJoinThePathCacheWhileThePreferenceIsOn)
{
    auto found = [](const std::string &name) {
        char file[KIV_PATH_MAX];
        std::snprintf(file, sizeof file, "%s", name.c_str());
        short path = 0;
        kiv_uint32 type = 0;
        return locatefile_extended(file, &path, &type, nullptr, 0) == 0;
    };
    const std::string stem = "dtest-singleton-" + std::to_string(::getpid());
    ASSERT_EQ(preferences_getchar(S("savesingletons")), 1) << "the preference's start value";
    ASSERT_EQ(path_addpath(folder.id, 0, 0), 0);
    locatefile_setsearchformissing(0); // only the cache answers
    void *p = from_text(document_json({box_json("obj-1", "+ 1", 10, 10)}, {}));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(found(stem + "-on.kivpat"));
    folder.save(p, stem + "-on.kivpat");
    EXPECT_TRUE(found(stem + "-on.kivpat"));
    ASSERT_EQ(preferences_setchar(S("savesingletons"), 0), 0);
    folder.save(p, stem + "-off.kivpat");
    EXPECT_FALSE(found(stem + "-off.kivpat"));
    preferences_setchar(S("savesingletons"), 1);
    locatefile_setsearchformissing(1);
    path_removefromsearchpath(nullptr, folder.id, 0);
    freeobject(p);
}
