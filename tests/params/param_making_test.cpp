// Making a parameter box's record: a long name linked to the scripting name
// follows the box's renames however the link was set, the dirty marks a
// making leaves, and the registrations and attachments between the owner,
// its record and its "valueof" attribute, whether or not the owner was
// registered before.
#include "../patcher/controller_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_qelem.h>

#include "kernel/builtin.h"
#include "kiv_test_console.h"
#include "kiv_test_valueof.h"
#include "param_dial_doc.h"
#include "params/attr_param.h"
#include "params/param_record.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using dtest::box_json;
using dtest::document_json;
using ptest::S;

using paramtest::dial_class;

// A parameter box "phub_dial" (a box's object, not a UI class) with the
// given saved settings of its "valueof" attribute.
std::string dial_json(const std::string &id, const std::string &settings, int enable = 1, double y = 10)
{
    return box_json(id, "phub_dial", 10, y,
                    ", \"saved_object_attributes\" : { \"parameter_enable\" : " + std::to_string(enable) +
                        " }, \"saved_attribute_attributes\" : { \"valueof\" : { " + settings + " } }");
}

void *box_of(void *p, const char *id)
{
    return jpatcher_getboxbyid(p, S(id));
}

using paramtest::object_of;

using ParamMaking = paramtest::DialDocTest;

// The dirty marks of the attributes of x's class (a record's, or a "valueof"
// attribute's, shared by every owner's attribute).
std::vector<std::string> dirty_attributes(void *x)
{
    std::vector<std::string> out;
    kiv_class *c = object_class(x);
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(c->c_attributes, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++)
        if (auto *a = static_cast<kiv_attr *>(object_attr_get(x, keys[i])); a && (a->flags & KIV_ATTR_DIRTY))
            out.push_back(keys[i]->name);
    if (keys)
        sysmem_freeptr(keys);
    std::sort(out.begin(), out.end());
    return out;
}

// A whole number, a float (with a point) or a symbol, as the text reads.
kiv_atom atom_of(const char *text)
{
    kiv_atom a;
    char *end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (end != text && !*end)
        atom_setlong(&a, n);
    else if (const double f = std::strtod(text, &end); end != text && !*end)
        atom_setfloat(&a, f);
    else
        atom_setsym(&a, S(text));
    return a;
}

using SavedSettings = std::vector<std::pair<const char *, const char *>>;

// Stores in x what a box keeps of its saved settings: a "valueof" dictionary
// of the settings, read as atom_of reads each text.
void store_saved_valueof(void *x, const SavedSettings &settings)
{
    kiv_dictionary *saved = dictionary_new();
    kiv_dictionary *valueof = dictionary_new();
    for (const auto &[k, v] : settings) {
        kiv_atom a = atom_of(v);
        dictionary_appendatom(valueof, S(k), &a);
    }
    dictionary_appenddictionary(saved, S("valueof"), valueof);
    object_obex_storeflags(x, S("saved_attribute_attributes"), saved, 0);
}

// A box class that keeps one float and the senders of the notices it hears.
struct Listener {
    kiv_object ob;
    void *obex;
    double v;
};

std::vector<void *> g_heard;

void listener_notify(Listener *, kiv_symbol *, kiv_symbol *msg, void *sender, void *)
{
    if (msg == S("pmake_ping"))
        g_heard.push_back(sender);
}

void *listener_getvalueof(Listener *x, kiv_atom_long *ac, kiv_atom **av)
{
    return kivtest::answer_float(x->v, ac, av);
}

void *listener_setvalueof(Listener *x, kiv_atom_long ac, kiv_atom *av)
{
    return kivtest::take_float(x->v, ac, av);
}

// A box class of Listener's layout whose notices go to notify.
kiv_class *hearing_class(const char *name, kiv_method notify)
{
    kiv_class *k = class_new(name, nullptr, kmeth(object_parameter_free), sizeof(Listener), nullptr, 0);
    class_obexoffset_set(k, kiv_int32(offsetof(Listener, obex)));
    class_addmethod(k, notify, "notify", KIV_A_CANT, 0);
    class_addmethod(k, kmeth(listener_getvalueof), "getvalueof", KIV_A_CANT, 0);
    class_addmethod(k, kmeth(listener_setvalueof), "setvalueof", KIV_A_CANT, 0);
    class_register(gensym("box"), k);
    return k;
}

