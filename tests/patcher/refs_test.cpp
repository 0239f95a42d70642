// References: read-only dictionaries that name a box, the object in a box, a
// cord or a patcher, and find them again after they were freed and made anew
// with the same ids; a freed patcher resolves to null.
#include "patcher_test_util.h"

using namespace ptest;

using Refs = PatcherTest;

namespace {

kiv_symbol *entry(kiv_dictionary *d, const char *key)
{
    kiv_symbol *s = nullptr;
    dictionary_getsym(d, S(key), &s);
    return s;
}

} // namespace

TEST_F(Refs, ABoxAndItsObjectResolveAfterRecreation)
{
    Box *b = make_box(p, "obj-4");
    kiv_dictionary *box_ref = jpatchercontroller_makereference(p, b);
    kiv_dictionary *obj_ref = jpatchercontroller_makereference(p, b->inner);
    ASSERT_NE(box_ref, nullptr);
    ASSERT_NE(obj_ref, nullptr);
    EXPECT_EQ(entry(box_ref, "type"), S("jbox"));
    EXPECT_EQ(entry(box_ref, "id"), S("obj-4"));
    EXPECT_EQ(dictionary_hasentry(box_ref, S("isfirstin")), 0);
    kiv_atom_long first = 0;
    EXPECT_EQ(dictionary_getlong(obj_ref, S("isfirstin"), &first), 0);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(jpatcher_resolvereference(p, box_ref), b);
    EXPECT_EQ(jpatcher_resolvereference(p, obj_ref), b->inner);

    jpatcher_deleteobj(p, b);
    EXPECT_EQ(jpatcher_resolvereference(p, box_ref), nullptr);
    EXPECT_EQ(jpatcher_resolvereference(p, obj_ref), nullptr);
    Box *again = make_box(p, "obj-4");
    EXPECT_EQ(jpatcher_resolvereference(p, box_ref), again);
    EXPECT_EQ(jpatcher_resolvereference(p, obj_ref), again->inner); // the new object, not the box

    // an object that is no reference comes back unchanged
    EXPECT_EQ(jpatcher_resolvereference(p, again), again);
    Inner *loose = static_cast<Inner *>(object_alloc(inner_class()));
    EXPECT_EQ(jpatchercontroller_makereference(p, loose), nullptr); // no id, no box
    EXPECT_EQ(jpatchercontroller_makereference(nullptr, again), nullptr);
    freeobject(loose);
    freeobject(box_ref);
    freeobject(obj_ref);
}

TEST_F(Refs, ACordResolvesWhileItsEndsAndPortsMatch)
{
    Box *a = make_box(p, "obj-1"), *b = make_box(p, "obj-2");
    Line *l = make_line(p, a, 1, b, 2);
    kiv_dictionary *ref = jpatchercontroller_makereference(p, l);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(entry(ref, "type"), S("jpatchline"));
    EXPECT_EQ(entry(ref, "box1"), S("obj-1"));
    EXPECT_EQ(entry(ref, "box2"), S("obj-2"));
    EXPECT_EQ(jpatcher_resolvereference(p, ref), l);
    kiv_dictionary *same = jpatchercontroller_makereference(p, l);
    EXPECT_EQ(jpatcher_samereference(ref, same), 1);
    EXPECT_EQ(jpatcher_samereference(ref, l), 0);
    EXPECT_EQ(jpatcher_samereference(l, l), 1);
    freeobject(same);

    jpatcher_deleteobj(p, a); // the cord goes with its box
    EXPECT_EQ(jpatcher_resolvereference(p, ref), nullptr);
    Box *a2 = make_box(p, "obj-1");
    Line *wrong = make_line(p, a2, 0, b, 2);
    EXPECT_EQ(jpatcher_resolvereference(p, ref), nullptr); // another outlet
    Line *right = make_line(p, a2, 1, b, 2);
    EXPECT_EQ(jpatcher_resolvereference(p, ref), right);
    (void)wrong;
    freeobject(ref);
}

TEST_F(Refs, APatcherResolvesUntilItIsFreed)
{
    void *q = kivtest::new_patcher();
    kiv_dictionary *ref = jpatchercontroller_makereference(p, q);
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(entry(ref, "type"), S("jpatcher"));
    EXPECT_EQ(std::string(entry(ref, "id")->name).rfind("pat-", 0), 0u);
    kiv_dictionary *own = jpatchercontroller_makereference(p, p);
    EXPECT_NE(entry(ref, "id"), entry(own, "id"));
    freeobject(own);
    EXPECT_EQ(jpatcher_resolvereference(p, ref), q);
    freeobject(q);
    EXPECT_EQ(jpatcher_resolvereference(p, ref), nullptr);

    // an unknown type resolves to null
    kiv_dictionary *odd = dictionary_new();
    dictionary_appendsym(odd, S("type"), S("jsomething"));
    EXPECT_EQ(jpatcher_resolvereference(p, odd), nullptr);
    freeobject(odd);
    freeobject(ref);
}
