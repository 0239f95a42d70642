// Clocks, local time and the locale's first weekday.
#include "platform/kiv_platform.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

namespace kiv::plat {

double monotonic_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

int64_t realtime_ms()
{
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool local_time(int64_t unix_seconds, LocalTime *out)
{
    const time_t t = static_cast<time_t>(unix_seconds);
    tm b;
    if (!localtime_r(&t, &b))
        return false;
    out->year = b.tm_year + 1900;
    out->month = b.tm_mon + 1;
    out->day = b.tm_mday;
    out->hour = b.tm_hour;
    out->minute = b.tm_min;
    out->second = b.tm_sec;
    out->weekday = b.tm_wday;
    out->yearday = b.tm_yday;
    out->gmtoff = b.tm_gmtoff;
    return true;
}

bool local_to_unix(const LocalTime &lt, int64_t *unix_seconds)
{
    tm b{};
    b.tm_year = lt.year - 1900;
    b.tm_mon = lt.month - 1;
    b.tm_mday = lt.day;
    b.tm_hour = lt.hour;
    b.tm_min = lt.minute;
    b.tm_sec = lt.second;
    b.tm_isdst = -1;
    const time_t t = mktime(&b);
    if (t == static_cast<time_t>(-1) && !(lt.year == 1969 && lt.month == 12 && lt.day == 31))
        return false;
    *unix_seconds = static_cast<int64_t>(t);
    return true;
}

int locale_first_weekday()
{
    // The user's locale is read apart from the process locale, which stays "C".
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0))
        return 0;
    const char *s = nl_langinfo_l(_NL_TIME_FIRST_WEEKDAY, loc);
    const int day = s ? static_cast<unsigned char>(s[0]) : 0;
    freelocale(loc);
    return (day >= 1 && day <= 7) ? day : 0;
}

}  // namespace kiv::plat