kiv_class *listener_class()
{
    static kiv_class *c = hearing_class("pmake_listener", kmeth(listener_notify));
    return c;
}

} // namespace

TEST_F(ParamMaking, ALinkedLongNameFollowsTheBoxsRenamesHoweverTheLinkWasSet)
{
    enum How { Saved, ThroughValueof, ThroughRecord, OnOffOn, Never, Off };
    struct Case {
        const char *what;
        How how;
        bool follows;
    };
    const Case cases[] = {
        {"saved with the box", Saved, true},
        {"set through the valueof attribute", ThroughValueof, true},
        {"set on the record", ThroughRecord, true},
        {"set, cleared and set again", OnOffOn, true},
        {"never set", Never, false},
        {"set, then cleared", Off, false},
    };
    std::vector<std::string> boxes;
    int i = 0;
    for (const Case &c : cases) {
        const std::string id = "obj-" + std::to_string(++i);
        const std::string settings =
            std::string("\"parameter_longname\" : \"n") + std::to_string(i) + "\"" +
            (c.how == Saved ? ", \"parameter_linknames\" : 1" : "");
        boxes.push_back(dial_json(id, settings, 1, 30.0 * i));
    }
    folder.write("linked.kivpat", document_json(boxes, {}));
    p = folder.load("linked.kivpat");
    ASSERT_NE(p, nullptr);
    qelem_service();
    i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "obj-" + std::to_string(++i);
        void *x = object_of(p, id.c_str()), *b = box_of(p, id.c_str());
        ASSERT_TRUE(x && b);
        kiv_param_object *r = kiv::params::record_of(x);
        ASSERT_NE(r, nullptr);
        void *va = object_attr_get(x, S("valueof"));
        ASSERT_NE(va, nullptr);
        switch (c.how) {
        case Saved:
        case Never:
            break;
        case ThroughValueof:
            object_attr_setlong(va, S("parameter_linknames"), 1);
            break;
        case ThroughRecord:
            object_attr_setlong(r, S("parameter_linknames"), 1);
            break;
        case OnOffOn:
            object_attr_setlong(r, S("parameter_linknames"), 1);
            object_attr_setlong(r, S("parameter_linknames"), 0);
            object_attr_setlong(r, S("parameter_linknames"), 1);
            break;
        case Off:
            object_attr_setlong(va, S("parameter_linknames"), 1);
            object_attr_setlong(va, S("parameter_linknames"), 0);
            break;
        }
        EXPECT_EQ(r->linknames != 0, c.follows);
        kiv_symbol *before = r->longname;
        const std::string fresh = "renamed" + std::to_string(i);
        jbox_set_varname(b, S(fresh.c_str()));
        ASSERT_EQ(jbox_get_varname(b), S(fresh.c_str()));
        if (c.follows)
            EXPECT_EQ(r->longname, S(fresh.c_str()));
        else
            EXPECT_EQ(r->longname, before);
        // a second rename follows as well
        const std::string again = "again" + std::to_string(i);
        object_attr_setsym(b, S("varname"), S(again.c_str()));
        EXPECT_EQ(r->longname, c.follows ? S(again.c_str()) : before);
    }
}

TEST_F(ParamMaking, ALinkSetAgainOrClearedAttachesAndDetachesTheRecordOnce)
{
    folder.write("once.kivpat", document_json({dial_json("obj-1", "\"parameter_longname\" : \"once\"")}, {}));
    p = folder.load("once.kivpat");
    ASSERT_NE(p, nullptr);
    kiv_param_object *r = kiv::params::record_of(object_of(p, "obj-1"));
    ASSERT_NE(r, nullptr);
    // the registry says so when a client is attached twice or detached unattached
    registry_debug_set(1);
    kivtest::ConsoleMark mark;
    for (int v : {1, 1, 0, 0, 1, 2, 0, 1})
        object_attr_setlong(r, S("parameter_linknames"), v);
    registry_debug_set(0);
    EXPECT_FALSE(mark.has("already attached")) << ::testing::PrintToString(mark.lines());
    EXPECT_FALSE(mark.has("wasn't attached")) << ::testing::PrintToString(mark.lines());
    jbox_set_varname(box_of(p, "obj-1"), S("followed"));
    EXPECT_EQ(r->longname, S("followed"));
}

