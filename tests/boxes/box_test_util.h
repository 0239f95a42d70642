// Helpers of the box tests: a patcher per test, object boxes from text,
// small classes of the tests' own (a counter object, a UI box, an object with
// saved attributes) and a recording view.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_seams.h"
#include "kernel/objects/class_private.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "kiv_test_save.h"
#include "patcher/patcher_private.h"
#include "../patcher/patcher_test_util.h"

#include <cstddef>
#include <string>
#include <vector>

namespace btest {

using ptest::make_view; // a recording view of a patcher
using ptest::S;
using ptest::View;

// ---- a counter: "btest_counter [n]" with two inlets and two outlets ----

struct Counter {
    kiv_object ob;
    void *obex;
    void *right, *left; // outlets
    kiv_atom_long start;
    kiv_atom_long gain; // attribute "gain", flagged for saving
    void *box_at_birth; // its "#B" while its constructor ran
};

inline std::vector<std::string> &counter_log()
{
    static std::vector<std::string> log;
    return log;
}

inline void *counter_int(Counter *x, kiv_atom_long n)
{
    counter_log().push_back("int " + std::to_string(n));
    outlet_int(x->left, n + x->start);
    return nullptr;
}

inline void *counter_in1(Counter *, kiv_atom_long n)
{
    counter_log().push_back("in1 " + std::to_string(n));
    return nullptr;
}

inline void *counter_bang(Counter *x)
{
    counter_log().push_back("bang");
    outlet_bang(x->right);
    return nullptr;
}

kiv_class *counter_class();

// "understands" selector: 1 when the class has the method.
inline void *counter_understands(Counter *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    atom_setlong(rv, ac > 0 && av->type == KIV_A_SYM && zgetfn(x, av->w.s) ? 1 : 0);
    return nullptr;
}

inline void *counter_new(kiv_atom_long start)
{
    auto *x = static_cast<Counter *>(object_alloc(counter_class()));
    if (!x)
        return nullptr;
    x->start = start;
    object_obex_lookup(x, S("#B"), &x->box_at_birth);
    intin(x, 1);
    x->right = bangout(x);
    x->left = intout(x);
    return x;
}

inline kiv_class *counter_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_counter", kmeth(counter_new), nullptr, sizeof(Counter), nullptr,
                                 KIV_A_OPTLONG, 0);
        class_obexoffset_set(k, offsetof(Counter, obex));
        class_addmethod(k, kmeth(counter_int), "int", KIV_A_LONG, 0);
        class_addmethod(k, kmeth(counter_in1), "in1", KIV_A_LONG, 0);
        class_addmethod(k, kmeth(counter_bang), "bang", 0);
        class_addmethod(k, kmeth(counter_understands), "understands", KIV_A_GIMMEBACK, 0);
        class_addattr(k, attr_offset_new("gain", S("atom_long"), 0, nullptr, nullptr, offsetof(Counter, gain)));
        class_attr_addattr_parse(k, "gain", "save", S("long"), 0, "1");
        class_attr_addattr_parse(k, "gain", "default", S("atom_long"), 0, "0");
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// ---- a UI box made from its dictionary ----

struct Knob {
    kiv_jbox box;
    double value;
};

kiv_class *knob_class();

// A UI box of class c (a struct T starting with its kiv_jbox "box") made from
// its dictionary, with n outlets and (unless own_attributes is false) its
// attributes from the dictionary.
template <class T>
T *ui_box_new(kiv_class *c, kiv_atom_long ac, kiv_atom *av, int outlets, bool own_attributes = true)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<T *>(object_alloc(c));
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    for (int i = 0; i < outlets; i++)
        outlet_new(x, nullptr);
    if (own_attributes)
        attr_dictionary_process(x, reinterpret_cast<kiv_dictionary *>(atom_getobj(av)));
    jbox_ready(&x->box);
    return x;
}

inline void *knob_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return ui_box_new<Knob>(knob_class(), ac, av, 1);
}

inline void knob_free(Knob *x)
{
    jbox_free(&x->box);
}

// A UI class made from box dictionaries, before it is registered.
template <class New, class Free>
kiv_class *ui_class(const char *name, New ctor, Free free, kiv_atom_long size, kiv_uint32 options)
{
    kiv_class *k = class_new(name, kmeth(ctor), kmeth(free), size, nullptr, KIV_A_GIMME, 0);
    k->c_flags |= KIV_CLASS_DICTIONARY;
    jbox_initclass(k, options);
    return k;
}

inline kiv_class *knob_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_knob", knob_new, knob_free, sizeof(Knob),
                                KIV_JBOX_OPT_COLOR | KIV_JBOX_OPT_COLORMESSAGE);
        class_addattr(k, attr_offset_new("value", S("float64"), 0, nullptr, nullptr, offsetof(Knob, value)));
        class_attr_addattr_parse(k, "value", "save", S("long"), 0, "1");
        class_attr_addattr_parse(k, "value", "default", S("float64"), 0, "0.");
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// A view layer that shows every patcher, counting redraw requests.
struct Shown final : kiv::boxes::BoxViews {
    int redraws = 0;
    long visible_views(void *) override { return 1; }
    void request_redraw(void *) override { redraws++; }
};

