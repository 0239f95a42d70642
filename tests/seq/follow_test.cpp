// The score follower: matching played pitches against the score, skipped
// and late notes, the time window after too many skips, octaves, "next",
// recording a score, and playback through the note parser.
#include "seq_test_util.h"

#include "kiv_test_console.h"

namespace {

using namespace seqtest;

class Follow : public OwnTime {
protected:
    // A follower of a score of note-ons ("time pitch" pairs), made with args.
    void *follower(const std::vector<std::pair<int, int>> &score, std::vector<kiv_atom> args = {})
    {
        std::string text;
        for (auto [t, p] : score)
            text += std::to_string(t) + " 144 " + std::to_string(p) + " 100;\r\n";
        const std::string name = file(("score" + std::to_string(n++) + ".txt").c_str());
        spit(name, text);
        args.insert(args.begin() + (args.size() && args[0].type == KIV_A_SYM ? 1 : 0), atom_sym(name.c_str()));
        void *x = box("follow", args);
        numbers.clear();
        pitches.clear();
        on(x, 0, &numbers);
        on(x, 1, &pitches);
        return x;
    }
    void play(void *x, int pitch) { send(x, "int", {atom_long(pitch)}); }
    std::vector<std::string> took()
    {
        std::vector<std::string> w = whats(numbers);
        numbers.clear();
        return w;
    }
    std::vector<Got> numbers, pitches;
    int n = 0;
};

using V = std::vector<std::string>;

TEST_F(Follow, SkippedNotesAreCountedAndLateOnesAbsorbed)
{
    void *x = follower({{0, 60}, {100, 62}, {200, 64}, {300, 62}});
    send(x, "follow", {atom_long(0)});
    EXPECT_EQ(took(), V{"int 0"});
    play(x, 60);
    EXPECT_EQ(took(), V{"int 1"});
    play(x, 64); // 62 skipped
    EXPECT_EQ(took(), (V{"int 2", "int 3"}));
    play(x, 62); // the skipped 62, played late within the window: absorbed
    EXPECT_EQ(took(), V{});
    play(x, 62); // now the score's last note
    EXPECT_EQ(took(), V{"int 4"});
}

TEST_F(Follow, ALateNoteOutsideTheWindowIsFollowedInstead)
{
    void *x = follower({{0, 60}, {100, 62}, {200, 64}, {300, 62}}, {atom_long(2), atom_long(50)});
    send(x, "follow");
    play(x, 60);
    play(x, 64);
    took();
    play(x, 62); // 100 ms late against a window of 50: it matches the next 62
    EXPECT_EQ(took(), V{"int 4"});
}

TEST_F(Follow, AfterTooManySkipsTheSearchStopsAtTheWindow)
{
    struct Case {
        int far;
        V want;
    } cases[] = {
        {160, {"int 1", "int 2", "int 3", "int 4", "int 5"}}, // within 150 ms of the third skipped note
        {500, {}},
    };
    for (const Case &c : cases) {
        void *x = follower({{0, 60}, {10, 61}, {20, 62}, {30, 63}, {c.far, 70}});
        send(x, "follow", {atom_long(0)});
        took();
        play(x, 70);
        EXPECT_EQ(took(), c.want) << "at " << c.far;
        play(x, 60); // after no match the expected note is still the first
        EXPECT_EQ(took(), c.want.empty() ? V{"int 1"} : V{}) << "at " << c.far;
    }
}

TEST_F(Follow, OctavesMatchWithMinusO)
{
    void *x = follower({{0, 60}, {100, 62}}, {atom_sym("-o")});
    send(x, "follow");
    took();
    play(x, 72);
    EXPECT_EQ(took(), V{"int 1"});
    play(x, 50);
    EXPECT_EQ(took(), V{"int 2"});
    void *y = follower({{0, 60}});
    send(y, "follow");
    took();
    play(y, 72);
    EXPECT_EQ(took(), V{}) << "without -o only the pitch itself";
}

TEST_F(Follow, AnEmptyScoreAndThePastTheEnd)
{
    void *x = follower({});
    send(x, "follow", {atom_long(0)});
    EXPECT_EQ(took(), V{"int 0"});
    void *y = follower({{0, 60}, {10, 62}, {20, 64}});
    kivtest::ConsoleMark mark;
    send(y, "follow", {atom_long(1000000000)}); // stops at the end of the score at once
    EXPECT_EQ(took(), V{"int 3"});
    EXPECT_EQ(mark.count("still end of score"), 1);
    send(y, "follow", {atom_long(-4)});
    EXPECT_EQ(took(), V{"int 0"});
}

TEST_F(Follow, NextPlaysTheExpectedNoteAndMovesOn)
{
    void *x = follower({{0, 60}, {10, 62}});
    kivtest::ConsoleMark mark;
    send(x, "next");
    EXPECT_TRUE(mark.has("next: need to turn on follow"));
    send(x, "follow", {atom_long(0)});
    took();
    send(x, "next");
    EXPECT_EQ(whats(pitches), V{"int 60"}) << "through the note parser";
    EXPECT_EQ(took(), V{"int 1"});
    send(x, "next");
    send(x, "next");
    EXPECT_TRUE(mark.has("end of score"));
    EXPECT_EQ(took(), (V{"int 2", "int 2"})) << "past the end the number stays";
}

TEST_F(Follow, RecordingAScoreOfPitches)
{
    void *x = box("follow");
    send(x, "follow");
    send(x, "record"); // recording wins over following
    send(x, "int", {atom_long(60)});
    run_for(120);
    send(x, "float", {atom_float(62.7)});
    send(x, "stop");
    send(x, "write", {atom_sym(file("rec.txt").c_str())});
    EXPECT_EQ(slurp(file("rec.txt")), "0 144 60 60;\r\n120 144 62 60;\r\n");
}

TEST_F(Follow, PlaybackGoesThroughTheNoteParser)
{
    void *x = follower({{0, 60}, {50, 62}});
    const double t0 = now();
    send(x, "start");
    run_for(100);
    ASSERT_EQ(whats(pitches), (V{"int 60", "int 62"}));
    EXPECT_DOUBLE_EQ(pitches[1].time - t0, 50);
    EXPECT_TRUE(numbers.empty());
    pitches.clear();
    // the parser itself: note-ons of any channel, running status, nothing else
    for (int b : {0x93, 40, 1, 41, 2, 0x80, 42, 0, 0xC0, 5, 0x90, 43})
        send(x, "in1", {atom_long(b)});
    EXPECT_EQ(whats(pitches), (V{"int 40", "int 41"}));
}

TEST_F(Follow, CreationArguments)
{
    kivtest::ConsoleMark mark;
    void *a = box("follow", {atom_long(3)});
    EXPECT_NE(a, nullptr);
    EXPECT_TRUE(mark.has("bad filename"));
    box("follow", {atom_sym(file("none.txt").c_str()), atom_sym("x"), atom_float(2.5)});
    EXPECT_TRUE(mark.has("couldn't read " + file("none.txt")));
    EXPECT_TRUE(mark.has("third arg needs an integer"));
    EXPECT_TRUE(mark.has("fourth arg needs an integer"));
    // a negative skip count is 0: the first wrong note already limits the search
    void *x = follower({{0, 60}, {10, 61}, {500, 70}}, {atom_long(-3), atom_long(100)});
    send(x, "follow");
    took();
    play(x, 70);
    EXPECT_EQ(took(), V{});
}

} // namespace
