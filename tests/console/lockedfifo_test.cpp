#include <kiv/kiv_lockedfifo.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace {

void *item(uintptr_t i) { return reinterpret_cast<void *>(i); }

std::vector<uintptr_t> take(kiv_lockedfifo *f, kiv_int32 *count = nullptr)
{
    void **block = nullptr;
    kiv_int32 n = lockedfifo_popbatch(f, &block);
    if (count)
        *count = n;
    std::vector<uintptr_t> out;
    for (kiv_int32 i = 0; i < n; i++)
        out.push_back(reinterpret_cast<uintptr_t>(block[i]));
    sysmem_freeptr(block);
    return out;
}

} // namespace

TEST(LockedFifo, CapacityNTakesNMinusOne)
{
    for (kiv_int32 cap : {2, 5, 10000}) {
        kiv_lockedfifo *f = lockedfifo_new(cap);
        ASSERT_NE(f, nullptr);
        for (kiv_int32 i = 1; i < cap; i++) {
            void *p = item(uintptr_t(i));
            ASSERT_EQ(lockedfifo_push(f, &p), 0) << cap << " " << i;
        }
        void *p = item(99);
        EXPECT_EQ(lockedfifo_push(f, &p), 1) << cap;
        EXPECT_EQ(lockedfifo_count(f), cap - 1);
        lockedfifo_free(f);
    }
}

TEST(LockedFifo, BatchesOfTheLimitAndEmptyTake)
{
    ASSERT_EQ(lockedfifo_getbatchlimit(), 128);
    EXPECT_EQ(lockedfifo_setbatchlimit(127), -1);
    kiv_lockedfifo *f = lockedfifo_new(1000);
    for (uintptr_t i = 0; i < 300; i++) {
        void *p = item(i);
        ASSERT_EQ(lockedfifo_push(f, &p), 0);
    }
    std::vector<kiv_int32> sizes;
    uintptr_t expect = 0;
    for (;;) {
        kiv_int32 n = 0;
        auto got = take(f, &n);
        if (n == 0)
            break;
        sizes.push_back(n);
        for (uintptr_t v : got)
            EXPECT_EQ(v, expect++);
    }
    EXPECT_EQ(sizes, (std::vector<kiv_int32>{128, 128, 44}));
    void *dummy = nullptr;
    void **block = &dummy;
    EXPECT_EQ(lockedfifo_popbatch(f, &block), 0);
    EXPECT_EQ(block, nullptr);
    lockedfifo_free(f);
}

TEST(LockedFifo, OrderAcrossTheWrap)
{
    kiv_lockedfifo *f = lockedfifo_new(200);
    uintptr_t next = 0, expect = 0;
    for (int round = 0; round < 10; round++) {
        for (int i = 0; i < 150; i++) {
            void *p = item(next++);
            ASSERT_EQ(lockedfifo_push(f, &p), 0);
        }
        while (lockedfifo_count(f) > 0)
            for (uintptr_t v : take(f))
                ASSERT_EQ(v, expect++);
    }
    EXPECT_EQ(expect, next);
    lockedfifo_free(f);
}

TEST(LockedFifo, ResizeKeepsWaitingItemsInOrder)
{
    kiv_lockedfifo *f = lockedfifo_new(10);
    for (uintptr_t i = 0; i < 7; i++) { // wrap the indices first
        void *p = item(i);
        lockedfifo_push(f, &p);
    }
    take(f);
    for (uintptr_t i = 0; i < 8; i++) {
        void *p = item(100 + i);
        ASSERT_EQ(lockedfifo_push(f, &p), 0);
    }
    EXPECT_EQ(lockedfifo_resize(f, 5), 1); // 8 do not fit in 4
    EXPECT_EQ(lockedfifo_count(f), 8);
    ASSERT_EQ(lockedfifo_resize(f, 20), 0);
    EXPECT_EQ(lockedfifo_capacity(f), 20);
    EXPECT_EQ(lockedfifo_count(f), 8);
    void *p = item(200);
    ASSERT_EQ(lockedfifo_push(f, &p), 0);
    std::vector<uintptr_t> expect{100, 101, 102, 103, 104, 105, 106, 107, 200};
    EXPECT_EQ(take(f), expect);
    EXPECT_EQ(lockedfifo_resize(f, 1), -1);
    lockedfifo_free(f);
}

TEST(LockedFifo, ManyWritersOneReaderLoseNothing)
{
    kiv_lockedfifo *f = lockedfifo_new(64);
    constexpr int kThreads = 8, kEach = 2000;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; t++)
        writers.emplace_back([f, t] {
            for (int i = 0; i < kEach; i++) {
                void *p = item(uintptr_t(t) << 20 | uintptr_t(i));
                while (lockedfifo_push(f, &p) != 0)
                    std::this_thread::yield();
            }
        });
    std::vector<int> last(kThreads, -1);
    int got = 0;
    while (got < kThreads * kEach) {
        for (uintptr_t v : take(f)) {
            int t = int(v >> 20), i = int(v & 0xFFFFF);
            ASSERT_EQ(i, last[size_t(t)] + 1); // each writer's items stay in order
            last[size_t(t)] = i;
            got++;
        }
        std::this_thread::yield();
    }
    for (auto &w : writers)
        w.join();
    lockedfifo_free(f);
}
