/* The string object (class "string" in "nobox"): a mutable text owned by an
   object, so that an atom can carry text. Its methods are reached by direct
   calls (object_method), never by messages. A null text counts as empty. */
#ifndef KIV_STRING_H
#define KIV_STRING_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

typedef struct kiv_string kiv_string;

/* A new string holding a copy of text (capacity = length + 1); a null text
   gives a string without text. Null only when the object cannot be made. */
KIV_EXPORT kiv_string *string_new(const char *text);
/* The text (may be null). */
KIV_EXPORT const char *string_getptr(kiv_string *s);
/* Grows the text block to size bytes when it is smaller. */
KIV_EXPORT void string_reserve(kiv_string *s, kiv_int32 size);
/* Appends text (the block grows to capacity + 512 + the added length when
   needed): the result of strncat_zero. */
KIV_EXPORT char *string_append(kiv_string *s, const char *text);
/* Cuts the last n characters: the new length. */
KIV_EXPORT kiv_atom_long string_chop(kiv_string *s, kiv_atom_long n);

KIV_END_DECLS

#endif
