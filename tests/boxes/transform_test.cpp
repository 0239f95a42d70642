// Transforms: the default transform answering its dictionary text, running a
// transform on a box, and "Changed Attributes to Arguments" of object boxes.
#include "box_test_util.h"

#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_transform.h>

#include <map>
#include <string>

using namespace btest;

namespace {

// An object with a plain argument and attributes of every kind the transform
// meets, and one the user may not set.
struct Probe {
    kiv_object ob;
    void *obex;
    kiv_atom_long size;
    double color[4];
    kiv_symbol *label;
    double bounds[4], rotate[3], quat[4], rotatexyz[3];
    kiv_atom_long boundcalc, locked;
};

// The constructor and this function need each other: probe_new allocates from the class found
// here, and this function registers probe_new.
kiv_class *probe_class(const char *name);

// Serves every probe class. The name it is called by finds the class, so that name must be the one
// the class was registered under.
void *probe_new(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    auto *x = static_cast<Probe *>(object_alloc(probe_class(s->name)));
    if (!x)
        return nullptr;
    // These defaults go in before attr_args_process, so an attribute typed in the box text wins
    // over them.
    x->label = gensym("");
    x->color[3] = 1;
    attr_args_process(x, short(ac), av);
    return x;
}

// Makes and registers a box class of the given name on the first call and hands back the same
// class on later ones.
kiv_class *probe_class(const char *name)
{
    static std::map<std::string, kiv_class *> made;
    // Looking up an unseen name puts a null entry in the map. The test fails on it, and the entry
    // is filled once the class is registered.
    if (kiv_class *c = made[name])
        return c;
    kiv_class *k = class_new(name, kmeth(probe_new), nullptr, sizeof(Probe), nullptr, KIV_A_GIMME, 0);
    class_obexoffset_set(k, offsetof(Probe, obex));
    class_addattr(k, attr_offset_new("size", S("atom_long"), 0, nullptr, nullptr, offsetof(Probe, size)));
    class_addattr(k, attr_offset_array_new("color", S("float64"), 4, 0, nullptr, nullptr, 0, offsetof(Probe, color)));
    class_addattr(k, attr_offset_new("label", S("symbol"), 0, nullptr, nullptr, offsetof(Probe, label)));
    class_addattr(k, attr_offset_array_new("bounds", S("float64"), 4, 0, nullptr, nullptr, 0, offsetof(Probe, bounds)));
    class_addattr(k, attr_offset_new("boundcalc", S("atom_long"), 0, nullptr, nullptr, offsetof(Probe, boundcalc)));
    class_addattr(k, attr_offset_array_new("rotate", S("float64"), 3, 0, nullptr, nullptr, 0, offsetof(Probe, rotate)));
    class_addattr(k, attr_offset_array_new("quat", S("float64"), 4, 0, nullptr, nullptr, 0, offsetof(Probe, quat)));
    class_addattr(k, attr_offset_array_new("rotatexyz", S("float64"), 3, 0, nullptr, nullptr, 0,
                                           offsetof(Probe, rotatexyz)));
    // Opaque to the user only: code can still set it, which is how a case below changes it and
    // then expects it to be left out.
    class_addattr(k, attr_offset_new("locked", S("atom_long"), KIV_ATTR_SET_OPAQUE_USER, nullptr, nullptr,
                                     offsetof(Probe, locked)));
    class_register(S("box"), k);
    made[name] = k;
    return k;
}

struct Transforms : BoxTest {
    void SetUp() override
    {
        BoxTest::SetUp();
        // the attributes' changed marks are the class's: a class per case
        for (const char *name : {"xfm_case1", "xfm_case2", "xfm_case3", "xfm_case4", "xfm_case5", "xfm_blank",
                                 "trq.gl.xfmprobe"})
            probe_class(name);
    }
};

// Walks from the result to its one "boxes" atom, then to "box", then to "text". A break on the way
// gives a marker in angle brackets, so a failed comparison shows which step was missing. The
// caller still owns the result.
std::string text_of(kiv_dictionary *result)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (!result || dictionary_getatoms(result, S("boxes"), &ac, &av) != 0 || ac != 1 || !atomisdictionary(av))
        return "<no result>";
    void *box = nullptr;
    dictionary_getdictionary(static_cast<kiv_dictionary *>(atom_getobj(av)), S("box"), &box);
    if (!box)
        return "<no box>";
    auto *d = static_cast<kiv_dictionary *>(box);
    kiv_symbol *cls = nullptr;
    dictionary_getsym(d, S("kivclass"), &cls);
    EXPECT_EQ(cls, S("newobj"));
    const char *t = nullptr;
    return dictionary_getstring(d, S("text"), &t) == 0 && t ? t : "<no text>";
}

std::string changed(kiv_jbox *b)
{
    kiv_dictionary *result = nullptr;
    EXPECT_EQ(transform_run(b, S("transform_changedattrs"), &result), 0);
    // The text is copied into a std::string here, because the dictionary is freed before the
    // comparison.
    std::string t = text_of(result);
    if (result)
        freeobject(result);
    return t;
}

void *object_of(kiv_jbox *b)
{
    return jbox_get_object(b);
}

