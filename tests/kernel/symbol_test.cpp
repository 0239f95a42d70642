// Symbols: compiled-in records, the hash, contexts, long names, races, comparison.
#include "kernel/symbols/symbol_table.h"

#include <kiv/kiv_console.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using kiv::symtab::kMaxNameLength;
using kiv::symtab::symbol_hash;

// Pairs a text with the accessor for its compiled-in record, so that one loop can check both ways
// to reach it.
struct WellKnownCase {
    const char *text;
    kiv_symbol *(*get)(void);
};

TEST(Symbol, WellKnownPointersAreTheCompiledInRecords)
{
    const WellKnownCase cases[] = {
        {"int", kiv_sym_int},         {"float", kiv_sym_float},       {"bang", kiv_sym_bang},
        {"list", kiv_sym_list},       {"set", kiv_sym_set},           {"in1", kiv_sym_in1},
        {"in2", kiv_sym_in2},         {"ft1", kiv_sym_ft1},           {"assist", kiv_sym_assist},
        {"anything", kiv_sym_anything}, {"dblclick", kiv_sym_dblclick}, {"update", kiv_sym_update},
        {"symbol", kiv_sym_symbol},   {"monitor", kiv_sym_monitor},   {"", kiv_sym_empty},
        {"a", kiv_sym_a},             {"b", kiv_sym_b},               {"c", kiv_sym_c},
        {"d", kiv_sym_d},             {"e", kiv_sym_e},               {"f", kiv_sym_f},
    };
    for (const auto &c : cases) {
        ASSERT_NE(c.get(), nullptr) << c.text;
        EXPECT_STREQ(c.get()->name, c.text);
        // Compares addresses, not texts: a second record made at run time for the same text would
        // pass the name check above but fail here.
        EXPECT_EQ(gensym(c.text), c.get()) << c.text;
    }
}

TEST(Symbol, CompiledInRecordsKeepTheirOrderAndEmptyIsLast)
{
    // The offsets below are pointer arithmetic from this record, so they hold only while the
    // records lie in one array in a fixed order. The empty text is at 532, "f" just before it at
    // 531 and "a" at 526; a record inserted or moved shifts these numbers.
    kiv_symbol *first = gensym("kiv");
    EXPECT_EQ(gensym("new"), first + 1);
    EXPECT_EQ(gensym("#N"), first + 2);
    EXPECT_EQ(gensym("f"), kiv_sym_a() + 5);
    EXPECT_EQ(kiv_sym_f() + 1, kiv_sym_empty());
    EXPECT_EQ(gensym(""), first + 532);
    // A null text is accepted and gives the same record as the empty one.
    EXPECT_EQ(gensym(nullptr), kiv_sym_empty());
}

TEST(Symbol, CompiledInHitsAllocateNothing)
{
    gensym("kiv"); // start-up done
    const kiv_atom_long count = symboltable_count(); // posts, and a post may allocate
    const kiv_atom_long blocks = sysmem_blockcount();
    for (const char *t : {"bang", "poly~", "shiftright", "#BP", "&&", ">>", "thispatcher"})
        EXPECT_NE(gensym(t), nullptr);
    // The block count is checked before symboltable_count is called again, because the post made
    // by that call could itself change the number of blocks.
    EXPECT_EQ(sysmem_blockcount(), blocks);
    EXPECT_EQ(symboltable_count(), count);
}

