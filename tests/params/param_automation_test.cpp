// The hub against a fake host: the automation records the host's output
// receives, gestures, a full host buffer, the setters' ramps and the write
// buffer drained by "tick", restores, bad indexes, the device state and the
// automation-state refresh, and a threaded run of host, mapping and main
// thread together.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>

#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "param_host_fakes.h"

#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <thread>

using namespace hostfake;
using namespace kiv::params;

namespace {

// One automation record taken apart from its 32 raw bytes: an 8-byte time at offset 0, a 4-byte
// index at 8, a 4-byte float at 12, and sixteen bytes from 16 on that are only checked for zero.
struct Record {
    double time;
    kiv_uint32 index;
    float value;
    bool zeros;
};

Record decode(const std::array<unsigned char, 32> &b)
{
    Record r{};
    // The fields are copied out with memcpy because a byte array promises no alignment for a
    // double, and reading it through a cast pointer would break the aliasing rules.
    std::memcpy(&r.time, b.data(), 8);
    std::memcpy(&r.index, b.data() + 8, 4);
    std::memcpy(&r.value, b.data() + 12, 4);
    // Starts true and is and-ed with each of the bytes 16 to 31, so a single nonzero byte leaves
    // it false for good.
    r.zeros = true;
    for (size_t k = 16; k < 32; k++)
        r.zeros = r.zeros && b[k] == 0;
    return r;
}

// A change as the user makes it (a source-0 change with the notify bit).
void user_sets(Param &x, double v)
{
    object_parameter_value_set(x.knob, 1, nullptr, &v, 0);
}

double now_of(const Host &host)
{
    double t = 0;
    scheduler_gettime(host.sched, &t);
    return t;
}

// The hub's entries return their result code inside a pointer; turning it back into an integer
// lets the tests compare it with 0 and -1.
kiv_atom_long answer_of(void *v)
{
    return reinterpret_cast<kiv_atom_long>(v);
}

// Records waiting in both buffers of the hub (the pending counts agree
// with the slots that hold a record).
int waiting(kiv_param_hub *h)
{
    // The counters and the slots are read one after the other, so the two sums can only be
    // expected to agree while no other thread is writing. A mismatch is reported by EXPECT, which
    // does not stop the test, and the sum of the counters is still returned.
    kiv_param_autopair *pair = h->automation.load();
    int n = 0, held = 0;
    for (kiv_param_autobuffer &b : pair->buffer) {
        n += b.pending.load();
        for (kiv_int32 i = 0; i < b.capacity; i++)
            held += b.slots[i].record.load() != nullptr;
    }
    EXPECT_EQ(held, n);
    return n;
}

// Looks only in the buffer that currently takes writes. A record still held by the other buffer
// gives false, and so does a list position outside the capacity, which is checked before the slot
// is read.
bool queued(kiv_param_hub *h, kiv_param_object *r)
{
    kiv_param_autobuffer *b = param_hub_writebuffer(h);
    return b && r->listposition >= 0 && r->listposition < b->capacity &&
           b->slots[r->listposition].record.load() == r;
}

// TearDown runs after the test body's locals, the Host among them, are destroyed. Servicing the
// qelems there keeps work queued by one test from running inside the next.
struct ParamAutomation : ::testing::Test {
    void SetUp() override { kivtest::ensure_kernel(); }
    void TearDown() override { qelem_service(); }
};

} // namespace

TEST_F(ParamAutomation, TheHostReceivesEachChangeAsOneRecordOfThirtyTwoBytes)
{
    // The two rounds differ in the expected time: with the audio buffer the record carries that
    // buffer's 1234.5, without it the time is 0.
    for (bool audiobuffer : {true, false}) {
        SCOPED_TRACE(audiobuffer);
        Host host("kfl_device", audiobuffer);
        Param a = param(host.patcher, "a"), gain = param(host.patcher, "gain");
        host.index();
        // Being the second parameter gives gain index 1, so the index checks below cannot be met
        // by a field that was merely left at zero.
        ASSERT_EQ(gain.r->index, 1);
        if (host.buffer)
            host.buffer->time = 1234.5;
        host.advance(10);
        user_sets(gain, 25.5);
        EXPECT_DOUBLE_EQ(gain.knob->value, 25.5); // output at once
        const auto recs = host.records();
        ASSERT_EQ(recs.size(), 1u);
        const Record r = decode(recs[0]);
        // Exact comparison is fine here: 1234.5 and 25.5 have exact binary forms, the latter in a
        // float too.
        EXPECT_EQ(r.time, audiobuffer ? 1234.5 : 0.0);
        EXPECT_EQ(r.index, 1u);
        EXPECT_EQ(r.value, 25.5f);
        EXPECT_TRUE(r.zeros);
        // what the host sets itself is not reported back
        host.advance(10);
        // Enters by the host's own path, by index. The knob follows to 30 while the count of
        // records stays at 1; a report here would echo the host's value back to it.
        set_automation(host.hub(), 1, 30, now_of(host), 0);
        EXPECT_DOUBLE_EQ(gain.knob->value, 30);
        EXPECT_EQ(host.records().size(), 1u);
        // the owner's own change: one record as well
        host.advance(10);
        // The call below carries no value, so the knob must hold 60 before the hub is told of the
        // change.
        gain.knob->value = 60;
        object_parameter_value_changed(gain.knob, 0);
        ASSERT_EQ(host.records().size(), 2u);
        EXPECT_EQ(decode(host.records()[1]).value, 60.0f);
        EXPECT_EQ(decode(host.records()[1]).index, 1u);
        freeobject(a.knob);
        freeobject(gain.knob);
    }
}

