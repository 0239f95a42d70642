// Character sets: the kernel's internal side (converter class, code pages,
// the buffer guess and the sized percent-encoding).
#pragma once

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

/* The platform code page of a set name (see the table in charset.cpp), 0 for
   none: "binary", unknown names and null. */
KIV_EXPORT kiv_int32 charset_codepage(kiv_symbol *set);
/* "utf-8", "utf-16le", "utf-16be", "binary" or "macroman": a guess of the set
   of a text buffer. */
KIV_EXPORT kiv_symbol *charset_detect(const char *buf, kiv_atom_long len);
/* A new converter between two named sets, or null (posted) for a bad name. */
KIV_EXPORT void *charset_converter_new(kiv_symbol *src, kiv_symbol *dst);
/* The "convert" method: 0 with a new NUL-less block of len converted bytes in
   *out and its size in *outlen; -1 or -4 with both left alone. */
KIV_EXPORT kiv_err charset_converter_convert(void *conv, const char *text, kiv_int32 len, char **out,
                                             kiv_int32 *outlen);
/* Percent-encodes src into dst of size bytes: 0, or -1 (dst emptied when it
   has room for the NUL) for a null pointer or when the result does not fit. */
KIV_EXPORT kiv_err charset_urlencode_sized(const char *src, char *dst, size_t size);
/* Registers "charset_converter" in "nobox" (once). */
KIV_EXPORT void charset_converter_initclass(void);

KIV_END_DECLS