TEST(Symbol, HashFollowsTheSixteenByteSignedRule)
{
    // The expected values follow h = (h + c) * c, starting from h = 1, with c a signed char. "a"
    // gives 98 * 97 = 9506 and "ab" gives (9506 + 98) * 98 = 941192. With unsigned bytes "\x80"
    // would give 129 * 128 = 16512 instead of 16256.
    struct HashCase {
        const char *text;
        uint32_t hash;
    };
    const HashCase cases[] = {
        {"", 1u},
        {"a", 98u * 97u},
        {"ab", (98u * 97u + 98u) * 98u},
        {"\xff", 0u},                                  // (1 - 1) * -1
        {"\x80", static_cast<uint32_t>(-127 * -128)}, // signed char -128
    };
    for (const auto &c : cases)
        EXPECT_EQ(symbol_hash(c.text), c.hash) << c.text;

    // Bytes after the sixteenth do not count.
    EXPECT_EQ(symbol_hash("abcdefghijklmnopX"), symbol_hash("abcdefghijklmnopY"));
    // One name has exactly sixteen bytes and the other goes on, so equal hashes also show that the
    // length is not mixed in.
    EXPECT_EQ(symbol_hash("abcdefghijklmnop"), symbol_hash("abcdefghijklmnopqrstuvwxyz"));
    // A long "obj:" name is hashed on its last sixteen bytes.
    EXPECT_EQ(symbol_hash("obj:nobox:0123456789abcdef"), symbol_hash("0123456789abcdef"));
    // Both names begin with the same sixteen bytes, "obj:nobox:instan", and would collide if they
    // were hashed from the start. Their last sixteen bytes hold the digit that differs.
    EXPECT_NE(symbol_hash("obj:nobox:instance_0000000001"), symbol_hash("obj:nobox:instance_0000000002"));
    // At seventeen characters a name is just long enough to be hashed from its end: the last
    // sixteen bytes begin at the "b" of "obj:".
    EXPECT_EQ(symbol_hash("obj:0123456789abc"), symbol_hash("bj:0123456789abc"));
    // Without the "obj:" start, or at sixteen characters or fewer: from the start.
    EXPECT_EQ(symbol_hash("xbj:0123456789abZZZ"), symbol_hash("xbj:0123456789ab"));
    EXPECT_NE(symbol_hash("obj:0123456789ab"), symbol_hash("0123456789ab"));
}

TEST(Symbol, NamesDifferingAfterSixteenBytesStayDistinct)
{
    // The eight lettered names and the bare stem agree in their first sixteen bytes and so share
    // one hash. Only a comparison of the whole text can keep their records apart.
    const std::string stem = "differ_after_16b"; // 16 characters
    std::vector<kiv_symbol *> syms;
    for (char c = 'A'; c <= 'H'; ++c)
        syms.push_back(gensym((stem + c).c_str()));
    // Looked up after the longer names, so a comparison that stopped at the end of the shorter
    // text would wrongly return one of them.
    kiv_symbol *bare = gensym(stem.c_str());
    for (size_t i = 0; i < syms.size(); ++i) {
        EXPECT_EQ(syms[i]->name, stem + static_cast<char>('A' + i));
        EXPECT_EQ(gensym(syms[i]->name), syms[i]);
        EXPECT_NE(syms[i], bare);
        for (size_t j = i + 1; j < syms.size(); ++j)
            EXPECT_NE(syms[i], syms[j]);
    }
    // Registered-object references sharing their start.
    kiv_symbol *r1 = gensym("obj:box:a_long_shared_prefix_of_names_1");
    kiv_symbol *r2 = gensym("obj:box:a_long_shared_prefix_of_names_2");
    EXPECT_NE(r1, r2);
    EXPECT_EQ(gensym("obj:box:a_long_shared_prefix_of_names_1"), r1);
}

TEST(Symbol, RunTimeRecordsAreStableAndCarryAThing)
{
    kiv_symbol *s = gensym("symbol_test_runtime_thing");
    ASSERT_NE(s, nullptr);
    // A new record starts with a null thing, so this name must be one that nothing else in the
    // process has bound.
    EXPECT_EQ(s->thing, nullptr);
    EXPECT_STREQ(s->name, "symbol_test_runtime_thing");
    std::string copy = "symbol_test_runtime_thing"; // a different buffer, same text
    EXPECT_EQ(gensym(copy.c_str()), s);
    const kiv_atom_long before = symboltable_count();
    EXPECT_EQ(gensym("symbol_test_runtime_thing"), s);
    EXPECT_EQ(symboltable_count(), before);
    // The exact step of one needs a name that is new to the process; a text seen before would
    // leave the count unchanged.
    gensym("symbol_test_runtime_thing_new");
    EXPECT_EQ(symboltable_count(), before + 1);
}

TEST(Symbol, CountPostsTheStaticSlots)
{
    // Brings start-up forward to before the clear, so that the single line expected below is the
    // one symboltable_count posts.
    gensym("kiv");
    console_lines_clear();
    // Only a lower bound can be checked, since tests run earlier in the same process may have
    // added run-time records.
    EXPECT_GE(symboltable_count(), 1973);
    ASSERT_EQ(console_lines_count(), 1);
    char text[64] = {};
    kiv_console_line line{};
    ASSERT_EQ(console_lines_get(0, &line, text, sizeof text), 0);
    EXPECT_STREQ(text, "1973 static symbols");
    EXPECT_EQ(line.kind, 0);
}

