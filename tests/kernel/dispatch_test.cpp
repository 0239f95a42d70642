// Typed dispatch: argument conversion by entry codes, the typed-call family
// with result atoms, direct calls and the lookup family, and the refusal of
// pointers that are not live objects.
#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/objects/class_private.h"
#include "kernel/flow/dispatch.h"
#include "kiv_test_atoms.h"
#include "kiv_test_env.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace {

// One console line as the tests compare it. The source is kept but left out of the equality, so
// expected tables need only kind and text, and tests that care about the source check it
// separately.
struct Line {
    int kind;
    std::string text;
    void *source = nullptr;
    bool operator==(const Line &o) const { return kind == o.kind && text == o.text; }
};

// Lets the test library print a readable line when a comparison fails.
std::ostream &operator<<(std::ostream &os, const Line &l)
{
    return os << "{" << l.kind << ", \"" << l.text << "\"}";
}

// Copies the console lines in order without removing them. A test has to clear the console first
// if it wants only the lines of its next call.
std::vector<Line> lines()
{
    std::vector<Line> out;
    kiv_atom_long n = console_lines_count();
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_console_line rec{};
        char text[4096];
        console_lines_get(i, &rec, text, sizeof text);
        out.push_back({rec.kind, text, rec.source});
    }
    return out;
}

// Must equal the kind numbers that the console stores in its line records.
constexpr int kPost = 0, kError = 1, kWarning = 2, kBug = 3;

std::string g_log;
// The object that who() names "target". Any other pointer is logged as "other", so logs stay free
// of addresses.
void *g_target = nullptr;

// Appends one entry to g_log, with "; " between entries, so calls and their order fit in one
// string such as "own target 4; int 4". An entry is cut at 511 characters.
void logf(const char *fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (!g_log.empty())
        g_log += "; ";
    g_log += buf;
}

const char *who(void *o)
{
    return o == g_target ? "target" : "other";
}

// Returns a fixed number posing as a pointer, so a test can tell that the result came from this
// method. It must never be dereferenced.
void *m_int(void *, kiv_atom_long v)
{
    logf("int %lld", static_cast<long long>(v));
    return reinterpret_cast<void *>(11);
}
void *m_float(void *, double v)
{
    logf("float %g", v);
    return nullptr;
}
void *m_sym(void *, kiv_symbol *s)
{
    logf("sym %s", s->name);
    return nullptr;
}
void *m_obj(void *, void *o)
{
    logf("obj %s", who(o));
    return nullptr;
}
void *m_lo(void *, kiv_atom_long v, kiv_symbol *s)
{
    logf("lo %lld '%s'", static_cast<long long>(v), s->name);
    return nullptr;
}
void *m_opt(void *, kiv_atom_long a, double f, kiv_symbol *s)
{
    logf("opt %lld %g '%s'", static_cast<long long>(a), f, s->name);
    return nullptr;
}
void *m_two(void *, kiv_atom_long a, kiv_atom_long b)
{
    logf("two %lld %lld", static_cast<long long>(a), static_cast<long long>(b));
    return nullptr;
}
// With the object this makes nine arguments, more than the usual 64-bit calling conventions pass
// in registers. Distinct values from 1 to 8 would show one that was lost or swapped.
void *m_eight(void *, kiv_atom_long a, kiv_atom_long b, kiv_atom_long c, kiv_atom_long d, kiv_atom_long e,
              kiv_atom_long f, kiv_atom_long g, kiv_atom_long h)
{
    logf("eight %lld %lld %lld %lld %lld %lld %lld %lld", (long long)a, (long long)b, (long long)c, (long long)d,
         (long long)e, (long long)f, (long long)g, (long long)h);
    return nullptr;
}
void *m_gimme(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *)
{
    logf("gimme %s %s %lld", who(x), s->name, static_cast<long long>(ac));
    return reinterpret_cast<void *>(5);
}
// Answers in two ways: the result atom gets ten times the count, and the return value 3 comes back
// from object_method_typed as its error code. Two atoms therefore give an atom of 20 and a result
// of 3.
void *m_gimmeback(void *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *, kiv_atom *rv)
{
    logf("gimmeback %s %lld", s->name, static_cast<long long>(ac));
    rv->type = KIV_A_LONG;
    rv->w.l = ac * 10;
    return reinterpret_cast<void *>(intptr_t(3));
}
void *m_anything(void *, kiv_symbol *s, kiv_atom_long ac, kiv_atom *)
{
    logf("anything %s %lld", s->name, static_cast<long long>(ac));
    return nullptr;
}
// Gets its arguments as raw pointer-sized values, without atoms or conversion, so callers must
// pass exactly two of that size.
void *m_direct(void *x, void *a, void *b)
{
    logf("direct %s %lld %lld", who(x), (long long)reinterpret_cast<intptr_t>(a),
         (long long)reinterpret_cast<intptr_t>(b));
    return reinterpret_cast<void *>(intptr_t(42));
}
void *m_cant(void *)
{
    logf("cant");
    return nullptr;
}

