// For the rooms above the files layer that name folders and files themselves
// (start-up folders, the style library, MIDI settings): a path id's folder by
// absolute name and back, and the test of a bare file name.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_path.h>

#include <string>
#include <vector>

namespace kiv::files {

// The absolute folder name of a path id ("" for an unknown or positive id);
// path id 0 gives the default folder.
std::string folder_of(short path);
// Enters a folder by absolute name: its path id, 0 when it cannot be entered.
short folder_enter(const std::string &folder);
// A name with no separator, no control character, not "." or "..".
bool bare_name(const char *name);
// Whether a look-up the path cache misses also asks the disk
// ("searchformissingfiles", on by default).
bool search_for_missing();
// As pathcache_fast_lookup, with the name already in the cache's key form:
// a bare name of ASCII bytes, lower-cased (A-Z only).
kiv_err pathcache_lookup_key(kiv_pathcache *cache, const std::string &key, short *path, kiv_uint32 *type);
// The suffixes registered for a type, in the order they were registered.
std::vector<std::string> suffixes_of(kiv_uint32 type);
// The package indicator flag the toolbar's package badge shows. The package
// scan keeps none yet: false unless a test sets it.
KIV_EXPORT bool package_indicator();
KIV_EXPORT void package_indicator_set(bool on);

}  // namespace kiv::files
