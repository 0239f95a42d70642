// The input queue and the distributor: running status and system exclusive
// across packets, short, stray and real-time bytes, the queue's growth and
// its cap, reading without allocation, and deleting a port with packets
// queued.
#include "midi_test_util.h"

#include <atomic>
#include <new>

using namespace miditest;

namespace {

using V = std::vector<std::string>;

// notein, midiin, sysexin and rtin on the first loopback port (letter a).
class Distribute : public MidiTest {
protected:
    void SetUp() override
    {
        MidiTest::SetUp();
        sm("autosetup");
        port_ = inport("Loopback 1");
        ASSERT_NE(port_, nullptr);
        note_ = std::make_unique<Obj>("notein", "a");
        raw_ = std::make_unique<Obj>("midiin", "a");
        sysex_ = std::make_unique<Obj>("sysexin", "a");
        rt_ = std::make_unique<Obj>("rtin", "a");
        for (Sink *s : raw_->sinks)
            s->tag = 10;
        for (Sink *s : sysex_->sinks)
            s->tag = 20;
        for (Sink *s : rt_->sinks)
            s->tag = 30;
    }
    void TearDown() override
    {
        note_.reset();
        raw_.reset();
        sysex_.reset();
        rt_.reset();
        MidiTest::TearDown();
    }
    // The distributor alone, on a packet of exactly these bytes.
    V distribute(std::vector<unsigned char> bytes)
    {
        events().clear();
        midi_distributepacket(port_, bytes.data(), 5.0, kiv_int32(bytes.size()), sched_);
        return texts();
    }
    // Only what the channel-message input or one raw input got.
    static V only(const V &all, const std::string &tag)
    {
        V r;
        for (const std::string &t : all)
            if (t.rfind(tag, 0) == 0)
                r.push_back(t);
        return r;
    }
    static V notes(const V &all)
    {
        V r;
        for (const std::string &t : all)
            if (t.size() > 1 && t[1] == ':')
                r.push_back(t);
        return r;
    }
    kiv_midiport *port_ = nullptr;
    std::unique_ptr<Obj> note_, raw_, sysex_, rt_;
};

TEST_F(Distribute, RunningStatusAcrossPackets)
{
    distribute({0x90, 60, 100});
    EXPECT_EQ(notes(distribute({62, 100})), (V{"2:1", "1:100", "0:62"}));
    EXPECT_EQ(notes(distribute({63, 0, 64, 10})), (V{"2:1", "1:0", "0:63", "2:1", "1:10", "0:64"}));
    // a message split between packets is sent once it is complete
    EXPECT_EQ(notes(distribute({0x91, 70})), V{});
    EXPECT_EQ(notes(distribute({80})), (V{"2:2", "1:80", "0:70"}));
}

TEST_F(Distribute, SystemExclusiveAcrossPackets)
{
    V first = distribute({0xF0, 0x7D, 1, 2});
    EXPECT_EQ(only(first, "20:"), (V{"20:240", "20:125", "20:1", "20:2"}));
    EXPECT_EQ(only(first, "10:").size(), 4u);
    EXPECT_EQ(port_->insysex, 1u);
    EXPECT_EQ(only(distribute({3, 4}), "20:"), (V{"20:3", "20:4"}));
    V last = distribute({5, 0xF7});
    EXPECT_EQ(only(last, "20:"), (V{"20:5", "20:247"}));
    EXPECT_EQ(port_->insysex, 0u);
    EXPECT_TRUE(only(distribute({6, 7}), "20:").empty());
    EXPECT_TRUE(notes(distribute({6, 7})).empty()); // no running status after system exclusive
    // a status byte ends system exclusive; the note after it is decoded
    V cut = distribute({0xF0, 1, 0x90, 60, 9});
    EXPECT_EQ(only(cut, "20:"), (V{"20:240", "20:1"}));
    EXPECT_EQ(notes(cut), (V{"2:1", "1:9", "0:60"}));
    EXPECT_EQ(port_->insysex, 0u);
}

TEST_F(Distribute, ShortStrayAndRealTimeBytes)
{
    // a short packet decodes nothing (no ghost note from stale bytes)
    distribute({0x90, 60, 100});
    EXPECT_TRUE(notes(distribute({0x90, 61})).empty());
    distribute({0xB0}); // a new status drops the half message
    EXPECT_TRUE(notes(distribute({62})).empty());
    // data before any status is dropped, not read as a note-off
    kiv_midiport *fresh = inport("Loopback 1");
    midiport_rec(fresh)->running = false;
    EXPECT_TRUE(notes(distribute({60, 64})).empty());
    // a real-time byte inside a message is skipped when decoding, and the
    // whole packet still goes to the raw input
    V mixed = distribute({0x90, 0xF8, 60, 70});
    EXPECT_EQ(notes(mixed), (V{"2:1", "1:70", "0:60"}));
    EXPECT_EQ(only(mixed, "10:"), (V{"10:144", "10:248", "10:60", "10:70"}));
    EXPECT_TRUE(only(mixed, "30:").empty());
    // alone it goes to the real-time input only
    EXPECT_EQ(distribute({0xF8}), (V{"30:248"}));
    // system common cancels running status
    distribute({0x90, 60, 100});
    EXPECT_TRUE(notes(distribute({0xF1, 5, 61, 1})).empty());
    EXPECT_EQ(port_->length, 4u);
    double t = 0;
    scheduler_gettime(sched_, &t);
    EXPECT_DOUBLE_EQ(t, 5.0); // the packet's time
}

TEST_F(Distribute, ANoteOffComesOutWithVelocityZeroWhileTheMappingSeesIt)
{
    struct Notifier {
        kiv_object ob;
        int calls;
        kiv_midimappedevent last;
    };
    auto notify = [](Notifier *x, kiv_symbol *, kiv_symbol *msg, void *, void *data) -> void * {
        if (msg == S("midi")) {
            x->calls++;
            x->last = *static_cast<kiv_midimappedevent *>(data);
        }
        return nullptr;
    };
    static kiv_class *c =
        test_class("miditest_notifier", sizeof(Notifier), {{"notify", reinterpret_cast<kiv_method>(+notify), KIV_A_CANT}});
    auto *n = static_cast<Notifier *>(object_alloc(c));
    S("##eventnotifier##")->thing = &n->ob;
    EXPECT_EQ(notes(distribute({0x80, 60, 64})), (V{"2:1", "1:0", "0:60"}));
    EXPECT_EQ(n->calls, 1);
    EXPECT_EQ(n->last.kind, 0);
    EXPECT_EQ(n->last.data2, 64);
    EXPECT_EQ(n->last.portname, S("Loopback 1"));
    distribute({0xC0, 3}); // program change is not mapped
    EXPECT_EQ(n->calls, 1);
    sm_atoms("mappingenable", {sym("Loopback 1"), num(0)});
    distribute({0x90, 60, 64});
    EXPECT_EQ(n->calls, 1);
    S("##eventnotifier##")->thing = nullptr;
    freeobject(n);
}

TEST_F(Distribute, ALongSystemExclusiveGrowsTheQueueAndIsReadBackWhole)
{
    ASSERT_EQ(sysmidi_queuecapacity(), kMidiQueueStart);
    std::vector<unsigned char> sysex(20000);
    for (size_t i = 0; i < sysex.size(); i++)
        sysex[i] = static_cast<unsigned char>(i % 128);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    inject(port_, sysex);
    EXPECT_EQ(sysmidi_queuecapacity(), 32768u);
    kiv_midiread packet;
    ASSERT_EQ(sysmidi_readpacket(&packet.header, &packet, sysmidi_current()), 0);
    ASSERT_NE(packet.big, nullptr);
    EXPECT_EQ(packet.header.length, 20000);
    EXPECT_TRUE(std::equal(sysex.begin(), sysex.end(), packet.big));
    EXPECT_EQ(packet.port, port_);
    midi_packet_done(&packet);
    // through the pass: sysexin gets every byte (no 16-bit cut)
    inject(port_, sysex);
    run(50.0);
    EXPECT_EQ(only(texts(), "20:").size(), 20000u);
    EXPECT_EQ(only(texts(), "10:").size(), 20000u);
}

TEST_F(Distribute, ShortPacketsAreReadAndDistributedWithoutAllocation)
{
    inject(port_, {0x90, 60, 1}); // the first use of the raw-byte pool
    run(1.0);
    std::vector<unsigned char> p16(16, 0xF8);
    p16[0] = 0x90;
    for (int round = 0; round < 3; round++) {
        inject(port_, {0x90, 61, 2});
        inject(port_, p16);
        events().reserve(64);
        kiv_atom_long blocks = sysmem_blockcount();
        long news = miditest::allocations();
        events().clear();
        run(10.0 + round);
        EXPECT_EQ(miditest::allocations() - news, 0) << round;
        ASSERT_EQ(events().size(), 3u + 3u + 16u); // notein, midiin twice
        for (const Event &e : events()) // no block is alive while a packet is delivered
            EXPECT_EQ(e.blocks, blocks) << round << " " << e.text;
    }
}

// A driver of the test itself: it queues one more packet from inside its
// readnotify, which runs outside the queue's lock.
struct Echo {
    kiv_mididriver d;
    kiv_midiport *port;
    int notified;
};

void echo_readnotify(kiv_mididriver *d, kiv_midiport *p)
{
    auto *x = reinterpret_cast<Echo *>(d);
    if (x->notified++ == 0) {
        const unsigned char b[3] = {0x90, 40, 1};
        sysmidi_enqbigpacket(p, b, 0.0, 3, 1);
    }
}

void *echo_setup(Echo *x, void *)
{
    x->port = sysmidi_createport(sysmidi_uniqueid(), 7, S("Echo"), &x->d, 1, KIV_MIDIPORT_ENABLED);
    return nullptr;
}

TEST_F(Distribute, ADriverMayQueueFromItsReadNotice)
{
    static kiv_class *c = test_class("miditest_echo", sizeof(Echo), {{"setup", kmeth(echo_setup), KIV_A_CANT}});
    Echo *x = add_test_driver<Echo>(c);
    x->d.readnotify = echo_readnotify;
    ASSERT_NE(x->port, nullptr);
    Obj in("notein", "");
    inject(x->port, {0x90, 41, 1});
    run(5.0);
    EXPECT_EQ(x->notified, 2);
    EXPECT_EQ(notes(texts()), (V{"2:1", "1:1", "0:41", "2:1", "1:1", "0:40"}));
    // the test's driver is taken down with the others
}

TEST_F(Distribute, TheQueueIsCappedAndDropsArePostedOncePerBurst)
{
    std::vector<unsigned char> big(1 << 20, 0x01);
    big[0] = 0xF0;
    kivtest::ConsoleMark mark;
    int queued = 0;
    for (int i = 0; i < 8; i++) {
        kiv_uint32 before = sysmidi_droppedpackets();
        inject(port_, big);
        if (sysmidi_droppedpackets() == before)
            queued++;
    }
    EXPECT_EQ(sysmidi_queuecapacity(), kMidiQueueMax);
    EXPECT_EQ(queued, 3); // three of 1 MB fit in 4 MB
    EXPECT_EQ(sysmidi_droppedpackets(), 5u);
    EXPECT_EQ(mark.count("MIDI input queue full"), 1);
    inject(port_, std::vector<unsigned char>(kMidiQueueMax, 0)); // larger than the cap
    EXPECT_EQ(sysmidi_droppedpackets(), 6u);
    EXPECT_EQ(mark.count("MIDI input queue full"), 1);
    kiv_midiread packet;
    while (sysmidi_readpacket(&packet.header, &packet, sysmidi_current()) == 0)
        midi_packet_done(&packet);
    inject(port_, big);
    inject(port_, big);
    inject(port_, big);
    inject(port_, big); // a new burst
    EXPECT_EQ(mark.count("MIDI input queue full"), 2);
    while (sysmidi_readpacket(&packet.header, &packet, sysmidi_current()) == 0)
        midi_packet_done(&packet);
}

TEST_F(Distribute, DeletingAPortWithPacketsQueuedAndAnObjectOnIt)
{
    sm_atoms("createinport", {sym("Doomed"), sym("midi_loopback")});
    kiv_midiport *p = inport("Doomed");
    ASSERT_NE(p, nullptr);
    Obj in("notein", "");
    in.send("port Doomed");
    ASSERT_EQ(in.m()->port, p);
    Obj raw("midiin", "");
    raw.send("port Doomed");
    for (int i = 0; i < 4; i++)
        inject(p, {0x90, static_cast<unsigned char>(60 + i), 1});
    inject(port_, {0x90, 50, 1});
    // the packet being read keeps its port alive through its delivery
    kiv_midiread held;
    ASSERT_EQ(sysmidi_readpacket(&held.header, &held, sysmidi_current()), 0);
    ASSERT_EQ(held.port, p);
    sm_atoms("deleteinport", {sym("Doomed")});
    EXPECT_EQ(inport("Doomed"), nullptr);
    EXPECT_EQ(in.m()->port, nullptr); // told, though no window shows it
    EXPECT_EQ(raw.m()->port, nullptr);
    midi_distributepacket(held.port, held.small, 1.0, held.header.length, sched_);
    midi_packet_done(&held);
    events().clear();
    run(10.0); // the other packets of the deleted port are dropped
    EXPECT_EQ(notes(texts()), (V{"2:1", "1:1", "0:50", "2:1", "1:1", "0:50"}));
}

} // namespace
