// The boxes that steer a message by its content: route, routepass, messfilt,
// select, and pack's typed elements.
#include "objects_support.h"

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_inlet.h>

using namespace objtest;

namespace {

// A row for run_cases. Outputs are numbered by outlet and compared in order, and an empty expected
// list demands silence.
struct Case {
    const char *cls;
    const char *args;
    const char *steps;
    Lines expected;
};

struct Steering : ObjectsTest {};

// Runs each row on a box of its own, so arguments changed through the right inlets do not carry
// over. A failed ASSERT leaves this helper but not its caller, so a test that goes on after the
// call would still run its later lines.
void run_cases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        Box b(c.cls, c.args);
        ASSERT_NE(b.x, nullptr) << c.cls << " " << c.args;
        EXPECT_EQ(b.run(c.steps), c.expected) << c.cls << " " << c.args << " <- " << c.steps;
    }
}

} // namespace

// The outlet after the last argument takes what matched nothing, so its index equals the number of
// arguments: "route 1 2" rejects to outlet 2. With no arguments there is one entry, 0, and the
// reject outlet is 1.
TEST_F(Steering, RouteMatchesInArgumentOrder)
{
    // After a match route drops the matched item and sends the rest in its simplest form: "foo"
    // leaves a bang, "foo 5" an int, "foo 1 2" a list, and "foo bar 1" the message "bar 1". A
    // right inlet replaces its entry: "route 1 2" given "1:int 5" holds 5 and 2, so 5 now matches
    // at outlet 0 and 1 is rejected at outlet 2. With equal entries messfilt fires the right one
    // first, the reverse of route. It also compares selectors and not values, so "messfilt 3"
    // rejects the int 3.
    run_cases({
        // no arguments: routes 0
        {"route", "", "int 0", {"0:bang"}},
        {"route", "", "int 1", {"1:int 1"}},
        // every match fires, the left one first
        {"route", "1 1", "int 1", {"0:bang", "1:bang"}},
        {"route", "1 2 1", "int 1", {"0:bang", "2:bang"}},
        // a float never matches a whole-number entry, nor a whole number a float entry
        {"route", "2", "float 2.", {"1:float 2f"}},
        {"route", "2.", "int 2", {"1:int 2"}},
        {"route", "2.5", "float 2.5", {"0:bang"}},
        // in a list both kinds of number match each other
        {"route", "2", "list 2. 7", {"0:int 7"}},
        {"route", "2.", "list 2 7 8", {"0:list 7 8"}},
        {"route", "2", "list 2 7.5", {"0:float 7.5f"}},
        {"route", "2", "list 2", {"0:bang"}},
        {"route", "2", "list 3 4", {"1:list 3 4"}},
        // the type words
        {"route", "int", "int 9", {"0:int 9"}},
        {"route", "float", "float 1.5", {"0:float 1.5f"}},
        {"route", "bang", "bang", {"0:bang"}},
        {"route", "foo", "bang", {"1:bang"}},
        {"route", "list", "list 1 2", {"0:list 1 2"}},
        {"route", "list", "list a 2", {"1:list a 2"}},
        // the rest of a message
        {"route", "foo", "foo 1 2", {"0:list 1 2"}},
        {"route", "foo", "foo", {"0:bang"}},
        {"route", "foo", "foo bar 1", {"0:bar 1"}},
        {"route", "foo", "foo 5", {"0:int 5"}},
        {"route", "foo", "baz 5", {"1:baz 5"}},
        {"route", "a b", "list b c 1", {"1:c 1"}},
        // routepass passes the whole message
        {"routepass", "foo", "foo 1 2", {"0:foo 1 2"}},
        {"routepass", "2", "list 2 7", {"0:list 2 7"}},
        {"routepass", "2", "int 2", {"0:int 2"}},
        {"routepass", "bang", "bang", {"0:bang"}},
        // the right inlets change the arguments; an empty list does nothing
        {"route", "1 2", "1:int 5|int 5|int 1", {"0:bang", "2:int 1"}},
        {"route", "1 2", "2:foo|foo 3", {"1:int 3"}},
        {"route", "1 2", "2:list bar 9|bar 3", {"1:int 3"}},
        {"route", "1 2", "1:float 1.5|float 1.5", {"0:bang"}},
        {"route", "1", "1:bang|bang", {"0:bang"}},
        {"route", "1", "list|1:list|int 1", {"0:bang"}},
        // messfilt: by selector, from the last argument to the first
        {"messfilt", "int float", "int 3", {"0:int 3"}},
        {"messfilt", "int float", "float 3.5", {"1:float 3.5f"}},
        {"messfilt", "int float", "symbol x", {"2:symbol x"}},
        {"messfilt", "foo foo", "foo 1 2", {"1:list 1 2", "0:list 1 2"}},
        {"messfilt", "foo", "foo", {"0:bang"}},
        {"messfilt", "foo", "foo bar 2", {"0:bar 2"}},
        {"messfilt", "list", "list 1 2", {"0:list 1 2"}},
        {"messfilt", "bang 3", "bang", {"0:bang"}},
        {"messfilt", "3", "int 3", {"1:int 3"}},
    });
}

