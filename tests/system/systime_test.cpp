/*
 * Checks the millisecond timer, the conversions between dates and seconds or milliseconds, and the
 * date formatter. Conversions are tested as round trips, with fixed expected numbers where the
 * time zone plays no part and with wide margins where the real clock does. The timer test changes
 * state shared by the process and puts it back at the end.
 */
#include <gtest/gtest.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_systime.h>

#include <cstdlib>
#include <cstring>
#include <string>

TEST(Systimer, CountsMillisecondsAndCanBeSet)
{
    const double a = systimer_gettime();
    systhread_sleep(20);
    const double b = systimer_gettime();
    // The lower bound leaves one millisecond for rounding, and the upper one is generous so that a
    // busy machine does not fail the test.
    EXPECT_GE(b - a, 19.0);
    EXPECT_LT(b - a, 2000.0);
    const double precise = systimer_gettime_precise();
    systimer_settime(100000.0);
    const double c = systimer_gettime();
    EXPECT_GE(c, 100000.0);
    EXPECT_LT(c, 100100.0);
    EXPECT_GE(systimer_gettime_precise(), precise);  // not moved by settime
    // Sets the timer back to about where it was, so later tests do not see the jump to 100000.
    systimer_settime(b);
}

TEST(Systime, ClassicSecondsRoundTrip)
{
    // Seconds count from the start of 1904, so 1970 lies 24107 days * 86400 = 2082844800 later.
    // Dates before 1904 are negative, and the 2040 case is above 2^32, so 32 bits would not hold
    // it.
    struct Case {
        kiv_datetime dt;
        kiv_atom_long seconds;
    } cases[] = {
        {{1904, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 1, 0, 0, 0, 0}, 2082844800},
        {{2000, 2, 29, 12, 34, 56, 0}, 3034672496},
        {{1900, 3, 1, 0, 0, 1, 0}, -121046399},
        {{2040, 12, 31, 23, 59, 59, 0}, 4323455999},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(systime_datetoseconds(&c.dt), c.seconds) << c.dt.year;
        kiv_datetime back;
        ASSERT_EQ(systime_secondstodate(c.seconds, &back), KIV_ERR_NONE);
        // Compares all fields at once, so the conversion back must also fill the last one with 0.
        EXPECT_EQ(std::memcmp(&back, &c.dt, sizeof back), 0) << c.dt.year;
    }
    EXPECT_EQ(systime_secondstodate(0, nullptr), KIV_ERR_INVALID_PTR);
}

TEST(Systime, LocalDatesAndNow)
{
    // Local time goes to milliseconds and back; the 250 must survive, so the value cannot be cut
    // to whole seconds on the way.
    const kiv_datetime noon = {2023, 7, 14, 12, 30, 15, 250};
    const kiv_atom_long ms = systime_datetimetotime(&noon);
    ASSERT_GT(ms, 0);
    kiv_datetime back;
    ASSERT_EQ(systime_datetimefromtime(ms, &back), KIV_ERR_NONE);
    EXPECT_EQ(std::memcmp(&back, &noon, sizeof back), 0);

    // Classic seconds of now agree with the current time.
    const kiv_atom_long now = systime_ms();
    const kiv_atom_long classic = systime_fromclassicseconds(systime_seconds());
    // Classic seconds drop the milliseconds and the two clocks are read one after the other, hence
    // the two-second margin.
    EXPECT_LT(std::llabs(classic - now), 2000);
    kiv_datetime today;
    ASSERT_EQ(systime_datetime(&today), KIV_ERR_NONE);
    EXPECT_GE(today.year, 2020);
    EXPECT_GE(today.month, 1);
    EXPECT_LE(today.month, 12);
    const int first = systime_firstdayofweek();
    EXPECT_GE(first, 1);
    EXPECT_LE(first, 7);
    // No time zone in use is more than 14 hours away from UTC.
    EXPECT_LE(std::llabs(systime_gmtoffset()), 14 * 3600);
}

TEST(Sysdateformat, FormatsWithoutTheLocale)
{
    const kiv_datetime dt = {2024, 3, 9, 14, 5, 7, 42};
    struct Case {
        int format, flags;
        const char *text;
    } cases[] = {
        {KIV_DATEFORMAT_DATETIME, 0, "2024-03-09 14:05:07"},
        {KIV_DATEFORMAT_DATE, 0, "2024-03-09"},
        {KIV_DATEFORMAT_TIME, 0, "14:05:07"},
        {KIV_DATEFORMAT_TIME, KIV_DATEFORMAT_FLAG_MS, "14:05:07.042"},
        {KIV_DATEFORMAT_DATETIME, KIV_DATEFORMAT_FLAG_NOSECS, "2024-03-09 14:05"},
    };
    for (const Case &c : cases) {
        char buf[64];
        ASSERT_EQ(sysdateformat_formatdatetime(&dt, c.format, c.flags, buf, sizeof buf), KIV_ERR_NONE);
        EXPECT_STREQ(buf, c.text);
    }
    // Room for five characters and the terminator: the text is cut to "2024-" and the call still
    // reports success.
    char small[6];
    ASSERT_EQ(sysdateformat_formatdatetime(&dt, KIV_DATEFORMAT_DATE, 0, small, sizeof small), KIV_ERR_NONE);
    EXPECT_STREQ(small, "2024-");
    char buf[8];
    // An unknown format is a generic error, while a null date or a buffer of size 0 counts as an
    // invalid pointer.
    EXPECT_EQ(sysdateformat_formatdatetime(&dt, 99, 0, buf, sizeof buf), KIV_ERR_GENERIC);
    EXPECT_EQ(sysdateformat_formatdatetime(nullptr, 0, 0, buf, sizeof buf), KIV_ERR_INVALID_PTR);
    EXPECT_EQ(sysdateformat_formatdatetime(&dt, 0, 0, buf, 0), KIV_ERR_INVALID_PTR);
}
