// The parameter hub on toy owners: order and indexes, unique long names,
// taking over a placeholder, the two parameter sets with a host device, the
// output step (speed limit, modulation, deferral, hostile settings), what a
// take-over and a gathering let go after the next tick, and the purge of a
// nested hub.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "containers/container_seams.h"
#include "kernel/builtin.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "kiv_test_valueof.h"
#include "params/param_hub.h"
#include "params/param_record.h"
#include "params/param_symbols.h"
#include "patcher/controller/jpatchercontroller.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace kiv::params;

namespace {

// The same text gives the same pointer, which is why the tests compare symbols with == and never
// their characters.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// An owner keeping one float as its value, and the thread that set it.
struct Knob {
    kiv_object ob;
    void *obex;
    double value;
    // Counted atomically because some tests run the output step on another thread. It also counts
    // calls without a value, so it tells how often an output happened and not whether the value
    // changed.
    std::atomic<int> sets;
    // Stays true once a value has been set off the main thread; nothing here clears it again.
    std::atomic<bool> offmain;
};

void *knob_getvalueof(Knob *x, kiv_atom_long *ac, kiv_atom **av)
{
    return kivtest::answer_float(x->value, ac, av);
}

// An empty call leaves the value alone but is still counted. The thread is noted after the value,
// so a test has to join its thread or service the queue before it reads these fields.
void *knob_setvalueof(Knob *x, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0)
        x->value = atom_getfloat(av);
    x->sets++;
    if (!systhread_ismainthread())
        x->offmain = true;
    return nullptr;
}

// Ends the parameter side of the owner. Afterwards the hub may go on holding the record as a
// placeholder, with a nonzero bogus, which the take-over tests build on.
void knob_free(Knob *x)
{
    object_parameter_free(x);
}

kiv_class *knob_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("phub_knob", nullptr, kmeth(knob_free), sizeof(Knob), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Knob, obex)));
        class_addmethod(k, kmeth(knob_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(knob_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// The host's plug interface: an object with "plugcontext" 1.
struct Plug {
    kiv_object ob;
    void *obex;
    kiv_atom_long plugcontext;
};

// Stands for the host's plug and for its device alike. One test also uses it as an ordinary object
// that the hub attaches itself to.
void *plug_new()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("phub_plug", nullptr, nullptr, sizeof(Plug), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Plug, obex)));
        class_addattr(k, attr_offset_new("plugcontext", S("long"), 0, nullptr, nullptr,
                                         kiv_uint32(offsetof(Plug, plugcontext))));
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Plug *>(object_alloc(c));
    x->plugcontext = 1;
    return x;
}

// While the object is allocated, the symbol "#P" points to p, which is how a new object learns its
// patcher. The former value is put back at once, so that a later construction does not land in p.
// If the object has no "#P" of its own after that, it is stored here.
Knob *new_knob(void *p)
{
    kiv_symbol *building = S("#P");
    kiv_object *saved = building->thing;
    building->thing = static_cast<kiv_object *>(p);
    auto *x = static_cast<Knob *>(object_alloc(knob_class()));
    building->thing = saved;
    if (x && p && object_obex_lookup(x, S("#P"), nullptr) != 0)
        object_obex_storeflags(x, S("#P"), p, 2);
    return x;
}

// A registered Float parameter "Automated and Stored" of a knob in p.
struct Param {
    Knob *knob;
    // A plain pointer that holds no reference. A test that looks at the record after the hub may
    // have let it go takes object_retain first or remembers object_serial.
    kiv_param_object *r;
};

// Enabling the parameter makes the record, and the long name comes last so that type, visibility
// and order are already set when the record registers under it. The name it ends up with may
// differ from the one asked: a second "gain" becomes "gain[1]". Callers therefore read
// r->longname.
Param param(void *p, const char *name, kiv_atom_long order = 0, int type = 0, int visibility = 0)
{
    Knob *x = new_knob(p);
    object_attr_setlong(x, S("parameter_enable"), 1);
    kiv_param_object *r = record_of(x);
    // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
    // function that returns one.
    EXPECT_NE(r, nullptr);
    object_attr_setlong(r, S("parameter_type"), type);
    object_attr_setlong(r, S("parameter_invisible"), visibility);
    object_attr_setlong(r, S("parameter_order"), order);
    object_attr_setsym(r, S("parameter_longname"), S(name)); // registers
    return {x, r};
}

// Answers for a hub stored at p itself and gives null when there is none, so it also serves to
// check that no hub was made.
kiv_param_hub *hub_of(void *p)
{
    void *h = nullptr;
    object_obex_lookup(p, S("_parameter_hub"), &h);
    return static_cast<kiv_param_hub *>(h);
}

// The preset -7 is none of the expected answers. A hub that ignores the message can thus be told
// from one that answers -1 for a set never gathered or 0 for no indexed parameter.
kiv_atom_long count_of(void *hub)
{
    kiv_atom_long n = -7;
    object_method(hub, S("getparamcount"), &n);
    return n;
}

// The method returns its number in the pointer result, so the value is cast and must not be
// followed as a pointer.
kiv_atom_long gathered(void *hub)
{
    return reinterpret_cast<kiv_atom_long>(object_method(hub, S("has_gathered")));
}

// A null entry is kept as "(none)", so the result has as many names as the input has entries and a
// hole shows up in the comparison.
std::vector<std::string> names_of(const std::vector<kiv_param_object *> &v)
{
    std::vector<std::string> out;
    for (kiv_param_object *r : v)
        out.push_back(r ? r->longname->name : "(none)");
    return out;
}

// A gathering that indexes every automatable record, then the swap.
void regather(void *hub)
{
    // Gathering prepares a new set and the swap puts it into use, so the order of these two calls
    // matters. Unlike "pupdate", this also swaps when a host device is present.
    object_method(hub, gensym("gather"), reinterpret_cast<void *>(0));
    object_method(hub, gensym("swap"));
}

bool holds(const std::vector<kiv_param_object *> &v, kiv_param_object *r)
{
    return std::find(v.begin(), v.end(), r) != v.end();
}

// The queue is drained after each test, so that purges, frees and updates queued by one test do
// not run in the middle of the next.
struct ParamHub : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
    void TearDown() override { qelem_service(); }
};

} // namespace

// Makes a hundred records during a load, drops most of them before they are registered, and checks
// that the rest still hear the parameter stage. Afterwards the names must be unique, the reverse
// table must agree with the records, and either order of freeing must leave nothing pointing to
// the patcher.
TEST_F(ParamHub, RecordsHearTheirPatcherWhileOthersComeAndGo)
{
    // (the second column: the patcher goes before its knobs)
    for (bool patcher_first : {false, true}) {
        SCOPED_TRACE(patcher_first ? "patcher first" : "knobs first");
        void *p = kivtest::new_patcher();
        // made as a load makes them: registered at the parameter stage
        kiv_dictionary *doc = dictionary_new();
        // While a loading document is set, enabling a parameter makes a record that knows its
        // holder but is not registered yet, so initialized stays 0 until the parameter stage. The
        // former document is kept to be put back.
        kiv_dictionary *was = jpatcher_setloadingdocument(doc);
        std::vector<Knob *> knobs;
        for (int i = 0; i < 100; i++) {
            Knob *x = new_knob(p);
            object_attr_setlong(x, S("parameter_enable"), 1);
            ASSERT_NE(record_of(x), nullptr);
            EXPECT_EQ(record_of(x)->hubholder, p);
            EXPECT_EQ(record_of(x)->initialized, 0);
            knobs.push_back(x);
        }
        // most go before the parameter stage, some from the middle
        std::vector<Knob *> kept;
        // Indexes ending in 2, 4, 7 and 9 are kept, 40 of the 100. Records thus leave at the
        // front, at the back and between ones that stay.
        for (size_t i = 0; i < knobs.size(); i++)
            if (i % 5 == 2 || i % 5 == 4)
                kept.push_back(knobs[i]);
            else
                freeobject(knobs[i]);
        jpatcher_setloadingdocument(was);
        // This notice registers the waiting records. The hub is looked up after it.
        object_notify(p, S("loadbang_parameter"), nullptr);
        kiv_param_hub *h = hub_of(p);
        ASSERT_NE(h, nullptr);
        for (Knob *x : kept)
            EXPECT_EQ(record_of(x)->initialized, 1);
        EXPECT_EQ(param_hub_params(h, true).size(), kept.size());
        // one made after them is told the next stage
        jpatcher_setloadingdocument(doc);
        Knob *late = new_knob(p);
        object_attr_setlong(late, S("parameter_enable"), 1);
        EXPECT_EQ(record_of(late)->initialized, 0);
        jpatcher_setloadingdocument(was);
        // The document is freed once it is no longer the loading document, so nothing can reach it
        // through that setting during the stage that follows.
        freeobject(doc);
        object_notify(p, S("loadbang_parameter"), nullptr);
        EXPECT_EQ(record_of(late)->initialized, 1);
        kept.push_back(late);
        EXPECT_EQ(param_hub_params(h, true).size(), kept.size());
        std::vector<std::string> names;
        for (Knob *x : kept) {
            names.push_back(record_of(x)->longname->name);
            // each is in its holder's reverse table under its name
            kiv_symbol *held = nullptr;
            // The reverse table leads from a record to its name, the opposite of the name table.
            // Its key is made from the record's address and the table is found through hubname.
            EXPECT_EQ(hashtab_lookupsym(reverse_table(record_of(x)->hubname), reverse_key(record_of(x)), &held), 0);
            EXPECT_EQ(held, record_of(x)->longname);
            EXPECT_EQ(record_of(x)->hubname, registry_symbol(p));
        }
        std::sort(names.begin(), names.end());
        // In a sorted list equal names are neighbours, so finding no equal pair proves all of them
        // different. None of these knobs was given a long name, so the names come from the
        // registration alone.
        EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
        if (patcher_first) {
            std::vector<kiv_param_object *> records;
            for (Knob *x : kept) {
                records.push_back(record_of(x));
                // The extra reference keeps the record readable after the patcher has gone, so
                // that its cleared hubholder and hub can be checked. It is given back after the
                // knobs are freed.
                object_retain(records.back());
            }
            freeobject(p);
            for (kiv_param_object *r : records) {
                EXPECT_EQ(r->hubholder, nullptr);
                EXPECT_EQ(r->hub, nullptr);
            }
            for (Knob *x : kept)
                freeobject(x);
            for (kiv_param_object *r : records)
                object_release(r);
        } else {
            for (Knob *x : kept)
                freeobject(x);
            freeobject(p);
        }
    }
}

