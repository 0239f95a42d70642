// Calls of the XML tree into the search path and collectives and the file
// dialogs, shaped as the tree uses them; xmltree_seams.cpp holds them all.
#pragma once

#include <cstddef>

namespace kiv::xml {

// Finds a file by name for "read" (name encoding fix, collectives, project,
// search path): the name to open and its path id. An existing file named by a
// full or relative path is taken as it is, with path id 0.
bool locatefile_pending(const char *name, char *found, size_t size, short *path);

// The open and save dialogs of the files layer; false when cancelled.
bool open_dialog_pending(char *name, size_t size, short *path);
bool saveas_dialog_pending(const char *defaultname, char *name, size_t size, short *path);

} // namespace kiv::xml
