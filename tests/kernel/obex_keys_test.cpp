// The extension store's record of the keys stored in it: a key it says was
// never stored is one the store's lookup does not find.
#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kiv_test_env.h"

#include "kernel/objects/obex_private.h"

#include <string>
#include <vector>

namespace {

// n keys whose bits differ from each other and from the bits of the keys in
// taken, so that the record can tell them apart.
std::vector<kiv_symbol *> distinct_keys(size_t n, uint64_t taken)
{
    std::vector<kiv_symbol *> out;
    for (int i = 0; out.size() < n && i < 10000; i++) {
        kiv_symbol *s = gensym(("obexkeys_" + std::to_string(i)).c_str());
        if (!(obex_key_bit(s) & taken)) {
            taken |= obex_key_bit(s);
            out.push_back(s);
        }
    }
    return out;
}

void *found(void *x, kiv_symbol *key)
{
    void *v = nullptr;
    return object_obex_lookup(x, key, &v) == 0 ? v : nullptr;
}

class ObexKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // a kernel object keeping its store at the head of its inlets
        x = linklist_new();
        ASSERT_NE(x, nullptr);
        c = object_class(x);
        ASSERT_NE(x, nullptr);
        object_obex_enforce(x);
        // (a new store keeps its record at hand)
        const auto *info =
            static_cast<const kiv_obex_info *>(static_cast<kiv_hashtab *>(object_obex_get(x))->remembered);
        ASSERT_NE(info, nullptr);
        keys = distinct_keys(4, info->keys_stored);
        ASSERT_EQ(keys.size(), 4u);
    }
    void TearDown() override { object_free(x); }
    bool never(kiv_symbol *key) { return obex_never_stored(x, c, key); }

    kiv_class *c = nullptr;
    void *x = nullptr;
    std::vector<kiv_symbol *> keys;
};

} // namespace

TEST_F(ObexKeys, AnObjectWithoutAStoreHasNothingStored)
{
    void *bare = linklist_new();
    EXPECT_TRUE(obex_never_stored(bare, c, keys[0]));
    EXPECT_EQ(found(bare, keys[0]), nullptr);
    object_free(bare);
}

TEST_F(ObexKeys, StoresAndRemovalsThroughTheStoreKeepTheRecord)
{
    int value = 0;
    for (kiv_symbol *k : keys)
        EXPECT_TRUE(never(k));
    object_obex_storeflags(x, keys[0], &value, KIV_HT_NOTOBJ);
    EXPECT_FALSE(never(keys[0]));
    EXPECT_EQ(found(x, keys[0]), &value);
    EXPECT_TRUE(never(keys[1]));
    EXPECT_EQ(found(x, keys[1]), nullptr);
    // a removal keeps the record whole (the removed key's bit stays: unsure)
    object_obex_chuck(x, keys[0]);
    EXPECT_FALSE(never(keys[0]));
    EXPECT_EQ(found(x, keys[0]), nullptr);
    EXPECT_TRUE(never(keys[1]));
    object_obex_storeflags(x, keys[1], &value, KIV_HT_NOTOBJ);
    EXPECT_FALSE(never(keys[1]));
    EXPECT_EQ(found(x, keys[1]), &value);
    EXPECT_TRUE(never(keys[2]));
}

TEST_F(ObexKeys, AChangeMadePastTheStoreLeavesItUnsure)
{
    int value = 0;
    // stored into the table by the hash table's own call
    hashtab_storeflags(static_cast<kiv_hashtab *>(object_obex_get(x)), keys[2], &value, KIV_HT_NOTOBJ);
    for (kiv_symbol *k : keys)
        EXPECT_FALSE(never(k));
    EXPECT_EQ(found(x, keys[2]), &value);
    // and it stays unsure after later stores through the store
    object_obex_storeflags(x, keys[3], &value, KIV_HT_NOTOBJ);
    EXPECT_FALSE(never(keys[0]));
    EXPECT_EQ(found(x, keys[2]), &value);
    hashtab_chuckkey(static_cast<kiv_hashtab *>(object_obex_get(x)), keys[2]);
}

