// midiparse and midiformat: their tables, running status, the real-time
// byte that cancels a message, and the three pitch bend forms of "hires".
#include "midi_test_util.h"

using namespace miditest;

namespace {

using V = std::vector<std::string>;

// One row of the parser table. The elements of "in" go to inlet 0 one message at a time, so the
// parser has to assemble them itself. "out" lists what the sinks record in order, as outlet index,
// colon, value.
struct ParseCase {
    kiv_atom_long hires;
    std::vector<const char *> in;
    V out;
};

// For a complete message the channel leaves outlet 6 first, then the value its own outlet, then
// the whole event outlet 7. The channel is the low four bits of the status plus one: 161 is 160 +
// 1 and gives channel 2, 191 is 176 + 15 and gives 16.
TEST(MidiParse, Table)
{
    kivtest::ensure_kernel();
    // A note-off reports velocity 0 at outlet 0, while the midievent keeps the release velocity
    // 64. With hires 2 the bend is lsb + 128 * msb - 8192, so 127 and 127 give 16383 - 8192 =
    // 8191. With hires 0 only the msb counts. -68 is -128 + 60, so its low seven bits are 60.
    const ParseCase cases[] = {
        {0, {"144", "60", "100"}, {"6:1", "0:60 100", "7:midievent 144 60 100"}},
        {0, {"144", "60", "100", "62", "0"},
         {"6:1", "0:60 100", "7:midievent 144 60 100", "6:1", "0:62 0", "7:midievent 144 62 0"}},
        {0, {"128", "60", "64"}, {"6:1", "0:60 0", "7:midievent 128 60 64"}},
        {0, {"161", "60", "30"}, {"6:2", "1:60 30", "7:midievent 161 60 30"}},
        {0, {"191", "7", "1"}, {"6:16", "2:7 1", "7:midievent 191 7 1"}},
        {0, {"192", "5", "6"}, {"6:1", "3:5", "7:midievent 192 5", "6:1", "3:6", "7:midievent 192 6"}},
        {0, {"209", "70"}, {"6:2", "4:70", "7:midievent 209 70"}},
        {0, {"224", "0", "64"}, {"6:1", "5:64", "7:midievent 224 0 64"}},
        {1, {"224", "0", "64"}, {"6:1", "5:0", "7:midievent 224 0 64"}},
        {1, {"224", "0", "0"}, {"6:1", "5:-1", "7:midievent 224 0 0"}},
        {2, {"224", "0", "64"}, {"6:1", "5:0", "7:midievent 224 0 64"}},
        {2, {"224", "127", "127"}, {"6:1", "5:8191", "7:midievent 224 127 127"}},
        // a clock byte between the status and the data cancels the note
        {0, {"144", "248", "60", "100"}, {}},
        {0, {"144", "60", "bang", "100"}, {}},
        // data with no status, and system messages, send nothing
        {0, {"60", "100"}, {}},
        {0, {"240", "1", "2", "247"}, {}},
        // data bytes keep their low seven bits; floats are truncated
        {0, {"144", "-68", "-156"}, {"6:1", "0:60 100", "7:midievent 144 60 100"}},
        {0, {"144.9", "60.5", "1.2"}, {"6:1", "0:60 1", "7:midievent 144 60 1"}},
    };
    for (const ParseCase &c : cases) {
        // Each row gets a new parser, so a running status or half a message left by one row cannot
        // complete in the next.
        Obj p("midiparse", "");
        object_attr_setlong(p.x, S("hires"), c.hires);
        events().clear();
        // The word form decides the message type: "144" arrives as an int, "144.9" as a float and
        // "bang" as a message.
        for (const char *m : c.in)
            p.in(0, m);
        EXPECT_EQ(texts(), c.out) << "hires " << c.hires << " " << c.in[0];
    }
}

TEST(MidiParse, HiresAttributeArgumentAndAssist)
{
    // These tests use no fixture, so the kernel is brought up here, before the first symbol or
    // class lookup. The MIDI system itself is not started.
    kivtest::ensure_kernel();
    Obj p("midiparse", "@hires 2");
    EXPECT_EQ(object_attr_getlong(p.x, S("hires")), 2);
    char text[512];
    // The first number picks the side, 2 for outlets and 1 for inlets, and the second is the index
    // counted from 0. The text for the bend outlet depends on the hires value set above.
    object_method(p.x, S("assist"), nullptr, reinterpret_cast<void *>(intptr_t(2)), reinterpret_cast<void *>(intptr_t(5)),
                  text);
    EXPECT_STREQ(text, "Pitch Bend (-8192 to 8191)");
    object_attr_setlong(p.x, S("hires"), 7); // clipped to 2
    EXPECT_EQ(object_attr_getlong(p.x, S("hires")), 2);
    EXPECT_EQ(outlet_count(p.x), 8);
}

struct FormatCase {
    // Each pair in "in" is an inlet index and a message. Pairs are sent in order, so a cold inlet
    // such as the channel must come before the hot one that triggers output.
    kiv_atom_long hires;
    const char *args;
    std::vector<std::pair<size_t, const char *>> in;
    V out;
};

TEST(MidiFormat, Table)
{
    kivtest::ensure_kernel();
    // A third list element is a release velocity and counts only when the velocity is 0: "60 0 64"
    // becomes status 128, "60 100 5" stays 144 and drops the 5. Data bytes are masked, not
    // clipped, so 200 becomes 200 - 128 = 72. Channels wrap around 16: 17 gives status 192
    // (channel 1) and 0 gives 207 (channel 16).
    const FormatCase cases[] = {
        {0, "", {{0, "60 0 64"}}, {"1:midievent 128 60 64", "0:128", "0:60", "0:64"}},
        {0, "", {{0, "60 0"}}, {"1:midievent 144 60 0", "0:144", "0:60", "0:0"}},
        {0, "", {{0, "60 100 5"}}, {"1:midievent 144 60 100", "0:144", "0:60", "0:100"}},
        {0, "", {{1, "60 30"}}, {"1:midievent 160 60 30", "0:160", "0:60", "0:30"}},
        {0, "", {{2, "7 200"}}, {"1:midievent 176 7 72", "0:176", "0:7", "0:72"}},
        {0, "", {{3, "5"}}, {"1:midievent 192 5", "0:192", "0:5"}},
        {0, "", {{4, "9"}}, {"1:midievent 208 9", "0:208", "0:9"}},
        {0, "3", {{0, "60 1"}}, {"1:midievent 146 60 1", "0:146", "0:60", "0:1"}},
        {0, "", {{6, "17"}, {3, "1"}}, {"1:midievent 192 1", "0:192", "0:1"}},
        {0, "", {{6, "0"}, {3, "1"}}, {"1:midievent 207 1", "0:207", "0:1"}},
        // pitch bend, hires 0: 127 gives lsb 126, msb 127; 64 gives 0, 64
        {0, "", {{5, "127"}}, {"1:midievent 224 126 127", "0:224", "0:126", "0:127"}},
        {0, "", {{5, "64"}}, {"1:midievent 224 0 64", "0:224", "0:0", "0:64"}},
        {0, "", {{5, "64.9"}}, {"1:midievent 224 0 64", "0:224", "0:0", "0:64"}},
        {0, "", {{5, "300"}}, {"1:midievent 224 126 127", "0:224", "0:126", "0:127"}},
        // hires 1: -1 to 1
        {1, "", {{5, "-1.0"}}, {"1:midievent 224 0 0", "0:224", "0:0", "0:0"}},
        {1, "", {{5, "0.0"}}, {"1:midievent 224 0 64", "0:224", "0:0", "0:64"}},
        {1, "", {{5, "1.0"}}, {"1:midievent 224 127 127", "0:224", "0:127", "0:127"}},
        {1, "", {{5, "5.0"}}, {"1:midievent 224 127 127", "0:224", "0:127", "0:127"}},
        // hires 2: -8192 to 8191
        {2, "", {{5, "-8192"}}, {"1:midievent 224 0 0", "0:224", "0:0", "0:0"}},
        {2, "", {{5, "0"}}, {"1:midievent 224 0 64", "0:224", "0:0", "0:64"}},
        {2, "", {{5, "8191"}}, {"1:midievent 224 127 127", "0:224", "0:127", "0:127"}},
        {2, "", {{5, "100000"}}, {"1:midievent 224 127 127", "0:224", "0:127", "0:127"}},
        // a list of one element at the note inlet does nothing
        {0, "", {{0, "list 60"}}, {}},
        // the channel inlet is cold
        {0, "", {{6, "5"}}, {}},
    };
    for (const FormatCase &c : cases) {
        Obj f("midiformat", c.args);
        object_attr_setlong(f.x, S("hires"), c.hires);
        // Cleared after the object is built and configured, so that only output caused by the
        // row's own messages is compared.
        events().clear();
        for (const auto &m : c.in)
            f.in(m.first, m.second);
        EXPECT_EQ(texts(), c.out) << "hires " << c.hires << " inlet " << c.in[0].first << " " << c.in[0].second;
    }
}

TEST(MidiFormat, OnlyTheBendInletTakesNumbers)
{
    kivtest::ensure_kernel();
    Obj f("midiformat", "");
    EXPECT_EQ(inlet_count(f.x), 7);
    events().clear();
    f.send("int 64"); // straight to the object, not through the bend inlet
    f.send("float 0.5");
    EXPECT_TRUE(events().empty());
    char type = 0;
    // The handler answers through the char pointer: 1 for the cold channel inlet, 0 for the hot
    // bend inlet.
    object_method(f.x, S("inletinfo"), nullptr, reinterpret_cast<void *>(intptr_t(6)), &type);
    EXPECT_EQ(type, 1);
    // Reset so that the 1 from the previous call is not read as this call's answer.
    type = 0;
    object_method(f.x, S("inletinfo"), nullptr, reinterpret_cast<void *>(intptr_t(5)), &type);
    EXPECT_EQ(type, 0);
    char text[512];
    object_attr_setlong(f.x, S("hires"), 1);
    object_method(f.x, S("assist"), nullptr, reinterpret_cast<void *>(intptr_t(1)), reinterpret_cast<void *>(intptr_t(5)),
                  text);
    EXPECT_STREQ(text, "Pitch Bend (-1 to 1)");
}

} // namespace
