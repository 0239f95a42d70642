// What fill attributes rely on of boxes (own-value flags, default values) and
// of styles (styled fill accessors, own fill dictionaries, the inherited fill
// of the default style).
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>

#include "fill_test_util.h"
#include "graphics/styles/style_private.h"
#include "kiv_test_fills.h"

#include <vector>

namespace {

using namespace filltest;

// Gives back the whole flag word and not just a yes or no. The tests expect 0 for an attribute
// without a value of its own and otherwise mask with 1, so they fix the lowest bit and leave the
// others open.
kiv_atom_long lookup(void *x, const char *name)
{
    return style_attr_lookup(x, S(name));
}

// Switches the own-value flag and stores no fill with it. A flag set this way can therefore stand
// without a dictionary behind it, which OwnFlagWithoutAnOwnFillReadsNothing uses.
void set_own(void *x, const char *name, bool own)
{
    style_attr_setinherited_internal(x, S(name), nullptr, own ? 1 : 0, 0);
}

// base has to stay the first member: the object pointer is used both as the fill object and as the
// start of this struct, from which the offsetof values below are counted.
struct WithPlain {
    kivtest::FillObject base;
    double plain;
    double nodefault;
};

kiv_class *contract_class()
{
    // A function-local static, so the class is built on the first call and every later Object
    // shares it.
    static kiv_class *c = kivtest::make_fill_class("fillseam_contract", false, [](kiv_class *k) {
        class_addattr(k, attr_offset_new("plain", S("float64"), 0, nullptr, nullptr,
                                         kiv_uint32(offsetof(WithPlain, plain))));
        // plain gets a "default" as text, "0.5", while nodefault is left without one.
        // DefaultValues needs this difference.
        class_attr_addattr_parse(k, "plain", "default", S("float64"), 0, "0.5");
        class_addattr(k, attr_offset_new("nodefault", S("float64"), 0, nullptr, nullptr,
                                         kiv_uint32(offsetof(WithPlain, nodefault))));
    }, sizeof(WithPlain));
    return c;
}

// Ties the object's life to the test's scope, so it is also freed when an ASSERT leaves the test
// early.
struct Object {
    void *x = kivtest::new_fill_object(contract_class());
    ~Object() { object_free(x); }
};

// Reads the fill as a dictionary by offering room for exactly one atom; with room for four the
// same getter hands out colour numbers. The result is nullptr on an error or any other count. It
// is borrowed: callers compare or read it and do not free it.
kiv_dictionary *read_fill(void *x, kiv_err *err = nullptr)
{
    kiv_atom a;
    atom_setlong(&a, 0);
    kiv_atom_long ac = 1;
    kiv_atom *av = &a;
    kiv_err e = object_attr_getvalueof(x, S("bgfillcolor"), &ac, &av);
    if (err)
        *err = e;
    return e == 0 && ac == 1 ? static_cast<kiv_dictionary *>(atom_getobj(&a)) : nullptr;
}

TEST(BoxSeamContract, OwnValueFlagsPerObjectAndAttribute)
{
    Object a, b;
    EXPECT_EQ(lookup(a.x, "bgfillcolor"), 0);
    set_own(a.x, "bgfillcolor", true);
    EXPECT_EQ(lookup(a.x, "bgfillcolor") & 1, 1);
    EXPECT_EQ(lookup(a.x, "plain"), 0);
    EXPECT_EQ(lookup(b.x, "bgfillcolor"), 0);
    // Clearing brings the whole word back to 0, not just the lowest bit.
    set_own(a.x, "bgfillcolor", false);
    EXPECT_EQ(lookup(a.x, "bgfillcolor"), 0);
}

TEST(BoxSeamContract, DefaultValues)
{
    Object a;
    EXPECT_TRUE(jbox_isdefaultattribute(a.x, S("bgfillcolor"))) << "an inherited styled value";
    set_own(a.x, "bgfillcolor", true);
    Dict d = json(R"({"color":[1,0,0,1]})");
    // keep_fill stores the very pointer it is given, so it gets a clone; d still frees the
    // original.
    kiv::styles::keep_fill(a.x, S("bgfillcolor"), dictionary_clone(d.get()));
    EXPECT_FALSE(jbox_isdefaultattribute(a.x, S("bgfillcolor")));

    // 0.5 and 0.25 have exact binary forms, so comparing with the parsed text "0.5" involves no
    // rounding.
    object_attr_setfloat(a.x, S("plain"), 0.5);
    EXPECT_TRUE(jbox_isdefaultattribute(a.x, S("plain"))) << "equal to its \"default\"";
    object_attr_setfloat(a.x, S("plain"), 0.25);
    EXPECT_FALSE(jbox_isdefaultattribute(a.x, S("plain")));
    // Without a "default" to compare with, the answer is false, and so it is for an unknown name.
    EXPECT_FALSE(jbox_isdefaultattribute(a.x, S("nodefault")));
    EXPECT_FALSE(jbox_isdefaultattribute(a.x, S("nosuch")));
}

TEST(StyleSeamContract, StyledAccessorsOfAFill)
{
    kiv_class *c = contract_class();
    EXPECT_TRUE(class_attr_isstyled(class_attr_get(c, S("bgfillcolor"))));
    EXPECT_FALSE(class_attr_isstyled(class_attr_get(c, S("plain"))));
    EXPECT_EQ(class_attr_setstyle(c, "nosuch"), -1);
}

TEST(StyleSeamContract, InheritedUntilAnOwnCopyIsSet)
{
    Object a, b;
    kiv_dictionary *inherited = read_fill(a.x);
    ASSERT_NE(inherited, nullptr);
    // Both objects get the same pointer: the inherited fill is one shared dictionary. Its keys are
    // noted here so that the end of the test can show that writing to a left it alone.
    EXPECT_EQ(read_fill(b.x), inherited);
    const std::string keys = keys_of(inherited);

    // a caller's buffer of four gets the colour
    kiv_atom four[4];
    kiv_atom_long ac = 4;
    kiv_atom *av = four;
    ASSERT_EQ(object_attr_getvalueof(a.x, S("bgfillcolor"), &ac, &av), 0);
    EXPECT_EQ(ac, 4);
    EXPECT_EQ(atom_gettype(four), KIV_A_FLOAT);

    Dict given = json(R"({"type":"color","color":[0,1,0,1]})");
    kiv_atom one;
    atom_setobj(&one, given.get());
    object_attr_setvalueof(a.x, S("bgfillcolor"), 1, &one);
    EXPECT_EQ(lookup(a.x, "bgfillcolor") & 1, 1);
    kiv_dictionary *mine = read_fill(a.x);
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, given.get()) << "a copy is kept";
    EXPECT_EQ(keys_of(mine), "type color");
    EXPECT_EQ(read_fill(b.x), inherited);
    EXPECT_EQ(keys_of(inherited), keys);

