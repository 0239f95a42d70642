// The sequence player and recorder, with the scheduler's time driven by the
// test: recording times, playback at tempos, tick-driven playback and its
// limits, open system-exclusive messages, the list messages and their
// refusals, and "read" and "clear" while another thread plays.
#include "seq_test_util.h"
#include "smf_util.h"

#include <kiv/kiv_defer.h>

#include "kiv_test_console.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

using namespace seqtest;

// The seq under test lives in time that moves only when a test runs the scheduler, so event times
// can be compared as exact numbers. Lists get in through load(), by way of a text file, or byte by
// byte through bytes() after "record". They are judged by what the two outlets log in played and
// done, or by writing them back to text. The logs belong to the fixture and not to one object, so
// tests that make several objects clear them in between. The last two tests let another thread run
// the scheduler instead, and the final one does without the fixture.
class Seq : public OwnTime {
protected:
    void *seq(std::vector<kiv_atom> args = {})
    {
        void *x = box("seq", std::move(args));
        on(x, 0, &played);
        on(x, 1, &done);
        return x;
    }
    // Reads a text sequence of these lines into x.
    void load(void *x, const std::vector<std::string> &lines, const char *name = "load.txt")
    {
        // The default file name is reused, so a second load in one test overwrites the first file.
        std::string text;
        for (const std::string &l : lines)
            text += l + ";\r\n";
        spit(file(name), text);
        send(x, "read", {atom_sym(file(name).c_str())});
    }
    void bytes(void *x, std::vector<int> bs)
    {
        for (int b : bs)
            send(x, "int", {atom_long(b)});
    }
    // The times (relative to t0) at which each played note-on's status came.
    std::vector<double> status_times(double t0) const
    {
        // Data bytes are below 128, so "int 144" can only be a status byte and each note-on counts
        // once.
        std::vector<double> out;
        for (const Got &g : played)
            if (g.what == "int 144")
                out.push_back(g.time - t0);
        return out;
    }
    std::vector<Got> played, done;
};

const std::vector<std::string> kThree = {"0 144 60 100", "100 144 62 100", "200 144 64 100"};

TEST_F(Seq, NoteOnsRecordedApartPlayBackAsFarApart)
{
    void *x = seq();
    run_to(10);
    send(x, "record");
    // Recorded times count from "record", not from the scheduler's zero: this first note, sent at
    // 60, is stored at 50.
    run_for(50);
    bytes(x, {144, 60, 100});
    run_for(100);
    bytes(x, {144, 62, 100});
    run_for(100);
    bytes(x, {144, 64, 100});
    send(x, "stop");
    run_for(30);
    const double t0 = now();
    // 1024 is normal speed, so the recorded 50, 150 and 250 come back unscaled after t0.
    send(x, "start", {atom_long(1024)});
    run_for(300);
    EXPECT_EQ(status_times(t0), (std::vector<double>{50, 150, 250}));
    EXPECT_EQ(whats(played), (std::vector<std::string>{"int 144", "int 60", "int 100", "int 144", "int 62", "int 100",
                                                       "int 144", "int 64", "int 100"}));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_DOUBLE_EQ(done[0].time - t0, 250) << "done with the last event";
}

TEST_F(Seq, ThreeBytesArrivingApartMakeOneEventAtTheLastByte)
{
    void *x = seq();
    send(x, "record");
    send(x, "int", {atom_long(144)});
    run_for(100);
    send(x, "float", {atom_float(60.9)}); // truncated toward zero
    run_for(100);
    // 356 is 0x164, whose low 8 bits are 100. This third byte completes the event, so it is
    // stamped 200, not 0 when its status byte came.
    send(x, "int", {atom_long(100 + 256)}); // the low 8 bits
    send(x, "int", {atom_long(0xFE)});      // active sensing is not recorded
    // Written without a "stop": a completed event is in the list while recording still goes on.
    send(x, "write", {atom_sym(file("one.txt").c_str())});
    EXPECT_EQ(slurp(file("one.txt")), "200 144 60 100;\r\n");
}

TEST_F(Seq, StartTempos)
{
    // Each time is scaled by 1024 / tempo: 500 at 2048 comes at 250, and at 512 it comes at 1000.
    // A tempo of 0 counts as 1024.
    struct Case {
        kiv_atom_long tempo;
        std::vector<double> at;
    } cases[] = {
        {0, {500, 600, 700}}, {1024, {500, 600, 700}}, {2048, {250, 300, 350}}, {512, {1000, 1200, 1400}},
    };
    for (const Case &c : cases) {
        played.clear();
        void *x = seq();
        load(x, {"500 144 60 100", "600 144 62 100", "700 144 64 100"});
        const double t0 = now();
        send(x, "start", {atom_long(c.tempo)});
        // Longer than the slowest case, whose last event comes at 1400, so no earlier object still
        // plays into the shared log during the next case.
        run_for(1500);
        EXPECT_EQ(status_times(t0), c.at) << "start " << c.tempo;
    }
    played.clear();
    void *x = seq();
    load(x, kThree);
    const double t0 = now();
    send(x, "bang"); // normal speed
    run_for(300);
    EXPECT_EQ(status_times(t0), (std::vector<double>{0, 100, 200}));
}