// The tests send mostly to an object of this class. Its "anything" method catches selectors that
// have no entry of their own.
kiv_class *g_dtest = nullptr;  // full class, with "anything"
kiv_class *g_dplain = nullptr; // one method, no "anything"

// Builds the two shared classes once per process. Each is given its methods before it is
// registered, and its global is set only once registration has succeeded.
void make_classes()
{
    if (g_dtest)
        return;
    kiv_class *c = class_new("dtest", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(c, kmeth(m_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_sym), "sym", KIV_A_SYM, 0);
    class_addmethod(c, kmeth(m_obj), "obj", KIV_A_OBJ, 0);
    class_addmethod(c, kmeth(m_lo), "lo", KIV_A_LONG, KIV_A_OPTSYM, 0);
    class_addmethod(c, kmeth(m_opt), "opt", KIV_A_OPTLONG, KIV_A_OPTFLOAT, KIV_A_OPTSYM, 0);
    class_addmethod(c, kmeth(m_two), "two", KIV_A_LONG, KIV_A_LONG, 0);
    // A legacy entry may fill all 8 code bytes with no terminator.
    class_addmethod(c, kmeth(m_eight), "eight", KIV_A_LONG, KIV_A_LONG, KIV_A_LONG, KIV_A_LONG,
                    KIV_A_LONG, KIV_A_LONG, KIV_A_LONG, 0);
    // class_addmethod was given seven codes and the closing 0, so the eighth code is written by
    // hand. It goes into the class's list and also into the method object's own entry, since the
    // two must agree whichever one a dispatch path reads.
    class_mess(c, gensym("eight"))->m_type[7] = KIV_A_LONG;
    method_object_getmesslist(class_getmethod_object(c, gensym("eight")))->m_type[7] = KIV_A_LONG;
    // 20 is used as a code the converter does not know. The entry exists only to reach that error
    // path, so m_int is never called through it.
    class_addmethod(c, kmeth(m_int), "weird", 20, 0);
    class_addmethod(c, kmeth(m_gimme), "gimme", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_gimmeback), "gimmeback", KIV_A_GIMMEBACK, 0);
    // The code becomes part of the selector, as in "later65", so the tables can name one deferred
    // code and the log shows which entry was used.
    for (int code = KIV_A_DEFER; code <= KIV_A_USURP_LOW; code++)
        class_addmethod(c, kmeth(m_gimme), ("later" + std::to_string(code)).c_str(), code, 0);
    class_addmethod(c, kmeth(m_anything), "anything", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_direct), "direct", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_cant), "cant", KIV_A_CANT, 0);
    ASSERT_EQ(class_register(nullptr, c), 0);
    g_dtest = c;

    kiv_class *p = class_new("dplain", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(p, kmeth(m_int), "int", KIV_A_LONG, 0);
    ASSERT_EQ(class_register(nullptr, p), 0);
    g_dplain = p;
}

constexpr auto L = kivtest::atom_long;
constexpr auto F = kivtest::atom_float;
constexpr auto S = kivtest::atom_sym;
constexpr auto O = kivtest::atom_obj;

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        post_setecho(0);
        make_classes();
        // A fresh object for each test, of the class with "anything". The target has the plain
        // class, whose unknown selectors are not caught.
        x = object_alloc(g_dtest);
        g_target = object_alloc(g_dplain);
        ASSERT_TRUE(x && g_target);
        // Comes after the setup work, so whatever making the classes and objects posted or logged
        // is not counted against the test.
        g_log.clear();
        console_lines_clear();
    }
    void TearDown() override
    {
        object_free(x);
        object_free(g_target);
        g_target = nullptr;
    }
    void *x = nullptr;
};

// One message and what is expected of it. An empty called string means that conversion failed
// before any method ran, so posted must then explain the refusal.
struct Case {
    const char *name;
    const char *selector;
    std::vector<kiv_atom> atoms;
    std::string called; // the log of calls made
    std::vector<Line> posted;
};

std::string bad(const char *s)
{
    return std::string("bad arguments for message \"") + s + "\"";
}

} // namespace