// ---- a UI box that can show a view ----

struct ViewBox {
    kiv_jbox box;
};

inline void *viewbox_can(ViewBox *)
{
    return reinterpret_cast<void *>(1);
}

inline kiv_class *viewbox_class();

inline void *viewbox_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<ViewBox *>(object_alloc(viewbox_class()));
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    jbox_ready(&x->box);
    return x;
}

inline void viewbox_free(ViewBox *x)
{
    jbox_free(&x->box);
}

inline kiv_class *viewbox_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_viewbox", viewbox_new, viewbox_free, sizeof(ViewBox), KIV_JBOX_OPT_BOXVIEW);
        class_addmethod(k, kmeth(viewbox_can), "candisplayview", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// ---- the patcher of a test ----

struct BoxTest : ::testing::Test {
    void *p = nullptr;
    Shown shown;
    // from now on the test's patchers are shown
    void show() { kiv::boxes::set_box_views(&shown); }
    void SetUp() override
    {
        kivtest::ensure_kernel();
        counter_class();
        knob_class();
        viewbox_class();
        qelem_service();
        p = kivtest::new_patcher();
        ASSERT_NE(p, nullptr);
        static_cast<kiv_patcher *>(p)->fileversion = 1;
        counter_log().clear();
    }
    void TearDown() override
    {
        // whatever a test left in its patcher saves as its records read
        kivtest::expect_saves_alike(p);
        if (p)
            freeobject(p);
        kiv::boxes::set_box_views(nullptr);
        qelem_service();
    }
};

// An object box of patcher p from its text, placed at (x, y).
inline kiv_jbox *newobj(void *p, const char *text, double x = 10, double y = 10)
{
    kiv_dictionary *box = dictionary_new();
    dictionary_appendsym(box, S("kivclass"), S("newobj"));
    dictionary_appendstring(box, S("text"), text);
    kiv_atom r[4];
    atom_setfloat(&r[0], x);
    atom_setfloat(&r[1], y);
    atom_setfloat(&r[2], 100);
    atom_setfloat(&r[3], 22);
    dictionary_appendatoms(box, S("patching_rect"), 4, r);
    kiv_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, S("box"), box);
    void *b = newobject_fromdictionary(p, outer);
    freeobject(outer);
    return static_cast<kiv_jbox *>(b);
}

// A box of any class from a box dictionary (owned by the caller).
inline void *make_from(void *p, kiv_dictionary *box)
{
    kiv_dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, S("box"), dictionary_clone(box));
    void *b = newobject_fromdictionary(p, outer);
    freeobject(outer);
    return b;
}

// A subpatcher box with one inlet box and one outlet box in it.
struct Sub {
    kiv_jbox *box, *in, *out;
    void *patcher;
};

inline Sub subpatcher_with_ports(void *p, const char *text)
{
    Sub s{};
    s.box = newobj(p, text);
    s.patcher = jbox_get_object(s.box);
    kiv_dictionary *in = dictionary_sprintf("@kivclass inlet @patching_rect 10 10 30 30");
    kiv_dictionary *out = dictionary_sprintf("@kivclass outlet @patching_rect 10 200 30 30");
    s.in = static_cast<kiv_jbox *>(make_from(s.patcher, in));
    s.out = static_cast<kiv_jbox *>(make_from(s.patcher, out));
    freeobject(in);
    freeobject(out);
    return s;
}

// The box's index in its patcher's list.
inline kiv_atom_long index_of(void *p, void *b)
{
    return linklist_objptr2index(static_cast<kiv_patcher *>(p)->boxes, b);
}

// The JSON text of a box's saved record.
inline std::string saved_json(void *b)
{
    kiv_dictionary *d = dictionary_new();
    object_method(b, S("appendtodictionary"), d);
    kiv_handle h = nullptr;
    std::string out;
    if (dictionary_tojson(d, &h) == 0 && h && h->data)
        out = h->data;
    sysmem_freehandle(h);
    freeobject(d);
    return out;
}

// The box's saved record (the caller frees it).
inline kiv_dictionary *saved_record(void *b)
{
    kiv_dictionary *d = dictionary_new();
    object_method(b, S("appendtodictionary"), d);
    return d;
}

// A whole-number entry of a sub-dictionary of the saved record (-999 when absent).
inline kiv_atom_long saved_sub_long(void *b, const char *sub, const char *key)
{
    kiv_dictionary *d = saved_record(b);
    void *s = nullptr;
    kiv_atom_long v = -999;
    if (dictionary_getdictionary(d, S(sub), &s) == 0 && s && dictionary_hasentry(static_cast<kiv_dictionary *>(s), S(key)))
        dictionary_getlong(static_cast<kiv_dictionary *>(s), S(key), &v);
    freeobject(d);
    return v;
}

// The keys of a box's saved record, in order.
inline std::vector<std::string> saved_keys(void *b)
{
    kiv_dictionary *d = dictionary_new();
    object_method(b, S("appendtodictionary"), d);
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < n; i++)
        out.push_back(keys[i]->name);
    dictionary_freekeys(d, n, keys);
    freeobject(d);
    return out;
}

} // namespace btest
