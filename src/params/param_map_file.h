// Mapping files (".kivmap"): their file type, reading one into a patcher's
// mappings undoably, writing the mappings out, and the "mappings" object.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_types.h>

// The type of mapping files and their file kind.
#define KIV_TYPE_PARAMETERMAP KIV_FOURCC('k', 'v', '@', 'm')
#define KIV_FILEKIND_PARAMETERMAP "kivmap"

extern "C" {
// Defines ".kivmap" as type "kv@m" of kind "kivmap" (once).
KIV_EXPORT void parameter_map_fileformats_init(void);
// The open dialog, then the chosen file read into the top-level patcher's
// mappings ("mapping_state", one undo step): 0 when a file was read.
KIV_EXPORT kiv_err parameter_map_read(void *patcher);
// The save dialog proposing "Untitled.kivmap", then the mappings written: 0
// when written.
KIV_EXPORT kiv_err parameter_map_write(void *patcher);
// The same with a name (null or empty: none). A name that is not found, or
// does not resolve to a folder, brings up the dialog.
KIV_EXPORT kiv_err parameter_map_readfile(void *patcher, const char *name);
KIV_EXPORT kiv_err parameter_map_writefile(void *patcher, const char *name);
// Brings up the mappings window of the patcher's map, made when missing:
// the window, or null while there is none.
KIV_EXPORT void *parameter_map_showwindow(void *patcher);
}

namespace kiv::params {
// Registers the "mappings" box class (once); 0.
KIV_EXPORT kiv_err mappings_classinit();
} // namespace kiv::params
