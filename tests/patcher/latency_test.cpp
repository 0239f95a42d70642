// The "latency" attribute of a device document's patcher: made only for a
// patcher created with an attribute definer, it reads 0 and ignores writes.
#include "patcher_test_util.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_sysmem.h>

using ptest::S;

namespace {

void *patcher_from(kiv_dictionary *d)
{
    kiv_atom a;
    atom_setobj(&a, d);
    return object_new_typed(S("nobox"), S("jpatcher"), 1, &a);
}

} // namespace

TEST(Latency, ADevicePatcherDeclaresALatencyOfZero)
{
    kivtest::ensure_kernel();
    kiv_dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("##attributedefiner##"), S("")); // present and empty
    void *p = patcher_from(d);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(object_attr_get(p, S("latency")), nullptr);
    EXPECT_EQ(object_attr_attr_get(p, S("latency"), S("label")) != nullptr, true);
    kiv_atom v;
    atom_setlong(&v, 128);
    EXPECT_EQ(object_attr_setvalueof(p, S("latency"), 1, &v), 0);
    // without an array: a new one of one atom
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    EXPECT_EQ(object_attr_getvalueof(p, S("latency"), &ac, &av), 0);
    ASSERT_EQ(ac, 1);
    EXPECT_EQ(av[0].type, KIV_A_LONG);
    EXPECT_EQ(atom_getlong(av), 0);
    sysmem_freeptr(av);
    // with the caller's array: filled, the count kept
    kiv_atom mine[2];
    atom_setlong(&mine[0], 55);
    ac = 2;
    av = mine;
    EXPECT_EQ(object_attr_getvalueof(p, S("latency"), &ac, &av), 0);
    EXPECT_EQ(av, mine);
    EXPECT_EQ(atom_getlong(mine), 0);
    EXPECT_EQ(object_attr_getlong(p, S("latency")), 0);
    freeobject(p);
    freeobject(d);
}

TEST(Latency, AnOrdinaryPatcherHasNone)
{
    kivtest::ensure_kernel();
    kiv_dictionary *d = dictionary_new();
    void *p = patcher_from(d);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(object_attr_get(p, S("latency")), nullptr);
    freeobject(p);
    freeobject(d);
}
