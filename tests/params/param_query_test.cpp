// What hosts, scripts and the patcher view ask: the hub's by-index, by-name
// and "api_" methods, focus, remotes, and the box parameter queries with
// the named-parameter value interface.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_env.h"
#include "param_host_fakes.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

using namespace hostfake;
using namespace kiv::params;

namespace {

kiv_atom_long answer_of(void *v)
{
    return reinterpret_cast<kiv_atom_long>(v);
}

void set_enum(kiv_param_object *r, int n)
{
    std::vector<kiv_atom> items(static_cast<size_t>(n));
    for (int k = 0; k < n; k++)
        atom_setsym(&items[size_t(k)], S(("item" + std::to_string(k)).c_str()));
    object_attr_setvalueof(r, S("parameter_enum"), n, items.data());
}

std::vector<std::string> texts(const char **names, kiv_atom_long n)
{
    std::vector<std::string> v;
    for (kiv_atom_long k = 0; k < n; k++)
        v.push_back(names[k]);
    return v;
}

struct ParamQuery : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
    void TearDown() override { qelem_service(); }
};

} // namespace

TEST_F(ParamQuery, EnumNamesRangesAndTheirArrays)
{
    Host host;
    Param e = param(host.patcher, "choice", kEnum), f = param(host.patcher, "level");
    set_enum(e.r, 3);
    host.index();
    kiv_param_hub *h = host.hub();
    float lo = -1, hi = -1;
    EXPECT_EQ(answer_of(object_method(h, S("getparamvaluerange"), reinterpret_cast<void *>(e.r->index), &lo, &hi)), 0);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 2);
    const char **names = nullptr;
    kiv_atom_long n = -1;
    EXPECT_EQ(answer_of(object_method(h, S("getparamenumnames"), reinterpret_cast<void *>(e.r->index), &names, &n)), 0);
    EXPECT_EQ(texts(names, n), (std::vector<std::string>{"item0", "item1", "item2"}));
    char **first = h->enumnames;
    EXPECT_EQ(static_cast<void *>(first), static_cast<void *>(names));
    // the second answer replaces the first, which the hub frees
    EXPECT_EQ(answer_of(object_method(h, S("getparamenumnames"), reinterpret_cast<void *>(e.r->index), &names, &n)), 0);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(static_cast<void *>(h->enumnames), static_cast<void *>(names));
    // a Float has no names
    EXPECT_EQ(answer_of(object_method(h, S("getparamenumnames"), reinterpret_cast<void *>(f.r->index), &names, &n)),
              -1);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(names, nullptr);
    kiv_atom_long type = -1;
    object_method(h, S("getparamtype"), reinterpret_cast<void *>(f.r->index), &type);
    EXPECT_EQ(type, kFloat);
    const char *text = nullptr;
    EXPECT_EQ(answer_of(object_method(h, S("getparamname"), reinterpret_cast<void *>(e.r->index), &text)), 0);
    EXPECT_STREQ(text, "choice");
    freeobject(e.knob);
    freeobject(f.knob);
}

