// Named connections: clients, servers and what each side is told.
#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_connection.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "console_lines.h"
#include "kiv_test_env.h"

#include <string>
#include <vector>

namespace {

// Plays both sides of a named connection with simple objects and records what each client is told.
// Clients are chained through link, which next_client exposes to the connection code, and each
// notice arrives at a method that adds a line to the peer's log. The tests compare those lines
// with the peers' addresses, so the order of notices counts as well as their content. Peers are
// freed in TearDown but the logs are locals of the test, so a test must detach its peers before it
// returns.
struct Peer {
    kiv_object ob;
    Peer *link;
    std::vector<std::string> *log;
};

// Gives the connection code the next client and, through the second parameter, the address of the
// field that holds it. That lets the code relink the chain without knowing how a Peer is laid out.
void *next_client(void *client, void ***link)
{
    auto *p = static_cast<Peer *>(client);
    *link = reinterpret_cast<void **>(&p->link);
    return p->link;
}

// Writes one line as name, server and argument, the pointers in decimal. A hello with argument 5
// becomes "hello:" plus the server's address plus ":5", and a null argument reads as 0.
void *m_event(Peer *x, void *server, void *arg, const char *what)
{
    x->log->push_back(std::string(what) + ":" + std::to_string(reinterpret_cast<uintptr_t>(server)) + ":" +
                      std::to_string(reinterpret_cast<uintptr_t>(arg)));
    return nullptr;
}
void *m_newserver(Peer *x, void *server, void *arg) { return m_event(x, server, arg, "new"); }
void *m_freeserver(Peer *x, void *server, void *arg) { return m_event(x, server, arg, "free"); }
void *m_hello(Peer *x, void *server, void *arg) { return m_event(x, server, arg, "hello"); }

// The class name matters: clients name the class of server they expect, and "conn_server" in the
// tests must match the name given here.
kiv_class *peer_class(const char *name)
{
    kiv_class *c = class_new(name, nullptr, nullptr, sizeof(Peer), nullptr, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(m_newserver), "newserver", KIV_A_CANT, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(m_freeserver), "freeserver", KIV_A_CANT, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(m_hello), "hello", KIV_A_CANT, 0);
    return c;
}

class Connection : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // Each test has its own fixture object, but the statics register the two classes once for
        // the process.
        static kiv_class *client = peer_class("conn_client");
        static kiv_class *server = peer_class("conn_server");
        client_class_ = client;
        server_class_ = server;
    }
    Peer *make(kiv_class *c, std::vector<std::string> *log)
    {
        // object_alloc knows only the class size and runs no C++ constructor, so the fields are
        // set by hand before the peer joins anything.
        auto *p = static_cast<Peer *>(object_alloc(c));
        p->link = nullptr;
        p->log = log;
        made_.push_back(p);
        return p;
    }
    void TearDown() override
    {
        for (Peer *p : made_)
            object_free(p);
    }
    // Must print an address the same way as m_event, or no log line would match.
    static std::string id(void *p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }
    kiv_class *client_class_ = nullptr;
    kiv_class *server_class_ = nullptr;
    std::vector<Peer *> made_;
};

