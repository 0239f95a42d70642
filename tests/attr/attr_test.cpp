// Attribute objects, class attributes, filters and object attribute access.
#include <gtest/gtest.h>

#include <kiv/kiv_attr.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_sysmem.h>

#include "attr_test_util.h"
#include "kernel/builtin.h"
#include "kernel/attributes/attr_private.h"
#include "kiv_test_atoms.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace attrtest;

namespace {

// Attributes reach these fields by offsetof alone, so the type name given in thing_class has to
// suit the field's width. Four attributes ("i32", "refused", "hidden" and "getter") sit over the
// one field i32, so a test can look at i32 to see whether a write through any of them got in.
struct Thing {
    kiv_object ob;
    unsigned char c8;
    kiv_int32 l32;
    kiv_int32 i32;
    kiv_atom_long al;
    float f32;
    double f64;
    kiv_symbol *sym;
    void *obj;
    kiv_atom atom;
    int16_t fp;
    kiv_int32 arr[5];
    // Number of entries of arr in use, written by the "arr" attribute along with the values. A
    // test may also set it by hand, even past the five entries arr has.
    kiv_int32 arrcount;
    kiv_int32 plain[5];
    double scaled;
    double clipped;
    kiv_int32 clippedlong;
};

// What the callbacks below saw, kept in globals because they are plain functions. SetUp empties
// them, and a test that cares about one step clears them again just before it.
std::vector<std::string> g_notes;
std::vector<kiv_atom> g_dumped;
std::string g_dumpname;

// Records a notice as "message:attribute". The data is taken to be an attribute; when it is null
// or has no name the entry ends at the colon, as in "willfree:", so expected lists have to spell
// it that way.
void *thing_notify(Thing *, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    auto *a = static_cast<kiv_attr *>(data);
    g_notes.push_back(std::string(msg->name) + ":" + (a && a->name ? a->name->name : ""));
    return nullptr;
}

// Keeps a copy of the atoms, since the tests read them after the call has returned. Nothing here
// marks that no call came, so a test for silence must clear g_dumped first.
void *thing_dumpout(Thing *, kiv_symbol *name, short ac, kiv_atom *av)
{
    g_dumpname = name->name;
    g_dumped.assign(av, av + ac);
    return nullptr;
}

// Stores nothing and fails with a number of its own, so a test that gets -7 back knows it came
// from this setter and not from the library's own checks.
kiv_err refuse_set(void *, void *, kiv_atom_long, kiv_atom *)
{
    return -7;
}

// Builds the class on the first call and hands out the same one afterwards. Its attribute objects
// are therefore shared by every Thing and every test in the process: a flag changed on one of them
// stays changed until something resets it.
kiv_class *thing_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("attrtest_thing", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        class_addmethod(k, kmeth(thing_notify), "notify", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(thing_dumpout), "dumpout", KIV_A_CANT, 0);
        struct F {
            const char *name, *type;
            size_t off;
        };
        // Name, type and place of the attributes with no accessors of their own. The type string,
        // not the C++ type of the field, decides how many bytes are read and written.
        const F fs[] = {{"c8", "char", offsetof(Thing, c8)},        {"l32", "long", offsetof(Thing, l32)},
                        {"i32", "int32", offsetof(Thing, i32)},     {"al", "atom_long", offsetof(Thing, al)},
                        {"f32", "float32", offsetof(Thing, f32)},   {"f64", "float64", offsetof(Thing, f64)},
                        {"sym", "symbol", offsetof(Thing, sym)},    {"obj", "object", offsetof(Thing, obj)},
                        {"atom", "atom", offsetof(Thing, atom)},    {"fp", "filepath", offsetof(Thing, fp)},
                        {"scaled", "float64", offsetof(Thing, scaled)}, {"clipped", "float64", offsetof(Thing, clipped)},
                        {"clippedlong", "long", offsetof(Thing, clippedlong)}};
        for (const F &f : fs)
            class_addattr(k, attr_offset_new(f.name, S(f.type), 0, nullptr, nullptr, kiv_uint32(f.off)));
        // This one is given the offset of arrcount, so a write of three values also sets the count
        // to 3 and a read returns that many.
        class_addattr(k, attr_offset_array_new("arr", S("long"), 5, 0, nullptr, nullptr, offsetof(Thing, arrcount),
                                               offsetof(Thing, arr)));
        // A count offset of 0 stands for "no count field". It can't be mistaken for a real one,
        // because the object header lies at offset 0.
        class_addattr(k, attr_offset_array_new("plain", S("long"), 5, 0, nullptr, nullptr, 0, offsetof(Thing, plain)));
        class_addattr(k, attr_offset_new("refused", S("long"), 0, nullptr, kmeth(refuse_set), offsetof(Thing, i32)));
        // Both opaque flags are set, so messages and typed arguments can neither read nor write
        // it.
        class_addattr(k, attr_offset_new("hidden", S("long"), KIV_ATTR_GET_OPAQUE_USER | KIV_ATTR_SET_OPAQUE_USER,
                                         nullptr, nullptr, offsetof(Thing, i32)));
        class_addattr(k, attr_offset_new("getter", S("long"), 0, nullptr, nullptr, offsetof(Thing, i32)));
        // Scale of 100 with both bounds switched off: 0.5 is stored as 50 and not pulled down to
        // the zero given as a bound.
        attr_addfilter_clip_scale(class_attr_get(k, S("scaled")), 100, 0, 0, 0, 0);
        // Minimum 0 and maximum 1, both switched on, applied on writing only: 1.7 is stored as 1
        // and -3 as 0.
        attr_addfilterset_clip(class_attr_get(k, S("clipped")), 0, 1, 1, 1);
        attr_addfilterset_clip(class_attr_get(k, S("clippedlong")), 0, 1, 1, 1);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// Registers without choosing a name, then reads back the name the object was given and attaches
// the object to itself under it. Without that last attach thing_notify would not hear the object's
// own notices and g_notes would stay empty.
Thing *make_thing()
{
    auto *t = static_cast<Thing *>(object_alloc(thing_class()));
    object_register(S("nobox"), nullptr, t);
    object_attach(S("nobox"), nullptr, t);
    kiv_symbol *name = nullptr;
    object_obex_getregname(t, nullptr, &name);
    object_attach(S("nobox"), name, t); // self-attached: hears its own notifications
    return t;
}

// Gives each test a fresh Thing that hears itself. Some tests compare g_notes as a whole without
// clearing it first, so nothing in make_thing may leave a note behind once the lists are emptied.
class Attr : public ::testing::Test {
protected:
    void SetUp() override
    {
        quiet();
        g_notes.clear();
        g_dumped.clear();
        g_dumpname.clear();
        t = make_thing();
    }
    // Freeing the object sends its last notices to thing_notify, so g_notes is not empty after a
    // test; the next SetUp clears it. A test must not free t itself, or it would be freed twice.
    void TearDown() override { freeobject(t); }
    Thing *t = nullptr;
};

// Short names for atom makers: whole number, floating point and symbol from text.
constexpr auto L = kivtest::atom_long;
constexpr auto F = kivtest::atom_float;
constexpr auto Y = kivtest::atom_sym;
} // namespace

// Writes each value through the attribute call and reads it back the same way, so what comes out
// shows what the storage could hold. 300 in a byte leaves 300 - 256 = 44, and 70000 in 16 bits
// leaves 70000 - 65536 = 4464.
TEST_F(Attr, TypeWidthsAsATable)
{
    struct Case {
        const char *attr;
        kiv_atom in;
        int type_out;
        double out;
    };
    const Case cases[] = {
        {"l32", L(4294967296LL), KIV_A_LONG, 0},          // "long" is 32 bits
        {"l32", L(4294967295LL), KIV_A_LONG, -1},
        {"i32", L(2147483648LL), KIV_A_LONG, -2147483648.0},
        {"al", L(4294967296LL), KIV_A_LONG, 4294967296.0}, // "atom_long" keeps 64
        {"c8", L(300), KIV_A_LONG, 44},                    // unsigned byte
        {"c8", L(-1), KIV_A_LONG, 255},
        {"fp", L(70000), KIV_A_LONG, 4464},                // 16-bit path id
        {"f32", F(0.1), KIV_A_FLOAT, double(0.1f)},
        {"f64", F(0.1), KIV_A_FLOAT, 0.1},
        {"f64", L(3), KIV_A_FLOAT, 3.0},
        {"l32", F(2.9), KIV_A_LONG, 2},
    };
    for (const Case &c : cases) {
        kiv_atom in = c.in;
        ASSERT_EQ(object_attr_setvalueof(t, S(c.attr), 1, &in), 0) << c.attr;
        // A zero count with a null pointer asks the getter to allocate the atoms; the caller then
        // owns them and has to free them with sysmem_freeptr.
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        ASSERT_EQ(object_attr_getvalueof(t, S(c.attr), &ac, &av), 0);
        ASSERT_EQ(ac, 1);
        EXPECT_EQ(av[0].type, c.type_out) << c.attr;
        // Exact comparison is fine here because the expected number went through the same
        // conversion: the float row expects double(0.1f), which is not equal to 0.1.
        EXPECT_EQ(atom_getfloat(av), c.out) << c.attr;
        sysmem_freeptr(av);
    }
    EXPECT_EQ(sizeof(t->l32), 4u);
    EXPECT_EQ(attribute_type_size(S("long")), 4);
    EXPECT_EQ(attribute_type_size(S("atom")), 16);
    // An unknown type, or none, has size 0 and leaves a line on the console; a null type is
    // printed there as NULL.
    EXPECT_EQ(attribute_type_size(S("nonsense")), 0);
    EXPECT_TRUE(console_has("attribute: unknown type 'nonsense'"));
    EXPECT_EQ(attribute_type_size(nullptr), 0);
    EXPECT_TRUE(console_has("attribute: unknown type 'NULL'"));
}

TEST_F(Attr, SymbolObjectAndAtomValues)
{
    EXPECT_EQ(object_attr_setsym(t, S("sym"), S("hello")), 0);
    EXPECT_EQ(object_attr_getsym(t, S("sym")), S("hello"));
    void *o = object_alloc(make_class("attrtest_plain", sizeof(kiv_object)));
    object_attr_setobj(t, S("obj"), o);
    EXPECT_EQ(object_attr_getobj(t, S("obj")), o);
    // The write replaces the pointer with null, which also means t no longer refers to o when o is
    // freed at the end.
    object_attr_setlong(t, S("obj"), 5);
    EXPECT_EQ(t->obj, nullptr) << "a non-object atom stores null";
    // An attribute of type "atom" keeps the type along with the value, so the field holds a symbol
    // atom and not a converted number.
    kiv_atom a = Y("whole");
    object_attr_setvalueof(t, S("atom"), 1, &a);
    EXPECT_EQ(t->atom.type, KIV_A_SYM);
    EXPECT_EQ(t->atom.w.s, S("whole"));
    freeobject(o);
}

TEST_F(Attr, ArraysWithAndWithoutACount)
{
    // Fills both arrays with a value the writes below don't use, so an untouched entry (9) can be
    // told from a zeroed one (0).
    for (int i = 0; i < 5; i++)
        t->arr[i] = t->plain[i] = 9;
    kiv_atom v[3] = {L(1), L(2), L(3)};
    object_attr_setvalueof(t, S("arr"), 3, v);
    EXPECT_EQ(t->arrcount, 3);
    EXPECT_EQ(t->arr[3], 9) << "the rest is left as it was";
    object_attr_setvalueof(t, S("plain"), 3, v);
    EXPECT_EQ(t->plain[2], 3);
    EXPECT_EQ(t->plain[3], 0) << "without a count the rest is zeroed";
    EXPECT_EQ(t->plain[4], 0);

    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_attr_getvalueof(t, S("arr"), &ac, &av);
    EXPECT_EQ(ac, 3);
    sysmem_freeptr(av);

    kiv_atom_long five[5] = {5, 6, 7, 8, 9};
    object_attr_setlong_array(t, S("plain"), 5, five);
    // The caller can also bring its own memory: count 2 and a pointer to two atoms. The five
    // values are cut to the two that fit, and the pointer comes back unchanged, so there is
    // nothing to free.
    kiv_atom two[2];
    ac = 2;
    av = two;
    object_attr_getvalueof(t, S("plain"), &ac, &av);
    EXPECT_EQ(ac, 2);
    EXPECT_EQ(av, two);
    kiv_atom_long got[2] = {};
    // The return value is how many values the attribute has, not how many were copied: 5 here,
    // although got has room for two and receives two. A caller must not use it as the number of
    // valid entries without comparing it with its own size.
    EXPECT_EQ(object_attr_getlong_array(t, S("plain"), 2, got), 5);
    EXPECT_EQ(got[0], 5);
    EXPECT_EQ(got[1], 6);

    t->arrcount = 99; // a count beyond the capacity is clamped on reading
    ac = 0;
    av = nullptr;
    object_attr_getvalueof(t, S("arr"), &ac, &av);
    EXPECT_EQ(ac, 5);
    sysmem_freeptr(av);
}

TEST_F(Attr, ClipAndScaleFilters)
{
    struct Case {
        const char *attr;
        kiv_atom in;
        int type;
        double stored;
    };
    const Case cases[] = {{"clipped", F(1.7), KIV_A_FLOAT, 1.0},
                          {"clipped", L(-3), KIV_A_FLOAT, 0.0},
                          {"clipped", F(0.25), KIV_A_FLOAT, 0.25},
                          {"clippedlong", F(1.7), KIV_A_LONG, 1},
                          {"clippedlong", F(-0.5), KIV_A_LONG, 0}};
    for (const Case &c : cases) {
        kiv_atom in = c.in;
        object_attr_setvalueof(t, S(c.attr), 1, &in);
        // Looks at the field itself and not through the getter, which proves the value was clipped
        // on its way in and not on its way out.
        double stored = std::strcmp(c.attr, "clipped") == 0 ? t->clipped : t->clippedlong;
        EXPECT_EQ(stored, c.stored) << c.attr << " " << atom_getfloat(&c.in);
    }
    // The scale works in both directions: 0.5 * 100 is stored as 50, and the read gives 50 / 100 =
    // 0.5 again.
    object_attr_setfloat(t, S("scaled"), 0.5);
    EXPECT_DOUBLE_EQ(t->scaled, 50.0);
    EXPECT_DOUBLE_EQ(object_attr_getfloat(t, S("scaled")), 0.5);

    auto *a = static_cast<kiv_attr *>(class_attr_get(thing_class(), S("clipped")));
    // Asking the attribute for its "set" method gives the entry point that runs the filter first.
    // The raw setter stays in a->set, and code that called it directly would skip the clip.
    EXPECT_EQ(object_method(a, S("getmethod"), S("set")), reinterpret_cast<void *>(attr_accessor(a, true)));
    EXPECT_NE(reinterpret_cast<kiv_method>(object_method(a, S("getmethod"), S("set"))), a->set)
        << "the filter wrapper, not the setter";
}

TEST_F(Attr, FilteredWriteOfMoreThan256Atoms)
{
    // Made without an offset, the attribute keeps its values in a buffer of its own, so its length
    // isn't bound to a field of Thing. 300 values are enough to pass 256, and the last one,
    // back[299], shows that the tail was both kept and clipped from 2.0 to 1.0.
    void *a = attribute_new("many", S("float64"), 0, nullptr, nullptr);
    attr_addfilterset_clip(a, 0, 1, 1, 1);
    object_addattr(t, a);
    std::vector<double> v(300, 2.0);
    EXPECT_EQ(object_attr_setdouble_array(t, S("many"), 300, v.data()), 0);
    std::vector<double> back(300);
    EXPECT_EQ(object_attr_getdouble_array(t, S("many"), 300, back.data()), 300);
    EXPECT_EQ(back[0], 1.0);
    EXPECT_EQ(back[299], 1.0) << "every atom went through the filter, none was cut";
}

TEST_F(Attr, GetAndSetThroughMessages)
{
    kiv_atom v[2] = {L(10), L(20)};
    kiv_atom rv;
    // The attribute's name sent as a message writes it, and "get" in front of the name reads it.
    // The read has no return path of its own: it answers through the object's "dumpout" method,
    // with the bare name "arr".
    EXPECT_EQ(object_method_typed(t, S("arr"), 2, v, &rv), 0);
    EXPECT_EQ(t->arrcount, 2);
    EXPECT_EQ(t->arr[1], 20);
    EXPECT_EQ(object_method_typed(t, S("getarr"), 0, nullptr, &rv), 0);
    EXPECT_EQ(g_dumpname, "arr");
    ASSERT_EQ(g_dumped.size(), 2u);
    EXPECT_EQ(atom_getlong(&g_dumped[1]), 20);

    // Not for the user: neither read nor written by message.
    t->i32 = 4;
    kiv_atom one = L(77);
    object_method_typed(t, S("hidden"), 1, &one, &rv);
    EXPECT_EQ(t->i32, 4);
    // Still holds the atoms of "arr" from above, which would look like an answer to the next
    // message.
    g_dumped.clear();
    object_method_typed(t, S("gethidden"), 0, nullptr, &rv);
    EXPECT_TRUE(g_dumped.empty());

    // An attribute named "get..." cannot be set by message: "getter" reads "ter".
    object_method_typed(t, S("getter"), 1, &one, &rv);
    EXPECT_EQ(t->i32, 4);
}

namespace {

// Destroys the object in the middle of a write to it. Whatever runs after the setter may no longer
// touch the object, nor an attribute the object owned.
kiv_err freeing_set(void *x, void *, kiv_atom_long, kiv_atom *)
{
    freeobject(x);
    return 0;
}

// Says that the value is as it was. The writer of the attribute sees plain success (0) and not
// this code; the one effect is that no notice goes out.
kiv_err unchanged_set(void *, void *, kiv_atom_long, kiv_atom *)
{
    return kiv_attr_set_unchanged;
}

// Kept apart from thing_class because one of its setters frees the object. Like that class it is
// built once and shared.
kiv_class *noted_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("attrtest_noted", nullptr, nullptr, sizeof(Thing), nullptr, 0);
        class_addmethod(k, kmeth(thing_notify), "notify", KIV_A_CANT, 0);
        class_addattr(k, attr_offset_new("kept", S("long"), 0, nullptr, nullptr, offsetof(Thing, i32)));
        class_addattr(k, attr_offset_new("frees", S("long"), 0, nullptr, kmeth(freeing_set), offsetof(Thing, i32)));
        class_addattr(k, attr_offset_new("same", S("long"), 0, nullptr, kmeth(unchanged_set), offsetof(Thing, i32)));
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace

// A write tells the object it was made on, once, while the object is still
// there after its setter (an own attribute's or a class one's); a setter that
// frees it, or says nothing changed, leaves no notice.
TEST_F(Attr, AWriteNoticeGoesToTheObjectStillThere)
{
    // own puts the attribute on the object instead of using the class's; notes is what a single
    // write must leave; freed says the setter destroys the object.
    struct Case {
        const char *name;
        bool own;
        std::vector<std::string> notes;
        kiv_err result;
        bool freed;
    };
    const Case cases[] = {
        {"kept", false, {"attr_modified:kept"}, 0, false},
        {"ownkept", true, {"attr_modified:ownkept"}, 0, false},
        {"frees", false, {"willfree:", "free:"}, 0, true}, // (its own end, then nothing)
        {"ownfrees", true, {"willfree:", "free:"}, 0, true}, // (its attribute goes with it)
        {"same", false, {}, 0, false},
        {"absent", false, {}, KIV_ERR_GENERIC, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        auto *x = static_cast<Thing *>(object_alloc(noted_class()));
        ASSERT_NE(x, nullptr);
        object_register(S("nobox"), nullptr, x);
        kiv_symbol *name = nullptr;
        object_obex_getregname(x, nullptr, &name);
        object_attach(S("nobox"), name, x);
        // Own attributes lie over l32 while the class's lie over i32, so the value check further
        // down can tell which of the two was written.
        if (k.own) {
            ASSERT_EQ(object_addattr(x, attr_offset_new(k.name, S("long"), 0, nullptr,
                                                         k.freed ? kmeth(freeing_set) : nullptr, offsetof(Thing, l32))),
                      0);
        }
        // Adding an own attribute sends a notice too, so the list is emptied after the setup and
        // before the first write.
        g_notes.clear();
        // A row whose setter frees the object gets one round, since there is nothing left to write
        // to. The others write 40, 41 and 42, which shows that each write gives its notice once
        // and not just the first.
        for (int round = 0; round < (k.freed ? 1 : 3); round++) {
            kiv_atom v = L(40 + round);
            EXPECT_EQ(object_attr_setvalueof(x, S(k.name), 1, &v), k.result);
            EXPECT_EQ(g_notes, k.notes) << "round " << round;
            g_notes.clear();
        }
        EXPECT_EQ(object_isnogood(x), k.freed ? 1 : 0);
        if (!k.freed) {
            // "same" succeeds without storing anything, so the final 42 is expected from the other
            // successful rows only.
            if (k.result == 0 && std::string(k.name) != "same") {
                EXPECT_EQ(k.own ? x->l32 : x->i32, 42);
            }
            // Rows that freed the object in the setter must not reach this, or it would be freed
            // twice.
            freeobject(x);
        }
    }
}

TEST_F(Attr, WritesMarkModifiedAndNotifyWhateverTheSetterSays)
{
    auto *a = static_cast<kiv_attr *>(class_attr_get(thing_class(), S("refused")));
    // The flag sits on the shared class attribute, so an earlier write may have left it set.
    // Cleared here, it can only come from the write that follows.
    a->flags &= ~kiv_uint32(KIV_ATTR_DIRTY);
    kiv_atom one = L(1);
    // The setter's -7 reaches the caller, yet the attribute is marked dirty and the notice is sent
    // all the same: neither depends on the setter having succeeded.
    EXPECT_EQ(object_attr_setvalueof(t, S("refused"), 1, &one), -7);
    EXPECT_TRUE(a->flags & KIV_ATTR_DIRTY);
    EXPECT_EQ(g_notes, std::vector<std::string>{"attr_modified:refused"});
    g_notes.clear();
    EXPECT_EQ(object_attr_setvalueof(t, S("nothing"), 1, &one), -1);
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(object_attr_touch(t, S("nothing")), -1);
    // One unknown name makes the whole call return -1, but the names that do exist are still
    // touched, so "refused" gives its notice.
    EXPECT_EQ(object_attr_touch_parse(t, "refused nothing 3"), -1);
    EXPECT_EQ(g_notes, std::vector<std::string>{"attr_modified:refused"});
    object_attr_cleardirty_all(t);
    EXPECT_FALSE(a->flags & KIV_ATTR_DIRTY);
}

TEST_F(Attr, CharShortcutsAndTypedReads)
{
    // The single value goes through a signed char, so 200 becomes 200 - 256 = -56. The array call
    // below takes unsigned bytes and keeps 200.
    object_attr_setchar(t, S("i32"), 200);
    EXPECT_EQ(t->i32, -56);
    unsigned char b = 200;
    object_attr_setchar_array(t, S("i32"), 1, &b);
    EXPECT_EQ(t->i32, 200);
    EXPECT_EQ(object_attr_getchar(t, S("i32")), 200);
    // Null arguments and unknown names are answered, not crashed on: reads give 0 or null, writes
    // give -1.
    EXPECT_EQ(object_attr_getlong(nullptr, S("i32")), 0);
    EXPECT_EQ(object_attr_getsym(t, S("nothing")), nullptr);
    EXPECT_EQ(object_attr_setlong(t, nullptr, 1), -1);
    EXPECT_EQ(object_attr_setlong_array(t, S("plain"), 2, nullptr), -1);
}

TEST_F(Attr, ArgumentGroups)
{
    kiv_atom av[8] = {Y("a"), Y("b"), Y("@arr"), L(10), L(20), Y("@sym"), Y("red"), Y("@bogus")};
    // Counts the plain arguments before the first one starting with "@". That is at index 2 here;
    // with no such argument the whole count is returned, and 0 for an empty list.
    EXPECT_EQ(attr_args_offset(8, av), 2);
    EXPECT_EQ(attr_args_offset(2, av), 2);
    EXPECT_EQ(attr_args_offset(0, nullptr), 0);
    // A group runs from its "@name" up to the next one: "@arr" takes 10 and 20, "@sym" takes red.
    // The unknown name at the end is reported and does not undo the groups before it.
    attr_args_process(t, 8, av);
    EXPECT_EQ(t->arrcount, 2);
    EXPECT_EQ(t->arr[0], 10);
    EXPECT_EQ(t->sym, S("red"));
    EXPECT_TRUE(console_has("attrtest_thing: \"bogus\" is not a valid attribute argument"));
    // An attribute closed to the user is reported in the same words as one that doesn't exist.
    kiv_atom hid[2] = {Y("@hidden"), L(1)};
    attr_args_process(t, 2, hid);
    EXPECT_TRUE(console_has("\"hidden\" is not a valid attribute argument"));
}

TEST_F(Attr, TextAndPlaceholders)
{
    void *a = attribute_new("ten", S("long"), 0, nullptr, nullptr);
    kiv_atom v[20];
    for (int i = 0; i < 20; i++)
        v[i] = L(i);
    // The count travels by value in a pointer-sized argument. The object is null because the
    // attribute holds its values itself.
    object_method(a, S("set"), nullptr, reinterpret_cast<void *>(10), v);
    kiv_atom_long size = 0;
    char *text = nullptr;
    // With a limit of 4, the first four of the ten values are written and "..." stands for the
    // rest.
    ASSERT_EQ(attribute_gettext(a, t, &size, &text, 4, 0, 0), 0);
    EXPECT_STREQ(text, "0 1 2 3 ...");
    sysmem_freeptr(text);
    object_method(a, S("set"), nullptr, reinterpret_cast<void *>(20), v);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // Twenty values still give nine placeholders, numbered from 1, so the last, av[8], carries 9.
    ASSERT_EQ(attribute_getformat(a, &ac, &av), 0);
    ASSERT_EQ(ac, 9);
    EXPECT_EQ(av[0].type, KIV_A_DOLLAR);
    EXPECT_EQ(av[8].w.l, 9);
    sysmem_freeptr(av);
    object_method(a, S("settype"), S(""));
    EXPECT_EQ(object_method(a, S("gettype")), S("atom"));
    EXPECT_EQ(object_method(a, S("getmethodtype"), S("get")), reinterpret_cast<void *>(KIV_A_GIMME));
    // With both a defer flag and the usurp flag set, the reported type of the setter is the
    // usurping one.
    object_method(a, S("setflags"), reinterpret_cast<void *>(KIV_ATTR_SET_DEFER_LOW | KIV_ATTR_SET_USURP));
    EXPECT_EQ(object_method(a, S("getmethodtype"), S("set")), reinterpret_cast<void *>(KIV_A_USURP));
    EXPECT_EQ(object_method(a, S("class_attribute")), reinterpret_cast<void *>(1));
    freeobject(a);
}

TEST_F(Attr, ClassTableReplacesByName)
{
    kiv_class *c = class_new("attrtest_replace", nullptr, nullptr, sizeof(Thing), nullptr, 0);
    void *first = attr_offset_new("x", S("long"), 0, nullptr, nullptr, offsetof(Thing, i32));
    void *second = attr_offset_new("x", S("long"), 0, nullptr, nullptr, offsetof(Thing, l32));
    EXPECT_EQ(class_addattr(c, first), 0);
    EXPECT_EQ(class_addattr(c, second), 0);
    // The later attribute of the same name takes the place of the earlier one; adding it is not an
    // error.
    EXPECT_EQ(class_attr_get(c, S("x")), second);
    EXPECT_EQ(class_addattr(nullptr, second), -2);
    EXPECT_EQ(class_attr_get(nullptr, S("x")), nullptr);
}

// An object's lookups follow every change of its class's table: a name
// missed before the class adds it, one found before the class replaces it.
TEST_F(Attr, ObjectLookupsFollowTheClassTable)
{
    kiv_class *c = class_new("attrtest_follow", nullptr, nullptr, sizeof(Thing), nullptr, 0);
    ASSERT_NE(c, nullptr);
    class_register(S("nobox"), c);
    void *x = object_alloc(c);
    ASSERT_NE(x, nullptr);
    void *first = attr_offset_new("x", S("long"), 0, nullptr, nullptr, offsetof(Thing, i32));
    void *second = attr_offset_new("x", S("long"), 0, nullptr, nullptr, offsetof(Thing, l32));
    void *other = attr_offset_new("y", S("long"), 0, nullptr, nullptr, offsetof(Thing, l32));
    // Asked twice so that an answer remembered from the first miss is tested as well. The same
    // goes for the loops below: had a miss on "x" been kept past class_addattr, the next lookup
    // would still give null.
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(object_attr_get(x, S("x")), nullptr);
    ASSERT_EQ(class_addattr(c, first), 0);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(object_attr_get(x, S("x")), first);
        EXPECT_EQ(object_attr_get(x, S("y")), nullptr);
    }
    ASSERT_EQ(class_addattr(c, second), 0);
    ASSERT_EQ(class_addattr(c, other), 0);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(object_attr_get(x, S("x")), second);
        EXPECT_EQ(object_attr_get(x, S("y")), other);
    }
    // an own attribute of the name comes before the class's
    void *own = attr_offset_new("y", S("long"), 0, nullptr, nullptr, offsetof(Thing, i32));
    ASSERT_EQ(object_addattr(x, own), 0);
    EXPECT_EQ(object_attr_get(x, S("y")), own);
    EXPECT_EQ(object_attr_get(x, S("x")), second);
    // Taking the own attribute out uncovers the class's again. It does not free it, which is why
    // the test has to do so below.
    EXPECT_EQ(object_chuckattr(x, S("y")), 0);
    EXPECT_EQ(object_attr_get(x, S("y")), other);
    freeobject(own);
    freeobject(x);
}

namespace {
// The hook's answer is set by the test, and every name it is asked for is recorded, so the length
// of the list shows which lookups got past both tables.
void *g_hook_answer;
std::vector<std::string> g_hook_asked;
void *hooked_attr_get(void *, kiv_symbol *name)
{
    g_hook_asked.push_back(name->name);
    return g_hook_answer;
}
} // namespace

// Each read answers from the object's own table first, then the class's,
// then the class's "attr_get" method, however often the same name is asked.
TEST_F(Attr, RepeatedLookupsAnswerOwnThenClassThenTheHook)
{
    kiv_class *c = class_new("attrtest_hooked", nullptr, nullptr, sizeof(Thing), nullptr, 0);
    ASSERT_NE(c, nullptr);
    class_addmethod(c, kmeth(hooked_attr_get), "attr_get", KIV_A_CANT, 0);
    class_register(S("nobox"), c);
    void *cls = attr_offset_new("x", S("long"), 0, nullptr, nullptr, offsetof(Thing, i32));
    ASSERT_EQ(class_addattr(c, cls), 0);
    void *x = object_alloc(c);
    ASSERT_NE(x, nullptr);
    void *made = attr_offset_new("made", S("long"), 0, nullptr, nullptr, offsetof(Thing, l32));
    g_hook_answer = made;
    g_hook_asked.clear();
    // Three rounds with two names each, yet the hook is asked three times: "x" is settled by the
    // class table, and the absent name goes to the hook on every round, with its answer not kept.
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(object_attr_get(x, S("x")), cls) << i;
        EXPECT_EQ(object_attr_get(x, S("attrtest_absent")), made) << i;
    }
    EXPECT_EQ(g_hook_asked, std::vector<std::string>(3, "attrtest_absent"));
    // own attributes of other names leave the answers as they were; one of
    // the name comes first, and the hook is not asked for it
    void *own_other = attr_offset_new("attrtest_other", S("long"), 0, nullptr, nullptr, offsetof(Thing, i32));
    ASSERT_EQ(object_addattr(x, own_other), 0);
    g_hook_asked.clear();
    // The hook now answers null. A lookup that had remembered the earlier answer would still
    // return made.
    g_hook_answer = nullptr;
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(object_attr_get(x, S("x")), cls) << i;
        EXPECT_EQ(object_attr_get(x, S("attrtest_other")), own_other) << i;
        EXPECT_EQ(object_attr_get(x, S("attrtest_absent")), nullptr) << i;
    }
    EXPECT_EQ(g_hook_asked, std::vector<std::string>(3, "attrtest_absent"));
    void *own_x = attr_offset_new("x", S("long"), 0, nullptr, nullptr, offsetof(Thing, l32));
    ASSERT_EQ(object_addattr(x, own_x), 0);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(object_attr_get(x, S("x")), own_x) << i;
    EXPECT_EQ(object_chuckattr(x, S("x")), 0);
    EXPECT_EQ(object_attr_get(x, S("x")), cls);
    EXPECT_EQ(object_attr_get(nullptr, S("x")), nullptr);
    EXPECT_EQ(object_attr_get(x, nullptr), nullptr);
    // Still the three from the loop above: neither the own "x", nor taking it out, nor the two
    // null lookups reached the hook.
    EXPECT_EQ(g_hook_asked.size(), 3u);
    // own_x was taken out of the object and made was never in a table, so both are the test's to
    // free. own_other is still in x and goes with it.
    freeobject(own_x);
    freeobject(made);
    freeobject(x);
}

