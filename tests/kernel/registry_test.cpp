// The class registry: registration and duplicates, lookups, loading by name
// and the names it refuses, aliases and copies, the kernel start-up order and
// the binding of the outside video library.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kernel/kernel_init.h"
#include "kernel/objects/registry.h"
#include "kernel/services/trqlib.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Line = kivtest::ConsoleLine;
using kivtest::console_lines;

// A method body for tests that only compare addresses or need some entry in a method list.
void *m_any(void *)
{
    return nullptr;
}

// Builds an unregistered class with plain object-sized instances and one method, "bang". The
// caller frees it if it is never registered or if class_register refuses it. Once registered, it
// stays in the registry.
kiv_class *make(const char *name)
{
    kiv_class *c = class_new(name, nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(c, kmeth(m_any), "bang", 0);
    return c;
}

// Equal text gives the same symbol pointer, which is why the tests can compare name spaces and
// class names with a plain EXPECT_EQ.
kiv_symbol *S(const char *t)
{
    return gensym(t);
}

class Registry : public ::testing::Test {
protected:
    // The kernel comes up before the store is cleared, so lines posted during start-up do not
    // disturb tests that count lines. Registered classes stay from test to test, so each test
    // needs class names of its own.
    void SetUp() override
    {
        kivtest::ensure_kernel();
        post_setecho(0);
        console_lines_clear();
    }
};

} // namespace

TEST_F(Registry, DuplicateNameIsRefusedInEveryNameSpace)
{
    // A null class gives -2, which is distinct from the -3 for a name already taken.
    EXPECT_EQ(class_register(nullptr, nullptr), -2);
    for (const char *ns : {"nobox", "box", "rtest_space"}) {
        SCOPED_TRACE(ns);
        std::string name = std::string("rtest_dup_") + ns;
        kiv_class *first = make(name.c_str());
        kiv_class *second = make(name.c_str());
        EXPECT_EQ(class_register(S(ns), first), 0);
        // Registering can add methods and set flags, so both are noted to show that a refused
        // class is not half prepared.
        kiv_uint32 flags = second->c_flags;
        int32_t count = second->c_messcount;
        EXPECT_EQ(class_register(S(ns), second), -3);
        EXPECT_EQ(class_getifloaded(S(ns), S(name.c_str())), first);
        EXPECT_EQ(second->c_flags, flags); // left as it was
        EXPECT_EQ(second->c_messcount, count);
        // A refused class still belongs to the caller.
        class_free(second);
    }
    // Null stands for "nobox".
    kiv_class *again = make("rtest_dup_nobox");
    EXPECT_EQ(class_register(nullptr, again), -3);
    class_free(again);
}

TEST_F(Registry, BoxClassesAnswerSendbox)
{
    kiv_class *c = make("rtest_boxed");
    EXPECT_EQ(class_register(S("box"), c), 0);
    EXPECT_TRUE(class_is_box(c));
    EXPECT_EQ(class_namespace(c), S("box"));
    // make() adds only "bang", so a "sendbox" found here was added by registering in "box".
    kiv_method sendbox = class_method(c, S("sendbox"));
    // A missing method comes back as method_false and not as null, so that is the value to compare
    // with.
    ASSERT_NE(sendbox, kmeth(method_false));
    EXPECT_EQ(class_mess(c, S("sendbox"))->m_type[0], KIV_A_GIMME);
    // With no box to send to, "sendbox" answers -1.
    void *x = object_alloc(c);
    kiv_atom a{};
    a.type = KIV_A_SYM;
    a.w.s = S("hello");
    using gimme = void *(*)(void *, kiv_symbol *, kiv_atom_long, kiv_atom *);
    // The method is declared as gimme, so it has to be called with selector, count and atom list.
    // fn_as gives the generic method pointer that signature.
    EXPECT_EQ(fn_as<gimme>(sendbox)(x, S("sendbox"), 1, &a), reinterpret_cast<void *>(intptr_t(-1)));
    object_free(x);
    // A class in "nobox" does not.
    kiv_class *n = make("rtest_unboxed");
    EXPECT_EQ(class_register(nullptr, n), 0);
    EXPECT_FALSE(class_is_box(n));
    EXPECT_EQ(class_method(n, S("sendbox")), kmeth(method_false));
}

