// Helpers of the document tests: loading a fixture document or a document
// text from a temporary folder, saving a patcher and reading the bytes
// back, the kernel connections of an outlet, and a box class that records
// what reaches it (its inlet and the message).
#pragma once

#include "patcher_test_util.h"

#include "../files/files_test_util.h"

#include <kiv/kiv_inlet.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_loadbang.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_proxy.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/flow/outlet_private.h"

#include <string>
#include <vector>

namespace dtest {

using ptest::S;

inline std::string data_file(const char *name)
{
    return std::string(KIV_TEST_DATA) + "/patchers/" + name;
}

// A document loaded from a file of the test data.
inline void *load_data(const char *name)
{
    char file[KIV_PATH_MAX];
    short path = 0;
    if (path_frompathname(data_file(name).c_str(), &path, file) != 0)
        return nullptr;
    return jpatcher_load_namespace(file, path, 0, nullptr, nullptr);
}

// A folder of its own for written documents.
struct Folder {
    filestest::TempDir tmp;
    short id = tmp.id();
    std::string write(const std::string &name, const std::string &text) const { return tmp.write(name, text); }
    std::string bytes(const std::string &name) const { return ptest::slurp(tmp.dir() + "/" + name); }
    void *load(const std::string &name) const { return jpatcher_load_namespace(name.c_str(), id, 0, nullptr, nullptr); }
    // Saves the patcher and answers the bytes written.
    std::string save(void *p, const std::string &name) const
    {
        EXPECT_EQ(jpatcher_saveto(p, nullptr, name.c_str(), id), 0);
        return bytes(name);
    }
};

// The live connections of an outlet to the receiver.
inline int connections(void *outlet, void *receiver)
{
    int n = 0;
    for (kiv_dll *c = static_cast<kiv_outlet *>(outlet)->head.load(); c; c = c->next.load())
        if (!c->dead.load() && c->w1 == receiver)
            n++;
    return n;
}

// The box of a patcher with that id.
inline kiv_jbox *box(void *p, const char *id)
{
    return static_cast<kiv_jbox *>(jpatcher_getboxbyid(p, S(id)));
}

inline int line_count(void *p)
{
    int n = 0;
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        n++;
    return n;
}

// ---- a box that records what reaches it: "dtest_rec name" ----

struct Rec {
    kiv_object ob;
    void *obex;
    kiv_symbol *name;
    void *proxy;
    kiv_int32 inletnum;
    void *out;
};

inline std::vector<std::string> &rec_log()
{
    static std::vector<std::string> log;
    return log;
}

inline kiv_class *rec_class();

inline void rec_note(Rec *x, const std::string &what)
{
    rec_log().push_back(std::string(x->name->name) + ":" + std::to_string(proxy_getinlet(x)) + " " + what);
}

inline void *rec_int(Rec *x, kiv_atom_long n)
{
    rec_note(x, "int " + std::to_string(n));
    outlet_int(x->out, n);
    return nullptr;
}

inline void *rec_bang(Rec *x)
{
    rec_note(x, "bang");
    outlet_bang(x->out);
    return nullptr;
}

inline void *rec_stage(Rec *x, kiv_symbol *s, kiv_atom_long, kiv_atom *)
{
    rec_note(x, s->name);
    return nullptr;
}

inline void *rec_loadbang(Rec *x)
{
    rec_note(x, "loadbang");
    return nullptr;
}

inline void *rec_freebang(Rec *x)
{
    rec_note(x, "freebang");
    return nullptr;
}

inline void *rec_new(kiv_symbol *name)
{
    auto *x = static_cast<Rec *>(object_alloc(rec_class()));
    x->name = name && name->name[0] ? name : S("rec");
    x->proxy = proxy_new(x, 1, &x->inletnum);
    x->out = outlet_new(x, nullptr);
    return x;
}

inline void rec_free(Rec *x)
{
    if (x->proxy)
        freeobject(x->proxy);
}

inline kiv_class *rec_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("dtest_rec", kmeth(rec_new), kmeth(rec_free), sizeof(Rec), nullptr, KIV_A_OPTSYM, 0);
        class_obexoffset_set(k, offsetof(Rec, obex));
        class_addmethod(k, kmeth(rec_int), "int", KIV_A_LONG, 0);
        class_addmethod(k, kmeth(rec_bang), "bang", 0);
        class_addmethod(k, kmeth(rec_loadbang), "loadbang", 0);
        class_addmethod(k, kmeth(rec_freebang), "freebang", 0);
        for (const char *stage : {"loadbang_start", "loadbang_parameter", "loadbang_pattr", "loadbang_internal",
                                  "loadbang_end", "aftersnapshotrestore", "closebang"})
            class_addmethod(k, kmeth(rec_stage), stage, KIV_A_GIMME, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// The patcher's saved document as JSON text (less the entry without, when given).
inline std::string saved(void *p, const char *without = nullptr)
{
    kiv_dictionary *d = dictionary_new();
    object_method(p, S("appendtodictionary"), d);
    if (without)
        dictionary_deleteentry(d, S(without));
    kiv_handle h = nullptr;
    std::string s = dictionary_tojson(d, &h) == 0 && h ? h->data : "<none>";
    if (h)
        sysmem_freehandle(h);
    freeobject(d);
    return s;
}

// The cords in list order, each as "from:outlet>to:inlet" by box ids.
inline std::vector<std::string> cords_in_order(void *p)
{
    std::vector<std::string> v;
    for (void *l = jpatcher_get_firstline(p); l; l = jpatchline_get_nextline(l))
        v.push_back(std::string(jbox_get_id(jpatchline_get_box1(l))->name) + ":" +
                    std::to_string(jpatchline_get_outletnum(l)) + ">" + jbox_get_id(jpatchline_get_box2(l))->name +
                    ":" + std::to_string(jpatchline_get_inletnum(l)));
    return v;
}

// The ids of the boxes, walking from the first object.
inline std::vector<std::string> ids_in_order(void *p)
{
    std::vector<std::string> v;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        v.push_back(jbox_get_id(b)->name);
    return v;
}

// ---- documents as text ----

// One object box record.
inline std::string box_json(const std::string &id, const std::string &text, double x, double y,
                            const std::string &extra = "")
{
    return "{ \"box\" : { \"id\" : \"" + id + "\", \"kivclass\" : \"newobj\", \"patching_rect\" : [ " +
           std::to_string(x) + ", " + std::to_string(y) + ", 60.0, 22.0 ], \"text\" : \"" + text + "\"" + extra +
           " } }";
}

inline std::string line_json(const std::string &from, int outlet, const std::string &to, int inlet,
                             const std::string &extra = "")
{
    return "{ \"patchline\" : { \"source\" : [ \"" + from + "\", " + std::to_string(outlet) +
           " ], \"destination\" : [ \"" + to + "\", " + std::to_string(inlet) + " ]" + extra + " } }";
}

inline std::string join(const std::vector<std::string> &v)
{
    std::string s;
    for (size_t i = 0; i < v.size(); i++)
        s += (i ? ", " : "") + v[i];
    return s;
}

// The inside of a "patcher" entry.
inline std::string patcher_json(const std::vector<std::string> &boxes, const std::vector<std::string> &lines,
                                const std::string &extra = "")
{
    return "{ \"fileversion\" : 1, \"appversion\" : { \"major\" : 7, \"minor\" : 0, \"revision\" : 0 }" + extra +
           ", \"boxes\" : [ " + join(boxes) + " ], \"lines\" : [ " + join(lines) + " ] }";
}

inline std::string document_json(const std::vector<std::string> &boxes, const std::vector<std::string> &lines,
                                 const std::string &extra = "")
{
    return "{ \"patcher\" : " + patcher_json(boxes, lines, extra) + " }";
}

// A patcher made from a document text without a file.
inline void *from_text(const std::string &json)
{
    kiv_dictionary *d = dictionary_new();
    if (dictionary_parsejson(d, kiv_atom_long(json.size()), json.c_str()) != 0) {
        freeobject(d);
        return nullptr;
    }
    void *doc = nullptr;
    dictionary_getdictionary(d, S("patcher"), &doc);
    kiv_atom a;
    atom_setobj(&a, doc);
    void *p = object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
    freeobject(d);
    return p;
}

struct DocTest : ::testing::Test {
    Folder folder;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        rec_class();
        rec_log().clear();
        ASSERT_NE(folder.id, 0);
    }
};

} // namespace dtest
