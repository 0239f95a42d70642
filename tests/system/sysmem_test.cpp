/*
 * Exercises the pointer and handle allocators of kiv_sysmem.h. The block tests compare
 * sysmem_blockcount() with a baseline taken at their start, so blocks held elsewhere in the
 * process do not disturb them. Refused pointers and failed allocations are judged by the text
 * posted to stderr, which has to be captured around the call. The handle tests look at size,
 * capacity and flags directly in the struct, since growth policy shows only there.
 */
#include <gtest/gtest.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Returns what one free posted to stderr. Capture has to start before the call, and gtest allows
// one stderr capture at a time, so callers must not have one open.
std::string free_and_capture(void *p)
{
    testing::internal::CaptureStderr();
    sysmem_freeptr(p);
    return testing::internal::GetCapturedStderr();
}

}  // namespace

TEST(Sysmem, SizeZeroGivesNull)
{
    EXPECT_EQ(sysmem_newptr(0), nullptr);
    EXPECT_EQ(sysmem_newptrclear(0), nullptr);
    sysmem_freeptr(nullptr);  // ignored
}

TEST(Sysmem, BlocksKeepSizeAndAlignment)
{
    const kiv_atom_long before = sysmem_blockcount();
    // The sizes straddle the 16-byte boundary (15, 16, 17) to show that the reported size is the
    // requested one and not a rounded one, while the address stays a multiple of 16.
    for (kiv_atom_long size : {1, 15, 16, 17, 4096, 1 << 20}) {
        char *p = static_cast<char *>(sysmem_newptr(size));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_EQ(sysmem_ptrsize(p), size);
        // Writing each requested byte lets a memory checker, or the free that follows, notice a
        // block that is smaller than it claims.
        std::memset(p, 0xAB, static_cast<size_t>(size));
        EXPECT_EQ(sysmem_blockcount(), before + 1);
        sysmem_freeptr(p);
        EXPECT_EQ(sysmem_blockcount(), before);
    }
    unsigned char *z = static_cast<unsigned char *>(sysmem_newptrclear(1000));
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(z[i], 0) << i;
    sysmem_freeptr(z);
}

// Pointers that are no live block: nothing is read or freed, the bad-ptr text is posted.
TEST(Sysmem, BadPointersAreRefusedWithoutReadingThem)
{
    // The alignment makes forged + 16 look like a proper block address. The tag sits at offset 8,
    // which is p[-8] as seen from that pointer, so neither alignment nor tag can tell it from a
    // real block.
    alignas(16) char forged[64];
    std::memset(forged, 0, sizeof forged);
    std::memcpy(forged + 8, "GRAL", 4);  // a header that looks right
    void *foreign = std::malloc(32);
    void *freed = sysmem_newptr(24);
    sysmem_freeptr(freed);
    // This block stays live through the loop, so inside + 16 is aligned memory the allocator owns
    // and yet not the start of a block.
    char *inside = static_cast<char *>(sysmem_newptr(64));

    const kiv_atom_long before = sysmem_blockcount();
    // Four ways of being no live block: a forged header, a plain malloc, a block already freed,
    // and an address within a live one. The freed pointer is tested after the last allocation,
    // because a later one could be given the same address and make it live again.
    for (void *p : {static_cast<void *>(forged + 16), foreign, freed, static_cast<void *>(inside + 16)}) {
        char expect[96];
        std::snprintf(expect, sizeof expect, "sysmem_freeptr: trying to free bad ptr %p\n", p);
        EXPECT_EQ(free_and_capture(p), expect);
        EXPECT_EQ(sysmem_blockcount(), before);
        EXPECT_EQ(sysmem_ptrsize(p), 0);
    }
    std::free(foreign);  // still ours to free
    sysmem_freeptr(inside);
}

// A live block whose header was overwritten is refused too, never handed to free().
TEST(Sysmem, OverwrittenHeaderIsNotFreed)
{
    char *p = static_cast<char *>(sysmem_newptr(8));
    ASSERT_NE(p, nullptr);
    // The header takes the 16 bytes before the data and its tag starts 8 bytes before it, so this
    // spoils the tag and leaves the data alone.
    p[-8] = 'X';  // the tag
    EXPECT_NE(free_and_capture(p).find("trying to free bad ptr"), std::string::npos);
    std::free(p - 16);  // the test knows the layout and cleans up
}

TEST(Sysmem, AllocationFailurePostsAndGivesNull)
{
    const kiv_atom_long before = sysmem_blockcount();
    // A negative size and 2^50 bytes, which is 1125899906842624, must both fail with null, with
    // the size printed in full and the block count unmoved.
    struct Case {
        kiv_atom_long size;
        const char *text;
    } cases[] = {
        {-1, "sysmem_newptr: unable to allocate block of size -1!\n"},
        {kiv_atom_long(1) << 50, "sysmem_newptr: unable to allocate block of size 1125899906842624!\n"},
    };
    for (const Case &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(sysmem_newptr(c.size), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.text);
    }
    EXPECT_EQ(sysmem_blockcount(), before);
}

