// The owner's "valueof" attribute and its parameter settings: the proxies an
// owner class gets, which of them an owner shows, the type and its enable
// mode, the dirty mark before a rename and the value set as a list.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "kiv_test_valueof.h"
#include "params/attr_param.h"
#include "params/param_record.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

using namespace kiv::params;

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

using Owner = kivtest::FloatOwner;
using kivtest::floatowner_getvalueof;
using kivtest::floatowner_setvalueof;

void *owner_free(Owner *x)
{
    object_parameter_free(x);
    return nullptr;
}

kiv_class *owner_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("aptest_owner", nullptr, kmeth(owner_free), sizeof(Owner), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Owner, obex)));
        class_addmethod(k, kmeth(floatowner_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(floatowner_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// An owner in parameter mode, declared of a type (fixed: its type cannot change).
Owner *make_owner(int type, bool fixed)
{
    auto *x = static_cast<Owner *>(object_alloc(owner_class()));
    object_parameter_init_flags(x, type, fixed ? 1 : 0);
    object_attr_setlong(x, S("parameter_enable"), 1);
    return x;
}

// An owner declared of a type, not yet in parameter mode, whose saved
// "valueof" settings give a unit style and a modulation mode.
Owner *owner_with_saved(int type, int unitstyle, int modmode)
{
    auto *x = static_cast<Owner *>(object_alloc(owner_class()));
    EXPECT_EQ(object_parameter_init_flags(x, type, 0), 0);
    kiv_dictionary *saved = dictionary_new(), *settings = dictionary_new();
    dictionary_appendlong(settings, S("parameter_unitstyle"), unitstyle);
    dictionary_appendlong(settings, S("parameter_modmode"), modmode);
    dictionary_appenddictionary(saved, S("valueof"), settings);
    object_obex_storeflags(x, S("saved_attribute_attributes"), saved, 0);
    return x;
}

void *valueof(void *x)
{
    return object_attr_get(x, S("valueof"));
}

kiv_err set_long(void *x, const char *name, kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return object_attr_setvalueof(x, S(name), 1, &a);
}

bool shown(void *x, const char *name)
{
    void *a = object_attr_get(x, S(name));
    return a && object_attr_getlong(a, S("invisible")) == 0;
}

const std::vector<std::string> kProxies = {
    "_parameter_order",    "_parameter_linknames",     "_parameter_longname",  "_parameter_shortname",
    "_parameter_type",     "_parameter_range",         "_parameter_enum_icons", "_parameter_modmode",
    "_parameter_modrange", "_parameter_initial_enable", "_parameter_initial",  "_parameter_unitstyle",
    "_parameter_units",    "_parameter_exponent",      "_parameter_steps",     "_parameter_speedlim",
    "_parameter_defer",    "_parameter_invisible"};

std::set<std::string> shown_proxies(void *x)
{
    std::set<std::string> out;
    for (const std::string &n : kProxies)
        if (shown(x, n.c_str()))
            out.insert(n);
    if (shown(x, "annotation_name"))
        out.insert("annotation_name");
    return out;
}

// Records the attributes of a record that change, in order.
struct Watcher {
    kiv_object ob;
    std::vector<std::string> *log;
    bool states; // also "attr_setdisabled", each logged as "message name"
};

void *watcher_notify(Watcher *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    if (!data)
        return nullptr;
    const char *name = static_cast<kiv_attr *>(data)->name->name;
    if (x->states && (msg == S("attr_setdisabled") || msg == S("attr_modified")))
        x->log->push_back(std::string(msg->name) + " " + name);
    else if (!x->states && msg == S("attr_modified"))
        x->log->push_back(name);
    return nullptr;
}

Watcher *make_watcher(std::vector<std::string> *log)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("aptest_watcher", nullptr, nullptr, sizeof(Watcher), nullptr, 0);
        class_addmethod(k, kmeth(watcher_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *w = static_cast<Watcher *>(object_alloc(c));
    w->log = log;
    w->states = false;
    return w;
}

struct AttrParam : ::testing::Test {
    void SetUp() override
    {
        kivtest::ensure_kernel();
        owner_class();
    }
};

} // namespace

TEST_F(AttrParam, AnOwnerClassGetsEighteenProxiesAndTheAnnotationName)
{
    kiv_class *c = owner_class();
    ASSERT_NE(attr_param_class(), nullptr);
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(c->c_attributes, &n, &keys);
    std::set<std::string> proxies;
    for (kiv_atom_long i = 0; i < n; i++)
        if (!std::string(keys[i]->name).rfind("_parameter_", 0))
            proxies.insert(keys[i]->name);
    sysmem_freeptr(keys);
    EXPECT_EQ(proxies, std::set<std::string>(kProxies.begin(), kProxies.end()));
    EXPECT_EQ(class_attr_get(c, S("_parameter_mapping_index")), nullptr);
    void *an = class_attr_get(c, S("annotation_name"));
    ASSERT_NE(an, nullptr);
    EXPECT_EQ(object_attr_getsym(an, S("category")), S("Description"));
    // a proxy keeps its setting's look, is hidden and is not saved
    void *p = class_attr_get(c, S("_parameter_unitstyle"));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_getsym(p, S("label")), S("Unit Style"));
    EXPECT_EQ(object_attr_getlong(p, S("order")), 90);
    EXPECT_EQ(object_attr_getlong(p, S("invisible")), 1);
    EXPECT_EQ(object_attr_getsym(p, S("category")), S("Parameter"));
    EXPECT_EQ(object_attr_get(p, S("save")), nullptr);

    Owner *x = make_owner(kFloat, false);
    void *va = valueof(x);
    ASSERT_NE(va, nullptr);
    EXPECT_EQ(object_classname(va), S("attr_param"));
    // the proxy reads and writes the setting through "valueof"
    EXPECT_EQ(set_long(x, "_parameter_unitstyle", 3), 0);
    EXPECT_EQ(record_of(x)->unitstyle, 3);
    EXPECT_EQ(object_attr_getlong(x, S("_parameter_unitstyle")), 3);
    // the path cannot be set
    kiv_symbol *before = object_attr_getsym(va, S("parameter_path"));
    kiv_atom a;
    atom_setsym(&a, S("obj-99"));
    EXPECT_EQ(object_attr_setvalueof(va, S("parameter_path"), 1, &a), 0);
    EXPECT_EQ(object_attr_getsym(va, S("parameter_path")), before);
    // annotation_name lives in the record; no atoms clear it
    object_attr_setsym(x, S("annotation_name"), S("a note"));
    EXPECT_EQ(record_of(x)->annotation_name, S("a note"));
    EXPECT_EQ(object_attr_getsym(va, S("parameter_annotation_name")), S("a note"));
    object_attr_setvalueof(x, S("annotation_name"), 0, nullptr);
    EXPECT_EQ(record_of(x)->annotation_name, S(""));
    freeobject(x);
}

TEST_F(AttrParam, EachOwnerShowsTheProxiesOfItsType)
{
    const std::set<std::string> all = [] {
        std::set<std::string> s(kProxies.begin(), kProxies.end());
        s.insert("annotation_name");
        return s;
    }();
    struct Case {
        int type;
        bool fixed;
        std::set<std::string> want;
    } cases[] = {
        {kFloat, false, all},
        {kBlob, true,
         {"_parameter_order", "_parameter_longname", "_parameter_shortname", "_parameter_initial_enable",
          "_parameter_invisible", "_parameter_initial", "annotation_name"}},
        {kFile, true,
         {"_parameter_order", "_parameter_longname", "_parameter_initial_enable", "_parameter_initial",
          "annotation_name"}},
    };
    // all owners live at once: what one shows is its own
    std::vector<Owner *> owners;
    for (const Case &c : cases)
        owners.push_back(make_owner(c.type, c.fixed));
    for (size_t i = 0; i < owners.size(); i++) {
        SCOPED_TRACE(cases[i].type);
        EXPECT_EQ(record_of(owners[i])->type, cases[i].type);
        EXPECT_EQ(shown_proxies(owners[i]), cases[i].want);
    }
    // a class's proxies stay hidden for an owner not in parameter mode
    auto *plain = static_cast<Owner *>(object_alloc(owner_class()));
    EXPECT_TRUE(shown_proxies(plain).empty());
    // "parameter_initial_editable" 0 hides the initial value, 1 shows it again
    void *va = valueof(owners[1]);
    set_long(va, "parameter_initial_editable", 0);
    EXPECT_FALSE(shown(owners[1], "_parameter_initial"));
    EXPECT_EQ(object_attr_getlong(va, S("parameter_initial_editable")), 0);
    set_long(va, "parameter_initial_editable", 1);
    EXPECT_TRUE(shown(owners[1], "_parameter_initial"));
    EXPECT_EQ(object_attr_getlong(valueof(owners[2]), S("parameter_initial_editable")), 1);
    // parameter mode off hides them all
    object_attr_setlong(owners[0], S("parameter_enable"), 0);
    EXPECT_TRUE(shown_proxies(owners[0]).empty());
    freeobject(plain);
    for (Owner *x : owners)
        freeobject(x);
}

// The names of x's own attribute table.
std::set<std::string> own_names(void *x)
{
    std::set<std::string> out;
    void *t = nullptr;
    if (object_obex_lookup(x, S("attributes"), &t) != 0 || !t)
        return out;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(static_cast<kiv_hashtab *>(t), &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++)
        out.insert(keys[i]->name);
    sysmem_freeptr(keys);
    return out;
}

std::string enumenabled(void *x, const char *proxy)
{
    void *a = object_attr_get(x, S(proxy));
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    std::string out;
    if (a && object_attr_getvalueof(a, S("enumenabled"), &n, &av) == 0)
        for (kiv_atom_long i = 0; i < n; i++)
            out += (i ? " " : "") + std::to_string(atom_getlong(av + i));
    sysmem_freeptr(av);
    return out;
}

// An owner's shown proxies become its own on the first read of any of them,
// as they were when shown; until then the owner holds none of its own.
TEST_F(AttrParam, ShownProxiesBecomeTheOwnersOwnOnTheFirstRead)
{
    const std::set<std::string> floats = [] {
        std::set<std::string> s(kProxies.begin(), kProxies.end());
        s.insert("annotation_name");
        return s;
    }();
    struct Case {
        const char *what;
        int later_type; // set before the first read (-1: none)
        bool hide;      // parameter mode off before the first read
        const char *modmode;
    } cases[] = {
        {"read at once", -1, false, "1 1 1 1 1"},
        {"the type changed first", kInt, false, "1 0 0 0 1"},
        {"hidden first", -1, true, nullptr},
    };
    kiv_class *c = owner_class();
    void *classproxy = class_attr_get(c, S("_parameter_longname"));
    ASSERT_NE(classproxy, nullptr);
    // the mark is none of the flags an attribute shows, and a flag set keeps it
    const auto flags = reinterpret_cast<kiv_atom_long>(object_method(classproxy, S("getflags")));
    object_method(classproxy, S("setflags"), reinterpret_cast<void *>(flags));
    EXPECT_EQ(reinterpret_cast<kiv_atom_long>(object_method(classproxy, S("getflags"))), flags);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Owner *x = make_owner(kFloat, false), *other = make_owner(kFloat, false);
        for (const std::string &n : own_names(x))
            EXPECT_TRUE(n == "valueof" || n == "_parameter_type" || n == "_parameter_initial") << n;
        if (k.later_type >= 0)
            set_long(valueof(x), "parameter_type", k.later_type);
        if (k.hide) {
            object_attr_setlong(x, S("parameter_enable"), 0);
            EXPECT_TRUE(shown_proxies(x).empty());
            EXPECT_EQ(object_attr_get(x, S("_parameter_longname")), classproxy);
        } else {
            // the first read: every shown proxy is x's own, visible, and stays the one read
            void *first = object_attr_get(x, S("_parameter_longname"));
            EXPECT_NE(first, classproxy);
            for (const std::string &n : floats)
                EXPECT_TRUE(own_names(x).count(n)) << n;
            EXPECT_EQ(shown_proxies(x), floats);
            EXPECT_EQ(object_attr_get(x, S("_parameter_longname")), first);
            EXPECT_EQ(enumenabled(x, "_parameter_modmode"), k.modmode);
            // a copy made on demand is not made again
            EXPECT_EQ(object_attr_enforcelocal(x, S("_parameter_speedlim")), 0);
        }
        // the other owner is unchanged by x's reads, the class's proxy hidden
        EXPECT_EQ(shown_proxies(other), floats);
        EXPECT_EQ(object_attr_getlong(classproxy, S("invisible")), 1);
        freeobject(other);
        freeobject(x);
    }
}

// The type and initial-value proxies an owner's "valueof" attribute sets up
// are made its own on the first read too, with the states they were set to.
TEST_F(AttrParam, TheTypeAndInitialProxiesBecomeTheOwnersOwnOnTheFirstRead)
{
    struct Case {
        const char *what;
        bool fixed;       // the type fixed by the class
        const char *read; // the first read (nullptr: parameter mode off first)
        bool of_valueof;  // read of the "valueof" attribute, not of the owner
        bool type_shown, type_disabled, initial_shown;
        kiv_atom_long type_names;
    } cases[] = {
        {"the type proxy read first", false, "_parameter_type", false, true, false, true, 4},
        {"the initial proxy read first", false, "_parameter_initial", false, true, false, true, 4},
        {"a shown proxy read first", false, "_parameter_longname", false, true, false, true, 4},
        {"the initial value of valueof read first", false, "parameter_initial", true, true, false, true, 4},
        {"a fixed type", true, "_parameter_type", false, false, false, true, 3},
        {"hidden first", false, nullptr, false, false, false, false, 4},
    };
    kiv_class *c = owner_class();
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Owner *x = make_owner(kFloat, k.fixed);
        EXPECT_EQ(own_names(x), std::set<std::string>{"valueof"});
        EXPECT_FALSE(own_names(valueof(x)).count("parameter_initial"));
        if (k.read)
            EXPECT_NE(object_attr_get(k.of_valueof ? valueof(x) : x, S(k.read)), nullptr);
        else
            object_attr_setlong(x, S("parameter_enable"), 0);
        if (void *va = k.read ? valueof(x) : nullptr) {
            // the attribute's own copy, with the inspector setting it was given
            void *pi = object_attr_get(va, S("parameter_initial"));
            EXPECT_TRUE(own_names(va).count("parameter_initial"));
            EXPECT_NE(pi, class_attr_get(object_class(va), S("parameter_initial")));
            EXPECT_EQ(object_attr_getlong(pi, S("inspector")), 1);
            EXPECT_EQ(object_attr_getlong(va, S("parameter_initial_editable")), 1);
            EXPECT_EQ(object_attr_get(va, S("parameter_initial")), pi);
        }
        for (const char *n : {"_parameter_type", "_parameter_initial"}) {
            EXPECT_TRUE(own_names(x).count(n)) << n;
            EXPECT_NE(object_attr_get(x, S(n)), class_attr_get(c, S(n))) << n;
        }
        EXPECT_EQ(shown(x, "_parameter_type"), k.type_shown);
        EXPECT_EQ(object_attr_getdisabled(x, S("_parameter_type")) != 0, k.type_disabled);
        EXPECT_EQ(shown(x, "_parameter_initial"), k.initial_shown);
        kiv_atom_long n = 0;
        kiv_atom *items = nullptr;
        object_attr_getvalueof(object_attr_get(x, S("_parameter_type")), S("enumvals"), &n, &items);
        EXPECT_EQ(n, k.type_names);
        sysmem_freeptr(items);
        // a later setting goes to the copy made
        if (k.read) {
            void *own = object_attr_get(x, S("_parameter_type"));
            set_long(valueof(x), "parameter_type_enable", 2);
            EXPECT_EQ(object_attr_get(x, S("_parameter_type")), own);
            EXPECT_TRUE(shown(x, "_parameter_type"));
        }
        EXPECT_EQ(object_attr_getlong(class_attr_get(c, S("_parameter_type")), S("invisible")), 1);
        EXPECT_EQ(object_attr_getlong(class_attr_get(c, S("_parameter_initial")), S("invisible")), 1);
        freeobject(x);
    }
    // an owner freed before any read makes no copies and leaves nothing behind
    Owner *y = make_owner(kFloat, false);
    freeobject(y);
}