TEST_F(Registry, BoxClassWithValueMethodsIsParameterCapable)
{
    // Both value methods must be there before registering, because class_register decides on the
    // flag. Class d below has only "getvalueof" and does not get it.
    kiv_class *c = make("rtest_param");
    class_addmethod(c, kmeth(m_any), "getvalueof", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_any), "setvalueof", KIV_A_CANT, 0);
    ASSERT_EQ(class_register(S("box"), c), 0);
    EXPECT_TRUE(c->c_flags & KIV_CLASS_PARAMETER);
    kiv_class *d = make("rtest_noparam");
    class_addmethod(d, kmeth(m_any), "getvalueof", KIV_A_CANT, 0);
    ASSERT_EQ(class_register(S("box"), d), 0);
    EXPECT_FALSE(d->c_flags & KIV_CLASS_PARAMETER);
    // other attributes before registering do not stand in the way
    kiv_class *e = make("rtest_param_attrs");
    class_addmethod(e, kmeth(m_any), "getvalueof", KIV_A_CANT, 0);
    class_addmethod(e, kmeth(m_any), "setvalueof", KIV_A_CANT, 0);
    // The class now has an attribute list before it is registered. The two parameter attributes
    // must be added to that list.
    class_addattr(e, attribute_new("rtest_size", S("long"), 0, nullptr, nullptr));
    ASSERT_EQ(class_register(S("box"), e), 0);
    EXPECT_TRUE(e->c_flags & KIV_CLASS_PARAMETER);
    EXPECT_NE(class_attr_get(e, S("parameter_enable")), nullptr);
    EXPECT_NE(class_attr_get(e, S("parameter_mappable")), nullptr);
    // a class that already has "parameter_enable" gets nothing
    kiv_class *f = make("rtest_param_own");
    class_addmethod(f, kmeth(m_any), "getvalueof", KIV_A_CANT, 0);
    class_addmethod(f, kmeth(m_any), "setvalueof", KIV_A_CANT, 0);
    // The class's own attribute wins: the same pointer is found afterwards, and neither the flag
    // nor "parameter_mappable" is added.
    void *own = attribute_new("parameter_enable", S("long"), 0, nullptr, nullptr);
    class_addattr(f, own);
    ASSERT_EQ(class_register(S("box"), f), 0);
    EXPECT_FALSE(f->c_flags & KIV_CLASS_PARAMETER);
    EXPECT_EQ(class_attr_get(f, S("parameter_enable")), own);
    EXPECT_EQ(class_attr_get(f, S("parameter_mappable")), nullptr);
}

TEST_F(Registry, SameClassInASecondNameSpaceWarns)
{
    kiv_class *c = make("rtest_twice");
    ASSERT_EQ(class_register(nullptr, c), 0);
    // Allowed, unlike a second class under a taken name: the result is 0 and the only sign is a
    // warning. The class then reports the newer name space. The null used above appears in the
    // text as "nobox".
    ASSERT_EQ(class_register(S("rtest_other"), c), 0);
    std::vector<Line> got = console_lines();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].text, "warning duplicate class registration for rtest_twice (was nobox, registering rtest_other)");
    EXPECT_EQ(class_namespace(c), S("rtest_other"));
}

TEST_F(Registry, TraceLinesWhenSwitchedOn)
{
    class_registry_settrace(true);
    kiv_class *c = make("rtest_traced");
    EXPECT_EQ(class_register(S("box"), c), 0);
    // The switch is global, so it goes off before the second class is registered. One line in the
    // store then proves both states.
    class_registry_settrace(false);
    kiv_class *d = make("rtest_untraced");
    EXPECT_EQ(class_register(S("box"), d), 0);
    std::vector<Line> got = console_lines();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, 0);
    EXPECT_EQ(got[0].text, "registering class rtest_traced in box");
}

