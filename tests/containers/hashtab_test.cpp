// Hash tables: slot counts, keys and collisions, replacement, ownership flags,
// notifications, whole-table walks, read-only mode and concurrent use.
#include "container_test_util.h"

#include "containers/hashtab_private.h"
#include "containers/hashtab_walk.h"
#include "containers/linklist_private.h"

#include <kiv/kiv_console.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_sysmem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

using ctest::Probe;
using ctest::probe;

namespace {

// The table takes symbol pointers as keys, and these tests hand it small numbers cast to pointers,
// so that a key's slot can be worked out by hand: K(17) in a table of 17 slots falls into slot 0.
// Such a key must not be dereferenced.
kiv_symbol *K(intptr_t v)
{
    return reinterpret_cast<kiv_symbol *>(v);
}
// Makes a value out of a plain number. V(0) is null, and the others point at nothing, so most
// stores of them carry KIV_HT_NOTOBJ to tell the table not to handle them as objects.
void *V(intptr_t v)
{
    return reinterpret_cast<void *>(v);
}

// Each test starts with the kernel up and the Probe counts back at zero. That is what lets several
// tests use probe(1) and still expect exactly one free of it.
class Hashtab : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        ctest::reset();
    }
};

// A count of zero or less gives 59 slots, down to INT32_MIN. A positive even count goes up by one,
// 16 to 17 and 100 to 101, and an odd one stays as asked, even 1.
TEST_F(Hashtab, SlotCountsAreOdd)
{
    struct Case {
        kiv_int32 asked, made;
    } const cases[] = {{0, 59}, {-5, 59}, {16, 17}, {100, 101}, {1, 1}, {17, 17}, {INT32_MIN, 59}};
    for (const Case &c : cases) {
        kiv_hashtab *t = hashtab_new(c.asked);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(hashtab_getslotcount(t), c.made) << c.asked;
        freeobject(t);
    }
}