TEST_F(AttrParam, TheTypeEnableModeDecidesWhichTypesAreTaken)
{
    Owner *x = make_owner(kFloat, false);
    kiv_param_object *r = record_of(x);
    void *va = valueof(x);
    struct Case {
        int mode;
        bool takes[4];
    } cases[] = {
        {0, {false, false, false, false}},
        {1, {true, true, true, false}},
        {2, {true, true, true, true}},
        {3, {false, false, false, false}},
    };
    for (const Case &c : cases)
        for (int v = 0; v < 4; v++) {
            SCOPED_TRACE("mode " + std::to_string(c.mode) + " type " + std::to_string(v));
            set_long(va, "parameter_type_enable", c.mode);
            r->type = kFile; // a type no row sets
            set_long(va, "parameter_type", v);
            EXPECT_EQ(r->type, c.takes[v] ? v : kFile);
        }
    r->type = kFloat;
    // the mode shapes the type proxy: items, visibility, disabled
    struct Menu {
        int given, mode;
        kiv_atom_long items;
        bool visible, disabled;
    } menus[] = {{2, 2, 4, true, false}, {1, 1, 3, true, false}, {0, 0, 3, false, true},
                 {3, 3, 4, false, true}, {7, 3, 4, false, true}, {-1, 0, 3, false, true}};
    for (const Menu &m : menus) {
        SCOPED_TRACE(m.given);
        set_long(va, "parameter_type_enable", m.given);
        EXPECT_EQ(r->type_enable, m.mode);
        EXPECT_EQ(object_attr_getlong(va, S("parameter_type_enable")), m.mode);
        void *p = object_attr_get(x, S("_parameter_type"));
        kiv_atom_long n = 0;
        kiv_atom *items = nullptr;
        object_attr_getvalueof(p, S("enumvals"), &n, &items);
        EXPECT_EQ(n, m.items);
        if (n == 4) {
            EXPECT_EQ(atom_getsym(items + 3), S("Blob"));
        }
        sysmem_freeptr(items);
        EXPECT_EQ(shown(x, "_parameter_type"), m.visible);
        EXPECT_EQ(object_attr_getdisabled(x, S("_parameter_type")) != 0, m.disabled);
    }
    // another owner of the class keeps its own type proxy
    Owner *y = make_owner(kFloat, false);
    EXPECT_TRUE(shown(y, "_parameter_type"));
    EXPECT_FALSE(shown(x, "_parameter_type"));
    freeobject(y);
    freeobject(x);
}

