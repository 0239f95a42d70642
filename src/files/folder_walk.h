// The one walk over a folder tree, for the rooms that list folders in depth
// (search-path lists, a project's folders): never through a link to a
// folder, down to a depth limit, with a filter for the folders to leave out.
#pragma once

#include <kiv/kiv_types.h>

namespace kiv::files {

struct FolderWalk {
    // Each folder taken, in depth-first order: the root first, then each
    // sub-folder followed by its own.
    void (*take)(short path, void *arg) = nullptr;
    // A sub-folder's parent path id and name; false leaves it out with
    // everything below it. Null takes every sub-folder.
    bool (*keep)(short parent, const char *name, void *arg) = nullptr;
    void *arg = nullptr;
    // Levels below the root that are walked; a folder cut there is named in a
    // warning (once per walk).
    int max_depth = 64;
    // The warning's prefix ("path_build"), null for "folder walk".
    const char *who = nullptr;
};

// Walks the folder of a path id (its sub-folders only when recursive):
// false for a folder that is not on disk.
bool folder_walk(short path, bool recursive, const FolderWalk &walk);

} // namespace kiv::files
