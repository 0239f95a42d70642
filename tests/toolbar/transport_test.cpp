// The transport control and the time object it reads: the clock re-armed
// at beat boundaries, hostile time signatures and tempos, the lit beat, and
// the position following the scheduler's time only while running.
#include "toolbar_test_util.h"

#include <kiv/kiv_clock.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>

#include "timeline/itm.h"

#include <chrono>
#include <memory>
#include <cmath>

using namespace toolbartest;

namespace {

// The tests' own scheduler, current while a test runs, so time moves only
// when a test moves it.
struct OwnTime {
    // Must stay above previous: members are initialised in the order they are declared, and
    // previous is set by making s current.
    kiv_scheduler *s = scheduler_new();
    kiv_scheduler *previous = scheduler_set(s);
    OwnTime() { scheduler_settime(s, 1000); }
    ~OwnTime() { scheduler_set(previous); }
    OwnTime(const OwnTime &) = delete;
    OwnTime &operator=(const OwnTime &) = delete;
};

struct Transport : ::testing::Test {
    // A pointer and not a plain member, because the scheduler may only be created after start()
    // has brought up the kernel in SetUp.
    std::unique_ptr<OwnTime> time;
    void SetUp() override
    {
        start();
        time = std::make_unique<OwnTime>();
    }
    // The controls are local to the test bodies and are destroyed before this runs, so they are
    // gone when the previous scheduler comes back.
    void TearDown() override { time.reset(); }
};

// The delay the clock was armed with by one run of the clock task.
double armed(kiv_toolbar_test_host *h)
{
    kiv_clock *clock = kiv_toolbar_test_transport_clock(h);
    clock_unset(clock);
    kiv_toolbar_test_transport_tick(h);
    double t = 0;
    // Asks the clock's own scheduler for the time, so both ends of the subtraction use the same
    // time base.
    scheduler_gettime(clock_getscheduler(clock), &t);
    return clock_isset(clock) ? clock_getduetime(clock) - t : -1.0;
}

} // namespace

TEST_F(Transport, TheDelayToTheNextBeat)
{
    struct Row {
        double ticks;
        kiv_atom_long den;
        double tempo, delay;
    };
    // A beat is 1920 / den ticks and a quarter has 480. At tick 100 in 4 at tempo 120, 380 ticks
    // remain, about 395.8 ms, cut to 395. Denominators below 1 or above 1920 count as 4, and
    // tempos that are zero, negative or not a number count as 120. The result is never below 1 ms,
    // as the tempo of 1.0e9 shows.
    const Row rows[] = {
        {0, 4, 120, 500},   {480, 4, 120, 500}, {240, 4, 120, 250},  {0, 8, 120, 250},      {0, 4, 0, 500},
        {0, 4, -60, 500},   {0, 4, 60, 1000},   {0, 0, 120, 500},    {0, 4096, 120, 500},   {0, 1921, 120, 500},
        {0, 1920, 120, 1},  {0, 4, 1.0e9, 1},   {0, 4, NAN, 500},    {100, 4, 120, 395},    {0, -3, 120, 500},
    };
    for (const Row &r : rows)
        EXPECT_EQ(kiv_toolbar_test_beat_delay(r.ticks, r.den, r.tempo), r.delay)
            << r.ticks << " " << r.den << " " << r.tempo;
}

