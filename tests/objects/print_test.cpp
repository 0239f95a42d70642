// The "print" box: each message one console line under the box's name, the
// exact texts (float precisions, list cut at 2047 characters, an uncut
// "anything", big numbers), the time prefixes, dictionaries, the name it
// gives the console, its assistance and menu item, and the bubble's text
// handed over while another thread prints.
#include "objects_support.h"

#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_sysmem.h>

#include <atomic>
#include <thread>

using namespace objtest;

namespace {

struct Line {
    std::string name, text;
    int kind;
};

// The lines posted since the mark, with the names the console gives them.
std::vector<Line> lines_since(kiv_atom_long mark)
{
    std::vector<Line> out;
    std::vector<char> text(1 << 16);
    for (kiv_atom_long i = mark; i < console_lines_count(); i++) {
        kiv_console_line rec{};
        if (console_lines_get(i, &rec, text.data(), text.size()) == 0)
            out.push_back({rec.name ? rec.name : "", text.data(), rec.kind});
    }
    return out;
}

struct Print : ::testing::Test {
    kiv_atom_long mark = 0;
    std::vector<void *> made;
    void SetUp() override
    {
        kivtest::ensure_kernel();
        console_lines_clear();
        mark = console_lines_count();
    }
    void TearDown() override
    {
        for (void *x : made)
            freeobject(x);
    }
    void *make(const char *args)
    {
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        atom_setparse(&ac, &av, args);
        void *x = object_new_typed(S("box"), S("print"), ac, av);
        sysmem_freeptr(av);
        EXPECT_NE(x, nullptr) << args;
        made.push_back(x);
        return x;
    }
    std::vector<Line> lines() { return lines_since(mark); }
    std::string last() { return lines().empty() ? std::string() : lines().back().text; }
};

void send(void *x, const char *msg, const char *args)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    atom_setparse(&ac, &av, args);
    object_method_typed(x, S(msg), ac, av, nullptr);
    sysmem_freeptr(av);
}

TEST_F(Print, EachLineCarriesTheNameOfTheBox)
{
    send(make("foo"), "int", "3");
    send(make(""), "bang", "");
    send(make("5"), "float", "0.5");
    send(make("@popup 1"), "bang", "");
    std::vector<Line> l = lines();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0].name, "foo");
    EXPECT_EQ(l[0].text, "3");
    EXPECT_EQ(l[1].name, "print"); // no name of its own: the console shows its class
    EXPECT_EQ(l[1].text, "bang");
    EXPECT_EQ(l[2].name, "5");
    EXPECT_EQ(l[3].name, "print");
    for (const Line &x : l)
        EXPECT_EQ(x.kind, 0);
}

TEST_F(Print, FloatsByPrecisionAndListsAsText)
{
    struct Case {
        const char *args, *msg, *in, *text;
    } cases[] = {
        {"", "float", "0.5", "0.500000"},
        {"@floatprecision 1", "float", "0.5", "0.50"},
        {"@floatprecision 2", "float", "0.5", "0.500000000000"},
        {"@floatprecision 5", "float", "0.5", "0.500000"},
        {"", "list", "0.5 1", "0.5 1"},
        {"@floatprecision 1", "list", "0.5 1 2.25", "0.5 1 2.25"},
        {"@floatprecision 2", "list", "0.125 hello", "0.125 hello"},
        {"", "symbol", "foo", "symbol foo"},
        {"", "hello", "1 2.5 \"two words\"", "hello 1 2.5 two words"},
        {"", "int", "-42", "-42"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.msg + " " + c.in);
        send(make(c.args), c.msg, c.in);
        EXPECT_EQ(last(), c.text);
    }
    void *x = make("");
    kiv_atom big;
    atom_setfloat(&big, 1e300);
    object_method_typed(x, S("float"), 1, &big, nullptr);
    const std::string t = last();
    EXPECT_EQ(t.size(), 301u + 7u);
    EXPECT_EQ(t.substr(0, 1), "1");
    EXPECT_EQ(t.substr(t.size() - 7), ".000000");
}

TEST_F(Print, AListIsCutAt2047CharactersAnAnythingIsNot)
{
    void *x = make("");
    std::vector<kiv_atom> av(1000);
    for (kiv_atom &a : av)
        atom_setsym(&a, S("abcd"));
    object_method_typed(x, S("list"), kiv_atom_long(av.size()), av.data(), nullptr);
    EXPECT_EQ(last().size(), 2047u);
    object_method_typed(x, S("word"), kiv_atom_long(av.size()), av.data(), nullptr);
    EXPECT_EQ(last().size(), 4u + 1000u * 5u);
}

TEST_F(Print, TimePrefixesUseTheSchedulersTime)
{
    kiv_scheduler *s = scheduler_new();
    kiv_scheduler *previous = scheduler_set(s);
    scheduler_settime(s, 1234.56);
    void *t = make("@time 1");
    send(t, "bang", "");
    EXPECT_EQ(last(), "1234.6 ms - bang");
    void *both = make("@time 1 @deltatime 1");
    send(both, "bang", "");
    scheduler_settime(s, 1734.56);
    send(both, "bang", "");
    EXPECT_EQ(last(), "1734.6 ms 500.0 ms - bang");
    void *delta = make("@deltatime 1");
    send(delta, "int", "1");
    EXPECT_EQ(last(), "1734.6 ms - 1"); // since 0
    scheduler_set(previous);
    freeobject(s);
}

TEST_F(Print, ADictionaryByName)
{
    void *x = make("d");
    send(x, "dictionary", "dtest_no_such_dictionary");
    std::vector<Line> l = lines();
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].text, "dictionary dtest_no_such_dictionary");
}

TEST_F(Print, AssistanceAndTheMenuItem)
{
    void *x = make("");
    char text[512] = "";
    object_method(x, S("assist"), nullptr, reinterpret_cast<void *>(1), nullptr, text);
    EXPECT_STREQ(text, " Anything to be Printed in Kiv Window");
    text[0] = 0;
    object_method(x, S("assist"), nullptr, reinterpret_cast<void *>(1), reinterpret_cast<void *>(1), text);
    EXPECT_STREQ(text, "");
    kiv_atom_long n = 0;
    kiv_symbol **items = nullptr;
    object_method(x, S("objectspecific_enumerate"), &n, &items);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(items[0], S("Show Output"));
    sysmem_freeptr(items);
    object_method(x, S("objectspecific_itemchosen"), S("Show Output")); // no patcher: nothing
    kiv_symbol *name = nullptr;
    object_method(make("print"), S("postname"), &name);
    EXPECT_EQ(name, S(""));
}

TEST_F(Print, ThePopupCanBeSwitchedWhileAnotherThreadPrints)
{
    void *x = make("busy");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load())
            send(x, "int", "7");
    });
    for (int i = 0; i < 200; i++) {
        object_attr_setlong(x, S("popup"), i & 1);
        qelem_service(); // the bubble task, on this thread
    }
    stop.store(true);
    writer.join();
    object_attr_setlong(x, S("popup"), 1);
    send(x, "int", "8");
    qelem_service();
    console_lines_clear();
}

} // namespace
