// Classes: the record and method list, adding and replacing methods, hashed
// lookup, method objects, typed wrappers and subclassing.
#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using Line = kivtest::ConsoleLine;
using kivtest::console_lines;

// Trace that the test methods append to. The order of the pieces shows which functions ran and in
// what sequence, so a test clears it just before the calls it wants to check.
std::string g_log;

// Mostly used for its address: tests register m_a or m_b and compare which of the two a lookup
// returns.
void *m_a(void *)
{
    g_log += "a";
    return nullptr;
}
void *m_b(void *)
{
    g_log += "b";
    return nullptr;
}
// Logs the argument it was given, which shows that the value arrived and not just that the method
// ran.
void *m_long(void *, kiv_atom_long v)
{
    g_log += "long " + std::to_string(v);
    return nullptr;
}

class Classes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, as the class, console and symbol calls in the tests expect a running
        // kernel. The console is then emptied so that a test can count exactly the lines it
        // caused.
        kivtest::ensure_kernel();
        post_setecho(0);
        console_lines_clear();
        g_log.clear();
    }
};

// Takes all the slots, zeros included, so that a comparison also catches a stray code after the
// last one wanted.
std::vector<int> codes(const char *m_type)
{
    return std::vector<int>(m_type, m_type + KIV_MSG_MAXARGS);
}

} // namespace

TEST_F(Classes, FreshClassRecordAndList)
{
    // The same function serves as constructor and menu function, with another as free function, so
    // a mix-up with the free slot shows in the checks below.
    kiv_class *c = class_new("ctest_fresh", kmeth(m_a), kmeth(m_b), 48, kmeth(m_a), KIV_A_LONG, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->c_sym, gensym("ctest_fresh"));
    EXPECT_EQ(c->c_filename, c->c_sym);
    EXPECT_EQ(c->c_size, 48);
    EXPECT_EQ(c->c_freefun, kmeth(m_b));
    EXPECT_EQ(c->c_menufun, kmeth(m_a));
    EXPECT_EQ(c->c_newmess.m_sym, c->c_sym);
    EXPECT_EQ(c->c_newmess.m_fun, kmeth(m_a));
    // Even an empty class has three list entries: the head, "classname" and the end entry. The
    // counts in the tests below start from this 3.
    EXPECT_EQ(c->c_messcount, 3);
    kiv_messlist *ml = c->c_messlist;
    // The head's symbol slot holds the class pointer, not a symbol, so code that walks the list
    // has to start one entry later.
    EXPECT_EQ(reinterpret_cast<kiv_class *>(ml[0].m_sym), c);
    EXPECT_EQ(ml[0].m_fun, nullptr);
    kiv_ptr_int magic;
    // The magic number is stored across the bytes of the type-code array, so it is copied out
    // instead of read through a cast pointer.
    std::memcpy(&magic, ml[0].m_type, sizeof magic);
    EXPECT_EQ(magic, 0x6F626578);
    EXPECT_EQ(ml[1].m_sym, gensym("classname"));
    EXPECT_EQ(ml[1].m_fun, kmeth(object_classname));
    EXPECT_EQ(ml[1].m_type[0], KIV_A_CANT);
    // A null symbol marks the end of the list.
    EXPECT_EQ(ml[2].m_sym, nullptr);
    EXPECT_EQ(class_nameget(c), c->c_sym);
    EXPECT_EQ(class_is_ui(c), 0);
    EXPECT_EQ(class_is_box(c), 0);
    EXPECT_EQ(class_is_ui(nullptr), 0);
    EXPECT_EQ(class_is_box(nullptr), 0);
    EXPECT_EQ(class_nameget(nullptr), nullptr);

    // An instance's method-list pointer leads to its class and the list magic.
    void *x = object_alloc(c);
    // An instance points at the entry after the head, so its class is found by stepping back one
    // entry.
    EXPECT_EQ(static_cast<kiv_object *>(x)->o_messlist, ml + 1);
    EXPECT_EQ(object_class(x), c);
    EXPECT_EQ(object_method(x, gensym("classname")), c->c_sym);
    // The instance goes first, because it points into the method list of the class.
    object_free(x);
    class_free(c);
}

