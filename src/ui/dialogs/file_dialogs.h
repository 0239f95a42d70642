// The file dialogs on screen: the toolkit's own file chooser, run modally,
// which the files room asks through the kernel's hook.
#pragma once

namespace kiv::dialogs {

// The open (0), save (1) or folder (2) dialog titled by the prompt, in the
// folder (a full name, may be empty) proposing the name, listing the files
// that match the patterns: 1 with the chosen full name in out, 0 when
// cancelled, -1 without a display or off the main thread.
int show_file_dialog(int mode, const char *prompt, const char *folder, const char *name, const char *patterns,
                     char *out, int size);

} // namespace kiv::dialogs

// Fills the kernel's file-dialog hook (start-up).
void file_dialogs_fill_hooks();
