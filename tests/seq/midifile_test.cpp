// Standard MIDI files of the event list: reading (times in seconds, meta
// events left out, files of several tracks kept), writing at 960 ticks per
// quarter note with the tempo map, the layout that keeps the tracks of the
// file read, and a failed write that leaves the old file as it was.
#include "seq_test_util.h"
#include "smf_util.h"

#include <kiv/kiv_path.h>

#include "files/path_files_min.h"

#include <sys/stat.h>

namespace {

using namespace seqtest;

class MidiFiles : public OwnTime {
protected:
    void SetUp() override
    {
        // The base class sets up first, since the object made next needs what it prepares.
        OwnTime::SetUp();
        x = keep(object_new(nullptr, S("jmidifile")));
        ASSERT_NE(x, nullptr);
    }
    // The name is a full path when path is 0, otherwise a name inside the folder with that id. The
    // result is 0 on success and -1 on failure.
    long read(const std::string &name, short path = 0)
    {
        return long(intptr_t(object_method(x, S("read"), const_cast<char *>(name.c_str()),
                                           reinterpret_cast<void *>(intptr_t(path)))));
    }
    // The method takes the path before the layout, the reverse of this helper. Layout 0 puts the
    // whole list on one track; layout 1 writes the tracks of the kept file and adds recorded
    // events by channel.
    long write(const std::string &name, long layout, short path = 0)
    {
        return long(intptr_t(object_method(x, S("write"), const_cast<char *>(name.c_str()),
                                           reinterpret_cast<void *>(intptr_t(path)),
                                           reinterpret_cast<void *>(intptr_t(layout)))));
    }
    void add(std::vector<int> bytes, double ms)
    {
        for (int b : bytes) {
            kiv_midibyte rec{ms, static_cast<unsigned char>(b)};
            object_method(x, S("addbyte"), &rec);
        }
    }
    std::vector<std::string> events()
    {
        std::vector<std::string> out;
        const long n = long(intptr_t(object_method(x, S("getnumevents"))));
        for (long i = 0; i < n; i++) {
            kiv_midievent ev{};
            object_method(x, S("getevent"), reinterpret_cast<void *>(intptr_t(i)), &ev);
            char t[32];
            std::snprintf(t, sizeof t, "%g:", ev.time);
            std::string line = t;
            for (kiv_int32 k = 0; k < ev.size; k++)
                line += " " + std::to_string(int(ev.data[k]));
            out.push_back(line);
        }
        return out;
    }
    // The output is parsed again and compared as tracks, so the tests do not depend on how the
    // bytes are encoded.
    smf::File written(const std::string &path) { return smf::read(slurp(path)); }
    void *x = nullptr;
};

// The last three bytes are one big-endian number, 0x0F4240. The length byte that a file has after
// the meta type is not part of these vectors.
const std::vector<uint8_t> kTempo60 = {0xFF, 0x51, 0x0F, 0x42, 0x40}; // 1,000,000 us per quarter
const std::vector<uint8_t> kName = {0xFF, 0x03, 'p', 'n', 'o'};

TEST_F(MidiFiles, AOneTrackFileReadsInSecondsAndWritesBackAt960Ticks)
{
    // Ticks here count from the start of the track, not from the event before. With no tempo a
    // quarter lasts 500 ms, so tick 240 of 480 reads as 250 ms and is written as tick 480 of 960.
    smf::File in{1, 480, {{{0, {0x90, 60, 100}}, {240, {0x80, 60, 0}}, {480, {0x90, 62, 90}}}}};
    spit(file("one.mid"), smf::write(in));
    ASSERT_EQ(read(file("one.mid")), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"0: 144 60 100", "250: 128 60 0", "500: 144 62 90"}));
    ASSERT_EQ(write(file("out.mid"), 0), 0);
    smf::File out = written(file("out.mid"));
    EXPECT_EQ(out.format, 1);
    EXPECT_EQ(out.tpq, 960);
    ASSERT_EQ(out.tracks.size(), 1u);
    const smf::Track want = {{0, {0x90, 60, 100}}, {480, {0x80, 60, 0}}, {960, {0x90, 62, 90}}};
    EXPECT_EQ(out.tracks[0], want) << "an event at 0.5 s lands at tick 960 (no tempo: 120 per minute)";
}

