// Patcher documents: load, save, load, save writes the same bytes twice over
// fixtures with placeholders, subpatchers, box groups and unusual cords and
// attributes; the stacking order and the cord list survive a trip; an old
// document reads as version 5 while it loads and is written as current; the
// writer's parts; freeing a loaded patcher gives back every block.
#include "document_test_util.h"

#include <kiv/kiv_sysmem.h>

#include <cstdlib>

using namespace dtest;

namespace {

// The id table keeps the slot list of a key once used: the slots of the
// next patcher ids are used once before a count of blocks starts.
void warm_next_patcher_ids(int n)
{
    auto *p = static_cast<kiv_patcher *>(kivtest::new_patcher());
    const long last = std::atol(p->patcherid->name + 4);
    freeobject(p);
    for (int i = 1; i <= n; i++) {
        kiv_symbol *id = gensym(("pat-" + std::to_string(last + i)).c_str());
        hashtab_storeflags(jpatcher_idtable(), id, jpatcher_idtable(), KIV_HT_NOFREE);
        hashtab_chuckkey(jpatcher_idtable(), id);
    }
}

struct Documents : DocTest {};

TEST_F(Documents, LoadSaveLoadSaveWritesTheSameBytes)
{
    for (const char *name : {"roundtrip_graph.kivpat", "roundtrip_placeholders.kivpat",
                             "roundtrip_subpatchers.kivpat", "roundtrip_old.kivpat"}) {
        SCOPED_TRACE(name);
        // saved in place: the document names its own file
        folder.write(name, ptest::slurp(data_file(name)));
        void *p1 = folder.load(name);
        ASSERT_NE(p1, nullptr);
        const std::string first = folder.save(p1, name);
        const std::vector<std::string> boxes1 = ids_in_order(p1), cords1 = cords_in_order(p1);
        freeobject(p1);
        void *p2 = folder.load(name);
        ASSERT_NE(p2, nullptr);
        EXPECT_EQ(ids_in_order(p2), boxes1);
        EXPECT_EQ(cords_in_order(p2), cords1);
        const std::string second = folder.save(p2, name);
        freeobject(p2);
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first, second);
    }
}

TEST_F(Documents, WhatTheFixturesKeep)
{
    void *p = load_data("roundtrip_graph.kivpat");
    ASSERT_NE(p, nullptr);
    kiv_dictionary *d = dictionary_new();
    object_method(p, S("appendtodictionary"), d);
    kiv_atom_long v = 0;
    EXPECT_EQ(dictionary_getlong(d, S("fileversion"), &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_TRUE(dictionary_entryisdictionary(d, S("appversion")));
    kiv_symbol *sdesc = nullptr;
    EXPECT_EQ(dictionary_getsym(d, S("description"), &sdesc), 0);
    EXPECT_EQ(sdesc, S("a graph with unusual cords"));
    kiv_atom_long n = 0;
    kiv_atom *lines = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("lines"), &n, &lines), 0);
    EXPECT_EQ(n, 7);
    // the first cord of the document is written first again, by its box id
    void *first = nullptr;
    dictionary_getdictionary(static_cast<kiv_dictionary *>(atom_getobj(lines)), S("patchline"), &first);
    kiv_atom_long sn = 0;
    kiv_atom *src = nullptr;
    ASSERT_EQ(dictionary_getatoms(static_cast<kiv_dictionary *>(first), S("source"), &sn, &src), 0);
    EXPECT_EQ(atom_getsym(src), S("obj-1"));
    EXPECT_TRUE(dictionary_hasentry(static_cast<kiv_dictionary *>(first), S("color")));
    freeobject(d);
    freeobject(p);
}

