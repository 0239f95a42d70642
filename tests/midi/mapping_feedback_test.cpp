// MIDI feedback of mapped parameters through the port system: the 200 ms
// wait after a burst, at once after another change, the 14-bit pair, and
// which output ports get it (channel offsets, the loopback ports).
#include "midi_test_util.h"

#include "../params/param_host_fakes.h"
#include "../patcher/controller_test_util.h"

#include <kiv/kiv_parameter.h>
#include <kiv/kiv_parametermap.h>

#include "kernel/builtin.h"
#include "params/param_map.h"

using namespace miditest;

namespace {

using V = std::vector<std::string>;

// A driver of the test with two output ports (offsets 0 and 16) that records
// what they are sent.
struct Recorder {
    kiv_mididriver d;
    kiv_midiport *first, *second;
};

V &sent()
{
    // One list for the recorder's ports and the redirected loopback port, so an unwanted message
    // to either shows up.
    static V v;
    return v;
}

void record_write(kiv_mididriver *, kiv_midiport *p, kiv_int32 count, kiv_int32 b1, kiv_int32 b2, kiv_int32 b3)
{
    std::string s = std::string(p->name->name) + ":";
    const kiv_int32 b[3] = {b1, b2, b3};
    // Only the first count bytes are valid for the message; three bytes give a line such as "Out
    // A: 178 7 80".
    for (kiv_int32 i = 0; i < count; i++)
        s += " " + std::to_string(b[i]);
    sent().push_back(s);
}

void *recorder_setup(Recorder *x, void *)
{
    x->first = sysmidi_createport(sysmidi_uniqueid(), 1, S("Out A"), &x->d, 0, KIV_MIDIPORT_ENABLED);
    x->second = sysmidi_createport(sysmidi_uniqueid(), 2, S("Out B"), &x->d, 0, KIV_MIDIPORT_ENABLED);
    return nullptr;
}

void cc(unsigned char n, unsigned char v, kiv_uint32 channel)
{
    kiv_midimappedevent e{};
    e.kind = 3;
    e.data1 = n;
    e.data2 = v;
    e.channel = channel;
    kiv::params::parameter_map_midievent(&e); // what the registry hears from the notifier
}

// Parameters on a patcher are mapped to MIDI keys by add(), changed by set() or cc(), and run()
// then moves the scheduler on so that due feedback reaches the recording write function.
class MappingFeedback : public MidiTest {
protected:
    void SetUp() override
    {
        MidiTest::SetUp();
        sm("autosetup");
        static kiv_class *c =
            test_class("miditest_feedback", sizeof(Recorder), {{"setup", kmeth(recorder_setup), KIV_A_CANT}});
        rec_ = add_test_driver<Recorder>(c);
        rec_->d.write = record_write;
        ASSERT_NE(rec_->first, nullptr);
        ASSERT_NE(rec_->second, nullptr);
        rec_->first->offset = 0;
        rec_->second->offset = 16;
        loop_ = outport("Loopback 1");
        ASSERT_NE(loop_, nullptr);
        // The original function is kept because TearDown has to put it back before the base class
        // takes the drivers down.
        loopwrite_ = loop_->driver->write;
        loop_->driver->write = record_write; // shows whatever would be looped back
        p_ = kivtest::new_patcher();
        object_obex_storeflags(p_, S("#S"), sched_, 0);
        // Cleared last, so that nothing written during the setup counts in a test.
        sent().clear();
    }
    void TearDown() override
    {
        for (hostfake::Param &x : params_)
            freeobject(x.knob);
        params_.clear();
        freeobject(p_);
        // Serves deferred work left by the freed objects while the recording function is still in
        // place.
        qelem_service();
        loop_->driver->write = loopwrite_;
        MidiTest::TearDown();
    }
    void add(const char *name, const char *key)
    {
        params_.push_back(hostfake::param(p_, name));
        kiv_atom av[2];
        // With a range of 0 to 1 the expected bytes follow from the value: 1 gives 127, and 0.5
        // gives 63.5, sent as 64.
        atom_setfloat(av, 0);
        atom_setfloat(av + 1, 1);
        object_attr_setvalueof(params_.back().r, S("parameter_range"), 2, av);
        kiv_parameter_map_entry e;
        parameter_map_entry_init(&e, p_);
        e.srctype = S("midi");
        e.srcname = S(key);
        e.dstname = S(name);
        ASSERT_EQ(parameter_map_createmapping(p_, &e), 0);
    }
    void set(const char *name, double v)
    {
        kiv_atom a;
        atom_setfloat(&a, v);
        ASSERT_EQ(param_api_setvalue(p_, S(name), 1, &a), 0);
    }
    Recorder *rec_ = nullptr;
    kiv_midiport *loop_ = nullptr;
    kiv_mididriver_writefn loopwrite_ = nullptr;
    void *p_ = nullptr;
    std::vector<hostfake::Param> params_;
};

} // namespace

