// The stack guard on real patchers: a feedback loop stops with one error,
// shown once as the top-level patcher's notice and posted once; that patcher
// stays silent until the error is dismissed while another patcher keeps
// working; a thread with a small stack survives, and the report never
// reaches an object or patcher that is gone.
#include "flow_support.h"

#include <kiv/kiv_obex.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_systhread.h>

#include "kernel/flow/outlet_private.h"
#include "kiv_test_patcher.h"

using namespace flowtest;
using kivtest::new_patcher;
using kivtest::outlets_disabled;

namespace {

const char *const kText = "stack overflow -- outlets are disabled until this message is cleared";

struct Loop {
    kiv_object ob;
    void *out;
    long calls;
};

void *loop_int(Loop *x, kiv_atom_long n)
{
    x->calls++;
    outlet_int(x->out, n + 1);
    return nullptr;
}

kiv_class *loop_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("flowtest_loop", nullptr, nullptr, sizeof(Loop), nullptr, 0);
        class_addmethod(k, kmeth(loop_int), "int", KIV_A_LONG, 0);
        class_register(nullptr, k);
        return k;
    }();
    return c;
}

// A loop object feeding itself, in patcher p (or in none).
Loop *make_loop(void *p, const char *type = "int")
{
    auto *x = static_cast<Loop *>(object_alloc(loop_class()));
    if (p) {
        EXPECT_EQ(object_obex_store(x, S("#P"), p), 0);
    }
    x->out = outlet_new(x, type);
    EXPECT_EQ(outlet_add(x->out, x), 0);
    return x;
}

int overflow_lines()
{
    int n = 0;
    for (auto &l : console())
        if (l.find(kText) != std::string::npos)
            n++;
    return n;
}

struct Guard : FlowTest {
    kiv_int32 base = 0;
    void SetUp() override
    {
        FlowTest::SetUp();
        base = outlet_disabledcount();
    }
};

} // namespace

TEST_F(Guard, FeedbackLoopDisablesItsPatcherUntilDismissed)
{
    for (const char *type : {"int", static_cast<const char *>(nullptr)}) {
        console_lines_clear();
        void *p = new_patcher();
        void *q = new_patcher();
        Loop *f = make_loop(p, type);
        // Another patcher's pair: g -> sink.
        Rec *g = make_rec(7), *sink = make_rec(8);
        ASSERT_EQ(object_obex_store(g, S("#P"), q), 0);
        void *gout = outlet_new(g, "int");
        ASSERT_EQ(outlet_add(gout, sink), 0);

        outlet_int(f->out, 0);
        EXPECT_GT(f->calls, 10);
        qelem_service();
        EXPECT_EQ(overflow_lines(), 1);
        EXPECT_EQ(jpatcher_noticecount(p), 1);
        EXPECT_TRUE(outlets_disabled(p));
        EXPECT_FALSE(outlets_disabled(q));
        EXPECT_EQ(outlet_disabledcount(), base + 1);

        // p stays silent; q computes.
        f->calls = 0;
        EXPECT_EQ(outlet_int(f->out, 0), nullptr);
        EXPECT_EQ(f->calls, 0);
        log().clear();
        EXPECT_EQ(outlet_int(gout, 5), reinterpret_cast<void *>(1));
        EXPECT_EQ(log(), (std::vector<std::string>{"8:int 5"}));

        // Dismissing the error frees the listener and enables p again.
        jpatcher_dismisserror(p);
        EXPECT_EQ(jpatcher_noticecount(p), 0);
        EXPECT_FALSE(outlets_disabled(p));
        EXPECT_EQ(outlet_disabledcount(), base);
        outlet_rm(f->out, f);
        EXPECT_EQ(outlet_int(f->out, 0), reinterpret_cast<void *>(1));

        for (void *o : {static_cast<void *>(f), static_cast<void *>(g), static_cast<void *>(sink), p, q})
            freeobject(o);
    }
}

