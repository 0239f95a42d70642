// The settings saved with a box reach its parameter record: an object box's
// inner object when parameter mode goes on, and a UI box's own record made
// before the box is ready.
#include "box_test_util.h"

#include <kiv/kiv_classextra.h>

#include "kiv_test_valueof.h"
#include "params/param_record.h"

#include <string>

using namespace btest;

namespace {

struct Valued {
    kiv_object ob;
    void *obex;
    double v;
};

void *valued_new()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_valued", kmeth(valued_new), nullptr, sizeof(Valued), nullptr, 0);
        class_obexoffset_set(k, offsetof(Valued, obex));
        class_addmethod(k, kmeth(+[](Valued *x, kiv_atom_long *ac, kiv_atom **av) {
                            return kivtest::answer_float(x->v, ac, av);
                        }),
                        "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(+[](Valued *x, kiv_atom_long ac, kiv_atom *av) {
                            return kivtest::take_float(x->v, ac, av);
                        }),
                        "setvalueof", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return object_alloc(c);
}

// A UI box whose record is made in its constructor, between jbox_new and
// jbox_ready, as switching its parameter mode on from its saved attributes does.
struct PKnob {
    kiv_jbox box;
};

kiv_class *pknob_class();

void *pknob_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !atomisdictionary(av))
        return nullptr;
    auto *x = static_cast<PKnob *>(object_alloc(pknob_class()));
    if (!x)
        return nullptr;
    jbox_new(&x->box, 0, ac, av);
    x->box.b_object = x;
    kiv::params::record_of(x, true);
    jbox_ready(&x->box);
    return x;
}

void pknob_free(PKnob *x)
{
    jbox_free(&x->box);
}

kiv_class *pknob_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_pknob", pknob_new, pknob_free, sizeof(PKnob), 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// Gives box record d the "valueof" settings a document saved with it: a
// whole-number speed limit of 0, a placeholder's bogus mark and a long name.
void add_saved_valueof(kiv_dictionary *d, const char *longname)
{
    kiv_dictionary *saa = dictionary_new();
    kiv_dictionary *valueof = dictionary_new();
    dictionary_appendlong(valueof, S("parameter_speedlim"), 0);
    dictionary_appendlong(valueof, S("parameter_bogus"), 2);
    dictionary_appendsym(valueof, S("parameter_longname"), S(longname));
    dictionary_appenddictionary(saa, S("valueof"), valueof);
    dictionary_appenddictionary(d, S("saved_attribute_attributes"), saa);
}

// An object box of class name made from a record with parameter mode on and
// the "valueof" settings add_saved_valueof gives (null when none was made).
kiv_jbox *object_box_from(void *p, const char *name, const char *longname)
{
    kiv_dictionary *d = dictionary_sprintf(("@kivclass newobj @text \"" + std::string(name) + "\"").c_str());
    dictionary_appenddictionary(d, S("saved_object_attributes"), dictionary_sprintf("@parameter_enable 1"));
    add_saved_valueof(d, longname);
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    freeobject(d);
    return b;
}

} // namespace

using ParamSaved = BoxTest;

TEST_F(ParamSaved, AnObjectBoxHandsItsInnerObjectTheSavedSettings)
{
    valued_new(); // the class
    kivtest::ConsoleMark mark;
    kiv_jbox *b = object_box_from(p, "btest_valued", "depth");
    ASSERT_NE(b, nullptr);
    void *inner = jbox_get_object(b);
    ASSERT_NE(inner, nullptr);
    kiv_param_object *r = kiv::params::record_of(inner);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->longname, S("depth"));
    EXPECT_EQ(r->speedlim, 1.0);
    EXPECT_EQ(r->bogus, 0);
    EXPECT_TRUE(mark.has("parameter_bogus"));
    freeobject(b);
}

TEST_F(ParamSaved, AUIBoxKeepsTheSavedSettingsForItsRecord)
{
    pknob_class();
    kiv_dictionary *d = dictionary_sprintf("@kivclass btest_pknob @patching_rect 10. 10. 40. 40.");
    add_saved_valueof(d, "tone");
    kivtest::ConsoleMark mark;
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    freeobject(d);
    ASSERT_NE(b, nullptr);
    kiv_param_object *r = kiv::params::record_of(b);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->longname, S("tone"));
    EXPECT_EQ(r->speedlim, 1.0);
    EXPECT_EQ(r->bogus, 0);
    EXPECT_TRUE(mark.has("parameter_bogus"));
    freeobject(b);
}

