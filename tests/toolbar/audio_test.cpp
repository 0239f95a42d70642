// The audio switch and the meter with its volume slider: levels of peaks,
// the lit segments, presses and the gain they set, the switch's command,
// and an owner that goes away under a live slider.
#include "toolbar_test_util.h"

#include <kiv/kiv_main.h>

#include <cmath>
#include <limits>

using namespace toolbartest;

namespace {

// A control in a patcher that has a mixer owner with a unique name.
struct Audio : ::testing::Test {
    void SetUp() override { start(); }
};

struct WithOwner {
    Control c;
    void *owner;
    WithOwner(const char *cls, int w = 40, int h = 40) : c(nullptr, w, h)
    {
        owner = object_new(S("nobox"), S("mixerowner"), c.patcher);
        object_attr_setsym(owner, S("uniquename"), S("patcher1"));
        kiv_toolbar_test_control(c.host, cls);
    }
    ~WithOwner()
    {
        if (owner)
            freeobject(owner);
    }
    void *gaincontrol()
    {
        void *o, *g, *m;
        kiv_toolbar_test_meter_parts(c.host, &o, &g, &m);
        return g;
    }
    void *meter()
    {
        void *o, *g, *m;
        kiv_toolbar_test_meter_parts(c.host, &o, &g, &m);
        return m;
    }
    void peaks(std::vector<double> p)
    {
        object_attr_setdouble_array(meter(), S("peakvalue"), kiv_atom_long(p.size()), p.data());
        kiv_toolbar_test_meter_tick(c.host);
    }
};

} // namespace

TEST_F(Audio, TheLevelOfAPeak)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double db;
        int lo, hi;
    };
    const Row rows[] = {{0.0, 100, 100}, {0.1, 104, 127}, {10.0, 127, 127}, {-200.0, 0, 0},
                        {inf, 127, 127}, {-inf, 0, 0},    {nan, 0, 0},      {1.0e308, 127, 127}};
    for (const Row &r : rows) {
        const int level = kiv_toolbar_test_meter_level_of(r.db);
        EXPECT_GE(level, r.lo) << r.db;
        EXPECT_LE(level, r.hi) << r.db;
    }
    EXPECT_NEAR(kiv_levelmeter_exponent, std::log(std::sqrt(10.0)) / std::log(1.27), 1e-12);
}

TEST_F(Audio, AMonoPeakListLeavesTheRightColumnEmpty)
{
    WithOwner w("toolbarmeterslider");
    ASSERT_NE(w.meter(), nullptr);
    w.peaks({0.0});
    EXPECT_EQ(kiv_toolbar_test_meter_level(w.c.host, 0), 100);
    EXPECT_EQ(kiv_toolbar_test_meter_level(w.c.host, 1), 0);
    w.peaks({-200.0, 0.0});
    EXPECT_EQ(kiv_toolbar_test_meter_level(w.c.host, 0), 0);
    EXPECT_EQ(kiv_toolbar_test_meter_level(w.c.host, 1), 100);
    w.peaks({std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()});
    EXPECT_EQ(kiv_toolbar_test_meter_level(w.c.host, 0), 127);
    EXPECT_EQ(kiv_toolbar_test_meter_level(w.c.host, 1), 0);
}

TEST_F(Audio, APeakJustOverZeroDecibelsLightsASegmentAboveTheMark)
{
    // 40 high: the 0 dB mark is at y 8.5; the segment from y 8 is lit from
    // level 104 on, in the brightened colour
    WithOwner w("toolbarmeterslider");
    w.peaks({0.0, 0.0});
    {
        Painted p(w.c.host, 40, 40);
        EXPECT_EQ(p.at(14, 9), kDisabledActive);
        EXPECT_EQ(p.at(14, 13), kAudio); // below the mark: lit in the plain colour
        EXPECT_EQ(p.at(14, 12), kBackground); // the line across a segment below the mark
    }
    w.peaks({0.1, 0.0});
    EXPECT_GE(kiv_toolbar_test_meter_level(w.c.host, 0), 104);
    Painted p(w.c.host, 40, 40);
    const kiv_uint32 hot = p.at(14, 9);
    EXPECT_NE(hot, kDisabledActive);
    EXPECT_NE(hot, kAudio);
    EXPECT_EQ(hot & 0xFF, kiv_uint32(255 - (255 - 0xC0) / 1.65)); // blue brightened by 0.65
    EXPECT_EQ(p.at(25, 9), kDisabledActive);                        // the right column stays at 0 dB
}