namespace {

// What the hook below saw, as pairs of sender and message. It is global because the hook is a
// plain function without a place for context.
std::vector<std::pair<void *, kiv_symbol *>> g_container_notes;

// A client counting the new entries of what it hears.
struct Counter {
    kiv_object ob;
    void *obex;
    int entries;
};

Counter *new_counter()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("phub_counter", nullptr, nullptr, sizeof(Counter), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Counter, obex)));
        class_addmethod(k,
                        kmeth(+[](Counter *x, kiv_symbol *, kiv_symbol *msg, void *, void *) -> void * {
                            if (msg == gensym("hashtab_entry_new"))
                                x->entries++;
                            return nullptr;
                        }),
                        "notify", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return static_cast<Counter *>(object_alloc(c));
}

void note_container(void *sender, kiv_symbol *msg, void *)
{
    g_container_notes.push_back({sender, msg});
}

} // namespace

// Registration must not bypass the name table's ordinary notices: a hook on the containers and a
// second attached listener both have to hear of new entries while the hub keeps its own count
// right.
TEST_F(ParamHub, ARegistrationTellsTheNameTablesOtherListenersAndTheHookToo)
{
    void *p = kivtest::new_patcher();
    Param a = param(p, "a");
    kiv_param_hub *h = hub_of(p);
    ASSERT_NE(h, nullptr);
    kiv_hashtab *names = kiv::params::name_table(p);
    ASSERT_NE(names, nullptr);
    // a hook watching the containers sees the new entry
    g_container_notes.clear();
    kiv_container_notify_sethook(note_container);
    Param b = param(p, "b");
    // The hook is global to the containers, so it is taken out right after the one registration it
    // is meant to watch.
    kiv_container_notify_sethook(nullptr);
    EXPECT_NE(std::find(g_container_notes.begin(), g_container_notes.end(),
                        std::pair<void *, kiv_symbol *>{names, S("hashtab_entry_new")}),
              g_container_notes.end());
    // a second listener of the table hears it as the hub does
    Counter *c = new_counter();
    // The table now has a listener besides the hub, and the next registration has to reach both.
    ASSERT_EQ(object_attach_byptr(c, names), 0);
    Param d = param(p, "d");
    EXPECT_GE(c->entries, 1);
    object_detach_byptr(c, names);
    for (Param x : {a, b, d}) {
        EXPECT_TRUE(holds(param_hub_params(h, true), x.r));
        EXPECT_EQ(param_hub_findbyname(p, x.r->longname), x.r);
    }
    // The count the hub reports has to equal the real size of the table, also after an entry was
    // made while others were listening.
    EXPECT_EQ(kiv::params::name_count(h, names), hashtab_getsize(names));
    for (Param x : {a, b, d})
        freeobject(x.knob);
    freeobject(c);
    freeobject(p);
}