TEST_F(Hashtab, KeysCollisionsAndOrder)
{
    // With 17 slots a key falls into the slot of its remainder by 17, so the multiples of 17 all
    // pile up in slot 0 and key 5 lands alone in a later slot.
    kiv_hashtab *t = hashtab_new(17);
    // Key 0 lives in slot 0 and is found again.
    EXPECT_EQ(hashtab_storelong(t, nullptr, 42), 0);
    kiv_atom_long n = 0;
    EXPECT_EQ(hashtab_lookuplong(t, nullptr, &n), 0);
    EXPECT_EQ(n, 42);
    // The slot array is read directly here: once a key has been stored in slot 0, that slot has a
    // list of its own.
    EXPECT_NE(t->slot[0], nullptr);
    // Keys 17, 34, ... all fall into slot 0 with key 0; others elsewhere.
    for (intptr_t k = 17; k <= 17 * 20; k += 17)
        EXPECT_EQ(hashtab_storelong(t, K(k), k * 2), 0);
    // Key 0 and the twenty multiples from 17 to 340 make 21 entries in one list. Key 5 then brings
    // the whole table to 22 without touching this list.
    EXPECT_EQ(linklist_getsize(t->slot[0]), 21);
    EXPECT_EQ(hashtab_storelong(t, K(5), 10), 0);
    EXPECT_EQ(hashtab_getsize(t), 22);
    for (intptr_t k = 17; k <= 17 * 20; k += 17) {
        EXPECT_EQ(hashtab_lookuplong(t, K(k), &n), 0);
        EXPECT_EQ(n, k * 2);
    }
    // Key 51 is taken out of the middle of the shared list. Removing it again fails with -1, and
    // its neighbour 68 must still be found, so the removal may not cut the list off behind it.
    EXPECT_EQ(hashtab_delete(t, K(17 * 3)), 0);
    EXPECT_EQ(hashtab_delete(t, K(17 * 3)), -1);
    EXPECT_EQ(hashtab_lookuplong(t, K(17 * 3), &n), -1);
    EXPECT_EQ(hashtab_lookuplong(t, K(17 * 4), &n), 0);
    // Keys slot by slot, store order within the slot.
    kiv_atom_long count = 0;
    // Passing a null array makes hashtab_getkeys allocate one. The caller then owns it and gives
    // it back with sysmem_freeptr.
    kiv_symbol **keys = nullptr;
    EXPECT_EQ(hashtab_getkeys(t, &count, &keys), 0);
    // 22 entries less the deleted 51. The check is an ASSERT because the loop below reads the
    // array up to this count.
    ASSERT_EQ(count, 21);
    std::vector<intptr_t> want{0};
    for (intptr_t k = 17; k <= 17 * 20; k += 17)
        if (k != 17 * 3)
            want.push_back(k);
    // Key 5 comes last although it is smaller than most: slot 0 is listed in full before slot 5 is
    // reached.
    want.push_back(5);
    std::vector<intptr_t> got;
    for (kiv_atom_long i = 0; i < count; i++)
        got.push_back(reinterpret_cast<intptr_t>(keys[i]));
    EXPECT_EQ(got, want);
    sysmem_freeptr(keys);
    // A caller's array of 2 gets 2 keys.
    kiv_symbol *two[2] = {};
    // With an array passed in, the count going in is its room. The table holds 21 keys here, yet
    // the call succeeds with the first two, 0 and 17, so a return of 0 does not mean that every
    // key was delivered.
    kiv_symbol **p = two;
    count = 2;
    EXPECT_EQ(hashtab_getkeys(t, &count, &p), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(two[1], K(17));
    freeobject(t);

    kiv_hashtab *empty = hashtab_new(0);
    count = 5;
    // An empty table sets the count to 0 and the pointer to null even though the caller passed an
    // array of its own. Code that goes on using the pointer after the call has to allow for that.
    keys = two;
    EXPECT_EQ(hashtab_getkeys(empty, &count, &keys), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(keys, nullptr);
    freeobject(empty);
}

TEST_F(Hashtab, LookupFailures)
{
    kiv_hashtab *t = hashtab_new(0);
    // The outputs are filled with something other than null beforehand, so that the checks show a
    // failed lookup writes null and does not just leave the variable alone.
    void *v = V(1);
    EXPECT_EQ(hashtab_lookup(t, K(3), &v), -1);
    EXPECT_EQ(v, nullptr);
    // A caller that only wants to know whether a key is there may pass no place for the value.
    EXPECT_EQ(hashtab_lookup(t, K(3), nullptr), -1);
    kiv_uint32 flags = 9;
    v = V(1);
    EXPECT_EQ(hashtab_lookupflags(t, K(3), &v, &flags), -1);
    EXPECT_EQ(v, nullptr);
    // A miss clears the flags as well as the value: the 9 set above must be gone.
    EXPECT_EQ(flags, 0);
    kiv_hashtab_entry *e = nullptr;
    EXPECT_EQ(hashtab_lookupentry(t, K(3), &e), -1);
    // A null table is answered and not dereferenced: stores, lookups and clear return -1, while
    // the size is 0.
    EXPECT_EQ(hashtab_storeflags(nullptr, K(1), V(1), 0), -1);
    EXPECT_EQ(hashtab_lookup(nullptr, K(1), &v), -1);
    EXPECT_EQ(hashtab_delete(t, K(3)), -1);
    EXPECT_EQ(hashtab_chuckkey(t, K(3)), -1);
    EXPECT_EQ(hashtab_getsize(nullptr), 0);
    EXPECT_EQ(hashtab_clear(nullptr), -1);
    EXPECT_EQ(hashtab_keyflags(t, K(3), 1), -1);
    // An absent key reads as flags 0, which is also what a present entry without flags gives. To
    // tell the two apart, use a lookup and its return value.
    EXPECT_EQ(hashtab_getkeyflags(t, K(3)), 0);
    hashtab_storeflags(t, K(3), V(7), KIV_HT_NOTOBJ);
    EXPECT_EQ(hashtab_lookupentry(t, K(3), &e), 0);
    EXPECT_EQ(e->key, K(3));
    EXPECT_EQ(e->value, V(7));
    // An entry points back to the table that holds it, so code handed just the entry can reach the
    // table.
    EXPECT_EQ(e->table, t);
    freeobject(t);
}

TEST_F(Hashtab, AStoreWhoseSlotListCannotBeMadeReturnsMinus4)
{
    kiv_hashtab *t = hashtab_new(0);
    // Makes the next creation of a list fail. The first store into a slot needs a new list, so
    // this store runs into the failure.
    kiv_linklist_fail_next_makes(1);
    EXPECT_EQ(hashtab_store(t, K(1), V(1)), -4);
    // The failed store leaves no trace in the size, and the same key can be stored straight after:
    // the slot is not left in a state that blocks later stores.
    EXPECT_EQ(hashtab_getsize(t), 0);
    EXPECT_EQ(hashtab_storelong(t, K(1), 1), 0);
    freeobject(t);
}

TEST_F(Hashtab, ReplacingAValue)
{
    ctest::NoteRecorder rec;
    kiv_hashtab *t = hashtab_new(0);
    Probe *a = probe(1), *b = probe(2);
    EXPECT_EQ(hashtab_store(t, K(9), a), 0);
    EXPECT_EQ(hashtab_store(t, K(9), b), 0);
    EXPECT_EQ(hashtab_getsize(t), 1);
    EXPECT_EQ(ctest::frees(1), 1); // the first value freed as an object
    // The very object the key holds, stored again, stays alive.
    EXPECT_EQ(hashtab_store(t, K(9), b), 0);
    EXPECT_EQ(ctest::frees(2), 0);
    void *v = nullptr;
    EXPECT_EQ(hashtab_lookup(t, K(9), &v), 0);
    EXPECT_EQ(v, b);
    // A store_safe replacement never releases and keeps the entry's flags.
    hashtab_keyflags(t, K(9), KIV_HT_NONOTIFY);
    Probe *c = probe(3);
    EXPECT_EQ(hashtab_store_safe(t, K(9), c), 0);
    // Probe 2 has been pushed out by probe 3 but not freed, so it belongs to the test again and is
    // freed by hand below.
    EXPECT_EQ(ctest::frees(2), 0);
    EXPECT_EQ(hashtab_getkeyflags(t, K(9)), KIV_HT_NONOTIFY);
    freeobject(b);
    // One message for each of the three plain stores: a replacement reports a new entry and sends
    // no message for the value that went. The store_safe, made while the entry carries
    // KIV_HT_NONOTIFY, adds none.
    EXPECT_EQ(rec.msgs(t), (std::vector<std::string>{"hashtab_entry_new", "hashtab_entry_new",
                                                     "hashtab_entry_new"}));
    // Added twice with 0x20000000: two entries, lookups find the older one.
    EXPECT_EQ(hashtab_storeflags(t, K(4), V(1), KIV_HT_NOTOBJ | KIV_HT_ADDDUP), 0);
    EXPECT_EQ(hashtab_storeflags(t, K(4), V(2), KIV_HT_NOTOBJ | KIV_HT_ADDDUP), 0);
    // One entry for key 9 and two for key 4. The size counts entries, not distinct keys.
    EXPECT_EQ(hashtab_getsize(t), 3);
    EXPECT_EQ(hashtab_lookup(t, K(4), &v), 0);
    EXPECT_EQ(v, V(1));
    EXPECT_EQ(hashtab_getkeyflags(t, K(4)), KIV_HT_NOTOBJ); // the bit is never stored
    freeobject(t);
    // KIV_HT_NONOTIFY silences the entry but does not change ownership, so probe 3 goes with the
    // table.
    EXPECT_EQ(ctest::frees(3), 1);
}

// A table filled before it is handed out: what the unshared store leaves
// (entries, values, flags, releases, notices) is what the plain store leaves.
TEST_F(Hashtab, UnsharedStoresLeaveWhatPlainStoresLeave)
{
    // What one way of filling a table leaves behind. The defaulted comparison covers every member,
    // so a member added here is compared without further work.
    struct Result {
        kiv_atom_long size = 0;
        std::vector<std::pair<void *, kiv_uint32>> found;
        int freed_first = 0, freed_second = 0;
        std::vector<std::string> notes;
        bool operator==(const Result &) const = default;
    };
    // Both settings are run because with notices on the order and number of messages must agree
    // too, while a silent table compares just the contents and the releases.
    for (kiv_uint32 table_flags : {kiv_uint32(KIV_HT_NONOTIFY), kiv_uint32(0)}) {
        Result results[2];
        for (int unshared = 0; unshared < 2; unshared++) {
            SCOPED_TRACE(std::to_string(table_flags) + (unshared ? " unshared" : " plain"));
            // Both fills use probe ids 1 and 2, so the counts have to start again for each, or the
            // second fill would also see the first one's frees.
            ctest::reset();
            ctest::NoteRecorder rec;
            // Sends the same store through one call or the other, so that the steps below are
            // written once and cannot drift apart between the two fills.
            auto put = [&](kiv_hashtab *t, intptr_t key, void *value, kiv_uint32 flags) {
                return unshared ? kiv_hashtab_store_unshared(t, K(key), value, flags)
                                : hashtab_storeflags(t, K(key), value, flags);
            };
            kiv_hashtab *t = hashtab_new(7);
            hashtab_flags(t, table_flags);
            // keys 1 and 8 share a slot; the second store of 1 replaces its value
            EXPECT_EQ(put(t, 1, probe(1), 0), 0);
            // Key 8 is not in the table yet, so KIV_HT_ADDDUP just adds it. It joins key 1 in slot
            // 1, as both leave 1 when divided by 7.
            EXPECT_EQ(put(t, 8, V(5), KIV_HT_NOTOBJ | KIV_HT_ADDDUP), 0);
            // Stored with KIV_HT_NOFREE, so the table does not release it and the test frees it at
            // the end of the round.
            Probe *kept = probe(2);
            EXPECT_EQ(put(t, 1, kept, KIV_HT_NOFREE), 0);
            EXPECT_EQ(put(t, 3, V(6), KIV_HT_NOTOBJ), 0);
            Result &r = results[unshared];
            r.size = hashtab_getsize(t);
            for (intptr_t key : {1, 8, 3}) {
                void *v = nullptr;
                kiv_uint32 f = 0;
                EXPECT_EQ(hashtab_lookupflags(t, K(key), &v, &f), 0);
                // The value of key 1 is a Probe whose address may differ between the two fills, so
                // null is recorded in its place. The values of 8 and 3 are plain numbers and can
                // be compared as they are.
                r.found.push_back({key == 1 ? nullptr : v, f});
            }
            // Read before the table is freed, so this count comes from the replacement alone and
            // not from the table's end.
            r.freed_first = ctest::frees(1);
            freeobject(t);
            // Read before the test frees the kept probe itself, since otherwise that free would be
            // counted as the table's.
            r.freed_second = ctest::frees(2);
            // Taken after the table's end so that its last message is included. The table pointer
            // serves here just to pick out the sender and is not followed.
            r.notes = rec.msgs(t);
            freeobject(kept);
        }
        EXPECT_EQ(results[0].size, 3);
        EXPECT_EQ(results[0].freed_first, 1);
        // The checks above pin the plain fill to known numbers, so equal results cannot come from
        // both fills going wrong in the same way on those points.
        EXPECT_TRUE(results[1] == results[0]);
    }
}

TEST_F(Hashtab, AnUnsharedStoresSlotIsLockedOnceOthersReachIt)
{
    // A slot list made by the unshared store holds its lock in its own
    // record, free until a guard takes it: threads that then store into it,
    // look up and remove in it at once leave what they would one after another.
    for (kiv_uint32 readonly : {0u, 1u}) {
        SCOPED_TRACE(readonly ? "read-only table" : "table");
        kiv_hashtab *t = hashtab_new(1); // one slot: every key shares the first key's list
        hashtab_flags(t, KIV_HT_NONOTIFY);
        // Switched on before the first store, because the slot's list is made by that store and
        // takes over the setting.
        if (readonly)
            hashtab_readonly(t, 1);
        ASSERT_EQ(kiv_hashtab_store_unshared(t, K(1), V(1), KIV_HT_NOTOBJ), 0);
        // This pointer is used until the end of the round, also after the threads have finished.
        // It relies on the slot keeping one list through stores and removals.
        kiv_linklist *l = t->slot[0];
        ASSERT_NE(l, nullptr);
        // The read-only round stops here. Its list takes no lock, so the threads below must not be
        // let loose on it.
        if (readonly) {
            EXPECT_EQ(l->readonly, 1u) << "a read-only table's lists take no lock";
            EXPECT_EQ(l->lock.quick.word, 0u);
            freeobject(t);
            continue;
        }
        EXPECT_EQ(l->lockkind, 0u);
        EXPECT_EQ(l->readonly, 0u);
        EXPECT_EQ(l->lock.quick.word, 0u) << "free until the list is taken";
        void *v = nullptr;
        EXPECT_EQ(hashtab_lookup(t, K(1), &v), 0);
        EXPECT_EQ(v, V(1));
        EXPECT_EQ(l->lock.quick.word, 0u) << "and left free after";
        // The lookup has to undo its own taking of the lock in full: a depth left above zero would
        // mean that the lock is still held.
        EXPECT_EQ(l->lock.quick.depth, 0u);
        // Thread n uses keys 100 + n * 300 to 399 + n * 300. The ranges do not overlap, so each
        // thread knows what its own lookups must return, although all of them change the same
        // list.
        constexpr int kThreads = 4, kEach = 300;
        std::vector<std::thread> threads;
        for (int n = 0; n < kThreads; n++)
            threads.emplace_back([t, n] {
                for (int i = 0; i < kEach; i++) {
                    const intptr_t key = 100 + n * kEach + i;
                    hashtab_storeflags(t, K(key), V(key), KIV_HT_NOTOBJ);
                    void *got = nullptr;
                    hashtab_lookup(t, K(key), &got);
                    if (got != V(key))
                        ADD_FAILURE() << key;
                    if (i % 3 == 0)
                        hashtab_delete(t, K(key));
                }
            });
        for (std::thread &th : threads)
            th.join();
        // Each thread deletes the keys where i is 0, 3, up to 297, which is 100 of its 300. That
        // leaves 4 * 200 entries and the first key, 801 in all.
        EXPECT_EQ(hashtab_getsize(t), 1 + kThreads * (kEach - kEach / 3));
        // With one slot, the table's size and that list's count must be the same number. An update
        // lost between threads could make them differ.
        EXPECT_EQ(linklist_getsize(l), hashtab_getsize(t));
        for (int n = 0; n < kThreads; n++)
            for (int i = 0; i < kEach; i++) {
                const intptr_t key = 100 + n * kEach + i;
                void *got = nullptr;
                EXPECT_EQ(hashtab_lookup(t, K(key), &got), i % 3 == 0 ? KIV_ERR_GENERIC : 0) << key;
            }
        freeobject(t);
    }
}

// What each way of ending an entry does with an object value, by flags.
TEST_F(Hashtab, OwnershipFlagsAsATable)
{
    enum Op { replace, remove, chuckkey, clear, free_table, chuck };
    // One row per combination of table flags, entry flags and ending. In these rows 1 or 2 on
    // either the table or the entry keeps the value alive, 0x100 on the entry has no bearing on
    // it, and chuckkey and chuck let the value go unfreed even with no flags set.
    struct Case {
        kiv_uint32 table_flags, entry_flags;
        Op op;
        bool freed;
    } const cases[] = {
        {0, 0, replace, true},     {0, 0, remove, true},     {0, 0, chuckkey, false},
        {0, 0, clear, true},       {0, 0, free_table, true}, {0, 0, chuck, false},
        {1, 0, replace, false},    {1, 0, remove, false},    {1, 0, clear, false},
        {1, 0, free_table, false}, {0, 1, replace, false},   {0, 1, remove, false},
        {0, 2, clear, false},      {2, 0, free_table, false}, {0, 0x100, remove, true},
    };
    int id = 0;
    for (const Case &c : cases) {
        // Each case has its own probe id, so that frees(id) counts this case alone. The id also
        // appears in the failure message.
        id++;
        kiv_hashtab *t = hashtab_new(0);
        hashtab_flags(t, c.table_flags);
        Probe *p = probe(id);
        hashtab_storeflags(t, K(1), p, c.entry_flags);
        switch (c.op) {
        case replace: hashtab_storeflags(t, K(1), V(0), c.entry_flags); break;
        case remove: EXPECT_EQ(hashtab_delete(t, K(1)), 0); break;
        case chuckkey: EXPECT_EQ(hashtab_chuckkey(t, K(1)), 0); break;
        case clear: EXPECT_EQ(hashtab_clear(t), 0); EXPECT_EQ(hashtab_getsize(t), 0); break;
        // The pointer is set to null because the table is gone, and the cleanup below frees
        // whatever is still set. The same holds for chuck, which ends the table too.
        case free_table: freeobject(t); t = nullptr; break;
        case chuck: EXPECT_EQ(hashtab_chuck(t), 0); t = nullptr; break;
        }
        // Checked before the table is cleaned up, so that it shows what the operation itself did
        // and not what the table's end added.
        EXPECT_EQ(ctest::frees(id), c.freed ? 1 : 0) << "case " << id;
        if (t)
            freeobject(t);
        if (!c.freed)
            freeobject(p);
        // Whoever was responsible, table or test, the probe must have been freed exactly once. A
        // table that still held a value it had already let go would show up here as a second free.
        EXPECT_EQ(ctest::frees(id), 1) << "case " << id;
    }

    // Memory blocks (bit 4) go with sysmem_freeptr, also with bit 1 once the
    // entry goes; a replaced block with bit 1 stays.
    struct Block {
        // As Case above, but for memory blocks, which have no free count of their own: the number
        // of blocks in use tells whether the block went.
        kiv_uint32 flags;
        Op op;
        bool freed;
    } const blocks[] = {
        {4, replace, true},   {4, remove, true},      {4, clear, true},  {4, free_table, true},
        {4, chuckkey, false}, {5, replace, false},    {5, remove, true}, {5, clear, true},
        {2, remove, false},   {2, free_table, false},
    };
    for (const Block &c : blocks) {
        // Counted before the table is made, so that the table's own memory cancels out once it is
        // freed again.
        kiv_atom_long base = sysmem_blockcount();
        kiv_hashtab *t = hashtab_new(0);
        void *b = sysmem_newptr(24);
        hashtab_storeflags(t, K(1), b, c.flags);
        switch (c.op) {
        case replace: hashtab_storeflags(t, K(1), V(0), c.flags); break;
        case remove: hashtab_delete(t, K(1)); break;
        case chuckkey: hashtab_chuckkey(t, K(1)); break;
        case clear: hashtab_clear(t); break;
        // Nothing to do in the switch: the freeobject after it is the operation being tested.
        case free_table:
        case chuck: break;
        }
        // The table goes in every case before the blocks are counted, since its own memory would
        // count too. For flag 5 with replace the block has left the table by then, so this cannot
        // free it and the difference stays 1.
        freeobject(t);
        EXPECT_EQ(sysmem_blockcount() - base, c.freed ? 0 : 1) << c.flags << " op " << int(c.op);
        // The difference of 1 was the block itself, which the test now owns.
        if (!c.freed)
            sysmem_freeptr(b);
    }
}

// Values that are no objects (a symbol, memory blocks, a word) are left as
// they are, without a post, by every way a table lets its values go; the
// objects beside them go once.
TEST_F(Hashtab, ValuesThatAreNoObjectsAreLeftSilently)
{
    enum Op { free_table, remove, clear, replace };
    for (int small = 0; small < 2; small++)
        for (Op op : {free_table, remove, clear, replace}) {
            SCOPED_TRACE(std::to_string(small) + " op " + std::to_string(int(op)));
            // The same steps run on a table made small and on a plain one, as the two may hold
            // their entries differently but must treat the values alike.
            kiv_hashtab *t = small ? kiv_hashtab_new_small(7) : hashtab_new(7);
            // One short and one long block, so that telling a block from an object is tried on
            // both sizes.
            void *little = sysmem_newptr(24);
            void *big = sysmem_newptr(100000);
            // Gives the block known contents. Its last byte is read again at the end to see that
            // releasing the entry did not write into it.
            std::memset(little, 0, 24);
            kiv_symbol *s = gensym("left alone");
            // Ids run from 40 to 47, one for each pairing of table kind and operation, so the
            // rounds do not share a count.
            Probe *p = probe(40 + small * 4 + int(op));
            void *values[] = {s, little, p, big, V(12345)};
            // The values are stored without flags. The table is not told which of them are objects
            // and has to find out when it lets them go.
            for (intptr_t k = 0; k < 5; k++)
                hashtab_store(t, K(k + 1), values[k]);
            // Cleared right before the operation, so that the line count below holds just what
            // releasing the values posted.
            console_lines_clear();
            switch (op) {
            case free_table: break;
            case remove:
                for (intptr_t k = 0; k < 5; k++)
                    EXPECT_EQ(hashtab_delete(t, K(k + 1)), 0);
                break;
            case clear: EXPECT_EQ(hashtab_clear(t), 0); break;
            case replace:
                for (intptr_t k = 0; k < 5; k++)
                    hashtab_store(t, K(k + 1), V(0));
                break;
            }
            // Every round ends by freeing the table. In the three rounds that already released the
            // values this must not free the probe a second time.
            freeobject(t);
            EXPECT_EQ(ctest::frees(40 + small * 4 + int(op)), 1);
            EXPECT_EQ(console_lines_count(), 0);
            EXPECT_STREQ(s->name, "left alone");
            EXPECT_EQ(static_cast<char *>(little)[23], 0);
            sysmem_freeptr(little);
            sysmem_freeptr(big);
        }
}

TEST_F(Hashtab, SymbolValuesSurviveClear)
{
    kiv_hashtab *t = hashtab_new(0);
    kiv_symbol *s = gensym("survivor");
    // The key is asked for by name each time and not kept in a variable: gensym has to give the
    // same symbol for the same name, or the lookup below would miss.
    hashtab_storesym(t, gensym("k"), s);
    EXPECT_EQ(hashtab_clear(t), 0);
    EXPECT_EQ(hashtab_getsize(t), 0);
    EXPECT_STREQ(s->name, "survivor");
    hashtab_storesym(t, gensym("k"), s); // the emptied slot list is used again
    kiv_symbol *out = nullptr;
    EXPECT_EQ(hashtab_lookupsym(t, gensym("k"), &out), 0);
    EXPECT_EQ(out, s);
    freeobject(t);
}

TEST_F(Hashtab, Notifications)
{
    ctest::NoteRecorder rec;
    kiv_hashtab *t = hashtab_new(0);
    hashtab_storelong(t, K(1), 1);
    hashtab_storelong(t, K(2), 2);
    hashtab_delete(t, K(1));
    hashtab_chuckkey(t, K(2));
    hashtab_storelong(t, K(3), 3);
    hashtab_clear(t);
    // take() hands over the notes and empties the recorder, so the checks further down start from
    // nothing.
    std::vector<ctest::Note> notes = rec.take();
    std::vector<std::string> msgs;
    std::vector<intptr_t> data;
    for (const auto &n : notes) {
        // Everything recorded up to here must come from this table. The other checks go by the
        // message name and the data, which for entry messages is the key.
        EXPECT_EQ(n.sender, t);
        msgs.push_back(n.msg);
        data.push_back(reinterpret_cast<intptr_t>(n.data));
    }
    // delete and chuckkey both report an entry's end. clear does not report key 3 separately: it
    // sends one "hashtab_free" with data 0 for the whole table.
    EXPECT_EQ(msgs, (std::vector<std::string>{"hashtab_entry_new", "hashtab_entry_new", "hashtab_entry_free",
                                              "hashtab_entry_free", "hashtab_entry_new", "hashtab_free"}));
    EXPECT_EQ(data, (std::vector<intptr_t>{1, 2, 1, 2, 3, 0}));

    // Entry word 0x100: no entry messages for that entry.
    hashtab_storeflags(t, K(5), V(5), KIV_HT_NOTOBJ | KIV_HT_NONOTIFY);
    hashtab_delete(t, K(5));
    EXPECT_TRUE(rec.msgs(t).empty());
    // Table word 0x100: nothing at all, not even the end.
    hashtab_flags(t, KIV_HT_NONOTIFY);
    hashtab_storelong(t, K(6), 6);
    hashtab_delete(t, K(6));
    hashtab_clear(t);
    freeobject(t);
    EXPECT_TRUE(rec.msgs(t).empty());

    // chuck sends "hashtab_free" twice and leaves the values alive.
    kiv_hashtab *c = hashtab_new(0);
    Probe *p = probe(1);
    hashtab_store(c, K(1), p);
    // Drops the message of the store above, so that what follows holds just what chuck sends.
    rec.take();
    EXPECT_EQ(hashtab_chuck(c), 0);
    EXPECT_EQ(rec.msgs(c), (std::vector<std::string>{"hashtab_free", "hashtab_free"}));
    EXPECT_EQ(ctest::frees(1), 0);
    freeobject(p);
}

// Collects the keys a walk meets, in the order it meets them. It is handed to the walk as its
// argument.
struct Seen {
    std::vector<intptr_t> keys;
};

// hashtab_funall passes the entry, not the value, so the key can be read from it.
// hashtab_objfunall and hashtab_findfirst pass the value, and a callback of this kind would
// misread it there.
kiv_atom_long see_entry(void *obj, void *arg)
{
    static_cast<Seen *>(arg)->keys.push_back(reinterpret_cast<intptr_t>(static_cast<kiv_hashtab_entry *>(obj)->key));
    return 0;
}

// A nonzero answer puts a before b, so the larger key comes first. The addresses are compared,
// which for keys made by K are the numbers themselves.
kiv_atom_long by_key_desc(void *a, void *b)
{
    return static_cast<kiv_hashtab_entry *>(a)->key >= static_cast<kiv_hashtab_entry *>(b)->key;
}

TEST_F(Hashtab, WalksOverAllEntries)
{
    kiv_hashtab *t = hashtab_new(7);
    std::vector<Probe *> ps;
    for (int i = 1; i <= 10; i++) {
        ps.push_back(probe(i));
        // The table refers to the probes without owning them. They stay usable through every walk
        // below, and the test frees them after the table.
        hashtab_storeflags(t, K(i), ps.back(), KIV_HT_NOFREE);
    }
    Seen s;
    hashtab_funall(t, see_entry, &s);
    EXPECT_EQ(s.keys.size(), 10u);
    // Of the keys 1 to 10 just 7 divides evenly by 7, so it is alone in slot 0 and comes out ahead
    // of the smaller keys.
    EXPECT_EQ(s.keys.front(), 7); // slot 0 first
    Seen sorted;
    hashtab_funall_sorted(t, see_entry, &sorted, by_key_desc);
    EXPECT_EQ(sorted.keys, (std::vector<intptr_t>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));

    kiv_symbol *poke = gensym("poke");
    hashtab_methodall(t, poke, V(2));
    // Each poke adds its argument to the probe's count: 2 here, and 3 for probe 4 after the second
    // round with 1.
    for (int i = 1; i <= 10; i++)
        EXPECT_EQ(ctest::pokes(i), 2) << i;
    hashtab_keyflags(t, K(3), KIV_HT_NOTOBJ); // takes no messages now
    hashtab_methodall(t, poke, V(1));
    EXPECT_EQ(ctest::pokes(3), 2);
    EXPECT_EQ(ctest::pokes(4), 3);

    int objs = 0;
    // The lambda captures nothing, so that it can be passed as a plain function pointer. The
    // counter travels through the argument instead.
    hashtab_objfunall(t, [](void *o, void *a) -> kiv_atom_long {
        EXPECT_FALSE(object_isnogood(o));
        ++*static_cast<int *>(a);
        return 0;
    }, &objs);
    // Key 3 is still counted although it is marked KIV_HT_NOTOBJ: the mark keeps messages away
    // from the value but does not hide it from this walk.
    EXPECT_EQ(objs, 10);

    void *hit = nullptr;
    // The search stops at a value for which the callback answers nonzero and hands back that
    // value. Probe 6 is at index 5, as the ids start at 1.
    EXPECT_EQ(hashtab_findfirst(t, &hit, [](void *o, void *) -> kiv_atom_long { return static_cast<Probe *>(o)->id == 6; }, nullptr), 0);
    EXPECT_EQ(hit, ps[5]);
    // When nothing matches, the result from the search before must not stay in the output: it is
    // set to null.
    EXPECT_EQ(hashtab_findfirst(t, &hit, [](void *, void *) -> kiv_atom_long { return 0; }, nullptr), -1);
    EXPECT_EQ(hit, nullptr);

    kiv_linklist *l = hashtab_tolinklist(t, nullptr);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(linklist_getsize(l), 10);
    freeobject(l); // the list refers to the values only
    kiv_hashtab *empty = hashtab_new(0);
    // An empty table gives no list at all, so callers must check for null before they use the
    // result.
    EXPECT_EQ(hashtab_tolinklist(empty, nullptr), nullptr);
    freeobject(empty);

    // keyflags with bit 1 also marks the slot element, so the entry object stays.
    hashtab_keyflags(t, K(4), KIV_HT_NOFREE);
    EXPECT_EQ(hashtab_getkeyflags(t, K(4)), KIV_HT_NOFREE);
    freeobject(t);
    // Neither the walks nor the table's end may have freed a probe. That includes key 3, whose
    // flags were replaced by KIV_HT_NOTOBJ alone: a value that is not treated as an object is not
    // freed either.
    for (int i = 1; i <= 10; i++)
        EXPECT_EQ(ctest::frees(i), 0);
    for (Probe *p : ps)
        freeobject(p);
}

TEST_F(Hashtab, DeletingDuringFunall)
{
    kiv_hashtab *t = hashtab_new(1); // one slot: every key collides
    for (int i = 1; i <= 6; i++)
        hashtab_storelong(t, K(i), i);
    // The callback needs the table as well as the list of keys, because it removes entries from
    // the table it is being called for.
    struct Ctx {
        kiv_hashtab *t;
        std::vector<intptr_t> seen;
    } c{t, {}};
    hashtab_funall(t, [](void *o, void *a) -> kiv_atom_long {
        auto *cx = static_cast<Ctx *>(a);
        intptr_t k = reinterpret_cast<intptr_t>(static_cast<kiv_hashtab_entry *>(o)->key);
        cx->seen.push_back(k);
        if (k == 2) {
            // The entry under the walk and one further on are removed from within the walk. The
            // walk must still get from 2 to 3, which needs the link out of the removed entry, and
            // must pass over 4.
            hashtab_delete(cx->t, K(2));
            hashtab_delete(cx->t, K(4));
        }
        return 0;
    }, &c);
    EXPECT_EQ(c.seen, (std::vector<intptr_t>{1, 2, 3, 5, 6}));
    // Six entries less the two removed. The removals count at once or by the end of the walk, but
    // not later.
    EXPECT_EQ(hashtab_getsize(t), 4);
    freeobject(t);
}

TEST_F(Hashtab, PrintPostsTheSlotStatistics)
{
    // Keys 1 and 6 share slot 1 and key 2 is alone in slot 2. That makes 3 entries in 2 used slots
    // out of 5, an average of 1.5 and a maximum of 2.
    kiv_hashtab *t = hashtab_new(5);
    hashtab_storelong(t, K(1), 1);
    hashtab_storelong(t, K(6), 1);
    hashtab_storelong(t, K(2), 1);
    console_lines_clear();
    hashtab_print(t);
    std::vector<std::string> lines;
    char buf[256];
    for (kiv_atom_long i = 0; i < console_lines_count(); i++)
        if (console_lines_get(i, nullptr, buf, sizeof buf) == 0)
            lines.push_back(buf);
    EXPECT_EQ(lines, (std::vector<std::string>{"slot[1] contains 2 entries", "slot[2] contains 1 entries",
                                               "total size is 3 entries", "using 2 out of 5 slots",
                                               "average entries per non-empty slot is 1.500000",
                                               "maximum entries in a slot is 2"}));
    freeobject(t);
    kiv_hashtab *e = hashtab_new(0);
    console_lines_clear();
    hashtab_print(e);
    // An empty table posts no slot lines, so the four summary lines are all there is and the
    // average is the third of them, index 2.
    ASSERT_EQ(console_lines_count(), 4);
    console_lines_get(2, nullptr, buf, sizeof buf);
    EXPECT_NE(std::string(buf).find("nan"), std::string::npos) << buf; // 0 / 0
    freeobject(e);
}

TEST_F(Hashtab, ReadOnlyOnInOneThreadFreedInAnother)
{
    kiv_hashtab *t = hashtab_new(0);
    for (int i = 0; i < 100; i++)
        hashtab_storelong(t, K(i), i);
    // The setting is changed in one thread, the table is read in a second and freed in a third.
    // Each thread is joined before the next step, so this tests the change of thread and not use
    // at the same time.
    std::thread a([&] { hashtab_readonly(t, 1); });
    a.join();
    kiv_atom_long v = 0;
    EXPECT_EQ(hashtab_lookuplong(t, K(50), &v), 0);
    EXPECT_EQ(v, 50);
    std::thread b([&] { freeobject(t); });
    b.join();

    // Made read-only before the first store: slot lists come without a lock;
    // switched off on another thread, they get one and serve two threads.
    kiv_hashtab *u = hashtab_new(0);
    hashtab_readonly(u, 1);
    hashtab_storelong(u, K(1), 1);
    // Key 1 of 59 slots lies in slot 1. The list is kept to see that switching the table back
    // changes a list that already exists, and not just lists made later.
    kiv_linklist *slot = u->slot[1];
    EXPECT_EQ(slot->readonly, 1u);
    std::thread off([&] { hashtab_readonly(u, 0); });
    off.join();
    EXPECT_EQ(slot->readonly, 0u);
    EXPECT_EQ(slot->lock.quick.word, 0u);
    std::vector<std::thread> ts;
    // The four threads store the keys from 1000, 2000, 3000 and 4000 on, 500 each, so none
    // replaces another's. With the key 1 stored before, 2001 entries must remain.
    for (int w = 0; w < 4; w++)
        ts.emplace_back([&, w] {
            for (int i = 0; i < 500; i++)
                hashtab_storelong(u, K(1000 * (w + 1) + i), i);
        });
    for (auto &th : ts)
        th.join();
    EXPECT_EQ(hashtab_getsize(u), 2001);
    freeobject(u);
}

TEST_F(Hashtab, ConcurrentStoresOfOneKeyKeepOneEntry)
{
    kiv_hashtab *t = hashtab_new(3);
    std::vector<std::thread> ts;
    for (int w = 0; w < 4; w++)
        ts.emplace_back([&, w] {
            for (int i = 0; i < 1000; i++) {
                // All threads store the same fifty keys. Looking for a key and adding it must be
                // one step under the lock: if two threads could both miss a key and then both add
                // it, it would end up with two entries.
                hashtab_storelong(t, K(i % 50), w);
                kiv_atom_long v = 0;
                // The result is not checked, because which thread stored last and whether the key
                // is deleted at this moment depend on timing. The lookup is there to run alongside
                // the changes.
                hashtab_lookuplong(t, K((i * 7) % 50), &v);
                if (i % 10 == 9)
                    hashtab_delete(t, K((i + w) % 50));
            }
        });
    for (auto &th : ts)
        th.join();
    kiv_atom_long count = 0;
    kiv_symbol **keys = nullptr;
    hashtab_getkeys(t, &count, &keys);
    std::vector<kiv_symbol *> v(keys, keys + count);
    // Sorting brings equal keys together, so that one pass over neighbours finds a double.
    std::sort(v.begin(), v.end());
    EXPECT_EQ(std::adjacent_find(v.begin(), v.end()), v.end()) << "a key stored twice";
    sysmem_freeptr(keys);
    freeobject(t);
}

// Every lookup is asked twice, so the second may be answered from what the
// thread saw last: both must follow each change.
TEST_F(Hashtab, RepeatedLookupsFollowEveryChange)
{
    kiv_hashtab *t = hashtab_new(5);
    ASSERT_NE(t, nullptr);
    // Asks through both lookup calls, twice each. The outputs are preset to -1 and 99, so that a
    // failed lookup has to write null and 0 to pass, whichever way it is answered.
    auto expect = [&](intptr_t key, kiv_err err, intptr_t value, kiv_uint32 flags, const char *step) {
        for (int i = 0; i < 2; i++) {
            void *v = V(-1);
            kiv_uint32 f = 99;
            EXPECT_EQ(hashtab_lookupflags(t, K(key), &v, &f), err) << step;
            EXPECT_EQ(v, V(value)) << step;
            EXPECT_EQ(f, flags) << step;
            v = V(-1);
            EXPECT_EQ(hashtab_lookup(t, K(key), &v), err) << step;
            EXPECT_EQ(v, V(value)) << step;
        }
    };
    // The key is asked for before it exists, so that a remembered miss would also be caught if it
    // outlived the store that follows.
    expect(3, KIV_ERR_GENERIC, 0, 0, "absent");
    hashtab_storeflags(t, K(3), V(30), KIV_HT_NOTOBJ);
    expect(3, 0, 30, KIV_HT_NOTOBJ, "stored");
    hashtab_storeflags(t, K(8), V(80), KIV_HT_NOTOBJ); // same slot as 3
    expect(3, 0, 30, KIV_HT_NOTOBJ, "neighbour stored");
    hashtab_storeflags(t, K(3), V(31), KIV_HT_NOTOBJ | KIV_HT_NOFREE);
    expect(3, 0, 31, KIV_HT_NOTOBJ | KIV_HT_NOFREE, "replaced");
    // This changes the flags and leaves the value alone, and it replaces the flags instead of
    // adding to them: KIV_HT_NOFREE is gone afterwards.
    hashtab_keyflags(t, K(3), KIV_HT_NOTOBJ);
    expect(3, 0, 31, KIV_HT_NOTOBJ, "flags set");
    hashtab_store_safe(t, K(3), V(32));
    expect(3, 0, 32, KIV_HT_NOTOBJ, "stored safely");
    hashtab_chuckkey(t, K(3));
    expect(3, KIV_ERR_GENERIC, 0, 0, "chucked");
    hashtab_storeflags(t, K(3), V(33), KIV_HT_NOTOBJ);
    expect(3, 0, 33, KIV_HT_NOTOBJ, "stored again");
    hashtab_delete(t, K(3));
    expect(3, KIV_ERR_GENERIC, 0, 0, "deleted");
    // Key 8 shares slot 3 with the key just deleted, as both leave 3 when divided by 5. What
    // happens to one must not disturb the answers for the other.
    expect(8, 0, 80, KIV_HT_NOTOBJ, "neighbour kept");
    hashtab_clear(t);
    expect(8, KIV_ERR_GENERIC, 0, 0, "cleared");
    freeobject(t);
}

// A table made where a freed one was never answers with the freed one's entries.
TEST_F(Hashtab, ATableMadeWhereAFreedOneLayAnswersForItself)
{
    for (int i = 0; i < 8; i++) {
        kiv_hashtab *t = hashtab_new(7);
        ASSERT_NE(t, nullptr);
        // The value changes from round to round, so an answer left over from an earlier table
        // would be told apart by its number.
        hashtab_storelong(t, K(4), 40 + i);
        kiv_atom_long v = 0;
        EXPECT_EQ(hashtab_lookuplong(t, K(4), &v), 0);
        EXPECT_EQ(hashtab_lookuplong(t, K(4), &v), 0);
        EXPECT_EQ(v, 40 + i);
        freeobject(t);
        // The same slot count makes it likely that the new table gets the freed one's memory, but
        // nothing promises it. The rounds repeat for that reason, and the message says whether the
        // address was the same.
        kiv_hashtab *u = hashtab_new(7);
        ASSERT_NE(u, nullptr);
        v = 0;
        EXPECT_EQ(hashtab_lookuplong(u, K(4), &v), KIV_ERR_GENERIC) << (u == t ? "same address" : "");
        freeobject(u);
    }
}

// A thread that looked a key up sees the value another thread stored after.
TEST_F(Hashtab, AnotherThreadsStoreIsSeenByALookupAfterIt)
{
    kiv_hashtab *t = hashtab_new(7);
    ASSERT_NE(t, nullptr);
    hashtab_storelong(t, K(2), 1);
    // The two promises fix the order: the other thread looks the key up twice, this thread stores,
    // and then the other looks again. Without them the store could come before the first lookups
    // or after the last.
    std::promise<void> looked, stored;
    std::shared_future<void> stored_f = stored.get_future().share();
    kiv_atom_long before = 0, after = 0;
    std::thread other([&] {
        hashtab_lookuplong(t, K(2), &before);
        hashtab_lookuplong(t, K(2), &before);
        looked.set_value();
        stored_f.wait();
        hashtab_lookuplong(t, K(2), &after);
    });
    looked.get_future().wait();
    hashtab_storelong(t, K(2), 2);
    stored.set_value();
    other.join();
    // Both numbers are read after the join, so the thread that wrote them has finished.
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 2);
    freeobject(t);
}

} // namespace