TEST_F(Dispatch, ConversionTable)
{
    // For an object code, a symbol stands for whatever it is bound to. These three cover a live
    // object, no binding, and an address that is no object. The last must be refused without being
    // read.
    gensym("dtest_bound")->thing = static_cast<kiv_object *>(g_target);
    gensym("dtest_unbound")->thing = nullptr;
    gensym("dtest_garbage")->thing = reinterpret_cast<kiv_object *>(uintptr_t(0x1000));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Conversion follows the entry's code, not the atom's type: 2.7 sent to a long code arrives as
    // 2, and 1e300 stops at the largest 64-bit value. Optional codes fill in 0 or the empty symbol
    // when atoms run out, but an atom of the wrong kind is still an error. Extra atoms bring only
    // a warning, and the method is called.
    const std::vector<Case> cases = {
        {"float to long truncates", "int", {F(2.7)}, "int 2", {}},
        {"negative float truncates toward zero", "int", {F(-2.7)}, "int -2", {}},
        {"huge float saturates", "int", {F(1e300)}, "int 9223372036854775807", {}},
        {"NaN gives 0", "int", {F(nan)}, "int 0", {}},
        {"hash symbol as long", "int", {S("#1")}, "int 0", {}},
        {"plain symbol as long", "int", {S("foo")}, "", {{kError, bad("int")}}},
        {"object atom as long", "int", {O(nullptr)}, "", {{kError, bad("int")}}},
        {"missing long", "int", {}, "", {{kError, "missing arguments for message \"int\""}}},
        {"extra arguments", "int", {L(1), L(2), L(3)}, "int 1",
         {{kWarning, "dtest: extra arguments for message \"int\""}}},
        {"long as float", "float", {L(3)}, "float 3", {}},
        {"hash symbol as float", "float", {S("#1")}, "float 0", {}},
        {"symbol as float", "float", {S("x")}, "", {{kError, bad("float")}}},
        {"symbol", "sym", {S("abc")}, "sym abc", {}},
        {"long as symbol", "sym", {L(1)}, "", {{kError, bad("sym")}}},
        {"optional symbol filled", "lo", {L(5)}, "lo 5 ''", {}},
        {"all optional missing", "opt", {}, "opt 0 0 ''", {}},
        {"all optional given", "opt", {L(1), F(2.5), S("z")}, "opt 1 2.5 'z'", {}},
        {"bad optional", "opt", {S("q")}, "", {{kError, bad("opt")}}},
        {"second of two missing", "two", {L(1)}, "", {{kError, "missing arguments for message \"two\""}}},
        {"eight codes, eight atoms", "eight", {L(1), L(2), L(3), L(4), L(5), L(6), L(7), L(8)},
         "eight 1 2 3 4 5 6 7 8", {}},
        {"eight codes, a ninth atom is extra", "eight",
         {L(1), L(2), L(3), L(4), L(5), L(6), L(7), L(8), L(9)}, "eight 1 2 3 4 5 6 7 8",
         {{kWarning, "dtest: extra arguments for message \"eight\""}}},
        {"object atom", "obj", {O(g_target)}, "obj target", {}},
        {"symbol bound to an object", "obj", {S("dtest_bound")}, "obj target", {}},
        {"symbol bound to nothing", "obj", {S("dtest_unbound")}, "",
         {{kError, "dtest_unbound: no such object"}, {kError, bad("obj")}}},
        {"symbol bound to garbage", "obj", {S("dtest_garbage")}, "",
         {{kBug, "dtest_garbage: garbage object"}, {kError, bad("obj")}}},
        {"unknown code", "weird", {L(1)}, "", {{kBug, "unknown message argument type"}, {kError, bad("weird")}}},
        {"direct-call entry sent with atoms", "direct", {L(1)}, "", {{kError, bad("direct"), nullptr}}},
        {"direct-call entry sent without", "direct", {}, "",
         {{kError, "missing arguments for message \"direct\"", nullptr}}},
        {"typed entry sent as a message", "gimmeback", {L(1)}, "", {{kError, bad("gimmeback"), nullptr}}},
        {"gimme gets the atoms as they are", "gimme", {L(1), S("a")}, "gimme other gimme 2", {}},
        {"deferred code taken as gimme", "later65", {L(4)}, "gimme other later65 1", {}},
        {"deferred code 68 taken as gimme", "later68", {}, "gimme other later68 0", {}},
        {"unknown selector reaches anything", "zork", {L(1)}, "anything zork 1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        console_lines_clear();
        // The cast is needed because typedmess takes a non-const atom pointer while the table is
        // const. For an empty list the count is 0, so the pointer is not used.
        typedmess(x, gensym(c.selector), kiv_atom_long(c.atoms.size()), const_cast<kiv_atom *>(c.atoms.data()));
        EXPECT_EQ(g_log, c.called);
        std::vector<Line> got = lines();
        EXPECT_EQ(got, c.posted);
        // Equality ignores the source, so it is checked here. Errors and warnings must name the
        // receiver. Lines of kind kBug are left out of this check.
        for (const Line &l : got)
            if (l.kind == kError || l.kind == kWarning) {
                EXPECT_EQ(l.source, x) << l.text;
            }
    }
    // Symbols outlive the test, and TearDown frees the target, so the bindings are removed first.
    gensym("dtest_bound")->thing = nullptr;
    gensym("dtest_garbage")->thing = nullptr;
}

TEST_F(Dispatch, TypedmessReturnsTheMethodsResult)
{
    kiv_atom a = L(1);
    EXPECT_EQ(typedmess(x, gensym("int"), 1, &a), reinterpret_cast<void *>(11));
    EXPECT_EQ(typedmess(x, gensym("gimme"), 1, &a), reinterpret_cast<void *>(5));
    // The required atom is lacking, so null here means that no method ran, unlike a method that
    // returned null.
    EXPECT_EQ(typedmess(x, gensym("int"), 0, nullptr), nullptr); // nothing called
}

TEST_F(Dispatch, MissingMethodWithoutAnything)
{
    kiv_atom a = L(1);
    // The plain class has no "anything" to fall back on, so the unknown selector is reported and
    // null comes back.
    EXPECT_EQ(typedmess(g_target, gensym("zork"), 1, &a), nullptr);
    std::vector<Line> got = lines();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (Line{kError, "doesn't understand \"zork\"", nullptr}));
    EXPECT_EQ(got[0].source, g_target);
}