TEST_F(Registry, LookupsCaseFreeAndWithoutExtension)
{
    kiv_class *c = make("rtest_metro");
    ASSERT_EQ(class_register(S("box"), c), 0);
    EXPECT_EQ(class_getifloaded(S("box"), S("rtest_metro")), c);
    // The plain lookup is exact about case. Only the _casefree forms find the class under another
    // spelling.
    EXPECT_EQ(class_getifloaded(S("box"), S("Rtest_Metro")), nullptr);
    EXPECT_EQ(class_getifloaded_casefree(S("box"), S("Rtest_Metro")), c);
    EXPECT_EQ(class_findbyname_casefree(S("box"), S("RTEST_METRO")), c);
    // The file extension is dropped before the lookup, so a file name finds the class it would
    // have loaded.
    EXPECT_EQ(class_getifloaded(S("box"), S("rtest_metro.kve64")), c);
    EXPECT_EQ(class_getifloaded_casefree(S("box"), S("RTEST_metro.kve64")), c);
    EXPECT_EQ(class_getifloaded(nullptr, S("rtest_metro")), nullptr); // not in "nobox"
    EXPECT_EQ(class_getifloaded(S("box"), nullptr), nullptr);
    EXPECT_EQ(class_findbyname(S("box"), nullptr), nullptr);
    EXPECT_EQ(class_findbyname(S("box"), S("rtest_metro")), c);
    // An unknown name ends in null even though this lookup may go on to search for a file.
    EXPECT_EQ(class_findbyname(S("box"), S("rtest_never_made")), nullptr);
    EXPECT_EQ(class_findbyname(S("box"), S("patcher")), nullptr);
    EXPECT_EQ(class_findbyname(S("box"), S("p")), nullptr);
    // The kernel's own classes are there.
    EXPECT_NE(class_getifloaded(nullptr, S("method_object")), nullptr);
    EXPECT_NE(class_getifloaded(nullptr, S("object_reference")), nullptr);
}

// Names from documents reach file lookup: names that could leave the search
// folders are refused before any search; registered classes are found by any name.
TEST_F(Registry, LoadingByNameRefusesPathNames)
{
    // A dot, dash or underscore inside a name is fine. Separators of either kind, a drive colon, a
    // leading dot, a control character and the empty name are refused.
    struct {
        const char *name;
        bool loadable;
    } cases[] = {
        {"metro", true},      {"torrel.grid", true}, {"a-b_c", true},   {"/", false},
        {"../evil", false},   {"..", false},        {"a/b", false},    {"a\\b", false},
        {"C:thing", false},   {"x/../y", false},    {".hidden", false}, {"", false},
        {"tab\there", false},
    };
    for (auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(class_name_loadable(tc.name), tc.loadable);
        // Only refused names go on to class_loadbyname, where the answer must be -1. For the
        // others the result would depend on the files that are installed.
        if (!tc.loadable) {
            EXPECT_EQ(class_loadbyname(S(tc.name)), -1);
        }
    }
    // Length counts too: 512 harmless letters are already too many.
    EXPECT_EQ(class_name_loadable(std::string(512, 'a').c_str()), false);
    EXPECT_EQ(class_loadbyname(nullptr), -1);

    // The registry is asked before the name rules apply, so a class registered with a slash is
    // found. An unregistered name with a slash simply gives null.
    kiv_class *slash = make("rtest/slash");
    ASSERT_EQ(class_register(S("box"), slash), 0);
    EXPECT_EQ(class_findbyname(S("box"), S("rtest/slash")), slash);
    EXPECT_EQ(class_getifloaded(S("box"), S("rtest/slash")), slash);
    EXPECT_EQ(class_findbyname(S("box"), S("rtest/unknown")), nullptr);
}

TEST_F(Registry, AliasRegistersACopyUnderAnotherName)
{
    kiv_class *c = make("rtest_orig");
    ASSERT_EQ(class_register(nullptr, c), 0);
    // The alias is a separate class with its own name and flag but the same methods. Objects made
    // from it report the alias name, as the check on object_classname shows.
    EXPECT_EQ(class_alias(c, S("rtest_alias")), 0);
    kiv_class *a = class_getifloaded(nullptr, S("rtest_alias"));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->c_sym, S("rtest_alias"));
    EXPECT_TRUE(a->c_flags & KIV_CLASS_ALIAS);
    EXPECT_EQ(class_method(a, S("bang")), kmeth(m_any));
    void *x = object_alloc(a);
    EXPECT_EQ(object_classname(x), S("rtest_alias"));
    object_free(x);
    // An alias name follows the same rules as any registration: -3 when it is taken, -2 without a
    // class.
    EXPECT_EQ(class_alias(c, S("rtest_alias")), -3);
    EXPECT_EQ(class_alias(nullptr, S("rtest_alias2")), -2);

    kiv_class *b = make("rtest_orig_box");
    ASSERT_EQ(class_register(S("box"), b), 0);
    // class_alias takes no name space. The alias lands in that of its source, so it is found in
    // "box" and not in "nobox".
    EXPECT_EQ(class_alias(b, S("rtest_alias_box")), 0);
    EXPECT_NE(class_getifloaded(S("box"), S("rtest_alias_box")), nullptr);
    EXPECT_EQ(class_getifloaded(nullptr, S("rtest_alias_box")), nullptr);
}

