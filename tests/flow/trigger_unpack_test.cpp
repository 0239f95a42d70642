// The trigger and unpack boxes: their conversion tables, right-to-left order,
// stored values and assistance texts.
#include "flow_support.h"

using namespace flowtest;

namespace {

// Puts a box under test with one recorder on each outlet. The recorder's number is the outlet
// index, so a log line such as "2:float 7.0" tells which outlet fired, and the order of the lines
// tells when.
struct Box {
    void *x = nullptr;
    std::vector<Rec *> sinks;
    Box(const char *cls, const char *args)
    {
        kiv_class *c = class_findbyname(S("box"), S(cls));
        EXPECT_NE(c, nullptr);
        Atoms a(args);
        using ctor = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
        // The class keeps its constructor as an untyped function pointer; it is cast back to its
        // signature and called directly with the parsed arguments.
        x = fn_as<ctor>(c->c_newmess.m_fun)(S(cls), a.count(), a.data());
        for (kiv_atom_long i = 0; i < outlet_count(x); i++) {
            sinks.push_back(make_rec(int(i)));
            EXPECT_EQ(outlet_add(outlet_nth(x, i), sinks.back()), 0);
        }
    }
    ~Box()
    {
        // The box goes first, so it is never left connected to recorders that have been freed.
        freeobject(x);
        for (Rec *r : sinks)
            freeobject(r);
    }
    // "int 7", "bang", "list 1 2", "foo 1 2" ...
    std::vector<std::string> send(const char *msg)
    {
        // Each call returns only the output of its own message.
        log().clear();
        Atoms a(msg);
        // The first atom is the message name and the rest are its arguments: "list 1 2" becomes
        // list with two atoms.
        typedmess(x, a.v[0].w.s, a.count() - 1, a.data() + 1);
        return log();
    }
};

using Lines = std::vector<std::string>;

// The expected lines stand in order of arrival, which puts the rightmost outlet first.
struct Case {
    const char *args;
    const char *msg;
    Lines expected;
};

struct Boxes : FlowTest {};

} // namespace

TEST_F(Boxes, TriggerConversionTable)
{
    // Arguments i and f convert the first element, so "list 1.5 2 3" gives 1 and 1.5, and a symbol
    // there gives 0. Constants such as 5 or foo go out whatever comes in. "#1" passes on the first
    // number of a list, as int or float. Without arguments there are two outlets, and an empty
    // list sends nothing.
    const Case cases[] = {
        {"b i f", "int 7", {"2:float 7.0", "1:int 7", "0:bang"}},
        {"foo", "int 3", {"0:foo"}},
        {"foo", "bang", {"0:foo"}},
        {"foo", "list 1 2", {"0:foo"}},
        {"a", "bang", {"0:a"}},
        {"5 2.5 x", "bar 1", {"2:x", "1:float 2.5", "0:int 5"}},
        {"i f l s", "bang", {"3:bang", "2:bang", "1:float 0.0", "0:int 0"}},
        {"i f l s", "int 4", {"3:", "2:int 4", "1:float 4.0", "0:int 4"}},
        {"i f l s", "float 2.7", {"3:", "2:float 2.7", "1:float 2.7", "0:int 2"}},
        {"i f l s", "list 1.5 2 3", {"3: 1.5 2 3", "2:list 1.5 2 3", "1:float 1.5", "0:int 1"}},
        {"i f l s", "list x 2", {"3: x 2", "2:list x 2", "1:float 0.0", "0:int 0"}},
        {"i f l s b", "foo 1 2", {"4:bang", "3:foo 1 2", "2:foo 1 2", "1:float 0.0", "0:int 0"}},
        {"l s", "foo", {"1:foo", "0:foo"}},
        {"#1", "bang", {"0:bang"}},
        {"#1", "int 3", {"0:int 3"}},
        {"#1", "list 3 4", {"0:int 3"}},
        {"#1", "list 2.5 4", {"0:float 2.5"}},
        {"#1", "list sym 1", {"0: sym 1"}},
        {"#1", "foo 9", {"0:foo 9"}},
        {"", "int 4", {"1:int 4", "0:int 4"}},
        {"i", "list", {}},
    };
    for (const Case &c : cases) {
        // A new box for each row, so no row can depend on the one before.
        Box t("trigger", c.args);
        EXPECT_EQ(t.send(c.msg), c.expected) << "trigger " << c.args << " <- " << c.msg;
    }
}

