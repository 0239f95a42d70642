// Entry points for the file dialog tests: an answerer that acts on the next
// file dialog as a person would, through the dialog's own components.
#pragma once

#include <kiv/kiv_export.h>

extern "C" {
// When the next file dialog shows (within 5 s): records what it shows, types
// the text into its name field (null: the proposed name stays), then clicks
// its action button (confirm 1) or Cancel (0). Below 0: the waiting
// answerer, if any, goes.
KIV_EXPORT void kiv_dialogs_test_file_next(int confirm, const char *typed);
// What the last answered file dialog showed: 1 with its title, folder and
// proposed name (each into max bytes) and in *lists which of the files
// "a.png" (1) and "a.txt" (2) it lists; 0 while none was answered.
KIV_EXPORT int kiv_dialogs_test_file_shown(char *title, char *folder, char *name, int max, int *lists);
}
