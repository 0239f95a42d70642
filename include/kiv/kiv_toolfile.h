/* The buffered byte file: a stream of bytes through a 512-byte buffer, to or
   from a file, or read from a memory handle. Freed with freeobject. */
#ifndef KIV_TOOLFILE_H
#define KIV_TOOLFILE_H

#include "kiv_sysmem.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_toolfile kiv_toolfile;

/* A four-character file type: type non-zero creates (or empties) the file and
   opens it for writing; type 0 opens it for reading. Null, without a message,
   when that fails. */
KIV_EXPORT kiv_toolfile *toolfile_new(const char *name, short path, kiv_uint32 type);
/* A toolfile that reads the first count bytes of the handle's data (the handle
   is locked while used and not freed). */
KIV_EXPORT kiv_toolfile *toolfile_fromhandle(kiv_handle h, kiv_int32 count);

/* Appends one byte: 0, or -1 when a write failed (the byte is then not stored). */
KIV_EXPORT kiv_err toolfile_putc(kiv_toolfile *t, int c);
/* Appends count bytes: count, or the number stored before a write failed. */
KIV_EXPORT kiv_int32 toolfile_fwrite(kiv_toolfile *t, const void *bytes, kiv_int32 count);
/* The next byte (0..255), or -1 at the end. */
KIV_EXPORT int toolfile_getc(kiv_toolfile *t);
/* Reads up to count bytes; the number read (fewer at the end). */
KIV_EXPORT kiv_int32 toolfile_fread(kiv_toolfile *t, void *buf, kiv_int32 count);
/* Flushes and goes back to the start. */
KIV_EXPORT void toolfile_rewind(kiv_toolfile *t);
/* Reads the bytes not yet read (buffered ones first) into a new handle, closes
   the file and goes on reading from memory. */
KIV_EXPORT void toolfile_loadrest(kiv_toolfile *t);
/* The handle's size in memory mode, else the file's size. */
KIV_EXPORT kiv_atom_long toolfile_getsize(kiv_toolfile *t);
/* 0, or -1 after a failed write. */
KIV_EXPORT kiv_err toolfile_geterror(kiv_toolfile *t);
/* Flushes, closes and frees the toolfile: 0, or -1 when any write (the final
   flush included) failed. */
KIV_EXPORT kiv_err toolfile_flushclose(kiv_toolfile *t);

KIV_END_DECLS

#endif
