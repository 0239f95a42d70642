// The patcher room's part of the start-up list of the patcher and interface
// classes: its classes and the steps that are patcher knowledge.
#pragma once

#include <kiv/kiv_types.h>

kiv_err patcher_classinit();
kiv_err jpatchline_classinit();
kiv_err clipboard_classinit();

// The symbols of the patcher and interface classes, then the patcher's own.
kiv_err patcher_symbols_step();
// Files with the extension ".json" get the type "JSON", once the application
// receiver understands "fileformat".
kiv_err patcher_fileformat_step();