TEST_F(Steering, RouteAssistAndShape)
{
    Box r("route", "foo 2 1.5");
    ASSERT_NE(r.x, nullptr);
    // Three arguments give three right inlets beside the left one, and three match outlets beside
    // the reject outlet.
    EXPECT_EQ(inlet_count(r.x), 4);
    EXPECT_EQ(outlet_count(r.x), 4);
    EXPECT_EQ(r.assist(1, 0), "Number or list to be Routed");
    // Inlets and outlets are offset by one here: inlet 1 changes the first argument, foo, while
    // outlet 1 belongs to the second, 2.
    EXPECT_EQ(r.assist(1, 1), "Change Selector for Match foo");
    EXPECT_EQ(r.assist(1, 3), "Change Selector for Match 1.5");
    EXPECT_EQ(r.assist(2, 1), "Outputs if Input Matches 2");
    EXPECT_EQ(r.assist(2, 3), "Input if Input Doesn't Match");
    char name[512] = "";
    // The method writes its answer into the caller's buffer, so the text is checked there and not
    // through a return value.
    object_method(r.x, S("helpname"), name);
    EXPECT_STREQ(name, "route");
    Box p("routepass", "foo");
    // The buffer still holds "route" at this point, so the check passes only if this call really
    // writes the new name.
    object_method(p.x, S("helpname"), name);
    EXPECT_STREQ(name, "routepass");
    Box m("messfilt", "a b c d e f g h i j k l");
    EXPECT_EQ(outlet_count(m.x), 11); // ten slots and the reject
    EXPECT_EQ(m.assist(2, 2), "Message Arguments if Message is c");
    EXPECT_EQ(m.assist(2, 10), "Input Message if Message Doesn't Match");
    // l is the twelfth argument and lies beyond the ten slots, so it is no selector here and comes
    // out at the reject outlet.
    EXPECT_EQ(m.send("l"), Lines({"10:l"}));
}

