// Dictionaries and attributes: @-groups into a dictionary, a dictionary
// applied to an object, its check, and the modified state against defaults.
#include <gtest/gtest.h>

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_sysmem.h>

#include "attr_test_util.h"
#include "kernel/attributes/attr_private.h"
#include "kiv_test_atoms.h"

using namespace attrtest;

namespace {

// Moves values between dictionaries and the attributes of a small test object, then checks the
// stored fields and whether each attribute counts as modified. One class, doc_class, maps
// attributes onto the fields of this struct by offset, and the fixture makes a fresh object of it
// for each test. The defaults that the modified state is compared with are global, so TearDown
// clears them. The last test leaves this object aside and works with the kernel's own tester
// class.
struct Doc {
    kiv_object ob;
    kiv_int32 size[2];
    kiv_int32 sizecount;
    kiv_symbol *name;
    double gain;
    void *target;
    kiv_int32 locked;
};

// The class is built in the initialiser of a static, so it is made and registered once however
// many tests ask for it. The size attribute covers two numbers and keeps its current count in
// sizecount.
kiv_class *doc_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("attrdict_doc", nullptr, nullptr, sizeof(Doc), nullptr, 0);
        class_addattr(k, attr_offset_array_new("size", S("long"), 2, 0, nullptr, nullptr, offsetof(Doc, sizecount),
                                               offsetof(Doc, size)));
        class_addattr(k, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, offsetof(Doc, name)));
        class_addattr(k, attr_offset_new("gain", S("float64"), 0, nullptr, nullptr, offsetof(Doc, gain)));
        class_addattr(k, attr_offset_new("target", S("object"), 0, nullptr, nullptr, offsetof(Doc, target)));
        // Saved as read-only for the user, yet documents must still load it.
        class_addattr(k, attr_offset_new("locked", S("long"), KIV_ATTR_SET_OPAQUE_USER | KIV_ATTR_SET_OPAQUE,
                                         nullptr, nullptr, offsetof(Doc, locked)));
        // Shares its storage with "locked". If a dictionary wrongly applied "boxpart", its value
        // would show up in that field.
        class_addattr(k, attr_offset_new("boxpart", S("long"), KIV_ATTR_IS_JBOXATTR, nullptr, nullptr,
                                         offsetof(Doc, locked)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

constexpr auto L = kivtest::atom_long;
constexpr auto Y = kivtest::atom_sym;
class AttrDict : public ::testing::Test {
protected:
    void SetUp() override
    {
        quiet();
        d = static_cast<Doc *>(object_alloc(doc_class()));
    }
    void TearDown() override
    {
        freeobject(d);
        // Repeated here for the case that a test stops before its own reset, so the defaults do
        // not reach the next test.
        attr_transform_defaults_set(nullptr);
    }
    Doc *d = nullptr;
};

} // namespace

TEST_F(AttrDict, GroupsIntoADictionary)
{
    kiv_dictionary *dict = dictionary_new();
    // Each name starting with @ opens a group that runs to the next one: x gets the single number
    // 1, y an array of 1, 2 and 3, and z, with nothing after it, no entry.
    kiv_atom av[7] = {Y("@x"), L(1), Y("@y"), L(1), L(2), L(3), Y("@z")};
    attr_args_dictionary(dict, 7, av);
    kiv_atom_long x = 0;
    EXPECT_EQ(dictionary_getlong(dict, S("x"), &x), 0);
    EXPECT_EQ(x, 1);
    void *aa = nullptr;
    ASSERT_EQ(dictionary_getatomarray(dict, S("y"), &aa), 0);
    EXPECT_EQ(atomarray_getsize(static_cast<kiv_atomarray *>(aa)), 3);
    EXPECT_EQ(dictionary_hasentry(dict, S("z")), 0);
    freeobject(dict);
}

TEST_F(AttrDict, ApplyingADictionaryLeavesNothingModified)
{
    kiv_dictionary *dict = dictionary_new();
    kiv_atom two[2] = {L(300), L(200)};
    dictionary_appendatoms(dict, S("size"), 2, two);
    dictionary_appendsym(dict, S("name"), S("osc"));
    dictionary_appendlong(dict, S("locked"), 9);
    // Appended after "locked" on purpose of order: both write the same field, so the 9 expected
    // below holds only if this 5 is skipped.
    dictionary_appendlong(dict, S("boxpart"), 5);
    dictionary_appendlong(dict, S("unknown"), 1);
    attr_dictionary_process(d, dict);
    EXPECT_EQ(d->sizecount, 2);
    EXPECT_EQ(d->size[0], 300);
    EXPECT_EQ(d->name, S("osc"));
    EXPECT_EQ(d->locked, 9) << "user-read-only attributes still load from documents";
    for (const char *n : {"size", "name", "locked"})
        EXPECT_EQ(object_attr_getdirty(d, S(n)), 0) << n;
    // The check is a separate step from applying, so lines posted up to now are cleared and only
    // its own are searched.
    console_lines_clear();
    attr_dictionary_check(d, dict);
    EXPECT_TRUE(console_has("invalid attribute unknown"));
    EXPECT_TRUE(console_has("invalid attribute boxpart"));
    EXPECT_FALSE(console_has("invalid attribute size"));
    freeobject(dict);
}

TEST_F(AttrDict, ObjectAttributesTakeOnlyLiveObjects)
{
    void *live = object_alloc(make_class("attrdict_target", sizeof(kiv_object)));
    struct Case {
        const char *what;
        kiv_atom value;
        void *expect;
    };
    // Assembled by hand with the object type and an arbitrary address, so that it looks like an
    // object atom but names no object.
    kiv_atom dead;
    dead.type = KIV_A_OBJ;
    dead.w.o = reinterpret_cast<kiv_object *>(uintptr_t(0xdeadbeef0));
    kiv_atom liveatom;
    atom_setobj(&liveatom, live);
    const Case cases[] = {{"a pointer that is no object", dead, nullptr},
                          {"a number", L(12345), nullptr},
                          {"a live object", liveatom, live}};
    for (const Case &c : cases) {
        // Reset for each case, so an expected null or live pointer cannot be left over from the
        // case before.
        d->target = nullptr;
        kiv_dictionary *dict = dictionary_new();
        dictionary_appendatom_flags(dict, S("target"), &c.value, 0);
        attr_dictionary_process(d, dict);
        EXPECT_EQ(d->target, c.expect) << c.what;
        // Takes the entry out before the dictionary is freed, so freeing does not have to deal
        // with the target, which in the last case is still needed and is freed after the loop.
        dictionary_chuckentry(dict, S("target"));
        freeobject(dict);
    }
    freeobject(live);
}

// An attribute that was set counts as modified only when its value differs from the default. The
// defaults are nested: a class name leads to a dictionary of that class's attributes and their
// values.
TEST_F(AttrDict, ModifiedAgainstTransformDefaults)
{
    kiv_dictionary *defaults = dictionary_new();
    kiv_dictionary *perclass = dictionary_new();
    kiv_atom g = L(0);
    atom_setfloat(&g, 0.5);
    dictionary_appendatoms(perclass, S("gain"), 1, &g);
    // Not compared as plain text but matched as a pattern: u followed by nine digits. Eight or ten
    // digits make the name count as modified.
    kiv_atom uid = Y("##uniqueid##");
    dictionary_appendatoms(perclass, S("name"), 1, &uid);
    dictionary_appenddictionary(defaults, S("attrdict_doc"), perclass);
    attr_transform_defaults_set(defaults);

    struct Case {
        const char *attr;
        kiv_atom value;
        kiv_atom_long dirty;
    };
    kiv_atom half;
    // The offset of 5e-8 is half the tolerance, so the value still equals the default 0.5.
    atom_setfloat(&half, 0.5 + 5e-8);
    kiv_atom whole_one = L(1);
    kiv_atom whole_zero = L(0);
    const Case cases[] = {
        {"name", Y("u123456789"), 0},     // the shape of a unique name
        {"name", Y("u12345678"), 1},      // eight digits: no match
        {"name", Y("u1234567890"), 1},
        {"gain", half, 0},                // within 1e-7
        {"gain", whole_one, 1},           // a whole number is converted: 1.0 != 0.5
        {"gain", whole_zero, 1},
    };
    for (const Case &c : cases) {
        // A copy, because the cases are const and the setter takes a pointer to an atom it could
        // change.
        kiv_atom v = c.value;
        object_attr_setvalueof(d, S(c.attr), 1, &v);
        EXPECT_EQ(object_attr_getdirty(d, S(c.attr)), c.dirty) << c.attr << " " << atom_getfloat(&c.value);
    }
    // A whole number that equals the default after conversion matches.
    dictionary_deleteentry(perclass, S("gain"));
    kiv_atom two;
    atom_setfloat(&two, 2.0);
    dictionary_appendatoms(perclass, S("gain"), 1, &two);
    kiv_atom whole_two = L(2);
    object_attr_setvalueof(d, S("gain"), 1, &whole_two);
    EXPECT_EQ(object_attr_getdirty(d, S("gain")), 0);
    // Without defaults for an attribute a modified attribute is dirty.
    object_attr_setlong(d, S("locked"), 1);
    EXPECT_EQ(object_attr_getdirty(d, S("locked")), 1);
    object_attr_cleardirty_all(d);
    EXPECT_EQ(object_attr_getdirty(d, S("locked")), 0);
    // Detached before the dictionary is freed, so the global setting does not point to freed
    // memory. perclass is not freed separately, as it was appended to defaults.
    attr_transform_defaults_set(nullptr);
    freeobject(defaults);
}

// Creation needs one atom that holds a dictionary; without it the result is null. Values taken
// from that dictionary do not count as modified, and "gimmeback" answers 9 for the 3 it is sent.
TEST_F(AttrDict, TheTesterClassReportsAndTakesItsDictionary)
{
    kiv_class *c = class_findbyname(S("nobox"), S("obex_tester"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(object_new(S("nobox"), S("obex_tester")), nullptr) << "no dictionary, no object";
    kiv_dictionary *dict = dictionary_new();
    dictionary_appendlong(dict, S("attrint"), 42);
    dictionary_appendsym(dict, S("attrsym"), S("hi"));
    kiv_atom da;
    atom_setobj(&da, dict);
    void *x = object_new_typed_byname(S("nobox"), S("obex_tester"), 1, &da, 0);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_attr_getlong(x, S("attrint")), 42);
    EXPECT_EQ(object_attr_getsym(x, S("attrsym")), S("hi"));
    EXPECT_EQ(object_attr_getdirty(x, S("attrint")), 0);

    kiv_atom three;
    atom_setlong(&three, 3);
    kiv_atom rv;
    EXPECT_EQ(object_method_typed(x, S("gimmeback"), 1, &three, &rv), 0);
    EXPECT_EQ(atom_getlong(&rv), 9);
    object_method_typed(x, S("int"), 1, &three, &rv);
    object_method_typed(x, S("frobnicate"), 0, nullptr, &rv);
    EXPECT_TRUE(console_has("obex tester gimmeback av = 3"));
    EXPECT_TRUE(console_has("obex tester int 3"));
    EXPECT_TRUE(console_has("obex tester anything: frobnicate"));

    // Sticky attributes reached the attributes made while they were set.
    void *attrint = class_attr_get(c, S("attrint"));
    EXPECT_EQ(object_attr_getsym(attrint, S("category")), S("group1"));
    EXPECT_EQ(object_attr_getsym(class_attr_get(c, S("attrfloat")), S("category")), S("group2"));
    // A sticky attribute covers only a stretch of the registrations: attrintarray comes after
    // "category" ended but within "anotherthing", and attratomarray is outside both.
    EXPECT_EQ(object_attr_get(class_attr_get(c, S("attrintarray")), S("category")), nullptr);
    EXPECT_NE(object_attr_get(class_attr_get(c, S("attrintarray")), S("anotherthing")), nullptr);
    EXPECT_EQ(object_attr_get(class_attr_get(c, S("attratomarray")), S("anotherthing")), nullptr);
    // Defaults reach the class prototype.
    kiv_dictionary *proto = dictionary_prototypefromclass(c);
    kiv_atom_long def = 0;
    EXPECT_EQ(dictionary_getlong(proto, S("attrchar"), &def), 0);
    EXPECT_EQ(def, 5);
    void *mo = class_getmethod_object(c, S("myhiddenmess"));
    EXPECT_EQ(object_attr_getlong(mo, S("undocumented")), 1);
    kiv_class *sub = class_findbyname(S("nobox"), S("obex_tester_subclass"));
    ASSERT_NE(sub, nullptr);
    // An inherited method names the class it comes from, while one the subclass defines anew, here
    // "int", is marked as overridden.
    EXPECT_EQ(object_attr_getsym(class_getmethod_object(sub, S("bang")), S("derived")), S("obex_tester"));
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(sub, S("int")), S("overridden")), 1);
    EXPECT_EQ(object_attr_getlong(class_getmethod_object(sub, S("myhiddenmess")), S("undocumented")), 1)
        << "method attributes are inherited";
    freeobject(x);
    freeobject(dict);
}