// Counts the disabled-state notices an object sends its clients.
struct DisabledCounter {
    kiv_object ob;
    int *count;
};

void *counter_notify(DisabledCounter *x, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    if (msg == S("attr_setdisabled"))
        (*x->count)++;
    return nullptr;
}

DisabledCounter *make_counter(int *count)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("aptest_disabledcounter", nullptr, nullptr, sizeof(DisabledCounter), nullptr, 0);
        class_addmethod(k, kmeth(counter_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *w = static_cast<DisabledCounter *>(object_alloc(c));
    w->count = count;
    return w;
}

// The disabled state of each setting the type decides, on the owner's
// proxies and on its "valueof" attribute, as object_attr_getdisabled answers.
std::string disabled_states(void *x)
{
    static const char *const settings[] = {"parameter_range",    "parameter_exponent", "parameter_steps",
                                           "parameter_speedlim", "parameter_defer",    "parameter_info",
                                           "parameter_unitstyle", "parameter_modmode", "parameter_units",
                                           "parameter_modrange", "parameter_enum_icons"};
    std::string out;
    for (const char *n : settings) {
        out += object_attr_getdisabled(x, S((std::string("_") + n).c_str())) ? '1' : '0';
        out += object_attr_getdisabled(valueof(x), S(n)) ? '1' : '0';
    }
    return out + " " + enumenabled(x, "_parameter_modmode") + " / " + enumenabled(x, "_parameter_invisible");
}

// Setting the type a record already has stores no disabled state and tells
// no one, and every state reads as before; another type still sets them.
TEST_F(AttrParam, TheSameTypeAgainChangesNoDisabledStateAndSendsNoNotice)
{
    const int types[] = {kFloat, kInt, kEnum, kBlob, kFile};
    for (int from : types)
        for (int to : types) {
            SCOPED_TRACE("type " + std::to_string(from) + " then " + std::to_string(to));
            Owner *x = make_owner(from, false);
            kiv_param_object *r = record_of(x);
            ASSERT_NE(r, nullptr);
            int notices = 0;
            DisabledCounter *w = make_counter(&notices);
            object_attach_byptr_register(w, x, S("box"));
            object_attach_byptr_register(w, valueof(x), S("nobox"));
            set_long(r, "parameter_type", from);
            const std::string before = disabled_states(x);
            set_long(r, "parameter_type", from);
            EXPECT_EQ(notices, 0) << "the same type";
            EXPECT_EQ(disabled_states(x), before);
            // a fresh owner of the other type answers what the change gives
            set_long(r, "parameter_type", to);
            Owner *y = make_owner(to, false);
            set_long(record_of(y), "parameter_type", to);
            EXPECT_EQ(disabled_states(x), disabled_states(y));
            // (the first 22 marks are the disabled states; the enum states follow)
            EXPECT_EQ(notices > 0, disabled_states(y).substr(0, 22) != before.substr(0, 22)) << "a change is told";
            object_detach_byptr(w, x);
            object_detach_byptr(w, valueof(x));
            freeobject(w);
            freeobject(y);
            freeobject(x);
        }
}

// The enum states a type gives the "valueof" attribute's shared settings
// are put back by the next owner after an outside write changed them, and a
// client of such a setting hears each write of them, of the same states too.
TEST_F(AttrParam, SharedEnumStatesArePutBackAndEachWriteIsHeardByAClient)
{
    struct Case {
        const char *setting;
        int type;
        const char *states, *outside;
    };
    const Case cases[] = {
        {"parameter_modmode", kFloat, "1 1 1 1 1", "0 0 0 0 0"},
        {"parameter_modmode", kInt, "1 0 0 0 1", "1 1 1 1 1"},
        {"parameter_modmode", kBlob, "0 0 0 0 0", "1 0 1 0 1"},
        {"parameter_invisible", kFloat, "1 1 1", "0 1 1"},
        {"parameter_invisible", kBlob, "0 1 1", "1 1 1"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(std::string(k.setting) + " type " + std::to_string(k.type));
        Owner *x = make_owner(k.type, false);
        void *shared = object_attr_get(valueof(x), S(k.setting));
        ASSERT_NE(shared, nullptr);
        EXPECT_EQ(enumenabled(valueof(x), k.setting), k.states);
        // an outside write, then another owner of the type
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        ASSERT_EQ(atom_setparse(&n, &av, k.outside), 0);
        object_attr_setvalueof(shared, S("enumenabled"), n, av);
        sysmem_freeptr(av);
        EXPECT_EQ(enumenabled(valueof(x), k.setting), k.outside);
        Owner *y = make_owner(k.type, false);
        EXPECT_EQ(enumenabled(valueof(y), k.setting), k.states);
        // a client of the shared setting hears the states written again
        std::vector<std::string> log;
        Watcher *w = make_watcher(&log);
        object_attach_byptr_register(w, shared, S("nobox"));
        Owner *z = make_owner(k.type, false);
        EXPECT_NE(std::find(log.begin(), log.end(), "enumenabled"), log.end());
        EXPECT_EQ(enumenabled(valueof(z), k.setting), k.states);
        object_detach_byptr(w, shared);
        freeobject(w);
        for (Owner *o : {z, y, x})
            freeobject(o);
    }
}

// Each owner's "valueof" attribute answers for its own record, asked in any
// order among many owners, and owners made again where others were freed
// answer for theirs.
TEST_F(AttrParam, EachValueAttributeAnswersForItsOwnersRecord)
{
    const int types[] = {kFloat, kInt, kEnum, kBlob, kFile};
    for (int round = 0; round < 4; round++) {
        SCOPED_TRACE(round);
        // (one owner without a record first: the next ones are made where
        // others were, their records where others' records were, in other pairs)
        auto *plain = static_cast<Owner *>(object_alloc(owner_class()));
        std::vector<Owner *> owners;
        for (int i = 0; i < 9; i++)
            owners.push_back(make_owner(types[(i + round) % 5], false));
        for (int pass = 0; pass < 2; pass++)
            for (size_t j = 0; j < owners.size(); j++) {
                const size_t i = pass ? owners.size() - 1 - j : (j * 4) % owners.size();
                SCOPED_TRACE(i);
                void *va = valueof(owners[i]);
                ASSERT_NE(va, nullptr);
                EXPECT_EQ(object_attr_getlong(va, S("parameter_type")), types[(i + round) % 5]);
                EXPECT_EQ(record_of(owners[i])->type, types[(i + round) % 5]);
                EXPECT_EQ(object_attr_getlong(va, S("parameter_order")), 0);
                set_long(va, "parameter_order", long(i + 1));
                EXPECT_EQ(record_of(owners[i])->order, kiv_int32(i + 1));
                set_long(va, "parameter_order", 0);
            }
        // another record put in the owner's store is the one answered for
        kiv_param_object *r0 = record_of(owners[0]), *r1 = record_of(owners[1]);
        void *va0 = valueof(owners[0]);
        EXPECT_EQ(object_attr_getlong(va0, S("parameter_type")), r0->type);
        object_obex_chuck(owners[0], S("_parameter"));
        EXPECT_EQ(object_attr_getlong(va0, S("parameter_type")), 0); // (no record: a whole 0)
        object_obex_storeflags(owners[0], S("_parameter"), r1, 2);
        EXPECT_EQ(object_attr_getlong(va0, S("parameter_type")), r1->type);
        object_obex_chuck(owners[0], S("_parameter"));
        object_obex_storeflags(owners[0], S("_parameter"), r0, 0);
        EXPECT_EQ(object_attr_getlong(va0, S("parameter_type")), r0->type);
        // parameter mode off and on again keeps the record, and its answers
        object_attr_setlong(owners[0], S("parameter_enable"), 0);
        object_attr_setlong(owners[0], S("parameter_enable"), 1);
        ASSERT_NE(valueof(owners[0]), nullptr);
        EXPECT_EQ(object_attr_getlong(valueof(owners[0]), S("parameter_type")), types[round % 5]);
        for (Owner *o : owners)
            freeobject(o);
        freeobject(plain);
    }
}

// An owner whose initial-value proxy is still its class's is owed its own
// copy, shown, only when the class's proxy is hidden: whatever the class's
// proxy's "invisible" is now (set, replaced, gone).
TEST_F(AttrParam, TheInitialProxyIsOwedAsTheClassProxyIsHiddenNow)
{
    void *classproxy = class_attr_get(owner_class(), S("_parameter_initial"));
    ASSERT_NE(classproxy, nullptr);
    ASSERT_EQ(object_attr_getlong(classproxy, S("invisible")), 1);
    struct Case {
        const char *what;
        int invisible; // -1: no "invisible" at all
        bool replace;
    } cases[] = {{"as made", 1, false},  {"shown", 0, false},       {"hidden again", 1, false},
                 {"replaced shown", 0, true}, {"replaced hidden", 1, true}, {"gone", -1, false},
                 {"back", 1, true}};
    std::vector<Owner *> made;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        if (k.invisible < 0) {
            object_deleteattr(classproxy, S("invisible"));
        } else if (k.replace || !object_attr_get(classproxy, S("invisible"))) {
            object_deleteattr(classproxy, S("invisible"));
            ASSERT_EQ(object_addattr_parse(classproxy, "invisible", S("long"), 0, k.invisible ? "1" : "0"), 0);
        } else {
            object_attr_setlong(classproxy, S("invisible"), k.invisible);
        }
        for (int i = 0; i < 2; i++) {
            Owner *x = make_owner(kFloat, false);
            made.push_back(x);
            void *read = object_attr_get(x, S("_parameter_initial"));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read != classproxy, k.invisible == 1);
            EXPECT_EQ(object_attr_getlong(read, S("invisible")), 0);
        }
    }
    EXPECT_EQ(object_attr_getlong(classproxy, S("invisible")), 1);
    for (Owner *o : made)
        freeobject(o);
}