TEST_F(MidiFiles, TheTempoMapConvertsSecondsToTicks)
{
    // track 0: the tempo; track 1: notes at 0 and at 2.0 s (960 ticks of 480 at 60 per minute)
    smf::File in{1, 480, {{{0, kTempo60}}, {{0, {0x90, 60, 100}}, {960, {0x90, 62, 100}}}}};
    spit(file("tempo.mid"), smf::write(in));
    ASSERT_EQ(read(file("tempo.mid")), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{"0: 144 60 100", "2000: 144 62 100"}));
    // Two seconds at one quarter per second are two quarters, so the second note moves from tick
    // 960 at 480 per quarter to tick 1920 at 960.
    ASSERT_EQ(write(file("tempo_out.mid"), 1), 0);
    smf::File out = written(file("tempo_out.mid"));
    ASSERT_EQ(out.tracks.size(), 2u);
    EXPECT_EQ(out.tracks[0], (smf::Track{{0, kTempo60}}));
    EXPECT_EQ(out.tracks[1], (smf::Track{{0, {0x90, 60, 100}}, {1920, {0x90, 62, 100}}}));
}

TEST_F(MidiFiles, AThreeTrackFileIsKeptAndRecordedBytesJoinTheirChannelsTrack)
{
    smf::File in{1, 960,
                 {{{0, kTempo60}, {0, kName}},
                  {{0, {0x90, 60, 100}}, {960, {0x80, 60, 0}}},
                  {{0, {0x91, 70, 100}}, {960, {0x81, 70, 0}}}}};
    spit(file("three.mid"), smf::write(in));
    ASSERT_EQ(read(file("three.mid")), 0);
    // An event whose first byte is 255 would be a meta event that got into the list.
    for (const std::string &e : events())
        EXPECT_EQ(e.find(": 255"), std::string::npos) << e;
    EXPECT_EQ(events().size(), 4u) << "meta events are not in the list";
    // The low four bits of 0x91 select the channel, counted from 0. The third track holds that
    // channel's notes, so the new one goes there, after the note-off that shares its tick.
    add({0x91, 72, 90}, 1000); // channel 2, at 1 s
    ASSERT_EQ(write(file("three_out.mid"), 1), 0);
    smf::File out = written(file("three_out.mid"));
    ASSERT_EQ(out.tracks.size(), 3u);
    EXPECT_EQ(out.tracks[0], (smf::Track{{0, kTempo60}, {0, kName}})) << "meta events come back from the kept file";
    EXPECT_EQ(out.tracks[1], (smf::Track{{0, {0x90, 60, 100}}, {960, {0x80, 60, 0}}}));
    // 1 s at 60 per minute is 960 ticks
    EXPECT_EQ(out.tracks[2], (smf::Track{{0, {0x91, 70, 100}}, {960, {0x81, 70, 0}}, {960, {0x91, 72, 90}}}));
}

TEST_F(MidiFiles, RecordedChannelsWithoutAKeptFileBecomeTracksOfTheirOwn)
{
    // Nothing was read, so there is no tempo: 500 ms is one quarter, or 960 ticks. Only channels
    // with events get a track, in channel order, so the unused channel between these two leaves no
    // empty track.
    add({0x90, 60, 100}, 0);
    add({0x92, 64, 100}, 500);
    ASSERT_EQ(write(file("rec.mid"), 1), 0);
    smf::File out = written(file("rec.mid"));
    ASSERT_EQ(out.tracks.size(), 2u);
    EXPECT_EQ(out.tracks[0], (smf::Track{{0, {0x90, 60, 100}}}));
    EXPECT_EQ(out.tracks[1], (smf::Track{{960, {0x92, 64, 100}}}));
}

TEST_F(MidiFiles, AfterAOneTrackFileLayoutOneWithNothingRecordedWritesNoTracks)
{
    // The write succeeds although the note is in the list: it came from the file and was not
    // recorded, and a one-track file leaves no kept tracks for layout 1 to write.
    spit(file("one.mid"), smf::write({1, 480, {{{0, {0x90, 60, 100}}}}}));
    ASSERT_EQ(read(file("one.mid")), 0);
    ASSERT_EQ(write(file("none.mid"), 1), 0);
    smf::File out = written(file("none.mid"));
    EXPECT_EQ(out.tracks.size(), 0u);
}

