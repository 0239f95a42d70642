// Typed calls by argument pattern: every supported pattern reaches a probe
// method declared with exactly that parameter list, with the values in order,
// through the register shapes, through libffi and through typedmess.
#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kernel/objects/typedcall.h"
#include "kiv_test_env.h"

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Builds probe functions at compile time, one pair per supported argument pattern, and checks that
// the typed call paths deliver every argument unchanged and in order. A pattern yields three
// things: its probes, a number that names it, and atoms with the values to expect. The probes
// write what they receive into file-level globals, so a test resets those before a call and
// compares them afterwards. The last test covers combinations without a pattern: nothing is
// called, null comes back and one console line is posted.
struct Arg {
    bool is_float;
    int64_t w;
    double d;
    bool operator==(const Arg &o) const { return is_float == o.is_float && w == o.w && d == o.d; }
};

// Lets a failed comparison of argument lists print readable values: a float as its number, a word
// with a leading w, so that w5 and 5 can be told apart.
std::ostream &operator<<(std::ostream &os, const Arg &a)
{
    return a.is_float ? os << a.d : os << "w" << a.w;
}

// The probes are plain function pointers and can't carry state, so they report through these
// globals.
std::vector<Arg> g_args;
void *g_x = nullptr;
int g_calls = 0;
// Returned by every probe. It is not null, so a call that reached its probe differs from a refused
// one, which returns nullptr.
void *const kResult = reinterpret_cast<void *>(intptr_t(0x5eed));

// The member that doesn't apply is set to zero, here and in atoms_for(), because Arg's comparison
// looks at all three members.
template <class T>
void record(T v)
{
    if constexpr (std::is_same_v<T, double>)
        g_args.push_back({true, 0, v});
    else
        g_args.push_back({false, v, 0.0});
}

// Parameter I is a double when bit I of Mask is set, else a 64-bit word.
template <unsigned Mask, size_t I>
using param_t = std::conditional_t<((Mask >> I) & 1u) != 0, double, int64_t>;

// Expands to a function with exactly N parameters after the object, each typed by its bit in Mask.
// With N = 2 and Mask = 2 the probe is (void *, int64_t, double).
template <unsigned Mask, size_t... I>
kiv_method probe_with_object(std::index_sequence<I...>)
{
    // The unary plus turns the captureless lambda into a function pointer, which kmeth() is given.
    // The fold over the comma operator runs left to right, so g_args keeps the parameter order.
    return kmeth(+[](void *x, param_t<Mask, I>... a) -> void * {
        g_calls++;
        g_x = x;
        (record(a), ...);
        return kResult;
    });
}

template <unsigned Mask, size_t... I>
kiv_method probe_without_object(std::index_sequence<I...>)
{
    return kmeth(+[](param_t<Mask, I>... a) -> void * {
        g_calls++;
        (record(a), ...);
        return kResult;
    });
}

struct Pattern {
    int count;
    // Bits at or above count stay zero.
    unsigned float_mask; // bit i: argument i is a float
    kiv_method with_object;
    kiv_method without_object;
};

template <size_t N, unsigned Mask>
Pattern make_pattern()
{
    return {int(N), Mask, probe_with_object<Mask>(std::make_index_sequence<N>{}),
            probe_without_object<Mask>(std::make_index_sequence<N>{})};
}

template <size_t N>
void add_mixes(std::vector<Pattern> &v)
{
    // The sequence supplies every mask from 0 to 2^N - 1 as a template argument. N = 2 gives masks
    // 0, 1, 2 and 3, hence four patterns.
    [&]<unsigned... M>(std::integer_sequence<unsigned, M...>) {
        (v.push_back(make_pattern<N, M>()), ...);
    }(std::make_integer_sequence<unsigned, (1u << N)>{});
}

// The 34 supported patterns: every mix of one to four, all-word five to eight.
const std::vector<Pattern> &patterns()
{
    // Built on first use and then shared, so the references the tests hold stay valid.
    static const std::vector<Pattern> all = [] {
        std::vector<Pattern> v;
        add_mixes<1>(v);
        add_mixes<2>(v);
        add_mixes<3>(v);
        add_mixes<4>(v);
        v.push_back(make_pattern<5, 0>());
        v.push_back(make_pattern<6, 0>());
        v.push_back(make_pattern<7, 0>());
        v.push_back(make_pattern<8, 0>());
        return v;
    }();
    return all;
}

