/* Base-64 text (RFC 4648 alphabet, "=" padding). Output blocks come from
   sysmem_newptrclear and belong to the caller (sysmem_freeptr). */
#ifndef KIV_BASE64_H
#define KIV_BASE64_H

#include "kiv_export.h"
#include "kiv_types.h"

KIV_BEGIN_DECLS

/* One line of text, NUL-terminated; *textlength is its length plus 1. 0, -2
   for null arguments, -4 when memory fails. */
KIV_EXPORT kiv_err base64_encode(const unsigned char *data, kiv_atom_long length, char **text,
                                 kiv_atom_long *textlength);
/* Text broken into lines; *data is a zeroed block of length bytes and
   *datalength the count decoded (fewer for invalid characters). 0, -2 for
   null arguments, -4 when the block cannot be made. */
KIV_EXPORT kiv_err base64_decode_lines(const char *text, kiv_atom_long length, unsigned char **data,
                                       kiv_atom_long *datalength);
/* As base64_decode_lines when newlines is non-zero, else for text on one line. */
KIV_EXPORT kiv_err base64_decode(const char *text, kiv_atom_long length, unsigned char **data,
                                 kiv_atom_long *datalength, kiv_atom_long newlines);
KIV_EXPORT kiv_err base64_decode_oneline(const char *text, kiv_atom_long length, unsigned char **data,
                                         kiv_atom_long *datalength);

KIV_END_DECLS

#endif
