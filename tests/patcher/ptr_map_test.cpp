// The flat pointer map the patcher keeps its boxes by: entries found, kept,
// replaced and erased as an ordinary hash map would, through growth and
// colliding chains; and the id table over it, whose "obj-N" ids sit in an
// array by N.
#include "patcher/box_ids.h"
#include "containers/ptr_map.h"

#include <kiv/kiv_symbol.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>

namespace {

void *P(uintptr_t v)
{
    return reinterpret_cast<void *>(v);
}

TEST(PtrMap, AnswersAsAHashMapOverARandomSequence)
{
    // keys from a small range with a common stride collide in chains; erases
    // in the middle of a chain must leave the rest findable
    for (uintptr_t stride : {uintptr_t(8), uintptr_t(4096), uintptr_t(1)}) {
        SCOPED_TRACE(stride);
        kiv::PtrMap<void *, int> map;
        std::unordered_map<void *, int> model;
        std::mt19937 rng{static_cast<unsigned>(stride)};
        for (int step = 0; step < 20000; step++) {
            void *key = P((1 + rng() % 300) * stride);
            const int value = int(rng() % 1000);
            switch (rng() % 4) {
            case 0: EXPECT_EQ(map.emplace(key, value), model.emplace(key, value).second); break;
            case 1:
                map[key] = value;
                model[key] = value;
                break;
            case 2:
                map.erase(key);
                model.erase(key);
                break;
            default: {
                int *v = map.find(key);
                auto it = model.find(key);
                ASSERT_EQ(v != nullptr, it != model.end()) << step;
                if (v) {
                    EXPECT_EQ(*v, it->second);
                }
            }
            }
            ASSERT_EQ(map.size(), model.size()) << step;
        }
        for (uintptr_t k = 1; k <= 300; k++) {
            int *v = map.find(P(k * stride));
            auto it = model.find(P(k * stride));
            ASSERT_EQ(v != nullptr, it != model.end()) << k;
            if (v) {
                EXPECT_EQ(*v, it->second);
            }
        }
        EXPECT_EQ(map.find(nullptr), nullptr);
    }
}

TEST(PtrMap, TheNullKeyAddingAndClearingAnswerAsAHashMap)
{
    // the null key is kept beside the array; "get" tells a new entry, erase
    // whether one was there, and a clear leaves nothing but the room
    kiv::PtrMap<void *, int> map;
    std::unordered_map<void *, int> model;
    std::mt19937 rng{7};
    for (int step = 0; step < 20000; step++) {
        void *key = P((rng() % 40) * 8); // 0: the null key
        const int value = int(rng() % 1000);
        switch (rng() % 6) {
        case 0: EXPECT_EQ(map.emplace(key, value), model.emplace(key, value).second); break;
        case 1: {
            bool added = false;
            map.get(key, &added) = value;
            EXPECT_EQ(added, model.count(key) == 0) << step;
            model[key] = value;
            break;
        }
        case 2: EXPECT_EQ(map.erase(key), model.erase(key) == 1) << step; break;
        case 3:
            if (rng() % 50 == 0) {
                map.clear();
                model.clear();
            }
            break;
        default: {
            int *v = map.find(key);
            auto it = model.find(key);
            ASSERT_EQ(v != nullptr, it != model.end()) << step;
            EXPECT_EQ(map.count(key), model.count(key));
            if (v) {
                EXPECT_EQ(*v, it->second);
            }
        }
        }
        ASSERT_EQ(map.size(), model.size()) << step;
    }
}

TEST(PtrMap, RoomReservedIsFilledWithoutGrowing)
{
    kiv::PtrMap<void *, int> map;
    for (uintptr_t k = 1; k <= 5; k++)
        map.emplace(P(k * 16), int(k));
    map.reserve(1000); // the entries there are kept
    for (uintptr_t k = 1; k <= 5; k++) {
        ASSERT_NE(map.find(P(k * 16)), nullptr);
        EXPECT_EQ(*map.find(P(k * 16)), int(k));
    }
    const int *first = map.find(P(16));
    for (uintptr_t k = 6; k <= 1000; k++)
        ASSERT_TRUE(map.emplace(P(k * 16), int(k)));
    EXPECT_EQ(map.find(P(16)), first); // no growth moved the entries
    EXPECT_EQ(map.size(), 1000u);
    for (uintptr_t k = 1; k <= 1000; k++) {
        ASSERT_NE(map.find(P(k * 16)), nullptr) << k;
        EXPECT_EQ(*map.find(P(k * 16)), int(k));
    }
    map.reserve(10); // less than it holds: nothing changes
    EXPECT_EQ(map.find(P(16)), first);
}

TEST(BoxIds, AnswersAsAHashMapOverIdsOfEveryForm)
{
    // ids the array takes, ids too far out for it (until it has grown), and
    // ids only the map takes: leading zeros, no digits, other text, too long
    std::vector<kiv_symbol *> ids;
    for (int n : {1, 2, 3, 7, 40, 63, 64, 65, 200, 5000, 999999999})
        ids.push_back(gensym(("obj-" + std::to_string(n)).c_str()));
    for (const char *t : {"obj-0", "obj-01", "obj-", "obj-1x", "obj-1234567890", "Obj-1", "obj1", "osc", ""})
        ids.push_back(gensym(t));
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        kiv::BoxIds table;
        std::unordered_map<kiv_symbol *, void *> model;
        if (round == 2)
            table.reserve(100);
        std::mt19937 rng{unsigned(11 + round)};
        for (int step = 0; step < 20000; step++) {
            kiv_symbol *id = ids[rng() % ids.size()];
            void *box = P(16 * (1 + rng() % 50));
            switch (rng() % 3) {
            case 0: EXPECT_EQ(table.emplace(id, box), model.emplace(id, box).second) << id->name; break;
            case 1:
                table.erase(id);
                model.erase(id);
                break;
            default: {
                void *const *v = table.find(id);
                auto it = model.find(id);
                ASSERT_EQ(v != nullptr, it != model.end()) << step << " " << id->name;
                if (v) {
                    EXPECT_EQ(*v, it->second);
                }
            }
            }
            ASSERT_EQ(table.size(), model.size()) << step;
            // now and then many ids in order make the array grow past ids the map took
            if (step % 5000 == 4999) {
                for (int n = 100; n < 400; n++) {
                    kiv_symbol *more = gensym(("obj-" + std::to_string(n)).c_str());
                    EXPECT_EQ(table.emplace(more, P(8)), model.emplace(more, P(8)).second);
                }
                for (auto &[k, v] : model) {
                    ASSERT_NE(table.find(k), nullptr) << k->name;
                    EXPECT_EQ(*table.find(k), v);
                }
            }
        }
        EXPECT_EQ(table.find(nullptr), nullptr);
        EXPECT_FALSE(table.emplace(nullptr, P(16)));
    }
}

TEST(BoxIds, OnlyPlainNumberedIdsAreNumbered)
{
    EXPECT_EQ(kiv::BoxIds::number(gensym("obj-1")), 1u);
    EXPECT_EQ(kiv::BoxIds::number(gensym("obj-907")), 907u);
    EXPECT_EQ(kiv::BoxIds::number(gensym("obj-999999999")), 999999999u);
    for (const char *t : {"obj-0", "obj-01", "obj-", "obj-1x", "obj-1 ", "obj-1234567890", "Obj-1", "obj1", "ob", ""})
        EXPECT_EQ(kiv::BoxIds::number(gensym(t)), 0u) << t;
}

} // namespace