// Unlike route, select stops at the first match: "3 3" with int 3 gives one bang, from outlet 0.
TEST_F(Steering, SelectFiresTheFirstMatchOnly)
{
    // A float argument starts out strict, so "select 1.5" rejects int 1. Sending 1.5 to the right
    // inlet makes the comparison loose: both sides are cut to whole numbers, and 1 then matches.
    // In the same way 2.9 matches 2.5 only after the inlet was used. With no argument the box is
    // loose from the start, and a list stores its second atom before testing the first. So "list 7
    // 7" matches at once, while "list 4 7" rejects 4 and leaves 7 to match later. With the
    // argument 4 the list stores nothing, and a later 7 is rejected.
    run_cases({
        {"select", "", "int 0", {"0:bang"}},
        {"select", "", "float 0.7", {"0:bang"}},
        {"select", "", "int 1", {"1:int 1"}},
        {"select", "3 3", "int 3", {"0:bang"}},
        {"select", "1 2 3", "int 3", {"2:bang"}},
        // a float value is matched by whole numbers only when loose
        {"select", "1.5", "int 1", {"1:int 1"}},
        {"select", "1.5", "1:float 1.5|int 1", {"0:bang"}},
        {"select", "1.5", "1:int 7|int 1", {"1:int 1"}},
        {"select", "1.5", "float 1.5", {"0:bang"}},
        {"select", "2", "float 2.9", {"0:bang"}},
        {"select", "2.5", "float 2.9", {"1:float 2.9f"}},
        {"select", "2.5", "1:float 2.5|float 2.9", {"0:bang"}},
        // symbols and other selectors
        {"select", "foo", "bang", {"1:symbol bang"}},
        {"select", "bang", "bang", {"0:bang"}},
        {"select", "foo", "symbol foo", {"0:bang"}},
        {"select", "foo", "symbol bar", {"1:symbol bar"}},
        {"select", "foo", "foo 1 2", {"0:bang"}},
        {"select", "foo", "bar 1 2", {"1:bar 1 2"}},
        {"select", "foo", "1:bar|bar", {"0:bang"}},
        // lists: the loose rule sets the first value from the second atom
        {"select", "", "list 4 7", {"1:int 4"}},
        {"select", "", "list 4 7|int 7", {"1:int 4", "0:bang"}},
        {"select", "", "list 7 7", {"0:bang"}},
        {"select", "4", "list 4 7", {"0:bang"}},
        {"select", "4", "list 4 7|int 7", {"0:bang", "1:int 7"}},
        {"select", "foo", "list foo 1", {"0:bang"}},
        {"select", "foo", "list bar 1", {"1:bar"}},
        {"select", "1", "in1 5|int 5", {"0:bang"}},
        // inlets beyond the values change nothing
        {"select", "1 2", "2:int 9|int 9", {"1:bang"}},
    });
}

TEST_F(Steering, SelectAssistAndNames)
{
    // The short name builds an object of the same class, so its class name reads select.
    Box s("sel", "foo 2");
    ASSERT_NE(s.x, nullptr);
    EXPECT_EQ(object_classname(s.x), S("select"));
    EXPECT_EQ(inlet_count(s.x), 3);
    EXPECT_EQ(outlet_count(s.x), 3);
    EXPECT_EQ(s.assist(1, 0), "Value to be Tested");
    // The text quotes the value held by that inlet. Inlet 2 sets the second value, whereas outlet
    // 0 reports the first.
    EXPECT_EQ(s.assist(1, 2), "Set Value (2) to Match");
    EXPECT_EQ(s.assist(2, 0), "bang if Input Matches foo");
    EXPECT_EQ(s.assist(2, 2), "Input if Input Doesn't Match");
    EXPECT_EQ(s.inletinfo(1), 1);
    // the legacy creator answers both names
    kiv_atom a = kivtest::atom_long(3);
    for (const char *name : {"select", "sel"}) {
        // This goes through the object bound to "#N" by message, not through the test's Box. The
        // result belongs to the caller and is freed below.
        void *x = typedmess(S("#N")->thing, S(name), 1, &a);
        ASSERT_NE(x, nullptr) << name;
        EXPECT_EQ(object_classname(x), S("select"));
        freeobject(x);
    }
}

