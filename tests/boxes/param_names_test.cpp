// Parameters in boxes: their settings saved with the box and read back, the
// box path through nested patchers, and the scripting name with its link to
// the long name.
#include "box_test_util.h"

#include <kiv/kiv_classextra.h>
#include <kiv/kiv_parameter.h>

#include "params/attr_param.h"
#include "params/param_record.h"

using namespace btest;

namespace {

// ---- a UI box with a value ----

struct PDial {
    // The box comes first, so a PDial pointer and a pointer to its kiv_jbox hold the same address.
    // The casts from what make_from returns, and the offset of b_varname given in make_pdial, both
    // count from there.
    kiv_jbox box;
    double value;
};

int g_refused = 0; // names the refusing box was offered

// Answers one float atom. An array the caller brings with room for at least one atom is filled in
// place; otherwise a new one is allocated and handed back through av.
void *pdial_getvalueof(PDial *x, kiv_atom_long *ac, kiv_atom **av)
{
    if (!*av || *ac < 1)
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
    *ac = 1;
    atom_setfloat(*av, x->value);
    return nullptr;
}

void *pdial_setvalueof(PDial *x, kiv_atom_long ac, kiv_atom *av)
{
    // An empty list leaves the value as it was and still returns without an error.
    if (ac > 0)
        x->value = atom_getfloat(av);
    return nullptr;
}

// Declared ahead because the two constructors need the class, while make_pdial needs the
// constructors to build it.
kiv_class *pdial_class(bool refusing = false);

// A constructor is not told which class it was called for, so each of the two classes has its own,
// and that one picks the class by its argument.
void *pdial_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return ui_box_new<PDial>(pdial_class(false), ac, av, 1);
}

void *stubborn_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return ui_box_new<PDial>(pdial_class(true), ac, av, 1);
}

// The parameter is taken off first, while the box it belongs to is still whole; jbox_free then
// takes the box down.
void pdial_free(PDial *x)
{
    object_parameter_free(x);
    jbox_free(&x->box);
}

// Returns 0 without storing anything, so the caller is told of success while b_varname keeps its
// old value. Only the counter shows that a name was offered.
kiv_err refuse_varname(void *, void *, kiv_atom_long, kiv_atom *)
{
    g_refused++;
    return 0;
}

kiv_class *make_pdial(const char *name, bool refusing)
{
    kiv_class *k = refusing ? ui_class(name, stubborn_new, pdial_free, sizeof(PDial), 0)
                            : ui_class(name, pdial_new, pdial_free, sizeof(PDial), 0);
    class_addmethod(k, kmeth(pdial_getvalueof), "getvalueof", KIV_A_CANT, 0);
    class_addmethod(k, kmeth(pdial_setvalueof), "setvalueof", KIV_A_CANT, 0);
    // The refusing class gets a "varname" attribute of its own with refuse_varname as the setter.
    // Its offset still points at b_varname, so reading the name gives the real field, which the
    // setter leaves untouched.
    if (refusing)
        class_addattr(k, attr_offset_new("varname", S("symbol"), 0, nullptr, kmeth(refuse_varname),
                                         kiv_uint32(offsetof(kiv_jbox, b_varname))));
    class_register(S("box"), k);
    return k;
}

// Both classes are made on the first call, whichever one is asked for. make_pdial only takes the
// addresses of the constructors and does not run them, so this function is not entered again while
// its statics are being set up.
kiv_class *pdial_class(bool refusing)
{
    static kiv_class *plain = make_pdial("nptest_dial", false);
    static kiv_class *stubborn = make_pdial("nptest_stubborn", true);
    return refusing ? stubborn : plain;
}

// ---- an object with a value, a help name, and a host of patcher copies ----

struct Valued {
    kiv_object ob;
    void *obex;
    double v;
};

void *valued_new();

