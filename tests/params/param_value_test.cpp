// Parameter values on a counting owner: the change contexts that stop
// feedback, the information codes, what an owner's notify learns, and the
// value texts and their parsing in every unit style, also under a locale
// with a decimal comma.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "params/param_record.h"
#include "params/params_seams.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace kiv::params;

namespace {

// Equal texts give the same symbol, so the tests can compare symbols by pointer.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// An owner with one number as its value, counting the sets of its own setter.
struct Counter {
    // The object header stays the first member because a Counter's address is handed to the kernel
    // calls as the object itself.
    kiv_object ob;
    // The kernel reaches this slot through the offset that the class functions register with
    // class_obexoffset_set; keep the two together.
    void *obex;
    double value;
    int sets;
};

void *counter_getvalueof(Counter *x, kiv_atom_long *ac, kiv_atom **av)
{
    // A caller's block is reused if it has room for one atom. Otherwise a new one is allocated,
    // and freeing it falls to whoever asked.
    if (!*av || *ac < 1)
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
    *ac = 1;
    atom_setfloat(*av, x->value);
    return nullptr;
}

void *counter_setvalueof(Counter *x, kiv_atom_long ac, kiv_atom *av)
{
    // A set without atoms leaves the value alone but still counts, so sets tells how often the
    // setter ran, not how often the value changed.
    if (ac > 0)
        x->value = atom_getfloat(av);
    x->sets++;
    return nullptr;
}

void counter_free(Counter *x)
{
    // As the free method of the class this runs within freeobject, so the tests need no separate
    // call to let go of the parameter.
    object_parameter_free(x);
}

kiv_class *counter_class()
{
    // The static initialiser runs once, on the first call, so the class is registered a single
    // time however many tests ask for it.
    static kiv_class *c = [] {
        kiv_class *k = class_new("pvtest_counter", nullptr, kmeth(counter_free), sizeof(Counter), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Counter, obex)));
        class_addmethod(k, kmeth(counter_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(counter_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// The counter with a text of its own for its values: the whole block it is
// given, filled with the digit of the value's whole part, and a count of
// the times it was asked.
int g_spoken = 0;

// The fill covers the full size and writes no closing zero, so the caller has to end the text
// itself. A value of 7.0 gives a block of '7'; the digit is right for values that are not
// negative.
void *speaker_valuetostring(Counter *, double v, char *text, kiv_atom_long size)
{
    g_spoken++;
    std::memset(text, '0' + int(v) % 10, size_t(size));
    return nullptr;
}

kiv_class *speaker_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pvtest_speaker", nullptr, kmeth(counter_free), sizeof(Counter), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Counter, obex)));
        class_addmethod(k, kmeth(counter_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(counter_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(speaker_valuetostring), "valuetostring", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// A hub that answers the device state.
struct StubHub {
    kiv_object ob;
};

// The number travels in the pointer-sized return value and is not an address. The information code
// test expects to read this same 5.
void *stubhub_devicestate(StubHub *)
{
    return reinterpret_cast<void *>(kiv_atom_long(5));
}

kiv_class *stubhub_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pvtest_hub", nullptr, nullptr, sizeof(StubHub), nullptr, 0);
        class_addmethod(k, kmeth(stubhub_devicestate), "getdevicestate", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// The patcher is published through the "#P" symbol while the object is allocated, as code that
// runs during creation can look for it there. The earlier value is put back afterwards, so a later
// allocation does not pick up this patcher. Without an argument the counter is created outside a
// patcher.
Counter *new_counter(void *p = nullptr)
{
    kiv_symbol *building = S("#P");
    kiv_object *saved = building->thing;
    building->thing = static_cast<kiv_object *>(p);
    auto *x = static_cast<Counter *>(object_alloc(counter_class()));
    building->thing = saved;
    // The patcher is stored by hand when the lookup finds none on the object, so an entry made
    // during creation is not overwritten.
    if (x && p && object_obex_lookup(x, S("#P"), nullptr) != 0)
        object_obex_storeflags(x, S("#P"), p, 2);
    return x;
}

// A parameter of a type and range in parameter mode.
kiv_param_object *make_param(Counter *x, int type, double lo, double hi)
{
    // Parameter mode must be switched on before the record is asked for, because the settings
    // below are written to the record and not to the owner.
    object_attr_setlong(x, S("parameter_enable"), 1);
    kiv_param_object *r = record_of(x);
    if (!r)
        return nullptr;
    object_attr_setlong(r, S("parameter_type"), type);
    // An enum takes its range from its items, so lo and hi are ignored for that type; set_items
    // supplies the items afterwards.
    if (type != kEnum) {
        object_attr_setfloat(r, S("parameter_mmin"), lo);
        object_attr_setfloat(r, S("parameter_mmax"), hi);
    }
    return r;
}

// The order of the items decides their values: the first text is value 0, the second value 1. The
// atoms live in a local vector that has to last until the attribute call returns.
void set_items(kiv_param_object *r, std::initializer_list<const char *> items)
{
    std::vector<kiv_atom> av(items.size());
    size_t i = 0;
    for (const char *t : items)
        atom_setsym(&av[i++], S(t));
    object_attr_setvalueof(r, S("parameter_enum"), kiv_atom_long(av.size()), av.data());
}

struct ParamValue : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

} // namespace

TEST_F(ParamValue, AChangeFromTheOwnerReachesItsSetterOnceAndNonotifyNever)
{
    Counter *x = new_counter();
    kiv_param_object *r = make_param(x, kFloat, 0, 100);
    ASSERT_NE(r, nullptr);
    x->value = 25;
    // Setting up the parameter may already have run the setter, so the count starts afresh right
    // before the call under test.
    x->sets = 0;
    long reports = params_hub_reports_seen();
    // The owner's 25 is read into the record and comes back through the owner's setter, which is
    // why one set is expected though the owner began the change.
    EXPECT_EQ(object_parameter_value_changed(x, 0), 0);
    EXPECT_EQ(x->sets, 1);
    EXPECT_DOUBLE_EQ(r->liveval, 25);
    EXPECT_GT(params_hub_reports_seen(), reports);

    x->value = 40;
    x->sets = 0;
    reports = params_hub_reports_seen();
    EXPECT_EQ(object_parameter_value_changed_nonotify(x, 0), 0);
    EXPECT_EQ(x->sets, 0);
    EXPECT_DOUBLE_EQ(r->liveval, 40);
    EXPECT_EQ(params_hub_reports_seen(), reports); // not reported onward
    // No current context at all counts as closed too, so a null answer is read as kind 0.
    EXPECT_EQ(eventcontext_get() ? eventcontext_get()->kind : 0u, 0u) << "every context closed";
    freeobject(x);
}

// The contexts are opened by hand with the record as their object, to stand for a change that is
// already under way. Every begin needs its end before the next case, or the earlier source would
// still be found.
TEST_F(ParamValue, ContextsBreakTheLoop)
{
    Counter *x = new_counter();
    kiv_param_object *r = make_param(x, kFloat, 0, 100);
    ASSERT_NE(r, nullptr);
    x->value = 10;
    x->sets = 0;
    // a nested set of "valueof" while source 1 is under way is ignored
    eventcontext_begin(kChangeKind, kChangeCode + 1 + kNotifyBit, 0, r);
    // The range 0..100 would accept 70, so an unchanged 10 shows that the context stopped the set
    // and not the clamping.
    object_attr_setfloat(x, S("valueof"), 70);
    eventcontext_end();
    EXPECT_EQ(x->sets, 0);
    EXPECT_DOUBLE_EQ(x->value, 10);
    // a set while the record pushes (source 2) answers -1
    double n = 0.5, v = 0;
    eventcontext_begin(kChangeKind, kChangeCode + 2 + kNotifyBit, 0, r);
    EXPECT_EQ(object_parameter_value_set(x, 0, &n, &v, 0), -1);
    eventcontext_end();
    // under source 3 a set only converts
    v = 50;
    eventcontext_begin(kChangeKind, kChangeCode + 3 + kNotifyBit, 0, r);
    EXPECT_EQ(object_parameter_value_set(x, 1, &n, &v, 0), -1);
    eventcontext_end();
    EXPECT_DOUBLE_EQ(n, 0.5);
    EXPECT_EQ(x->sets, 0);
    freeobject(x);
}

namespace {

// An owner whose setter notes the change contexts it is called in: the
// codes of the innermost run of parameter contexts, and whether each names
// the record as a live object.
struct Watcher {
    // The allocator hands back memory in which no C++ constructor has run. The vector must
    // therefore be constructed in place by the test, and the initial value of named does not take
    // effect by itself.
    kiv_object ob;
    void *obex;
    double value;
    std::vector<kiv_uint32> codes;
    bool named = true;
};

void *watcher_getvalueof(Watcher *x, kiv_atom_long *ac, kiv_atom **av)
{
    if (!*av || *ac < 1)
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
    *ac = 1;
    atom_setfloat(*av, x->value);
    return nullptr;
}

void *watcher_setvalueof(Watcher *x, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0)
        x->value = atom_getfloat(av);
    // Clearing first means the list describes the latest call alone. It also wipes the marker the
    // test plants, which is how a call is told from no call.
    x->codes.clear();
    void *r = record_of(x);
    // The walk goes from the innermost context outward and stops at the first one of another kind,
    // so an interface context around the whole call does not show up in the codes.
    for (kiv_eventcontext *c = eventcontext_get(); c && c->kind == kChangeKind; c = c->previous) {
        x->codes.push_back(c->variant);
        // One mismatch turns named false for the rest of the walk. The record is compared by
        // pointer, through the accessor and by serial number, since an address alone could belong
        // to a later object.
        x->named = x->named && c->object == r && eventcontext_getobject(c) == r && c->object_serial == object_serial(r);
    }
    return nullptr;
}

void watcher_free(Watcher *x)
{
    object_parameter_free(x);
}

kiv_class *watcher_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pvtest_watcher", nullptr, kmeth(watcher_free), sizeof(Watcher), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(Watcher, obex)));
        class_addmethod(k, kmeth(watcher_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(watcher_setvalueof), "setvalueof", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(ParamValue, TheOwnersSetterSeesTheChangeContextsOfEachEntryAndAllCloseAfter)
{
    auto *x = static_cast<Watcher *>(object_alloc(watcher_class()));
    ASSERT_NE(x, nullptr);
    // The vector has to exist before anything can reach the setter, and enabling the parameter
    // below may do so.
    new (&x->codes) std::vector<kiv_uint32>();
    x->named = true;
    object_attr_setlong(x, S("parameter_enable"), 1);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    object_attr_setlong(r, S("parameter_type"), kFloat);
    object_attr_setfloat(r, S("parameter_mmax"), 100);
    r->initialized = 1;
    const kiv_uint32 N = kNotifyBit;
    // Each row pairs a way of changing the value with the contexts its setter should see. The full
    // runs differ in their outermost code: the attribute starts from 0x901, the direct calls from
    // 0x900.
    struct Row {
        const char *entry;
        std::vector<kiv_uint32> codes; // innermost first; none: the setter is not called
    } rows[] = {
        {"value_changed", {N | 0x903, N | 0x902, N | 0x900}},
        {"value_changed_nonotify", {}},
        {"value_set 1", {N | 0x903, N | 0x902, N | 0x900}},
        {"value_set 4", {}},
        {"setvalueof", {N | 0x903, N | 0x902, N | 0x900}},
        {"setvalueof_nonotify", {}},
        {"valueof attribute", {N | 0x903, N | 0x902, N | 0x901}},
    };
    // The second round repeats the rows inside a context of the interface kind, to show that the
    // calls close just what they opened.
    for (bool outer : {false, true}) {
        int k = 0;
        for (const Row &row : rows) {
            SCOPED_TRACE(std::string(row.entry) + (outer ? " inside another context" : ""));
            // a context of another kind around the call is current again after it
            kiv_eventcontext *around = outer ? eventcontext_begin(KIV_EVENTCONTEXT_UI, 0, 0, nullptr) : nullptr;
            // A setter call clears the list, so the marker survives only if the setter was never
            // called. An empty list could not tell "not called" from "called without contexts".
            x->codes.assign(1, 0xdead);
            x->named = true;
            // Neighbouring rows use different values, 10 to 16, so the check of liveval cannot
            // pass on what the row before left behind.
            const double v = 10 + k++;
            // The value_changed entries carry no value and read it from the owner, so it is put
            // there first; the other entries get the same number as an argument.
            x->value = v;
            double n = 0, w = v;
            kiv_atom a;
            atom_setfloat(&a, v);
            const std::string e = row.entry;
            if (e == "value_changed")
                object_parameter_value_changed(x, 0);
            else if (e == "value_changed_nonotify")
                object_parameter_value_changed_nonotify(x, 0);
            else if (e == "value_set 1")
                object_parameter_value_set(x, 1, &n, &w, 0);
            else if (e == "value_set 4")
                object_parameter_value_set(x, 4, &n, &w, 0);
            else if (e == "setvalueof")
                object_parameter_value_setvalueof(x, 1, &a, 0);
            else if (e == "setvalueof_nonotify")
                object_parameter_value_setvalueof_nonotify(x, 1, &a, 0);
            else
                object_attr_setvalueof(x, S("valueof"), 1, &a);
            if (row.codes.empty())
                EXPECT_EQ(x->codes, std::vector<kiv_uint32>{0xdead}) << "the setter was called";
            else
                EXPECT_EQ(x->codes, row.codes);
            EXPECT_TRUE(x->named);
            EXPECT_DOUBLE_EQ(r->liveval, v);
            // Without an outer context around is null, so this one check covers both rounds:
            // whatever was current before the call is current again.
            EXPECT_EQ(eventcontext_get(), around);
            if (around)
                eventcontext_end();
            EXPECT_EQ(eventcontext_get(), nullptr);
        }
    }
    // This pairs with the construction in place above and must come before freeobject, after which
    // the memory of x may not be touched.
    x->codes.~vector();
    freeobject(x);
}

TEST_F(ParamValue, EdgeCasesOfGetAndSet)
{
    Counter *x = new_counter();
    kiv_param_object *r = make_param(x, kInt, 0, 10);
    ASSERT_NE(r, nullptr);
    x->value = 5;
    // A start value that cannot be a right answer shows that the call really wrote its result: 5
    // in 0..10 is 0.5.
    double out = -1;
    EXPECT_EQ(object_parameter_value_get(x, 0, 0, &out), 0);
    EXPECT_DOUBLE_EQ(out, 0.5);
    out = -1;
    EXPECT_EQ(object_parameter_value_get(x, 2, 0, &out), 0);
    EXPECT_DOUBLE_EQ(out, 0);
    freeobject(x);

    Counter *e = new_counter();
    kiv_param_object *re = make_param(e, kEnum, 0, 0);
    set_items(re, {"a", "b", "c"});
    double n = 0.5, v = -1;
    // Mode 0 takes the normalised number as its source and fills in the real one. Three items span
    // 0..2, so 0.5 becomes 0.5 * 2 = 1, the item "b", and the owner receives 1 as well.
    EXPECT_EQ(object_parameter_value_set(e, 0, &n, &v, 0), 0);
    EXPECT_DOUBLE_EQ(v, 1);
    EXPECT_DOUBLE_EQ(e->value, 1);
    freeobject(e);

    // no span: normalised values are 0, never not-a-number
    Counter *z = new_counter();
    kiv_param_object *rz = make_param(z, kFloat, 3, 3);
    z->value = 3;
    EXPECT_EQ(object_parameter_value_get(z, 0, 0, &out), 0);
    EXPECT_EQ(out, 0);
    n = -1;
    v = 3;
    // Mode 1 goes the other way, from v to n. With both bounds at 3 the plain formula would be 0 /
    // 0, so n must be set to 0 explicitly.
    EXPECT_EQ(object_parameter_value_set(z, 1, &n, &v, 0), 0);
    EXPECT_EQ(n, 0);
    EXPECT_FALSE(std::isnan(rz->liveval));
    freeobject(z);
}

TEST_F(ParamValue, InformationCodes)
{
    void *p = kivtest::new_patcher();
    ASSERT_NE(p, nullptr);
    // The counter is created inside the patcher so that its hub can be found through the patcher's
    // hub holder.
    Counter *x = new_counter(p);
    void *hub = object_alloc(stubhub_class());
    void *holder = jpatcher_get_hubholder(p);
    ASSERT_NE(holder, nullptr);
    object_obex_storeflags(holder, S("_parameter_hub"), hub, 2);
    // A count of 0 and a null pointer ask the call to supply the atoms; the test then owns them
    // and frees them.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // 35 works without parameter mode as long as a hub exists
    ASSERT_EQ(object_parameter_getinfo(x, 35, &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 5);
    sysmem_freeptr(av);
    kiv_atom a;
    atom_setlong(&a, 1);
    EXPECT_EQ(object_parameter_setinfo(x, 35, 1, &a), -1);
    EXPECT_EQ(object_parameter_setinfo(x, 3, 1, &a), -1); // parameter mode off

    kiv_param_object *r = make_param(x, kFloat, 0, 1);
    ASSERT_NE(r, nullptr);
    atom_setlong(&a, 7);
    EXPECT_EQ(object_parameter_setinfo(x, 3, 1, &a), 0);
    EXPECT_EQ(r->order, 7);
    // The atoms from the first query are freed already, so both variables are reset before they
    // are used again; otherwise the call would be offered a dead block.
    ac = 0;
    av = nullptr;
    ASSERT_EQ(object_parameter_getinfo(x, 3, &ac, &av), 0);
    EXPECT_EQ(atom_getlong(av), 7);
    sysmem_freeptr(av);
    EXPECT_EQ(object_parameter_setinfo(x, 19, 1, &a), -1); // no setting
    EXPECT_EQ(object_parameter_setinfo(x, 22, 1, &a), 0);  // read-only: no effect
    EXPECT_EQ(r->focus, 0);

    // "attr_modified" of a setting without a code
    kiv_parameter_notify_data info{};
    EXPECT_EQ(object_parameter_notify(x, S("nobox"), S("attr_modified"), r, object_attr_get(r, S("parameter_bogus")),
                                      &info),
              0);
    EXPECT_EQ(info.type, -1);
    EXPECT_EQ(object_parameter_notify(x, S("nobox"), S("attr_modified"), r, object_attr_get(r, S("parameter_order")),
                                      &info),
              1);
    // The notification uses the same code 3 that read and wrote the order above, and it brings the
    // current value 7 along in atoms that the receiver frees.
    EXPECT_EQ(info.type, 3);
    ASSERT_EQ(info.ac, 1);
    EXPECT_EQ(atom_getlong(info.av), 7);
    sysmem_freeptr(info.av);
    // The holder's entry is removed before the hub is freed, so the patcher is not left with a
    // pointer to a dead object when it is freed last.
    object_obex_chuck(holder, S("_parameter_hub"));
    freeobject(x);
    freeobject(hub);
    freeobject(p);
}

namespace {

struct TextRow {
    int type;
    int style;
    double value;
    const char *text;
};

const TextRow kTextRows[] = {
    {kInt, 0, 4.5, "5"},          {kFloat, 1, 0.5, "0.50"},      {kFloat, 2, 9.999, "10.00 ms"},
    {kFloat, 2, 1500, "1.50 s"},  {kFloat, 2, 12000, "12.0 s"},  {kFloat, 3, 440, "440 Hz"},
    {kFloat, 3, 2500, "2.50 kHz"}, {kFloat, 4, -5, "-5.0 dB"},   {kFloat, 4, -69, "-69 dB"},
    {kFloat, 4, -70, "-inf dB"},  {kFloat, 5, 0.5, "0.50 %"},    {kFloat, 6, -0.4, "C"},
    {kFloat, 6, -12.6, "13L"},    {kFloat, 6, 12.4, "12R"},      {kFloat, 7, -2.2, "-2 st"},
    {kFloat, 7, 0, "0 st"},       {kFloat, 7, 2.6, "+3 st"},     {kFloat, 8, 60, "C3"},
    {kFloat, 8, 61, "C#3"},       {kFloat, 8, 127, "G8"},        {kFloat, 8, -1, "-"},
    {kFloat, 8, 128, "+"},        {kFloat, 8, 0, "C-2"},
};

struct ParseRow {
    int style;
    const char *text;
    double value;
};

// Parsing undoes the scaling of the unit, so "1.5 s" is 1500 and "2 kHz" is 2000. A left position
// is negative, note names ignore case, and a bare number is accepted in the note style too.
const ParseRow kParseRows[] = {
    {8, "C3", 60}, {8, "c3", 60}, {8, "60", 60},        {8, "C-2", 0},  {2, "1.5 s", 1500},
    {2, "250 ms", 250}, {3, "2 kHz", 2000}, {6, "30 L", -30}, {6, "12 R", 12}, {1, "0.25", 0.25},
};

// The text block belongs to the caller, so it is copied and freed here. A missing text becomes
// "(none)", which keeps it apart from an empty one in a failed comparison.
std::string text_of(kiv_param_object *r, double v)
{
    char *t = nullptr;
    value_to_text(r, v, &t);
    std::string s = t ? t : "(none)";
    if (t)
        sysmem_freeptr(t);
    return s;
}

// The table runs under two locales with the same expected texts, so a decimal comma in either
// direction makes rows fail.
void run_text_table()
{
    Counter *x = new_counter();
    for (const TextRow &row : kTextRows) {
        SCOPED_TRACE(row.text);
        // The bounds are wide enough that clamping does not alter a row's value. The same record
        // serves all rows, so type, range and style are set again for each.
        kiv_param_object *r = make_param(x, row.type, -1e308, 1e308);
        ASSERT_NE(r, nullptr);
        if (row.type == kInt) {
            object_attr_setfloat(r, S("parameter_mmin"), -1000);
            object_attr_setfloat(r, S("parameter_mmax"), 1000);
        }
        object_attr_setlong(r, S("parameter_unitstyle"), row.style);
        EXPECT_EQ(text_of(r, row.value), row.text);
    }
    for (const ParseRow &row : kParseRows) {
        SCOPED_TRACE(row.text);
        kiv_param_object *r = make_param(x, kFloat, -1e308, 1e308);
        object_attr_setlong(r, S("parameter_unitstyle"), row.style);
        // Each text is read through the internal function and through the public call, which must
        // agree on the value.
        EXPECT_DOUBLE_EQ(text_to_value(r, row.text, 0), row.value);
        double v = 0;
        EXPECT_EQ(object_parameter_stringtovalue(x, &v, row.text), 0);
        EXPECT_DOUBLE_EQ(v, row.value);
    }
    freeobject(x);
}

} // namespace

TEST_F(ParamValue, TextsAndParsingByUnitStyle)
{
    run_text_table();
    Counter *e = new_counter();
    kiv_param_object *r = make_param(e, kEnum, 0, 0);
    set_items(r, {"Off", "On"});
    EXPECT_EQ(text_of(r, 1), "On");
    EXPECT_EQ(text_of(r, 0), "Off");
    EXPECT_EQ(text_to_value(r, "On", 0), 1);
    // Item texts are matched with their case, unlike note names. The answer -1 cannot be mistaken
    // for an item, as items count from 0.
    EXPECT_EQ(text_to_value(r, "on", 0), -1);
    freeobject(e);
}

TEST_F(ParamValue, TextsUnderADecimalCommaLocale)
{
    // The name of the earlier locale is kept as a string of its own, because later setlocale calls
    // may overwrite the storage they return.
    std::string before = kivtest::use_decimal_comma_locale();
    if (before.empty())
        GTEST_SKIP() << "no locale with a decimal comma";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5"); // the locale is in force
    run_text_table();
    // The locale belongs to the whole process, so it must be put back or later tests would print
    // commas. A fatal failure in run_text_table returns from that function alone, so this line is
    // still reached.
    std::setlocale(LC_NUMERIC, before.c_str());
}

TEST_F(ParamValue, HugeAndNotANumberValuesGiveBoundedTexts)
{
    Counter *x = new_counter();
    // Printed in full, 1e300 has 301 digits before the point, more than the 255 characters a text
    // may have, so the huge values test the cut.
    for (int style = 0; style <= 10; style++)
        for (double v : {1e300, -1e300, std::nan("")}) {
            SCOPED_TRACE(std::to_string(style) + " " + std::to_string(v));
            kiv_param_object *r = make_param(x, style == 0 ? kInt : kFloat, -1e308, 1e308);
            object_attr_setlong(r, S("parameter_unitstyle"), style);
            std::string t = text_of(r, v);
            EXPECT_LT(t.size(), 256u);
            // Reading a text back may give not-a-number in styles 1, 9 and 10; the other styles
            // have to answer with a number even for a text made from one that was not.
            EXPECT_FALSE(std::isnan(text_to_value(r, t.c_str(), 0)) && style != 1 && style != 9 && style != 10);
        }
    // a 30-digit note number saturates
    kiv_param_object *r = make_param(x, kFloat, -1e308, 1e308);
    object_attr_setlong(r, S("parameter_unitstyle"), 8);
    // The digits exceed a 32-bit integer by far, so the answer is the largest one and does not
    // wrap around.
    EXPECT_EQ(text_to_value(r, "123456789012345678901234567890", 0), 2147483647.0);
    freeobject(x);
}

TEST_F(ParamValue, CustomUnitsFallBackToTheTextAndTheUnits)
{
    Counter *x = new_counter();
    kiv_param_object *r = make_param(x, kFloat, 0, 10);
    object_attr_setlong(r, S("parameter_unitstyle"), 9);
    object_attr_setsym(r, S("parameter_units"), S("Hz"));
    EXPECT_EQ(text_of(r, 0.5), "0.50 Hz");
    // The units are data, not a format: the percent signs must come out as they went in, and none
    // may be taken as a request for an argument.
    object_attr_setsym(r, S("parameter_units"), S("%n%s%s%999999d"));
    EXPECT_EQ(text_of(r, 0.5), "0.50 %n%s%s%999999d");
    // The number and the space take 5 characters, so with 400 units the full text would be 405
    // long. It is cut to 255, which leaves one byte of a 256-byte block for the closing zero.
    std::string longunits(400, 'u');
    object_attr_setsym(r, S("parameter_units"), S(longunits.c_str()));
    EXPECT_EQ(text_of(r, 0.5).size(), 255u);
    char *t = nullptr;
    EXPECT_EQ(object_parameter_string_get(x, 0.5, &t), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::strlen(t), 255u);
    sysmem_freeptr(t);
    freeobject(x);
}

TEST_F(ParamValue, AnOwnersTextIsAskedForWithOrWithoutAPlaceForIt)
{
    auto *x = static_cast<Counter *>(object_alloc(speaker_class()));
    ASSERT_NE(x, nullptr);
    kiv_param_object *r = make_param(x, kFloat, 0, 10);
    ASSERT_NE(r, nullptr);
    // The counter is shared by all speakers, so it is reset before the calls that are counted.
    g_spoken = 0;
    char *t = nullptr;
    EXPECT_EQ(object_parameter_string_get(x, 7.0, &t), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t), std::string(255, '7')); // (the block's last byte ends it)
    sysmem_freeptr(t);
    EXPECT_EQ(g_spoken, 1);
    // without a place the owner is asked all the same, and nothing is handed back
    EXPECT_EQ(object_parameter_string_get(x, 3.0, nullptr), 0);
    EXPECT_EQ(g_spoken, 2);
    t = nullptr;
    EXPECT_EQ(object_parameter_string_get(x, 4.0, &t), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(t), std::string(255, '4'));
    sysmem_freeptr(t);
    EXPECT_EQ(g_spoken, 3);
    freeobject(x);
    // a counter without a text of its own: the built-in text, with or without a place
    Counter *y = new_counter();
    make_param(y, kFloat, 0, 10);
    EXPECT_EQ(object_parameter_string_get(y, 0.5, nullptr), 0);
    t = nullptr;
    EXPECT_EQ(object_parameter_string_get(y, 0.5, &t), 0);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(std::string(t), "");
    sysmem_freeptr(t);
    freeobject(y);
}

namespace {

// A host device that offers two items and remembers the chosen one.
struct Device {
    // The two numbers record what the device was asked with, so the test can see what passed
    // through the parameter calls.
    kiv_object ob;
    kiv_atom_long index;
    kiv_atom_long chosen;
};

// The arrays belong to the caller and must have room for the two entries written here. The
// parameter's index arrives as a number inside the pointer argument; the shortcuts are left as
// they were.
void *device_items(Device *d, void *index, kiv_int32 *count, kiv_symbol **names, kiv_symbol **, char *ticks)
{
    d->index = reinterpret_cast<kiv_atom_long>(index);
    names[0] = S("Show Automation");
    names[1] = S("Map to Macro");
    // The second item alone is ticked; the first keeps the zero of the caller's array.
    ticks[1] = 1;
    *count = 2;
    return nullptr;
}

void *device_action(Device *d, void *, void *item)
{
    d->chosen = reinterpret_cast<kiv_atom_long>(item);
    return nullptr;
}

kiv_class *device_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("pvtest_device", nullptr, nullptr, sizeof(Device), nullptr, 0);
        class_addmethod(k, kmeth(device_items), "contextmenu_items", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(device_action), "contextmenu_action", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(ParamValue, TheHostDevicesContextMenu)
{
    void *p = kivtest::new_patcher();
    auto *dev = static_cast<Device *>(object_alloc(device_class()));
    // The device is stored on the patcher, not on the counter, so the parameter has to find it by
    // way of the patcher it was created in.
    object_obex_storeflags(p, S("##plugdevice##"), dev, 2);
    Counter *x = new_counter(p);
    kiv_param_object *r = make_param(x, kFloat, 0, 1);
    ASSERT_NE(r, nullptr);
    kiv_symbol *names[256] = {};
    kiv_symbol *shortcuts[256] = {};
    char ticks[256] = {};
    // A count that no answer here would give makes the clearing visible when the call fails.
    kiv_int32 count = 99;
    // not automated yet (no index): no items, and the count is cleared
    EXPECT_EQ(object_parameter_contextmenu_items(x, &count, names, shortcuts, ticks), -1);
    EXPECT_EQ(count, 0);
    // This index is what the device later reports as 4, so it shows that the record's own index is
    // passed on.
    r->index = 4;
    object_attr_setlong(r, S("parameter_invisible"), 0);
    count = 99;
    EXPECT_EQ(object_parameter_contextmenu_items(x, &count, names, shortcuts, ticks), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(dev->index, 4);
    EXPECT_EQ(names[1], S("Map to Macro"));
    // The position in the list, 1 for the second item, goes to the device unchanged.
    EXPECT_EQ(object_parameter_contextmenu_action(x, 1), 0);
    EXPECT_EQ(dev->chosen, 1);
    // The entry is taken out before the device is freed, because the patcher outlives it by one
    // line.
    object_obex_chuck(p, S("##plugdevice##"));
    freeobject(x);
    freeobject(dev);
    freeobject(p);
}

// A search that found no device must not be remembered as the final answer: the third request has
// to look again and find the one stored in between.
TEST_F(ParamValue, AHostDeviceStoredAfterNoneWasFoundIsFoundNext)
{
    void *p = kivtest::new_patcher();
    Counter *x = new_counter(p);
    kiv_param_object *r = make_param(x, kFloat, 0, 1);
    ASSERT_NE(r, nullptr);
    r->index = 4;
    object_attr_setlong(r, S("parameter_invisible"), 0);
    kiv_symbol *names[256] = {};
    kiv_symbol *shortcuts[256] = {};
    char ticks[256] = {};
    kiv_int32 count = 99;
    // asked twice with none there, then once with one stored
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(object_parameter_contextmenu_items(x, &count, names, shortcuts, ticks), -1);
    auto *dev = static_cast<Device *>(object_alloc(device_class()));
    object_obex_storeflags(p, S("##plugdevice##"), dev, 2);
    EXPECT_EQ(object_parameter_contextmenu_items(x, &count, names, shortcuts, ticks), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(dev->index, 4);
    object_obex_chuck(p, S("##plugdevice##"));
    freeobject(x);
    freeobject(dev);
    freeobject(p);
}

TEST_F(ParamValue, WhatTheParametersWindowMayEdit)
{
    Counter *x = new_counter();
    kiv_param_object *r = make_param(x, kFloat, 0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(attribute_editable(r, S("parameter_exponent")));
    EXPECT_FALSE(attribute_editable(r, S("parameter_mapping_index")));
    // Switching to a data type closes the settings that need a number, such as the exponent, while
    // the name stays open.
    object_attr_setlong(r, S("parameter_type"), kBlob);
    EXPECT_TRUE(attribute_editable(r, S("parameter_longname")));
    EXPECT_FALSE(attribute_editable(r, S("parameter_exponent")));
    kiv_atom a;
    kiv_dictionary *d = dictionary_new();
    atom_setobj(&a, d);
    object_attr_setvalueof(r, S("parameter_initial"), 1, &a);
    EXPECT_FALSE(attribute_editable(r, S("parameter_initial"))); // holds a dictionary
    // A bogus value of 2 closes even the long name, which was editable a moment ago with the same
    // type. It is set back to 0 before the record is freed.
    r->bogus = 2;
    EXPECT_FALSE(attribute_editable(r, S("parameter_longname")));
    r->bogus = 0;
    freeobject(x);
    // The dictionary is freed after the owner, so the record does not hold a dead object while it
    // is being taken down.
    freeobject(d);
}

TEST_F(ParamValue, ABoxDictionaryIsAppliedWithParameterModeLast)
{
    Counter *x = new_counter();
    kiv_dictionary *d = dictionary_new();
    // Parameter mode stands first in the dictionary on purpose: the processing has to pick its own
    // order and not follow the entries.
    dictionary_appendlong(d, S("parameter_enable"), 1);
    dictionary_appendlong(d, S("parameter_mappable"), 0);
    dictionary_appendlong(d, S("_parameter_type"), 1);
    EXPECT_EQ(object_parameter_dictionary_process(x, d), 0);
    // The underscored entry is consumed, so it is gone from the caller's dictionary after the
    // call; do not pass one whose entries are still needed.
    EXPECT_FALSE(dictionary_hasentry(d, S("_parameter_type")));
    EXPECT_EQ(object_attr_getlong(x, S("parameter_enable")), 1);
    EXPECT_EQ(object_attr_getlong(x, S("parameter_mappable")), 0);
    EXPECT_NE(record_of(x), nullptr);
    // Applying stored settings is not an edit, so the attribute must not be left marked as
    // changed.
    EXPECT_EQ(object_attr_getdirty(x, S("parameter_mappable")), 0);
    freeobject(d);
    freeobject(x);
}