TEST_F(ParamAutomation, GesturesOnlyForTheTwoHostDeviceClasses)
{
    struct Row {
        const char *device;
        bool written;
    };
    // The null row stands for a host without a device object; like the third class it must leave
    // the output empty.
    const Row rows[] = {{"kfl_device", true}, {"liveowner", true}, {"kivtilde_plugdevice", false}, {nullptr, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.device ? row.device : "(no device)");
        Host host(row.device);
        Param a = param(host.patcher, "a");
        host.index();
        // The answer is 0 in all four rows, also where no record is written, so only the host's
        // output shows whether the gesture was passed on.
        EXPECT_EQ(answer_of(object_method(host.hub(), S("begingesture"))), 0);
        EXPECT_EQ(answer_of(object_method(host.hub(), S("endgesture"))), 0);
        const auto recs = host.records();
        ASSERT_EQ(recs.size(), row.written ? 2u : 0u);
        if (row.written) {
            const Record b = decode(recs[0]), e = decode(recs[1]);
            // Begin and end share the index 999999 and differ only in the value, 1 for begin and 0
            // for end. Their order in the output is therefore part of what is checked.
            EXPECT_EQ(b.index, 999999u);
            EXPECT_EQ(b.value, 1.0f);
            EXPECT_EQ(e.index, 999999u);
            EXPECT_EQ(e.value, 0.0f);
            EXPECT_TRUE(b.zeros && e.zeros);
        }
        freeobject(a.knob);
    }
}

TEST_F(ParamAutomation, AFullHostBufferWritesTheDebugTextAndDropsNothingElse)
{
    Host host;
    Param gain = param(host.patcher, "gain");
    host.index();
    // With room at 0 the fake output refuses records; setting it to -1 further down makes it
    // accept them again.
    host.output->room = 0;
    host.advance(10);
    // The capture spans both the parameter change and the gesture, so the text is searched for
    // rather than compared whole: more than one refused record may have printed.
    testing::internal::CaptureStderr();
    user_sets(gain, 40);
    // The gesture entry does report the refusal, as -1, where the gesture test above gets 0 from
    // it.
    EXPECT_EQ(answer_of(object_method(host.hub(), S("begingesture"))), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("create_param_automation: parambuffer is full!\n"), std::string::npos) << err;
    EXPECT_TRUE(host.records().empty());
    EXPECT_DOUBLE_EQ(gain.knob->value, 40); // the change itself went on
    EXPECT_DOUBLE_EQ(gain.r->automation_value, 40);
    host.output->room = -1;
    host.advance(10);
    user_sets(gain, 41);
    EXPECT_EQ(host.records().size(), 1u); // the lost record is not retried
    freeobject(gain.knob);
}

TEST_F(ParamAutomation, RampsAndTheWriteBuffer)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // One call of the setter. The stamp is an offset added to the clock at the time of the call,
    // and atonce tells whether the knob must already show 50 before any tick.
    struct Row {
        const char *name;
        double stamp; // from now
        double ramp;
        bool atonce;
    };
    const Row rows[] = {
        {"ramp 0, stamp now", 0, 0, true},       {"ramp 0, an earlier stamp", -5, 0, true},
        {"ramp -5 jumps", 0, -5, true},          {"ramp NaN jumps", 0, nan, true},
        {"an infinite ramp jumps", 0, inf, true}, {"a later stamp waits for the tick", 5, 0, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Host host;
        Param gain = param(host.patcher, "gain");
        host.index();
        kiv_param_hub *h = host.hub();
        host.advance(10);
        EXPECT_EQ(answer_of(set_automation(h, 0, 50, now_of(host) + row.stamp, row.ramp)), 0);
        // In the last row the clock stands at some t and the change is stamped t + 5, so the knob
        // still shows 0. The clock then moves to t + 10, past the stamp, and the tick outputs 50.
        EXPECT_DOUBLE_EQ(gain.knob->value, row.atonce ? 50 : 0);
        EXPECT_GE(gain.r->automationleft, 0);
        // The NaN and infinite ramps must not leak into the stored rate, since a rate that is not
        // finite would spoil the values later worked out from it.
        EXPECT_TRUE(std::isfinite(gain.r->automationrate));
        EXPECT_TRUE(queued(h, gain.r)); // waits for the next tick all the same
        EXPECT_EQ(waiting(h), 1);
        host.advance(10);
        // Counted right before the tick, so the difference is the tick's own output: none where
        // the setter already set the knob, one where the change was still waiting. In both cases
        // the entry leaves the buffer.
        const int sets = gain.knob->sets.load();
        tick(h);
        EXPECT_DOUBLE_EQ(gain.knob->value, 50);
        EXPECT_EQ(gain.knob->sets.load() - sets, row.atonce ? 0 : 1);
        EXPECT_EQ(waiting(h), 0);
        freeobject(gain.knob);
    }
}