namespace {

// An object that listens to a table. The object header has to stay the first member, because
// object_alloc returns the object's start and it is cast to this type. The vector belongs to the
// test and must outlive the client's attachment.
struct Client {
    kiv_object ob;
    std::vector<std::string> *got;
};

void *client_notify(Client *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    // Keeps the message and its data as a number, "hashtab_entry_new:3" for key 3. Messages about
    // the whole table carry 0.
    x->got->push_back(std::string(msg->name) + ":" + std::to_string(reinterpret_cast<intptr_t>(data)));
    return nullptr;
}

TEST(HashtabClients, AttachedClientsGetTheNotifications)
{
    // Called here because this test does not use the fixture, whose SetUp does it for the others.
    kivtest::ensure_kernel();
    // The class is made on the first run and kept, so that repeating the test in one process does
    // not create it a second time.
    static kiv_class *c = [] {
        kiv_class *k = class_new("ctest_ht_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, ctest::M(client_notify), "notify", KIV_A_CANT, 0);
        return k;
    }();
    std::vector<std::string> got;
    auto *client = static_cast<Client *>(object_alloc(c));
    client->got = &got;
    kiv_hashtab *t = hashtab_new(0);
    object_attach_byptr_register(client, t, gensym("nobox"));
    hashtab_storelong(t, K(3), 1);
    hashtab_delete(t, K(3));
    hashtab_clear(t);
    // After this the client hears no more: the store of key 4 below must not show up in what it
    // got.
    object_detach_byptr(client, t);
    hashtab_storelong(t, K(4), 1);
    EXPECT_EQ(got, (std::vector<std::string>{"hashtab_entry_new:3", "hashtab_entry_free:3", "hashtab_free:0"}));
    freeobject(t);
    freeobject(client);
}

} // namespace

namespace {

// A value that records the order in which values are freed, and may look up
// its table while it goes.
struct Ordered {
    kiv_object ob;
    intptr_t id;
    kiv_hashtab *table; // looked up (keys 1 to 20) while freed, when set
};

// The free method takes nothing but the object, so it has no argument through which to pass a log.
// Hence one shared log, which the test empties between its phases.
std::vector<std::string> &order_log()
{
    static std::vector<std::string> v;
    return v;
}

// Runs while the table is letting the value go. It writes down which keys the table still answers
// for at that moment, so the log shows not just the order of the frees but also the state of the
// table during each. The table has to cope with being called back here.
void ordered_free(Ordered *x)
{
    std::string seen;
    if (x->table)
        for (intptr_t k = 1; k <= 20; k++) {
            void *v = nullptr;
            if (hashtab_lookup(x->table, K(k), &v) == 0)
                seen += " " + std::to_string(k);
        }
    order_log().push_back("free " + std::to_string(x->id) + seen);
}

// The table given here is not owned. It has to be set to null before the value is freed if the
// table has gone by then, since the free method looks it up.
Ordered *ordered(intptr_t id, kiv_hashtab *table = nullptr)
{
    static kiv_class *c = [] {
        return class_new("ctest_ht_ordered", nullptr, ctest::M(ordered_free), sizeof(Ordered), nullptr, 0);
    }();
    auto *x = static_cast<Ordered *>(object_alloc(c));
    x->id = id;
    x->table = table;
    return x;
}

} // namespace

// A table made small answers every call as a table made by hashtab_new: the
// same values, flags, sizes, key and walk orders, notices, releases and
// release order, whether it stays small, grows on a store past its entries
// or grows for a call that needs its slot lists.
TEST_F(Hashtab, ASmallTableAnswersAsAPlainOne)
{
    enum Op { put, put_safe, put_dup, look, size, keys, walk, del, chuck, entry, keyflags, clear, readonly, tolist,
              keys_into };
    // One call on the table. The key field also serves as the size of the array for keys_into, and
    // flags as the on or off setting for readonly.
    struct Step {
        Op op;
        intptr_t key;
        int value; // > 0: an Ordered of that id, < 0: the number -value (not an object), 0: null
        kiv_uint32 flags;
    };
    // keys 1, 8 and 15 share a slot of 7; slot 0 (key 7) comes first in walks and frees
    const std::vector<Step> common = {
        {put, 8, 1, 0}, {put, 1, 2, 0}, {put, 8, 3, 0}, {put_safe, 1, 4, 0}, {put, 7, -7, KIV_HT_NOTOBJ},
        {look, 8, 0, 0}, {look, 1, 0, 0}, {look, 2, 0, 0}, {size, 0, 0, 0},
    };
    // Each script runs after the common steps, which leave three entries: key 8 with value 3, key
    // 1 with value 4 and key 7 with the number 7. Value 1 was freed by a replacement, and value 2
    // was pushed out by put_safe without being freed. The check at the end names one script by its
    // index, so put new ones behind it or adjust that number.
    const std::vector<std::vector<Step>> scripts = {
        {},
        {{put, 8, 5, KIV_HT_NOFREE}, {put, 8, 6, 0}, {put, 15, 0, 0}, {look, 15, 0, 0}},
        {{put, 15, 7, 0}, {put, 3, 8, 0}, {put, 2, -2, KIV_HT_NOTOBJ}, {look, 2, 0, 0}, {keys, 0, 0, 0}},
        {{put_dup, 1, 9, 0}, {look, 1, 0, 0}, {size, 0, 0, 0}, {walk, 0, 0, 0}},
        {{keys, 0, 0, 0}, {put, 3, 10, 0}, {walk, 0, 0, 0}},
        {{del, 8, 0, 0}, {del, 9, 0, 0}, {look, 8, 0, 0}, {put, 8, 11, 0}, {walk, 0, 0, 0}},
        {{chuck, 1, 0, 0}, {look, 1, 0, 0}, {size, 0, 0, 0}},
        {{entry, 8, 0, 0}, {entry, 9, 0, 0}},
        {{keyflags, 8, 0, KIV_HT_NOFREE}, {look, 8, 0, 0}, {keyflags, 9, 0, 0}},
        {{clear, 0, 0, 0}, {size, 0, 0, 0}, {put, 1, 12, 0}, {look, 1, 0, 0}},
        {{readonly, 0, 0, 1}, {put, 2, 13, 0}, {look, 2, 0, 0}},
        // removals, keys, lists and the read-only setting while it stays small
        {{del, 1, 0, 0}, {keys, 0, 0, 0}, {put, 15, 14, 0}, {put, 1, 15, 0}, {keys, 0, 0, 0}, {tolist, 0, 0, 0},
         {del, 7, 0, 0}, {del, 7, 0, 0}, {size, 0, 0, 0}, {walk, 0, 0, 0}},
        {{chuck, 8, 0, 0}, {chuck, 8, 0, 0}, {readonly, 0, 0, 1}, {keys, 0, 0, 0}, {put, 8, 16, 0},
         {put, 2, 17, 0}, {put, 3, 18, 0}, {keys, 0, 0, 0}, {look, 3, 0, 0}},
        {{del, 8, 0, 0}, {del, 1, 0, 0}, {del, 7, 0, 0}, {size, 0, 0, 0}, {keys, 0, 0, 0}, {tolist, 0, 0, 0},
         {put, 22, 19, 0}, {look, 22, 0, 0}},
        // keys into the caller's room (key: its size), then stores and removals after
        {{keys_into, 2, 0, 0}, {keys_into, 1, 0, 0}, {keys_into, 5, 0, 0}, {put, 15, 20, 0}, {keys_into, 3, 0, 0},
         {look, 15, 0, 0}, {del, 1, 0, 0}, {keys_into, 4, 0, 0}, {put, 22, 21, 0}, {walk, 0, 0, 0}},
        {{del, 8, 0, 0}, {del, 1, 0, 0}, {del, 7, 0, 0}, {keys_into, 3, 0, 0}, {keys, 0, 0, 0}, {size, 0, 0, 0}},
    };
    freeobject(ordered(0)); // (the class made before anything is counted)
    for (kiv_uint32 table_flags : {kiv_uint32(0), kiv_uint32(KIV_HT_NONOTIFY)})
        for (size_t n = 0; n < scripts.size(); n++) {
            // plain; small; small keeping its entries through removals and
            // lists; small with room for 6 and (staying small) for 16
            const char *const kinds[] = {" plain", " small", " staying small", " room 6", " room 16, staying"};
            // One log per kind of table. The plain table at index 0 is the yardstick for the other
            // four.
            std::vector<std::string> logs[5];
            for (int small = 0; small < 5; small++) {
                SCOPED_TRACE("script " + std::to_string(n) + kinds[small] + " flags " + std::to_string(table_flags));
                std::vector<std::string> &log = logs[small];
                order_log().clear();
                const kiv_atom_long blocks = sysmem_blockcount();
                ctest::NoteRecorder rec;
                kiv_hashtab *t = small >= 3 ? kiv_hashtab_new_small_room(7, small == 3 ? 6 : 16)
                                 : small     ? kiv_hashtab_new_small(7)
                                             : hashtab_new(7);
                ASSERT_NE(t, nullptr);
                hashtab_flags(t, table_flags | (small == 2 || small == 4 ? kiv::ht::kStaysSmall : 0));
                // A small table reports the 7 slots it was asked for, even while it does not use
                // slot lists.
                EXPECT_EQ(hashtab_getslotcount(t), 7);
                // Keeps every value the steps create, so that the ones the table did not free can
                // be found and freed at the end.
                std::vector<Ordered *> made;
                auto value_of = [&](const Step &s) -> void * {
                    if (s.value > 0) {
                        // Each value gets the table, so freeing it looks up keys 1 to 20 while the
                        // call that freed it is still under way.
                        made.push_back(ordered(s.value, t));
                        return made.back();
                    }
                    return V(-s.value);
                };
                // Turns a value into text that is the same in every run. Addresses differ from
                // table to table, so numbers below 20 print as their negative and other values as
                // the id of the object. It must therefore be given values that are still alive.
                auto name = [](void *v) {
                    for (intptr_t i = 0; i < 20; i++)
                        if (v == V(i))
                            return std::to_string(-i);
                    return std::to_string(static_cast<Ordered *>(v)->id);
                };
                std::vector<Step> steps = common;
                steps.insert(steps.end(), scripts[n].begin(), scripts[n].end());
                for (const Step &s : steps) {
                    std::string line = std::to_string(int(s.op)) + " " + std::to_string(s.key) + ":";
                    switch (s.op) {
                    case put: line += std::to_string(hashtab_storeflags(t, K(s.key), value_of(s), s.flags)); break;
                    case put_safe: line += std::to_string(hashtab_store_safe(t, K(s.key), value_of(s))); break;
                    case put_dup:
                        line += std::to_string(hashtab_storeflags(t, K(s.key), value_of(s), s.flags | KIV_HT_ADDDUP));
                        break;
                    case look: {
                        void *v = nullptr;
                        kiv_uint32 f = 0;
                        kiv_err r = hashtab_lookupflags(t, K(s.key), &v, &f);
                        line += std::to_string(r) + " " + name(v) + " " + std::to_string(f) + " " +
                                std::to_string(hashtab_getkeyflags(t, K(s.key)));
                        break;
                    }
                    case size: line += std::to_string(hashtab_getsize(t)); break;
                    case keys: {
                        kiv_atom_long count = 0;
                        kiv_symbol **ks = nullptr;
                        hashtab_getkeys(t, &count, &ks);
                        for (kiv_atom_long i = 0; i < count; i++)
                            line += " " + std::to_string(reinterpret_cast<intptr_t>(ks[i]));
                        sysmem_freeptr(ks);
                        break;
                    }
                    case keys_into: {
                        kiv_symbol *room[8] = {};
                        kiv_atom_long count = kiv_atom_long(s.key);
                        // The array has room for 8 keys, so the size named in a script must not be
                        // larger than that; the scripts go up to 5. The log records whether the
                        // keys came in this array, in a new one or not at all.
                        kiv_symbol **ks = room;
                        hashtab_getkeys(t, &count, &ks);
                        line += std::to_string(count) + (ks == room ? " in room" : ks ? " made" : " none");
                        for (kiv_atom_long i = 0; i < count; i++)
                            line += " " + std::to_string(reinterpret_cast<intptr_t>(ks[i]));
                        if (ks != room)
                            sysmem_freeptr(ks);
                        break;
                    }
                    case walk: {
                        Seen seen;
                        hashtab_funall(t, see_entry, &seen);
                        for (intptr_t k : seen.keys)
                            line += " " + std::to_string(k);
                        break;
                    }
                    case del: line += std::to_string(hashtab_delete(t, K(s.key))); break;
                    case chuck: line += std::to_string(hashtab_chuckkey(t, K(s.key))); break;
                    case entry: {
                        kiv_hashtab_entry *en = nullptr;
                        line += std::to_string(hashtab_lookupentry(t, K(s.key), &en));
                        if (en)
                            line += " " + std::to_string(reinterpret_cast<intptr_t>(en->key)) + " " + name(en->value);
                        break;
                    }
                    case keyflags: line += std::to_string(hashtab_keyflags(t, K(s.key), s.flags)); break;
                    case clear: line += std::to_string(hashtab_clear(t)); break;
                    case readonly: hashtab_readonly(t, s.flags); break;
                    case tolist: {
                        kiv_linklist *l = hashtab_tolinklist(t, nullptr);
                        for (kiv_atom_long i = 0, n = l ? linklist_getsize(l) : 0; i < n; i++)
                            line += " " + name(linklist_getindex(l, i));
                        // Drops the list without freeing what it refers to: the values still
                        // belong to the table.
                        if (l)
                            linklist_chuck(l);
                        break;
                    }
                    }
                    log.push_back(line);
                }
                // The values freed during the steps are logged before the table goes, so that they
                // stay apart from the ones its end frees.
                for (const std::string &o : order_log())
                    log.push_back(o);
                order_log().clear();
                freeobject(t);
                for (const std::string &o : order_log())
                    log.push_back("at the table's free: " + o);
                for (const ctest::Note &note : rec.take())
                    if (note.sender == t)
                        log.push_back(note.msg + " " + std::to_string(reinterpret_cast<intptr_t>(note.data)));
                // values the table let go of without freeing them (chucked, kept, replaced while kept)
                order_log().clear();
                for (Ordered *o : made)
                    if (!object_isnogood(o)) {
                        // The table has been freed by now, and ordered_free would look it up.
                        o->table = nullptr;
                        freeobject(o);
                    }
                for (const std::string &o : order_log())
                    log.push_back("left: " + o);
                // Counts memory the table kept after its end, compared with the count before it
                // was made.
                log.push_back("blocks left: " + std::to_string(sysmem_blockcount() - blocks));
            }
            EXPECT_EQ(logs[1], logs[0]) << "script " << n << " flags " << table_flags;
            for (int k = 2; k < 5; k++)
                EXPECT_EQ(logs[k], logs[0]) << "script " << n << " flags " << table_flags << kinds[k];
            EXPECT_EQ(logs[0].back(), n == 8 ? "blocks left: 1" : "blocks left: 0") << "script " << n; // (bit 1 keeps the entry)
        }
}

// Threads storing and looking up in a small table, across the store that
// moves its entries into slot lists, find every value the others stored.
TEST_F(Hashtab, ASmallTableGrowsUnderManyThreads)
{
    // Which thread makes the store that grows the table depends on timing, so the whole thing is
    // run twenty times on fresh tables.
    for (int round = 0; round < 20; round++) {
        kiv_hashtab *t = kiv_hashtab_new_small(7);
        constexpr int kThreads = 4, kEach = 6;
        std::vector<std::thread> threads;
        for (int n = 0; n < kThreads; n++)
            threads.emplace_back([t, n] {
                for (int i = 0; i < kEach; i++) {
                    // Thread n stores keys 1 + 6n to 6 + 6n, thread 1 for instance 7 to 12. Four
                    // threads fill keys 1 to 24 without overlap.
                    const intptr_t key = 1 + n * kEach + i;
                    hashtab_storeflags(t, K(key), V(key), KIV_HT_NOTOBJ);
                    // After each store the thread looks up all the keys it has stored so far. An
                    // entry lost or briefly out of reach while another thread moves the entries
                    // would be missed here.
                    for (intptr_t k = 1 + n * kEach; k <= key; k++) {
                        void *got = nullptr;
                        if (hashtab_lookup(t, K(k), &got) != 0 || got != V(k))
                            ADD_FAILURE() << k;
                    }
                }
            });
        for (std::thread &th : threads)
            th.join();
        EXPECT_EQ(hashtab_getsize(t), kThreads * kEach);
        for (intptr_t k = 1; k <= kThreads * kEach; k++) {
            void *got = nullptr;
            EXPECT_EQ(hashtab_lookup(t, K(k), &got), 0);
            EXPECT_EQ(got, V(k));
        }
        freeobject(t);
    }
}

// Whether some of a few keys hold a value is what lookups of each answer, on a
// small table, the same table once grown, and a plain one; a key whose value
// is null holds nothing.
TEST_F(Hashtab, HoldsAnyAnswersAsLookupsOfEachKey)
{
    // Includes no keys at all, keys that are never stored (9 and 5), the key that holds null alone
    // and beside others, and several keys from one slot.
    const std::vector<std::vector<intptr_t>> asked = {{}, {1}, {3}, {9}, {3, 9}, {9, 5}, {3, 8, 1}, {15, 22, 6}};
    for (int small = 0; small < 2; small++) {
        kiv_hashtab *t = small ? kiv_hashtab_new_small(7) : hashtab_new(7);
        ASSERT_NE(t, nullptr);
        // key 3 holds null; 1, 8, 15 and 22 share a slot; the fifth key grows a small table
        for (intptr_t k : {0, 1, 3, 8, 15, 22, 6}) {
            if (k) {
                ASSERT_EQ(hashtab_storeflags(t, K(k), V(k == 3 ? 0 : k), KIV_HT_NOTOBJ), 0);
            }
            for (const auto &keys : asked) {
                std::vector<kiv_symbol *> syms;
                bool expected = false;
                for (intptr_t a : keys) {
                    syms.push_back(K(a));
                    void *v = nullptr;
                    // A key counts if it is found and its value is not null. Key 3 is found but
                    // does not count, so {3, 9} stays false throughout.
                    expected |= hashtab_lookup(t, K(a), &v) == 0 && v;
                }
                SCOPED_TRACE(std::string(small ? "small" : "plain") + " after key " + std::to_string(k));
                EXPECT_EQ(kiv_hashtab_holds_any(t, syms.data(), int(syms.size())), expected);
            }
        }
        EXPECT_FALSE(kiv_hashtab_holds_any(nullptr, nullptr, 0));
        freeobject(t);
    }
}

namespace {
// The sum of the slot lists' counts, read list by list.
kiv_atom_long slot_list_sum(kiv_hashtab *t)
{
    // Stays 0 for a table without a slot array, so it can be compared with the table's size only
    // where that array exists.
    kiv_atom_long n = 0;
    if (t && t->slot)
        for (kiv_int32 i = 0; i < t->slots; i++)
            if (t->slot[i])
                n += linklist_getsize(t->slot[i]);
    return n;
}
} // namespace

// Long slot lists are indexed: every call answers as the walked lists do,
// and the size stays the sum of the lists' counts, also while a walk keeps
// removed entries pending.
TEST_F(Hashtab, ALongSlotListAnswersAsAWalkedOne)
{
    // A random number from 0 to 12 is cast to this type to choose the step. If an operation is
    // added, the 13 in the drawing of steps has to change too.
    enum Op { put, put_dup, put_safe, look, entry, keyflags, del, chuck, keys, tolist, walk_del, walk_clear, clear };
    struct Script {
        unsigned seed;
        int steps;
        int keyspan; // keys 1 .. keyspan, in 3 slots
    } const scripts[] = {{1, 400, 90}, {2, 1500, 300}, {3, 3000, 60}, {4, 2000, 700}, {5, 600, 20}};
    for (const Script &sc : scripts) {
        std::vector<std::string> logs[2];
        for (int indexed = 0; indexed < 2; indexed++) {
            SCOPED_TRACE("seed " + std::to_string(sc.seed) + (indexed ? " indexed" : " walked"));
            // Sets the list length from which an index is made: low in one run so that the lists
            // get one early, and so high in the other that they are walked throughout.
            kiv_hashtab_index_from(indexed ? 2 : 0x7fffffff);
            kiv_hashtab *t = hashtab_new(3);
            ASSERT_NE(t, nullptr);
            // The values are plain numbers, and hashtab_store_safe takes no flags, so the whole
            // table is marked as holding no objects.
            hashtab_flags(t, KIV_HT_NOTOBJ);
            std::vector<std::string> &log = logs[indexed];
            unsigned r = sc.seed;
            // A small generator of its own, so that both runs get the same steps from the same
            // seed. Unsigned arithmetic may wrap here. The low eight bits are dropped because they
            // repeat in short cycles in a generator of this kind.
            auto next = [&r](int n) {
                r = r * 1103515245u + 12345u;
                return int((r >> 8) % unsigned(n));
            };
            struct Walk {
                kiv_hashtab *t;
                std::vector<intptr_t> gone; // removed when the walk meets a key past them
                bool clear;
                std::vector<std::string> *log;
            };
            auto walker = [](void *o, void *a) -> kiv_atom_long {
                auto *w = static_cast<Walk *>(a);
                auto *en = static_cast<kiv_hashtab_entry *>(o);
                std::string line = "  at " + std::to_string(reinterpret_cast<intptr_t>(en->key));
                if (w->clear) {
                    hashtab_clear(w->t);
                    w->clear = false;
                } else {
                    // All three keys go at the first entry the walk meets, and the list is then
                    // emptied, so the later entries just report the size. The keys may include the
                    // entry being visited or one that is absent, which logs an error code.
                    for (intptr_t k : w->gone)
                        line += " " + std::to_string(hashtab_delete(w->t, K(k)));
                    w->gone.clear();
                }
                line += " size " + std::to_string(hashtab_getsize(w->t));
                // Entries removed during the walk may still be waiting in their list, yet the size
                // and the lists' counts must already agree.
                EXPECT_EQ(hashtab_getsize(w->t), slot_list_sum(w->t));
                w->log->push_back(line);
                return 0;
            };
            for (int i = 0; i < sc.steps; i++) {
                // For the first third of the steps three in four are plain stores, so that the
                // lists grow long. After that all 13 operations are equally likely. What is drawn
                // must not depend on the table's answers, or the two runs would take different
                // steps.
                const Op op = Op(i < sc.steps / 3 ? (next(4) ? int(put) : next(13)) : next(13));
                const intptr_t k = 1 + next(sc.keyspan);
                std::string line = std::to_string(int(op)) + " " + std::to_string(k) + ":";
                switch (op) {
                // The value includes the step number, so a replacement that did not happen shows
                // up in a later lookup.
                case put: line += std::to_string(hashtab_storelong(t, K(k), k * 10 + i)); break;
                case put_dup:
                    line += std::to_string(hashtab_storeflags(t, K(k), V(k), KIV_HT_NOTOBJ | KIV_HT_ADDDUP));
                    break;
                case put_safe: line += std::to_string(hashtab_store_safe(t, K(k), V(k + 1))); break;
                case look: {
                    void *v = nullptr;
                    kiv_uint32 f = 0;
                    line += std::to_string(hashtab_lookupflags(t, K(k), &v, &f)) + " " +
                            std::to_string(reinterpret_cast<intptr_t>(v)) + " " + std::to_string(f);
                    break;
                }
                case entry: {
                    kiv_hashtab_entry *en = nullptr;
                    line += std::to_string(hashtab_lookupentry(t, K(k), &en));
                    if (en)
                        line += " " + std::to_string(reinterpret_cast<intptr_t>(en->key)) + " " +
                                std::to_string(reinterpret_cast<intptr_t>(en->value));
                    break;
                }
                case keyflags:
                    line += std::to_string(hashtab_keyflags(t, K(k), KIV_HT_NOTOBJ)) + " " +
                            std::to_string(hashtab_getkeyflags(t, K(k)));
                    break;
                case del: line += std::to_string(hashtab_delete(t, K(k))); break;
                case chuck: line += std::to_string(hashtab_chuckkey(t, K(k))); break;
                case keys: {
                    kiv_atom_long count = 0;
                    kiv_symbol **ks = nullptr;
                    hashtab_getkeys(t, &count, &ks);
                    for (kiv_atom_long j = 0; j < count; j++)
                        line += " " + std::to_string(reinterpret_cast<intptr_t>(ks[j]));
                    sysmem_freeptr(ks);
                    break;
                }
                case tolist: {
                    kiv_linklist *l = hashtab_tolinklist(t, nullptr);
                    for (kiv_atom_long j = 0, n = l ? linklist_getsize(l) : 0; j < n; j++)
                        line += " " + std::to_string(reinterpret_cast<intptr_t>(linklist_getindex(l, j)));
                    if (l)
                        linklist_chuck(l);
                    break;
                }
                case walk_del:
                case walk_clear: {
                    // The extra number is drawn just for walk_clear, and one time in three the
                    // walk then clears the table under itself. Otherwise the step removes keys as
                    // walk_del does.
                    Walk w{t, {}, op == walk_clear && next(3) == 0, &log};
                    for (int j = 0; j < 3; j++)
                        w.gone.push_back(1 + next(sc.keyspan));
                    // Logged before the walk starts, since the walker adds lines of its own. The
                    // step's last line then follows them.
                    log.push_back(line);
                    line = "  after";
                    hashtab_funall(t, walker, &w);
                    break;
                }
                case clear:
                    // Just one in four of these steps clears the table, as more would keep the
                    // lists too short to matter.
                    if (next(4) == 0)
                        line += std::to_string(hashtab_clear(t));
                    break;
                }
                line += " size " + std::to_string(hashtab_getsize(t));
                EXPECT_EQ(hashtab_getsize(t), slot_list_sum(t)) << line;
                log.push_back(line);
            }
            freeobject(t);
        }
        // The length is not tied to a table, so it is set again here and not left at the second
        // run's value for the tests that follow.
        kiv_hashtab_index_from(0);
        // The lengths are compared first, so that the loop can index both logs. The loop then
        // stops at the first line that differs, which is the step to look into.
        ASSERT_EQ(logs[0].size(), logs[1].size());
        for (size_t i = 0; i < logs[0].size(); i++)
            ASSERT_EQ(logs[1][i], logs[0][i]) << "seed " << sc.seed << " line " << i;
    }
}

// The size kept through every kind of change, against the lists' own counts.
TEST_F(Hashtab, TheSizeIsTheSumOfTheSlotListsThroughEveryChange)
{
    for (int small = 0; small < 2; small++) {
        kiv_hashtab *t = small ? kiv_hashtab_new_small(5) : hashtab_new(5);
        ASSERT_NE(t, nullptr);
        hashtab_flags(t, KIV_HT_NOTOBJ);
        // The expected number is worked out by hand. The lists' sum is compared as well where
        // there is a slot array, which a small table may not have before it grows.
        auto check = [&](const char *what, kiv_atom_long expected) {
            SCOPED_TRACE(std::string(small ? "small " : "plain ") + what);
            EXPECT_EQ(hashtab_getsize(t), expected);
            if (t->slot) {
                EXPECT_EQ(hashtab_getsize(t), slot_list_sum(t));
            }
        };
        check("empty", 0);
        hashtab_storelong(t, K(1), 1);
        hashtab_storelong(t, K(1), 2);
        check("one key stored twice", 1);
        // Key 1 is already there, so eleven new keys make twelve. That is more than a small table
        // keeps, so it has its slot lists from here on.
        for (intptr_t k = 2; k <= 12; k++)
            hashtab_storelong(t, K(k), k);
        check("twelve keys", 12);
        hashtab_storeflags(t, K(3), V(3), KIV_HT_NOTOBJ | KIV_HT_ADDDUP);
        check("a duplicate", 13);
        // Of two entries with one key, a delete takes one, so the size falls by 1 and not by 2.
        hashtab_delete(t, K(3));
        check("the first of the two gone", 12);
        hashtab_chuckkey(t, K(4));
        // Key 99 was never stored. Its failed delete must leave the size alone, so just key 4 is
        // taken off: 12 - 1 = 11.
        hashtab_delete(t, K(99));
        check("a chucked key and an absent one", 11);
        kiv_hashtab_store_unshared(t, K(13), V(13), KIV_HT_NOTOBJ);
        check("an unshared store", 12);
        hashtab_clear(t);
        check("cleared", 0);
        hashtab_storelong(t, K(20), 20);
        check("a key after the clear", 1);
        hashtab_readonly(t, 1);
        // Read-only mode does not turn stores away: the entry is added and counted like any other.
        hashtab_storelong(t, K(21), 21);
        check("read-only", 2);
        freeobject(t);
    }
    EXPECT_EQ(hashtab_getsize(nullptr), 0);
}
