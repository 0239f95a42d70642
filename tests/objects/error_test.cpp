// The error relay and the "error" box: what a listening object outputs, how
// subscriptions count, dead subscribers, changes during the walk, the atom cap.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_error.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"
#include "objects/error_internal.h"

#include <cstdio>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

std::string atom_word(const kiv_atom &a)
{
    char b[64];
    switch (a.type) {
    case KIV_A_LONG: std::snprintf(b, sizeof b, "%lld", static_cast<long long>(a.w.l)); return b;
    case KIV_A_FLOAT: std::snprintf(b, sizeof b, "%g", a.w.f); return b;
    case KIV_A_SYM: return a.w.s->name;
    default: return "?";
    }
}

// A receiver: logs "<id>:<selector> <atoms>" and runs its hook afterwards.
struct Rec {
    kiv_object ob;
    int id;
    kiv_atom_long last_count;
    std::function<void(Rec *)> *hook;
};

std::vector<std::string> g_log;

void *rec_anything(Rec *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av)
{
    std::string t = std::to_string(x->id) + ":" + s->name;
    for (kiv_atom_long i = 0; i < ac; i++)
        t += " " + atom_word(av[i]);
    g_log.push_back(t);
    x->last_count = ac;
    if (x->hook)
        (*x->hook)(x);
    return nullptr;
}

void *named_postname(void *, kiv_symbol **s)
{
    *s = gensym("myname");
    return nullptr;
}

void *empty_postname(void *, kiv_symbol **s)
{
    *s = gensym("");
    return nullptr;
}

kiv_class *test_class(const char *name)
{
    kivtest::ensure_kernel();
    if (kiv_class *c = class_getifloaded(nullptr, S(name)))
        return c;
    kiv_class *c = class_new(name, nullptr, nullptr, sizeof(Rec), nullptr, 0);
    std::string n = name;
    if (n == "errortest_rec")
        class_addmethod(c, kmeth(rec_anything), "anything", KIV_A_GIMME, 0);
    if (n == "errortest_named")
        class_addmethod(c, kmeth(named_postname), "postname", KIV_A_CANT, 0);
    if (n == "errortest_emptyname")
        class_addmethod(c, kmeth(empty_postname), "postname", KIV_A_CANT, 0);
    class_register(nullptr, c);
    return c;
}

Rec *make_rec(int id)
{
    auto *x = static_cast<Rec *>(object_alloc(test_class("errortest_rec")));
    x->id = id;
    return x;
}

void *make_error(kiv_atom_long on)
{
    kiv_class *c = class_findbyname(S("box"), S("error"));
    EXPECT_NE(c, nullptr);
    return c ? fn_as<void *(*)(kiv_atom_long)>(c->c_newmess.m_fun)(on) : nullptr;
}

// An "error" box whose outlet goes to a new receiver.
struct Listener {
    void *err;
    Rec *rec;
    // hook is set before the box is connected, while no other thread can call it
    explicit Listener(int id, kiv_atom_long on = 1, std::function<void(Rec *)> *hook = nullptr)
    {
        err = make_error(on);
        rec = make_rec(id);
        rec->hook = hook;
        EXPECT_NE(err, nullptr);
        EXPECT_EQ(outlet_add(outlet_nth(err, 0), rec), 0);
    }
    ~Listener()
    {
        freeobject(err);
        freeobject(rec);
    }
};

struct ErrorRelay : ::testing::Test {
    void SetUp() override
    {
        kivtest::ensure_kernel();
        g_log.clear();
    }
};

} // namespace

