// The common-symbol table: complete, in byte order of its texts, one pointer per text.
#include <kiv/kiv_common_symbols.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Treats the table as an array that starts at s_nothing, so the tests can walk it by index. This
// works only while the symbol fields lie in one unbroken run of KIV_COMMON_SYMBOLS_COUNT pointers.
kiv_symbol *const *slots_of(kiv_common_symbols_table *t)
{
    return &t->s_nothing;
}

TEST(CommonSymbols, FilledBySymbolTableStartUp)
{
    // After start-up every common text is already interned: asking for all of them
    // again makes no new record.
    symboltable_init();
    // Taken before the table is fetched, so a symbol first created by the fetch or by the loop
    // below would raise the final count.
    const kiv_atom_long count = symboltable_count();
    kiv_common_symbols_table *t = common_symbols_gettable();
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < KIV_COMMON_SYMBOLS_COUNT; ++i)
        gensym(slots_of(t)[i]->name);
    EXPECT_EQ(symboltable_count(), count);
}

TEST(CommonSymbols, SameTableEveryCallAndNothingAllocatedAgain)
{
    kiv_common_symbols_table *t = common_symbols_gettable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->version, 500);
    // Copies the pointers themselves. Comparing t alone would not notice a second call that
    // refilled the same table with other symbols.
    const std::vector<kiv_symbol *> before(slots_of(t), slots_of(t) + KIV_COMMON_SYMBOLS_COUNT);
    const kiv_atom_long blocks = sysmem_blockcount();
    EXPECT_EQ(common_symbols_gettable(), t);
    EXPECT_EQ(sysmem_blockcount(), blocks);
    EXPECT_EQ(std::vector<kiv_symbol *>(slots_of(t), slots_of(t) + KIV_COMMON_SYMBOLS_COUNT), before);
}

TEST(CommonSymbols, CompleteAndInByteOrder)
{
    kiv_common_symbols_table *t = common_symbols_gettable();
    kiv_symbol *const *slots = slots_of(t);
    std::vector<std::string> doubled;
    for (int i = 0; i < KIV_COMMON_SYMBOLS_COUNT; ++i) {
        ASSERT_NE(slots[i], nullptr) << i;
        EXPECT_EQ(gensym(slots[i]->name), slots[i]) << i;
        if (i == 0)
            continue;
        // strcmp orders by byte value, so capitals come before the underscore and the underscore
        // before small letters: "Sans Serif" is slot 14, "_preset" slot 15 and "bang" slot 99.
        const int order = std::strcmp(slots[i - 1]->name, slots[i]->name);
        EXPECT_LE(order, 0) << slots[i - 1]->name << " before " << slots[i]->name;
        // Two fields may carry the same text, such as s_delete and s_delete2. They must then hold
        // the same pointer, since gensym gives one symbol per text.
        if (order == 0) {
            EXPECT_EQ(slots[i - 1], slots[i]);
            doubled.push_back(slots[i]->name);
        }
    }
    EXPECT_EQ(doubled, (std::vector<std::string>{"delete", "insert", "lines"}));
}

TEST(CommonSymbols, SlotPositions)
{
    kiv_common_symbols_table *t = common_symbols_gettable();
    kiv_symbol *const *slots = slots_of(t);
    // Fixed positions spread over the table. A field added or dropped in the middle shifts the
    // later slots, which the order test alone would not show.
    const struct {
        int slot; // word number minus one
        const char *text;
    } cases[] = {
        {0, ""},        {1, " "},           {2, "#B"},      {4, "#N"},     {7, ","},
        {10, "<default>"}, {14, "Sans Serif"}, {15, "_preset"}, {99, "bang"}, {1453, "zzz"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(slots[c.slot], gensym(c.text)) << c.slot << " " << c.text;

    EXPECT_EQ(t->s_nothing, kiv_sym_empty());
    EXPECT_EQ(t->s_space, gensym(" "));
    EXPECT_EQ(t->s_Sans_Serif, gensym("Sans Serif"));
    EXPECT_EQ(t->s_bang, kiv_sym_bang());
    EXPECT_EQ(t->s_pound_N, gensym("#N"));
    EXPECT_EQ(t->s_utf_8, gensym("utf-8"));
    EXPECT_EQ(t->s_kiv, gensym("kiv"));
    EXPECT_EQ(t->s_delete, t->s_delete2);
    EXPECT_EQ(t->s_lines, t->s_lines2);
    EXPECT_EQ(t->s_insert, t->s_insert2);
    // Slot 1453 is also "zzz", and that text is not among the doubled ones, so the table has 1454
    // slots.
    EXPECT_EQ(t->s_zzz, slots[KIV_COMMON_SYMBOLS_COUNT - 1]);
}

} // namespace
