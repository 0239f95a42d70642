// Registration, attachment, subscription, notification and retain counts.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_sysmem.h>

#include "attr_test_util.h"
#include "kernel/builtin.h"
#include "kernel/objects/registration_private.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

using namespace attrtest;

namespace {

// The id says who heard a notice, since pointers differ from run to run. Tests give 100 or more to
// registered objects where they need to be told apart from the clients numbered from 0.
struct Client {
    kiv_object ob;
    int id;
};

// The message name is copied into a string, while sender and data are kept as bare pointers to
// compare with. A record can therefore be read after the sender has been freed.
struct Heard {
    int client;
    std::string message;
    void *sender;
    void *data;
};

// Deliveries to all clients of client_notify go into this one list in the order they happen, so it
// shows the order between clients as well as who was told.
std::vector<Heard> g_heard;
int g_freed;
// Set by a test: a client that detaches (itself or another) when notified.
void *g_detach_by = nullptr;
// A non-null value arms the detach. client_notify sets it back to null after acting, so the change
// happens once even if several "ping" notices follow.
void *g_detach_who = nullptr;
void *g_detach_from = nullptr;
// Set by a test: a client that attaches another to g_detach_from when notified.
void *g_attach_by = nullptr;
void *g_attach_who = nullptr;

// The notice is recorded before any change is made, so a client that detaches itself still counts
// as having heard it. Just "ping" sets off a change, which leaves "probe", "pong" and "free" as
// neutral messages. The detach call wants a name space and a name, so these are first looked up
// from the target's pointer.
void *client_notify(Client *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    g_heard.push_back({x->id, msg->name, sender, data});
    if (g_detach_who && x == g_detach_by && msg == S("ping")) {
        kiv_symbol *ns = nullptr, *name = nullptr;
        object_findregisteredbyptr(&ns, &name, g_detach_from);
        object_detach(ns, name, g_detach_who);
        g_detach_who = nullptr;
    }
    if (g_attach_who && x == g_attach_by && msg == S("ping")) {
        object_attach_byptr(g_attach_who, g_detach_from);
        g_attach_who = nullptr;
    }
    return nullptr;
}

void client_free(Client *)
{
    g_freed++;
}

// The copy's id is the source's plus 1000, so client 3 gives a copy numbered 1003 and the two stay
// apart in g_heard.
void *client_newcopy(Client *x)
{
    auto *c = static_cast<Client *>(object_alloc(object_class(x)));
    c->id = x->id + 1000;
    return c;
}

// Makes and registers a new class at each call. The callers below therefore hold the result in a
// static local, so that a given class name is created once per process.
kiv_class *client_class(const char *name)
{
    kiv_class *c = class_new(name, nullptr, kmeth(client_free), sizeof(Client), nullptr, 0);
    class_addmethod(c, kmeth(client_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(client_newcopy), "newcopy", KIV_A_CANT, 0);
    class_register(S("nobox"), c);
    return c;
}

kiv_class *cls_a()
{
    static kiv_class *c = client_class("regtest_a");
    return c;
}

kiv_class *cls_b()
{
    static kiv_class *c = client_class("regtest_b");
    return c;
}

// The client returned belongs to the caller until it is offered to object_register, which may free
// it when the name is already taken.
Client *make(kiv_class *c, int id)
{
    auto *x = static_cast<Client *>(object_alloc(c));
    x->id = id;
    return x;
}

// object_findregistered_imp gives the registration's own record rather than the registered object,
// and the count is read from it as an attribute. An unregistered name gives -1, which keeps it
// apart from a count.
kiv_atom_long regcount(kiv_symbol *ns, kiv_symbol *name)
{
    void *rec = object_findregistered_imp(ns, name);
    return rec ? object_attr_getlong(rec, S("refcount")) : -1;
}

std::vector<std::string> heard_by(int id)
{
    std::vector<std::string> out;
    for (const Heard &h : g_heard)
        if (h.client == id)
            out.push_back(h.message);
    return out;
}

class Registration : public ::testing::Test {
protected:
    void SetUp() override
    {
        quiet();
        g_heard.clear();
        g_freed = 0;
        // Clearing the two "who" pointers is enough to disarm both changes, because client_notify
        // tests them first. The other pointers may then keep addresses from an earlier test
        // without being used.
        g_detach_who = nullptr;
        g_attach_who = nullptr;
    }
};

} // namespace

// Offering b under a's name returns a and frees b, so b must not be used afterwards. The object's
// retain count and the registration's count both go to 2. The first free brings the registration
// down to 1 with a still found; the second frees a and ends the registration.
TEST_F(Registration, SameNameSameClassSharesTheObjectAndCounts)
{
    Client *a = make(cls_a(), 1), *b = make(cls_a(), 2);
    kiv_symbol *x = S("regtest_shared");
    EXPECT_EQ(object_register(S("nobox"), x, a), a);
    EXPECT_EQ(object_register(S("nobox"), x, b), a);
    EXPECT_EQ(g_freed, 1) << "the offered object is freed";
    EXPECT_EQ(object_obex_getretaincount(a), 2);
    EXPECT_EQ(regcount(S("nobox"), x), 2);

    object_free(a);
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(object_findregistered(S("nobox"), x), a);
    EXPECT_EQ(regcount(S("nobox"), x), 1);
    object_free(a);
    EXPECT_EQ(g_freed, 2);
    EXPECT_EQ(object_findregistered(S("nobox"), x), nullptr);
}

// With a different class under the taken name the answer is null and the offered object is freed
// as well, so a caller must drop its pointer on this failure too. Registering a once more raises
// its count to 2, which is why it takes two frees.
TEST_F(Registration, TakenNameOtherClassFreesTheOffer)
{
    Client *a = make(cls_a(), 1), *b = make(cls_b(), 2);
    kiv_symbol *x = S("regtest_other");
    object_register(S("nobox"), x, a);
    EXPECT_EQ(object_register(S("nobox"), x, b), nullptr);
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(object_register(S("nobox"), x, a), a) << "again: counts up";
    EXPECT_EQ(object_obex_getretaincount(a), 2);
    EXPECT_EQ(regcount(S("nobox"), x), 2);
    freeobject(a);
    freeobject(a);
    EXPECT_EQ(g_freed, 2);
}

TEST_F(Registration, ReregisteringUnderAnotherNameTellsTheOldClients)
{
    Client *a = make(cls_a(), 1), *c = make(cls_a(), 3);
    object_register(S("nobox"), S("regtest_old"), a);
    object_attach(S("nobox"), S("regtest_old"), c);
    // A new name in the same name space moves the registration: the old name is free at once, and
    // its client hears a bare "free" without the "willfree" that comes before an object's real
    // end.
    EXPECT_EQ(object_register(S("nobox"), S("regtest_new"), a), a);
    EXPECT_EQ(heard_by(3), std::vector<std::string>{"free"});
    EXPECT_EQ(object_findregistered(S("nobox"), S("regtest_old")), nullptr);
    EXPECT_EQ(object_findregistered(S("nobox"), S("regtest_new")), a);
    // Moving to another name space is refused with null. Unlike an offer under a taken name, this
    // refusal leaves the object with its present registration, and the test frees it itself.
    EXPECT_EQ(object_register(S("box"), S("regtest_new"), a), nullptr);
    EXPECT_TRUE(console_has("object_register: object already registered in nobox, cannot reregister in box"));
    freeobject(c);
    freeobject(a);
}

TEST_F(Registration, ReferenceSymbolsAndTheirSyntax)
{
    Client *a = make(cls_a(), 1);
    // A name that already has the form of a reference symbol is refused with a message. The object
    // is handed back all the same, so the return value does not show it; the lookup by pointer
    // does, answering -1.
    EXPECT_EQ(object_register(S("nobox"), S("obj:nobox:z"), a), a);
    EXPECT_TRUE(console_has("single symbol registered object syntax obj:nobox:z"));
    EXPECT_EQ(object_findregisteredbyptr(nullptr, nullptr, a), -1);
    object_register(S("nobox"), S("regtest_ref"), a);
    kiv_symbol *ref = object_registered_refsym(S("nobox"), S("regtest_ref"));
    ASSERT_NE(ref, nullptr);
    EXPECT_STREQ(ref->name, "obj:nobox:regtest_ref");
    // A reference symbol carries its name space inside itself. Looking it up in "nobox" resolves
    // it to the object; in "box" the two name spaces disagree, so the lookup answers null and
    // reports the mismatch.
    EXPECT_EQ(object_findregistered(S("nobox"), ref), a);
    EXPECT_EQ(object_findregistered(S("box"), ref), nullptr);
    EXPECT_TRUE(console_has("looking for single sym registered object obj:nobox:regtest_ref in namespace:box, but found in nobox"));
    EXPECT_EQ(object_registered_refsym(S("nobox"), S("regtest_nobody")), nullptr);
    freeobject(a);
}

TEST_F(Registration, LookupsNeverMakeTables)
{
    kiv_symbol *ns = S("regtest_fresh_space");
    EXPECT_EQ(object_findregistered(ns, S("x")), nullptr);
    EXPECT_EQ(reg_object_namespace_lookup(ns), nullptr);
    // Both results start with values that cannot be right, so the 0 and the null afterwards were
    // written by the call. Listing an unknown name space succeeds with nothing in it, whereas a
    // null name space is an error.
    kiv_atom_long n = 5;
    kiv_symbol **names = reinterpret_cast<kiv_symbol **>(1);
    EXPECT_EQ(object_register_getnames(ns, &n, &names), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(names, nullptr);
    EXPECT_EQ(reg_object_namespace_lookup(ns), nullptr);
    Client *c = make(cls_a(), 1);
    EXPECT_EQ(object_unsubscribe(ns, S("x"), nullptr, c), -1);
    EXPECT_EQ(object_register_getnames(nullptr, &n, &names), -1);

    Client *a = make(cls_a(), 2);
    object_register(ns, S("one"), a);
    // The first registration is what brings the name space's table into being. The array of names
    // then belongs to the caller and is released with sysmem_freeptr.
    EXPECT_NE(reg_object_namespace_lookup(ns), nullptr);
    ASSERT_EQ(object_register_getnames(ns, &n, &names), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(names[0], S("one"));
    sysmem_freeptr(names);
    freeobject(a);
    freeobject(c);
}

// Subscriptions may wait for a name nobody holds yet. Client 7 takes any class, client 8 asks for
// regtest_b. Registering a regtest_a object attaches just client 7; when it is gone and a
// regtest_b object takes the name, both are attached and each hears "subscribe_attach".
TEST_F(Registration, SubscribeBeforeRegister)
{
    Client *c = make(cls_a(), 7), *wrong = make(cls_b(), 8);
    kiv_symbol *x = S("regtest_later");
    EXPECT_EQ(object_subscribe(S("nobox"), x, nullptr, c), nullptr);
    EXPECT_EQ(object_subscribe(S("nobox"), x, S("regtest_b"), wrong), nullptr);
    Client *a = make(cls_a(), 1);
    object_register(S("nobox"), x, a);
    EXPECT_EQ(heard_by(7), std::vector<std::string>{"subscribe_attach"});
    EXPECT_TRUE(heard_by(8).empty()) << "a subscriber asking for another class waits";
    object_notify(a, S("ping"), nullptr);
    EXPECT_EQ(heard_by(7).back(), "ping");

    // The subscription survives the registration: a new holder attaches again.
    freeobject(a);
    g_heard.clear();
    Client *b = make(cls_b(), 2);
    object_register(S("nobox"), x, b);
    EXPECT_EQ(heard_by(7), std::vector<std::string>{"subscribe_attach"});
    EXPECT_EQ(heard_by(8), std::vector<std::string>{"subscribe_attach"});

    // Unsubscribing also detaches: the "ping" sent to the present holder afterwards is heard by
    // nobody. A second call finds no subscription left and answers -1.
    EXPECT_EQ(object_unsubscribe(S("nobox"), x, nullptr, c), 0);
    EXPECT_EQ(object_unsubscribe(S("nobox"), x, nullptr, c), -1);
    EXPECT_EQ(object_unsubscribe(S("nobox"), x, nullptr, wrong), 0);
    g_heard.clear();
    object_notify(b, S("ping"), nullptr);
    EXPECT_TRUE(g_heard.empty());
    freeobject(b);
    freeobject(c);
    freeobject(wrong);
}

TEST_F(Registration, SubscribeWhenRegisteredAttachesAtOnce)
{
    Client *a = make(cls_a(), 1), *c = make(cls_a(), 2);
    object_register(S("nobox"), S("regtest_now"), a);
    // The name is already held, so the call attaches straight away and returns the holder, which
    // also arrives as the notice's data. A second, identical subscription answers null.
    EXPECT_EQ(object_subscribe(S("nobox"), S("regtest_now"), nullptr, c), a);
    ASSERT_EQ(g_heard.size(), 1u);
    EXPECT_EQ(g_heard[0].message, "subscribe_attach");
    EXPECT_EQ(g_heard[0].data, a);
    EXPECT_EQ(object_subscribe(S("nobox"), S("regtest_now"), nullptr, c), nullptr) << "once";
    object_unsubscribe(S("nobox"), S("regtest_now"), nullptr, c);
    freeobject(a);
    freeobject(c);
}

TEST_F(Registration, SelfAttachedHearsItselfFirstThenClientsInTableOrder)
{
    Client *a = make(cls_a(), 100);
    object_register(S("nobox"), S("regtest_order"), a);
    EXPECT_EQ(object_attach(S("nobox"), S("regtest_order"), a), a);
    // Self-attachment is kept as a flag of its own on the object, separate from the clients table.
    // That is why the object itself is told ahead of the clients, wherever its address would put
    // it.
    EXPECT_TRUE(object_obex_getregflags(a) & KIV_OBEX_SELFATTACHED);
    std::vector<Client *> clients;
    for (int i = 0; i < 6; i++) {
        clients.push_back(make(cls_a(), i));
        object_attach(S("nobox"), S("regtest_order"), clients.back());
    }
    object_notify(a, S("ping"), reinterpret_cast<void *>(9));
    ASSERT_EQ(g_heard.size(), 7u);
    EXPECT_EQ(g_heard[0].client, 100);
    // The table's order: slot = pointer modulo 13, then order of attachment.
    std::vector<int> expect;
    // Addresses differ between runs, so the expected order is worked out from them. If three
    // clients attached in turn fall in slots 5, 2 and 5, they are told as the second, the first,
    // the third.
    for (int slot = 0; slot < 13; slot++)
        for (Client *c : clients)
            if (uint32_t(reinterpret_cast<uintptr_t>(c)) % 13 == uint32_t(slot))
                expect.push_back(c->id);
    std::vector<int> got;
    for (size_t i = 1; i < g_heard.size(); i++) {
        got.push_back(g_heard[i].client);
        EXPECT_EQ(g_heard[i].sender, a);
        EXPECT_EQ(g_heard[i].data, reinterpret_cast<void *>(9));
    }
    EXPECT_EQ(got, expect);
    EXPECT_EQ(object_detach(S("nobox"), S("regtest_order"), a), 0);
    for (Client *c : clients)
        freeobject(c);
    freeobject(a);
}

// An object attached only to itself that attaches a client while it hears
// its own notice: the client hears that notice too, after it, and the next.
TEST_F(Registration, AClientAttachedByTheSelfAttachedOneHearsTheSameNotice)
{
    Client *a = make(cls_a(), 100);
    Client *c = make(cls_b(), 7);
    object_register(S("nobox"), S("regtest_selfattach"), a);
    EXPECT_EQ(object_attach(S("nobox"), S("regtest_selfattach"), a), a);
    // An object attached to nothing but itself has no entry among its clients, so
    // KIV_OBEX_HASCLIENTS stays off while it still hears its own notices.
    EXPECT_FALSE(object_obex_getregflags(a) & KIV_OBEX_HASCLIENTS);
    object_notify(a, S("pong"), nullptr);
    g_attach_by = a;
    g_attach_who = c;
    g_detach_from = a;
    object_notify(a, S("ping"), reinterpret_cast<void *>(5));
    object_notify(a, S("pong"), nullptr);
    ASSERT_EQ(g_heard.size(), 5u);
    // Five deliveries are expected: the first "pong" reaches 100 alone; the "ping" reaches 100,
    // which attaches 7, and then 7 as well; the last "pong" reaches both. The data pointer of the
    // "ping" must also arrive unchanged at the newcomer.
    const int who[] = {100, 100, 7, 100, 7};
    const char *what[] = {"pong", "ping", "ping", "pong", "pong"};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(g_heard[i].client, who[i]) << i;
        EXPECT_EQ(g_heard[i].message, what[i]) << i;
        EXPECT_EQ(g_heard[i].sender, a) << i;
    }
    EXPECT_EQ(g_heard[2].data, reinterpret_cast<void *>(5));
    freeobject(c);
    EXPECT_EQ(object_detach(S("nobox"), S("regtest_selfattach"), a), 0);
    freeobject(a);
}

// Clients are told slot by slot, each slot's in the order attached, whether
// the registered object has a few of them or many and after a detach; its
// freeing tells them in the same order.
TEST_F(Registration, ClientsAreToldInTableOrderWhateverTheirCount)
{
    struct Case {
        int clients;
        int detached; // the one detached before the notices, or -1
    };
    // The cases go from a sole client to hundreds, with a detached one at the start, in the middle
    // or at the end. In {5, 2}, for example, clients 0, 1, 3 and 4 are left, because a client's id
    // equals its place in the vector.
    const Case cases[] = {{1, -1},  {2, -1},   {2, 0},  {3, 1},   {4, -1},
                          {4, 3},   {5, 2},    {8, -1}, {8, 5},   {400, -1},
                          {640, 17}, {640, 639}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.clients) + " clients, detached " + std::to_string(c.detached));
        g_heard.clear();
        Client *a = make(cls_b(), 100);
        ASSERT_EQ(object_register(S("nobox"), S("regtest_count"), a), a);
        std::vector<Client *> clients;
        for (int i = 0; i < c.clients; i++) {
            clients.push_back(make(cls_a(), i));
            object_attach(S("nobox"), S("regtest_count"), clients.back());
        }
        if (c.detached >= 0) {
            EXPECT_EQ(object_detach(S("nobox"), S("regtest_count"), clients[size_t(c.detached)]), 0);
        }
        std::vector<int> expect;
        for (uint32_t slot = 0; slot < 13; slot++)
            for (Client *k : clients)
                if (k->id != c.detached && uint32_t(reinterpret_cast<uintptr_t>(k)) % 13 == slot)
                    expect.push_back(k->id);
        object_notify(a, S("ping"), nullptr);
        object_notify(a, S("pong"), nullptr);
        // Freed while its clients are alive, so the "free" they hear is recorded beside the "ping"
        // and the "pong", and one expected order can be checked against all three messages.
        freeobject(a);
        for (const char *msg : {"ping", "pong", "free"}) {
            std::vector<int> got;
            for (const Heard &h : g_heard)
                if (h.message == msg) {
                    got.push_back(h.client);
                    EXPECT_EQ(h.sender, a);
                }
            EXPECT_EQ(got, expect) << msg;
        }
        for (Client *k : clients)
            freeobject(k);
    }
}


