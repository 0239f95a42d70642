// The fifo: most recent first, cut at its capacity.
#include <gtest/gtest.h>

#include <kiv/kiv_fifo.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_env.h"

#include <string>
#include <vector>

namespace {

// Pushes symbols into small fifos and compares their content as one string, newest first. items()
// reads a fifo without changing it, so a test can look between steps. The arrays that the getters
// hand out belong to the caller and are freed here, while the symbols in them are not.
class Fifo : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
};

// Joins the names with single spaces. For an empty fifo the count is 0 and the array null, which
// gives an empty string.
std::string items(kiv_fifo *f)
{
    kiv_atom_long n = 0;
    void **a = nullptr;
    fifo_getarray(f, &n, &a);
    std::string s;
    for (kiv_atom_long i = 0; i < n; i++)
        s += std::string(i ? " " : "") + static_cast<kiv_symbol *>(a[i])->name;
    sysmem_freeptr(a);
    return s;
}

std::vector<kiv_atom> syms(std::initializer_list<const char *> names)
{
    std::vector<kiv_atom> v;
    for (const char *n : names) {
        kiv_atom a;
        a.type = KIV_A_SYM;
        a.w.s = gensym(n);
        v.push_back(a);
    }
    return v;
}

TEST_F(Fifo, PushDropsTheOldest)
{
    kiv_fifo *f = fifo_new(3);
    // A push returns the item it drove out, or null while there is room.
    EXPECT_EQ(fifo_push(f, gensym("a")), nullptr);
    fifo_push(f, gensym("b"));
    fifo_push(f, gensym("c"));
    EXPECT_EQ(fifo_push(f, gensym("d")), gensym("a"));
    EXPECT_EQ(items(f), "d c b");
    EXPECT_EQ(fifo_contains(f, gensym("b")), 1);
    EXPECT_EQ(fifo_contains(f, gensym("a")), 0);
    EXPECT_EQ(fifo_touch(f, gensym("d")), nullptr); // already first
    EXPECT_EQ(items(f), "d c b");
    // A touch moves an item that is already there to the front and drops nothing. A touch with a
    // new item works like a push: e goes in and c, the oldest, comes out.
    EXPECT_EQ(fifo_touch(f, gensym("b")), nullptr);
    EXPECT_EQ(items(f), "b d c");
    EXPECT_EQ(fifo_touch(f, gensym("e")), gensym("c"));
    EXPECT_EQ(items(f), "e b d");
    fifo_clear(f);
    EXPECT_EQ(items(f), "");
    // Clearing empties the fifo but leaves it ready for use.
    fifo_push(f, gensym("z"));
    EXPECT_EQ(items(f), "z");
    freeobject(f);
}

TEST_F(Fifo, PushAtomsOrderAndTouch)
{
    // Without flags the atoms are pushed from last to first, so the list reads as given; the
    // forward flag pushes from first to last and turns it round. With touch, a b a is pushed as a,
    // b, a: the last a moves the existing one to the front instead of adding a second, which
    // leaves a b.
    const struct {
        std::initializer_list<const char *> in;
        kiv_int32 flags;
        const char *out;
    } cases[] = {
        {{"a", "b", "c"}, 0, "a b c"},
        {{"a", "b", "c"}, KIV_FIFO_FORWARD, "c b a"},
        {{"a", "b", "a"}, KIV_FIFO_TOUCH, "a b"},
        {{"a", "b", "a"}, 0, "a b a"},
    };
    for (const auto &c : cases) {
        kiv_fifo *f = fifo_new(10);
        const auto av = syms(c.in);
        fifo_pushatoms(f, kiv_atom_long(av.size()), av.data(), c.flags);
        EXPECT_EQ(items(f), c.out) << c.flags;
        freeobject(f);
    }
}

TEST_F(Fifo, OtherAtomsPushTheirSymbols)
{
    kiv_fifo *f = fifo_new(10);
    kiv_string *str = string_new("from string");
    kiv_atom av[2];
    av[0].type = KIV_A_LONG;
    av[0].w.l = 7;
    av[1].type = KIV_A_OBJ;
    av[1].w.o = reinterpret_cast<kiv_object *>(str);
    // Pushed forward, the string is the last in and so comes out first.
    fifo_pushatoms(f, 2, av, KIV_FIFO_FORWARD);
    kiv_atom_long n = 0;
    kiv_atom *out = nullptr;
    fifo_getatoms(f, &n, &out);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(out[0].type, KIV_A_SYM);
    EXPECT_STREQ(out[0].w.s->name, "from string");
    EXPECT_EQ(out[1].w.s, gensym(""));
    sysmem_freeptr(out);
    freeobject(str);
    freeobject(f);
}

TEST_F(Fifo, EmptyFifoLeavesOutValues)
{
    kiv_fifo *f = fifo_new(2);
    kiv_atom_long n = 42;
    kiv_atom sentinel;
    kiv_atom *out = &sentinel;
    // On an empty fifo this getter writes neither output, so callers must set both beforehand.
    fifo_getatoms(f, &n, &out);
    EXPECT_EQ(n, 42);
    EXPECT_EQ(out, &sentinel);
    // A value other than null, to show that fifo_getarray, unlike fifo_getatoms, does reset its
    // outputs.
    void **a = reinterpret_cast<void **>(1);
    fifo_getarray(f, &n, &a);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(a, nullptr);
    freeobject(f);
}

} // namespace