TEST_F(Attr, ObjectAttributesAddChuckDelete)
{
    // The text is split into values, so "4 5 6" makes an attribute of three.
    EXPECT_EQ(object_addattr_parse(t, "mine", S("long"), 0, "4 5 6"), 0);
    EXPECT_EQ(g_notes, std::vector<std::string>{"attr_added:mine"});
    kiv_atom_long got[3] = {};
    EXPECT_EQ(object_attr_getlong_array(t, S("mine"), 3, got), 3);
    EXPECT_EQ(got[2], 6);
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    object_attr_getnames(t, &n, &names);
    ASSERT_GT(n, 0);
    EXPECT_EQ(names[n - 1], S("mine")) << "object attributes follow the class ones";
    sysmem_freeptr(names);

    g_notes.clear();
    void *mine = object_attr_get(t, S("mine"));
    // Chucking only takes the attribute out: no notice, and the attribute lives on, which lets it
    // be added again below. Deleting both sends "attr_deleted" and frees it.
    EXPECT_EQ(object_chuckattr(t, S("mine")), 0);
    EXPECT_TRUE(g_notes.empty());
    EXPECT_EQ(object_attr_get(t, S("mine")), nullptr);
    EXPECT_FALSE(object_isnogood(mine));
    object_addattr(t, mine);
    g_notes.clear();
    EXPECT_EQ(object_deleteattr(t, S("mine")), 0);
    EXPECT_EQ(g_notes, std::vector<std::string>{"attr_deleted:mine"});
    EXPECT_TRUE(object_isnogood(mine));
    EXPECT_EQ(object_addattr(t, nullptr), -2);
}

