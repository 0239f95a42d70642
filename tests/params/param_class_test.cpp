// Parameter classes: the mappable styles and their range attribute, the
// size override of a class's own attribute, class-level settings, and value
// messages wrapped by class_parameter_addmethod.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "kiv_test_env.h"
#include "params/param_record.h"

#include <cstring>
#include <string>
#include <vector>

using namespace kiv::params;

namespace {

// Builds small box classes by hand, switches parameter mode on for their instances and checks what
// reaches the record, the class attributes and the value messages. box_class and ranged_class make
// classes that share one set of value and free functions. A test then adds the class-level feature
// it is about, allocates an object and sets "parameter_enable" to 1, after which record_of gives
// the object's record. The class set-up comes before object_alloc in each test. The wrapped-method
// tests compare call order through the shared log g_calls.
kiv_symbol *S(const char *s)
{
    return gensym(s);
}

struct Box {
    kiv_object ob;
    // class_obexoffset_set is given the offset of this member, so the kernel uses this slot for
    // the object's attachments; nothing here writes to it directly.
    void *obex;
    double value;
    // Reachable as the long attribute "size" only in classes made with sized set to true; the
    // override test names that attribute.
    kiv_atom_long size;
    std::vector<double> *reals;
};

// Writes into the caller's buffer when there is one with room for an atom, and otherwise allocates
// a new block that the caller has to free, as minmax does. Both *ac and *av are read first, so
// they must be initialised before the call.
void *box_getvalueof(Box *x, kiv_atom_long *ac, kiv_atom **av)
{
    if (!*av || *ac < 1)
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
    *ac = 1;
    atom_setfloat(*av, x->value);
    return nullptr;
}

// An empty list leaves the value as it was, and atoms after the first are ignored. That is why a
// three-atom "list" message still leaves a single float here.
void *box_setvalueof(Box *x, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0)
        x->value = atom_getfloat(av);
    return nullptr;
}

// Hands the object to the parameter layer while its memory still exists. ranged_class installs
// this function for Ranged objects too, which works because only the pointer is passed on.
void *box_free(Box *x)
{
    object_parameter_free(x);
    return nullptr;
}

kiv_class *box_class(const char *name, bool sized = false)
{
    // The new method is null because the tests create instances with object_alloc directly: no
    // constructor runs and no attribute arguments are processed.
    kiv_class *c = class_new(name, nullptr, kmeth(box_free), sizeof(Box), nullptr, 0);
    class_obexoffset_set(c, kiv_int32(offsetof(Box, obex)));
    class_addmethod(c, kmeth(box_getvalueof), "getvalueof", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(box_setvalueof), "setvalueof", KIV_A_CANT, 0);
    if (sized)
        class_addattr(c, attr_offset_new("size", S("long"), 0, nullptr, nullptr, kiv_uint32(offsetof(Box, size))));
    class_register(S("box"), c);
    return c;
}

// Reads one end of the range attribute, with i 0 for the minimum and 1 for the maximum. The result
// is -99 when the read fails or does not give exactly two atoms, a number that cannot be confused
// with the expected 0 or 127.
double minmax(void *x, int i)
{
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    double v = -99;
    if (object_attr_getvalueof(x, S("##parameter_minmax##"), &n, &av) == 0 && n == 2)
        v = atom_getfloat(av + i);
    if (av)
        sysmem_freeptr(av);
    return v;
}

// A box with its own minimum and maximum attributes.
struct Ranged {
    kiv_object ob;
    void *obex;
    double value;
    double lo, hi;
};

// The value functions written for Box are installed here as well. They find the right field
// because ob, obex and value open both structs in the same order and with the same types; moving
// value in one of them would break the other's reads.
kiv_class *ranged_class(const char *name)
{
    kiv_class *c = class_new(name, nullptr, kmeth(box_free), sizeof(Ranged), nullptr, 0);
    class_obexoffset_set(c, kiv_int32(offsetof(Ranged, obex)));
    class_addmethod(c, kmeth(box_getvalueof), "getvalueof", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(box_setvalueof), "setvalueof", KIV_A_CANT, 0);
    class_addattr(c, attr_offset_new("lo", S("float64"), 0, nullptr, nullptr, kiv_uint32(offsetof(Ranged, lo))));
    class_addattr(c, attr_offset_new("hi", S("float64"), 0, nullptr, nullptr, kiv_uint32(offsetof(Ranged, hi))));
    class_register(S("box"), c);
    return c;
}

// The kernel has to be up before a test body makes its first symbol or class.
struct ParamClass : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
};

} // namespace

