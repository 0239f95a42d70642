// Helpers of the patcher tests: a patcher fixture, stand-in boxes (objects
// that carry an "id" and wrap an inner object), cords, views and a
// controller, all of test classes of their own.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "patcher/patcher_private.h"

#include <cstddef>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ptest {

// Equal strings give the same symbol pointer, which is why the tests compare names with a plain
// EXPECT_EQ.
inline kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// A file's bytes.
inline std::string slurp(const std::string &path)
{
    // Binary mode keeps line ends as they are on disk, so two reads can be compared byte for byte.
    // A file that cannot be opened gives an empty string, just as an empty file does.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// ---- the object a box wraps ----

struct Inner {
    // The object header has to come first, since the kernel handles the record through a
    // kiv_object pointer. The other records here follow the same rule.
    kiv_object ob;
    void *obex;
    void *sub; // a subpatcher it reports, or null
};

// Answers by index: 0 gives the subpatcher and higher numbers give null, so a caller counting up
// from 0 stops at 1 at the latest.
inline void *inner_subpatcher(Inner *x, kiv_atom_long index, void *)
{
    return index == 0 ? x->sub : nullptr;
}

// The inner object owns its subpatcher. A test may have freed the subpatcher already, hence the
// check before freeing it here.
inline void inner_free(Inner *x)
{
    if (x->sub && !object_isnogood(x->sub))
        freeobject(x->sub);
}

inline kiv_class *inner_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ptest_inner", nullptr, kmeth(inner_free), sizeof(Inner), nullptr, 0);
        // Tells the kernel where the record keeps its obex pointer. make_box relies on it when it
        // stores "#B" and "#P" in the object.
        class_obexoffset_set(k, offsetof(Inner, obex));
        class_addmethod(k, kmeth(inner_subpatcher), "subpatcher", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// ---- boxes ----

// A box record first (the object it wraps is the record's), then the test's
// own attribute storage.
struct Box {
    kiv_jbox jb;
    kiv_symbol *id, *varname, *kivclass, *fontname;
    void *patcher;
    void *inner;
    unsigned char background, hidden;
    unsigned char parameter_enable;
    double patching_rect[4], presentation_rect[4];
    double fontsize;
};

// Setting "varname" tells the patcher, as a box does.
inline kiv_err box_set_varname(Box *b, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = ac > 0 ? atom_getsym(av) : nullptr;
    // Has to be read before the new name is stored, or the old state would be lost and clearing a
    // name could not be told from setting none.
    bool had = b->varname && b->varname->name[0];
    b->varname = s ? s : S("");
    // Naming the box sends "varname_set", clearing an existing name sends "varname_unset", and
    // going from no name to no name sends "none". A box outside a patcher has nobody to tell.
    if (b->patcher)
        jpatcher_sendboxnotify(b->patcher, b, S(b->varname->name[0] ? "varname_set" : (had ? "varname_unset" : "none")));
    return 0;
}

inline void box_free(Box *b)
{
    // The box leaves its patcher while its inner object is still alive, so the patcher never has a
    // box in its list whose object is gone.
    if (b->patcher)
        jpatcher_removebox(b->patcher, b);
    if (b->inner && !object_isnogood(b->inner))
        freeobject(b->inner);
}

inline kiv_class *box_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ptest_box", nullptr, kmeth(box_free), sizeof(Box), nullptr, 0);
        // The obex pointer lies inside the embedded box record, so its offset is taken through jb.
        class_obexoffset_set(k, offsetof(Box, jb.b_obex));
        k->c_flags |= KIV_CLASS_UI;
        class_addattr(k, attr_offset_new("id", S("symbol"), 0, nullptr, nullptr, offsetof(Box, id)));
        // This attribute has a setter of its own because a change must reach the patcher. The
        // others here are plain fields written by offset, with no notice.
        class_addattr(k, attr_offset_new("varname", S("symbol"), 0, nullptr, kmeth(box_set_varname),
                                         offsetof(Box, varname)));
        class_addattr(k, attr_offset_new("kivclass", S("symbol"), 0, nullptr, nullptr, offsetof(Box, kivclass)));
        class_addattr(k, attr_offset_new("fontname", S("symbol"), 0, nullptr, nullptr, offsetof(Box, fontname)));
        class_addattr(k, attr_offset_new("patcher", S("object"), 0, nullptr, nullptr, offsetof(Box, patcher)));
        class_addattr(k, attr_offset_new("background", S("char"), 0, nullptr, nullptr, offsetof(Box, background)));
        class_addattr(k, attr_offset_new("hidden", S("char"), 0, nullptr, nullptr, offsetof(Box, hidden)));
        class_addattr(k, attr_offset_new("parameter_enable", S("char"), 0, nullptr, nullptr,
                                         offsetof(Box, parameter_enable)));
        class_addattr(k, attr_offset_new("fontsize", S("float64"), 0, nullptr, nullptr, offsetof(Box, fontsize)));
        class_addattr(k, attr_offset_array_new("patching_rect", S("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(Box, patching_rect)));
        class_addattr(k, attr_offset_array_new("presentation_rect", S("float64"), 4, 0, nullptr, nullptr, 0,
                                               offsetof(Box, presentation_rect)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A box with that id in patcher p (null: in none), wrapping a new inner
// object unless bare; added to the patcher.
inline Box *make_box(void *p, const char *id, bool bare = false)
{
    auto *b = static_cast<Box *>(object_alloc(box_class()));
    b->id = S(id);
    b->varname = S("");
    b->kivclass = S("newobj");
    b->patcher = p;
    if (!bare) {
        auto *in = static_cast<Inner *>(object_alloc(inner_class()));
        // The inner object can find its box under "#B" and, when there is one, its patcher under
        // "#P". Both are stored before the box is added, so they are in place if the patcher looks
        // at the object then.
        object_obex_store(in, S("#B"), b);
        if (p)
            object_obex_store(in, S("#P"), p);
        b->inner = in;
        b->jb.b_object = in;
    }
    if (p) {
        // EXPECT and not ASSERT, because gtest's ASSERT returns without a value and so does not
        // compile in a function that returns a pointer.
        EXPECT_EQ(jpatcher_addbox(p, b, nullptr), 0) << id;
    }
    return b;
}

// ---- cords ----

struct Line {
    kiv_object ob;
    void *box1, *box2;
    kiv_atom_long outletnum, inletnum;
    void *patcher;
};

// Writes each end of the cord as a pair of box id and number. A cord from outlet 0 of obj-1 to
// inlet 1 of obj-2 gives source "obj-1" 0 and destination "obj-2" 1.
inline void *line_appendtodictionary(Line *l, kiv_dictionary *d)
{
    kiv_atom src[2], dst[2];
    atom_setsym(&src[0], jbox_get_id(l->box1));
    atom_setlong(&src[1], l->outletnum);
    atom_setsym(&dst[0], jbox_get_id(l->box2));
    atom_setlong(&dst[1], l->inletnum);
    dictionary_appendatoms(d, S("source"), 2, src);
    dictionary_appendatoms(d, S("destination"), 2, dst);
    return nullptr;
}

// A cord takes itself out of its patcher when freed. One whose patcher field is null is simply
// released.
inline void line_free(Line *l)
{
    if (l->patcher)
        jpatcher_removeline(l->patcher, l);
}

inline kiv_class *line_class()
{
    static kiv_class *c = [] {
        // named like the cord class (references go by class name), never registered
        kiv_class *k = class_new("jpatchline", nullptr, kmeth(line_free), sizeof(Line), nullptr, 0);
        class_addattr(k, attr_offset_new("box1", S("object"), 0, nullptr, nullptr, offsetof(Line, box1)));
        class_addattr(k, attr_offset_new("box2", S("object"), 0, nullptr, nullptr, offsetof(Line, box2)));
        class_addattr(k, attr_offset_new("outletnum", S("atom_long"), 0, nullptr, nullptr, offsetof(Line, outletnum)));
        class_addattr(k, attr_offset_new("inletnum", S("atom_long"), 0, nullptr, nullptr, offsetof(Line, inletnum)));
        class_addmethod(k, kmeth(line_appendtodictionary), "appendtodictionary", KIV_A_CANT, 0);
        return k;
    }();
    return c;
}

inline Line *make_line(void *p, void *b1, kiv_atom_long outlet, void *b2, kiv_atom_long inlet)
{
    auto *l = static_cast<Line *>(object_alloc(line_class()));
    l->box1 = b1;
    l->box2 = b2;
    l->outletnum = outlet;
    l->inletnum = inlet;
    l->patcher = p;
    // The ends and numbers are filled in first, so the patcher receives a complete cord.
    EXPECT_EQ(jpatcher_addline(p, l), 0);
    return l;
}

// ---- views ----

struct View {
    kiv_object ob;
    void *patcher;
    unsigned char presentation;
    long vis;
    // Held by pointer because object_alloc reserves raw bytes and runs no C++ constructor.
    // make_view creates the vector and view_free deletes it.
    std::vector<std::string> *log;
};

// Logs the message name plus the first argument if that is a symbol, for example "patchernotify
// dirty". Further arguments are dropped.
inline void *view_notify(View *v, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string line = s->name;
    if (ac > 0 && av[0].type == KIV_A_SYM)
        line += std::string(" ") + av[0].w.s->name;
    v->log->push_back(line);
    return nullptr;
}

inline void *view_vis(View *v)
{
    v->vis++;
    return nullptr;
}

inline void view_free(View *v)
{
    // The view is already being freed, so it is only unlinked from the list and not freed through
    // it. If the patcher went first, its list is not touched.
    if (v->patcher && !object_isnogood(v->patcher))
        if (kiv_linklist *l = jpatcher_viewlist(v->patcher))
            linklist_chuckobject(l, v);
    delete v->log;
}

inline kiv_class *view_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ptest_view", nullptr, kmeth(view_free), sizeof(View), nullptr, 0);
        class_addattr(k, attr_offset_new("patcher", S("object"), 0, nullptr, nullptr, offsetof(View, patcher)));
        class_addattr(k, attr_offset_new("presentation", S("char"), 0, nullptr, nullptr, offsetof(View, presentation)));
        // The three notices share one handler, and the message name at the start of each log line
        // tells them apart.
        class_addmethod(k, kmeth(view_notify), "patchernotify", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(view_notify), "boxnotify", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(view_notify), "linenotify", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(view_vis), "vis", 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// A view of patcher p, in its view list.
inline View *make_view(void *p)
{
    auto *v = static_cast<View *>(object_alloc(view_class()));
    v->patcher = p;
    v->log = new std::vector<std::string>;
    linklist_append(jpatcher_viewlist(p), v);
    return v;
}

// ---- a controller that answers its top serial number ----

struct Controller {
    kiv_object ob;
    kiv_atom_long top;
};

inline void *controller_top(Controller *c)
{
    // Methods return a pointer, so the serial number travels as a pointer-sized integer in its
    // place.
    return reinterpret_cast<void *>(kiv_ptr_int(c->top));
}

inline Controller *make_controller(void *p)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("ptest_controller", nullptr, nullptr, sizeof(Controller), nullptr, 0);
        class_addmethod(k, kmeth(controller_top), "topserialnumber", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Controller *>(object_alloc(c));
    // A reference to the patcher's own field, so the old controller is freed and the new one
    // installed in the same slot.
    void *&slot = static_cast<kiv_patcher *>(p)->controller;
    if (slot)
        freeobject(slot); // the patcher's own controller gives way to the test's
    slot = x;
    return x;
}

// A fresh patcher per test, freed afterwards.
struct PatcherTest : ::testing::Test {
    void *p = nullptr;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // Runs work still waiting in the queue, so that nothing left from earlier reaches the new
        // patcher.
        qelem_service();
        p = kivtest::new_patcher();
        ASSERT_NE(p, nullptr);
    }
    void TearDown() override
    {
        // gtest calls TearDown even when the ASSERT in SetUp failed, and p is null then.
        if (p)
            freeobject(p);
        // Comes after the patcher is freed, so work queued by the test or by the freeing runs here
        // and not in the next test.
        qelem_service();
    }
};

} // namespace ptest