TEST_F(ParamAutomation, ARampReachesItsTargetByTicks)
{
    Host host;
    Param gain = param(host.patcher, "gain");
    host.index();
    kiv_param_hub *h = host.hub();
    host.advance(10);
    // A ramp of 100 towards 100 on a clock that moves by 10 needs ten ticks, a gain of about 10
    // each.
    set_automation(h, 0, 100, now_of(host), 100);
    EXPECT_DOUBLE_EQ(gain.knob->value, 0); // not at once
    double last = 0;
    for (int k = 1; k <= 10; k++) {
        host.advance(10);
        tick(h);
        EXPECT_GT(gain.knob->value, last) << "tick " << k;
        last = gain.knob->value;
        // A tick switches write buffers, so finding the record in the current one means the tick
        // put it back for the rest of its ramp. This must hold for ticks 1 to 9 and stop at the
        // tenth, when the target is reached.
        EXPECT_EQ(queued(h, gain.r), k < 10) << "tick " << k;
    }
    // The target is reached through ten added steps, so a small rounding error is allowed; the
    // rate, however, must end at exactly 0 or the ramp would never count as finished.
    EXPECT_NEAR(gain.knob->value, 100, 1e-9);
    EXPECT_EQ(gain.r->automationrate, 0);
    host.advance(10);
    const int sets = gain.knob->sets.load();
    tick(h);
    EXPECT_EQ(gain.knob->sets.load(), sets); // nothing left to output
    EXPECT_EQ(waiting(h), 0);
    freeobject(gain.knob);
}

TEST_F(ParamAutomation, TwoChangesBeforeATickQueueOnceAndANaNValueIsRefused)
{
    Host host;
    Param gain = param(host.patcher, "gain");
    host.index();
    kiv_param_hub *h = host.hub();
    host.advance(10);
    // No time passes between these two calls. The record has one list position, so the second
    // change finds its entry already there and the count stays 1; the tick then makes a single
    // output of 20.
    set_automation(h, 0, 10, now_of(host), 0);
    set_automation(h, 0, 20, now_of(host), 0);
    EXPECT_EQ(waiting(h), 1);
    // A NaN is answered with 0 just like an accepted value. The refusal shows only in what
    // follows: the modulation rate is still 0 and the tick outputs 20.
    EXPECT_EQ(answer_of(set_automation(h, 0, std::nan(""), now_of(host), 0)), 0);
    EXPECT_EQ(answer_of(set_modulation(h, 0, std::nan(""), now_of(host), 0)), 0);
    EXPECT_EQ(gain.r->modulationrate, 0);
    host.advance(10);
    const int sets = gain.knob->sets.load();
    tick(h);
    EXPECT_DOUBLE_EQ(gain.knob->value, 20);
    EXPECT_EQ(gain.knob->sets.load(), sets + 1);
    EXPECT_EQ(waiting(h), 0);
    freeobject(gain.knob);
}

TEST_F(ParamAutomation, AWriterThatTookTheBufferBeforeTheSwitchIsNotLost)
{
    Host host;
    Param gain = param(host.patcher, "gain");
    host.index();
    kiv_param_hub *h = host.hub();
    host.advance(10);
    // Fetched before the tick and kept across it, to replay on one thread the case where a writer
    // reads the buffer pointer just before the switch.
    kiv_param_autobuffer *taken = param_hub_writebuffer(h); // a writer on another thread holds it
    set_automation(h, 0, 10, now_of(host), 0);
    ASSERT_DOUBLE_EQ(gain.knob->value, 10);
    host.advance(10);
    tick(h); // switches to the other buffer and drains `taken`
    ASSERT_NE(param_hub_writebuffer(h), taken);
    // the writer now claims its slot as the value entry does, in the old buffer
    gain.r->automationrate = 20;
    // With nothing left of the ramp, the whole waiting amount is due at the next output: the 10
    // already on the knob plus 20 gives the 30 expected at the end.
    gain.r->automationleft = 0;
    gain.r->automationtime = now_of(host);
    // The record uses the same list position in either buffer, so it can be claimed in the old one
    // without a new lookup.
    kiv_param_autoslot &slot = taken->slots[gain.r->listposition];
    // Serial and notify are filled in before the exchange publishes the record. In the other
    // order, a drain on another thread could see the record while its slot still held old values.
    slot.serial = object_serial(gain.r);
    slot.notify = 1;
    kiv_param_object *none = nullptr;
    // The exchange succeeds only on an empty slot, which also proves that the earlier tick really
    // cleared this one.
    ASSERT_TRUE(slot.record.compare_exchange_strong(none, gain.r));
    // The counter follows the claim by hand, because waiting() demands that the counters match the
    // filled slots.
    taken->pending++;
    EXPECT_EQ(waiting(h), 1);
    // One tick need not be enough: the first one switches away from the other buffer, and the late
    // entry sits in the one that becomes current again. Three ticks bound the wait, so a lost
    // entry fails the check below instead of looping forever.
    for (int k = 0; k < 3 && waiting(h) > 0; k++) {
        host.advance(10);
        tick(h);
    }
    EXPECT_EQ(waiting(h), 0);
    EXPECT_DOUBLE_EQ(gain.knob->value, 30); // output by a later tick
    freeobject(gain.knob);
}