TEST_F(ParamClass, MappableOnceAndTheFixedStyleIsReadOnly)
{
    // Each test gives its class a name of its own, so the class-level settings one test makes are
    // not carried into another.
    kiv_class *c = box_class("pctest_midi");
    // box_class does not set this flag itself; it has to come from the kernel calls that make and
    // register the class.
    ASSERT_TRUE(c->c_flags & KIV_CLASS_PARAMETER);
    kiv_parameter_mappable_info info{};
    info.style = KIV_PARAM_MAPPABLE_0_127;
    class_parameter_mappable(c, &info);
    void *mm = class_attr_get(c, S("##parameter_minmax##"));
    ASSERT_NE(mm, nullptr);
    // The info struct is an output as well as an input: the call fills in the getter that suits
    // the style.
    EXPECT_EQ(info.hasminmax_getter, object_parameter_hasminmax_true);
    kiv_parameter_mappable_info again{};
    // A different style is asked for on purpose, so that any effect would show. The same attribute
    // pointer and a null enum_getter prove that neither the class nor this struct was touched.
    again.style = KIV_PARAM_MAPPABLE_ONOFF_WORDS;
    class_parameter_mappable(c, &again);
    EXPECT_EQ(class_attr_get(c, S("##parameter_minmax##")), mm); // nothing the second time
    EXPECT_EQ(again.enum_getter, nullptr);

    auto *x = static_cast<Box *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    object_attr_setlong(x, S("parameter_enable"), 1);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, kInt); // from the class prototype
    EXPECT_EQ(minmax(x, 0), 0);
    EXPECT_EQ(minmax(x, 1), 127);
    EXPECT_EQ(object_attr_getlong(x, S("##parameter_hasminmax##")), 1);
    EXPECT_NE(object_attr_getlong(object_attr_get(x, S("##parameter_minmax##")), S("readonly")), 0);
    freeobject(x);
}

TEST_F(ParamClass, ASizeOverrideGivesTheEnumItems)
{
    kiv_class *c = box_class("pctest_sized", true);
    kiv_parameter_mappable_info info{};
    info.style = KIV_PARAM_MAPPABLE_ENUM;
    info.override_kind = KIV_PARAM_OVERRIDE_SIZE;
    info.override_data.size.size = S("size");
    class_parameter_mappable(c, &info);
    // The test set only the enum style; the custom bit was added by the call because an override
    // was given.
    EXPECT_TRUE(info.style & KIV_PARAM_MAPPABLE_CUSTOM);
    auto *x = static_cast<Box *>(object_alloc(c));
    object_attr_setlong(x, S("parameter_enable"), 1);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    object_attr_setlong(r, S("parameter_type"), kEnum);
    struct Row {
        double size;
        kiv_int32 items;
    };
    // Sizes 8 and 3 are taken as they are, while 1e9 is cut to 256 items. Ending on 3 shows that
    // the list can shrink again and leaves a known count for the checks after the loop. The record
    // is not touched in the loop: setting the owner's "size" is enough to rebuild its items.
    for (const Row &row : {Row{8, 8}, Row{1e9, 256}, Row{3, 3}}) {
        SCOPED_TRACE(row.size);
        object_attr_setfloat(x, S("size"), row.size);
        EXPECT_EQ(r->enumcount, row.items);
        // Items are numbered from 0, so the last one of 8 holds 7 and the last one of 256 holds
        // 255.
        EXPECT_EQ(atom_getlong(r->enumitems + row.items - 1), row.items - 1);
    }
    // a negative or not-a-number size gives no items: the last ones stay
    object_attr_setfloat(x, S("size"), -4);
    EXPECT_EQ(r->enumcount, 3);
    object_attr_setfloat(x, S("size"), std::nan(""));
    EXPECT_EQ(r->enumcount, 3);
    freeobject(x);
}