// Packs the pattern into one number, four bits per argument with the first argument lowest: 1 for
// a word, 2 for a float. Three arguments with float_mask 2 (only the middle one a float) give 1 +
// (2 << 4) + (1 << 8) = 0x121. The console message for an unknown combination shows the same
// number in decimal.
unsigned pattern_number(const Pattern &p)
{
    unsigned n = 0;
    for (int i = 0; i < p.count; i++)
        n |= ((p.float_mask >> i) & 1u ? 2u : 1u) << (4 * i);
    return n;
}

int g_dummy_object;

// Atoms for a pattern: words cycle through whole numbers, symbols and objects.
std::vector<kiv_atom> atoms_for(const Pattern &p, std::vector<Arg> &expect)
{
    std::vector<kiv_atom> av;
    for (int i = 0; i < p.count; i++) {
        kiv_atom a{};
        if ((p.float_mask >> i) & 1u) {
            a.type = KIV_A_FLOAT;
            // Differs by position and by pattern, and is exact in binary, so comparing with == is
            // sound: argument 2 of 4 is 42.25.
            a.w.f = i + 0.25 + 10 * p.count;
            expect.push_back({true, 0, a.w.f});
        } else if (i % 3 == 0) {
            a.type = KIV_A_LONG;
            // Needs more than 32 bits and is negative, so a path that cuts the word short or loses
            // its sign fails the comparison.
            a.w.l = -1000 - i - (int64_t(1) << 40);
            expect.push_back({false, a.w.l, 0.0});
        } else if (i % 3 == 1) {
            a.type = KIV_A_SYM;
            a.w.s = gensym(("tc" + std::to_string(i)).c_str());
            expect.push_back({false, reinterpret_cast<intptr_t>(a.w.s), 0.0});
        } else {
            a.type = KIV_A_OBJ;
            // Only the address is compared in the direct calls; nothing reads it as an object.
            a.w.o = reinterpret_cast<kiv_object *>(&g_dummy_object);
            expect.push_back({false, reinterpret_cast<intptr_t>(a.w.o), 0.0});
        }
        av.push_back(a);
    }
    return av;
}

std::string hex(unsigned n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%x", n);
    return buf;
}

std::vector<std::string> posted()
{
    std::vector<std::string> out;
    for (kiv_atom_long i = 0; i < console_lines_count(); i++) {
        char text[1024];
        console_lines_get(i, nullptr, text, sizeof text);
        out.push_back(text);
    }
    return out;
}

class TypedCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        post_setecho(0);
        // Lines left by an earlier test would otherwise show up in posted().
        console_lines_clear();
    }
};

using Caller = void *(*)(kiv_method, void *, kiv_symbol *, kiv_atom_long, const kiv_atom *);

// Drops the object argument so that the entry points without an object fit the Caller signature
// and share one loop with the others.
void *call_new(kiv_method fn, void *, kiv_symbol *s, kiv_atom_long n, const kiv_atom *av)
{
    return typedcall_new(fn, s, n, av);
}
void *call_new_ffi(kiv_method fn, void *, kiv_symbol *s, kiv_atom_long n, const kiv_atom *av)
{
    return typedcall_new_ffi(fn, s, n, av);
}

} // namespace

TEST_F(TypedCall, ThirtyFourPatterns)
{
    // 2 + 4 + 8 + 16 mixes for one to four arguments, plus 4 all-word patterns.
    ASSERT_EQ(patterns().size(), 34u);
}

TEST_F(TypedCall, EveryPatternReachesItsProbe)
{
    struct {
        const char *name;
        Caller call;
        bool with_object;
    } callers[] = {
        {"register shapes", typedcall_object, true},
        {"libffi", typedcall_object_ffi, true},
        {"register shapes, no object", call_new, false},
        {"libffi, no object", call_new_ffi, false},
    };
    // Never read; its address alone shows that the object pointer arrived.
    int object_marker;
    for (auto &caller : callers) {
        for (const Pattern &p : patterns()) {
            SCOPED_TRACE(std::string(caller.name) + " " + hex(pattern_number(p)));
            std::vector<Arg> expect;
            std::vector<kiv_atom> av = atoms_for(p, expect);
            g_args.clear();
            g_x = nullptr;
            g_calls = 0;
            kiv_method fn = caller.with_object ? p.with_object : p.without_object;
            void *r = caller.call(fn, &object_marker, gensym("probe"), p.count, av.data());
            EXPECT_EQ(r, kResult);
            EXPECT_EQ(g_calls, 1);
            EXPECT_EQ(g_args, expect);
            if (caller.with_object) {
                EXPECT_EQ(g_x, &object_marker);
            }
        }
    }
    EXPECT_TRUE(posted().empty());
}

