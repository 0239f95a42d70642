// Files of "seq": the text format both ways, the choice of format by name,
// MIDI files, the dialogs without a display, a name given at creation, and
// the dump text.
#include "seq_test_util.h"
#include "smf_util.h"

#include "kiv_test_console.h"
#include "objects/seq_private.h"

#include <sys/stat.h>

namespace {

using namespace seqtest;

// Most checks here go through the disk: a test puts a small input in its scratch folder, has a seq
// read it, writes the list out again and compares the bytes, so reading and writing are judged
// together. seq() makes the object and logs its left outlet in played, while read() and write()
// send the messages with a path. Console text is caught by a ConsoleMark made before the message
// that should print. The folder and the scheduler come from OwnTime, which frees the boxes after
// the test.
class SeqFiles : public OwnTime {
protected:
    void *seq(std::vector<kiv_atom> args = {})
    {
        void *x = box("seq", std::move(args));
        on(x, 0, &played);
        return x;
    }
    void read(void *x, const std::string &path) { send(x, "read", {atom_sym(path.c_str())}); }
    void write(void *x, const std::string &path, std::vector<kiv_atom> more = {})
    {
        std::vector<kiv_atom> args = {atom_sym(path.c_str())};
        args.insert(args.end(), more.begin(), more.end());
        send(x, "write", args);
    }
    static bool exists(const std::string &path)
    {
        struct stat st{};
        return stat(path.c_str(), &st) == 0;
    }
    std::vector<Got> played;
};

TEST_F(SeqFiles, TextFilesRoundTrip)
{
    void *x = seq();
    // Two events share time 250 and must keep their order; the lines also cover a two-byte message
    // and a whole sysex from 240 to 247.
    const std::string text = "0 144 60 100;\r\n250 144 60 0;\r\n250 192 5;\r\n1000 240 1 2 247;\r\n";
    spit(file("in.txt"), text);
    kivtest::ConsoleMark mark;
    read(x, file("in.txt"));
    EXPECT_TRUE(mark.has("reading in.txt")); // the name the search path found
    write(x, file("out.txt"));
    EXPECT_TRUE(mark.has("writing: " + file("out.txt")));
    EXPECT_EQ(slurp(file("out.txt")), text);
    // times out of order in a file come back sorted
    spit(file("unsorted.txt"), "300 144 62 100;\r\n100 144 60 100;\r\n");
    // The same object reads a second file, and only that file's two events come out below, so a
    // read replaces the list.
    read(x, file("unsorted.txt"));
    write(x, file("sorted.TEXT"));
    EXPECT_EQ(slurp(file("sorted.TEXT")), "100 144 60 100;\r\n300 144 62 100;\r\n");
}

TEST_F(SeqFiles, AMalformedLineEndsReadingAndKeepsWhatCameBefore)
{
    // An item that is no whole-number time at the start of a line ends reading silently; a bad
    // item after the time, or a missing end, also prints the error. In both, the events already
    // made stay in the list.
    struct Case {
        const char *text;
        bool error;
        const char *kept;
    } cases[] = {
        {"0 144 60 100;\r\n100.5 144 62 100;\r\n", false, "0 144 60 100;\r\n"}, // not a time: the end
        {"0 144 60 100;\r\n100 144 62.5 100;\r\n", true, "0 144 60 100;\r\n"},
        {"0 144 60 100;\r\n100 144 sixty 100;\r\n", true, "0 144 60 100;\r\n"},
        // no closing ";": the bytes before the end made their event
        {"0 144 60 100;\r\n100 144 62 100", true, "0 144 60 100;\r\n100 144 62 100;\r\n"},
        {"0 144 60 100;\r\nhello;\r\n200 144 64 100;\r\n", false, "0 144 60 100;\r\n"},
    };
    int i = 0;
    for (const Case &c : cases) {
        // A new object for each case, so what is kept cannot come from the case before.
        void *x = seq();
        const std::string in = file(("bad" + std::to_string(i) + ".txt").c_str());
        const std::string out = file(("kept" + std::to_string(i++) + ".txt").c_str());
        spit(in, c.text);
        kivtest::ConsoleMark mark;
        read(x, in);
        EXPECT_EQ(mark.has("bad MIDI file (truncated)"), c.error) << c.text;
        write(x, out);
        EXPECT_EQ(slurp(out), c.kept) << c.text;
    }
}

TEST_F(SeqFiles, TheNameChoosesTheFormat)
{
    void *x = seq();
    spit(file("src.txt"), "0 144 60 100;\r\n500 128 60 0;\r\n");
    read(x, file("src.txt"));
    write(x, file("plain"));
    // A name without a known ending gets ".mid" added, so the bare name must not appear.
    EXPECT_FALSE(exists(file("plain")));
    ASSERT_TRUE(exists(file("plain.mid")));
    EXPECT_EQ(slurp(file("plain.mid")).substr(0, 4), "MThd");
    write(x, file("song.Txt")); // only the four spellings are text
    EXPECT_TRUE(exists(file("song.Txt.mid")));
    write(x, file("song.mid"));
    EXPECT_FALSE(exists(file("song.mid.mid")));
    smf::File f = smf::read(slurp(file("song.mid")));
    ASSERT_EQ(f.tracks.size(), 1u);
    // The file counts in ticks: 500 ms became 960, or 1.92 ticks per ms. Reading it back below has
    // to give 500 again.
    EXPECT_EQ(f.tracks[0], (smf::Track{{0, {0x90, 60, 100}}, {960, {0x80, 60, 0}}}));
    // read back: the same events
    void *y = seq();
    read(y, file("song.mid"));
    write(y, file("again.txt"));
    EXPECT_EQ(slurp(file("again.txt")), "0 144 60 100;\r\n500 128 60 0;\r\n");
}

TEST_F(SeqFiles, LayoutOneWritesTheRecordedChannels)
{
    void *x = seq();
    send(x, "record");
    for (int b : {0x90, 60, 100})
        send(x, "int", {atom_long(b)});
    run_for(500);
    for (int b : {0x91, 64, 100})
        send(x, "int", {atom_long(b)});
    send(x, "stop");
    // With layout 1 each channel's events go to a track of their own: 0x90 to track 0 and 0x91 to
    // track 1. The latter's time still counts from the start of the recording, so 500 ms is 960
    // ticks.
    write(x, file("rec"), {atom_long(1)});
    smf::File f = smf::read(slurp(file("rec.mid")));
    ASSERT_EQ(f.tracks.size(), 2u);
    EXPECT_EQ(f.tracks[1], (smf::Track{{960, {0x91, 64, 100}}}));
}

TEST_F(SeqFiles, FailuresSayWhatFailed)
{
    void *x = seq();
    kivtest::ConsoleMark mark;
    read(x, file("nowhere.txt"));
    EXPECT_TRUE(mark.has("could not locate " + file("nowhere.txt")));
    // The length 14 is needed because the text holds zero bytes, and a plain C string would end
    // after "MThd". The header announces five tracks, but none follow.
    spit(file("broken.mid"), std::string("MThd\x00\x00\x00\x06\x00\x01\x00\x05\x01\xE0", 14));
    read(x, file("broken.mid"));
    EXPECT_TRUE(mark.has("broken.mid: can't open"));
    write(x, file("missing_folder/x.mid"));
    EXPECT_TRUE(mark.has(file("missing_folder/x.mid") + ": can't create"));
    void *fresh = box("seq");
    kivtest::ConsoleMark made;
    // A file that cannot be found is reported on the console only; creation itself succeeds.
    void *named = box("seq", {atom_sym(file("nothere.mid").c_str())});
    EXPECT_NE(named, nullptr) << "still made";
    EXPECT_TRUE(made.has("could not locate " + file("nothere.mid")));
    (void)fresh;
}

TEST_F(SeqFiles, ANameAtCreationIsReadAtOnce)
{
    spit(file("start.txt"), "0 144 60 100;\r\n");
    void *x = seq({atom_sym(file("start.txt").c_str())});
    const double t0 = now();
    send(x, "start");
    run_for(5);
    // One note-on leaves the outlet as three separate ints, the first at the very time of "start".
    ASSERT_EQ(played.size(), 3u);
    EXPECT_DOUBLE_EQ(played[0].time, t0);
}

TEST_F(SeqFiles, WithoutADisplayTheDialogsAreCancelled)
{
    void *x = seq();
    spit(file("keep.txt"), "0 144 60 100;\r\n");
    read(x, file("keep.txt"));
    kivtest::ConsoleMark mark;
    // Without a file name these messages would ask for one in a dialog.
    send(x, "read");
    send(x, "write");
    send(x, "write", {atom_long(1)});
    send(x, "dump");
    EXPECT_TRUE(mark.lines().empty()) << "nothing happens, nothing is said";
    // The cancelled "read" must have left the earlier list in place.
    write(x, file("still.txt"));
    EXPECT_EQ(slurp(file("still.txt")), "0 144 60 100;\r\n");
}

TEST_F(SeqFiles, TheDumpTextHasEightBytesToALine)
{
    std::string bytes;
    // The values run 250 to 255 and then 250 to 253, all above 127, so a dump that took char as
    // signed would show negative numbers.
    for (int i = 0; i < 10; i++)
        bytes += char(250 + i % 6);
    spit(file("d.mid"), bytes);
    std::vector<char> text;
    ASSERT_TRUE(seq_dump_text(file("d.mid").c_str(), 0, text));
    // The line break comes after the eighth byte, and the last, partial line ends without one.
    // Comparing data() as a C string also requires a closing zero in the vector.
    EXPECT_STREQ(text.data(), "250 251 252 253 254 255 250 251 \n252 253 ");
    EXPECT_FALSE(seq_dump_text(file("absent.mid").c_str(), 0, text));
}

} // namespace