TEST_F(Documents, AnOldDocumentReadsAsVersionFiveAndIsWrittenCurrent)
{
    static std::vector<kiv_atom_long> seen;
    static kiv_class *probe = [] {
        auto ctor = [](kiv_symbol *) -> void * {
            seen.push_back(jpatcher_dictionary_version());
            return rec_new(S("probe"));
        };
        kiv_class *k = class_new("dtest_versionprobe", kmeth(+ctor), kmeth(rec_free), sizeof(Rec), nullptr,
                                 KIV_A_OPTSYM, 0);
        class_obexoffset_set(k, offsetof(Rec, obex));
        class_register(S("box"), k);
        return k;
    }();
    ASSERT_NE(probe, nullptr);
    seen.clear();
    const std::string boxes = box_json("obj-1", "dtest_versionprobe", 20, 20, ", \"fontsize\" : 12.0");
    folder.write("old.kivpat", "{ \"patcher\" : { \"boxes\" : [ " + boxes + " ], \"lines\" : [ ] } }");
    folder.write("new.kivpat", document_json({boxes}, {}));
    void *old = folder.load("old.kivpat");
    void *fresh = folder.load("new.kivpat");
    ASSERT_NE(old, nullptr);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(seen, (std::vector<kiv_atom_long>{5, 7}));
    // the old sizes are converted once; both patchers now hold current sizes
    EXPECT_GT(jbox_get_fontsize(box(old, "obj-1")), 12.0);
    EXPECT_EQ(jbox_get_fontsize(box(fresh, "obj-1")), 12.0);
    EXPECT_EQ(jpatcher_get_fileversion(old), 1);
    const std::string once = folder.save(old, "old-saved.kivpat");
    EXPECT_NE(once.find("\"fileversion\" : 1"), std::string::npos);
    freeobject(old);
    freeobject(fresh);
}

TEST_F(Documents, ANewPatcherHoldsCurrentFontSizes)
{
    void *p = kivtest::new_patcher();
    EXPECT_EQ(jpatcher_get_fileversion(p), jpatcher_get_currentfileversion());
    void *b = newobject_sprintf(p, "@kivclass newobj @text \"+ 1\" @fontsize 12");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(jbox_get_fontsize(b), 12.0);
    freeobject(p);
}

// A box made from a record leaves the record as it was, so one record can
// make many boxes: an old record with only "rect", and a subpatcher's.
TEST_F(Documents, NewobjectLeavesTheCallersRecordAsItWas)
{
    const std::vector<std::string> records = {
        "{ \"box\" : { \"id\" : \"obj-7\", \"kivclass\" : \"newobj\", \"rect\" : [ 5.0, 6.0, 60.0, 22.0 ], "
        "\"text\" : \"+ 3\" } }",
        "{ \"box\" : { \"id\" : \"obj-8\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ 5.0, 6.0, 60.0, 22.0 ], "
        "\"text\" : \"p inner\", \"patcher\" : " + patcher_json({box_json("obj-1", "+ 1", 20, 20)}, {}) + " } }",
    };
    auto json = [](kiv_dictionary *d) {
        kiv_handle h = nullptr;
        std::string s = d && dictionary_tojson(d, &h) == 0 && h ? h->data : "<none>";
        if (h)
            sysmem_freehandle(h);
        return s;
    };
    for (const std::string &text : records) {
        SCOPED_TRACE(text);
        kiv_dictionary *outer = dictionary_new();
        ASSERT_EQ(dictionary_parsejson(outer, kiv_atom_long(text.size()), text.c_str()), 0);
        const std::string before = json(outer);
        void *p = kivtest::new_patcher();
        for (int i = 0; i < 2; i++) {
            kiv_atom a, rv;
            atom_setobj(&a, outer);
            atom_setobj(&rv, nullptr);
            object_method_typed(p, S("newobject"), 1, &a, &rv);
            EXPECT_NE(atom_getobj(&rv), nullptr);
            EXPECT_EQ(json(outer), before);
        }
        freeobject(p);
        freeobject(outer);
    }
}