// The parameters are made as b, c, a with the orders 2, 1, 1. The set must read a, c, b: the lower
// order comes first, and the equal orders of a and c are settled by name.
TEST_F(ParamHub, OrdersAndIndexes)
{
    void *p = kivtest::new_patcher();
    Param b = param(p, "b", 2), c = param(p, "c", 1), a = param(p, "a", 1);
    kiv_param_hub *h = hub_of(p);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(object_classname(h), S("param_hub"));
    EXPECT_EQ(param_hub_findforobject(a.knob), h);
    EXPECT_EQ(param_hub_findforobject(p), h);
    // Registration alone makes the names known and the records initialized, but nothing counts as
    // gathered before the first swap.
    EXPECT_EQ(gathered(h), 0);
    EXPECT_EQ(a.r->initialized, 1);
    EXPECT_EQ(hashtab_getsize(name_table(p)), 3);
    object_method(p, S("pupdate"));
    EXPECT_EQ(gathered(h), 1);
    EXPECT_EQ(names_of(param_hub_params(h, true)), (std::vector<std::string>{"a", "c", "b"}));
    // "pupdate" gathers with the flag: records placed directly in the holder
    // wait for a gathering without it
    EXPECT_EQ(count_of(h), 0);
    regather(h);
    EXPECT_EQ(names_of(param_hub_indexed(h)), (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(a.r->index, 0);
    EXPECT_EQ(c.r->index, 1);
    EXPECT_EQ(b.r->index, 2);
    EXPECT_EQ(count_of(h), 3);
    EXPECT_EQ(param_hub_findbyname(p, S("c")), c.r);
    EXPECT_EQ(param_hub_findbyname(p, S("none")), nullptr);
    // The answer comes back through the last argument, so a name that is not found would leave the
    // null set here.
    void *named = nullptr;
    object_method(h, S("getnamedparameter"), S("b"), &named);
    EXPECT_EQ(named, b.r);
    for (Param x : {a, b, c})
        freeobject(x.knob);
    freeobject(p);
}

TEST_F(ParamHub, ASetIsOrderedByOrderThenByLongNameAsStrcmpOrdersIt)
{
    struct Row {
        const char *name;
        kiv_atom_long order;
    };
    // long names past 8 bytes, equal first bytes, bytes above 127, a prefix
    // of another, numbered names, equal names made unique, an empty one
    const Row rows[] = {
        {"abcdefgh", 0},          {"abcdefghi", 0},          {"abcdefgh\x01", 0},     {"abcdefgg\xc3\xa9", 0},
        {"abcdefgh\xc3\xa9", 0},  {"abcdefg", 0},            {"abcdefg\xc3\xa9z", 0}, {"\xc3\xa9t\xc3\xa9", 0},
        {"\xe2\x82\xac", 0},      {"\x7f", 0},               {"Z", 0},                {"a", 0},
        {"aaaaaaaaaaaaaaaa2", 0}, {"aaaaaaaaaaaaaaaa1", 0},  {"aaaaaaaaaaaaaaaa", 0}, {"aaaaaaaaaaaaaaa", 0},
        {"p[10]", 0},             {"p[2]", 0},               {"p[1]", 0},             {"p", 0},
        {"p", 0},                 {"long name with space", 0}, {"long name with spaces", 0},
        {"b", -1},                {"abcdefghij", -1},        {"abcdefghi", 3},        {"", 2},
        {"a", 1},                 {"a\xc3\xa9", 1},          {"a", 1},                {"zzzzzzzzzz", 1},
    };
    // The reference rule that the hub's own sorting has to match. strcmp compares unsigned bytes,
    // so "abcdefgh" comes first, then the same text with byte 1 added, then "abcdefghi", then the
    // one with byte 0xc3 added. A missing name counts as the empty text.
    auto plain = [](kiv_param_object *x, kiv_param_object *y) {
        if (x->order != y->order)
            return x->order < y->order;
        return std::strcmp(x->longname ? x->longname->name : "", y->longname ? y->longname->name : "") < 0;
    };
    void *p = kivtest::new_patcher();
    std::vector<Param> made;
    for (const Row &row : rows)
        made.push_back(param(p, row.name, row.order));
    // and many of them (a large set is sorted another way)
    for (int i = 0; i < 150; i++) {
        // 37 and 1000 share no factor, so the numbers do not repeat within 150 turns. For i = 28
        // the number is 1036 % 1000 = 36, the name is "abcdefgh36" and the order is 28 % 5 - 2 =
        // 1.
        const std::string n = std::to_string(i * 37 % 1000);
        const std::string name = i % 3 == 0 ? "k" + n : i % 3 == 1 ? "abcdefgh" + n : "\xc3\xa9" + n;
        made.push_back(param(p, name.c_str(), i % 5 - 2));
    }
    // The two extremes of the 32-bit order would break a comparison that subtracts one order from
    // the other, because the difference overflows.
    made.push_back(param(p, "big", std::numeric_limits<kiv_int32>::max()));
    made.push_back(param(p, "small", std::numeric_limits<kiv_int32>::min()));
    kiv_param_hub *h = hub_of(p);
    std::vector<kiv_param_object *> want;
    for (const Param &x : made)
        want.push_back(x.r);
    auto check = [&](const char *what) {
        SCOPED_TRACE(what);
        // The expected list is sorted anew from the records' present names and orders, so the same
        // check serves after a change. The names are compared first for a readable message, then
        // the pointers to prove that they are the same records.
        std::stable_sort(want.begin(), want.end(), plain);
        const std::vector<kiv_param_object *> got = param_hub_params(h, true);
        EXPECT_EQ(names_of(got), names_of(want));
        EXPECT_EQ(got, want);
        for (size_t i = 0; i + 1 < got.size(); i++) // (the names are unique)
            EXPECT_TRUE(plain(got[i], got[i + 1])) << got[i]->longname->name;
    };
    bool high = false;
    // Makes sure the sample really has a name starting with a byte above 127. The cast is needed
    // because char may be signed, where 0xc3 would read as -61.
    for (kiv_param_object *r : want)
        high = high || static_cast<unsigned char>(r->longname->name[0]) > 127;
    EXPECT_TRUE(high);
    object_method(p, S("pupdate"));
    check("the gathering");
    regather(h);
    check("again");
    // an order changed in the current set sorts it again
    object_attr_setlong(made[5].r, S("parameter_order"), -2);
    // The check follows without a new gathering, so setting an order has to move the record within
    // the current set. "abcdefg" goes from 0 to -2 and "abcdefgh" from 0 to 1.
    object_attr_setlong(made[0].r, S("parameter_order"), 1);
    check("new orders");
    // The new name differs from that of made[4] in its tenth byte alone, 0xa8 against 0xa9, so the
    // two must end up side by side with the renamed one first. Here a gathering comes before the
    // check.
    object_attr_setsym(made[12].r, S("parameter_longname"), S("abcdefgh\xc3\xa8"));
    regather(h);
    check("a rename");
    for (Param x : made)
        freeobject(x.knob);
    freeobject(p);
}

// Of the six records the ones with type 0 and 1 that are neither hidden nor stored only get an
// index, so the hub counts 2. The rest stay parameters but keep a negative index.
TEST_F(ParamHub, OnlyAutomatableRecordsGetAnIndex)
{
    struct Row {
        const char *name;
        int type, visibility;
        bool indexed;
    };
    const Row rows[] = {
        {"hidden", 0, kHidden, false}, {"stored", 0, kStoredOnly, false}, {"blob", 3, 0, false},
        {"file", 4, 0, false},         {"int", 1, 0, true},               {"float", 0, 0, true},
    };
    void *p = kivtest::new_patcher();
    std::vector<Param> made;
    for (const Row &row : rows)
        made.push_back(param(p, row.name, 0, row.type, row.visibility));
    kiv_param_hub *h = hub_of(p);
    regather(h);
    EXPECT_EQ(count_of(h), 2);
    for (size_t i = 0; i < made.size(); i++) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(made[i].r->index >= 0, rows[i].indexed);
    }
    for (Param x : made)
        freeobject(x.knob);
    freeobject(p);
}

// A hub asked for by hand has no parameters, so the count is 0 both before and after the update.
// Only "has_gathered" shows that a gathering took place.
TEST_F(ParamHub, HasGatheredAfterTheFirstSwapAlsoWithoutParameters)
{
    void *p = kivtest::new_patcher();
    void *h = object_method(p, S("gethub"), reinterpret_cast<void *>(1));
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(object_method(p, S("gethub")), h); // the hub it has
    EXPECT_EQ(gathered(h), 0);
    EXPECT_EQ(count_of(h), 0);
    object_method(p, S("pupdate"));
    EXPECT_EQ(gathered(h), 1);
    EXPECT_EQ(count_of(h), 0);
    freeobject(p);
    void *q = kivtest::new_patcher();
    EXPECT_EQ(object_method(q, S("gethub")), nullptr); // none made without the flag
    freeobject(q);
}

// A number is added to the base of the name and not to the whole text: a second "tone[3]" becomes
// "tone" with another number, never "tone[3][1]".
TEST_F(ParamHub, UniqueNames)
{
    void *p = kivtest::new_patcher();
    Param g0 = param(p, "gain"), g1 = param(p, "gain"), g2 = param(p, "gain");
    EXPECT_STREQ(g0.r->longname->name, "gain");
    EXPECT_STREQ(g1.r->longname->name, "gain[1]");
    EXPECT_STREQ(g2.r->longname->name, "gain[2]");
    Param t0 = param(p, "tone[3]"), t1 = param(p, "tone[3]");
    EXPECT_STREQ(t0.r->longname->name, "tone[3]");
    EXPECT_EQ(name_base("tone[3]"), "tone");
    EXPECT_EQ(std::string(t1.r->longname->name).rfind("tone[", 0), 0u);
    EXPECT_NE(t1.r->longname, t0.r->longname);
    EXPECT_EQ(std::string(t1.r->longname->name).find("]["), std::string::npos); // from the base
    // A base is cut to 255 characters, here from a name of 400.
    EXPECT_EQ(name_base(std::string(400, 'x').c_str()).size(), 255u);
    // switching the mode on named the record after its class, short name too;
    // a later long name leaves that short name
    EXPECT_STRNE(g1.r->shortname->name, "");
    EXPECT_NE(g1.r->shortname, g1.r->longname);
    for (Param x : {g0, g1, g2, t0, t1})
        freeobject(x.knob);
    freeobject(p);
}

// When an owner goes, its record stays in the hub as a placeholder that holds name and index. A
// new parameter of the same name takes both. It also takes the old range after a plain delete
// (bogus 2), but keeps its default maximum 127 after a "replace" transaction (bogus 3).
TEST_F(ParamHub, TakingOverAPlaceholder)
{
    struct Row {
        const char *transaction; // null: the box was deleted
        int bogus;
        bool range;              // the new record gets the old range
    };
    const Row rows[] = {{nullptr, 2, true}, {"replace", 3, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.bogus);
        void *p = kivtest::new_patcher();
        Param other = param(p, "other");
        Param old = param(p, "gain");
        // A maximum of 10 can be told from the default 127, so the new record's maximum shows
        // whether the range was taken over.
        object_attr_setfloat(old.r, S("parameter_mmax"), 10);
        regather(hub_of(p));
        const kiv_int32 index = old.r->index;
        ASSERT_GE(index, 0);
        // The record is read after its owner is freed. That works because the hub still holds it
        // as the placeholder.
        kiv_param_object *d = old.r;
        void *controller = jpatcher_get_controller(p);
        if (row.transaction) {
            ASSERT_EQ(jpatchercontroller_begintransactionname(controller, row.transaction), 0);
        }
        freeobject(old.knob);
        if (row.transaction)
            jpatchercontroller_endtransaction(controller);
        ASSERT_EQ(d->bogus, row.bogus);
        kivtest::ConsoleMark mark;
        Param fresh = param(p, "gain");
        EXPECT_TRUE(mark.lines().empty());
        // Because a placeholder gives up its name, the new record is plain "gain" and not
        // "gain[1]", and nothing is printed about it.
        EXPECT_STREQ(fresh.r->longname->name, "gain");
        EXPECT_EQ(fresh.r->index, index);
        EXPECT_EQ(fresh.r->mmax, row.range ? 10.0 : 127.0);
        EXPECT_EQ(fresh.r->bogus, 0);
        EXPECT_EQ(fresh.r->initialized, 1);
        EXPECT_EQ(param_hub_findbyname(p, S("gain")), fresh.r);
        kiv_param_hub *h = hub_of(p);
        // The old record has to leave both the indexed list and the current set. Otherwise two
        // records would share one index.
        EXPECT_FALSE(holds(param_hub_indexed(h), d));
        EXPECT_FALSE(holds(param_hub_params(h, true), d));
        freeobject(fresh.knob);
        freeobject(other.knob);
        freeobject(p);
    }
}

// With a host device in place "pupdate" prepares a set and leaves the one in use alone until
// "swap" is sent. Every change is therefore checked twice, before the swap and after it.
TEST_F(ParamHub, AHostDeviceSwapsWhenItIsReady)
{
    void *p = kivtest::new_patcher();
    void *plug = plug_new(), *device = plug_new();
    // Both objects are stored before the first parameter, so they are in place when registration
    // makes the hub, which keeps the device in plugdevice.
    object_obex_storeflags(p, S("##pluginterface##"), plug, 2);
    object_obex_storeflags(p, S("##plugdevice##"), device, 2);
    Param a = param(p, "a"), b = param(p, "b");
    kiv_param_hub *h = hub_of(p);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->plugdevice, device);
    object_method(p, S("pupdate"));
    EXPECT_EQ(count_of(h), -1); // prepared, not swapped: the set in use was never gathered
    regather(h);
    EXPECT_EQ(count_of(h), 2);
    void *sub = kivtest::new_patcher(p);
    ASSERT_EQ(jpatcher_get_hubholder(sub), p);
    Param c = param(sub, "c");
    // Runs the update that registering c has queued, so that it cannot come later, after the
    // explicit one.
    qelem_service(); // the registration's own "pupdate"
    object_method(p, S("pupdate"));
    EXPECT_EQ(count_of(h), 2);
    // With false, param_hub_params lists the prepared set. It has c already while the count of the
    // set in use is still 2.
    EXPECT_EQ(names_of(param_hub_params(h, false)), (std::vector<std::string>{"a", "b", "c"}));
    object_method(h, S("swap"));
    EXPECT_EQ(count_of(h), 3);
    for (Param x : {a, b, c})
        freeobject(x.knob);
    freeobject(sub);
    freeobject(p);
    freeobject(plug);
    freeobject(device);
}