TEST_F(Connection, ClientsLearnOfServersComingAndGoing)
{
    kiv_symbol *name = gensym("conn_test_a");
    kiv_symbol *sname = gensym("conn_server");
    std::vector<std::string> l1, l2, ls;
    Peer *c1 = make(client_class_, &l1), *c2 = make(client_class_, &l2);
    Peer *s1 = make(server_class_, &ls), *s2 = make(server_class_, &ls);
    // Null means that no server is there yet; the client is in the chain all the same and hears of
    // one later.
    EXPECT_EQ(connection_client(c1, name, sname, next_client), nullptr);
    EXPECT_EQ(connection_client(c2, name, sname, next_client), nullptr);
    connection_server(s1, name);
    EXPECT_EQ(l1, std::vector<std::string>{"new:" + id(s1) + ":0"});
    EXPECT_EQ(l2, l1);
    // A name has one server at a time. The second takes over, and clients hear of the old one
    // leaving before the new one arrives.
    connection_server(s2, name);
    EXPECT_EQ(l1, (std::vector<std::string>{"new:" + id(s1) + ":0", "free:" + id(s1) + ":0", "new:" + id(s2) + ":0"}));

    l1.clear();
    l2.clear();
    connection_send(s1, name, gensym("hello"), reinterpret_cast<void *>(5)); // not the server
    EXPECT_TRUE(l1.empty());
    connection_send(s2, name, gensym("hello"), reinterpret_cast<void *>(5));
    EXPECT_EQ(l1, std::vector<std::string>{"hello:" + id(s2) + ":5"});
    EXPECT_EQ(l2, l1);

    // a client that detaches is told nothing more
    l1.clear();
    l2.clear();
    connection_delete(c1, name);
    connection_send(s2, name, gensym("hello"), nullptr);
    EXPECT_TRUE(l1.empty());
    EXPECT_EQ(l2.size(), 1u);

    // the server leaving while a client remains: the record stays
    l2.clear();
    connection_delete(s2, name);
    EXPECT_EQ(l2, std::vector<std::string>{"free:" + id(s2) + ":0"});
    // The record hangs on a symbol made of the name and ".connect", and a remaining client keeps
    // it alive.
    EXPECT_NE(gensym("conn_test_a.connect")->thing, nullptr);
    connection_server(s1, name);
    EXPECT_EQ(l2.back(), "new:" + id(s1) + ":0");
    // The record keeps the server class of its first client, so a client that asks for a different
    // one is turned away.
    EXPECT_EQ(connection_client(c1, name, gensym("other_class"), next_client), KIV_CONNECTION_MISMATCH);
    // With a server already present, joining returns it at once.
    EXPECT_EQ(connection_client(c1, name, sname, next_client), s1);

    // The record goes with its last member, whichever side that is; here the server is the last to
    // leave.
    connection_delete(c1, name);
    connection_delete(c2, name);
    connection_delete(s1, name);
    EXPECT_EQ(gensym("conn_test_a.connect")->thing, nullptr); // freed and unbound
}

TEST_F(Connection, LongNamesMeetAtTheCutName)
{
    const std::string longname(300, 'n');
    std::vector<std::string> l, ls;
    Peer *c = make(client_class_, &l), *s = make(server_class_, &ls);
    connection_client(c, gensym(longname.c_str()), gensym("conn_server"), next_client);
    // The first 246 letters are what counts: the client's 300 and the server's 246 lead to the
    // same record, and both can leave under the long name.
    connection_server(s, gensym(longname.substr(0, 246).c_str()));
    EXPECT_EQ(l, std::vector<std::string>{"new:" + id(s) + ":0"});
    connection_delete(c, gensym(longname.c_str()));
    connection_delete(s, gensym(longname.c_str()));
}

TEST_F(Connection, SomethingElseBoundToTheSymbolIsNoRecord)
{
    std::vector<std::string> l, ls;
    Peer *other = make(server_class_, &ls);
    kiv_symbol *bound = gensym("conn_test_b.connect");
    bound->thing = &other->ob;
    Peer *c = make(client_class_, &l);
    EXPECT_EQ(connection_client(c, gensym("conn_test_b"), gensym("conn_server"), next_client), nullptr);
    EXPECT_NE(bound->thing, &other->ob); // a fresh record took the name
    connection_delete(c, gensym("conn_test_b"));
    // The symbol lives as long as the process, so it is cleared before the peers are freed.
    bound->thing = nullptr;
}

TEST_F(Connection, ClientsThatDoNotUnderstandAreReported)
{
    // This class has no methods at all, so the notice cannot be delivered; it must lead to a
    // console line, not a crash.
    kiv_class *mute = class_new("conn_mute", nullptr, nullptr, sizeof(Peer), nullptr, 0);
    std::vector<std::string> l, ls;
    Peer *m = make(mute, &l), *s = make(server_class_, &ls);
    connection_client(m, gensym("conn_test_c"), gensym("conn_server"), next_client);
    console_lines_clear();
    connection_server(s, gensym("conn_test_c"));
    EXPECT_TRUE(tablestest::was_posted("doesn't understand \"newserver\""));
    connection_delete(m, gensym("conn_test_c"));
    connection_delete(s, gensym("conn_test_c"));
}

TEST_F(Connection, CursorStubs)
{
    console_lines_clear();
    // 0 and 11 lie just outside the numbers that post a line, 1 and 10 just inside.
    wind_setcursor(0);
    wind_setcursor(11);
    EXPECT_TRUE(tablestest::posted().empty());
    wind_setcursor(1);
    wind_setcursor(10);
    const auto lines = tablestest::posted();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "arrowcursor: not supported");
    EXPECT_EQ(lines[1], "diaggrowcursor: not supported");
    // Nothing is compared here; the call only has to return.
    movecursor(0x00100020);
}

} // namespace