TEST_F(ParamMaking, MakingARecordLeavesTheDirtyMarksAsBefore)
{
    // saved settings that leave nothing for the attribute walk, and ones that
    // do; after the making, switching parameter mode on sets the type, its
    // setting mode and the long name (which marks those), and nothing else
    // stays marked
    struct Case {
        SavedSettings saved;
        std::vector<std::string> dirty;
    };
    const std::vector<std::string> typed = {"parameter_longname", "parameter_type", "parameter_type_enable"};
    const Case cases[] = {
        {{}, typed},
        {{{"parameter_longname", "a"}}, typed},
        {{{"parameter_longname", "b"}, {"parameter_units", "Hz"}, {"parameter_steps", "4"}}, typed},
        {{{"parameter_type", "1"}, {"parameter_mmax", "20."}, {"parameter_info", "x"}}, typed},
        {{{"parameter_linknames", "1"}, {"parameter_order", "3"}}, typed},
    };
    kiv_symbol *const dirtied[] = {S("parameter_units"), S("parameter_steps"), S("parameter_order"),
                                   S("parameter_info"), S("parameter_speedlim"), S("parameter_shortname")};
    void *first = object_new_typed(S("box"), S("phub_dial"), 0, nullptr);
    ASSERT_NE(first, nullptr);
    object_attr_setlong(first, S("parameter_enable"), 1);
    kiv_param_object *marker = kiv::params::record_of(first);
    ASSERT_NE(marker, nullptr);
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(++i);
        // marks on the class's attributes, as another record's settings leave them
        for (kiv_symbol *m : dirtied)
            object_attr_setsym(marker, m, S("2"));
        ASSERT_GE(dirty_attributes(marker).size(), std::size(dirtied));
        void *x = object_new_typed(S("box"), S("phub_dial"), 0, nullptr);
        ASSERT_NE(x, nullptr);
        store_saved_valueof(x, c.saved);
        object_attr_setlong(x, S("parameter_enable"), 1);
        kiv_param_object *r = kiv::params::record_of(x);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(dirty_attributes(r), c.dirty);
        freeobject(x);
    }
    freeobject(first);
}

TEST_F(ParamMaking, TheOwnerItsRecordAndItsValueofAttributeAreRegisteredAndHearEachOther)
{
    struct Case {
        const char *before_ns, *before_name; // the owner's registration before (none: null)
        const char *ns;                      // its name space after
    };
    const Case cases[] = {
        {nullptr, nullptr, "box"},
        {"box", "pmake_named", "box"},
        {"nobox", "pmake_elsewhere", "nobox"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.before_name ? c.before_name : "not registered");
        auto *x = static_cast<Listener *>(object_alloc(listener_class()));
        ASSERT_NE(x, nullptr);
        if (c.before_ns) {
            ASSERT_EQ(object_register(S(c.before_ns), S(c.before_name), x), x);
        }
        object_attr_setlong(x, S("parameter_enable"), 1);
        kiv_param_object *r = kiv::params::record_of(x);
        void *va = object_attr_get(x, S("valueof"));
        ASSERT_TRUE(r && va);
        kiv_symbol *ns = nullptr, *name = nullptr;
        ASSERT_EQ(object_findregisteredbyptr(&ns, &name, x), 0);
        EXPECT_EQ(ns, S(c.ns));
        if (c.before_name) {
            EXPECT_EQ(name, S(c.before_name));
        }
        ASSERT_EQ(object_findregisteredbyptr(&ns, &name, va), 0);
        EXPECT_EQ(ns, S("nobox"));
        ASSERT_EQ(object_findregisteredbyptr(&ns, &name, r), 0);
        EXPECT_EQ(ns, S("nobox"));
        // the owner hears its record and its attribute
        g_heard.clear();
        object_notify(r, S("pmake_ping"), nullptr);
        object_notify(va, S("pmake_ping"), nullptr);
        EXPECT_EQ(g_heard, (std::vector<void *>{r, va}));
        // the record hears its owner: a Blob's changed value is kept
        x->v = 0.25;
        object_notify(x, S("modified"), nullptr);
        kiv_atom *kept = nullptr;
        ASSERT_EQ(kiv::params::copy_stored(r, &kept), 1);
        EXPECT_EQ(atom_getfloat(kept), 0.25);
        sysmem_freeptr(kept);
        freeobject(x);
    }
}

