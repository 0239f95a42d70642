// Inlet records: numbered records, the general form, translation of arriving
// messages, cold inlets, re-targeting, freeing and the extension placeholder.
#include "flow_support.h"

#include <kiv/kiv_obex.h>

#include "kernel/flow/outlet_private.h"

#include <cmath>

using namespace flowtest;

namespace {

struct Inlets : FlowTest {};

bool has_line(const std::string &line)
{
    return console_count(line) > 0;
}

bool has_line_containing(const std::string &part)
{
    for (auto &l : console())
        if (l.find(part) != std::string::npos)
            return true;
    return false;
}

} // namespace

TEST_F(Inlets, NumberedRecordsAndTheirOrder)
{
    // The records are made right to left, 2 before 1, and the lookups below count from the left.
    // Index 0 is the object itself, so two records give a count of 3, and index 3 finds nothing.
    Rec *x = make_rec(1);
    void *r2 = intin(x, 2);
    void *r1 = intin(x, 1);
    ASSERT_NE(r1, nullptr);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(inlet_nth(x, 0), x);
    EXPECT_EQ(inlet_nth(x, 1), r1);
    EXPECT_EQ(inlet_nth(x, 2), r2);
    EXPECT_EQ(inlet_nth(x, 3), nullptr);
    EXPECT_EQ(inlet_count(x), 3);
    EXPECT_EQ(inlet_type(r1), S("int"));
    EXPECT_EQ(inlet_destination(r1), x);
    console_lines_clear();
    // Numbers 10 and 0 are both refused with null and leave no record behind, which is why the
    // count is still 3 afterwards.
    EXPECT_EQ(intin(x, 10), nullptr);
    EXPECT_EQ(floatin(x, 0), nullptr);
    EXPECT_TRUE(has_line("1:- external object error:"));
    EXPECT_TRUE(has_line("1:inlet 10 out of range"));
    EXPECT_EQ(inlet_count(x), 3);
    freeobject(x);
}

// A numbered record whose method its owner lacks is still made: the miss is
// reported when it is made and what arrives there reaches nothing.
TEST_F(Inlets, ARecordForAMissingMethodIsMadeAndReportsIt)
{
    Rec *owner = make_rec(0), *x = make_rec(1);
    console_lines_clear();
    void *in5 = intin(x, 5);
    ASSERT_NE(in5, nullptr);
    EXPECT_TRUE(has_line_containing("doesn't understand \"in5\"")) << console().size();
    void *in1 = intin(x, 1);
    void *out = outlet_new(owner, nullptr);
    // Both records get the same int 4 through the same outlet. The in1 case shows that this path
    // does deliver, so the empty log for in5 comes from its missing method. Each round removes its
    // connection, so the next one reaches only its own record.
    for (auto [to, expected] : {std::pair{in5, std::vector<std::string>{}},
                                std::pair{in1, std::vector<std::string>{"1:in1 4"}}}) {
        log().clear();
        ASSERT_EQ(outlet_add(out, to), 0);
        outlet_int(out, 4);
        EXPECT_EQ(log(), expected);
        outlet_rm(out, to);
    }
    freeobject(owner);
    freeobject(x);
}

