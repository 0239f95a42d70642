// Test entry points of the palette data: where it looks for its files, and
// a fresh start of the object data.
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS
// The interfaces folder (0: none) and the packages' "interfaces" folders
// used from now on instead of the ones found.
KIV_EXPORT void kiv_palette_test_folders(short interfaces, const short *packages, int count);
// The same given by the folder's full name, usable before the kernel starts.
KIV_EXPORT void kiv_palette_test_folder_name(const char *fullname);
// Forgets the object data and its categories, so the next objdata_init
// reads again.
KIV_EXPORT void kiv_palette_test_reset(void);
// Reads "kivelements.json" again and installs the new table.
KIV_EXPORT kiv_err kiv_palette_test_elements_reread(void);
KIV_END_DECLS
