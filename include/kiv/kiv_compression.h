/* Compressed patcher text: a byte string deflated as a zlib stream and written
   in the 6-bit text form "N.xxxx" (N the compressed byte count), either alone
   on one line (headless) or wrapped in the clipboard block between the
   begin and end markers. */
#ifndef KIV_COMPRESSION_H
#define KIV_COMPRESSION_H

#include "kiv_sysmem.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Writes the headless text of length bytes of text into the handle
   (NUL-terminated, the NUL not counted in its size). 0, or -1 on failure. */
KIV_EXPORT kiv_err compression_compressjson_headless(const char *text, kiv_atom_long length, kiv_handle h);
/* Inflates headless text (characters outside the alphabet are skipped) into
   the handle, NUL-terminated (the NUL counted in its size; none is added
   after a last byte of 0). 0; -1 with an error for a bad count, truncated
   or damaged data, or inflated text past 256 MB (the handle is then left
   as it was). */
KIV_EXPORT kiv_err compression_decompressjson_headless(const char *text, kiv_atom_long length, kiv_handle h);

KIV_END_DECLS

#endif
