// The memory benchmark and the test messages of the application receiver.
#include <gtest/gtest.h>

#include <kiv/kiv_atom.h>
#include <kiv/kiv_clock.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include "console_lines.h"
#include "kernel/services/membench_internal.h"
#include "kiv_test_env.h"

#include <atomic>

namespace {

class TestMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        kiv_ = gensym("kiv")->thing;
        ASSERT_NE(kiv_, nullptr);
        membench_setiterations(8);
    }
    void TearDown() override { membench_setiterations(10240); }
    void *kiv_ = nullptr;
};

// Runs the main scheduler until done() or about two seconds passed: the
// clocks fire on the scheduler's own time, not after a number of passes.
template <class Done> bool run_clocks_until(Done done)
{
    for (int i = 0; i < 400 && !done(); i++)
        mainthread_pump_run(5);
    return done();
}

bool run_clocks()
{
    return run_clocks_until([] { return membench_pendingclock() == nullptr; });
}

TEST_F(TestMessages, MembenchRunsNowAndFromItsClock)
{
    typedmess(kiv_, gensym("membench"), 0, nullptr);
    void *first = membench_pendingclock();
    ASSERT_NE(first, nullptr);
    // a second membench before the first clock fired: each run frees its own clock
    typedmess(kiv_, gensym("membench"), 0, nullptr);
    void *second = membench_pendingclock();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_TRUE(run_clocks());
    EXPECT_NE(object_isnogood(first), 0);
    EXPECT_NE(object_isnogood(second), 0);
}

TEST_F(TestMessages, OlderClockFiringLeavesTheNewerOne)
{
    // the older run frees its own clock and leaves the newer one waiting
    membench_start(kiv_);
    void *older = membench_pendingclock();
    membench_start(kiv_);
    void *newer = membench_pendingclock();
    ASSERT_NE(older, newer);
    clock_unset(static_cast<kiv_clock *>(newer)); // only the older one can fire now
    EXPECT_TRUE(run_clocks_until([older] { return object_isnogood(older) != 0; }));
    mainthread_pump_pass();
    EXPECT_EQ(object_isnogood(newer), 0);
    EXPECT_EQ(membench_pendingclock(), newer);
    clock_insert(static_cast<kiv_clock *>(newer), 0, 0);
    EXPECT_TRUE(run_clocks());
}

TEST_F(TestMessages, DialogSuppressionAndQuietMessages)
{
    kiv_atom one;
    one.type = KIV_A_LONG;
    one.w.l = 1;
    typedmess(kiv_, gensym("testing_dialogsuppress"), 1, &one);
    EXPECT_EQ(testing_dialogsuppress_get(), 1);
    typedmess(kiv_, gensym("testing_dialogsuppress"), 0, nullptr);
    EXPECT_EQ(testing_dialogsuppress_get(), 0);

    console_lines_clear();
    typedmess(kiv_, gensym("showstylemap"), 1, &one);
    typedmess(kiv_, gensym("editmenustatus"), 0, nullptr);
    typedmess(kiv_, gensym("mempagealign"), 0, nullptr);
    typedmess(kiv_, gensym("mempagealign"), 1, &one);
    typedmess(kiv_, gensym("mempagetest"), 0, nullptr);
    typedmess(kiv_, gensym("settranslation"), 0, nullptr);
    EXPECT_TRUE(tablestest::posted().empty());
    kiv_atom lang;
    lang.type = KIV_A_SYM;
    lang.w.s = gensym("xx");
    typedmess(kiv_, gensym("settranslation"), 1, &lang);
    EXPECT_TRUE(tablestest::was_posted("xx: no such translation"));
}

TEST_F(TestMessages, FreeingAClockInsideItsOwnCallbackIsSafe)
{
    struct Self {
        kiv_clock *c;
        std::atomic<int> fired;
    } self{nullptr, 0};
    self.c = clock_new_withscheduler(&self, [](void *p) {
        auto *s = static_cast<Self *>(p);
        s->fired++;
        freeobject(s->c);
    }, scheduler_getglobal());
    ASSERT_NE(self.c, nullptr);
    clock_insert(self.c, 0, 0);
    run_clocks_until([&self] { return self.fired != 0; });
    EXPECT_EQ(self.fired, 1);
}

} // namespace
