// The month table over the kernel's clock, and the activity calendar's
// popup answers until the browser's calendar exists (never open, nothing
// to toggle, no status).
#include "ui/toolbarcontrols/calendar_seams.h"

namespace kiv::toolbar {
namespace {

// Answers date questions for a month grid: the weekday and length of a month, today's date, and
// the cell of a day. g_today and g_firstday replace the system's answers while the year or the
// first day is not zero; calendar_test_set sets both.
kiv_datetime g_today{};
int g_firstday = 0;

bool leap(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

} // namespace

void calendar_monthtable(int year, int month, int *firstweekday, int *days)
{
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    static const int offsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12)
        month = 1;
    // January and February count with the year before, so the leap day falls after them. For
    // February 2024, 2023 + 505 - 20 + 5 + 3 + 1 = 2517, and 2517 % 7 = 4, a Thursday.
    int y = month < 3 ? year - 1 : year;
    const int wd = ((y + y / 4 - y / 100 + y / 400 + offsets[month - 1] + 1) % 7 + 7) % 7;
    if (firstweekday)
        *firstweekday = wd;
    if (days)
        *days = lengths[month - 1] + (month == 2 && leap(year) ? 1 : 0);
}

void calendar_today(kiv_datetime *out)
{
    if (g_today.year) {
        *out = g_today;
        return;
    }
    systime_datetime(out);
}

int calendar_firstdayofweek()
{
    return g_firstday ? g_firstday : systime_firstdayofweek();
}

bool calendar_popup_isopen(void *)
{
    return false;
}

kiv_atom_long calendar_popup_toggle(void *)
{
    return 0;
}

int calendar_todaystatus()
{
    return 0;
}

void calendar_cell(int firstweekday, int firstdayofweek, int day, int *column, int *row)
{
    int first = firstweekday;
    if (firstdayofweek == 2)
        first = (first + 6) % 7;
    // With Monday first, a month starting on Thursday has first 3; day 29 gets slot 31, so column
    // 3, row 4.
    const int slot = first + day - 1;
    *column = slot % 7;
    *row = slot / 7;
}

void calendar_test_set(int year, int month, int day, int firstdayofweek)
{
    g_today = kiv_datetime{};
    g_today.year = year;
    g_today.month = month;
    g_today.day = day;
    g_firstday = firstdayofweek;
}

} // namespace kiv::toolbar
