// The flat pointer map the patcher keeps its boxes by: entries found, kept,
// replaced and erased as an ordinary hash map would, through growth and
// colliding chains.
#include "patcher/ptr_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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

} // namespace