TEST_F(Transport, TheClockReArmsAtEachBeatWhileRunning)
{
    Control c("toolbartransport");
    void *itm = kiv_toolbar_test_transport_itm(c.host);
    ASSERT_NE(itm, nullptr);
    // The control uses the patcher's unnamed time object, so the test can drive the transport
    // through either pointer.
    EXPECT_EQ(itm, itm_getfromarg(c.patcher, S("")));
    EXPECT_EQ(armed(c.host), -1.0); // stopped: not rescheduled
    object_method(c.object, S("setstate"), reinterpret_cast<void *>(1));
    EXPECT_TRUE(itm_getstate(itm));
    EXPECT_TRUE(clock_isset(kiv_toolbar_test_transport_clock(c.host))); // "start" fires it at once
    struct Row {
        kiv_atom_long num, den;
        double tempo, delay;
    };
    const Row rows[] = {{4, 4, 120, 500}, {6, 8, 120, 250}, {4, 4, 0, 500}, {3, 4, 60, 1000}};
    for (const Row &r : rows) {
        itm_settimesignature(itm, r.num, r.den);
        itm_settempo(itm, r.tempo);
        // Back to tick 0, a beat boundary, so each delay is one full beat: at 6/8 an eighth note,
        // half of the 500 ms quarter.
        itm_seek(itm, 0);
        EXPECT_EQ(armed(c.host), r.delay) << r.num << "/" << r.den << " at " << r.tempo;
    }
    // A stopped transport must not arm the clock again, or the task would go on running for
    // nothing.
    object_method(c.object, S("setstate"), reinterpret_cast<void *>(0));
    EXPECT_FALSE(itm_getstate(itm));
    EXPECT_EQ(armed(c.host), -1.0);
}

TEST_F(Transport, HostileSignaturesAndTemposNeitherCrashNorSpin)
{
    Control c("toolbartransport");
    void *itm = kiv_toolbar_test_transport_itm(c.host);
    itm_resume(itm);
    struct Row {
        kiv_atom_long num, den;
        double tempo;
    };
    const Row rows[] = {{4, 0, 120}, {4, 4096, 120}, {0, 4, 120}, {1000000000, 4, 120}, {4, 4, 1.0e9},
                        {-7, -7, -1}, {1000000000, 1920, 1.0e12}};
    for (const Row &r : rows) {
        itm_settimesignature(itm, r.num, r.den);
        itm_settempo(itm, r.tempo);
        // At least 1 ms between runs: a delay of 0 would make the clock fire again at the same
        // scheduler time without end.
        EXPECT_GE(armed(c.host), 1.0) << r.num << "/" << r.den << " at " << r.tempo;
        // Times painting and getbeat together. Work that grew with the numerator would take far
        // too long for 1000000000 beats.
        const auto t0 = std::chrono::steady_clock::now();
        Painted p(c.host, 40, 40);
        kiv_atom_long beat = -1;
        object_method(c.object, S("getbeat"), &beat);
        EXPECT_GE(beat, 1);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1)) << r.num;
    }
    EXPECT_EQ(kiv_toolbar_test_beat_gaps(0), 0);
    EXPECT_EQ(kiv_toolbar_test_beat_gaps(-1), 0);
    EXPECT_EQ(kiv_toolbar_test_beat_gaps(4), 4);
    EXPECT_EQ(kiv_toolbar_test_beat_gaps(256), 256);
    // The number of gaps is capped at 256, which bounds the drawing; 0 and negative counts draw
    // none.
    EXPECT_EQ(kiv_toolbar_test_beat_gaps(1000000000), 256);
}

TEST_F(Transport, BeatOneOfFourLightsTwelveToThree)
{
    Control c("toolbartransport");
    void *itm = kiv_toolbar_test_transport_itm(c.host);
    itm_resume(itm);
    itm_seek(itm, 10); // inside beat 1
    kiv_atom_long beat = 0, num = 0, state = 0;
    object_method(c.object, S("getbeat"), &beat);
    object_method(c.object, S("getnum"), &num);
    object_method(c.object, S("getstate"), &state);
    EXPECT_EQ(beat, 1);
    EXPECT_EQ(num, 4);
    EXPECT_NE(state, 0);
    Painted p(c.host, 40, 40);
    // on the ring (radius 9.5 round (20, 20)), half way through each quarter
    const double r = 9.5, pi = std::acos(-1.0);
    // Degrees run clockwise from the top, so x uses the sine and y subtracts the cosine, as y
    // grows downwards. 45 degrees gives 26.7 and 13.3, pixel (26, 13).
    auto on_ring = [&](double degrees) {
        const double a = degrees * pi / 180.0;
        return p.at(int(std::floor(20 + r * std::sin(a))), int(std::floor(20 - r * std::cos(a))));
    };
    EXPECT_EQ(on_ring(45), kEnabledOff);
    EXPECT_EQ(on_ring(135), kDisabledActive);
    EXPECT_EQ(on_ring(225), kDisabledActive);
    EXPECT_EQ(on_ring(315), kDisabledActive);
    // the pause bars in the middle
    EXPECT_EQ(p.at(17, 19), kEnabledOff);
    // Tick 965 lies in the third beat, 960 to 1439, whose quarter runs from 180 to 270 degrees
    // with its middle at 225.
    itm_seek(itm, 480 * 2 + 5); // beat 3
    // A second image, since p keeps the earlier paint; on_ring reads p, so the pixel position is
    // worked out again for q.
    Painted q(c.host, 40, 40);
    const double a = 225 * pi / 180.0;
    EXPECT_EQ(q.at(int(std::floor(20 + r * std::sin(a))), int(std::floor(20 - r * std::cos(a)))), kEnabledOff);
}