// The record does the converting, not the sender. An int record cuts floats toward zero (2.9 gives
// 2, -2.9 gives -2), a float record turns int 3 into 3.0, and an untyped record passes selector
// and atoms on unchanged to its destination.
TEST_F(Inlets, ArrivingMessagesAreTranslated)
{
    Rec *owner = make_rec(0), *x = make_rec(1);
    void *in1 = intin(x, 1);
    void *ft1 = floatin(x, 1);
    void *sm1 = inlet4(x, x, "symbol", "sm1");
    void *untyped = inlet_new(x, nullptr);
    // An untyped outlet takes any selector, so each message gets as far as the record, which then
    // has to translate or refuse it.
    void *out = outlet_new(owner, nullptr);
    struct Case {
        void *to;
        const char *msg; // selector and atoms
        const char *expected;
    } cases[] = {
        {in1, "int 5", "1:in1 5"},         {in1, "float 2.9", "1:in1 2"},   {in1, "float -2.9", "1:in1 -2"},
        {ft1, "float 0.5", "1:ft1 0.5"},   {ft1, "int 3", "1:ft1 3.0"},     {sm1, "symbol foo", "1:sm1 symbol foo"},
        {untyped, "int 4", "1:int 4"},     {untyped, "bang", "1:bang"},     {untyped, "list 1 2", "1:list 1 2"},
        {untyped, "hello 7", "1:hello 7"},
    };
    for (auto &c : cases) {
        log().clear();
        ASSERT_EQ(outlet_add(out, c.to), 0);
        Atoms a(c.msg);
        kiv_symbol *sel = a.v[0].w.s;
        // Atom 0 is the selector, so the arguments start one atom later and number one fewer:
        // "list 1 2" parses to three atoms and sends two.
        outlet_anything(out, sel, short(a.count() - 1), a.data() + 1);
        EXPECT_EQ(log(), (std::vector<std::string>{c.expected})) << c.msg;
        outlet_rm(out, c.to);
    }
    // Wrong messages for a typed record: reported for the owner, nothing delivered.
    struct Bad {
        void *to;
        const char *msg;
        const char *error;
    } bad[] = {
        {in1, "bang", "inlet: bang: wrong message int"},
        {in1, "list 1 2", "inlet: list: wrong message or type"},
        {in1, "foo", "inlet: wrong message or type"},
        {sm1, "int 1", "inlet: int: wrong message or type symbol"},
    };
    // Log and console are cleared in each round, otherwise a line left by an earlier case could
    // satisfy or spoil the checks of this one.
    for (auto &b : bad) {
        log().clear();
        console_lines_clear();
        ASSERT_EQ(outlet_add(out, b.to), 0);
        Atoms a(b.msg);
        outlet_anything(out, a.v[0].w.s, short(a.count() - 1), a.data() + 1);
        EXPECT_TRUE(log().empty()) << b.msg;
        EXPECT_TRUE(has_line_containing(b.error)) << b.msg;
        outlet_rm(out, b.to);
    }
    freeobject(owner);
    freeobject(x);
}

namespace {

// A cold right inlet stores; the left inlet outputs the sum.
struct Adder {
    kiv_object ob;
    // Only in1 writes this. The grab test sends 3 without setting it and expects 3 out, so it
    // relies on a new object starting with 0 here.
    kiv_atom_long right;
    void *out;
};

// Adds without changing the stored operand, so later ints on the left reuse it until in1 stores
// another.
void *adder_int(Adder *x, kiv_atom_long n)
{
    outlet_int(x->out, n + x->right);
    return nullptr;
}

// Stores and sends nothing, which makes the inlet cold. A new value shows up only at the next int
// on the left.
void *adder_in1(Adder *x, kiv_atom_long n)
{
    x->right = n;
    return nullptr;
}

Adder *make_adder()
{
    // The static initializer runs once, so the class is registered a single time although several
    // tests make adders.
    static kiv_class *c = [] {
        kiv_class *k = class_new("flowtest_adder", nullptr, nullptr, sizeof(Adder), nullptr, 0);
        class_addmethod(k, kmeth(adder_int), "int", KIV_A_LONG, 0);
        class_addmethod(k, kmeth(adder_in1), "in1", KIV_A_LONG, 0);
        class_register(nullptr, k);
        return k;
    }();
    auto *x = static_cast<Adder *>(object_alloc(c));
    // The record delivers to the "in1" method, so the class must have one. Its pointer isn't kept:
    // tests reach it through inlet_nth(a, 1), and it is freed with its owner.
    intin(x, 1);
    x->out = intout(x);
    return x;
}

} // namespace

// A typed record answers a typed outlet's check itself: int, float and list
// reach int and float records, anything else is refused with the two error
// lines, and an accepted connection delivers through the record.
TEST_F(Inlets, TypedRecordsAnswerTheConnectionCheck)
{
    Rec *owner = make_rec(0), *x = make_rec(1);
    void *in1 = intin(x, 1);
    void *ft1 = floatin(x, 1);
    void *sm1 = inlet4(x, x, "symbol", "sm1");
    struct Case {
        const char *type;
        void *to;
        bool accepted;
    } cases[] = {
        {"int", in1, true},      {"float", in1, true},   {"list", in1, true},   {"symbol", in1, false},
        {"int", ft1, true},      {"float", ft1, true},   {"list", ft1, true},   {"bang", ft1, false},
        {"symbol", sm1, true},   {"int", sm1, false},    {"list", sm1, false},
    };
    for (auto &c : cases) {
        void *out = outlet_new(owner, c.type);
        console_lines_clear();
        // The two calls report success in opposite ways: outlet_canadd gives 1 for an acceptable
        // connection, while outlet_add gives 0 once it is made.
        EXPECT_EQ(outlet_canadd(out, c.to), c.accepted ? 1 : 0) << c.type;
        EXPECT_EQ(outlet_add(out, c.to), c.accepted ? 0 : 1) << c.type;
        // The error names the outlet's type, not the record's: a "symbol" outlet refused by the
        // int record in1 yields (doesn't match "symbol").
        const std::string doesnt = std::string("(doesn't match \"") + c.type + "\")";
        EXPECT_EQ(has_line_containing(doesnt), !c.accepted) << c.type;
        EXPECT_EQ(has_line_containing("can't connect"), !c.accepted) << c.type;
        // Only an accepted connection exists to be removed; outlet_rm reports an error for one
        // that isn't in the table.
        if (c.accepted)
            outlet_rm(out, c.to);
        outlet_delete(out);
    }
    void *out = outlet_new(owner, "int");
    ASSERT_EQ(outlet_add(out, in1), 0);
    log().clear();
    outlet_int(out, 6);
    EXPECT_EQ(log(), (std::vector<std::string>{"1:in1 6"}));
    outlet_rm(out, in1);
    freeobject(owner);
    freeobject(x);
}