// The old record is held in three places at once, by the name table, the set in use and the
// prepared set, and it also waits in the write buffer. A take-over has to remove it from all of
// them, yet its memory has to last until the next tick.
TEST_F(ParamHub, TakeOverWhileAPreparedSetStillListsTheOldRecord)
{
    void *p = kivtest::new_patcher();
    void *plug = plug_new(), *device = plug_new();
    object_obex_storeflags(p, S("##pluginterface##"), plug, 2);
    object_obex_storeflags(p, S("##plugdevice##"), device, 2);
    Param old = param(p, "gain");
    kiv_param_hub *h = hub_of(p);
    regather(h);
    object_method(p, S("pupdate")); // the prepared set lists the old record too
    kiv_param_object *d = old.r;
    // The serial goes with the address, so object_islive can tell this record from another object
    // that later gets the same address.
    const uint64_t serial = object_serial(d);
    ASSERT_TRUE(holds(param_hub_params(h, false), d));
    // Puts the old record into the write buffer, so that the loop over the slots below has
    // something that must have been cleared.
    param_hub_queue(h, d);
    freeobject(old.knob);
    ASSERT_EQ(d->bogus, 2);
    Param fresh = param(p, "gain");
    object_method(h, S("swap"));
    EXPECT_FALSE(holds(param_hub_params(h, true), d));
    EXPECT_FALSE(holds(param_hub_params(h, false), d));
    EXPECT_FALSE(holds(param_hub_indexed(h), d));
    kiv_param_autobuffer *w = param_hub_writebuffer(h);
    ASSERT_NE(w, nullptr);
    for (kiv_int32 i = 0; i < w->capacity; i++)
        EXPECT_NE(w->slots[i].record.load(), d);
    EXPECT_EQ(object_islive(d, serial), 1); // let go after the next tick
    // the name table's and the two sets' references, each let go once after the tick
    EXPECT_EQ(object_obex_getretaincount(d), 3);
    // The tick comes from another thread and empties the list of retired things. The thread is
    // joined before the list is read. The record's end is checked only after the main thread has
    // served its queue, where the actual free happens.
    std::thread host([&] { object_method(h, S("tick")); }); // the host's thread
    host.join();
    EXPECT_EQ(param_hub_retired_count(h), 0u);
    qelem_service(); // the record is freed on the main thread
    EXPECT_EQ(object_islive(d, serial), 0);
    EXPECT_EQ(param_hub_findbyname(p, S("gain")), fresh.r);
    freeobject(fresh.knob);
    freeobject(p);
    freeobject(plug);
    freeobject(device);
}

// A second gathering replaces the write buffer while a reader may still hold the old one. The old
// one is retired, stays readable, and goes with the next tick.
TEST_F(ParamHub, AGatheringLeavesTheBufferAReaderHoldsUntilTheNextTick)
{
    void *p = kivtest::new_patcher();
    Param a = param(p, "a"), b = param(p, "b");
    kiv_param_hub *h = hub_of(p);
    object_method(p, S("pupdate"));
    kiv_param_autobuffer *held = param_hub_writebuffer(h);
    ASSERT_NE(held, nullptr);
    // The buffer has one slot for each of the two parameters.
    ASSERT_EQ(held->capacity, 2);
    const size_t before = param_hub_retired_count(h);
    object_method(p, S("pupdate")); // a reader on another thread still holds `held`
    EXPECT_NE(param_hub_writebuffer(h), held);
    EXPECT_GT(param_hub_retired_count(h), 0u);
    EXPECT_LE(before, param_hub_retired_count(h));
    std::thread reader([&] {
        // The old buffer is read after it was replaced but before the tick. Nothing was queued, so
        // its slots hold no record. After the tick below, held must not be touched again.
        for (kiv_int32 i = 0; i < held->capacity; i++)
            EXPECT_EQ(held->slots[i].record.load(), nullptr);
    });
    reader.join();
    object_method(h, S("tick"));
    EXPECT_EQ(param_hub_retired_count(h), 0u);
    for (Param x : {a, b})
        freeobject(x.knob);
    freeobject(p);
}

TEST_F(ParamHub, ModulationFormulas)
{
    struct Row {
        int mode;
        double v, m, lo, hi, want;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Mode 1 agrees with lo + (v - lo) * (m + 1) / 2: for v 8, m 0 and a range from 2 to 10 that
    // is 2 + 6 * 0.5 = 5. Mode 2 agrees with v plus m times the distance to the nearer end: for v
    // 8 and m -1 in 0 to 10 that is 8 - 2 = 6. In mode 4 results outside the range are clipped,
    // and a NaN amount gives the lower end.
    const Row rows[] = {
        {0, 7, 1, 0, 10, 7},    {1, 7, 1, 0, 10, 7},   {1, 7, -1, 2, 10, 2},  {1, 8, 0, 2, 10, 5},
        {2, 4, 1, 0, 10, 8},    {2, 8, 1, 0, 10, 10},  {2, 8, -1, 0, 10, 6},  {3, 5, 1, 0, 10, 10},
        {3, 5, 0.5, 0, 10, 7.5}, {4, 5, 10, 0, 10, 10}, {4, 5, -10, 0, 10, 0}, {4, 5, nan, 0, 10, 0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.mode);
        EXPECT_DOUBLE_EQ(modulated(r.mode, r.v, r.m, r.lo, r.hi), r.want);
    }
}

// With a limit of 50, an output at 100 goes out at once and one asked for at 110 has to wait until
// 100 + 50 = 150.
TEST_F(ParamHub, TheSpeedLimitDelaysAnOutput)
{
    void *p = kivtest::new_patcher();
    kiv_scheduler *s = scheduler_new();
    // The patcher gets a scheduler of its own under "#S", so the test moves time by hand and does
    // not depend on the real clock.
    object_obex_storeflags(p, S("#S"), s, 2);
    Param a = param(p, "a");
    kiv_param_object *r = a.r;
    ASSERT_EQ(r->clockowed, 1); // registered: the clock is made when an output first waits
    r->speedlim = 50;
    scheduler_settime(s, 100);
    r->automation_value = 5;
    // Registering may already have set the knob, so later counts are compared with this one and
    // not with zero.
    const int first = a.knob->sets.load();
    param_output_step(r, 100, true);
    EXPECT_EQ(a.knob->sets.load(), first + 1);
    EXPECT_EQ(r->lastoutput, 100);
    r->automation_value = 6;
    scheduler_run(s, 110);
    param_output_step(r, 110, true);
    EXPECT_EQ(a.knob->sets.load(), first + 1); // waits
    ASSERT_NE(r->outputclock, nullptr);
    // Half a unit before the output is due nothing may happen, and at exactly 150 the clock fires.
    scheduler_run(s, 149.5);
    EXPECT_EQ(a.knob->sets.load(), first + 1);
    scheduler_run(s, 150);
    EXPECT_EQ(a.knob->sets.load(), first + 2);
    EXPECT_EQ(r->lastoutput, 150);
    EXPECT_DOUBLE_EQ(a.knob->value, 6);
    // The knob goes first, then the patcher, then the scheduler, because the record's clock
    // belongs to the scheduler and has to be gone before it.
    freeobject(a.knob);
    freeobject(p);
    freeobject(s);
}

TEST_F(ParamHub, DeferredOutputRunsOnTheMainThread)
{
    void *p = kivtest::new_patcher();
    Param a = param(p, "a");
    kiv_param_object *r = a.r;
    // A speed limit of 0 leaves deferral as the sole reason for an output to wait.
    r->speedlim = 0;
    r->defer = 1;
    r->automation_value = 9;
    const int first = a.knob->sets.load();
    std::thread t([&] { param_output_step(r, 1000, true); });
    // Joining first means the step has finished. That the count is unchanged then shows the output
    // was queued and is not just late.
    t.join();
    EXPECT_EQ(a.knob->sets.load(), first);
    qelem_service();
    EXPECT_EQ(a.knob->sets.load(), first + 1);
    EXPECT_FALSE(a.knob->offmain.load());
    EXPECT_DOUBLE_EQ(a.knob->value, 9);
    freeobject(a.knob);
    freeobject(p);
}

// Speed limits, ramp rates, remaining times and values that are NaN, infinite, negative or huge
// must each still lead to one finite output within 0 to 127.
TEST_F(ParamHub, HostileSpeedLimitsAndRampsOutputOnceWithinBounds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    struct Row {
        double speedlim, rate, left, value;
    };
    const Row rows[] = {{nan, 0, 0, 5},  {-5, 0, 0, 5},     {1e300, 0, 0, 5}, {inf, 0, 0, 5},
                        {0, nan, 10, 5}, {0, 1, -4, 5},     {0, 1e300, inf, 5}, {0, -inf, 3, 5},
                        {0, 0, 0, 1e300}, {0, 0, 0, -1e300}};
    void *p = kivtest::new_patcher();
    kiv_scheduler *s = scheduler_new();
    object_obex_storeflags(p, S("#S"), s, 2);
    Param a = param(p, "a");
    kiv_param_object *r = a.r;
    double now = 100;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.speedlim);
        SCOPED_TRACE(row.rate);
        r->speedlim = row.speedlim;
        r->automationrate = row.rate;
        r->automationleft = row.left;
        // The ramp starts at the present time and lastoutput is put far back or at zero, so a row
        // does not inherit the state of the row before it.
        r->automationtime = now;
        r->automation_value = row.value;
        r->lastoutput = 0;
        scheduler_settime(s, now);
        const int first = a.knob->sets.load();
        param_output_step(r, now, true);
        // speedlim_ms cuts a limit to 1e6 at most, so an output that waits is due within this
        // window. The next row starts 3e6 later, beyond the window, so a late output cannot be
        // counted for the wrong row.
        scheduler_run(s, now + 2e6 + 1);
        now += 3e6;
        EXPECT_EQ(a.knob->sets.load(), first + 1);
        EXPECT_TRUE(std::isfinite(a.knob->value));
        EXPECT_GE(a.knob->value, 0);
        EXPECT_LE(a.knob->value, 127);
        EXPECT_TRUE(std::isfinite(r->automationrate));
    }
    // A NaN limit becomes 1, a negative one 0, and a huge one is cut to 1e6.
    EXPECT_EQ(speedlim_ms(nan), 1.0);
    EXPECT_EQ(speedlim_ms(-3), 0.0);
    EXPECT_EQ(speedlim_ms(1e300), 1e6);
    freeobject(a.knob);
    freeobject(p);
    freeobject(s);
}

