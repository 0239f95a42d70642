// The MIDI event list: assembling messages from a byte stream (running
// status, real-time bytes, system exclusive, bytes that cannot start a
// message), and reading, shifting and stretching the events.
#include "seq_test_util.h"

#include <cstring>

namespace {

using namespace seqtest;

// Each test gets a new list in x. Some tests free it and put another in its place, so TearDown
// frees whichever one x holds at the end.
class MidiList : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ASSERT_EQ(jmidifile_initclass(), 0);
        x = object_new(nullptr, S("jmidifile"));
        ASSERT_NE(x, nullptr);
    }
    void TearDown() override { freeobject(x); }

    // The result of "addbyte" for each byte, all at one time (ms).
    std::vector<long> add(std::vector<int> bytes, double time = 0)
    {
        std::vector<long> r;
        for (int b : bytes) {
            kiv_midibyte rec{time, static_cast<unsigned char>(b)};
            // object_method hands its result back as a pointer-sized value, hence the two casts. A
            // nonzero result means that this byte ended a message, or that it was refused.
            r.push_back(long(intptr_t(object_method(x, S("addbyte"), &rec))));
        }
        return r;
    }
    long count() { return long(intptr_t(object_method(x, S("getnumevents")))); }
    // Event i as "time: bytes", or "none".
    std::string event(long i)
    {
        // The index travels in a pointer argument, so negative ones can be tried as well. Any
        // nonzero result is turned into "none", and the record is then not read.
        kiv_midievent ev{};
        if (intptr_t(object_method(x, S("getevent"), reinterpret_cast<void *>(intptr_t(i)), &ev)) != 0)
            return "none";
        char t[32];
        // %g leaves out trailing zeros, so 300 ms prints as "300:". It keeps six significant
        // digits, which is enough for the times used here.
        std::snprintf(t, sizeof t, "%g:", ev.time);
        std::string out = t;
        for (kiv_int32 k = 0; k < ev.size; k++)
            out += " " + std::to_string(int(ev.data[k]));
        return out;
    }
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        for (long i = 0; i < count(); i++)
            out.push_back(event(i));
        return out;
    }
    long with_float(const char *sel, double v)
    {
        kiv_atom a = atom_float(v);
        return long(intptr_t(typedmess(x, S(sel), 1, &a)));
    }
    void *x = nullptr;
};

TEST_F(MidiList, ABrandNewListHasNoEventsAndRefusesChanges)
{
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(event(0), "none");
    // A list that has never held an event answers -1. One that was filled and then cleared accepts
    // setinitialdelay with 0, as the end of DelayScaleAndInitialDelay shows.
    EXPECT_EQ(with_float("delayevents", 100), -1);
    EXPECT_EQ(with_float("setinitialdelay", 100), -1);
    with_float("scaleevents", 2); // nothing to stretch
    object_method(x, S("clear"));
    EXPECT_EQ(count(), 0);
}

TEST_F(MidiList, NoteOnsWithAndWithoutRunningStatus)
{
    EXPECT_EQ(add({0x90, 0x3C, 0x64}, 10), (std::vector<long>{0, 0, 3}));
    // The result counts the bytes taken for this message, not the size of the event: two bytes
    // came in, yet the stored event has three, with 144 put in front.
    EXPECT_EQ(add({0x3E, 0x64}, 20), (std::vector<long>{0, 2})) << "running status";
    EXPECT_EQ(events(), (std::vector<std::string>{"10: 144 60 100", "20: 144 62 100"}));
}

TEST_F(MidiList, StreamCases)
{
    struct Case {
        const char *what;
        std::vector<int> bytes;
        // One result per byte: 0 while a message is incomplete, else the number of bytes that made
        // it up. The 0xFFFFFFFF in the last case is a 32-bit -1 that arrives without sign
        // extension, so it is compared as 4294967295.
        std::vector<long> results;
        std::vector<std::string> events;
    } cases[] = {
        {"a real-time byte between messages is an event and the running status",
         {0x90, 0x3C, 0x64, 0xF8, 0x90, 0x3E, 0x64},
         {0, 0, 3, 1, 0, 0, 3},
         {"0: 144 60 100", "0: 248", "0: 144 62 100"}},
        {"system exclusive is one event at its end",
         {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7},
         {0, 0, 0, 0, 0, 6},
         {"0: 240 126 127 9 1 247"}},
        {"program change", {0xC0, 0x05}, {0, 2}, {"0: 192 5"}},
        {"channel pressure with running status", {0xD3, 0x40, 0x41}, {0, 2, 1}, {"0: 211 64", "0: 211 65"}},
        {"an end of sysex without its start is a one-byte message", {0xF7}, {1}, {"0: 247"}},
        {"data before any status is dropped", {0x3C, 0x64, 0x90, 0x3C, 0x64}, {0, 0, 0, 0, 3}, {"0: 144 60 100"}},
        {"bytes pending when a status arrives are dropped",
         {0x90, 0x3C, 0x80, 0x3C, 0x00},
         {0, 0, 0, 0, 3},
         {"0: 128 60 0"}},
        {"a message cut by a sysex is dropped", {0x90, 0x3C, 0xF0, 0x01, 0xF7}, {0, 0, 0, 0, 3}, {"0: 240 1 247"}},
        {"after a sysex a data byte cannot start a message",
         {0xF0, 0x01, 0xF7, 0x3C, 0x90, 0x3C, 0x64},
         {0, 0, 3, long(0xFFFFFFFFu), 0, 0, 3},
         {"0: 240 1 247", "0: 144 60 100"}},
    };
    for (const Case &c : cases) {
        object_method(x, S("clear"));
        freeobject(x);
        x = object_new(nullptr, S("jmidifile")); // a fresh parser
        // Several cases make the parser write to stderr. The text is swallowed here, and the next
        // test checks it.
        testing::internal::CaptureStderr();
        EXPECT_EQ(add(c.bytes), c.results) << c.what;
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(events(), c.events) << c.what;
    }
}