TEST_F(ParamQuery, ByNameAndTheScriptingInterface)
{
    Host host;
    Param a = param(host.patcher, "amp"), s = param(host.patcher, "hidden", kFloat, kStoredOnly);
    host.index();
    kiv_param_hub *h = host.hub();
    void *found = reinterpret_cast<void *>(1);
    object_method(h, S("getnamedparameter"), S("hidden"), &found);
    EXPECT_EQ(found, nullptr); // only automatable parameters have an index
    object_method(h, S("getnamedparameter"), S("amp"), &found);
    EXPECT_EQ(found, a.r);
    EXPECT_EQ(answer_of(object_method(h, S("api_verify_paramname"), S("hidden"))), 1);
    EXPECT_EQ(answer_of(object_method(h, S("api_verify_paramname"), S("none"))), 0);
    EXPECT_EQ(answer_of(object_method(h, S("api_getparamcount"))), 2);
    auto *names = static_cast<kiv_atomarray *>(object_method(h, S("api_getparamnames")));
    ASSERT_NE(names, nullptr);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(names, &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getsym(&av[0]), S("amp"));
    EXPECT_EQ(atom_getsym(&av[1]), S("hidden"));
    freeobject(names);
    EXPECT_EQ(object_method(h, S("api_box_fromparamname"), S("amp")), a.knob); // no box: the owner
    kiv_param_api_info info{};
    EXPECT_EQ(answer_of(object_method(h, S("api_getinfo"), S("amp"), &info)), 0);
    EXPECT_EQ(info.owner, a.knob);
    EXPECT_EQ(info.longname, S("amp"));
    EXPECT_EQ(info.maximum, 127);
    EXPECT_EQ(answer_of(object_method(h, S("api_getinfo"), S("none"), &info)), -1);

    using SetByName = void *(*)(void *, kiv_symbol *, double);
    host.advance(10);
    EXPECT_EQ(answer_of(reinterpret_cast<SetByName>(object_getmethod(h, S("setparamvaluebyname")))(h, S("amp"), 33)),
              0);
    EXPECT_DOUBLE_EQ(a.knob->value, 33);
    double v = 0;
    EXPECT_EQ(answer_of(object_method(h, S("getparamvaluebyname"), S("amp"), &v)), 0);
    EXPECT_DOUBLE_EQ(v, 33);
    EXPECT_EQ(answer_of(object_method(h, S("getparamvaluebyname"), S("none"), &v)), -1);
    EXPECT_EQ(answer_of(object_method(h, S("getparamvaluebyname"), S("amp"), nullptr)), -1);
    freeobject(a.knob);
    freeobject(s.knob);
}