namespace {

// A remote-control object: its "lastindex" and the index the hub gives it.
struct Remote {
    kiv_object ob;
    void *obex;
    // Read by the hub through the attribute of the same name. It decides the order of the remotes.
    kiv_atom_long lastindex;
    // Written by the "index" method when the hub assigns a place.
    kiv_atom_long index;
};

Remote *remote_new(void *p, kiv_atom_long lastindex)
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("dodo.razeri~", nullptr, nullptr, sizeof(Remote), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Remote, obex)));
        class_addattr(k, attr_offset_new("lastindex", S("long"), 0, nullptr, nullptr,
                                         kiv_uint32(offsetof(Remote, lastindex))));
        class_addmethod(k, kmeth(+[](Remote *x, kiv_atom_long i) -> void * {
                            x->index = i;
                            return nullptr;
                        }),
                        "index", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Remote *>(object_alloc(c));
    x->lastindex = lastindex;
    // The preset -9 is no place in a list, so a remote that was never told its index shows up in
    // the checks.
    x->index = -9;
    object_obex_storeflags(x, S("#P"), p, 2);
    return x;
}

} // namespace

// Gathers remotes and file parameters besides the ordinary ones. Of the three parameters the two
// of type 4 go into the file list and the file table.
TEST_F(ParamHub, RemotesInTheirLastOrderAndTheFileParameters)
{
    void *p = kivtest::new_patcher();
    kiv_hashtab *remotes = hashtab_new(0);
    // The table must not free the remotes it lists, since the test frees them itself.
    hashtab_flags(remotes, KIV_HT_NOFREE);
    // "lastindex" is compared as an unsigned 32-bit number: -1 comes last
    Remote *r3 = remote_new(p, 3), *r1 = remote_new(p, 1), *rl = remote_new(p, -1);
    // They are stored in an order unlike the wanted one. Sorted by "lastindex" 1, 3 and -1, where
    // -1 reads as 4294967295, they come out as r1, r3, rl with the indexes 0, 1, 2.
    hashtab_store(remotes, S("r3"), r3);
    hashtab_store(remotes, S("r1"), r1);
    hashtab_store(remotes, S("rl"), rl);
    object_obex_storeflags(p, S("_remote_hash"), remotes, 0);
    Param f1 = param(p, "take", 0, 4), f2 = param(p, "loop", 0, 4), n = param(p, "level");
    kiv_param_hub *h = hub_of(p);
    regather(h);
    // Points to the set in use at this moment. The next gathering puts another one in its place,
    // so the set is loaded again after it.
    kiv_param_hub_set *c = h->current.load();
    ASSERT_EQ(c->remotecount, 3);
    EXPECT_EQ(c->remotes[0], r1);
    EXPECT_EQ(c->remotes[1], r3);
    EXPECT_EQ(c->remotes[2], rl);
    EXPECT_EQ(r1->index, 0);
    EXPECT_EQ(r3->index, 1);
    EXPECT_EQ(rl->index, 2);
    EXPECT_EQ(c->filecount, 2);
    void *found = nullptr;
    ASSERT_NE(c->filetable, nullptr);
    EXPECT_EQ(hashtab_lookup(c->filetable, S("take"), &found), 0);
    EXPECT_EQ(found, f1.r);
    EXPECT_EQ(linklist_getsize(c->filelist), 2);
    freeobject(r3); // its slot stays, holding none
    EXPECT_EQ(c->remotes[1], nullptr);
    // The table does not watch its values, so the key of the freed remote is removed before the
    // next gathering could read it.
    hashtab_chuckkey(remotes, S("r3"));
    regather(h);
    EXPECT_EQ(h->current.load()->remotecount, 2);
    for (Param x : {f1, f2, n})
        freeobject(x.knob);
    freeobject(r1);
    freeobject(rl);
    freeobject(p);
}

// Samples a few entries of the table against their texts. Entries are found by position, so one
// name too many or too few would shift those behind it, and the fixed count guards the end.
TEST_F(ParamHub, TheParameterSymbolTable)
{
    kiv_symbol *const *t = param_symbols();
    ASSERT_NE(t, nullptr); // filled by the record's class-init
    EXPECT_EQ(int(kParamSymbolCount), 146);
    EXPECT_EQ(t[k_valueof], S("valueof"));
    EXPECT_EQ(t[k_gethub], S("gethub"));
    EXPECT_EQ(t[k_u_parameter_hub], S("_parameter_hub"));
    EXPECT_EQ(t[k_dodo_razeri_tilde], S("dodo.razeri~"));
    EXPECT_EQ(t[k_hh_parameter_minmaxhh], S("##parameter_minmax##"));
    EXPECT_EQ(psym(k_Hidden), t[k_Hidden]); // a label, as the translation gives it
    // An index outside the table gives the symbol of the empty text and does not read beyond the
    // array.
    EXPECT_EQ(psym(ParamSymbol(-1)), S(""));
}