namespace {

// A class with no parameter mode: its "parameter_enable" cannot be set.
void *unvalued_new()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("btest_unvalued", kmeth(unvalued_new), nullptr, sizeof(Valued), nullptr, 0);
        class_obexoffset_set(k, offsetof(Valued, obex));
        class_register(S("box"), k);
        return k;
    }();
    return object_alloc(c);
}

// The "valueof" settings box record d holds, as text.
std::string saved_valueof_text(kiv_dictionary *d)
{
    void *saa = nullptr, *v = nullptr;
    if (dictionary_getdictionary(d, S("saved_attribute_attributes"), &saa) != 0 || !saa ||
        dictionary_getdictionary(static_cast<kiv_dictionary *>(saa), S("valueof"), &v) != 0 || !v)
        return "(none)";
    std::string t;
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(static_cast<kiv_dictionary *>(v), &n, &keys);
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_atom a;
        dictionary_getatom(static_cast<kiv_dictionary *>(v), keys[i], &a);
        t += std::string(keys[i]->name) + "=" +
             (atom_gettype(&a) == KIV_A_SYM ? atom_getsym(&a)->name : std::to_string(atom_getfloat(&a))) + " ";
    }
    dictionary_freekeys(static_cast<kiv_dictionary *>(v), n, keys);
    return t;
}

} // namespace

// Boxes made one after another from the same record each read its saved
// settings, and the record keeps them as they were.
TEST_F(ParamSaved, BoxesMadeFromOneRecordEachReadItsSavedSettings)
{
    valued_new(); // the class
    struct Row {
        bool more; // settings beside the long name
    };
    for (Row row : {Row{false}, Row{true}}) {
        SCOPED_TRACE(row.more ? "more settings" : "the long name only");
        kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text \"btest_valued\"");
        dictionary_appenddictionary(d, S("saved_object_attributes"), dictionary_sprintf("@parameter_enable 1"));
        if (row.more) {
            add_saved_valueof(d, "depth");
        } else {
            kiv_dictionary *saa = dictionary_new();
            kiv_dictionary *valueof = dictionary_new();
            dictionary_appendsym(valueof, S("parameter_longname"), S("depth"));
            dictionary_appenddictionary(saa, S("valueof"), valueof);
            dictionary_appenddictionary(d, S("saved_attribute_attributes"), saa);
        }
        const std::string before = saved_valueof_text(d);
        kiv_jbox *boxes[2] = {};
        for (kiv_jbox *&b : boxes) {
            b = static_cast<kiv_jbox *>(make_from(p, d));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(saved_valueof_text(d), before);
        }
        for (kiv_jbox *b : boxes) {
            kiv_param_object *r = kiv::params::record_of(jbox_get_object(b));
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->enabled, 1);
            if (row.more) {
                EXPECT_EQ(r->speedlim, 1.0);
            }
            ASSERT_NE(r->longname, nullptr);
            EXPECT_EQ(std::string(r->longname->name).rfind("depth", 0), 0u) << r->longname->name;
        }
        EXPECT_EQ(kiv::params::record_of(jbox_get_object(boxes[0]))->longname, S("depth"));
        freeobject(d);
        for (kiv_jbox *b : boxes)
            jpatcher_deleteobj(p, b);
    }
}

// An inner object that takes no parameter mode when made keeps the saved
// settings for a record made later.
TEST_F(ParamSaved, AnInnerObjectWithoutParameterModeKeepsTheSavedSettings)
{
    unvalued_new(); // the class
    kivtest::ConsoleMark mark;
    kiv_jbox *b = object_box_from(p, "btest_unvalued", "tone");
    ASSERT_NE(b, nullptr);
    void *inner = jbox_get_object(b);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(kiv::params::record_of(inner), nullptr);
    kiv_param_object *r = kiv::params::record_of(inner, true);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->longname, S("tone"));
    EXPECT_EQ(r->speedlim, 1.0);
    freeobject(b);
}