TEST_F(Registry, CopyKeepsTheBoxFlag)
{
    kiv_class *b = make("rtest_copysrc");
    ASSERT_EQ(class_register(S("box"), b), 0);
    // The arguments are the source's name space and name, then the new name space and name. The
    // target is not "box", so the box flag on the copy can only come from the source class.
    EXPECT_EQ(class_copy(S("box"), S("rtest_copysrc"), S("rtest_copies"), S("rtest_copied")), 0);
    kiv_class *c = class_getifloaded(S("rtest_copies"), S("rtest_copied"));
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, b);
    EXPECT_TRUE(c->c_flags & KIV_CLASS_BOX);
    EXPECT_TRUE(c->c_flags & KIV_CLASS_ALIAS);
    EXPECT_EQ(class_method(c, S("bang")), kmeth(m_any));
    // No new name: the source's name in the other name space.
    EXPECT_EQ(class_copy(S("box"), S("rtest_copysrc"), S("rtest_copies"), nullptr), 0);
    EXPECT_NE(class_getifloaded(S("rtest_copies"), S("rtest_copysrc")), nullptr);
    EXPECT_EQ(class_copy(S("box"), S("rtest_copysrc"), S("rtest_copies"), S("rtest_copied")), -3);
    // A missing source gives -1, while a taken target name gives -3 as in class_register.
    EXPECT_EQ(class_copy(S("box"), S("rtest_nosource"), nullptr, nullptr), -1);
}

TEST_F(Registry, PathIds)
{
    // Path ids work on a class that was never registered. The id starts at 0, which is also the
    // answer for a null class, while setting one on null fails with -1.
    kiv_class *c = make("rtest_path");
    EXPECT_EQ(class_getpath(c), 0);
    EXPECT_EQ(class_setpath(c, 17), 0);
    EXPECT_EQ(class_getpath(c), 17);
    EXPECT_EQ(class_setpath(nullptr, 1), -1);
    EXPECT_EQ(class_getpath(nullptr), 0);
    class_free(c);
}

TEST_F(Registry, KernelInitRunsOnceInItsOrder)
{
    // The fixed order of the kernel's own tables and classes.
    const std::vector<std::string> expected = {
        "random seed", "static entries", "linklist", "hashtab", "class namespace", "register containers",
        "registered object namespace", "method_object", "atomarray", "attribute classes", "scheduler",
        "reg_object", "outlet lock", "object_reference", "string", "dictionary", "obex_tester", "sketch_image",
        "obfile", "video object docs", "quickmap", "symobject", "xmltree", "param_object", "graph", "dict",
        "project"};
    std::vector<std::string> steps;
    // kernel_init_step lists the names of the steps in the order they ran and gives null past the
    // last one.
    for (int i = 0; kernel_init_step(i); i++)
        steps.push_back(kernel_init_step(i));
    // Later parts add steps of their own; these keep their order among them.
    size_t at = 0;
    // Checks for an ordered subsequence: at moves on only when a step equals the next expected
    // name. With steps A, X, B and expected A, B it ends at 2. With B before A it stops at 1, and
    // the message names the entry it was waiting for.
    for (const std::string &step : steps)
        if (at < expected.size() && step == expected[at])
            at++;
    EXPECT_EQ(at, expected.size()) << "out of order or missing: " << (at < expected.size() ? expected[at] : "");
    EXPECT_EQ(steps.front(), "random seed");
    // The kernel is already up through SetUp, so this call must report success without adding
    // steps.
    EXPECT_EQ(kernel_init(), 0);
    std::vector<std::string> after;
    for (int i = 0; kernel_init_step(i); i++)
        after.push_back(kernel_init_step(i));
    EXPECT_EQ(after, steps); // nothing ran again
    EXPECT_EQ(kernel_init_step(-1), nullptr);
    // The static entries have their names.
    kiv_class *c = make("rtest_static");
    EXPECT_EQ(class_mess(c, S("free"))->m_sym, S("free"));
    // Even a null object yields an entry to read, named "nonmethod", so m_sym can be followed
    // without a null check.
    EXPECT_EQ(object_mess(nullptr, S("x"))->m_sym, S("nonmethod"));
    class_free(c);
}

