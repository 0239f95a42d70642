// What a new box asks of its class's attributes is kept per class between
// boxes: a change of the class's attributes between two boxes shows in the
// second. The record's keys that call for the later steps (view attributes
// among them) are found whether or not a setter ran while it was read.
#include "box_test_util.h"

#include <kiv/kiv_style.h>

using namespace btest;

namespace {

// The box comes first, so a pointer to the struct also serves as a kiv_jbox pointer. focus is
// there from the start because the attribute added later points at its offset, and instances are
// allocated with this size.
struct Plain {
    kiv_jbox box;
    kiv_atom_long focus;
};

kiv_class *g_plain = nullptr, *g_styleless = nullptr;

void *plain_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return ui_box_new<Plain>(g_plain, ac, av, 0);
}

void *styleless_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    return ui_box_new<Plain>(g_styleless, ac, av, 0);
}

void plain_free(Plain *x)
{
    jbox_free(&x->box);
}

kiv_class *plain_class()
{
    // Made and registered once per process. g_plain is assigned before the class is registered, as
    // plain_new reads it for every box.
    static kiv_class *c = [] {
        kiv_class *k = g_plain = ui_class("btest_plainbox", plain_new, plain_free, sizeof(Plain), 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// A class of its own, since an attribute added by a test stays on the class for the rest of the
// process and would show in the other tests.
kiv_class *styleless_class()
{
    static kiv_class *c = [] {
        kiv_class *k = g_styleless = ui_class("btest_stylelessbox", styleless_new, plain_free, sizeof(Plain), 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// A box that can show a view whose "hint" has a setter of its own.
struct Hinted {
    kiv_jbox box;
    int hints;
};

// Counts over all boxes, while the field in the struct counts for one. Together they tell that the
// setter ran once, and on the right box.
int g_hint_sets = 0;

// Only counts and stores no value: the tests ask whether a setter ran, not what it was given.
kiv_err hinted_sethint(Hinted *x, void *, kiv_atom_long, kiv_atom *)
{
    x->hints++;
    g_hint_sets++;
    return 0;
}

void *hinted_can(Hinted *)
{
    return reinterpret_cast<void *>(1);
}

void *hinted_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Looks the class up by name, so hinted_class() must have registered it before the first box
    // is made.
    return ui_box_new<Hinted>(static_cast<kiv_class *>(class_findbyname(S("box"), S("btest_hintedbox"))), ac, av,
                              0, false);
}

void hinted_free(Hinted *x)
{
    jbox_free(&x->box);
}

kiv_class *hinted_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_hintedbox", hinted_new, hinted_free, sizeof(Hinted), KIV_JBOX_OPT_BOXVIEW);
        class_addmethod(k, kmeth(hinted_can), "candisplayview", KIV_A_CANT, 0);
        class_addattr(k, attribute_new("hint", S("symbol"), 0, nullptr, kmeth(hinted_sethint)));
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

// The dictionary is freed as soon as the box exists; what the tests read afterwards comes from the
// box alone.
kiv_jbox *make_box(void *p, const char *record)
{
    kiv_dictionary *d = dictionary_sprintf(record);
    auto *b = static_cast<kiv_jbox *>(make_from(p, d));
    freeobject(d);
    return b;
}

} // namespace

TEST_F(BoxTest, AFocusAttributeAddedToTheClassShowsInTheNextBox)
{
    plain_class();
    kiv_jbox *first = make_box(p, "@kivclass btest_plainbox @patching_rect 10 10 20 20");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(object_attr_get(first, S("nextfocus")), nullptr);
    EXPECT_EQ(first->b_canhilite, 0);
    // A second box before the change, so that the answer kept for the class is already "no focus
    // attribute" when the class gets one.
    kiv_jbox *again = make_box(p, "@kivclass btest_plainbox @patching_rect 40 10 20 20");
    EXPECT_EQ(again->b_canhilite, 0);

    class_addattr(plain_class(), attr_offset_new("nextfocus", S("long"), 0, nullptr, nullptr, offsetof(Plain, focus)));
    kiv_jbox *second = make_box(p, "@kivclass btest_plainbox @patching_rect 70 10 20 20");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->b_canhilite, 1);
    // The change reaches only boxes made after it; the first box keeps the state it was made with.
    EXPECT_EQ(first->b_canhilite, 0);
}

TEST_F(BoxTest, AStyleAttributeAddedToTheClassShowsInTheNextBox)
{
    kiv_class *k = styleless_class();
    kiv_jbox *first = make_box(p, "@kivclass btest_stylelessbox @patching_rect 10 10 20 20");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(object_attr_get(first, S("style")), nullptr);
    // The return value tells two cases apart: 0 when the box has no table at all, and 1 when it
    // has a table without values of its own, as for the second box below.
    EXPECT_EQ(style_object_noneinherited(first), 0); // no table asked for
    class_addstyleattr(k);
    kiv_jbox *second = make_box(p, "@kivclass btest_stylelessbox @patching_rect 40 10 20 20");
    ASSERT_NE(second, nullptr);
    ASSERT_NE(object_attr_get(second, S("style")), nullptr);
    EXPECT_EQ(style_object_noneinherited(second), 1); // a table, with no own values
    EXPECT_EQ(object_attr_getinherited(second, S("style")), 1);
}

TEST_F(BoxTest, ViewAttributesOfARecordAreKeptWhetherOrNotASetterRan)
{
    hinted_class();
    g_hint_sets = 0;
    // Without "hint" in the record the counting setter stays at 0, yet bgmode must still be picked
    // up from the keys.
    kiv_jbox *quiet = make_box(p, "@kivclass btest_hintedbox @patching_rect 10 10 20 20 @bgmode 2");
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(g_hint_sets, 0);
    EXPECT_EQ(object_attr_getlong(quiet, S("bgmode")), 2);

    // Here the setter runs while the record is being read, and comes before bgmode, which must
    // survive it.
    kiv_jbox *hinted = make_box(p, "@kivclass btest_hintedbox @patching_rect 40 10 20 20 @hint hello @bgmode 3");
    ASSERT_NE(hinted, nullptr);
    EXPECT_EQ(g_hint_sets, 1);
    EXPECT_EQ(reinterpret_cast<Hinted *>(hinted)->hints, 1);
    EXPECT_EQ(object_attr_getlong(hinted, S("bgmode")), 3);

    // Reads 0 after boxes with 2 and 3, so the values came from each record and were not kept with
    // the class.
    kiv_jbox *bare = make_box(p, "@kivclass btest_hintedbox @patching_rect 70 10 20 20");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(object_attr_getlong(bare, S("bgmode")), 0);
}

TEST_F(BoxTest, ARecordWithARectAndNoPatchingRectIsPlacedByItsRect)
{
    plain_class();
    // With no patching_rect in the record, the four numbers of rect must arrive there unchanged,
    // and the key after it must still take effect.
    kiv_jbox *b = make_box(p, "@kivclass btest_plainbox @rect 5 6 70 30 @hidden 1");
    ASSERT_NE(b, nullptr);
    double r[4] = {0, 0, 0, 0};
    EXPECT_EQ(object_attr_getdouble_array(b, S("patching_rect"), 4, r), 4);
    EXPECT_EQ(r[0], 5);
    EXPECT_EQ(r[1], 6);
    EXPECT_EQ(r[2], 70);
    EXPECT_EQ(r[3], 30);
    EXPECT_EQ(object_attr_getlong(b, S("hidden")), 1);
    // The saved record has a patching_rect although the one read had none. The test owns this
    // dictionary and frees it.
    kiv_dictionary *rec = saved_record(b);
    EXPECT_EQ(dictionary_hasentry(rec, S("patching_rect")), 1);
    freeobject(rec);
}
