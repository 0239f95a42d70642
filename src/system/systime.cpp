// The system timer, the time of day, classic seconds and date text.
#include <kiv/kiv_systime.h>

#include "platform/kiv_platform.h"

#include <atomic>
#include <cstdio>

namespace {

// Seconds from 1904-01-01 to 1970-01-01.
constexpr int64_t kClassicEpoch = 2082844800;

// The static is set once, on the first call from whichever timer function runs first, so timer
// time counts from that first use and not from program start.
double timer_origin()
{
    static const double origin = kiv::plat::monotonic_ms();
    return origin;
}

// Milliseconds that systimer_settime adds to the timer. Relaxed order is enough because no other
// data is published along with the value.
std::atomic<double> g_timer_adjust{0.0};

// Rounds down where C++ division rounds toward zero, so times before an epoch land in the right
// second or day: -1 / 1000 gives 0, the remainder is negative, and the result becomes -1. b must
// not be zero.
int64_t floor_div(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d)
{
    // January and February count as the end of the year before, which puts the leap day last in
    // the shifted year.
    y -= m <= 2;
    const int64_t era = floor_div(y, 400);
    const int64_t yoe = y - era * 400;
    // Months run from March = 0, and (153 * month + 2) / 5 is the number of days before each:
    // April is 1, so 155 / 5 = 31.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01,
    // so 1970-01-01 gives 0.
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t *y, int *m, int *d)
{
    z += 719468;
    const int64_t era = floor_div(z, 146097);
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last term matters on an era's final day:
    // 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *y = yoe + era * 400 + (*m <= 2);
}

}  // namespace