TEST_F(ParamClass, ClassSettingsRoundTrip)
{
    kiv_class *c = box_class("pctest_settings");
    kiv_atom a;
    atom_setlong(&a, 2);
    // Setting 1 holds the parameter type: the 2 stored here comes back as kEnum on the record made
    // further down.
    EXPECT_EQ(class_parameter_setinfo(c, 1, 1, &a), 0);
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    ASSERT_EQ(class_parameter_getinfo(c, 1, &n, &av), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(atom_getlong(av), 2);
    EXPECT_EQ(class_parameter_setinfo(c, 19, 1, &a), -1);
    EXPECT_NE(class_parameter_getinfo(c, 5, &n, &av), 0); // no such setting kept
    auto *x = static_cast<Box *>(object_alloc(c));
    object_attr_setlong(x, S("parameter_enable"), 1);
    ASSERT_NE(record_of(x), nullptr);
    EXPECT_EQ(record_of(x)->type, kEnum); // a new record starts from the class settings
    freeobject(x);
}

namespace {

// Log of the stub methods below, in the order they were called. It outlives a single test, so it
// is cleared before a message whose first entries matter.
std::vector<std::string> g_calls;

// std::to_string prints six decimals, so a call with 0.25 is logged as "real 0.250000"; the
// expected strings have to use that form.
void *real_float(Box *x, double f)
{
    g_calls.push_back("real " + std::to_string(f));
    x->value = f;
    return nullptr;
}

// Doubles its input so that its effect can be seen in the next log entry: 2 goes in and the real
// method then logs 4. Unlike the other stubs it returns the new value itself, not a pointer.
double pre_float(Box *, double f)
{
    g_calls.push_back("pre");
    return f * 2;
}

// Serves both "list" and "set"; the selector in the log tells them apart, so three atoms sent to
// "list" give "real list 3".
void *real_any(Box *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *)
{
    g_calls.push_back(std::string("real ") + s->name + " " + std::to_string(ac));
    return nullptr;
}

void *plain_int(Box *x, kiv_atom_long n)
{
    g_calls.push_back("plain");
    x->value = double(n);
    return nullptr;
}

std::vector<double> valueof(void *x)
{
    kiv_atom_long n = 0;
    kiv_atom *av = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(x, S("valueof"), &n, &av) == 0)
        for (kiv_atom_long i = 0; i < n; i++)
            out.push_back(atom_getfloat(av + i));
    if (av)
        sysmem_freeptr(av);
    return out;
}

} // namespace

TEST_F(ParamClass, WrappedMethods)
{
    kiv_class *c = box_class("pctest_methods");
    EXPECT_EQ(class_parameter_addmethod(nullptr, kmeth(real_float), "float", 0, KIV_A_FLOAT, 0), -2);
    ASSERT_EQ(class_parameter_addmethod(c, kmeth(real_float), "float", 0, KIV_A_FLOAT, 0), 0);
    ASSERT_EQ(class_parameter_addmethod(c, kmeth(real_any), "list", 0, KIV_A_GIMME, 0), 0);
    ASSERT_EQ(class_parameter_addmethod(c, kmeth(real_any), "set", 0, KIV_A_GIMME, 0), 0);
    ASSERT_EQ(class_parameter_addmethod(c, kmeth(plain_int), "int", KIV_PARAM_METHOD_UNWRAPPED, KIV_A_LONG, 0), 0);
    EXPECT_NE(class_getmethod_object(c, S("float")), nullptr);
    auto *x = static_cast<Box *>(object_alloc(c));
    kiv_atom a[3];

    // mode off: only the real method
    g_calls.clear();
    atom_setfloat(a, 0.25);
    object_method_typed(x, S("float"), 1, a, nullptr);
    EXPECT_EQ(g_calls, std::vector<std::string>{"real 0.250000"});

    object_attr_setlong(x, S("parameter_enable"), 1);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    object_attr_setlong(r, S("parameter_type"), kFloat);
    // Keeps the 3.5 sent below well inside the range, so the upper limit plays no part in the
    // comparison.
    object_attr_setfloat(r, S("parameter_mmax"), 100);
    g_calls.clear();
    atom_setfloat(a, 3.5);
    object_method_typed(x, S("float"), 1, a, nullptr);
    ASSERT_FALSE(g_calls.empty());
    // Only the first entry is pinned down: the real method has to run first and with the value
    // sent, while later calls are left open.
    EXPECT_EQ(g_calls[0], "real 3.500000"); // unchanged
    EXPECT_DOUBLE_EQ(r->liveval, 3.5);     // and "valueof" took it

    // unwrapped: "valueof" is not touched
    g_calls.clear();
    atom_setlong(a, 9);
    object_method_typed(x, S("int"), 1, a, nullptr);
    EXPECT_EQ(g_calls, std::vector<std::string>{"plain"});
    // The stub did write 9 to the object's value, yet the record still shows the 3.5 of the
    // message before it. An unwrapped method therefore leaves the two apart.
    EXPECT_DOUBLE_EQ(r->liveval, 3.5);

    // "list" hands "valueof" the atoms (its float attribute keeps the first)
    object_attr_setlong(r, S("parameter_type"), kBlob);
    r->initialized = 1;
    for (int i = 0; i < 3; i++)
        atom_setlong(a + i, i + 1);
    g_calls.clear();
    object_method_typed(x, S("list"), 3, a, nullptr);
    EXPECT_EQ(g_calls[0], "real list 3");
    kiv_atom *av = nullptr;
    // av starts null, so copy_stored supplies the block and the test frees it.
    ASSERT_GE(copy_stored(r, &av), 1);
    EXPECT_EQ(atom_getlong(av), 1);
    sysmem_freeptr(av);
    object_method_typed(x, S("set"), 2, a, nullptr);
    // The log was not cleared after "list", so the last entry is the one to look at.
    EXPECT_EQ(g_calls.back(), "real set 2");
    (void)valueof;
    freeobject(x);
}

