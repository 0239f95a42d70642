// Entry points the tests and benchmarks reach the toolbar controls through,
// with plain values only (the toolkit is private to the library). Controls
// sit in a plain parent component standing in for a toolbar item.
#pragma once

#include "graphics/graphics_testing.h"

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

struct kiv_clock;

// The toolkit, the time objects, the mixer stand-ins, the control classes
// and the test view class ("toolbartestview"), once.
KIV_EXPORT void kiv_toolbar_test_start(void);

// A test view: attributes "patcher" and "owner" (objects), "zoomfactor"
// (float), "title" (symbol) and "hasfocus" (whole number); "getwind" and
// "getassoc" answer the view itself; "setcontainedcomponent" keeps the
// component until the view is freed. Registered, so clients attach to it.
KIV_EXPORT void *kiv_toolbar_test_view_new(void *patcher);
// How many components the view was handed.
KIV_EXPORT int kiv_toolbar_test_view_components(void *view);

// A plain parent of w x h for one control, whose current patcher view is
// view and whose window is active or not.
typedef struct kiv_toolbar_test_host kiv_toolbar_test_host;
KIV_EXPORT kiv_toolbar_test_host *kiv_toolbar_test_host_new(void *view, int active, int w, int h);
// Deletes the control's component, then frees its object.
KIV_EXPORT void kiv_toolbar_test_host_free(kiv_toolbar_test_host *h);
KIV_EXPORT void kiv_toolbar_test_host_set_view(kiv_toolbar_test_host *h, void *view);
// The item's mouseEnter and mouseExit calls so far.
KIV_EXPORT void kiv_toolbar_test_host_hover(kiv_toolbar_test_host *h, int *enters, int *exits);

// Makes the control object of the class for the host and its component
// (sized to the host); the object, or null.
KIV_EXPORT void *kiv_toolbar_test_control(kiv_toolbar_test_host *h, const char *classname);
KIV_EXPORT void kiv_toolbar_test_set_enabled(kiv_toolbar_test_host *h, int on);
// The component's value field, setValue, and the repaints it asked for.
KIV_EXPORT int kiv_toolbar_test_value(kiv_toolbar_test_host *h);
KIV_EXPORT void kiv_toolbar_test_set_value(kiv_toolbar_test_host *h, int v);
KIV_EXPORT int kiv_toolbar_test_repaints(kiv_toolbar_test_host *h);
// Paints the component (and its children) into the image from its origin.
KIV_EXPORT void kiv_toolbar_test_paint(kiv_toolbar_test_host *h, kiv_graphics_test_image *img);
// A mouse event on the component: kind 0 down, 1 drag, 2 up; flags 1 the
// right button, 2 Alt; clicks the click count.
enum { KIV_TOOLBAR_TEST_RIGHT = 1, KIV_TOOLBAR_TEST_ALT = 2 };
KIV_EXPORT void kiv_toolbar_test_mouse(kiv_toolbar_test_host *h, int kind, double x, double y, int flags, int clicks);

// A menu control's shown text and selected index (-1 none).
KIV_EXPORT void kiv_toolbar_test_menu_text(kiv_toolbar_test_host *h, char *out, int size);
KIV_EXPORT int kiv_toolbar_test_menu_selected(kiv_toolbar_test_host *h);

// The meter's level of a peak in dB; a slider position of a press (-1:
// ignored).
KIV_EXPORT int kiv_toolbar_test_meter_level_of(double db);
KIV_EXPORT int kiv_toolbar_test_slider_position(double y, int height);
// A meter slider's timer tick, its channel levels, and its object's owner,
// gain control and meter (all null for another class).
KIV_EXPORT void kiv_toolbar_test_meter_tick(kiv_toolbar_test_host *h);
KIV_EXPORT int kiv_toolbar_test_meter_level(kiv_toolbar_test_host *h, int channel);
KIV_EXPORT void kiv_toolbar_test_meter_parts(kiv_toolbar_test_host *h, void **owner, void **gaincontrol, void **meter);

// The transport's clock arithmetic; its object's clock and time object,
// and one run of its clock task.
KIV_EXPORT double kiv_toolbar_test_beat_delay(double ticks, kiv_atom_long denominator, double tempo);
KIV_EXPORT int kiv_toolbar_test_beat_gaps(kiv_atom_long numerator);
KIV_EXPORT struct kiv_clock *kiv_toolbar_test_transport_clock(kiv_toolbar_test_host *h);
KIV_EXPORT void *kiv_toolbar_test_transport_itm(kiv_toolbar_test_host *h);
KIV_EXPORT void kiv_toolbar_test_transport_tick(kiv_toolbar_test_host *h);

// The title's last paint: "text|font" per drawn part, joined by "\n".
KIV_EXPORT void kiv_toolbar_test_title_draws(kiv_toolbar_test_host *h, char *out, int size);
// Today and the first day of the week the month miniature uses (year 0:
// the system's again), and a day's cell.
KIV_EXPORT void kiv_toolbar_test_calendar_set(int year, int month, int day, int firstdayofweek);
KIV_EXPORT void kiv_toolbar_test_calendar_cell(int year, int month, int day, int firstdayofweek, int *column,
                                               int *row);
// The autosave check box: a click on it, and its state.
KIV_EXPORT void kiv_toolbar_test_autosave_click(kiv_toolbar_test_host *h);
KIV_EXPORT int kiv_toolbar_test_autosave_state(kiv_toolbar_test_host *h);

// The search field: its text set as typed (one change), and Return.
KIV_EXPORT void kiv_toolbar_test_search_type(kiv_toolbar_test_host *h, const char *text);
KIV_EXPORT void kiv_toolbar_test_search_return(kiv_toolbar_test_host *h);
// The encoded search text for a buffer of size bytes.
KIV_EXPORT void kiv_toolbar_test_search_encode(const char *text, int size, char *out, int outsize);

// The snapshot box's component: a press on it (its menu), its shown text,
// and whether it is visible.
KIV_EXPORT void kiv_toolbar_test_snapshot_press(void *box);
KIV_EXPORT int kiv_toolbar_test_snapshot_visible(void *box);

// For the benchmark: a toolkit timer every 33 ms repainting a rectangle of
// a w x h component, n of them (stop with n 0); and n meter sliders'
// hosts (stop with n 0).
KIV_EXPORT void kiv_toolbar_test_plain_timers(int n, int w, int h);
// The plain timers' ticks so far.
KIV_EXPORT int kiv_toolbar_test_plain_ticks(void);
KIV_EXPORT void kiv_toolbar_test_meter_sliders(int n, int w, int h, void *view);
// Runs the toolkit's message loop for ms.
KIV_EXPORT void kiv_toolbar_test_run(int ms);

KIV_END_DECLS
