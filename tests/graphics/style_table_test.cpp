// A box's table of styled attributes is made at its first write, and until
// then answers as an empty table; an object that is no box gets its table at
// once. Both answer the same at every step, and a table made late goes with
// its box.
#include "style_test_util.h"

#include <kiv/kiv_dictionary.h>

#include <functional>

using namespace styletest;

namespace {

// The styled attributes of the test boxes, in a class that is no box: its
// objects have no store until their table is made with them.
kiv_class *unboxed_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("styletest_unboxed", nullptr, nullptr, sizeof(TestBox), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(TestBox, obex)));
        add_colour(k, "bgcolor", offsetof(TestBox, bgcolor));
        add_colour(k, "textcolor", offsetof(TestBox, textcolor));
        kivtest::add_fill_attribute(k, "bgfillcolor", offsetof(TestBox, bgfillcolor), 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

void *table_in_store(void *x)
{
    void *t = nullptr;
    object_obex_lookup(x, S("inheritab"), &t);
    return t;
}

// Everything a reader can learn from x's table.
std::vector<kiv_atom_long> seen(void *x)
{
    return {style_attr_lookup(x, S("bgcolor")),
            style_attr_lookup(x, S("textcolor")),
            object_attr_getinherited(x, S("bgcolor")),
            style_object_noneinherited(x),
            kiv::styles::own_fill(x, S("bgfillcolor")) != nullptr,
            kiv::styles::is_local(x, S("bgcolor")),
            read(x, "bgcolor") == std::optional<Colour>(kRed)};
}

struct Step {
    const char *what;
    bool makes_table; // the late box has its table after this step
    std::function<void(void *)> act;
};

const Step kSteps[] = {
    {"nothing written", false, [](void *) {}},
    {"an own value given back that was never set", false,
     [](void *x) { style_attr_setinherited_internal(x, S("bgcolor"), nullptr, 0, 0); }},
    {"an own value set", true, [](void *x) { set(x, "bgcolor", kRed); }},
    {"an own value given back", false, [](void *x) { style_attr_setinherited_internal(x, S("bgcolor"), nullptr, 0, 0); }},
    {"an own value set again", true, [](void *x) { style_attr_setinherited_internal(x, S("bgcolor"), nullptr, 1, 0); }},
};

} // namespace

TEST(StyleTable, ABoxTakesItsTableAtItsFirstWriteAndAnswersAsOneMadeAtOnce)
{
    for (size_t first = 0; first < std::size(kSteps); first++) {
        SCOPED_TRACE(kSteps[first].what);
        World w;
        void *late = w.box();           // in a patcher: it has a store, its table waits
        void *early = new_box(nullptr, unboxed_class()); // its table is made with it
        ASSERT_NE(table_in_store(early), nullptr);
        EXPECT_EQ(table_in_store(late), nullptr);
        // From this step on, each in turn.
        bool made = false;
        for (size_t i = first; i < std::size(kSteps); i++) {
            SCOPED_TRACE(kSteps[i].what);
            kSteps[i].act(late);
            kSteps[i].act(early);
            made = made || kSteps[i].makes_table;
            EXPECT_EQ(seen(late), seen(early));
            EXPECT_EQ(table_in_store(late) != nullptr, made);
        }
        object_free(early);
    }
}

TEST(StyleTable, AFillKeptMakesTheTableAndGoesWithTheBox)
{
    World w;
    void *late = w.box();
    EXPECT_EQ(kiv::styles::own_fill(late, S("bgfillcolor")), nullptr);
    kiv_dictionary *fill = dictionary_new();
    ASSERT_TRUE(kiv::styles::keep_fill(late, S("bgfillcolor"), fill));
    EXPECT_EQ(kiv::styles::own_fill(late, S("bgfillcolor")), fill);
    void *table = table_in_store(late);
    ASSERT_NE(table, nullptr);
    const uint64_t table_serial = object_serial(table), fill_serial = object_serial(fill);
    // A second write finds the table made by the first.
    style_attr_setinherited_internal(late, S("bgcolor"), nullptr, 1, 0);
    EXPECT_EQ(table_in_store(late), table);
    EXPECT_EQ(style_attr_lookup(late, S("bgcolor")) & 1, 1);
    w.boxes.clear();
    object_free(late);
    EXPECT_FALSE(object_islive(table, table_serial));
    EXPECT_FALSE(object_islive(fill, fill_serial));
}