TEST(Sysmem, ResizeKeepsContents)
{
    // Resizing null acts as a fresh allocation. The steps below then go 10, 100000, 4 and 64
    // bytes, and p is replaced each time because the block may move.
    char *p = static_cast<char *>(sysmem_resizeptr(nullptr, 10));
    ASSERT_NE(p, nullptr);
    std::memcpy(p, "0123456789", 10);
    p = static_cast<char *>(sysmem_resizeptr(p, 100000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 100000);
    EXPECT_EQ(std::memcmp(p, "0123456789", 10), 0);
    p = static_cast<char *>(sysmem_resizeptr(p, 4));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sysmem_ptrsize(p), 4);
    EXPECT_EQ(std::memcmp(p, "0123", 4), 0);
    // Growing from 4 to 64 bytes must zero bytes 4 to 63. Digits of the earlier, longer contents
    // may still lie there, so the clearing cannot count on the memory being fresh.
    p = static_cast<char *>(sysmem_resizeptrclear(p, 64));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, "0123", 4), 0);
    for (int i = 4; i < 64; ++i)
        ASSERT_EQ(p[i], 0) << i;
    // Unlike sysmem_newptr(0), a resize to 0 yields a real block of size 0, which still has to be
    // freed.
    void *empty = sysmem_resizeptr(p, 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(sysmem_ptrsize(empty), 0);
    sysmem_freeptr(empty);
}

TEST(Sysmem, ResizeOfBadPointerChangesNothing)
{
    // The bytes before forged + 16 are all zero, so there is no tag at all. The resize must give
    // null, post the text and allocate no replacement.
    alignas(16) char forged[32] = {};
    const kiv_atom_long before = sysmem_blockcount();
    testing::internal::CaptureStderr();
    EXPECT_EQ(sysmem_resizeptr(forged + 16, 100), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("bad ptr"), std::string::npos);
    EXPECT_EQ(sysmem_blockcount(), before);
}

TEST(Sysmem, EightThreadsAllocateAndFree)
{
    const kiv_atom_long before = sysmem_blockcount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t] {
            std::vector<void *> held;
            for (int i = 0; i < 20000; ++i) {
                // Sizes run from 1 to 300 and differ between threads: i = 100 with t = 3 gives 1 +
                // 703 % 300 = 104.
                held.push_back(sysmem_newptr(1 + (i * 7 + t) % 300));
                if (held.size() > 64) {
                    // At 65 held blocks one is freed, the last pointer fills its slot and the
                    // vector shrinks to 64. Both index expressions see size 65 because pop_back
                    // comes last, so no pointer is lost or freed twice.
                    sysmem_freeptr(held[i % held.size()]);
                    held[i % held.size()] = held.back();
                    held.pop_back();
                }
            }
            for (void *p : held)
                sysmem_freeptr(p);
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(sysmem_blockcount(), before);
}

TEST(Sysmem, CopyPtrHandlesOverlap)
{
    char buf[] = "abcdef";
    // The source comes first: "abcd" goes to offset 2 of the same buffer. A plain forward byte
    // copy would read bytes it had just written and leave "ababab".
    sysmem_copyptr(buf, buf + 2, 4);
    EXPECT_STREQ(buf, "ababcd");
}

TEST(SysmemHandle, CapacityStartsAtSixteenAndDoubles)
{
    struct Case {
        // Capacity doubles until the new size fits: from 5 to 100 bytes it goes 16, 32, 64, 128,
        // and from 100 to 101 it becomes 200. Shrinking to 50 keeps the capacity of 100.
        kiv_atom_long start, resize, cap_after;
    } cases[] = {{0, 0, 16}, {0, 16, 16}, {0, 17, 32}, {5, 100, 128}, {100, 101, 200}, {100, 50, 100}};
    for (const Case &c : cases) {
        kiv_handle h = sysmem_newhandle(c.start);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->size, c.start);
        EXPECT_EQ(h->capacity, c.start < 16 ? 16 : c.start);
        EXPECT_EQ(h->flags, 0);
        std::memset(h->data, 'x', static_cast<size_t>(c.start));
        ASSERT_EQ(sysmem_resizehandle(h, c.resize), KIV_ERR_NONE);
        EXPECT_EQ(sysmem_handlesize(h), c.resize);
        EXPECT_EQ(h->capacity, c.cap_after) << c.start << " -> " << c.resize;
        // Only the bytes common to the old and new size are defined to survive, hence the smaller
        // of the two.
        for (kiv_atom_long i = 0; i < std::min(c.start, c.resize); ++i)
            ASSERT_EQ(h->data[i], 'x');
        sysmem_freehandle(h);
    }
    EXPECT_EQ(sysmem_resizehandle(nullptr, 4), KIV_ERR_INVALID_PTR);
    sysmem_freehandle(nullptr);
}

TEST(SysmemHandle, NullTerminateAndAppend)
{
    kiv_handle h = sysmem_newhandleclear(0);
    // Three bytes are appended without their terminator, so the next call has to add one and the
    // size goes from 3 to 4.
    ASSERT_EQ(sysmem_ptrandhand("abc", h, 3), KIV_ERR_NONE);
    ASSERT_EQ(sysmem_nullterminatehandle(h), KIV_ERR_NONE);
    EXPECT_EQ(h->size, 4);
    EXPECT_STREQ(h->data, "abc");
    ASSERT_EQ(sysmem_nullterminatehandle(h), KIV_ERR_NONE);
    EXPECT_EQ(h->size, 4);  // already ends in 0
    // Appending the handle's own bytes survives the move of its data.
    ASSERT_EQ(sysmem_resizehandle(h, 16), KIV_ERR_NONE);
    std::memcpy(h->data, "0123456789abcdef", 16);
    // Size goes from 16 to 32, so the storage may be reallocated while the source pointer still
    // points into the old storage.
    ASSERT_EQ(sysmem_ptrandhand(h->data, h, 16), KIV_ERR_NONE);
    EXPECT_EQ(std::string(h->data, 32), "0123456789abcdef0123456789abcdef");
    // The return value is the previous lock state: 0 when locking an unlocked handle, then 1 when
    // unlocking it.
    EXPECT_EQ(sysmem_lockhandle(h, 1), 0);
    EXPECT_EQ(h->flags, KIV_HANDLE_LOCKED);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 1);
    sysmem_freehandle(h);
}