kiv_class *valued_class()
{
    // The function-local static makes and registers the class once. valued_new calls back into
    // this function, which works because class_new is only given its address here.
    static kiv_class *c = [] {
        kiv_class *k = class_new("nptest_valued", kmeth(valued_new), nullptr, sizeof(Valued), nullptr, 0);
        class_obexoffset_set(k, offsetof(Valued, obex));
        class_addmethod(k, kmeth(pdial_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(pdial_setvalueof), "setvalueof", KIV_A_CANT, 0);
        // The unary plus turns the lambda into a plain function pointer for kmeth. The name goes
        // into the caller's buffer, which must have room for 12 bytes: 11 characters and the
        // closing zero.
        class_addmethod(k, kmeth(+[](Valued *, char *text) -> void * {
                            std::strcpy(text, "nptest_help");
                            return nullptr;
                        }),
                        "helpname", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *valued_new()
{
    return object_alloc(valued_class());
}

// Classes like "nptest_valued" without a help name (0), with one that
// writes nothing (1), and one given a help name once it is registered (2).
kiv_class *&like_slot(int k)
{
    // Handed out by reference so that valued_like can fill a slot that like_new later reads. A
    // slot is null until its class has been made.
    static kiv_class *all[3] = {};
    return all[k];
}

// The slot number is a template argument because the constructor gets no arguments that could tell
// the classes apart; each K gives a separate function to register.
template <int K> void *like_new()
{
    return object_alloc(like_slot(K));
}

// Makes the class for slot K on the first call and returns the same one afterwards, so name and
// help count only the first time.
template <int K> kiv_class *valued_like(const char *name, kiv_method help)
{
    kiv_class *&c = like_slot(K);
    if (!c) {
        c = class_new(name, kmeth(like_new<K>), nullptr, sizeof(Valued), nullptr, 0);
        class_obexoffset_set(c, offsetof(Valued, obex));
        class_addmethod(c, kmeth(pdial_getvalueof), "getvalueof", KIV_A_CANT, 0);
        class_addmethod(c, kmeth(pdial_setvalueof), "setvalueof", KIV_A_CANT, 0);
        // A null help leaves the class with no "helpname" method at all, which is a different case
        // from slot 1, whose method exists but writes nothing.
        if (help)
            class_addmethod(c, help, "helpname", KIV_A_CANT, 0);
        class_register(S("box"), c);
    }
    return c;
}

// The index a host answers for the copies it holds.
kiv_ptr_int g_index = 3;

struct Host {
    kiv_object ob;
    void *obex;
    void *copy;
};

void *host_new();

kiv_class *host_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("nptest_host", kmeth(host_new), nullptr, sizeof(Host), nullptr, 0);
        class_obexoffset_set(k, offsetof(Host, obex));
        // The index travels as a number inside the returned pointer. It is read from g_index at
        // each call, so a test can change it between two reads of a path.
        class_addmethod(k, kmeth(+[](Host *, void *) -> void * { return reinterpret_cast<void *>(g_index); }),
                        "getindex", KIV_A_CANT, 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

void *host_new()
{
    return object_alloc(host_class());
}

// Makes a dial box in patcher p with parameter mode already on, so its settings can be reached as
// soon as this returns. The dictionary is only needed while the box is being made and is freed
// here.
PDial *dial(void *p, const char *id, const char *cls = "nptest_dial")
{
    std::string text = std::string("@kivclass ") + cls + " @patching_rect 10. 10. 40. 40. @parameter_enable 1 @id " + id;
    // The text is passed as an argument of "%s" and not as the format, so a percent sign in it
    // would not be taken for a conversion.
    kiv_dictionary *d = dictionary_sprintf("%s", text.c_str());
    auto *b = static_cast<PDial *>(make_from(p, d));
    freeobject(d);
    return b;
}

kiv_jbox *object_box(void *p, const char *text, const char *id)
{
    // The object text stands in quotes inside the record, so that text with a space, such as "p
    // inner", stays one value.
    std::string t = std::string("@kivclass newobj @text \"") + text + "\" @patching_rect 10. 10. 100. 22. @id " + id;
    kiv_dictionary *d = dictionary_sprintf("%s", t.c_str());
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    freeobject(d);
    return b;
}

// Gives the attribute object called "valueof", not the value it holds. The parameter settings are
// attributes of that attribute, which is why the helpers below set and read them on this pointer.
void *valueof(void *x)
{
    return object_attr_get(x, S("valueof"));
}

// Asks for the path anew at each call, so a test sees the effect of an id or index it has just
// changed.
kiv_symbol *path_of(void *x)
{
    return object_attr_getsym(valueof(x), S("parameter_path"));
}

kiv_err set_sym(void *x, const char *name, const char *v)
{
    kiv_atom a;
    atom_setsym(&a, S(v));
    return object_attr_setvalueof(x, S(name), 1, &a);
}

kiv_err set_long(void *x, const char *name, kiv_atom_long v)
{
    kiv_atom a;
    atom_setlong(&a, v);
    return object_attr_setvalueof(x, S(name), 1, &a);
}

// Digs out the "valueof" dictionary nested in "saved_attribute_attributes". The result still
// belongs to the record, so it must not be freed and is gone once the record is.
kiv_dictionary *saved_settings(kiv_dictionary *record)
{
    void *saa = nullptr, *v = nullptr;
    if (dictionary_getdictionary(record, S("saved_attribute_attributes"), &saa) != 0 || !saa)
        return nullptr;
    dictionary_getdictionary(static_cast<kiv_dictionary *>(saa), S("valueof"), &v);
    return static_cast<kiv_dictionary *>(v);
}

// Gives x's record settings away from their defaults.
void change_settings(void *x, const char *longname)
{
    void *va = valueof(x);
    set_sym(va, "parameter_longname", longname);
    set_sym(va, "parameter_shortname", "dp");
    set_long(va, "parameter_unitstyle", 3);
    kiv_atom e;
    atom_setfloat(&e, 2.5);
    object_attr_setvalueof(va, S("parameter_exponent"), 1, &e);
    set_long(va, "parameter_steps", 4);
    set_long(va, "parameter_order", 7);
    set_long(va, "parameter_invisible", 1);
    set_sym(va, "parameter_info", "a text");
}

// The values here must match those in change_settings. A null record ends only this helper, and
// the calling test goes on to its own clean-up.
void expect_settings(kiv_param_object *r, const char *longname)
{
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->longname, S(longname));
    EXPECT_EQ(r->shortname, S("dp"));
    EXPECT_EQ(r->unitstyle, 3);
    // 2.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(r->exponent, 2.5);
    EXPECT_EQ(r->steps, 4);
    EXPECT_EQ(r->order, 7);
    EXPECT_EQ(r->invisible, 1);
    EXPECT_EQ(r->info, S("a text"));
}

struct ParamNames : BoxTest {
    // The boxes are made from text that names their class, so the classes must be registered
    // before a test body runs.
    void SetUp() override
    {
        BoxTest::SetUp();
        pdial_class(false);
        pdial_class(true);
        valued_class();
        host_class();
    }
};

} // namespace

// A round trip for both kinds of owner: change the settings, save the box, look at what was
// written, then make a second box from the record in another patcher and compare its settings.
TEST_F(ParamNames, SettingsAreSavedAsAttributesOfValueofAndReadBack)
{
    PDial *ui = dial(p, "obj-1");
    ASSERT_NE(ui, nullptr);
    kiv_jbox *ob = object_box(p, "nptest_valued", "obj-2");
    ASSERT_NE(ob, nullptr);
    void *inner = jbox_get_object(ob);
    // The dial asks for parameter mode in its own text; the inner object has it switched on here,
    // and this must come before its "valueof" is used.
    object_attr_setlong(inner, S("parameter_enable"), 1);
    ASSERT_NE(valueof(inner), nullptr);
    for (void *owner : {static_cast<void *>(ui), inner}) {
        SCOPED_TRACE(object_classname(owner)->name);
        // long names are unique within a hub: each owner gets its own
        const char *longname = owner == inner ? "depth_b" : "depth";
        change_settings(owner, longname);
        // For the inner object it is the box around it that gets saved, though the settings belong
        // to the object.
        void *box = owner == inner ? static_cast<void *>(ob) : owner;
        kiv_dictionary *rec = saved_record(box);
        kiv_dictionary *s = saved_settings(rec);
        ASSERT_NE(s, nullptr) << saved_json(box);
        EXPECT_TRUE(dictionary_hasentry(s, S("parameter_unitstyle")));
        EXPECT_TRUE(dictionary_hasentry(s, S("parameter_longname")));
        // at their defaults, or never saved
        for (const char *k : {"parameter_speedlim", "parameter_defer", "parameter_mmin", "parameter_index",
                              "parameter_scriptname", "parameter_path"})
            EXPECT_FALSE(dictionary_hasentry(s, S(k))) << k;
        // a box made from the record has the same settings
        kiv_dictionary *d = dictionary_new();
        void *sub = nullptr;
        dictionary_getdictionary(rec, S("box"), &sub);
        // The box's entries may sit under "box" or directly in the record; either shape is
        // accepted.
        kiv_dictionary *boxd = sub ? static_cast<kiv_dictionary *>(sub) : rec;
        // Copied into a dictionary of its own, so that taking out the id leaves the saved record
        // as it was.
        dictionary_copyunique(d, boxd);
        dictionary_deleteentry(d, S("id"));
        // made in a patcher of its own, whose hub has no "depth" yet
        void *q = kivtest::new_patcher();
        void *again = make_from(q, d);
        ASSERT_NE(again, nullptr);
        // The settings are looked for where they were set: on the box itself for the dial, on the
        // object inside it for the other.
        void *owner2 = owner == inner ? jbox_get_object(static_cast<kiv_jbox *>(again)) : again;
        expect_settings(kiv::params::record_of(owner2), longname);
        freeobject(again);
        freeobject(q);
        freeobject(d);
        freeobject(rec);
    }
}

// Walks the path rules from a box at the top, through a subpatcher and a held copy, to a missing
// id and the length limit. The comparisons of symbols rely on S giving one pointer for one text.
TEST_F(ParamNames, BoxPathsThroughNestedPatchers)
{
    PDial *top = dial(p, "obj-5");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(path_of(top), S("obj-5"));
    EXPECT_EQ(path_of(top), jbox_get_boxpath(top));

    kiv_jbox *sub = object_box(p, "p inner", "obj-2");
    ASSERT_NE(sub, nullptr);
    void *sp = jbox_get_object(sub);
    PDial *nested = dial(sp, "obj-5");
    ASSERT_NE(nested, nullptr);
    // The nested dial has the same id as the one at the top. Ids of different patchers do not
    // clash, since the container's id and "::" go in front.
    EXPECT_EQ(path_of(nested), S("obj-2::obj-5"));
    EXPECT_EQ(path_of(nested), jbox_get_boxpath(nested));

    // a patcher that an object holds copies of, the copy's index after its id
    kiv_jbox *hb = object_box(p, "nptest_host", "obj-9");
    ASSERT_NE(hb, nullptr);
    void *host = jbox_get_object(hb);
    void *copy = kivtest::new_patcher(p);
    // Ties the copy to the host object, so the path goes on through the host's box, "obj-9".
    object_method(copy, S("setassoc"), host);
    PDial *hosted = dial(copy, "obj-5");
    ASSERT_NE(hosted, nullptr);
    // Index 3 puts ".3" after the host's id; index 0 adds nothing, not ".0".
    for (kiv_ptr_int k : {3, 0}) {
        SCOPED_TRACE(k);
        g_index = k;
        EXPECT_EQ(path_of(hosted), S(k ? "obj-9.3::obj-5" : "obj-9::obj-5"));
        EXPECT_EQ(path_of(hosted), jbox_get_boxpath(hosted));
    }
    g_index = 3;

    // a container without an id: the path so far, and an error
    {
        kivtest::ConsoleMark mark;
        // The id is written straight into the box and put back at the end of the block, since the
        // checks after it build on "obj-2".
        sub->b_id = S("");
        EXPECT_EQ(path_of(nested), S("obj-5"));
        EXPECT_TRUE(mark.has("error constructing path for parameter object"));
        sub->b_id = S("obj-2");
    }

    // past the limit: no path at all, for either of two such boxes
    {
        PDial *second = dial(sp, "obj-6");
        ASSERT_NE(second, nullptr);
        const std::string longid = "box-" + std::string(2040, 'x');
        // This id has 2044 characters and would fit by itself. With the 7 of "::obj-5" the path
        // comes to 2051, past the limit of 2047.
        sub->b_id = S(longid.c_str());
        kivtest::ConsoleMark mark;
        EXPECT_EQ(path_of(nested), S(""));
        // A path cut at 2047 characters would end in "::o" for both boxes and make them look like
        // one, so each must be empty instead.
        EXPECT_EQ(path_of(second), S(""));
        EXPECT_TRUE(mark.has("longer than 2047"));
        // just within it, the whole path
        const std::string fits = std::string(2047 - std::strlen("::obj-5"), 'y');
        // 2040 characters of id and 7 of "::obj-5" make exactly 2047, the longest path that is
        // still given.
        sub->b_id = S(fits.c_str());
        EXPECT_EQ(path_of(nested)->name, fits + "::obj-5");
        EXPECT_EQ(path_of(nested), jbox_get_boxpath(nested));
        sub->b_id = S("obj-2");
        freeobject(second);
    }
    // The host class has no free function that would release the copy, so the test frees it, after
    // the box inside.
    freeobject(hosted);
    freeobject(copy);
}

// Setting "parameter_scriptname" with no atoms asks for a name to be made. The second dial gets
// "[1]" because the first already has the plain class name.
TEST_F(ParamNames, AScriptingNameIsMadeFromTheClassOrTheHelpName)
{
    PDial *a = dial(p, "obj-1");
    PDial *b = dial(p, "obj-2");
    kiv_jbox *ob = object_box(p, "nptest_valued", "obj-3");
    ASSERT_TRUE(a && b && ob);
    void *inner = jbox_get_object(ob);
    object_attr_setlong(inner, S("parameter_enable"), 1);
    struct Case {
        void *owner, *box;
        const char *want;
    } cases[] = {{a, a, "nptest_dial"}, {b, b, "nptest_dial[1]"}, {inner, ob, "nptest_help"}};
    // All names are cleared before the first is made, so that a name left on a later box cannot
    // change the numbering.
    for (const Case &c : cases)
        jbox_set_varname(c.box, S(""));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(object_attr_setvalueof(valueof(c.owner), S("parameter_scriptname"), 0, nullptr), 0);
        EXPECT_EQ(jbox_get_varname(c.box), S(c.want));
        EXPECT_EQ(object_attr_getsym(valueof(c.owner), S("parameter_scriptname")), S(c.want));
    }
    // a box with a name keeps it
    jbox_set_varname(a, S("mine"));
    object_attr_setvalueof(valueof(a), S("parameter_scriptname"), 0, nullptr);
    EXPECT_EQ(jbox_get_varname(a), S("mine"));
    // a parameter without a box cannot be named
    auto *loose = static_cast<Valued *>(valued_new());
    // This object was made directly and not through a box, so there is nothing that could carry
    // the name and the setter answers -1.
    object_attr_setlong(loose, S("parameter_enable"), 1);
    EXPECT_EQ(object_attr_setvalueof(valueof(loose), S("parameter_scriptname"), 0, nullptr), -1);
    freeobject(loose);
}

// The boxes stay in the patcher from row to row, so the order of the rows matters: the second
// "nptest_unhelped" gets "[1]" only because the first still holds the name.
TEST_F(ParamNames, AnObjectWithoutAHelpNameIsNamedByItsClass)
{
    kiv_class *plain = valued_like<0>("nptest_unhelped", nullptr);
    valued_like<1>("nptest_silenthelp", kmeth(+[](Valued *, char *) -> void * { return nullptr; }));
    kiv_class *late = valued_like<2>("nptest_latehelp", nullptr);
    ASSERT_TRUE(plain && late);
    // a per-object attribute of another name changes nothing
    struct Case {
        const char *text, *want;
        bool attr, help;
    } cases[] = {{"nptest_unhelped", "nptest_unhelped", false, false},
                 {"nptest_unhelped", "nptest_unhelped[1]", true, false},
                 {"nptest_silenthelp", "nptest_silenthelp", false, false},
                 {"nptest_latehelp", "nptest_latehelp", false, false},
                 {"nptest_latehelp", "nptest_late_help", false, true}};
    int i = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.want);
        // Adds the method to a class that is already registered and has been asked for a help name
        // once. The row before must run first, as it needs the class still without the method.
        if (c.help)
            class_addmethod(late, kmeth(+[](Valued *, char *text) -> void * {
                                std::strcpy(text, "nptest_late_help");
                                return nullptr;
                            }),
                            "helpname", KIV_A_CANT, 0);
        const std::string id = "obj-" + std::to_string(++i);
        kiv_jbox *ob = object_box(p, c.text, id.c_str());
        ASSERT_NE(ob, nullptr);
        void *inner = jbox_get_object(ob);
        ASSERT_NE(inner, nullptr);
        // The attribute's name starts with "helpname" but goes on, so a lookup that compared only
        // the beginning would be caught.
        if (c.attr)
            object_addattr(inner, attribute_new("helpnamed", S("long"), 0, nullptr, nullptr));
        object_attr_setlong(inner, S("parameter_enable"), 1);
        jbox_set_varname(ob, S(""));
        EXPECT_EQ(object_attr_setvalueof(valueof(inner), S("parameter_scriptname"), 0, nullptr), 0);
        EXPECT_EQ(jbox_get_varname(ob), S(c.want));
    }
}