TEST_F(ErrorRelay, ListeningObjectOutputsSenderNameAndWords)
{
    Listener l(1);
    void *named = object_alloc(test_class("errortest_named"));
    void *plain = object_alloc(test_class("errortest_plain"));
    void *empty = object_alloc(test_class("errortest_emptyname"));
    struct Case {
        void *sender;
        const char *text;
        std::string line;
    } cases[] = {
        {named, "bad value 3", "1:error myname: bad value 3"},
        {plain, "bad value 3", "1:error errortest_plain: bad value 3"},
        {empty, "gain 0.5 out of range", "1:error errortest_emptyname: gain 0.5 out of range"},
        {nullptr, "no sender here", "1:error no sender here"},
    };
    for (const Case &c : cases) {
        g_log.clear();
        if (c.sender)
            object_error(c.sender, "%s", c.text);
        else
            error("%s", c.text);
        EXPECT_EQ(g_log, std::vector<std::string>{c.line});
    }
    // A formatted text arrives formatted once.
    g_log.clear();
    object_error(plain, "%s %d%%", "at", 50);
    EXPECT_EQ(g_log, std::vector<std::string>{"1:error errortest_plain: at 50%"});
    freeobject(named);
    freeobject(plain);
    freeobject(empty);
    // Switched off: nothing more.
    object_method(l.err, S("int"), reinterpret_cast<void *>(0));
    g_log.clear();
    error("after");
    EXPECT_TRUE(g_log.empty());
}

TEST_F(ErrorRelay, SwitchingOnTwiceSubscribesOnce)
{
    const kiv_atom_long base = error_subscriber_entries();
    Listener l(1, 0);
    EXPECT_EQ(error_subscriber_entries(), base);
    kiv_atom a;
    struct Step {
        int kind; // 0 int, 1 float
        double value;
        kiv_atom_long entries;
    } steps[] = {{0, 1, 1}, {0, 1, 1}, {0, 5, 1}, {0, 0, 0}, {0, 0, 0}, {1, 2.7, 1}, {1, 0.4, 0}, {1, -1.0, 1}};
    for (const Step &s : steps) {
        if (s.kind == 0)
            atom_setlong(&a, kiv_atom_long(s.value));
        else
            atom_setfloat(&a, s.value);
        object_method_typed(l.err, S(s.kind == 0 ? "int" : "float"), 1, &a, nullptr);
        EXPECT_EQ(error_subscriber_entries(), base + s.entries) << s.value;
    }
    g_log.clear();
    error("once");
    EXPECT_EQ(g_log, std::vector<std::string>{"1:error once"});
    // Freeing a listening object unsubscribes it.
    void *e = make_error(1);
    EXPECT_EQ(error_subscriber_entries(), base + 2);
    freeobject(e);
    EXPECT_EQ(error_subscriber_entries(), base + 1);
}

TEST_F(ErrorRelay, SubscribingTwiceDeliversTwiceAndOneUnsubscribeRemovesOne)
{
    Rec *r = make_rec(2);
    const kiv_atom_long base = error_subscriber_entries();
    EXPECT_EQ(error_subscribe(r), base + 1);
    EXPECT_EQ(error_subscribe(r), base + 2);
    error("twice");
    EXPECT_EQ(g_log, (std::vector<std::string>{"2:error twice", "2:error twice"}));
    error_unsubscribe(r);
    g_log.clear();
    error("once");
    EXPECT_EQ(g_log, std::vector<std::string>{"2:error once"});
    error_unsubscribe(r);
    error_unsubscribe(r); // not there: nothing
    g_log.clear();
    error("none");
    EXPECT_TRUE(g_log.empty());
    EXPECT_EQ(error_subscriber_entries(), base);
    freeobject(r);
}

TEST_F(ErrorRelay, FreedSubscriberIsSkippedAndDropped)
{
    const kiv_atom_long base = error_subscriber_entries();
    Rec *gone = make_rec(3);
    Rec *stays = make_rec(4);
    error_subscribe(gone);
    error_subscribe(stays);
    freeobject(gone); // never unsubscribed
    EXPECT_EQ(error_subscriber_entries(), base + 2);
    error("after free");
    EXPECT_EQ(g_log, std::vector<std::string>{"4:error after free"});
    EXPECT_EQ(error_subscriber_entries(), base + 1);
    // Only live objects are taken.
    int not_an_object = 0;
    EXPECT_EQ(error_subscribe(&not_an_object), -1);
    EXPECT_EQ(error_subscribe(nullptr), -1);
    EXPECT_EQ(error_subscriber_entries(), base + 1);
    error_unsubscribe(stays);
    freeobject(stays);
}