namespace {

// A client that keeps what it hears from the record and the "valueof"
// attribute of one owner, by sender.
struct Keeper {
    kiv_object ob;
    void *record, *valueattr;
    std::vector<std::string> *from_record, *from_valueattr;
};

void keeper_notify(Keeper *k, kiv_symbol *, kiv_symbol *msg, void *sender, void *)
{
    if (msg != S("pmake_ping") && msg != S("willfree") && msg != S("free"))
        return;
    if (sender == k->record)
        k->from_record->push_back(msg->name);
    else if (sender == k->valueattr)
        k->from_valueattr->push_back(msg->name);
}

kiv_class *keeper_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pmake_keeper", nullptr, nullptr, sizeof(Keeper), nullptr, 0);
        class_addmethod(k, kmeth(keeper_notify), "notify", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

// Whether or not the owner has a notify method, its record and its
// "valueof" attribute are registered under names that find them, and a
// client of each hears each of their notices once, up to their free with
// the owner; only an owner that listens hears them too.
TEST_F(ParamMaking, TheRecordAndItsValueofAttributeAreHeardByTheirClientsWhetherOrNotTheOwnerListens)
{
    using Strings = std::vector<std::string>;
    for (bool listens : {true, false}) {
        SCOPED_TRACE(listens ? "an owner that listens" : "an owner without a notify method");
        auto *x = static_cast<Listener *>(object_alloc(listens ? listener_class() : dial_class()));
        ASSERT_NE(x, nullptr);
        object_attr_setlong(x, S("parameter_enable"), 1);
        kiv_param_object *r = kiv::params::record_of(x);
        void *va = object_attr_get(x, S("valueof"));
        ASSERT_TRUE(r && va);
        for (void *o : {static_cast<void *>(r), va}) {
            kiv_symbol *ns = nullptr, *name = nullptr;
            ASSERT_EQ(object_findregisteredbyptr(&ns, &name, o), 0);
            EXPECT_EQ(ns, S("nobox"));
            EXPECT_EQ(object_findregistered(ns, name), o);
        }
        Strings from_record, from_valueattr;
        auto *k = static_cast<Keeper *>(object_alloc(keeper_class()));
        ASSERT_NE(k, nullptr);
        k->record = r;
        k->valueattr = va;
        k->from_record = &from_record;
        k->from_valueattr = &from_valueattr;
        ASSERT_EQ(object_attach_byptr(k, r), 0);
        ASSERT_EQ(object_attach_byptr(k, va), 0);
        g_heard.clear();
        object_notify(r, S("pmake_ping"), nullptr);
        object_notify(va, S("pmake_ping"), nullptr);
        EXPECT_EQ(g_heard, listens ? (std::vector<void *>{r, va}) : std::vector<void *>{});
        EXPECT_EQ(from_record, Strings{"pmake_ping"});
        EXPECT_EQ(from_valueattr, Strings{"pmake_ping"});
        freeobject(x); // (the record's one reference is its owner's)
        EXPECT_EQ(from_record, (Strings{"pmake_ping", "willfree", "free"}));
        EXPECT_EQ(from_valueattr, (Strings{"pmake_ping", "willfree", "free"}));
        freeobject(k);
    }
}

TEST_F(ParamMaking, TheValueofAttributeKeepsAStoreOfItsOwnApartFromItsCopies)
{
    auto *x = static_cast<Listener *>(object_alloc(listener_class()));
    ASSERT_NE(x, nullptr);
    object_attr_setlong(x, S("parameter_enable"), 1);
    void *va = object_attr_get(x, S("valueof"));
    ASSERT_NE(va, nullptr);
    void *store = object_obex_get(va);
    ASSERT_NE(store, nullptr);
    EXPECT_NE(store, object_obex_get(x));
    ASSERT_EQ(object_obex_store(va, S("pvalue_kept"), S("kept")), 0);
    void *copy = object_clone(va);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(object_obex_get(copy), store);
    void *found = nullptr;
    EXPECT_NE(object_obex_lookup(copy, S("pvalue_kept"), &found), 0);
    ASSERT_EQ(object_obex_store(copy, S("pvalue_kept"), S("other")), 0);
    freeobject(copy);
    // the attribute is as it was: registered, its entry kept, heard by x
    EXPECT_EQ(object_obex_get(va), store);
    ASSERT_EQ(object_obex_lookup(va, S("pvalue_kept"), &found), 0);
    EXPECT_EQ(found, S("kept"));
    kiv_symbol *ns = nullptr, *name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&ns, &name, va), 0);
    EXPECT_EQ(ns, S("nobox"));
    EXPECT_EQ(object_findregistered(ns, name), va);
    g_heard.clear();
    object_notify(va, S("pmake_ping"), nullptr);
    EXPECT_EQ(g_heard, (std::vector<void *>{va}));
    // once the owner lets it go, its name goes with it
    object_attr_setlong(x, S("parameter_enable"), 0);
    EXPECT_EQ(object_attr_get(x, S("valueof")), nullptr);
    EXPECT_EQ(object_findregistered(ns, name), nullptr);
    freeobject(x);
}

