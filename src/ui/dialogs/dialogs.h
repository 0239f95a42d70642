// The dialogs' C calls: the text dialog, the name-and-password dialog and
// its published symbols, and editing a text beside a box.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// Asks for one line of text: 1 with result set to the text (valid until the
// next call), 0 with result null; 0 and result untouched while dialogs are
// suppressed.
KIV_EXPORT kiv_int32 jdialog_showtext(const char *title, const char *text, kiv_int32 unused, char **result);
// The name and password dialog ("name+password" and "name+password+remember"):
// 1 for Connect (the 512-byte buffers and the flag written), else 0.
KIV_EXPORT kiv_int32 dialog_nameandpassword(char *name, char *password);
KIV_EXPORT kiv_int32 dialog_nameandpassword_remember(char *name, char *password, kiv_int32 *remember);
// Binds the two symbols to the dialog functions (start-up).
KIV_EXPORT void dialogs_publish(void);
// Edits a text beside a box in a modal editor titled "menubar script": 0
// with a new block (sysmem, the caller frees it) through result when
// confirmed, -1 otherwise (also when the box has no view to show it in).
KIV_EXPORT kiv_err modaleditor_edit_beside_box(void *box, const char *text, char **result);
KIV_END_DECLS