TEST_F(Guard, OverflowInASubpatcherSilencesItsTopLevelPatcherOnly)
{
    console_lines_clear();
    void *top = new_patcher();
    void *sub = new_patcher(top);
    void *other = new_patcher();
    ASSERT_EQ(jpatcher_get_toppatcher(sub), top);
    Loop *f = make_loop(sub);
    Rec *g = make_rec(7), *sink = make_rec(9);
    ASSERT_EQ(object_obex_store(g, S("#P"), other), 0);
    void *gout = outlet_new(g, "int");
    ASSERT_EQ(outlet_add(gout, sink), 0);
    EXPECT_EQ(outlet_errorpatcher(f), top);
    outlet_int(f->out, 0);
    qelem_service();
    EXPECT_TRUE(outlets_disabled(top));
    EXPECT_FALSE(outlets_disabled(sub));
    EXPECT_FALSE(outlets_disabled(other));
    EXPECT_EQ(jpatcher_noticecount(top), 1);
    EXPECT_EQ(jpatcher_noticecount(sub), 0);
    EXPECT_EQ(overflow_lines(), 1);
    // another top-level patcher still computes
    log().clear();
    EXPECT_EQ(outlet_int(gout, 1), reinterpret_cast<void *>(1));
    EXPECT_EQ(log(), (std::vector<std::string>{"9:int 1"}));
    // Freeing the top-level patcher frees the listener.
    freeobject(f);
    freeobject(sub);
    freeobject(top);
    EXPECT_EQ(outlet_disabledcount(), base);
    for (void *o : {static_cast<void *>(g), static_cast<void *>(sink), other})
        freeobject(o);
}

TEST_F(Guard, OutsideAnyPatcherNothingStaysDisabled)
{
    Loop *f = make_loop(nullptr);
    EXPECT_EQ(outlet_errorpatcher(f), nullptr);
    outlet_int(f->out, 0);
    long first = f->calls;
    EXPECT_GT(first, 10);
    qelem_service();
    EXPECT_EQ(overflow_lines(), 0);
    EXPECT_EQ(outlet_disabledcount(), base);
    f->calls = 0;
    outlet_int(f->out, 0); // cut off again, and again it recovers
    EXPECT_GT(f->calls, 10);
    EXPECT_EQ(outlet_disabledcount(), base);
    freeobject(f);
}

namespace {

void *small_stack_loop(void *arg)
{
    auto *f = static_cast<Loop *>(arg);
    outlet_int(f->out, 0);
    return nullptr;
}

} // namespace

TEST_F(Guard, ThreadWithASmallStackSurvives)
{
    void *p = new_patcher();
    for (void *patcher : {static_cast<void *>(nullptr), p}) {
        Loop *f = make_loop(patcher);
        kiv_thread th = nullptr;
        ASSERT_EQ(systhread_create(small_stack_loop, f, 256 * 1024, 0, 0, &th), 0);
        ASSERT_EQ(systhread_join(th, nullptr), 0);
        EXPECT_GT(f->calls, 10);
        qelem_service();
        if (patcher) {
            EXPECT_TRUE(outlets_disabled(p));
            jpatcher_dismisserror(p);
        }
        EXPECT_EQ(outlet_disabledcount(), base);
        freeobject(f);
    }
    freeobject(p);
}

TEST_F(Guard, ReportSkipsAGoneCulpritAndPatcherFreeReleasesTheListener)
{
    // The report runs on the main thread's next qelem pass.
    // The culprit is freed before the report runs: no error is shown.
    void *p = new_patcher();
    Loop *f = make_loop(p);
    outlet_int(f->out, 0);
    EXPECT_TRUE(outlets_disabled(p));
    EXPECT_EQ(outlet_disabledcount(), base + 1);
    freeobject(f);
    qelem_service();
    EXPECT_EQ(jpatcher_noticecount(p), 0);
    EXPECT_EQ(overflow_lines(), 0);
    // Freeing the patcher frees its listener and lowers the count.
    freeobject(p);
    EXPECT_EQ(outlet_disabledcount(), base);

    // The patcher is freed before the report runs.
    void *p2 = new_patcher();
    Loop *f2 = make_loop(p2);
    outlet_int(f2->out, 0);
    EXPECT_EQ(outlet_disabledcount(), base + 1);
    freeobject(p2);
    EXPECT_EQ(outlet_disabledcount(), base);
    qelem_service();
    EXPECT_EQ(overflow_lines(), 0);
    outlet_rm(f2->out, f2);
    freeobject(f2);
}
