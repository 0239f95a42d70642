// Translation start-up with its folders given, for start-up and tests.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <string>

struct TranslationFolders {
    std::string translations; // the folder of translation folders; empty: none
    std::string settings;     // the preferences folder; empty: none
    std::string resources;    // the application's resources folder; empty: none
};

// Runs the start-up steps with these folders (a second run starts afresh).
KIV_EXPORT void translation_start(const TranslationFolders &folders);
// The application's folders, as translation_init uses them.
KIV_EXPORT TranslationFolders translation_default_folders();
// Empties the table and forgets the folders and records: English again.
KIV_EXPORT void translation_reset();
// The number of entries in the table.
KIV_EXPORT size_t translation_tablesize();
// Clears the starting flag as the preferences' "read" event does.
KIV_EXPORT bool translation_isstarting();
