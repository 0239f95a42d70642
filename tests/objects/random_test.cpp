// The "random" box against a reference model of its generator: seeded
// sequences, both scaling rules, re-seeding, and ranges below 1.
#include "objects_support.h"

#include <kiv/kiv_inlet.h>

#include <set>

using namespace objtest;

namespace {

// The minimal standard generator with its 32-entry table, written plainly
// (64-bit products) as the reference the object must agree with.
struct Reference {
    // Zero or below means not yet seeded; draw then fills the table first.
    int64_t state = 0;
    int64_t table[32] = {};
    int64_t last = 0;

    // The state stays below 2^31, so the product fits easily in 64 bits.
    void step() { state = state * 16807 % 2147483647; }
    explicit Reference(int64_t seed)
    {
        // Stored negated, so a positive seed makes the first draw fill the table.
        state = -seed;
        last = 0;
    }
    int64_t draw()
    {
        if (state <= 0 || last == 0) {
            state = state == 0 ? 1 : state < 0 ? -state : state;
            // The first eight steps are thrown away; the rest fill the table from the top down, k
            // = 8 going to slot 31 and k = 39 to slot 0.
            for (int k = 0; k < 40; k++) {
                step();
                if (k >= 8)
                    table[39 - k] = state;
            }
        }
        last = table[0];
        step();
        // Dividing by 2^26 turns a value below 2^31 - 1 into a slot from 0 to 31.
        const int64_t j = last / 67108864;
        last = table[j];
        table[j] = state;
        return last;
    }
    int64_t scaled(int64_t range)
    {
        const int64_t v = draw();
        // The small rule stays below the range: for 100 the largest case is 32766 * 100 >> 15 =
        // 99. From 32767 upwards the remainder is taken.
        return range < 32767 ? ((v % 32767) * range) >> 15 : v % range;
    }
};

std::vector<std::string> expected(int64_t seed, int64_t range, int n)
{
    Reference r(seed);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++)
        out.push_back("0:int " + std::to_string(r.scaled(range)));
    return out;
}

std::vector<std::string> draws(Box &b, int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; i++)
        for (const std::string &l : b.send("bang"))
            out.push_back(l);
    return out;
}

struct Random : ObjectsTest {};

} // namespace

TEST_F(Random, SeededSequenceMatchesTheGenerator)
{
    Box b("random", "100 1");
    const Lines got = draws(b, 50);
    EXPECT_EQ(got, expected(1, 100, 50));
    std::set<std::string> distinct(got.begin(), got.end());
    // Guards against a sequence that matches but hardly varies.
    EXPECT_GT(distinct.size(), 20u);
}

TEST_F(Random, TwoObjectsWithOneSeedAgree)
{
    Box a("random", "1000 12345"), b("random", "1000 12345");
    EXPECT_EQ(draws(a, 30), draws(b, 30));
}

TEST_F(Random, LargeRangeUsesTheModuloRule)
{
    Box b("random", "100000 7");
    EXPECT_EQ(draws(b, 40), expected(7, 100000, 40));
}

TEST_F(Random, RangeBelowOneIsOne)
{
    for (const char *args : {"1 5", "0 5", "-3 5"}) {
        Box b("random", args);
        for (const std::string &l : draws(b, 20))
            EXPECT_EQ(l, "0:int 0") << args;
    }
    Box b("random", "10 3");
    // The right inlet sets the range, and 0 counts as 1 there too.
    b.send("int 0", 1);
    for (const std::string &l : draws(b, 10))
        EXPECT_EQ(l, "0:int 0");
}

TEST_F(Random, SeedRestartsTheSequence)
{
    Box b("random", "50 9");
    // Moves the generator on, so the seed message has to rebuild the whole table to match a fresh
    // Reference.
    draws(b, 7);
    b.send("seed 9");
    EXPECT_EQ(draws(b, 20), expected(9, 50, 20));
    b.send("seed -2147483648");
    EXPECT_EQ(draws(b, 5).size(), 5u) << "the lowest seed is negated without overflow";
}

TEST_F(Random, TickSeededObjectsDiffer)
{
    // No second argument, so neither box has a fixed seed.
    Box a("random", "1000000"), b("random", "1000000");
    EXPECT_NE(draws(a, 10), draws(b, 10));
}

TEST_F(Random, Tooltips)
{
    Box b("random", "");
    EXPECT_EQ(b.assist(1, 0), " Causes Random Number Output");
    EXPECT_EQ(b.assist(1, 1), " Set the Random Number Range");
    EXPECT_EQ(b.assist(2, 0), " Random Number Output");
    EXPECT_EQ(b.inletinfo(1), 1);
}