TEST_F(MappingFeedback, ABurstSendsOnce200MsAfterTheLastAndNoneToTheLoopback)
{
    params_.reserve(4);
    // The channel in the key counts from 0, so channel 2 gives the status byte 176 + 2 = 178.
    add("vol", "7.ctrl.2.chan.midi");
    scheduler_settime(sched_, 0);
    // Time moves before each change, so the values 0, 20, 40, 60 and 80 arrive at 0, 50, 100, 150
    // and 200 ms. Each restarts the wait, and the message is due at 400 with the last value, 80.
    for (int i = 0; i < 5; i++) {
        run(i * 50.0);
        cc(7, static_cast<unsigned char>(20 * i), 2);
    }
    run(399);
    EXPECT_TRUE(sent().empty()) << "the burst waits";
    run(400);
    EXPECT_EQ(sent(), (V{"Out A: 178 7 80"})) << "one message, 200 ms after the last";
}

TEST_F(MappingFeedback, AChangeElsewhereSendsAtOnceOnItsMappingsChannel)
{
    // Room for all entries up front, so add() does not move earlier ones by growing the vector.
    params_.reserve(4);
    add("vol", "7.ctrl.3.chan.midi");
    add("fine", "1.ctrl14.0.chan.midi");
    add("far", "9.ctrl.18.chan.midi");
    scheduler_settime(sched_, 100);
    set("vol", 1);
    run(100);
    EXPECT_EQ(sent(), (V{"Out A: 179 7 127"})) << "channel 3: only the port with offset 0";
    sent().clear();
    set("fine", 0.5);
    run(100);
    // Half of the 14-bit range is sent as 8192, which is 64 * 128 + 0: the high part 64 on
    // controller 1 and the low part 0 on controller 1 + 32 = 33.
    EXPECT_EQ(sent(), (V{"Out A: 176 1 64", "Out A: 176 33 0"})) << "the 14-bit pair";
    sent().clear();
    set("far", 0.5);
    run(100);
    // The port's offset is taken off the channel, 18 - 16 = 2, giving status 178 on "Out B".
    EXPECT_EQ(sent(), (V{"Out B: 178 9 64"})) << "channel 18: the port with offset 16, as its channel 3";
}

TEST_F(MappingFeedback, AChangeAfterTheLastMappingIsDeletedSendsNothing)
{
    params_.reserve(4);
    add("vol", "7.ctrl.0.chan.midi");
    add("pan", "10.ctrl.0.chan.midi");
    scheduler_settime(sched_, 100);
    // Deletion goes by source type and parameter name, so "vol" keeps its mapping on the same
    // channel.
    ASSERT_EQ(parameter_map_deletemappingfor(p_, S("midi"), S("pan")), 0);
    set("pan", 1);
    set("vol", 1);
    run(100);
    EXPECT_EQ(sent(), (V{"Out A: 176 7 127"})) << "only the parameter still mapped";
    sent().clear();
    // The value then goes from 1 to 0, a real change, so the silence comes from the missing
    // mapping.
    ASSERT_EQ(parameter_map_deletemappingfor(p_, S("midi"), S("vol")), 0);
    set("vol", 0);
    run(100);
    EXPECT_TRUE(sent().empty());
}