namespace {

// An owner that keeps each notice it hears from its record or its "valueof"
// attribute, as "message sender" ("r" or "va").
struct Hearer {
    kiv_object ob;
    void *obex;
    double v;
};

void *g_record = nullptr;
void *g_valueof = nullptr;
std::vector<std::string> g_told;

void hearer_notify(Hearer *, kiv_symbol *, kiv_symbol *msg, void *sender, void *)
{
    if (sender && sender == g_record)
        g_told.push_back(std::string(msg->name) + " r");
    else if (sender && g_record && (sender == g_valueof || object_classname(sender) == gensym("attr_param")))
        g_told.push_back(std::string(msg->name) + " va"); // (a new attribute may lie elsewhere)
}

kiv_class *hearer_class()
{
    static_assert(sizeof(Hearer) == sizeof(Listener) && offsetof(Hearer, obex) == offsetof(Listener, obex));
    static kiv_class *c = hearing_class("pmake_hearer", kmeth(hearer_notify));
    return c;
}

} // namespace

// Whatever state the owner's parameter mode is in, the owner hears its
// record's and its "valueof" attribute's notices as long as it did before:
// not once it switched the mode off (the attribute) or went (both), and
// never twice.
TEST_F(ParamMaking, AnOwnerHearsItsRecordAndValueAttributeOnlyWhileItListens)
{
    using Told = std::vector<std::string>;
    struct Case {
        const char *name;
        std::vector<int> modes; // "parameter_enable" set in turn
        Told told;              // what the owner heard after the first (as before)
        bool free_owner;        // the owner goes, the record is kept
        Told pinged;            // what the owner heard of the pings at the end
    };
    const Told again = {"attr_modified r", "attr_modified va", "attr_modified r", "attr_modified va"};
    Told reenabled = {"attr_added va", "attr_modified r", "attr_modified va", "attr_modified va"};
    reenabled.insert(reenabled.end(), 11, "attr_setdisabled va");
    reenabled.insert(reenabled.end(), again.begin(), again.end());
    const Case cases[] = {
        {"on", {1}, {}, false, {"pmake_ping r", "pmake_ping va"}},
        {"on twice", {1, 1}, again, false, {"pmake_ping r", "pmake_ping va"}},
        {"on, off", {1, 0}, {"attr_added va"}, false, {"pmake_ping r"}},
        {"on, off, on", {1, 0, 1}, reenabled, false, {"pmake_ping r", "pmake_ping va"}},
        {"on, then the owner goes", {1}, {}, true, {}},
        {"on, off, then the owner goes", {1, 0}, {"attr_added va"}, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *x = static_cast<Hearer *>(object_alloc(hearer_class()));
        ASSERT_NE(x, nullptr);
        g_told.clear();
        g_record = g_valueof = nullptr;
        for (int m : c.modes) {
            object_attr_setlong(x, S("parameter_enable"), m);
            g_record = kiv::params::record_of(x);
            if (void *va = object_attr_get(x, S("valueof")))
                g_valueof = va;
        }
        ASSERT_NE(g_record, nullptr);
        EXPECT_EQ(g_told, c.told);
        void *va = object_attr_get(x, S("valueof"));
        EXPECT_EQ(va != nullptr, c.modes.back() != 0);
        object_retain(g_record); // (the test's own reference)
        if (c.free_owner) {
            g_told.clear();
            freeobject(x);
            // an owner that went is told nothing from its free function on
            EXPECT_EQ(g_told, std::vector<std::string>{});
            va = nullptr;
        }
        g_told.clear();
        object_notify(g_record, S("pmake_ping"), nullptr);
        if (va)
            object_notify(va, S("pmake_ping"), nullptr);
        EXPECT_EQ(g_told, c.pinged);
        if (!c.free_owner)
            freeobject(x);
        object_release(g_record);
        g_record = g_valueof = nullptr;
    }
}

namespace {

// Every "attr_modified" a hearer owner or a client is told, as "who name"
// ("r" for a record, "va" for a "valueof" attribute, "x" for the owner).
std::vector<std::string> g_modified;

void note_modified(kiv_symbol *msg, void *sender, void *data)
{
    if (msg != S("attr_modified") || !sender || !data)
        return;
    kiv_symbol *c = object_classname(sender);
    const char *who = c == S("param_object") ? "r" : c == S("attr_param") ? "va" : "x";
    g_modified.push_back(std::string(who) + " " + static_cast<kiv_attr *>(data)->name->name);
}

void modified_notify(Listener *, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    note_modified(msg, sender, data);
}

kiv_class *modified_class()
{
    static kiv_class *c = hearing_class("pmake_modified", kmeth(modified_notify));
    return c;
}

// A client of the record and of the "valueof" attribute.
struct Client {
    kiv_object ob;
};

void client_notify(Client *, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    note_modified(msg, sender, data);
}

kiv_class *client_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pmake_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, kmeth(client_notify), "notify", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

// Clears the dirty marks of the "valueof" attributes' class's attributes
// (shared by every owner's attribute).
void clear_valueof_marks()
{
    kiv_hashtab *t = kiv::params::attr_param_class()->c_attributes;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(t, &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        void *a = nullptr;
        if (hashtab_lookup(t, keys[i], &a) == 0)
            attr_clear_dirty(a);
    }
    if (keys)
        sysmem_freeptr(keys);
}

} // namespace

// The writes the first parameter mode makes on the new record and on its
// "valueof" attribute are told to an owner that hears them, in order, and
// mark what they wrote; an owner that hears nothing still finds them
// marked. A client of the record hears the writes of a mode switched on
// again, whether or not the owner hears them.
TEST_F(ParamMaking, TheWritesOfAFirstEnableAreToldAndMarkedAsEachWasMade)
{
    using Strings = std::vector<std::string>;
    struct Case {
        SavedSettings saved;
        Strings told, dirty_r, dirty_va;
    };
    // (the prototype's long name comes with every box)
    const Strings named = {"r parameter_type_enable", "r parameter_type",       "r parameter_type_enable",
                           "va parameter_type_enable", "va parameter_initial_editable", "r parameter_type",
                           "va parameter_scriptname", "r parameter_longname",   "va parameter_longname"};
    Strings stepped = named;
    stepped.insert(stepped.begin() + 2, "r parameter_steps");
    const Strings typed = {"parameter_longname", "parameter_type", "parameter_type_enable"};
    const Strings va_named = {"parameter_initial_editable", "parameter_longname", "parameter_scriptname",
                              "parameter_type_enable"};
    const Case cases[] = {
        {{}, named, typed, va_named},
        {{{"parameter_longname", "vol"}}, named, typed, va_named},
        {{{"parameter_longname", "vol"}, {"parameter_type", "1"}, {"parameter_steps", "3"}}, stepped, typed, va_named},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(++i);
        for (bool hears : {true, false}) {
            SCOPED_TRACE(hears ? "an owner that hears" : "an owner that hears nothing");
            auto *x = static_cast<Listener *>(object_alloc(hears ? modified_class() : dial_class()));
            ASSERT_NE(x, nullptr);
            if (!c.saved.empty())
                store_saved_valueof(x, c.saved);
            clear_valueof_marks();
            g_modified.clear();
            object_attr_setlong(x, S("parameter_enable"), 1);
            auto *r = kiv::params::record_of(x);
            void *va = object_attr_get(x, S("valueof"));
            ASSERT_TRUE(r && va);
            Strings told;
            for (const std::string &t : g_modified)
                if (t[0] != 'x')
                    told.push_back(t);
            EXPECT_EQ(told, hears ? c.told : Strings{});
            EXPECT_EQ(dirty_attributes(r), c.dirty_r);
            EXPECT_EQ(dirty_attributes(va), c.dirty_va);
            // a client of the record, the mode switched off and on again
            void *client = object_alloc(client_class());
            ASSERT_NE(client, nullptr);
            object_attr_setlong(x, S("parameter_enable"), 0);
            ASSERT_EQ(object_attach_byptr(client, r), 0);
            g_modified.clear();
            object_attr_setlong(x, S("parameter_enable"), 1);
            ASSERT_NE(object_attr_get(x, S("valueof")), nullptr);
            told.clear();
            for (const std::string &t : g_modified)
                if (t[0] == 'r')
                    told.push_back(t);
            // (the owner that hears is told too)
            const Strings again = hears ? Strings{"r parameter_type_enable", "r parameter_type_enable",
                                                  "r parameter_type", "r parameter_type", "r parameter_longname",
                                                  "r parameter_longname"}
                                        : Strings{"r parameter_type_enable", "r parameter_type",
                                                  "r parameter_longname"};
            EXPECT_EQ(told, again);
            object_detach_byptr(client, r);
            freeobject(static_cast<kiv_object *>(client));
            freeobject(reinterpret_cast<kiv_object *>(x));
        }
    }
}

namespace {

std::vector<std::string> g_filtered;

kiv_err note_filtered(void *x, void *attr, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *c = object_classname(x);
    kiv_symbol *name = static_cast<kiv_attr *>(attr)->name;
    g_filtered.push_back(std::string(c == S("param_object") ? "r " : "va ") + name->name);
    if (c == S("param_object") && name == S("parameter_longname") && ac > 0)
        atom_setsym(av, S("pmake_filtered"));
    return 0;
}

} // namespace

// A filter on a class attribute of the record or of the "valueof"
// attribute sees each write a first enable makes of it, and what it lets
// through is what is kept.
TEST_F(ParamMaking, AFilterOnASharedAttributeSeesEachWriteOfAFirstEnable)
{
    void *first = object_new_typed(S("box"), S("phub_dial"), 0, nullptr);
    ASSERT_NE(first, nullptr);
    object_attr_setlong(first, S("parameter_enable"), 1);
    void *r0 = kiv::params::record_of(first);
    void *va0 = object_attr_get(first, S("valueof"));
    ASSERT_TRUE(r0 && va0);
    std::vector<kiv_attr *> filtered;
    for (const char *n : {"parameter_type", "parameter_longname"})
        filtered.push_back(static_cast<kiv_attr *>(class_attr_get(object_class(r0), S(n))));
    for (const char *n : {"parameter_scriptname", "parameter_longname"})
        filtered.push_back(static_cast<kiv_attr *>(class_attr_get(object_class(va0), S(n))));
    for (kiv_attr *a : filtered) {
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->filterset, nullptr);
        ASSERT_EQ(attr_addfilterset_proc(a, kmeth(note_filtered)), 0);
    }
    g_filtered.clear();
    void *x = object_new_typed(S("box"), S("phub_dial"), 0, nullptr);
    ASSERT_NE(x, nullptr);
    object_attr_setlong(x, S("parameter_enable"), 1);
    auto *r = kiv::params::record_of(x);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(g_filtered, (std::vector<std::string>{"r parameter_type", "r parameter_type", "va parameter_scriptname",
                                                    "va parameter_longname", "r parameter_longname"}));
    EXPECT_EQ(r->longname, S("pmake_filtered"));
    for (kiv_attr *a : filtered) {
        void *f = a->filterset;
        a->filterset = nullptr;
        freeobject(static_cast<kiv_object *>(f));
    }
    freeobject(static_cast<kiv_object *>(x));
    freeobject(static_cast<kiv_object *>(first));
}