// Context flag and digits are process-wide: each test leaves them as it found them.
class SymbolContext : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_on_ = utils_contextinuse();
        saved_number_ = utils_getcontextnumber();
    }
    void TearDown() override
    {
        utils_usecontext(saved_on_);
        // The saved number was read back already reduced to three digits, so setting it again
        // restores the same value.
        utils_setcontext(nullptr, saved_number_);
    }
    int saved_on_ = 0;
    int saved_number_ = 0;
};

TEST_F(SymbolContext, RewritesThreeDashNames)
{
    struct ContextCase {
        int on;
        kiv_atom_long number;
        const char *input;
        const char *expected;
    };
    // With contexts on, three leading dashes give way to the number, padded to three digits: 42
    // turns "---x" into "042x". Larger numbers keep their last three digits, so 1234 gives "234".
    // A bare "---" is rewritten too, because what follows the dashes is the end of the text and
    // not a fourth dash.
    const ContextCase cases[] = {
        {1, 42, "---x", "042x"},
        {1, 42, "----x", "----x"}, // fourth character a dash
        {0, 42, "---x", "---x"},   // contexts off
        {1, 7, "---level", "007level"},
        {1, 7, "---", "007"},
        {1, 7, "--x", "--x"},
        {1, 7, "x---y", "x---y"},
        {1, 1234, "---a", "234a"},
        {1, 0, "---bang", "000bang"},
    };
    for (const auto &c : cases) {
        utils_usecontext(c.on);
        utils_setcontext(nullptr, c.number);
        kiv_symbol *s = gensym(c.input);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, c.expected) << c.input;
        // A rewritten name is filed under its new text, so asking for that text directly must
        // reach the same record. This lookup runs under the same flag and number, which leaves the
        // dashed expectations as they are.
        EXPECT_EQ(s, gensym(c.expected)) << c.input;
    }
}

TEST_F(SymbolContext, FlagAndNumber)
{
    utils_usecontext(0);
    EXPECT_EQ(utils_contextinuse(), 0);
    // Any nonzero flag reads back as 1, so 5 is not kept as given.
    EXPECT_EQ(utils_usecontext(5), 0); // previous flag
    EXPECT_EQ(utils_contextinuse(), 1);
    EXPECT_EQ(utils_usecontext(0), 1);

    // The number kept is the remainder after dividing by 1000: 1234 gives 234 and 1000 gives 0.
    const struct {
        kiv_atom_long n;
        int number;
    } cases[] = {{1234, 234}, {42, 42}, {7, 7}, {0, 0}, {999, 999}, {1000, 0}};
    for (const auto &c : cases) {
        utils_setcontext(nullptr, c.n);
        EXPECT_EQ(utils_getcontextnumber(), c.number) << c.n;
    }
}

