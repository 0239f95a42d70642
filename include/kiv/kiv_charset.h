/* Character sets: UTF-8 checks and the conversion of old Mac Roman text. */
#ifndef KIV_CHARSET_H
#define KIV_CHARSET_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* 1 when text is well-formed UTF-8 (structurally: overlong forms and encoded
   surrogates pass), else 0. len counts bytes; a negative len means "up to the
   NUL". A given length may count a terminating NUL but hold no NUL before it.
   isascii (optional) receives 1 when no byte from 0x80 up was met; a null text
   is invalid and leaves isascii alone. */
KIV_EXPORT int charset_isvalidutf8(const char *text, kiv_int32 len, int *isascii);

/* A new sysmem block with len bytes of Mac Roman text converted to UTF-8 and
   always NUL-terminated (a negative len converts the text and its NUL). outlen
   (optional) receives the converted byte count, the NUL counted only when it
   was part of the input. Null for a null text or when memory fails. */
KIV_EXPORT char *charset_macromantoutf8(const char *text, kiv_int32 len, kiv_int32 *outlen);

/* The symbol itself when its name is plain ASCII, else the symbol of its name
   taken as Mac Roman and converted to UTF-8 (the symbol itself when that fails). */
KIV_EXPORT kiv_symbol *charset_symbol_macromantoutf8(kiv_symbol *s);

KIV_END_DECLS

#endif
