// Entry points for the dialog and editor tests: the editor's layout and
// placing as plain values, and an answerer that acts on the next modal
// dialog as a person would (keys, buttons, the close box, typing).
#pragma once

#include <kiv/kiv_export.h>

extern "C" {
// The editor content laid out at w x h: the editor's and "OK"'s bounds.
KIV_EXPORT void kiv_dialogs_test_editor_layout(int w, int h, int *editor, int *ok);
// Where the editor window goes for an owner at (x, y) on a main display
// whose user area is (ax, ay, aw, ah).
KIV_EXPORT void kiv_dialogs_test_place(int x, int y, int ax, int ay, int aw, int ah, int *outx, int *outy);
// An editor window for an owner shown on screen at (x, y): its bounds.
KIV_EXPORT void kiv_dialogs_test_editorwindow_bounds(int x, int y, int *bounds);
// The same, after the owner moved to (nx, ny).
KIV_EXPORT void kiv_dialogs_test_editorwindow_follow(int x, int y, int nx, int ny, int *bounds);

enum { KIV_DIALOG_ESCAPE = 0, KIV_DIALOG_RETURN = 1, KIV_DIALOG_CLOSEBOX = 2, KIV_DIALOG_CONNECT = 3 };
// When the next modal component shows: types text into its first text
// editor (null: none), then acts. The number of dialogs answered so far.
KIV_EXPORT void kiv_dialogs_test_answer_next(int action, const char *text);
KIV_EXPORT int kiv_dialogs_test_answered(void);
// What the last answered dialog showed: whether it had a visible toggle.
KIV_EXPORT int kiv_dialogs_test_last_had_toggle(void);
// Runs a modal editor window for an owner at (x, y) with the text, answered
// as kiv_dialogs_test_answer_next says: the modal result and the text.
KIV_EXPORT int kiv_dialogs_test_run_editor(const char *text, char *out, int max);

// The mouse hider: hide (0), unhide (1), deleting the one instance (2),
// a window of ours at 300, 300, 400 x 400 to move over (3) and its end (4);
// whether the pointer is hidden.
KIV_EXPORT void kiv_dialogs_test_hider(int op);
KIV_EXPORT int kiv_dialogs_test_hider_hidden(void);
}
