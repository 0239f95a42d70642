// The cell model of the MIDI Setup table.
#include "midi_test_util.h"

#include "objects/midi/midisetup_cells.h"

using namespace miditest;

namespace {

using SetupCells = MidiTest;

// Checks what each cell shows for a port. A menu's item index is the cell's value: for letters 0
// is "_", 1 is "a" and 26 is "z"; for offsets the index counts steps of 16, so item 19 reads 304.
TEST_F(SetupCells, TextsValuesAndMenus)
{
    sm("autosetup");
    kiv_midiport *p = inport("Loopback 1");
    ASSERT_EQ(midisetup_columns().size(), 5u);
    EXPECT_STREQ(midisetup_columns()[3].label, "Abbrev");
    EXPECT_EQ(midisetup_celltext(p, S("name")), "Loopback 1");
    EXPECT_EQ(midisetup_celltext(p, S("abbrev")), "a");
    EXPECT_EQ(midisetup_celltext(p, S("offset")), "0");
    EXPECT_EQ(midisetup_cellvalue(p, S("enable")), 1);
    EXPECT_EQ(midisetup_cellvalue(p, S("mappingenable")), 1);
    EXPECT_EQ(midisetup_cellvalue(p, S("abbrev")), 1);
    MidiSetupMenu letters = midisetup_cellmenu(1, S("abbrev"));
    ASSERT_EQ(letters.items.size(), 27u);
    EXPECT_EQ(letters.items[0], "_");
    EXPECT_EQ(letters.items[26], "z");
    EXPECT_TRUE(letters.enabled[0]);
    EXPECT_FALSE(letters.enabled[1]); // a is taken, by this very port
    EXPECT_TRUE(letters.enabled[2]);
    MidiSetupMenu offsets = midisetup_cellmenu(1, S("offset"));
    ASSERT_EQ(offsets.items.size(), 20u);
    EXPECT_EQ(offsets.items[19], "304");
    // settings past the menus show no choice
    p->abbrev = 27;
    EXPECT_EQ(midisetup_celltext(p, S("abbrev")), "-");
    EXPECT_EQ(midisetup_cellvalue(p, S("abbrev")), -1);
    // 20 lies between the steps 16 and 32, so no item matches. 320 below is a multiple of 16, but
    // would be item 20, one past the last.
    p->offset = 20;
    EXPECT_EQ(midisetup_cellvalue(p, S("offset")), -1);
    p->offset = 320;
    EXPECT_EQ(midisetup_cellvalue(p, S("offset")), -1);
}

// The third argument names the column and the last is the item's index, not the setting itself:
// offset item 3 stores 3 * 16 = 48. The notein box was made with the letter a, so it follows that
// letter as it is cleared and given back.
TEST_F(SetupCells, ChoicesChangeThePortAndTellTheObjects)
{
    sm("autosetup");
    kiv_midiport *p = inport("Loopback 1");
    Obj in("notein", "a 1");
    ASSERT_EQ(in.m()->port, p);
    midisetup_setvalue(p, 1, S("offset"), 3);
    EXPECT_EQ(p->offset, 48);
    EXPECT_EQ(midisetup_celltext(p, S("offset")), "48");
    midisetup_setvalue(p, 1, S("abbrev"), 0); // "_" clears the letter
    EXPECT_EQ(p->abbrev, 0);
    EXPECT_EQ(in.m()->port, nullptr); // bound by the letter: dropped
    midisetup_setvalue(p, 1, S("abbrev"), 1);
    EXPECT_EQ(in.m()->port, p);
    midisetup_setvalue(p, 1, S("abbrev"), 40); // no such item: unchanged
    EXPECT_EQ(p->abbrev, 1);
    midisetup_setvalue(p, 1, S("mappingenable"), 0);
    EXPECT_EQ(p->mapping, 0);
    midisetup_setvalue(p, 1, S("enable"), 0);
    EXPECT_EQ(p->enabled, 0);
}

// A driver that records its "portenable" calls.
struct Recorder {
    kiv_mididriver d;
    kiv_atom_long previous;
    int calls;
};

void *recorder_portenable(Recorder *x, kiv_midiport *, kiv_atom_long previous)
{
    x->previous = previous;
    x->calls++;
    return nullptr;
}

// The driver is told the state before the change: 1 when the port goes off, 0 when it comes back
// on. Making the port doesn't count as a call.
TEST_F(SetupCells, SwitchingOffTellsTheDriverThePreviousState)
{
    static kiv_class *c =
        test_class("miditest_recorder", sizeof(Recorder), {{"portenable", kmeth(recorder_portenable), KIV_A_CANT}});
    Recorder *d = add_test_driver<Recorder>(c);
    kiv_midiport *p = sysmidi_createport(sysmidi_uniqueid(), 0, S("Recorded"), &d->d, 1, KIV_MIDIPORT_ENABLED);
    midisetup_setvalue(p, 1, S("enable"), 0);
    EXPECT_EQ(d->calls, 1);
    EXPECT_EQ(d->previous, 1);
    // Index 1 reaches the port made above, so indexes start at 0.
    sm("enable 1 1"); // by index, as the port list counts it
    EXPECT_EQ(d->calls, 2);
    EXPECT_EQ(d->previous, 0);
}

} // namespace