// An object's own attribute table and its table of disabled states answer as
// ordinary tables fed the same stores and removals would, however many they
// hold: the same keys in the same order, and the object's names list its own
// attributes after the class's in that order.
TEST_F(Attr, OwnTablesAnswerAsOrdinaryTablesForAnyCount)
{
    struct Case {
        int attrs;     // own attributes added, "own0" onwards
        int every;     // every so many of them deleted again (0: none)
        int disabled;  // class attributes given a disabled state, one in two of them off again
    };
    // Example {5, 3, 6}: own0 to own4 are added, own0 and own3 deleted, leaving own1, own2 and
    // own4; six class attributes are disabled and those at index 0, 2 and 4 enabled again. The
    // third number may not exceed the twelve names below.
    const Case cases[] = {{1, 0, 1}, {3, 2, 3}, {5, 3, 6}, {12, 4, 11}, {16, 0, 12}, {17, 5, 12}, {24, 3, 12}};
    const char *class_names[] = {"c8", "l32", "i32", "al", "f32", "f64", "sym", "obj", "atom", "fp", "scaled",
                                 "clipped"};
    // Copies the keys in the table's order and frees the list the table allocated, so the result
    // can be compared as a whole, order included.
    auto keys_of = [](kiv_hashtab *h) {
        std::vector<kiv_symbol *> out;
        kiv_atom_long n = 0;
        kiv_symbol **ks = nullptr;
        hashtab_getkeys(h, &n, &ks);
        out.assign(ks, ks + n);
        sysmem_freeptr(ks);
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.attrs) + " attributes, " + std::to_string(c.disabled) + " disabled");
        Thing *x = make_thing();
        kiv_hashtab *own = hashtab_new(7), *off = hashtab_new(3);
        // The ordinary table serves as the model for comparison. Only its keys matter, and every
        // value is x itself, which must outlive both the removals and the table.
        hashtab_flags(own, KIV_HT_NOFREE);
        std::vector<kiv_symbol *> names;
        for (int i = 0; i < c.attrs; i++) {
            const std::string name = "own" + std::to_string(i);
            ASSERT_EQ(object_addattr_parse(x, name.c_str(), S("long"), 0, "1"), 0);
            hashtab_store(own, S(name.c_str()), x);
        }
        // A step of 0 means no deletions; without the test on c.every the loop would add 0
        // forever.
        for (int i = 0; c.every && i < c.attrs; i += c.every) {
            const std::string name = "own" + std::to_string(i);
            ASSERT_EQ(object_deleteattr(x, S(name.c_str())), 0);
            hashtab_delete(own, S(name.c_str()));
        }
        for (int i = 0; i < c.disabled; i++) {
            ASSERT_EQ(object_attr_setdisabled(x, S(class_names[i]), 1), 0);
            hashtab_storelong(off, S(class_names[i]), 1);
        }
        // Enabling an attribute again stores 0 and keeps the key, as the model does, so the
        // listing of disabled states still names it.
        for (int i = 0; i < c.disabled; i += 2) {
            ASSERT_EQ(object_attr_setdisabled(x, S(class_names[i]), 0), 0);
            hashtab_storelong(off, S(class_names[i]), 0);
        }
        // each name (and some never added) is found exactly when the table
        // holds it, before and after the object's keys are listed
        auto found_as_held = [&](const char *when) {
            // Goes three names past the last one added, so misses on names never stored are
            // checked along with the deleted ones.
            for (int i = 0; i < c.attrs + 3; i++) {
                const std::string name = "own" + std::to_string(i);
                void *held = nullptr;
                hashtab_lookup(own, S(name.c_str()), &held);
                for (int again = 0; again < 2; again++)
                    EXPECT_EQ(object_attr_get(x, S(name.c_str())) != nullptr, held != nullptr) << name << when;
            }
        };
        found_as_held(" before the listing");
        void *table = nullptr;
        ASSERT_EQ(object_obex_lookup(x, S("attributes"), &table), 0);
        EXPECT_EQ(keys_of(static_cast<kiv_hashtab *>(table)), keys_of(own));
        found_as_held(" after the listing");
        ASSERT_EQ(object_obex_lookup(x, S("disabledattrs"), &table), 0);
        EXPECT_EQ(keys_of(static_cast<kiv_hashtab *>(table)), keys_of(off));
        for (int i = 0; i < c.disabled; i++)
            EXPECT_EQ(object_attr_getdisabled(x, S(class_names[i])), i % 2) << class_names[i];
        kiv_atom_long n = 0;
        kiv_symbol **listed = nullptr;
        object_attr_getnames(x, &n, &listed);
        const std::vector<kiv_symbol *> mine = keys_of(own);
        ASSERT_GE(n, kiv_atom_long(mine.size()));
        // Class attributes come first in the list, so the object's own are its last mine.size()
        // entries. Comparing that tail checks their order too.
        EXPECT_EQ(std::vector<kiv_symbol *>(listed + (n - kiv_atom_long(mine.size())), listed + n), mine);
        sysmem_freeptr(listed);
        // one added after the listings is found too
        EXPECT_EQ(object_attr_get(x, S("late")), nullptr);
        ASSERT_EQ(object_addattr_parse(x, "late", S("long"), 0, "2"), 0);
        EXPECT_NE(object_attr_get(x, S("late")), nullptr);
        ASSERT_EQ(object_obex_lookup(x, S("attributes"), &table), 0);
        // The model gets the new key as well, because the two listings are compared once more with
        // it in place.
        hashtab_store(own, S("late"), x);
        EXPECT_EQ(keys_of(static_cast<kiv_hashtab *>(table)), keys_of(own));
        freeobject(own);
        freeobject(off);
        freeobject(x);
    }
}

