// The single-producer single-consumer ring and argpad.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_lockfreequeue.h>
#include <kiv/kiv_sysmem.h>

#include <cstdint>
#include <thread>

namespace {

// Owns one queue for the length of a test. The destructor needs both calls in this order:
// lockfreequeue_free leaves the record itself allocated, and sysmem_freeptr then releases it.
struct Queue {
    kiv_lockfreequeue *q;
    Queue(kiv_atom_long cap, kiv_atom_long size) : q(lockfreequeue_new(cap, size)) {}
    ~Queue()
    {
        lockfreequeue_free(q);
        sysmem_freeptr(q);
    }
};

} // namespace

// Capacities round up to a power of two, so 65 becomes 128, while 0 and 1 both give 32 and 2 stays
// 2. Item sizes round up too, 9 to 16, and zero or negative ones become 8.
TEST(LockFreeQueue, SizesAreRoundedAndDefaulted)
{
    struct Case {
        kiv_atom_long cap, size, want_cap, want_size;
    } cases[] = {
        {0, 0, 32, 8}, {100, 12, 128, 16}, {1, -5, 32, 8}, {2, 1, 2, 1}, {64, 8, 64, 8}, {65, 9, 128, 16},
    };
    for (const Case &c : cases) {
        Queue q(c.cap, c.size);
        ASSERT_NE(q.q, nullptr);
        EXPECT_EQ(lockfreequeue_getcapacity(q.q), c.want_cap) << c.cap;
        EXPECT_EQ(lockfreequeue_getitemsize(q.q), c.want_size) << c.size;
    }
    EXPECT_EQ(lockfreequeue_new(kiv_atom_long(1) << 40, 8), nullptr);
}

TEST(LockFreeQueue, FullAndEmpty)
{
    Queue q(8, 4);
    // The value 77 is a marker: a pop from an empty queue returns 1 and must leave the caller's
    // item unwritten.
    uint32_t out = 77;
    EXPECT_EQ(lockfreequeue_pop(q.q, &out), 1);
    EXPECT_EQ(out, 77u);
    // Eight pushes must fit in a capacity of 8, so no slot may be held back to tell full from
    // empty.
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(lockfreequeue_push(q.q, &i), 0);
    uint32_t extra = 99;
    EXPECT_EQ(lockfreequeue_push(q.q, &extra), 1);
    EXPECT_EQ(lockfreequeue_getcount(q.q), 8);
    for (uint32_t i = 0; i < 8; i++) {
        EXPECT_EQ(lockfreequeue_pop(q.q, &out), 0);
        EXPECT_EQ(out, i);
    }
    EXPECT_EQ(lockfreequeue_pop(q.q, &out), 1);
    EXPECT_EQ(lockfreequeue_push(nullptr, &out), KIV_ERR_INVALID_PTR);
    EXPECT_EQ(lockfreequeue_pop(q.q, nullptr), KIV_ERR_INVALID_PTR);
}

// Each round pushes 1 to 4 items and drains them all, so a push never meets a full ring. The start
// slot shifts between rounds: three items pushed from slot 3 land in slots 3, 0 and 1.
TEST(LockFreeQueue, OrderAcrossWrapAround)
{
    Queue q(4, 8);
    uint64_t next_in = 0, next_out = 0, out = 0;
    for (int round = 0; round < 50; round++) {
        int n = 1 + round % 4;
        for (int i = 0; i < n; i++, next_in++)
            ASSERT_EQ(lockfreequeue_push(q.q, &next_in), 0);
        for (int i = 0; i < n; i++) {
            ASSERT_EQ(lockfreequeue_pop(q.q, &out), 0);
            EXPECT_EQ(out, next_out++);
        }
    }
    EXPECT_EQ(next_out, next_in);
}

// One thread pushes and one pops, with 64 slots reused 3125 times for 200000 items. The consumer
// counts successful pops, so a lost item would leave it waiting forever rather than fail an
// expectation.
TEST(LockFreeQueue, TwoThreadChecksum)
{
    Queue q(64, 8);
    constexpr uint64_t kCount = 200000;
    uint64_t sum_out = 0, order_errors = 0;
    std::thread consumer([&] {
        uint64_t expect = 1, v = 0;
        while (expect <= kCount) {
            if (lockfreequeue_pop(q.q, &v) != 0) {
                std::this_thread::yield();
                continue;
            }
            order_errors += v != expect;
            sum_out += v;
            expect++;
        }
    });
    // The value advances only after a successful push, so a full ring makes the producer offer the
    // same one again.
    for (uint64_t i = 1; i <= kCount;) {
        if (lockfreequeue_push(q.q, &i) == 0)
            i++;
        else
            std::this_thread::yield();
    }
    // The totals are plain variables written by the consumer; only after the join may this thread
    // read them.
    consumer.join();
    EXPECT_EQ(sum_out, kCount * (kCount + 1) / 2);
    EXPECT_EQ(order_errors, 0u);
}