TEST_F(Transforms, ChangedAttributesToArguments)
{
    // Each case is a box text, an optional change to the object made from it, and the text
    // expected back.
    struct Case {
        const char *text;
        void (*change)(void *);
        const char *want;
    };
    const Case cases[] = {
        {"xfm_case1 1 2", nullptr, "xfm_case1 1 2"},
        {"xfm_case2 1 @size 3", nullptr, "xfm_case2 1 @size 3"},
        // typed arguments keep their order, their values are the object's, changed ones follow
        {"xfm_case3 1 @size 3",
         [](void *o) {
             // size was typed, so its new value replaces the 3 in place; color was not typed, so
             // it is added at the end, its floats written with a trailing point.
             object_attr_setlong(o, S("size"), 5);
             const double c[4] = {1, 0, 0, 1};
             object_attr_setdouble_array(o, S("color"), 4, const_cast<double *>(c));
         },
         "xfm_case3 1 @size 5 @color 1. 0. 0. 1."},
        // a plain "a@b" is an argument, not an attribute
        {"xfm_case4 a@b @size 3", nullptr, "xfm_case4 a@b @size 3"},
        // a changed empty symbol is not written; one the user may not set neither
        {"xfm_case5 1",
         [](void *o) {
             object_attr_setsym(o, S("label"), S(""));
             object_attr_setlong(o, S("locked"), 1);
         },
         "xfm_case5 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        kiv_jbox *b = newobj(p, c.text);
        ASSERT_TRUE(b);
        // The box must hold an object apart from itself, or the changes below would go to the box.
        ASSERT_NE(object_of(b), static_cast<void *>(b));
        if (c.change)
            c.change(object_of(b));
        EXPECT_EQ(changed(b), c.want);
    }
}

// A rotation is typed as "@rotate" and then set as quat and as rotatexyz, but just rotatexyz is
// expected in the text. bounds and boundcalc are changed too and must both be missing.
TEST_F(Transforms, GlTextsNeverWriteBoundsAndKeepOneRotation)
{
    kiv_jbox *b = newobj(p, "trq.gl.xfmprobe @rotate 1 2 3");
    ASSERT_TRUE(b);
    void *o = object_of(b);
    const double bounds[4] = {1, 2, 3, 4}, quat[4] = {0, 0, 0, 1}, xyz[3] = {10, 20, 30};
    object_attr_setdouble_array(o, S("bounds"), 4, const_cast<double *>(bounds));
    object_attr_setlong(o, S("boundcalc"), 1);
    object_attr_setdouble_array(o, S("quat"), 4, const_cast<double *>(quat));
    object_attr_setdouble_array(o, S("rotatexyz"), 3, const_cast<double *>(xyz));
    EXPECT_EQ(changed(b), "trq.gl.xfmprobe @rotatexyz 10. 20. 30.");
}

TEST_F(Transforms, ASymbolWithABlankComesBackAsOneAtom)
{
    kiv_jbox *b = newobj(p, "xfm_blank 1");
    object_attr_setsym(object_of(b), S("label"), S("a b"));
    const std::string text = changed(b);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // With a zero count and a null pointer the call makes the atom block itself, so it is freed at
    // the end. The four atoms are the class name, 1, "@label" and the symbol; an unquoted blank
    // would split the last one and give five.
    atom_setparse(&ac, &av, text.c_str());
    ASSERT_EQ(ac, 4) << text;
    EXPECT_EQ(atom_getsym(av + 2), S("@label"));
    EXPECT_EQ(atom_getsym(av + 3), S("a b"));
    sysmem_freeptr(av);
}

TEST_F(Transforms, TheDefaultTransformAnswersItsText)
{
    // The static keeps the transform from being added to the class again if the test is repeated
    // in one process.
    static kiv_class *k = [] {
        kiv_class *c = probe_class("xfm_fixed");
        // No function is given, so running the transform has to answer from the dictionary text in
        // the last argument.
        class_addtransform(c, nullptr, "to_counter", "can_counter", "Make a Counter",
                           "@kivclass newobj @text \"btest_counter 7\"");
        return c;
    }();
    void *mo = class_getmethod_object(k, S("to_counter"));
    ASSERT_TRUE(mo);
    EXPECT_EQ(object_attr_getsym(mo, S("transformlabel")), S("Make a Counter"));
    EXPECT_EQ(object_attr_getsym(mo, S("transformenabler")), S("can_counter"));
    EXPECT_EQ(object_attr_getsym(mo, S("transform")), S("@kivclass newobj @text \"btest_counter 7\""));
    kiv_jbox *b = newobj(p, "xfm_fixed");
    kiv_dictionary *result = nullptr;
    ASSERT_EQ(transform_run(b, S("to_counter"), &result), 0);
    EXPECT_EQ(text_of(result), "btest_counter 7");
    freeobject(result);
    // a transform nothing answers gives no result
    EXPECT_NE(transform_run(b, S("no_such_transform"), &result), 0);
    // The variable still held the freed dictionary's address before the failing call, so a null
    // here shows that the call clears its output.
    EXPECT_EQ(result, nullptr);
}

} // namespace
