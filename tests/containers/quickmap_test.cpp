// Two-key map: lookups from both sides, re-adding keys, dropping, and the
// invariants after every step of random sequences checked against a model.
#include "container_test_util.h"

#include <kiv/kiv_quickmap.h>

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

void *P(intptr_t v)
{
    return reinterpret_cast<void *>(v);
}

class Quickmap : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
};

void *fwd(kiv_quickmap *m, void *k1)
{
    void *k2 = P(-1);
    return quickmap_lookup_key1(m, k1, &k2) == 0 ? k2 : P(-1);
}

void *back(kiv_quickmap *m, void *k2)
{
    void *k1 = P(-1);
    return quickmap_lookup_key2(m, k2, &k1) == 0 ? k1 : P(-1);
}

TEST_F(Quickmap, AddLookupDrop)
{
    kiv_quickmap *m = quickmap_new();
    ASSERT_NE(m, nullptr);
    kiv_symbol *a = gensym("qa"), *b = gensym("qb");
    EXPECT_EQ(quickmap_add(m, a, b), 0);
    EXPECT_EQ(fwd(m, a), b);
    EXPECT_EQ(back(m, b), a);
    void *out = P(1);
    EXPECT_EQ(quickmap_lookup_key1(m, b, &out), -1);
    EXPECT_EQ(out, nullptr);
    // A pair never added: nothing changes.
    EXPECT_EQ(quickmap_drop(m, a, gensym("qc")), -1);
    EXPECT_EQ(quickmap_drop(m, gensym("qc"), b), -1);
    EXPECT_EQ(fwd(m, a), b);
    EXPECT_EQ(quickmap_drop(m, a, b), 0);
    EXPECT_EQ(fwd(m, a), P(-1));
    EXPECT_EQ(back(m, b), P(-1));
    EXPECT_EQ(quickmap_add(nullptr, a, b), -1);
    freeobject(m);
    EXPECT_STREQ(a->name, "qa"); // keys are never released
}

TEST_F(Quickmap, ReAddingAKeyRemovesItsOldPairInBothDirections)
{
    kiv_quickmap *m = quickmap_new();
    // Same first key, new second key: the old second key is gone backwards.
    quickmap_add(m, P(1), P(10));
    quickmap_add(m, P(1), P(20));
    EXPECT_EQ(fwd(m, P(1)), P(20));
    EXPECT_EQ(back(m, P(20)), P(1));
    EXPECT_EQ(back(m, P(10)), P(-1));
    // Same second key, new first key: the old first key is gone forwards.
    quickmap_add(m, P(2), P(20));
    EXPECT_EQ(back(m, P(20)), P(2));
    EXPECT_EQ(fwd(m, P(2)), P(20));
    EXPECT_EQ(fwd(m, P(1)), P(-1));
    // Both keys in different pairs: both pairs go.
    quickmap_add(m, P(3), P(30));
    quickmap_add(m, P(2), P(30));
    EXPECT_EQ(fwd(m, P(3)), P(-1));
    EXPECT_EQ(back(m, P(20)), P(-1));
    EXPECT_EQ(fwd(m, P(2)), P(30));
    EXPECT_EQ(back(m, P(30)), P(2));
    freeobject(m);
}

TEST_F(Quickmap, RandomSequenceAgainstAModel)
{
    std::mt19937 rng(11);
    kiv_quickmap *m = quickmap_new();
    std::map<intptr_t, intptr_t> f, b; // the model: each key in at most one pair
    const int keys = 24;
    for (int step = 0; step < 4000; step++) {
        intptr_t k1 = 1 + intptr_t(rng() % keys), k2 = 1000 + intptr_t(rng() % keys);
        if (rng() % 3) {
            ASSERT_EQ(quickmap_add(m, P(k1), P(k2)), 0);
            if (f.count(k1))
                b.erase(f[k1]);
            if (b.count(k2))
                f.erase(b[k2]);
            f[k1] = k2;
            b[k2] = k1;
        } else {
            bool paired = f.count(k1) && f[k1] == k2;
            ASSERT_EQ(quickmap_drop(m, P(k1), P(k2)), paired ? 0 : -1);
            if (paired) {
                f.erase(k1);
                b.erase(k2);
            }
        }
        for (intptr_t k = 1; k <= keys; k++) {
            ASSERT_EQ(fwd(m, P(k)), f.count(k) ? P(f[k]) : P(-1)) << "step " << step;
            ASSERT_EQ(back(m, P(1000 + k - 1)), b.count(1000 + k - 1) ? P(b[1000 + k - 1]) : P(-1)) << "step " << step;
        }
    }
    freeobject(m);
}

TEST_F(Quickmap, WritersOnSeveralThreadsKeepOnePairPerKey)
{
    kiv_quickmap *m = quickmap_new();
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; t++)
        ts.emplace_back([m, t] {
            std::mt19937 rng{unsigned(t)};
            for (int i = 0; i < 2000; i++)
                quickmap_add(m, P(1 + rng() % 16), P(100 + rng() % 16));
        });
    for (auto &t : ts)
        t.join();
    for (intptr_t k = 1; k <= 16; k++) {
        void *k2 = fwd(m, P(k));
        if (k2 != P(-1)) {
            EXPECT_EQ(back(m, k2), P(k));
        }
    }
    for (intptr_t k = 100; k < 116; k++) {
        void *k1 = back(m, P(k));
        if (k1 != P(-1)) {
            EXPECT_EQ(fwd(m, k1), P(k));
        }
    }
    // Read-only for lookups from another thread, then freed.
    std::thread ro([m] { quickmap_readonly(m, 1); });
    ro.join();
    (void)fwd(m, P(1));
    freeobject(m);
}

} // namespace
