// Test entry points for the keyboard focus as the view's commands and its
// showing see it: the edited box's open editor, a box's component, and a
// toolkit text editor of a window of its own.
#pragma once

#include <kiv/kiv_export.h>

// 1 when the keyboard focus is on the open editor of the box the view edits,
// 0 elsewhere, -1 with no open editor.
KIV_EXPORT int kiv_viewfocus_test_editor_focused(void *view);
// Gives the box's component in the view the keyboard focus; 1 when it has
// it, 0 not, -1 without such a component.
KIV_EXPORT int kiv_viewfocus_test_focus_box(void *view, void *box);
// With show 1, a toolkit text editor in a window of its own takes the
// keyboard focus (1 when it has it); with 0 the window goes (0).
KIV_EXPORT int kiv_viewfocus_test_foreign_editor(int show);
// Whether the foreign editor's window is on screen (its X window, 0 without).
KIV_EXPORT unsigned long kiv_viewfocus_test_foreign_window(void);
