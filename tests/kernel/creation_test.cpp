// Making objects from typed arguments: the typed-constructor dispatch, classes
// made from a dictionary, and the patcher-argument replacement.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_env.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

kiv_symbol *S(const char *t)
{
    return gensym(t);
}

// Drops the function's real signature so that class_new and class_addmethod accept it. The
// argument codes given beside it must therefore describe the real parameters, because the compiler
// can no longer check them.
template <class F>
kiv_method M(F f)
{
    return reinterpret_cast<kiv_method>(f);
}

// ---- a class with typed constructor codes ----

struct Typed {
    // The object header has to come first: the pointer from object_alloc is used both as a kernel
    // object and as this struct.
    kiv_object ob;
    kiv_atom_long l;
    double f;
    kiv_symbol *s;
};
// Also serves as the mark that register_classes has already run.
kiv_class *g_typed = nullptr;

// Receives plain C values, already converted from atoms by the codes long, optional float and
// optional symbol that register_classes gives for this class. It only stores them, so a test can
// read back what the conversion produced.
void *typed_new(kiv_atom_long l, double f, kiv_symbol *s)
{
    auto *x = static_cast<Typed *>(object_alloc(g_typed));
    x->l = l;
    x->f = f;
    x->s = s;
    return x;
}

// ---- a class whose constructor is for direct calls, with a typed wrapper ----

kiv_class *g_direct = nullptr;
// Has the same constructor as g_direct but no typed wrapper, so creation from atoms has nothing it
// may call.
kiv_class *g_directonly = nullptr;
// Counts entries into direct_new. A test resets it and then checks that creation from atoms went
// round that function.
int g_direct_calls = 0;

// Takes one raw pointer-sized argument with no conversion and keeps it as a number, so a pointer
// made from 9 reads back as 9.
void *direct_new(void *a)
{
    g_direct_calls++;
    auto *x = static_cast<Typed *>(object_alloc(g_direct));
    x->l = reinterpret_cast<intptr_t>(a);
    return x;
}

// Multiplies by 100 so the stored value tells which constructor ran: 5 becomes 500 here but would
// stay 5 in direct_new.
void *direct_wrapper(kiv_atom_long l)
{
    auto *x = static_cast<Typed *>(object_alloc(g_direct));
    x->l = l * 100;
    return x;
}

// ---- classes made from a dictionary ----

struct Dicted {
    kiv_object ob;
    kiv_atom_long size;
    kiv_atom_long stdcount;
    // Not owned, and possibly freed once the constructor returns. The tests compare it or ask the
    // kernel about it together with dictserial.
    kiv_dictionary *dict;   // the dictionary it was made from
    uint64_t dictserial;
    void *boxdict;          // what "#D" named during the call
    void *patcherentry;     // the "#P" entry of the dictionary
};
kiv_class *g_dicted = nullptr;
kiv_class *g_dicted_ui = nullptr;
std::vector<std::string> g_stdargs;

// Shared constructor body for both dictionary classes. It makes nothing when the arguments hold no
// dictionary. Otherwise it records what was visible during the call, since the bindings and the
// dictionary may be gone by the time the test looks.
void *dicted_make(kiv_class *c, kiv_atom_long ac, kiv_atom *av)
{
    kiv_dictionary *d = object_dictionaryarg(ac, av);
    if (!d)
        return nullptr;
    auto *x = static_cast<Dicted *>(object_alloc(c));
    // Stays -1 if the dictionary has no "size" entry, so a result of 3 or 10 proves that the
    // prototype default or the attribute argument was put in before the constructor ran.
    x->size = -1;
    dictionary_getlong(d, S("size"), &x->size);
    x->dict = d;
    // Must be read while the dictionary is alive. Afterwards pointer and serial together let
    // object_islive tell whether that same object still exists.
    x->dictserial = object_serial(d);
    x->boxdict = S("#D")->thing;
    dictionary_getobject(d, S("#P"), &x->patcherentry);
    return x;
}

void *dicted_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return dicted_make(g_dicted, ac, av);
}

void *dicted_ui_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return dicted_make(g_dicted_ui, ac, av);
}