// Attaches, detaches and notices in any order, with few clients (kept in
// the table itself) and past them: every notice and the freeing tell the
// clients slot by slot, each slot's in the order attached.
TEST_F(Registration, AttachesAndDetachesBetweenNoticesKeepTheTableOrder)
{
    // >= 0: attach that client, < 0: detach client -n - 1, 99: a notice
    const std::vector<std::vector<int>> scripts = {
        {0, 99, 1, 99, -1, 99, 1, 99},
        {0, 1, 2, 99, -2, 99, 2, 99, -1, -3, 99},
        {0, 1, 2, 3, -1, 4, 99, -5, 1, 99},
        {0, 1, 2, 3, 4, 99, -3, -1, 99, 3, 0, 99},
        {5, 4, 3, 2, 1, 0, -6, -5, -4, -3, 99, 5, 99, -1, -2, 99},
        {0, 0, 1, -1, -1, 99, 2, 99},
        {0, 1, -1, 2, -3, 3, -4, 4, 99, -2, -5, 99},
    };
    for (size_t n = 0; n < scripts.size(); n++) {
        SCOPED_TRACE("script " + std::to_string(n));
        g_heard.clear();
        Client *a = make(cls_b(), 100);
        ASSERT_EQ(object_register(S("nobox"), S("regtest_steps"), a), a);
        std::vector<Client *> clients;
        for (int i = 0; i < 6; i++)
            clients.push_back(make(cls_a(), i));
        std::vector<Client *> attached;
        // Computed again for each notice from the model of attached clients. Walking the slots
        // outside and the attach order inside gives the order within a slot without sorting.
        auto expect = [&] {
            std::vector<int> ids;
            for (uint32_t slot = 0; slot < 13; slot++)
                for (Client *k : attached)
                    if (uint32_t(reinterpret_cast<uintptr_t>(k)) % 13 == slot)
                        ids.push_back(k->id);
            return ids;
        };
        // Picks out one message and then empties the list, so that each check sees what happened
        // since the previous one.
        auto told = [&](const char *msg) {
            std::vector<int> ids;
            for (const Heard &h : g_heard)
                if (h.message == msg)
                    ids.push_back(h.client);
            g_heard.clear();
            return ids;
        };
        for (int step : scripts[n]) {
            if (step == 99) {
                object_notify(a, S("ping"), nullptr);
                EXPECT_EQ(told("ping"), expect());
            } else if (step >= 0) {
                Client *k = clients[size_t(step)];
                EXPECT_EQ(object_attach(S("nobox"), S("regtest_steps"), k), a);
                // Attaching a client twice succeeds but changes nothing, so the model must not add
                // it again. The script beginning 0, 0, 1, -1, -1 also detaches one client twice:
                // the second detach still answers 0, and erase with remove leaves the model as it
                // is.
                if (std::find(attached.begin(), attached.end(), k) == attached.end())
                    attached.push_back(k);
            } else {
                Client *k = clients[size_t(-step - 1)];
                EXPECT_EQ(object_detach(S("nobox"), S("regtest_steps"), k), 0);
                attached.erase(std::remove(attached.begin(), attached.end(), k), attached.end());
            }
            // Checked after every step, so the flag has to go off with the last detach and come on
            // again with the next attach, and not merely be right at the end.
            EXPECT_EQ((object_obex_getregflags(a) & KIV_OBEX_HASCLIENTS) != 0, !attached.empty());
        }
        g_heard.clear();
        freeobject(a);
        EXPECT_EQ(told("free"), expect());
        for (Client *k : clients)
            freeobject(k);
    }
}