// ---- the outside video library ----

namespace {

// An arbitrary non-null value that is compared but never dereferenced. Getting it back proves that
// the call went through trq_object_method.
void *g_trq_marker = reinterpret_cast<void *>(intptr_t(0x7124));
// These three record the last call that reached trq_object_method. A g_trq_object that is still
// null means that no dispatch has happened yet.
kiv_symbol *g_trq_selector = nullptr;
void *g_trq_object = nullptr;
void *g_trq_arg = nullptr;

// Plays the library's dispatcher: object, selector and eight pointer arguments, of which only the
// first is recorded.
void *trq_object_method(void *x, kiv_symbol *s, void *p1, void *, void *, void *, void *, void *, void *, void *)
{
    g_trq_object = x;
    g_trq_selector = s;
    g_trq_arg = p1;
    return g_trq_marker;
}
// Answers m_any for any selector, so a lookup that returns m_any must have come through here.
kiv_method trq_object_getmethod(void *, kiv_symbol *)
{
    return kmeth(m_any);
}

} // namespace

TEST_F(Registry, VideoLibraryBindsWhenAllTwelveAreThere)
{
    // The order matters to the test: the first two names get the functions above, the next nine
    // get m_any, and the last is held back until later.
    const char *names[] = {
        "exp_trq_object_method",          "exp_trq_object_getmethod",
        "exp_trq_object_findregistered",  "exp_kiv_trq_obex_trqob_get",
        "exp_kiv_trq_method_is_attr",     "exp_kiv_trq_method_is_undocumented",
        "exp_kiv_trq_method_is_groupreference", "exp_kiv_trq_obex_attrlist_get",
        "exp_trq_mop_ioproc_tosym",       "exp_kiv_trq_classex_get",
        "exp_kiv_defer_method",           "exp_kiv_trq_usurp_method",
    };
    kiv_symbol *torrel = S("torrel");
    // until the library loads, only the application's placeholder is bound there
    kiv_object *placeholder = torrel->thing;
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(object_classname(placeholder), S("torreldummy"));
    // The placeholder has none of the twelve functions, so nothing is bound.
    EXPECT_EQ(trqlib_bind_methods(), 0);

    kiv_class *c = class_new("rtest_torrel", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(c, kmeth(trq_object_method), names[0], KIV_A_CANT, 0);
    class_addmethod(c, kmeth(trq_object_getmethod), names[1], KIV_A_CANT, 0);
    // Indexes 2 to 10, nine entries. With the two above that makes eleven.
    for (int i = 2; i < 11; i++)
        class_addmethod(c, kmeth(m_any), names[i], KIV_A_CANT, 0);
    void *lib = object_alloc(c);
    // trqlib_bind_methods finds the library through this symbol, so putting an object here is all
    // it takes to stand in for it.
    torrel->thing = static_cast<kiv_object *>(lib);

    // A fake library object: its method list carries the "TRQ!" magic.
    kiv_messlist list[3] = {};
    kiv_ptr_int magic = KIV_MESSLIST_MAGIC_TRQ;
    // The magic goes into the entry just before the one the object points at, since fake starts at
    // list + 1. Copying the bytes avoids reading or writing the type array through another type.
    std::memcpy(list[0].m_type, &magic, sizeof magic);
    kiv_object fake{list + 1, KIV_OBJECT_MAGIC, nullptr, nullptr};
    // The fake did not come from object_alloc, so it is entered by hand as a live object before it
    // is passed to object_method.
    object_live_enter(&fake);

    // Eleven of twelve: unbound, and library objects get nothing.
    EXPECT_EQ(trqlib_bind_methods(), 0);
    // Binding is all or nothing: the dispatcher's name is already there, yet its slot stays empty
    // while one function is missing.
    EXPECT_EQ(trqlib_fn(KIV_TRQ_OBJECT_METHOD), nullptr);
    EXPECT_EQ(object_method(&fake, S("render"), (void *)3), nullptr);
    EXPECT_EQ(g_trq_object, nullptr);
    // The twelfth arrives: the next call binds.
    class_addmethod(c, kmeth(m_any), names[11], KIV_A_CANT, 0);
    // lib was allocated before the twelfth method was added. A failed attempt is not remembered,
    // so the class is looked at afresh.
    EXPECT_EQ(trqlib_bind_methods(), 1);
    EXPECT_EQ(trqlib_fn(KIV_TRQ_OBJECT_METHOD), kmeth(trq_object_method));
    EXPECT_EQ(trqlib_fn(KIV_TRQ_USURP_METHOD), kmeth(m_any));

    // Dispatch to a library object goes through the bound functions.
    EXPECT_EQ(object_method(&fake, S("render"), (void *)3), g_trq_marker);
    EXPECT_EQ(g_trq_object, &fake);
    EXPECT_EQ(g_trq_selector, S("render"));
    EXPECT_EQ(g_trq_arg, reinterpret_cast<void *>(3));
    // The fake has no methods of its own, so this answer comes from the bound
    // trq_object_getmethod.
    EXPECT_EQ(object_getmethod(&fake, S("render")), kmeth(m_any));

    // Bound for good: the symbol no longer matters.
    torrel->thing = placeholder;
    // The binding outlasts this test, so the unbound checks above need a process in which nothing
    // has been bound before.
    EXPECT_EQ(trqlib_bind_methods(), 1);
    // The fake lives on the stack, so it must leave the live set before the function returns. lib
    // is freed only now that the symbol points at the placeholder again.
    object_live_leave(&fake);
    object_free(lib);
}

TEST_F(Registry, RepeatedLookupsAnswerAsTheRegistryDoes)
{
    // Names looked up before they are registered, then after; the same name
    // in two spaces; more names than a thread keeps at hand; another thread.
    std::vector<std::string> names;
    for (int i = 0; i < 200; i++)
        names.push_back("rtest_again_" + std::to_string(i));
    // These 600 misses come first on purpose: an answer of "not there" that a thread keeps must
    // not hide a class registered later.
    for (const std::string &n : names)
        for (const char *ns : {"box", "nobox", "rtest_again_space"})
            EXPECT_EQ(class_getifloaded(S(ns), S(n.c_str())), nullptr) << n << " in " << ns;
    std::vector<kiv_class *> made;
    for (size_t i = 0; i < names.size(); i++) {
        kiv_class *c = make(names[i].c_str());
        // Odd numbers go to "nobox", even ones to the test's own space. The loops below rely on
        // the same split.
        ASSERT_EQ(class_register(S(i % 2 ? "nobox" : "rtest_again_space"), c), 0);
        made.push_back(c);
    }
    for (int round = 0; round < 3; round++) {
        for (size_t k = 0; k < names.size(); k++) {
            // 37 and 200 share no factor, so each round visits every name exactly once in
            // scattered order: round 0 goes 0, 37, 74, 111, 148, 185, 22 and so on.
            size_t i = (k * 37 + size_t(round)) % names.size(); // spread over the thread's slots
            kiv_symbol *own = S(i % 2 ? "nobox" : "rtest_again_space");
            kiv_symbol *other = S(i % 2 ? "rtest_again_space" : "nobox");
            EXPECT_EQ(class_getifloaded(own, S(names[i].c_str())), made[i]) << names[i];
            EXPECT_EQ(class_findbyname(own, S(names[i].c_str())), made[i]) << names[i];
            // A kept answer has to depend on the name space as well as the name, or the class just
            // found would turn up here too.
            EXPECT_EQ(class_getifloaded(other, S(names[i].c_str())), nullptr) << names[i];
            if (i % 2) {
                EXPECT_EQ(class_getifloaded(nullptr, S(names[i].c_str())), made[i]) << "null stands for nobox";
            }
        }
    }
    // A class of the same name added later to a space where it was missing.
    kiv_class *late = make("rtest_again_0");
    ASSERT_EQ(class_register(S("nobox"), late), 0);
    EXPECT_EQ(class_getifloaded(S("nobox"), S("rtest_again_0")), late);
    EXPECT_EQ(class_getifloaded(S("rtest_again_space"), S("rtest_again_0")), made[0]);
    // Sized beforehand, so the worker only fills slots. The comparison waits until after join,
    // when the main thread can read them without a race.
    std::vector<kiv_class *> seen(names.size());
    std::thread t([&] {
        for (size_t i = 0; i < names.size(); i++)
            seen[i] = class_getifloaded(S(i % 2 ? "nobox" : "rtest_again_space"), S(names[i].c_str()));
    });
    t.join();
    EXPECT_EQ(seen, made);
}