TEST_F(Documents, BoxesAndCordsKeepTheirOrderThroughATrip)
{
    // the document lists the front box first; the list keeps it on top
    std::vector<std::string> boxes, lines;
    for (int i = 1; i <= 5; i++)
        boxes.push_back(box_json("obj-" + std::to_string(i), "+ " + std::to_string(i), 20.0 * i, 20));
    boxes.push_back(box_json("obj-6", "+ 6", 5, 5, ", \"background\" : 1"));
    for (int i = 1; i < 5; i++)
        lines.push_back(line_json("obj-" + std::to_string(i), 0, "obj-" + std::to_string(i + 1), 1));
    void *p = from_text(document_json(boxes, lines));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(ids_in_order(p), (std::vector<std::string>{"obj-6", "obj-5", "obj-4", "obj-3", "obj-2", "obj-1"}));
    EXPECT_EQ(cords_in_order(p),
              (std::vector<std::string>{"obj-4:0>obj-5:1", "obj-3:0>obj-4:1", "obj-2:0>obj-3:1", "obj-1:0>obj-2:1"}));
    kiv_dictionary *d = dictionary_new();
    object_method(p, S("appendtodictionary"), d);
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, S("boxes"), &n, &av), 0);
    ASSERT_EQ(n, 6);
    std::vector<std::string> written;
    for (kiv_atom_long i = 0; i < n; i++) {
        void *rec = nullptr;
        dictionary_getdictionary(static_cast<kiv_dictionary *>(atom_getobj(av + i)), S("box"), &rec);
        kiv_symbol *id = nullptr;
        dictionary_getsym(static_cast<kiv_dictionary *>(rec), S("id"), &id);
        written.push_back(id->name);
    }
    EXPECT_EQ(written, (std::vector<std::string>{"obj-1", "obj-2", "obj-3", "obj-4", "obj-5", "obj-6"}));
    freeobject(d);
    freeobject(p);
}

TEST_F(Documents, FreeingALoadedPatcherGivesBackEveryBlock)
{
    std::vector<std::string> boxes, lines;
    boxes.push_back(box_json("obj-1", "dtest_rec a", 20, 20));
    boxes.push_back(box_json("obj-2", "+ 1", 20, 60));
    boxes.push_back(box_json("obj-3", "p sub", 20, 100,
                             ", \"patcher\" : " + patcher_json({box_json("obj-1", "dtest_rec inner", 10, 10)}, {})));
    boxes.push_back(box_json("obj-4", "nosuchclass 1", 20, 140));
    lines.push_back(line_json("obj-1", 0, "obj-2", 0));
    lines.push_back(line_json("obj-2", 0, "obj-4", 2));
    const std::string json = document_json(boxes, lines);
    kivtest::ConsoleMark mark;
    freeobject(from_text(json)); // the first load makes what lives on (symbols, tables)
    qelem_service();
    console_lines_clear();
    warm_next_patcher_ids(2);
    qelem_service();
    const kiv_atom_long before = sysmem_blockcount();
    void *p = from_text(json);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(line_count(p), 2);
    rec_log().clear();
    freeobject(p);
    qelem_service(); // what freeing handed to the main thread's queue
    console_lines_clear();
    EXPECT_EQ(sysmem_blockcount(), before);
    EXPECT_EQ(rec_log(), (std::vector<std::string>{"a:0 freebang", "inner:0 freebang"}));
}

// Records with more entries than most: a cord with every optional entry and a
// box with many attributes keep all of them, in their order, through a trip.
TEST_F(Documents, LongRecordsKeepEveryEntryInOrder)
{
    const std::string many = ", \"varname\" : \"many\", \"hidden\" : 1, \"background\" : 1, \"fontsize\" : 15.0, "
                             "\"presentation\" : 1, \"presentation_rect\" : [ 5.0, 6.0, 70.0, 22.0 ]";
    const std::string cord = ", \"hidden\" : 1, \"color\" : [ 0.1, 0.2, 0.3, 1.0 ], \"midpoints\" : [ 30.0, 60.0, 90.0, 60.0 ]";
    folder.write("long.kivpat", document_json({box_json("obj-1", "+ 1", 20, 20, many), box_json("obj-2", "+ 2", 20, 100),
                                               box_json("obj-3", "+ 3", 120, 100)},
                                              {line_json("obj-1", 0, "obj-2", 0, cord), line_json("obj-1", 0, "obj-3", 0)}));
    void *p = folder.load("long.kivpat");
    ASSERT_NE(p, nullptr);
    const std::string first = folder.save(p, "long.kivpat");
    freeobject(p);
    void *q = folder.load("long.kivpat");
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(folder.save(q, "long.kivpat"), first);
    freeobject(q);
    auto in_order = [&](std::initializer_list<const char *> keys) {
        size_t at = 0;
        for (const char *k : keys) {
            std::string key = "\"";
            key.append(k).append("\" : ");
            at = first.find(key, at);
            if (at == std::string::npos)
                return ::testing::AssertionFailure() << k << " missing or out of order";
        }
        return ::testing::AssertionSuccess();
    };
    EXPECT_TRUE(in_order({"kivclass", "varname", "text", "presentation_rect", "patching_rect", "hidden", "fontsize",
                          "id", "background", "presentation", "numinlets", "numoutlets", "outlettype"}));
    EXPECT_TRUE(in_order({"source", "destination", "hidden", "color", "midpoints", "order"}));
}