TEST_F(MidiFiles, NamesInAFolderByPathIdAndBadFiles)
{
    spit(file("by_id.mid"), smf::write({1, 480, {{{0, {0x90, 60, 100}}}}}));
    const short folder = path_new_from_folder_min(dir.c_str());
    // The folder ids used here are negative, which keeps them apart from the 0 that stands for no
    // folder.
    ASSERT_LT(folder, 0);
    EXPECT_EQ(read("by_id.mid", folder), 0);
    EXPECT_EQ(events().size(), 1u);
    // The length is given because the text contains zero bytes, which would otherwise end it after
    // "MThd". The 14 bytes are a complete header that announces one track, with no track after it.
    spit(file("bad.mid"), std::string("MThd\x00\x00\x00\x06\x00\x01\x00\x01\x01\xE0", 14)); // one track, cut
    spit(file("text.mid"), "not a MIDI file at all");
    // With 0 ticks per quarter a tick has no length in time, so the file cannot be read even
    // though it is otherwise well formed.
    smf::File zero{1, 0, {{{0, {0x90, 61, 100}}}}};
    spit(file("zero.mid"), smf::write(zero));
    for (const char *name : {"bad.mid", "text.mid", "zero.mid", "missing.mid"})
        EXPECT_EQ(read(file(name)), -1) << name;
    EXPECT_EQ(read(""), -1);
    // The one event is still the note from by_id.mid: none of the five failed reads cleared or
    // changed the list.
    EXPECT_EQ(events().size(), 1u) << "a failed read changes nothing";
    // This object has neither read a file nor taken a byte, so it has nothing to write and answers
    // -1. The two null arguments are path 0 and layout 0.
    void *fresh = keep(object_new(nullptr, S("jmidifile")));
    EXPECT_EQ(intptr_t(object_method(fresh, S("write"), const_cast<char *>(file("never.mid").c_str()),
                                     nullptr, nullptr)),
              -1)
        << "no list yet";
}

// The target name is 255 characters long, the usual limit for one file name. The file itself can
// be made, but a longer name beside it cannot, so the write fails before it touches the target.
TEST_F(MidiFiles, AFailedWriteLeavesTheOldFileByteForByte)
{
    // a name so long that the temporary beside it cannot be made
    const std::string target = file((std::string(251, 'k') + ".mid").c_str());
    const std::string old = smf::write({1, 96, {{{0, {0x90, 1, 1}}}}});
    spit(target, old);
    add({0x90, 60, 100}, 0);
    EXPECT_EQ(write(target, 0), -1);
    EXPECT_EQ(slurp(target), old);
    struct stat st{};
    // The file must also still be there under its own name, not only have been readable a moment
    // ago.
    EXPECT_EQ(stat(target.c_str(), &st), 0);
    // and a successful one replaces it whole
    const std::string other = file("short.mid");
    spit(other, old);
    ASSERT_EQ(write(other, 0), 0);
    // at() throws if no track was written, so an empty result fails the test instead of reading
    // past the end.
    EXPECT_EQ(written(other).tracks.at(0), (smf::Track{{0, {0x90, 60, 100}}}));
}

TEST_F(MidiFiles, TimesNoFileCanHoldAreNotWritten)
{
    const std::string target = file("huge.mid");
    // A valid older file stands at the target first, so the test can show that the refusal comes
    // before anything is replaced.
    const std::string old = smf::write({1, 96, {{{0, {0x90, 1, 1}}}}});
    spit(target, old);
    add({0x90, 60, 100}, 0);
    add({0x90, 62, 100}, 1000);
    // The first event stays at 0 and the second moves far away. A delta time in a MIDI file has at
    // most 28 bits, or 268,435,455 ticks, so the gap cannot be stored and the write must fail.
    kiv_atom f = atom_float(1e9); // a gap of 2 x 10^9 ticks
    typedmess(x, S("scaleevents"), 1, &f);
    EXPECT_EQ(write(target, 0), -1);
    EXPECT_EQ(slurp(target), old);
}

} // namespace