TEST_F(ParamAutomation, DuringARestoreOnlyTheRestoreTableIsWritten)
{
    Host host;
    Param gain = param(host.patcher, "gain");
    host.index();
    kiv_param_hub *h = host.hub();
    host.advance(10);
    // From here until endrestore the setters must leave knob, modulation and write buffers alone;
    // the table's existence is what the test takes as the sign of a running restore.
    object_method(h, S("beginrestore"));
    ASSERT_NE(h->restoretable, nullptr);
    set_automation(h, 0, 64, now_of(host), 0);
    set_modulation(h, 0, 0.5, now_of(host), 0);
    EXPECT_DOUBLE_EQ(gain.knob->value, 0);
    EXPECT_EQ(gain.r->modulation_value, 0);
    EXPECT_EQ(gain.r->modulationrate, 0);
    EXPECT_EQ(waiting(h), 0);
    void *kept = nullptr;
    // The table is keyed by the parameter's name symbol and holds an atom array. Both asserts are
    // fatal because the lines after them use the array and its first atom.
    ASSERT_EQ(hashtab_lookup(h->restoretable, S("gain"), &kept), 0);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atomarray_getatoms(static_cast<kiv_atomarray *>(kept), &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getfloat(av), 64);
    // Ending the restore is what moves the kept 64 to the knob, which stood at 0 until now.
    object_method(h, S("endrestore"));
    EXPECT_DOUBLE_EQ(gain.knob->value, 64);
    EXPECT_TRUE(host.records().empty()); // a restore is not reported as automation
    freeobject(gain.knob);
}

TEST_F(ParamAutomation, AUserChangeWithoutAnIndexIsOutputAtOnceAndNotReported)
{
    Host host;
    Param gain = param(host.patcher, "gain");
    host.index();
    Param later = param(host.patcher, "later");              // registered after the gathering
    Param stored = param(host.patcher, "stored", 0, kStoredOnly); // never indexed
    host.index();
    // Two different reasons for an index of -1 are covered: fresh is made after the last
    // gathering, while stored was there for it and still gets none.
    Param fresh = param(host.patcher, "fresh");
    ASSERT_EQ(fresh.r->index, -1);
    ASSERT_EQ(stored.r->index, -1);
    for (Param *x : {&fresh, &stored}) {
        SCOPED_TRACE(x->r->longname->name);
        const int sets = x->knob->sets.load();
        user_sets(*x, 12); // no time passes: still at once
        EXPECT_DOUBLE_EQ(x->knob->value, 12);
        EXPECT_EQ(x->knob->sets.load(), sets + 1);
        EXPECT_DOUBLE_EQ(x->r->automation_value, 12);
        // The change must not also wait in the write buffer, or a later tick could output it a
        // second time.
        EXPECT_FALSE(queued(host.hub(), x->r));
    }
    EXPECT_TRUE(host.records().empty());
    for (Param x : {gain, later, stored, fresh})
        freeobject(x.knob);
}