// Goes through the link in both directions. Where a long name is written straight into the record,
// its setter is passed by, so the write itself cannot start a link.
TEST_F(ParamNames, TheLinkMakesTheLongNameFollowTheScriptingName)
{
    PDial *a = dial(p, "obj-1");
    ASSERT_NE(a, nullptr);
    kiv_param_object *r = kiv::params::record_of(a);
    void *va = valueof(a);
    // on, with a scripting name: the long name takes it
    jbox_set_varname(a, S("cutoff"));
    set_long(va, "parameter_linknames", 1);
    EXPECT_EQ(r->linknames, 1);
    EXPECT_EQ(r->longname, S("cutoff"));
    // the same scripting name again changes nothing and does not link again
    r->longname = S("elsewhere");
    // The box is already called "cutoff". Had the link run again, it would have replaced
    // "elsewhere" in the record.
    set_sym(va, "parameter_scriptname", "cutoff");
    EXPECT_EQ(r->longname, S("elsewhere"));
    // a new one links again
    set_sym(va, "parameter_scriptname", "resonance");
    EXPECT_EQ(jbox_get_varname(a), S("resonance"));
    EXPECT_EQ(r->longname, S("resonance"));
    // off, then on for a box without a scripting name: the box takes the long name
    set_long(va, "parameter_linknames", 0);
    jbox_set_varname(a, S(""));
    r->longname = S("gain");
    set_long(va, "parameter_linknames", 1);
    EXPECT_EQ(jbox_get_varname(a), S("gain"));
    EXPECT_EQ(r->longname, S("gain"));
    // both names empty: the link ends at once
    set_long(va, "parameter_linknames", 0);
    jbox_set_varname(a, S(""));
    r->longname = S("");
    // With nothing to pass either way, the link must leave both names empty and not stay marked as
    // under way.
    set_long(va, "parameter_linknames", 1);
    EXPECT_EQ(jbox_get_varname(a), S(""));
    EXPECT_EQ(r->linking, 0);
}

