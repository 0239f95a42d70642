// Outlets: delivery order, typed and untyped sends, list spreading, the atom
// forms, connection tests, monitors, and removal of connections during a send.
#include "flow_support.h"

#include <kiv/kiv_obex.h>
#include <kiv/kiv_systhread.h>

#include "kernel/flow/outlet_private.h"

#include <atomic>
#include <thread>

using namespace flowtest;

namespace {

bool has_line_containing(const std::string &part)
{
    for (auto &l : console())
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

struct Outlets : FlowTest {};

} // namespace

TEST_F(Outlets, NewestConnectionReceivesFirst)
{
    Rec *owner = make_rec(0), *a = make_rec(1), *b = make_rec(2), *c = make_rec(3);
    void *out = outlet_new(owner, nullptr);
    EXPECT_EQ(outlet_bang(out), reinterpret_cast<void *>(1)); // no connections: ran, called nothing
    EXPECT_TRUE(log().empty());
    for (Rec *r : {a, b, c})
        ASSERT_EQ(outlet_add(out, r), 0);
    EXPECT_EQ(outlet_int(out, 4), reinterpret_cast<void *>(1));
    EXPECT_EQ(log(), (std::vector<std::string>{"3:int 4", "2:int 4", "1:int 4"}));
    outlet_rm(out, b);
    log().clear();
    outlet_bang(out);
    EXPECT_EQ(log(), (std::vector<std::string>{"3:bang", "1:bang"}));
    EXPECT_EQ(outlet_bang(nullptr), nullptr);
    for (Rec *r : {owner, a, b, c})
        freeobject(r);
}

TEST_F(Outlets, ChainOrderAndLookup)
{
    Rec *owner = make_rec(0);
    void *right = outlet_new(owner, "int");
    void *left = outlet_new(owner, "float"); // made last: leftmost
    void *end = outlet_append(owner, nullptr, S("bang"));
    void *mid = outlet_insert_after(owner, nullptr, S("list"), left);
    EXPECT_EQ(outlet_count(owner), 4);
    EXPECT_EQ(outlet_nth(owner, 0), left);
    EXPECT_EQ(outlet_nth(owner, 1), mid);
    EXPECT_EQ(outlet_nth(owner, 2), right);
    EXPECT_EQ(outlet_nth(owner, 3), end);
    EXPECT_EQ(outlet_nth(owner, 4), nullptr);
    EXPECT_EQ(outlet_type(mid), S("list"));
    outlet_delete(mid);
    EXPECT_EQ(outlet_count(owner), 3);
    EXPECT_EQ(outlet_nth(owner, 1), right);
    freeobject(owner);
}

TEST_F(Outlets, TypedSendsUseTheCachedMethod)
{
    Rec *owner = make_rec(0), *all = make_rec(1), *bangonly = make_rec(2, "bangonly");
    void *ti = outlet_new(owner, "int");
    void *tf = outlet_new(owner, "float");
    void *tb = outlet_new(owner, "bang");
    void *un = outlet_new(owner, nullptr);
    // Typed outlets: the cached method; a receiver without one runs the do-nothing function.
    ASSERT_EQ(outlet_add(ti, all), 0);
    ASSERT_EQ(outlet_add(tf, all), 0);
    ASSERT_EQ(outlet_add(tb, all), 0);
    outlet_int(ti, -3);
    outlet_float(tf, 2.5);
    outlet_bang(tb);
    EXPECT_EQ(log(), (std::vector<std::string>{"1:int -3", "1:float 2.5", "1:bang"}));
    // Untyped: looked up per send; a missing method is reported for the receiver.
    ASSERT_EQ(outlet_add(un, bangonly), 0);
    log().clear();
    console_lines_clear();
    outlet_int(un, 9);
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(has_line_containing("doesn't understand \"int\""));
    outlet_bang(un);
    EXPECT_EQ(log(), (std::vector<std::string>{"2:bang"}));
    // Typed "int" to a receiver that has none: silent.
    kiv_class *silent = class_new("flowtest_silent", nullptr, nullptr, sizeof(Rec), nullptr, 0);
    class_addmethod(silent, kmeth(rec_anything), "anything", KIV_A_GIMME, 0);
    class_register(nullptr, silent);
    auto *s = static_cast<Rec *>(object_alloc(silent));
    void *ti2 = outlet_new(owner, "int");
    ASSERT_EQ(outlet_add(ti2, s), 0); // accepted through its "anything"
    console_lines_clear();
    log().clear();
    outlet_int(ti2, 1);
    EXPECT_TRUE(log().empty());
    EXPECT_FALSE(has_line_containing("doesn't understand"));
    for (Rec *r : {owner, all, bangonly, s})
        freeobject(r);
}

// Sends call methods cached in the connection; every change a lookup could
// see reaches the next send: a method added to the class, a per-object
// method, and a receiver gone (freed, or a new object at its address).
TEST_F(Outlets, CachedMethodsFollowChanges)
{
    kiv_class *late = class_new("flowtest_late", nullptr, nullptr, sizeof(Rec), nullptr, 0);
    class_addmethod(late, kmeth(rec_bang), "bang", 0);
    class_register(nullptr, late);
    Rec *owner = make_rec(0);
    auto *r = static_cast<Rec *>(object_alloc(late));
    r->id = 1;
    void *un = outlet_new(owner, nullptr);
    ASSERT_EQ(outlet_add(un, r), 0);
    outlet_int(un, 1); // no "int" yet
    EXPECT_TRUE(log().empty());
    EXPECT_TRUE(has_line_containing("doesn't understand \"int\""));
    class_addmethod(late, kmeth(rec_int), "int", KIV_A_LONG, 0);
    outlet_int(un, 2);
    EXPECT_EQ(log(), (std::vector<std::string>{"1:int 2"}));
    log().clear();
    ASSERT_EQ(object_addmethod(r, kmeth(rec_ft1), "float", KIV_A_FLOAT, 0), 0);
    outlet_float(un, 3.0); // the per-object method answers "float"
    EXPECT_EQ(log(), (std::vector<std::string>{"1:ft1 3.0"}));
    for (Rec *x : {owner, r})
        freeobject(x);
}

// A receiver freed while still connected is never called again: typed and
// untyped sends report "bad receiver" and go on with the next connection.
TEST_F(Outlets, FreedReceiverIsNotCalled)
{
    for (const char *type : {"int", static_cast<const char *>(nullptr)}) {
        log().clear();
        Rec *owner = make_rec(0), *keep = make_rec(1), *gone = make_rec(2);
        void *out = outlet_new(owner, type);
        ASSERT_EQ(outlet_add(out, keep), 0);
        ASSERT_EQ(outlet_add(out, gone), 0);
        outlet_int(out, 1);
        freeobject(gone); // its connection stays
        Rec *reused = make_rec(3); // may take the freed address
        console_lines_clear();
        outlet_int(out, 2);
        EXPECT_EQ(log(), (std::vector<std::string>{"2:int 1", "1:int 1", "1:int 2"}));
        EXPECT_TRUE(has_line_containing("bad receiver"));
        for (Rec *x : {owner, keep, reused})
            freeobject(x);
    }
}

// The same before any send: nothing cached at connection time may reach a
// receiver freed (or replaced at its address) before the first send.
TEST_F(Outlets, ReceiverFreedBeforeTheFirstSendIsNotCalled)
{
    struct Case {
        const char *type;
        void *(*send)(void *);
        const char *heard;
    } cases[] = {
        {"int", [](void *o) { return outlet_int(o, 4); }, "1:int 4"},
        {"bang", [](void *o) { return outlet_bang(o); }, "1:bang"},
        {nullptr, [](void *o) { return outlet_float(o, 2.0); }, "1:float 2.0"},
        {nullptr, [](void *o) { return outlet_int(o, 4); }, "1:int 4"},
    };
    for (const Case &c : cases) {
        log().clear();
        Rec *owner = make_rec(0), *keep = make_rec(1), *gone = make_rec(2);
        void *out = outlet_new(owner, c.type);
        ASSERT_EQ(outlet_add(out, keep), 0);
        ASSERT_EQ(outlet_add(out, gone), 0);
        freeobject(gone);
        Rec *reused = make_rec(3); // may take the freed address
        console_lines_clear();
        c.send(out);
        EXPECT_EQ(log(), (std::vector<std::string>{c.heard})) << (c.type ? c.type : "untyped");
        EXPECT_TRUE(has_line_containing("bad receiver"));
        for (Rec *x : {owner, keep, reused})
            freeobject(x);
    }
}

TEST_F(Outlets, ListsAreSpreadOverInlets)
{
    Rec *owner = make_rec(0), *spread = make_rec(1, "nolist"), *whole = make_rec(2);
    ASSERT_NE(intin(spread, 2), nullptr);
    ASSERT_NE(intin(spread, 1), nullptr);
    void *out = outlet_new(owner, nullptr);
    ASSERT_EQ(outlet_add(out, spread), 0);
    ASSERT_EQ(outlet_add(out, whole), 0);
    Atoms three("1 2 3");
    outlet_list(out, S("list"), three.count(), three.data());
    EXPECT_EQ(log(), (std::vector<std::string>{"2:list 1 2 3", "1:in1 2", "1:in2 3", "1:int 1"}));
    log().clear();
    outlet_list(out, S("list"), 0, nullptr); // empty: nobody called
    EXPECT_TRUE(log().empty());
    Atoms floats("1.5 2.9 x 4"); // extra atoms past the inlets are dropped
    outlet_rm(out, whole);
    outlet_list(out, S("list"), floats.count(), floats.data());
    EXPECT_EQ(log(), (std::vector<std::string>{"1:in1 2", "1:float 1.5"}));
    for (Rec *r : {owner, spread, whole})
        freeobject(r);
}

TEST_F(Outlets, AtomFormsAndAnything)
{
    Rec *owner = make_rec(0), *r = make_rec(1);
    void *out = outlet_new(owner, nullptr);
    ASSERT_EQ(outlet_add(out, r), 0);
    struct Case {
        const char *atoms;
        const char *expected;
    } cases[] = {
        {"5", "1:int 5"},           {"2.5", "1:float 2.5"},       {"foo", "1:foo"},
        {"1 x 2", "1:list 1 x 2"},  {"2.5 3", "1:list 2.5 3"}, {"set 1 2", "1:set 1 2"},
    };
    for (auto &c : cases) {
        log().clear();
        Atoms a(c.atoms);
        EXPECT_EQ(outlet_atoms(out, a.count(), a.data()), reinterpret_cast<void *>(1)) << c.atoms;
        EXPECT_EQ(log(), (std::vector<std::string>{c.expected})) << c.atoms;
    }
    log().clear();
    Atoms l("7 8");
    outlet_anything(out, S("list"), l.count(), l.data()); // "list" goes through outlet_list
    outlet_sendmessage(out, S("hello"));
    EXPECT_EQ(log(), (std::vector<std::string>{"1:list 7 8", "1:hello"}));
    freeobject(owner);
    freeobject(r);
}

TEST_F(Outlets, ConnectionTests)
{
    Rec *owner = make_rec(0), *r = make_rec(1), *bangonly = make_rec(2, "bangonly");
    void *un = outlet_new(owner, nullptr);
    void *ti = outlet_new(owner, "int");
    ASSERT_EQ(outlet_add(un, r), 0);
    console_lines_clear();
    EXPECT_EQ(outlet_canadd(un, r), 0);
    EXPECT_TRUE(console().empty()); // canadd reports nothing
    EXPECT_EQ(outlet_add(un, r), 1);
    EXPECT_TRUE(has_line_containing("outlet_add: already in table"));
    EXPECT_EQ(outlet_add(un, nullptr), 1);
    // A typed "int" outlet and a receiver with only "bang": refused silently.
    console_lines_clear();
    EXPECT_EQ(outlet_add(ti, bangonly), 1);
    EXPECT_TRUE(console().empty());
    EXPECT_EQ(outlet_add(un, bangonly), 0); // untyped accepts all
    // A typed "bang" outlet into an "int" inlet record: the record's checkin refuses.
    void *rec = intin(r, 1);
    void *tb = outlet_new(owner, "bang");
    console_lines_clear();
    EXPECT_EQ(outlet_canadd(tb, rec), 0);
    EXPECT_EQ(outlet_add(tb, rec), 1);
    EXPECT_TRUE(has_line_containing("can't connect (flowtest_all) to (flowtest_all)"));
    EXPECT_TRUE(has_line_containing("(doesn't match \"bang\")"));
    EXPECT_EQ(outlet_canadd(ti, rec), 1);
    void *tf = outlet_new(owner, "float");
    void *tl = outlet_new(owner, "list");
    EXPECT_EQ(outlet_canadd(tf, rec), 1); // float into int
    EXPECT_EQ(outlet_canadd(tl, rec), 1); // list into int
    ASSERT_EQ(outlet_add(ti, rec), 0);
    EXPECT_EQ(outlet_isconnectedto(ti, r), 1); // through its inlet record
    EXPECT_EQ(outlet_isconnectedto(ti, bangonly), 0);
    console_lines_clear();
    outlet_rm(ti, bangonly);
    EXPECT_TRUE(has_line_containing("outlet_rm: wasn't in table"));
    for (Rec *x : {owner, r, bangonly})
        freeobject(x);
}

namespace {

void *refuse_every_type(Rec *, kiv_symbol *) { return reinterpret_cast<void *>(intptr_t(1)); }

Rec *make_of(kiv_class *c, int id)
{
    auto *r = static_cast<Rec *>(object_alloc(c));
    r->id = id;
    return r;
}

} // namespace

// The type check of a connection answers from the receiver's methods as they
// are when it is made: a method or a "checkin" its class learns after an
// earlier connection was checked counts for the next one, and so does a
// method of the object's own.
TEST_F(Outlets, ConnectionTestsFollowMethodChanges)
{
    ASSERT_TRUE(systhread_ismainthread());
    kiv_class *gate = class_new("flowtest_gate", nullptr, nullptr, sizeof(Rec), nullptr, 0);
    class_addmethod(gate, kmeth(rec_bang), "bang", 0);
    class_register(nullptr, gate);
    Rec *owner = make_rec(0), *a = make_of(gate, 1), *b = make_of(gate, 2), *c = make_of(gate, 3);
    void *ti = outlet_new(owner, "int");
    void *tb = outlet_new(owner, "bang");
    EXPECT_EQ(outlet_add(ti, a), 1); // no "int", no "anything"
    EXPECT_EQ(outlet_add(ti, b), 1);
    ASSERT_EQ(object_addmethod(c, kmeth(rec_int), "int", KIV_A_LONG, 0), 0);
    ASSERT_EQ(outlet_add(ti, c), 0); // its own "int"
    EXPECT_EQ(outlet_add(ti, b), 1); // the others still lack one
    class_addmethod(gate, kmeth(rec_int), "int", KIV_A_LONG, 0);
    ASSERT_EQ(outlet_add(ti, a), 0);
    outlet_int(ti, 5);
    EXPECT_EQ(log(), (std::vector<std::string>{"1:int 5", "3:int 5"}));
    ASSERT_EQ(outlet_add(tb, a), 0);
    class_addmethod(gate, kmeth(refuse_every_type), "checkin", KIV_A_CANT, 0);
    console_lines_clear();
    EXPECT_EQ(outlet_add(ti, b), 1);
    EXPECT_TRUE(has_line_containing("(doesn't match \"int\")"));
    EXPECT_EQ(outlet_add(tb, b), 1);
    EXPECT_TRUE(has_line_containing("(doesn't match \"bang\")"));
    for (Rec *x : {owner, a, b, c})
        freeobject(x);
}

// A receiver whose "checkin" accepts and frees it is never called, nor is
// what takes its address.
TEST_F(Outlets, AReceiverFreedByItsCheckinIsNeverCalled)
{
    kiv_class *k = class_new("flowtest_vanishing", nullptr, nullptr, sizeof(Rec), nullptr, 0);
    class_addmethod(k, kmeth(rec_int), "int", KIV_A_LONG, 0);
    auto accept_and_go = [](void *x, kiv_symbol *) -> void * {
        freeobject(x);
        return nullptr;
    };
    class_addmethod(k, kmeth(+accept_and_go), "checkin", KIV_A_CANT, 0);
    class_register(nullptr, k);
    Rec *owner = make_rec(0), *keep = make_rec(1);
    void *out = outlet_new(owner, "int");
    ASSERT_EQ(outlet_add(out, keep), 0);
    outlet_add(out, make_of(k, 2));
    Rec *reused = make_rec(3); // may take the freed address
    outlet_int(out, 4);
    EXPECT_EQ(log(), (std::vector<std::string>{"1:int 4"}));
    for (Rec *x : {owner, keep, reused})
        freeobject(x);
}

// With more receiver classes than the checks keep answers for, connected in
// turn and again after methods change, each is accepted exactly when it has
// the outlet's method and no "checkin" refuses.
TEST_F(Outlets, ConnectionTestsAnswerForEachOfManyReceiverClasses)
{
    Rec *owner = make_rec(0);
    std::vector<kiv_class *> classes;
    std::vector<Rec *> receivers;
    for (int i = 0; i < 20; i++) {
        const std::string name = "flowtest_many" + std::to_string(i);
        kiv_class *c = class_new(name.c_str(), nullptr, nullptr, sizeof(Rec), nullptr, 0);
        class_addmethod(c, kmeth(rec_bang), "bang", 0);
        if (i % 3 == 0)
            class_addmethod(c, kmeth(rec_int), "int", KIV_A_LONG, 0);
        class_register(nullptr, c);
        classes.push_back(c);
    }
    // forward, backward, then neighbours swapped: every order of displacement
    auto connect_all = [&](const char *when, const std::vector<bool> &accepts) {
        const size_t n = classes.size();
        for (int round = 0; round < 3; round++)
            for (size_t k = 0; k < n; k++) {
                const size_t i = round == 0 ? k : round == 1 ? n - 1 - k : (k % 2 ? k - 1 : k + 1) % n;
                Rec *r = make_of(classes[i], int(i));
                receivers.push_back(r);
                void *ti = outlet_new(owner, "int");
                EXPECT_EQ(outlet_add(ti, r), accepts[i] ? 0 : 1) << when << " class " << i;
            }
    };
    std::vector<bool> accepts;
    for (size_t i = 0; i < classes.size(); i++)
        accepts.push_back(i % 3 == 0);
    connect_all("first", accepts);
    // a class asked just before it learns the method is asked again after
    auto connect_one = [&](size_t i) {
        receivers.push_back(make_of(classes[i], int(i)));
        return outlet_add(outlet_new(owner, "int"), receivers.back());
    };
    EXPECT_EQ(connect_one(4), 1);
    class_addmethod(classes[4], kmeth(rec_int), "int", KIV_A_LONG, 0);
    EXPECT_EQ(connect_one(4), 0);
    EXPECT_EQ(connect_one(9), 0);
    class_addmethod(classes[9], kmeth(refuse_every_type), "checkin", KIV_A_CANT, 0);
    EXPECT_EQ(connect_one(9), 1);
    accepts[9] = false;
    class_addmethod(classes[6], kmeth(refuse_every_type), "checkin", KIV_A_CANT, 0);
    accepts[4] = true;
    accepts[6] = false;
    console_lines_clear();
    connect_all("after the changes", accepts);
    for (Rec *x : receivers)
        freeobject(x);
    freeobject(owner);
}

namespace {

struct Remover {
    kiv_object ob;
    int id;
    void *out;         // the outlet that delivers to us
    void *victim;      // removed (and freed) during our call
    bool free_victim;
    bool remove_self;
};

void *remover_int(Remover *x, kiv_atom_long n)
{
    log().push_back(std::to_string(x->id) + ":int " + std::to_string(n));
    if (x->victim) {
        outlet_rm(x->out, x->victim);
        if (x->free_victim)
            freeobject(x->victim);
        x->victim = nullptr;
    }
    if (x->remove_self) {
        x->remove_self = false;
        outlet_rm(x->out, x);
    }
    return nullptr;
}

kiv_class *remover_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("flowtest_remover", nullptr, nullptr, sizeof(Remover), nullptr, 0);
        class_addmethod(k, kmeth(remover_int), "int", KIV_A_LONG, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

} // namespace

TEST_F(Outlets, RemovalDuringSendNeverTouchesFreedMemory)
{
    for (const char *type : {"int", static_cast<const char *>(nullptr)}) {
        log().clear();
        Rec *owner = make_rec(0);
        void *out = outlet_new(owner, type);
        Rec *c = make_rec(3), *a = make_rec(1);
        auto *b = static_cast<Remover *>(object_alloc(remover_class()));
        b->id = 2;
        b->out = out;
        ASSERT_EQ(outlet_add(out, c), 0);
        ASSERT_EQ(outlet_add(out, b), 0);
        ASSERT_EQ(outlet_add(out, a), 0);
        // Walk: a, b, c. b removes its successor c and frees it, and itself.
        b->victim = c;
        b->free_victim = true;
        b->remove_self = true;
        outlet_int(out, 1);
        EXPECT_EQ(log(), (std::vector<std::string>{"1:int 1", "2:int 1"}));
        EXPECT_EQ(outlet_retired_count(out), 0); // freed when the send left
        log().clear();
        outlet_int(out, 2);
        EXPECT_EQ(log(), (std::vector<std::string>{"1:int 2"}));
        freeobject(b);
        freeobject(a);
        freeobject(owner);
    }
}

TEST_F(Outlets, RemovedSuccessorIsSkipped)
{
    // b removes its successor without freeing the receiver: the walk skips it.
    Rec *owner = make_rec(0);
    void *out = outlet_new(owner, "int");
    Rec *a = make_rec(1), *c = make_rec(3);
    auto *b = static_cast<Remover *>(object_alloc(remover_class()));
    b->id = 2;
    b->out = out;
    ASSERT_EQ(outlet_add(out, c), 0);
    ASSERT_EQ(outlet_add(out, a), 0);
    ASSERT_EQ(outlet_add(out, b), 0);
    b->victim = a; // b's successor
    outlet_int(out, 5);
    EXPECT_EQ(log(), (std::vector<std::string>{"2:int 5", "3:int 5"}));
    EXPECT_EQ(outlet_retired_count(out), 0);
    EXPECT_EQ(outlet_isconnectedto(out, a), 0);
    for (void *x : {static_cast<void *>(a), static_cast<void *>(c), static_cast<void *>(b),
                    static_cast<void *>(owner)})
        freeobject(x);
}

TEST_F(Outlets, ConcurrentConnectionChangesDuringSends)
{
    Rec *owner = make_rec(0);
    void *out = outlet_new(owner, "int");
    std::vector<Rec *> rs;
    for (int i = 0; i < 8; i++)
        rs.push_back(make_rec(100 + i, "bangonly")); // typed int: do-nothing method, no log
    std::atomic<bool> stop{false};
    std::thread sender([&] {
        while (!stop.load())
            outlet_int(out, 1);
    });
    for (int round = 0; round < 2000; round++) {
        Rec *r = rs[size_t(round % 8)];
        if (outlet_isconnectedto(out, r))
            outlet_rm(out, r);
        else
            outlet_add(out, r);
    }
    stop.store(true);
    sender.join();
    for (Rec *r : rs)
        freeobject(r);
    freeobject(owner);
}

namespace {

struct Mon {
    kiv_object ob;
    std::string last;
};

void *mon_monitor(Mon *x, kiv_symbol *s, intptr_t ac, kiv_atom *av)
{
    x->last = std::string(s->name) + list_text(ac, av);
    return nullptr;
}

} // namespace

TEST_F(Outlets, MonitorsSeeDeliveries)
{
    static kiv_class *mc = [] {
        kiv_class *k = class_new("flowtest_monitor", nullptr, nullptr, sizeof(Mon), nullptr, 0);
        class_addmethod(k, kmeth(mon_monitor), "monitor", KIV_A_CANT, 0);
        class_register(nullptr, k);
        return k;
    }();
    Rec *owner = make_rec(0), *r = make_rec(1);
    auto *m = static_cast<Mon *>(object_alloc(mc));
    new (&m->last) std::string();
    void *out = outlet_new(owner, "int");
    ASSERT_EQ(outlet_add(out, r), 0);
    ASSERT_EQ(outlet_addmonitor(out, m, r, S("monitor"), 1), 0);
    outlet_int(out, 42);
    EXPECT_EQ(m->last, "int 42");
    EXPECT_EQ(outlet_removemonitor(out, r, S("monitor"), 1), 0);
    outlet_int(out, 43);
    EXPECT_EQ(m->last, "int 42");
    EXPECT_EQ(outlet_addmonitor(out, m, owner, S("monitor"), 1), KIV_ERR_GENERIC); // no such connection
    kiv_symbol *sel = S("x");
    kiv_atom_long count = 0;
    kiv_atom *atoms = nullptr;
    kiv_uint32 serial = 7;
    EXPECT_EQ(outlet_getlastmessage(out, &sel, &count, &atoms, &serial), 0);
    EXPECT_EQ(sel, nullptr);
    EXPECT_EQ(count, 0);
    m->last.~basic_string();
    freeobject(m);
    freeobject(owner);
    freeobject(r);
}