// When the states attribute of a shared setting (on the "valueof" attributes'
// class or the owners' class) is replaced, or goes, the next owner of a type
// writes its states into the one there is, or into none.
TEST_F(AttrParam, SharedEnumStatesGoToTheStatesAttributeThereIsNow)
{
    struct Case {
        bool owners; // the owners' class proxy, else the "valueof" attributes' setting
        const char *setting;
        int type;
        const char *states, *outside, *init;
    } cases[] = {{false, "parameter_modmode", kInt, "1 0 0 0 1", "0 1 0 1 0", "1 1 1 1 1"},
                 {false, "parameter_invisible", kBlob, "0 1 1", "1 0 1", "1 1 1"},
                 {true, "_parameter_modmode", kFloat, "1 1 1 1 1", "0 0 1 0 0", nullptr},
                 {true, "_parameter_invisible", kBlob, "0 1 1", "1 1 0", nullptr}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.setting);
        Owner *x = make_owner(k.type, false);
        void *shared = k.owners ? class_attr_get(owner_class(), S(k.setting)) : object_attr_get(valueof(x), S(k.setting));
        ASSERT_NE(shared, nullptr);
        auto states = [&] {
            kiv_atom_long n = 0;
            kiv_atom *av = nullptr;
            std::string out;
            if (object_attr_getvalueof(shared, S("enumenabled"), &n, &av) == 0)
                for (kiv_atom_long i = 0; i < n; i++)
                    out += (i ? " " : "") + std::to_string(atom_getlong(av + i));
            sysmem_freeptr(av);
            return out;
        };
        EXPECT_EQ(states(), k.states);
        std::vector<Owner *> made{x};
        for (int round = 0; round < 3; round++) {
            SCOPED_TRACE(round);
            // replaced by one holding other states (round 1: with the type's own)
            object_deleteattr(shared, S("enumenabled"));
            ASSERT_EQ(object_addattr_parse(shared, "enumenabled", S("long"), 0, round == 1 ? k.states : k.outside), 0);
            EXPECT_EQ(states(), round == 1 ? k.states : k.outside);
            made.push_back(make_owner(k.type, false));
            EXPECT_EQ(states(), k.states);
        }
        // gone: nothing is written, and the next one added is written again
        object_deleteattr(shared, S("enumenabled"));
        made.push_back(make_owner(k.type, false));
        EXPECT_EQ(object_attr_get(shared, S("enumenabled")), nullptr);
        ASSERT_EQ(object_addattr_parse(shared, "enumenabled", S("long"), 0, k.outside), 0);
        made.push_back(make_owner(k.type, false));
        EXPECT_EQ(states(), k.states);
        if (k.init) // (the class's own states, as the class was made)
            object_attr_setparse(shared, S("enumenabled"), k.init);
        for (Owner *o : made)
            freeobject(o);
    }
}