TEST_F(ParamNames, ALinkEndsWhenTheBoxRefusesOrRenamesTheName)
{
    // a box that takes no scripting name at all
    PDial *s = dial(p, "obj-1", "nptest_stubborn");
    ASSERT_NE(s, nullptr);
    kiv_param_object *r = kiv::params::record_of(s);
    r->longname = S("level");
    // Making the box may already have offered it a name, so the count starts afresh just before
    // the link goes on.
    g_refused = 0;
    EXPECT_EQ(set_long(valueof(s), "parameter_linknames", 1), 0);
    EXPECT_EQ(r->linknames, 1);
    EXPECT_EQ(jbox_get_varname(s), S(""));
    // One offer at most: a link that kept trying against the refusal would push the count higher.
    EXPECT_LE(g_refused, 1);
    EXPECT_EQ(r->linking, 0);

    // two linked boxes of one patcher given one long name
    PDial *a = dial(p, "obj-2"), *b = dial(p, "obj-3");
    ASSERT_TRUE(a && b);
    for (PDial *x : {a, b}) {
        jbox_set_varname(x, S(""));
        set_long(valueof(x), "parameter_linknames", 1);
    }
    for (PDial *x : {a, b})
        set_sym(x, "_parameter_longname", "gain");
    // The first box takes "gain" as it is. The second is given the same long name, but the
    // scripting name is taken in this patcher and becomes "gain[1]".
    EXPECT_EQ(jbox_get_varname(a), S("gain"));
    EXPECT_EQ(jbox_get_varname(b), S("gain[1]"));
    EXPECT_EQ(kiv::params::record_of(a)->longname, S("gain"));
    // the link again settles at once
    set_long(valueof(b), "parameter_linknames", 1);
    EXPECT_EQ(jbox_get_varname(b), S("gain[1]"));
    // After linking again, the long name of the second box has followed its scripting name, and
    // the first box is not disturbed.
    EXPECT_EQ(kiv::params::record_of(b)->longname, S("gain[1]"));
    EXPECT_EQ(jbox_get_varname(a), S("gain"));
}