TEST_F(Audio, PressesSetThePositionAndTheGain)
{
    WithOwner w("toolbarmeterslider", 40, 40);
    void *g = w.gaincontrol();
    ASSERT_NE(g, nullptr);
    struct Row {
        double y;
        int flags, clicks, position;
        double gain;
    };
    const Row rows[] = {{0, 0, 1, 127, std::sqrt(10.0)},
                        {39, 0, 1, 0, 0.0},
                        {8, 0, 1, 127, std::sqrt(10.0)},
                        {32, 0, 1, 0, 0.0},
                        {20, 0, 2, 100, 1.0},
                        {35, KIV_TOOLBAR_TEST_ALT, 1, 100, 1.0}};
    for (const Row &r : rows) {
        kiv_toolbar_test_mouse(w.c.host, 0, 20, r.y, r.flags, r.clicks);
        EXPECT_EQ(kiv_toolbar_test_value(w.c.host), r.position) << r.y;
        EXPECT_NEAR(object_attr_getfloat(g, S("gain")), r.gain, 1e-9) << r.y;
    }
    kiv_toolbar_test_mouse(w.c.host, 0, 20, 20, 0, 2);
    EXPECT_EQ(object_attr_getfloat(g, S("gain")), 1.0); // exactly
    // a drag follows the mouse; a right drag does not
    kiv_toolbar_test_mouse(w.c.host, 1, 20, 0, 0, 1);
    EXPECT_EQ(kiv_toolbar_test_value(w.c.host), 127);
    kiv_toolbar_test_mouse(w.c.host, 1, 20, 39, KIV_TOOLBAR_TEST_RIGHT, 1);
    EXPECT_EQ(kiv_toolbar_test_value(w.c.host), 127);
    // a gain set elsewhere moves the knob
    object_attr_setfloat(g, S("gain"), 1.0);
    EXPECT_EQ(kiv_toolbar_test_value(w.c.host), 100);
}

TEST_F(Audio, ALowControlIgnoresPresses)
{
    for (int h : {16, 10, 1}) {
        EXPECT_EQ(kiv_toolbar_test_slider_position(0, h), -1) << h;
        WithOwner w("toolbarmeterslider", 40, h);
        void *g = w.gaincontrol();
        ASSERT_NE(g, nullptr);
        const int before = kiv_toolbar_test_value(w.c.host);
        kiv_toolbar_test_mouse(w.c.host, 0, 20, 0, 0, 1);
        kiv_toolbar_test_mouse(w.c.host, 1, 20, 5, 0, 1);
        EXPECT_EQ(kiv_toolbar_test_value(w.c.host), before) << h;
        EXPECT_EQ(object_attr_getfloat(g, S("gain")), 1.0) << h;
        Painted p(w.c.host, 40, h > 0 ? h : 1); // paints without dividing by its height
    }
    EXPECT_EQ(kiv_toolbar_test_slider_position(0, 17), 127);
    EXPECT_EQ(kiv_toolbar_test_slider_position(16, 17), 0);
}

TEST_F(Audio, TheSwitchSendsAudiopowerOfTheOtherState)
{
    WithOwner w("toolbaraudiopower");
    EXPECT_EQ(object_attr_getlong(w.owner, S("started")), 0);
    kiv_toolbar_test_mouse(w.c.host, 0, 20, 20, 0, 1);
    EXPECT_EQ(object_attr_getlong(w.owner, S("started")), 1);
    kiv_toolbar_test_mouse(w.c.host, 0, 20, 20, KIV_TOOLBAR_TEST_ALT, 1);
    EXPECT_EQ(object_attr_getlong(w.owner, S("started")), 1);
    kiv_toolbar_test_mouse(w.c.host, 0, 20, 20, 0, 1);
    EXPECT_EQ(object_attr_getlong(w.owner, S("started")), 0);
    // the owner's "started" repaints the switch
    const int before = kiv_toolbar_test_repaints(w.c.host);
    object_attr_setlong(w.owner, S("started"), 1);
    EXPECT_EQ(kiv_toolbar_test_repaints(w.c.host), before + 1);
}

TEST_F(Audio, AFreedOwnerIsForgottenAndNeverRead)
{
    for (const char *cls : {"toolbarmeterslider", "toolbaraudiopower"}) {
        WithOwner w(cls);
        kiv_toolbar_test_mouse(w.c.host, 0, 20, 20, 0, 1); // finds the owner
        freeobject(w.owner);
        w.owner = nullptr;
        void *o = nullptr, *g = nullptr, *m = nullptr;
        kiv_toolbar_test_meter_parts(w.c.host, &o, &g, &m);
        if (std::string(cls) == "toolbarmeterslider") {
            EXPECT_EQ(o, nullptr);
        }
        // painted, pressed and ticked after the owner went: nothing freed is read (AddressSanitizer)
        Painted p(w.c.host, 40, 40);
        kiv_toolbar_test_mouse(w.c.host, 0, 20, 0, 0, 1);
        kiv_toolbar_test_meter_tick(w.c.host);
        // a new owner is found again
        void *again = object_new(S("nobox"), S("mixerowner"), w.c.patcher);
        object_attr_setsym(again, S("uniquename"), S("patcher1"));
        kiv_toolbar_test_mouse(w.c.host, 0, 20, 20, 0, 1);
        Painted q(w.c.host, 40, 40);
        w.owner = again;
    }
}
