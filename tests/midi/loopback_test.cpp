// End to end through the loopback driver: output objects to input objects at
// the right logical time, disabled ports, the 1000 ms rule, and the
// scheduler's pass taking packets and clocks in turn within its budget.
#include "midi_test_util.h"

#include <kiv/kiv_clock.h>

using namespace miditest;

namespace {

using Loopback = MidiTest;

TEST_F(Loopback, NoteoutReachesNoteinAtThePassTime)
{
    ASSERT_NE(inport("Loopback 1"), nullptr);
    ASSERT_NE(outport("Loopback 1"), nullptr);
    Obj out("noteout", "1");
    Obj in("notein", "1");
    out.in(1, "100");
    out.in(0, "60");
    EXPECT_TRUE(events().empty()); // queued, not yet distributed
    run(1234.0);
    ASSERT_EQ(texts(), (std::vector<std::string>{"1:100", "0:60"}));
    for (const Event &e : events())
        EXPECT_DOUBLE_EQ(e.time, 1234.0);
    double t = 0;
    scheduler_gettime(sched_, &t);
    EXPECT_DOUBLE_EQ(t, 1234.0); // set back to the pass time
}

TEST_F(Loopback, PacketTimesAndTheThousandMillisecondRule)
{
    kiv_midiport *p = inport("Loopback 1");
    ASSERT_NE(p, nullptr);
    Obj in("notein", "");
    inject(p, {0x90, 60, 1}, 1100.0, 0);  // 400 ms before the pass: kept
    inject(p, {0x90, 61, 1}, 499.0, 0);   // 1001 ms before: given the pass time
    inject(p, {0x90, 62, 1}, 0.0, 1);     // stamped with the reader's time
    run(1500.0);
    ASSERT_EQ(events().size(), 9u);
    EXPECT_EQ(events()[2].text, "0:60");
    EXPECT_DOUBLE_EQ(events()[2].time, 1100.0);
    EXPECT_EQ(events()[5].text, "0:61");
    EXPECT_DOUBLE_EQ(events()[5].time, 1500.0);
    EXPECT_EQ(events()[8].text, "0:62");
    EXPECT_DOUBLE_EQ(events()[8].time, 1500.0);
}

TEST_F(Loopback, ADisabledPortNeverReachesTheQueue)
{
    Obj out("noteout", "1");
    Obj in("notein", "");
    sm_atoms("portenable", {sym("Loopback 1"), num(0)}); // the input port
    EXPECT_EQ(inport("Loopback 1")->enabled, 0);
    EXPECT_EQ(outport("Loopback 1")->enabled, 1);
    out.in(1, "90");
    out.in(0, "64");
    kiv_midiread packet;
    EXPECT_EQ(sysmidi_readpacket(&packet.header, &packet, sysmidi_current()), -1);
    run(10.0);
    EXPECT_TRUE(events().empty());
    sm_atoms("portenable", {sym("Loopback 1"), num(1)});
    out.in(0, "64");
    run(20.0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"2:1", "1:90", "0:64"}));
}

TEST_F(Loopback, OutputPortEnableTakesTheThirdArgument)
{
    sm_atoms("portenable", {sym("Loopback 1"), num(0), num(1)});
    EXPECT_EQ(outport("Loopback 1")->enabled, 0);
    EXPECT_EQ(inport("Loopback 1")->enabled, 1);
}

// Clocks of the test's scheduler that log their turn.
void tick(void *)
{
    events().push_back({"clock", sched_gettime_current()});
}

TEST_F(Loopback, PacketsAndDueClocksAlternateWithinThePollThrottle)
{
    kiv_midiport *p = inport("Loopback 1");
    sm("autosetup");
    Obj in("rtin", "a");
    ASSERT_EQ(in.m()->port, p);
    std::vector<kiv_clock *> clocks;
    for (int i = 0; i < 5; i++) {
        clocks.push_back(clock_new_withscheduler(nullptr, tick, sched_));
        clock_fdelay2(clocks.back(), 10.0, 0.0);
        inject(p, {0xF8});
    }
    sched_setpollthrottle(4);
    events().clear();
    EXPECT_EQ(run(100.0), 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"0:248", "clock", "0:248", "clock"}));
    events().clear();
    EXPECT_EQ(run(100.0), 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"0:248", "clock", "0:248", "clock"}));
    events().clear();
    EXPECT_EQ(run(100.0), 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"0:248", "clock"}));
    events().clear();
    EXPECT_EQ(run(100.0), 0);
    EXPECT_TRUE(events().empty());
    sched_setpollthrottle(40);
    for (kiv_clock *c : clocks)
        freeobject(c);
}

TEST_F(Loopback, PacketsAloneUseTheWholeBudget)
{
    kiv_midiport *p = inport("Loopback 1");
    sm("autosetup");
    Obj in("rtin", "a");
    for (int i = 0; i < 6; i++)
        inject(p, {0xF8});
    sched_setpollthrottle(4);
    run(5.0);
    EXPECT_EQ(events().size(), 4u);
    run(5.0);
    EXPECT_EQ(events().size(), 6u);
    sched_setpollthrottle(40);
}

} // namespace

namespace {

TEST_F(Loopback, TheMainThreadsPollDistributesQueuedInput)
{
    Obj in("notein", "");
    inject(inport("Loopback 1"), {0x90, 60, 7});
    // the queue woke the pump's scheduler duty; run it until it has served
    for (int i = 0; i < 400 && events().size() < 3; i++)
        mainthread_pump_run(5);
    EXPECT_EQ(texts(), (std::vector<std::string>{"2:1", "1:7", "0:60"}));
    EXPECT_EQ(sysmidi_pending(), 0);
}

TEST_F(Loopback, TheSchedulersEntryPointsQueueAPacketAndStopTheQueue)
{
    sched_init();
    Obj in("notein", "");
    const unsigned char bytes[3] = {0x90, 61, 8};
    kiv_midipacket packet{inport("Loopback 1"), bytes, 3, 1, 0.0};
    reinterpret_cast<void (*)(void *)>(S("sched_midipacket_scheduler")->thing)(&packet);
    run(10.0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"2:1", "1:8", "0:61"}));
    reinterpret_cast<void (*)()>(S("sched_disablequeue")->thing)();
    inject(inport("Loopback 1"), {0x90, 62, 9});
    EXPECT_EQ(sysmidi_pending(), 0); // the queue takes no more packets
}

} // namespace