TEST_F(Seq, TicksSpreadTheEventsBetweenThemByTheMeasuredInterval)
{
    // A tick stands for 20.83 ms of sequence, and the time measured between two ticks sets the
    // speed. Ticks 10 ms apart play the events at 0 and 10 about 4.8 ms apart. An interval of 1
    // counts as 2, giving 0.96 ms, and 2000 counts as 1250, giving 600 ms.
    struct Case {
        double interval; // ms between the two ticks
        double gap;      // ms between the two events that follow the second tick
    } cases[] = {
        {10, 10 * 10 / 20.83333333},
        {1, 10 * 2.0 / 20.83333333},     // at least 2 ms
        {2000, 10 * 60.0},               // at most 60 x 20.83333333 ms
    };
    for (const Case &c : cases) {
        played.clear();
        void *x = seq();
        load(x, {"0 144 60 100", "10 144 62 100", "30 144 64 100"});
        // A tempo of -1 selects tick mode, where passing time alone plays nothing.
        send(x, "start", {atom_long(-1)});
        run_for(50);
        EXPECT_TRUE(played.empty()) << "tick mode waits for ticks";
        send(x, "tick"); // the first tick only starts the count
        EXPECT_TRUE(played.empty());
        run_for(c.interval);
        const double t0 = now();
        send(x, "tick"); // 20.83 ms of sequence: the first two events
        run_for(c.gap + 5);
        const std::vector<double> at = status_times(t0);
        // The event at 30 lies beyond the 20.83 ms this tick released, so it must still be
        // waiting.
        ASSERT_EQ(at.size(), 2u) << c.interval;
        EXPECT_DOUBLE_EQ(at[0], 0);
        EXPECT_NEAR(at[1], c.gap, 1e-6) << "ticks " << c.interval << " ms apart";
        send(x, "tick"); // 41.67 ms: the third
        EXPECT_EQ(status_times(t0).size(), 3u);
    }
}

TEST_F(Seq, StopDuringARecordedSysexClosesItWith247)
{
    void *x = seq();
    send(x, "record");
    bytes(x, {240, 1, 2});
    kivtest::ConsoleMark mark;
    send(x, "stop");
    EXPECT_TRUE(mark.has("incomplete sysex"));
    send(x, "write", {atom_sym(file("sysex.txt").c_str())});
    // The closing 247 was never sent to the object; "stop" added it, so the list holds a complete
    // message.
    EXPECT_EQ(slurp(file("sysex.txt")), "0 240 1 2 247;\r\n");
}

TEST_F(Seq, StopDuringAPlayedSysexSends247)
{
    void *x = seq();
    // a file whose sysex has no closing F7 (the next event's time ends it)
    smf::File f{0, 96, {{{0, {0xF0, 0x03, 1, 2, 3}}, {128, {0x90, 60, 100}}}}};
    spit(file("open.mid"), smf::write(f));
    send(x, "read", {atom_sym(file("open.mid").c_str())});
    send(x, "start");
    run_for(10);
    // Drops the sysex bytes played so far, so that the log holds just what "stop" itself sends.
    played.clear();
    kivtest::ConsoleMark mark;
    send(x, "stop");
    EXPECT_TRUE(mark.has("incomplete sysex"));
    EXPECT_EQ(whats(played), (std::vector<std::string>{"int 247"}));
}

TEST_F(Seq, PrintListsSixteenEventsThenDots)
{
    void *x = seq();
    kivtest::ConsoleMark empty;
    send(x, "print");
    EXPECT_TRUE(empty.has("no sequence"));
    std::vector<std::string> lines;
    for (int i = 0; i < 20; i++)
        lines.push_back(std::to_string(i * 10) + " 144 " + std::to_string(40 + i) + " 100");
    load(x, lines);
    kivtest::ConsoleMark mark;
    send(x, "print");
    std::vector<std::string> got = mark.lines();
    // The title line, 16 of the 20 events, and the dots.
    ASSERT_EQ(got.size(), 18u);
    EXPECT_EQ(got[0], "midiseq:");
    EXPECT_EQ(got[1], "(0) 144 40 100");
    EXPECT_EQ(got[16], "(150) 144 55 100");
    EXPECT_EQ(got[17], "...");
}

