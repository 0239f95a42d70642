// Internal calls between the files sources (and for the tests).
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_path.h>

#include <string>

namespace kiv::files {

// The absolute folder name of a path id ("" for an unknown or positive id);
// path id 0 gives the default folder.
std::string folder_of(short path);
// Enters a folder by absolute name: its path id, 0 when it cannot be entered.
short folder_enter(const std::string &folder);
// A name with no separator, no control character, not "." or "..".
bool bare_name(const char *name);
// Lower-cased text (ASCII letters).
std::string lower(const std::string &s);
// packages_install from a settings folder into a packages folder.
KIV_EXPORT kiv_err packages_install_from(short settings, const std::string &packagesfolder);
// Seconds since 1904 of a Unix time.
inline uint32_t unix_to_1904(int64_t t)
{
    return uint32_t(t + 2082844800LL);
}

}  // namespace kiv::files