TEST_F(Dispatch, MethodTypedTable)
{
    struct TCase {
        const char *name;
        kiv_symbol *selector;
        std::vector<kiv_atom> atoms;
        bool with_result;
        // Only the typed-call entry passes its return value on. m_int returns 11 and m_gimme
        // returns 5, yet both give 0 here, while m_gimmeback gives its own 3.
        kiv_err result;
        std::string called;
        kiv_atom_long result_long; // -1: the result atom stays empty
    };
    // The last two rows send no selector. If the first atom is a symbol it is taken off and used
    // as one, so "int 9" runs m_int with 9. Otherwise the whole list goes out as "list", which
    // this class answers through "anything".
    const std::vector<TCase> cases = {
        {"typed method", gensym("int"), {L(7)}, true, 0, "int 7", -1},
        {"gimme", gensym("gimme"), {L(1), L(2)}, true, 0, "gimme other gimme 2", -1},
        {"deferred code", gensym("later66"), {}, true, 0, "gimme other later66 0", -1},
        {"gimmeback fills the result", gensym("gimmeback"), {L(1), L(2)}, true, 3, "gimmeback gimmeback 2", 20},
        {"gimmeback needs a result atom", gensym("gimmeback"), {}, false, -1, "", -1},
        {"cant is refused", gensym("cant"), {}, true, -1, "", -1},
        {"no selector: first symbol is the selector", nullptr, {S("int"), L(9)}, true, 0, "int 9", -1},
        {"no selector and no symbol: list", nullptr, {L(9)}, true, 0, "anything list 1", -1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        g_log.clear();
        // Starts with a visible value of 99. An atom that ends as KIV_A_END was therefore cleared
        // by the call, even where the method was refused.
        kiv_atom rv = L(99);
        kiv_err r = object_method_typed(x, c.selector, kiv_atom_long(c.atoms.size()),
                                        const_cast<kiv_atom *>(c.atoms.data()), c.with_result ? &rv : nullptr);
        EXPECT_EQ(r, c.result);
        EXPECT_EQ(g_log, c.called);
        if (c.with_result) {
            if (c.result_long < 0) {
                EXPECT_EQ(rv.type, KIV_A_END); // cleared before the call
            } else {
                EXPECT_EQ(rv.type, KIV_A_LONG);
                EXPECT_EQ(rv.w.l, c.result_long);
            }
        }
    }
    // A selector nothing answers: no entry, -1.
    EXPECT_EQ(object_method_typed(g_target, gensym("zork"), 0, nullptr, nullptr), -1);
    // With no method entry to run there is nothing to call, whatever the selector says.
    EXPECT_EQ(object_method_typedfun(x, nullptr, gensym("int"), 0, nullptr, nullptr), -1);
}

TEST_F(Dispatch, DirectCalls)
{
    // The two pointers travel as they are: m_direct prints them as 5 and 6, and its 42 comes back
    // unchanged.
    EXPECT_EQ(object_method(x, gensym("direct"), (void *)5, (void *)6), reinterpret_cast<void *>(42));
    EXPECT_EQ(g_log, "direct other 5 6");
    EXPECT_EQ(object_method(x, gensym("nosuch")), nullptr);

    // Drops whatever the unknown selector above may have posted, so only the two null cases are
    // compared.
    console_lines_clear();
    EXPECT_EQ(object_method(x, nullptr), nullptr);
    EXPECT_EQ(object_method(nullptr, gensym("direct")), nullptr);
    std::vector<Line> want = {{kWarning, "trying to call NULL method", nullptr},
                              {kWarning, "method direct called on invalid object", nullptr}};
    EXPECT_EQ(lines(), want);

    // The fast-path pair: function and object.
    kiv_method f = object_method_direct_getmethod(x, gensym("direct"));
    // For an ordinary object the pair is simply the class's function and the object itself. The
    // decorator test shows where they differ.
    EXPECT_EQ(f, class_method(g_dtest, gensym("direct")));
    EXPECT_EQ(object_method_direct_getobject(x, gensym("direct")), x);
}

TEST_F(Dispatch, DecoratorReachesTheReferencedObject)
{
    // This class is never registered. The test holds the only pointer to it and frees it last,
    // after its object.
    kiv_class *t = class_new("dtest_decorated", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(t, kmeth(m_direct), "direct", KIV_A_CANT, 0);
    void *target = object_alloc(t);
    g_target = target;
    // Wraps the target. Messages to the wrapper are meant for the object behind it, which the
    // logged "target" proves.
    void *ref = object_new(gensym("nobox"), gensym("object_reference"), target);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(object_method(ref, gensym("direct"), (void *)1, (void *)2), reinterpret_cast<void *>(42));
    EXPECT_EQ(g_log, "direct target 1 2");
    // A caller on the fast path must ask for the object as well as the function. Passing the
    // reference to the target's method would hand it the wrong receiver.
    EXPECT_EQ(object_method_direct_getobject(ref, gensym("direct")), target);
    EXPECT_EQ(object_method_direct_getmethod(ref, gensym("direct")), kmeth(m_direct));
    object_free(ref);
    object_free(target);
    class_free(t);
}

TEST_F(Dispatch, GetvalueofFallback)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // dtest has no method of this name, so the call falls back to a built-in answer: one symbol
    // atom with the text "object (dtest)".
    object_method(x, gensym("getvalueof"), &ac, &av);
    ASSERT_EQ(ac, 1);
    ASSERT_NE(av, nullptr);
    EXPECT_EQ(av[0].type, KIV_A_SYM);
    EXPECT_STREQ(av[0].w.s->name, "object (dtest)");
    // The atom array is allocated for the caller, who has to release it.
    sysmem_freeptr(av);
}

TEST_F(Dispatch, LookupFamily)
{
    kiv_symbol *s = gensym("int");
    // For a method that exists the lookups agree. They differ when it does not: getfn posts and
    // returns nullfn, egetfn silently returns a function that gives 0, zgetfn returns null, and
    // object_getmethod returns method_false. Only zgetfn's result therefore needs a null test
    // before it is called.
    EXPECT_EQ(getfn(x, s), kmeth(m_int));
    EXPECT_EQ(egetfn(x, s), kmeth(m_int));
    EXPECT_EQ(zgetfn(x, s), kmeth(m_int));
    EXPECT_EQ(object_getmethod(x, s), kmeth(m_int));
    EXPECT_EQ(object_getmethod(x, gensym("free")), kmeth(object_free));
    EXPECT_EQ(object_getmethod(x, gensym("nosuch")), kmeth(method_false));
    EXPECT_EQ(object_getmethod(nullptr, s), kmeth(method_false));
    EXPECT_EQ(object_mess(x, s)->m_fun, kmeth(m_int));
    EXPECT_EQ(object_mess(x, gensym("free"))->m_fun, kmeth(object_free));
    EXPECT_EQ(object_mess(x, gensym("nosuch")), nullptr);
    // A null object still yields a usable entry that runs method_false, whereas a live object
    // without the method yields null, as the line before shows.
    EXPECT_EQ(object_mess(nullptr, s)->m_fun, kmeth(method_false));

    console_lines_clear();
    kiv_symbol *missing = gensym("nosuch");
    kiv_method e = egetfn(x, missing);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e(x), nullptr); // a function that returns 0
    EXPECT_EQ(zgetfn(x, missing), nullptr);
    // Must come before getfn, which does post.
    EXPECT_TRUE(lines().empty()); // both silent
    EXPECT_EQ(getfn(x, missing), kmeth(nullfn));
    std::vector<Line> want = {{kError, "doesn't understand \"nosuch\"", nullptr}};
    EXPECT_EQ(lines(), want);
}