// Attaches a listener to the hub itself. Adding, removing and changing a record each have their
// own notice, and a change of a value, unlike a change of a setting, must give none.
TEST_F(ParamHub, ANotificationForEveryRecordThatComesAndGoes)
{
    void *p = kivtest::new_patcher();
    // The hub is asked for before there is a parameter, so that the listener hears the first
    // record come as well.
    void *h = object_method(p, S("gethub"), reinterpret_cast<void *>(1));
    struct Listener {
        kiv_object ob;
        void *obex;
        int added, removed, modified;
        kiv_symbol *last;
    };
    static kiv_class *lc = [] {
        kiv_class *k = class_new("phub_listener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Listener, obex)));
        class_addmethod(k,
                        kmeth(+[](Listener *x, kiv_symbol *, kiv_symbol *msg, void *, void *data) -> void * {
                            if (msg == gensym("param_add")) {
                                x->added++;
                            } else if (msg == gensym("param_remove")) {
                                x->removed++;
                            } else if (msg == gensym("param_modify")) {
                                x->modified++;
                                // The data of this notice is an array of pointers, and element 1
                                // is the name of the attribute that changed.
                                x->last = static_cast<kiv_symbol **>(data)[1];
                            }
                            return nullptr;
                        }),
                        "notify", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    auto *l = static_cast<Listener *>(object_alloc(lc));
    object_attach_byptr_register(l, h, S("nobox"));
    Param a = param(p, "a"), b = param(p, "b");
    EXPECT_GE(l->added, 2); // also under the class name each first took
    // Counts are compared with this one from here on, because the number of additions so far
    // includes the names the records had before "a" and "b".
    const int added = l->added;
    object_attr_setsym(b.r, S("parameter_longname"), S("bee")); // its old name leaves
    EXPECT_EQ(l->added, added + 1);
    EXPECT_GE(l->removed, 1);
    EXPECT_EQ(param_hub_findbyname(p, S("b")), nullptr);
    object_method(p, S("pupdate"));
    EXPECT_EQ(param_hub_findbyname(p, S("bee")), b.r);
    const int modified = l->modified;
    object_attr_setfloat(a.r, S("parameter_exponent"), 2);
    EXPECT_EQ(l->modified, modified + 1);
    EXPECT_EQ(l->last, S("parameter_exponent"));
    object_attr_setfloat(a.r, S("parameter_liveval"), 3); // values are not settings
    EXPECT_EQ(l->modified, modified + 1);
    object_detach_byptr(l, h);
    freeobject(l);
    for (Param x : {a, b})
        freeobject(x.knob);
    freeobject(p);
}

// Frees hub, owners and records in several orders. The records must end with no hub, no client and
// exactly the reference that the test took, whichever went first.
TEST_F(ParamHub, AHubThatGoesLeavesEveryRecordItHeldDetachedAndReleasedOnce)
{
    // which of a record's holders go first, and whether a host device
    // leaves a prepared set (it lists the records a second time)
    struct Row {
        const char *what;
        bool owner_first, device, remote;
    };
    const Row rows[] = {{"owner first", true, false, false},
                        {"holder first", false, false, false},
                        {"owner first, a prepared set", true, true, false},
                        {"holder first, a prepared set", false, true, false},
                        {"holder first, a remote", false, false, true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        void *p = kivtest::new_patcher();
        void *plug = row.device ? plug_new() : nullptr, *device = row.device ? plug_new() : nullptr;
        if (row.device) {
            object_obex_storeflags(p, S("##pluginterface##"), plug, 2);
            object_obex_storeflags(p, S("##plugdevice##"), device, 2);
        }
        std::vector<Param> ps = {param(p, "a"), param(p, "b", 1), param(p, "c")};
        kiv_param_hub *h = hub_of(p);
        ASSERT_NE(h, nullptr);
        object_method(p, S("pupdate"));
        if (row.device) {
            object_method(h, S("swap"));
            // The set from the first update is in use now, and this second one stays prepared.
            // Each record is listed twice when the hub goes, and both references have to be given
            // back.
            object_method(p, S("pupdate")); // gathered again, not swapped in
            EXPECT_EQ(param_hub_params(h, false).size(), 3u);
        }
        void *remote = nullptr;
        if (row.remote) {
            remote = plug_new(); // a registered object the hub hears
            // Here the hub is the client. When it goes it has to detach itself, which the cleared
            // client flag of the remote shows at the end.
            object_attach_byptr_register(h, remote, S("nobox"));
        }
        std::vector<std::pair<kiv_param_object *, uint64_t>> kept;
        for (const Param &x : ps) {
            object_retain(x.r); // the test's own reference keeps each record past the hub
            kept.push_back({x.r, object_serial(x.r)});
        }
        if (row.owner_first)
            for (const Param &x : ps)
                freeobject(x.knob);
        freeobject(p); // the hub goes with its holder
        if (!row.owner_first)
            for (const Param &x : ps)
                freeobject(x.knob);
        for (auto [r, serial] : kept) {
            ASSERT_TRUE(object_islive(r, serial)); // only the test holds it now
            EXPECT_EQ(r->hub, nullptr);
            EXPECT_EQ(object_obex_getregflags(r) & KIV_OBEX_HASCLIENTS, 0u); // no one, the hub least of all
            // If the hub were still attached, this notice would be sent to an object that no
            // longer exists.
            object_notify(r, S("attr_modified"), nullptr);
            object_release(r);
            // The record dies with this one release. A reference the hub forgot would keep it
            // alive, and one released too often would have failed the check above.
            EXPECT_FALSE(object_islive(r, serial)); // the last reference was the test's
        }
        if (remote) {
            EXPECT_EQ(object_obex_getregflags(remote) & KIV_OBEX_HASCLIENTS, 0u);
            freeobject(remote);
        }
        if (row.device) {
            freeobject(plug);
            freeobject(device);
        }
    }
}

namespace {

// Table values need not be objects, as a number can be stored under a key too. Null and bad
// pointers are ruled out before the class name is asked.
bool is_record_value(void *v)
{
    return v && !object_isnogood(v) && object_classname(v) == S("param_object");
}

} // namespace

// The hub counts the table's entries from the notices it hears and does not ask the table each
// time. After every step its count and its lookups must match the table itself.
TEST_F(ParamHub, TheHubKnowsHowManyNamesItsTableHolds)
{
    void *p = kivtest::new_patcher();
    Param first = param(p, "gain");
    kiv_param_hub *h = hub_of(p);
    kiv_hashtab *names = name_table(p);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(h->heard, names); // the count comes from what the hub heard
    std::vector<Param> kept = {first};
    void *controller = jpatcher_get_controller(p);
    struct Step {
        const char *what;
        std::function<void()> run;
    };
    // The steps build on one another. After the first two, kept holds gain, gain[1], gain[2] and
    // gain[7]. The renames turn the second into level and make the third look for a free name
    // beside it. Changing the order of the steps changes what the indexes refer to.
    const Step steps[] = {
        {"more of one name", [&] { kept.push_back(param(p, "gain")), kept.push_back(param(p, "gain")); }},
        {"a name of its own base", [&] { kept.push_back(param(p, "gain[7]")); }},
        {"a rename", [&] { object_attr_setsym(kept[1].r, S("parameter_longname"), S("level")); }},
        {"a rename onto a taken name", [&] { object_attr_setsym(kept[2].r, S("parameter_longname"), S("level")); }},
        {"an owner that goes", [&] { freeobject(kept[3].knob), kept.erase(kept.begin() + 3); }},
        {"its placeholder taken over", [&] { kept.push_back(param(p, "gain[7]")); }},
        {"an owner gone in a replace",
         [&] {
             // Freeing the owner within a transaction of this name leaves another kind of
             // placeholder than a plain delete does.
             jpatchercontroller_begintransactionname(controller, "replace");
             freeobject(kept[0].knob);
             jpatchercontroller_endtransaction(controller);
             kept.erase(kept.begin());
         }},
        {"a gathering purges the placeholder", [&] { regather(h); }},
        {"a key stored by hand", [&] { hashtab_storelong(names, S("stray"), 0); }},
        {"the same key again", [&] { hashtab_storelong(names, S("stray"), 0); }},
        {"a key removed by hand", [&] { hashtab_chuckkey(names, S("stray")); }},
        {"a key that is not there", [&] { hashtab_chuckkey(names, S("nothing")); }},
        {"every owner goes", [&] {
             for (Param x : kept)
                 freeobject(x.knob);
             kept.clear();
         }},
        {"and the placeholders are purged", [&] { regather(h); }},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        EXPECT_EQ(name_count(h, names), hashtab_getsize(names));
        // With no hub given there is no count from notices, and the answer must still be the same.
        EXPECT_EQ(name_count(nullptr, names), hashtab_getsize(names));
        // every key, and some that are not there, answer as the table does
        const HeardNames *heard = heard_names(h, names);
        ASSERT_NE(heard, nullptr);
        kiv_atom_long n = 0;
        // hashtab_getkeys allocates the array, so it is freed once its symbols have been copied.
        // It stays null when there is nothing to return.
        kiv_symbol **keys = nullptr;
        hashtab_getkeys(names, &n, &keys);
        std::vector<kiv_symbol *> asked(keys, keys + n);
        if (keys)
            sysmem_freeptr(keys);
        for (const char *k : {"gain", "gain[1]", "gain[2]", "gain[7]", "level", "level[1]", "stray", "nothing"})
            asked.push_back(S(k));
        for (kiv_symbol *k : asked) {
            SCOPED_TRACE(k->name);
            void *want = nullptr, *got = nullptr;
            const bool held = hashtab_lookup(names, k, &want) == 0;
            EXPECT_EQ(name_lookup(heard, names, k, &got), held);
            // Through the hub's own knowledge only records are handed out, so a key like "stray"
            // is reported as present with a null value. Without it the table's raw value comes
            // back.
            EXPECT_EQ(got, is_record_value(want) ? want : nullptr);
            EXPECT_EQ(name_lookup(nullptr, names, k, &got), held);
            EXPECT_EQ(got, want);
        }
    }
    // After the last purge no name may be left, neither a placeholder nor the stray key.
    EXPECT_EQ(name_count(h, names), 0);
    freeobject(p);
}

// A candidate name must be the very symbol gensym gives for the base with the number in brackets,
// such as "gain[9]", whether it is built for the first time or found again.
TEST_F(ParamHub, CandidateNamesAreTheSymbolsOfTheirTexts)
{
    const std::string bases[] = {"gain", "", "a b", std::string(255, 'x'), "tone", "p"};
    // Takes in both sides of a change in the number of digits and of 65536, and also zero,
    // negative numbers and the limits of long.
    const long ks[] = {1, 2, 9, 10, 1999, 65535, 65536, 0, -1, std::numeric_limits<long>::max(),
                       std::numeric_limits<long>::min()};
    for (int pass = 0; pass < 2; pass++) // the second finds each one again
        for (const std::string &b : bases)
            for (long k : ks) {
                SCOPED_TRACE(b + " " + std::to_string(k));
                Candidates c(b);
                kiv_symbol *want = gensym((b + "[" + std::to_string(k) + "]").c_str());
                EXPECT_EQ(c.at(k), want);
                EXPECT_EQ(c.at(k), want); // found again
                EXPECT_EQ(indexed_name(b.c_str(), k), want);
            }
}

// A candidate list made from a name works on the base of that name: for "p[3]" number 2 gives
// "p[2]". The names repeat and alternate, so anything remembered from the name before would show
// up as a wrong base.
TEST_F(ParamHub, CandidatesOfANameAreThoseOfItsBase)
{
    // names asked in runs and in turns, beside a base asked by its text
    const char *names[] = {"p", "p", "p[3]", "p", "gain[2]", "gain", "p[1]", "", "x[", "[7]", "---y", "---y[4]",
                           "p", "a b[1]", "a b", "p"};
    const long ks[] = {1, 2, 7, 2, 65536, 0};
    for (int pass = 0; pass < 2; pass++)
        for (const char *n : names) {
            SCOPED_TRACE(n);
            const std::string base = name_base(n);
            Candidates c(gensym(n));
            for (long k : ks) {
                kiv_symbol *want = indexed_name(base.c_str(), k);
                EXPECT_EQ(c.at(k), want);
                EXPECT_EQ(c.at(k), want);
            }
            // A second list is made while the first is alive, with the same base in the first pass
            // and another one in the second. The check of c after it shows that the two do not
            // disturb each other.
            Candidates other(pass ? "other" : base);
            EXPECT_EQ(other.at(5), indexed_name(pass ? "other" : base.c_str(), 5));
            EXPECT_EQ(c.at(3), indexed_name(base.c_str(), 3));
        }
}

// Fixes the text of two keys: the record's address as "%p" prints it, and "__parameter_" followed
// by the address of the holder. For a null holder the registry symbol is that of the empty text.
TEST_F(ParamHub, ARecordsReverseKeyIsTheTextOfItsAddress)
{
    void *p = kivtest::new_patcher();
    std::vector<Param> v;
    for (const char *n : {"a", "b", "c"})
        v.push_back(param(p, n));
    for (Param x : v) {
        char text[32];
        std::snprintf(text, sizeof text, "%p", static_cast<void *>(x.r));
        EXPECT_EQ(reverse_key(x.r), gensym(text));
        kiv_symbol *held = nullptr;
        EXPECT_EQ(hashtab_lookupsym(reverse_table(x.r->hubname), gensym(text), &held), 0);
        EXPECT_EQ(held, x.r->longname);
        EXPECT_EQ(x.r->hubname, registry_symbol(p));
    }
    char text[64];
    std::snprintf(text, sizeof text, "__parameter_%p", p);
    EXPECT_EQ(registry_symbol(p), gensym(text));
    EXPECT_EQ(registry_symbol(nullptr), gensym(""));
    for (Param x : v)
        freeobject(x.knob);
    freeobject(p);
}

TEST_F(ParamHub, ARenamedRecordKeepsOneEntryInEachTableUnderItsNewName)
{
    // each step: the record renamed, the name asked, the name it gets
    struct Step {
        // Index of the record, in the order a, b, c in which they are made.
        int who;
        const char *asked, *gets;
    };
    // In the last run the third record asks for "c", which it has already, and keeps it. The
    // second then asks for "c" and gets "c[1]". When the third asks for "c[1]" that is taken, so
    // it gets the next free number of the base, "c[2]".
    const std::vector<std::vector<Step>> runs = {
        {{0, "gain", "gain"}, {0, "tone", "tone"}},
        {{1, "a", "a[1]"}, {1, "b", "b"}},
        {{2, "a", "a[1]"}, {2, "z", "z"}, {2, "a", "a[1]"}},
        {{0, "b", "b[1]"}, {1, "c", "c[1]"}, {0, "b", "b"}},
        {{2, "c", "c"}, {1, "c", "c[1]"}, {2, "c[1]", "c[2]"}},
    };
    for (size_t run = 0; run < runs.size(); run++) {
        SCOPED_TRACE(run);
        void *p = kivtest::new_patcher();
        std::vector<Param> v;
        for (const char *n : {"a", "b", "c"})
            v.push_back(param(p, n));
        // Collects the names each record has had at some time, so that its old entries can be
        // looked for afterwards.
        std::vector<std::set<std::string>> had(v.size());
        for (size_t i = 0; i < v.size(); i++)
            had[i].insert(v[i].r->longname->name);
        for (const Step &st : runs[run]) {
            kiv_param_object *r = v[size_t(st.who)].r;
            object_attr_setsym(r, S("parameter_longname"), S(st.asked));
            EXPECT_STREQ(r->longname->name, st.gets);
            had[size_t(st.who)].insert(st.gets);
        }
        kiv_hashtab *names = name_table(p);
        kiv_hashtab *rev = reverse_table(registry_symbol(p));
        ASSERT_NE(names, nullptr);
        ASSERT_NE(rev, nullptr);
        // Three records mean three entries in each table. A rename that left the old entry behind
        // would make it four.
        EXPECT_EQ(hashtab_getsize(names), kiv_atom_long(v.size()));
        EXPECT_EQ(hashtab_getsize(rev), kiv_atom_long(v.size()));
        for (size_t i = 0; i < v.size(); i++) {
            kiv_param_object *r = v[i].r;
            kiv_symbol *held = nullptr;
            EXPECT_EQ(hashtab_lookupsym(rev, reverse_key(r), &held), 0);
            EXPECT_EQ(held, r->longname);
            for (const std::string &n : had[i]) {
                void *x = nullptr;
                // A former name may be in the table again for another record, as "b" is in the
                // fourth run. What counts is that it no longer leads to this one.
                const bool in = hashtab_lookup(names, S(n.c_str()), &x) == 0;
                if (S(n.c_str()) == r->longname)
                    EXPECT_TRUE(in && x == r) << n;
                else
                    EXPECT_FALSE(in && x == r) << n;
            }
        }
        for (Param x : v)
            freeobject(x.knob);
        freeobject(p);
    }
}

namespace {

// The records hub h is a client of.
std::vector<kiv_param_object *> heard_records(void *h)
{
    // The hub listens to more than records, so other objects are filtered out. Duplicates are kept
    // on purpose of the comparison: a hub attached twice to one record would not match the
    // expected list.
    std::vector<kiv_param_object *> v;
    for (void *x : param_hub_attachedto(static_cast<kiv_param_hub *>(h)))
        if (is_record_value(x))
            v.push_back(static_cast<kiv_param_object *>(x));
    std::sort(v.begin(), v.end(), std::less<kiv_param_object *>());
    return v;
}

std::vector<kiv_param_object *> sorted(std::vector<kiv_param_object *> v)
{
    // std::less gives a fixed order to unrelated pointers, which the plain < operator does not
    // promise. Both sides are sorted this way before they are compared.
    std::sort(v.begin(), v.end(), std::less<kiv_param_object *>());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

} // namespace

// Goes through changes that add, rename, free and replace records. After each swap the hub must be
// attached to the records of the set in use and to no others, with and without a host device.
TEST_F(ParamHub, AfterASwapTheHubHearsTheRecordsOfItsSetAndNoOthers)
{
    struct Step {
        const char *what;
        std::function<void()> run;
    };
    for (bool host : {false, true}) {
        SCOPED_TRACE(host ? "with a host device" : "without");
        void *p = kivtest::new_patcher();
        void *plug = plug_new(), *device = plug_new();
        if (host) {
            object_obex_storeflags(p, S("##pluginterface##"), plug, 2);
            object_obex_storeflags(p, S("##plugdevice##"), device, 2);
        }
        std::vector<Param> kept = {param(p, "a"), param(p, "b"), param(p, "c")};
        kiv_param_hub *h = hub_of(p);
        // With a host device the update prepares a set and stops there, so the swap is sent by
        // hand. Without one the update has swapped already.
        auto update = [&] {
            object_method(p, S("pupdate"));
            if (host)
                object_method(h, S("swap"));
        };
        const Step steps[] = {
            {"the first swap", [&] { regather(h); }},
            {"nothing changed", [&] { regather(h); }},
            {"an owner goes and its placeholder is purged",
             [&] {
                 freeobject(kept[1].knob);
                 // The entry is dropped from kept right after its knob is freed, so the last step
                 // does not free it a second time.
                 kept.erase(kept.begin() + 1);
                 regather(h);
             }},
            {"two come", [&] { kept.push_back(param(p, "d")), kept.push_back(param(p, "a")), regather(h); }},
            {"a rename", [&] { object_attr_setsym(kept[0].r, S("parameter_longname"), S("z")), regather(h); }},
            {"the owner's update", [&] { update(); }},
            {"one comes between the gathering and the swap",
             [&] {
                 // The new record is missing from the set just gathered. The swap must not leave
                 // the hub deaf to a record of its set or attached to one outside it.
                 object_method(p, S("pupdate"));
                 kept.push_back(param(p, "e"));
                 object_method(h, S("swap"));
             }},
            {"the next update", [&] { update(); }},
            {"every owner goes",
             [&] {
                 for (Param x : kept)
                     freeobject(x.knob);
                 kept.clear();
                 regather(h);
             }},
        };
        for (const Step &s : steps) {
            SCOPED_TRACE(s.what);
            s.run();
            EXPECT_EQ(heard_records(h), sorted(param_hub_params(h, true)));
        }
        freeobject(p);
        freeobject(plug);
        freeobject(device);
    }
}

// Takes two equal patchers through the same changes. One updates by "pupdate" and the other by a
// gathering and a swap. Names, reference counts and the records heard must agree after each step.
TEST_F(ParamHub, TheOwnersUpdateLeavesTheReferencesAGatheringAndASwapLeave)
{
    // the same steps in two patchers: one hears "pupdate", the other's hub
    // gathers and swaps on its own
    struct Doc {
        void *p;
        std::vector<Param> kept;
        kiv_param_hub *h;
    };
    Doc docs[2];
    for (Doc &d : docs) {
        d.p = kivtest::new_patcher();
        d.kept = {param(d.p, "a"), param(d.p, "b", 1), param(d.p, "c"), param(d.p, "d", -1)};
        d.h = hub_of(d.p);
    }
    auto counts = [](const Doc &d) {
        std::vector<kiv_atom_long> v;
        // The counts are listed in the order of the set, so equal lists mean that records in the
        // same place are held equally often.
        for (kiv_param_object *r : param_hub_params(d.h, true))
            v.push_back(object_obex_getretaincount(r));
        return v;
    };
    const std::function<void(Doc &)> steps[] = {
        [](Doc &) {},
        [](Doc &d) { d.kept.push_back(param(d.p, "e")); },
        [](Doc &d) {
            freeobject(d.kept[1].knob);
            d.kept.erase(d.kept.begin() + 1);
        },
        [](Doc &d) { object_attr_setsym(d.kept[0].r, S("parameter_longname"), S("zz")); },
        [](Doc &d) {
            // By now kept is the renamed first record, c, d and e. Once f has joined, index 2 is
            // d, so one record comes and another goes within one update.
            d.kept.push_back(param(d.p, "f", 2));
            freeobject(d.kept[2].knob);
            d.kept.erase(d.kept.begin() + 2);
        },
        [](Doc &) {},
    };
    for (size_t i = 0; i < std::size(steps); i++) {
        SCOPED_TRACE(i);
        for (Doc &d : docs)
            steps[i](d);
        object_method(docs[0].p, S("pupdate"));
        // The flag 1 makes this the same kind of gathering as the one "pupdate" asks for. The
        // regather helper passes 0 and would not compare like with like.
        object_method(docs[1].h, gensym("gather"), reinterpret_cast<void *>(1));
        object_method(docs[1].h, gensym("swap"));
        qelem_service();
        // The two sides have different records, so their names are compared and not their
        // pointers.
        EXPECT_EQ(names_of(param_hub_params(docs[0].h, true)), names_of(param_hub_params(docs[1].h, true)));
        EXPECT_EQ(counts(docs[0]), counts(docs[1]));
        for (Doc &d : docs) {
            const std::vector<kiv_param_object *> set = param_hub_params(d.h, true);
            EXPECT_EQ(heard_records(d.h), sorted(set));
            // Equal sizes, together with the membership check below, show that the set lists the
            // living records and no placeholder.
            EXPECT_EQ(set.size(), d.kept.size());
            for (const Param &x : d.kept)
                EXPECT_TRUE(holds(set, x.r)) << x.r->longname->name;
        }
    }
    for (Doc &d : docs) {
        for (Param x : d.kept)
            freeobject(x.knob);
        freeobject(d.p);
    }
}

// place_in_current_set must give the position a walk from the front gives, whatever has happened
// to the set since it was made, including names that are not in it.
TEST_F(ParamHub, TheAddStepFindsALongNameAsAWalkOfTheSetWould)
{
    void *p = kivtest::new_patcher();
    Param first = param(p, "gain");
    kiv_param_hub *h = hub_of(p);
    ASSERT_NE(h, nullptr);
    std::vector<Param> kept = {first};
    void *controller = jpatcher_get_controller(p);
    // the first record of the current set with the name, by a plain walk
    auto walked = [&](kiv_symbol *name) -> kiv_int32 {
        kiv_param_hub_set *c = h->current.load();
        if (!c || !c->params)
            return -1;
        // The first match counts. A name found nowhere, or a hub without a set, gives -1.
        for (size_t i = 0; i < c->params->size(); i++)
            if ((*c->params)[i]->longname == name)
                return kiv_int32(i);
        return -1;
    };
    struct Step {
        const char *what;
        std::function<void()> run;
    };
    // By order and name the first five go gain, gain[1], gain[7], tone, gain[2], although gain[7]
    // was made last. A new record can therefore belong before others and shift their positions,
    // which a remembered position has to follow.
    const Step steps[] = {
        {"more of one name", [&] { kept.push_back(param(p, "gain")), kept.push_back(param(p, "gain", 3)); }},
        {"out of order", [&] { kept.push_back(param(p, "tone", 1)), kept.push_back(param(p, "gain[7]", 0)); }},
        {"a rename", [&] { object_attr_setsym(kept[1].r, S("parameter_longname"), S("level")); }},
        {"a rename onto a taken name", [&] { object_attr_setsym(kept[2].r, S("parameter_longname"), S("level")); }},
        {"a rename back", [&] { object_attr_setsym(kept[1].r, S("parameter_longname"), S("gain[1]")); }},
        {"a gathering and swap", [&] { regather(h); }},
        {"a name after the swap", [&] { kept.push_back(param(p, "depth")); }},
        {"an owner that goes", [&] { freeobject(kept[3].knob), kept.erase(kept.begin() + 3); }},
        {"its placeholder taken over", [&] { kept.push_back(param(p, "tone")); }},
        {"an owner gone in a replace",
         [&] {
             jpatchercontroller_begintransactionname(controller, "replace");
             // The owner goes inside the transaction, so its placeholder is the "replace" kind,
             // and it stays in the set until a gathering purges it.
             freeobject(kept[0].knob);
             jpatchercontroller_endtransaction(controller);
             kept.erase(kept.begin());
         }},
        {"a gathering purges the placeholder", [&] { regather(h); }},
        {"a name once more", [&] { kept.push_back(param(p, "gain")); }},
        {"every owner goes", [&] {
             for (Param x : kept)
                 freeobject(x.knob);
             kept.clear();
         }},
        {"and the placeholders are purged", [&] { regather(h); }},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.run();
        std::vector<kiv_symbol *> asked;
        // The set is read again after each step, as a swap may have put another in place. The
        // names in it are asked first, then fixed ones, some of which are missing.
        if (kiv_param_hub_set *c = h->current.load(); c && c->params)
            for (kiv_param_object *r : *c->params)
                asked.push_back(r->longname);
        for (const char *k : {"gain", "gain[1]", "gain[2]", "gain[3]", "gain[7]", "level", "level[1]", "tone", "depth",
                              "nothing", ""})
            asked.push_back(S(k));
        for (kiv_symbol *k : asked) {
            SCOPED_TRACE(k->name);
            EXPECT_EQ(place_in_current_set(h, k), walked(k));
        }
    }
    freeobject(p);
}

// Repeats the comparison with 150 records spread over four orders, so that renames and frees touch
// many positions at once.
TEST_F(ParamHub, TheAddStepFindsEachOfManyNamesThroughRenamesAndFrees)
{
    void *p = kivtest::new_patcher();
    std::vector<Param> kept;
    for (int i = 0; i < 150; i++)
        kept.push_back(param(p, ("n" + std::to_string(i)).c_str(), i % 4));
    kiv_param_hub *h = hub_of(p);
    ASSERT_NE(h, nullptr);
    auto walked = [&](kiv_symbol *name) -> kiv_int32 {
        kiv_param_hub_set *c = h->current.load();
        if (!c || !c->params)
            return -1;
        for (size_t i = 0; i < c->params->size(); i++)
            if ((*c->params)[i]->longname == name)
                return kiv_int32(i);
        return -1;
    };
    auto check = [&](const char *what) {
        SCOPED_TRACE(what);
        // Asks for ten numbers more than were made, and for both letters, so names that are
        // missing are checked along with those present.
        for (int i = 0; i < 160; i++)
            for (const char *b : {"n", "m"}) {
                kiv_symbol *k = S((b + std::to_string(i)).c_str());
                EXPECT_EQ(place_in_current_set(h, k), walked(k)) << k->name;
            }
    };
    check("made");
    // Every third record moves from "n" to "m" under the same number, so n3 becomes m3 and its old
    // name must no longer be found unless a walk finds it.
    for (size_t i = 0; i < kept.size(); i += 3)
        object_attr_setsym(kept[i].r, S("parameter_longname"), S(("m" + std::to_string(i)).c_str()));
    check("renamed");
    // Runs from the back, so erasing an entry does not shift the indexes still to be visited. It
    // frees 30 of the 150.
    for (size_t i = kept.size(); i-- > 0;)
        if (i % 5 == 0) {
            freeobject(kept[i].knob);
            kept.erase(kept.begin() + std::ptrdiff_t(i));
        }
    check("freed");
    regather(h);
    check("gathered");
    // The numbers no longer match the indexes once entries were erased, so some wanted names are
    // taken. kept[8] was made as n11 and asks for "m9", which kept[7] holds, so it gets a numbered
    // name.
    for (size_t i = 0; i < kept.size(); i += 2)
        object_attr_setsym(kept[i].r, S("parameter_longname"), S(("m" + std::to_string(i + 1)).c_str()));
    check("renamed again");
    for (Param x : kept)
        freeobject(x.knob);
    freeobject(p);
}

// A set's record list against a plain vector: puts in front, in the middle
// and behind, takes out in front and elsewhere, copies and moves.
TEST(ParamRecordList, KeepsTheOrderAPlainVectorKeeps)
{
    struct Step {
        // What to do, repeated n times. For the copy, the move and the reserve each repetition
        // does the whole operation again.
        char op; // f: put in front, b: behind, m: middle, e: erase in front, x: erase in the middle, c: copy, v: move,
        // r: room for more
        int n;
    };
    // The cases mix growth at both ends with erasing. One empties the list and fills it again from
    // both sides, one starts by erasing from an empty list, and others copy, move or reserve in
    // between.
    const std::vector<std::vector<Step>> cases = {
        {{'f', 40}},
        {{'f', 9}, {'b', 5}, {'f', 20}},
        {{'b', 3}, {'m', 7}, {'f', 12}, {'e', 4}, {'f', 3}},
        {{'f', 10}, {'e', 10}, {'f', 2}, {'b', 2}},
        {{'f', 17}, {'x', 5}, {'c', 1}, {'f', 8}, {'v', 1}, {'m', 3}},
        {{'e', 1}, {'f', 1}, {'e', 1}, {'b', 1}, {'x', 1}},
        {{'f', 12}, {'r', 1}, {'b', 6}, {'e', 3}, {'r', 2}, {'f', 2}, {'b', 40}},
    };
    for (size_t c = 0; c < cases.size(); c++) {
        kiv::params::RecordList l;
        std::vector<kiv_param_object *> model;
        size_t next = 0;
        // (never read: the list only keeps them)
        auto fresh = [&] { return reinterpret_cast<kiv_param_object *>(uintptr_t(16 * ++next)); };
        for (const Step &s : cases[c])
            for (int i = 0; i < s.n; i++) {
                // Each turn takes a new number, including turns that put nothing in. The pointers
                // are multiples of 16 that differ from one another, so a misplaced entry cannot
                // look like the right one.
                kiv_param_object *r = fresh();
                switch (s.op) {
                case 'f':
                    l.insert(l.begin(), r);
                    model.insert(model.begin(), r);
                    break;
                case 'b':
                    l.push_back(r);
                    model.push_back(r);
                    break;
                case 'm':
                    // The middle is size / 2, rounded down. Both sides use their own size, which
                    // the assertion at the end of each turn keeps equal.
                    l.insert(l.begin() + l.size() / 2, r);
                    model.insert(model.begin() + std::ptrdiff_t(model.size() / 2), r);
                    break;
                case 'e':
                    // Erasing from an empty list is not allowed for a vector, so such a step is
                    // skipped on both sides.
                    if (!model.empty()) {
                        l.erase(l.begin());
                        model.erase(model.begin());
                    }
                    break;
                case 'x':
                    if (!model.empty()) {
                        l.erase(l.begin() + l.size() / 2);
                        model.erase(model.begin() + std::ptrdiff_t(model.size() / 2));
                    }
                    break;
                case 'c': {
                    // Goes through the copy constructor and then the copy assignment back into the
                    // original list.
                    kiv::params::RecordList copy(l);
                    l = copy;
                    break;
                }
                case 'v': {
                    kiv::params::RecordList moved(std::move(l));
                    // The list is assigned to after it was moved from, so it has to be usable
                    // again in that state. The order must survive both moves.
                    l = std::move(moved);
                    break;
                }
                case 'r':
                    // Making room must change neither the size nor the order. The model needs no
                    // step of its own for it.
                    l.reserve(l.size() + 30);
                    break;
                }
                ASSERT_EQ(l.size(), model.size()) << "case " << c;
            }
        // The content is read in three ways, by conversion to a vector, through the iterators and
        // by index, since each of them has to respect where the entries begin.
        EXPECT_EQ(std::vector<kiv_param_object *>(l), model) << "case " << c;
        EXPECT_EQ(std::vector<kiv_param_object *>(l.begin(), l.end()), model) << "case " << c;
        for (size_t i = 0; i < model.size(); i++)
            EXPECT_EQ(l[i], model[i]) << "case " << c << " at " << i;
        EXPECT_EQ(l.empty(), model.empty());
    }
}