// Keeps the arguments as text, symbols by name and the rest as whole numbers, so one vector
// comparison checks both their number and their order. Clearing first means only the latest call
// is heard.
void *dicted_stdargs(kiv_dictionary *d, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    g_stdargs.clear();
    for (kiv_atom_long i = 0; i < ac; i++)
        g_stdargs.push_back(atom_gettype(&av[i]) == KIV_A_SYM ? atom_getsym(&av[i])->name
                                                               : std::to_string(atom_getlong(&av[i])));
    dictionary_appendlong(d, S("stdcount"), ac);
    return nullptr;
}

// Builds a class whose constructor gets a symbol, a count and atoms. The order matters: "size" has
// to exist before a default can be attached to it, and flags, attribute and methods are in place
// before the class is registered under its name.
kiv_class *dict_class(const char *name, kiv_method ctor, kiv_uint32 extraflags, bool stdargs)
{
    kiv_class *c = class_new(name, ctor, nullptr, sizeof(Dicted), nullptr, KIV_A_GIMME, 0);
    c->c_flags |= KIV_CLASS_DICTIONARY | extraflags;
    class_addattr(c, attr_offset_new("size", S("atom_long"), 0, nullptr, nullptr, offsetof(Dicted, size)));
    class_attr_addattr_parse(c, "size", "default", S("atom_long"), 0, "3");
    if (stdargs)
        class_addmethod(c, M(dicted_stdargs), "stdargs", KIV_A_CANT, 0);
    class_register(S("nobox"), c);
    return c;
}

// ---- a stand-in patcher: "arguments" and "getoverriddenprototype" ----

struct FakePatcher {
    kiv_object ob;
    kiv_atom_long argc;
    // Ten places, matching the limit given to the "arguments" attribute in register_classes. The
    // two numbers must change together, or a long list would be written past the array.
    kiv_atom argv[10];
    kiv_dictionary *override_;
};
kiv_class *g_patcher = nullptr;

void *patcher_new()
{
    auto *p = static_cast<FakePatcher *>(object_alloc(g_patcher));
    p->argc = 0;
    p->override_ = nullptr;
    return p;
}

// Hands out the patcher's own dictionary, not a copy, or null when there is no override. The
// patcher test checks that creation clones it and leaves it alive.
void *patcher_override(FakePatcher *p, kiv_class *)
{
    return p->override_;
}

// Makes the classes once per process. They stay registered and are shared by the tests, so later
// calls return at once.
void register_classes()
{
    if (g_typed)
        return;
    g_typed = class_new("ctest_typed", M(typed_new), nullptr, sizeof(Typed), nullptr, KIV_A_LONG, KIV_A_OPTFLOAT,
                        KIV_A_OPTSYM, 0);
    class_register(S("nobox"), g_typed);
    g_direct = class_new("ctest_direct", M(direct_new), nullptr, sizeof(Typed), nullptr, KIV_A_CANT, 0);
    // With this wrapper under "new", creation from atoms has typed codes to convert by. The
    // constructor itself is marked KIV_A_CANT and takes no atoms.
    class_addtypedwrapper(g_direct, M(direct_wrapper), "new", KIV_A_LONG, 0);
    class_register(S("nobox"), g_direct);
    g_directonly = class_new("ctest_directonly", M(direct_new), nullptr, sizeof(Typed), nullptr, KIV_A_CANT, 0);
    class_register(S("nobox"), g_directonly);
    g_dicted = dict_class("ctest_dicted", M(dicted_new), 0, true);
    g_dicted_ui = dict_class("ctest_dicted_ui", M(dicted_ui_new), KIV_CLASS_UI, false);
    g_patcher = class_new("ctest_patcher", M(patcher_new), nullptr, sizeof(FakePatcher), nullptr, 0);
    class_addmethod(g_patcher, M(patcher_override), "getoverriddenprototype", KIV_A_CANT, 0);
    // Ties the attribute to argc for the count and argv for the values, so setting "arguments"
    // from a test fills both fields.
    class_addattr(g_patcher, attr_offset_array_new("arguments", S("atom"), 10, 0, nullptr, nullptr,
                                                   offsetof(FakePatcher, argc), offsetof(FakePatcher, argv)));
    class_register(S("nobox"), g_patcher);
}

class Creation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kernel comes first because register_classes makes classes and symbols.
        kivtest::ensure_kernel();
        register_classes();
        post_setecho(0);
        console_lines_clear();
    }
};

} // namespace

