// The extension store an object is given when it is allocated: made for a
// class that keeps one in its block or is a box class with a patcher being
// built, holding that patcher and no box outside a box's making, and answering as a store made
// later by the exported calls does.
#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kiv_test_env.h"

#include "kernel/objects/obex_private.h"

#include <cstddef>

namespace {

struct WithStore {
    kiv_object ob;
    void *obex;
};

void *found(void *x, kiv_symbol *key)
{
    void *v = nullptr;
    return object_obex_lookup(x, key, &v) == 0 ? v : nullptr;
}

TEST(ObexAtAllocation, StoreAndItsPatcherAndBoxFollowTheClass)
{
    kivtest::ensure_kernel();
    kiv_symbol *const P = gensym("#P"), *const B = gensym("#B");
    int patcher = 0, box = 0;
    struct Case {
        const char *what;
        bool in_block;  // the class keeps its store in its block
        kiv_uint32 flags;
        bool bound;     // a patcher and a box are being built
        bool store;     // a store is made at allocation
        bool has_patcher, has_box;
    };
    const Case cases[] = {
        {"plain class, store in its block", true, 0, true, true, false, false},
        {"plain class, no store of its own", false, 0, true, false, false, false},
        {"box class, store in its block, nothing built", true, KIV_CLASS_BOX, false, true, false, false},
        {"box class, store in its inlets, nothing built", false, KIV_CLASS_BOX, false, false, false, false},
        {"box class, store in its inlets, in a patcher", false, KIV_CLASS_BOX, true, true, true, false},
        {"box class, store in its block, in a patcher", true, KIV_CLASS_BOX, true, true, true, false},
        {"interface box class, in a patcher", false, KIV_CLASS_BOX | KIV_CLASS_UI, true, true, true, false},
    };
    void *const saved_p = P->thing, *const saved_b = B->thing;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        kiv_class *c = class_new("obexalloc_test", nullptr, nullptr, sizeof(WithStore), nullptr, 0, 0);
        ASSERT_NE(c, nullptr);
        if (k.in_block)
            class_obexoffset_set(c, offsetof(WithStore, obex));
        c->c_flags |= k.flags;
        P->thing = k.bound ? reinterpret_cast<kiv_object *>(&patcher) : nullptr;
        B->thing = k.bound ? reinterpret_cast<kiv_object *>(&box) : nullptr;
        void *x = object_alloc(c); // (outside a box's making: no box is taken)
        P->thing = static_cast<kiv_object *>(saved_p);
        B->thing = static_cast<kiv_object *>(saved_b);
        ASSERT_NE(x, nullptr);
        void *store = object_obex_get(x);
        EXPECT_EQ(store != nullptr, k.store);
        EXPECT_EQ(found(x, P), k.has_patcher ? static_cast<void *>(&patcher) : nullptr);
        EXPECT_EQ(found(x, B), k.has_box ? static_cast<void *>(&box) : nullptr);
        // the store made then is the one the exported call answers from now on
        EXPECT_NE(object_obex_enforce(x), nullptr);
        if (store) {
            EXPECT_EQ(object_obex_enforce(x), store);
        }
        EXPECT_EQ(object_obex_enforce(x), object_obex_get(x));
        object_free(x);
        class_free(c);
    }
}

} // namespace