// The argument fixes an element's type and later input is converted to it: 2.7 sent to an int
// element is stored as 2, and a symbol sent there becomes 0.
TEST_F(Steering, PackConvertsToEachElementsType)
{
    // A list fills elements from the inlet it enters and the surplus is dropped: "1:list 7 8 9" in
    // three elements gives 0 7 8. Input at the right inlets and "set" store without output. If the
    // first element is a symbol it becomes the message name, so "pack foo 1" sends "foo 1" and not
    // a list. "nth" counts from 1, and 0 or a number past the end sends nothing.
    run_cases({
        {"pack", "", "1:int 3|int 1", {"0:list 1 3"}},
        {"pack", "0 0.5 foo", "float 2.7", {"0:list 2 0.5f foo"}},
        {"pack", "0 0.5 foo", "1:int 4|2:int 5|bang", {"0:list 0 4f "}},
        {"pack", "i f s", "bang", {"0:list 0 0f s"}},
        {"pack", "foo 1", "bang", {"0:foo 1"}},
        {"pack", "0 0", "list 7 8 9", {"0:list 7 8"}},
        {"pack", "0 0 0", "1:list 7 8 9|bang", {"0:list 0 7 8"}},
        {"pack", "0 0", "set 7 8", {}},
        {"pack", "0 0", "set 7 8|bang", {"0:list 7 8"}},
        {"pack", "1 2.5", "nth 2", {"0:float 2.5f"}},
        {"pack", "1 2.5", "nth 1", {"0:int 1"}},
        {"pack", "1 2.5", "nth 0|nth 3", {}},
        {"pack", "a 2.5", "nth 1", {"0:a"}},
        {"pack", "0 0", "bar 1", {"0:list 0 1"}},
        {"pack", "x 0", "bar 1", {"0:bar 1"}},
        {"pack", "0 0", "symbol foo", {"0:list 0 0"}},
        {"pack", "0 x", "1:symbol foo|1:float 2.5|bang", {"0:list 0 "}},
        {"pack", "0 x", "1:symbol foo|bang", {"0:list 0 foo"}},
        {"pack", "0 0.", "float -2.7|1:list 3 9", {"0:list -2 0f"}},
        {"pack", "0 0", "1:bang", {}},
        {"pack", "0 0", "list 1 2.5|1:list a|bang", {"0:list 1 2", "0:list 1 0"}},
    });
}

TEST_F(Steering, PackSendAssistAndPreset)
{
    // "list" is a second creator name for pack, as the class name check shows.
    Box p("list", "0 0.5 foo");
    ASSERT_NE(p.x, nullptr);
    EXPECT_EQ(object_classname(p.x), S("pack"));
    EXPECT_EQ(p.assist(1, 0), "int to be Element 1 In List, Causes Output");
    EXPECT_EQ(p.assist(1, 1), "float to be Element 2 In List");
    EXPECT_EQ(p.assist(1, 2), "symbol to be Element 3 In List");
    EXPECT_EQ(p.assist(2, 0), "Combined list from Inputs");
    EXPECT_EQ(p.inletinfo(1), 1);

    // "send" calls the bound object directly, the outlet stays quiet
    Sink *bound = make_sink(7);
    S("steering_target")->thing = &bound->ob;
    EXPECT_EQ(p.send("send steering_target"), Lines({"7:list 0 0.5f foo"}));
    // The rule for a leading symbol holds for send as well: the receiver gets the message go with
    // 2, not a list.
    Box q("pack", "go 2");
    EXPECT_EQ(q.send("send steering_target"), Lines({"7:go 2"}));
    EXPECT_EQ(q.send("send nobody_bound_here"), Lines());
    // Unbind first and free second, so the symbol does not keep a pointer to a dead sink.
    S("steering_target")->thing = nullptr;
    freeobject(bound);
    {
        kivtest::ConsoleMark cap;
        q.send("send 3");
        EXPECT_TRUE(cap.has("missing or incorrect arguments to send"));
    }

    // "preset" appends itself, its class, "list" and the elements
    kiv_binbuf *buf = binbuf_new();
    // The box finds the buffer through this symbol. The cast is needed because thing is an object
    // pointer.
    S("_preset")->thing = reinterpret_cast<kiv_object *>(buf);
    object_method(p.x, S("preset"));
    // Cleared at once, so nothing can append while the atoms are read back, and the last call of
    // this test finds no buffer.
    S("_preset")->thing = nullptr;
    std::vector<kiv_atom> got;
    // The two offsets are the reading position. They start at 0 and each call moves them on until
    // it returns non-zero at the end.
    kiv_atom_long to = 0, vo = 0;
    kiv_atom a;
    while (binbuf_getatom(buf, &to, &vo, &a) == 0)
        got.push_back(a);
    // This must stop the test, because the lines below index the vector. Three leading atoms and
    // three elements make six; the seventh is counted but not looked at.
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0].type, KIV_A_OBJ);
    // The first atom is the box itself, compared by pointer, not a name for it.
    EXPECT_EQ(got[0].w.o, p.x);
    EXPECT_EQ(word(got[1]), "pack");
    EXPECT_EQ(word(got[2]), "list");
    EXPECT_EQ(words(3, got.data() + 3), " 0 0.5f foo");
    freeobject(buf);
    object_method(p.x, S("preset")); // no buffer: nothing
}
