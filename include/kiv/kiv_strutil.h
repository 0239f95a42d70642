/* Bounded C-string helpers, quoting of texts with spaces, symbol sorting and
   version comparison. All work on 8-bit NUL-terminated text. */
#ifndef KIV_STRUTIL_H
#define KIV_STRUTIL_H

#include <stddef.h>

#include "kiv_types.h"

KIV_BEGIN_DECLS

/* Copies at most size - 1 characters and terminates; dst. Null (nothing
   written) when dst or src is null or size is below 1. */
KIV_EXPORT char *strncpy_zero(char *dst, const char *src, kiv_atom_long size);
/* Appends at most size - strlen(dst) - 1 characters of src (size is the whole
   buffer) and terminates; dst. Null (nothing appended) when size is below 1,
   dst already holds size - 1 characters or more, or a pointer is null. */
KIV_EXPORT char *strncat_zero(char *dst, const char *src, kiv_atom_long size);
/* Bounded formatting in the "C" locale, always terminated; the formatter's
   result (0 for size 0, nothing written). */
KIV_EXPORT int snprintf_zero(char *buf, size_t size, const char *fmt, ...) KIV_PRINTF(3, 4);
/* A new sysmem block holding a copy of text; null when memory fails. */
KIV_EXPORT char *sysmem_strdup(const char *text);

/* text itself, or a per-thread buffer of 2048 bytes with the text (cut to 2045
   characters) in double quotes when it holds white space. The buffer is
   overwritten by the next call on the same thread. */
KIV_EXPORT char *quotestring(const char *text);
/* Puts the text, quoted by its white space and flag, into a second per-thread
   buffer of 2048 bytes and returns it: no white space and flag 0: the text;
   flag set: in double quotes; white space and flag 0: in double quotes; white
   space and flag set: \"\\\"\" + text + \"\\\"\"\" (escaped quotes inside
   quotes). A text too long is cut to fit. */
KIV_EXPORT const char *string_quote_tostatic(const char *text, kiv_int32 ignored, int flag);

/* Sorts the symbols ascending by the bytes of their texts: 0, -1 on bad arguments. */
KIV_EXPORT kiv_err symbolarray_sort(kiv_atom_long ac, kiv_symbol **av);
/* The symbol of the text between the quotes when s's text begins and ends with
   a double quote (a lone double quote gives the empty symbol); else s. */
KIV_EXPORT kiv_symbol *symbol_unquote(kiv_symbol *s);
/* 1 when version text b is newer than a, -1 when older, 0 when equal or when
   either does not parse as major.minor.patch[-pre][+build]. */
KIV_EXPORT int semver_checknewer(const char *a, const char *b);

KIV_END_DECLS

#endif
