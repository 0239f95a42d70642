// Entry points for the window tests and benchmarks: top-level windows, the
// patcher frame with toolbars and the menu-bar model driven through plain values.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

extern "C" {

// ---- plain rules (no display needed) ----
KIV_EXPORT int kiv_windows_test_cascade_take(void);
KIV_EXPORT void kiv_windows_test_cascade_release(int slot);
KIV_EXPORT int kiv_windows_test_cascade_count(int slot);
KIV_EXPORT void kiv_windows_test_cascade_position(int slot, int x, int y, int left, int top, int *outx, int *outy);
// The title with the dirty mark set or cleared (into out, at most max bytes).
KIV_EXPORT void kiv_windows_test_dirty_title(const char *name, int dirty, char *out, int max);
// The window's minimum size for chrome top, left, bottom, right.
KIV_EXPORT void kiv_windows_test_limits(const int *chrome, int *minw, int *minh);
// The shift onto the displays' usable areas (each x, y, w, h).
KIV_EXPORT void kiv_windows_test_shift(const int *window, const int *frame, int titleheight, const int *areas,
                                       int nareas, int *dx, int *dy);

// ---- the patcher frame ----
// A frame with toolbars of the given sizes (top, left, bottom, right) and no
// view; freed by the caller.
KIV_EXPORT void *kiv_windows_test_frame_new(int top, int left, int bottom, int right);
KIV_EXPORT void kiv_windows_test_frame_free(void *frame);
// The keys it saw and the last one's key code.
KIV_EXPORT int kiv_windows_test_frame_keys(void *frame, int *lastcode);
// Its text editor (made and focused); the editor's keys as text.
KIV_EXPORT void kiv_windows_test_frame_focus_editor(void *frame, const char *text);
KIV_EXPORT int kiv_windows_test_frame_editor_has_focus(void *frame);
KIV_EXPORT int kiv_windows_test_frame_has_focus(void *frame);
// The frame's bounds within its window.
KIV_EXPORT void kiv_windows_test_frame_bounds(void *frame, int *r);

// ---- windows ----
KIV_EXPORT void *kiv_windows_test_window_new(void *owner, void *assoc);
KIV_EXPORT void kiv_windows_test_window_free(void *w);
KIV_EXPORT void kiv_windows_test_window_show(void *w);
KIV_EXPORT void kiv_windows_test_window_close(void *w);
KIV_EXPORT void kiv_windows_test_window_bounds(void *w, int *r);
KIV_EXPORT void kiv_windows_test_window_setbounds(void *w, int x, int y, int width, int height);
KIV_EXPORT void kiv_windows_test_window_content_bounds(void *w, int *r);
KIV_EXPORT int kiv_windows_test_window_menubar_height(void *w);
KIV_EXPORT int kiv_windows_test_window_slot(void *w);
KIV_EXPORT void kiv_windows_test_window_title(void *w, char *out, int max);
KIV_EXPORT void kiv_windows_test_window_update_title(void *w);
KIV_EXPORT void kiv_windows_test_window_update_dirty(void *w);
KIV_EXPORT void kiv_windows_test_window_press_close(void *w);
KIV_EXPORT void kiv_windows_test_window_recreate(void *w);
KIV_EXPORT void kiv_windows_test_window_hold(void *w, int hold);
KIV_EXPORT int kiv_windows_test_window_peers(void *w);
KIV_EXPORT int kiv_windows_test_window_stylebits(void *w);
KIV_EXPORT int kiv_windows_test_window_deskflags(void *w);
KIV_EXPORT void kiv_windows_test_window_minsize(void *w, int *minw, int *minh);
KIV_EXPORT void kiv_windows_test_window_update_limits(void *w);
// The constrainer's answer for a proposed window rectangle while the given
// edges (top, left, bottom, right flags) are dragged.
KIV_EXPORT void kiv_windows_test_window_constrain(void *w, int *r, int top, int left, int bottom, int right);
KIV_EXPORT void kiv_windows_test_window_tofront(void *w);
KIV_EXPORT int kiv_windows_test_window_is_active(void *w);
KIV_EXPORT unsigned long kiv_windows_test_window_handle(void *w);
KIV_EXPORT int kiv_windows_test_window_on_desktop(void *w);
// A key given to the window's peer as the server would: the toolkit key
// code, its modifiers (KIV_SHORTCUT_* bits) and its character; true when
// something took it.
KIV_EXPORT int kiv_windows_test_window_key(void *w, int keycode, int modifiers, int character);
// Opens the menu of the bar at an index (asynchronously).
KIV_EXPORT void kiv_windows_test_window_showmenu(void *w, int index);
KIV_EXPORT void kiv_windows_test_window_fullscreen(void *w, int on);
KIV_EXPORT int kiv_windows_test_window_is_fullscreen(void *w);

// ---- the device component ----
KIV_EXPORT void *kiv_windows_test_device_new(void *device, void *assoc);
KIV_EXPORT void kiv_windows_test_device_free(void *d);
KIV_EXPORT void kiv_windows_test_device_setbounds(void *d, int x, int y, int width, int height);
KIV_EXPORT void kiv_windows_test_device_layout(void *d);
KIV_EXPORT void kiv_windows_test_device_bounds(void *d, int *r);
// The device layout of "devicerects" at the scale factor and platform scale
// s: the component's bounds (out 0-3), the view's (4-7), and 1 with the zoom
// in *zoom when one is given, else 0 (out 8).
KIV_EXPORT void kiv_windows_test_device_layout_of(const kiv_int32 *rects, double scalefactor, double s, int *out,
                                                  double *zoom);
// The number of device windows ("livewind") in their list.
KIV_EXPORT int kiv_windows_test_livewind_count(void);
// A device window's component, or null.
KIV_EXPORT void *kiv_windows_test_livewind_component(void *livewind);
// A component's bounds in its parent (x, y, w, h) and whether it is visible
// and on the desktop (6 values).
KIV_EXPORT void kiv_windows_test_component_state(void *component, int *out);
// Gives a component inside a window the keyboard focus; 1 when it has it.
KIV_EXPORT int kiv_windows_test_component_grab_focus(void *component);

// ---- the menu-bar model ----
KIV_EXPORT int kiv_windows_test_model_names(char names[][64], int max);
// The items of the menu at an index (-1 for an empty menu) and their ids
// and enabled states.
KIV_EXPORT int kiv_windows_test_model_menu(int index, int *ids, int *enabled, int max);
KIV_EXPORT int kiv_windows_test_model_menus_built(void);
KIV_EXPORT void kiv_windows_test_model_activated(int on);
KIV_EXPORT void kiv_windows_test_model_highlight(int id);
KIV_EXPORT void kiv_windows_test_model_select(int id);
// Open popup menus and modal components.
KIV_EXPORT int kiv_windows_test_open_menus(void);
KIV_EXPORT void kiv_windows_test_dismiss_menus(void);

// ---- the clue table and texts (kept by ui/floating) ----
// An entry of the clue table's class "commands".
KIV_EXPORT void kiv_windows_test_clue_add(const char *key, const char *headline, const char *text);
// The last text set: its kind (-2 before any), headline and text.
KIV_EXPORT int kiv_windows_test_clue_last(const char **headline, const char **text);
KIV_EXPORT int kiv_windows_test_clue_calls(void);

// ---- the benchmarks (with a display) ----
// Opens a window with a frame content and runs the loop until the content
// has painted, then closes it: ours (plain 0) or a plain document window
// with a plain content (plain 1). False when no paint came within 2 s.
KIV_EXPORT int kiv_windows_bench_open(int plain);
// One of ours, visible on the desktop, with a stand-in owner.
KIV_EXPORT void *kiv_windows_bench_ours_new(void);
// A plain document window on the desktop, taken off and put back on it.
KIV_EXPORT void *kiv_windows_bench_plain_new(void);
KIV_EXPORT void kiv_windows_bench_plain_readd(void *w);
KIV_EXPORT void kiv_windows_bench_plain_free(void *w);
// The bar menu with the most items, its texts, and the menu converted by
// the model and measured with its look (w, h).
KIV_EXPORT int kiv_windows_bench_largest_menu(void);
KIV_EXPORT int kiv_windows_bench_menu_texts(int index, char texts[][128], int max);
KIV_EXPORT void kiv_windows_bench_open_menu(int index, int *width, int *height);

// ---- the window object ----
// Its size limits (minimum width, height, maximum width, height), queued
// flags and rebuilds done.
KIV_EXPORT void kiv_windows_test_jwind_limits(void *wind, int *out);
KIV_EXPORT int kiv_windows_test_jwind_pending(void *wind);
KIV_EXPORT int kiv_windows_test_jwind_rebuilds(void *wind);
// A dialog window of the toolkit (no window object's), not shown.
KIV_EXPORT void *kiv_windows_test_dialog_new(void);
KIV_EXPORT void kiv_windows_test_dialog_free(void *dialog);

// n clean window objects shown on the desktop (their assocs free them on
// "close"), then the class's "closeall" of them all: its result; n plain
// document windows shown, then deleted.
KIV_EXPORT void kiv_windows_bench_jwinds_new(int n);
KIV_EXPORT int kiv_windows_bench_closeall(void);
KIV_EXPORT void kiv_windows_bench_plain_many_new(int n);
KIV_EXPORT void kiv_windows_bench_plain_many_free(void);

// ---- activation ----
KIV_EXPORT int kiv_windows_test_activation_state(void);
KIV_EXPORT void kiv_windows_test_activation_check(void);
}