// Pointers that are not live objects: never read, each path posts its own text.
TEST_F(Dispatch, InvalidPointersAreRefusedUnread)
{
    // A block that looks like a live object but was never allocated as one.
    struct {
        kiv_object ob;
        char rest[32];
    } fake{};
    // Copies the message list and magic number of a real dtest object, so its contents alone would
    // pass. Only the record of live objects can show that it was never allocated as one.
    fake.ob.o_messlist = g_dtest->c_messlist + 1;
    fake.ob.o_magic = KIV_OBJECT_MAGIC;
    // Its address once was a live object, and the memory may still look like one after the free.
    void *freed = object_alloc(g_dtest);
    object_free(freed);

    const std::vector<std::pair<const char *, void *>> pointers = {
        {"unmapped", reinterpret_cast<void *>(uintptr_t(0x10))},
        {"wild", reinterpret_cast<void *>(uintptr_t(0x7fffdeadbee0))},
        {"look-alike", &fake},
        {"freed", freed},
    };
    kiv_symbol *s = gensym("int");
    for (auto &[name, p] : pointers) {
        SCOPED_TRACE(name);
        console_lines_clear();
        kiv_atom a = L(1);
        g_log.clear();
        EXPECT_EQ(typedmess(p, s, 1, &a), nullptr);
        EXPECT_EQ(getfn(p, s), kmeth(nullfn));
        // For a bad pointer egetfn gives nullfn and posts, although it is silent when a live
        // object merely lacks the method.
        EXPECT_EQ(egetfn(p, s), kmeth(nullfn));
        EXPECT_EQ(zgetfn(p, s), kmeth(nullfn));
        EXPECT_EQ(object_method(p, s, (void *)1), nullptr);
        EXPECT_EQ(object_method_typed(p, s, 1, &a, nullptr), -1);
        EXPECT_EQ(object_getmethod(p, s), kmeth(method_false));
        EXPECT_EQ(object_mess(p, s)->m_fun, kmeth(method_false));
        EXPECT_EQ(object_method_direct_getmethod(p, s), kmeth(nullfn));
        EXPECT_EQ(object_isnogood(p), 1);
        EXPECT_EQ(object_class(p), nullptr);
        EXPECT_EQ(object_classname(p), gensym(""));
        EXPECT_EQ(g_log, "");
        // Twelve calls leave seven lines, in call order: four name the function that refused the
        // pointer, three share one warning, and the other calls refuse it silently.
        std::vector<Line> want = {
            {kBug, "typedmess: int: corrupt object", nullptr},
            {kBug, "getfn (int): corrupt object", nullptr},
            {kBug, "egetfn (int): corrupt object", nullptr},
            {kBug, "zgetfn (int): corrupt object", nullptr},
            {kWarning, "method int called on invalid object", nullptr},
            {kWarning, "method int called on invalid object", nullptr},
            {kWarning, "method int called on invalid object", nullptr},
        };
        EXPECT_EQ(lines(), want);
    }
}

