/* Files: native files and files over memory behave the same under these calls. */
#ifndef KIV_SYSFILE_H
#define KIV_SYSFILE_H

#include "kiv_sysmem.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_filestruct *kiv_filehandle;

/* Permissions of sysfile_openpath and sysfile_createpath. */
enum { KIV_READ_PERM = 1, KIV_WRITE_PERM = 2, KIV_RW_PERM = 3 };

/* Modes of sysfile_setpos: the offset counts from the start, the end or the current position. */
enum { KIV_SYSFILE_ATMARK = 0, KIV_SYSFILE_FROMSTART = 1, KIV_SYSFILE_FROMLEOF = 2, KIV_SYSFILE_FROMMARK = 3 };

/* Flags of the memory files. The block or handle is freed on close unless KEEPMEMORY
   is given. DECRYPTED marks the file image of a decrypted entry (kept, no effect here). */
enum { KIV_SYSFILE_DECRYPTED = 512, KIV_SYSFILE_KEEPMEMORY = 0x10000 };

/* Text flags of sysfile_readtextfile and sysfile_writetextfile. The low four bits pick the
   line break every CR, LF and CR LF becomes (0 leaves them as they are; native is CR LF). */
enum {
    KIV_TEXT_LB_NATIVE = 1,
    KIV_TEXT_LB_CR = 2,
    KIV_TEXT_LB_CRLF = 4,
    KIV_TEXT_LB_LF = 8,
    KIV_TEXT_LB_MASK = 15,
    KIV_TEXT_NOCONVERT = 256, /* keep the bytes' own character set and any byte-order mark */
    KIV_TEXT_NULLTERM = 0x200 /* end the handle with a NUL (counted in its size) */
};

/* Opens an existing file by full path. 0, -1 when it cannot be opened, -2 for null arguments. */
KIV_EXPORT kiv_err sysfile_openpath(const char *fullpath, int permission, kiv_filehandle *fh);
/* Creates a file by full path, or empties an existing one, and opens it for writing
   (and reading). */
KIV_EXPORT kiv_err sysfile_createpath(const char *fullpath, int permission, kiv_filehandle *fh);
/* A read-only file over size bytes at p. */
KIV_EXPORT kiv_err sysfile_openptrsize(char *p, kiv_ptr_int size, int flags, kiv_filehandle *fh);
/* A readable and writable file over a handle; writes grow the handle. */
KIV_EXPORT kiv_err sysfile_openhandle(kiv_handle h, int flags, kiv_filehandle *fh);
/* Closes an open file and frees the record (and a memory file's block, see the flags). */
KIV_EXPORT kiv_err sysfile_close(kiv_filehandle f);

/* Read or write up to *count bytes at the position; *count becomes the bytes moved. */
KIV_EXPORT kiv_err sysfile_read(kiv_filehandle f, kiv_ptr_int *count, void *buf);
KIV_EXPORT kiv_err sysfile_write(kiv_filehandle f, kiv_ptr_int *count, const void *buf);
KIV_EXPORT kiv_err sysfile_getpos(kiv_filehandle f, kiv_ptr_int *pos);
KIV_EXPORT kiv_err sysfile_setpos(kiv_filehandle f, int mode, kiv_ptr_int offset);
KIV_EXPORT kiv_err sysfile_geteof(kiv_filehandle f, kiv_ptr_int *size);
/* Makes the file end at size (0 empties it). */
KIV_EXPORT kiv_err sysfile_seteof(kiv_filehandle f, kiv_ptr_int size);
KIV_EXPORT kiv_err sysfile_seteof_internal(kiv_filehandle f, kiv_ptr_int size);
/* Restricts the file to a window: position 0 becomes start, the end start + length. */
KIV_EXPORT kiv_err sysfile_setwindow(kiv_filehandle f, kiv_ptr_int start, kiv_ptr_int length);

/* Reads the whole file into a new handle. */
KIV_EXPORT kiv_err sysfile_readtohandle(kiv_filehandle f, kiv_handle *h);
/* Reads the whole file into a new block of sysmem_newptr of the file's size. */
KIV_EXPORT kiv_err sysfile_readtoptr(kiv_filehandle f, char **ptr);
/* Reads the file (at most maxlen bytes, 0 for all) into the handle as text. Unless
   KIV_TEXT_NOCONVERT is given, a UTF-8 byte-order mark is dropped, UTF-16 with a
   byte-order mark is decoded, and other text that is not UTF-8 is converted from the
   character set charset_detect guesses (Mac Roman for most 8-bit text); bytes it
   calls "binary" are kept where they are well-formed UTF-8. Except with
   KIV_TEXT_NOCONVERT, the text is well-formed UTF-8: a sequence that cannot be
   decoded becomes U+FFFD. */
KIV_EXPORT kiv_err sysfile_readtextfile(kiv_filehandle f, kiv_handle h, kiv_ptr_int maxlen, int flags);
/* Writes the handle's text less a trailing NUL at the position, line breaks converted
   by the flags (1: CR LF). 0 at once for a null file or handle; -1 on a write error. */
KIV_EXPORT kiv_err sysfile_writetextfile(kiv_filehandle f, kiv_handle h, int flags);
/* Copies count bytes (0: all that remain) from the position of one file to the other
   in 4096-byte blocks, then ends the destination at its position. */
KIV_EXPORT kiv_err sysfile_copydata(kiv_filehandle from, kiv_filehandle to, kiv_ptr_int count);

KIV_END_DECLS

#endif