TEST_F(SymbolContext, ConcurrentRewritesKeepTheirOwnText)
{
    // Each rewrite is built in the caller's own buffer: threads rewriting different
    // names at once each get the symbol of their own text.
    utils_usecontext(1);
    utils_setcontext(nullptr, 11);
    constexpr int kThreads = 4;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3000; ++i) {
                // Thread t adds t * 5 letters, so the names differ in length as well as text and a
                // shared buffer would show up as mixed or cut names. With i % 64 each thread has
                // 64 names, made in its first rounds and looked up again in the later ones.
                const std::string suffix = "ctx_t" + std::to_string(t) + "_" + std::string(t * 5, 'p') +
                                           std::to_string(i % 64);
                kiv_symbol *s = gensym(("---" + suffix).c_str());
                if (s == nullptr || s->name != "011" + suffix)
                    wrong.fetch_add(1);
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(SymbolContext, LongRewrittenNameIsCut)
{
    utils_usecontext(1);
    utils_setcontext(nullptr, 42);
    const std::string input = "---" + std::string(40000, 'q');
    kiv_symbol *s = gensym(input.c_str());
    ASSERT_NE(s, nullptr);
    // The rewritten text would be 3 + 40000 characters long. It is cut at its end to 32767, which
    // leaves "042" and 32764 letters.
    EXPECT_EQ(std::strlen(s->name), kMaxNameLength);
    EXPECT_EQ(std::strncmp(s->name, "042qqq", 6), 0);
    EXPECT_EQ(gensym(input.c_str()), s);
}

TEST(Symbol, LongNamesAreCutAndStayUnique)
{
    const std::string whole(kMaxNameLength - 1, 'w'); // 32766: stored whole
    kiv_symbol *w = gensym(whole.c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(std::strlen(w->name), kMaxNameLength - 1);

    // This text is exactly as long as the limit, so it equals what remains of each longer text
    // below once that is cut.
    const std::string cut(kMaxNameLength, 'L');
    const std::string longer = cut + "tail beyond the limit";
    kiv_symbol *s = gensym(longer.c_str());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::strlen(s->name), kMaxNameLength);
    // Taken after the first long name is stored, so the three lookups that follow must all find
    // its record. Comparing an uncut text with the stored cut one would miss and add a record on
    // each call.
    const kiv_atom_long count = symboltable_count();
    EXPECT_EQ(gensym(longer.c_str()), s); // no second record for the same text
    EXPECT_EQ(gensym(cut.c_str()), s);
    EXPECT_EQ(gensym((cut + "other tail").c_str()), s);
    EXPECT_EQ(symboltable_count(), count);
}

TEST(Symbol, EightThreadsRacingGetOneRecordPerText)
{
    constexpr int kThreads = 8;
    constexpr int kNames = 600;
    std::vector<std::string> names;
    for (int i = 0; i < kNames; ++i)
        names.push_back("race_symbol_" + std::to_string(i) + "_with_a_longish_tail");
    const kiv_atom_long before = symboltable_count();

    // Sized in full before the threads start. Each thread writes only to its own row, so the
    // results need no lock.
    std::vector<std::vector<kiv_symbol *>> seen(kThreads, std::vector<kiv_symbol *>(kNames));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Holds every thread until all eight have arrived, so that their first lookups overlap
            // and really compete to create the same names.
            while (ready.load() < kThreads) {
            }
            for (int k = 0; k < kNames; ++k) {
                // Odd threads walk from 599 down to 0, while even ones go upwards from t * 37, so
                // thread 2 starts at 74. Each order visits every index once, and the crossing
                // paths make threads meet on names not yet created.
                const int i = (t & 1) ? kNames - 1 - k : (k + t * 37) % kNames;
                seen[t][i] = gensym(names[i].c_str());
            }
        });
    }
    for (auto &th : threads)
        th.join();

    for (int i = 0; i < kNames; ++i) {
        ASSERT_NE(seen[0][i], nullptr);
        EXPECT_EQ(seen[0][i]->name, names[i]);
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][i], seen[0][i]) << names[i];
    }
    // Equal pointers alone would not show a spare record left behind by a thread that lost the
    // race; the exact count does.
    EXPECT_EQ(symboltable_count(), before + kNames);
}

TEST(Symbol, TableGrowingUnderReadersLosesNoRecord)
{
    // Enough new names for the run-time table to be copied into bigger ones
    // while other threads look up names made before.
    constexpr int kWriters = 4;
    // Four writers make 80000 records in all. Their names have a digit after "grow_", so they
    // cannot match the "grow_old_" ones.
    constexpr int kPerWriter = 20000;
    std::vector<std::string> old_names;
    std::vector<kiv_symbol *> old_syms;
    for (int i = 0; i < 64; ++i) {
        old_names.push_back("grow_old_" + std::to_string(i));
        old_syms.push_back(gensym(old_names.back().c_str()));
    }
    const kiv_atom_long before = symboltable_count();

    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::vector<std::vector<kiv_symbol *>> made(kWriters, std::vector<kiv_symbol *>(kPerWriter));
    std::vector<std::thread> threads;
    for (int t = 0; t < kWriters; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerWriter; ++i)
                made[t][i] = gensym(("grow_" + std::to_string(t) + "_" + std::to_string(i)).c_str());
        });
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            // Readers keep going until the writers have finished, so lookups of old names run
            // alongside the insertions instead of only before or after them.
            while (!done.load()) {
                for (size_t i = 0; i < old_names.size(); ++i)
                    if (gensym(old_names[i].c_str()) != old_syms[i])
                        wrong.fetch_add(1);
                if (gensym("bang") != kiv_sym_bang())
                    wrong.fetch_add(1);
            }
        });
    // The writers are joined first and the flag is set after that. Joining a reader before then
    // would hang, since its loop ends only when done is true.
    for (int t = 0; t < kWriters; ++t)
        threads[t].join();
    done.store(true);
    for (size_t t = kWriters; t < threads.size(); ++t)
        threads[t].join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(symboltable_count(), before + kWriters * kPerWriter);
    for (int t = 0; t < kWriters; ++t)
        for (int i = 0; i < kPerWriter; ++i) {
            const std::string text = "grow_" + std::to_string(t) + "_" + std::to_string(i);
            ASSERT_NE(made[t][i], nullptr);
            ASSERT_EQ(made[t][i]->name, text);
            // Looks each name up again in the final table: a record could have the right text and
            // be counted, yet no longer be reachable after a copy.
            ASSERT_EQ(gensym(text.c_str()), made[t][i]);
        }
    for (size_t i = 0; i < old_names.size(); ++i)
        EXPECT_EQ(gensym(old_names[i].c_str()), old_syms[i]);
}

