// Objects: the header, allocation sizes, creation by class name, freeing, the
// live-object registry with its serials, and the accessors.
#include <gtest/gtest.h>

#include <kiv/kiv_class.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/objects/class_private.h"
#include "kiv_test_env.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace {

class Objects : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        post_setecho(0);
        console_lines_clear();
    }
};

struct rec8 {
    kiv_object ob;
    void *args[8];
};

kiv_class *g_otest = nullptr;
std::atomic<int> g_freed{0};

void *otest_new(void *a1, void *a2, void *a3, void *a4, void *a5, void *a6, void *a7, void *a8)
{
    auto *x = static_cast<rec8 *>(object_alloc(g_otest));
    void *a[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    std::copy(a, a + 8, x->args);
    return x;
}

void otest_free(void *)
{
    g_freed++;
}

kiv_class *otest_class()
{
    if (!g_otest) {
        g_otest = class_new("otest", kmeth(otest_new), kmeth(otest_free), sizeof(rec8), nullptr, KIV_A_CANT, 0);
        class_register(nullptr, g_otest);
    }
    return g_otest;
}

bool all_zero(const void *p, size_t n)
{
    const auto *b = static_cast<const unsigned char *>(p);
    return std::all_of(b, b + n, [](unsigned char c) { return c == 0; });
}

} // namespace

TEST_F(Objects, HeaderAndZeroedFields)
{
    auto *x = static_cast<rec8 *>(object_alloc(otest_class()));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->ob.o_messlist, g_otest->c_messlist + 1);
    EXPECT_EQ(x->ob.o_magic, KIV_OBJECT_MAGIC);
    EXPECT_EQ(x->ob.o_inlet, nullptr);
    EXPECT_EQ(x->ob.o_outlet, nullptr);
    EXPECT_TRUE(all_zero(x->args, sizeof x->args));
    EXPECT_EQ(object_alloc(nullptr), nullptr);
    object_free(x);
}

// A class that declares less than the header still gets a whole header
// (AddressSanitizer checks every write below).
TEST_F(Objects, AllocationIsNeverBelowTheHeader)
{
    for (kiv_atom_long size : {kiv_atom_long(-8), kiv_atom_long(0), kiv_atom_long(1), kiv_atom_long(12)}) {
        SCOPED_TRACE(size);
        kiv_class *c = class_new("otest_small", nullptr, nullptr, size, nullptr, 0);
        auto *x = static_cast<kiv_object *>(object_alloc(c));
        ASSERT_NE(x, nullptr);
        EXPECT_EQ(x->o_magic, KIV_OBJECT_MAGIC);
        EXPECT_EQ(x->o_inlet, nullptr);
        EXPECT_EQ(x->o_outlet, nullptr);
        EXPECT_EQ(object_isnogood(x), 0);
        object_free(x);
        class_free(c);
    }
}

// Flag 0x100 leaves the memory past the header as the allocator gave it;
// AddressSanitizer's allocator fills new blocks with 0xbe, which shows it.
TEST_F(Objects, NoZeroFlagKeepsTheMemory)
{
    kiv_class *c = class_new("otest_nozero", nullptr, nullptr, sizeof(rec8), nullptr, 0);
    c->c_flags |= KIV_CLASS_NOZERO;
    auto *x = static_cast<rec8 *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->ob.o_magic, KIV_OBJECT_MAGIC);
    EXPECT_EQ(x->ob.o_inlet, nullptr); // the header is always written
#if defined(__SANITIZE_ADDRESS__)
    const auto *b = reinterpret_cast<const unsigned char *>(x->args);
    EXPECT_TRUE(std::all_of(b, b + sizeof x->args, [](unsigned char v) { return v == 0xbe; }));
#endif
    object_free(x);
    class_free(c);
}

