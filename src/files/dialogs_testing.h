// What the last save dialog was asked to propose, and an answer that stands
// in for the next dialog, for the tests.
#pragma once

#include <kiv/kiv_export.h>

extern "C" {
// The proposed file name (into out, at most max bytes) and the start folder.
KIV_EXPORT short kiv_files_test_saveas_proposed(char *out, int max);
// The next open or save dialog, once, chooses the file name (at most
// KIV_FILENAME_MAX bytes) in the folder; a null name leaves it cancelled.
KIV_EXPORT void kiv_files_test_dialog_answer(const char *name, short path);
}