    Dict kept = json(R"({"angle":10})");
    kiv_dictionary *k = dictionary_clone(kept.get());
    EXPECT_TRUE(kiv::styles::keep_fill(a.x, S("bgfillcolor"), k));
    // Pointer equality shows that keep_fill makes no copy, unlike the setter above.
    EXPECT_EQ(read_fill(a.x), k);
}

TEST(StyleSeamContract, NumbersMakeTheOwnFillSolid)
{
    Object a;
    Dict given = json(R"({"type":"gradient","angle":33,"color":[1,1,1,1]})");
    kiv_atom one;
    atom_setobj(&one, given.get());
    object_attr_setvalueof(a.x, S("bgfillcolor"), 1, &one);
    kiv_atom c[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(c + i, i == 3 ? 1 : 0);
    object_attr_setvalueof(a.x, S("bgfillcolor"), 4, c);
    // The atoms are 0, 0, 0, 1, opaque black, so the packed colour is 0xFF000000.
    const kiv_jfill f = read(read_fill(a.x));
    EXPECT_EQ(f.gradient, 0);
    EXPECT_EQ(packed(f.color), 0xFF000000u);
    EXPECT_EQ(f.angle, 33) << "the other entries are kept";

    // numbers on an inherited fill start from the built-in gradient
    Object b;
    object_attr_setvalueof(b.x, S("bgfillcolor"), 4, c);
    EXPECT_EQ(lookup(b.x, "bgfillcolor") & 1, 1);
    EXPECT_EQ(read(read_fill(b.x)).gradient, 0);
    EXPECT_EQ(dictionary_hasentry(read_fill(b.x), S("color1")), 1);
}

TEST(StyleSeamContract, OwnFlagWithoutAnOwnFillReadsNothing)
{
    Object a;
    set_own(a.x, "bgfillcolor", true);
    kiv_err e = 0;
    EXPECT_EQ(read_fill(a.x, &e), nullptr);
    EXPECT_NE(e, 0);
    // Zeroed, f.color has alpha 0 and would pack to 0. Reading 0xFF000000 afterwards shows that
    // the failing call still writes opaque black.
    kiv_jfill f{};
    EXPECT_EQ(object_attr_getfillspec(a.x, S("bgfillcolor"), &f), -1);
    EXPECT_EQ(packed(f.color), 0xFF000000u);
}

} // namespace