// Whether a store holds one of some keys answers as a lookup of each, through
// stores, removals and null values made by the store's calls, and after a
// change made past them (the record unsure).
TEST_F(ObexKeys, HoldsAnyAnswersAsLookupsOfEachKey)
{
    int value = 0;
    const std::vector<std::vector<kiv_symbol *>> sets = {
        {keys[0]}, {keys[1], keys[2]}, {keys[0], keys[1], keys[2]}, {keys[3], keys[2]}};
    auto check = [&](const char *step) {
        for (const auto &set : sets) {
            bool any = false;
            for (kiv_symbol *k : set)
                any = any || found(x, k) != nullptr;
            EXPECT_EQ(obex_holds_any(x, set.data(), int(set.size())), any) << step << " " << set[0]->name;
        }
    };
    check("fresh");
    object_obex_storeflags(x, keys[1], &value, KIV_HT_NOTOBJ);
    check("stored");
    object_obex_storeflags(x, keys[1], nullptr, KIV_HT_NOTOBJ);
    check("null value");
    object_obex_chuck(x, keys[1]);
    check("removed");
    hashtab_storeflags(static_cast<kiv_hashtab *>(object_obex_get(x)), keys[2], &value, KIV_HT_NOTOBJ);
    check("past the store");
    object_obex_storeflags(x, keys[3], &value, KIV_HT_NOTOBJ);
    check("stored after");
    hashtab_chuckkey(static_cast<kiv_hashtab *>(object_obex_get(x)), keys[2]);
    check("removed past the store");
    void *bare = linklist_new();
    EXPECT_FALSE(obex_holds_any(bare, sets[2].data(), 3));
    object_free(bare);
    EXPECT_FALSE(obex_holds_any(nullptr, sets[2].data(), 3));
}