// Entered in the registry but its magic cleared: every typed path refuses it
// with its corrupt-object text.
TEST_F(Dispatch, ClearedMagicIsCorrupt)
{
    // Static storage is zeroed and outlives the test body, so the registry never holds the address
    // of a dead stack object.
    static kiv_object cleared;
    cleared.o_messlist = g_dtest->c_messlist + 1;
    cleared.o_magic = 0;
    // Entered by hand so that the registry check passes and the cleared magic number is what gets
    // the object refused.
    object_live_enter(&cleared);
    kiv_symbol *s = gensym("int");
    kiv_atom a = L(1);
    EXPECT_EQ(object_isnogood(&cleared), 1);
    EXPECT_EQ(typedmess(&cleared, s, 1, &a), nullptr);
    EXPECT_EQ(getfn(&cleared, s), kmeth(nullfn));
    EXPECT_EQ(zgetfn(&cleared, s), kmeth(nullfn));
    EXPECT_EQ(object_method(&cleared, s, (void *)1), nullptr);
    EXPECT_EQ(object_mess(&cleared, s)->m_fun, kmeth(method_false));
    EXPECT_EQ(g_log, "");
    // Only three of the calls post. object_method and object_mess also refuse the object but stay
    // silent, unlike object_method with an unregistered pointer.
    std::vector<Line> want = {{kBug, "typedmess: int: corrupt object", nullptr},
                              {kBug, "getfn (int): corrupt object", nullptr},
                              {kBug, "zgetfn (int): corrupt object", nullptr}};
    EXPECT_EQ(lines(), want);
    // The entry was made by hand, so it is removed by hand. Otherwise later lookups would still
    // find this address.
    object_live_leave(&cleared);
}

// The new-object receiver: its methods get no object argument, and their
// result is kept as the newest object.
namespace {
// The first parameter is the first atom, not the receiver. Called in the ordinary way, it would
// take the object pointer for its number.
void *legacy_new_typed(kiv_atom_long a, double b)
{
    logf("legacy %lld %g", static_cast<long long>(a), b);
    return g_target;
}
void *legacy_new_gimme(kiv_symbol *s, kiv_atom_long ac, kiv_atom *)
{
    logf("legacy gimme %s %lld", s->name, static_cast<long long>(ac));
    return reinterpret_cast<void *>(intptr_t(0x99));
}
void *legacy_new_none()
{
    logf("legacy none");
    return nullptr;
}
} // namespace