TEST_F(Creation, TypedConstructorsGetTheirConvertedArguments)
{
    struct Case {
        const char *text;
        kiv_atom_long l;
        double f;
        const char *s;
    } const cases[] = {
        {"7", 7, 0.0, ""},          // optional float and symbol filled in
        {"2.9 1 name", 2, 1.0, "name"}, // a float truncated for a whole-number code, a whole number widened
        {"-4 0.25", -4, 0.25, ""},
    };
    for (const Case &c : cases) {
        auto *x = static_cast<Typed *>(object_new_parse(S("nobox"), S("ctest_typed"), c.text));
        ASSERT_NE(x, nullptr) << c.text;
        EXPECT_EQ(x->l, c.l) << c.text;
        // Exact comparison is sound here: 0, 1 and 0.25 have exact binary values.
        EXPECT_EQ(x->f, c.f) << c.text;
        EXPECT_EQ(x->s, S(c.s)) << c.text;
        freeobject(x);
    }
    // a missing required argument or a wrong kind makes nothing
    EXPECT_EQ(object_new_parse(S("nobox"), S("ctest_typed"), ""), nullptr);
    EXPECT_EQ(object_new_parse(S("nobox"), S("ctest_typed"), "word"), nullptr);
}

TEST_F(Creation, ABuiltInClassWithAnOptionalNumberIsMadeByEveryForm)
{
    // the "error" class takes an optional whole number
    kiv_atom one;
    atom_setlong(&one, 1);
    void *a = object_new_typed_byname(S("box"), S("error"), 1, &one, 0);
    void *b = object_new_parse(S("box"), S("error"), "1");
    void *c = object_new_typed(S("box"), S("error"), 0, nullptr);
    EXPECT_NE(a, nullptr);
    EXPECT_NE(b, nullptr);
    EXPECT_NE(c, nullptr);
    // The checks above do not stop the test, so one form may have failed while others made
    // objects. Those that exist are still freed.
    for (void *x : {a, b, c})
        if (x)
            freeobject(x);
}