// The class's own mode and visibility proxies hold the enum states of the
// type of the owner made last, put back after an outside write, as an
// owner whose proxies are hidden reads them and as an owner's copies are
// made of them; a client of the class's proxy hears the write.
TEST_F(AttrParam, TheClassProxiesHoldTheEnumStatesOfTheOwnerMadeLast)
{
    struct Case {
        int type;
        bool saved; // made with saved settings (the type given twice)
        const char *modmode, *invisible;
    } cases[] = {{kFloat, false, "1 1 1 1 1", "1 1 1"}, {kInt, false, "1 0 0 0 1", "1 1 1"},
                 {kEnum, false, "1 0 0 0 0", "1 1 1"},  {kBlob, false, "0 0 0 0 0", "0 1 1"},
                 {kFile, false, "0 0 0 0 0", "0 1 1"},  {kInt, true, "1 0 0 0 1", "1 1 1"},
                 {kBlob, true, "0 0 0 0 0", "0 1 1"},   {kFloat, true, "1 1 1 1 1", "1 1 1"}};
    kiv_class *c = owner_class();
    void *modmode = class_attr_get(c, S("_parameter_modmode")), *invisible = class_attr_get(c, S("_parameter_invisible"));
    ASSERT_TRUE(modmode && invisible);
    auto states = [](void *a) {
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        std::string out;
        if (object_attr_getvalueof(a, S("enumenabled"), &n, &av) == 0)
            for (kiv_atom_long i = 0; i < n; i++)
                out += (i ? " " : "") + std::to_string(atom_getlong(av + i));
        sysmem_freeptr(av);
        return out;
    };
    for (const Case &k : cases) {
        SCOPED_TRACE("type " + std::to_string(k.type) + (k.saved ? " saved" : ""));
        // an outside write first, heard by a client of the class's proxy
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        ASSERT_EQ(atom_setparse(&n, &av, "1 0 1 0 1"), 0);
        object_attr_setvalueof(modmode, S("enumenabled"), n, av);
        sysmem_freeptr(av);
        std::vector<std::string> log;
        Watcher *w = make_watcher(&log);
        object_attach_byptr_register(w, modmode, S("nobox"));
        Owner *x = nullptr;
        if (k.saved) {
            x = owner_with_saved(k.type, 10, 0);
            object_attr_setlong(x, S("parameter_enable"), 1);
        } else {
            x = make_owner(k.type, false);
        }
        ASSERT_NE(record_of(x), nullptr);
        EXPECT_EQ(record_of(x)->type, k.type);
        EXPECT_EQ(std::count(log.begin(), log.end(), "enumenabled"), 1);
        EXPECT_EQ(states(modmode), k.modmode);
        EXPECT_EQ(states(invisible), k.invisible);
        // hidden, the owner reads the class's proxies; its copies, once made, hold the same
        Owner *y = make_owner(k.type, false);
        object_attr_setlong(y, S("parameter_enable"), 0);
        EXPECT_EQ(object_attr_get(y, S("_parameter_modmode")), modmode);
        EXPECT_EQ(enumenabled(y, "_parameter_modmode"), k.modmode);
        EXPECT_EQ(enumenabled(x, "_parameter_modmode"), k.modmode);
        EXPECT_EQ(enumenabled(x, "_parameter_invisible"), k.invisible);
        object_detach_byptr(w, modmode);
        freeobject(w);
        freeobject(y);
        freeobject(x);
    }
}

