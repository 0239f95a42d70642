// An object box whose inner object is a parameter: the settings saved with
// the box reach the inner object's record when parameter mode goes on.
#include "box_test_util.h"

#include <kiv/kiv_classextra.h>

#include "params/param_record.h"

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
        class_addmethod(k, kmeth(+[](Valued *x, kiv_atom_long *ac, kiv_atom **av) -> void * {
                            if (!*av || *ac < 1)
                                *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
                            *ac = 1;
                            atom_setfloat(*av, x->v);
                            return nullptr;
                        }),
                        "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(+[](Valued *x, kiv_atom_long ac, kiv_atom *av) -> void * {
                            if (ac > 0)
                                x->v = atom_getfloat(av);
                            return nullptr;
                        }),
                        "setvalueof", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return object_alloc(c);
}

} // namespace

using ParamSaved = BoxTest;

TEST_F(ParamSaved, AnObjectBoxHandsItsInnerObjectTheSavedSettings)
{
    valued_new(); // the class
    kiv_dictionary *d = dictionary_sprintf("@kivclass newobj @text \"btest_valued\"");
    dictionary_appenddictionary(d, S("saved_object_attributes"), dictionary_sprintf("@parameter_enable 1"));
    kiv_dictionary *saa = dictionary_new();
    kiv_dictionary *valueof = dictionary_new();
    dictionary_appendlong(valueof, S("parameter_speedlim"), 0);
    dictionary_appendlong(valueof, S("parameter_bogus"), 2);
    dictionary_appendsym(valueof, S("parameter_longname"), S("depth"));
    dictionary_appenddictionary(saa, S("valueof"), valueof);
    dictionary_appenddictionary(d, S("saved_attribute_attributes"), saa);
    kivtest::ConsoleMark mark;
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    freeobject(d);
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