// With many clients (long slot lists): detaching and attaching again keeps
// the table's order, a client attached again goes after its slot's others,
// and a second attach changes nothing.
TEST_F(Registration, ManyClientsKeepTheTableOrderThroughDetachesAndAttaches)
{
    Client *a = make(cls_b(), 100000);
    ASSERT_EQ(object_register(S("nobox"), S("regtest_many"), a), a);
    std::vector<Client *> clients;
    // Nine hundred clients over thirteen slots come to about 69 in each, so the order within a
    // slot is tested on long lists.
    for (int i = 0; i < 900; i++) {
        clients.push_back(make(cls_a(), i));
        ASSERT_EQ(object_attach(S("nobox"), S("regtest_many"), clients.back()), a);
    }
    std::vector<Client *> attached = clients; // in the order attached
    // The slot comes from the low 32 bits of the address, so the cast to uint32_t comes before the
    // modulo; taking the remainder of the full 64-bit value would give other slots.
    auto slot = [](Client *k) { return uint32_t(reinterpret_cast<uintptr_t>(k)) % 13; };
    auto expect = [&] {
        std::vector<int> ids;
        for (uint32_t s = 0; s < 13; s++)
            for (Client *k : attached)
                if (slot(k) == s)
                    ids.push_back(k->id);
        return ids;
    };
    auto told = [&](const char *msg) {
        g_heard.clear();
        object_notify(a, S(msg), nullptr);
        std::vector<int> ids;
        for (const Heard &h : g_heard)
            ids.push_back(h.client);
        return ids;
    };
    EXPECT_EQ(told("ping"), expect());
    struct Step {
        int every, from; // clients from, from + every, ...
        // The steps build on one another. Client 10 is detached by {5, 0}, not brought back by {2,
        // 1}, which attaches the odd ones, and attached again by {7, 3}. Client 3 is already
        // attached by then, so the same step must leave its place alone. The last step detaches
        // all of them.
        bool attach;
    } const steps[] = {{3, 0, false}, {3, 0, true}, {2, 1, false}, {5, 0, false}, {2, 1, true}, {7, 3, true}, {1, 0, false}};
    for (const Step &st : steps) {
        SCOPED_TRACE(std::to_string(st.every) + " from " + std::to_string(st.from) + (st.attach ? " attach" : " detach"));
        for (size_t i = size_t(st.from); i < clients.size(); i += size_t(st.every)) {
            Client *k = clients[i];
            const auto at = std::find(attached.begin(), attached.end(), k);
            if (st.attach) {
                EXPECT_EQ(object_attach(S("nobox"), S("regtest_many"), k), a);
                // The search ran before the call, so it shows whether the client was attached
                // earlier. A returning client goes to the end of the model, which puts it behind
                // the others of its slot.
                if (at == attached.end())
                    attached.push_back(k);
            } else {
                EXPECT_EQ(object_detach(S("nobox"), S("regtest_many"), k), 0);
                if (at != attached.end())
                    attached.erase(at);
            }
        }
        EXPECT_EQ(told("ping"), expect());
        EXPECT_EQ((object_obex_getregflags(a) & KIV_OBEX_HASCLIENTS) != 0, !attached.empty());
    }
    // The table was emptied by the last step, and the first 200 clients are attached to it again.
    // The model is rebuilt to match before the freeing is checked against it.
    for (size_t i = 0; i < 200; i++)
        object_attach(S("nobox"), S("regtest_many"), clients[i]);
    attached.assign(clients.begin(), clients.begin() + 200);
    g_heard.clear();
    freeobject(a);
    std::vector<int> freed;
    for (const Heard &h : g_heard)
        if (h.message == "free")
            freed.push_back(h.client);
    EXPECT_EQ(freed, expect());
    for (Client *k : clients)
        freeobject(k);
}
// A client detached or attached by one being told is told as the walk of the
// slot lists would tell it: one detached later in the walk is not, one
// attached in a slot the walk has still to reach (or its own) is; later
// notices tell the clients as they are then. The same with few clients and
// with many, and when the attach moves a small table into slot lists.
TEST_F(Registration, ClientsChangedDuringANoticeAreToldAsTheWalkReachesThem)
{
    enum Change { detach_last, detach_self, attach_new };
    struct Case {
        int clients;
        Change change;
    };
    const Case cases[] = {{2, detach_last}, {3, detach_last}, {4, detach_self}, {2, attach_new},
                          {3, attach_new},  {4, attach_new},  {6, detach_last}, {6, attach_new}};
    auto slot = [](Client *k) { return uint32_t(reinterpret_cast<uintptr_t>(k)) % 13; };
    auto in_order = [&](const std::vector<Client *> &ks) {
        std::vector<Client *> out;
        for (uint32_t s = 0; s < 13; s++)
            for (Client *k : ks)
                if (slot(k) == s)
                    out.push_back(k);
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.clients) + " clients, change " + std::to_string(int(c.change)));
        g_heard.clear();
        Client *a = make(cls_b(), 100);
        ASSERT_EQ(object_register(S("nobox"), S("regtest_inside_count"), a), a);
        std::vector<Client *> clients;
        for (int i = 0; i < c.clients; i++) {
            clients.push_back(make(cls_a(), i));
            object_attach(S("nobox"), S("regtest_inside_count"), clients.back());
        }
        const std::vector<Client *> order = in_order(clients);
        Client *first = order.front();
        Client *added = make(cls_a(), 50);
        g_detach_from = a;
        // Two expectations are kept apart: ping holds who hears the notice during which the change
        // is made, after holds who is attached once it is over and so hears the "pong" and the
        // "free".
        std::vector<Client *> ping, after = clients;
        if (c.change == attach_new) {
            g_attach_by = first;
            g_attach_who = added;
            after.push_back(added);
            // the walk goes on from the successor it fetched before telling
            // first: in first's own slot the newcomer (appended there) is
            // reached only when first was not that slot's last
            const bool first_was_last = order.size() < 2 || slot(order[1]) != slot(first);
            // If first sits alone in slot 4, a newcomer in slot 9 hears this notice, while one in
            // slot 2 or in slot 4 has to wait for the next. With a second client behind first in
            // slot 4, a newcomer in that slot is reached as well.
            for (Client *k : in_order(after))
                if (k != added || slot(added) > slot(first) || (slot(added) == slot(first) && !first_was_last))
                    ping.push_back(k);
        } else {
            // With two or more clients order.back() cannot be first, so detach_last removes
            // someone not yet told. A client removing itself has already been told when it acts,
            // so it stays in the ping list.
            Client *gone = c.change == detach_self ? first : order.back();
            g_detach_by = first;
            g_detach_who = gone;
            after.erase(std::find(after.begin(), after.end(), gone));
            for (Client *k : order)
                if (k != gone || gone == first)
                    ping.push_back(k);
        }
        object_notify(a, S("ping"), nullptr);
        object_notify(a, S("pong"), nullptr);
        g_attach_who = g_detach_who = nullptr;
        freeobject(a);
        auto ids = [](const std::vector<Client *> &ks) {
            std::vector<int> out;
            for (Client *k : ks)
                out.push_back(k->id);
            return out;
        };
        for (const char *msg : {"ping", "pong", "free"}) {
            std::vector<int> got;
            for (const Heard &h : g_heard)
                if (h.message == msg)
                    got.push_back(h.client);
            EXPECT_EQ(got, ids(std::string(msg) == "ping" ? ping : in_order(after))) << msg;
        }
        for (Client *k : clients)
            freeobject(k);
        freeobject(added);
    }
}

// A clients table still holding its clients in its own entries tells them
// as one whose clients moved into slot lists does, also when a client told
// detaches itself or another, or attaches a newcomer (a fifth moves the
// table into slot lists during the notice).
TEST_F(Registration, ASmallClientsTableIsToldAsItsSlotListsWouldBe)
{
    enum Change { detach_self, detach_next, detach_previous, attach_new };
    auto slot = [](Client *k) { return uint32_t(reinterpret_cast<uintptr_t>(k)) % 13; };
    // Two to four clients are the sizes that stay in the table's own entries. Every client in turn
    // is the one that acts, so changes are made at the beginning, middle and end of the walk.
    for (int n = 2; n <= 4; n++)
      for (bool shared : {false, true}) // (shared: the first two clients in one slot)
        for (int actor = 0; actor < n; actor++) {
            for (Change change : {detach_self, detach_next, detach_previous, attach_new}) {
                SCOPED_TRACE(std::to_string(n) + " clients" + (shared ? " (two in a slot)" : "") + ", client " +
                             std::to_string(actor) + " changes " + std::to_string(int(change)));
                Client *small = make(cls_b(), 100), *lists = make(cls_b(), 101);
                ASSERT_EQ(object_register(S("nobox"), S("regtest_small_walk"), small), small);
                ASSERT_EQ(object_register(S("nobox"), S("regtest_lists_walk"), lists), lists);
                std::vector<Client *> clients, fillers, spare;
                for (int i = 0; i < n; i++)
                    clients.push_back(make(cls_a(), i));
                // The first two clients are made to share a slot by allocating until the addresses
                // agree. The rejected ones stay alive in spare, since freeing them could give the
                // same unsuitable address back.
                while (shared && slot(clients[1]) != slot(clients[0])) {
                    spare.push_back(clients[1]);
                    clients[1] = make(cls_a(), 1);
                }
                for (Client *k : clients) {
                    object_attach(S("nobox"), S("regtest_small_walk"), k);
                    object_attach(S("nobox"), S("regtest_lists_walk"), k);
                }
                // (fillers up to a fifth client move the other table into slot
                // lists for good; they leave before the notices)
                for (int i = n; i < 5; i++) {
                    fillers.push_back(make(cls_a(), 70 + i));
                    object_attach(S("nobox"), S("regtest_lists_walk"), fillers.back());
                }
                for (Client *f : fillers)
                    object_detach(S("nobox"), S("regtest_lists_walk"), f);
                Client *added = make(cls_a(), 50);
                // Plays the same notices and the same change on either object and returns message
                // and client id pairs. Sender pointers are left out, because they differ between
                // the two objects and would spoil the comparison.
                auto run = [&](Client *target) {
                    g_heard.clear();
                    g_detach_from = target;
                    Client *who = clients[actor];
                    if (change == attach_new) {
                        g_attach_by = who;
                        g_attach_who = added;
                    } else {
                        g_detach_by = who;
                        // Neighbours are taken in a ring by position in the vector. With three
                        // clients, client 0 has 1 as its next and 2 as its previous; with two
                        // clients both are the same one.
                        g_detach_who = change == detach_self   ? who
                                       : change == detach_next ? clients[(actor + 1) % n]
                                                               : clients[(actor + n - 1) % n];
                    }
                    object_notify(target, S("ping"), nullptr);
                    g_attach_who = g_detach_who = nullptr;
                    // (told often, a small table moves into slot lists)
                    for (int i = 0; i < 6; i++)
                        object_notify(target, S("pong"), nullptr);
                    std::vector<std::pair<std::string, int>> got;
                    for (const Heard &h : g_heard)
                        got.push_back({h.message, h.client});
                    return got;
                };
                const auto told_small = run(small);
                const auto told_lists = run(lists);
                // No expected order is spelled out here: the object with slot lists serves as the
                // reference. The check that follows makes sure the two results are not equal
                // merely because both are empty.
                EXPECT_EQ(told_small, told_lists);
                EXPECT_FALSE(told_small.empty());
                freeobject(small);
                freeobject(lists);
                for (Client *k : clients)
                    freeobject(k);
                for (Client *f : fillers)
                    freeobject(f);
                for (Client *k : spare)
                    freeobject(k);
                freeobject(added);
            }
        }
}

TEST_F(Registration, DetachInsideANotifyStopsLaterDelivery)
{
    Client *a = make(cls_a(), 100);
    object_register(S("nobox"), S("regtest_inside"), a);
    std::vector<Client *> clients;
    for (int i = 0; i < 5; i++) {
        clients.push_back(make(cls_a(), i));
        object_attach(S("nobox"), S("regtest_inside"), clients.back());
    }
    // This neutral message is used to learn the order in which the clients are told, as it depends
    // on their addresses. order[0] and order[4] are then the first and the last to be reached.
    object_notify(a, S("probe"), nullptr);
    std::vector<int> order;
    for (const Heard &h : g_heard)
        order.push_back(h.client);
    ASSERT_EQ(order.size(), 5u);
    // The first client removes the last one not yet reached.
    g_heard.clear();
    Client *first = clients[size_t(std::find_if(clients.begin(), clients.end(), [&](Client *c) { return c->id == order[0]; }) - clients.begin())];
    Client *last = clients[size_t(std::find_if(clients.begin(), clients.end(), [&](Client *c) { return c->id == order[4]; }) - clients.begin())];
    g_detach_by = first;
    g_detach_who = last;
    g_detach_from = a;
    object_notify(a, S("ping"), nullptr);
    // Four of five: the client that does the detaching is told first, and the removed one would
    // have been told last, so the delivery to it must not happen.
    EXPECT_EQ(g_heard.size(), 4u);
    EXPECT_TRUE(heard_by(order[4]).empty());
    // A client that detaches itself: the others still hear.
    g_heard.clear();
    Client *self = clients[size_t(std::find_if(clients.begin(), clients.end(), [&](Client *c) { return c->id == order[1]; }) - clients.begin())];
    // Four clients are attached at this point. All four hear the message during which order[1]
    // leaves, so the count is 4 again, and it falls to 3 with the next "ping".
    g_detach_by = self;
    g_detach_who = self;
    object_notify(a, S("ping"), nullptr);
    EXPECT_EQ(g_heard.size(), 4u) << "it hears the message it detaches in";
    g_heard.clear();
    object_notify(a, S("ping"), nullptr);
    EXPECT_EQ(g_heard.size(), 3u);
    for (Client *c : clients)
        freeobject(c);
    freeobject(a);
}