TEST_F(ParamQuery, InfoByNameAlwaysAnswersSixAtomsBeginningWithMin)
{
    Host host;
    Param a = param(host.patcher, "amp");
    object_attr_setsym(a.r, S("parameter_units"), S("dB"));
    host.index();
    kiv_param_hub *h = host.hub();
    struct Row {
        const char *name;
        kiv_atom_long count; // the caller's array, when it has one
        bool fresh;          // a new array is answered
    };
    const Row rows[] = {{"no count, no array", 0, true}, {"an array of two", 2, true}, {"an array of six", 6, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<kiv_atom> given(size_t(row.count ? row.count : 1));
        kiv_atom *av = row.count ? given.data() : nullptr;
        kiv_atom_long ac = row.count;
        object_method(h, S("getparaminfobyname"), S("amp"), &ac, &av);
        ASSERT_EQ(ac, 6);
        ASSERT_NE(av, nullptr);
        EXPECT_EQ(av != given.data(), row.fresh);
        EXPECT_EQ(atom_getsym(&av[0]), S("min"));
        EXPECT_EQ(atom_getfloat(&av[1]), 0);
        EXPECT_EQ(atom_getsym(&av[2]), S("max"));
        EXPECT_EQ(atom_getfloat(&av[3]), 127);
        EXPECT_EQ(atom_getsym(&av[4]), S("units"));
        EXPECT_EQ(atom_getsym(&av[5]), S("dB"));
        if (row.fresh)
            sysmem_freeptr(av);
    }
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_method(h, S("getparaminfobyname"), S("none"), &ac, &av);
    EXPECT_EQ(ac, 0);
    EXPECT_EQ(av, nullptr);
    freeobject(a.knob);
}

TEST_F(ParamQuery, FocusRemotesAndClicks)
{
    Host host;
    Param a = param(host.patcher, "amp");
    host.index();
    Param late = param(host.patcher, "late"); // no index yet
    kiv_param_hub *h = host.hub();
    object_method(h, S("wantsfocus"), late.r);
    EXPECT_EQ(host.device->selected.load(), 1); // "deviceselected" 0 instead of "focus"
    EXPECT_EQ(host.device->focused.load(), 0);
    EXPECT_EQ(late.r->focus, 1);
    object_method(h, S("wantsfocus"), a.r);
    EXPECT_EQ(late.r->focus, 0); // taken away first
    EXPECT_EQ(a.r->focus, 1);
    EXPECT_EQ(host.device->focused.load(), 1);
    EXPECT_EQ(host.device->focusindex, a.r->index);
    object_method(h, S("unselectdevice"));
    EXPECT_EQ(a.r->focus, 0);
    EXPECT_EQ(h->focused, nullptr);
    // a click on a box that takes no focus: the device is selected
    EXPECT_EQ(answer_of(object_method(h, S("boxclicked"), a.knob)), 7);

    kiv_atom_long count = -1, index = 5;
    object_method(h, S("getremotecount"), &count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(answer_of(object_method(h, S("getremoteindex"), S("nobox::here"), &index)), 0);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(answer_of(object_method(h, S("hasparameters"))), 1);
    freeobject(a.knob);
    freeobject(late.knob);
}

namespace {

kiv_class *builtin_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("phost_builtin", nullptr, kmeth(knob_free), sizeof(Knob), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Knob, obex)));
        class_addmethod(k, kmeth(knob_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(knob_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(S("box"), k);
        class_attr_addattr_parse(k, "parameter_enable", "invisible", S("long"), 0, "1");
        return k;
    }();
    return c;
}

void *plain_new()
{
    static kiv_class *c = simple_class("phost_plain", sizeof(kiv_object), nullptr, {});
    return object_alloc(c);
}

} // namespace

TEST_F(ParamQuery, BoxStatusAndMapping)
{
    void *p = kivtest::new_patcher();
    struct Row {
        const char *name;
        void *box;
        kiv_int32 status;
        bool mappable, enabling, record;
    };
    auto ranged = [&](int type, long enable) {
        Knob *x = knob_new(p, true);
        object_attr_setlong(x, S("parameter_enable"), enable);
        if (kiv_param_object *r = record_of(x)) {
            object_attr_setlong(r, S("parameter_type"), type);
            object_attr_setsym(r, S("parameter_longname"), S("k"));
        }
        return x;
    };
    void *plain = plain_new();
    Knob *blob = ranged(kBlob, 1);
    Knob *off = ranged(kFloat, 0);
    Knob *on = ranged(kFloat, 1);
    Knob *optout = ranged(kFloat, 1);
    object_obex_storelong(optout, S("parameter_mappable"), 0);
    Knob *bogus = ranged(kFloat, 1);
    record_of(bogus)->bogus = 1;
    Knob *builtin = knob_new(p, false, builtin_class());
    object_attr_setlong(builtin, S("parameter_enable"), 1);
    object_attr_setlong(record_of(builtin), S("parameter_type"), kFloat);
    const Row rows[] = {
        {"a plain box", plain, 0, false, false, false},
        {"a Blob", blob, 2, false, false, false},
        {"parameter mode off with a range", off, 2, false, true, false},
        {"parameter mode on", on, 3, true, true, true},
        {"parameter_mappable 0", optout, 3, false, false, true},
        {"switched off (bogus 1)", bogus, 2, false, false, false},
        {"parameter mode built in", builtin, 1, true, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(param_getboxstatus(p, row.box), row.status);
        EXPECT_EQ(param_isparameterbox(p, row.box, 0) != 0, row.mappable);
        EXPECT_EQ(param_isparameterbox(p, row.box, 1) != 0, row.enabling);
        EXPECT_EQ(param_hasboxparameter(p, row.box) != 0, row.record);
        EXPECT_EQ(param_getboxparameter(p, row.box) != nullptr, row.record);
    }
    EXPECT_EQ(param_getboxparameter(nullptr, on), nullptr);
    EXPECT_EQ(param_getboxparameter(p, nullptr), nullptr);
    EXPECT_EQ(param_getboxstatus(p, nullptr), 0);
    EXPECT_EQ(param_getlongname(p, on), record_of(on)->longname);
    EXPECT_EQ(param_getlongname(p, off), nullptr);
    for (void *x : {static_cast<void *>(blob), static_cast<void *>(off), static_cast<void *>(on),
                    static_cast<void *>(optout), static_cast<void *>(bogus), static_cast<void *>(builtin), plain})
        freeobject(x);
    freeobject(p);
}

TEST_F(ParamQuery, NamedValuesThroughThePatcher)
{
    Host host;
    Param e = param(host.patcher, "steps", kEnum);
    set_enum(e.r, 5);
    host.index();
    host.advance(10);
    double v = 2;
    object_parameter_value_set(e.knob, 1, nullptr, &v, 0);
    ASSERT_DOUBLE_EQ(e.knob->value, 2);
    void *p = host.patcher;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    EXPECT_EQ(param_api_getactual(p, S("steps"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getfloat(av), 2);
    EXPECT_EQ(param_api_getnormalized(p, S("steps"), &ac, &av), 0); // into the same atom
    EXPECT_EQ(atom_getfloat(av), 0.5);
    {
        ChangeContext pushing(e.r, 2, true); // the hub pushing a value into it
        EXPECT_EQ(param_api_getvalue(p, S("steps"), &ac, &av, 0), -1);
    }
    EXPECT_EQ(eventcontext_get(), nullptr);
    kiv_atom three;
    atom_setfloat(&three, 3);
    host.advance(10);
    EXPECT_EQ(param_api_setvalue(p, S("steps"), 1, &three), 0);
    EXPECT_DOUBLE_EQ(e.knob->value, 3);
    EXPECT_EQ(param_api_verify_paramname(p, S("steps")), 1);
    EXPECT_EQ(param_api_box_fromparamname(p, S("steps")), e.knob);
    kiv_param_api_info info{};
    EXPECT_EQ(param_api_getinfo(p, S("steps"), &info), 0);
    EXPECT_EQ(info.type, kEnum);
    EXPECT_EQ(param_api_getinfo(p, S("none"), &info), -1);
    sysmem_freeptr(av);

    // a patcher without a hub: every named query fails cleanly
    void *q = kivtest::new_patcher();
    ac = 0;
    av = nullptr;
    EXPECT_EQ(param_api_getinfo(q, S("steps"), &info), -1);
    EXPECT_EQ(param_api_box_fromparamname(q, S("steps")), nullptr);
    EXPECT_EQ(param_api_verify_paramname(q, S("steps")), 0);
    EXPECT_EQ(param_api_getvalue(q, S("steps"), &ac, &av, 1), -1);
    EXPECT_EQ(param_api_setvalue(q, S("steps"), 1, &three), -1);
    EXPECT_EQ(av, nullptr);
    EXPECT_EQ(object_method(q, S("gethub")), nullptr); // none was made
    freeobject(q);
    freeobject(e.knob);
}

namespace {

// A parameters window and its view, as the window's class will answer.
struct View {
    kiv_object ob;
    kiv_atom_long visible;
    std::atomic<int> shown;
};

void *view_vis(View *x)
{
    x->shown++;
    return nullptr;
}

struct Window {
    kiv_object ob;
    View *view;
};

void *window_view(Window *x)
{
    return x->view;
}

View *view_new()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("phost_view", nullptr, nullptr, sizeof(View), nullptr, 0);
        class_addattr(k, attr_offset_new("visible", S("long"), 0, nullptr, nullptr,
                                         kiv_uint32(offsetof(View, visible))));
        class_addmethod(k, kmeth(view_vis), "vis", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<View *>(object_alloc(c));
}

Window *window_new(View *v)
{
    static kiv_class *c =
        simple_class("phost_window", sizeof(Window), nullptr, {{"getpatcherview", kmeth(window_view)}});
    auto *w = static_cast<Window *>(object_alloc(c));
    w->view = v;
    return w;
}

} // namespace

TEST_F(ParamQuery, ShowWindowBringsAnExistingWindowForward)
{
    Host host;
    Param a = param(host.patcher, "amp");
    host.index();
    kiv_param_hub *h = host.hub();
    object_method(h, S("show_window"));
    EXPECT_EQ(h->paramswindow, nullptr); // the window is made by its own class, once it exists
    View *view = view_new();
    h->paramswindow = window_new(view); // the hub frees its window
    view->visible = 1;
    object_method(h, S("show_window"));
    EXPECT_EQ(view->shown.load(), 1); // at once on the main thread
    std::thread other([&] { object_method(h, S("show_window")); });
    other.join();
    EXPECT_EQ(view->shown.load(), 1);
    qelem_service(); // deferred to the main thread
    EXPECT_EQ(view->shown.load(), 2);
    view->visible = 0;
    object_method(h, S("show_window"));
    EXPECT_EQ(view->visible, 1);
    EXPECT_EQ(view->shown.load(), 2);
    freeobject(a.knob);
    freeobject(view);
}