// Logs the disabled-state and attribute notices an object sends its
// clients, each as "message name".
using NoticeLog = Watcher;

NoticeLog *make_noticelog(std::vector<std::string> *log)
{
    Watcher *w = make_watcher(log);
    w->states = true;
    return w;
}

// An owner put in parameter mode with saved settings gets the disabled
// states of its type on its proxies and on its "valueof" attribute, as
// the type, unit style and mode decide; a watcher on the owner is told of
// each proxy whose state changed, once, and of no other.
TEST_F(AttrParam, AnOwnerMadeInParameterModeGetsTheStatesOfItsTypeOnce)
{
    // the marks: range, exponent, steps, speedlim, defer, info, unitstyle,
    // modmode, units, modrange, enum_icons (1: disabled)
    struct Case {
        int type, unitstyle, modmode;
        const char *states, *modmode_enums, *invisible_enums;
    } cases[] = {
        {kFloat, 10, 0, "00000000111", "1 1 1 1 1", "1 1 1"}, {kFloat, 9, 4, "00000000001", "1 1 1 1 1", "1 1 1"},
        {kFloat, 9, 1, "00000000011", "1 1 1 1 1", "1 1 1"},  {kInt, 9, 4, "00000000001", "1 0 0 0 1", "1 1 1"},
        {kInt, 10, 2, "00000000111", "1 0 0 0 1", "1 1 1"},   {kEnum, 9, 4, "00000011110", "1 0 0 0 0", "1 1 1"},
        {kBlob, 9, 4, "11111111111", "0 0 0 0 0", "0 1 1"},  {kFile, 10, 0, "11111111111", "0 0 0 0 0", "0 1 1"},
    };
    static const char *const proxies[] = {"_parameter_range",     "_parameter_exponent", "_parameter_steps",
                                          "_parameter_speedlim",  "_parameter_defer",    "_parameter_info",
                                          "_parameter_unitstyle", "_parameter_modmode",  "_parameter_units",
                                          "_parameter_modrange",  "_parameter_enum_icons"};
    for (const Case &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " unit style " + std::to_string(c.unitstyle) + " mode " +
                     std::to_string(c.modmode));
        Owner *x = owner_with_saved(c.type, c.unitstyle, c.modmode);
        std::vector<std::string> log;
        NoticeLog *w = make_noticelog(&log);
        object_attach_byptr_register(w, x, S("box"));
        set_long(x, "parameter_enable", 1);
        kiv_param_object *r = record_of(x);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->type, c.type);
        // the record keeps the states: neither the owner nor its "valueof"
        // attribute gets a table of them
        void *table = nullptr;
        EXPECT_NE(object_obex_lookup(x, S("disabledattrs"), &table), 0);
        EXPECT_EQ(table, nullptr);
        table = nullptr;
        EXPECT_NE(object_obex_lookup(valueof(x), S("disabledattrs"), &table), 0);
        EXPECT_EQ(table, nullptr);
        // (an owner shows no proxy of parameter_info: its mark there stays 0)
        std::string twice;
        for (const char *m = c.states; *m; m++)
            twice += std::string(m - c.states == 5 ? "0" : std::string(1, *m)) + *m;
        EXPECT_EQ(disabled_states(x), twice + " " + c.modmode_enums + " / " + c.invisible_enums);
        EXPECT_EQ(object_attr_getdisabled(x, S("parameter_mappable")) != 0, c.type == kBlob || c.type == kFile);
        for (size_t i = 0; i < std::size(proxies); i++) {
            const auto told = [&](const char *msg) {
                return std::count(log.begin(), log.end(), std::string(msg) + " " + proxies[i]);
            };
            const long changed = c.states[i] == '1' && i != 5 ? 1 : 0;
            EXPECT_EQ(told("attr_setdisabled"), changed) << proxies[i];
            // (the mode's proxy is told of its enum states too)
            EXPECT_EQ(told("attr_modified"), changed + (i == 7 ? 1 : 0)) << proxies[i];
        }
        object_detach_byptr(w, x);
        freeobject(w);
        freeobject(x);
    }
}