TEST_F(ErrorRelay, ChangesDuringTheWalkNeverBreakIt)
{
    const kiv_atom_long base = error_subscriber_entries();
    // First: an "error" box switched off by its own output.
    Listener first(1);
    std::function<void(Rec *)> off = [&](Rec *) { object_method(first.err, S("int"), reinterpret_cast<void *>(0)); };
    first.rec->hook = &off;
    // Second: a receiver that unsubscribes the fourth and subscribes a fifth.
    Rec *second = make_rec(2);
    Rec *fourth = make_rec(4);
    Rec *fifth = make_rec(5);
    std::function<void(Rec *)> churn = [&](Rec *) {
        error_unsubscribe(fourth);
        error_subscribe(fifth);
        second->hook = nullptr;
    };
    second->hook = &churn;
    error_subscribe(second);
    Listener third(3);
    error_subscribe(fourth);
    error("one");
    // The fourth was gone before its turn; the fifth waits for the next error.
    EXPECT_EQ(g_log, (std::vector<std::string>{"1:error one", "2:error one", "3:error one"}));
    g_log.clear();
    error("two");
    EXPECT_EQ(g_log, (std::vector<std::string>{"2:error two", "3:error two", "5:error two"}));
    error_unsubscribe(second);
    error_unsubscribe(fifth);
    EXPECT_EQ(error_subscriber_entries(), base + 1); // the third box
    freeobject(second);
    freeobject(fourth);
    freeobject(fifth);
}

TEST_F(ErrorRelay, ErrorPostedInsideTheWalkIsRelayedToo)
{
    Rec *r = make_rec(6);
    std::function<void(Rec *)> again = [&](Rec *x) {
        x->hook = nullptr;
        object_error(x, "inner");
    };
    r->hook = &again;
    error_subscribe(r);
    error("outer");
    EXPECT_EQ(g_log, (std::vector<std::string>{"6:error outer", "6:error errortest_rec: inner"}));
    error_unsubscribe(r);
    freeobject(r);
}

TEST_F(ErrorRelay, LongTextIsCutAt257Atoms)
{
    Rec *r = make_rec(7);
    error_subscribe(r);
    std::string text;
    for (int i = 0; i < 400; i++)
        text += std::to_string(i) + " ";
    void *plain = object_alloc(test_class("errortest_plain"));
    object_error(plain, "%s", text.c_str());
    EXPECT_EQ(r->last_count, 257);
    ASSERT_FALSE(g_log.empty());
    EXPECT_EQ(g_log.back().substr(0, 33), "7:error errortest_plain: 0 1 2 3 ");
    EXPECT_EQ(g_log.back().substr(g_log.back().size() - 8), " 254 255"); // name + 256 words
    error("%s", text.c_str());
    EXPECT_EQ(r->last_count, 257);
    EXPECT_EQ(g_log.back().substr(g_log.back().size() - 4), " 256");
    // A short text is not padded.
    error("a b");
    EXPECT_EQ(r->last_count, 2);
    freeobject(plain);
    error_unsubscribe(r);
    freeobject(r);
}

TEST_F(ErrorRelay, RelayRunsInThePostingThread)
{
    Rec *r = make_rec(8);
    error_subscribe(r);
    std::thread::id seen;
    std::function<void(Rec *)> who = [&](Rec *) { seen = std::this_thread::get_id(); };
    r->hook = &who;
    std::thread t([] { error("from a thread"); });
    std::thread::id tid = t.get_id();
    t.join();
    EXPECT_EQ(g_log, std::vector<std::string>{"8:error from a thread"});
    EXPECT_EQ(seen, tid);
    error_unsubscribe(r);
    freeobject(r);
}

TEST_F(ErrorRelay, RelayTakesTheForwardedSelector)
{
    Rec *r = make_rec(9);
    error_subscribe(r);
    error_relay(nullptr, nullptr, S("postname"), "forwarded text");
    EXPECT_EQ(g_log, std::vector<std::string>{"9:postname forwarded text"});
    error_unsubscribe(r);
    freeobject(r);
}