TEST(LockFreeQueue, SetSizeKeepsHeldItems)
{
    Queue q(4, 8);
    uint64_t v = 0, out = 0;
    // move the counters past a wrap so the held items straddle the ring's end
    for (int i = 0; i < 3; i++) {
        lockfreequeue_push(q.q, &v);
        lockfreequeue_pop(q.q, &out);
    }
    // The counters stand at 3 here, so in four slots the values 10 to 13 occupy slots 3, 0, 1 and
    // 2.
    for (v = 10; v < 14; v++)
        ASSERT_EQ(lockfreequeue_push(q.q, &v), 0);

    EXPECT_EQ(lockfreequeue_setsize(q.q, 4, 8), -1);  // same sizes
    EXPECT_EQ(lockfreequeue_setsize(q.q, 2, 8), -1);  // no room for the four
    EXPECT_EQ(lockfreequeue_setsize(q.q, 16, 4), -1); // other item size
    EXPECT_EQ(lockfreequeue_getcount(q.q), 4);
    // A capacity of 9 rounds to 16, and the resize must carry the wrapped items over in queue
    // order.
    EXPECT_EQ(lockfreequeue_setsize(q.q, 9, 8), 0);
    EXPECT_EQ(lockfreequeue_getcapacity(q.q), 16);
    EXPECT_EQ(lockfreequeue_getcount(q.q), 4);
    v = 14;
    EXPECT_EQ(lockfreequeue_push(q.q, &v), 0);
    for (uint64_t want = 10; want <= 14; want++) {
        ASSERT_EQ(lockfreequeue_pop(q.q, &out), 0);
        EXPECT_EQ(out, want);
    }
    EXPECT_EQ(lockfreequeue_pop(q.q, &out), 1); // no phantom items
    // empty: the item size may change
    EXPECT_EQ(lockfreequeue_setsize(q.q, 16, 32), 0);
    EXPECT_EQ(lockfreequeue_getitemsize(q.q), 32);
    EXPECT_EQ(lockfreequeue_setsize(nullptr, 4, 4), KIV_ERR_INVALID_PTR);
    EXPECT_EQ(lockfreequeue_setsize(q.q, 0, 4), -1);
}

// Freeing drops the buffer but keeps the record, so later calls can still examine it and setsize
// can revive it, even with the sizes it had before.
TEST(LockFreeQueue, FreeLeavesTheRecord)
{
    kiv_lockfreequeue *q = lockfreequeue_new(4, 4);
    lockfreequeue_free(q);
    uint32_t v = 1;
    EXPECT_EQ(lockfreequeue_push(q, &v), KIV_ERR_INVALID_PTR);
    lockfreequeue_free(q); // twice is harmless
    EXPECT_EQ(lockfreequeue_setsize(q, 4, 4), 0); // a new buffer for the same record
    EXPECT_EQ(lockfreequeue_push(q, &v), 0);
    lockfreequeue_free(q);
    sysmem_freeptr(q);
}

// Slot 0 takes the serial and the first nine inputs follow, so 100 to 108 are kept and 109 to 111
// are dropped.
TEST(ArgPad, PadsToTenWithASerial)
{
    kiv_atom in[12], out[10];
    for (int i = 0; i < 12; i++)
        atom_setlong(in + i, 100 + i);
    kiv_atom_long count = 0;
    EXPECT_EQ(argpad(12, in, &count, out), out + 10);
    EXPECT_EQ(count, 10);
    kiv_atom_long serial = out[0].w.l;
    // Only a lower bound is checked because the serial carries on from one argpad call to the
    // next.
    EXPECT_GE(serial, 1000);
    for (int i = 1; i < 10; i++)
        EXPECT_EQ(out[i].w.l, 100 + i - 1);

    count = 0;
    argpad(0, nullptr, &count, out);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(out[0].w.l, serial + 1);
    for (int i = 1; i < 10; i++) {
        EXPECT_EQ(out[i].type, KIV_A_LONG);
        EXPECT_EQ(out[i].w.l, 0);
    }

    kiv_atom sym;
    atom_setsym(&sym, nullptr);
    argpad(1, &sym, &count, out);
    EXPECT_EQ(out[1].type, KIV_A_SYM);
    EXPECT_EQ(out[2].w.l, 0);
}