TEST_F(ParamAutomation, IndexesOutsideTheIndexChangeNothing)
{
    Host host;
    Param a = param(host.patcher, "a"), b = param(host.patcher, "b", kEnum);
    // The second parameter is an enum with the items e0, e1 and e2, so the refusals of the enum
    // entries below come from the bad index and not from an absence of names.
    kiv_atom items[3];
    for (int k = 0; k < 3; k++)
        atom_setsym(&items[k], S(("e" + std::to_string(k)).c_str()));
    object_attr_setvalueof(b.r, S("parameter_enum"), 3, items);
    host.index();
    kiv_param_hub *h = host.hub();
    kiv_atom_long count = 0;
    object_method(h, S("getparamcount"), &count);
    ASSERT_EQ(count, 2);
    // Both states start at 2 so that a stray write shows: the calls in the loop ask for 1 to be
    // set, which on either parameter would change the 2.
    a.r->automation_state = b.r->automation_state = 2;
    using Double = void *(*)(void *, kiv_atom_long, double, const char **);
    using Text = void *(*)(void *, kiv_atom_long, float *, const char *);
    // One below the range, the first index past its end (2, with two parameters), and both ends of
    // int, where careless narrowing or arithmetic on the index would show up.
    for (kiv_atom_long i : {kiv_atom_long(-1), count, kiv_atom_long(INT_MAX), kiv_atom_long(INT_MIN)}) {
        SCOPED_TRACE(i);
        host.advance(10);
        // For the same bad index the setters answer 0 and the getters -1, so a caller of a setter
        // learns nothing from its answer.
        EXPECT_EQ(answer_of(set_automation(h, i, 5, now_of(host), 0)), 0);
        EXPECT_EQ(answer_of(set_modulation(h, i, 0.5, now_of(host), 0)), 0);
        EXPECT_EQ(answer_of(object_method(h, S("paramautomationstate"), reinterpret_cast<void *>(i),
                                          reinterpret_cast<void *>(1), reinterpret_cast<void *>(1))),
                  0);
        const char *text = "x";
        // The outputs are filled with 9 first, to tell a getter that writes a fallback from one
        // that leaves its output alone. Expected fallbacks are -1 for the type, 0 for the mode,
        // the value and the item count, and an empty text for the name.
        kiv_atom_long type = 9, mode = 9, has = 9, n = 9;
        float lo = 9, hi = 9, value = 9;
        double current = 9;
        const char **names = nullptr;
        EXPECT_EQ(answer_of(object_method(h, S("getparamname"), reinterpret_cast<void *>(i), &text)), -1);
        EXPECT_STREQ(text, "");
        EXPECT_EQ(answer_of(object_method(h, S("getparamshortname"), reinterpret_cast<void *>(i), &text)), -1);
        EXPECT_EQ(answer_of(object_method(h, S("getparamtype"), reinterpret_cast<void *>(i), &type)), -1);
        EXPECT_EQ(type, -1);
        EXPECT_EQ(answer_of(object_method(h, S("getparamvaluerange"), reinterpret_cast<void *>(i), &lo, &hi)), -1);
        EXPECT_EQ(answer_of(object_method(h, S("getparammodmode"), reinterpret_cast<void *>(i), &mode)), -1);
        EXPECT_EQ(mode, 0);
        EXPECT_EQ(answer_of(object_method(h, S("getparammodrange"), reinterpret_cast<void *>(i), &lo, &hi)), -1);
        EXPECT_EQ(answer_of(object_method(h, S("getparamdefault"), reinterpret_cast<void *>(i), &value, &has)), -1);
        EXPECT_EQ(answer_of(object_method(h, S("getparamcurrentvalue"), reinterpret_cast<void *>(i), &current)),
                  -1);
        EXPECT_EQ(answer_of(object_method(h, S("getparamvalue"), reinterpret_cast<void *>(i), &value)), -1);
        EXPECT_EQ(value, 0);
        // A double cannot be cast to a pointer as the other arguments are, so the method is
        // fetched and called through its real signature.
        EXPECT_EQ(answer_of(reinterpret_cast<Double>(object_getmethod(h, S("getparamvaluestring")))(h, i, 1.0, &text)),
                  -1);
        EXPECT_EQ(answer_of(reinterpret_cast<Text>(object_getmethod(h, S("getstringparamvalue")))(h, i, &value, "3")),
                  -1);
        EXPECT_EQ(answer_of(object_method(h, S("getparamenumnames"), reinterpret_cast<void *>(i), &names, &n)), -1);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(answer_of(object_method(h, S("getparamenumicons"), reinterpret_cast<void *>(i), &names, &n)), -1);
        EXPECT_EQ(answer_of(object_method(h, S("assignment_changed"), reinterpret_cast<void *>(i),
                                          reinterpret_cast<void *>(1), const_cast<char *>("CC 7"))),
                  -1);
    }
    EXPECT_DOUBLE_EQ(a.knob->value, 0);
    EXPECT_DOUBLE_EQ(b.knob->value, 0);
    EXPECT_EQ(a.r->automation_state, 2);
    EXPECT_EQ(b.r->automation_state, 2);
    EXPECT_EQ(a.r->modulation_value, 0);
    EXPECT_EQ(waiting(h), 0);
    // a good index for comparison
    object_method(h, S("paramautomationstate"), reinterpret_cast<void *>(1), reinterpret_cast<void *>(1),
                  reinterpret_cast<void *>(1));
    EXPECT_EQ(b.r->automation_state, 3);
    // The second argument picks bits and the third sets or clears them. The state goes from 2 to 3
    // when bit 1 is set, and clearing bit 2 here leaves 1.
    object_method(h, S("paramautomationstate"), reinterpret_cast<void *>(1), reinterpret_cast<void *>(2),
                  reinterpret_cast<void *>(0));
    EXPECT_EQ(b.r->automation_state, 1);
    freeobject(a.knob);
    freeobject(b.knob);
}

namespace {

// A client counting the notifications of one message.
struct Listener {
    // The object header has to be the first member, since the object system handles the client
    // through a pointer to it.
    kiv_object ob;
    kiv_symbol *msg;
    int count;
    // The data of the last counted notification only; earlier ones are overwritten.
    void *data;
};

void *listener_notify(Listener *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    // Symbols are unique per name, so comparing pointers is enough. Other messages from the same
    // sender pass without being counted.
    if (msg == x->msg) {
        x->count++;
        x->data = data;
    }
    return nullptr;
}

Listener *listener_new(void *to, const char *msg)
{
    // The class is made once, at the first call, and shared by the listeners of all tests.
    static kiv_class *c = simple_class("phost_listener", sizeof(Listener), nullptr,
                                       {{"notify", kmeth(listener_notify)}});
    auto *x = static_cast<Listener *>(object_alloc(c));
    // The message is stored before attaching, as notifications can arrive as soon as the client is
    // attached.
    x->msg = S(msg);
    object_attach_byptr(x, to);
    return x;
}

// Detaches before freeing, otherwise the sender would go on notifying freed memory. It has to run
// while the sender still exists, so the tests call it ahead of freeing their knobs.
void listener_free(Listener *x, void *from)
{
    object_detach_byptr(x, from);
    freeobject(x);
}

} // namespace