// A sole client is told without the table walk: what it does while it is
// told changes who hears exactly as in the walk, where a client attached
// meanwhile hears the notice only when its slot comes after the sole one's.
struct SoleCase {
    const char *what;
    bool attach_newcomer;
    bool detach_self;
    bool detach_newcomer;
};

// Work to be done from inside a notice. It is consumed by the next "ping" that a client of
// cls_sole hears, so a test sets it anew for each notice it wants changed.
std::function<void()> g_inside;

// The callback is moved into a local and the global cleared before it runs, so a "ping" sent from
// within it would not start it again, and the function object lives until the call returns. The
// explicit null is needed because a moved-from std::function is left in an unspecified state.
void *sole_notify(Client *x, kiv_symbol *s, kiv_symbol *msg, void *sender, void *data)
{
    client_notify(x, s, msg, sender, data);
    if (msg == S("ping") && g_inside) {
        auto f = std::move(g_inside);
        g_inside = nullptr;
        f();
    }
    return nullptr;
}

kiv_class *cls_sole()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("regtest_sole", nullptr, kmeth(client_free), sizeof(Client), nullptr, 0);
        class_addmethod(k, kmeth(sole_notify), "notify", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

uint32_t slot_of(void *c)
{
    return uint32_t(reinterpret_cast<uintptr_t>(c)) % 13;
}

TEST_F(Registration, ASoleClientIsToldAsTheTableWalkWouldTellIt)
{
    const SoleCase cases[] = {
        {"does nothing", false, false, false},
        {"attaches another", true, false, false},
        {"detaches itself", false, true, false},
        {"detaches itself and attaches another", true, true, false},
        {"attaches another and detaches it again", true, false, true},
    };
    // newcomers in the slots before and after the sole client's
    std::vector<Client *> newcomers, spares;
    Client *sole = make(cls_sole(), 1);
    // Slots 0 and 12 are avoided because one has no slot before it and the other none after. The
    // spares stay allocated so that the heap does not hand their addresses out again.
    while (slot_of(sole) == 0 || slot_of(sole) == 12) { // a slot with others on both sides
        spares.push_back(sole);
        sole = make(cls_sole(), 1);
    }
    int before = 0, after = 0;
    // (at least 26, and more until both sides have one, wherever the heap puts them)
    for (int i = 0; i < 26 || ((before == 0 || after == 0) && i < 2000); i++) {
        newcomers.push_back(make(cls_a(), 2));
        (slot_of(newcomers.back()) < slot_of(sole) ? before : after) += 1;
    }
    EXPECT_GT(before, 0);
    EXPECT_GT(after, 0);
    for (const SoleCase &k : cases) {
        SCOPED_TRACE(k.what);
        for (Client *newcomer : newcomers) {
            g_heard.clear();
            Client *a = make(cls_a(), 100);
            object_register(S("nobox"), S("regtest_sole"), a);
            object_attach(S("nobox"), S("regtest_sole"), sole);
            // One notice goes out before the change, with the sole client attached by itself, so
            // the notice under test is not the first this registration sends.
            object_notify(a, S("probe"), nullptr);
            ASSERT_EQ(heard_by(1), std::vector<std::string>{"probe"});
            g_heard.clear();
            g_inside = [&] {
                if (k.attach_newcomer)
                    object_attach(S("nobox"), S("regtest_sole"), newcomer);
                if (k.detach_self)
                    object_detach(S("nobox"), S("regtest_sole"), sole);
                if (k.detach_newcomer)
                    object_detach(S("nobox"), S("regtest_sole"), newcomer);
            };
            object_notify(a, S("ping"), reinterpret_cast<void *>(7));
            EXPECT_EQ(heard_by(1), std::vector<std::string>{"ping"});
            // Just a later slot counts. The sole client is the last of its own slot, so a newcomer
            // appended behind it there is not reached by the notice in progress, nor is one in an
            // earlier slot, nor one that is detached again before the walk goes on.
            const bool reached = k.attach_newcomer && !k.detach_newcomer && slot_of(newcomer) > slot_of(sole);
            EXPECT_EQ(heard_by(2).size(), reached ? 1u : 0u)
                << "slots " << slot_of(sole) << " and " << slot_of(newcomer);
            for (const Heard &h : g_heard) {
                EXPECT_EQ(h.sender, a);
                EXPECT_EQ(h.data, reinterpret_cast<void *>(7));
            }
            // afterwards each client still attached hears once, the others not
            g_heard.clear();
            object_notify(a, S("ping"), nullptr);
            EXPECT_EQ(heard_by(1).size(), k.detach_self ? 0u : 1u);
            EXPECT_EQ(heard_by(2).size(), k.attach_newcomer && !k.detach_newcomer ? 1u : 0u);
            g_inside = nullptr;
            // Freeing the registered object lets go of whoever is still attached, so the same sole
            // client and newcomers can be used for the next case.
            freeobject(a); // detaches both
        }
    }
    for (Client *c : newcomers)
        freeobject(c);
    for (Client *c : spares)
        freeobject(c);
    freeobject(sole);
}

TEST_F(Registration, ASoleClientWithoutANotifyMethodIsPassedByOnlyWhileItStaysTheSole)
{
    // Without a "notify" method the class has nothing to call. The attach must succeed all the
    // same, and the client counts as present without hearing anything.
    static kiv_class *deaf_class = [] {
        kiv_class *k = class_new("regtest_deaf", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    Client *a = make(cls_a(), 100);
    object_register(S("nobox"), S("regtest_deafto"), a);
    // Two notices go out per call, so a listener that is attached gives 2, and anything remembered
    // from the first notice is used for the second.
    auto ping = [&] {
        g_heard.clear();
        object_notify(a, S("ping"), nullptr);
        object_notify(a, S("ping"), nullptr);
        return g_heard.size();
    };
    Client *deaf = make(deaf_class, 1), *listener = make(cls_a(), 2);
    // The rows build on one another, with the deaf client and the listener taking turns at being
    // the sole one. The expected counts 0, 2, 0, 2, 0 fail if an earlier finding that nobody can
    // hear outlives the change.
    struct Row {
        const char *what;
        std::function<void()> step;
        size_t heard;
    } rows[] = {
        {"the deaf client alone", [&] { object_attach(S("nobox"), S("regtest_deafto"), deaf); }, 0},
        {"a listener beside it", [&] { object_attach(S("nobox"), S("regtest_deafto"), listener); }, 2},
        {"the deaf one alone again", [&] { object_detach(S("nobox"), S("regtest_deafto"), listener); }, 0},
        {"the listener alone",
         [&] {
             object_detach(S("nobox"), S("regtest_deafto"), deaf);
             object_attach(S("nobox"), S("regtest_deafto"), listener);
         },
         2},
        {"the deaf one alone once more",
         [&] {
             object_detach(S("nobox"), S("regtest_deafto"), listener);
             object_attach(S("nobox"), S("regtest_deafto"), deaf);
         },
         0},
    };
    for (Row &r : rows) {
        r.step();
        EXPECT_EQ(ping(), r.heard) << r.what;
    }
    // the deaf client freed while it was passed by: a listener made where it
    // was, attached alone, hears (an address sanitizer's quarantine gives no
    // address back: the step is then left out)
    const uintptr_t place = reinterpret_cast<uintptr_t>(deaf);
    freeobject(deaf);
    std::vector<Client *> others;
    Client *there = nullptr;
    // Up to 64 clients are made, and those at other addresses are kept alive, so each further
    // attempt gets a different place from the heap. The loop ends as soon as one of them lands on
    // the old address.
    for (int i = 0; i < 64 && !there; i++) {
        Client *c = make(cls_a(), 3);
        if (reinterpret_cast<uintptr_t>(c) == place)
            there = c;
        else
            others.push_back(c);
    }
    if (there) {
        object_attach(S("nobox"), S("regtest_deafto"), there);
        EXPECT_EQ(ping(), 2u) << "a listener in the freed client's place";
        others.push_back(there);
    }
    for (Client *c : others)
        freeobject(c);
    freeobject(listener);
    freeobject(a);
}

// A client keeps track of what it is attached to, so freeing it must take it out of all three
// registered objects without any call naming them. Their notices then reach nobody, and their
// KIV_OBEX_HASCLIENTS flag is off.
TEST_F(Registration, FreeingAClientDetachesItEverywhere)
{
    Client *r1 = make(cls_a(), 1), *r2 = make(cls_a(), 2), *r3 = make(cls_a(), 3), *c = make(cls_a(), 9);
    object_register(S("nobox"), S("regtest_r1"), r1);
    object_register(S("nobox"), S("regtest_r2"), r2);
    object_register(S("nobox"), S("regtest_r3"), r3);
    for (const char *n : {"regtest_r1", "regtest_r2", "regtest_r3"})
        object_attach(S("nobox"), S(n), c);
    EXPECT_TRUE(object_obex_getregflags(r1) & KIV_OBEX_HASCLIENTS);
    freeobject(c);
    for (Client *r : {r1, r2, r3}) {
        g_heard.clear();
        object_notify(r, S("ping"), nullptr);
        EXPECT_TRUE(g_heard.empty());
        EXPECT_FALSE(object_obex_getregflags(r) & KIV_OBEX_HASCLIENTS);
    }
    // A registered object freed before its client: the client's set forgets it.
    Client *d = make(cls_a(), 10);
    object_attach(S("nobox"), S("regtest_r1"), d);
    object_attach(S("nobox"), S("regtest_r2"), d);
    freeobject(r1);
    // A client attached by name hears both stages of its object's end, first "willfree" and then
    // "free". It can be freed afterwards without harm, even though one of the two objects it was
    // attached to is gone.
    EXPECT_EQ(heard_by(10), (std::vector<std::string>{"willfree", "free"}));
    freeobject(d);
    freeobject(r2);
    freeobject(r3);
}

// A client attached to two registered objects and detached from one (or
// from one it was never attached to) hears only what it is still attached
// to, and its freeing detaches it from what is left.
TEST_F(Registration, AClientOfTwoDetachedFromOneHearsTheOther)
{
    struct Case {
        const char *what;
        // The value indexes the array of three objects. Detaching from the third, which the client
        // never joined, must leave the two real attachments as they were.
        int detach; // 0 or 1: that one; 2: a third it never was attached to
        bool heard[2];
    } const cases[] = {
        {"the first", 0, {false, true}},
        {"the second", 1, {true, false}},
        {"neither", 2, {true, true}},
    };
    for (const Case &k : cases) {
        Client *r[3] = {make(cls_a(), 1), make(cls_a(), 2), make(cls_a(), 3)};
        const char *names[3] = {"regtest_two_a", "regtest_two_b", "regtest_two_c"};
        for (int i = 0; i < 3; i++)
            object_register(S("nobox"), S(names[i]), r[i]);
        Client *c = make(cls_a(), 9);
        object_attach(S("nobox"), S(names[0]), c);
        object_attach(S("nobox"), S(names[1]), c);
        object_detach(S("nobox"), S(names[k.detach]), c);
        for (int i = 0; i < 2; i++) {
            g_heard.clear();
            object_notify(r[i], S("ping"), nullptr);
            EXPECT_EQ(heard_by(9), k.heard[i] ? std::vector<std::string>{"ping"} : std::vector<std::string>{})
                << k.what << ", notice from " << i;
            EXPECT_EQ(bool(object_obex_getregflags(r[i]) & KIV_OBEX_HASCLIENTS), k.heard[i]) << k.what;
        }
        freeobject(c);
        for (int i = 0; i < 2; i++) {
            // Freeing the client clears what is left in either object, whichever of the two it had
            // been detached from before.
            EXPECT_FALSE(object_obex_getregflags(r[i]) & KIV_OBEX_HASCLIENTS) << k.what << ", freed";
            g_heard.clear();
            object_notify(r[i], S("ping"), nullptr);
            EXPECT_TRUE(g_heard.empty()) << k.what;
        }
        for (Client *x : r)
            freeobject(x);
    }
}

TEST_F(Registration, AttachByPointer)
{
    Client *a = make(cls_a(), 1), *c = make(cls_b(), 2);
    // The client comes first and the object to attach to second. Neither attaching nor detaching
    // by pointer works on an unregistered object: both answer -1, and the attach says why on the
    // console.
    EXPECT_EQ(object_attach_byptr(c, a), -1);
    EXPECT_TRUE(console_has("object_attach_byptr: regtest_a is not registered. trying to attach regtest_b"));
    EXPECT_EQ(object_detach_byptr(c, a), -1);
    // This variant registers the object when needed. The caller gives just the name space, and the
    // name is made up: ten characters beginning with "u", read back through the lookup by pointer.
    EXPECT_EQ(object_attach_byptr_register(c, a, S("nobox")), 0);
    kiv_symbol *name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(nullptr, &name, a), 0);
    EXPECT_EQ(name->name[0], 'u');
    EXPECT_EQ(std::strlen(name->name), 10u);
    object_notify(a, S("ping"), nullptr);
    EXPECT_EQ(heard_by(2), std::vector<std::string>{"ping"});
    EXPECT_EQ(object_detach_byptr(c, a), 0);
    freeobject(c);
    freeobject(a);
}

// What the lookup by pointer answers for a registered object, through the
// changes of its info record and store that may leave the record no longer
// naming the registration, and for the pointer once the object is freed.
TEST_F(Registration, ThePointerLookupAnswersThroughEveryChangeOfTheInfoRecord)
{
    using Pair = std::pair<std::string, std::string>; // ("", "") for no answer
    auto answer = [](void *x) {
        kiv_symbol *ns = nullptr, *name = nullptr;
        if (object_findregisteredbyptr(&ns, &name, x) != 0)
            return Pair{"", ""};
        return Pair{ns ? ns->name : "(null)", name ? name->name : "(null)"};
    };
    struct Case {
        const char *what;
        std::function<void(Client *, kiv_symbol *)> change, restore;
        // Three answers are expected per case: after the change, after the repair and after the
        // object is freed. The pointer passed in the last one is a bare address, as the object no
        // longer exists.
        Pair changed, restored, freed;
    };
    void *kept_store = nullptr;
    // Stands for "the name this case registered" and not for a literal name. The helper expect
    // below replaces it, so the case at index 1 is checked against "regtest_pm_1".
    const Pair mine{"nobox", "regtest_pm"}, none{"", ""};
    // Two rows show how the record and the registration relate. Clearing the name in the record
    // does not hide the registration, but a different complete pair there is what gets answered.
    // Once marked unregistered in the record, the registration is no longer taken away with the
    // object, so the freed pointer still answers.
    const Case cases[] = {
        {"no change", [](Client *, kiv_symbol *) {}, [](Client *, kiv_symbol *) {}, mine, mine, none},
        {"unregistered", [](Client *x, kiv_symbol *) { object_unregister(x); }, [](Client *, kiv_symbol *) {}, none,
         none, none},
        {"its name cleared in the info record",
         [](Client *x, kiv_symbol *) { obex_info_setregname(x, S("nobox"), nullptr); },
         [](Client *x, kiv_symbol *n) { obex_info_setregname(x, S("nobox"), n); }, mine, mine, none},
        {"another pair in the info record",
         [](Client *x, kiv_symbol *) { obex_info_setregname(x, S("regtest_elsewhere"), S("regtest_other")); },
         [](Client *x, kiv_symbol *n) { obex_info_setregname(x, S("nobox"), n); },
         Pair{"regtest_elsewhere", "regtest_other"}, mine, none},
        {"marked unregistered in the info record",
         [](Client *x, kiv_symbol *) { obex_info_setregistered(x, 0); }, [](Client *, kiv_symbol *) {}, mine, mine,
         mine},
        {"marked unregistered, then registered anew",
         [](Client *x, kiv_symbol *) { obex_info_setregistered(x, 0); },
         [](Client *x, kiv_symbol *n) { object_register(S("nobox"), S((std::string(n->name) + "_again").c_str()), x); },
         mine,
         Pair{"nobox", "regtest_pm_again"}, none},
        {"its store taken away and given back",
         [&](Client *x, kiv_symbol *) {
             // The store pointer is held here while the object has none, so that the second
             // function can put the same store back before the object is freed.
             kept_store = object_obex_get(x);
             object_obex_set(x, nullptr);
         },
         [&](Client *x, kiv_symbol *) { object_obex_set(x, kept_store); }, mine, mine, none},
    };
    int i = 0;
    for (const Case &k : cases) {
        // (a name of its own for each case: a registration left behind stays)
        std::string base = "regtest_pm_" + std::to_string(i++);
        kiv_symbol *name = S(base.c_str());
        // Also maps the name used for registering anew: the case at index 5 registers as
        // "regtest_pm_5_again", though its row says "regtest_pm_again".
        auto expect = [&](Pair p) {
            if (p == mine)
                p = Pair{"nobox", base};
            if (p.second == "regtest_pm_again")
                p.second = base + "_again";
            return p;
        };
        Client *x = make(cls_a(), 1);
        ASSERT_EQ(object_register(S("nobox"), name, x), x);
        EXPECT_EQ(answer(x), expect(mine)) << k.what;
        k.change(x, name);
        EXPECT_EQ(answer(x), expect(k.changed)) << k.what;
        k.restore(x, name);
        EXPECT_EQ(answer(x), expect(k.restored)) << k.what;
        freeobject(x);
        EXPECT_EQ(answer(x), expect(k.freed)) << k.what << ", freed";
    }
}

TEST_F(Registration, UniqueRegistrationFindsTheFirstFreeIndex)
{
    Client *a = make(cls_a(), 1), *b = make(cls_a(), 2), *c = make(cls_a(), 3);
    object_register(S("nobox"), S("foo[3]"), a);
    object_register(S("nobox"), S("foo[1]"), b);
    // The index asked for is taken, and the answer is the lowest free one, not the one after it:
    // with 1 and 3 in use, "foo[3]" becomes "foo[2]". A null name space gives null and leaves the
    // registration of c as it is.
    EXPECT_EQ(object_register_unique(S("nobox"), S("foo[3]"), c), S("foo[2]"));
    EXPECT_EQ(object_findregistered(S("nobox"), S("foo[2]")), c);
    EXPECT_EQ(object_register_unique(nullptr, S("foo"), c), nullptr);
    freeobject(a);
    freeobject(b);
    freeobject(c);
}

// A new object has a count of 1, so object_retain makes it 2. freeobject then just lowers it to 1,
// and object_release, meeting the last count, really frees it. One more free on the dead pointer
// is refused with a console message.
TEST_F(Registration, RetainCountsFreeOnlyBelowOne)
{
    Client *a = make(cls_a(), 1);
    EXPECT_EQ(object_retain(a), 0);
    EXPECT_EQ(object_obex_getretaincount(a), 2);
    freeobject(a);
    EXPECT_EQ(g_freed, 0);
    EXPECT_EQ(object_obex_getretaincount(a), 1);
    object_release(a);
    EXPECT_EQ(g_freed, 1);
    freeobject(a);
    EXPECT_TRUE(console_has("freeobject: ")) << "a freed pointer is refused";
}

// A self-attached object is among those told about its own end, while it is still able to answer.
// The record of it is read from g_heard after the object is gone.
TEST_F(Registration, WillfreeThenFreeReachTheObjectItself)
{
    Client *a = make(cls_a(), 1);
    object_register(S("nobox"), S("regtest_self"), a);
    object_attach(S("nobox"), S("regtest_self"), a);
    freeobject(a);
    EXPECT_EQ(heard_by(1), (std::vector<std::string>{"willfree", "free"}));
}

TEST_F(Registration, UniqueNamesHaveTheirShape)
{
    for (int i = 0; i < 3; i++) {
        kiv_symbol *u = symbol_unique();
        ASSERT_EQ(std::strlen(u->name), 10u) << u->name;
        EXPECT_EQ(u->name[0], 'u');
    }
    EXPECT_NE(symbol_unique(), symbol_unique());
    // fresh names (the pool never holds more than 10000 between tests): three
    // random digits, then the counter, one more each time, in at least six
    long long last = -1;
    for (int i = 0; i < 300; i++) {
        kiv_symbol *u = symbol_unique();
        const std::string t = u->name;
        ASSERT_GE(t.size(), 10u) << t;
        EXPECT_EQ(t.find_first_not_of("0123456789", 1), std::string::npos) << t;
        // For "u123000045" the digits after the "u" split into 123 and a counter of 45. Printing
        // them again with the padding must give the same text, and a counter of a million or more
        // simply makes the name longer than ten characters.
        const long long counter = std::stoll(t.substr(4));
        char again[64];
        std::snprintf(again, sizeof again, "u%03d%06lld", std::stoi(t.substr(1, 3)), counter);
        EXPECT_EQ(t, again);
        if (last >= 0) {
            EXPECT_EQ(counter, last + 1) << t;
        }
        last = counter;
    }
}

// The unique names of n objects registered in "nobox" and then freed, in
// the order they were registered (and so slated for reuse).
std::vector<kiv_symbol *> names_registered_and_freed(int n)
{
    std::vector<Client *> held;
    std::vector<kiv_symbol *> names;
    for (int i = 0; i < n; i++) {
        Client *c = make(cls_a(), i);
        kiv_symbol *name = symbol_unique();
        object_register(S("nobox"), name, c);
        names.push_back(name);
        held.push_back(c);
    }
    for (Client *c : held)
        freeobject(c);
    return names;
}

TEST_F(Registration, TheOldestWaitingUniqueNameIsReusedPast10000)
{
    const std::vector<kiv_symbol *> names = names_registered_and_freed(10001);
    // The pool now holds more than 10000 names (a few from earlier tests
    // first): they come back oldest first until 10000 are left.
    std::unordered_set<kiv_symbol *> ours(names.begin(), names.end());
    kiv_symbol *s = nullptr;
    // Names left by earlier tests may be ahead in the pool, so the loop passes over them until one
    // of the new batch turns up. The guard ends the search if none does.
    for (int guard = 0; guard < 1000; guard++) {
        s = symbol_unique();
        if (ours.count(s))
            break;
    }
    // The oldest of the batch has to come first. After it exactly 10000 names wait, which is not
    // more than 10000, so the next call must make a new name.
    EXPECT_EQ(s, names[0]);
    EXPECT_EQ(ours.count(symbol_unique()), 0u) << "10000 left: a fresh name";
}

// A name slated for reuse again while it waits keeps its one place; the
// names past 10000 come back in the order they went, and then fresh ones.
TEST_F(Registration, WaitingUniqueNamesComeBackOnceEachInTheOrderTheyWent)
{
    const std::vector<kiv_symbol *> names = names_registered_and_freed(10040);
    // Three names, the first, one in the middle and the last of the 40 due to come back, are
    // registered and freed again by hand while they wait. They must neither move to the end nor
    // appear twice.
    for (int i : {0, 7, 39}) {
        Client *again = make(cls_a(), i);
        ASSERT_EQ(object_register(S("nobox"), names[size_t(i)], again), again);
        freeobject(again);
    }
    std::unordered_set<kiv_symbol *> ours(names.begin(), names.end());
    std::vector<kiv_symbol *> back;
    kiv_symbol *s = nullptr;
    // Runs through older names first, collects those of the batch, and stops at the first one that
    // is not from the batch once collecting has begun. That last name stays in s and is used
    // below.
    for (int guard = 0; guard < 20000; guard++) {
        s = symbol_unique();
        if (ours.count(s))
            back.push_back(s);
        else if (!back.empty())
            break;
    }
    ASSERT_EQ(back.size(), 40u);
    for (size_t i = 0; i < back.size(); i++)
        EXPECT_EQ(back[i], names[i]) << i;
    ASSERT_EQ(std::strlen(s->name), 10u) << "then a fresh name, of the pooled shape";
    EXPECT_EQ(ours.count(s), 0u);
    // the 10000 left wait their turn: the next past 10000 is the oldest of them
    Client *one = make(cls_a(), 1);
    // Registering and freeing the fresh name adds it to the pool, making 10001 waiting. One name
    // is then due again, and it must be names[40], the oldest that was not handed out.
    object_register(S("nobox"), s, one);
    freeobject(one);
    EXPECT_EQ(symbol_unique(), names[40]);
}

namespace {

// 0 when a name slated again in every way keeps its one place in the pool, in
// a process where nothing was slated before: a name symbol_unique gave out,
// registered under it in two name spaces (the first free first or last),
// then 10040 names, and two of them registered and freed again by hand
// while they wait. Else the step that failed.
int unique_names_slated_once(bool taker_first)
{
    kiv_symbol *t = symbol_unique();
    Client *a = make(cls_a(), 1), *b = make(cls_a(), 2);
    if (object_register(S("nobox"), t, a) != a || object_register(S("box"), t, b) != b)
        return 1;
    freeobject(taker_first ? a : b);
    freeobject(taker_first ? b : a);
    const std::vector<kiv_symbol *> names = names_registered_and_freed(10040);
    for (int i : {5, 30}) {
        Client *again = make(cls_b(), i);
        // The name was first registered in "nobox" by another class. Using it here in "box" with
        // regtest_b checks that the place in the pool hangs on the name itself and not on who held
        // it or where.
        if (object_register(S("box"), names[size_t(i)], again) != again)
            return 2;
        freeobject(again);
    }
    std::unordered_set<kiv_symbol *> ours(names.begin(), names.end());
    ours.insert(t);
    std::vector<kiv_symbol *> back;
    for (int guard = 0; guard < 20000; guard++) {
        kiv_symbol *s = symbol_unique();
        if (ours.count(s))
            back.push_back(s);
        else if (!back.empty())
            break;
    }
    std::vector<kiv_symbol *> want = {t};
    want.insert(want.end(), names.begin(), names.begin() + 40);
    return back == want ? 0 : 3;
}

} // namespace

// (in a child process each: a pool nothing was slated to before)
TEST_F(Registration, ANameSlatedInEveryWayWaitsOnceInItsPlace)
{
    // The "threadsafe" style starts the test program afresh for the child instead of just forking,
    // so nothing done by earlier tests is in its pool. _Exit hands the function's result over as
    // the exit code without running static destructors.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool taker_first : {true, false})
        EXPECT_EXIT(std::_Exit(unique_names_slated_once(taker_first)), ::testing::ExitedWithCode(0), "")
            << taker_first;
}

// Whether a notice of x would reach no one but a given client follows the
// clients x has as they come and go, and a notice then reaches that client
// alone.
TEST_F(Registration, ANoticeReachesOnlyTheSoleClientWhileItIsTheOnlyOne)
{
    Client *x = make(cls_a(), 1), *c = make(cls_b(), 2), *d = make(cls_b(), 3);
    ASSERT_EQ(object_register(S("nobox"), S("regtest_reach"), x), x);
    // The steps follow one another on the same objects. With no client both answers are true,
    // since nobody outside the known list could hear. Once x is attached to itself both turn
    // false, as x would hear its own notice and is in neither list.
    struct Step {
        const char *what;
        std::function<void()> act;
        bool only_c, only_d;
    } steps[] = {
        {"no client", [] {}, true, true},
        {"c attached", [&] { object_attach_byptr(c, x); }, true, false},
        {"d attached too", [&] { object_attach_byptr(d, x); }, false, false},
        {"c detached", [&] { object_detach_byptr(c, x); }, false, true},
        {"d detached", [&] { object_detach_byptr(d, x); }, true, true},
        {"self-attached", [&] { object_attach_byptr(x, x); }, false, false},
        {"self and c", [&] { object_attach_byptr(c, x); }, false, false},
        {"c alone again", [&] { object_detach_byptr(x, x); }, true, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.act();
        void *const only_c[] = {c}, *const only_d[] = {d};
        EXPECT_EQ(object_notify_reaches_only(x, only_c, 1), s.only_c);
        EXPECT_EQ(object_notify_reaches_only(x, only_d, 1), s.only_d);
        g_heard.clear();
        object_notify(x, S("ping"), nullptr);
        // The answer is held against a real notice. When just c may hear, nobody else may turn up
        // in the list; when neither answer is true, somebody must have heard it.
        if (s.only_c) {
            for (const Heard &h : g_heard)
                EXPECT_EQ(h.client, 2);
        }
        if (!s.only_c && !s.only_d) {
            EXPECT_FALSE(g_heard.empty());
        }
    }
    void *const only_c[] = {c};
    // A null sender has nobody to tell, so the answer is true instead of an error.
    EXPECT_TRUE(object_notify_reaches_only(nullptr, only_c, 1));
    object_detach_byptr(c, x);
    object_unregister(x);
    freeobject(d);
    freeobject(c);
    freeobject(x);
}

// A notice reaches only known clients exactly when a sent notice is heard by
// none but them: the answer is checked against the notice itself.
TEST_F(Registration, ANoticeReachesOnlyKnownClientsWhenNoOtherHearsIt)
{
    struct Case {
        const char *what;
        int clients;                  // attached, ids 0 ..
        std::vector<int> known;       // ids; -1: a null entry, 9: one never attached, 100: the sender
        bool self, detach_last, only; // self-attached; the last client detached again
    };
    const Case cases[] = {
        {"no clients", 0, {}, false, false, true},
        {"one client, known", 1, {0}, false, false, true},
        {"one client, unknown", 1, {}, false, false, false},
        {"two clients, one known", 2, {1}, false, false, false},
        {"two clients, both known", 2, {1, 0}, false, false, true},
        {"known ones never attached", 1, {0, 9, -1}, false, false, true},
        {"the unknown one detached", 2, {0}, false, true, true},
        {"self-attached", 0, {}, true, false, false},
        {"self-attached with known clients", 1, {0}, true, false, false},
        {"self-attached, itself known", 0, {100}, true, false, true},
        {"self-attached, itself and its clients known", 2, {1, 100, 0}, true, false, true},
        {"self-attached, itself known but not its client", 1, {100}, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Client *a = make(cls_a(), 100);
        object_register(S("nobox"), S("regtest_only"), a);
        if (c.self)
            object_attach(S("nobox"), S("regtest_only"), a);
        std::vector<Client *> clients;
        for (int i = 0; i < c.clients; i++) {
            clients.push_back(make(cls_a(), i));
            object_attach_byptr(clients.back(), a);
        }
        if (c.detach_last)
            object_detach_byptr(clients.back(), a);
        Client *stranger = make(cls_a(), 9);
        // Turns the ids into pointers. The list may hold a null entry, a client that was never
        // attached, or the sender itself, and its order does not matter; with {1, 0} both clients
        // are still known.
        std::vector<void *> known;
        for (int id : c.known)
            known.push_back(id < 0     ? nullptr
                            : id == 9   ? static_cast<void *>(stranger)
                            : id == 100 ? static_cast<void *>(a)
                                        : clients[size_t(id)]);
        const bool only = object_notify_reaches_only(a, known.data(), int(known.size()));
        EXPECT_EQ(only, c.only);
        g_heard.clear();
        object_notify(a, S("ping"), nullptr);
        bool others = false;
        // Looks for a hearer whose id is not among the known ones, skipping null entries.
        // Comparing the prediction with this keeps the expected column honest: both have to agree
        // with what the notice really did.
        for (const Heard &h : g_heard)
            others = others || std::find_if(known.begin(), known.end(), [&](void *k) {
                                   return k && static_cast<Client *>(k)->id == h.client;
                               }) == known.end();
        EXPECT_EQ(only, !others);
        if (c.self)
            object_detach(S("nobox"), S("regtest_only"), a);
        for (Client *x : clients)
            freeobject(x);
        freeobject(stranger);
        freeobject(a);
    }
}

// Every way of asking about a registration in "box" or "nobox" answers the
// same whether the name table was asked for its names in between or not.
TEST_F(Registration, NameSpaceAnswersAreTheSameWhetherItsNamesWereListedOrNot)
{
    struct Case {
        const char *ns;
        bool listed; // the name space's names listed after registering
    } cases[] = {{"nobox", false}, {"nobox", true}, {"box", false}, {"box", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.ns) + (c.listed ? " listed" : " not listed"));
        g_heard.clear();
        kiv_symbol *ns = S(c.ns);
        Client *x = make(cls_a(), 1), *y = make(cls_a(), 2), *z = make(cls_b(), 3), *w = make(cls_b(), 4);
        kiv_symbol *nx = symbol_unique(), *ny = S("regtest_lazy_y");
        ASSERT_EQ(object_register(ns, nx, x), x);
        ASSERT_EQ(object_register(ns, ny, y), y);
        // Copies the names into a set and releases the array at once. Order is of no interest
        // here, just whether a given name is listed.
        auto names = [&] {
            kiv_atom_long n = 0;
            kiv_symbol **v = nullptr;
            EXPECT_EQ(object_register_getnames(ns, &n, &v), 0);
            std::unordered_set<kiv_symbol *> all(v, v + n);
            sysmem_freeptr(v);
            return all;
        };
        if (c.listed) {
            auto all = names();
            EXPECT_EQ(all.count(nx), 1u);
            EXPECT_EQ(all.count(ny), 1u);
        }
        EXPECT_EQ(object_findregistered(ns, nx), x);
        EXPECT_EQ(object_findregistered(ns, ny), y);
        // The same name asked for in the other name space must not be found, so the two are kept
        // apart although both are used by every case.
        EXPECT_EQ(object_findregistered(ns == S("box") ? S("nobox") : S("box"), nx), nullptr);
        EXPECT_EQ(regcount(ns, ny), 1);
        kiv_symbol *rns = nullptr, *rname = nullptr;
        EXPECT_EQ(object_findregisteredbyptr(&rns, &rname, x), 0);
        EXPECT_EQ(rns, ns);
        EXPECT_EQ(rname, nx);
        EXPECT_EQ(object_findregistered(ns, object_registered_refsym(ns, ny)), y);
        // the name taken: the same class shares, another class is refused
        Client *same = make(cls_a(), 5);
        // Both offers are used up here: same is freed because the registration is shared, z
        // because its class does not fit. Neither appears in the clean-up at the end of the loop.
        EXPECT_EQ(object_register(ns, ny, same), y);
        EXPECT_EQ(regcount(ns, ny), 2);
        EXPECT_EQ(object_register(ns, ny, z), nullptr);
        // a unique name taken gets the next free one
        EXPECT_EQ(object_register_unique(ns, nx, w), S((std::string(nx->name) + "[1]").c_str()));
        // attached by name, a client hears x's notices and its going
        Client *six = make(cls_b(), 6);
        EXPECT_EQ(object_attach(ns, nx, six), x);
        object_notify(x, S("ping"), nullptr);
        EXPECT_EQ(heard_by(6), std::vector<std::string>{"ping"});
        // The shared offer raised the count to 2, so the first unregister just lowers it and
        // answers KIV_ERR_GENERIC with the name still held. The second ends the registration but
        // not the object, which the test frees later.
        EXPECT_EQ(object_unregister(y), KIV_ERR_GENERIC) << "still counted once more";
        EXPECT_EQ(object_findregistered(ns, ny), y);
        EXPECT_EQ(object_unregister(y), 0);
        EXPECT_EQ(object_findregistered(ns, ny), nullptr);
        freeobject(x);
        EXPECT_EQ(heard_by(6), (std::vector<std::string>{"ping", "willfree", "free"}));
        EXPECT_EQ(object_findregistered(ns, nx), nullptr);
        EXPECT_EQ(object_findregisteredbyptr(&rns, &rname, x), KIV_ERR_GENERIC);
        auto all = names();
        EXPECT_EQ(all.count(nx), 0u);
        EXPECT_EQ(all.count(ny), 0u);
        // The name made for w was built from x's, yet it is a registration of its own and stays
        // listed after x has gone.
        EXPECT_EQ(all.count(S((std::string(nx->name) + "[1]").c_str())), 1u);
        // registered again under a name freed: found again
        Client *again = make(cls_a(), 7);
        EXPECT_EQ(object_register(ns, ny, again), again);
        EXPECT_EQ(object_findregistered(ns, ny), again);
        EXPECT_EQ(names().count(ny), 1u);
        freeobject(again);
        EXPECT_EQ(names().count(ny), 0u);
        freeobject(w);
        freeobject(y);
        freeobject(six);
    }
}

// The names of "nobox" come in the order a table holding every registration
// from the start would give them, registrations that went meanwhile left out.
TEST_F(Registration, ListedNamesKeepTheOrderOfATableHoldingThemAllAlong)
{
    kiv_hashtab *model = hashtab_new(10007);
    // The model holds the same clients as the name space but must not own them. With this flag
    // set, freeing or clearing it leaves them alone.
    hashtab_flags(model, KIV_HT_NOTOBJ);
    std::vector<Client *> held;
    std::vector<kiv_symbol *> ours;
    auto add = [&](int id) {
        Client *c = make(cls_a(), id);
        kiv_symbol *n = symbol_unique();
        object_register(S("nobox"), n, c);
        hashtab_storeflags(model, n, c, KIV_HT_NOTOBJ);
        held.push_back(c);
        ours.push_back(n);
    };
    // The slot in held is set to null and not removed, so an index keeps meaning the same
    // registration through all the steps.
    auto drop = [&](size_t i) {
        freeobject(held[i]);
        hashtab_chuckkey(model, ours[i]);
        held[i] = nullptr;
    };
    auto listed = [&] {
        std::unordered_set<kiv_symbol *> mine(ours.begin(), ours.end());
        kiv_atom_long n = 0;
        kiv_symbol **v = nullptr;
        EXPECT_EQ(object_register_getnames(S("nobox"), &n, &v), 0);
        std::vector<kiv_symbol *> got;
        // Other registrations may be present in "nobox", so names not made here are skipped. What
        // remains must match the model's keys in order and not merely as a set.
        for (kiv_atom_long i = 0; i < n; i++)
            if (mine.count(v[i]))
                got.push_back(v[i]);
        sysmem_freeptr(v);
        kiv_atom_long m = 0;
        kiv_symbol **w = nullptr;
        EXPECT_EQ(hashtab_getkeys(model, &m, &w), 0);
        std::vector<kiv_symbol *> want(w, w + m);
        sysmem_freeptr(w);
        return got == want;
    };
    for (int i = 0; i < 300; i++)
        add(i);
    for (size_t i = 0; i < 300; i += 3)
        drop(i);
    EXPECT_TRUE(listed());
    for (int i = 300; i < 600; i++)
        add(i);
    // Some of these are gone already: index 6 was dropped as a multiple of 3 in the first round,
    // so the null check is needed to avoid freeing it twice.
    for (size_t i = 1; i < 600; i += 5)
        if (held[i])
            drop(i);
    EXPECT_TRUE(listed());
    EXPECT_TRUE(listed()) << "listing twice changes nothing";
    for (size_t i = 0; i < held.size(); i++)
        if (held[i])
            drop(i);
    EXPECT_TRUE(listed());
    freeobject(model);
}

namespace {

// 0 when the tables of "nobox" and "box" handed out hold the registrations
// made since, and lose the ones that went.
int handed_out_tables_hold_their_names()
{
    Client *x = make(cls_a(), 1), *y = make(cls_a(), 2);
    kiv_symbol *nx = symbol_unique(), *ny = symbol_unique();
    object_register(S("nobox"), nx, x);
    auto *t = static_cast<kiv_hashtab *>(reg_object_namespace_lookup(S("nobox")));
    void *v = nullptr, *w = nullptr;
    bool good = t && hashtab_lookup(t, nx, &v) == 0 && v == object_findregistered_imp(S("nobox"), nx);
    object_register(S("nobox"), ny, y);
    good = good && hashtab_lookup(t, ny, &w) == 0 && w == object_findregistered_imp(S("nobox"), ny);
    freeobject(y);
    good = good && hashtab_lookup(t, ny, &w) != 0 && !object_findregistered(S("nobox"), ny);
    auto *b = static_cast<kiv_hashtab *>(reg_object_namespace_get(S("box")));
    y = make(cls_a(), 3);
    // The name nx is still held by x in "nobox" and is free in "box", so this must succeed. The
    // table of "box" was asked for before the registration, and the entry has to show up in that
    // same table.
    object_register(S("box"), nx, y);
    good = good && b && hashtab_lookup(b, nx, &w) == 0 && w == object_findregistered_imp(S("box"), nx);
    freeobject(y);
    freeobject(x);
    return good ? 0 : 1;
}

} // namespace

// A name space's table handed out holds every registration of it from then
// on, as a plain table would (in a child process: the table stays handed out).
TEST_F(Registration, AHandedOutNameTableHoldsTheRegistrationsItself)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(handed_out_tables_hold_their_names()), ::testing::ExitedWithCode(0), "");
}

// What detaching answers, who hears a notice and who is left attached follow
// the clients as they come and go, from none through a sole one to several.
TEST_F(Registration, ClientsComingAndGoingFromNoneThroughOneToSeveral)
{
    Client *a = make(cls_a(), 100), *c = make(cls_b(), 1), *d = make(cls_b(), 2);
    ASSERT_EQ(object_register(S("nobox"), S("regtest_comego"), a), a);
    auto told = [&] {
        g_heard.clear();
        object_notify(a, S("ping"), nullptr);
        std::vector<int> ids;
        for (const Heard &h : g_heard)
            ids.push_back(h.client);
        return ids;
    };
    void *const only_c[] = {c}, *const both[] = {c, d};
    // The stable sort keeps clients of one slot in the order they were passed, so callers list
    // them in the order attached: {d, c} while d came first, {c, d} once d has left and returned.
    auto in_slot_order = [&](std::vector<Client *> ks) {
        std::stable_sort(ks.begin(), ks.end(), [](Client *x, Client *y) { return slot_of(x) < slot_of(y); });
        std::vector<int> ids;
        for (Client *k : ks)
            ids.push_back(k->id);
        return ids;
    };
    // The answers show a difference that is easy to miss. Detaching before anyone was ever
    // attached gives KIV_ERR_GENERIC, while detaching a client that is not attached later on gives
    // 0, even when no client is left.
    struct Step {
        const char *what;
        std::function<kiv_err()> act;
        kiv_err answer;
        std::function<std::vector<int>()> heard;
        bool nobody, only_c;
    } steps[] = {
        {"c detached before any was attached", [&] { return object_detach(S("nobox"), S("regtest_comego"), c); },
         KIV_ERR_GENERIC,
         [] { return std::vector<int>{}; }, true, true},
        {"c attached", [&] { return object_attach_byptr(c, a); }, 0, [] { return std::vector<int>{1}; }, false, true},
        {"c attached again", [&] { return object_attach_byptr(c, a); }, 0, [] { return std::vector<int>{1}; }, false,
         true},
        {"d, never attached, detached", [&] { return object_detach(S("nobox"), S("regtest_comego"), d); }, 0,
         [] { return std::vector<int>{1}; }, false, true},
        {"c detached", [&] { return object_detach_byptr(c, a); }, 0, [] { return std::vector<int>{}; }, true, true},
        {"c detached again", [&] { return object_detach(S("nobox"), S("regtest_comego"), c); }, 0,
         [] { return std::vector<int>{}; }, true, true},
        {"d attached", [&] { return object_attach_byptr(d, a); }, 0, [] { return std::vector<int>{2}; }, false,
         false},
        {"c attached beside d", [&] { return object_attach_byptr(c, a); }, 0, [&] { return in_slot_order({d, c}); },
         false, false},
        {"d detached", [&] { return object_detach_byptr(d, a); }, 0, [] { return std::vector<int>{1}; }, false,
         true},
        {"d attached again", [&] { return object_attach_byptr(d, a); }, 0, [&] { return in_slot_order({c, d}); },
         false, false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.act(), s.answer);
        EXPECT_EQ(object_notify_reaches_only(a, nullptr, 0), s.nobody);
        EXPECT_EQ(object_notify_reaches_only(a, only_c, 1), s.only_c);
        EXPECT_TRUE(object_notify_reaches_only(a, both, 2));
        EXPECT_EQ(told(), s.heard());
    }
    // a client freed while attached is no longer told; the one left hears a's going
    freeobject(d);
    EXPECT_EQ(told(), std::vector<int>{1});
    EXPECT_TRUE(object_notify_reaches_only(a, only_c, 1));
    g_heard.clear();
    freeobject(a);
    EXPECT_EQ(heard_by(1), (std::vector<std::string>{"willfree", "free"}));
    // c is attached to nothing now: freeing it tells no one and touches nothing
    Client *e = make(cls_a(), 3), *f = make(cls_b(), 4);
    // A new object takes the name that a had, with f as its client. Freeing c, once a client under
    // that name, must not disturb this registration, and exactly one notice is heard afterwards.
    ASSERT_EQ(object_register(S("nobox"), S("regtest_comego"), e), e);
    EXPECT_EQ(object_attach_byptr(f, e), 0);
    freeobject(c);
    g_heard.clear();
    object_notify(e, S("ping"), nullptr);
    EXPECT_EQ(heard_by(4), std::vector<std::string>{"ping"});
    EXPECT_EQ(g_heard.size(), 1u);
    freeobject(e);
    freeobject(f);
}

TEST_F(Registration, ARegistrationAfterOthersWentStartsAfresh)
{
    // Registrations that went with clients, counts and notices behind them;
    // the ones made after them answer as the first ever made.
    struct Before {
        const char *what;
        int clients;
        int count;
        int notices;
    } befores[] = {{"no client", 0, 1, 0},       {"a sole client", 1, 1, 1}, {"two clients", 2, 1, 6},
                   {"six clients told often", 6, 1, 9}, {"counted three times", 1, 3, 2}};
    for (kiv_symbol *ns : {S("nobox"), S("box")}) {
        for (const Before &b : befores) {
            SCOPED_TRACE(std::string(ns->name) + ", " + b.what);
            std::vector<Client *> gone;
            for (int k = 0; k < 5; k++) {
                Client *a = make(cls_a(), 100 + k);
                char name[64];
                std::snprintf(name, sizeof name, "regtest_afresh_%d", k);
                ASSERT_EQ(object_register(ns, S(name), a), a);
                // Each repeated registration raises the count by one, so an object counted three
                // times is registered once above and twice here, and needs the three frees further
                // down before its name is free.
                for (int i = 1; i < b.count; i++)
                    ASSERT_EQ(object_register(ns, S(name), a), a);
                for (int i = 0; i < b.clients; i++) {
                    Client *c = make(cls_b(), 200 + i);
                    object_attach_byptr(c, a);
                    gone.push_back(c);
                }
                for (int i = 0; i < b.notices; i++)
                    object_notify(a, S("ping"), nullptr);
                for (int i = 0; i < b.count; i++)
                    freeobject(a);
                EXPECT_EQ(object_findregistered(ns, S(name)), nullptr);
            }
            for (Client *c : gone)
                freeobject(c);
            // fresh ones: each counted once, heard by nobody, detaching before any
            // attach answers as for one never attached to
            for (int k = 0; k < 5; k++) {
                Client *e = make(cls_a(), 300 + k), *f = make(cls_b(), 400 + k), *g = make(cls_b(), 500 + k);
                kiv_symbol *name = symbol_unique();
                ASSERT_EQ(object_register(ns, name, e), e);
                EXPECT_EQ(regcount(ns, name), 1);
                EXPECT_EQ(object_findregistered(ns, name), e);
                kiv_symbol *fns = nullptr, *fname = nullptr;
                EXPECT_EQ(object_findregisteredbyptr(&fns, &fname, e), 0);
                EXPECT_EQ(fns, ns);
                EXPECT_EQ(fname, name);
                EXPECT_TRUE(object_notify_reaches_only(e, nullptr, 0));
                // KIV_ERR_GENERIC is the answer of a registration that never had a client. A 0
                // here would mean that something of an earlier registration's clients was carried
                // over.
                EXPECT_EQ(object_detach(ns, name, f), KIV_ERR_GENERIC);
                g_heard.clear();
                object_notify(e, S("ping"), nullptr);
                EXPECT_TRUE(g_heard.empty());
                EXPECT_EQ(object_attach_byptr(f, e), 0);
                EXPECT_EQ(object_attach_byptr(g, e), 0);
                g_heard.clear();
                object_notify(e, S("ping"), nullptr);
                std::vector<int> ids;
                for (const Heard &h : g_heard)
                    ids.push_back(h.client);
                // f is attached first, so it is also told first when the two share a slot; that is
                // why the comparison is "less or equal".
                std::vector<int> want = slot_of(f) <= slot_of(g) ? std::vector<int>{400 + k, 500 + k}
                                                                  : std::vector<int>{500 + k, 400 + k};
                EXPECT_EQ(ids, want);
                // g leaves before the end, so of the two clients just f hears "willfree" and
                // "free" when e is freed.
                EXPECT_EQ(object_detach_byptr(g, e), 0);
                g_heard.clear();
                freeobject(e);
                EXPECT_EQ(heard_by(400 + k), (std::vector<std::string>{"willfree", "free"}));
                EXPECT_TRUE(heard_by(500 + k).empty());
                EXPECT_EQ(object_findregistered(ns, name), nullptr);
                EXPECT_NE(object_findregisteredbyptr(&fns, &fname, e), 0);
                freeobject(f);
                freeobject(g);
            }
        }
    }
}

// Names of the unique shape go to the pool when their registration goes,
// whoever made them; names of any other shape never do.
TEST_F(Registration, OnlyNamesOfTheUniqueShapeAreSlatedForReuse)
{
    struct Case {
        // The shape is a small "u" followed by exactly nine digits. Eight or ten digits, a
        // capital, a space or a letter among the digits all keep a name out of the pool, whereas
        // "u000000000" fits although it was typed by hand.
        const char *name;
        bool slated;
    } cases[] = {{"u481999998", true},  {"u48199999", false}, {"u4819999981", false}, {"x481999998", false},
                 {"u48199999a", false}, {"u", false},         {"u000000000", true},   {"U481999998", false},
                 {"u48199 998", false}, {"u999999999", true}};
    std::vector<kiv_symbol *> slated;
    for (const Case &c : cases) {
        Client *a = make(cls_a(), 1);
        ASSERT_EQ(object_register(S("nobox"), S(c.name), a), a) << c.name;
        freeobject(a);
        if (c.slated)
            slated.push_back(S(c.name));
    }
    // a name symbol_unique made and then registered by hand elsewhere is slated too
    kiv_symbol *made = symbol_unique();
    // Given out by symbol_unique but not registered, so it has no registration to end and is not
    // slated. It is among the candidates, and its return would be noticed.
    kiv_symbol *other = symbol_unique();
    Client *b = make(cls_a(), 2);
    ASSERT_EQ(object_register(S("box"), made, b), b);
    freeobject(b);
    slated.push_back(made);
    std::unordered_set<kiv_symbol *> candidates = {made, other};
    for (const Case &c : cases)
        candidates.insert(S(c.name));
    // past 10000 waiting, the oldest come back first: ours, then the first of these
    const std::vector<kiv_symbol *> names = names_registered_and_freed(10001);
    std::vector<kiv_symbol *> back;
    bool reached = false;
    for (int guard = 0; guard < 30000 && !reached; guard++) {
        kiv_symbol *s = symbol_unique();
        reached = s == names[0];
        if (candidates.count(s))
            back.push_back(s);
    }
    EXPECT_TRUE(reached);
    // Compares contents and order: the three fitting names from the table in the order they were
    // freed, then the one made by symbol_unique, and none of the others.
    EXPECT_EQ(back, slated);
}

namespace {

// 0 when lookups, unique names and unregistering answer alike for
// registrations waiting and ones moved into their table by a listing, in a
// process where neither name space was listed before.
int waiting_and_listed_registrations_answer_alike()
{
    bool good = true;
    for (kiv_symbol *ns : {S("box"), S("nobox")}) {
        auto listed = [ns] {
            kiv_atom_long n = 0;
            kiv_symbol **v = nullptr;
            object_register_getnames(ns, &n, &v);
            std::unordered_set<kiv_symbol *> all(v, v + n);
            sysmem_freeptr(v);
            return all;
        };
        Client *a = make(cls_a(), 1), *b = make(cls_a(), 2), *d = make(cls_a(), 4), *e = make(cls_a(), 5);
        kiv_symbol *na = S("regtest_alike"), *nd = symbol_unique();
        kiv_symbol *na1 = S("regtest_alike[1]"), *na2 = S("regtest_alike[2]");
        good = good && object_register(ns, na, a) == a && object_findregistered(ns, na) == a;
        good = good && object_register_unique(ns, na, b) == na1 && object_findregistered(ns, na1) == b;
        good = good && !object_findregistered(ns, na2) && !object_findregistered(ns, nd);
        // Listing moves the registrations made so far into the table. What is registered after
        // this point waits again, so both kinds exist side by side for the checks that follow.
        const auto first = listed();
        good = good && first.count(na) && first.count(na1);
        // (na and na1 now in the table, nd waiting)
        good = good && object_register(ns, nd, d) == d && object_findregistered(ns, nd) == d;
        good = good && object_findregistered(ns, na) == a && object_findregistered(ns, na1) == b;
        // The indices 0 and 1 of this name are listed by now, and the search for a free one must
        // still see them: the next name is "regtest_alike[2]".
        good = good && object_register_unique(ns, na, e) == na2 && object_findregistered(ns, na2) == e;
        // object_register frees both of these: one shares the registration of a, the other is
        // turned away for its class. The sharing raised the count, so the unregister below answers
        // KIV_ERR_GENERIC and leaves the name with a.
        Client *same = make(cls_a(), 6), *other = make(cls_b(), 7);
        good = good && object_register(ns, na, same) == a && object_register(ns, na, other) == nullptr;
        good = good && object_unregister(a) == KIV_ERR_GENERIC && object_findregistered(ns, na) == a;
        freeobject(a);
        freeobject(d);
        good = good && !object_findregistered(ns, na) && !object_findregistered(ns, nd);
        kiv_symbol *rns = nullptr, *rname = nullptr;
        good = good && object_findregisteredbyptr(&rns, &rname, e) == 0 && rns == ns && rname == na2;
        const auto second = listed();
        good = good && !second.count(na) && !second.count(nd) && second.count(na1) && second.count(na2);
        Client *f = make(cls_a(), 8);
        good = good && object_register(ns, na, f) == f && object_findregistered(ns, na) == f;
        freeobject(f);
        freeobject(b);
        freeobject(e);
        good = good && !object_findregistered(ns, na) && !object_findregistered(ns, na1) &&
               !object_findregistered(ns, na2);
        good = good && !listed().count(na1) && !listed().count(na2);
    }
    // a registration taken out of a table handed out by hand: its object still
    // goes quietly, and the name is free again
    for (kiv_symbol *ns : {S("nobox"), S("box")}) {
        auto *t = static_cast<kiv_hashtab *>(reg_object_namespace_lookup(ns));
        Client *x = make(cls_a(), 9);
        kiv_symbol *nx = symbol_unique();
        good = good && t && object_register(ns, nx, x) == x;
        // The entry is removed behind the registration's back, while x lives on. The name is free
        // from this moment, freeing x afterwards must not bring it back, and another object can
        // then take it.
        good = good && hashtab_delete(t, nx) == 0 && !object_findregistered(ns, nx);
        freeobject(x);
        good = good && !object_findregistered(ns, nx);
        Client *y = make(cls_a(), 11);
        good = good && object_register(ns, nx, y) == y && object_findregistered(ns, nx) == y;
        freeobject(y);
        good = good && !object_findregistered(ns, nx);
    }
    return good ? 0 : 1;
}

} // namespace

// (in a child process: no name space listed before)
TEST_F(Registration, WaitingAndListedRegistrationsAnswerAlike)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(waiting_and_listed_registrations_answer_alike()), ::testing::ExitedWithCode(0), "");
}