TEST_F(Dispatch, NewObjectReceiver)
{
    // Three shapes of creator: typed codes, the raw atom list, and no arguments at all.
    kiv_class *c = class_new("dtest_receiver", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(c, kmeth(legacy_new_typed), "dtest_legacy", KIV_A_LONG, KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(legacy_new_gimme), "dtest_legacy_g", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(legacy_new_none), "dtest_legacy_n", 0);
    void *receiver = object_alloc(c);
    kiv_symbol *n = gensym("#N");
    // start-up binds the legacy creator: this test's receiver stands in for it
    kiv_object *creator = n->thing;
    ASSERT_NE(creator, nullptr);
    // The binding of "#N" is what makes typedmess treat this object as the new-object receiver, so
    // it must be in place before the first message.
    n->thing = static_cast<kiv_object *>(receiver);
    void **newest = reinterpret_cast<void **>(gensym("g_kiv_newest")->thing);
    ASSERT_NE(newest, nullptr);

    kiv_atom av[2] = {L(3), F(0.5)};
    EXPECT_EQ(typedmess(receiver, gensym("dtest_legacy"), 2, av), g_target);
    EXPECT_EQ(*newest, g_target);
    EXPECT_EQ(typedmess(receiver, gensym("dtest_legacy_g"), 2, av), reinterpret_cast<void *>(0x99));
    // The result is stored just as the method returned it, even 0x99, which is no object, and null
    // further down. The test only compares it and never reads through it.
    EXPECT_EQ(*newest, reinterpret_cast<void *>(0x99));
    EXPECT_EQ(typedmess(receiver, gensym("dtest_legacy_n"), 0, nullptr), nullptr);
    EXPECT_EQ(*newest, nullptr);
    EXPECT_EQ(g_log, "legacy 3 0.5; legacy gimme dtest_legacy_g 2; legacy none");
    // A name the receiver answers is a legacy class: never loaded as an external.
    EXPECT_EQ(class_findbyname(gensym("box"), gensym("dtest_legacy")), nullptr);

    // The start-up creator goes back before the receiver is freed, so "#N" is never left naming a
    // dead object.
    n->thing = creator;
    object_free(receiver);
    class_free(c);
}

// Per-object methods: the object's own table first, then the class's.
namespace {
void *m_own(void *x, kiv_atom_long v)
{
    logf("own %s %lld", who(x), static_cast<long long>(v));
    return reinterpret_cast<void *>(intptr_t(21));
}
} // namespace

TEST_F(Dispatch, PerObjectMethods)
{
    kiv_class *c = class_new("dtest_own", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(c, kmeth(m_int), "int", KIV_A_LONG, 0);
    // Two objects of one class, with the extra method added to the first only. The second shows
    // that it does not spread through the class.
    void *a = object_alloc(c);
    void *b = object_alloc(c);
    g_target = a;
    ASSERT_EQ(object_addmethod(a, kmeth(m_own), "own", KIV_A_LONG, 0), 0);
    // The mark is set on the class and not on the object, so b's class carries it too although b
    // has no methods of its own.
    EXPECT_TRUE(c->c_flags & KIV_CLASS_OBJMETHODS);
    ASSERT_NE(object_getmethod_object(a, gensym("own")), nullptr);
    EXPECT_EQ(object_getmethod_object(b, gensym("own")), nullptr);

    kiv_atom v = L(4);
    EXPECT_EQ(typedmess(a, gensym("own"), 1, &v), reinterpret_cast<void *>(21));
    EXPECT_EQ(typedmess(a, gensym("int"), 1, &v), reinterpret_cast<void *>(11)); // the class's method
    // This class has no "anything", so b refuses the message and the log gains no entry.
    EXPECT_EQ(typedmess(b, gensym("own"), 1, &v), nullptr);
    EXPECT_EQ(g_log, "own target 4; int 4");
    EXPECT_EQ(getfn(a, gensym("own")), kmeth(m_own));
    EXPECT_EQ(object_method(a, gensym("own"), (void *)6), reinterpret_cast<void *>(21));
    EXPECT_EQ(object_method(a, gensym("classname")), gensym("dtest_own"));
    // For an object with its own methods an unknown selector gives a method_false entry.
    // LookupFamily shows null for an object without them.
    EXPECT_EQ(object_mess(a, gensym("nosuch"))->m_fun, kmeth(method_false));

    // Taken out without freeing, then deleted.
    void *mo = object_getmethod_object(a, gensym("own"));
    // Only unlinks the method object, which then belongs to the caller and must be freed
    // separately. object_deletemethod, used below, unlinks and frees in one step and returns -1
    // when the name is no longer there.
    EXPECT_EQ(object_chuckmethod(a, gensym("own")), 0);
    EXPECT_EQ(object_getmethod_object(a, gensym("own")), nullptr);
    EXPECT_EQ(object_isnogood(mo), 0);
    object_free(mo);
    ASSERT_EQ(object_addmethod(a, kmeth(m_own), "own2", KIV_A_LONG, 0), 0);
    mo = object_getmethod_object(a, gensym("own2"));
    EXPECT_EQ(object_deletemethod(a, gensym("own2")), 0);
    EXPECT_EQ(object_isnogood(mo), 1);
    EXPECT_EQ(object_deletemethod(a, gensym("own2")), -1);
    object_free(a);
    object_free(b);
    // The target is already freed, so the pointer is cleared to keep TearDown from freeing it
    // again.
    g_target = nullptr;
}

// The kept entry answers as the full search: the same calls, posts and
// results, a method added later is reached, and what the class's list alone
// cannot decide goes the full way.
namespace {
// Everything a sender can observe from one message: the result, the methods that ran and the lines
// posted.
struct Heard {
    void *result;
    std::string called;
    std::vector<Line> posted;
};

// Clears the log and the console, runs the call and gathers its effects. Anything heard earlier is
// lost, so a result has to be kept in a variable before the next call.
template <class Send>
Heard hear(Send send)
{
    g_log.clear();
    console_lines_clear();
    void *r = send();
    return {r, g_log, lines()};
}

void *m_late(void *, kiv_atom_long v)
{
    logf("late %lld", static_cast<long long>(v));
    return reinterpret_cast<void *>(intptr_t(77));
}
} // namespace

TEST_F(Dispatch, KeptEntriesAnswerAsTheFullSearch)
{
    kiv_class *n = class_new("dtest_noattr", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(n, kmeth(m_int), "int", KIV_A_LONG, 0);
    class_addmethod(n, kmeth(m_anything), "anything", KIV_A_GIMME, 0);
    // The flag is set on this class but not on dtest or dplain, so both kinds of class are
    // compared.
    n->c_flags |= KIV_CLASS_NOATTR;
    void *y = object_alloc(n);
    ASSERT_NE(y, nullptr);
    struct Send {
        void *to;
        const char *selector;
        std::vector<kiv_atom> atoms;
    };
    const std::vector<Send> sends = {
        {x, "int", {F(2.7)}},     {x, "sym", {L(1)}},         {x, "gimme", {L(1), S("a")}},
        {x, "zork", {L(1)}},      {x, "direct", {L(1)}},      {x, "gimmeback", {L(1)}},
        {x, "obj:box:nowhere", {}}, {g_target, "zork", {L(1)}}, {g_target, "int", {}},
        {y, "zork", {L(2)}},      {y, "int", {L(3)}},         {y, "late", {L(4)}},
    };
    // The first round can fill the kept entries, and the second can then answer from them. One
    // round alone might never use an entry that was already kept.
    for (int round = 0; round < 2; round++)
        for (const Send &s : sends) {
            SCOPED_TRACE(std::string(s.selector) + " round " + std::to_string(round));
            auto *av = const_cast<kiv_atom *>(s.atoms.data());
            const auto ac = kiv_atom_long(s.atoms.size());
            // The full search gives the expected outcome, and the kept form of the same message
            // must match it, posts included.
            Heard full = hear([&] { return typedmess(s.to, gensym(s.selector), ac, av); });
            Heard kept = hear([&] { return typedmess_kept(s.to, gensym(s.selector), ac, av); });
            EXPECT_EQ(kept.result, full.result);
            EXPECT_EQ(kept.called, full.called);
            EXPECT_EQ(kept.posted, full.posted);
            kiv_atom rf{}, rk{};
            full = hear([&] {
                // The error code is passed through a pointer so that hear can carry it in the same
                // field as an ordinary result.
                return reinterpret_cast<void *>(intptr_t(object_method_typed(s.to, gensym(s.selector), ac, av, &rf)));
            });
            kept = hear([&] {
                return reinterpret_cast<void *>(
                    intptr_t(object_method_typed_kept(s.to, gensym(s.selector), ac, av, &rk)));
            });
            EXPECT_EQ(kept.result, full.result);
            EXPECT_EQ(kept.called, full.called);
            EXPECT_EQ(kept.posted, full.posted);
            EXPECT_EQ(rk.type, rf.type);
            EXPECT_EQ(rk.w.l, rf.w.l);
        }
    // a method added after the entry was kept is reached at once
    kiv_atom v = L(5);
    // No "late" method exists yet, so the selector is kept as going to "anything". The next send
    // proves that adding the method makes that answer stale at once.
    EXPECT_EQ(hear([&] { return typedmess_kept(y, gensym("late"), 1, &v); }).called, "anything late 1");
    class_addmethod(n, kmeth(m_late), "late", KIV_A_LONG, 0);
    Heard late = hear([&] { return typedmess_kept(y, gensym("late"), 1, &v); });
    EXPECT_EQ(late.called, "late 5");
    EXPECT_EQ(late.result, reinterpret_cast<void *>(intptr_t(77)));
    // a freed object is refused as the full dispatch refuses it
    object_free(y);
    // Both sides send to the freed object and must post the same refusal. A kept entry is thus no
    // way round the check that the receiver is alive.
    EXPECT_EQ(hear([&] { return typedmess_kept(y, gensym("int"), 1, &v); }).posted,
              hear([&] { return typedmess(y, gensym("int"), 1, &v); }).posted);
    class_free(n);
}

// A typed inlet calls what its owner's class has under the inlet's name when
// the inlet is made (not "anything"): a method added or replaced between two
// inlets is what the second one calls.
TEST_F(Dispatch, TypedInletsTakeTheMethodTheListHasWhenMade)
{
    kiv_class *n = class_new("dtest_inlets", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_addmethod(n, kmeth(m_anything), "anything", KIV_A_GIMME, 0);
    n->c_flags |= KIV_CLASS_NOATTR;
    // Makes an owner and an inlet, sends v and returns three parts: what ran while the inlet was
    // made, how many lines that posted, and what the message called. "|0|late 2" means a quiet
    // start and then one call with 2.
    auto sent = [&](kiv_atom_long v) {
        void *y = object_alloc(n);
        void *in = nullptr;
        // Number 1 gives the inlet the name "in1", so an "int" sent to it runs the owner's "in1"
        // method and not the one called "int".
        Heard made = hear([&] { return in = intin(y, 1); });
        kiv_atom a = L(v);
        Heard h = hear([&] { return typedmess(in, gensym("int"), 1, &a); });
        // A new owner and inlet for each call, so the method is looked up again instead of carried
        // over from the previous inlet.
        object_free(y);
        return made.called + "|" + std::to_string(made.posted.size()) + "|" + h.called;
    };
    EXPECT_EQ(sent(1), "|1|"); // "doesn't understand" once made, nothing called
    // Repeated so that the second inlet may use what was kept from the first. The outcome has to
    // be the same both times.
    EXPECT_EQ(sent(1), "|1|");
    // Added between two inlets: an earlier "not found" must not be remembered, so the next inlet
    // calls m_late without complaint.
    class_addmethod(n, kmeth(m_late), "in1", KIV_A_LONG, 0);
    EXPECT_EQ(sent(2), "|0|late 2");
    EXPECT_EQ(sent(2), "|0|late 2");
    class_addmethod(n, kmeth(m_int), "in1", KIV_A_LONG, 0); // replaced in its place
    EXPECT_EQ(sent(3), "|0|int 3");
    EXPECT_EQ(sent(3), "|0|int 3");
    class_free(n);
}