// The hub's own state saved with a box is refused with a warning for each
// key, and whatever else was saved is applied; settings that leave nothing
// behind warn of nothing.
TEST_F(ParamMaking, SavedHubStateIsRefusedKeyByKeyAndTheRestApplied)
{
    struct Case {
        const char *settings;
        std::vector<std::string> refused;
        kiv_int32 order;
    };
    const Case cases[] = {
        {"\"parameter_longname\" : \"plain\"", {}, 0},
        {"\"parameter_longname\" : \"indexed\", \"parameter_index\" : 7", {"parameter_index"}, 0},
        {"\"parameter_longname\" : \"several\", \"parameter_bogus\" : 2, \"parameter_dirty\" : 1, "
         "\"parameter_order\" : 3",
         {"parameter_bogus", "parameter_dirty"},
         3},
        {"\"parameter_focus\" : 1, \"parameter_automation_state\" : 1", {"parameter_focus", "parameter_automation_state"},
         0},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        const std::string file = "refused" + std::to_string(n++) + ".kivpat";
        folder.write(file, document_json({dial_json("obj-1", c.settings)}, {}));
        kivtest::ConsoleMark mark;
        void *doc = folder.load(file);
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(mark.count("ignored"), int(c.refused.size())) << ::testing::PrintToString(mark.lines());
        for (const std::string &k : c.refused)
            EXPECT_TRUE(mark.has("saved setting " + k + " ignored")) << k;
        kiv_param_object *r = kiv::params::record_of(object_of(doc, "obj-1"));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->order, c.order);
        EXPECT_NE(r->index, 7);
        EXPECT_EQ(r->bogus, 0);
        freeobject(doc);
    }
}

