// The live-box counters published to the debug statistics, and boxes made
// through the patcher's "hidden" message.
#include "box_test_util.h"

#include <kiv/kiv_debug.h>

#include <algorithm>
#include <vector>

using namespace btest;

namespace {

// The caller owns the dictionary and frees it; one record can serve for several boxes.
kiv_dictionary *knob_record(double y)
{
    return dictionary_sprintf("@kivclass btest_knob @patching_rect 10 %g 40 40", y);
}

} // namespace

TEST_F(BoxTest, LiveBoxesArePublishedWhileDebuggingIsOn)
{
    void *d = kivdebug_get();
    ASSERT_NE(d, nullptr);
    object_attr_setchar(d, S("enabledebug"), 1);
    kiv_dictionary *rec = knob_record(10);
    freeobject(make_from(p, rec)); // publishes the count as it stands
    // The counts are taken as a baseline and compared by difference, so boxes that are already
    // alive do not matter.
    const kiv_atom_long n0 = object_attr_getlong(d, S("jbox_instances"));
    const kiv_atom_long bytes0 = object_attr_getlong(d, S("jbox_bytecount"));
    std::vector<void *> boxes;
    for (int i = 0; i < 3; i++)
        boxes.push_back(make_from(p, rec));
    EXPECT_EQ(object_attr_getlong(d, S("jbox_instances")), n0 + 3);
    // Each box adds its class's instance size, so three knobs add three times c_size.
    EXPECT_EQ(object_attr_getlong(d, S("jbox_bytecount")), bytes0 + 3 * knob_class()->c_size);
    for (void *b : boxes)
        freeobject(b);
    EXPECT_EQ(object_attr_getlong(d, S("jbox_instances")), n0);
    EXPECT_EQ(object_attr_getlong(d, S("jbox_bytecount")), bytes0);
    // off: nothing is published
    object_attr_setchar(d, S("enabledebug"), 0);
    // With this box alive the true count is one above n0, so an unchanged n0 shows that the
    // published value stood still.
    void *more = make_from(p, rec);
    EXPECT_EQ(object_attr_getlong(d, S("jbox_instances")), n0);
    freeobject(more);
    freeobject(rec);
}

TEST_F(BoxTest, ABoxMadeThroughHiddenStartsHidden)
{
    kiv_dictionary *rec = knob_record(10);
    kiv_dictionary *outer = dictionary_new();
    // A clone goes into outer so that rec stays apart from it: rec is used again for the second
    // box and is freed on its own.
    dictionary_appenddictionary(outer, S("box"), dictionary_clone(rec));
    // Copies the pointers out of the patcher's list. The message's result is not used, so the new
    // box is found as the one that is missing from the copy taken before it.
    auto boxes_now = [&] {
        std::vector<void *> v;
        kiv_linklist *l = static_cast<kiv_patcher *>(p)->boxes;
        for (kiv_atom_long i = 0, n = linklist_getsize(l); i < n; i++)
            v.push_back(linklist_getindex(l, i));
        return v;
    };
    const std::vector<void *> before = boxes_now();
    kiv_atom av[2];
    atom_setsym(&av[0], S("newobject"));
    atom_setobj(&av[1], outer);
    typedmess(p, S("hidden"), 2, av);
    kiv_jbox *made = nullptr;
    for (void *b : boxes_now())
        if (std::find(before.begin(), before.end(), b) == before.end())
            made = static_cast<kiv_jbox *>(b);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->b_hidden, 1);
    // Made from the same record but without the message, to show that the hidden state does not
    // carry over to the next box.
    auto *next = static_cast<kiv_jbox *>(make_from(p, rec));
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->b_hidden, 0);
    freeobject(outer);
    freeobject(rec);
}