// The whole path: typedmess converts by the entry's codes and calls through
// the pattern of the converted atoms.
TEST_F(TypedCall, EveryPatternThroughTypedmess)
{
    kiv_class *c = class_new("tctest", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    for (const Pattern &p : patterns()) {
        // Codes past count stay 0 and so end the list passed to class_addmethod(). The kinds
        // follow the same i % 3 cycle as atoms_for(), so conversion has nothing to change.
        int code[8] = {};
        for (int i = 0; i < p.count; i++)
            code[i] = (p.float_mask >> i) & 1u ? KIV_A_FLOAT : i % 3 == 0 ? KIV_A_LONG : i % 3 == 1 ? KIV_A_SYM : KIV_A_OBJ;
        class_addmethod(c, p.with_object, ("p" + hex(pattern_number(p))).c_str(), code[0], code[1], code[2], code[3],
                        code[4], code[5], code[6], 0);
        if (p.count == 8) // the eighth code of a full legacy entry
            class_mess(c, gensym(("p" + hex(pattern_number(p))).c_str()))->m_type[7] = KIV_A_SYM; // 7 % 3 == 1
    }
    // Drops whatever registration posted, so the final check covers the calls alone.
    console_lines_clear();
    void *x = object_alloc(c);
    for (const Pattern &p : patterns()) {
        SCOPED_TRACE(hex(pattern_number(p)));
        std::vector<Arg> expect;
        std::vector<kiv_atom> av = atoms_for(p, expect);
        // The obj code takes objects only: give live ones.
        for (size_t i = 0; i < av.size(); i++) {
            if (av[i].type == KIV_A_OBJ) {
                av[i].w.o = static_cast<kiv_object *>(x);
                expect[i].w = reinterpret_cast<intptr_t>(x);
            }
        }
        g_args.clear();
        g_calls = 0;
        EXPECT_EQ(typedmess(x, gensym(("p" + hex(pattern_number(p))).c_str()), p.count, av.data()), kResult);
        EXPECT_EQ(g_calls, 1);
        EXPECT_EQ(g_args, expect);
        EXPECT_EQ(g_x, x);
    }
    EXPECT_EQ(posted(), std::vector<std::string>{});
    object_free(x);
    class_free(c);
}

TEST_F(TypedCall, UnknownCombinationCallsNothing)
{
    // Takes an object and one word. None of the cases below may reach it.
    kiv_method probe = patterns().front().with_object;
    struct {
        std::vector<int> kinds; // 1 word, 2 float
        const char *text;
    } cases[] = {
        {{2, 1, 1, 1, 1}, "probe: 69906: unknown argument combination"},
        {{1, 1, 1, 1, 2}, "probe: 135441: unknown argument combination"},
        {{1, 2, 1, 2, 1, 2}, "probe: 2171169: unknown argument combination"},
    };
    for (auto &tc : cases) {
        SCOPED_TRACE(tc.text);
        std::vector<kiv_atom> av;
        for (int k : tc.kinds) {
            // The values stay zero, since the atom types alone decide the combination.
            kiv_atom a{};
            a.type = k == 2 ? KIV_A_FLOAT : KIV_A_LONG;
            av.push_back(a);
        }
        // Both entry points must refuse in the same way. The null object is fine here because no
        // method is entered.
        for (Caller call : {typedcall_object, typedcall_object_ffi}) {
            console_lines_clear();
            g_calls = 0;
            EXPECT_EQ(call(probe, nullptr, gensym("probe"), kiv_atom_long(av.size()), av.data()), nullptr);
            EXPECT_EQ(g_calls, 0);
            std::vector<kiv_console_line> recs(1);
            ASSERT_EQ(console_lines_count(), 1);
            char text[256];
            console_lines_get(0, &recs[0], text, sizeof text);
            EXPECT_EQ(recs[0].kind, 1);
            EXPECT_STREQ(text, tc.text);
        }
    }
    // And through typedmess: five codes with a float among them.
    kiv_class *c = class_new("tctest_bad", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    // Float first, then four words: 0x11112, which is 69906, as in the first case above.
    class_addmethod(c, probe, "mixed5", KIV_A_FLOAT, KIV_A_LONG, KIV_A_LONG, KIV_A_LONG, KIV_A_LONG, 0);
    void *x = object_alloc(c);
    // All five atoms are whole numbers, so the float in the reported number can only come from
    // conversion by the entry's codes. Unconverted atoms would give 0x11111, which is 69905.
    kiv_atom av[5] = {};
    for (auto &a : av)
        a.type = KIV_A_LONG;
    console_lines_clear();
    g_calls = 0;
    EXPECT_EQ(typedmess(x, gensym("mixed5"), 5, av), nullptr);
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(posted(), std::vector<std::string>{"mixed5: 69906: unknown argument combination"});
    object_free(x);
    class_free(c);
}
