// Attributes through the library: the descriptors and what they answer, the
// flag words' visibility and write access, clip and proc filters, reading and
// writing by name (absent ones included), arrays, touching, and attributes
// found on an interface.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>

#include <gtest/gtest.h>

#include <string>

#include "trqlib_test_util.h"

using namespace trqtest;

namespace {

class TrqAttr : public ::testing::Test {
protected:
    // A fatal failure inside start() makes SetUp return at once, and GoogleTest then skips the
    // test body, so no test runs on a library that did not start.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(start());
        post_setecho(0);
    }
};

// The atom is value-initialised first, so whatever atom_setlong leaves alone is zero instead of
// stack garbage.
kiv_atom long_atom(kiv_atom_long v)
{
    kiv_atom a{};
    atom_setlong(&a, v);
    return a;
}

// A filter changes the value by rewriting the caller's atoms in place. With ac at 0 the loop does
// nothing and the answer is still 0.
kiv_err doubling(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    for (kiv_atom_long i = 0; i < ac; i++)
        atom_setlong(av + i, 2 * atom_getlong(av + i));
    return 0;
}

} // namespace

TEST_F(TrqAttr, DescriptorsAnswerTheirOffsetTypeSizeAndName)
{
    // Scalars have size 1. A zero countoffset on "vec" means it has no count field, while "list"
    // keeps its length in Thing::count.
    const struct {
        const char *name, *type;
        size_t offset, countoffset;
        intptr_t size;
    } table[] = {
        {"value", "long", offsetof(Thing, value), 0, 1},
        {"level", "float64", offsetof(Thing, level), 0, 1},
        {"vec", "float32", offsetof(Thing, vec), 0, 3},
        {"list", "long", offsetof(Thing, list), offsetof(Thing, count), 4},
    };
    for (const auto &row : table) {
        void *a = trq_class_attr_get(thing_class(), S(row.name));
        ASSERT_NE(a, nullptr) << row.name;
        // Messages answer through a pointer-sized return value, so numeric answers are cast back
        // to an integer before they are compared.
        auto word = [&](const char *message) {
            return reinterpret_cast<intptr_t>(trq_object_method_imp(a, S(message), 0));
        };
        EXPECT_EQ(word("getoffset"), intptr_t(row.offset)) << row.name;
        EXPECT_EQ(word("getsize"), row.size) << row.name;
        // Symbols are compared by address, which works because equal text gives the same symbol.
        // The type and name checks therefore need no string comparison.
        EXPECT_EQ(trq_object_method_imp(a, S("gettype"), 0), S(row.type)) << row.name;
        EXPECT_EQ(trq_object_method_imp(a, S("getname"), 0), S(row.name)) << row.name;
        if (row.size > 1) {
            EXPECT_EQ(word("getoffsetcount"), intptr_t(row.countoffset)) << row.name;
        }
    }
    EXPECT_EQ(trq_class_attr_get(thing_class(), S("nothing")), nullptr);
    // bad descriptor arguments make nothing
    EXPECT_EQ(trq_object_new_imp(S("trq_attr_offset"), 6, nullptr, S("long"), W(0), nullptr, nullptr, W(8)), nullptr);
    // Unlike the call before it, this one passes a name, so its refusal has to come from another
    // argument.
    EXPECT_EQ(trq_object_new_imp(S("trq_attr_offset_array"), 8, "a", S("long"), W(0), W(0), nullptr, nullptr, W(0),
                                 W(8)),
              nullptr);
}

TEST_F(TrqAttr, FlagWordsGiveVisibilityAndWriteAccess)
{
    // Every hidden row also refuses the user's write, while 0x202 is visible and still refuses it.
    // Reading and writing therefore have to be answered separately.
    const struct {
        kiv_atom_long flags;
        bool visible, user_writes;
    } table[] = {
        {0x08040000, true, true},    // ordinary
        {0x08040302, false, false},  // read-only output, hidden as well
        {0x202, true, false},        // read-only output
        {0x08040300, false, false},  // hidden
        {0x300, false, false},       // hidden
        {0x302, false, false},       // hidden, read-only
    };
    // The loop runs to kFlagCount and indexes this table, so a flag word added to kFlagWords
    // without a row here stops the build instead of reading past the end.
    static_assert(sizeof table / sizeof table[0] == kFlagCount);
    Thing *x = new_thing();
    for (int i = 0; i < kFlagCount; i++) {
        ASSERT_EQ(table[i].flags, kFlagWords[i]);
        // The index ties four things together: the table row, kFlagWords[i], the attribute
        // "flagged" plus i, and the field x->flagged[i]. Reordering one of them breaks the match.
        kiv_symbol *name = S(("flagged" + std::to_string(i)).c_str());
        auto *attr = static_cast<kiv_attr *>(trq_class_attr_get(thing_class(), name));
        ASSERT_NE(attr, nullptr);
        EXPECT_EQ(attr->flags, kiv_uint32(table[i].flags)) << i; // kept as given
        EXPECT_EQ(object_attr_usercanget(x, name) != 0, table[i].visible) << i;
        EXPECT_EQ(object_attr_usercanset(x, name) != 0, table[i].user_writes) << i;
        // a user's write: by message, and through the library's user call
        kiv_atom v = long_atom(5);
        // The message's own result is not checked; the field shows whether the write got through.
        // A refused write leaves the 0 the new object started with.
        typedmess(x, name, 1, &v);
        EXPECT_EQ(x->flagged[i], table[i].user_writes ? 5 : 0) << i;
        // A value other than 5 keeps the two user paths apart. In row 0 the field goes 5, 6, 7; in
        // row 1 it stays 0, 0 and then becomes 7.
        v = long_atom(6);
        EXPECT_EQ(trq_attr_user_setvalueof(x, name, 1, &v), table[i].user_writes ? 0 : TRQ_ERR_GENERIC) << i;
        EXPECT_EQ(x->flagged[i], table[i].user_writes ? 6 : 0) << i;
        // the code's own write reaches every one
        EXPECT_EQ(trq_attr_setlong(x, name, 7), 0) << i;
        // Reading by name from code ignores visibility too, so hidden attributes also answer 7.
        EXPECT_EQ(trq_attr_getlong(x, name), 7) << i;
    }
    EXPECT_EQ(trq_object_free(x), 0);
}