TEST_F(ParamClass, APreMethodChangesTheValueInParameterModeOnly)
{
    kiv_class *c = box_class("pctest_pre");
    // With the PRE flag the call takes one more argument, the pre method, placed between the flags
    // and the argument types.
    ASSERT_EQ(class_parameter_addmethod(c, kmeth(real_float), "float", KIV_PARAM_METHOD_PRE, kmeth(pre_float),
                                        KIV_A_FLOAT, 0),
              0);
    auto *x = static_cast<Box *>(object_alloc(c));
    kiv_atom a;
    atom_setfloat(&a, 2);
    g_calls.clear();
    object_method_typed(x, S("float"), 1, &a, nullptr);
    // With parameter mode still off the 2 arrives as it is and pre_float is not called at all.
    EXPECT_EQ(g_calls, std::vector<std::string>{"real 2.000000"});
    object_attr_setlong(x, S("parameter_enable"), 1);
    g_calls.clear();
    object_method_typed(x, S("float"), 1, &a, nullptr);
    ASSERT_GE(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0], "pre");
    EXPECT_EQ(g_calls[1], "real 4.000000");
    freeobject(x);
}

TEST_F(ParamClass, ARangeSetOnTheRecordReachesTheOwnersAttributes)
{
    kiv_class *c = ranged_class("pctest_ranged");
    kiv_parameter_mappable_info info{};
    info.style = KIV_PARAM_MAPPABLE_INT; // custom
    info.override_kind = KIV_PARAM_OVERRIDE_MINMAX;
    info.override_data.minmax.minimum = S("lo");
    info.override_data.minmax.maximum = S("hi");
    class_parameter_mappable(c, &info);
    auto *x = static_cast<Ranged *>(object_alloc(c));
    // Written straight to the field, before a record exists, so the record has to fetch the 50
    // from the owner when it is made.
    x->hi = 50;
    object_attr_setlong(x, S("parameter_enable"), 1);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->type, kInt);
    EXPECT_EQ(r->mmax, 50); // the owner's own range
    kiv_atom range[2];
    atom_setlong(range, 10);
    atom_setlong(range + 1, 20);
    object_attr_setvalueof(r, S("parameter_range"), 2, range);
    // The range was set on the record only; finding 10 and 20 in the owner's fields shows that it
    // was passed on through the attributes named in the override.
    EXPECT_EQ(x->lo, 10);
    EXPECT_EQ(x->hi, 20);
    EXPECT_EQ(r->mmin, 10);
    EXPECT_EQ(r->mmax, 20);
    // setting the owner's maximum tells the record
    object_attr_setfloat(x, S("hi"), 30);
    EXPECT_EQ(r->mmax, 30);
    freeobject(x);
}

TEST_F(ParamClass, AFixedRangeIsReadBackWhenTheRecordIsSetOtherwise)
{
    kiv_class *c = box_class("pctest_fixed");
    kiv_parameter_mappable_info info{};
    info.style = KIV_PARAM_MAPPABLE_0_127;
    class_parameter_mappable(c, &info);
    auto *x = static_cast<Box *>(object_alloc(c));
    object_attr_setlong(x, S("parameter_enable"), 1);
    kiv_param_object *r = record_of(x);
    ASSERT_NE(r, nullptr);
    kiv_atom range[2];
    atom_setlong(range, 5);
    atom_setlong(range + 1, 50);
    // 5 and 50 differ from both fixed ends, so a range that was accepted would show in either
    // check.
    object_attr_setvalueof(r, S("parameter_range"), 2, range);
    EXPECT_EQ(r->mmin, 0); // the class's fixed range is read back
    EXPECT_EQ(r->mmax, 127);
    kiv_atom mm[2];
    atom_setfloat(mm, 1);
    atom_setfloat(mm + 1, 2);
    // This attempt goes in from the owner's side instead of the record's. 1 and 2 again differ
    // from the fixed ends, so a write that got through would be seen.
    object_attr_setvalueof(x, S("##parameter_minmax##"), 2, mm);
    EXPECT_EQ(minmax(x, 0), 0); // read-only
    EXPECT_EQ(minmax(x, 1), 127);
    freeobject(x);
}