TEST_F(Inlets, ColdInletsStoreWithoutOutput)
{
    Rec *src = make_rec(0), *sink = make_rec(9);
    Adder *a = make_adder();
    void *left = outlet_new(src, "int");
    void *right = outlet_new(src, "int");
    // Connecting to the object itself means its left inlet; the right inlet is reached through its
    // record.
    ASSERT_EQ(outlet_add(left, a), 0);
    ASSERT_EQ(outlet_add(right, inlet_nth(a, 1)), 0);
    ASSERT_EQ(outlet_add(a->out, sink), 0);
    // The right value has to arrive first. 30 is stored silently, then 12 on the left sends 12 +
    // 30 = 42. In the other order the left int would be added to the old operand.
    outlet_int(right, 30);
    EXPECT_TRUE(log().empty());
    outlet_int(left, 12);
    EXPECT_EQ(log(), (std::vector<std::string>{"9:int 42"}));
    freeobject(a);
    freeobject(src);
    freeobject(sink);
}

TEST_F(Inlets, RetargetingLooksTheMethodUpAgain)
{
    Rec *owner = make_rec(0), *x = make_rec(1), *d2 = make_rec(2);
    void *r = inlet4(x, x, "int", "in2");
    // With neither type nor method given, the record is untyped and forwards each message under
    // its own selector.
    void *u = inlet4(x, x, nullptr, nullptr);
    void *out = outlet_new(owner, "int");
    ASSERT_EQ(outlet_add(out, r), 0);
    outlet_int(out, 1);
    // The outlet stays connected to the same record, and only the destination behind it changes.
    // The second int therefore calls in2 of d2, with no need to reconnect.
    inlet_to(r, d2);
    outlet_int(out, 2);
    EXPECT_EQ(log(), (std::vector<std::string>{"1:in2 1", "2:in2 2"}));
    // An untyped record keeps passing messages on, now to its new destination.
    outlet_rm(out, r);
    ASSERT_EQ(outlet_add(out, u), 0);
    inlet_to(u, d2);
    log().clear();
    outlet_int(out, 3);
    EXPECT_EQ(log(), (std::vector<std::string>{"2:int 3"}));
    for (Rec *o : {owner, x, d2})
        freeobject(o);
}

TEST_F(Inlets, FreeingARecordRemovesItsConnectionsFirst)
{
    Rec *a = make_rec(0), *b = make_rec(5), *x = make_rec(1);
    void *r = intin(x, 1);
    void *oa = outlet_new(a, "int");
    void *ob = outlet_new(b, nullptr);
    ASSERT_EQ(outlet_add(oa, r), 0);
    ASSERT_EQ(outlet_add(ob, r), 0);
    // This outlet now reaches x twice, through the record and directly. Deleting the record must
    // drop the first connection and keep the second.
    ASSERT_EQ(outlet_add(ob, x), 0);
    inlet_delete(r);
    EXPECT_EQ(inlet_count(x), 1);
    // outlet_isconnectedto also counts connections made through an object's inlet records, so 0
    // for x shows that the one through r is gone.
    EXPECT_EQ(outlet_isconnectedto(oa, x), 0);
    EXPECT_EQ(outlet_isconnectedto(ob, x), 1); // the left inlet stays
    console_lines_clear();
    outlet_int(oa, 1); // nothing left to reach
    outlet_int(ob, 2);
    EXPECT_EQ(log(), (std::vector<std::string>{"1:int 2"}));
    // A connection left pointing at the deleted record would be reported as a bad receiver, so an
    // empty console shows that both outlets really dropped theirs.
    EXPECT_TRUE(console().empty());
    // Freeing the owner frees its records, whose feeders drop their connections.
    void *r2 = intin(x, 1);
    ASSERT_EQ(outlet_add(oa, r2), 0);
    freeobject(x);
    EXPECT_EQ(outlet_isconnectedto(oa, r2), 0);
    outlet_rm(ob, x); // the left-inlet connection is the caller's to remove
    outlet_int(oa, 3);
    freeobject(a);
    freeobject(b);
}