TEST_F(Attr, EnforceLocalGivesTheObjectItsOwnCopy)
{
    void *shared = class_attr_get(thing_class(), S("l32"));
    // Afterwards the object answers with an attribute of its own, built from the class's and over
    // the same field. That makes it possible to change the attribute for one object alone: the
    // label added below shows on t and not on the class.
    EXPECT_EQ(object_attr_enforcelocal(t, S("l32")), 0);
    void *local = object_attr_get(t, S("l32"));
    EXPECT_NE(local, shared);
    object_attr_setlong(t, S("l32"), 12);
    EXPECT_EQ(t->l32, 12) << "the copy works on the same storage";
    EXPECT_EQ(object_attr_addattr_parse(t, "l32", "label", S("symbol"), 0, "Width"), 0);
    EXPECT_EQ(object_attr_attr_get(t, S("l32"), S("label")) != nullptr, true);
    EXPECT_EQ(class_attr_attr_get(thing_class(), S("l32"), S("label")), nullptr);
    EXPECT_EQ(object_attr_enforcelocal(t, S("nothing")), -1);
    EXPECT_TRUE(console_has("object_attr_enforcelocal: could not enforce nothing in attrtest_thing"));
}

TEST_F(Attr, StatesDisabledInvisibleFrozen)
{
    EXPECT_EQ(object_attr_getdisabled(t, S("l32")), 0);
    // Any value other than zero is stored as 1, so 5 reads back as 1.
    EXPECT_EQ(object_attr_setdisabled(t, S("l32"), 5), 0);
    EXPECT_EQ(object_attr_getdisabled(t, S("l32")), 1);
    EXPECT_EQ(object_attr_setdisabled(t, S("nothing"), 1), -1);
    EXPECT_EQ(object_attr_freeze(t, S("i32"), 0), -1) << "never frozen";
    t->i32 = 33;
    // Freezing writes two attributes onto the attribute itself: "frozen" as the sign and
    // "freezevalue" with the value at that moment, 33.
    EXPECT_EQ(object_attr_freeze(t, S("i32"), 1), 0);
    EXPECT_EQ(object_attr_attr_get(t, S("i32"), S("frozen")) != nullptr, true);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_attr_attr_getvalueof(t, S("i32"), S("freezevalue"), &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(atom_getlong(av), 33);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_setinvisible(t, S("f64"), 1), 0);
    // The state is an attribute of the attribute, so it is read by treating the attribute as the
    // object asked.
    EXPECT_EQ(object_attr_getlong(object_attr_get(t, S("f64")), S("invisible")), 1);
    // Compares the last notice only, so whatever the steps before it sent doesn't matter.
    EXPECT_EQ(g_notes.back(), "attr_setinvisible:f64");
}

