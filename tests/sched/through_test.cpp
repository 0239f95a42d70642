// Named relays: delivery on the main thread and across schedulers.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_through.h>

#include <string>
#include <thread>
#include <vector>

#include "kernel/flow/through_private.h"
#include "kiv_test_env.h"

namespace {

// A collector logs what reaches it; a receiver has one outlet, connected to
// a collector, that the relay sends through.
struct Collector {
    // The header is the first member, so a Collector and its object share one address; the casts
    // from object_alloc depend on that.
    kiv_object ob;
    // Both pointers are borrowed from a Receiver. A collector allocated without one has neither
    // set, so it must not be sent a message.
    std::vector<std::string> *log;
    uint64_t *thread;
};

// There is no lock: a test that delivers on another thread reads the log only after joining it.
// The thread id is overwritten each time, so it tells of the last delivery only.
void note(Collector *c, const std::string &text)
{
    c->log->push_back(text);
    *c->thread = systhread_getcurrentid();
}

void c_int(Collector *c, kiv_atom_long n) { note(c, "int " + std::to_string(n)); }
void c_bang(Collector *c) { note(c, "bang"); }
void c_anything(Collector *c, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    // The entry starts with the selector and every argument is read as an integer, so "foo" with 2
    // and 3 is logged as "foo 2 3".
    std::string t = s->name;
    for (kiv_atom_long i = 0; i < ac; ++i)
        t += " " + std::to_string(atom_getlong(av + i));
    note(c, t);
}

kiv_class *collector_class()
{
    // The class is built and registered once, at the first call. Every collector shares it, so a
    // method replaced later changes all of them until it is put back.
    static kiv_class *k = [] {
        kiv_class *c = class_new("throughtest_collector", nullptr, nullptr, sizeof(Collector), nullptr, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(c_int), "int", KIV_A_LONG, 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(c_bang), "bang", 0);
        class_addmethod(c, reinterpret_cast<kiv_method>(c_anything), "anything", KIV_A_GIMME, 0);
        class_register(nullptr, c);
        return c;
    }();
    return k;
}

// The collector points at this object's own log and thread, so a Receiver must stay where it was
// built and not be copied.
struct Receiver {
    std::vector<std::string> log;
    uint64_t thread = 0;
    Collector *collector = nullptr;
    kiv_object *box = nullptr;
    void *outlet = nullptr;

    Receiver()
    {
        collector = static_cast<Collector *>(object_alloc(collector_class()));
        collector->log = &log;
        collector->thread = &thread;
        // The box is there only to own the outlet. Its log and thread pointers are left unset,
        // unlike those of the collector that takes the messages.
        box = static_cast<kiv_object *>(object_alloc(collector_class()));
        outlet = outlet_new(box, nullptr);
        outlet_add(outlet, collector);
    }
    ~Receiver()
    {
        // The sending side goes before the collector it is connected to. By then the tests have
        // already removed the outlet from the relay.
        freeobject(box);
        freeobject(collector);
    }
};

// A plain int is enough, since sends and scheduler runs do not overlap in these tests. It outlives
// a test, so SetUp sets it back to 0.
int g_completions = 0;
void completed(void *) { ++g_completions; }

class Relay : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        g_completions = 0;
    }
    // The atom lives on this stack frame and is gone on return, so a peer that delivers later
    // depends on the relay having copied it.
    void send_int(kiv_through *x, kiv_atom_long n, kiv_int32 flags = 0)
    {
        kiv_atom a;
        atom_setlong(&a, n);
        through_sendit(x, nullptr, nullptr, flags, gensym("int"), 1, &a, completed, nullptr);
    }
};