TEST_F(AttrParam, AWatcherOfTheValueAttributeIsToldOfEachChangedStateOnce)
{
    static const char *const settings[] = {"parameter_range",     "parameter_exponent", "parameter_steps",
                                           "parameter_speedlim",  "parameter_defer",    "parameter_info",
                                           "parameter_unitstyle", "parameter_modmode",  "parameter_units",
                                           "parameter_modrange",  "parameter_enum_icons"};
    const int types[] = {kFloat, kInt, kEnum, kBlob, kFile};
    for (int from : types)
        for (int to : types) {
            SCOPED_TRACE("type " + std::to_string(from) + " then " + std::to_string(to));
            Owner *x = make_owner(from, false);
            kiv_param_object *r = record_of(x);
            ASSERT_NE(r, nullptr);
            void *va = valueof(x);
            ASSERT_NE(va, nullptr);
            std::vector<int> was;
            for (const char *n : settings)
                was.push_back(object_attr_getdisabled(va, S(n)) != 0);
            std::vector<std::string> log;
            NoticeLog *w = make_noticelog(&log);
            object_attach_byptr_register(w, va, S("nobox"));
            set_long(r, "parameter_type", to);
            for (size_t i = 0; i < std::size(settings); i++) {
                const int now = object_attr_getdisabled(va, S(settings[i])) != 0;
                const auto told = std::count(log.begin(), log.end(), std::string("attr_setdisabled ") + settings[i]);
                EXPECT_EQ(told, now != was[i] ? 1 : 0) << settings[i];
            }
            // a fresh owner of the new type, heard by no one, answers the same
            Owner *y = make_owner(to, false);
            EXPECT_EQ(disabled_states(x), disabled_states(y));
            object_detach_byptr(w, va);
            freeobject(w);
            freeobject(y);
            freeobject(x);
        }
}