TEST_F(Attr, AttributeLock)
{
    EXPECT_EQ(object_attr_unlock(t, nullptr), -1);
    EXPECT_EQ(object_attr_lock(t, S("l32")), 0);
    // A second lock on the same thread succeeds even under another attribute's name. Each lock
    // needs its own unlock, which may be given no name; an unlock with no lock held returns -1.
    EXPECT_EQ(object_attr_lock(t, S("f64")), 0) << "one recursive lock per object";
    EXPECT_EQ(object_attr_unlock(t, nullptr), 0);
    EXPECT_EQ(object_attr_unlock(t, nullptr), 0);
}

TEST_F(Attr, BufferAndThreadAttributes)
{
    void *a = attribute_new_parse("buf", S("symbol"), 0, "x y z");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(attr_getsize(a), 3);
    // Resizing changes the number of values from 3 to 5, and a clone made afterwards has the new
    // size.
    object_method(a, S("size"), reinterpret_cast<void *>(5));
    EXPECT_EQ(attr_getsize(a), 5);
    void *copy = object_clone(a);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(attr_getsize(copy), 5);
    // Made with no values at all, it still reads as one atom, so a caller that looks at av[0]
    // finds something there.
    void *e = attribute_new_atoms("empty", S("symbol"), 0, 0, nullptr);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_method(e, S("get"), nullptr, &ac, &av);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av[0].w.s, S(""));
    sysmem_freeptr(av);

    void *ts = attribute_threadspecific_new("ts", S("long"), 0, nullptr, nullptr);
    kiv_atom v = L(42);
    // Set and read on the same thread, which is what lets the read find 42.
    object_method(ts, S("set"), nullptr, reinterpret_cast<void *>(1), &v);
    ac = 0;
    av = nullptr;
    object_method(ts, S("get"), nullptr, &ac, &av);
    EXPECT_EQ(atom_getlong(av), 42);
    sysmem_freeptr(av);
    for (void *o : {a, copy, e, ts})
        freeobject(o);
}