TEST_F(Transport, TheClockTaskOnlySetsTheRepaintQelem)
{
    Control c("toolbartransport");
    const int before = kiv_toolbar_test_repaints(c.host);
    kiv_toolbar_test_transport_tick(c.host);
    EXPECT_EQ(kiv_toolbar_test_repaints(c.host), before); // nothing painted on the clock's thread
    // Runs the queued work by hand. Only now may the repaint happen, and exactly once.
    qelem_service();
    EXPECT_EQ(kiv_toolbar_test_repaints(c.host), before + 1);
}

TEST_F(Transport, APressStartsAndStopsTheTransport)
{
    Control c("toolbartransport");
    void *itm = kiv_toolbar_test_transport_itm(c.host);
    kiv_toolbar_test_mouse(c.host, 0, 20, 20, 0, 1);
    EXPECT_TRUE(itm_getstate(itm));
    // With the Alt flag the press leaves the transport running; the next plain press stops it.
    kiv_toolbar_test_mouse(c.host, 0, 20, 20, KIV_TOOLBAR_TEST_ALT, 1);
    EXPECT_TRUE(itm_getstate(itm));
    kiv_toolbar_test_mouse(c.host, 0, 20, 20, 0, 1);
    EXPECT_FALSE(itm_getstate(itm));
}

TEST(TimeObject, TicksFollowTheSchedulersTimeOnlyWhileRunning)
{
    start();
    OwnTime time;
    kiv_scheduler *s = time.s;
    void *p = kivtest::new_patcher();
    void *itm = itm_getfromarg(p, S(""));
    ASSERT_NE(itm, nullptr);
    // Held until the dereference at the end, so the object stays valid for every check; it is
    // given back before the patcher is freed.
    itm_reference(itm);
    // A null name and the empty one give the same object, while another name gives a separate one.
    EXPECT_EQ(itm_getfromarg(p, nullptr), itm);
    EXPECT_NE(itm_getfromarg(p, S("other")), itm);
    scheduler_settime(s, 1000);
    EXPECT_EQ(itm_getticks(itm), 0);
    itm_resume(itm);
    scheduler_settime(s, 1500);
    // Tempo 120 makes a quarter 500 ms long, so 500 ms of running is 480 ticks.
    EXPECT_NEAR(itm_getticks(itm), 480, 1e-6); // one quarter at 120
    itm_pause(itm);
    scheduler_settime(s, 4000);
    // The 2500 ms that passed during the pause add nothing.
    EXPECT_NEAR(itm_getticks(itm), 480, 1e-6);
    itm_settempo(itm, 60);
    itm_resume(itm);
    scheduler_settime(s, 5000);
    // Tempo 60 counts only from the resume: 1000 ms is one more quarter, 480 + 480. The ticks
    // gathered at the old tempo are kept.
    EXPECT_NEAR(itm_getticks(itm), 960, 1e-6);
    kiv_atom_long bar = 0, beat = 0;
    double units = -1;
    // Bars and beats count from 1. Tick 2407 is one 4/4 bar of 1920 plus 487, and that is one beat
    // of 480 plus 7: bar 2, beat 2, 7 units.
    itm_tickstobarbeatunits(itm, 480 * 5 + 7, &bar, &beat, &units);
    EXPECT_EQ(bar, 2);
    EXPECT_EQ(beat, 2);
    EXPECT_EQ(units, 7);
    itm_pause(itm);
    itm_dereference(itm);
    freeobject(p);
}
