// The outside "kivzlib" class: "unzip" of a zip archive into a folder, over
// minizip, never writing outside that folder.
#pragma once

#include <kiv/kiv_types.h>

extern "C" {
// Registers the class "kivzlib" in "nobox" (once): 0, or -1 when it cannot.
KIV_EXPORT kiv_err kivzlib_classinit(void);
// The caps of "unzip": an archive whose members add up to more bytes, or
// that has more members, is refused whole. Values of 0 or below keep the cap.
KIV_EXPORT void kivzlib_setcaps(kiv_atom_long maxbytes, kiv_int32 maxmembers);
KIV_EXPORT void kivzlib_getcaps(kiv_atom_long *maxbytes, kiv_int32 *maxmembers);
// The work of "unzip": unpacks the archive at a full name into an existing
// folder: 0, else non-zero with nothing written.
KIV_EXPORT kiv_err kivzlib_unzip(const char *zipfile, const char *folder);
}

namespace kiv::zlib {
constexpr kiv_atom_long kDefaultMaxBytes = kiv_atom_long(1) << 30;  // 1 GiB
constexpr kiv_int32 kDefaultMaxMembers = 65536;
}  // namespace kiv::zlib
