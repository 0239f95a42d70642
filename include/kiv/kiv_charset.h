/* Character sets: conversion between the named sets, UTF-8 checks and walks,
   percent-encoding, the conversion of old Mac Roman text, UTF-8 <-> UTF-16.
   Set names: "utf-8", "utf-16" (big-endian), "utf-16be", "utf-16le",
   "iso-8859-1", "us-ascii", "macroman", "ms-ansi", "shift_jis". */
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

/* Converts len bytes from one named set to another: 0 with a new sysmem block
   in *out that always ends in a NUL and its size (the NUL counted) in *outlen;
   -1 (bad names, null arguments, length 0) or -4, with *out null and *outlen 0.
   Bytes invalid in the source and characters the destination lacks are
   replaced, not refused. outlen is required. */
KIV_EXPORT kiv_err charset_convert(kiv_symbol *src, const char *text, kiv_int32 len, kiv_symbol *dst,
                                   char **out, kiv_int32 *outlen);

/* Characters of a NUL-terminated UTF-8 text; bytecount (optional) receives
   its byte length. Stray bytes count as one character each. */
KIV_EXPORT kiv_atom_long charset_utf8_count(const char *text, kiv_atom_long *bytecount);

/* The pointer n characters after (n < 0: before) text, stopping at the NUL
   going forward; byteoffset (optional) receives the signed distance. Each
   step back takes one byte and at most three continuation bytes before it.
   The backward walk has no lower bound: the caller must not ask for more
   characters than lie before text, and on malformed text (stray continuation
   bytes, which the count takes as one character each) it may step further
   back than the count; the bounded form below never does. */
KIV_EXPORT char *charset_utf8_offset(char *text, kiv_int32 n, kiv_atom_long *byteoffset);
/* The same walk never reading before start, the beginning of the text that
   holds text (a null start means text itself). */
KIV_EXPORT char *charset_utf8_offset_bounded(char *start, char *text, kiv_int32 n, kiv_atom_long *byteoffset);

/* Percent-encodes src into dst, which must hold 3 bytes per source byte plus
   one: 0, or -1 for a null pointer. */
KIV_EXPORT kiv_err charset_urlencode(const char *src, char *dst);

/* A new NUL-terminated UTF-16 (host order) sysmem block of a UTF-8 text, or
   null; outlen (optional) receives its units without the terminator. */
KIV_EXPORT uint16_t *charset_utf8tounicode(const char *text, kiv_int32 *outlen);

/* A new NUL-terminated UTF-8 sysmem block (normalisation form C) of len UTF-16
   units (0: up to the terminating unit), or null. outlen (optional) receives
   the size with the NUL when the text was normalised, else 0. */
KIV_EXPORT char *charset_unicodetoutf8(const uint16_t *text, kiv_atom_long len, kiv_int32 *outlen);

KIV_END_DECLS

#endif