TEST_F(Objects, ShortHeaderHasTwoWords)
{
    struct tiny {
        kiv_messlist *messlist;
        kiv_ptr_int magic;
        kiv_atom_long field;
    };
    kiv_class *c = class_new("otest_tiny", nullptr, nullptr, sizeof(tiny), nullptr, 0);
    c->c_tiny = 1;
    auto *x = static_cast<tiny *>(object_alloc(c));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->magic, KIV_OBJECT_MAGIC);
    EXPECT_EQ(x->field, 0); // zeroed from the end of the two-word header
    EXPECT_EQ(object_class(x), c);
    object_free(x);
    // Below the short header: two words all the same.
    c->c_size = 4;
    void *y = object_alloc(c);
    EXPECT_EQ(object_isnogood(y), 0);
    object_free(y);
    class_free(c);
}

TEST_F(Objects, ValidityAnswers)
{
    void *x = object_alloc(otest_class());
    EXPECT_EQ(object_isnogood(nullptr), 1);
    EXPECT_EQ(object_isnogood(reinterpret_cast<void *>(uintptr_t(0x8))), 1);
    EXPECT_EQ(object_isnogood(x), 0);
    uint64_t serial = object_serial(x);
    EXPECT_NE(serial, 0u);
    EXPECT_EQ(object_islive(x, serial), 1);
    EXPECT_EQ(object_islive(x, serial + 1), 0);
    EXPECT_EQ(object_islive(x, 0), 0);
    void *y = object_alloc(otest_class());
    EXPECT_NE(object_serial(y), serial);
    object_free(x);
    // Freed: the answer comes from the registry, the memory is not read.
    EXPECT_EQ(object_isnogood(x), 1);
    EXPECT_EQ(object_serial(x), 0u);
    EXPECT_EQ(object_islive(x, serial), 0);
    object_free(y);
}

// Addresses near a live object that are not its start (inside it, in its
// block header, and the start of the 64 KB region it was cut from, where no
// object starts) are never answered as live.
TEST_F(Objects, AddressesNearALiveObjectAreNotObjects)
{
    void *x = object_alloc(otest_class());
    ASSERT_EQ(object_isnogood(x), 0);
    const uintptr_t a = reinterpret_cast<uintptr_t>(x);
    std::vector<uintptr_t> near;
    for (uintptr_t d = 1; d < sizeof(kiv_object); d++)
        near.push_back(a + d);
    for (uintptr_t d = 1; d <= 16; d++)
        near.push_back(a - d);
    const uintptr_t region = a & ~uintptr_t(0xFFFF);
    for (uintptr_t d = 0; d < 448 && region + d < a; d += 8)
        near.push_back(region + d);
    for (uintptr_t p : near) {
        void *q = reinterpret_cast<void *>(p);
        EXPECT_EQ(object_isnogood(q), 1) << std::hex << p << " near " << a;
        EXPECT_EQ(object_serial(q), 0u) << std::hex << p << " near " << a;
    }
    EXPECT_EQ(object_isnogood(x), 0);
    object_free(x);
}

// Objects made outside object_alloc are entered by hand; a new entry at the
// same address never passes for the old one.
TEST_F(Objects, EnteredObjectsAndAddressReuse)
{
    static struct {
        kiv_object ob;
    } fixed;
    fixed.ob.o_messlist = otest_class()->c_messlist + 1;
    fixed.ob.o_magic = KIV_OBJECT_MAGIC;
    EXPECT_EQ(object_isnogood(&fixed), 1); // not entered yet
    uint64_t first = object_live_enter(&fixed);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(object_isnogood(&fixed), 0);
    EXPECT_EQ(object_classname(&fixed), gensym("otest"));
    object_live_leave(&fixed);
    EXPECT_EQ(object_isnogood(&fixed), 1);
    uint64_t second = object_live_enter(&fixed);
    EXPECT_NE(second, first);
    EXPECT_EQ(object_islive(&fixed, first), 0);
    EXPECT_EQ(object_islive(&fixed, second), 1);
    // Entered but its magic cleared: not good.
    fixed.ob.o_magic = 0;
    EXPECT_EQ(object_isnogood(&fixed), 1);
    EXPECT_EQ(object_islive(&fixed, second), 1); // still entered
    object_live_leave(&fixed);
    object_live_leave(&fixed); // unknown: ignored
    EXPECT_EQ(object_live_enter(nullptr), 0u);
}