// Codes 8, 9 and 14 are kept but end the list, so {1, 8, 3} is stored as 1, 8. Without one of them
// at most six are kept, and the seventh is dropped.
TEST_F(Classes, ConstructorCodes)
{
    struct {
        std::vector<int> given;
        std::vector<int> kept;
    } cases[] = {
        {{1, 8, 3}, {1, 8, 0, 0, 0, 0, 0, 0}},
        {{9, 1}, {9, 0, 0, 0, 0, 0, 0, 0}},
        {{2, 14, 1}, {2, 14, 0, 0, 0, 0, 0, 0}},
        {{1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 0, 0}},
        {{}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (auto &tc : cases) {
        std::vector<int> g = tc.given;
        // Filling up to eight gives the call below a fixed set of arguments, with zeros ending a
        // shorter list. The extra 0 in the call ends a full one.
        g.resize(8, 0);
        kiv_class *c = class_new("ctest_ctor", nullptr, nullptr, 32, nullptr, g[0], g[1], g[2], g[3], g[4], g[5],
                                 g[6], g[7], 0);
        EXPECT_EQ(codes(c->c_newmess.m_type), tc.kept);
        class_free(c);
    }
}

// Follows one class as its list grows. A null class is refused with -2, a new selector adds an
// entry, and a known one overwrites its function and type codes without changing the count.
TEST_F(Classes, AddMethodGrowsReplacesAndLimitsCodes)
{
    kiv_class *c = class_new("ctest_add", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    EXPECT_EQ(class_addmethod(nullptr, kmeth(m_a), "x", 0), -2);
    EXPECT_EQ(class_addmethod(c, kmeth(m_a), "one", KIV_A_LONG, 0), 0);
    EXPECT_EQ(c->c_messcount, 4);
    EXPECT_EQ(class_method(c, gensym("one")), kmeth(m_a));
    // The same selector again replaces the entry in place.
    EXPECT_EQ(class_addmethod(c, kmeth(m_b), "one", KIV_A_FLOAT, KIV_A_SYM, 0), 0);
    EXPECT_EQ(c->c_messcount, 4);
    kiv_messlist *m = class_mess(c, gensym("one"));
    // Index 2 is the first place after the head and "classname", where the end entry of a new
    // class stood.
    EXPECT_EQ(m, &c->c_messlist[2]);
    EXPECT_EQ(m->m_fun, kmeth(m_b));
    EXPECT_EQ(codes(m->m_type), (std::vector<int>{2, 3, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(console_lines().empty());
    // A seventh code is kept, posts, and nothing after it is read.
    EXPECT_EQ(class_addmethod(c, kmeth(m_a), "many", 1, 2, 3, 1, 2, 3, 1, 2, 0), 0);
    EXPECT_EQ(codes(class_mess(c, gensym("many"))->m_type), (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 0}));
    std::vector<Line> got = console_lines();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, 3);
    EXPECT_EQ(got[0].text, "class_addmethod: too many args!");
    // Many additions move the list to larger blocks; old instances still find their class.
    void *early = object_alloc(c);
    for (int i = 0; i < 40; i++)
        class_addmethod(c, kmeth(m_a), ("grow" + std::to_string(i)).c_str(), 0);
    // 5 is the three entries of an empty class plus "one" and "many".
    EXPECT_EQ(c->c_messcount, 5 + 40);
    EXPECT_EQ(object_class(early), c);
    EXPECT_EQ(object_getmethod(early, gensym("grow39")), kmeth(m_a));
    object_free(early);
    class_free(c);
}

// The two lookups differ for a missing selector: class_method returns method_false, which can be
// called, while class_mess returns null. For a null class both lead to method_false. "free" is
// found although this class never added it.
TEST_F(Classes, ClassMethodAndMess)
{
    kiv_class *c = class_new("ctest_mess", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(c, kmeth(m_a), "a", 0);
    EXPECT_EQ(class_method(c, gensym("free")), kmeth(object_free));
    EXPECT_EQ(class_method(c, gensym("missing")), kmeth(method_false));
    EXPECT_EQ(class_method(nullptr, gensym("a")), kmeth(method_false));
    EXPECT_EQ(class_mess(c, gensym("free"))->m_fun, kmeth(object_free));
    EXPECT_EQ(class_mess(c, gensym("missing")), nullptr);
    EXPECT_EQ(class_mess(nullptr, gensym("a"))->m_fun, kmeth(method_false));
    // The true answer is the pointer value 1, a flag that must not be followed as an address.
    EXPECT_EQ(method_true(nullptr), reinterpret_cast<void *>(1));
    EXPECT_EQ(method_false(nullptr), nullptr);
    EXPECT_EQ(nullfn(), nullptr);
    class_free(c);
}

// Registered classes with 21 or more list entries are looked up through the
// method-object table; below that the list is scanned. Changing a method
// object's function shows which of the two answered.
TEST_F(Classes, HashedLookupFromTwentyOneEntries)
{
    // Three entries come with each class, so 17 methods make 20 entries and are scanned, 18 make
    // 21 and use the table, and 30 lie well past the switch.
    for (int extra : {17, 18, 30}) {
        SCOPED_TRACE(extra);
        // The classes are registered and not freed here, so each round needs a name of its own.
        std::string name = "ctest_hash" + std::to_string(extra);
        kiv_class *c = class_new(name.c_str(), nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        for (int i = 0; i < extra; i++)
            class_addmethod(c, kmeth(m_a), ("m" + std::to_string(i)).c_str(), 0);
        ASSERT_EQ(c->c_messcount, 3 + extra);
        ASSERT_EQ(class_register(nullptr, c), 0);
        bool hashed = c->c_messcount >= 21;
        void *x = object_alloc(c);
        for (int i = 0; i < extra; i++) {
            kiv_symbol *s = gensym(("m" + std::to_string(i)).c_str());
            EXPECT_EQ(class_method(c, s), kmeth(m_a));
            EXPECT_EQ(getfn(x, s), kmeth(m_a));
        }
        EXPECT_EQ(class_method(c, gensym("absent")), kmeth(method_false));
        EXPECT_EQ(object_method(x, gensym("classname")), c->c_sym);
        void *mo = class_getmethod_object(c, gensym("m3"));
        ASSERT_NE(mo, nullptr);
        // Changes the method object alone. The list entry keeps m_a, so the two ways of looking up
        // now disagree.
        method_object_setmethod(mo, kmeth(m_b));
        EXPECT_EQ(class_method(c, gensym("m3")), hashed ? kmeth(m_b) : kmeth(m_a));
        object_free(x);
    }
}

// Method tables of many selectors (a class's, an object's own) answer every
// selector they hold, and none they do not, through growth, deletions (each
// moving later entries back) and additions after them.
TEST_F(Classes, ManyMethodsAnswerThroughGrowthAndDeletions)
{
    auto sel = [](const char *prefix, int i) { return gensym((prefix + std::to_string(i)).c_str()); };
    // Both sizes are past the 21 entries from which a registered class uses its table.
    for (int n : {25, 200}) {
        SCOPED_TRACE(n);
        std::string name = "ctest_many" + std::to_string(n);
        kiv_class *c = class_new(name.c_str(), nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
        for (int i = 0; i < n; i++)
            class_addmethod(c, (i % 2) ? kmeth(m_b) : kmeth(m_a), ("cm" + std::to_string(i)).c_str(), 0);
        ASSERT_EQ(class_register(nullptr, c), 0);
        for (int i = 0; i < n; i++)
            EXPECT_EQ(class_method(c, sel("cm", i)), (i % 2) ? kmeth(m_b) : kmeth(m_a)) << i;
        // Asks through class_mess because it gives null for a selector that is absent, where
        // class_method would give a function.
        for (int i = n; i < n + 50; i++)
            EXPECT_EQ(class_mess(c, sel("cm", i)), nullptr) << i;

        // The object's own methods have a separate prefix, so an answer for "om" can't come from
        // the class.
        void *x = object_alloc(c);
        for (int i = 0; i < n; i++)
            ASSERT_EQ(object_addmethod(x, kmeth(m_a), ("om" + std::to_string(i)).c_str(), 0), 0);
        // Removes every third method, leaving gaps all through the table instead of only at one
        // end.
        for (int i = 0; i < n; i += 3)
            EXPECT_EQ(object_deletemethod(x, sel("om", i)), 0) << i;
        // The method is already gone, so a second deletion reports an error.
        EXPECT_EQ(object_deletemethod(x, sel("om", 0)), KIV_ERR_GENERIC);
        // The deleted selectors must have no method object, and the survivors must still be found
        // after entries have moved.
        for (int i = 0; i < n; i++) {
            if (i % 3 == 0)
                EXPECT_EQ(object_getmethod_object(x, sel("om", i)), nullptr) << i;
            else
                EXPECT_EQ(object_getmethod(x, sel("om", i)), kmeth(m_a)) << i;
        }
        // The deleted names come back with m_b, so a leftover of the old entry would show up as
        // m_a.
        for (int i = 0; i < n; i += 3)
            ASSERT_EQ(object_addmethod(x, kmeth(m_b), ("om" + std::to_string(i)).c_str(), 0), 0);
        for (int i = 0; i < n; i++)
            EXPECT_EQ(object_getmethod(x, sel("om", i)), (i % 3 == 0) ? kmeth(m_b) : kmeth(m_a)) << i;
        for (int i = n; i < n + 50; i++)
            EXPECT_EQ(object_getmethod_object(x, sel("om", i)), nullptr) << i;
        object_free(x);
    }
}

// A method object carries the name, function and type codes of one method. It can be fetched from
// a class or made on its own, and for a selector the class lacks the fetch gives null.
TEST_F(Classes, MethodObjects)
{
    kiv_class *c = class_new("ctest_mo", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(c, kmeth(m_long), "num", KIV_A_LONG, 0);
    void *mo = class_getmethod_object(c, gensym("num"));
    ASSERT_NE(mo, nullptr);
    EXPECT_EQ(object_classname(mo), gensym("method_object"));
    EXPECT_EQ(method_object_getname(mo), gensym("num"));
    EXPECT_EQ(method_object_getmethod(mo), kmeth(m_long));
    EXPECT_EQ(method_object_getmesslist(mo)->m_type[0], KIV_A_LONG);
    EXPECT_EQ(class_getmethod_object(c, gensym("nothing")), nullptr);
    // Replacing the method replaces its method object too.
    class_addmethod(c, kmeth(m_a), "num", 0);
    // Fetched again after the replacement. The pointer in mo belongs to the replaced method and is
    // not used any more.
    void *mo2 = class_getmethod_object(c, gensym("num"));
    EXPECT_EQ(method_object_getmethod(mo2), kmeth(m_a));

    // Belongs to no class, so the test has to free it.
    void *own = method_object_new(kmeth(m_b), "own", KIV_A_SYM, KIV_A_LONG, 0);
    EXPECT_EQ(object_method(own, gensym("getname")), gensym("own"));
    object_method(own, gensym("setname"), gensym("renamed"));
    EXPECT_EQ(method_object_getname(own), gensym("renamed"));
    // The clone takes the current name, "renamed", and not the one given at creation, along with
    // the type codes 3 and 1. It is an object of its own and is freed separately.
    void *clone = object_method(own, gensym("object_clone"));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(method_object_getname(clone), gensym("renamed"));
    EXPECT_EQ(codes(method_object_getmesslist(clone)->m_type), (std::vector<int>{3, 1, 0, 0, 0, 0, 0, 0}));
    // Not a method object: refused without reading.
    EXPECT_EQ(method_object_getname(reinterpret_cast<void *>(uintptr_t(0x40))), nullptr);
    object_free(clone);
    object_free(own);
    class_free(c);
}

// The method keeps its untyped entry, and the wrapper is a second entry under the same selector
// that says which arguments a typed message may carry.
TEST_F(Classes, TypedWrapperGivesACantMethodATypedEntry)
{
    kiv_class *c = class_new("ctest_wrap", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(c, kmeth(m_a), "wrapped", KIV_A_CANT, 0);
    EXPECT_EQ(class_typedwrapper_get(c, gensym("wrapped")), nullptr);
    EXPECT_EQ(class_addtypedwrapper(nullptr, kmeth(m_long), "wrapped", KIV_A_LONG, 0), -2);
    EXPECT_EQ(class_addtypedwrapper(c, kmeth(m_long), "wrapped", KIV_A_LONG, 0), 0);
    kiv_messlist *w = class_typedwrapper_get(c, gensym("wrapped"));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->m_fun, kmeth(m_long));
    void *x = object_alloc(c);
    // The instance leads to the same entry as the class, not to a copy.
    EXPECT_EQ(object_typedwrapper_get(x, gensym("wrapped")), w);
    kiv_atom a{};
    a.type = KIV_A_LONG;
    a.w.l = 12;
    // A typed message goes to the wrapper with the long taken from the atom. Had the wrapped
    // method run instead, the log would hold "a".
    typedmess(x, gensym("wrapped"), 1, &a);
    EXPECT_EQ(g_log, "long 12");
    object_free(x);
    class_free(c);
}

// Instances of a class with a negative obex offset have no extension store.
TEST_F(Classes, PerObjectMethodsNeedTheExtensionStore)
{
    kiv_class *c = class_new("ctest_objm", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    // Set before the instance is made, so that the object is created without the store.
    c->c_obexoffset = -1;
    void *x = object_alloc(c);
    // A missing object gives -2, while an object that can't hold methods of its own gives -1.
    // Fetching a method object has no error code and gives null.
    EXPECT_EQ(object_addmethod(nullptr, kmeth(m_a), "a", 0), -2);
    EXPECT_EQ(object_addmethod(x, kmeth(m_a), "a", 0), -1);
    EXPECT_EQ(object_chuckmethod(x, gensym("a")), -1);
    EXPECT_EQ(object_deletemethod(x, gensym("a")), -1);
    EXPECT_EQ(object_getmethod_object(x, gensym("a")), nullptr);
    object_free(x);
    class_free(c);
}

// ---- subclassing ----

namespace {

// The object header comes first, so one pointer serves both as the record and as a kernel object.
struct base_rec {
    kiv_object ob;
    kiv_atom_long base_field;
};
// The base record comes first, so functions written for the base class work unchanged on a derived
// instance.
struct derived_rec {
    base_rec base;
    kiv_atom_long own_field;
};

// Built once by make_hierarchy and shared by the tests that follow, which therefore must not free
// or change these classes.
kiv_class *g_base, *g_mid, *g_derived;

// Allocates with g_base even when it runs on behalf of a subclass. The construction test shows
// that the kernel then makes the instance of the subclass at its size. The argument is a small
// integer carried in a pointer.
void *base_new(void *arg)
{
    auto *x = static_cast<base_rec *>(object_alloc(g_base));
    if (x)
        x->base_field = reinterpret_cast<intptr_t>(arg);
    return x;
}
// Lets the superclass's constructor make the object and fill the base part, then sets its own
// field. The write to own_field depends on the allocation having the size of derived_rec, not
// base_rec.
void *derived_new(void *arg)
{
    auto *x = static_cast<derived_rec *>(class_super_construct(g_derived, arg, 0, 0, 0, 0, 0, 0, 0));
    if (x)
        x->own_field = 93;
    return x;
}
void base_free(void *)
{
    g_log += "[base free]";
}
void derived_free(void *)
{
    g_log += "[derived free]";
}
// The end of the "hello" chain. It logs the argument and returns 1, so a test can see that the
// argument came all the way up and the result all the way back.
void *base_hello(void *, void *arg)
{
    g_log += "base(" + std::to_string(reinterpret_cast<intptr_t>(arg)) + ")";
    return reinterpret_cast<void *>(1);
}
// Here x is a derived instance, yet the next method up must be the base one. A search that always
// started at the object's own class would find this method again and never end.
void *mid_hello(void *x, void *arg)
{
    g_log += "mid>";
    return object_super_method(x, gensym("hello"), arg, 0, 0, 0, 0, 0, 0, 0);
}
void *derived_hello(void *x, void *arg)
{
    g_log += "derived>";
    return object_super_method(x, gensym("hello"), arg, 0, 0, 0, 0, 0, 0, 0);
}
// Never overridden, so a subclass can reach it only by inheritance.
void *base_only(void *)
{
    g_log += "base only";
    return nullptr;
}
// Calls "only" through the object's own class, where the method is inherited, in contrast to the
// super calls above.
void *derived_this(void *x)
{
    return object_this_method(x, gensym("only"), 0, 0, 0, 0, 0, 0, 0, 0);
}

void make_hierarchy()
{
    // Registered classes last beyond one test, so a second call must not build them again.
    if (g_base)
        return;
    g_base = class_new("ctest_base", kmeth(base_new), kmeth(base_free), sizeof(base_rec), nullptr, KIV_A_CANT, 0);
    class_addmethod(g_base, kmeth(base_hello), "hello", KIV_A_CANT, 0);
    class_addmethod(g_base, kmeth(base_only), "only", KIV_A_CANT, 0);
    // These three header fields are set before any subclass is made, so that class_subclass can
    // pass them on.
    g_base->c_tiny = 1;
    g_base->c_obexoffset = -1;
    g_base->c_flags |= KIV_CLASS_UI;
    class_register(nullptr, g_base);

    // Neither constructor nor free function is given, which leaves both to be taken from the base
    // class.
    g_mid = class_new("ctest_mid", nullptr, nullptr, sizeof(base_rec), nullptr, KIV_A_CANT, 0);
    class_subclass(g_base, g_mid);
    // Added after the link to the base class, so it takes the place of the inherited "hello".
    class_addmethod(g_mid, kmeth(mid_hello), "hello", KIV_A_CANT, 0);
    class_register(nullptr, g_mid);

    // Brings its own constructor and free function, which the link to the middle class must leave
    // in place.
    g_derived = class_new("ctest_derived", kmeth(derived_new), kmeth(derived_free), sizeof(derived_rec), nullptr,
                          KIV_A_CANT, 0);
    class_subclass(g_mid, g_derived);
    class_addmethod(g_derived, kmeth(derived_hello), "hello", KIV_A_CANT, 0);
    class_addmethod(g_derived, kmeth(derived_this), "callthis", KIV_A_CANT, 0);
    class_register(nullptr, g_derived);
}

} // namespace

TEST_F(Classes, SubclassTakesHeaderFlagsAndMethods)
{
    make_hierarchy();
    EXPECT_EQ(class_subclass(nullptr, g_mid), -2);
    EXPECT_EQ(g_mid->c_superclass, g_base);
    EXPECT_EQ(g_derived->c_superclass, g_mid);
    // Set on the base class only, so the value has passed through the middle class to get here.
    EXPECT_EQ(g_derived->c_tiny, 1);
    EXPECT_EQ(g_derived->c_obexoffset, -1);
    EXPECT_TRUE(class_is_ui(g_derived));
    EXPECT_EQ(g_mid->c_newmess.m_fun, kmeth(base_new)); // taken: mid had none
    EXPECT_EQ(g_mid->c_freefun, kmeth(base_free));
    EXPECT_EQ(g_derived->c_newmess.m_fun, kmeth(derived_new));
    EXPECT_EQ(class_method(g_derived, gensym("only")), kmeth(base_only));
    EXPECT_EQ(class_method(g_derived, gensym("hello")), kmeth(derived_hello));
    // "classname" is not copied a second time.
    int classnames = 0;
    // Starts past the head, whose symbol slot holds the class pointer, and stops at the null
    // symbol of the end entry.
    for (kiv_messlist *m = g_derived->c_messlist + 1; m->m_sym; ++m)
        classnames += m->m_sym == gensym("classname");
    EXPECT_EQ(classnames, 1);
}

TEST_F(Classes, SuperConstructionMakesAnInstanceOfTheSubclass)
{
    make_hierarchy();
    // The 7 travels through derived_new to base_new and ends up in base_field.
    auto *x = static_cast<derived_rec *>(object_new(nullptr, gensym("ctest_derived"), (void *)7));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(object_class(x), g_derived);
    EXPECT_EQ(x->base.base_field, 7);
    EXPECT_EQ(x->own_field, 93); // the subclass's size was allocated (ASan checks the write)
    EXPECT_EQ(class_super_construct(g_base, 0, 0, 0, 0, 0, 0, 0, 0), nullptr); // no superclass
    // A plain base instance is unaffected.
    void *b = object_new(nullptr, gensym("ctest_base"), (void *)1);
    EXPECT_EQ(object_class(b), g_base);

    // Free functions run for the class and its superclasses, each once.
    g_log.clear();
    object_free(x);
    // The middle class has base_free too, having taken it from the base. It still runs once, after
    // the subclass's own function.
    EXPECT_EQ(g_log, "[derived free][base free]");
    g_log.clear();
    object_free(b);
    EXPECT_EQ(g_log, "[base free]");
}

TEST_F(Classes, SuperAndThisMethods)
{
    make_hierarchy();
    void *x = object_new(nullptr, gensym("ctest_derived"), (void *)0);
    ASSERT_NE(x, nullptr);
    g_log.clear();
    // Both overriding methods log before passing the call on, so the trace reads from subclass to
    // base, and the 1 from base_hello comes back as the result.
    EXPECT_EQ(object_method(x, gensym("hello"), (void *)5), reinterpret_cast<void *>(1));
    EXPECT_EQ(g_log, "derived>mid>base(5)");
    g_log.clear();
    object_method(x, gensym("callthis"));
    EXPECT_EQ(g_log, "base only");

    // Cleared so that the two failing calls below account for all the lines read.
    console_lines_clear();
    void *b = object_new(nullptr, gensym("ctest_base"), (void *)1);
    // The base class has nothing above it, so the call returns null and posts a line of kind 1
    // instead of running the base method itself.
    EXPECT_EQ(object_super_method(b, gensym("hello"), 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(object_this_method(b, gensym("nothing"), 0, 0, 0, 0, 0, 0, 0, 0), nullptr);
    std::vector<Line> got = console_lines();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, 1);
    EXPECT_EQ(got[0].text, "object_super_method: no super class or method for hello");
    EXPECT_EQ(got[1].text, "object_this_method: no method for nothing");
    object_free(b);
    object_free(x);
}

// The class has been given no attributes, so wrapping is refused with -1, the same answer as for
// no class at all.
TEST_F(Classes, DumpoutWrapNeedsAttributes)
{
    kiv_class *c = class_new("ctest_dumpout", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    EXPECT_EQ(class_dumpout_wrap(c), -1);
    EXPECT_EQ(class_dumpout_wrap(nullptr), -1);
    class_free(c);
}
