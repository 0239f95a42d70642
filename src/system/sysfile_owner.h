// What a room that hands out files of its own keeps in the file record: a
// callback told once the file is closed, and the bytes behind a memory file.
#pragma once

#include <kiv/kiv_sysfile.h>

using kiv_sysfile_closefn = void (*)(void *owner);

// fn(owner) is called after f is closed (null fn: nothing).
void kiv_sysfile_setclosecallback(kiv_filehandle f, kiv_sysfile_closefn fn, void *owner);
// A memory file's bytes (its block or its handle's data) and its size, the
// window left aside; false for a native file or a memory file with no bytes.
bool kiv_sysfile_memory(kiv_filehandle f, char **data, kiv_ptr_int *size);
