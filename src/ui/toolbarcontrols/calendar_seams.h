// What the month miniature needs of the browser's activity calendar, until
// that calendar exists: its month table, whether its popup is open for a
// view, toggling it, and today's status. Tests set today and the first day
// of the week.
#pragma once

#include <kiv/kiv_systime.h>
#include <kiv/kiv_types.h>

namespace kiv::toolbar {

// Weekday of the month's first day (0 Sunday) and its number of days.
void calendar_monthtable(int year, int month, int *firstweekday, int *days);
// Today's local date (the system clock, or the date a test set).
void calendar_today(kiv_datetime *out);
// The user's first day of the week, 1 Sunday, 2 Monday, ...
int calendar_firstdayofweek();
bool calendar_popup_isopen(void *view);
// Opens or closes the popup for the view; the service's result.
kiv_atom_long calendar_popup_toggle(void *view);
// 0 none, 1 in progress, 2 done.
int calendar_todaystatus();

// The column (0..6) and row (0..5) of a day's cell.
void calendar_cell(int firstweekday, int firstdayofweek, int day, int *column, int *row);

// For tests: a fixed today (year 0: the system clock again) and a first
// day of the week (0: the system's).
void calendar_test_set(int year, int month, int day, int firstdayofweek);

} // namespace kiv::toolbar
