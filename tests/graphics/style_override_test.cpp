// What follows a patcher in a style walk: its style-override object while
// it is the very object stored, never a freed one nor a new object made where
// a freed one was; else the default style.
#include <gtest/gtest.h>

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_env.h"
#include "kiv_test_patcher.h"
#include "kiv_test_reuse.h"

namespace {

kiv_symbol *over_key()
{
    return gensym("styleoverride");
}

// The patcher's "style_getparent" answer.
void *parent_of(void *p)
{
    kiv_method m = zgetfn(p, gensym("style_getparent"));
    if (!m)
        return nullptr;
    void *parent = nullptr;
    reinterpret_cast<void *(*)(void *, void *, void **)>(m)(p, p, &parent);
    return parent;
}

// Stores v through the store's own calls, or straight into its table.
void store(void *p, void *v, bool past_the_store = false)
{
    if (past_the_store)
        hashtab_storeflags(static_cast<kiv_hashtab *>(object_obex_get(p)), over_key(), v, KIV_HT_NOTOBJ);
    else
        object_obex_storeflags(p, over_key(), v, KIV_HT_NOTOBJ);
}

} // namespace

TEST(StyleOverride, OnlyTheObjectStoredFollowsThePatcherNeverOneMadeWhereAFreedOneWas)
{
    kivtest::ensure_kernel();
    void *p = kivtest::new_patcher();
    ASSERT_NE(p, nullptr);
    void *const fallback = style_default_get();
    EXPECT_EQ(parent_of(p), fallback) << "nothing stored";

    kiv_dictionary *first = dictionary_new();
    store(p, first);
    EXPECT_EQ(parent_of(p), first);
    freeobject(first);
    EXPECT_EQ(parent_of(p), fallback) << "freed";
    kiv_dictionary *again = kivtest::made_at(first, dictionary_new);
    ASSERT_NE(again, nullptr) << "a dictionary made where the freed one was";
    EXPECT_EQ(parent_of(p), fallback) << "a new object where the freed one was";
    store(p, again);
    EXPECT_EQ(parent_of(p), again) << "the new object stored itself";

    // stored past the store's own calls: followed while an object lives there
    kiv_dictionary *past = dictionary_new();
    store(p, past, true);
    EXPECT_EQ(parent_of(p), past);
    freeobject(past);
    EXPECT_EQ(parent_of(p), fallback) << "freed, stored past the store";

    // a memory block is no object
    void *block = sysmem_newptr(16);
    store(p, block);
    EXPECT_EQ(parent_of(p), fallback);
    sysmem_freeptr(block);

    store(p, nullptr);
    EXPECT_EQ(parent_of(p), fallback);
    freeobject(again);
    freeobject(p);
}