extern "C" {

double systimer_gettime(void)
{
    return kiv::plat::monotonic_ms() - timer_origin() + g_timer_adjust.load(std::memory_order_relaxed);
}

// Leaves out the adjustment, so systimer_settime never makes this clock jump.
double systimer_gettime_precise(void) { return kiv::plat::monotonic_ms() - timer_origin(); }

void systimer_settime(double ms)
{
    // Stores the distance from the unadjusted timer to ms, so systimer_gettime reads ms now and
    // runs on from there.
    g_timer_adjust.store(ms - (kiv::plat::monotonic_ms() - timer_origin()), std::memory_order_relaxed);
}

kiv_atom_long systime_ms(void) { return kiv::plat::realtime_ms(); }

kiv_atom_long systime_ticks(void)
{
    // 0.06 ticks per millisecond is 60 per second, taken from the raw monotonic clock without the
    // origin or the adjustment; fractions are dropped.
    return static_cast<kiv_atom_long>(kiv::plat::monotonic_ms() * 0.06);
}

kiv_err systime_datetimefromtime(kiv_atom_long ms, kiv_datetime *out)
{
    if (!out)
        return KIV_ERR_INVALID_PTR;
    // Rounding down keeps the millisecond field in 0 to 999: ms = -1 gives second -1 and
    // millisecond 999.
    const int64_t secs = floor_div(ms, 1000);
    kiv::plat::LocalTime lt;
    if (!kiv::plat::local_time(secs, &lt))
        return KIV_ERR_GENERIC;
    out->year = lt.year;
    out->month = lt.month;
    out->day = lt.day;
    out->hour = lt.hour;
    out->minute = lt.minute;
    out->second = lt.second;
    out->millisecond = static_cast<kiv_int32>(ms - secs * 1000);
    return KIV_ERR_NONE;
}

kiv_err systime_datetime(kiv_datetime *out) { return systime_datetimefromtime(systime_ms(), out); }

kiv_atom_long systime_datetimetotime(const kiv_datetime *dt)
{
    if (!dt)
        return -1;
    kiv::plat::LocalTime lt{};
    lt.year = dt->year;
    lt.month = dt->month;
    lt.day = dt->day;
    lt.hour = dt->hour;
    lt.minute = dt->minute;
    lt.second = dt->second;
    int64_t secs;
    if (!kiv::plat::local_to_unix(lt, &secs))
        return -1;
    // The milliseconds are added as given, without a range check.
    return secs * 1000 + dt->millisecond;
}

int systime_firstdayofweek(void)
{
    const int day = kiv::plat::locale_first_weekday();
    return day >= 1 && day <= 7 ? day : 1;
}

kiv_atom_long systime_gmtoffset(void)
{
    kiv::plat::LocalTime lt;
    if (!kiv::plat::local_time(floor_div(kiv::plat::realtime_ms(), 1000), &lt))
        return 0;
    return lt.gmtoff;
}

kiv_atom_long systime_seconds(void)
{
    kiv::plat::LocalTime lt;
    const int64_t now = floor_div(kiv::plat::realtime_ms(), 1000);
    // If the local time can't be had, the offset is 0 and the result counts in UTC.
    const long off = kiv::plat::local_time(now, &lt) ? lt.gmtoff : 0;
    return now + off + kClassicEpoch;
}

kiv_atom_long systime_datetoseconds(const kiv_datetime *dt)
{
    if (!dt)
        return 0;
    const int64_t days = days_from_civil(dt->year, dt->month, dt->day);
    // The fields are taken as they stand, with no time zone, and milliseconds are ignored.
    // 1904-01-01 00:00:00 gives 0.
    return days * 86400 + int64_t(dt->hour) * 3600 + int64_t(dt->minute) * 60 + dt->second +
           kClassicEpoch;
}

kiv_err systime_secondstodate(kiv_atom_long seconds, kiv_datetime *out)
{
    if (!out)
        return KIV_ERR_INVALID_PTR;
    const int64_t s = seconds - kClassicEpoch;
    // Seconds before 1904 work too: -1 gives 86399 seconds left in the day, which is 1903-12-31
    // 23:59:59.
    const int64_t days = floor_div(s, 86400);
    const int64_t rest = s - days * 86400;
    int64_t y;
    int m, d;
    civil_from_days(days, &y, &m, &d);
    out->year = static_cast<kiv_int32>(y);
    out->month = m;
    out->day = d;
    out->hour = static_cast<kiv_int32>(rest / 3600);
    out->minute = static_cast<kiv_int32>(rest % 3600 / 60);
    out->second = static_cast<kiv_int32>(rest % 60);
    out->millisecond = 0;
    return KIV_ERR_NONE;
}

kiv_atom_long systime_fromclassicseconds(kiv_atom_long seconds)
{
    kiv_datetime dt;
    systime_secondstodate(seconds, &dt);
    // The classic count holds local wall-clock time, so its fields go through the local conversion
    // to reach Unix milliseconds.
    return systime_datetimetotime(&dt);
}

kiv_err sysdateformat_formatdatetime(const kiv_datetime *dt, int format, int flags, char *buf,
                                     size_t size)
{
    if (!dt || !buf || size == 0)
        return KIV_ERR_INVALID_PTR;
    // With 32-bit ints the longest time text is four numbers of 11 characters, three separators
    // and the terminator, exactly 48 bytes.
    char date[48], time[48];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", static_cast<int>(dt->year),
                  static_cast<int>(dt->month), static_cast<int>(dt->day));
    // Tested first, so it wins when the millisecond flag is set as well.
    if (flags & KIV_DATEFORMAT_FLAG_NOSECS)
        std::snprintf(time, sizeof time, "%02d:%02d", static_cast<int>(dt->hour),
                      static_cast<int>(dt->minute));
    else if (flags & KIV_DATEFORMAT_FLAG_MS)
        std::snprintf(time, sizeof time, "%02d:%02d:%02d.%03d", static_cast<int>(dt->hour),
                      static_cast<int>(dt->minute), static_cast<int>(dt->second),
                      static_cast<int>(dt->millisecond));
    else
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", static_cast<int>(dt->hour),
                      static_cast<int>(dt->minute), static_cast<int>(dt->second));
    switch (format) {
    case KIV_DATEFORMAT_DATETIME:
        // A buffer that is too small gets a cut but terminated text, and the call still reports
        // success.
        std::snprintf(buf, size, "%s %s", date, time);
        return KIV_ERR_NONE;
    case KIV_DATEFORMAT_DATE:
        std::snprintf(buf, size, "%s", date);
        return KIV_ERR_NONE;
    case KIV_DATEFORMAT_TIME:
        std::snprintf(buf, size, "%s", time);
        return KIV_ERR_NONE;
    default:
        buf[0] = 0;
        return KIV_ERR_GENERIC;
    }
}

}  // extern "C"