// Among the boxes and cords of a document, entries of other shapes (numbers,
// strings, arrays, dictionaries without a record or with a record of another
// kind, a record after another entry) are passed over or made as before,
// whether the document is read from a file or given as a dictionary.
TEST_F(Documents, EntriesOfOtherShapesAmongTheRecordsLeaveTheRestAsTheyWere)
{
    const std::vector<std::string> odd_boxes = {
        "5", "\"a string\"", "[ 1, 2 ]", "{ }", "{ \"box\" : 3 }", "{ \"box\" : [ 1, 2 ] }",
        "{ \"box\" : \"text\" }", "{ \"other\" : { \"x\" : [ 1.0, 2.0 ] } }"};
    const std::vector<std::string> odd_lines = {"7", "[ 3 ]", "{ }", "{ \"patchline\" : 3 }",
                                                "{ \"patchline\" : [ \"obj-1\", 0 ] }",
                                                "{ \"other\" : { \"source\" : [ \"obj-1\", 0 ] } }"};
    std::vector<std::string> boxes, lines, ids, cords;
    for (int i = 1; i <= 14; i++) {
        const std::string id = "obj-" + std::to_string(i);
        if (i == 14)
            // a record after another entry
            boxes.push_back("{ \"other\" : { \"y\" : \"z\" }, " + box_json(id, "+ 14", 10, 10).substr(2));
        else
            boxes.push_back(box_json(id, "+ " + std::to_string(i), 20.0 * i, 20));
        ids.insert(ids.begin(), id);
        if (i % 2 == 0)
            boxes.push_back(odd_boxes[size_t(i / 2) % odd_boxes.size()]);
    }
    for (int i = 1; i < 14; i++) {
        const std::string from = "obj-" + std::to_string(i), to = "obj-" + std::to_string(i + 1);
        lines.push_back(line_json(from, 0, to, 1));
        cords.insert(cords.begin(), from + ":0>" + to + ":1");
        if (i % 2)
            lines.push_back(odd_lines[size_t(i / 2) % odd_lines.size()]);
    }
    const std::string json = document_json(boxes, lines);
    kivtest::ConsoleMark mark;
    folder.write("shapes.kivpat", json);
    for (void *p : {folder.load("shapes.kivpat"), from_text(json)}) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(ids_in_order(p), ids);
        EXPECT_EQ(cords_in_order(p), cords);
        freeobject(p);
    }
    console_lines_clear();
}

} // namespace

// A name space that is a number or empty text is the "box" one: the boxes
// are of the same classes on the first load as after a save.
TEST_F(Documents, ANumberOrEmptyNameSpaceIsTheBoxOne)
{
    for (const char *ns : {"1", "\"\""}) {
        SCOPED_TRACE(ns);
        folder.write("ns.kivpat", std::string("{ \"patcher\" : { \"classnamespace\" : ") + ns +
                                      ", \"boxes\" : [ { \"box\" : { \"id\" : \"obj-1\", \"kivclass\" : \"newobj\", "
                                      "\"text\" : \"print\" } } ] } }");
        void *p1 = folder.load("ns.kivpat");
        ASSERT_NE(p1, nullptr);
        EXPECT_EQ(object_classname(jbox_get_object(box(p1, "obj-1"))), S("print"));
        const std::string first = folder.save(p1, "ns.kivpat");
        freeobject(p1);
        void *p2 = folder.load("ns.kivpat");
        ASSERT_NE(p2, nullptr);
        EXPECT_EQ(folder.save(p2, "ns.kivpat"), first);
        freeobject(p2);
    }
}