TEST_F(Seq, PrintLinesOfEachKind)
{
    void *x = seq();
    // Twenty data bytes are more than the 16 that "print" shows for one sysex, so the dots must
    // stand in for the last four, before the closing 247.
    std::string longsysex = "30 240";
    for (int i = 0; i < 20; i++)
        longsysex += " " + std::to_string(i);
    longsysex += " 247";
    load(x, {"0 192 5", "10 248", "20 240 7 8 247", longsysex, "40 247", "50 255"});
    kivtest::ConsoleMark mark;
    send(x, "print");
    EXPECT_EQ(mark.lines(), (std::vector<std::string>{
                                "midiseq:", "(0) 192 5", "(10) -> unknown event f8", "(20) -> sysex start",
                                " -> 7 8 247 ", "(30) -> sysex start",
                                " -> 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 ... 247",
                                "(40) -> erroneous sysex end marker", "(50) -> meta event"}));
}

TEST_F(Seq, ListMessagesAndTheirRefusals)
{
    void *x = seq();
    // This mark stays in use through all the refusals below, so its counts add up over several
    // messages.
    kivtest::ConsoleMark mark;
    send(x, "delay", {atom_long(10)});
    send(x, "addeventdelay", {atom_float(10)});
    EXPECT_EQ(mark.count("empty"), 2);
    load(x, kThree);
    send(x, "delay", {atom_long(-5)});
    EXPECT_TRUE(mark.has("cannot set delay before time 0"));
    send(x, "addeventdelay", {atom_float(-50)});
    EXPECT_TRUE(mark.has("first event delayed before time 0"));
    for (double bad : {0.0, -2.0, double(INFINITY), double(NAN)})
        send(x, "hook", {atom_float(bad)});
    send(x, "addeventdelay", {atom_float(NAN)});
    send(x, "addeventdelay", {atom_float(INFINITY)});
    // Four bad "hook" factors and two "addeventdelay" values that are not finite.
    EXPECT_EQ(mark.count("nothing changed"), 6);
    send(x, "addeventdelay", {atom_float(0)}); // nothing to do
    // The file must equal the loaded list, which shows that every refused message left it
    // untouched.
    send(x, "write", {atom_sym(file("same.txt").c_str())});
    EXPECT_EQ(slurp(file("same.txt")), "0 144 60 100;\r\n100 144 62 100;\r\n200 144 64 100;\r\n");
    send(x, "addeventdelay", {atom_float(50)});
    send(x, "hook", {atom_float(2)});
    send(x, "write", {atom_sym(file("moved.txt").c_str())});
    // "addeventdelay" shifts all the events and "hook" then multiplies their times: (0 + 50) * 2 =
    // 100, (100 + 50) * 2 = 300, (200 + 50) * 2 = 500. In the other order the first would be 50.
    EXPECT_EQ(slurp(file("moved.txt")), "100 144 60 100;\r\n300 144 62 100;\r\n500 144 64 100;\r\n");
    send(x, "clear");
    kivtest::ConsoleMark cleared;
    send(x, "print");
    EXPECT_TRUE(cleared.has("no sequence"));
}

TEST_F(Seq, AFirstEventDelayedPastTheOthersPlaysThemAtOnceInListOrder)
{
    void *x = seq();
    load(x, kThree);
    send(x, "delay", {atom_long(300)}); // only the first event moves
    const double t0 = now();
    send(x, "start");
    run_for(600);
    // Playback keeps the list order, now 300, 100, 200, and waits for the gap between neighbours.
    // From 300 to 100 the gap is negative, so the second event comes at once; from 100 to 200 it
    // is 100, so the third comes at 400.
    EXPECT_EQ(status_times(t0), (std::vector<double>{300, 300, 400}));
}

TEST_F(Seq, AppendRecordsAfterTheLastEvent)
{
    void *x = seq();
    load(x, {"0 144 60 100", "40 144 62 100"});
    // Recording time goes on from the last event's 40, so a note 25 ms later is stored at 65.
    send(x, "append");
    run_for(25);
    bytes(x, {144, 64, 100});
    send(x, "stop");
    send(x, "write", {atom_sym(file("appended.txt").c_str())});
    EXPECT_EQ(slurp(file("appended.txt")), "0 144 60 100;\r\n40 144 62 100;\r\n65 144 64 100;\r\n");
}