TEST_F(ParamAutomation, TheDeviceStateAndItsNotifications)
{
    Host host;
    Param a = param(host.patcher, "a");
    host.index();
    kiv_param_hub *h = host.hub();
    Listener *l = listener_new(a.r, "devicestatechanged");
    struct Row {
        kiv_atom_long mask, on;
        kiv_uint32 state;
        int notified;
    };
    // The rows build on each other and must stay in order. Setting bit 1 gives 1, setting bit 4
    // gives 5, clearing bit 2, which was not set, keeps 5, and clearing bit 1 leaves 4. Only a row
    // that alters the state notifies.
    const Row rows[] = {{1, 1, 1, 1}, {1, 1, 1, 0}, {4, 1, 5, 1}, {2, 0, 5, 0}, {1, 0, 4, 1}, {1, 0, 4, 0}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.mask * 10 + row.on);
        l->count = 0;
        EXPECT_EQ(answer_of(object_method(h, S("devicestate"), reinterpret_cast<void *>(row.mask),
                                          reinterpret_cast<void *>(row.on))),
                  0);
        EXPECT_EQ(h->devicestate, row.state);
        EXPECT_EQ(l->count, row.notified);
        if (row.notified) {
            // The notification carries the whole new state, not just the bits that changed.
            EXPECT_EQ(reinterpret_cast<kiv_atom_long>(l->data), kiv_atom_long(row.state));
        }
    }
    listener_free(l, a.r);

    // the device's answer, as a whole number
    struct Answer {
        const char *name;
        kiv_atom atom;
        kiv_atom_long want;
        bool warned;
    };
    // A float is cut down, 3.9 to 3, and a symbol is read by its leading number, "12 steps" to 12.
    // One without a number counts as 0 and puts a warning on the console.
    Answer answers[4] = {{"long", {}, 9, false}, {"float", {}, 3, false}, {"symbol", {}, 12, false},
                         {"no number", {}, 0, true}};
    atom_setlong(&answers[0].atom, 9);
    atom_setfloat(&answers[1].atom, 3.9);
    atom_setsym(&answers[2].atom, S("12 steps"));
    atom_setsym(&answers[3].atom, S("steps"));
    for (const Answer &x : answers) {
        SCOPED_TRACE(x.name);
        host.device->state = x.atom;
        kivtest::ConsoleMark mark;
        EXPECT_EQ(answer_of(object_method(h, S("getdevicestate"))), x.want);
        // The answer also replaces the hub's stored state, which the rows above left at 4.
        EXPECT_EQ(h->devicestate, kiv_uint32(x.want));
        EXPECT_EQ(!mark.lines().empty(), x.warned);
        // The check above does not end the test when it fails, so back() is guarded against an
        // empty list.
        if (x.warned && !mark.lines().empty()) {
            EXPECT_NE(mark.lines().back().find("steps: bad number"), std::string::npos);
        }
    }
    freeobject(a.knob);
}

TEST_F(ParamAutomation, ASwapWithADeviceRefreshesTheAutomationStates)
{
    Host host;
    Param a = param(host.patcher, "a"), b = param(host.patcher, "b");
    for (int k = 0; k < 16; k++)
        host.device->stateof[k] = 10 + k;
    host.index();
    // Cleared after the indexing so that the count covers only the refresh, which asks once for
    // each of the two parameters. The device answers 10 plus the index, which shows that no state
    // lands on the wrong record.
    host.device->asked = 0;
    qelem_service(); // the refresh runs on the main thread
    EXPECT_EQ(host.device->asked.load(), 2);
    EXPECT_EQ(a.r->automation_state, 10);
    EXPECT_EQ(b.r->automation_state, 11);
    freeobject(a.knob);
    freeobject(b.knob);
}

