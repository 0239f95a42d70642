// A box made by "newobject" takes the patcher its record names under "#P":
// the patcher making it, or what the record holds when its own constructor
// changed that entry before the box was made.
#include "box_test_util.h"

#include <kiv/kiv_post.h>

using namespace btest;

namespace {

struct Rehomed {
    kiv_jbox box;
};

// What the constructor does to its record (or beside it) before jbox_new.
enum class Before { Nothing, OtherPatcher, Removed, NotAnObject, BoxElsewhere };
Before g_before = Before::Nothing;
void *g_other = nullptr;  // a second patcher
void *g_nested = nullptr; // the box made elsewhere meanwhile

kiv_class *rehomed_class();

void *rehomed_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !atomisdictionary(av))
        return nullptr;
    auto *d = reinterpret_cast<kiv_dictionary *>(atom_getobj(av));
    switch (g_before) {
    case Before::Nothing:
        break;
    case Before::OtherPatcher:
        dictionary_appendobject_flags(d, S("#P"), g_other, KIV_DICT_NOFREE);
        break;
    case Before::Removed:
        dictionary_deleteentry(d, S("#P"));
        break;
    case Before::NotAnObject:
        dictionary_appendlong(d, S("#P"), 7);
        break;
    case Before::BoxElsewhere:
        g_nested = newobj(g_other, "btest_counter");
        break;
    }
    return ui_box_new<Rehomed>(rehomed_class(), ac, av, 0, false);
}

kiv_class *rehomed_class()
{
    static kiv_class *c = [] {
        kiv_class *k = ui_class("btest_rehomed", rehomed_new, knob_free, sizeof(Rehomed), 0);
        class_register(S("box"), k);
        return k;
    }();
    return c;
}

struct RecordPatcher : BoxTest {
    void SetUp() override
    {
        BoxTest::SetUp();
        rehomed_class();
        g_other = kivtest::new_patcher();
        ASSERT_NE(g_other, nullptr);
        g_nested = nullptr;
    }
    void TearDown() override
    {
        g_before = Before::Nothing;
        freeobject(g_other);
        g_other = nullptr;
        BoxTest::TearDown();
    }
};

TEST_F(RecordPatcher, TheBoxTakesWhatItsRecordNamesWhenItIsMade)
{
    struct Case {
        Before before;
        int patcher; // 0 none, 1 the patcher making it, 2 the other one
        bool complaint;
    };
    const Case cases[] = {
        {Before::Nothing, 1, false},     {Before::OtherPatcher, 2, false}, {Before::Removed, 0, true},
        {Before::NotAnObject, 0, true}, {Before::BoxElsewhere, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.before));
        g_before = c.before;
        kivtest::ConsoleMark mark;
        kiv_dictionary *record = dictionary_sprintf("@kivclass btest_rehomed @patching_rect 10 10 40 40");
        void *b = make_from(p, record);
        freeobject(record);
        g_before = Before::Nothing;
        ASSERT_NE(b, nullptr);
        void *const want[] = {nullptr, p, g_other};
        EXPECT_EQ(jbox_get_patcher(b), want[c.patcher]);
        EXPECT_EQ(mark.has("no patcher in box dictionary constructor"), c.complaint);
        if (c.before == Before::BoxElsewhere) {
            ASSERT_NE(g_nested, nullptr);
            EXPECT_EQ(jbox_get_patcher(g_nested), g_other);
            void *inner_patcher = nullptr;
            EXPECT_EQ(object_obex_lookup(jbox_get_object(g_nested), S("#P"), &inner_patcher), 0);
            EXPECT_EQ(inner_patcher, g_other);
        }
        // a box in a patcher goes with it; one outside any is freed here
        if (c.patcher == 0)
            freeobject(b);
    }
}

// An object box made inside another box's constructor, and the one made
// after, each take their own patcher.
TEST_F(RecordPatcher, ObjectBoxesTakeThePatcherMakingThem)
{
    g_before = Before::BoxElsewhere;
    kiv_dictionary *record = dictionary_sprintf("@kivclass btest_rehomed @patching_rect 10 10 40 40");
    void *outer = make_from(p, record);
    freeobject(record);
    g_before = Before::Nothing;
    kiv_jbox *after = newobj(p, "btest_counter 3");
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(jbox_get_patcher(outer), p);
    EXPECT_EQ(jbox_get_patcher(after), p);
    void *inner_patcher = nullptr;
    EXPECT_EQ(object_obex_lookup(jbox_get_object(after), S("#P"), &inner_patcher), 0);
    EXPECT_EQ(inner_patcher, p);
}

} // namespace