namespace {

// 0 when registrations under names as symbol_unique gave them out, among
// others, answer every lookup, come and go wherever they stand, and list in
// the order of a table holding them all along, in "box" and "nobox", in a
// process where no unique-shaped name was registered by hand before (and
// then one is). Else the step that failed.
int given_names_answer_as_others()
{
    for (kiv_symbol *ns : {S("nobox"), S("box")}) {
        kiv_hashtab *model = hashtab_new(10007);
        hashtab_flags(model, KIV_HT_NOTOBJ);
        std::vector<Client *> held;
        std::vector<kiv_symbol *> names;
        // Keeps the three views in step: the model table, the objects and their names. An index
        // means the same registration in held and in names, which the drops by number rely on.
        auto keep = [&](kiv_symbol *n, Client *c) {
            hashtab_storeflags(model, n, c, KIV_HT_NOTOBJ);
            held.push_back(c);
            names.push_back(n);
        };
        auto add = [&](kiv_symbol *n) {
            Client *c = make(cls_a(), int(held.size()));
            if (object_register(ns, n, c) != c)
                return false;
            keep(n, c);
            return true;
        };
        auto drop = [&](size_t i) {
            freeobject(held[i]);
            hashtab_chuckkey(model, names[i]);
            held[i] = nullptr;
        };
        // A dropped registration has null in held, so its name must answer null. A live one must
        // be found by name and by pointer and have a count of 1, so this has to run while nothing
        // is shared.
        auto answers = [&] {
            for (size_t i = 0; i < held.size(); i++) {
                kiv_symbol *rns = nullptr, *rname = nullptr;
                if (object_findregistered(ns, names[i]) != held[i])
                    return false;
                if (held[i] && (object_findregisteredbyptr(&rns, &rname, held[i]) != 0 || rns != ns ||
                                rname != names[i] || regcount(ns, names[i]) != 1))
                    return false;
            }
            return true;
        };
        const std::string tag = std::string("regtest_given_") + ns->name + "_";
        // Ten given names take the indices 0 to 9. After three drops an ordinary name takes index
        // 10 and ten more given ones follow as 11 to 20, so removals hit the start, the middle and
        // the end of a run.
        for (int i = 0; i < 10; i++)
            if (!add(symbol_unique()))
                return 1;
        for (size_t i : {0, 4, 9})
            drop(i);
        if (!add(S((tag + "a").c_str())))
            return 2;
        for (int i = 0; i < 10; i++)
            if (!add(symbol_unique()))
                return 3;
        drop(11);
        drop(2);
        if (!answers())
            return 4;
        for (int i = 0; i < 5; i++)
            if (!add(symbol_unique()))
                return 5;
        // The newest registration goes at once, with nothing after it. The two made next through
        // object_register_unique then get the indices 26 and 27.
        drop(held.size() - 1);
        // a name given out goes through object_register_unique as it is; one
        // taken gets the next index
        Client *u = make(cls_a(), 100), *v = make(cls_b(), 101);
        kiv_symbol *un = symbol_unique();
        if (object_register_unique(ns, un, u) != un)
            return 6;
        keep(un, u);
        kiv_symbol *vn = object_register_unique(ns, names[1], v);
        if (vn != S((std::string(names[1]->name) + "[1]").c_str()))
            return 7;
        keep(vn, v);
        // the same class under a name taken shares its registration (the
        // offer freed)
        if (object_register(ns, names[3], make(cls_a(), 102)) != held[3] || regcount(ns, names[3]) != 2)
            return 8;
        freeobject(held[3]);
        if (regcount(ns, names[3]) != 1 || object_findregistered(ns, names[3]) != held[3])
            return 9;
        // a unique-shaped name registered by hand, then given ones again
        if (!add(S(ns == S("box") ? "u271000001" : "u271000002")))
            return 10;
        for (int i = 0; i < 3; i++)
            if (!add(symbol_unique()))
                return 11;
        drop(13);
        if (!answers())
            return 12;
        std::unordered_set<kiv_symbol *> mine(names.begin(), names.end());
        kiv_atom_long n = 0, m = 0;
        kiv_symbol **got = nullptr, **want = nullptr;
        if (object_register_getnames(ns, &n, &got) != 0 || hashtab_getkeys(model, &m, &want) != 0)
            return 13;
        std::vector<kiv_symbol *> listed;
        for (kiv_atom_long i = 0; i < n; i++)
            if (mine.count(got[i]))
                listed.push_back(got[i]);
        // The whole vectors are compared, so a missing name, an extra one or a changed order all
        // fail. The model lost its entries in step with the drops, so its keys are just the
        // registrations still alive.
        const bool same = listed == std::vector<kiv_symbol *>(want, want + m);
        sysmem_freeptr(got);
        sysmem_freeptr(want);
        if (!same)
            return 14;
        for (size_t i = 0; i < held.size(); i++)
            if (held[i])
                drop(i);
        // By now held contains nothing but nulls, so this pass checks that none of the names used
        // in this round answers any more.
        if (!answers())
            return 15;
        freeobject(model);
    }
    return 0;
}

} // namespace

TEST_F(Registration, GivenUniqueNamesAnswerAsOthers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The exit code is the number of the failing step, from 1 to 15, so a failure in the child can
    // be traced to its place in the function.
    EXPECT_EXIT(std::_Exit(given_names_answer_as_others()), ::testing::ExitedWithCode(0), "");
}
