// The boxes that talk by name: send and receive (order, rebinding, refusal,
// delivery on another scheduler) and value (one message shared by a name,
// set and banged from two threads, lists beyond 16-bit counts).
#include "objects_support.h"

#include "kiv_test_patcher.h"

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_inlet.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_through.h>

#include <atomic>
#include <thread>

using namespace objtest;

namespace {

// Boxes that share a name exchange messages here, and the tests compare what arrives at the sinks
// or probes on their outlets. Most tests work on one thread and read the sinks' text log; those
// that involve other threads or very long lists use a Probe, which keeps atomic counts in place of
// text. A name's binding lives in its symbol and outlasts a test, so the tests use names of their
// own. Where a test changes a shared symbol or the current scheduler by hand, it puts the old
// value back or clears it.
struct Names : ObjectsTest {};

// Counts what reaches it from any thread, and notes the thread and the
// time of its scheduler at the last message.
struct Probe {
    // The object header has to come first, since the kernel handles the probe through a pointer to
    // it.
    kiv_object ob;
    // The counters are pointers into the ProbeOn that owns them: object_alloc hands out plain
    // memory and runs no constructor for an atomic.
    std::atomic<int> *count;
    std::atomic<kiv_atom_long> *atoms;
    // The id and the time are plain fields, so they are to be read only after the delivering
    // thread has been joined.
    uint64_t thread;
    double time;
    // Null when the time of delivery is of no interest; probe_note then leaves the time alone.
    kiv_scheduler *sched;
};

void probe_note(Probe *x, kiv_atom_long n)
{
    x->count->fetch_add(1);
    x->atoms->store(n);
    x->thread = systhread_getcurrentid();
    if (x->sched)
        scheduler_gettime(x->sched, &x->time);
}

void *probe_int(Probe *x, kiv_atom_long)
{
    probe_note(x, 1);
    return nullptr;
}

void *probe_list(Probe *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *)
{
    probe_note(x, ac);
    return nullptr;
}

kiv_class *probe_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("objtest_probe", nullptr, nullptr, sizeof(Probe), nullptr, 0);
        class_addmethod(k, kmeth(probe_int), "int", KIV_A_LONG, 0);
        // The same method serves both selectors, because only the number of atoms is noted and not
        // which message brought them.
        class_addmethod(k, kmeth(probe_list), "list", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(probe_list), "anything", KIV_A_GIMME, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

// Puts a probe on an outlet for the length of a scope. The destructor's body frees the probe
// before the counters it points to are destroyed.
struct ProbeOn {
    std::atomic<int> count{0};
    std::atomic<kiv_atom_long> atoms{0};
    Probe *x;
    explicit ProbeOn(void *outlet, kiv_scheduler *s = nullptr)
    {
        x = static_cast<Probe *>(object_alloc(probe_class()));
        x->count = &count;
        x->atoms = &atoms;
        x->sched = s;
        outlet_add(outlet, x);
    }
    ~ProbeOn() { freeobject(x); }
};

} // namespace

TEST_F(Names, TheLaterReceiveGetsTheMessageFirst)
{
    Box first("receive", "names_a");
    Box second("r", "names_a");
    Box s("send", "names_a");
    ASSERT_NE(first.x, nullptr);
    ASSERT_NE(second.x, nullptr);
    ASSERT_NE(s.x, nullptr);
    // The only sink of every receive has id 0, so the second one gets another id to tell the two
    // apart in the log.
    second.sinks[0]->id = 2;
    EXPECT_EQ(s.run("int 5|foo 1 2|list 1 2.5|bang|float 1.5"),
              Lines({"2:int 5", "0:int 5", "2:foo 1 2", "0:foo 1 2", "2:list 1 2.5f", "0:list 1 2.5f", "2:bang",
                     "0:bang", "2:float 1.5f", "0:float 1.5f"}));
    Box alias("s", "names_a");
    EXPECT_EQ(object_classname(alias.x), S("send"));
    // Two lines come back from one message, one for each receive of the name.
    EXPECT_EQ(alias.send("int 1").size(), 2u);
}

TEST_F(Names, SetRebindsAndUnbinds)
{
    Box r("receive", "");
    Box named("receive", "names_b");
    ASSERT_NE(r.x, nullptr);
    // a named receive has no inlet, an unnamed one has one, each its own
    EXPECT_EQ(inlet_count(named.x), 0);
    EXPECT_EQ(inlet_count(r.x), 1);
    EXPECT_EQ(r.assist(1, 0), "set Changes Receive Source (currently not assigned)");
    EXPECT_EQ(r.assist(2, 0), "Message Received from send ");
    // At this point no receive has the name, so the first message goes nowhere; the same send
    // reaches the box once "set" has bound it.
    Box s("send", "names_c");
    EXPECT_EQ(s.send("int 1"), Lines());
    r.send("set names_c");
    EXPECT_EQ(s.send("int 2"), Lines({"0:int 2"}));
    EXPECT_EQ(r.assist(1, 0), "set Changes Receive Source (currently names_c)");
    EXPECT_EQ(r.assist(2, 0), "Message Received from send names_c");
    r.send("set names_c"); // the same name: nothing changes
    EXPECT_EQ(s.send("int 3"), Lines({"0:int 3"}));
    // Without an argument "set" removes the binding, and the assist texts go back to those of an
    // unnamed box.
    r.send("set");
    EXPECT_EQ(s.send("int 4"), Lines());
    EXPECT_EQ(r.assist(1, 0), "set Changes Receive Source (currently not assigned)");
    EXPECT_EQ(r.assist(2, 0), "Message Received from send ");
    EXPECT_EQ(inlet_count(r.x), 1);
    EXPECT_EQ(s.assist(1, 0), "Message to Send to receive names_c");
    EXPECT_EQ(named.assist(2, 0), "Message Received from send names_b");
}

TEST_F(Names, ANameBoundToAnotherObjectIsRefused)
{
    Sink *other = make_sink(9);
    // The symbol is bound directly to an object that is not part of the send and receive pair,
    // which makes the name unusable for both.
    S("names_taken")->thing = &other->ob;
    {
        kivtest::ConsoleMark mark;
        EXPECT_EQ(make_object("send", "names_taken"), nullptr);
        EXPECT_EQ(make_object("receive", "names_taken"), nullptr);
        // One line comes from each of the two refused boxes.
        EXPECT_EQ(mark.count("names_taken: already exists"), 2);
    }
    Box r("receive", "names_d");
    Box s("send", "names_d");
    r.send("set names_taken", 0); // no inlet of its own: sent to the object
    EXPECT_EQ(s.send("int 1"), Lines({"0:int 1"})); // the old binding stays
    // The symbol is cleared before the sink is freed, or it would go on pointing to released
    // memory.
    S("names_taken")->thing = nullptr;
    freeobject(other);
    // a send nobody receives posts nothing
    kivtest::ConsoleMark quiet;
    Box lone("send", "names_nobody");
    lone.send("int 1");
    EXPECT_TRUE(quiet.lines().empty());
}

TEST_F(Names, ContextMenuItemsAndTheirCounts)
{
    Box s("send", "names_e");
    Box r("receive", "names_e");
    Box unnamed("receive", "");
    struct {
        Box *b;
        kiv_atom_long count;
        const char *text;
    } cases[] = {{&s, 1, "Create receive names_e"}, {&r, 1, "Create send names_e"}, {&unnamed, 0, nullptr}};
    for (auto &c : cases) {
        // The count starts at -1, so the 0 expected of the unnamed receive has to be written by
        // the call.
        kiv_atom_long n = -1;
        kiv_symbol **items = nullptr;
        object_method(c.b->x, S("objectspecific_enumerate"), &n, &items);
        EXPECT_EQ(n, c.count);
        if (c.text) {
            ASSERT_NE(items, nullptr);
            EXPECT_STREQ(items[0]->name, c.text);
        } else {
            EXPECT_EQ(items, nullptr);
        }
        // The array of items belongs to the caller, who frees it once the texts are compared.
        sysmem_freeptr(items);
        object_method(c.b->x, S("objectspecific_itemchosen"), nullptr); // no patcher: nothing
    }
}

TEST_F(Names, DeliveryOnAnotherSchedulerAtTheSendersTime)
{
    kiv_scheduler *sender = scheduler_new(), *receiver = scheduler_new();
    scheduler_settime(sender, 100.0);
    scheduler_settime(receiver, 40.0);
    // An object belongs to the scheduler that is current when it is made, so each box is made
    // under its own and the previous one is set back afterwards.
    kiv_scheduler *previous = scheduler_set(receiver);
    void *r = make_object("receive", "names_f");
    scheduler_set(sender);
    void *s = make_object("send", "names_f");
    scheduler_set(previous);
    ASSERT_NE(r, nullptr);
    ASSERT_NE(s, nullptr);
    ProbeOn probe(outlet_nth(r, 0), receiver);
    std::thread t([&] {
        // The new thread takes the sender's scheduler, so the message leaves with that clock's
        // time of 100.
        scheduler_set(sender);
        kiv_atom a = kivtest::atom_long(7);
        typedmess(s, S("int"), 1, &a);
    });
    t.join();
    EXPECT_EQ(probe.count.load(), 0); // queued for the receiver's clock
    // due at the sender's time, 100, in the receiver's own thread
    std::thread run([&] {
        // The receiver's clock stands at 40. A message due at its own time would arrive in this
        // run to 99; nothing does, and the run to 100 delivers it.
        scheduler_run(receiver, 99.0);
        EXPECT_EQ(probe.count.load(), 0);
        scheduler_run(receiver, 100.0);
    });
    run.join();
    EXPECT_EQ(probe.count.load(), 1);
    // The message arrived in the thread that ran the receiver's scheduler, not in the main one.
    EXPECT_NE(probe.x->thread, systhread_getmainthreadid());
    // The boxes go before the schedulers they were made under.
    freeobject(s);
    freeobject(r);
    freeobject(sender);
    freeobject(receiver);
}

TEST_F(Names, ValueIsSharedByItsName)
{
    // The first argument is the name and the rest is the starting content, which the second box
    // sees although it was given none.
    Box a("value", "names_v 1 2 3");
    Box b("v", "names_v");
    ASSERT_NE(a.x, nullptr);
    ASSERT_NE(b.x, nullptr);
    EXPECT_EQ(b.send("bang"), Lines({"0:list 1 2 3"}));
    // Here "set" is no command: it is stored with its argument like any other message, and comes
    // out again as "set 5".
    b.send("set 5");
    EXPECT_EQ(a.send("bang"), Lines({"0:set 5"}));
    a.send("symbol foo");
    EXPECT_EQ(b.send("bang"), Lines({"0:symbol foo"}));
    a.send("float 2.5");
    EXPECT_EQ(b.send("bang"), Lines({"0:float 2.5f"}));
    a.send("int 4");
    EXPECT_EQ(b.send("bang"), Lines({"0:int 4"}));
    // A stored list that starts with a word comes out as a message with that word as its selector,
    // so "list go 1" gives "go 1".
    a.send("list go 1");
    EXPECT_EQ(b.send("bang"), Lines({"0:go 1"}));
    a.send("stop");
    EXPECT_EQ(b.send("bang"), Lines({"0:stop"}));
    EXPECT_EQ(a.assist(1, 0), "int or float Sets Value, bang Causes Output");
    EXPECT_EQ(a.assist(2, 0), "Value Shared by All value names_v Objects");
    Box fresh("value", "names_fresh");
    EXPECT_EQ(fresh.send("bang"), Lines());
    // a name nobody holds starts empty again
    { Box gone("value", "names_gone 1"); }
    // The only holder went out of scope on the line above, and its content went with it.
    Box again("value", "names_gone");
    EXPECT_EQ(again.send("bang"), Lines());
}

TEST_F(Names, ValueWithoutANameIsNotMade)
{
    // The name has to be a symbol in first place; a number there is refused even when a word
    // follows it.
    for (const char *args : {"", "3 names_x"}) {
        kivtest::ConsoleMark mark;
        EXPECT_EQ(make_object("value", args), nullptr) << args;
        EXPECT_EQ(mark.count("value: new: missing or bad arguments"), 1) << args;
    }
}

TEST_F(Names, ValueHoldsListsBeyondSixteenBitCounts)
{
    Box a("value", "names_big");
    Box b("value", "names_big");
    // A signed 16-bit count ends at 32767, and 40000 cut to that width would read as -25536.
    std::vector<kiv_atom> big(40000);
    for (size_t i = 0; i < big.size(); i++)
        atom_setlong(&big[i], kiv_atom_long(i));
    object_method_typed(a.x, S("list"), kiv_atom_long(big.size()), big.data(), nullptr);
    // The stored content is read through the shared holder itself, apart from either box. The
    // reference is given back with through_release, and the copy is freed by the caller.
    kiv_through *t = through_get(S("names_big"));
    kiv_int32 n = 0;
    kiv_atom *copy = through_copyvalue(t, &n);
    ASSERT_EQ(n, 40000);
    EXPECT_EQ(copy[39999].w.l, 39999);
    sysmem_freeptr(copy);
    through_release(t);
    // banged whole, by another object of the name
    ProbeOn probe(outlet_nth(b.x, 0));
    typedmess(b.x, S("bang"), 0, nullptr);
    EXPECT_EQ(probe.count.load(), 1);
    EXPECT_EQ(probe.atoms.load(), 40000);
}

TEST_F(Names, ValueSetAndBangedFromTwoThreads)
{
    Box a("value", "names_race 1 2");
    Box b("value", "names_race");
    ProbeOn probe(outlet_nth(b.x, 0));
    // every size from 2 to 64 atoms, so that each store resizes
    std::thread setter([&] {
        std::vector<kiv_atom> v(64);
        for (size_t i = 0; i < v.size(); i++)
            atom_setlong(&v[i], kiv_atom_long(i));
        // The count is 2 at i = 0, 64 at i = 62 and 2 again at i = 63, so it never passes the 64
        // atoms of the vector.
        for (int i = 0; i < 20000; i++)
            typedmess(a.x, S("list"), 2 + i % 63, v.data());
    });
    for (int i = 0; i < 20000; i++)
        typedmess(b.x, S("bang"), 0, nullptr);
    setter.join();
    // The value is never empty while the two threads run, so each bang must send exactly one
    // message.
    EXPECT_EQ(probe.count.load(), 20000);
    EXPECT_GE(probe.atoms.load(), 2);
}

TEST_F(Names, SetFromAnotherThreadWaitsForTheMainThread)
{
    Box r("receive", "");
    Box s("send", "names_later");
    std::thread t([&] {
        kiv_atom a = kivtest::atom_sym("names_later");
        typedmess(r.x, S("set"), 1, &a);
    });
    t.join();
    EXPECT_EQ(s.send("int 1"), Lines()); // not bound yet
    // The thread's "set" only queued the change; the binding is made when the main thread services
    // its queue, so the first message above found no receiver.
    qelem_service();
    EXPECT_EQ(s.send("int 2"), Lines({"0:int 2"}));
}

TEST_F(Names, MadeByNameAsABoxMakesThem)
{
    kiv_atom name = kivtest::atom_sym("names_boxed");
    for (const char *cls : {"receive", "r", "send", "s", "value", "v"}) {
        // Both the full and the short class name are tried, each with one symbol as its argument.
        void *x = object_new_typed(S("box"), S(cls), 1, &name);
        ASSERT_NE(x, nullptr) << cls;
        freeobject(x);
    }
}

TEST_F(Names, ASendInAPluginDevicesPatcherTellsTheDeviceAfterTheReceivers)
{
    void *p = kivtest::new_patcher();
    Sink *device = make_sink(8);
    object_obex_store(p, S("##plugdevice##"), device);
    kiv_object *saved = S("#P")->thing;
    // The send picks up its patcher from "#P" while it is being made, so the symbol is set only
    // around that line and the receive is made outside the patcher.
    S("#P")->thing = static_cast<kiv_object *>(p);
    Box s("send", "names_plug");
    S("#P")->thing = saved;
    Box r("receive", "names_plug");
    EXPECT_EQ(s.send("int 3"), Lines({"0:int 3", "8:handlesend names_plug int 3"}));
    // This message does not go through the box's send(), which would have cleared the log.
    log().clear();
    object_method(s.x, S("preset"));
    EXPECT_EQ(log(), Lines({"0:preset", "8:handlesend names_plug preset"}));
    freeobject(p);
    freeobject(device);
}

TEST_F(Names, PresetEntriesOfTheReceiversAreReaddressedToTheSend)
{
    Box s("send", "names_preset");
    void *r = make_object("receive", "names_preset");
    void *pk = make_object("pack", "4 5");
    // The pack sits behind the receive, so the entry it records for the preset has to pass through
    // the send that asked for it.
    outlet_add(outlet_nth(r, 0), pk);
    kiv_binbuf *outer = binbuf_new();
    S("_preset")->thing = reinterpret_cast<kiv_object *>(outer);
    object_method(s.x, S("preset"));
    EXPECT_EQ(S("_preset")->thing, reinterpret_cast<kiv_object *>(outer)); // made current again
    // The binding is removed before the binbuf is freed further down.
    S("_preset")->thing = nullptr;
    std::vector<kiv_atom> got;
    kiv_atom_long to = 0, vo = 0;
    kiv_atom a;
    // The two offsets keep the reading position from one call to the next, and a result other than
    // 0 ends the loop.
    while (binbuf_getatom(outer, &to, &vo, &a) == 0)
        got.push_back(a);
    // The six are the object, "send", "list", 4, 5 and the semicolon.
    ASSERT_EQ(got.size(), 6u); // the message and its separator
    // The entry is addressed to the send and not to the pack, so recalling it goes out by name
    // again.
    EXPECT_EQ(got[0].w.o, s.x);
    EXPECT_EQ(words(4, got.data() + 1), " send list 4 5");
    EXPECT_EQ(got[5].type, KIV_A_SEMI);
    freeobject(outer);
    freeobject(pk);
    freeobject(r);
}
