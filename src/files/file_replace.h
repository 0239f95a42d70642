// Saving a file without ever losing the old one: the bytes go to a temporary
// file in the same folder, which replaces the file only once written whole
// and on the disk. The file keeps its mode, and a symbolic link (or a chain
// of them) keeps naming it: the file at the chain's end is the one replaced.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_types.h>

#include <cstddef>

// Where a replacing write stopped.
enum kiv_replace_stage {
    KIV_REPLACE_DONE = 0,
    KIV_REPLACE_CREATE, // the temporary file could not be made
    KIV_REPLACE_MEMORY,
    KIV_REPLACE_WRITE,  // writing or closing it failed
    KIV_REPLACE_RENAME  // it could not take the file's place
};

// Writes n bytes as the file name in folder path: raw with textflags -1, else
// as text through sysfile_writetextfile with those flags (1: CR LF). 0, or the
// error code with *stage telling where it failed; the old file is then left
// byte for byte and the temporary file is gone.
kiv_err file_write_replacing(const char *name, short path, kiv_uint32 type, const char *bytes, size_t n,
                             int textflags, kiv_replace_stage *stage);
// The same rules for a file the caller streams: file_replace_tempname names a
// temporary file beside the full name fullname (0, or non-zero when the name
// does not fit size); the caller writes it whole, then file_replace_commit
// renames it over fullname when written is true. 0, or non-zero with *stage
// set and the temporary file removed; the old file is then left as it was.
KIV_EXPORT kiv_err file_replace_tempname(const char *fullname, char *temp, size_t size);
KIV_EXPORT kiv_err file_replace_commit(const char *temp, const char *fullname, bool written,
                                       kiv_replace_stage *stage);
// For tests: the next replacing write fails at that stage (KIV_REPLACE_WRITE
// or KIV_REPLACE_RENAME) once its temporary file holds the bytes, as a full
// disk or a refused rename makes it fail; KIV_REPLACE_DONE clears it.
KIV_EXPORT void file_replace_test_fail_next(kiv_replace_stage stage);
