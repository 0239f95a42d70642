// Opening text in editor windows: a file or a message buffer's text in a
// new editor. Until the text editor object comes, a plain toolkit text
// editor in a window of its own stands in (the editor-window seam).
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

struct kiv_binbuf;

KIV_BEGIN_DECLS
// Reads a file into a new editor: 0, or -1 with the reason posted.
KIV_EXPORT kiv_err textfile_readwithmessages(const char *name, short path);
// Shows a message buffer's text in a new untitled editor.
KIV_EXPORT void textfile_openbuffer(struct kiv_binbuf *b);

// The editor-window seam: a window titled title showing text (UTF-8);
// hidden when hidden is set. The seam's windows are freed at shutdown.
KIV_EXPORT void texteditor_window_seam(const char *title, const char *text, int hidden);
// The calls of fontpanel_client_setfont so far, and the last font name and size (tests).
KIV_EXPORT int kiv_dialogs_test_fontpanel_calls(const char **font, double *size);
// The last editor window the seam made: its title and text (tests).
KIV_EXPORT const char *kiv_dialogs_test_editor_title(void);
KIV_EXPORT const char *kiv_dialogs_test_editor_text(void);
KIV_END_DECLS