TEST_F(Inlets, ExtensionPlaceholderHeadsAnInletlessChain)
{
    Rec *x = make_rec(1);
    ASSERT_EQ(object_obex_storelong(x, S("flowtest_key"), 17), 0);
    // Storing a value on an object without records makes the placeholder, which doesn't count as
    // an inlet. Even index 0 finds nothing until a real record exists; then the left inlet counts
    // too, giving 2 for one record.
    EXPECT_EQ(inlet_count(x), 0);
    EXPECT_EQ(inlet_nth(x, 0), nullptr);
    void *r = inlet_append(x, x, S("int"), S("in1"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(inlet_count(x), 2);
    EXPECT_EQ(inlet_nth(x, 1), r);
    kiv_atom_long v = 0;
    EXPECT_EQ(object_obex_lookuplong(x, S("flowtest_key"), &v), 0);
    EXPECT_EQ(v, 17);
    // A record made at the head takes the extension over.
    void *r0 = intin(x, 2);
    EXPECT_EQ(inlet_nth(x, 1), r0);
    // The value is reset before each lookup, so a lookup that wrote nothing couldn't pass on the
    // 17 read earlier.
    v = 0;
    EXPECT_EQ(object_obex_lookuplong(x, S("flowtest_key"), &v), 0);
    EXPECT_EQ(v, 17);
    // Deleting every record leaves the extension in a new placeholder.
    inlet_delete(r0);
    inlet_delete(r);
    EXPECT_EQ(inlet_count(x), 0);
    v = 0;
    EXPECT_EQ(object_obex_lookuplong(x, S("flowtest_key"), &v), 0);
    EXPECT_EQ(v, 17);
    freeobject(x);
}

TEST_F(Inlets, FloatToIntMethod)
{
    Rec *x = make_rec(4);
    // The conversion drops the fraction, so -7.8 becomes -7, where rounding down would give -8.
    // The result goes straight to the object's "int" method, with no record or outlet involved.
    inlet_floattoint(x, -7.8);
    EXPECT_EQ(log(), (std::vector<std::string>{"4:int -7"}));
    freeobject(x);
}

TEST_F(Inlets, GrabLendsTheGrabbersOutlets)
{
    Rec *grabber = make_rec(0), *grabbed_sink = make_rec(1), *own_sink = make_rec(2);
    Adder *target = make_adder();
    void *gout = outlet_new(grabber, nullptr); // the outlet the target's output is lent
    void *to_target = outlet_new(grabber, nullptr);
    ASSERT_EQ(outlet_add(to_target, target), 0);
    ASSERT_EQ(outlet_add(gout, grabbed_sink), 0);
    ASSERT_EQ(outlet_add(target->out, own_sink), 0);
    Atoms three("3");
    // The target computes 3 + 0 and sends it through its own outlet, but during the grab that
    // outlet uses the connections of gout. Only grabbed_sink hears it, and own_sink stays silent.
    EXPECT_EQ(outlet_grab(to_target, gout, S("int"), 1, three.data()), reinterpret_cast<void *>(1));
    EXPECT_EQ(log(), (std::vector<std::string>{"1:int 3"}));
    log().clear();
    typedmess(target, S("int"), 1, three.data()); // its own connections are back
    EXPECT_EQ(log(), (std::vector<std::string>{"2:int 3"}));
    freeobject(target);
    for (Rec *r : {grabber, grabbed_sink, own_sink})
        freeobject(r);
}

// Converting a double that doesn't fit the integer type is undefined in C++, so the record has to
// limit it first. 1e300 and -1e300 become the largest and smallest 64-bit values, and NaN becomes
// 0.
TEST_F(Inlets, FloatsOutsideTheRangeSaturate)
{
    Rec *owner = make_rec(0), *x = make_rec(1);
    void *in1 = intin(x, 1);
    void *out = outlet_new(owner, "float");
    ASSERT_EQ(outlet_add(out, in1), 0);
    outlet_float(out, 1e300);
    outlet_float(out, -1e300);
    outlet_float(out, std::nan(""));
    EXPECT_EQ(log(), (std::vector<std::string>{"1:in1 9223372036854775807", "1:in1 -9223372036854775808",
                                               "1:in1 0"}));
    freeobject(owner);
    freeobject(x);
}