TEST_F(ParamAutomation, FileParametersFromTheHost)
{
    Host host;
    Param f = param(host.patcher, "sample", kFile);
    host.index();
    kiv_param_hub *h = host.hub();
    kiv_atom_long count = -1;
    object_method(h, S("getfilerefcount"), &count);
    ASSERT_EQ(count, 1);
    // The arguments are the parameter's name, the display name, the display path and the full
    // path, as the three checks below show. The parameter is found by name here, not by index.
    object_method(h, S("openfileref"), const_cast<char *>("sample"), const_cast<char *>("a.wav"),
                  const_cast<char *>("Samples"), const_cast<char *>("/tmp/a.wav"));
    EXPECT_EQ(f.r->fileref_path, S("/tmp/a.wav"));
    EXPECT_EQ(f.r->fileref_displayname, S("a.wav"));
    EXPECT_EQ(f.r->fileref_displaypath, S("Samples"));
    EXPECT_EQ(host.device->filerefs.load(), 0); // the host set it itself
    kiv_atom path;
    atom_setsym(&path, S("/tmp/c.wav"));
    // The same path set through the attribute does reach the device, once, while the host's own
    // openfileref above left its counter at 0.
    object_attr_setvalueof(f.r, S("parameter_fileref_path"), 1, &path);
    EXPECT_EQ(host.device->filerefs.load(), 1);
    EXPECT_EQ(host.device->filename, S("sample"));
    EXPECT_EQ(host.device->filepath, S("/tmp/c.wav"));
    object_method(h, S("clearfileref"), const_cast<char *>("sample"));
    // Clearing leaves the empty symbol, not a null pointer.
    EXPECT_EQ(f.r->fileref_path, S(""));
    object_method(h, S("openfileref"), const_cast<char *>("none"), const_cast<char *>("b"), const_cast<char *>("c"),
                  const_cast<char *>("/tmp/b.wav"));
    EXPECT_EQ(f.r->fileref_path, S("")); // no such File parameter
    const char *name = nullptr;
    object_method(h, S("getfilerefname"), reinterpret_cast<void *>(0), &name);
    EXPECT_STREQ(name, "sample");
    freeobject(f.knob);
}