TEST(Symbol, LengthsAroundTheWordSizeReadNoFurtherAndStayDistinct)
{
    // Each text in a buffer of exactly its length and its NUL, and each a
    // prefix of the next: every length gets its own record.
    const std::string all = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::vector<kiv_symbol *> syms;
    for (size_t n = 1; n <= all.size(); ++n) {
        // A heap block with no spare byte lets a memory checker catch a read of a whole word that
        // runs past the NUL.
        std::unique_ptr<char[]> exact(new char[n + 1]);
        std::memcpy(exact.get(), all.data(), n);
        exact[n] = '\0';
        kiv_symbol *s = gensym(exact.get());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->name, all.substr(0, n));
        EXPECT_EQ(gensym(all.substr(0, n).c_str()), s);
        EXPECT_EQ(std::strlen(s->name), n);
        // From sixteen characters on, these prefixes share one hash, so their records are told
        // apart by text and length alone.
        for (kiv_symbol *o : syms)
            EXPECT_NE(o, s) << n;
        syms.push_back(s);
    }
    // Texts differing in one byte anywhere, compiled-in names among them.
    const char *const differ[] = {"ab", "ac", "abcd", "abce", "abcdefgh", "abcdefgi", "bbcdefgh",
                                  "abcdefghi", "abcdefghj", "p", "q", "pack", "pacK", "int", "inu"};
    std::vector<kiv_symbol *> seen;
    for (const char *t : differ) {
        kiv_symbol *s = gensym(t);
        EXPECT_STREQ(s->name, t);
        for (kiv_symbol *o : seen)
            EXPECT_NE(o, s) << t;
        seen.push_back(s);
    }
    EXPECT_EQ(gensym("int"), kiv_sym_int());
}

TEST(Symbol, CompareIsOneWhenBeforeOrEqual)
{
    // The order goes by byte value, without folding case: "Z" (0x5a) comes before "a" (0x61). A
    // text that is a prefix of another comes first.
    const struct {
        const char *a;
        const char *b;
        int result;
    } cases[] = {
        {"a", "b", 1},  {"b", "a", 0},         {"a", "a", 1},         {"", "a", 1},
        {"a", "", 0},   {"ab", "abc", 1},      {"abc", "ab", 0},      {"Z", "a", 1},
        {"\xc3\xa9", "z", 0}, // unsigned bytes: 0xc3 sorts after 'z'
        {"z", "\xc3\xa9", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(symbol_compare(gensym(c.a), gensym(c.b)), c.result) << c.a << " vs " << c.b;
}

TEST(Symbol, StrictOrderSortsSymbols)
{
    std::vector<kiv_symbol *> v;
    for (const char *t : {"pear", "apple", "fig", "apple", "", "banana", "fig", "zz"})
        v.push_back(gensym(t));
    // std::sort needs a strict order, in which equal items are not less than each other.
    // symbol_compare returns 1 for equal texts and so could not be passed to it.
    EXPECT_FALSE(kiv::symtab::symbol_less(v[1], v[3])); // equal texts: not less
    std::sort(v.begin(), v.end(), kiv::symtab::symbol_less);
    // Neighbours may be the same symbol, as "apple" and "fig" were each added twice, so the check
    // is for before or equal.
    for (size_t i = 1; i < v.size(); ++i)
        EXPECT_EQ(symbol_compare(v[i - 1], v[i]), 1);
    EXPECT_EQ(v.front(), kiv_sym_empty());
}

} // namespace