TEST_F(TrqAttr, ClipFiltersClampOnTheWayIn)
{
    // The descriptor is built at run time over the existing count field and added to one object
    // below, not to the class.
    void *floor_attr =
        trq_object_new_imp(S("trq_attr_offset"), 6, "floor", S("long"), W(0x08040000), nullptr, nullptr,
                           W(offsetof(Thing, count)));
    ASSERT_NE(floor_attr, nullptr);
    // The last argument switches the upper bound off, so the 0 given as maximum has no effect: 9.0
    // passes unchanged while -4.0 becomes 0.
    ASSERT_EQ(trq_attr_addfilterset_clip(floor_attr, 0, 0, 1, 0), 0); // a lower bound only
    Thing *x = new_thing();
    ASSERT_EQ(object_addattr(x, floor_attr), 0);
    // "level" is already clipped to 0 through 1 at both ends, and a value exactly on the bound,
    // 1.0, is kept.
    const struct {
        const char *name;
        double in, out;
    } table[] = {
        {"level", 2.5, 1.0}, {"level", -3.0, 0.0}, {"level", 0.25, 0.25}, {"level", 1.0, 1.0},
        {"floor", -4.0, 0.0}, {"floor", 9.0, 9.0},
    };
    for (const auto &row : table) {
        EXPECT_EQ(trq_attr_setfloat(x, S(row.name), row.in), 0) << row.name << " " << row.in;
        EXPECT_DOUBLE_EQ(trq_attr_getfloat(x, S(row.name)), row.out) << row.name << " " << row.in;
    }
    EXPECT_EQ(trq_attr_addfilterset_clip(nullptr, 0, 1, 1, 1), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_object_free(x), 0);
}

TEST_F(TrqAttr, ProcFilterSeesValuesOnTheWayIn)
{
    void *twice = trq_object_new_imp(S("trq_attr_offset"), 6, "twice", S("long"), W(0x08040000), nullptr, nullptr,
                                     W(offsetof(Thing, calls)));
    ASSERT_NE(twice, nullptr);
    ASSERT_EQ(trq_attr_addfilterset_proc(twice, M(doubling)), 0);
    Thing *x = new_thing();
    ASSERT_EQ(object_addattr(x, twice), 0);
    EXPECT_EQ(trq_attr_setlong(x, S("twice"), 21), 0);
    // The field is read directly, which shows that 21 was doubled before it was stored and not
    // when it was read back.
    EXPECT_EQ(x->calls, 42);
    EXPECT_EQ(trq_attr_addfilterset_proc(twice, nullptr), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_object_free(x), 0);
}