// The disabled states of loaded parameter boxes, asked of the box, of its
// object and of the object's "valueof" attribute: each answers as the
// type the document gives decides (1 marks a disabled one).
TEST_F(ParamMaking, LoadedBoxesAnswerTheDisabledStatesOfTheirTypes)
{
    struct Case {
        const char *id, *settings, *states;
    } cases[] = {
        {"obj-1", "\"parameter_longname\" : \"p\"", "1101111100/1101111100/1111111000"},
        {"obj-2", "\"parameter_type\" : 0", "0000111000/0000111000/0000111000"},
        {"obj-3", "\"parameter_type\" : 1, \"parameter_unitstyle\" : 9", "0000011000/0000011000/0000011000"},
        {"obj-4", "\"parameter_type\" : 0, \"parameter_modmode\" : 4", "0000101000/0000101000/0000101000"},
        {"obj-5", "\"parameter_type\" : 2", "0001110000/0001110000/0001110000"},
        {"obj-6", "\"parameter_type\" : 4", "1101111100/1101111100/1111111000"},
    };
    static const char *const names[] = {"_parameter_range", "_parameter_steps", "_parameter_info",
                                        "_parameter_unitstyle", "_parameter_units", "_parameter_modrange",
                                        "_parameter_enum_icons", "parameter_mappable", "_parameter_longname",
                                        "patching_rect"};
    std::vector<std::string> boxes;
    double y = 10;
    for (const Case &c : cases) {
        boxes.push_back(dial_json(c.id, c.settings, 1, y));
        y += 30;
    }
    folder.write("disabled.kivpat", document_json(boxes, {}));
    p = folder.load("disabled.kivpat");
    ASSERT_NE(p, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        void *b = box_of(p, c.id), *x = object_of(p, c.id);
        ASSERT_TRUE(b && x);
        void *va = object_attr_get(x, S("valueof"));
        ASSERT_NE(va, nullptr);
        std::string got;
        for (void *o : {b, x}) {
            for (const char *n : names)
                got += object_attr_getdisabled(o, S(n)) ? '1' : '0';
            got += '/';
        }
        for (const char *n : names)
            got += object_attr_getdisabled(va, S(n[0] == '_' ? n + 1 : n)) ? '1' : '0';
        EXPECT_EQ(got, c.states);
    }
}
