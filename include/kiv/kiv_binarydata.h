/* Blocks of bytes kept in dictionaries as text: an entry holds an atom array
   of the size, a type symbol and a string object with the bytes in a
   64-character alphabet (".", "A"-"Z", "a"-"z", "0"-"9", "+"), six bits per
   character, least significant bit first. Not the base64 of kiv_base64.h. */
#ifndef KIV_BINARYDATA_H
#define KIV_BINARYDATA_H

#include "kiv_types.h"

KIV_BEGIN_DECLS

struct kiv_atomarray;
struct kiv_dictionary;

/* Stores size bytes under key as the atom array {size, type, text} (an entry
   of that key is replaced). 0, also when nothing could be stored for want of
   the array or the dictionary; -1 for a negative size, null data with a size
   above 0, or when the text block cannot be had. A null type is stored as
   the empty symbol. */
KIV_EXPORT kiv_err binarydata_appendtodictionary(const unsigned char *data, kiv_int32 size, kiv_symbol *key,
                                                 kiv_symbol *type, struct kiv_dictionary *d);
/* The bytes of such an atom array in a new zeroed sysmem block (*data; the
   caller frees it), its size and type: 0, or -1 on any failure, the outs then
   null, 0 and null (left alone when an argument is null). A text shorter than
   the size leaves the rest zero, up to a cap for sizes beyond what the text
   carries; characters past the size are checked but not used. */
KIV_EXPORT kiv_err atomarray_decodebinarydata(struct kiv_atomarray *x, unsigned char **data, kiv_int32 *size,
                                              kiv_symbol **type);

KIV_END_DECLS

#endif