TEST_F(Seq, ReadFromAnotherThreadWaitsForTheMainThread)
{
    void *x = seq();
    spit(file("later.txt"), "0 144 60 100;\r\n");
    const std::string name = file("later.txt");
    std::thread other([&] { send(x, "read", {atom_sym(name.c_str())}); });
    // After the join the message has been sent, yet the list is still empty: the reading is queued
    // for the main thread.
    other.join();
    kivtest::ConsoleMark mark;
    send(x, "print");
    EXPECT_TRUE(mark.has("no sequence")) << "not read yet";
    // The limit of 50 passes makes a queue that never empties fail the check below instead of
    // looping for ever.
    for (int i = 0; i < 50 && defer_pendingcount() > 0; i++)
        mainthread_pump_pass();
    kivtest::ConsoleMark after;
    send(x, "print");
    EXPECT_TRUE(after.has("(0) 144 60 100"));
}

// Playback on the scheduler's thread while this (main) thread reads a new
// list and clears it: every use of the list is under the object's lock.
TEST_F(Seq, ReadAndClearDuringPlayback)
{
    void *x = seq();
    std::vector<std::string> lines;
    for (int i = 0; i < 200; i++)
        lines.push_back(std::to_string(i) + " 144 60 100");
    load(x, lines, "many.txt");
    // This thread gives up the test's scheduler before the runner makes it current there.
    scheduler_set(previous);
    std::atomic<bool> stop{false};
    std::atomic<int> loops{0};
    std::thread runner([&] {
        scheduler_set(s);
        double t = now();
        while (!stop.load()) {
            // At 4096, four times normal speed, the 200 events last about 50 ms, so playback has
            // ended well before the next start 150 loops later. The loop count is also how the
            // main thread sees progress.
            if (loops++ % 150 == 0)
                send(x, "start", {atom_long(4096)});
            t += 1;
            scheduler_settime(s, t);
            scheduler_run(s, t);
        }
        scheduler_set(nullptr);
    });
    // The list is replaced, emptied and then scaled while empty, at moments that fall anywhere in
    // the runner's playback.
    for (int i = 0; i < 40; i++) {
        send(x, "read", {atom_sym(file("many.txt").c_str())});
        send(x, "clear");
        send(x, "hook", {atom_float(1.0)});
    }
    // a list to play whatever the threads' timing was
    send(x, "read", {atom_sym(file("many.txt").c_str())});
    // A thousand further loops hold at least six of the runner's starts, so the list just read is
    // certain to be played.
    const int from = loops.load();
    while (loops.load() < from + 1000)
        std::this_thread::yield();
    stop = true;
    runner.join();
    scheduler_set(s);
    // The log is looked at only after the join, as the runner's thread appends to it without a
    // lock.
    EXPECT_FALSE(played.empty());
}

// The real timer thread plays the global scheduler's clocks (overdrive) while
// this thread starts and stops the same seq: the clock's callback and
// "start"/"stop" take the object's lock and the global section in one order,
// so neither waits for the other for good. A hang ends the program.
TEST(SeqTimerThread, StartAndStopWhileTheTimerThreadPlays)
{
    // There is no fixture here, so the test prepares the kernel and the list class itself and has
    // to undo its own settings at the end.
    kivtest::ensure_kernel();
    jmidifile_initclass();
    kiv_scheduler *saved = scheduler_set(nullptr);
    sched_setoverdrive(1);
    void *x = make("seq");
    ASSERT_NE(x, nullptr);
    char dir[] = "/tmp/kiv_seqtimer_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string name = std::string(dir) + "/fast.txt";
    {
        // Events 1 ms apart from time 0 give the timer thread something to play as soon as "start"
        // arrives.
        std::string text;
        for (int i = 0; i < 64; i++)
            text += std::to_string(i) + " 144 60 100;\r\n";
        FILE *f = std::fopen(name.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    send(x, "read", {atom_sym(name.c_str())});

    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    // If the two threads blocked each other, the main thread would be stuck inside send() and no
    // check could report it, so a third thread keeps the time. It waits on a condition and returns
    // as soon as finished is set, even if that happened before it began to wait.
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lk(m);
        if (!cv.wait_for(lk, std::chrono::seconds(240), [&] { return finished; })) {
            std::fprintf(stderr, "seq start/stop with the timer thread playing: hung\n");
            // Ends the process without running destructors or exit handlers, which might wait on
            // the locks that are stuck.
            std::_Exit(1);
        }
    });
    // Whether a callback overlaps a "start" or "stop" is a matter of timing, hence the many
    // rounds.
    constexpr int kAlternations = 100000;
    for (int i = 0; i < kAlternations; i++) {
        send(x, "start", {atom_long(1024)});
        send(x, "stop");
    }
    {
        std::lock_guard<std::mutex> lk(m);
        finished = true;
    }
    cv.notify_all();
    watchdog.join();
    // Overdrive is switched off before the object is freed.
    sched_setoverdrive(0);
    scheduler_set(saved);
    freeobject(x);
    // The file goes first, because rmdir removes only an empty folder.
    std::remove(name.c_str());
    rmdir(dir);
}

} // namespace