TEST_F(Boxes, TriggerOutletTypesAndAlias)
{
    Box t("t", "b i f l getx foo");
    // Stops the test here if the count is wrong, since the loop below reaches for outlets by
    // index.
    ASSERT_EQ(outlet_count(t.x), 6);
    // Null means an outlet without a type, as for l and getx; a constant such as foo gives its own
    // name as the type.
    const char *types[] = {"bang", "int", "float", nullptr, nullptr, "foo"};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(outlet_type(outlet_nth(t.x, i)), types[i] ? S(types[i]) : nullptr) << i;
    Box plain("trigger", "");
    EXPECT_EQ(outlet_type(outlet_nth(plain.x, 0)), nullptr);
    char text[512];
    // The fourth argument selects the side, 1 for inlets and 2 for outlets; the index follows, and
    // the answer is written into text.
    object_method(t.x, S("assist"), nullptr, reinterpret_cast<void *>(intptr_t(1)), nullptr, text);
    EXPECT_STREQ(text, "Message to be Fanned to Multiple Outputs");
    const char *outs[] = {"Output Order 6 (bang)", "Output Order 5 (int)", "Output Order 4 (float)",
                          "Output Order 3 (list)", "Output Order 2 (getx)", "Output Order 1 (foo)",
                          "Output Order 0 (bang)"};
    // The order number counts down from the left: outlet 0 of six is 6 and outlet 5 is 1. Index 6
    // is past the last outlet and still gets a text, with order 0.
    for (intptr_t i = 0; i < 7; i++) {
        object_method(t.x, S("assist"), nullptr, reinterpret_cast<void *>(intptr_t(2)),
                      reinterpret_cast<void *>(i), text);
        EXPECT_STREQ(text, outs[i]);
    }
}

TEST_F(Boxes, UnpackConversionTable)
{
    // Only outlets that get an element fire: "list 1 2" into three outlets leaves the third
    // silent, and elements beyond the last outlet are dropped. The name of another message counts
    // as its first element, so "foo 3 4" sends foo and 3. A number sent to a first outlet made
    // with a symbol gives nothing, and bang sends the values from the arguments.
    const Case cases[] = {
        {"0 0 0", "list 1 2", {"1:int 2", "0:int 1"}},
        {"xyz 0", "foo 3 4", {"1:int 3", "0:foo"}},
        {"f f", "int 3", {"0:float 3.0"}},
        {"i f", "list 2.7 5", {"1:float 5.0", "0:int 2"}},
        {"i f", "list x y", {"1:float 0.0", "0:int 0"}},
        {"xyz 0", "int 5", {}},
        {"xyz 0", "list abc 1 2", {"1:int 1", "0:abc"}},
        {"", "list 8 9 10", {"1:int 9", "0:int 8"}},
        {"1 2.5 s", "bang", {"2:s", "1:float 2.5", "0:int 1"}},
    };
    for (const Case &c : cases) {
        Box u("unpack", c.args);
        EXPECT_EQ(u.send(c.msg), c.expected) << "unpack " << c.args << " <- " << c.msg;
    }
}

TEST_F(Boxes, UnpackRemembersValues)
{
    Box u("unpack", "0 0 0");
    EXPECT_EQ(u.send("list 1 2"), (Lines{"1:int 2", "0:int 1"}));
    // The third outlet got no element from the list, so it still sends the 0 it was made with.
    EXPECT_EQ(u.send("bang"), (Lines{"2:int 0", "1:int 2", "0:int 1"}));
    // A single number goes to the first outlet only, cut to 7 because that outlet holds an int.
    EXPECT_EQ(u.send("float 7.9"), (Lines{"0:int 7"}));
    // The 7 has replaced the stored 1, while the 2 from the list is still there.
    EXPECT_EQ(u.send("bang"), (Lines{"2:int 0", "1:int 2", "0:int 7"}));
    char text[512];
    object_method(u.x, S("assist"), nullptr, reinterpret_cast<void *>(intptr_t(2)),
                  reinterpret_cast<void *>(intptr_t(1)), text);
    // The text counts elements from 1, so outlet index 1 is element 2.
    EXPECT_STREQ(text, "Element 2 of List");
    object_method(u.x, S("assist"), nullptr, reinterpret_cast<void *>(intptr_t(1)), nullptr, text);
    EXPECT_STREQ(text, "List to be Unpacked");
}

TEST_F(Boxes, TriggerFeedsUnpackInOrder)
{
    // trigger l b -> the bang first reaches the right sink, then the list an unpack.
    Box u("unpack", "0 0");
    kiv_class *c = class_findbyname(S("box"), S("trigger"));
    Atoms args("l b");
    using ctor = void *(*)(kiv_symbol *, kiv_atom_long, kiv_atom *);
    // Built by hand and not as a Box, because its left outlet has to feed the unpack box instead
    // of a recorder.
    void *t = fn_as<ctor>(c->c_newmess.m_fun)(S("trigger"), args.count(), args.data());
    Rec *right = make_rec(9);
    ASSERT_EQ(outlet_add(outlet_nth(t, 0), u.x), 0);
    ASSERT_EQ(outlet_add(outlet_nth(t, 1), right), 0);
    log().clear();
    Atoms l("4 5");
    // The name is passed separately here, so the atoms hold the list elements alone.
    typedmess(t, S("list"), l.count(), l.data());
    // The right outlet's bang arrives first; only then does the list reach unpack, which sends 5
    // from its right outlet before 4 from its left.
    EXPECT_EQ(log(), (Lines{"9:bang", "1:int 5", "0:int 4"}));
    // Freed while the unpack box it feeds still exists; that one goes at the end of the test.
    freeobject(t);
    freeobject(right);
}
