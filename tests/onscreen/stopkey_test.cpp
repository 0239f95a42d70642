// The stop key read from the X server: Ctrl and the period key down stop the
// scheduler at the next queue pass (one alert), unless "disableschedstop" is on.
#include <gtest/gtest.h>

#include <kiv/kiv_preferences.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include "app/startup/alert_private.h"
#include "kiv_test_env.h"
#include "platform/keystate.h"
#include "x11_session.h"

#include <string>
#include <vector>

namespace {

// Walks a table of key and preference states, and for each row queues one qelem and services the
// queue twice, before and after resuming. The alert answerer and the test share the static vector
// here, so it is emptied before each row's first pass.
std::vector<std::string> &alerts()
{
    static std::vector<std::string> a;
    return a;
}

int answer(const kiv_alert_record *r, void *)
{
    alerts().emplace_back(r->message);
    return 1;
}

TEST(StopKey, CtrlAndPeriodStopTheSchedulerUnlessSwitchedOff)
{
    ASSERT_TRUE(xsession::open());
    kivtest::ensure_kernel();
    alert_setanswerer(answer, nullptr);
    int ran = 0;
    kiv_qelem *q = qelem_new(&ran, [](void *arg) { ++*static_cast<int *>(arg); });
    const unsigned long ctrl = 0xffe3, period = 0x2e;
    const struct Row {
        bool ctrl, period, disabled;
        bool stops;
    } rows[] = {
        {false, false, false, false}, {true, false, false, false}, {false, true, false, false},
        {true, true, true, false},    {true, true, false, true},
    };
    for (const Row &r : rows) {
        // The trace reads as the row's flags: "110" is both keys down with the preference off.
        SCOPED_TRACE(std::to_string(r.ctrl) + std::to_string(r.period) + std::to_string(r.disabled));
        preferences_setchar(gensym("disableschedstop"), r.disabled ? 1 : 0);
        if (r.ctrl)
            xsession::key(ctrl, true);
        if (r.period)
            xsession::key(period, true);
        // The preference does not alter the key reading: row 1,1,1 expects 1 here, yet no stop
        // below.
        EXPECT_EQ(stopkey_isdown(), r.ctrl && r.period ? 1 : 0);
        alerts().clear();
        ran = 0;
        qelem_set(q);
        qelem_service();
        EXPECT_EQ(sched_isstopped(), r.stops ? 1 : 0);
        EXPECT_EQ(ran, r.stops ? 0 : 1);
        EXPECT_EQ(alerts().size(), r.stops ? 1u : 0u);
        if (r.stops && !alerts().empty()) {
            EXPECT_EQ(alerts()[0], "Choose Resume to restart the scheduler.");
        }
        // Both keys go up before the second pass, so a qelem still waiting there is held by the
        // stopped state and not by the keys.
        xsession::key(period, false);
        xsession::key(ctrl, false);
        // stopped, the queue waits; resumed, it runs
        qelem_service();
        EXPECT_EQ(ran, r.stops ? 0 : 1);
        // Repeats until the scheduler reports running, so the next row starts unstopped; the last
        // pass then brings ran from 0 to 1 in a stopping row and leaves it at 1 elsewhere.
        while (sched_isstopped())
            sched_resumescheduler();
        qelem_service();
        EXPECT_EQ(ran, 1);
    }
    preferences_setchar(gensym("disableschedstop"), 0);
    qelem_free(q);
    alert_setanswerer(nullptr, nullptr);
}

} // namespace
