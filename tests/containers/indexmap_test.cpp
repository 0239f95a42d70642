// Indexed map: positions and items both ways, insert bounds, duplicates,
// batch deletes, sorting, growth, and random sequences against a model.
#include "container_test_util.h"

#include "containers/indexmap_private.h"

#include <kiv/kiv_indexmap.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <vector>

namespace {

// Makes an item out of a plain number; the tests only cast it back and never look behind the
// pointer.
void *P(intptr_t v)
{
    return reinterpret_cast<void *>(v);
}

class Indexmap : public ::testing::Test {
protected:
    void SetUp() override { kivtest::ensure_kernel(); }
};

std::vector<intptr_t> items(kiv_indexmap *m)
{
    std::vector<intptr_t> v;
    for (kiv_atom_long i = 0; i < indexmap_getsize(m); i++)
        v.push_back(reinterpret_cast<intptr_t>(indexmap_getitem(m, i)));
    return v;
}

// Every item's position answers back to it.
void expect_consistent(kiv_indexmap *m)
{
    // Walks positions to items and back again. An insert, delete or sort that moved items without
    // updating their positions would fail here even when the order itself looks right.
    for (kiv_atom_long i = 0; i < indexmap_getsize(m); i++) {
        // No position is -1, so a call that reports success without writing the position still
        // fails the comparison.
        kiv_atom_long at = -1;
        ASSERT_EQ(indexmap_getindex(m, indexmap_getitem(m, i), &at), 0);
        ASSERT_EQ(at, i);
    }
}

// The numbers must differ from one another, since appending an item twice returns -1 and would
// fail the check in here. The caller frees the map.
kiv_indexmap *abc(std::initializer_list<intptr_t> v)
{
    kiv_indexmap *m = indexmap_new();
    for (intptr_t x : v)
        EXPECT_EQ(indexmap_append(m, P(x)), 0);
    return m;
}

TEST_F(Indexmap, InsertPositions)
{
    // Each case inserts 4 into {1, 2, 3}. The new item goes in front of the one at that index, and
    // an index outside the map is clamped: -7 acts like 0, and 99 like 3, the count.
    struct Case {
        kiv_atom_long index;
        std::vector<intptr_t> after;
    } const cases[] = {
        {1, {1, 4, 2, 3}}, {2, {1, 2, 4, 3}}, // count - 1 moves the last up
        {0, {4, 1, 2, 3}}, {3, {1, 2, 3, 4}}, {-7, {4, 1, 2, 3}}, {99, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        kiv_indexmap *m = abc({1, 2, 3});
        EXPECT_EQ(indexmap_insert(m, c.index, P(4)), 0) << c.index;
        EXPECT_EQ(items(m), c.after) << c.index;
        expect_consistent(m);
        freeobject(m);
    }
}

TEST_F(Indexmap, DuplicatesAndBounds)
{
    kiv_indexmap *m = abc({1, 2, 3});
    // A refused duplicate changes nothing: the insert of 3 at position 0 does not move the 3
    // already there to the front either.
    EXPECT_EQ(indexmap_append(m, P(2)), -1);
    EXPECT_EQ(indexmap_insert(m, 0, P(3)), -1);
    EXPECT_EQ(items(m), (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_EQ(indexmap_getitem(m, -1), nullptr);
    EXPECT_EQ(indexmap_getitem(m, 3), nullptr);
    kiv_atom_long at = 5;
    EXPECT_EQ(indexmap_getindex(m, P(9), &at), -1);
    EXPECT_EQ(indexmap_delete(m, P(9)), -1);
    EXPECT_EQ(indexmap_append(nullptr, P(1)), -1);
    EXPECT_EQ(indexmap_getsize(nullptr), 0);
    freeobject(m);
}

TEST_F(Indexmap, DeleteAndDeleteMultiple)
{
    kiv_indexmap *m = abc({1, 2, 3});
    EXPECT_EQ(indexmap_delete(m, P(2)), 0);
    EXPECT_EQ(items(m), (std::vector<intptr_t>{1, 3}));
    // With 2 gone, item 3 has moved from position 2 to 1, and the lookup by item must have
    // followed it.
    kiv_atom_long at = -1;
    EXPECT_EQ(indexmap_getindex(m, P(3), &at), 0);
    EXPECT_EQ(at, 1);
    freeobject(m);

    m = abc({1, 2, 3, 4});
    // 99 was never in the map and 3 is listed twice; both are passed over and the call still
    // returns 0.
    void *del[] = {P(1), P(3), P(99), P(3)};
    EXPECT_EQ(indexmap_deletemultiple(m, 4, del), 0);
    EXPECT_EQ(items(m), (std::vector<intptr_t>{2, 4}));
    expect_consistent(m);
    EXPECT_EQ(indexmap_append(m, P(1)), 0); // deleted items may come back
    EXPECT_EQ(items(m), (std::vector<intptr_t>{2, 4, 1}));
    indexmap_clear(m);
    EXPECT_EQ(indexmap_getsize(m), 0);
    // Item 2 was in the map until the clear, so accepting it now shows that the duplicate check
    // forgot it too.
    EXPECT_EQ(indexmap_append(m, P(2)), 0);
    EXPECT_EQ(items(m), (std::vector<intptr_t>{2}));
    freeobject(m);
}

TEST_F(Indexmap, CapacityDoubles)
{
    kiv_indexmap *m = indexmap_new();
    EXPECT_EQ(indexmap_getcapacity(m), 100);
    for (intptr_t i = 1; i <= 100; i++)
        indexmap_append(m, P(i));
    EXPECT_EQ(indexmap_getcapacity(m), 100);
    indexmap_append(m, P(101)); // the 101st item
    EXPECT_EQ(indexmap_getcapacity(m), 200);
    // These are another 100 items, so the last of them is the 201st and takes the capacity from
    // 200 to 400. Inserting at 0 shifts all items each time.
    for (intptr_t i = 102; i <= 201; i++)
        indexmap_insert(m, 0, P(i));
    EXPECT_EQ(indexmap_getcapacity(m), 400);
    EXPECT_EQ(indexmap_getsize(m), 201);
    expect_consistent(m);
    freeobject(m);
}

// Answers true for equal tens as well, so 31 and 33 count as being in order whichever comes first,
// which a stable sort leaves as they were.
kiv_atom_long tens_at_or_below(void *a, void *b)
{
    return reinterpret_cast<intptr_t>(a) / 10 <= reinterpret_cast<intptr_t>(b) / 10;
}

TEST_F(Indexmap, SortIsStable)
{
    kiv_indexmap *m = abc({31, 12, 33, 11, 22, 34, 13});
    indexmap_sort(m, tens_at_or_below);
    EXPECT_EQ(items(m), (std::vector<intptr_t>{12, 11, 13, 22, 31, 33, 34}));
    expect_consistent(m);
    freeobject(m);
}

TEST_F(Indexmap, RandomSequenceAgainstAModel)
{
    // The fixed seed repeats the same steps on every run, so a reported step number can be reached
    // again.
    std::mt19937 rng(5);
    kiv_indexmap *m = indexmap_new();
    std::vector<intptr_t> model;
    auto has = [&](intptr_t v) { return std::find(model.begin(), model.end(), v) != model.end(); };
    for (int step = 0; step < 3000; step++) {
        intptr_t v = 1 + intptr_t(rng() % 300);
        switch (rng() % 6) {
        case 0:
        case 1:
            // The map is asked before the model changes; after the push_back, has(v) would be true
            // and the expected result wrong.
            ASSERT_EQ(indexmap_append(m, P(v)), has(v) ? -1 : 0);
            if (!has(v))
                model.push_back(v);
            break;
        case 2: {
            // Gives positions from -2 to size + 2, so both ends are overshot. The cast comes
            // before the subtraction; unsigned arithmetic could not go below zero.
            kiv_atom_long at = kiv_atom_long(rng() % (model.size() + 5)) - 2;
            ASSERT_EQ(indexmap_insert(m, at, P(v)), has(v) ? -1 : 0);
            if (!has(v)) {
                kiv_atom_long c = std::clamp<kiv_atom_long>(at, 0, kiv_atom_long(model.size()));
                model.insert(model.begin() + c, v);
            }
            break;
        }
        case 3:
            ASSERT_EQ(indexmap_delete(m, P(v)), has(v) ? 0 : -1);
            model.erase(std::remove(model.begin(), model.end(), v), model.end());
            break;
        // The four items may repeat or be absent from the map; removing by value from the model
        // ignores both, as the batch delete must.
        case 4: {
            void *batch[4];
            for (void *&b : batch)
                b = P(1 + intptr_t(rng() % 300));
            indexmap_deletemultiple(m, 4, batch);
            for (void *b : batch)
                model.erase(std::remove(model.begin(), model.end(), reinterpret_cast<intptr_t>(b)), model.end());
            break;
        }
        default:
            if (step % 50 == 0) {
                indexmap_sort(m, tens_at_or_below);
                // The model's comparison is strict while the map's accepts equals; with stable
                // sorts on both sides they give the same order.
                std::stable_sort(model.begin(), model.end(), [](intptr_t a, intptr_t b) { return a / 10 < b / 10; });
            }
            break;
        }
        ASSERT_EQ(items(m), model) << "step " << step;
        // A failed ASSERT in the helper only leaves the helper, so this wrapper is what ends the
        // test at the first bad step.
        ASSERT_NO_FATAL_FAILURE(expect_consistent(m));
    }
    freeobject(m);
}

TEST_F(Indexmap, RowsAddedFromSeveralThreads)
{
    kiv_indexmap *m = indexmap_new();
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; t++)
        ts.emplace_back([m, t] {
            // Each thread has its own range of 500 items, from 1 + t * 1000 upward, so no thread
            // is refused because of another's item. All inserts land in the first seven positions,
            // where the threads keep shifting each other's items.
            for (intptr_t i = 0; i < 500; i++) {
                indexmap_insert(m, i % 7, P(1 + t * 1000 + i));
                // Item i / 2 was inserted earlier by this same thread, or just now when i is 0, so
                // there is something to delete.
                if (i % 5 == 0)
                    indexmap_delete(m, P(1 + t * 1000 + i / 2));
                (void)indexmap_getitem(m, i);
            }
        });
    for (auto &t : ts)
        t.join();
    // Checked only after the joins, because positions read while other threads insert could be out
    // of date by the second lookup.
    expect_consistent(m);
    freeobject(m);
}

} // namespace