// A buffer attribute's mark stands for the values it was checked against,
// and any write, resize or change of type takes it off.
TEST_F(Attr, BufferMarksStandUntilTheValuesChange)
{
    // A mark is known by an address, so only &tag and &other matter and the zeros are never
    // compared.
    int tag = 0, other = 0;
    // The attribute holds 1 0 1. two is a shorter beginning of it and changed differs in the
    // middle, so both must be refused.
    kiv_atom three[3] = {L(1), L(0), L(1)}, two[2] = {L(1), L(0)}, changed[3] = {L(1), L(1), L(1)};
    struct Case {
        const char *what;
        void (*change)(void *a);
        bool stays;
    };
    const Case cases[] = {
        {"left alone", [](void *) {}, true},
        {"the same values written",
         [](void *a) {
             // Writing equal values takes the mark off as well: a write is not compared with what
             // was there, so whoever relies on the mark has to check the values and mark again.
             kiv_atom v[3] = {L(1), L(0), L(1)};
             object_method(a, S("set"), nullptr, reinterpret_cast<void *>(3), v);
         },
         false},
        {"resized", [](void *a) { object_method(a, S("size"), reinterpret_cast<void *>(4)); }, false},
        {"retyped", [](void *a) { object_method(a, S("settype"), S("float64")); }, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        void *a = attribute_new_parse("states", S("long"), 0, "1 0 1");
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(attr_buffer_marked(a, &tag));
        // A mark is given only if count and values match the attribute's own, and a refused
        // attempt leaves none behind.
        EXPECT_FALSE(attr_buffer_mark(a, &tag, 2, two));
        EXPECT_FALSE(attr_buffer_mark(a, &tag, 3, changed));
        EXPECT_FALSE(attr_buffer_marked(a, &tag));
        EXPECT_TRUE(attr_buffer_mark(a, &tag, 3, three));
        EXPECT_TRUE(attr_buffer_marked(a, &tag));
        EXPECT_FALSE(attr_buffer_marked(a, &other));
        void *copy = object_clone(a);
        ASSERT_NE(copy, nullptr);
        // A clone starts without the mark although its values are equal.
        EXPECT_FALSE(attr_buffer_marked(copy, &tag));
        k.change(a);
        EXPECT_EQ(attr_buffer_marked(a, &tag), k.stays);
        freeobject(copy);
        freeobject(a);
    }
    // an attribute of another kind, or written through another setter, takes no mark
    void *ts = attribute_threadspecific_new("ts", S("long"), 0, nullptr, nullptr);
    kiv_atom one = L(1);
    EXPECT_FALSE(attr_buffer_mark(ts, &tag, 1, &one));
    EXPECT_FALSE(attr_buffer_marked(ts, &tag));
    freeobject(ts);
}

TEST_F(Attr, FormattedValuesKeepTheirTypes)
{
    // The letters say how to read the arguments, one letter for each: 2.5, a symbol, then 3. The
    // type "atom" lets the three keep their different types side by side.
    ASSERT_EQ(object_addattr_format(t, "mixed", S("atom"), 0, "dsl", 2.5, S("q"), 3), 0);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    object_attr_getvalueof(t, S("mixed"), &ac, &av);
    ASSERT_EQ(ac, 3);
    EXPECT_EQ(atom_getfloat(av), 2.5);
    EXPECT_EQ(av[1].w.s, S("q"));
    EXPECT_EQ(atom_getlong(av + 2), 3);
    sysmem_freeptr(av);
    EXPECT_EQ(object_attr_setformat(t, S("f64"), "f", 0.25), 0);
    // 0.25 is exact in single and double precision, so equality holds whichever the value passed
    // through.
    EXPECT_EQ(t->f64, 0.25);
}

TEST_F(Attr, DumpoutWrapAndSubclassAttributes)
{
    kiv_class *c = class_new("attrtest_wrap", nullptr, nullptr, sizeof(Thing), nullptr, 0);
    class_addmethod(c, kmeth(thing_dumpout), "dumpout", KIV_A_CANT, 0);
    class_addattr(c, attr_offset_new("w", S("long"), 0, nullptr, nullptr, offsetof(Thing, l32)));
    class_addattr(c, attr_offset_new("h", S("long"), KIV_ATTR_GET_OPAQUE_USER, nullptr, nullptr, offsetof(Thing, i32)));
    // Gives the class a "get" method for the attributes the user may read. "h" is closed for
    // reading, so "geth" does not appear.
    EXPECT_EQ(class_dumpout_wrap(c), 0);
    EXPECT_NE(class_mess(c, S("getw")), nullptr);
    EXPECT_EQ(class_mess(c, S("geth")), nullptr);
    kiv_class *d = class_new("attrtest_wrap_sub", nullptr, nullptr, sizeof(Thing), nullptr, 0);
    class_subclass(c, d);
    void *da = class_attr_get(d, S("w"));
    ASSERT_NE(da, nullptr);
    EXPECT_NE(da, class_attr_get(c, S("w"))) << "the derived class holds its own copy";
    class_register(S("nobox"), c);
    auto *x = static_cast<Thing *>(object_alloc(c));
    x->l32 = 17;
    // Called with the message name, a count of zero and no atoms. The method finds the attribute
    // from the name and passes the value 17 on to the object's "dumpout".
    object_method(x, S("getw"), S("getw"), nullptr, nullptr);
    EXPECT_EQ(g_dumpname, "w");
    ASSERT_EQ(g_dumped.size(), 1u);
    EXPECT_EQ(atom_getlong(&g_dumped[0]), 17);
    freeobject(x);
}

TEST_F(Attr, TouchParseReachesEveryNameOfALongText)
{
    std::string text;
    // Three hundred unknown names come first, so the call returns -1; the one real name at the end
    // must still be reached and give the only notice.
    for (int i = 0; i < 300; i++)
        text += "x ";
    text += "refused";
    g_notes.clear();
    EXPECT_EQ(object_attr_touch_parse(t, text.c_str()), -1);
    EXPECT_EQ(g_notes, std::vector<std::string>{"attr_modified:refused"}) << "the 301st name is touched too";
}
