// Test entry points of the completion window, driven with plain values: a
// stand-in text field (a toolkit text editor inside a stand-in window) that
// makes the window on its first key, hands it each key before its editor
// and each text change after, as the box's text field does.
#pragma once

#include <kiv/kiv_types.h>

extern "C" {

typedef struct kiv_completion_test kiv_completion_test;

// An editor of (x, y, width, height) in a stand-in window at (100, 100) of
// 600 x 400, editing the box's text; margin: the field's bottom margin.
KIV_EXPORT kiv_completion_test *kiv_completion_test_new(void *box, int x, int y, int width, int height, int margin);
KIV_EXPORT void kiv_completion_test_free(kiv_completion_test *t);
// A key as the field hands it on: 1 when the window took it, 0 when the
// editor got it. Key codes from kiv_surface_test_keycode, modifiers as the
// interface's bits.
KIV_EXPORT int kiv_completion_test_key(kiv_completion_test *t, int code, int modifiers, int character);
// The other order a field may keep: the key to the editor first and then to
// the window (only Up, Down and Tab to a showing list first).
KIV_EXPORT void kiv_completion_test_keys_after_editor(kiv_completion_test *t, int after);
// Types each character of a text, as keys.
KIV_EXPORT void kiv_completion_test_type(kiv_completion_test *t, const char *text);
// The editor's text (a new sysmem block) and its highlighted range.
KIV_EXPORT char *kiv_completion_test_text(kiv_completion_test *t);
KIV_EXPORT void kiv_completion_test_highlight(kiv_completion_test *t, int *start, int *end);
// -1 when no window was made, else whether the list shows.
KIV_EXPORT int kiv_completion_test_showing(kiv_completion_test *t);
// The list's rows (headings included), and one row's text: a heading's with
// its "Show More" / "Show Less" after a "|" when it draws one; a row's name,
// and its right-hand text after a "|". A new sysmem block, or null.
KIV_EXPORT int kiv_completion_test_rows(kiv_completion_test *t);
KIV_EXPORT char *kiv_completion_test_row(kiv_completion_test *t, int row, int *heading);
KIV_EXPORT int kiv_completion_test_selected_row(kiv_completion_test *t);
// A click on a heading row at x (-1: on its "Show More" text).
KIV_EXPORT void kiv_completion_test_click(kiv_completion_test *t, int row, int x);
KIV_EXPORT void kiv_completion_test_double_click(kiv_completion_test *t, int row);
// The window's bounds and the editor's, on the screen.
KIV_EXPORT void kiv_completion_test_bounds(kiv_completion_test *t, int *x, int *y, int *width, int *height);
KIV_EXPORT void kiv_completion_test_editor_bounds(kiv_completion_test *t, int *x, int *y, int *width, int *height);
// The stand-in window moved to (x, y); put on the desktop (needs a display).
KIV_EXPORT void kiv_completion_test_move_window(kiv_completion_test *t, int x, int y);
KIV_EXPORT int kiv_completion_test_window_on_desktop(kiv_completion_test *t);
// Whether the completion window is on the desktop; sized as a user's drag
// of its border would size it.
KIV_EXPORT int kiv_completion_test_on_desktop(kiv_completion_test *t);
// The completion window's native window (0 when it has none).
KIV_EXPORT unsigned long kiv_completion_test_native(kiv_completion_test *t);
KIV_EXPORT void kiv_completion_test_user_size(kiv_completion_test *t, int width, int height);
// The size kept for later windows (0, 0 when none), and forgetting it and
// the sections' open states.
KIV_EXPORT void kiv_completion_test_remembered(int *width, int *height);
KIV_EXPORT void kiv_completion_test_reset(void);
// The accepted completion (a new sysmem block, "" when none) and how many
// times the window reported one.
KIV_EXPORT char *kiv_completion_test_accepted(kiv_completion_test *t);
KIV_EXPORT int kiv_completion_test_accept_count(kiv_completion_test *t);
// The description panel's text (a new sysmem block) and whether it shows.
KIV_EXPORT char *kiv_completion_test_description(kiv_completion_test *t, int *shown);

// The benchmark's keystroke: the editor's text set to text, the window told
// of the change (ranking) and the list painted into an image; the number of
// rows. Its peer: the names that begin with text, counted by a plain scan
// of the given names.
KIV_EXPORT int kiv_completion_test_keystroke(kiv_completion_test *t, const char *text);
KIV_EXPORT int kiv_completion_test_prefix_scan(kiv_symbol *const *names, int count, const char *text);
// The completion window of the box editor that made one last, while it
// lives: -1 when none, else whether its list shows; its rows, one row's text
// (as kiv_completion_test_row) and its bounds on the screen.
KIV_EXPORT int kiv_textfield_test_completion_showing(void);
KIV_EXPORT int kiv_textfield_test_completion_rows(void);
KIV_EXPORT char *kiv_textfield_test_completion_row(int row, int *heading);
KIV_EXPORT void kiv_textfield_test_completion_bounds(int *x, int *y, int *width, int *height);
}