// Many objects freed in random order: the registry keeps every remaining one.
TEST_F(Objects, RegistryAcrossManyObjects)
{
    std::vector<void *> objs;
    std::vector<uint64_t> serials;
    for (int i = 0; i < 5000; i++) {
        objs.push_back(object_alloc(otest_class()));
        serials.push_back(object_serial(objs.back()));
    }
    std::vector<size_t> order(objs.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = i;
    std::mt19937 rng(7);
    std::shuffle(order.begin(), order.end(), rng);
    std::vector<bool> freed(objs.size());
    for (size_t k = 0; k < order.size() / 2; k++) {
        object_free(objs[order[k]]);
        freed[order[k]] = true;
    }
    for (size_t i = 0; i < objs.size(); i++) {
        ASSERT_EQ(object_isnogood(objs[i]), freed[i] ? 1 : 0) << i;
        ASSERT_EQ(object_islive(objs[i], serials[i]), freed[i] ? 0 : 1) << i;
    }
    for (size_t i = 0; i < objs.size(); i++)
        if (!freed[i])
            object_free(objs[i]);
}

TEST_F(Objects, RegistryUnderConcurrentUse)
{
    std::atomic<bool> stop{false};
    void *watched = object_alloc(otest_class());
    std::thread asker([&] {
        while (!stop.load())
            ASSERT_EQ(object_isnogood(watched), 0);
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; t++) {
        workers.emplace_back([] {
            for (int i = 0; i < 2000; i++) {
                void *x = object_alloc(otest_class());
                uint64_t s = object_serial(x);
                EXPECT_EQ(object_islive(x, s), 1);
                object_free(x);
            }
        });
    }
    for (auto &w : workers)
        w.join();
    stop = true;
    asker.join();
    object_free(watched);
}

TEST_F(Objects, CreationByName)
{
    otest_class();
    auto *x = static_cast<rec8 *>(object_new(nullptr, gensym("otest"), (void *)1, (void *)2, (void *)3, (void *)4,
                                             (void *)5, (void *)6, (void *)7, (void *)8));
    ASSERT_NE(x, nullptr);
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(x->args[i], reinterpret_cast<void *>(intptr_t(i + 1)));
    object_free(x);
    auto *y = static_cast<rec8 *>(object_new(gensym("nobox"), gensym("otest"), (void *)9));
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->args[0], reinterpret_cast<void *>(9));
    EXPECT_EQ(y->args[1], nullptr); // missing arguments are null
    object_free(y);
    EXPECT_EQ(object_new(nullptr, gensym("otest_unknown")), nullptr);
    EXPECT_EQ(object_new(gensym("box"), gensym("otest_unknown")), nullptr); // loading finds nothing
    kiv_class *noctor = class_new("otest_noctor", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    class_register(nullptr, noctor);
    EXPECT_EQ(object_new(nullptr, gensym("otest_noctor")), nullptr);
}

TEST_F(Objects, FreeingRunsTheFreeFunctionOnce)
{
    void *x = object_alloc(otest_class());
    g_freed = 0;
    EXPECT_EQ(object_free(x), 0);
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(object_free(nullptr), -2);
    EXPECT_EQ(object_free(x), -2); // already freed: refused, not read
    EXPECT_EQ(object_free(reinterpret_cast<void *>(uintptr_t(0x20))), -2);
    freeobject(reinterpret_cast<void *>(uintptr_t(0x20)));
    EXPECT_EQ(g_freed, 1);
}

TEST_F(Objects, Accessors)
{
    void *x = object_alloc(otest_class());
    EXPECT_EQ(object_class(x), g_otest);
    EXPECT_EQ(object_class(nullptr), nullptr);
    EXPECT_EQ(object_classname(x), gensym("otest"));
    EXPECT_EQ(object_classname(nullptr), gensym(""));
    EXPECT_EQ(object_classname_compare(x, gensym("otest")), 1);
    EXPECT_EQ(object_classname_compare(x, gensym("other")), 0);
    EXPECT_EQ(object_classname_compare(x, nullptr), 0);
    EXPECT_EQ(object_namespace(x), gensym("nobox"));
    EXPECT_EQ(class_namespace(g_otest), gensym("nobox"));
    kiv_class *loose = class_new("otest_loose", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    void *y = object_alloc(loose);
    EXPECT_EQ(object_namespace(y), gensym(""));
    EXPECT_EQ(object_namespace(nullptr), gensym(""));
    object_method_obsolete(x, nullptr, nullptr);
    object_free(y);
    class_free(loose);
    object_free(x);
}

// Validity answers asked again and again must follow every free and every
// new object at a freed address, made on this thread or another, for many
// objects, and must never take a small or inner address for an object.
TEST_F(Objects, RepeatedValidityAnswersFollowFreesAndReuse)
{
    std::thread fresh([] { // a thread that has kept nothing yet
        std::vector<void *> objs{object_alloc(otest_class())};
        std::vector<uint64_t> serials{object_serial(objs[0])};
        ASSERT_EQ(object_isnogood(objs[0]), 0); // the thread's first kept place
        for (uintptr_t a = 0; a < 0x4000; a += 8) {
            void *q = reinterpret_cast<void *>(a);
            ASSERT_EQ(object_isnogood(q), 1) << std::hex << a;
            ASSERT_EQ(object_class(q), nullptr) << std::hex << a;
            ASSERT_EQ(object_serial(q), 0u) << std::hex << a;
        }
        for (int i = 1; i < 3000; i++) {
            objs.push_back(object_alloc(otest_class()));
            serials.push_back(object_serial(objs.back()));
        }
        std::vector<size_t> order(objs.size());
        for (size_t i = 0; i < order.size(); i++)
            order[i] = i;
        std::mt19937 rng(11);
        for (int round = 0; round < 2; round++) {
            std::shuffle(order.begin(), order.end(), rng);
            for (size_t i : order) {
                ASSERT_EQ(object_isnogood(objs[i]), 0) << i;
                ASSERT_EQ(object_class(objs[i]), g_otest) << i;
                ASSERT_EQ(object_serial(objs[i]), serials[i]) << i;
                ASSERT_EQ(object_isnogood(static_cast<char *>(objs[i]) + 16), 1) << i;
            }
        }
        // half freed here, a quarter on another thread
        std::vector<bool> freed(objs.size());
        for (size_t k = 0; k < order.size() / 2; k++) {
            object_free(objs[order[k]]);
            freed[order[k]] = true;
        }
        std::thread other([&] {
            for (size_t k = order.size() / 2; k < order.size() * 3 / 4; k++)
                object_free(objs[order[k]]);
        });
        other.join();
        for (size_t k = order.size() / 2; k < order.size() * 3 / 4; k++)
            freed[order[k]] = true;
        for (size_t i = 0; i < objs.size(); i++) {
            ASSERT_EQ(object_isnogood(objs[i]), freed[i] ? 1 : 0) << i;
            ASSERT_EQ(object_class(objs[i]), freed[i] ? nullptr : g_otest) << i;
            ASSERT_EQ(object_serial(objs[i]), freed[i] ? 0u : serials[i]) << i;
        }
        // new objects at freed addresses are new objects, with new serials
        // (made until some freed address comes back: with the sanitizer,
        // freed slots wait behind those the process freed before)
        std::unordered_set<void *> freed_at;
        for (size_t i = 0; i < objs.size(); i++)
            if (freed[i])
                freed_at.insert(objs[i]);
        std::vector<void *> again;
        bool back = false;
        while (again.size() < order.size() * 3 / 4 || (!back && again.size() < 200000)) {
            again.push_back(object_alloc(otest_class()));
            back = back || freed_at.count(again.back()) != 0;
        }
        const std::unordered_set<void *> made(again.begin(), again.end());
        int reused = 0;
        for (size_t i = 0; i < objs.size(); i++) {
            const bool now = made.count(objs[i]) != 0;
            if (!freed[i])
                continue;
            reused += now;
            ASSERT_EQ(object_isnogood(objs[i]), now ? 0 : 1) << i;
            ASSERT_EQ(object_islive(objs[i], serials[i]), 0) << i;
            if (now) {
                ASSERT_NE(object_serial(objs[i]), serials[i]) << i;
            }
        }
        EXPECT_GT(reused, 0);
        for (void *x : again)
            object_free(x);
        for (size_t i = 0; i < objs.size(); i++)
            if (!freed[i])
                object_free(objs[i]);
    });
    fresh.join();
}

TEST_F(Objects, ManyMegabytesOfLargeInstancesKeepTheirBodies)
{
    // Instances near the largest slot size, several megabytes of them in a
    // row: each comes zeroed, and what is written into one stays its own
    // until every one is freed; the block count balances after.
    constexpr size_t kBody = 3000;
    struct big {
        kiv_object ob;
        unsigned char body[kBody];
    };
    kiv_class *c = class_new("otest_big", nullptr, nullptr, sizeof(big), nullptr, 0);
    const kiv_atom_long before = sysmem_blockcount();
    std::vector<big *> objs;
    for (int i = 0; i < 3000; i++) {
        auto *x = static_cast<big *>(object_alloc(c));
        ASSERT_NE(x, nullptr) << i;
        ASSERT_TRUE(all_zero(x->body, kBody)) << i;
        std::memset(x->body, (i * 7 + 1) & 0xff, kBody);
        objs.push_back(x);
    }
    for (size_t i = 0; i < objs.size(); i++) {
        const unsigned char v = (i * 7 + 1) & 0xff;
        ASSERT_TRUE(std::all_of(objs[i]->body, objs[i]->body + kBody, [v](unsigned char b) { return b == v; })) << i;
        ASSERT_EQ(object_isnogood(objs[i]), 0) << i;
    }
    for (big *x : objs)
        object_free(x);
    EXPECT_EQ(sysmem_blockcount(), before);
    class_free(c);
}

TEST_F(Objects, RunsAroundWhatAThreadKeepsFreeNeverShareASlot)
{
    // Runs of frees and allocations of about the length a thread keeps free
    // of one size, and twice that: no two live objects share an address, each
    // new one comes zeroed, and the block count balances after.
    kiv_class *c = otest_class(); // (made before the count is taken)
    const kiv_atom_long before = sysmem_blockcount();
    std::vector<rec8 *> live;
    std::mt19937 rng(11);
    for (int len : {63, 64, 65, 127, 128, 129, 130, 200}) {
        SCOPED_TRACE(len);
        for (int i = 0; i < len; i++) {
            auto *x = static_cast<rec8 *>(object_alloc(c));
            ASSERT_NE(x, nullptr);
            ASSERT_TRUE(all_zero(x->args, sizeof x->args));
            std::fill(x->args, x->args + 8, x);
            live.push_back(x);
        }
        std::vector<rec8 *> sorted(live);
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        for (rec8 *x : live)
            ASSERT_TRUE(std::all_of(x->args, x->args + 8, [x](void *p) { return p == x; }));
        std::shuffle(live.begin(), live.end(), rng);
        const size_t keep = live.size() / 3;
        for (size_t i = keep; i < live.size(); i++)
            object_free(live[i]);
        live.resize(keep);
    }
    for (rec8 *x : live)
        object_free(x);
    EXPECT_EQ(sysmem_blockcount(), before);
}

TEST_F(Objects, SlotsFreedOnAnEndedThreadAreHandedOutOnceEach)
{
    // Many more objects than a thread keeps free, made and freed on a thread
    // that then ends, and as many made here after: none shares an address
    // with another live one, each comes zeroed, and the count balances.
    kiv_class *c = otest_class(); // (made before the count is taken)
    const kiv_atom_long before = sysmem_blockcount();
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        std::thread([c] {
            std::vector<void *> made;
            for (int i = 0; i < 1000; i++)
                made.push_back(object_alloc(c));
            for (void *x : made)
                object_free(x);
        }).join();
        std::vector<rec8 *> live;
        for (int i = 0; i < 1500; i++) {
            auto *x = static_cast<rec8 *>(object_alloc(c));
            ASSERT_NE(x, nullptr);
            ASSERT_TRUE(all_zero(x->args, sizeof x->args));
            x->args[0] = x;
            live.push_back(x);
        }
        std::vector<rec8 *> sorted(live);
        std::sort(sorted.begin(), sorted.end());
        ASSERT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end());
        for (rec8 *x : live) {
            ASSERT_EQ(x->args[0], x);
            object_free(x);
        }
    }
    EXPECT_EQ(sysmem_blockcount(), before);
}