TEST_F(MidiList, MalformedStreamsAreReportedOnTheDebugChannel)
{
    struct Case {
        std::vector<int> bytes;
        const char *said;
    } cases[] = {
        {{0xF7}, "jmidifile_addbytes: end sysex without start"},
        {{0x3C}, "unknown status byte 0"},
        {{0x90, 0x3C, 0x80}, "jmidifile_addbytes: status byte should be first"},
    };
    for (const Case &c : cases) {
        // Each stream needs a parser with no history: the lone 0x3C is reported with status 0 only
        // because no status came before it.
        freeobject(x);
        x = object_new(nullptr, S("jmidifile"));
        testing::internal::CaptureStderr();
        add(c.bytes);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
    }
}

TEST_F(MidiList, EventsAreKeptInTimeOrder)
{
    add({0x90, 0x40, 0x10}, 300);
    add({0x90, 0x41, 0x10}, 100);
    add({0x90, 0x42, 0x10}, 300);
    // Events are sorted as they are added, and equal times keep their order of arrival: 64 came
    // before 66 at 300 ms, while 65 at 100 ms moved to the front.
    EXPECT_EQ(events(), (std::vector<std::string>{"100: 144 65 16", "300: 144 64 16", "300: 144 66 16"}));
    EXPECT_EQ(event(3), "none") << "the index equal to the count";
    EXPECT_EQ(event(-1), "none");
    // Index 0 exists here, so the -1 is due to the null record alone.
    EXPECT_EQ(intptr_t(object_method(x, S("getevent"), reinterpret_cast<void *>(0), nullptr)), -1);
}

TEST_F(MidiList, DelayScaleAndInitialDelay)
{
    add({0x90, 0x40, 0x10}, 200);
    add({0x90, 0x41, 0x10}, 400);
    // Moving by -500 would put the first event at -300 ms, so the whole call is refused and
    // neither event moves.
    EXPECT_EQ(with_float("delayevents", -500), -1);
    EXPECT_EQ(events(), (std::vector<std::string>{"200: 144 64 16", "400: 144 65 16"})) << "nothing moved";
    // A delay of 0 also gives -1, so that result means that nothing moved, not always that the
    // value was bad.
    EXPECT_EQ(with_float("delayevents", 0), -1);
    EXPECT_EQ(with_float("delayevents", 500), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"700: 144 64 16", "900: 144 65 16"}));
    // The first event lands exactly on 0, which is still allowed. The second goes from 900 to 200,
    // and the scaling below doubles it to 400.
    EXPECT_EQ(with_float("delayevents", -700), 0);
    EXPECT_EQ(event(0), "0: 144 64 16");
    with_float("scaleevents", 2);
    EXPECT_EQ(event(1), "400: 144 65 16");
    EXPECT_EQ(with_float("setinitialdelay", -1), -1);
    // The value replaces the time of the first event and is not added to it. The list is not
    // sorted again, so 1000 now stands before 400.
    EXPECT_EQ(with_float("setinitialdelay", 1000), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"1000: 144 64 16", "400: 144 65 16"}))
        << "only the first event moves";
    object_method(x, S("clear"));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(with_float("setinitialdelay", 10), 0) << "an empty list";
}

TEST_F(MidiList, AVeryLongSysexGrowsItsBuffer)
{
    std::vector<int> bytes = {0xF0};
    for (int i = 0; i < 5000; i++)
        bytes.push_back(i & 0x7F);
    bytes.push_back(0xF7);
    const std::vector<long> r = add(bytes);
    // The size counts both ends: 1 start byte, 5000 data bytes and 1 end byte.
    EXPECT_EQ(r.back(), 5002);
    kiv_midievent ev{};
    ASSERT_EQ(intptr_t(object_method(x, S("getevent"), reinterpret_cast<void *>(0), &ev)), 0);
    ASSERT_EQ(ev.size, 5002);
    EXPECT_EQ(ev.data[0], 0xF0);
    // Byte 0 is the 0xF0, so data[k] holds the loop value k - 1: 4998 & 0x7F, which is 6.
    EXPECT_EQ(ev.data[4999], (4998 & 0x7F));
    EXPECT_EQ(ev.data[5001], 0xF7);
}

TEST_F(MidiList, ASysexPastSixteenMegabytesIsDroppedAndTheStreamGoesOn)
{
    kiv_midibyte rec{0, 0xF0};
    object_method(x, S("addbyte"), &rec);
    rec.byte = 0x11;
    testing::internal::CaptureStderr();
    // With the 0xF0 already sent, these 16,777,216 data bytes take the message one byte past 16
    // MB.
    for (int i = 0; i < (16 << 20); i++)
        object_method(x, S("addbyte"), &rec);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("dropped"), std::string::npos);
    testing::internal::CaptureStderr();
    // The sysex is gone by now, so its 0xF7 has no start and becomes a one-byte event, as in
    // StreamCases. The note-on after it is read normally.
    add({0xF7, 0x90, 0x3C, 0x64});
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(events(), (std::vector<std::string>{"0: 247", "0: 144 60 100"}));
}

} // namespace