// The box and patcher of an object set in one step answer as the two stores
// and the lookup between them: the box always, the patcher only where none is
// held, nothing on what is no live object.
TEST(ObexBoxAndPatcher, OneStepAnswersAsTheStores)
{
    kivtest::ensure_kernel();
    kiv_symbol *const B = gensym("#B"), *const P = gensym("#P");
    int box = 0, patcher = 0, other = 0;
    struct Case {
        const char *what;
        bool store_first; // a store made before the step
        void *held;       // "#P" held before the step
        void *given;      // the patcher given
    };
    const Case cases[] = {
        {"no store yet, a patcher given", false, nullptr, &patcher},
        {"no store yet, none given", false, nullptr, nullptr},
        {"a store holding no patcher", true, nullptr, &patcher},
        {"a store holding another patcher", true, &other, &patcher},
        {"a store holding another, none given", true, &other, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        void *stores = linklist_new(), *step = linklist_new();
        ASSERT_TRUE(stores && step);
        for (void *x : {stores, step})
            if (c.store_first) {
                object_obex_enforce(x);
                if (c.held)
                    object_obex_store(x, P, c.held);
            }
        object_obex_store(stores, B, &box);
        void *ip = nullptr;
        if (c.given && (object_obex_lookup(stores, P, &ip) != 0 || !ip))
            object_obex_store(stores, P, c.given);
        obex_store_box_and_patcher(step, &box, c.given);
        for (kiv_symbol *key : {B, P}) {
            void *a = nullptr, *b = nullptr;
            EXPECT_EQ(object_obex_lookup(step, key, &b), object_obex_lookup(stores, key, &a)) << key->name;
            EXPECT_EQ(b, a) << key->name;
        }
        object_free(stores);
        object_free(step);
    }
    int not_an_object = 0;
    obex_store_box_and_patcher(&not_an_object, &box, &patcher); // refused unread
    EXPECT_EQ(not_an_object, 0);
}

// A store's answers after removals match a plain table given the same steps:
// each lookup (asked twice, so a remembered answer is asked too), the key
// order and the count, whether the removal leaves the store small or not.
TEST(ObexChuck, AStoreAnswersAsAPlainTableAcrossRemovals)
{
    kivtest::ensure_kernel();
    struct Step {
        char op; // s: store through the store, S: store past it, c: chuck, C: chuck past it
        int key;
        int value;
    };
    const std::vector<std::vector<Step>> scripts = {
        {{'s', 0, 1}, {'c', 0, 0}},
        {{'s', 0, 1}, {'s', 1, 2}, {'s', 2, 3}, {'c', 1, 0}, {'s', 3, 4}, {'s', 1, 5}},
        {{'s', 0, 1}, {'c', 5, 0}, {'s', 1, 2}, {'c', 0, 0}, {'c', 0, 0}, {'s', 0, 6}},
        {{'s', 0, 1}, {'s', 1, 2}, {'S', 2, 3}, {'c', 2, 0}, {'s', 2, 7}, {'C', 0, 0}, {'s', 4, 8}},
        {{'s', 0, 1}, {'s', 1, 2}, {'s', 2, 3}, {'s', 3, 4}, {'s', 4, 5}, {'s', 5, 6}, {'s', 6, 7},
         {'c', 3, 0}, {'s', 7, 8}, {'c', 0, 0}, {'s', 8, 9}, {'s', 9, 10}, {'c', 9, 0}},
        {{'s', 0, 1}, {'c', 0, 0}, {'s', 0, 2}, {'s', 0, 3}, {'c', 1, 0}, {'S', 1, 4}, {'c', 1, 0}},
    };
    std::vector<kiv_symbol *> keys;
    for (int i = 0; i < 10; i++)
        keys.push_back(gensym(("obexchuck_" + std::to_string(i)).c_str()));
    int values[11] = {};
    for (size_t n = 0; n < scripts.size(); n++) {
        SCOPED_TRACE("script " + std::to_string(n));
        void *x = linklist_new();
        ASSERT_NE(x, nullptr);
        auto *store = static_cast<kiv_hashtab *>(object_obex_enforce(x));
        ASSERT_NE(store, nullptr);
        kiv_hashtab *plain = hashtab_new(store->slots);
        hashtab_flags(plain, KIV_HT_NOTOBJ);
        // the store's own keys, made with it
        kiv_atom_long made = 0;
        kiv_symbol **own = nullptr;
        hashtab_getkeys(store, &made, &own);
        for (kiv_atom_long i = 0; i < made; i++) {
            void *v = nullptr;
            hashtab_lookup(store, own[i], &v);
            hashtab_storeflags(plain, own[i], v, KIV_HT_NOTOBJ);
        }
        if (own)
            sysmem_freeptr(own);
        for (size_t i = 0; i < scripts[n].size(); i++) {
            const Step &st = scripts[n][i];
            SCOPED_TRACE("step " + std::to_string(i));
            kiv_symbol *k = keys[size_t(st.key)];
            if (st.op == 's')
                object_obex_storeflags(x, k, &values[st.value], KIV_HT_NOTOBJ);
            else if (st.op == 'S')
                hashtab_storeflags(store, k, &values[st.value], KIV_HT_NOTOBJ);
            else if (st.op == 'c')
                EXPECT_EQ(object_obex_chuck(x, k), hashtab_chuckkey(plain, k));
            else
                EXPECT_EQ(hashtab_chuckkey(store, k), hashtab_chuckkey(plain, k));
            if (st.op == 's' || st.op == 'S')
                hashtab_storeflags(plain, k, &values[st.value], KIV_HT_NOTOBJ);
            for (int round = 0; round < 2; round++)
                for (kiv_symbol *q : keys) {
                    void *want = nullptr, *got = nullptr;
                    kiv_err we = hashtab_lookup(plain, q, &want);
                    EXPECT_EQ(object_obex_lookup(x, q, &got) == 0, we == 0) << q->name;
                    EXPECT_EQ(got, want) << q->name;
                }
            EXPECT_EQ(hashtab_getsize(store), hashtab_getsize(plain));
            kiv_atom_long cs = 0, cp = 0;
            kiv_symbol **ks = nullptr, **kp = nullptr;
            hashtab_getkeys(store, &cs, &ks);
            hashtab_getkeys(plain, &cp, &kp);
            ASSERT_EQ(cs, cp);
            for (kiv_atom_long j = 0; j < cs; j++)
                EXPECT_EQ(ks[j], kp[j]) << "key " << j;
            if (ks)
                sysmem_freeptr(ks);
            if (kp)
                sysmem_freeptr(kp);
        }
        hashtab_chuck(plain);
        object_free(x);
    }
}