TEST_F(ParamAutomation, HostMappingAndMainThreadTogether)
{
    constexpr int kParams = 16;
    Host host;
    std::vector<Param> params;
    for (int k = 0; k < kParams; k++) {
        params.push_back(param(host.patcher, ("p" + std::to_string(k)).c_str()));
        params.back().r->speedlim = 0;
    }
    host.index();
    kiv_param_hub *h = host.hub();
    ASSERT_EQ(h->current.load()->indexedcount.load(), kParams);
    std::atomic<bool> stop{false};
    std::atomic<long> changes{0};

    std::thread hostthread([&] {
        systhread_markasaudiothread_begin();
        // Fixed seeds repeat each thread's sequence of choices from run to run; how the threads
        // interleave still varies.
        std::mt19937 rng(1);
        uint64_t n = 0;
        double t = 1000;
        while (!stop.load()) {
            for (int k = 0; k < 4; k++) {
                const int i = int(rng() % kParams);
                // Ramps are 0, 2 or 4 long while the clock moves by 1 per tick, so new changes
                // often arrive in the middle of a running ramp.
                set_automation(h, i, double(rng() % 127), t, (rng() % 3) * 2.0);
            }
            t += 1;
            // The clock moves before the tick, so the changes just stamped with the old time are
            // already due when it runs.
            scheduler_settime(host.sched, t);
            // Numbering starts at 1 and goes back to 0 after the tick, so 0 can mean "outside a
            // tick". The knobs' per-tick counts checked at the end rest on this.
            t_tick = ++n;
            tick(h);
            t_tick = 0;
        }
        systhread_markasaudiothread_end();
    });
    std::thread mapping([&] {
        std::mt19937 rng(2);
        while (!stop.load()) {
            const int i = int(rng() % kParams);
            // Writes to the same sixteen records by a path that does not go through the host's
            // index, so both threads compete for the same slots.
            param_hub_setlinearvalue(params[size_t(i)].r, double(rng() % 127));
            changes++;
        }
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        object_method(host.patcher, S("pupdate"));
        qelem_service();
    }
    stop = true;
    // Both threads use the locals of this test by reference, and the checks below read plain
    // fields, so they must have ended before anything else is touched.
    hostthread.join();
    mapping.join();
    EXPECT_GT(changes.load(), 0);
    for (Param &x : params) {
        EXPECT_LE(x.knob->mostpertick.load(), 1) << x.r->longname->name; // at most once per tick
        EXPECT_GT(x.knob->lasttick.load(), 0u) << x.r->longname->name;
    }
    // nothing lost: after two quiet ticks nothing waits, and each owner holds
    // its record's last value
    for (int k = 0; k < 2; k++) {
        // A step of 10 is longer than the longest ramp of 4, so whatever still runs is due at
        // once; the second tick is for an entry left in the buffer the first one did not drain.
        host.advance(10);
        tick(h);
    }
    EXPECT_EQ(waiting(h), 0);
    for (Param &x : params) {
        EXPECT_EQ(x.r->automationrate, 0);
        EXPECT_DOUBLE_EQ(x.knob->value, x.r->automation_value) << x.r->longname->name;
    }
    qelem_service();
    for (Param &x : params)
        freeobject(x.knob);
}

TEST_F(ParamAutomation, ChangesReachTheHubsClientsAndABlobChangeTheDevice)
{
    Host host;
    Param a = param(host.patcher, "a"), s = param(host.patcher, "s", kFloat, kStoredOnly);
    host.index();
    kiv_param_hub *h = host.hub();
    qelem_service(); // what making them queued
    // Reset after the service above, so that only the change of the stored parameter is counted.
    host.device->blobs = 0;
    Listener *modified = listener_new(h, "parameter_valuemodified");
    Listener *changed = listener_new(h, "param_valuechanged");
    for (double v : {5.0, 6.0, 7.0}) {
        host.advance(10);
        user_sets(a, v);
    }
    EXPECT_EQ(modified->count, 3);
    EXPECT_EQ(modified->data, S("a"));
    EXPECT_EQ(changed->count, 0); // on the main thread, later
    qelem_service();
    EXPECT_EQ(changed->count, 1); // several changes, one notification
    EXPECT_EQ(reinterpret_cast<kiv_atom_long>(changed->data), 1);
    EXPECT_EQ(host.device->blobs.load(), 0);
    // As the call passes no value, the knob is set first. The device hears of it only when the
    // qelems are serviced, not within the call.
    s.knob->value = 3;
    object_parameter_value_changed(s.knob, 1); // a stored value changed, with the change flag
    EXPECT_EQ(host.device->blobs.load(), 0);
    qelem_service();
    EXPECT_EQ(host.device->blobs.load(), 1);
    listener_free(modified, h);
    listener_free(changed, h);
    freeobject(a.knob);
    freeobject(s.knob);
}

namespace {

// Hears the summaries; the first `again` of them set `param` while it hears.
struct Summaries {
    kiv_object ob;
    // Points to a vector owned by the test: object_alloc hands out raw memory without running
    // constructors, so a vector held by value would never be built.
    std::vector<kiv_atom_long> *heard;
    Param *param;
    int again;
};

void *summaries_notify(Summaries *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    if (msg != S("param_valuechanged"))
        return nullptr;
    x->heard->push_back(reinterpret_cast<kiv_atom_long>(data));
    // With again at 1, the first summary sets the parameter to 40 and lowers the counter to 0; the
    // second finds 0 and stops. Without that limit each summary would cause another one.
    if (x->param && x->again-- > 0)
        user_sets(*x->param, 40 + x->again);
    return nullptr;
}

} // namespace

TEST_F(ParamAutomation, EachSpellOfChangesIsSummedUpOnceAndNoneIsLeftUnsummed)
{
    Host host;
    Param a = param(host.patcher, "a"), hid = param(host.patcher, "hid", kFloat, kHidden);
    kiv_param_hub *h = host.hub();
    qelem_service();
    static kiv_class *c = simple_class("phost_summaries", sizeof(Summaries), nullptr,
                                       {{"notify", kmeth(summaries_notify)}});
    auto *x = static_cast<Summaries *>(object_alloc(c));
    std::vector<kiv_atom_long> heard;
    // Set before attaching, because the notify method writes through this pointer without a check.
    x->heard = &heard;
    object_attach_byptr(x, h);
    using V = std::vector<kiv_atom_long>;
    // The changes run in table order against the same objects. A summary is 1 when a visible
    // parameter was among the changes and 0 when only hidden ones were.
    struct Row {
        const char *what;
        std::function<void()> change;
        V summaries;
    } rows[] = {
        {"two visible changes", [&] { user_sets(a, 1), user_sets(a, 2); }, V{1}},
        {"nothing", [] {}, V{}},
        {"a hidden change", [&] { user_sets(hid, 3); }, V{0}},
        {"visible and hidden", [&] { user_sets(hid, 4), user_sets(a, 5); }, V{1}},
        {"a change while the summary is heard",
         [&] {
             x->param = &a;
             x->again = 1;
             user_sets(a, 6);
         },
         V{1, 1}},
        {"nothing after it", [] {}, V{}},
    };
    for (Row &r : rows) {
        heard.clear();
        r.change();
        // Serviced twice: the second pass delivers the summary of a change made while the first
        // was heard, and would expose a surplus one in the other rows.
        qelem_service();
        qelem_service();
        EXPECT_EQ(heard, r.summaries) << r.what;
    }

    // changes on another thread while the main thread sends the summaries:
    // once both are done, no change waits unsummed
    x->param = nullptr;
    std::atomic<bool> stop{false};
    std::thread other([&] {
        // Odd rounds set the visible parameter and even ones the hidden one, with values from 0 to
        // 49.
        for (int i = 0; !stop.load(); i++)
            param_hub_setlinearvalue(i % 2 ? a.r : hid.r, double(i % 50));
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < until)
        qelem_service();
    stop = true;
    other.join();
    // The last changes may have come after the loop's final service, so one more pass is needed
    // before the flag can be expected to be clear.
    qelem_service();
    // The flag is a plain byte in the hub, so atomic_ref gives it an atomic read without changing
    // its type.
    EXPECT_EQ(std::atomic_ref<unsigned char>(h->valuechanged).load(), 0);
    heard.clear();
    user_sets(a, 7);
    qelem_service();
    EXPECT_EQ(heard, V{1}) << "the qelem is set again after the run";
    // The same order as for the listener: detach while the hub exists, then free the client, and
    // the knobs last.
    object_detach_byptr(x, h);
    freeobject(x);
    freeobject(a.knob);
    freeobject(hid.knob);
}
