// The patcher animator with a fake timer: entries of 0 and 100 ms, a class
// without "animate", two entries of one object cancelled together, an entry
// cancelled in its own done call, and a done call that frees the patcher.
#include "box_test_util.h"

#include "boxes/animator.h"

namespace {

struct FakeTimer final : kiv::boxes::AnimatorTimer {
    double now = 1000.0;
    void (*tick)(void *) = nullptr;
    void *arg = nullptr;
    std::vector<double> sets;
    int made = 0, freed = 0;
    double now_ms() override { return now; }
    void *make(void *, void (*t)(void *), void *a) override
    {
        tick = t;
        arg = a;
        made++;
        return this;
    }
    void set(void *, double ms) override { sets.push_back(ms); }
    void free(void *) override { freed++; }
    // Fires when set; false when nothing is set.
    bool fire()
    {
        if (sets.empty())
            return false;
        sets.clear();
        tick(arg);
        return true;
    }
};

struct Call {
    std::string who;
    double fraction;
    kiv_atom_long done;
};

struct Mover {
    kiv_object ob;
    std::string *name;
    std::vector<Call> *calls;
    void *animator;
    void *patcher_to_free; // freed in the done call
    bool cancel_on_done;
};

void *mover_animate(Mover *m, void *, double fraction, kiv_atom_long done)
{
    m->calls->push_back({*m->name, fraction, done});
    if (done && m->cancel_on_done)
        jpatcheranimator_cancel(m->animator, m);
    if (done && m->patcher_to_free) {
        void *p = m->patcher_to_free;
        m->patcher_to_free = nullptr;
        freeobject(p);
    }
    return nullptr;
}

void mover_free(Mover *m)
{
    delete m->name;
}

kiv_class *mover_class(bool animates)
{
    static kiv_class *with = nullptr, *without = nullptr;
    kiv_class *&c = animates ? with : without;
    if (!c) {
        c = class_new(animates ? "atest_mover" : "atest_still", nullptr, kmeth(mover_free), sizeof(Mover), nullptr,
                      0);
        if (animates)
            class_addmethod(c, kmeth(mover_animate), "animate", KIV_A_CANT, 0);
        class_register(gensym("nobox"), c);
    }
    return c;
}

struct AnimatorTest : btest::BoxTest {
    FakeTimer timer;
    std::vector<Call> calls;
    std::vector<Mover *> movers;
    void SetUp() override
    {
        BoxTest::SetUp();
        kiv::boxes::set_animator_timer(&timer);
    }
    void TearDown() override
    {
        for (Mover *m : movers)
            freeobject(m);
        BoxTest::TearDown();
        kiv::boxes::set_animator_timer(nullptr);
    }
    Mover *mover(const char *name, void *animator, bool animates = true)
    {
        auto *m = static_cast<Mover *>(object_alloc(mover_class(animates)));
        m->name = new std::string(name);
        m->calls = &calls;
        m->animator = animator;
        movers.push_back(m);
        return m;
    }
    // Ticks every 33 ms of fake time until the animator stops.
    int run(int limit = 20)
    {
        int ticks = 0;
        while (ticks < limit && timer.fire()) {
            ticks++;
            timer.now += 33.0;
        }
        return ticks;
    }
};

TEST_F(AnimatorTest, EntriesRunToTheirDoneCall)
{
    void *fresh = kivtest::new_patcher();
    void *none = nullptr;
    EXPECT_EQ(object_obex_lookup(fresh, gensym("##patcheranimator##"), &none), KIV_ERR_GENERIC);
    freeobject(fresh);
    void *a = jpatcher_getanimator(p);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(jpatcher_getanimator(p), a);
    EXPECT_EQ(timer.made, 1);
    jpatcheranimator_add(a, mover("zero", a), nullptr, 0.0);
    EXPECT_EQ(timer.sets, (std::vector<double>{0.0}));
    jpatcheranimator_add(a, mover("hundred", a), nullptr, 100.0);
    jpatcheranimator_add(a, mover("still", a, false), nullptr, 50.0);
    EXPECT_EQ(timer.sets.size(), 1u); // a second add does not restart the clock
    EXPECT_EQ(run(), 5);
    // zero: done at once; hundred: 0, 33, 66, 99 ms, then done at 132; still: dropped without a call
    std::vector<std::string> who;
    for (const Call &c : calls)
        who.push_back(c.who + (c.done ? " done" : ""));
    EXPECT_EQ(who, (std::vector<std::string>{"zero done", "hundred", "hundred", "hundred", "hundred",
                                             "hundred done"}));
    EXPECT_DOUBLE_EQ(calls[1].fraction, 0.0);
    EXPECT_DOUBLE_EQ(calls[2].fraction, 0.33);
    EXPECT_DOUBLE_EQ(calls[4].fraction, 0.99);
    EXPECT_EQ(calls[5].fraction, 1.0);
    EXPECT_EQ(jpatcheranimator_count(a), 0);
    EXPECT_TRUE(timer.sets.empty()); // idle until the next add
}

TEST_F(AnimatorTest, CancellingAnObjectRemovesAllItsEntries)
{
    void *a = jpatcher_getanimator(p);
    Mover *m = mover("twice", a);
    jpatcheranimator_add(a, m, nullptr, 100.0);
    jpatcheranimator_add(a, m, nullptr, 200.0);
    jpatcheranimator_add(a, mover("other", a), nullptr, 40.0);
    EXPECT_EQ(jpatcheranimator_count(a), 3);
    jpatcheranimator_cancel(a, m);
    EXPECT_EQ(jpatcheranimator_count(a), 1);
    run();
    for (const Call &c : calls)
        EXPECT_EQ(c.who, "other");
    // cancelled in its own done call, with another entry of it still running
    calls.clear();
    Mover *self = mover("self", a);
    self->cancel_on_done = true;
    jpatcheranimator_add(a, self, nullptr, 0.0);
    jpatcheranimator_add(a, self, nullptr, 500.0);
    jpatcheranimator_add(a, mover("after", a), nullptr, 0.0);
    run();
    std::vector<std::string> who;
    for (const Call &c : calls)
        who.push_back(c.who + (c.done ? " done" : ""));
    EXPECT_EQ(who, (std::vector<std::string>{"self done", "after done"}));
    EXPECT_EQ(jpatcheranimator_count(a), 0);
}

TEST_F(AnimatorTest, ADoneCallThatFreesThePatcherEndsTheTick)
{
    void *doomed = kivtest::new_patcher();
    void *a = jpatcher_getanimator(doomed);
    Mover *killer = mover("killer", a);
    killer->patcher_to_free = doomed;
    jpatcheranimator_add(a, killer, nullptr, 0.0);
    jpatcheranimator_add(a, mover("later", a), nullptr, 0.0);
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].who, "killer");
    EXPECT_EQ(timer.freed, 1); // the state went at the end of the tick
    EXPECT_TRUE(timer.sets.empty());
}

} // namespace