TEST_F(ErrorRelay, AssistTexts)
{
    void *e = make_error(0);
    ASSERT_NE(e, nullptr);
    char text[512] = "";
    object_method(e, S("assist"), nullptr, reinterpret_cast<void *>(1), nullptr, text);
    EXPECT_STREQ(text, " 1 Turns Error Listening On, 0 Turns It Off");
    object_method(e, S("assist"), nullptr, reinterpret_cast<void *>(2), nullptr, text);
    EXPECT_STREQ(text, " Error Message Output");
    // Created off: not listening.
    g_log.clear();
    EXPECT_EQ(class_findbyname(S("box"), S("error")), object_class(e));
    freeobject(e);
}

TEST_F(ErrorRelay, OutputIntoAnObjectThatRefusesItEndsAtTheStackGuard)
{
    // The refusal is itself an error, relayed into the same box again.
    void *e = make_error(1);
    void *mute = object_alloc(test_class("errortest_plain"));
    ASSERT_EQ(outlet_add(outlet_nth(e, 0), mute), 0);
    console_lines_clear();
    error("loop");
    // Each round posts "doesn't understand"; the outlets' stack guard ends it.
    EXPECT_GT(console_lines_count(), 2);
    freeobject(e);
    freeobject(mute);
}

namespace {

// Ends the process with a failure when a run does not finish in time: a
// deadlock fails the test instead of hanging the suite.
class Watchdog {
public:
    explicit Watchdog(const char *what, int seconds) : m_thread([this, what, seconds] {
        std::unique_lock<std::mutex> lk(m_lock);
        if (!m_cv.wait_for(lk, std::chrono::seconds(seconds), [this] { return m_done; })) {
            std::fprintf(stderr, "%s: did not finish in %d s (deadlock)\n", what, seconds);
            std::_Exit(1);
        }
    })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lk(m_lock);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace

// A worker posts errors while the main thread makes and frees listening
// "error" boxes whose output posts again (so each call into a subscriber
// reaches the scheduler's qelems): neither waits for the other for good, and
// a freed box is never called.
TEST_F(ErrorRelay, PostingWhileListenersComeAndGoFinishes)
{
    Watchdog dog("error relay under load", 120);
    const kiv_atom_long base = error_subscriber_entries();
    std::atomic<bool> stop{false};
    std::atomic<int> posted{0};
    std::thread worker([&] {
        while (!stop.load()) {
            error("worker %d", posted.fetch_add(1));
            if (posted.load() % 64 == 0)
                std::this_thread::yield();
        }
    });
    std::function<void(Rec *)> post_again = [](Rec *) { post("seen"); };
    for (int i = 0; i < 400; i++) {
        Listener l(100 + i, 1, &post_again);
        std::this_thread::yield();
    }
    // go on until the worker has posted while boxes came and went
    while (posted.load() < 2000)
        std::this_thread::yield();
    stop.store(true);
    worker.join();
    EXPECT_EQ(error_subscriber_entries(), base);
    g_log.clear();
    console_lines_clear();
}

// A listener that starts a thread which posts an error and waits for it:
// the relay holds no kernel lock while it calls out, so the other thread's
// post and relay go through, and both errors reach the listener.
TEST_F(ErrorRelay, AListenerThatJoinsAPostingThreadReturns)
{
    Watchdog dog("listener joining a posting thread", 60);
    std::atomic<bool> started{false};
    std::function<void(Rec *)> join_a_poster = [&](Rec *) {
        if (started.exchange(true))
            return;
        std::thread poster([] { error("from the joined thread"); });
        poster.join();
    };
    {
        Listener l(7, 1, &join_a_poster);
        error("first");
    }
    EXPECT_EQ(g_log, (std::vector<std::string>{"7:error first", "7:error from the joined thread"}));
    g_log.clear();
    console_lines_clear();
}