TEST_F(AttrParam, WithoutARecordGettersAnswerOneAtom)
{
    auto *x = static_cast<Owner *>(object_alloc(owner_class())); // never in parameter mode
    void *va = attr_param_new(x, "valueof", S("float64"), 0, nullptr, nullptr);
    ASSERT_NE(va, nullptr);
    struct Case {
        const char *name;
        short type;
        kiv_atom_long whole;
        const char *sym;
    } cases[] = {
        {"parameter_type_enable", KIV_A_LONG, 2, nullptr}, {"parameter_mmin", KIV_A_LONG, 0, nullptr},
        {"parameter_order", KIV_A_LONG, 0, nullptr},       {"parameter_info", KIV_A_LONG, 0, nullptr},
        {"parameter_longname", KIV_A_LONG, 0, nullptr},    {"parameter_linknames", KIV_A_LONG, 0, nullptr},
        {"parameter_scriptname", KIV_A_SYM, 0, ""},        {"parameter_path", KIV_A_SYM, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        EXPECT_EQ(object_attr_getvalueof(va, S(c.name), &n, &av), 0);
        ASSERT_EQ(n, 1);
        ASSERT_NE(av, nullptr);
        EXPECT_EQ(atom_gettype(av), c.type);
        if (c.sym)
            EXPECT_EQ(atom_getsym(av), S(c.sym));
        else
            EXPECT_EQ(atom_getlong(av), c.whole);
        sysmem_freeptr(av);
    }
    // setters change nothing and answer 0
    EXPECT_EQ(set_long(va, "parameter_order", 4), 0);
    EXPECT_EQ(set_long(va, "parameter_linknames", 1), 0);
    freeobject(va);
    freeobject(x);
}

TEST_F(AttrParam, ARenameThroughTheInspectorMarksARegisteredParameterDirtyFirst)
{
    for (int index : {3, -1}) {
        SCOPED_TRACE(index);
        Owner *x = make_owner(kFloat, false);
        kiv_param_object *r = record_of(x);
        r->index = index;
        std::vector<std::string> log;
        Watcher *w = make_watcher(&log);
        object_attach_byptr_register(w, r, S("nobox"));
        object_attr_setsym(x, S("_parameter_longname"), S("cutoff"));
        EXPECT_EQ(r->longname, S("cutoff"));
        auto dirty = std::find(log.begin(), log.end(), "parameter_dirty");
        auto name = std::find(log.begin(), log.end(), "parameter_longname");
        ASSERT_NE(name, log.end());
        if (index >= 0) {
            EXPECT_EQ(r->dirty, 1);
            EXPECT_LT(dirty, name);
        } else {
            EXPECT_EQ(r->dirty, 0);
            EXPECT_EQ(dirty, log.end());
        }
        object_detach_byptr(w, r);
        freeobject(w);
        freeobject(x);
    }
}

TEST_F(AttrParam, MaxvalSetsTheValueAsValueofDoes)
{
    Owner *a = make_owner(kFloat, false), *b = make_owner(kFloat, false);
    for (Owner *x : {a, b}) {
        kiv_atom range[2];
        atom_setfloat(range, 0);
        atom_setfloat(range + 1, 10);
        object_attr_setvalueof(record_of(x), S("parameter_range"), 2, range);
    }
    for (double v : {2.5, 7.0, 12.0}) {
        SCOPED_TRACE(v);
        kiv_atom at;
        atom_setfloat(&at, v);
        EXPECT_EQ(object_attr_setvalueof(valueof(a), S("parameter_maxval"), 1, &at), 0);
        object_attr_setvalueof(b, S("valueof"), 1, &at);
        EXPECT_EQ(a->value, b->value);
        EXPECT_EQ(record_of(a)->liveval, record_of(b)->liveval);
        EXPECT_EQ(object_attr_getfloat(valueof(a), S("parameter_maxval")), b->value);
    }
    freeobject(a);
    freeobject(b);
}

// Every disabled state object_attr_getdisabled answers for an owner: its
// proxies, "parameter_mappable" and names no type decides, then those of
// its "valueof" attribute ("-" while it has none); 1 marks a disabled one.
std::string all_disabled(void *x)
{
    static const char *const owned[] = {
        "_parameter_range",     "_parameter_exponent", "_parameter_steps",   "_parameter_speedlim",
        "_parameter_defer",     "_parameter_info",     "_parameter_unitstyle", "_parameter_modmode",
        "_parameter_units",     "_parameter_modrange", "_parameter_enum_icons", "parameter_mappable",
        "_parameter_type",      "_parameter_longname", "parameter_enable",   "aptest_no_such_name"};
    static const char *const settings[] = {
        "parameter_range",   "parameter_exponent", "parameter_steps",    "parameter_speedlim",
        "parameter_defer",   "parameter_info",     "parameter_unitstyle", "parameter_modmode",
        "parameter_units",   "parameter_modrange", "parameter_enum_icons", "parameter_longname",
        "parameter_type",    "aptest_no_such_name"};
    std::string out;
    for (const char *n : owned)
        out += object_attr_getdisabled(x, S(n)) ? '1' : '0';
    out += '/';
    void *va = valueof(x);
    if (!va)
        return out + '-';
    for (const char *n : settings)
        out += object_attr_getdisabled(va, S(n)) ? '1' : '0';
    return out;
}

// The disabled states of an owner through its life, with and without
// watchers: made in parameter mode with saved unit style and mode, given
// states of its own, another type, another unit style and mode, its type
// back, parameter mode off and on again. Each step answers as the table
// says, the same whether anyone listens or not, and a watcher is told of as
// many changes as the table says.
TEST_F(AttrParam, DisabledStatesAnswerAsTheTypeAndTheOwnStoresDecideThroughAnOwnersLife)
{
    struct Case {
        int type, unitstyle, modmode;
        const char *steps[7];
        int told[7];
    } cases[] = {
        {kFloat,
         10,
         0,
         {"0000000011100000/00000000111000",
          "0000000011100100/00100000011000",
          "0000000011100100/00000000111000",
          "0000000000100100/00000000001000",
          "0000000000100100/00000000001000",
          "0000000000100100/-",
          "0000000000100100/00000000001000"},
         {9, 5, 4, 6, 2, 1, 3}},
        {kFloat,
         9,
         4,
         {"0000000000100000/00000000001000",
          "0000000001100100/00100000001000",
          "0000000000100100/00000000001000",
          "0000000000100100/00000000001000",
          "0000000000100100/00000000001000",
          "0000000000100100/-",
          "0000000000100100/00000000001000"},
         {5, 5, 5, 0, 2, 1, 3}},
        {kInt,
         9,
         1,
         {"0000000001100000/00000000011000",
          "0000000001100100/00100000011000",
          "0000001111000100/00000011110000",
          "0000001111000100/00000011110000",
          "0000000001100100/00000000011000",
          "0000000001100100/-",
          "0000000001100100/00000000011000"},
         {7, 5, 15, 0, 14, 1, 3}},
        {kInt,
         10,
         4,
         {"0000000010100000/00000000101000",
          "0000000011100100/00100000001000",
          "0000001111000100/00000011110000",
          "0000001111000100/00000011110000",
          "0000000001100100/00000000011000",
          "0000000001100100/-",
          "0000000001100100/00000000011000"},
         {7, 5, 14, 0, 14, 1, 3}},
        {kEnum,
         9,
         4,
         {"0000001111000000/00000011110000",
          "0000001111000100/00100011010000",
          "1111101111110100/11111111111000",
          "1111101111110100/11111111111000",
          "0000001111000100/00000011110000",
          "0000001111000100/-",
          "0000001111000100/00000011110000"},
         {11, 5, 22, 0, 22, 1, 3}},
        {kBlob,
         10,
         0,
         {"1111101111110000/11111111111000",
          "0111101111110100/11111111011000",
          "1111101111110100/11111111111000",
          "1111101111110100/11111111111000",
          "1111101111110100/11111111111000",
          "1111101111110100/-",
          "1111101111110100/11111111111000"},
         {24, 5, 5, 0, 2, 1, 3}},
        {kBlob,
         9,
         4,
         {"1111101111110000/11111111111000",
          "0111101111110100/11111111011000",
          "1111101111110100/11111111111000",
          "1111101111110100/11111111111000",
          "1111101111110100/11111111111000",
          "1111101111110100/-",
          "1111101111110100/11111111111000"},
         {24, 5, 5, 0, 2, 1, 3}},
        {kFile,
         9,
         4,
         {"1111101111110000/11111111111000",
          "0111101111110100/11111111011000",
          "0000000001100100/00000000011000",
          "0000000000100100/00000000001000",
          "1111101111110100/11111111111000",
          "1111101111110100/-",
          "1111101111110100/11111111111000"},
         {24, 5, 25, 3, 31, 1, 3}},
    };
    for (const Case &c : cases)
        for (bool heard : {false, true}) {
            SCOPED_TRACE("type " + std::to_string(c.type) + " unit style " + std::to_string(c.unitstyle) +
                         " mode " + std::to_string(c.modmode) + (heard ? " heard" : " unheard"));
            Owner *x = owner_with_saved(c.type, c.unitstyle, c.modmode);
            std::vector<std::string> log;
            NoticeLog *w = make_noticelog(&log);
            if (heard)
                object_attach_byptr_register(w, x, S("box"));
            std::string steps[7];
            int told[7] = {};
            size_t seen = 0;
            auto step = [&](int i) {
                steps[i] = all_disabled(x);
                told[i] = int(log.size() - seen);
                seen = log.size();
            };
            set_long(x, "parameter_enable", 1);
            kiv_param_object *r = record_of(x);
            ASSERT_NE(r, nullptr);
            void *va = valueof(x);
            ASSERT_NE(va, nullptr);
            if (heard)
                object_attach_byptr_register(w, va, S("nobox"));
            step(0);
            object_attr_setdisabled(x, S("_parameter_range"), 0);
            object_attr_setdisabled(x, S("_parameter_modrange"), 1);
            object_attr_setdisabled(x, S("_parameter_longname"), 1);
            object_attr_setdisabled(va, S("parameter_steps"), 1);
            object_attr_setdisabled(va, S("parameter_units"), 0);
            step(1);
            set_long(r, "parameter_type", (c.type + 1) % 5);
            step(2);
            set_long(r, "parameter_unitstyle", 9);
            set_long(r, "parameter_modmode", 4);
            step(3);
            set_long(r, "parameter_type", c.type);
            step(4);
            if (heard)
                object_detach_byptr(w, va);
            set_long(x, "parameter_enable", 0);
            step(5);
            set_long(x, "parameter_enable", 1);
            if (heard && valueof(x))
                object_attach_byptr_register(w, valueof(x), S("nobox"));
            step(6);
            for (int i = 0; i < 7; i++) {
                EXPECT_EQ(steps[i], c.steps[i]) << "step " << i;
                if (heard) {
                    EXPECT_EQ(told[i], c.told[i]) << "step " << i;
                }
            }
            object_detach_byptr(w, x);
            if (void *v = valueof(x))
                object_detach_byptr(w, v);
            freeobject(w);
            freeobject(x);
        }
}