TEST_F(TrqAttr, ByNameWithAbsentOnesAnsweringZeroOrTheEmptySymbol)
{
    Thing *x = new_thing("named");
    EXPECT_EQ(trq_attr_setlong(x, S("value"), 12), 0);
    EXPECT_EQ(trq_attr_getlong(x, S("value")), 12);
    EXPECT_EQ(x->value, 12);
    EXPECT_EQ(trq_attr_getsym(x, S("label")), S("named"));
    EXPECT_EQ(trq_attr_setsym(x, S("label"), S("renamed")), 0);
    EXPECT_EQ(x->label, S("renamed"));
    // absent
    EXPECT_EQ(trq_attr_getlong(x, S("nothing")), 0);
    EXPECT_EQ(trq_attr_getfloat(x, S("nothing")), 0.0);
    EXPECT_EQ(trq_attr_getsym(x, S("nothing")), S(""));
    // The nines are markers. An absent attribute answers a count of 0 and leaves the caller's
    // buffer as it was.
    kiv_atom_long longs[4] = {9, 9, 9, 9};
    float floats[3] = {9, 9, 9};
    EXPECT_EQ(trq_attr_getlong_array(x, S("nothing"), 4, longs), 0);
    EXPECT_EQ(trq_attr_getfloat_array(x, S("nothing"), 3, floats), 0);
    EXPECT_EQ(longs[0], 9);
    // Reading an absent attribute gives a plain zero, so only a write tells the caller that the
    // name does not exist.
    EXPECT_EQ(trq_attr_setlong(x, S("nothing"), 1), TRQ_ERR_GENERIC);
    EXPECT_EQ(trq_attr_getsym(nullptr, S("label")), S(""));
    EXPECT_EQ(trq_attr_setlong(nullptr, S("value"), 1), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_object_free(x), 0);
    EXPECT_EQ(trq_attr_getlong(x, S("value")), 0); // freed: never read
    // Each failed write has its own code: generic for an absent name, invalid pointer for null,
    // and invalid object for one already freed.
    EXPECT_EQ(trq_attr_setlong(x, S("value"), 1), TRQ_ERR_INVALID_OBJECT);
}

TEST_F(TrqAttr, ArraysWithAndWithoutACountField)
{
    Thing *x = new_thing();
    const float vec[3] = {0.5f, -1.0f, 2.0f};
    EXPECT_EQ(trq_attr_setfloat_array(x, S("vec"), 3, vec), 0);
    float back[3] = {};
    EXPECT_EQ(trq_attr_getfloat_array(x, S("vec"), 3, back), 3);
    for (int i = 0; i < 3; i++) {
        EXPECT_FLOAT_EQ(x->vec[i], vec[i]);
        EXPECT_FLOAT_EQ(back[i], vec[i]);
    }
    const kiv_atom_long list[2] = {4, 5};
    // Writing two of the four possible elements also sets the count field, which is why a later
    // read with room for four returns only two.
    EXPECT_EQ(trq_attr_setlong_array(x, S("list"), 2, list), 0);
    EXPECT_EQ(x->count, 2);
    kiv_atom_long got[4] = {};
    EXPECT_EQ(trq_attr_getlong_array(x, S("list"), 4, got), 2);
    EXPECT_EQ(got[1], 5);
    EXPECT_EQ(trq_attr_getlong_array(x, S("list"), 1, got), 1); // at most max
    EXPECT_EQ(trq_attr_setlong_array(x, S("list"), 2, nullptr), TRQ_ERR_INVALID_PTR);
    EXPECT_EQ(trq_object_free(x), 0);
}

TEST_F(TrqAttr, TouchAndWritesNotifyTheClients)
{
    Thing *x = new_thing();
    Client *c = new_client();
    // A unique symbol keeps this registration from colliding with a name registered elsewhere.
    kiv_symbol *name = trq_symbol_unique();
    ASSERT_EQ(trq_object_register(x, name), 0);
    // Attaching answers the object registered under the name, and from here on the client hears
    // its notifications.
    ASSERT_EQ(trq_object_attach(name, c), x);
    void *attr = trq_class_attr_get(thing_class(), S("value"));
    EXPECT_EQ(trq_attr_user_touch(x, S("value")), 0);
    // This is an assertion rather than an expectation because the next lines index the first
    // entry.
    ASSERT_EQ(c->heard->size(), 1u);
    EXPECT_EQ(c->heard->at(0).message, S("attr_modified"));
    EXPECT_EQ(c->heard->at(0).data, attr);
    // An ordinary write notifies as a touch does, once per write, so the count goes from 1 to 2.
    EXPECT_EQ(trq_attr_setlong(x, S("value"), 3), 0);
    EXPECT_EQ(c->heard->size(), 2u);
    EXPECT_EQ(trq_attr_user_touch(x, S("nothing")), TRQ_ERR_GENERIC);
    EXPECT_EQ(c->heard->size(), 2u);
    EXPECT_EQ(trq_object_detach(name, c), 0);
    EXPECT_EQ(trq_object_free(x), 0);
    EXPECT_EQ(trq_object_free(c), 0);
}

TEST_F(TrqAttr, AttributesTheClassLacksAreReadAndWrittenOnTheInterface)
{
    // The host's class has no "depth"; the view it is built on does, so the write has to land in
    // v->depth.
    View *v = new_view(0);
    Host *h = new_host(v);
    EXPECT_EQ(trq_attr_setlong(h, S("depth"), 24), 0);
    EXPECT_EQ(v->depth, 24);
    EXPECT_EQ(trq_attr_getlong(h, S("depth")), 24);
    EXPECT_EQ(trq_attr_setlong(h, S("ownvalue"), 8), 0); // its own stays its own
    EXPECT_EQ(h->own, 8);
    EXPECT_EQ(trq_attr_getlong(h, S("nothing")), 0);
    // Freeing the host does not free the view: the view is still a valid object for its own free
    // on the next line.
    EXPECT_EQ(trq_object_free(h), 0);
    EXPECT_EQ(trq_object_free(v), 0);
}