TEST_F(Relay, MainThreadDeliveryIsSynchronous)
{
    kiv_through *x = through_get(gensym("throughtest_a"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(through_get(gensym("throughtest_a")), x);
    // The second through_get found the same relay and took another reference. The release below
    // brings the count back to 1, which lets the last release of the test unbind the name.
    EXPECT_EQ(through_getrefcount(x), 2);
    through_release(x);
    Receiver r;
    through_add(x, nullptr, r.outlet);
    send_int(x, 5);
    EXPECT_EQ(r.log, (std::vector<std::string>{"int 5"}));
    EXPECT_EQ(g_completions, 1);
    kiv_atom a;
    atom_setlong(&a, 9);
    typedmess(x, gensym("int"), 1, &a); // the class's own message
    typedmess(x, gensym("bang"), 0, nullptr);
    EXPECT_EQ(r.log, (std::vector<std::string>{"int 5", "int 9", "bang"}));
    through_remove(x, nullptr, r.outlet);
    through_release(x);
    EXPECT_EQ(gensym("throughtest_a")->thing, nullptr);
}

TEST_F(Relay, OtherSchedulersGetQueuedCopiesInOrderThroughTheirClock)
{
    kiv_through *x = through_get(gensym("throughtest_b"));
    kiv_scheduler *s2 = scheduler_new();
    Receiver here, there;
    through_add(x, nullptr, here.outlet);
    through_add(x, s2, there.outlet);
    // There are two receivers but one peer: the one added with a null scheduler is not counted.
    EXPECT_EQ(through_peercount(x), 1);
    send_int(x, 1);
    kiv_atom av[2];
    atom_setlong(av, 2);
    atom_setlong(av + 1, 3);
    through_sendit(x, nullptr, nullptr, 0, gensym("foo"), 2, av, completed, nullptr);
    atom_setlong(av, 0); // the queued copy is the relay's own
    EXPECT_EQ(here.log, (std::vector<std::string>{"int 1", "foo 2 3"}));
    EXPECT_TRUE(there.log.empty()); // not from the main thread: only by the peer's clock
    // A send completes once, after its last delivery, not once per receiver. Both sends still wait
    // for s2 here, and the count reaches 2, not 4, when it has run.
    EXPECT_EQ(g_completions, 0);
    // Running s2 on a thread of its own is what lets the thread id below differ from the main one.
    // The join must come before there.log is read.
    std::thread t([&] { scheduler_run(s2, 1e15); });
    t.join();
    EXPECT_EQ(there.log, (std::vector<std::string>{"int 1", "foo 2 3"}));
    EXPECT_NE(there.thread, systhread_getmainthreadid());
    EXPECT_EQ(g_completions, 2);
    through_remove(x, s2, there.outlet);
    through_remove(x, nullptr, here.outlet);
    through_release(x);
    freeobject(s2);
}

TEST_F(Relay, NoQueueFlagReachesOnlyTheSendersSide)
{
    kiv_through *x = through_get(gensym("throughtest_c"));
    kiv_scheduler *s2 = scheduler_new();
    Receiver here, there;
    through_add(x, nullptr, here.outlet);
    through_add(x, s2, there.outlet);
    send_int(x, 4, KIV_THROUGH_NOQUEUE);
    // A result of 0 shows that nothing was queued for s2. With no peer to wait for, the send has
    // already completed once.
    EXPECT_EQ(scheduler_run(s2, 1e15), 0);
    EXPECT_EQ(here.log.size(), 1u);
    EXPECT_TRUE(there.log.empty());
    EXPECT_EQ(g_completions, 1);
    through_remove(x, s2, there.outlet);
    through_remove(x, nullptr, here.outlet);
    through_release(x);
    freeobject(s2);
}

// A receiver whose method adds another receiver while a message passes.
Receiver *g_late = nullptr;
// The method below receives only its collector and the number, so the relay, the scheduler and the
// late receiver reach it through globals.
kiv_through *g_relay = nullptr;
kiv_scheduler *g_sched = nullptr;
// This runs inside through_sendit. If the send held the lock of the peers list while delivering,
// the through_add here could block and the join in the test would hang.
void add_late(Collector *c, kiv_atom_long n)
{
    note(c, "int " + std::to_string(n));
    through_add(g_relay, g_sched, g_late->outlet);
}

TEST_F(Relay, AReceiverMayAddReceiversDuringDelivery)
{
    kiv_through *x = through_get(gensym("throughtest_d"));
    kiv_scheduler *s2 = scheduler_new(), *s3 = scheduler_new();
    Receiver first, late;
    // The replacement applies to the whole class, not to one receiver.
    class_addmethod(collector_class(), reinterpret_cast<kiv_method>(add_late), "int", KIV_A_LONG, 0);
    g_late = &late;
    g_relay = x;
    g_sched = s3; // a new peer: the peers list changes under the write lock
    through_add(x, s2, first.outlet);
    std::thread t([&] {
        kiv_atom a;
        atom_setlong(&a, 7);
        // Sent on s2 itself: its peer delivers at once, within the send.
        through_sendit(x, s2, nullptr, 0, gensym("int"), 1, &a, nullptr, nullptr);
    });
    t.join();
    // Without this, later tests would run add_late with globals that point at locals of this test.
    class_addmethod(collector_class(), reinterpret_cast<kiv_method>(c_int), "int", KIV_A_LONG, 0);
    EXPECT_EQ(first.log, (std::vector<std::string>{"int 7"}));
    EXPECT_EQ(through_peercount(x), 2);
    through_remove(x, s3, late.outlet);
    through_remove(x, s2, first.outlet);
    EXPECT_EQ(through_peercount(x), 0);
    through_release(x);
    freeobject(s2);
    freeobject(s3);
}

// A peer lives as long as it has receivers, so the count goes 1, 0, 1. The second add shows that a
// scheduler can get a new peer after its first one is gone.
TEST_F(Relay, LastReceiverFreesItsPeer)
{
    kiv_through *x = through_get(gensym("throughtest_e"));
    kiv_scheduler *s2 = scheduler_new();
    Receiver r;
    through_add(x, s2, r.outlet);
    EXPECT_EQ(through_peercount(x), 1);
    through_remove(x, s2, r.outlet);
    EXPECT_EQ(through_peercount(x), 0);
    through_add(x, s2, r.outlet);
    EXPECT_EQ(through_peercount(x), 1);
    through_remove(x, s2, r.outlet);
    through_release(x);
    freeobject(s2);
}

TEST_F(Relay, NameBoundToAnotherObjectIsRefused)
{
    kiv_symbol *name = gensym("throughtest_taken");
    Collector *other = static_cast<Collector *>(object_alloc(collector_class()));
    // The name is bound by hand to an object that is not a relay. It is cleared again before the
    // object is freed, so the symbol is not left with a dangling pointer.
    name->thing = &other->ob;
    EXPECT_EQ(through_get(name), nullptr);
    name->thing = nullptr;
    freeobject(other);
}

TEST_F(Relay, ResizeValueZeroFillsAndStoresZeroWhenMemoryFails)
{
    kiv_through *x = through_get(gensym("throughtest_f"));
    EXPECT_EQ(through_resizevalue(x, 3), 3);
    // Starting from -1 shows that through_getvalue really writes the count.
    kiv_int32 n = -1;
    kiv_atom *v = through_getvalue(x, &n);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(n, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(v[i].type, 0);
    // This makes the next allocation fail. The old three atoms are not kept then: the value
    // becomes null with a count of 0. A plain resize to 0 also returns 0, so the result alone does
    // not tell the two apart.
    through_failvaluealloc(1);
    EXPECT_EQ(through_resizevalue(x, 5), 0);
    EXPECT_EQ(through_getvalue(x, &n), nullptr);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(through_resizevalue(x, 0), 0);
    through_release(x);
}

} // namespace
