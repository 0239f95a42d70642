// The routing boxes: gate and switch (inlets pointed straight at outlets)
// and grab (another object's output taken through its own outlets).
#include "objects_support.h"

#include <kiv/kiv_inlet.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_through.h>

using namespace objtest;

namespace {

// Sends messages into gate, switch and grab boxes and compares the lines logged by the sinks on
// their outlets, each line starting with its sink's number. For grab, a Pair object answers the
// message; sink 50 hangs on its own left outlet, so the number tells whether the answer was taken
// by the grab or went down the object's own cord. A test reaches the Pair either by a cord, after
// unhook has removed the box's sink from that outlet, or by a name.
struct Routing : ObjectsTest {};

// A fixture that answers a list by sending it on, and counts its messages.
struct Pair {
    kiv_object ob;
    void *out;
    void *right;
    int calls;
};

// Sends from right to left: first the number of atoms from the right outlet, then the list itself
// from the left one.
void *pair_list(Pair *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    x->calls++;
    outlet_int(x->right, ac);
    outlet_list(x->out, nullptr, short(ac), av);
    return nullptr;
}

void *pair_bang(Pair *x)
{
    x->calls++;
    outlet_bang(x->out);
    return nullptr;
}

kiv_class *pair_class()
{
    // Built on first use and kept, so the class is registered just once however many fixtures are
    // made.
    static kiv_class *c = [] {
        kiv_class *k = class_new("objtest_pair", nullptr, nullptr, sizeof(Pair), nullptr, 0);
        class_addmethod(k, kmeth(pair_list), "list", KIV_A_GIMME, 0);
        class_addmethod(k, kmeth(pair_bang), "bang", 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

struct PairFixture {
    Pair *x;
    Sink *own;
    PairFixture()
    {
        x = static_cast<Pair *>(object_alloc(pair_class()));
        // A new outlet is placed to the left of the existing ones, so the right one is made first.
        x->right = outlet_new(x, nullptr);
        x->out = outlet_new(x, nullptr);
        // 50 lies clear of the outlet numbers the box's own sinks use in these tests.
        own = make_sink(50);
        outlet_add(x->out, own);
    }
    ~PairFixture()
    {
        freeobject(x);
        freeobject(own);
    }
};

// The outlet that grabs leads to the grabbed object only.
void unhook(Box &b, kiv_atom_long k)
{
    outlet_rm(outlet_nth(b.x, k), b.sinks[size_t(k)]);
}

} // namespace

TEST_F(Routing, GateOpensClosesAndPasses)
{
    Box b("gate", "2 1");
    ASSERT_NE(b.x, nullptr);
    EXPECT_EQ(outlet_count(b.x), 2);
    EXPECT_EQ(b.send("foo 1 2", 1), Lines{"0:foo 1 2"});
    // Above the number of outlets the last one opens: 5 on a gate of two opens outlet 2, logged as
    // 1.
    b.send("int 5");
    EXPECT_EQ(b.send("int 9", 1), Lines{"1:int 9"});
    b.send("int 0");
    EXPECT_EQ(b.send("bang", 1), Lines{});
    // A negative number sent to the inlet opens the first outlet, unlike a negative creation
    // argument, which leaves the gate closed.
    b.send("int -3");
    EXPECT_EQ(b.send("list 1 2.5 x", 1), Lines{"0:list 1 2.5f x"});
    // Floats are truncated, so 2.9 opens outlet 2.
    b.send("float 2.9");
    EXPECT_EQ(b.send("float 1.5", 1), Lines{"1:float 1.5f"});
}

TEST_F(Routing, GateCountsAndBang)
{
    // Counts below 1 give one outlet; the other end of the range is 100.
    for (const char *args : {"0", "1", "-4"}) {
        Box b("gate", args);
        EXPECT_EQ(outlet_count(b.x), 1) << args;
    }
    Box big("gate", "200");
    EXPECT_EQ(outlet_count(big.x), 100);
    Box closed("gate", "3");
    EXPECT_EQ(closed.send("bang"), Lines{"0:int 0"});
    Box neg("gate", "3 -1");
    EXPECT_EQ(neg.send("bang"), Lines{"0:int 0"});
    Box over("gate", "3 7");
    EXPECT_EQ(over.send("bang"), Lines{"0:int 3"});
    // The left inlet has no method for "hello", so the message shows up as a console line instead
    // of passing through.
    kivtest::ConsoleMark mark;
    over.send("hello");
    EXPECT_TRUE(mark.has("hello"));
}

TEST_F(Routing, GateTooltipsAndColdLeftInlet)
{
    Box b("gate", "2 2");
    EXPECT_EQ(b.assist(2, 0), "Gate Output 1 (Currently Closed)");
    EXPECT_EQ(b.assist(2, 1), "Gate Output 2 (Currently Open)");
    EXPECT_EQ(b.assist(1, 0), " 0 Closes gate, Non-zero Opens Gate Outlet");
    EXPECT_EQ(b.assist(1, 1), " Incoming Gated Messages");
    EXPECT_EQ(b.inletinfo(0), 1);
    EXPECT_EQ(b.inletinfo(1), 0);
}

TEST_F(Routing, SwitchSelectsOneInput)
{
    Box b("switch", "");
    ASSERT_NE(b.x, nullptr);
    EXPECT_EQ(inlet_count(b.x), 3);
    EXPECT_EQ(b.send("bang"), Lines{"0:int 0"});
    EXPECT_EQ(b.send("int 4", 1), Lines{}) << "all closed";
    // Limited to the last input, 2.
    b.send("int 7");
    EXPECT_EQ(b.send("bang"), Lines{"0:int 2"});
    EXPECT_EQ(b.send("foo 1", 2), Lines{"0:foo 1"});
    EXPECT_EQ(b.send("bang", 2), Lines{"0:bang"});
    EXPECT_EQ(b.send("list 3 x", 2), Lines{"0:list 3 x"});
    EXPECT_EQ(b.send("symbol y", 2), Lines{"0:symbol y"});
    EXPECT_EQ(b.send("int 4", 1), Lines{});
    b.send("int -1");
    EXPECT_EQ(b.send("int 4", 1), Lines{"0:int 4"});
    EXPECT_EQ(b.send("int 4", 2), Lines{});
    // Truncates to 0, which closes the switch.
    b.send("float 0.5");
    EXPECT_EQ(b.send("int 4", 1), Lines{});
    // The smallest 64-bit integer selects the last input, whereas -1 above selected the first.
    b.send("int -9223372036854775808");
    EXPECT_EQ(b.send("bang"), Lines{"0:int 2"});
}

TEST_F(Routing, SwitchSizesAndTooltips)
{
    const struct {
        const char *args;
        kiv_atom_long inputs, open;
    } cases[] = {{"", 2, 0}, {"1", 2, 0}, {"2", 2, 0}, {"3 2", 3, 2}, {"500 3", 100, 3}, {"4 -2", 4, 0},
                 {"4 9", 4, 4}};
    for (const auto &c : cases) {
        Box b("switch", c.args);
        // One inlet more than the inputs, for the control inlet on the left.
        EXPECT_EQ(inlet_count(b.x), c.inputs + 1) << c.args;
        EXPECT_EQ(b.send("bang"), Lines{"0:int " + std::to_string(c.open)}) << c.args;
    }
    Box b("switch", "3 2");
    EXPECT_EQ(b.assist(2, 0), "Output if Open Input Receives Anything");
    EXPECT_EQ(b.assist(1, 0), "0 Turns switch Off, Non-zero Selects Input");
    EXPECT_EQ(b.assist(1, 1), "Switch Input 1 (Currently Closed)");
    EXPECT_EQ(b.assist(1, 2), "Switch Input 2 (Currently Open)");
    EXPECT_EQ(b.inletinfo(0), 1);
    EXPECT_EQ(b.inletinfo(1), 0);
}

TEST_F(Routing, GrabThroughItsRightOutlet)
{
    Box b("grab", "");
    ASSERT_NE(b.x, nullptr);
    ASSERT_EQ(outlet_count(b.x), 2);
    PairFixture pair;
    unhook(b, 1);
    // The rightmost outlet finds the object to address; the outlets left of it hand out its
    // answers.
    ASSERT_EQ(outlet_add(outlet_nth(b.x, 1), pair.x), 0);
    log().clear();
    // Sink 50 stays silent, as the answer leaves by the grab's outlet. The count from the Pair's
    // right outlet has nowhere to go, since only one result outlet is there to take it.
    EXPECT_EQ(b.send("list 1 2"), Lines{"0:list 1 2"});
    EXPECT_EQ(pair.x->calls, 1);
    // afterwards the fixture's own outlet has its connections back
    pair_bang(pair.x);
    EXPECT_EQ(log(), (Lines{"0:list 1 2", "50:bang"}));
    EXPECT_EQ(b.assist(2, 0), "Result of Remote Message");
    EXPECT_EQ(b.assist(2, 1), "Connect to Object That Will Receive Message");
    EXPECT_EQ(b.assist(1, 0), "Message to Send to Object");
}

TEST_F(Routing, GrabSeveralOutletsFromTheLeft)
{
    Box b("grab", "2");
    ASSERT_EQ(outlet_count(b.x), 3);
    PairFixture pair;
    unhook(b, 2);
    outlet_add(outlet_nth(b.x, 2), pair.x);
    // Two result outlets stand in for the Pair's two, in the same order; the count comes first
    // because pair_list sends it first.
    EXPECT_EQ(b.send("list 4 5 6"), (Lines{"1:int 3", "0:list 4 5 6"}));
}

TEST_F(Routing, GrabByName)
{
    Box b("grab", "1 objtest_grabbed");
    ASSERT_NE(b.x, nullptr);
    // With a name given there is no outlet for reaching the object, just the one for results.
    EXPECT_EQ(outlet_count(b.x), 1);
    EXPECT_EQ(b.send("list 1 2"), Lines{}) << "nothing bound to the name";
    PairFixture pair;
    // Binding the object to the symbol is enough; the grab finds it when the message arrives,
    // although the box was made earlier.
    S("objtest_grabbed")->thing = &pair.x->ob;
    EXPECT_EQ(b.send("list 1 2"), Lines{"0:list 1 2"});
    EXPECT_EQ(b.send("bang"), Lines{"0:bang"});
    // Unbound by hand, or the symbol would still point at the object after the fixture frees it.
    S("objtest_grabbed")->thing = nullptr;
    // "set" names another object
    PairFixture other;
    S("objtest_other_grabbed")->thing = &other.x->ob;
    b.send("set objtest_other_grabbed");
    EXPECT_EQ(b.send("list 7"), Lines{"0:list 7"});
    EXPECT_EQ(other.x->calls, 1);
    S("objtest_other_grabbed")->thing = nullptr;
}

TEST_F(Routing, GrabThroughANameRecord)
{
    kiv_through *relay = through_get(S("objtest_relay"));
    ASSERT_NE(relay, nullptr);
    PairFixture pair;
    through_add(relay, nullptr, pair.x);
    Box b("grab", "1 objtest_relay");
    EXPECT_EQ(b.send("list 3 4"), Lines{"0:list 3 4"});
    EXPECT_EQ(pair.x->calls, 1);
    // Once its only receiver is removed, the record still exists but a message to it gives no
    // result.
    through_remove(relay, nullptr, pair.x);
    EXPECT_EQ(b.send("list 3 4"), Lines{});
    through_release(relay);
}

TEST_F(Routing, GrabWithNoResultOutlets)
{
    Box b("grab", "-2");
    // A negative count leaves no result outlets, just the one that leads to the object.
    EXPECT_EQ(outlet_count(b.x), 1);
    PairFixture pair;
    unhook(b, 0);
    outlet_add(outlet_nth(b.x, 0), pair.x);
    EXPECT_EQ(b.send("list 1"), Lines{"50:list 1"}) << "nothing to lend: the object's own cords";
}