TEST_F(Creation, ADirectCallConstructorIsReachedThroughItsTypedWrapper)
{
    // The counter is shared by the tests in the process, so it starts from zero here.
    g_direct_calls = 0;
    auto *x = static_cast<Typed *>(object_new_parse(S("nobox"), S("ctest_direct"), "5"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->l, 500);
    EXPECT_EQ(g_direct_calls, 0);
    freeobject(x);
    // without a wrapper nothing is called
    EXPECT_EQ(object_new_parse(S("nobox"), S("ctest_directonly"), "5"), nullptr);
    EXPECT_EQ(g_direct_calls, 0);
    // the direct form still reaches it
    x = static_cast<Typed *>(object_new(S("nobox"), S("ctest_directonly"), reinterpret_cast<void *>(9)));
    ASSERT_NE(x, nullptr);
    // The value is 9 and not 900, which shows that the raw argument reached direct_new.
    EXPECT_EQ(x->l, 9);
    freeobject(x);
}

TEST_F(Creation, ADictionaryClassIsMadeFromAPrototypeCloneWithItsAttributeArguments)
{
    auto *x = static_cast<Dicted *>(object_new_parse(S("nobox"), S("ctest_dicted"), "@size 10"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->size, 10);
    EXPECT_FALSE(object_islive(x->dict, x->dictserial)) << "the dictionary made for the call is freed after it";
    freeobject(x);
    x = static_cast<Dicted *>(object_new_typed(S("nobox"), S("ctest_dicted"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->size, 3) << "the prototype's default";
    freeobject(x);
}

TEST_F(Creation, AGivenDictionaryIsCompletedAndKeptByTheCaller)
{
    kiv_dictionary *d = dictionary_new();
    dictionary_appendlong(d, S("other"), 1);
    kiv_atom a[3];
    atom_setobj(&a[0], d);
    atom_setsym(&a[1], S("@size"));
    atom_setlong(&a[2], 12);
    auto *x = static_cast<Dicted *>(object_new_typed(S("nobox"), S("ctest_dicted"), 3, a));
    ASSERT_NE(x, nullptr);
    // The constructor saw the caller's dictionary itself. It was completed in place: "@size" gave
    // 12 instead of the default 3, and the unrelated "other" entry stayed.
    EXPECT_EQ(x->dict, d);
    EXPECT_EQ(x->size, 12);
    EXPECT_EQ(dictionary_hasentry(d, S("other")), 1);
    freeobject(x);
    // Stops the test here if the dictionary is gone, so the next line cannot free it a second
    // time.
    ASSERT_FALSE(object_isnogood(d)) << "a dictionary from the arguments is the caller's";
    freeobject(d);

    // With a count of 0 the first atom must not be looked at. It still holds the dictionary that
    // was just freed.
    EXPECT_EQ(object_dictionaryarg(0, a), nullptr);
    atom_setlong(&a[0], 5);
    EXPECT_EQ(object_dictionaryarg(1, a), nullptr);
}

TEST_F(Creation, StdargsGetsTheLeadingArgumentsOrAllOfThem)
{
    kiv_atom a[4];
    atom_setlong(&a[0], 1);
    atom_setsym(&a[1], S("two"));
    atom_setsym(&a[2], S("@size"));
    atom_setlong(&a[3], 4);
    // A last argument of 0 splits the list at the first symbol that begins with "@": stdargs hears
    // 1 and two, while "@size 4" still sets the attribute.
    auto *x = static_cast<Dicted *>(object_new_typed_byname(S("nobox"), S("ctest_dicted"), 4, a, 0));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_stdargs, (std::vector<std::string>{"1", "two"}));
    EXPECT_EQ(x->size, 4);
    freeobject(x);
    // With 1 the list is not split for stdargs, which hears all four atoms, "@size" among them.
    x = static_cast<Dicted *>(object_new_typed_byname(S("nobox"), S("ctest_dicted"), 4, a, 1));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_stdargs, (std::vector<std::string>{"1", "two", "@size", "4"}));
    freeobject(x);
}

TEST_F(Creation, TheBoxDictionaryIsBoundForAUserInterfaceClassDuringTheCallOnly)
{
    void *before = S("#D")->thing;
    auto *x = static_cast<Dicted *>(object_new_typed(S("nobox"), S("ctest_dicted_ui"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    // The constructor saw its own dictionary bound to "#D", and the check below shows the earlier
    // binding put back after the call.
    EXPECT_EQ(x->boxdict, static_cast<void *>(x->dict));
    EXPECT_EQ(S("#D")->thing, before);
    freeobject(x);
    x = static_cast<Dicted *>(object_new_typed(S("nobox"), S("ctest_dicted"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    // This class lacks the KIV_CLASS_UI flag, so its constructor saw whatever was bound outside
    // the call.
    EXPECT_EQ(x->boxdict, before);
    freeobject(x);
}

TEST_F(Creation, ThePatcherBeingBuiltGivesOrJoinsThePrototype)
{
    auto *p = static_cast<FakePatcher *>(object_new(S("nobox"), S("ctest_patcher")));
    ASSERT_NE(p, nullptr);
    kiv_symbol *bound = S("#P");
    // The symbol is shared by the whole process, so its earlier binding is saved here and put back
    // at the end.
    kiv_object *saved = bound->thing;
    bound->thing = &p->ob;

    // no overriding prototype: the class prototype, with the patcher (not owned)
    auto *x = static_cast<Dicted *>(object_new_typed(S("nobox"), S("ctest_dicted"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->size, 3);
    EXPECT_EQ(x->patcherentry, static_cast<void *>(p));
    freeobject(x);
    ASSERT_FALSE(object_isnogood(p));

    // the patcher's prototype is cloned
    p->override_ = dictionary_new();
    // 77 differs from the class default of 3, so the size shows which prototype was used.
    dictionary_appendlong(p->override_, S("size"), 77);
    x = static_cast<Dicted *>(object_new_typed(S("nobox"), S("ctest_dicted"), 0, nullptr));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->size, 77);
    EXPECT_NE(x->dict, p->override_);
    freeobject(x);
    EXPECT_FALSE(object_isnogood(p->override_));

    // The binding goes back before the patcher is freed, so "#P" never names a dead object. The
    // override needs its own free because the patcher class was made without a free function.
    bound->thing = saved;
    freeobject(p->override_);
    freeobject(p);
}

TEST_F(Creation, PatcherArgumentsReplaceTheirPlaceholders)
{
    auto *p = static_cast<FakePatcher *>(object_new(S("nobox"), S("ctest_patcher")));
    ASSERT_NE(p, nullptr);
    kiv_atom args[3];
    atom_setlong(&args[0], 1001); // the load's own number
    atom_setlong(&args[1], 5);
    atom_setsym(&args[2], S("foo"));
    ASSERT_EQ(object_attr_setvalueof(p, S("arguments"), 3, args), 0);
    auto *x = static_cast<Typed *>(object_new_parse(S("nobox"), S("ctest_typed"), "1"));
    ASSERT_NE(x, nullptr);

    kiv_atom av[4];
    // Placeholder numbers count from the atom after the load number: "#1" is args[1], the number
    // 5, and "#2-x" takes args[2] to give "foo-x". "#7" lies past the three stored atoms.
    atom_setsym(&av[0], S("#1"));
    atom_setsym(&av[1], S("#2-x"));
    atom_setsym(&av[2], S("#7"));
    atom_setsym(&av[3], S("plain"));
    EXPECT_EQ(object_replaceargs(x, 4, av, 0, 0), -1) << "no patcher";
    EXPECT_EQ(atom_getsym(&av[0]), S("#1"));

    // Stores the patcher with the object under "#P". The same call that returned -1 above now
    // finds its arguments.
    object_obex_store(x, S("#P"), p);
    EXPECT_EQ(object_replaceargs(x, 4, av, 0, 0), 0);
    EXPECT_EQ(atom_gettype(&av[0]), KIV_A_LONG);
    EXPECT_EQ(atom_getlong(&av[0]), 5);
    EXPECT_EQ(atom_getsym(&av[1]), S("foo-x"));
    EXPECT_EQ(atom_getlong(&av[2]), 0) << "an argument the patcher lacks";
    EXPECT_EQ(atom_getsym(&av[3]), S("plain"));
    // The earlier call turned this atom into the number 0, so the placeholder is set again before
    // the call that is asked to keep it.
    atom_setsym(&av[2], S("#7"));
    EXPECT_EQ(object_replaceargs(x, 3, av, 1, 0), 0);
    EXPECT_EQ(atom_getsym(&av[2]), S("#7")) << "kept as text when asked";
    // Freed before the patcher, so its "#P" entry never names a dead object.
    freeobject(x);
    freeobject(p);
}

namespace {
kiv_class *g_gimme = nullptr;
std::string g_gimme_heard;
// Writes the class name, the count and the values into one string, so a single comparison checks
// them together.
void *gimme_new(kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    g_gimme_heard = std::string(s ? s->name : "(null)") + " " + std::to_string(ac);
    for (kiv_atom_long i = 0; i < ac; i++)
        g_gimme_heard += " " + std::to_string(atom_getlong(av + i));
    return object_alloc(g_gimme);
}
} // namespace

TEST_F(Creation, AGimmeConstructorGetsTheClassNameAndTheAtomsAndMakesTheNewestObject)
{
    if (!g_gimme) {
        g_gimme = class_new("ctest_gimme", M(gimme_new), nullptr, sizeof(kiv_object), nullptr, KIV_A_GIMME, 0);
        class_register(S("nobox"), g_gimme);
    }
    // The symbol is bound to the address of the newest-object variable, hence the pointer to a
    // pointer. It is fetched once and read again after each creation.
    void **newest = reinterpret_cast<void **>(S("g_kiv_newest")->thing);
    ASSERT_NE(newest, nullptr);
    kiv_atom a[2];
    atom_setlong(a, 4);
    atom_setlong(a + 1, 5);
    void *x = object_new_typed(S("nobox"), S("ctest_gimme"), 2, a);
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(g_gimme_heard, "ctest_gimme 2 4 5");
    EXPECT_EQ(*newest, x);
    void *y = object_new_typed(S("nobox"), S("ctest_gimme"), -1, a); // a negative count is none
    EXPECT_EQ(g_gimme_heard, "ctest_gimme 0");
    EXPECT_EQ(*newest, y);
    // A count of 2 with no atom array also counts as no arguments. The constructor hears 0 and
    // never reads through the null pointer.
    void *z = object_new_typed(S("nobox"), S("ctest_gimme"), 2, nullptr);
    EXPECT_EQ(g_gimme_heard, "ctest_gimme 0");
    EXPECT_EQ(*newest, z);
    for (void *o : {x, y, z})
        if (o)
            freeobject(o);
}
